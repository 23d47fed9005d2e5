// A timer that names a component as its owner is held while a window above
// that component is not viewable: stopped with its interval kept, started
// again when let go; a start or stop meanwhile changes what it resumes with.

#include "ui/toolkit/QXVTimer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct OwnedTimer : juce::Component, QXVTimer
{
    OwnedTimer() : QXVTimer(this) {}
    void timerCallback() override {}
};

struct LooseTimer : QXVTimer
{
    void timerCallback() override {}
};
} // namespace

TEST(TimerHold, OwnedTimersBelowTheRootStopAndResumeWithTheirIntervals)
{
    juce::Component window, elsewhere;
    OwnedTimer running, stopped, startedWhileHeld, stoppedWhileHeld, other;
    LooseTimer loose;
    for (auto* c : {&running, &stopped, &startedWhileHeld, &stoppedWhileHeld})
        window.addChildComponent(c);
    elsewhere.addChildComponent(other);
    running.startTimer(50);
    stoppedWhileHeld.startTimer(40);
    other.startTimer(30);
    loose.startTimer(20);

    QXVTimer::holdTimersBelow(window, true);
    for (auto* t : {&running, &stopped, &startedWhileHeld, &stoppedWhileHeld})
    {
        EXPECT_TRUE(t->isHeld());
        EXPECT_FALSE(t->isTimerRunning());
    }
    EXPECT_FALSE(other.isHeld()) << "another window's";
    EXPECT_TRUE(other.isTimerRunning());
    EXPECT_FALSE(loose.isHeld()) << "a timer of no component";
    EXPECT_TRUE(loose.isTimerRunning());

    startedWhileHeld.startTimerHz(10);
    EXPECT_FALSE(startedWhileHeld.isTimerRunning()) << "a start while held waits";
    stoppedWhileHeld.stopTimer();
    QXVTimer::holdTimersBelow(window, true);
    EXPECT_FALSE(running.isTimerRunning()) << "holding twice keeps the interval";

    QXVTimer::holdTimersBelow(window, false);
    EXPECT_TRUE(running.isTimerRunning());
    EXPECT_EQ(running.getTimerInterval(), 50);
    EXPECT_FALSE(stopped.isTimerRunning());
    EXPECT_TRUE(startedWhileHeld.isTimerRunning());
    EXPECT_EQ(startedWhileHeld.getTimerInterval(), 100);
    EXPECT_FALSE(stoppedWhileHeld.isTimerRunning());
    for (auto* t : {&running, &stopped, &startedWhileHeld, &stoppedWhileHeld})
        EXPECT_FALSE(t->isHeld());
    EXPECT_EQ(other.getTimerInterval(), 30);

    // Not held, a start and a stop are the framework's.
    stopped.startTimer(70);
    EXPECT_TRUE(stopped.isTimerRunning());
    running.stopTimer();
    EXPECT_FALSE(running.isTimerRunning());
    for (auto* t : std::initializer_list<QXVTimer*>{&running, &stopped, &startedWhileHeld, &other, &loose})
        t->stopTimer();
}
