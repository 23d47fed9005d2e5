/*
 * Drives the top bar with a real processor and checks its layout, painted pixels, colours and
 * bindings. Most tests build a bar on its own, give it a size and compare bounds or a snapshot;
 * the last two go through an opened editor. A view change is a property in the session tree plus a
 * message on the bus, so tests use one helper for both and let the message loop run before they
 * look. Menu tests replace the real popup with a hook that records the menu and answers it by
 * hand.
 */
#include "ui/UiTestSupport.h"

#include "TessalyAudioProcessorEditor.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/MenuHook.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
class TopBar : public ::testing::Test
{
protected:
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // The property is written before the message goes out, so a listener that reads the tree while
    // handling it already finds the new view.
    void showView(int view)
    {
        pi()->getSessionInfo()->tree.setProperty(viewKeys().SELECTED_PANEL_ID, view, nullptr);
        pi()->getMessageManager()->postMessage(QXVMessageNames::SHOW_VIEW, view, {}, {}, {});
        runMessageLoopFor(20);
    }

    // Declared before the instance, so the folders exist before the processor is made and go only
    // after it.
    ScopedTestFolders folders;
    Instance instance;
};

// Collects the x positions of the buttons that exist and checks the shared height and size on the
// way: 24 px centred in a 36 px bar gives y = (36 - 24) / 2 = 6. A null slot is skipped, so a
// missing button shortens the list.
std::vector<int> xs(const std::array<QXVButton*, 3>& buttons)
{
    std::vector<int> positions;
    for (auto* b : buttons)
        if (b != nullptr)
        {
            EXPECT_EQ(b->getY(), 6);
            EXPECT_EQ(b->getWidth(), 24);
            EXPECT_EQ(b->getHeight(), 24);
            positions.push_back(b->getX());
        }
    return positions;
}
} // namespace

TEST_F(TopBar, ItLaysOutItsGroupsMeterSliderAndLimiterByTheWidth)
{
    QXVTessalyTopBar bar(pi());
    // The groups are symmetric about the centre: at 1100 the left one starts at 550 - 280 = 270
    // and the right one ends at 806 + 24 = 830 = 550 + 280. The odd width must land on the same
    // whole pixels.
    for (const int width : {1100, 1101})
    {
        SCOPED_TRACE(width);
        bar.setSize(width, 36);
        EXPECT_EQ(xs(bar.getLeftButtons()), (std::vector<int>{270, 299, 328}));
        EXPECT_EQ(xs(bar.getRightButtons()), (std::vector<int>{748, 777, 806}));
        EXPECT_EQ(bar.getCpuMeter().getBounds(), juce::Rectangle<int>(202, 10, 60, 16));
        // Each separator falls in the 5 px gap between two neighbours, for example 296 between 270
        // + 24 = 294 and 299.
        EXPECT_EQ(bar.getSeparatorPositions(), juce::Array<int>({296, 326, 774, 804}));
    }
    bar.setSize(1100, 36);
    ASSERT_NE(bar.getLimiterButton(), nullptr);
    EXPECT_EQ(bar.getLimiterButton()->getBounds(), juce::Rectangle<int>(1058, 6, 24, 24));
    auto& slider = *bar.getOutputGainSlider();
    // The slider is placed by its right edge, 8 px before the limiter at 1058, and centred on y
    // 18, so its own size may change.
    EXPECT_EQ(slider.getX(), 1050 - slider.getWidth());
    EXPECT_EQ(slider.getY(), 18 - slider.getHeight() / 2);
    EXPECT_EQ(slider.getParameterIndex(), 1207);

    const auto image = snapshotOf(bar);
    for (const int x : {296, 326, 774, 804})
        EXPECT_TRUE(colourIs(pixelAt(image, x, 18), 0xff434c5a)) << x;
    EXPECT_TRUE(colourIs(pixelAt(image, 16, 18), 0xffa6aec0)) << "the logo's solid mark from x 14";
    EXPECT_EQ(image.getPixelAt(12, 18).getAlpha(), 0);
    // The crop stops short of the meter at x 202 and of the bottom line at y 35, so that only the
    // logo is measured.
    const auto logoArea = paintedBounds(image.getClippedImage({0, 0, 190, 34}), 128);
    EXPECT_EQ(logoArea.getX(), 14);
    EXPECT_NEAR(logoArea.getCentreY(), 18, 1);

    // By the same offset from the centre the meter would sit at 350 - 348 = 2; a narrow bar holds
    // it at 8.
    bar.setSize(700, 36);
    EXPECT_EQ(bar.getCpuMeter().getX(), 8);
}

