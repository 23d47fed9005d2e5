// An open editor with nothing playing rests like a closed one: the shared
// service ticker falls to its idle poll and runs no duty at its own cadence,
// while what the views need still comes at once (a host's parameter change
// made on the host's own thread reaches its knob).
#include "ui/UiTestSupport.h"

#include "core/QXVServiceTicker.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/QXVKnobContainer.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;

namespace
{
// The ticker's clock: the real one plus a jump the test makes, so that the
// second the start-up's work keeps the cadence takes no second.
// Frozen, it stands still: no duty falls due by the clock, so what is served
// then was woken.
std::atomic<double> clockJump{0.0};
std::atomic<bool> clockFrozen{false};
std::atomic<double> frozenAt{0.0};
double jumpingClock()
{
    if (clockFrozen.load())
        return frozenAt.load();
    return juce::Time::getMillisecondCounterHiRes() + clockJump.load();
}

// The first knob of the editor bound to a parameter.
QXVParameterKnob* findBoundKnob(juce::Component& root)
{
    std::function<QXVParameterKnob*(juce::Component&)> search = [&](juce::Component& c) -> QXVParameterKnob*
    {
        if (auto* knob = dynamic_cast<QXVParameterKnob*>(&c))
            if (knob->getBoundParameter() != nullptr && knob->isVisible())
                return knob;
        for (auto* child : c.getChildren())
            if (auto* found = search(*child))
                return found;
        return nullptr;
    };
    return search(root);
}

class EditorRest : public ::testing::Test
{
protected:
    EditorRest()
    {
        QXVServiceTicker::setClockForTesting(jumpingClock);
        instance.processor->setRateAndBufferSizeDetails(48000.0, 480);
        instance.processor->prepareToPlay(48000.0, 480);
    }
    ~EditorRest() override
    {
        instance.closeEditor();
        instance.processor->releaseResources();
        QXVServiceTicker::setClockForTesting(nullptr);
        clockFrozen = false;
    }

    static bool resting()
    {
        return QXVServiceTicker::getCurrentIntervalMs() == QXVServiceTicker::idleIntervalMs;
    }
    // Past the second in which the start-up's work keeps every duty on its own cadence.
    static void settle()
    {
        for (int i = 0; i < 3 || (i < 60 && !resting()); ++i)
        {
            clockJump = clockJump.load() + QXVServiceTicker::lingerMs;
            QXVServiceTicker::tickNowForTesting();
        }
    }

    ScopedTestFolders folders;
    Instance instance;
};
} // namespace

TEST_F(EditorRest, AnOpenIdleEditorLetsTheTickerRestAndAHostChangeStillReachesItsKnobAtOnce)
{
    auto& editor = instance.openEditor();
    tessaly::test::runMessageLoopFor(200);
    settle();
    EXPECT_TRUE(resting()) << "the open editor holds the duties on no cadence";

    // Half a second of the real loop with the editor open: the idle poll only
    // (a duty on its own 10-20 ms cadence would tick 25-50 times).
    const auto ticksBefore = QXVServiceTicker::getTickCount();
    tessaly::test::runMessageLoopFor(500);
    EXPECT_LE(QXVServiceTicker::getTickCount() - ticksBefore, 8u);
    EXPECT_TRUE(resting()) << "nothing the idle editor does wakes the duties for good";

    // The host sets a parameter on a thread of its own: the knob shows it
    // through the woken duty, not the idle poll (with the ticker's clock
    // standing still no poll ever falls due).
    auto* knob = findBoundKnob(editor);
    ASSERT_NE(knob, nullptr);
    auto* parameter = knob->getBoundParameter();
    const float target = parameter->getValue() > 0.5f ? 0.1f : 0.9f;
    const double shownBefore = knob->getValue();
    frozenAt = jumpingClock();
    clockFrozen = true;
    std::thread host([&] { parameter->setValue(target); });
    host.join();
    EXPECT_TRUE(dispatchUntil([&] { return knob->getValue() != shownBefore; }, 2000))
        << "the host's change woke the delivery";
    clockFrozen = false;
}
