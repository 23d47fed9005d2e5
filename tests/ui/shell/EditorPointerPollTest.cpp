// The framework's pointer poll in a whole editor: the desktop's timer, which
// asks the X server for the pointer 10 to 50 times a second for as long as any
// global mouse listener is registered. An editor at rest runs none on any
// page; the preset panels run it exactly while one of them is open, and the
// presses that open and close them behave as before.
#include "ui/EditorAttachments.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/UiDriver.h"
#include "ui/shell/QXVTessalyMainView.h"

#include <functional>
#include <optional>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// Whether the desktop's pointer poll runs. The framework keeps that timer a
// private base of its desktop; an explicit conversion reaches it.
bool pointerPollRuns()
{
    return ((juce::Timer*)&juce::Desktop::getInstance())->isTimerRunning(); // NOLINT: a private base
}

// A press on a component, as the desktop's global listeners receive it.
juce::MouseEvent pressOn(juce::Component& target, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &target, &target, now, at, now, 1, false);
}

class EditorPointerPoll : public ::testing::Test
{
protected:
    void open(const juce::String& settings)
    {
        writeSettingsFile(settings);
        main = instance.openEditor().getMainView();
        ASSERT_NE(main, nullptr);
        main->getActionableIssueView().setVisible(false); // a queued notice covers the window
    }
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    void post(const char* name, juce::var value = {})
    {
        pi()->getMessageManager()->postMessage(name, value, {}, {}, {});
        runMessageLoopFor(10);
    }
    QXVTessalyFloatingPresetView& floating() { return main->getFloatingPresetView(); }

    ScopedTestFolders folders;
    Instance instance;
    QXVTessalyMainView* main = nullptr;
};

const char* const pageNames[] = {"engine", "effects", "browser", "play"};
} // namespace

// Each of the four pages at rest, with tooltips off and on: no pointer poll.
TEST_F(EditorPointerPoll, NoPageAtRestRunsThePointerPoll)
{
    for (const char* tooltips : {"0", "1"})
    {
        open(juce::String("TOOLTIP_STATE=\"") + tooltips + "\"");
        for (int page : {0, 1, 2, 3, 0})
        {
            SCOPED_TRACE(juce::String(pageNames[page]) + ", tooltips " + tooltips);
            post(QXVMessageNames::SHOW_VIEW, page);
            ASSERT_TRUE(dispatchUntil(
                [&] { return main->getPages()[static_cast<size_t>(page)]->isVisible(); }, 3000));
            runMessageLoopFor(150);
            EXPECT_EQ(numGlobalMouseListeners(), 0);
            EXPECT_FALSE(pointerPollRuns());
            EXPECT_FALSE(floating().isListeningForPresses());
        }
        instance.closeEditor();
        EXPECT_FALSE(pointerPollRuns()) << "closed";
    }
}

// Every way the preset panels open and close, in turn: the poll runs exactly
// while one of them is open, and stops when the editor closes with one open.
TEST_F(EditorPointerPoll, ThePresetPanelsRunThePollOnlyWhileOpen)
{
    open("TOOLTIP_STATE=\"0\"");
    auto& popup = floating().getPopup();
    auto& save = floating().getSaveView();
    auto& elsewhere = main->getInstrumentView();
    const auto message = [this](const char* name) { return [this, name] { post(name); }; };
    const auto selector = [&]
    {
        popup.getSelectorButton().triggerClick();
        runMessageLoopFor(10);
    };
    const auto pressInside = [&] { floating().mouseDown(pressOn(popup, {300.0f, 300.0f})); };
    const auto pressElsewhere = [&] { floating().mouseDown(pressOn(elsewhere, {10.0f, 10.0f})); };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool popupOpen, saveShown;
    };
    const Step steps[] = {
        {"the browser by message", message(QXVMessageNames::SHOW_PRESET_BROWSER_VIEW), true, false},
        {"closed by message", message(QXVMessageNames::HIDE_PRESET_VIEW), false, false},
        {"the browser by its selector", selector, true, false},
        {"closed by its selector", selector, false, false},
        {"the browser opened by a call", [&] { popup.setBrowserOpen(true); }, true, false},
        {"a press inside it", pressInside, true, false},
        {"a press outside it", pressElsewhere, false, false},
        {"the save view", message(QXVMessageNames::SHOW_SAVE_PRESET_VIEW), false, true},
        {"its message again closes it", message(QXVMessageNames::SHOW_SAVE_PRESET_VIEW), false, false},
        {"the save view", message(QXVMessageNames::SHOW_SAVE_PRESET_VIEW), false, true},
        {"the browser over it", message(QXVMessageNames::SHOW_PRESET_BROWSER_VIEW), true, false},
        {"all panels closed", message(QXVMessageNames::HIDE_ALL_FLOATING_PANELS), false, false},
        {"the save view", message(QXVMessageNames::SHOW_SAVE_PRESET_VIEW), false, true},
        {"the save view's own request to close", message(QXVMessageNames::HIDE_PRESET_SAVE_VIEW), false,
         false},
        {"the save view", message(QXVMessageNames::SHOW_SAVE_PRESET_VIEW), false, true},
        {"the first press outside passes", pressElsewhere, false, true},
        {"the second closes it", pressElsewhere, false, false},
        {"the save view", message(QXVMessageNames::SHOW_SAVE_PRESET_VIEW), false, true},
        {"hidden by a call", [&] { save.setVisible(false); }, false, false},
        {"the browser", message(QXVMessageNames::SHOW_PRESET_BROWSER_VIEW), true, false},
    };
    EXPECT_FALSE(pointerPollRuns()) << "at rest";
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(dispatchUntil([&] { return !save.isQueryPending(); }, 5000));
        EXPECT_EQ(popup.isBrowserOpen(), step.popupOpen);
        EXPECT_EQ(save.isVisible(), step.saveShown);
        const bool anyOpen = step.popupOpen || step.saveShown;
        EXPECT_EQ(floating().isListeningForPresses(), anyOpen);
        EXPECT_EQ(pointerPollRuns(), anyOpen);
    }

    // The host hides the window with the browser open: no poll until it shows again.
    auto& editor = *instance.editor;
    std::optional<bool> viewable = true;
    QXVEditorBase::setViewableProbeForTesting([&](const QXVEditorBase&) { return viewable; });
    editor.checkWindowViewable();
    viewable = false;
    editor.checkWindowViewable();
    EXPECT_TRUE(popup.isBrowserOpen()) << "hiding the window leaves the browser open";
    EXPECT_FALSE(floating().isListeningForPresses());
    EXPECT_FALSE(pointerPollRuns()) << "hidden with the browser open";
    viewable = true;
    editor.checkWindowViewable();
    EXPECT_TRUE(floating().isListeningForPresses());
    EXPECT_TRUE(pointerPollRuns()) << "shown again";
    QXVEditorBase::setViewableProbeForTesting({});

    instance.closeEditor();
    EXPECT_FALSE(pointerPollRuns()) << "the editor closed with the browser open";
}

