#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// A juce::Timer that keeps count of itself: the editor's own timers derive
// from it, so a test can tell how many are alive and how many are running
// (an editor that closed should leave none of either). Message thread.
class QXVTimer : public juce::Timer
{
public:
    QXVTimer();
    ~QXVTimer() override;

    static int getNumAlive();
    static int getNumRunning();
    // The objects whose running timers these are: the most derived object of
    // each running timer (the component, when the component is the timer).
    static std::vector<const void*> getRunningTimerObjects();

    JUCE_DECLARE_NON_COPYABLE(QXVTimer)
};

// A counted timer that fires once and calls onFire: a view asks again for
// what a busy lock kept from it, and no timer runs once nothing is owed.
struct QXVOneShotTimer : QXVTimer
{
    std::function<void()> onFire;
    void timerCallback() override
    {
        stopTimer();
        if (onFire)
            onFire();
    }
};

// The frame callbacks that editor components hold (QXVComponent's attachments
// to the display's frames), for the same kind of check.
struct QXVFrameCallbacks
{
    static int getNumAttached() noexcept;
    static void attached() noexcept;
    static void detached() noexcept;
};
