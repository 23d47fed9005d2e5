#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/presets/QXVPresetManager.h"
#include "ui/shell/QXVTessalyMainView.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A press on a component, as the desktop's global listeners receive it.
juce::MouseEvent pressOn(juce::Component& target, juce::Point<float> at)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at,
                            juce::Time::getCurrentTime(), 1, false);
}

class FloatingPresetView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        main = instance.openEditor().getMainView();
        main->getActionableIssueView().setVisible(false); // a queued notice covers the window
        ASSERT_TRUE(dispatchUntil([&] { return main->getPages()[0]->isVisible(); }, 2000));
    }
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    void post(const char* name, juce::var value = {})
    {
        pi()->getMessageManager()->postMessage(name, value, {}, {}, {});
        runMessageLoopFor(10);
    }
    QXVTessalyFloatingPresetView& floating() { return main->getFloatingPresetView(); }
    QXVTessalyPresetPopup& popup() { return floating().getPopup(); }

    ScopedTestFolders folders;
    Instance instance;
    QXVTessalyMainView* main = nullptr;
};
} // namespace

// Closed, the popup is the strip over the top bar's middle: three buttons on
// a strip that lets clicks through, named for the loaded preset.
TEST_F(FloatingPresetView, StartsAsTheClosedStripWithTheMacrosExempt)
{
    EXPECT_EQ(floating().getExemptParameters(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(popup().getName(), "PRESETS_POPUP");
    EXPECT_FALSE(popup().isBrowserOpen());
    EXPECT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().getBounds(), juce::Rectangle<int>(0, 0, 666, 36));
    bool self = true, children = false;
    popup().getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    EXPECT_EQ(popup().getSelectorButton().getBounds(), juce::Rectangle<int>(193, 0, 280, 36));
    EXPECT_EQ(popup().getPreviousButton().getBounds(), juce::Rectangle<int>(173, 0, 20, 36));
    EXPECT_EQ(popup().getNextButton().getBounds(), juce::Rectangle<int>(473, 0, 20, 36));
    EXPECT_EQ(popup().getSelectorButton().getButtonText(), "Default");
    // The main view's point of the strip reaches the selector, through the top bar.
    auto* hit = main->getComponentAt(juce::Point<int>(550, 18));
    EXPECT_EQ(hit, &popup().getSelectorButton()) << (hit != nullptr ? typeid(*hit).name() : "nothing");

    auto& meta = pi()->getPresetManager()->getPresetMeta();
    meta.uid = "5b0f6c2e-0000-4000-8000-00000000a001";
    meta.name = "  Warm Pad ";
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    EXPECT_EQ(popup().getSelectorButton().getButtonText(), "Warm Pad");
}

// The header's two colours swap on the Play page and swap back on any other
// (a page message without a number counts as another page).
TEST_F(FloatingPresetView, TheStripRecoloursForThePlayPage)
{
    const std::vector<std::pair<juce::var, bool>> cases{
        {3, true}, {0, false}, {3, true}, {1, false}, {3, true}, {2, false}, {3, true}, {juce::var(), false}};
    for (const auto& [view, play] : cases)
    {
        SCOPED_TRACE(view.toString());
        post(QXVMessageNames::SHOW_VIEW, view);
        for (auto* button :
             {&popup().getSelectorButton(), &popup().getPreviousButton(), &popup().getNextButton()})
        {
            EXPECT_EQ(button->style->colourOff.getARGB(), play ? 0xffe4e4ebu : 0xffa6aec0u);
            EXPECT_EQ(button->style->colourOffOver.getARGB(), play ? 0xffa6aec0u : 0xffe4e4ebu);
        }
        for (auto* arrow : {&popup().getPreviousButton(), &popup().getNextButton()})
        {
            EXPECT_EQ(arrow->style->colourOn, popup().getSelectorButton().style->colourOn);
            EXPECT_EQ(arrow->style->colourOnOver, popup().getSelectorButton().style->colourOnOver);
        }
    }
}

// The selector toggles the popup and asks the matrix and the save view to
// close; the panel messages open and close the two panels, never both.
TEST_F(FloatingPresetView, TheSelectorAndThePanelMessagesOpenAndCloseThePanels)
{
    RecordingBusListener bus(pi(),
                             {QXVMessageNames::CLOSE_MOD_MATRIX, QXVMessageNames::HIDE_PRESET_SAVE_VIEW});
    popup().getSelectorButton().triggerClick();
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 1000));
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::CLOSE_MOD_MATRIX);
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::HIDE_PRESET_SAVE_VIEW);
    EXPECT_TRUE(popup().isBrowserOpen());
    EXPECT_EQ(popup().getBounds(), juce::Rectangle<int>(0, 0, 666, 658));
    EXPECT_TRUE(popup().getShadow().isDrawingEnabled());
    popup().getSelectorButton().triggerClick();
    runMessageLoopFor(10);
    EXPECT_FALSE(popup().isBrowserOpen());
    EXPECT_EQ(popup().getBounds(), juce::Rectangle<int>(0, 0, 666, 36));
    EXPECT_FALSE(popup().getShadow().isDrawingEnabled());

    auto& save = floating().getSaveView();
    struct Step
    {
        const char* message;
        bool popupOpen, saveShown;
    };
    const Step steps[] = {
        {QXVMessageNames::SHOW_PRESET_BROWSER_VIEW, true, false},
        {QXVMessageNames::SHOW_SAVE_PRESET_VIEW, false, true},    // closes the popup
        {QXVMessageNames::SHOW_PRESET_BROWSER_VIEW, true, false}, // hides the save view
        {QXVMessageNames::HIDE_PRESET_VIEW, false, false},
        {QXVMessageNames::SHOW_PRESET_BROWSER_VIEW, true, false},
        {QXVMessageNames::HIDE_ALL_FLOATING_PANELS, false, false},
        {QXVMessageNames::SHOW_SAVE_PRESET_VIEW, false, true},
        {QXVMessageNames::HIDE_ALL_FLOATING_PANELS, false, false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.message);
        post(step.message);
        EXPECT_EQ(popup().isBrowserOpen(), step.popupOpen);
        EXPECT_EQ(save.isVisible(), step.saveShown);
    }
    // Opening the popup by its own selector hides an open save view too.
    post(QXVMessageNames::SHOW_SAVE_PRESET_VIEW);
    ASSERT_TRUE(save.isVisible());
    popup().getSelectorButton().triggerClick();
    runMessageLoopFor(10);
    EXPECT_TRUE(popup().isBrowserOpen());
    EXPECT_FALSE(save.isVisible());
}

