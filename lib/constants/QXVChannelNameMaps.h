#pragma once

#include "constants/QXVModulationSources.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// A node kind's channel names in both directions. Both maps are offered the
// same pairs in the same order; a pair whose key is already present is dropped.
struct QXVChannelMaps
{
    std::map<int, juce::String> names;
    std::map<juce::String, int> indexes;
};

// What a node kind's channel map is made of: the fixed channels in front
// (audio inputs, direct inputs or the output pairs) and the short names of the
// modulatable parameters in channel order. Every map also holds the MIDI channel.
struct QXVChannelLayout
{
    std::vector<const char*> fixedNames;
    std::vector<const char*> modulatedNames;
};

namespace QXVChannelNames
{
// The graph's MIDI channel, the same index on every node.
inline constexpr int midiChannelIndex = 4096;
// Modulation sources per modulatable parameter: one "ModIn" and one "ModDepthIn" channel each.
inline constexpr int numModulationSources = QXVModulationSources::count;
inline constexpr int channelsPerModulatedParameter = 2 * numModulationSources;

const juce::String& midiChannelName();
} // namespace QXVChannelNames

// Builds both maps of a layout. The MIDI pair is offered first, then the fixed
// channels at 0..n-1, then for the p-th modulated parameter P the pairs
// (n + 94p + k, P + "ModIn" + k) and (n + 94p + 47 + k, P + "ModDepthIn" + k),
// k = 0..46. The index-to-name map is filled first, then the name-to-index map.
// A modulation channel that lands on the MIDI index keeps only its name-to-index
// entry, so the MIDI channel keeps its name.
QXVChannelMaps makeChannelMaps(const QXVChannelLayout& layout);
