#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>
#include <vector>

class QXVNodeParameterInterface;
class QXVProcessorNodeBase;

// One routing of a modulatable parameter from modulation source k: its two
// input channels, their latest values and its settings in the node state tree.
struct QXVModulationRouting
{
    int modInChannel = 0;
    float modInValue = 0.0f;
    juce::CachedValue<float> amount;
    juce::CachedValue<bool> bypass;
    juce::CachedValue<bool> biPolar;
    juce::CachedValue<float> remapSkew;
    // ModAmount, ModBypass, ModBiPolar, ModRemapSkew and DepthModRange of (parameter, k).
    std::array<juce::Identifier, 5> propertyIds;
    int depthInChannel = 0;
    float depthInValue = 0.0f;
    juce::CachedValue<float> depthModRange;
};

// A node's host parameters by row, one modulation routing per pair of
// modulatable row and modulation source, and the values published for the
// editor. Registered as a listener of the node state tree, it follows the
// range selections written there.
class QXVNodeHandler_Parameters : public juce::ValueTree::Listener
{
public:
    static constexpr int numModulationSources = 47;

    // Sizes every per-row container to numRows empty rows and listens to the node's state tree.
    QXVNodeHandler_Parameters(QXVProcessorNodeBase& owner, int numRows);
    ~QXVNodeHandler_Parameters() override;

    int getNumRows() const noexcept { return static_cast<int>(parameters.size()); }

    // Re-targets every routing at the node's channels and state tree, and sets
    // every parameter's smoothing to one processor block's worth of node samples.
    void prepare();

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    std::vector<QXVNodeParameterInterface*> parameters;
    std::vector<float> modulatedValues;
    std::vector<float> modulationSums;
    std::vector<bool> modulatedRows;
    std::vector<float> effectiveAmounts;
    std::vector<std::vector<std::unique_ptr<QXVModulationRouting>>> routings;
    QXVProcessorNodeBase& node;
    juce::Random random;

private:
    JUCE_DECLARE_NON_COPYABLE(QXVNodeHandler_Parameters)
};
