#pragma once

#include <juce_core/juce_core.h>

// The state cycle (`tessaly_host state-cycle <plug-in> [--loads=N] [--blocks=N] [--fresh]`):
// N times a new instance is made, renders a few blocks with a chord (the host's
// message loop running between them), and its state is saved, restored and
// saved again (with --fresh the restore goes to a new instance); both saves
// must give the same bytes. Prints each difference
// and the count; returns the process exit code (0 when every load matched).
int runStateCycle(const juce::File& plugin, int loads, int renderBlocks, bool freshInstance);

// The first line where the plug-in texts of two states differ (either format's state).
juce::String firstStateTextDifference(const juce::MemoryBlock& a, const juce::MemoryBlock& b);

// Keeps two states that should have been equal in the working folder, beside
// the report, so that a failure can be read afterwards: "<check>-<pid>-first"
// and "-second", each as the host got it (.state) and as the plug-in's text
// (.xml). Returns a line naming the files (or why they were not written).
juce::String keepDifferingStates(const juce::String& check, const juce::MemoryBlock& first,
                                 const juce::MemoryBlock& second);
