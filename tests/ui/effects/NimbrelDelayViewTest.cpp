// The delay view on slot A's delay node of a real processor: its layout,
// bindings, enable rules and stage-type defaults, the clear that runs inside
// the output fade as a request the node serves at its next block (also while
// a render thread plays 64-sample blocks), and the tap display's geometry
// measured from a published view state.

#include "ui/UiTestSupport.h"

#include "constants/QXVEffectHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVModuleIds.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVEngineNode.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVNimbrelDelayDisplay.h"
#include "ui/effects/QXVNimbrelDelayView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVParameterLabel.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// The id reaches the node in three ways: its state tree, the node object itself, and the module
// prefix of its parameter ids.
constexpr int delayA = 57;
using Display = QXVNimbrelDelayDisplay;
using Row = QXVNimbrelDelayNode::Row;

// One Instance serves the whole suite, so a state property, lock or node left changed by one test
// is still there in the next. SetUp restores a fixed set; a test that depends on anything else has
// to set it itself.
class NimbrelDelayView : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        instance = new Instance();
        instance->processor->prepareToPlay(48000.0, 64);
    }
    // Deleting the instance here ends the processor with the suite instead of leaving it alive
    // into static destruction.
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    // Runs before the test makes its view, so the view connects to known values. NumberOfTaps
    // holds a dropdown index and not a count: 0 stands for one tap, and the 1 written here keeps
    // the tap pattern controls enabled.
    void SetUp() override
    {
        auto s = state();
        for (auto [key, value] :
             std::initializer_list<std::pair<const char*, juce::var>>{{"NumberOfTaps", 1},
                                                                      {"EffectType", 0},
                                                                      {"EffectsBypassed", false},
                                                                      {"MidSideMode", false},
                                                                      {"EffectRateTessalyMapping", 0},
                                                                      {"EffectsRouting", 2}})
            s.setProperty(key, value, nullptr);
        // Locks are kept through the session info and not in the node's state tree, so the
        // property writes above do not undo them. A depth still locked from the stage-type test
        // would refuse the defaults that other tests expect.
        if (auto* session = pi()->getSessionInfo())
            for (auto* name : {"EffectDepth", "EffectRate"})
                setParameterLocked(*session, parameter(name)->paramID, false);
        runMessageLoopFor(20);
    }

    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    static juce::ValueTree state() { return pi()->getAudioGraphManager()->getNodeStateTree(delayA); }
    static QXVParameter* parameter(const char* name)
    {
        // A parameter id is the module id, an underscore and the name, so callers pass only the
        // short name, such as EffectDepth.
        return pi()->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(delayA) + "_" +
                                                         name);
    }
    static QXVNimbrelDelayNode& node()
    {
        auto* found = dynamic_cast<QXVNimbrelDelayNode*>(pi()->getAudioGraphManager()->getNode(delayA));
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Leaves an already prepared node alone, so a test may call it whatever ran before. The
    // display test releases the shared node and uses this to bring it back.
    static void prepareNode()
    {
        if (!node().prepared.load())
            node().prepareToPlay(48000.0, 64);
    }
    // Blocks of 64 samples of a steady tone through the node.
    static void render(int blocks, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            // The phase runs on across the blocks of one call through b * 64 + i, so block edges
            // add no jump; a new call starts again at phase 0. At 48 kHz, 0.05 radians a sample is
            // about 382 Hz. The comma makes both channel writes the body of the loop, and the
            // right channel copies the left.
            for (int i = 0; i < 64; ++i)
                buffer.setSample(0, i, amplitude * std::sin(0.05f * static_cast<float>(b * 64 + i))),
                    buffer.setSample(1, i, buffer.getSample(0, i));
            node().processBlock(buffer, midi);
        }
    }

    // Builds the view through the panel factory, so the tests also cover the node type's mapping
    // to its view class. The node id is set before connectToNode, which takes no argument to tell
    // it the node, and the size is the one that the tables of bounds assume.
    std::unique_ptr<QXVNimbrelDelayView> makeView()
    {
        auto made =
            QXVTessalyEffectPanel::_createEffectPanelForType(pi(), QXVNimbrelDelayNode::nodeTypeNumber);
        std::unique_ptr<QXVNimbrelDelayView> view(dynamic_cast<QXVNimbrelDelayView*>(made.get()));
        EXPECT_NE(view, nullptr);
        // Both pointers hold the same panel at this point. Releasing the first leaves the typed
        // one as sole owner; without it the panel would be deleted twice.
        made.release();
        view->nodeId = delayA;
        view->connectToNode();
        view->setSize(746, 431);
        runMessageLoopFor(20);
        return view;
    }

    // The synchronous notification runs the change handlers before this returns, so a caller can
    // check their results on the next line without running the message loop.
    static void choose(QXVDropdown& dropdown, int index)
    {
        dropdown.getDropdownBase().setSelectedItemIndex(index, juce::sendNotificationSync);
    }

    static Instance* instance;
};
Instance* NimbrelDelayView::instance = nullptr;

// The text shown under a knob, which the view changes with the stage type; the tests read it to
// see which labels are in force.
juce::String nameOf(QXVKnobContainer& knob)
{
    return knob.getValueLabel().customText;
}
} // namespace

