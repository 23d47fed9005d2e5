/*
 * Drives the engine page through its tab buttons, bus messages and the synth node's state tree,
 * and reads the result back from its tab bar, engine area, meters and pixels.
 * INSTRUMENT_VIEW_TAB_CLICKED joins the parts: a tab press posts its number, the bar and the areas
 * follow it, and the engine tab is kept in the session tree, where the next view finds it. Tabs 0
 * to 2 form the engine group and 3 to 5 the processing group, each with its own selection. Sources
 * 0 and 1 belong to tab 0, source 2 to tab 1, and sources 3 and 4 to tab 2. Most tests build the
 * view alone on a processor; the last one goes through the whole editor.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/MessageLoop.h"
#include "ui/EditorAttachments.h"
#include "ui/MenuHook.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVTimer.h"

#include <cmath>
#include <functional>
#include <set>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// The three name tables share one index, the sound source from 0 to 4, and must keep the same
// order. Source 3 is spelled "SmartSub" in this table but "SmartOsc" in the next two.
const char* const activeProperties[] = {"Wavetable1Active", "Wavetable2Active", "GranularActive",
                                        "SmartSubActive", "SamplerActive"};
const char* const soloProperties[] = {"Wavetable1SoloActive", "Wavetable2SoloActive", "GranularSoloActive",
                                      "SmartOscSoloActive", "SamplerSoloActive"};
const char* const directOutProperties[] = {"Wavetable1DirectOutActive", "Wavetable2DirectOutActive",
                                           "GranularDirectOutActive", "SmartOscDirectOutActive",
                                           "SamplerDirectOutActive"};

class InstrumentViewTest : public ::testing::Test
{
protected:
    void SetUp() override { writeSettingsFile("TOOLTIP_STATE=\"0\""); }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    // A ValueTree is a handle to shared data, so a property set on the returned copy changes the
    // processor's own state. The same goes for node() below.
    juce::ValueTree session() { return pi()->getSessionInfo()->tree; }
    juce::ValueTree node() { return pi()->getAudioGraphManager()->getNodeStateTree(52); }
    // Names the panel last recorded for analytics. Tests call clearLastPanel first, so an empty
    // result means that nothing has been recorded since.
    juce::String lastPanel()
    {
        return juce::String(
            pi()->getAnalyticsManager()->getSessionProperties()["last_panel_opened"].get<std::string>());
    }
    void clearLastPanel() { pi()->getAnalyticsManager()->getSessionProperties()["last_panel_opened"] = ""; }
    void post(const char* name, juce::var value = {})
    {
        pi()->getMessageManager()->postMessage(name, value, {}, {}, {});
    }
    // Builds the view without a parent or window. JUCE components start invisible, so tests that
    // depend on showing call setVisible themselves; the size set here triggers the layout.
    std::unique_ptr<QXVInstrumentView> makeView()
    {
        auto view = std::make_unique<QXVInstrumentView>(pi());
        view->setSize(994, 452);
        return view;
    }
    // The five power buttons of the engine tabs, in source order.
    std::vector<QXVInstrumentTabPowerButton*> powerButtons(QXVInstrumentTabBar& bar)
    {
        // Tab 0 has two sources, tab 1 one and tab 2 two, so the position in this list equals the
        // source number and fits the property tables above.
        return {&bar.getTab(0).getPowerButton(0), &bar.getTab(0).getPowerButton(1),
                &bar.getTab(1).getPowerButton(0), &bar.getTab(2).getPowerButton(0),
                &bar.getTab(2).getPowerButton(1)};
    }
    // Makes a press at (5, 5) with the target as both event and original component. The modifiers
    // decide between a left, right or ctrl press.
    static juce::MouseEvent pressOn(juce::Component& target, juce::ModifierKeys mods)
    {
        const juce::Point<float> at(5.0f, 5.0f);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at,
                                juce::Time::getCurrentTime(), 1, false);
    }

    ScopedTestFolders folders;
    Instance instance;
};

// Lists the names of the visible panels in child order. It reads each child's own visible flag and
// not whether it is on screen, so it also works for a view that has no window.
juce::String visiblePanels(QXVEngineArea& area)
{
    juce::StringArray shown;
    for (auto* child : area.getChildren())
        if (child->isVisible() && child->getName().isNotEmpty()) // not the panels' shadows
            shown.add(child->getName());
    return shown.joinIntoString(", ");
}
} // namespace

// Checks positions, texts and meter wiring for the view at 994 x 452. The numbers depend on each
// other, so a change to one width moves its neighbours too.
TEST_F(InstrumentViewTest, TheViewAndItsTabsHaveTheirLayout)
{
    auto view = makeView();
    EXPECT_EQ(view->getTabBar().getBounds(), juce::Rectangle<int>(0, 0, 994, 32));
    // The area's bottom is at 32 + 446 = 478, past the view's 452, but the panels inside it end at
    // 32 + 7 + 406 = 445.
    EXPECT_EQ(view->getEngineArea().getBounds(), juce::Rectangle<int>(0, 32, 700, 446));
    EXPECT_EQ(view->getFilterModArea().getBounds(), juce::Rectangle<int>(701, 39, 286, 406));
    // The half-pixel inset puts the 1-pixel stroke on whole pixels: the left edge covers column 0
    // and the bottom edge, at 451.5, covers row 451.
    EXPECT_EQ(view->getBodyOutline().getBounds(), juce::Rectangle<float>(0.5f, 32.5f, 993.0f, 419.0f));
    EXPECT_TRUE(view->getShadow().isDrawingEnabled());
    EXPECT_EQ(view->getShadow().getStyle(), 20);
    EXPECT_TRUE(view->getShadow().usesShadowPath());
    EXPECT_EQ(view->getShadow().getShadowPath().getBounds(), view->getBodyOutline().getBounds());

    struct Case
    {
        // Tabs stand 12 apart within a group: 0 + 196 + 12 = 208 and 700 + 90 + 12 = 802. The last
        // one ends at 904 + 90 = 994, the view's width.
        int x, width;
        const char* text;
        const char* tooltip;
        bool secondPower;
        juce::Rectangle<int> button;
        const char* left;
        const char* right;
    } cases[] = {
        {0,
         196,
         "Wavetables",
         "View Wavetable Oscillators",
         true,
         {59, 1, 106, 30},
         "OSC_A_LEFT, OSC_B_LEFT",
         "OSC_A_RIGHT, OSC_B_RIGHT"},
        {208,
         196,
         "Granular",
         "View Granular Sampler",
         false,
         {30, 1, 136, 30},
         "GRANULAR_LEFT",
         "GRANULAR_RIGHT"},
        {416,
         196,
         "Sub | Sampler",
         "View Sub Oscillator and Sampler",
         true,
         {59, 1, 106, 30},
         "SUB_LEFT, SAMPLER_LEFT",
         "SUB_RIGHT, SAMPLER_RIGHT"},
        {700, 90, "Filters", "View Filters", false, {0, 1, 106, 30}, "", ""},
        {802, 90, "FM | AM", "View FM/AM", false, {0, 1, 106, 30}, "", ""},
        {904, 90, "Mix", "View Mixer", false, {0, 1, 90, 30}, "ENGINE_OUTPUT_LEFT", "ENGINE_OUTPUT_RIGHT"},
    };
    auto* synth = pi()->getAudioGraphManager()->getNode(52);
    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(k);
        const auto& c = cases[k];
        auto& tab = view->getTabBar().getTab(k);
        EXPECT_EQ(tab.getBounds(), juce::Rectangle<int>(c.x, 0, c.width, 32));
        auto& button = tab.getButton();
        EXPECT_EQ(button.getButtonText(), c.text);
        EXPECT_EQ(button.getTooltip(), c.tooltip);
        EXPECT_EQ(button.styleNumber, 22);
        EXPECT_FALSE(button.getClickingTogglesState());
        EXPECT_EQ(button.getBounds(), c.button);
        EXPECT_EQ(button.style->icon.hasData(), k >= 3) << "the processing tabs carry an icon";
        EXPECT_EQ(tab.getPowerButton(0).getBounds(), juce::Rectangle<int>(1, 1, 28, 30));
        // The first power button is visible on the processing tabs too, although it has no source
        // there. The hit test at the end of this loop shows that it takes no press.
        EXPECT_TRUE(tab.getPowerButton(0).isVisible());
        EXPECT_EQ(tab.getPowerButton(1).isVisible(), c.secondPower);
        if (c.secondPower)
        {
            EXPECT_EQ(tab.getPowerButton(1).getBounds(), juce::Rectangle<int>(30, 1, 28, 30));
        }
        EXPECT_EQ(tab.getPowerButton(0).getInnerButton().getBounds(), juce::Rectangle<int>(0, 0, 28, 30));
        auto* meter = tab.getMeter();
        // An empty channel list in the table stands for a tab without a meter. That leaves meters
        // on tabs 0, 1, 2 and 5, the four that later tests go through.
        ASSERT_EQ(meter != nullptr, juce::String(c.left).isNotEmpty());
        if (meter != nullptr)
        {
            EXPECT_EQ(meter->getBounds(), juce::Rectangle<int>(c.width - 19, 8, 10, 15));
            EXPECT_EQ(meter->getState().node, synth);
            EXPECT_EQ(meter->getState().getChannelNames()[0].joinIntoString(", "), c.left);
            EXPECT_EQ(meter->getState().getChannelNames()[1].joinIntoString(", "), c.right);
            // True although the view has not been shown: it tells that the meter wants frames, not
            // that it is attached at the moment.
            EXPECT_TRUE(meter->isCallingVBlankCallback());
            bool self = true, children = true;
            meter->getInterceptsMouseClicks(self, children);
            EXPECT_FALSE(self);
        }
        // A press in the top-left 28 x 30 of a processing tab reaches its button.
        auto* hit = tab.getComponentAt(juce::Point<int>(14, 15));
        // On a processing tab the main button starts at x 0 and gets the press at (14, 15). On an
        // engine tab it starts at 30 or 59, so the point belongs to the first power button.
        juce::Component* expected = &button;
        if (k < 3)
            expected = &tab.getPowerButton(0).getInnerButton();
        EXPECT_EQ(hit, expected);
    }

    // The halves leave a gap of 7: 7 + 340 = 347, and the right one starts at 354. The granulator
    // takes both, 7 + 687 = 694, the same right end as 354 + 340.
    const struct
    {
        int source;
        juce::Rectangle<int> bounds;
    } panels[] = {{0, {7, 7, 340, 406}},
                  {1, {354, 7, 340, 406}},
                  {2, {7, 7, 687, 406}},
                  {3, {7, 7, 340, 406}},
                  {4, {354, 7, 340, 406}}};
    auto& area = view->getEngineArea();
    // Indexed by source. The view has shown just tab 0 so far, so the last three accessors build
    // their panels on request.
    juce::Component* byOrder[] = {&area.getOscillatorPanel(1), &area.getOscillatorPanel(2),
                                  &area.getGranulatorPanel(), &area.getSmartOscPanel(),
                                  &area.getSamplerPanel()};
    for (const auto& p : panels)
    {
        EXPECT_EQ(byOrder[p.source]->getBounds(), p.bounds) << p.source;
        EXPECT_TRUE(byOrder[p.source]->getTransform().isIdentity());
    }
}

// Pixel probes of the body, the selected and resting tabs and the divider.
TEST_F(InstrumentViewTest, TheBodyAndTheTabsAreDrawnInTheirColours)
{
    auto view = makeView();
    view->setVisible(true);
    const auto image = snapshotOf(*view);
    // Column 350 falls in the gap between the panels, which runs from 347 to 353.
    EXPECT_TRUE(coloursMatch(pixelAt(image, 350, 200), 0xff353d47u))
        << "the body between the oscillator panels";
    // The filter area ends at 701 + 286 = 987, so column 990 shows the bare body.
    EXPECT_TRUE(coloursMatch(pixelAt(image, 990, 300), 0xff353d47u)) << "the body right of the filter area";
    EXPECT_TRUE(coloursMatch(pixelAt(image, 0, 200), 0xff434c5au)) << "the left edge";
    EXPECT_TRUE(coloursMatch(pixelAt(image, 500, 451), 0xff434c5au)) << "the bottom edge";
    // The top byte of the ARGB value is alpha; 0 means that nothing was painted there.
    EXPECT_EQ(pixelAt(image, 1, 451) >> 24, 0u) << "a rounded bottom corner";

    // The body as the view paints it (its children left out) is the outline filled and stroked.
    for (const float scale : {1.0f, 2.0f})
    {
        // The image grows with the scale while the drawing goes through a transform, as on a
        // high-density display.
        const auto size = view->getLocalBounds() * static_cast<int>(scale);
        juce::Image painted(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        juce::Image plain(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
        {
            juce::Graphics g(painted);
            g.addTransform(juce::AffineTransform::scale(scale));
            // Calling paint directly leaves the children out. The second image uses the same path,
            // transform and stroke, so even the antialiased edges must agree, and no differing
            // pixel is allowed.
            view->paint(g);
        }
        {
            juce::Graphics g(plain);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.setColour(juce::Colour(0xff353d47u));
            g.fillPath(view->getBodyOutline());
            g.setColour(juce::Colour(0xff434c5au));
            g.strokePath(view->getBodyOutline(), juce::PathStrokeType(1.0f));
        }
        EXPECT_EQ(countDifferingPixels(painted, plain), 0) << "scale " << scale;
    }

    // Tab 0 is selected: its accent line and its plate's gradient; tab 1 rests on a grey line.
    EXPECT_TRUE(coloursMatch(pixelAt(image, 172, 31), 0xff8d7affu));
    // The gradient runs over the tab's 32 rows and is sampled at pixel centres: row 2 gives 2.5 /
    // 32, about 0.08 of the way to the darker colour. The tolerance of 4 allows for rounding in
    // the renderer.
    EXPECT_TRUE(coloursMatch(
        pixelAt(image, 172, 2),
        juce::Colour(0xff4e5765u).interpolatedWith(juce::Colour(0xff353d47u), 2.5f / 32.0f).getARGB(), 4));
    EXPECT_TRUE(coloursMatch(
        pixelAt(image, 172, 27),
        juce::Colour(0xff4e5765u).interpolatedWith(juce::Colour(0xff353d47u), 27.5f / 32.0f).getARGB(), 4));
    // Tab 1 starts at 208, so this probes 170 pixels into it, to the right of its button's text
    // area.
    EXPECT_TRUE(coloursMatch(pixelAt(image, 208 + 170, 31), 0xffa6aec0u));
    EXPECT_EQ(pixelAt(image, 208 + 170, 15) >> 24, 0u) << "a resting tab has no plate";
    // The divider between two power buttons.
    EXPECT_TRUE(coloursMatch(pixelAt(image, 29, 15), 0xff6f788au));
    // The first power button covers columns 1 to 28 of its tab and the second starts at 30, which
    // leaves column 29 for the divider.
    EXPECT_TRUE(coloursMatch(pixelAt(image, 416 + 29, 15), 0xff6f788au));
    EXPECT_FALSE(coloursMatch(pixelAt(image, 208 + 29, 15), 0xff6f788au)) << "one power button, no divider";
    // The selected tab's meter sits on the dark track, a resting one on the grey.
    EXPECT_EQ(view->getTabBar().getTab(0).getMeter()->backgroundColour.getARGB(), 0xff1c1f24u);
    EXPECT_EQ(view->getTabBar().getTab(1).getMeter()->backgroundColour.getARGB(), 0xff434c5au);
}

// Covers selection in both groups by press, by message and by odd message values, then checks that
// a later view restores the engine tab.
TEST_F(InstrumentViewTest, TabsSelectOnePerGroupAndTheAreasFollow)
{
    // Registered before the view is built, because the two messages posted during construction are
    // part of the check.
    RecordingBusListener bus(pi(), {QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED});
    auto view = makeView();
    auto& bar = view->getTabBar();
    auto& area = view->getEngineArea();
    // The engine area and the filter area post their stored tabs as they are built.
    ASSERT_EQ(bus.messages.size(), 2u);
    // Collected in a set, so either area may post first.
    std::set<int> posted{static_cast<int>(bus.messages[0].value1), static_cast<int>(bus.messages[1].value1)};
    EXPECT_EQ(posted, (std::set<int>{0, 3}));
    EXPECT_EQ(bar.getSelectedTab(true), 0);
    EXPECT_EQ(bar.getSelectedTab(false), 3);
    EXPECT_EQ(visiblePanels(area), "Osc A, Osc B");

    // A press on "Granular" posts its number; the processing group keeps its tab.
    bus.messages.clear();
    // Calls the handler itself, with no mouse event involved. The tab changes through the message
    // the handler posts.
    bar.getTab(1).getButton().onClick();
    ASSERT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 1);
    EXPECT_EQ(bar.getSelectedTab(true), 1);
    EXPECT_EQ(bar.getSelectedTab(false), 3);
    EXPECT_EQ(visiblePanels(area), "Granular");
    bar.getTab(1).getButton().onClick();
    EXPECT_EQ(bus.messages.size(), 2u) << "again: posted again";
    EXPECT_EQ(bar.getSelectedTab(true), 1);

    // The rows build on each other, each starting from the selection the last one left. From
    // engine 1 and processing 3, the value 5 moves just the processing group; 2 then moves the
    // engine group and leaves 5 alone; 7 and "text" move neither; -3 counts as 0. The stored value
    // follows the engine group, so it stays 1 when 5 arrives.
    struct Case
    {
        juce::var value;
        int engine, processing;
        const char* panels;
        int stored;
    } cases[] = {
        {5, 1, 5, "Granular", 1},
        {2, 2, 5, "Sub Oscillator, Sampler", 2},
        {7, 2, 5, "Sub Oscillator, Sampler", 2}, // no tab: nothing moves
        {"text", 2, 5, "Sub Oscillator, Sampler", 2},
        {-3, 0, 5, "Osc A, Osc B", 0}, // a negative tab reads as the first
        {4, 0, 4, "Osc A, Osc B", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.toString());
        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, c.value);
        EXPECT_EQ(bar.getSelectedTab(true), c.engine) << "the bar shows what the areas show";
        EXPECT_EQ(bar.getSelectedTab(false), c.processing);
        EXPECT_EQ(visiblePanels(area), c.panels);
        EXPECT_EQ(static_cast<int>(session()[viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE]), c.stored);
        // The buttons must not toggle themselves: which tab looks selected comes from the message,
        // and a self-toggling button could disagree with the areas.
        for (int k = 0; k < 6; ++k)
            EXPECT_FALSE(bar.getTab(k).getButton().getClickingTogglesState());
    }

    // A new view on the same processor opens on the stored engine tab.
    post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 2);
    // The old view goes before the record is cleared, so what is recorded next comes from the new
    // view.
    view.reset();
    bus.messages.clear();
    auto again = makeView();
    ASSERT_FALSE(bus.messages.empty());
    // Here the order counts: the engine area's stored tab is expected as the first message of the
    // new view.
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 2);
    EXPECT_EQ(again->getTabBar().getSelectedTab(true), 2);
    EXPECT_EQ(visiblePanels(again->getEngineArea()), "Sub Oscillator, Sampler");
}

// The granulator, sub-oscillator and sampler panels are built as their tab
// first shows, whatever the order the tabs are visited in: each lies in front
// of the panels of lower sources and behind those of higher ones, where it
// lay when all five were built together.
TEST_F(InstrumentViewTest, AnEngineTabsPanelsAreBuiltAsItFirstShowsInSourceOrder)
{
    const struct
    {
        // The tabs visited after construction, in this order. The orders differ so that panels get
        // built both before and after those of higher sources.
        std::vector<int> tabs;
        const char* shown; // the panels visible after the last tab
    } cases[] = {{{}, "Osc A, Osc B"},
                 {{2, 1}, "Granular"},
                 {{1, 2}, "Sub Oscillator, Sampler"},
                 {{2, 0}, "Osc A, Osc B"},
                 {{1, 0, 2}, "Sub Oscillator, Sampler"}};
    const auto panelOf = [](QXVEngineArea& area, int source) -> juce::Component&
    {
        // Maps a source to its panel; the oscillator accessor counts from 1. These accessors build
        // a missing panel, so a caller that merely wants to look must ask isPanelBuilt first.
        switch (source)
        {
        case 0:
        case 1:
            return area.getOscillatorPanel(source + 1);
        case 2:
            return area.getGranulatorPanel();
        case 3:
            return area.getSmartOscPanel();
        default:
            return area.getSamplerPanel();
        }
    };
    // The built panels lie in source order, front to back.
    const auto expectSourceOrder = [&](QXVEngineArea& area, const char* when)
    {
        // Starts below the first valid index, so the first built panel passes. Panels not yet
        // built are skipped, and the order is checked among the rest.
        int lastIndex = -1;
        for (int source = 0; source < 5; ++source)
            if (area.isPanelBuilt(source))
            {
                // In JUCE a higher child index lies nearer the front, so the index must rise with
                // the source number.
                const int index = area.getIndexOfChildComponent(&panelOf(area, source));
                EXPECT_GT(index, lastIndex) << "source " << source << " behind a lower one " << when;
                lastIndex = index;
            }
    };
    for (const auto& c : cases)
    {
        // Removes the engine tab stored by the case before. It has to happen before the view is
        // built, since construction reads it; without a stored value the view opens on tab 0.
        session().removeProperty(viewKeys().INSTRUMENT_VIEW_SELECTED_TAB_ENGINE, nullptr);
        auto view = makeView();
        auto& area = view->getEngineArea();
        // The oscillator panels belong to tab 0, on which each case opens, so they are there from
        // the start. Tab 2 adds sources 3 and 4 together.
        std::set<int> expectedBuilt{0, 1};
        for (int tab : c.tabs)
        {
            post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab);
            if (tab == 1)
                expectedBuilt.insert(2);
            if (tab == 2)
                expectedBuilt.insert({3, 4});
        }
        // Must run before the bounds checks further down, whose accessors would build the missing
        // panels and hide what the tabs alone had built.
        for (int source = 0; source < 5; ++source)
            EXPECT_EQ(area.isPanelBuilt(source), expectedBuilt.count(source) == 1) << source;
        expectSourceOrder(area, "after the tabs");
        EXPECT_EQ(visiblePanels(area), c.shown);
        // Asked for, the panels not built yet come hidden, laid out and in order.
        EXPECT_EQ(area.getSamplerPanel().getBounds(), juce::Rectangle<int>(354, 7, 340, 406));
        EXPECT_EQ(area.getGranulatorPanel().getBounds(), juce::Rectangle<int>(7, 7, 687, 406));
        EXPECT_EQ(area.getSmartOscPanel().getBounds(), juce::Rectangle<int>(7, 7, 340, 406));
        EXPECT_EQ(visiblePanels(area), c.shown);
        expectSourceOrder(area, "once all are built");
    }
}

// Looks at the analytics record after each tab message. It is cleared between steps, so a name
// shows a recording made by that step.
TEST_F(InstrumentViewTest, EachAreaRecordsOnlyAChangeOfItsTab)
{
    auto view = makeView();
    // Drops whatever building the view may have recorded.
    clearLastPanel();
    struct Step
    {
        // The view starts on engine tab 0 and processing tab 3, so the steps 0 and 3 change
        // nothing and record nothing. After 5 and 0 have each moved their group, -3 counts as the
        // present tab 0, and 7 is no tab.
        int tab;
        const char* recorded;
    } steps[] = {{0, ""},           {1, "Granular"}, {1, ""}, {2, "Sub and Sampler"}, {3, ""}, {5, "Mixer"},
                 {0, "Wavetables"}, {-3, ""},        {7, ""}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.tab);
        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, s.tab);
        EXPECT_EQ(lastPanel(), s.recorded);
        clearLastPanel();
    }
}

// When a preset has loaded, the view stays on its engine tab if one of that tab's sources is on.
// Otherwise it posts a tab that has a source on, if there is one.
TEST_F(InstrumentViewTest, APresetLoadMovesToATabWhoseSourcesAreOn)
{
    auto view = makeView();
    struct Case
    {
        // In "granular off, sub on" the view is on tab 1, whose one source is off; source 3 is on,
        // so tab 2 is posted. In "sub and sampler off, osc A on" both tab 0 and tab 1 would do,
        // and the lower one is taken. With all five off there is nowhere to go and the tab stays.
        const char* name;
        int stored;
        std::array<bool, 5> on;
        int posted; // -1: nothing
    } cases[] = {
        {"wavetables off, granular on", 0, {false, false, true, false, false}, 1},
        {"osc B on", 0, {false, true, false, false, false}, -1},
        {"sampler on", 2, {false, false, false, false, true}, -1},
        {"granular off, sub on", 1, {false, false, false, true, false}, 2},
        {"sub and sampler off, osc A on", 2, {true, false, true, false, false}, 0},
        {"all off", 1, {false, false, false, false, false}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, c.stored);
        for (int s = 0; s < 5; ++s)
            node().setProperty(activeProperties[s], c.on[static_cast<size_t>(s)], nullptr);
        // Made after the tab has been selected, so a recorded message can only come from the
        // preset load.
        RecordingBusListener bus(pi(), {QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED});
        post(QXVMessageNames::PRESET_LOAD_FINISHED);
        if (c.posted < 0)
        {
            EXPECT_TRUE(bus.messages.empty());
            EXPECT_EQ(view->getEngineArea().getSelectedTab(), c.stored);
        }
        else
        {
            ASSERT_EQ(bus.messages.size(), 1u);
            EXPECT_EQ(static_cast<int>(bus.messages[0].value1), c.posted);
            EXPECT_EQ(view->getEngineArea().getSelectedTab(), c.posted);
            EXPECT_EQ(view->getTabBar().getSelectedTab(true), c.posted);
        }
    }
}

// Goes through the buttons' wiring, the on/off switch in both directions, and the exclusive solo
// of a ctrl-click with its colours.
TEST_F(InstrumentViewTest, PowerButtonsSwitchTheirSourcesAndShowTheirSolo)
{
    auto view = makeView();
    auto buttons = powerButtons(view->getTabBar());
    const char* names[] = {"Osc A", "Osc B", "Granular", "Sub", "Sampler"};
    for (int s = 0; s < 5; ++s)
    {
        SCOPED_TRACE(s);
        auto& power = *buttons[static_cast<size_t>(s)];
        auto& inner = power.getInnerButton();
        EXPECT_EQ(power.getSoundSource(), s);
        EXPECT_EQ(inner.styleNumber, 3);
        EXPECT_TRUE(inner.getClickingTogglesState());
        EXPECT_TRUE(inner.style->icon.hasData());
        // The symbol is given as UTF-8 bytes through fromUTF8, since a plain juce::String literal
        // is meant for ASCII.
        EXPECT_EQ(inner.getTooltip(),
                  juce::String(names[s]) + " Bypass\n\n" + juce::String::fromUTF8("\xe2\x98\x80") +
                      " Right-click to view solo and direct out options, or ctrl-click to "
                      "toggle solo on/off.");
        bool self = true, children = false;
        power.getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self) << "only its inner button takes clicks";
        EXPECT_TRUE(children);
        // The toggle follows the on/off property both ways.
        node().setProperty(activeProperties[s], false, nullptr);
        // Checked straight after the property is set: the button listens to the tree and needs no
        // bus message for its toggle.
        EXPECT_FALSE(inner.getToggleState());
        node().setProperty(activeProperties[s], true, nullptr);
        EXPECT_TRUE(inner.getToggleState());
        inner.mouseDown(pressOn(inner, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
        // JUCE's Button declares mouseUp protected while Component has it public, so the call goes
        // through the base class.
        static_cast<juce::Component&>(inner).mouseUp(pressOn(inner, juce::ModifierKeys()));
        EXPECT_FALSE(static_cast<bool>(node()[activeProperties[s]])) << "a left press switches the source";
        // Switched on again, because the solo part below expects all five sources to be on.
        node().setProperty(activeProperties[s], true, nullptr);
    }
    // The processing tabs' power buttons stay without source and take nothing.
    for (int k = 3; k < 6; ++k)
        for (int b = 0; b < 2; ++b)
        {
            auto& power = view->getTabBar().getTab(k).getPowerButton(b);
            EXPECT_EQ(power.getSoundSource(), -1);
            EXPECT_FALSE(power.getSoloPropertyName().isValid());
            EXPECT_FALSE(power.getInnerButton().style->icon.hasData());
        }

    // Ctrl-click on Osc A while the sampler is soloed: Osc A alone, one message, new colours everywhere.
    for (int s = 0; s < 5; ++s)
        node().setProperty(soloProperties[s], s == 4, nullptr);
    // Setting the solo properties does not recolour the buttons; this message does. It goes out
    // before the recorder exists, so just the messages of the ctrl-clicks are counted.
    post(QXVMessageNames::ENGINE_SOLO_STATE_CHANGED);
    RecordingBusListener bus(pi(), {QXVMessageNames::ENGINE_SOLO_STATE_CHANGED});
    auto& oscA = buttons[0]->getInnerButton();
    oscA.mouseDown(pressOn(
        oscA, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ(bus.messages.size(), 1u);
    for (int s = 0; s < 5; ++s)
    {
        SCOPED_TRACE(s);
        // Soloing Osc A also took the sampler's solo away, all with the single message counted
        // above.
        EXPECT_EQ(static_cast<bool>(node()[soloProperties[s]]), s == 0);
        EXPECT_TRUE(static_cast<bool>(node()[activeProperties[s]])) << "the on/off switches stay";
        const auto& style = *buttons[static_cast<size_t>(s)]->getInnerButton().style;
        // In the order off, off hovered, on, on hovered. A soloed button has the same two colours
        // in both toggle states, with the resting and hovered ones swapped.
        const std::array<juce::uint32, 4> expected =
            s == 0 ? std::array<juce::uint32, 4>{0xffa78500u, 0xfffbcb15u, 0xfffbcb15u, 0xffa78500u}
                   : std::array<juce::uint32, 4>{0xffa6aec0u, 0xffe4e4ebu, 0xff8d7affu, 0xffa68bfau};
        EXPECT_EQ(style.colourOff.getARGB(), expected[0]);
        EXPECT_EQ(style.colourOffOver.getARGB(), expected[1]);
        EXPECT_EQ(style.colourOn.getARGB(), expected[2]);
        EXPECT_EQ(style.colourOnOver.getARGB(), expected[3]);
    }
    // Again: only its own flag clears.
    node().setProperty(soloProperties[3], true, nullptr); // a second solo that came from elsewhere
    // Switching a solo off is not the reverse of switching it on: on clears the other sources'
    // flags, off clears just its own. The sub's flag therefore survives, and the message posted by
    // this click brings its button's colours up to date.
    oscA.mouseDown(pressOn(
        oscA, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ(bus.messages.size(), 2u);
    EXPECT_FALSE(static_cast<bool>(node()[soloProperties[0]]));
    EXPECT_TRUE(static_cast<bool>(node()[soloProperties[3]]));
    EXPECT_EQ(buttons[3]->getInnerButton().style->colourOff.getARGB(), 0xffa78500u);
    EXPECT_TRUE(static_cast<bool>(node()[activeProperties[0]]));
}

// Each right press opens a new menu in which id 1 is Solo and id 2 is Direct Out. The ticks follow
// the node's properties, and the press itself must not switch the source.
TEST_F(InstrumentViewTest, TheRightClickMenuTogglesSoloAndDirectOut)
{
    auto view = makeView();
    auto buttons = powerButtons(view->getTabBar());
    for (int s = 0; s < 5; ++s)
    {
        // With the properties gone, the first menu must show both items unticked, and choosing one
        // has to create its property.
        node().removeProperty(soloProperties[s], nullptr);
        node().removeProperty(directOutProperties[s], nullptr);
    }
    MenuHook menus;
    RecordingBusListener bus(pi(), {QXVMessageNames::ENGINE_SOLO_STATE_CHANGED});
    auto& granular = buttons[2]->getInnerButton();
    const auto rightPress = [&]
    { granular.mouseDown(pressOn(granular, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier))); };
    // Remembered so that the end of the menu part can show that the right presses left the toggle
    // alone.
    const bool wasOn = granular.getToggleState();

    rightPress();
    ASSERT_TRUE(menus.hasMenu());
    EXPECT_EQ(menus.topLevel(), "Solo, Direct Out");
    ASSERT_NE(menus.find(1), nullptr);
    EXPECT_EQ(menus.find(1)->text, "Solo");
    EXPECT_EQ(menus.find(2)->text, "Direct Out");
    EXPECT_FALSE(menus.find(1)->ticked);
    EXPECT_FALSE(menus.find(2)->ticked);
    const auto colourBefore = granular.style->colourOff;
    menus.answer(2);
    EXPECT_TRUE(static_cast<bool>(node()[directOutProperties[2]])) << "a missing property is created true";
    EXPECT_TRUE(bus.messages.empty()) << "direct out posts nothing";
    // Colours stand for solo alone, so direct out leaves them as they were.
    EXPECT_EQ(granular.style->colourOff, colourBefore);

    rightPress();
    EXPECT_TRUE(menus.find(2)->ticked);
    menus.answer(1);
    EXPECT_TRUE(static_cast<bool>(node()[soloProperties[2]]));
    EXPECT_EQ(bus.messages.size(), 1u);
    EXPECT_EQ(granular.style->colourOff.getARGB(), 0xffa78500u);

    rightPress();
    EXPECT_TRUE(menus.find(1)->ticked);
    // JUCE reports a menu closed without a choice as 0.
    menus.answer(0);
    EXPECT_TRUE(static_cast<bool>(node()[soloProperties[2]])) << "dismissed: nothing";
    EXPECT_EQ(granular.getToggleState(), wasOn) << "neither press switched the source";

    // A menu answered after the view went does nothing.
    rightPress();
    ASSERT_TRUE(menus.hasMenu());
    // Destroys the view while its menu is open. The reference granular is invalid from here on, so
    // what follows reads nothing but the tree.
    view.reset();
    menus.answer(2);
    // The property was true before. A handler still acting on the answer would have toggled it to
    // false.
    EXPECT_TRUE(static_cast<bool>(node()[directOutProperties[2]]));
}

// Separates the two ways a button is updated: the toggle state listens to the tree, while the solo
// colours wait for a message. A preset that writes the tree directly would leave old colours if
// its load did not refresh them.
TEST_F(InstrumentViewTest, APresetLoadBringsTheColoursInLineWithTheSolo)
{
    auto view = makeView();
    auto& granular = view->getTabBar().getTab(1).getPowerButton(0).getInnerButton();
    // A state put in place without the solo message: the colours follow at the preset's end.
    node().setProperty(soloProperties[2], true, nullptr);
    node().setProperty(activeProperties[2], false, nullptr);
    EXPECT_FALSE(granular.getToggleState()) << "the toggle follows at once";
    EXPECT_EQ(granular.style->colourOff.getARGB(), 0xffa6aec0u);
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
    EXPECT_EQ(granular.style->colourOff.getARGB(), 0xffa78500u);
}

// The meters read the synth node's peaks of their sources while it renders a note of Osc A alone.
TEST_F(InstrumentViewTest, TheTabMetersShowTheirSourcesWhileTheProcessorRenders)
{
    auto& processor = *instance.processor;
    constexpr int block = 512;
    // Must come before the first processBlock; it sets the sample rate and the largest block the
    // processor is given.
    processor.prepareToPlay(48000.0, block);
    for (int s = 0; s < 5; ++s)
    {
        // Switches off all sources but Osc A and clears the solos, so a meter that moves can be
        // traced to a single source.
        node().setProperty(activeProperties[s], s == 0, nullptr);
        node().setProperty(soloProperties[s], false, nullptr);
    }
    auto view = makeView();
    // processBlock reads its input from and writes its output to the same buffer, so it needs the
    // larger of the two channel counts, and at least two.
    juce::AudioBuffer<float> buffer(
        juce::jmax(2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, 0.8f), 0);
    auto& bar = view->getTabBar();
    // 40 blocks of 512 are 20480 samples, about 0.43 s at 48 kHz, which gives the note and the
    // meters time to rise.
    for (int b = 0; b < 40; ++b)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        // The note-on goes into the first block alone. No note-off follows, so the note stays held
        // during the remaining blocks.
        midi.clear();
        // Steps the meters by hand once per block, as no frame callbacks run here. Tabs 3 and 4
        // are left out because their getMeter returns null.
        for (int k : {0, 1, 2, 5})
            bar.getTab(k).getMeter()->step(true);
    }
    // The second argument picks the side, 0 for left and 1 for right.
    const auto level = [&](int tab, int bar_)
    { return bar.getTab(tab).getMeter()->getState().levelDb[static_cast<size_t>(bar_)]; };
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE(side);
        const float rest = bar.getTab(0).getMeter()->getState().minDb;
        EXPECT_GT(level(0, side), rest + 10.0f) << "Osc A plays";
        EXPECT_GT(level(5, side), rest + 10.0f) << "the engine's output";
        // An exact comparison is right here: a meter whose sources are silent stays at its lowest
        // level, with no rounding to allow for.
        EXPECT_EQ(level(1, side), rest) << "the granular oscillator is off";
        EXPECT_EQ(level(2, side), rest) << "sub and sampler are off";
    }
    processor.releaseResources();
}

// Counts the attached frame callbacks as the page is built, shown, moved to another tab, hidden,
// shown again and destroyed.
TEST_F(InstrumentViewTest, AHiddenPageHoldsNoFrameCallbackAndResumesWhenShown)
{
    // The count is static and covers more than this view, so the checks compare it with this
    // starting value.
    const int before = QXVFrameCallbacks::getNumAttached();
    juce::Component main;
    main.setSize(1100, 720);
    main.setVisible(true);
    auto view = makeView();
    // addChildComponent leaves the view invisible, unlike addAndMakeVisible, so the check below
    // sees a page that was built but not shown.
    main.addChildComponent(*view);
    EXPECT_EQ(QXVFrameCallbacks::getNumAttached(), before) << "built hidden: nothing attached";

    view->setVisible(true);
    auto& bar = view->getTabBar();
    auto& area = view->getEngineArea();
    const int shown = QXVFrameCallbacks::getNumAttached();
    // A lower bound, because visible panels may attach callbacks of their own.
    EXPECT_GE(shown, before + 4) << "the four tab meters at least";
    for (int k : {0, 1, 2, 5})
        EXPECT_NE(bar.getTab(k).getMeter()->getVBlankAttachment(), nullptr);
    // Panels of the tabs not shown hold none.
    const auto attachedBelow = [](juce::Component& root)
    {
        // Counts the attached components in a whole subtree, the root included. The walk is a
        // std::function because a plain lambda cannot call itself by name.
        int n = 0;
        std::function<void(juce::Component&)> walk = [&](juce::Component& c)
        {
            if (auto* q = dynamic_cast<QXVComponent*>(&c);
                q != nullptr && q->getVBlankAttachment() != nullptr)
                ++n;
            for (auto* child : c.getChildren())
                walk(*child);
        };
        walk(root);
        return n;
    };
    // Tab 2 has not been visited, so this accessor builds the panel now; built hidden, it must not
    // attach anything.
    EXPECT_EQ(attachedBelow(area.getSmartOscPanel()), 0);
    EXPECT_EQ(attachedBelow(area.getSamplerPanel()), 0);
    // Switches the sub on before its tab is shown, so that its display has something to animate.
    node().setProperty("SmartSubActive", true, nullptr);
    post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, 2);
    EXPECT_GT(attachedBelow(area.getSmartOscPanel()), 0)
        << "the sub-oscillator's display animates once shown";
    // Tab 2 has replaced tab 0, so the oscillator panel is hidden and has let go of its callbacks.
    EXPECT_EQ(attachedBelow(area.getOscillatorPanel(1)), 0);

    view->setVisible(false);
    EXPECT_EQ(QXVFrameCallbacks::getNumAttached(), before) << "hidden: none";
    EXPECT_EQ(attachedBelow(*view), 0);
    // The wish for frames outlasts the attachment, which is what lets the meters resume by
    // themselves when the page is shown again.
    for (int k : {0, 1, 2, 5})
        EXPECT_TRUE(bar.getTab(k).getMeter()->isCallingVBlankCallback()) << "still wanted";

    view->setVisible(true);
    // The page comes back on tab 2, the engine tab selected before it was hidden.
    EXPECT_GT(attachedBelow(area.getSmartOscPanel()), 0);
    for (int k : {0, 1, 2, 5})
        EXPECT_NE(bar.getTab(k).getMeter()->getVBlankAttachment(), nullptr) << "shown again: resumed";
    view.reset();
    EXPECT_EQ(QXVFrameCallbacks::getNumAttached(), before);
}

// Compares counts from before and after 100 short-lived views, in which even a single leftover per
// view would add up to 100.
TEST_F(InstrumentViewTest, AHundredViewsBuiltAndDestroyedLeaveNothingBehind)
{
    {
        // This view is destroyed at the end of the block, so what it leaves in the caches is part
        // of the starting counts and is not taken for a leak.
        auto warm = makeView(); // first-use caches (icons, fonts) are made once
    }
    // Lets work still queued from the first view finish before the counts are taken; the same is
    // done after the loop.
    runMessageLoopFor(10);
    const auto before = Attachments::of(*instance.processor);
    const int buttons = QXVButton::getNumInstances();
    const int styles = QXVButtonStyleBase::getNumInstances();
    for (int round = 0; round < 100; ++round)
    {
        auto view = makeView();
        // Even rounds are shown and odd ones stay hidden, so both ways of living and dying are
        // covered.
        view->setVisible(round % 2 == 0);
        // Ten rounds also change the tab: round 10 posts 1, round 20 posts 2, round 30 posts 0.
        // The tab is stored, so rounds 11 to 19 open on Granular, and the panels built on demand
        // get destroyed as well.
        if (round % 10 == 0)
            post(QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, round % 3);
    }
    runMessageLoopFor(10);
    const auto after = Attachments::of(*instance.processor);
    EXPECT_EQ(after.parameterListeners, before.parameterListeners);
    EXPECT_TRUE(after.registrations == before.registrations) << "no bus registration left";
    EXPECT_EQ(after.timersAlive, before.timersAlive);
    EXPECT_EQ(after.frameCallbacks, before.frameCallbacks);
    // The state-bound buttons (the tree's listeners) are all gone, and a change reaches nobody.
    EXPECT_EQ(QXVButton::getNumInstances(), buttons);
    EXPECT_EQ(QXVButtonStyleBase::getNumInstances(), styles);
    // The node's tree outlives the views. Flipping each source and posting both messages would
    // call any listener that a destroyed view had left behind.
    for (int s = 0; s < 5; ++s)
        node().setProperty(activeProperties[s], !static_cast<bool>(node()[activeProperties[s]]), nullptr);
    post(QXVMessageNames::ENGINE_SOLO_STATE_CHANGED);
    post(QXVMessageNames::PRESET_LOAD_FINISHED);
}

// In the editor: another page shown, nothing on the Engine page holds a frame
// callback; back on it, the tab meters attach again.
TEST_F(InstrumentViewTest, TheEditorsOtherPagesLeaveTheEnginePageWithoutFrameCallbacks)
{
    // Uses the editor's own view, where the main view decides which page is visible. Both
    // references end with closeEditor.
    auto& main = *instance.openEditor().getMainView();
    auto& view = main.getInstrumentView();
    const auto attachedBelow = [](juce::Component& root)
    {
        int n = 0;
        std::function<void(juce::Component&)> walk = [&](juce::Component& c)
        {
            if (auto* q = dynamic_cast<QXVComponent*>(&c);
                q != nullptr && q->getVBlankAttachment() != nullptr)
                ++n;
            for (auto* child : c.getChildren())
                walk(*child);
        };
        walk(root);
        return n;
    };
    // SHOW_VIEW carries the page number: 0 brings up the Engine page and 2 replaces it with
    // another one.
    post(QXVMessageNames::SHOW_VIEW, 0);
    // The page change is waited for, up to 2 s, since the page need not be visible as soon as the
    // message has been posted.
    ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
    EXPECT_GE(attachedBelow(view), 4);
    post(QXVMessageNames::SHOW_VIEW, 2);
    ASSERT_TRUE(dispatchUntil([&] { return !view.isVisible(); }, 2000));
    // Counts the whole subtree, so panels and displays must have let go as well as the meters.
    EXPECT_EQ(attachedBelow(view), 0);
    post(QXVMessageNames::SHOW_VIEW, 0);
    ASSERT_TRUE(dispatchUntil([&] { return view.isVisible(); }, 2000));
    // Checks each of the four meters by itself; a total alone could hide one that did not come
    // back.
    for (int k : {0, 1, 2, 5})
        EXPECT_NE(view.getTabBar().getTab(k).getMeter()->getVBlankAttachment(), nullptr);
    instance.closeEditor();
}
