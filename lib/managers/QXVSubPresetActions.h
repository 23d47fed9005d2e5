#pragma once

#include "services/QXVProcessorAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// What one module's sub-preset does: its tree is built from the module's node
// state and parameter values, and a load function applies such a tree to the
// module's node. Both run on the calling thread and read no file.
//
// This instance does not build or apply sub-presets yet: its trees are empty
// and its load functions change nothing. Tests put a working double in its place.
class QXVSubPresetActions : public QXVProcessorAccess
{
public:
    using LoadFunction = std::function<void(const juce::ValueTree& subPreset)>;

    explicit QXVSubPresetActions(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface)
    {
    }
    ~QXVSubPresetActions() override = default;

    // Applies a node sub-preset tree to the node of the module: its node state
    // (locks kept), its parameter values, then the node's applyStateTree(false).
    virtual LoadFunction getStandardSubPresetLoadFunction(int moduleNumber)
    {
        juce::ignoreUnused(moduleNumber);
        return [](const juce::ValueTree&) {};
    }

    // The module's sub-preset tree: its type, a "Meta" child, the node state
    // without its per-routing modulation settings and the module's parameter
    // values. Also writes the name into the node's "SubPresetName".
    virtual juce::ValueTree createSubPresetTree(int moduleNumber, const juce::String& name)
    {
        juce::ignoreUnused(moduleNumber, name);
        return {};
    }
};
