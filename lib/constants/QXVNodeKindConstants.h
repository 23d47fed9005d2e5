#pragma once

#include "constants/QXVChannelNameMaps.h"
#include "constants/QXVStateKeys.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <initializer_list>
#include <vector>

// A pooled property key made from ASCII text; the text must not be empty.
juce::Identifier makeConstantKey(const char* text);
juce::Identifier makeConstantKey(const juce::String& text);

// The five modulation-setting key stems of one modulatable parameter P:
// P + "ModAmount", "ModBypass", "ModBiPolar", "ModRemapSkew", "DepthModRange".
// The modulation manager appends the modulation source number to each.
struct QXVModulationStems
{
    juce::String parameter;
    juce::String amount;
    juce::String bypass;
    juce::String biPolar;
    juce::String remapSkew;
    juce::String depthRange;

    static constexpr int count = 5;
};

QXVModulationStems makeModulationStems(const char* parameterName);

// The constant group of one node kind, built once at load and never changed.
struct QXVNodeKindConstants
{
    // P + "TessalyMapping" for each parameter with alternative ranges.
    std::vector<juce::Identifier> mappingKeys;
    // The non-automatable settings of the node, in the order the node writes them.
    QXVStateKeyTable stateKeys;
    // One record per modulatable parameter, in channel order.
    std::vector<QXVModulationStems> modulationStems;
    QXVChannelMaps inputChannels;
    QXVChannelMaps outputChannels;

    int numStems() const noexcept
    {
        return static_cast<int>(modulationStems.size()) * QXVModulationStems::count;
    }

    // The mapping key of a parameter, or null when its parameter has one range.
    const juce::Identifier* findMappingKey(const juce::String& parameterName) const;
    // The stems of a parameter, or null when it is not modulatable.
    const QXVModulationStems* findStems(const juce::String& parameterName) const;
    const QXVStateKey* findStateKey(const juce::Identifier& id) const;

    void addMappingKeys(std::initializer_list<const char*> parameterNames);
    void addModulationStems(const std::vector<const char*>& modulatableNames);
};

// Builds a group in the order every node kind declares its constants: mapping
// keys, state keys, stems, input maps, output maps.
template <typename MakeStateKeys>
QXVNodeKindConstants makeNodeKindConstants(std::initializer_list<const char*> mappedParameters,
                                           MakeStateKeys&& makeStateKeys,
                                           const std::vector<const char*>& modulatableNames,
                                           const QXVChannelLayout& inputs, const QXVChannelLayout& outputs)
{
    QXVNodeKindConstants group;
    group.addMappingKeys(mappedParameters);
    group.stateKeys = makeStateKeys();
    group.addModulationStems(modulatableNames);
    group.inputChannels = makeChannelMaps(inputs);
    group.outputChannels = makeChannelMaps(outputs);
    return group;
}

// The accessors of one node kind's group. `get` builds the group on first use
// (initSharedConstants makes that first use happen at load) and keeps it until
// unload; the layouts are the descriptions its channel maps are made from.
#define QXV_DECLARE_NODE_KIND_GROUP(GroupNamespace)                                                          \
    namespace GroupNamespace                                                                                 \
    {                                                                                                        \
    const QXVNodeKindConstants& get();                                                                       \
    int constructionCount();                                                                                 \
    QXVChannelLayout inputLayout();                                                                          \
    QXVChannelLayout outputLayout();                                                                         \
    }

// Counts the builds of one group; every group is built once per load.
class QXVConstructionCounter
{
public:
    void count() noexcept { ++builds; }
    int get() const noexcept { return builds.load(); }

private:
    std::atomic<int> builds{0};
};

// A constant group built on the first call for its type (a function-local
// static, destroyed at unload), the build counted.
template <typename Group> const Group& buildCountedOnce(QXVConstructionCounter& builds)
{
    static const Group group = (builds.count(), Group{});
    return group;
}

// Defines get() and constructionCount() inside a group's namespace over the
// function that builds the group.
#define QXV_DEFINE_NODE_KIND_ACCESSORS(buildFunction)                                                        \
    namespace                                                                                                \
    {                                                                                                        \
    QXVConstructionCounter builds;                                                                           \
    }                                                                                                        \
    const QXVNodeKindConstants& get()                                                                        \
    {                                                                                                        \
        static const QXVNodeKindConstants group = (builds.count(), buildFunction());                         \
        return group;                                                                                        \
    }                                                                                                        \
    int constructionCount()                                                                                  \
    {                                                                                                        \
        return builds.get();                                                                                 \
    }
