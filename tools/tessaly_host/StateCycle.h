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
