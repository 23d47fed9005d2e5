#pragma once

#include "constants/QXVChannelNameMaps.h"

#include <juce_core/juce_core.h>

// Channel names and indexes by module number (1..175). Message thread only;
// the audio thread never calls these.
//
// Modules 1, 2, 174 and 175 (the graph's own inputs and outputs) have no map:
// a channel's name is its index in decimal ("-3" for -3), and only that text
// reads back (no plus sign, blanks, leading zeros or trailing characters; any
// other name gives -1, so a saved connection with one is dropped). Every other
// module answers from the maps registered for it; a module without maps, an
// index the map lacks or a number outside 1..175 yields "ERROR", a name the
// map lacks -1.

// Makes a node kind's maps answer for a module. The maps must live until
// unload (they are constant groups); registering again replaces the entry.
void registerModuleChannelMaps(int moduleNumber, const QXVChannelMaps& inputs, const QXVChannelMaps& outputs);

// Takes a module's maps away again; it then answers "ERROR" and -1.
void unregisterModuleChannelMaps(int moduleNumber);

// Registers the maps of every node kind by module number.
void registerSharedChannelMaps();

// Whether a module answers from maps (false for the four graph ends).
bool hasModuleChannelMaps(int moduleNumber);

juce::String getInputChannelName(int moduleNumber, int channelIndex);
juce::String getOutputChannelName(int moduleNumber, int channelIndex);
int getInputChannelIndex(int moduleNumber, const juce::String& channelName);
int getOutputChannelIndex(int moduleNumber, const juce::String& channelName);

// The name lookups' failure result.
const juce::String& channelLookupErrorText();
