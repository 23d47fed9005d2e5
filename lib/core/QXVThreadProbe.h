#pragma once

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
};

// Tells the probe in force, if any, that `step` runs on the calling thread.
// Any thread but the audio thread.
void markThreadStep(const char* step);

// Puts a probe in place (null removes it) and returns the previous one. The
// probe must outlive its use.
QXVThreadProbe* setThreadProbeForTesting(QXVThreadProbe* probe);