TEST_F(NimbrelDelayView, ControlsSitWhereTheTableSaysAndBindByListPosition)
{
    auto view = makeView();
    EXPECT_EQ(view->getEffectName(), "Nimbrel Delay");
    // Boxes are x, y, width and height relative to the view at 746 x 431. The display ends at x
    // 196 + 458 = 654, where the tap count dropdown and the stereo button begin, so a change to
    // one of these usually needs a change to the others.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> boxes{
        {view->timeRangeDropdown.get(), {40, 51, 120, 27}},
        {view->tapCountDropdown.get(), {654, 48, 81, 42}},
        {view->snapButton.get(), {304, 212, 74, 17}},
        {view->stereoModeButton.get(), {654, 153, 81, 23}},
        {view->clearButton.get(), {335, 358, 13, 13}},
        {view->effectBypassButton.get(), {488, 199, 34, 34}},
        {view->effectTypeDropdown.get(), {542, 205, 141, 20}},
        {view->routingDropdown.get(), {551, 231, 124, 22}},
        {view->rateSyncButton.get(), {625, 259, 88, 16}},
        {view->widthReadout.get(), {517, 259, 81, 16}},
        {view->duckAmountReadout.get(), {568, 363, 81, 28}},
        {view->duckTimeReadout.get(), {649, 363, 81, 28}},
        {view->getDisplay(), {196, 36, 458, 158}},
    };
    for (const auto& [c, box] : boxes)
        EXPECT_EQ(c->getBounds(), box) << getControlTooltip(*c);
    // The controls are made, and so stacked and focused, in the panel's order.
    const std::vector<juce::Component*> made{
        view->delayTimeKnob.get(),      view->feedbackKnob.get(),       view->spreadKnob.get(),
        view->spreadSyncButton.get(),   view->analogButton.get(),       view->timeRangeDropdown.get(),
        view->tapCountDropdown.get(),   view->tapScatterKnob.get(),     view->tapSpacingKnob.get(),
        view->tapRampKnob.get(),        view->snapButton.get(),         view->stereoModeButton.get(),
        view->highpassKnob.get(),       view->lowpassKnob.get(),        view->crossfeedKnob.get(),
        view->clearButton.get(),        view->effectBypassButton.get(), view->effectDepthKnob.get(),
        view->effectRateKnob.get(),     view->rateSyncButton.get(),     view->widthReadout.get(),
        view->effectTypeDropdown.get(), view->routingDropdown.get(),    view->duckAmountReadout.get(),
        view->duckTimeReadout.get()};
    // Child order decides both the drawing order and, by default, the focus order. Comparing
    // neighbours is enough to prove the full order, and it still lets other children, such as
    // labels, sit in between.
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_LT(view->getIndexOfChildComponent(made[i - 1]), view->getIndexOfChildComponent(made[i]))
            << getControlTooltip(*made[i]);
    // Only the top left corner is checked for knobs; their size is left to the container.
    const std::vector<std::pair<QXVKnobContainer*, juce::Point<int>>> knobs{
        {view->delayTimeKnob.get(), {27, 83}},    {view->feedbackKnob.get(), {13, 235}},
        {view->spreadKnob.get(), {96, 235}},      {view->crossfeedKnob.get(), {55, 308}},
        {view->tapRampKnob.get(), {205, 235}},    {view->tapSpacingKnob.get(), {286, 227}},
        {view->tapScatterKnob.get(), {389, 235}}, {view->highpassKnob.get(), {245, 308}},
        {view->lowpassKnob.get(), {350, 308}},    {view->effectDepthKnob.get(), {513, 280}},
        {view->effectRateKnob.get(), {625, 280}},
    };
    for (const auto& [knob, at] : knobs)
        EXPECT_EQ(knob->getPosition(), at) << getControlTooltip(*knob);
    // Knob styles: the time a macro, spacing a gear, the stage's two light steel, the rest dark steel.
    for (auto [knob, style] :
         {std::pair{view->delayTimeKnob.get(), 0}, std::pair{view->tapSpacingKnob.get(), 3},
          std::pair{view->effectDepthKnob.get(), 4}, std::pair{view->effectRateKnob.get(), 4},
          std::pair{view->feedbackKnob.get(), 5}, std::pair{view->lowpassKnob.get(), 5}})
        EXPECT_EQ(knob->getStyle(), style) << getControlTooltip(*knob);
    EXPECT_EQ(view->stereoModeButton->styleNumber, 12);
    EXPECT_EQ(view->clearButton->styleNumber, 3);
    // Sync and Analog: 70 x 17, centred on their knobs, at y 212.
    for (auto [button, knob] : {std::pair{view->spreadSyncButton.get(), view->spreadKnob.get()},
                                std::pair{view->analogButton.get(), view->feedbackKnob.get()}})
    {
        EXPECT_EQ(button->getBounds().getY(), 212);
        EXPECT_EQ(button->getWidth(), 70);
        EXPECT_EQ(button->getHeight(), 17);
        // Both sides halve the width as integers, so an odd knob width rounds the same way on each
        // and the comparison stays exact.
        EXPECT_EQ(button->getBounds().getCentreX(), knob->getX() + knob->getWidth() / 2);
    }

    // Knobs by list position 3 .. 13; DelayTime and EffectRate convert on a mapping switch.
    const auto& list = pi()->getParameterManager()->getModuleParameters(delayA);
    const std::vector<std::pair<QXVKnobContainer*, int>> rows{
        {view->delayTimeKnob.get(), Row::delayTime},  {view->feedbackKnob.get(), Row::feedback},
        {view->crossfeedKnob.get(), Row::crossfeed},  {view->spreadKnob.get(), Row::spread},
        {view->lowpassKnob.get(), Row::lowpass},      {view->highpassKnob.get(), Row::highpass},
        {view->tapScatterKnob.get(), Row::tapSpray},  {view->tapSpacingKnob.get(), Row::tapSpacing},
        {view->tapRampKnob.get(), Row::tapRamp},      {view->effectDepthKnob.get(), Row::effectDepth},
        {view->effectRateKnob.get(), Row::effectRate}};
    // This compares the parameter objects and not their values. Moving an entry in the module's
    // parameter list without moving its Row constant therefore fails here, before a knob silently
    // drives its neighbour.
    for (const auto& [knob, row] : rows)
        EXPECT_EQ(knob->getBoundParameter(), list[static_cast<size_t>(row)]) << row;
    EXPECT_TRUE(list[Row::delayTime]->convertValueOnMappingChange.load());
    EXPECT_TRUE(list[Row::effectRate]->convertValueOnMappingChange.load());

    // The dropdowns store item indexes.
    const std::vector<std::tuple<QXVDropdown*, const char*, int>> stores{
        {view->tapCountDropdown.get(), "NumberOfTaps", 7},
        {view->timeRangeDropdown.get(), "DelayTimeTessalyMapping", 4},
        {view->effectTypeDropdown.get(), "EffectType", 5},
        {view->routingDropdown.get(), "EffectsRouting", 0}};
    for (const auto& [dropdown, key, index] : stores)
    {
        choose(*dropdown, index);
        EXPECT_EQ(static_cast<int>(state().getProperty(key)), index) << key;
    }
    EXPECT_EQ(view->timeRangeDropdown->getDropdownBase().getNumItems(), 5);

    // A second connection leaves one display.
    view->connectToNode();
    int displays = 0;
    // The display is found by its type among the children, so a leftover from the first connection
    // would count as a second one.
    for (auto* child : view->getChildren())
        displays += dynamic_cast<Display*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(displays, 1);
    EXPECT_GT(view->getIndexOfChildComponent(view->getDisplay()),
              view->getIndexOfChildComponent(&view->getBackplate()))
        << "drawn over the backplate";
}

