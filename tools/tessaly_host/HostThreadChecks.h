#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::host
{
// Drives the built plug-in as a Linux host without an open editor does: every
// call comes from a host thread that is neither the host's message thread nor
// the plug-in's, and parameters are read through the host interface right after
// each call. Then pluginval's case: the host's message thread waits on a lock of
// the host's own while a host thread holding it asks for the state, and the
// reverse; with `editorCases` also with the plug-in's editor open (needs a
// display). Returns the process exit status (0 when every check passed).
int runHostThreadChecks(const juce::File& plugin, bool isVst3, int stageTimeoutSeconds, bool editorCases);

// With the plug-in's editor open (needs a display), `rounds` state reads and
// restores from a host thread while the host's message thread, on which the
// plug-in's messages are then delivered, is busy for about as long as the
// plug-in's state calls wait for it, the spell kept at that edge. Returns the
// process exit status (0 when every check passed).
int runLockEdgeRounds(const juce::File& plugin, bool isVst3, int stageTimeoutSeconds, int rounds);

// Loads every given plug-in, plays a chord on each and leaves the process with
// `std::exit(0)` while the instances are still loaded, as a host that quits
// without unloading does. Returns only on a failure before the exit.
int runExitWithLiveInstances(const juce::StringArray& plugins);
} // namespace tessaly::host
