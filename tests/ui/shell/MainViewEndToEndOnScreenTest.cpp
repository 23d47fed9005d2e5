#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "support/MessageLoop.h"
#include "support/UiDriver.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The whole editor in a window of its own, pressed where a user presses.
class MainViewEndToEndOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        writeSettingsFile("TOOLTIP_STATE=\"0\"");
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
        main().getActionableIssueView().setVisible(false); // a queued notice covers the window
        driver = std::make_unique<UiDriver>(*editor);
        ASSERT_TRUE(driver->isReady());
        ASSERT_TRUE(dispatchUntil([&] { return main().getPages()[0]->isShowing(); }, 2000));
    }
    void TearDown() override
    {
        driver.reset();
        instance.reset();
    }
    QXVTessalyMainView& main() { return *editor->getMainView(); }
    QXVTessalyPresetPopup& popup() { return main().getFloatingPresetView().getPopup(); }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
    std::unique_ptr<UiDriver> driver;
};

juce::uint32 argb(juce::Colour c)
{
    return c.getARGB();
}
} // namespace

// With the preset popup open, the macro knobs stay playable and leave it
// open; the output slider in the top bar, like any other control, closes it.
TEST_F(MainViewEndToEndOnScreen, TheOpenPresetPopupStaysOpenForAMacroKnobAndClosesForTheOutputSlider)
{
    auto& bar = main().getLeftBar();
    ASSERT_TRUE(bar.getMacroKnob(1).getKnob().isShowing());
    driver->click(popup().getSelectorButton());
    UiDriver::settle();
    ASSERT_TRUE(popup().isBrowserOpen());
    ASSERT_TRUE(popup().isShowing());
    // The opening finds no factory presets in the test folders and raises
    // that notice, which covers the window.
    ASSERT_TRUE(dispatchUntil([&] { return !popup().isRefreshRunning(); }, 5000));
    UiDriver::settle();
    main().getActionableIssueView().setVisible(false);

    auto& knob = bar.getMacroKnob(1).getKnob();
    EXPECT_EQ(main().getComponentAt(main().getLocalPoint(&knob, UiDriver::centreOf(knob)).toInt()), &knob);
    driver->click(knob);
    UiDriver::settle();
    EXPECT_TRUE(popup().isBrowserOpen()) << "a macro knob is exempt";
    driver->click(popup(), {333.0f, 300.0f}); // inside the open panel
    UiDriver::settle();
    EXPECT_TRUE(popup().isBrowserOpen());

    auto* output = main().getTopBar().getOutputGainSlider();
    ASSERT_NE(output, nullptr);
    driver->click(output->getKnob());
    UiDriver::settle();
    EXPECT_FALSE(popup().isBrowserOpen()) << "the output slider is not exempt";
    EXPECT_EQ(popup().getBounds().getHeight(), QXVTessalyPresetPopup::stripHeight);
}

// Each left-bar page button pressed on screen: the page, the toolbar and the
// bottom panel follow the page table, and the top bar, the preset strip and
// the left bar take the Play page's colours there and the others elsewhere.
TEST_F(MainViewEndToEndOnScreen, EachPageButtonPressMovesThePageStripsAndColours)
{
    constexpr juce::uint32 bright = 0xffe4e4eb, dim = 0xffa6aec0;
    auto& bar = main().getLeftBar();
    auto& topBar = main().getTopBar();
    for (const int view : {3, 0, 1, 2, 3, 0})
    {
        SCOPED_TRACE(view);
        driver->click(bar.getViewButton(view));
        ASSERT_TRUE(
            dispatchUntil([&] { return main().getPages()[static_cast<size_t>(view)]->isShowing(); }, 2000));
        UiDriver::settle(60);
        for (int other = 0; other < QXVTessalyMainView::numViews; ++other)
            EXPECT_EQ(main().getPages()[static_cast<size_t>(other)]->isVisible(), other == view) << other;
        EXPECT_EQ(main().getModulationToolbar().isShowing(), view == 0 || view == 1);
        EXPECT_EQ(main().getBottomPanel().isShowing(), view != 2);
        for (int b = 0; b < QXVTessalyMainView::numViews; ++b)
            EXPECT_EQ(bar.getViewButton(b).getToggleState(), b == view) << b;

        const bool play = view == 3;
        // The top bar's buttons, its logo and the output meter's track.
        auto& settings = topBar.getSettingsButton();
        EXPECT_EQ(argb(settings.style->colourOff), play ? bright : dim);
        EXPECT_EQ(argb(settings.style->colourOffOver), play ? dim : bright);
        EXPECT_EQ(argb(topBar.getMeterTrackColour()), play ? 0xff131619u : 0xff282c33u);
        // The left bar's page buttons (style 23's four colours).
        const auto& nav = *bar.getViewButton(0).style;
        const std::vector<juce::uint32> navColours{argb(nav.colourOff), argb(nav.colourOffOver),
                                                   argb(nav.colourOn), argb(nav.colourOnOver)};
        const std::vector<juce::uint32> playNav{bright, dim, bright, dim}, otherNav{dim, bright, bright, dim};
        EXPECT_EQ(navColours, play ? playNav : otherNav);
        // The preset strip, as its selector last painted its name.
        for (auto* button :
             {&popup().getSelectorButton(), &popup().getPreviousButton(), &popup().getNextButton()})
            EXPECT_EQ(argb(button->style->colourOff), play ? bright : dim);
        auto& selectorStyle = *popup().getSelectorButton().style;
        EXPECT_TRUE(dispatchUntil(
            [&]
            {
                const auto& texts = selectorStyle.getDrawnTexts();
                return !texts.empty() && texts.front().text == "Default" &&
                       argb(texts.front().colour) == (play ? bright : dim);
            },
            1000))
            << "the strip was not repainted in the page's colour";
    }
}
