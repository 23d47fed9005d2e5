#pragma once

#include <atomic>

// What services and nodes ask of the processing graph.
class QXVAudioGraphManagerInterface
{
public:
    virtual ~QXVAudioGraphManagerInterface() = default;

    // Rebuilds the render sequence now on the message thread, else asynchronously.
    virtual void rebuildIfNeeded() = 0;
    // Asks for a rebuild from any thread; the processor acts on it.
    virtual void requestRebuild() = 0;
    // Counted suspension of render-sequence rebuilds.
    virtual void setGraphUpdatesEnabled(bool enabled) = 0;
    // Resets every node's processor.
    virtual void resetAllNodes() = 0;

    // Set after every rebuild of the render sequence; read and cleared by the processor.
    std::atomic<bool> sequenceRebuilt{false};
    // Set by requestRebuild, cleared once the rebuild ran.
    std::atomic<bool> rebuildRequested{false};
    // The host's playing state as last seen by the processor (0 or 1).
    std::atomic<int> transportPlaying{0};
};