namespace
{
// The whole editor in a window of its own, pressed where a user presses.
class EditorPointerPollOnScreen : public EditorPointerPoll
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        open("TOOLTIP_STATE=\"0\"");
        driver = std::make_unique<UiDriver>(*instance.editor);
        ASSERT_TRUE(driver->isReady());
        ASSERT_TRUE(dispatchUntil([&] { return main->getPages()[0]->isShowing(); }, 2000));
    }
    void TearDown() override { driver.reset(); }
    // A press and release where nothing takes it: on the engine page beside the panels.
    void clickElsewhere()
    {
        driver->click(main->getInstrumentView(), {10.0f, 10.0f});
        UiDriver::settle();
    }

    std::unique_ptr<UiDriver> driver;
};
} // namespace

// Each page reached by a press on its left-bar button and left with the
// pointer resting over it, on screen: no pointer poll.
TEST_F(EditorPointerPollOnScreen, NoPageReachedByAPressRunsThePointerPoll)
{
    auto& bar = main->getLeftBar();
    for (int page : {1, 2, 3, 0})
    {
        SCOPED_TRACE(pageNames[page]);
        driver->click(bar.getViewButton(page));
        ASSERT_TRUE(
            dispatchUntil([&] { return main->getPages()[static_cast<size_t>(page)]->isShowing(); }, 3000));
        driver->hover(*main->getPages()[static_cast<size_t>(page)]);
        UiDriver::settle(300);
        EXPECT_EQ(numGlobalMouseListeners(), 0);
        EXPECT_FALSE(pointerPollRuns());
    }
}

// The Save button's press opens the save view and is the press let pass (the
// listener, registered during it, hears it); the next press outside closes
// it. An opening that arrives while a press is held after that press has
// passed the listeners lets the next press count. The selector opens the
// browser, and a press outside closes it. The poll stops each time.
TEST_F(EditorPointerPollOnScreen, ThePressesThatOpenAndCloseThePanels)
{
    auto& popup = floating().getPopup();
    auto& save = floating().getSaveView();
    const auto expectOpen = [&](bool popupOpen, bool saveShown)
    {
        EXPECT_EQ(popup.isBrowserOpen(), popupOpen);
        EXPECT_EQ(save.isVisible(), saveShown);
        EXPECT_EQ(pointerPollRuns(), popupOpen || saveShown);
    };
    ASSERT_FALSE(pointerPollRuns());

    driver->click(main->getTopBar().getSaveButton());
    UiDriver::settle();
    expectOpen(false, true);
    EXPECT_FALSE(floating().isIgnoringNextPress()) << "the opening press itself was let pass";
    ASSERT_TRUE(dispatchUntil([&] { return !save.isQueryPending(); }, 5000));
    driver->click(save, {240.0f, 20.0f}); // inside it
    UiDriver::settle();
    expectOpen(false, true);
    clickElsewhere();
    expectOpen(false, false);

    // The opening delivered during a press that has already passed the listeners.
    driver->press(main->getInstrumentView(), {10.0f, 10.0f});
    pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_SAVE_PRESET_VIEW, {}, {}, {}, {});
    driver->release(main->getInstrumentView(), {10.0f, 10.0f});
    UiDriver::settle();
    expectOpen(false, true);
    ASSERT_TRUE(dispatchUntil([&] { return !save.isQueryPending(); }, 5000));
    clickElsewhere();
    expectOpen(false, false);

    driver->click(popup.getSelectorButton());
    UiDriver::settle();
    expectOpen(true, false);
    // The opening finds no factory presets in the test folders and raises
    // that notice, which covers the window.
    ASSERT_TRUE(dispatchUntil([&] { return !popup.isRefreshRunning(); }, 5000));
    UiDriver::settle();
    main->getActionableIssueView().setVisible(false);
    clickElsewhere();
    expectOpen(false, false);
}
