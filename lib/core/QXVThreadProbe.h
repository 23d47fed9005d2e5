#pragma once

#include <juce_core/juce_core.h>

// Named steps of work whose thread matters (hashing and database writes off
// the message thread, dialogs and announcements on it). The code marks each
// step; a probe put in place by a test records which thread ran it. Without a
// probe a mark costs one atomic load.
class QXVThreadProbe
{
public:
    virtual ~QXVThreadProbe() = default;
    // Called on the thread that runs the step; must be thread-safe.
    virtual void stepRan(const char* step) = 0;
    // A step on one file (a hash of its bytes, say), for probes that count
    // per file; others ignore it.
    virtual void stepRanOn(const char* step, const juce::File& subject) { juce::ignoreUnused(step, subject); }
};

// Tells the probe in force, if any, that `step` runs on the calling thread.
// Any thread but the audio thread.
void markThreadStep(const char* step);
// The same for a step on one file.
void markThreadStep(const char* step, const juce::File& subject);

// Puts a probe in place (null removes it) and returns the previous one. The
// probe must outlive its use.
QXVThreadProbe* setThreadProbeForTesting(QXVThreadProbe* probe);
