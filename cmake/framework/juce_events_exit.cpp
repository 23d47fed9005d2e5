// The framework's events module, compiled as its own unity file is, with one
// addition: a way to end the framework's timer thread.
//
// Each copy of the framework (each plug-in library holds one) runs a thread
// that counts down its timers and wakes the message thread for them; the
// framework ends it only in its own shutdown, which a plug-in reaches when its
// last instance goes. A process that ends with instances loaded (a host that
// calls exit() without unloading) destroys the library's static objects while
// that thread still runs, and it takes the timers' static lock every few
// milliseconds. The thread, its class and the lock are private to this
// translation unit (reached as QXVPrivateMember.h says).

#include <juce_events/juce_events.cpp>

#include "../../lib/core/QXVPrivateMember.h"

namespace
{
struct TimerThreadTag : qxv::PrivateMemberTag<TimerThreadTag>
{
};
struct TimerLockTag : qxv::PrivateMemberTag<TimerLockTag>
{
};
struct TimerCallbackTag : qxv::PrivateMemberTag<TimerCallbackTag>
{
};
} // namespace
template struct qxv::PrivateMember<TimerThreadTag, &juce::Timer::TimerThread::instance>;
template struct qxv::PrivateMember<TimerLockTag, &juce::Timer::TimerThread::lock>;
template struct qxv::PrivateMember<TimerCallbackTag, &juce::Timer::TimerThread::callbackArrived>;

namespace qxv::compat
{
bool stopFrameworkTimerThread(int timeoutMs)
{
    auto* instance = [&]
    {
        const juce::CriticalSection::ScopedLockType sl(*privateMember(TimerLockTag{}));
        return *privateMember(TimerThreadTag{});
    }();
    if (instance == nullptr)
        return true;
    // The timer thread's class derives from the thread privately; a cast is
    // the one way to its thread. The object itself stays (its timers' queue
    // with it): a timer started later is queued and never called.
    auto* thread = (juce::Thread*) instance;
    thread->signalThreadShouldExit();
    // It may wait for the message thread to take its last wake-up.
    (instance->*privateMember(TimerCallbackTag{})).signal();
    return thread->stopThread(timeoutMs);
}
} // namespace qxv::compat