TEST_F(TopBar, APlainBarWithoutTheCloudButtonClosesUpItsRightGroup)
{
    QXVTopBarBase bar(pi(), QXVBinaryData::Top_Bar_Tessaly_Logo_svg,
                      static_cast<size_t>(QXVBinaryData::Top_Bar_Tessaly_Logo_svgSize), true);
    bar.setSize(1100, 36);
    EXPECT_EQ(xs(bar.getRightButtons()), (std::vector<int>{748, 777}));
    // Four separators remain although only two buttons do; the last moves from 804 to 775, next to
    // the third.
    EXPECT_EQ(bar.getSeparatorPositions(), juce::Array<int>({296, 326, 774, 775}));
    EXPECT_EQ(bar.getOutputGainSlider(), nullptr);
}

TEST_F(TopBar, TheBottomLineFadesOnlyInThePlayView)
{
    QXVTessalyTopBar bar(pi());
    bar.setSize(1100, 36);
    // Takes a new snapshot on every call, so the value belongs to the view shown at that moment.
    // Row 35 is the last of the 36.
    const auto alphaAt = [&](int x) { return snapshotOf(bar).getPixelAt(x, 35).getAlpha(); };
    showView(3);
    EXPECT_EQ(alphaAt(550), 255);
    EXPECT_EQ(alphaAt(0), 0);
    EXPECT_NEAR(alphaAt(110), 64, 12);
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(bar), 550, 35), 0xff434c5a));
    showView(0);
    for (const int x : {0, 110, 550, 1099})
        EXPECT_TRUE(colourIs(pixelAt(snapshotOf(bar), x, 35), 0xff434c5a)) << x;
}

TEST_F(TopBar, ThePlayViewSwapsTheButtonColoursAndDarkensTheMeterTrack)
{
    QXVTessalyTopBar bar(pi());
    const auto colours = [](QXVButton* b)
    {
        const auto& s = *b->style;
        return std::vector<juce::uint32>{s.colourOff.getARGB(), s.colourOffOver.getARGB(),
                                         s.colourOn.getARGB(), s.colourOnOver.getARGB()};
    };
    // Takes the resting colour and the hover colour. The tooltip button keeps its own pair for the
    // on state in every view, while the others use the same pair for on and off.
    const auto check = [&](juce::uint32 a, juce::uint32 b)
    {
        EXPECT_EQ(colours(&bar.getTooltipButton()),
                  (std::vector<juce::uint32>{a, b, 0xfffbcb15, 0xffa78500}));
        for (auto* other : {static_cast<QXVButton*>(&bar.getUserAccountButton()),
                            static_cast<QXVButton*>(&bar.getNotificationButton()),
                            static_cast<QXVButton*>(&bar.getSaveButton()),
                            static_cast<QXVButton*>(&bar.getCloudStatusButton()),
                            static_cast<QXVButton*>(&bar.getSettingsButton())})
            EXPECT_EQ(colours(other), (std::vector<juce::uint32>{a, b, a, b}));
        EXPECT_EQ(bar.getLogo().getColour().getARGB(), a);
    };
    check(0xffa6aec0, 0xffe4e4eb);
    showView(3);
    check(0xffe4e4eb, 0xffa6aec0);
    EXPECT_EQ(bar.getMeterTrackColour().getARGB(), 0xff131619u);
    showView(0);
    check(0xffa6aec0, 0xffe4e4eb);
    EXPECT_EQ(bar.getMeterTrackColour().getARGB(), 0xff282c33u);
}

