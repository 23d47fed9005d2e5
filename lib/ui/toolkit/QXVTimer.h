#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A juce::Timer that keeps count of itself: the editor's own timers derive
// from it, so a test can tell how many are alive and how many are running
// (an editor that closed should leave none of either). Message thread.
//
// A timer that serves only what a component shows names that component as its
// owner: while the editor's window is not viewable, holdTimersBelow stops it
// and keeps its interval, and starts it again when the window is viewable.
// Starting a held timer only changes the interval it resumes with; stopping it
// means it does not resume.
class QXVTimer : public juce::Timer
{
public:
    explicit QXVTimer(const juce::Component* owner = nullptr);
    ~QXVTimer() override;

    void startTimer(int intervalMs);
    void startTimerHz(int timerFrequencyHz);
    void stopTimer();
    bool isHeld() const noexcept { return held; }

    // Holds every timer whose owner is root or below it (hold), or lets go of
    // those held and starts again those that were running or started meanwhile.
    static void holdTimersBelow(const juce::Component& root, bool hold);

    static int getNumAlive();
    static int getNumRunning();
    // The objects whose running timers these are: the most derived object of
    // each running timer (the component, when the component is the timer).
    static std::vector<const void*> getRunningTimerObjects();

private:
    juce::Component::SafePointer<juce::Component> owner;
    bool held = false;
    int resumeIntervalMs = 0; // while held: the interval to start with, 0 for none

    JUCE_DECLARE_NON_COPYABLE(QXVTimer)
};

// A counted timer that fires once and calls onFire: a view asks again for
// what a busy lock kept from it, and no timer runs once nothing is owed.
struct QXVOneShotTimer : QXVTimer
{
    explicit QXVOneShotTimer(const juce::Component* owner = nullptr) : QXVTimer(owner) {}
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
