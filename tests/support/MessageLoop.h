#pragma once

#include <juce_events/juce_events.h>

namespace tessaly::test
{
// Runs the message loop on the calling (message) thread for the given time:
// queued asynchronous calls and timer callbacks are delivered meanwhile.
inline void runMessageLoopFor(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Runs the message loop until the condition holds or the time is up; true when it held.
template <typename Condition> bool dispatchUntil(Condition condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        // One step: the next pending message, or a 1 ms pause when there is none.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }
    return true;
}

// Runs the message loop until a thread-pool manager holds no job (queued or
// running), e.g. the start-up jobs of a new processor; true when it did.
template <typename Pools> bool waitUntilNoJobs(Pools& pools, int timeoutMs)
{
    return dispatchUntil([&pools] { return pools.getNumJobs() == 0; }, timeoutMs);
}
} // namespace tessaly::test
