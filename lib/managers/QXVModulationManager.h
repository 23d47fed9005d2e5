#pragma once

#include "constants/QXVMessageNames.h"
#include "managers/QXVMessageManager.h"

#include <vector>

// One routing of a parameter from a modulation source, as the node state and
// the graph hold it. An empty record has connected false and -1 for the source,
// the parameter and the depth source.
struct QXVModulationRecord
{
    bool connected = false;
    int source = -1;
    int parameterIndex = -1;
    float amount = 0.0f;
    bool bypass = false;
    bool biPolar = false;
    float remapSkew = 0.0f;
    int depthSource = -1;
    float depthRange = 0.0f;
    bool hasDepth = false;
};

// Which modulation source the editor shows as selected.
class QXVModulationHighlightState
{
public:
    void setSelectedModulator(int source) noexcept { selectedModulator = source; }
    int getSelectedModulator() const noexcept { return selectedModulator; }

private:
    int selectedModulator = -1;
};

// Connections between modulation sources and parameters. Source k (0..46) is
// module k + 3 sending on its output 0; a routing lives in the graph as the
// connection into the parameter's ModIn k and in the node state as its five
// settings. Parameters are named by their global index (0..1532).
//
// The operations are the interface the audio graph relies on; this instance
// does not carry them out yet (every operation changes nothing and answers
// empty), and tests put a working double in its place.
class QXVModulationManager : public QXVProcessorAccess, public QXVMessageListener
{
public:
    explicit QXVModulationManager(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface)
    {
        listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    }
    ~QXVModulationManager() override = default;

    // Connects source k into the parameter's ModIn k with its starting amount.
    virtual void addModulation(int parameterIndex, int source, bool notify)
    {
        if (landsOnMidiChannel(parameterIndex, source))
            return;
        juce::ignoreUnused(notify);
    }
    // Connects a depth source into the ModDepthIn of routing k.
    virtual void addDepthModulation(int parameterIndex, int depthSource, int routing, bool notify,
                                    bool selectModulator)
    {
        if (landsOnMidiChannel(parameterIndex, numModulationSources + routing))
            return;
        juce::ignoreUnused(depthSource, notify, selectModulator);
    }
    // Removes the ModIn connection and resets amount, skew, bypass and polarity;
    // returns the routing as it was (the depth connection and range stay).
    virtual QXVModulationRecord removeModulation(int parameterIndex, int source)
    {
        juce::ignoreUnused(parameterIndex, source);
        return {};
    }
    // The sources connected into the parameter's ModIn channels, ascending.
    virtual std::vector<int> getConnectedModulators(int parameterIndex)
    {
        juce::ignoreUnused(parameterIndex);
        return {};
    }
    virtual bool canAddModulation(int parameterIndex, int source)
    {
        juce::ignoreUnused(parameterIndex, source);
        return false;
    }
    // The routing when its ModIn connection exists, else an empty record.
    virtual QXVModulationRecord getModulation(int parameterIndex, int source)
    {
        juce::ignoreUnused(parameterIndex, source);
        return {};
    }
    // The "ModAmount" and "DepthModRange" settings of routing (parameter,
    // source) in the parameter's node state; 0 when absent.
    virtual float getModAmount(int parameterIndex, int source)
    {
        juce::ignoreUnused(parameterIndex, source);
        return 0.0f;
    }
    virtual float getDepthModRange(int parameterIndex, int source)
    {
        juce::ignoreUnused(parameterIndex, source);
        return 0.0f;
    }
    // Write one setting of routing (parameter, source) into the parameter's node state.
    virtual void setModAmount(int parameterIndex, int source, float amount)
    {
        juce::ignoreUnused(parameterIndex, source, amount);
    }
    virtual void setModBypass(int parameterIndex, int source, bool bypass)
    {
        juce::ignoreUnused(parameterIndex, source, bypass);
    }
    virtual void setModBiPolar(int parameterIndex, int source, bool biPolar)
    {
        juce::ignoreUnused(parameterIndex, source, biPolar);
    }
    // Limited to -1..1.
    virtual void setModRemapSkew(int parameterIndex, int source, float skew)
    {
        juce::ignoreUnused(parameterIndex, source, skew);
    }
    virtual void setDepthModRange(int parameterIndex, int source, float range)
    {
        juce::ignoreUnused(parameterIndex, source, range);
    }

    QXVModulationHighlightState& getHighlightState() noexcept { return highlightState; }

    static constexpr int numModulationSources = 47;

protected:
    // Whether input `offset` of the parameter's 94 modulation channels would be
    // a node's MIDI channel (the synth's index 4096 falls among them): such a
    // routing is refused with a log line.
    bool landsOnMidiChannel(int parameterIndex, int offset);

private:
    QXVModulationHighlightState highlightState;
};