// Which presses anywhere in the editor leave the open popup open: its own
// panel and strip, and the knobs of the exempt (macro) parameters. Any other
// control closes it; a closed popup ignores presses.
TEST_F(FloatingPresetView, APressOutsideTheOpenPopupClosesItUnlessOnAnExemptKnob)
{
    auto& topBar = main->getTopBar();
    ASSERT_NE(topBar.getOutputGainSlider(), nullptr);
    struct Case
    {
        const char* what;
        juce::Component* target;
        bool keepsOpen;
        juce::Point<float> at{-1.0f, -1.0f}; // the target's centre when negative
    };
    const Case cases[] = {
        {"macro knob 1", &main->getLeftBar().getMacroKnob(0).getKnob(), true},
        {"macro knob 4", &main->getLeftBar().getMacroKnob(3).getKnob(), true},
        {"the popup's panel", &popup(), true},
        {"the selector", &popup().getSelectorButton(), true},
        {"the next arrow", &popup().getNextButton(), true},
        {"the output slider", &topBar.getOutputGainSlider()->getKnob(), false},
        {"the Play button", &main->getLeftBar().getViewButton(3), false},
        {"the engine page beside the panel", &main->getInstrumentView(), false, {10.0f, 10.0f}},
        {"the engine page under the panel", &main->getInstrumentView(), true, {497.0f, 226.0f}},
        {"the bottom panel beside the panel", &main->getBottomPanel(), false, {10.0f, 10.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        popup().setBrowserOpen(true);
        const auto at = c.target == &popup() ? juce::Point<float>(300.0f, 300.0f)
                        : c.at.x < 0.0f      ? c.target->getLocalBounds().toFloat().getCentre()
                                             : c.at;
        floating().mouseDown(pressOn(*c.target, at));
        EXPECT_EQ(popup().isBrowserOpen(), c.keepsOpen);
    }
    // Closed, nothing opens it but its own selector.
    popup().setBrowserOpen(false);
    floating().mouseDown(pressOn(main->getInstrumentView(), {10.0f, 10.0f}));
    EXPECT_FALSE(popup().isBrowserOpen());
}

// Placed over the middle of the main view; the seven names in their order.
TEST_F(FloatingPresetView, SitsOverTheMiddleAndListensToItsSevenNames)
{
    EXPECT_EQ(floating().getBounds(), juce::Rectangle<int>(217, 0, 666, 658));
    const juce::StringArray expected{QXVMessageNames::HIDE_ALL_FLOATING_PANELS,
                                     QXVMessageNames::HIDE_PRESET_VIEW,
                                     QXVMessageNames::HIDE_PRESET_SAVE_VIEW,
                                     QXVMessageNames::SHOW_SAVE_PRESET_VIEW,
                                     QXVMessageNames::SHOW_PRESET_BROWSER_VIEW,
                                     QXVMessageNames::PRESET_LOAD_FINISHED,
                                     QXVMessageNames::PRESET_SAVED};
    juce::StringArray listened;
    for (const auto& name : floating().getListenedNames())
        listened.add(name);
    EXPECT_EQ(listened, expected);
    EXPECT_EQ(floating().getSaveView().getBounds(), juce::Rectangle<int>(333 - 241, 44, 482, 482));
}

// The panels' states through messages and presses: the save view toggles and
// lets the first press after its opening pass; a press elsewhere closes the
// open panel except on a macro knob or inside an open pop-up menu; the two
// are never open together and the shadow follows the open one.
TEST_F(FloatingPresetView, MessagesAndPressesOpenAndCloseOnePanelAtATime)
{
    auto& save = floating().getSaveView();
    auto& elsewhere = main->getInstrumentView();
    const auto pressElsewhere = [&] { floating().mouseDown(pressOn(elsewhere, {10.0f, 10.0f})); };
    const auto waitForSave = [&]
    { ASSERT_TRUE(dispatchUntil([&] { return !save.isQueryPending(); }, 5000)); };
    const auto expectState = [&](bool popupOpen, bool saveShown)
    {
        EXPECT_EQ(popup().isBrowserOpen(), popupOpen);
        EXPECT_EQ(save.isVisible(), saveShown);
        EXPECT_EQ(popup().getShadow().isDrawingEnabled() && popup().isVisible(), popupOpen);
        EXPECT_EQ(save.getShadow().isVisible(), saveShown);
        if (saveShown)
        {
            EXPECT_EQ(save.getShadow().getStyle(), 21);
            EXPECT_EQ(save.getShadow().getShadowPath().getBounds(), juce::Rectangle<float>(0, 0, 482, 482));
        }
        if (popupOpen)
        {
            EXPECT_EQ(popup().getShadow().getStyle(), 21);
        }
    };

    // Twice: opens (reset, filled), then closes without a second reset.
    post(QXVMessageNames::SHOW_SAVE_PRESET_VIEW);
    waitForSave();
    expectState(false, true);
    save.getNameEditor().editor.setText("Typed", false);
    post(QXVMessageNames::SHOW_SAVE_PRESET_VIEW);
    expectState(false, false);
    EXPECT_FALSE(save.isQueryPending()) << "closing does not reset";

    // The first press outside the just-opened save view passes; the second closes it.
    post(QXVMessageNames::SHOW_SAVE_PRESET_VIEW);
    waitForSave();
    EXPECT_TRUE(floating().isIgnoringNextPress());
    pressElsewhere();
    expectState(false, true);
    floating().mouseDown(pressOn(save, {100.0f, 100.0f})); // a press inside it keeps it
    expectState(false, true);
    pressElsewhere();
    expectState(false, false);

    // The picker opened over the save view closes it.
    post(QXVMessageNames::SHOW_SAVE_PRESET_VIEW);
    waitForSave();
    post(QXVMessageNames::SHOW_PRESET_BROWSER_VIEW);
    expectState(true, false);

    // Macro knobs keep the open panels; another knob closes them.
    struct Press
    {
        const char* what;
        juce::Component* target;
        bool keeps;
    };
    const Press presses[] = {
        {"macro 1", &main->getLeftBar().getMacroKnob(0).getKnob(), true},
        {"macro 3", &main->getLeftBar().getMacroKnob(2).getKnob(), true},
        {"output knob", &main->getTopBar().getOutputGainSlider()->getKnob(), false},
    };
    for (const bool withSave : {false, true})
        for (const auto& p : presses)
        {
            SCOPED_TRACE(juce::String(p.what) + (withSave ? " save view" : " picker"));
            if (withSave)
            {
                if (!save.isVisible())
                {
                    post(QXVMessageNames::SHOW_SAVE_PRESET_VIEW);
                    waitForSave();
                    pressElsewhere(); // the press let pass
                }
            }
            else
                popup().setBrowserOpen(true);
            floating().mouseDown(pressOn(*p.target, p.target->getLocalBounds().toFloat().getCentre()));
            expectState(!withSave && p.keeps, withSave && p.keeps);
            popup().setBrowserOpen(false);
        }

    // A press inside an open pop-up menu (the foremost modal component named "menu").
    juce::Component menu("menu"), item;
    menu.setBounds(0, 0, 100, 100);
    item.setBounds(0, 0, 100, 20);
    menu.addAndMakeVisible(item);
    popup().setBrowserOpen(true);
    menu.enterModalState(false);
    floating().mouseDown(pressOn(item, {5.0f, 5.0f}));
    expectState(true, false);
    menu.exitModalState(0);
    runMessageLoopFor(5);
    floating().mouseDown(pressOn(item, {5.0f, 5.0f})); // once the menu has gone, the same press closes
    expectState(false, false);

    // Resizes keep the picker's size to its state.
    popup().setBrowserOpen(true);
    floating().setSize(700, 600);
    EXPECT_EQ(popup().getBounds(), juce::Rectangle<int>(0, 0, 700, 600));
    EXPECT_EQ(save.getBounds(), juce::Rectangle<int>(350 - 241, 44, 482, 482));
    popup().setBrowserOpen(false);
    floating().setSize(666, 658);
    EXPECT_EQ(popup().getBounds(), juce::Rectangle<int>(0, 0, 666, 36));
}

// The selector names the loaded preset after a load or a save: "Default"
// for the default sound, else the database preset's name.
TEST_F(FloatingPresetView, TheSelectorNamesTheLoadedPreset)
{
    auto& meta = pi()->getPresetManager()->getPresetMeta();
    struct Case
    {
        const char* message;
        const char* uid;
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {QXVMessageNames::PRESET_LOAD_FINISHED, "5b0f6c2e-0000-4000-8000-00000000a002", "Glass Keys",
         "Glass Keys"},
        {QXVMessageNames::PRESET_LOAD_FINISHED, "NA", "", "Default"},
        {QXVMessageNames::PRESET_SAVED, "5b0f6c2e-0000-4000-8000-00000000a003", "Night Drive", "Night Drive"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        meta.uid = c.uid;
        meta.name = c.name;
        post(c.message);
        EXPECT_EQ(popup().getSelectorButton().getButtonText(), c.shown);
    }
}
