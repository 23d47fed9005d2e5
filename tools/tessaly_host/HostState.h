#pragma once

// The plug-in's state as the console hosts hand it over, the edits their checks make to it, and
// what the checks that restore it share.

#include "LinkTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tessaly::host
{
using tessaly::linkTree;

// The plug-in state `blob` as the hosting layer of the instance's format
// takes it: the instance's own host state with the plug-in's part replaced
// (the component state of the VST3 layer, the chunk of the VST2 layer's bank).
juce::MemoryBlock asHostState(juce::AudioPluginInstance& instance, bool vst3, const juce::MemoryBlock& blob);

// The plug-in's part of the instance's host state (asHostState undone).
juce::MemoryBlock pluginState(juce::AudioPluginInstance& instance, bool vst3);

// The first element named `tag` in the tree (the root included), or null.
juce::XmlElement* findElement(juce::XmlElement& root, const juce::String& tag);

// Slot A set to the member at `position` with its routing: a state keeps
// the slot's wiring in its connections, so the pass from the slot's input
// to its output is led through the member, as the slot wires it when it
// selects the member. False when the state has no such pass.
bool selectInSlotA(juce::XmlElement& root, int position, const juce::String& nodeTag);

// How many indexings of the factory library the log tells of.
int countIndexings(const juce::File& logFile);

// Runs `work` on a separate audio thread while this (the message) thread keeps
// dispatching messages, as a host's message thread does while audio runs.
void runOnAudioThread(const std::function<void()>& work);
} // namespace tessaly::host
