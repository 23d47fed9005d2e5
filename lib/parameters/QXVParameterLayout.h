#pragma once

#include "constants/QXVNodeKindConstants.h"

#include <juce_core/juce_core.h>

// Where each of the 1,533 parameters sits: its module, its place in the
// node's parameter list, its name there and its modulation wiring. Built once
// at load from the node kinds' parameter-name tables (the ones that also lay
// out the channel maps), in the index order of the parameter table.
struct QXVParameterLayout
{
    int moduleNumber = 0;
    int localIndex = 0;
    juce::String localName;
    int versionHint = 0;
    bool isModulatable = false;
    // Audio inputs + 94 x (modulatable parameters of the node before this one); -1 when not modulatable.
    int modInputChannel = -1;
    // The node kind's shared stems (empty texts when not modulatable).
    QXVModulationStems stems;
    // The node kind's constant group.
    const QXVNodeKindConstants* kindConstants = nullptr;
    // Pooled keys of the parameter ID and of localName (the children of state trees).
    juce::Identifier idKey;
    juce::Identifier localNameKey;
};

namespace QXVParameterLayouts
{
inline constexpr int numParameters = 1533;

// The layout of a parameter index, null outside 0..1532.
const QXVParameterLayout* find(int index);

int constructionCount();
} // namespace QXVParameterLayouts

// The parameter indexes that a module (1..175) owns, ascending: for the synth
// node 183..306 and then 1208. Modules without parameters and numbers outside
// the graph give an empty array. Taken from the layouts, built with them.
juce::Array<int> parameterIndexesForModule(int moduleNumber);
