#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::host
{
struct InstanceCycleOptions
{
    int cycles = 50;
    // Another instance of the plug-in stays open throughout with its editor
    // shown and its audio rendered on an audio thread of the host's (needs a
    // display).
    bool editorOpen = false;
    // When above zero: the resident memory after malloc_trim(0) may grow by at
    // most this many megabytes from the end of the first tenth of the cycles
    // (the warm-up) to the end.
    double rssGrowthLimitMb = 0.0;
    int stageTimeoutSeconds = 120;
};

// Instances made, played and deleted one after another on the host's message
// thread, as a host does while its user adds and removes the plug-in: some are
// deleted before the message loop ran again, some after. Then the plug-in's log
// is read for ERROR lines. Returns the process exit status (77 when the editor
// was asked for without a display).
int runInstanceCycles(const juce::File& plugin, const InstanceCycleOptions& options);
} // namespace tessaly::host
