#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/QXVPresetManager.h"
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
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &target, &target, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(),
                            1, false);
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
    const std::vector<std::pair<juce::var, bool>> cases{{3, true}, {0, false}, {3, true}, {1, false},
                                                        {3, true}, {2, false}, {3, true}, {juce::var(), false}};
    for (const auto& [view, play] : cases)
    {
        SCOPED_TRACE(view.toString());
        post(QXVMessageNames::SHOW_VIEW, view);
        for (auto* button : {&popup().getSelectorButton(), &popup().getPreviousButton(), &popup().getNextButton()})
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
    RecordingBusListener bus(pi(), {QXVMessageNames::CLOSE_MOD_MATRIX, QXVMessageNames::HIDE_PRESET_SAVE_VIEW});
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
