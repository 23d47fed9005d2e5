#include "ui/EditorAttachments.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "support/UiDriver.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVTimer.h"

#include <algorithm>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

// A hundred openings and closings, some before the start page arrived, leave
// nothing attached to the processor.
TEST(MainViewLifetime, AHundredOpeningsLeaveNothingAttached)
{
    ScopedTestFolders folders;
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    instance.openEditor();
    instance.closeEditor();
    runMessageLoopFor(20);
    const auto before = Attachments::of(*instance.processor);
    int openTimersRunning = 0, openFrameCallbacks = 0;
    for (int round = 0; round < 100; ++round)
    {
        auto& main = *instance.openEditor().getMainView();
        if (round % 10 == 0)
        {
            // Now and then a fully settled editor with the matrix open.
            ASSERT_TRUE(dispatchUntil([&] { return main.getPages()[0]->isVisible(); }, 2000));
            instance.processor->getMessageManager()->postMessage(QXVMessageNames::OPEN_MOD_MATRIX, {}, {}, {},
                                                                 {});
            openTimersRunning = std::max(openTimersRunning, QXVTimer::getNumRunning());
            openFrameCallbacks = std::max(openFrameCallbacks, QXVFrameCallbacks::getNumAttached());
        }
        instance.closeEditor();
    }
    // The counts see the open editor's timers and frame callbacks.
    EXPECT_GT(openTimersRunning, before.timersRunning);
    EXPECT_GT(openFrameCallbacks, before.frameCallbacks);
    runMessageLoopFor(50); // late start-page calls find no view
    const auto after = Attachments::of(*instance.processor);
    EXPECT_EQ(after.parameterListeners, before.parameterListeners);
    EXPECT_EQ(after.highlightListeners, before.highlightListeners);
    EXPECT_EQ(after.matrixListeners, before.matrixListeners);
    EXPECT_TRUE(after.registrations == before.registrations);
    EXPECT_EQ(after.timersAlive, before.timersAlive);
    EXPECT_EQ(after.timersRunning, before.timersRunning);
    EXPECT_EQ(after.frameCallbacks, before.frameCallbacks);
}

// Closed in the middle of a macro drag (pressed and moved, never released):
// the host hears the gesture end, and nothing stays attached.
TEST(MainViewLifetimeOnScreen, ClosingDuringAMacroDragEndsTheGesture)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    instance.openEditor();
    instance.closeEditor();
    const auto before = Attachments::of(*instance.processor);
    RecordingProcessorListener host(*instance.processor);
    {
        auto& editor = instance.openEditor();
        auto& main = *editor.getMainView();
        main.getActionableIssueView().setVisible(false); // a queued notice covers the window
        UiDriver driver(editor);
        ASSERT_TRUE(driver.isReady());
        ASSERT_TRUE(dispatchUntil([&] { return main.getLeftBar().getMacroKnob(2).isShowing(); }, 2000));
        auto& knob = main.getLeftBar().getMacroKnob(2).getKnob();
        const auto centre = UiDriver::centreOf(knob);
        driver.press(knob, centre);
        for (int i = 1; i <= 4; ++i)
            driver.drag(knob, centre - juce::Point<float>(0.0f, 6.0f * static_cast<float>(i)));
        ASSERT_TRUE(dispatchUntil(
            [&] { return std::count(host.events.begin(), host.events.end(), juce::String("begin 2")) == 1; },
            2000));
    }
    instance.closeEditor();
    runMessageLoopFor(30);
    const auto ends = std::count(host.events.begin(), host.events.end(), juce::String("end 2"));
    EXPECT_EQ(ends, 1) << "a gesture left open would hold the host's automation";
    EXPECT_TRUE(Attachments::of(*instance.processor) == before);
}

// On a window the editor runs more timers (the top bar's buttons poll while
// shown) and frame callbacks: after editors closed on each page, none of
// them is left alive or running.
TEST(MainViewLifetimeOnScreen, EditorsClosedOnEachPageLeaveNoTimerOrFrameCallback)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    Instance instance;
    instance.openEditor();
    instance.closeEditor();
    runMessageLoopFor(20);
    const auto before = Attachments::of(*instance.processor);
    int openTimersRunning = 0;
    for (int round = 0; round < 8; ++round)
    {
        auto& editor = instance.openEditor();
        auto& main = *editor.getMainView();
        {
            UiDriver driver(editor);
            ASSERT_TRUE(driver.isReady());
            const int page = round % QXVTessalyMainView::numViews;
            instance.processor->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, page, {}, {},
                                                                 {});
            ASSERT_TRUE(
                dispatchUntil([&] { return main.getPages()[static_cast<size_t>(page)]->isShowing(); }, 2000));
            UiDriver::settle(30);
            // The top bar's buttons start polling once the window is seen to show.
            dispatchUntil([&] { return QXVTimer::getNumRunning() > before.timersRunning; }, 2000);
            openTimersRunning = std::max(openTimersRunning, QXVTimer::getNumRunning());
        }
        instance.closeEditor();
    }
    runMessageLoopFor(50);
    const auto after = Attachments::of(*instance.processor);
    EXPECT_GT(openTimersRunning, before.timersRunning);
    EXPECT_EQ(after.timersAlive, before.timersAlive);
    EXPECT_EQ(after.timersRunning, before.timersRunning);
    EXPECT_EQ(after.frameCallbacks, before.frameCallbacks);
    EXPECT_TRUE(after == before);
}
