#pragma once

#include <juce_events/juce_events.h>

namespace tessaly::test::ui
{
// The longest the message thread went without running its timers, in ms.
class MessageThreadStalls : private juce::Timer
{
public:
    MessageThreadStalls()
    {
        last = juce::Time::getMillisecondCounterHiRes();
        startTimer(5);
    }
    ~MessageThreadStalls() override { stopTimer(); }
    double longest() const { return juce::jmax(worst, juce::Time::getMillisecondCounterHiRes() - last); }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        worst = juce::jmax(worst, now - last);
        last = now;
    }
    double last = 0.0, worst = 0.0;
};
} // namespace tessaly::test::ui