TEST_F(NimbrelDelayView, OneTapDisablesThePatternControlsAndTheWholeBypassDisablesAllButTheBackplate)
{
    auto view = makeView();
    // The loop goes through all eight dropdown indexes. Index 0 is a single tap, which has no
    // pattern to scatter, space, ramp or snap; 1 to 7 enable the four controls.
    for (int taps = 0; taps < 8; ++taps)
    {
        choose(*view->tapCountDropdown, taps);
        for (juce::Component* c : {static_cast<juce::Component*>(view->tapScatterKnob.get()),
                                   static_cast<juce::Component*>(view->tapSpacingKnob.get()),
                                   static_cast<juce::Component*>(view->tapRampKnob.get()),
                                   static_cast<juce::Component*>(view->snapButton.get())})
            EXPECT_EQ(c->isEnabled(), taps > 0) << taps;
    }

    choose(*view->effectTypeDropdown, 1);
    ASSERT_EQ(nameOf(*view->effectDepthKnob), "Size");
    // Written straight to the state, past the dropdown's change. The depth label must stay Size,
    // the name for type 1, through the bypassed update, and become Mix, the name for type 5, on
    // the first update after the bypass ends.
    state().setProperty("EffectType", 5, nullptr);
    view->bypassed = true;
    view->updateBypassState();
    // The whole bypass also disables the stage's own bypass button, which stays enabled when only
    // the stage is bypassed.
    for (auto* child : view->getChildren())
        EXPECT_EQ(child->isEnabled(), child == &view->getBackplate());
    EXPECT_EQ(nameOf(*view->effectDepthKnob), "Size") << "no relabelling while bypassed";
    view->bypassed = false;
    view->updateBypassState();
    EXPECT_EQ(nameOf(*view->effectDepthKnob), "Mix");
}

TEST_F(NimbrelDelayView, EachStageTypeBringsItsDefaultsAndALockedDepthKeepsItsValue)
{
    auto view = makeView();
    auto* depth = parameter("EffectDepth");
    auto* rate = parameter("EffectRate");
    const auto& texts = QXVEffectHelpTexts::delay();
    // One row holds what choosing a stage type must leave behind. Depth and rate are plain values,
    // not normalised ones, and mapping is the index of the rate's active range, which gives the
    // rate its unit: type 5 has 200 under mapping 3, while type 4 has 0.05 under mapping 0.
    struct Case
    {
        int type;
        float depth, rate, width;
        int routing, mapping;
        const char *depthName, *rateName, *widthName;
        bool syncEnabled;
    };
    const std::vector<Case> cases{
        {0, 0.5f, 0.5f, 1.0f, 2, 0, "Depth", "Rate", "Width", true},
        {1, 0.25f, 0.4f, 0.5f, 1, 2, "Size", "Modulation", "Mix", false},
        {2, 0.7f, 0.25f, 1.0f, 2, 0, "Depth", "Rate", "Width", true},
        {3, 0.4f, 0.1f, 1.0f, 2, 0, "Depth", "Rate", "Width", true},
        {4, 0.3f, 0.05f, 1.0f, 2, 0, "Depth", "Rate", "Width", true},
        {5, 1.0f, 200.0f, 1.0f, 1, 3, "Mix", "Shift", "Width", false},
    };
    for (const auto& c : cases)
    {
        // SetUp leaves type 0 selected, so without this detour the first case would choose what is
        // already there. The detour also brings its own defaults to overwrite: case 0 passes
        // through type 1, whose depth 0.25 and mapping 2 must become 0.5 and 0. The modulo sends
        // type 5 through type 0.
        choose(*view->effectTypeDropdown, (c.type + 1) % 6); // from another type
        choose(*view->effectTypeDropdown, c.type);
        EXPECT_NEAR(depth->getPlainValue(), c.depth, 1.0e-3f) << c.type;
        // The tolerance grows with the value: 0.001 for rates up to 1, and 0.2 for the rate of
        // 200, where a fixed 0.001 would be very tight for a float that passes through a
        // normalised range.
        EXPECT_NEAR(rate->getPlainValue(), c.rate, 1.0e-3f * std::max(1.0f, c.rate)) << c.type;
        // The range index is kept twice, in the parameter and as a state property, and the two
        // must agree after a type change.
        EXPECT_EQ(rate->getActiveRangeIndex(), c.mapping) << c.type;
        EXPECT_EQ(static_cast<int>(state().getProperty("EffectRateTessalyMapping")), c.mapping) << c.type;
        EXPECT_FLOAT_EQ(static_cast<float>(state().getProperty("EffectWidth")), c.width) << c.type;
        // The readout's reset value follows the type too, so a reset goes back to the default of
        // the chosen type and not to that of the type before.
        EXPECT_FLOAT_EQ(view->widthReadout->resetValue, c.width) << c.type;
        EXPECT_EQ(static_cast<int>(state().getProperty("EffectsRouting")), c.routing) << c.type;
        EXPECT_EQ(nameOf(*view->effectDepthKnob), c.depthName) << c.type;
        EXPECT_EQ(nameOf(*view->effectRateKnob), c.rateName) << c.type;
        EXPECT_EQ(view->widthReadout->getLookAndFeelOfSlider().caption, c.widthName) << c.type;
        EXPECT_EQ(view->rateSyncButton->isEnabled(), c.syncEnabled) << c.type;
    }
    // The loop ends on type 5, so these are the help texts that belong to Mix and Shift.
    EXPECT_EQ(getControlTooltip(*view->effectDepthKnob), texts.effectMix);
    EXPECT_EQ(getControlTooltip(*view->effectRateKnob), texts.frequencyShift);

    // With Sync on the modulating types take the synced mapping 1.
    state().setProperty("EffectRateTessalyMapping", 1, nullptr);
    runMessageLoopFor(20);
    ASSERT_TRUE(view->rateSyncButton->getToggleState());
    // The table gives type 3 mapping 0. With Sync on it must arrive at 1 instead, so the type
    // change reads the sync state before it picks the mapping.
    choose(*view->effectTypeDropdown, 3);
    EXPECT_EQ(rate->getActiveRangeIndex(), 1);

    // A locked depth keeps its value; everything else still follows.
    choose(*view->effectTypeDropdown, 0);
    // 0.9 is the default depth of no type, so finding it after the type change shows that the
    // value was kept and not written again. It is set before the lock goes on.
    depth->setPlainValueNotifyingHost(0.9f);
    setParameterLocked(*pi()->getSessionInfo(), depth->paramID, true);
    choose(*view->effectTypeDropdown, 1);
    EXPECT_NEAR(depth->getPlainValue(), 0.9f, 1.0e-3f);
    EXPECT_NEAR(rate->getPlainValue(), 0.4f, 1.0e-3f);
    EXPECT_FLOAT_EQ(static_cast<float>(state().getProperty("EffectWidth")), 0.5f);
    EXPECT_EQ(static_cast<int>(state().getProperty("EffectsRouting")), 1);
}