TEST_F(TopBar, TheOutputGainAndTheLimiterFollowTheirBindings)
{
    QXVTessalyTopBar bar(pi());
    auto& slider = *bar.getOutputGainSlider();
    auto* parameter = pi()->getParameterManager()->getParameter(1207);
    ASSERT_NE(parameter, nullptr);
    parameter->setValueNotifyingHost(0.25f);
    runMessageLoopFor(30);
    const double low = slider.getKnob().getValue();
    parameter->setValueNotifyingHost(0.75f);
    runMessageLoopFor(30);
    EXPECT_GT(slider.getKnob().getValue(), low) << "host automation moves the slider";

    auto& limiter = *bar.getLimiterButton();
    // No message loop runs between the write and the check, so the button has to follow the tree
    // within the call itself.
    pi()->getAudioGraphManager()->getNodeStateTree(172).setProperty("LimitingOption", 1, nullptr);
    EXPECT_EQ(limiter.getState(), 1);
    pi()->getAudioGraphManager()->getNodeStateTree(172).setProperty("LimitingOption", 0, nullptr);
    EXPECT_EQ(limiter.getState(), 0);

    EXPECT_TRUE(slider.getKnob().getTooltip().startsWith("Output Gain"));
    EXPECT_TRUE(limiter.getTooltip().startsWith("Soft Clip Limiter"));
}

TEST_F(TopBar, TheSettingsMenuIsMadeOnceAndShownWithFreshTicks)
{
    MenuHook hook;
    QXVTessalyTopBar bar(pi());
    EXPECT_EQ(bar.getSettingsMenu(), nullptr);
    ASSERT_TRUE(bar.getSettingsButton().onClick != nullptr);
    bar.getSettingsButton().onClick();
    auto* first = bar.getSettingsMenu();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(hook.hasMenu());
    hook.answer(0);
    bar.getSettingsButton().onClick();
    EXPECT_EQ(bar.getSettingsMenu(), first) << "reused";
    EXPECT_EQ(hook.menus.size(), 1u);
    EXPECT_EQ(hook.lastItems().front().text, "Initialize preset");
    EXPECT_EQ(hook.lastItems().front().id, 1);
}

TEST_F(TopBar, TheMainViewHoldsTheBarAcrossItsTop)
{
    auto& editor = instance.openEditor();
    auto* view = editor.getMainView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getTopBar().getBounds(), juce::Rectangle<int>(0, 0, view->getWidth(), 36));
    EXPECT_EQ(view->getTopBar().getParentComponent(), view);
    // A lower child index is painted first, so the bar must come before the front floating panel
    // to lie beneath it.
    EXPECT_LT(view->getIndexOfChildComponent(&view->getTopBar()),
              view->getIndexOfChildComponent(view->getFloatingPanels().front()))
        << "the floating panels stay above";
}

TEST_F(TopBar, AnAnswerArrivingAfterTheEditorClosedDoesNothing)
{
    MenuHook hook;
    RecordingBusListener bus(pi(), {QXVMessageNames::PRESET_LOAD_STARTED});
    auto& editor = instance.openEditor();
    editor.getMainView()->getTopBar().getSettingsButton().onClick();
    ASSERT_TRUE(hook.hasMenu());
    // The menu is still open here; its answer comes only when the bar that asked for it is gone.
    instance.closeEditor();
    hook.answer(1); // "Initialize preset", too late
    runMessageLoopFor(20);
    EXPECT_EQ(QXVMenus::getNumAnchors(), 0);
    EXPECT_TRUE(bus.messages.empty()) << "no preset load";
}
