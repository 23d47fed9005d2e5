#pragma once

// The scan report (`tessaly_host scan <plug-in> [<plug-in to compare>] [--runs=N]`):
// for each plug-in, a host's scan of the module (load, factory, description:
// JUCE's findAllTypesForFile, a .vst3 bundle through VST3 hosting, anything
// else through VST2 hosting) timed in N fresh processes (default 5), each
// figure and the median; with a second plug-in, the ratio of the medians.
// Returns the process exit code.
int runScanTiming(int argc, char** argv);

// One timed scan in this process (`tessaly_host scan-once <plug-in>`): prints
// "scan_ms=<milliseconds> types=<count>" on stdout.
int runScanOnce(int argc, char** argv);