TEST_F(NimbrelDelayView, TheStageBypassCoversTheSectionGreysTheIconAndDisablesTheStage)
{
    auto view = makeView();
    const auto before = snapshotOf(*view);
    // triggerClick only posts the click, so the message loop has to run before the state is read.
    view->effectBypassButton->triggerClick();
    runMessageLoopFor(30);
    ASSERT_TRUE(static_cast<bool>(state().getProperty("EffectsBypassed")));
    for (juce::Component* c : {static_cast<juce::Component*>(view->effectTypeDropdown.get()),
                               static_cast<juce::Component*>(view->effectDepthKnob.get()),
                               static_cast<juce::Component*>(view->effectRateKnob.get()),
                               static_cast<juce::Component*>(view->routingDropdown.get()),
                               static_cast<juce::Component*>(view->widthReadout.get()),
                               static_cast<juce::Component*>(view->rateSyncButton.get())})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(view->effectBypassButton->isEnabled());
    const auto after = snapshotOf(*view);
    EXPECT_TRUE(coloursMatch(view->getTypeIcon().getColour().getARGB(), QXVNimbrelDelayView::iconOffColour));

    // Inside the cover every pixel darkens by the 25 % dark fill; outside it nothing changes.
    const auto cover = QXVNimbrelDelayView::effectCover();
    int inside = 0, darker = 0;
    // These points are compared with a plain blend of the earlier pixel. A control that draws
    // itself differently when disabled would break that comparison, so new points belong on bare
    // backplate.
    for (auto [x, y] : {std::pair{500, 340}, std::pair{720, 345}, std::pair{600, 350}, std::pair{495, 300}})
    {
        // The half pixel moves the test from the pixel's corner to its centre.
        ASSERT_TRUE(cover.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        const auto a = juce::Colour(pixelAt(before, x, y)), b = juce::Colour(pixelAt(after, x, y));
        ++inside;
        // The expected colour is worked out from the pixel before the click, so the check does not
        // depend on the artwork below. The tolerance of 3 takes up rounding in the blend.
        const auto expected = a.overlaidWith(juce::Colour(QXVNimbrelDelayView::coverColour));
        darker += coloursMatch(b.getARGB(), expected.getARGB(), 3) ? 1 : 0;
    }
    EXPECT_EQ(darker, inside);
    // The bottom corners are rounded with radius 8: the very corner is outside.
    EXPECT_FALSE(cover.contains(734.8f, 354.8f));
    // At the same x this upper point is inside, which shows that the lower one is left out by the
    // rounding and not by the cover's right edge.
    EXPECT_TRUE(cover.contains(734.8f, 227.5f));

    view->effectBypassButton->triggerClick();
    runMessageLoopFor(30);
    (void)snapshotOf(*view);
    // The icon's colour is read after a fresh snapshot, as in the bypassed check above.
    EXPECT_TRUE(coloursMatch(view->getTypeIcon().getColour().getARGB(), QXVNimbrelDelayView::iconOnColour));
    EXPECT_TRUE(view->effectTypeDropdown->isEnabled());
}

TEST_F(NimbrelDelayView, ClearingIsANodeRequestServedAtTheNextBlockAndAPresetTapChangeRequestsNothing)
{
    prepareNode();
    auto view = makeView();
    render(60);
    const int full = node().getDelay().lines.getWrittenSinceClear();
    // 60 blocks write 3840 samples; the bound of 3776 allows for one block less. This proves that
    // the counter really grows, without which the small counts below would mean nothing.
    ASSERT_GT(full, 60 * 64 - 64);

    // Four blocks bring the counter to at least 256, so a missing clear cannot pass. The action
    // then sends its request from the message loop, and the single block afterwards is what
    // empties the lines; without that block the counter would still show the old samples.
    const auto clearedByTheNextBlock = [&](const std::function<void()>& action, const char* what)
    {
        render(4);
        action();
        runMessageLoopFor(30);
        render(1);
        // The limit is 64 and not 0, because the block that serves the clear goes on to write its
        // own 64 samples.
        EXPECT_LE(node().getDelay().lines.getWrittenSinceClear(), 64) << what;
    };
    clearedByTheNextBlock([&] { view->clearButton->triggerClick(); }, "clear");
    clearedByTheNextBlock([&] { view->effectBypassButton->triggerClick(); }, "bypass on");
    // The second click must clear as well, and it leaves the stage switched on again for the steps
    // that follow.
    clearedByTheNextBlock([&] { view->effectBypassButton->triggerClick(); }, "bypass off");
    clearedByTheNextBlock([&] { choose(*view->tapCountDropdown, 2); }, "tap count");

    // A preset load writes the tap count without the dropdown's change: the
    // view sends no request (the node empties its lines on its own).
    render(30);
    state().setProperty("NumberOfTaps", 4, nullptr);
    // The posted message is what tells the view to read the state again; the checks below expect
    // the dropdown at index 4 and, as that is above 0, the pattern controls enabled.
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, 0, {}, {}, {});
    runMessageLoopFor(30);
    EXPECT_EQ(view->tapCountDropdown->getDropdownBase().getSelectedItemIndex(), 4);
    render(1);
    EXPECT_TRUE(view->tapScatterKnob->isEnabled());
}

