/*
 * Checks the left navigation bar, first alone on a bare processor and then inside the main view.
 * The bar and the rest of the application talk through the message bus: a click posts a
 * close-matrix and a show-view message, and the bar marks a button only when a page message comes
 * back. The tests therefore post or click, run the message loop until a listener has heard the
 * traffic, and only then read the bar's state. The macro knobs and their drag handles are followed
 * through parameters, node state trees and the modulation highlight state. The last two tests open
 * the editor and check the placing and the page marks there.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/EventRecorder.h"
#include "support/MessageLoop.h"
#include "ui/play/QXVLeftBarNavigator.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/shell/QXVTopBar.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVPropertyLabel.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::EventRecorder;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// Holds a bar without any editor or main view around it, so what a test sees comes from the bar
// and the processor's services alone.
class LeftBarNavigatorTest : public ::testing::Test
{
protected:
    LeftBarNavigatorTest()
    {
        bar = std::make_unique<QXVLeftBarNavigator>(pi());
        // The same rectangle the main view gives the bar, so positions checked here hold in the
        // editor too.
        bar->setBounds(0, 36, 90, 675);
    }
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // Only puts the message on its way; the caller has to run the message loop before looking at
    // its effect.
    void post(const char* name, juce::var value = {})
    {
        pi()->getMessageManager()->postMessage(name, value, {}, {}, {});
    }
    // Posts "SHOW_VIEW" and waits until a witness heard it.
    void showView(int index)
    {
        // The witness has to listen before the message is posted, or it could miss it and the wait
        // would run out.
        RecordingBusListener witness(pi(), {QXVMessageNames::SHOW_VIEW});
        post(QXVMessageNames::SHOW_VIEW, index);
        // A fatal assertion in a helper leaves the helper only: the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(dispatchUntil([&] { return !witness.messages.empty(); }, 2000));
    }
    bool modMatrixAvailable() { return pi()->getModulationManager()->isModMatrixAvailable(); }

    // Members are destroyed in reverse order, so the bar goes first, then the processor it points
    // to, and the test folders last.
    ScopedTestFolders folders;
    Instance instance;
    std::unique_ptr<QXVLeftBarNavigator> bar;
};

// One expected button: the page number it asks for, its texts, its embedded icon, its top edge in
// the bar and the icon's natural size.
struct Page
{
    int view;
    const char* text;
    const char* tooltip;
    const char* icon;
    int iconSize;
    int y;
    float iconWidth, iconHeight;
};
// Listed from top to bottom, which is not the order of the page numbers: Play stands first but is
// page 3. The tops are 65 apart, the height of a button: 8, 73, 138, 203.
const Page pages[] = {
    {3, "Play", "Play View", QXVBinaryData::play_view_nav_icon_svg, QXVBinaryData::play_view_nav_icon_svgSize,
     8, 25, 25},
    {0, "Engine", "Engine View", QXVBinaryData::engine_nav_icon_svg, QXVBinaryData::engine_nav_icon_svgSize,
     73, 25, 13},
    {1, "Effects", "Effects View", QXVBinaryData::effects_nav_icon_svg,
     QXVBinaryData::effects_nav_icon_svgSize, 138, 25, 19},
    {2, "Explore", "Explore View", QXVBinaryData::explore_nav_icon_svg,
     QXVBinaryData::explore_nav_icon_svgSize, 203, 24, 18},
};
} // namespace

TEST_F(LeftBarNavigatorTest, PageButtonsStandInOrderWithTheirStyleTextsTooltipsAndIcons)
{
    for (const auto& page : pages)
    {
        // Names the page in failure messages, since the checks below are shared by all rows.
        SCOPED_TRACE(page.text);
        auto& button = bar->getViewButton(page.view);
        EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(0, page.y, 79, 65));
        EXPECT_EQ(button.styleNumber, 23);
        EXPECT_EQ(button.getButtonText(), page.text);
        EXPECT_EQ(button.getTooltip(), page.tooltip);
        // The button must not flip itself on a click. Its state follows the page message, so that
        // it also agrees with page changes made elsewhere.
        EXPECT_FALSE(button.getClickingTogglesState());
        EXPECT_FALSE(button.getToggleState()) << "nothing is selected before the first page message";
        EXPECT_TRUE(button.isVisible());
        // Fatal, because the next lines dereference the style.
        ASSERT_NE(button.style, nullptr);
        EXPECT_EQ(button.style->icon.getRawData(), page.icon);
        EXPECT_EQ(button.style->icon.getRawSize(), static_cast<size_t>(page.iconSize));
        // The embedded image is parsed again here to get its natural size, independently of how
        // the button scales it; the Engine icon, for example, must measure 25 by 13.
        auto drawable = juce::Drawable::createFromImageData(page.icon, static_cast<size_t>(page.iconSize));
        ASSERT_NE(drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_NEAR(bounds.getWidth(), page.iconWidth, 0.01f);
        EXPECT_NEAR(bounds.getHeight(), page.iconHeight, 0.01f);
    }
}

// Clicks every button twice. Both clicks must post the same two messages, but only the one that
// finds the button off may report a view_opened event.
TEST_F(LeftBarNavigatorTest, AClickClosesTheMatrixAsksForItsPageAndReportsOnlyAnOffButton)
{
    // Created before the first click and kept for the whole test, since the events of all the
    // clicks are counted together at the end.
    EventRecorder events;
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.text);
        // Round 0 finds the button off and switches to its page; round 1 clicks the button of the
        // page already shown.
        for (int round = 0; round < 2; ++round)
        {
            // A new listener for each round starts with an empty list, so the count of two belongs
            // to this click alone.
            RecordingBusListener bus(pi(), {QXVMessageNames::CLOSE_MOD_MATRIX, QXVMessageNames::SHOW_VIEW});
            bar->getViewButton(page.view).triggerClick();
            // The wait accepts two or more, and the exact check after it then fails if a third
            // message has already come in.
            ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() >= 2; }, 2000));
            ASSERT_EQ(bus.messages.size(), 2u);
            // Order matters here: the matrix is asked to close before the new page is asked for.
            EXPECT_EQ(bus.messages[0].name, QXVMessageNames::CLOSE_MOD_MATRIX);
            EXPECT_TRUE(bus.messages[0].value1.isVoid());
            EXPECT_EQ(bus.messages[1].name, QXVMessageNames::SHOW_VIEW);
            EXPECT_EQ(static_cast<int>(bus.messages[1].value1), page.view);
            // Exactly one button is on after either round, so a second click does not switch the
            // shown page's button off.
            for (int v = 0; v < 4; ++v)
                EXPECT_EQ(bar->getViewButton(v).getToggleState(), v == page.view);
        }
    }
    // Eight clicks, of which four found their button off, must give four events.
    ASSERT_TRUE(dispatchUntil([&] { return events.count("view_opened") >= 4; }, 3000));
    // Runs the loop a little longer so that an unwanted fifth event has time to arrive before the
    // count is checked.
    runMessageLoopFor(50);
    const auto sent = events.named("view_opened");
    ASSERT_EQ(sent.size(), 4u) << "the second click on the shown page reports nothing";
    // The events come in click order, which is the order of the table, so they can be compared
    // index by index.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].properties().value("name", ""), pages[i].text);
}

// Drives the bar by page messages alone and checks everything that depends on the page: button
// states, style colours, macro visibility and whether the matrix is available.
TEST_F(LeftBarNavigatorTest, ThePageMessageMarksItsButtonHidesTheMacrosOnPlayAndRecoloursTheStyle)
{
    struct Row
    {
        int view;
        int on; // -1: none
        bool macrosShown;
        // In the order off, off with the mouse over, on, on with the mouse over.
        std::array<juce::uint32, 4> colours;
        bool matrix;
    };
    // The play page swaps the first two colours and leaves the two for a button that is on as they
    // are.
    const std::array<juce::uint32, 4> normal{0xffa6aec0, 0xffe4e4eb, 0xffe4e4eb, 0xffa6aec0};
    const std::array<juce::uint32, 4> play{0xffe4e4eb, 0xffa6aec0, 0xffe4e4eb, 0xffa6aec0};
    // Play comes up three times between other pages, so both hiding and restoring are checked.
    // Pages 7 and -1 have no button: they must leave all four off and otherwise count as a page
    // that is not Play. The matrix is available on pages 0 and 1 only.
    const Row rows[] = {{0, 0, true, normal, true}, {3, 3, false, play, false},
                        {1, 1, true, normal, true}, {2, 2, true, normal, false},
                        {3, 3, false, play, false}, {7, -1, true, normal, false},
                        {3, 3, false, play, false}, {-1, -1, true, normal, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.view);
        showView(row.view);
        // The colours are checked on all four buttons, not just the marked one, because the play
        // page recolours the whole group.
        for (int v = 0; v < 4; ++v)
        {
            auto& button = bar->getViewButton(v);
            EXPECT_EQ(button.getToggleState(), v == row.on);
            ASSERT_NE(button.style, nullptr);
            EXPECT_EQ(button.style->colourOff.getARGB(), row.colours[0]);
            EXPECT_EQ(button.style->colourOffOver.getARGB(), row.colours[1]);
            EXPECT_EQ(button.style->colourOn.getARGB(), row.colours[2]);
            EXPECT_EQ(button.style->colourOnOver.getARGB(), row.colours[3]);
        }
        // A drag handle has to go with its knob, or it would stay behind alone on the play page.
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_EQ(bar->getMacroKnob(m).isVisible(), row.macrosShown);
            EXPECT_EQ(bar->getMacroDragSource(m).isVisible(), row.macrosShown);
        }
        EXPECT_EQ(modMatrixAvailable(), row.matrix);
    }
}

// Ties each macro number m to its parameter m, its modulation source m and its node state tree m +
// 3, and checks that the handle sits on the knob.
TEST_F(LeftBarNavigatorTest, MacroKnobsBindTheirMacrosAndCarryCentredDragHandles)
{
    auto* graph = pi()->getAudioGraphManager();
    // Tree 3 belongs to the first macro. The bar already exists, so its label has to pick up this
    // later change, which is checked below the loop.
    graph->getNodeStateTree(3).setProperty("MacroName", "brightness ONE", nullptr);
    // The expected top of the next knob: the first is at 284, and each later one starts 12 below
    // the bottom of the one before.
    int y = 284;
    for (int m = 0; m < 4; ++m)
    {
        SCOPED_TRACE(m);
        auto& knob = bar->getMacroKnob(m);
        EXPECT_EQ(knob.getStyle(), 2);
        EXPECT_EQ(knob.getParameterIndex(), m);
        EXPECT_EQ(knob.representedModulator, m);
        EXPECT_EQ(knob.getX(), 0);
        EXPECT_EQ(knob.getY(), y);
        y = knob.getBottom() + 12;
        // Help texts count macros from 1 while the code counts from 0, so knob 0 takes the text
        // for "1".
        EXPECT_EQ(knob.getKnob().getTooltip(), QXVNumberedHelpTexts::getMacroHelpText(juce::String(m + 1)));
        EXPECT_FALSE(knob.getValueLabel().isVisible());
        auto& label = knob.getPropertyLabel();
        EXPECT_TRUE(label.isVisible());
        EXPECT_EQ(label.textCase, 0);
        EXPECT_EQ(label.getBoundProperty().toString(), "MacroName");
        EXPECT_EQ(label.getTreeIds(), juce::Array<int>{m + 3});

        auto& handle = bar->getMacroDragSource(m);
        // The handle is 20 by 20 and centred on the knob's top edge; a knob 90 wide at x 0 would
        // put it at x 45 - 10 = 35.
        EXPECT_EQ(handle.getBounds(),
                  juce::Rectangle<int>(knob.getX() + knob.getWidth() / 2 - 10, knob.getY(), 20, 20));
        EXPECT_EQ(handle.getModulationSourceIndex(), m);
        EXPECT_EQ(handle.getDrawStyle(), QXVModulationDragSource::macroStyle);
        EXPECT_TRUE(handle.getShadow().isDrawingEnabled());
        EXPECT_EQ(handle.getShadow().getStyle(), 18);
        EXPECT_EQ(knob.sourceHandle.getComponent(), &handle);
        // A higher child index is drawn later and gets the mouse first. Under the knob, the handle
        // could not be grabbed.
        EXPECT_TRUE(bar->getIndexOfChildComponent(&handle) > bar->getIndexOfChildComponent(&knob))
            << "the handle lies over its knob";
    }
    // The loop has added one gap too many after the last knob, so 12 is taken off again to get its
    // bottom edge.
    EXPECT_LE(y - 12, 675) << "the four knobs fit the bar";
    EXPECT_EQ(bar->getMacroKnob(0).getPropertyLabel().getText(), "brightness ONE") << "text case 0 keeps it";

    // The description is what a drop target gets to see: a kind text first, then the source index.
    const auto description = bar->getMacroDragSource(2).getDragDescription();
    ASSERT_TRUE(description.isArray());
    EXPECT_EQ(description[0].toString(), "modulation source");
    EXPECT_EQ(static_cast<int>(description[1]), 2);
}

// Covers the two ways the outside reaches a macro: a parameter change from the host moves the
// knob, and the shared highlight state lights the handle.
TEST_F(LeftBarNavigatorTest, HostAutomationMovesAMacroKnobAndAHandleLightsWithItsHighlightedSource)
{
    auto& parameter = *pi()->getParameterManager()->getParameter(1);
    parameter.setValueNotifyingHost(0.75f);
    auto& knob = bar->getMacroKnob(1).getKnob();
    // Compared as a proportion of the slider's length, so the check does not depend on the range
    // of the knob's values. The knob follows through the message loop, hence the wait.
    ASSERT_TRUE(dispatchUntil(
        [&] { return std::abs(knob.valueToProportionOfLength(knob.getValue()) - 0.75) < 1.0e-3; }, 2000));

    // Only a modulator with a connection is highlighted.
    auto* modulation = pi()->getModulationManager();
    int target = -1;
    // Starts at 4 because parameters 0 to 3 are the macros themselves, and stops at the first
    // parameter that accepts source 1.
    for (int p = 4; p < 1533 && target < 0; ++p)
        if (modulation->canAddModulation(p, 1))
            target = p;
    // Still -1 if no parameter accepted the source; adding a routing to that index would be
    // meaningless.
    ASSERT_GE(target, 0);
    modulation->addModulation(target, 1, true);
    auto& highlight = modulation->getHighlightState();
    highlight.setHighlightedModulator(1);
    ASSERT_TRUE(dispatchUntil([&] { return bar->getMacroDragSource(1).isShownHighlighted(); }, 2000));
    EXPECT_FALSE(bar->getMacroDragSource(0).isShownHighlighted());
    // Unhovered, the handle stays lit while its source is the selected modulator (the new routing selected
    // it).
    highlight.unhighlightModulator(1);
    // Gives a pending update time to arrive, so the check does not merely read the state from
    // before the change.
    runMessageLoopFor(20);
    EXPECT_TRUE(bar->getMacroDragSource(1).isShownHighlighted());
    // The light moves with the selection: handle 1 goes dark and handle 0 lights, although this
    // test gave source 0 no routing.
    highlight.setSelectedModulator(0);
    ASSERT_TRUE(dispatchUntil([&] { return !bar->getMacroDragSource(1).isShownHighlighted(); }, 2000));
    EXPECT_TRUE(bar->getMacroDragSource(0).isShownHighlighted());
}

TEST_F(LeftBarNavigatorTest, TheBarDrawsAtBothScalesAndRepaintsNothingWhileIdle)
{
    for (const float scale : {1.0f, 2.0f})
    {
        // The snapshot grows with the scale: 90 wide at scale 1, 180 at scale 2.
        const auto image = snapshotOf(*bar, scale);
        EXPECT_EQ(image.getWidth(), juce::roundToInt(90 * scale));
        EXPECT_FALSE(paintedBounds(image).isEmpty());
    }
    // Brings the bar into a settled page state first, so that no page change falls into the
    // counted idle time.
    showView(0);
    auto counter = std::make_unique<RepaintCounter>();
    auto* raw = counter.get();
    // The component takes ownership of the counter here; the raw pointer is only for reading the
    // count.
    bar->setCachedComponentImage(counter.release());
    runMessageLoopFor(300);
    EXPECT_EQ(raw->repaints, 0);
    // Deletes the counter, so the count has to be read before this line.
    bar->setCachedComponentImage(nullptr);
}

// The main view holds both strips above the play page and below the preset overlay and the top bar; the
// toolbar shows with the engine and effects pages only.
TEST(MainViewStrips, TheMainViewPlacesTheLeftBarAndTheToolbar)
{
    ScopedTestFolders folders;
    Instance instance;
    auto& editor = instance.openEditor();
    auto& main = *editor.getMainView();
    auto& bar = main.getLeftBar();
    auto& toolbar = main.getModulationToolbar();
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 36, 90, 675));
    // The toolbar starts at x 80 while the bar reaches to x 90, so the two overlap by 10 columns
    // and their order matters.
    EXPECT_EQ(toolbar.getBounds(), juce::Rectangle<int>(80, 496, 1020, 73));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(toolbar.isVisible()) << "the start page is Engine";
    // A direct call, not a message: the toolbar must already be hidden when it returns.
    main.showView(QXVMainPage::Play);
    EXPECT_FALSE(toolbar.isVisible());
    // A child with a higher index lies in front, so each "less than" below reads as "lies behind".
    const auto z = [&main](juce::Component& c) { return main.getIndexOfChildComponent(&c); };
    EXPECT_LT(z(main.getPlayView()), z(bar));
    EXPECT_LT(z(bar), z(toolbar));
    EXPECT_LT(z(toolbar), z(main.getFloatingPresetView()));
    EXPECT_LT(z(main.getFloatingPresetView()), z(main.getTopBar()));
    const auto inToolbar = [&toolbar](juce::Component& c) { return toolbar.getIndexOfChildComponent(&c); };
    EXPECT_LT(inToolbar(toolbar.getAmpEnvelopeDisplay()), inToolbar(toolbar.getSlotDisplays()));
    EXPECT_LT(inToolbar(toolbar.getSlotDisplays()), inToolbar(toolbar.getKeyModDisplay()));
    EXPECT_LT(inToolbar(toolbar.getKeyModDisplay()), inToolbar(toolbar.getModMatrixButton()));
}

// The bar marks the page the main view shows, however it was reached: its own
// buttons, a page message, the top bar's cloud status (which asks for Explore
// by a message of its own) or a direct switch.
TEST(MainViewStrips, TheLeftBarMarksThePageReachedByEveryWay)
{
    ScopedTestFolders folders;
    Instance instance;
    auto& editor = instance.openEditor();
    auto& main = *editor.getMainView();
    auto& bar = main.getLeftBar();
    auto* modulation = instance.processor->getModulationManager();
    // Builds a left press by hand and gives it straight to the button, which needs no window on a
    // screen.
    const auto pressCloudStatus = [&main]
    {
        auto& button = main.getTopBar().getCloudStatusButton();
        const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        button.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {12.0f, 12.0f},
                                          mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                          juce::Time::getCurrentTime(), {12.0f, 12.0f},
                                          juce::Time::getCurrentTime(), 1, false));
    };
    for (const auto from : {QXVMainPage::Engine, QXVMainPage::Play, QXVMainPage::Effects})
    {
        SCOPED_TRACE(from);
        bar.getViewButton(from).triggerClick();
        // Waits for the browser to be hidden as well, because the round before has left it open.
        ASSERT_TRUE(dispatchUntil(
            [&] { return bar.getViewButton(from).getToggleState() && !main.getBrowserView().isVisible(); },
            2000));

        pressCloudStatus();
        ASSERT_TRUE(dispatchUntil([&] { return main.getBrowserView().isVisible(); }, 2000));
        // Whatever page the round started from, only the Explore button may be on.
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(bar.getViewButton(v).getToggleState(), v == QXVMainPage::Explore) << v;
        EXPECT_TRUE(bar.getMacroKnob(0).isVisible()) << "the macros show off the play page";
        EXPECT_FALSE(modulation->isModMatrixAvailable());
    }
    for (const auto page : {QXVMainPage::Effects, QXVMainPage::Play, QXVMainPage::Engine})
    {
        SCOPED_TRACE(page);
        // No message loop runs between the switch and the checks, so the bar must have followed by
        // the time showView returns.
        main.showView(page);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(bar.getViewButton(v).getToggleState(), v == page) << v;
        EXPECT_EQ(bar.getMacroKnob(0).isVisible(), page != QXVMainPage::Play);
    }
}
