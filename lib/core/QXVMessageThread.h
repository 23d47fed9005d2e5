#pragma once

#include <juce_events/juce_events.h>

namespace qxv
{
// True on the message thread and on a thread that holds the message manager's
// lock: while the lock is held the message thread waits, and the holder acts
// for it (a host's own thread restoring a state does). False without a message
// manager.
bool isMessageThreadOrLocked() noexcept;

// Marks the calling thread as one of the plug-in's worker threads (a pool's),
// which takes the message manager's lock only through QXVBoundedMessageLock.
void markWorkerThread() noexcept;

// The message manager's lock, taken with a bounded wait. A host may call from a
// thread whose lock would never come (its message thread waiting on that very
// thread); after `timeoutMs` the wait ends without the lock and the caller
// takes another road. A thread that already holds the lock (or is the message
// thread) holds it at once. The framework's lock object of a wait lives apart
// from this one and may outlive it for a moment (see WaitLock). Any thread.
class QXVBoundedMessageLock
{
public:
    explicit QXVBoundedMessageLock(int timeoutMs);
    ~QXVBoundedMessageLock();

    bool isLocked() const noexcept { return held; }

    QXVBoundedMessageLock(const QXVBoundedMessageLock&) = delete;
    QXVBoundedMessageLock& operator=(const QXVBoundedMessageLock&) = delete;

private:
    class WaitLock;
    juce::ReferenceCountedObjectPtr<WaitLock> waitLock;
    bool entered = false;
    bool held = false;
};
} // namespace qxv