TEST_F(NimbrelDelayView, StereoModeReadsMidSideAlsoAfterAPresetLoad)
{
    auto view = makeView();
    EXPECT_EQ(view->stereoModeButton->getButtonText(), "Stereo");
    view->stereoModeButton->triggerClick();
    runMessageLoopFor(20);
    EXPECT_EQ(view->stereoModeButton->getButtonText(), "Mid Side");
    state().setProperty("MidSideMode", false, nullptr);
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, 0, {}, {}, {});
    runMessageLoopFor(30);
    EXPECT_EQ(view->stereoModeButton->getButtonText(), "Stereo");
    state().setProperty("MidSideMode", true, nullptr);
    // The handler is called directly, without a message object, so the button's text must follow
    // the state at once, with no message loop in between.
    view->handleMessage(nullptr);
    EXPECT_EQ(view->stereoModeButton->getButtonText(), "Mid Side");
}

// The render thread plays slot A's delay in 64-sample blocks while the view
// clears, switches types and tap counts: the node's lock is never contended.
TEST_F(NimbrelDelayView, DrivingTheViewNeverMakesTheRenderThreadWaitOnTheNode)
{
    auto& processor = *instance->processor;
    auto& slotA = *pi()->getAudioGraphManager()->getProcessorGroup(9);
    int delayIndex = -1;
    // The delay is looked up by node type, so the test does not depend on the order of the group's
    // members.
    for (int i = 0; i < slotA.members.size(); ++i)
        if (slotA.members[i]->nodeType == QXVNimbrelDelayNode::nodeTypeNumber)
            delayIndex = i;
    ASSERT_GE(delayIndex, 0);
    // The render thread goes through the whole processor and not straight to the node, so the
    // delay has to be the active, unbypassed member of its group to be played.
    slotA.setActiveSlot(delayIndex);
    slotA.setBypassed(false);
    processor.releaseResources();
    // The processor's stored rate and block size are set between release and prepare, so that code
    // which asks for them during prepareToPlay gets 48000 and 64.
    processor.setRateAndBufferSizeDetails(48000.0, 64);
    processor.prepareToPlay(48000.0, 64);
    runMessageLoopFor(30);
    auto view = makeView();
    // The counter belongs to the shared node and may already have counted in earlier tests, so
    // only its change is checked.
    const auto before = node().getFailedLockTries();
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // The thread uses this function's locals by reference and must be joined before they go. No
    // ASSERT may return before the join either: destroying a joinable std::thread ends the
    // program. The name hides the fixture's render function within this test.
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            while (running.load())
            {
                for (int i = 0; i < 64; ++i)
                    buffer.setSample(0, i, 0.1f), buffer.setSample(1, i, 0.1f);
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
                // 64 samples at 48 kHz last about 1333 microseconds. With a pause of 300, blocks
                // come faster than in real time as long as one takes under a millisecond, which
                // gives the view more chances to collide with them.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
    // Six rounds cover the six stage types and tap indexes 0 to 5. The clear click is only posted
    // here; it is delivered when the loop runs at the end of the round.
    for (int round = 0; round < 6; ++round)
    {
        view->clearButton->triggerClick();
        choose(*view->effectTypeDropdown, round % 6);
        choose(*view->tapCountDropdown, round % 8);
        for (int frame = 0; frame < 5; ++frame)
            view->getDisplay()->handleFrame(100.0 + round + frame / 60.0);
        (void)snapshotOf(*view);
        runMessageLoopFor(10);
    }
    running.store(false);
    render.join();
    // Without enough rendered blocks the two threads would hardly have overlapped, and an
    // unchanged lock counter would prove nothing.
    EXPECT_GT(blocks.load(), 20);
    EXPECT_EQ(node().getFailedLockTries(), before);
}

//==============================================================================
namespace
{
// Builds the display's input by hand, so the geometry tests need no audio. Tap i falls at
// stepSeconds * (i + 1): four taps of 0.1 s stand at 0.1, 0.2, 0.3 and 0.4. The left channel uses
// entries 0 to 7 and the right 8 to 15, so taps must not exceed 8. Activity 0 means a bypassed
// stage.
Display::Inputs inputsWith(int taps, float stepSeconds, float delaySeconds, bool synced = false,
                           float bar = 2.0f)
{
    Display::Inputs in;
    auto& s = in.state;
    s.tapCount = taps;
    s.leftTime = s.rightTime = stepSeconds;
    s.delaySeconds = delaySeconds;
    s.syncUnitSeconds = bar;
    for (int i = 0; i < taps; ++i)
    {
        s.tapTimeTargets[static_cast<size_t>(i)] = s.tapTimeTargets[static_cast<size_t>(8 + i)] =
            stepSeconds * static_cast<float>(i + 1);
        s.tapGainTargets[static_cast<size_t>(i)] = s.tapGainTargets[static_cast<size_t>(8 + i)] = 1.0f;
    }
    s.feedback = 0.5f;
    s.effectActivity = 0;
    in.synced = synced;
    return in;
}

juce::StringArray labelsOf(const Display& d)
{
    juce::StringArray texts;
    for (const auto& label : d.getTimeLabels())
        texts.add(label.text);
    return texts;
}

// The same size as the display has inside the view, but without a parent; the tests call layout
// themselves.
std::unique_ptr<Display> sizedDisplay(QXVProcessorInterface* p)
{
    auto d = std::make_unique<Display>(p);
    d->setSize(458, 158);
    return d;
}
} // namespace

TEST_F(NimbrelDelayView, TheTimeAxisFollowsTheDelayInMillisecondsOrBars)
{
    auto d = sizedDisplay(pi());
    // Of 458 x 158 this leaves 15 pixels at the left, right and bottom and 1 at the top.
    EXPECT_EQ(d->getInnerArea(), juce::Rectangle<int>(15, 1, 428, 142));
    struct Case
    {
        Display::Inputs in;
        float span;
        int divisions;
        const char* labels;
    };
    // Unsynced labels change from milliseconds to seconds at 1 s, so a span of 2 s reads 500ms,
    // 1s, 1.5s, 2s. Synced labels count bars of 2 s: a span of 4 s is two bars, and its four
    // divisions of half a bar read 1/2, 1/1, 3/2 and 2/1.
    const std::vector<Case> cases{
        {inputsWith(1, 0.05f, 0.05f), 0.2f, 4, "0 50ms 100ms 150ms 200ms"},
        {inputsWith(8, 0.2f, 1.5f), 32.0f, 8, "0 4s 8s 12s 16s 20s 24s 28s 32s"},
        {inputsWith(1, 0.4f, 0.4f), 2.0f, 4, "0 500ms 1s 1.5s 2s"},
        {inputsWith(1, 1.0f, 1.0f / 3.0f, true), 2.0f, 4, "0 1/4 2/4 3/4 4/4"},
        {inputsWith(1, 1.0f, 4.0f / 3.0f, true), 4.0f, 4, "0 1/2 1/1 3/2 2/1"},
        {inputsWith(1, 1.0f, 8.0f / 3.0f, true), 8.0f, 4, "0 1/1 2/1 3/1 4/1"},
        {inputsWith(1, 1.0f, 32.0f / 3.0f, true), 32.0f, 8, "0 2/1 4/1 6/1 8/1 10/1 12/1 14/1 16/1"},
    };
    for (const auto& c : cases)
    {
        d->layout(c.in);
        EXPECT_NEAR(d->getSpanSeconds(), c.span, 1.0e-4f) << c.labels;
        EXPECT_EQ(d->getDivisions(), c.divisions) << c.labels;
        EXPECT_EQ(labelsOf(*d).joinIntoString(" "), c.labels);
        // Labels at i / k across the inner width.
        ASSERT_EQ(d->getTimeLabels().size(), static_cast<size_t>(c.divisions + 1));
        // Both ends carry a label, hence one more than the divisions. With four divisions they are
        // 428 / 4 = 107 pixels apart, at 15, 122, 229, 336 and 443.
        EXPECT_FLOAT_EQ(d->getTimeLabels().back().x, 15.0f + 428.0f);
    }
    auto midSide = inputsWith(1, 0.05f, 0.05f);
    d->layout(midSide);
    EXPECT_EQ(d->getChannelLetter(0) + d->getChannelLetter(1), "LR");
    midSide.midSide = true;
    d->layout(midSide);
    EXPECT_EQ(d->getChannelLetter(0) + d->getChannelLetter(1), "MS");
}

TEST_F(NimbrelDelayView, TapsRepeatWithTheFeedbackSplitByTheCrossfeedAndMixedByDryWet)
{
    auto d = sizedDisplay(pi());
    // Returns 0 when no bar matches, so a height of 0 also serves below as proof that a kind of
    // bar is absent.
    const auto tallest = [&](int channel, int repeat, bool crossfeed)
    {
        float h = 0.0f;
        for (const auto& bar : d->getBars())
            if (bar.channel == channel && bar.repeat == repeat && bar.crossfeed == crossfeed)
                h = std::max(h, bar.area.getHeight());
        return h;
    };
    const auto count = [&](bool crossfeed)
    {
        int n = 0;
        for (const auto& bar : d->getBars())
            n += bar.crossfeed == crossfeed ? 1 : 0;
        return n;
    };

    // Feedback 0: each tap once.
    auto in = inputsWith(4, 0.1f, 0.1f);
    in.state.feedback = 0.0f;
    d->layout(in);
    // Four taps on two channels, with no repeats.
    EXPECT_EQ(d->getBars().size(), 8u);
    // Feedback 1, equal sequences: R = int(span / s + 2) equal repeats, no crossfeed bars.
    in.state.feedback = 1.0f;
    d->layout(in);
    const float span = d->getSpanSeconds();
    // int cuts the fraction off, so when the span is a whole number of sequences a tiny rounding
    // difference would change the count by one; the product is therefore formed in double. A span
    // of 1.6 s would give int(4 + 2) = 6.
    const int repeats = static_cast<int>(span / (4.0 * 0.1f) + 2.0); // the sequence as the display holds it
    int maxRepeat = 0;
    for (const auto& bar : d->getBars())
        maxRepeat = std::max(maxRepeat, bar.repeat);
    EXPECT_EQ(maxRepeat, repeats);
    EXPECT_EQ(count(true), 0);
    // With feedback 1 nothing decays, so the last repeat is as tall as the first.
    EXPECT_FLOAT_EQ(tallest(0, repeats, false), tallest(0, 1, false));
    // Unequal sequences: crossfeed bars of crossfeed x L after the first repeat, the repeat itself (1 -
    // crossfeed) L.
    in.state.rightTime = 0.15f;
    in.state.crossfeed = 0.25f;
    in.state.feedback = 0.5f;
    d->layout(in);
    EXPECT_GT(count(true), 0);
    EXPECT_FLOAT_EQ(tallest(0, 1, true), 0.0f);
    // The second repeat before the split is the first times the feedback of 0.5. If the first were
    // 60 pixels tall, this would be 30, split into 7.5 for the crossfeed bar and 22.5 for the
    // repeat itself.
    const float l2 = tallest(0, 1, false) * 0.5f;
    EXPECT_NEAR(tallest(0, 2, true), 0.25f * l2, 1.0e-4f);
    EXPECT_NEAR(tallest(0, 2, false), 0.75f * l2, 1.0e-4f);

    // Dry and wet: 0 only the dry lines, 1 no dry line, 0.5 wet (2 - U) U and dry 1 - U^2.
    in = inputsWith(1, 0.1f, 0.1f);
    for (auto [u, dry, wet] :
         {std::tuple{0.0f, 1.0f, 0.0f}, std::tuple{1.0f, 0.0f, 1.0f}, std::tuple{0.5f, 0.75f, 0.75f}})
    {
        in.dryWet = u;
        d->layout(in);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Lengths are compared as a share of each channel's extent. At 0.5 both shares come to
            // 0.75: 1.5 * 0.5 for the wet and 1 - 0.25 for the dry.
            EXPECT_NEAR(d->getDryLength(ch), dry * d->getExtent(ch), 1.0e-4f) << u;
            EXPECT_NEAR(tallest(ch, 1, false), wet * d->getExtent(ch), 1.0e-4f) << u;
        }
    }
    // The left bars stand on their baseline above the centre, the right ones hang below.
    d->layout(in);
    // The input still has dry/wet 0.5 from the last pass, so there are wet bars to look at. y
    // grows downwards: a left bar ends at its baseline, a right bar starts at its own, and the
    // smaller baseline is the higher one.
    for (const auto& bar : d->getBars())
    {
        if (bar.channel == 0)
        {
            EXPECT_FLOAT_EQ(bar.area.getBottom(), d->getBaseline(0));
        }
        else
            EXPECT_FLOAT_EQ(bar.area.getY(), d->getBaseline(1));
    }
    EXPECT_LT(d->getBaseline(0), d->getBaseline(1));
}

TEST_F(NimbrelDelayView, TapColoursAndTheStageModulationFollowTheirRules)
{
    auto d = sizedDisplay(pi());
    // A single tap takes the end colour, the same as the last of eight, and not the colour of a
    // first tap.
    EXPECT_EQ(d->tapColour(0, 1).getARGB(), 0xffe69effu);
    EXPECT_EQ(d->tapColour(0, 8).getARGB(), 0xffa68bfau);
    EXPECT_EQ(d->tapColour(7, 8).getARGB(), 0xffe69effu);
    // The position in the gradient is index / (count - 1), here 2 / 5 = 0.4.
    EXPECT_TRUE(coloursMatch(d->tapColour(2, 6).getARGB(), 0xffa68bfau)) << "0.4 is still the first colour";

    auto in = inputsWith(2, 0.1f, 0.1f);
    // A reference into the input, so the changes to s below reach the following layout calls.
    auto& s = in.state;
    s.shiftHz = {1000.0f, -1000.0f};
    s.effectType = 5;
    s.effectActivity = 3;
    // The shift keeps its sign: 1000 Hz down gives -1, so the two channels can be modulated in
    // opposite directions.
    EXPECT_NEAR(Display::modulationOf(s, 0), 1.0f, 1.0e-4f);
    EXPECT_NEAR(Display::modulationOf(s, 1), -1.0f, 1.0e-4f);
    d->layout(in);
    EXPECT_TRUE(d->drawsDashes());
    // A dashed bar's pieces fill its height less its gaps.
    std::pair<float, float> pieces[12];
    for (int type = 2; type <= 5; ++type)
    {
        const int n = Display::dashPieces(40.0f, type, 0.0f, 0, pieces, 12);
        const int gaps = type == 2 ? 2 : type == 3 ? 4 : 1;
        EXPECT_EQ(n, gaps + 1) << type;
        float covered = 0.0f;
        for (int k = 0; k < n; ++k)
            covered += pieces[k].second;
        // The fraction is half a gap, hence the factor 2 below. For a bar of 40: type 2 loses 2 *
        // 4.8 and type 3 loses 4 * 2.4, both leaving 30.4; type 4 loses 8 and leaves 32; type 5
        // loses 4 and leaves 36.
        const float gapFraction = type == 2 ? 0.06f : type == 3 ? 0.03f : type == 4 ? 0.1f : 0.05f;
        EXPECT_NEAR(covered, 40.0f - gaps * 2.0f * 40.0f * gapFraction, 1.0e-3f) << type;
    }

    // Wobble shifts the bars by 25 m; a bypassed stage shifts nothing and draws no dashes or tails.
    s.effectType = 0;
    s.wobbleRange = 48000.0f;
    s.wobbleOffset = {480.0f, 480.0f}; // m = 0.1
    d->layout(in);
    const float shifted = d->getBars().back().area.getX();
    s.effectActivity = 0;
    d->layout(in);
    // The same input laid out with activity 3 and then 0 differs only by the wobble: 25 * 0.1 =
    // 2.5 pixels.
    EXPECT_NEAR(shifted - d->getBars().back().area.getX(), 2.5f, 1.0e-3f);
    for (int type = 0; type < 6; ++type)
    {
        s.effectType = type;
        d->layout(in);
        EXPECT_FALSE(d->drawsDashes() || d->drawsTails()) << type;
        EXPECT_EQ(d->getModulation(0), 0.0f) << type;
    }
    s.effectActivity = 2;
    s.effectType = 1;
    d->layout(in);
    EXPECT_TRUE(d->drawsTails());
}

TEST_F(NimbrelDelayView, TheDisplayReadsNothingBeforeTheNodeIsPreparedOrWhileHidden)
{
    auto d = sizedDisplay(pi());
    d->setNode(&node(), delayA);
    d->setCallVBlankCallback(true);
    // This releases the node shared by the suite; prepareNode below makes it usable again.
    node().releaseResources();
    ASSERT_FALSE(node().prepared.load());
    const auto blank = snapshotOf(*d);
    EXPECT_EQ(d->getReadCount(), 0);
    EXPECT_TRUE(paintedBounds(blank).isEmpty());
    // Prepared but hidden: the frames repaint nothing (the paint is where it reads).
    prepareNode();
    render(2);
    for (int frame = 0; frame < 10; ++frame)
        d->handleFrame(10.0 + frame / 60.0);
    runMessageLoopFor(20);
    // The blank snapshot above went through paint as well, yet the count is still 0: a paint
    // without a prepared node does not count.
    EXPECT_EQ(d->getPaintCount(), 0);
    const auto drawn = snapshotOf(*d);
    EXPECT_EQ(d->getPaintCount(), 1);
    EXPECT_FALSE(paintedBounds(drawn).isEmpty());
}

namespace
{
// Notes what the delay's lines hold at each fade edge: at the fade-out the
// lines still hold the echoes; at the fade-in the block the node renders next
// starts from empty lines.
struct FadeWatchingProcessor : CountingProcessor
{
    // Empty until the test sets it. The checks before the calls matter, since fades may come
    // earlier and calling an empty std::function throws.
    std::function<void(const char*)> onFade;
    void fadeOutOutput() override
    {
        // The base fades first here, while fadeInOutput notifies first, so both notes are taken
        // while the output is faded out.
        CountingProcessor::fadeOutOutput();
        if (onFade)
            onFade("out");
    }
    void fadeInOutput() override
    {
        if (onFade)
            onFade("in");
        CountingProcessor::fadeInOutput();
    }
};
} // namespace

TEST(NimbrelDelayViewFade, EachClearRunsBetweenTheFadeOutAndTheFadeIn)
{
    auto owned = std::make_unique<FadeWatchingProcessor>();
    // The instance takes over the processor; this plain pointer keeps access to onFade and is
    // valid as long as the instance lives.
    auto* processor = owned.get();
    Instance instance(std::move(owned));
    auto* pi = instance.processor.get();
    auto* node = dynamic_cast<QXVNimbrelDelayNode*>(pi->getAudioGraphManager()->getNode(delayA));
    ASSERT_NE(node, nullptr);
    node->prepareToPlay(48000.0, 64);
    const auto play = [&](int blocks)
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 64; ++i)
                buffer.setSample(0, i, 0.2f), buffer.setSample(1, i, 0.2f);
            node->processBlock(buffer, midi);
        }
    };
    juce::StringArray journal;
    processor->onFade = [&](const char* edge)
    {
        // The view has only sent its request by now, and the node acts on it while rendering. One
        // block must therefore be played before counting: 64 samples then read as empty, while a
        // request that was missing or came after the fade-in would read as full.
        if (juce::String(edge) == "in")
            play(1); // the block in which the fade-in starts
        journal.add(juce::String(edge) +
                    (node->getDelay().lines.getWrittenSinceClear() <= 64 ? " empty" : " full"));
    };

    auto made = QXVTessalyEffectPanel::_createEffectPanelForType(pi, QXVNimbrelDelayNode::nodeTypeNumber);
    std::unique_ptr<QXVNimbrelDelayView> view(dynamic_cast<QXVNimbrelDelayView*>(made.release()));
    ASSERT_NE(view, nullptr);
    view->nodeId = delayA;
    view->connectToNode();
    view->setSize(746, 431);
    const std::vector<std::pair<const char*, std::function<void()>>> actions{
        {"clear", [&] { view->clearButton->triggerClick(); }},
        {"bypass", [&] { view->effectBypassButton->triggerClick(); }},
        {"taps", [&]
         { view->tapCountDropdown->getDropdownBase().setSelectedItemIndex(3, juce::sendNotificationSync); }},
    };
    for (const auto& [what, action] : actions)
    {
        // 40 blocks write 2560 samples, far above the limit of 64, so the fade-out is sure to find
        // full lines after the clear of the previous action.
        play(40);
        // Drops the notes of earlier actions, so the comparison below also proves that each action
        // causes exactly one fade-out and one fade-in.
        journal.clear();
        action();
        runMessageLoopFor(30);
        EXPECT_EQ(journal.joinIntoString(", "), "out full, in empty") << what;
    }
}
