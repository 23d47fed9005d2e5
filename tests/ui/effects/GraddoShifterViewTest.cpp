// The shifter's view on slot A's shifter of a processor prepared at 48 kHz:
// layout and bindings, the FM knob choice and the button texts, bypass, the
// FM amount line, the shift display's lanes, echoes, grid and labels, and the
// feedback band-pass display with its pad.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVEngineNode.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "parameters/QXVTextFormatting.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVGraddoShifterView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// The number goes to both useSlotAEffect and makeEffectView, so the slot's effect and the panel
// built for it are of the same type. Change it in this one place.
constexpr int shifterType = 9;
using S = QXVGraddoShifterNode;

// Tells what a control is bound to, trying three kinds in turn; the first that matches wins. A
// dropdown is asked first because its binding sits on its inner base. A component of no matching
// kind gives an empty string, which is what the table rows for displays and the LFO panel expect.
juce::String idOf(juce::Component& c)
{
    if (auto* dropdown = dynamic_cast<QXVDropdown*>(&c))
        return dropdown->getDropdownBase().getBoundProperty().toString();
    // A parameter control counts here just when it has an id of its own; with an empty id it falls
    // through to the value tree test below. Only the part after the last underscore is kept, so
    // "x_FMRatio" gives "FMRatio", and an id without an underscore comes back whole.
    if (auto* p = dynamic_cast<QXVParameterControlBase*>(&c);
        p != nullptr && p->getOwnParameterId().isNotEmpty())
        return p->getOwnParameterId().fromLastOccurrenceOf("_", false, false);
    if (auto* v = dynamic_cast<QXVValueTreeControlBase*>(&c))
        return v->getBoundProperty().toString();
    return {};
}

// Keeps one view at a time over the shifter node in the graph. The node belongs to the graph and
// stays after the view has gone, which the closing test relies on when it asks the node for
// leftover viewers.
class GraddoShifterView : public SlotAEffectTest
{
protected:
    // The block size of 64 here matches the buffer that the render thread test passes to
    // processBlock, so keep the two equal.
    void SetUp() override { useSlotAEffect(shifterType, 48000.0, 64, Prepare::byTheGraph, true); }
    void dropView() override { view.reset(); }

    // Dereferences the cast without a test, so it may be called only while the module holds a
    // shifter node. It looks the node up on each call and stores no pointer.
    S& node() { return *dynamic_cast<S*>(graph().getNode(module)); }

    // Builds the view and returns a reference that is good until the view is reset or another make
    // replaces it. With connect false the view stays without its node until the test calls
    // connectToNode itself.
    QXVGraddoShifterView& make(bool connect = true)
    {
        view = makeEffectView<QXVGraddoShifterView>(pi(), shifterType, module, {true, connect});
        return *view;
    }

    // Publishes a record and paints the display with it (feedback normalised).
    QXVGraddoShifterDisplay& show(const S::ViewState& s, float feedback)
    {
        // Feedback is a parameter and not a field that record() fills, so it is set on its own,
        // before the paint that turns it into the echoes' decay.
        parameter(S::feedback).setValueNotifyingHost(feedback);
        // Publishing must come before the snapshot: the paint reads the latest record, and
        // getDrawnLines, getDecay and the labels then describe that paint.
        node().publishViewStateForTesting(s);
        auto& display = *view->shifterDisplay;
        (void)snapshotOf(display);
        // This is the same display object on each call. Lists read from it by reference describe
        // the latest paint, so check them before calling show again.
        return display;
    }

    std::unique_ptr<QXVGraddoShifterView> view;
};

// Fills in the fields the display tests vary; the others keep the defaults of ViewState. Two
// shifts alone give an axis of 7500 Hz to each side with constant 2, mapping 0 and no cross
// feedback.
S::ViewState record(float left, float right, float fmax = 7500.0f, float k = 2.0f, int mode = 0,
                    bool cross = false)
{
    S::ViewState s;
    s.leftHz = left;
    s.rightHz = right;
    s.axisHalfWidth = fmax;
    s.scaleConstant = k;
    s.frequencyMapping = mode;
    s.crossFeedback = cross;
    return s;
}
} // namespace

TEST_F(GraddoShifterView, ChildrenSitWhereTheLayoutPutsThemWithTheirBindingsAndTexts)
{
    auto& v = make();
    EXPECT_EQ(v.getEffectName(), "Graddo Shifter");
    struct Row
    {
        juce::Component* child;
        juce::Rectangle<int> bounds; // an empty size: placed by its top-left corner
        const char* binding;
        const char* title;
    };
    // The range dropdown's expected place is worked out from this knob. For a knob 144 wide at
    // (278, 249) that is x 278 + 15 = 293, y 249 - 26 = 223 and width 144 - 30 = 114, so its
    // bottom edge touches the knob's top.
    const auto fq = v.frequencyKnob->getBounds();
    const Row rows[] = {
        {v.shifterDisplay.get(), {196, 36, 457, 158}, "", ""},
        {v.shiftStyleDropdown.get(), {653, 78, 82, 13}, "ShiftMode", "Shift Style"},
        {v.stereoModeButton.get(), {653, 151, 82, 13}, "MidSideActive", "Stereo Mode"},
        {v.frequencyKnob.get(), {278, 249, 0, 0}, "Frequency", "Frequency"},
        {v.fmAmountLine.get(), {287, 358, 64, 13}, "", ""},
        {v.frequencyRangeDropdown.get(),
         {fq.getX() + 15, fq.getY() - 26, fq.getWidth() - 30, 26},
         "FrequencyTessalyMapping",
         "Frequency Range"},
        {v.frequencySpreadKnob.get(), {420, 312, 0, 0}, "FrequencySpread", "Frequency Spread"},
        {v.softSyncButton.get(), {443, 232, 42, 17}, "SoftSyncActive", "Soft Sync"},
        {v.stereoWidthReadout.get(), {443, 289, 42, 17}, "StereoPhaseOffset", "Stereo Width"},
        {v.fmRatioKnob.get(), {194, 242, 0, 0}, "FMRatio", "FM Ratio"},
        {v.fmFilterKnob.get(), {194, 242, 0, 0}, "FMFilter", "FM Filter"},
        {v.fmAmountKnob.get(), {194, 312, 0, 0}, "FMAmount", "FM Amount"},
        {v.fmSourceDropdown.get(), {194, 228, v.fmRatioKnob->getWidth(), 16}, "FMSource", "FM Source"},
        {v.invertLeftButton.get(), {196, 37, 17, 78}, "LeftInvertActive", "Invert Left Frequency"},
        {v.invertRightButton.get(), {196, 115, 17, 78}, "RightInvertActive", "Invert Right Frequency"},
        {v.filterDisplay.get(), {521, 204, 214, 68}, "", ""},
        {v.filterFrequencyReadout.get(), {521, 273, 106, 16}, "FeedbackFilterFrequency", "Filter Frequency"},
        {v.filterBandwidthReadout.get(), {628, 273, 107, 16}, "FeedbackFilterBandWidth", "Filter Bandwidth"},
        {v.feedbackKnob.get(), {524, 290, 0, 0}, "Feedback", "Feedback Amount"},
        {v.crossFeedbackButton.get(), {616, 295, 22, 22}, "CrossFeedbackActive", "Cross Feedback"},
        {v.feedbackTimeKnob.get(), {646, 312, 0, 0}, "DelayTime", "Feedback Time"},
        {v.timeSyncButton.get(), {652, 297, 74, 16}, "DelayTimeTessalyMapping", "Time Sync"},
        {v.lfoPanel.get(), {10, 35, 177, 356}, "", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.binding);
        // A missing child must end the test here, since the checks below dereference the pointer.
        ASSERT_NE(row.child, nullptr);
        // Width 0 marks the rows that state a corner only. For those the control's size is left
        // open, so another knob style does not break the table.
        if (row.bounds.getWidth() == 0)
        {
            EXPECT_EQ(row.child->getPosition(), row.bounds.getPosition());
        }
        else
            EXPECT_EQ(row.child->getBounds(), row.bounds);
        EXPECT_EQ(idOf(*row.child), row.binding);
        EXPECT_EQ(titleOf(*row.child), row.title);
    }
    // With the frequency knob of style 0 (144 x 108) the range sits at (293, 223, 114, 26).
    EXPECT_EQ(v.frequencyKnob->getStyle(), 0);
    // The fixed numbers hold for this knob width alone. With any other width, the relative row in
    // the table is still checked.
    if (fq.getWidth() == 144)
    {
        EXPECT_EQ(v.frequencyRangeDropdown->getBounds(), juce::Rectangle<int>(293, 223, 114, 26));
    }
    EXPECT_EQ(v.timeSyncButton->getButtonText(), "Sync");
    EXPECT_TRUE(parameter(S::delayTime).convertValueOnMappingChange.load());
    // Compares addresses, since the line has to watch the node's own FM amount parameter and not
    // another one with the same value.
    EXPECT_EQ(v.fmAmountLine->parameter, &parameter(S::fmAmount));
    EXPECT_EQ(titleOf(v.lfoPanel->getDepthKnob()), "Modulation Depth");
    EXPECT_TRUE(getControlTooltip(v.lfoPanel->getDepthKnob()).contains("Frequency control"));
    // Depth (position 14) has no control here.
    for (auto* c : v.getControls())
        EXPECT_NE(idOf(*c), "Depth");
    // The LFO block's bypass is ModBypassActive: writing it dims the block.
    state().setProperty("ModBypassActive", true, nullptr);
    // The property is written from outside the panel, so the message loop gets a moment to run
    // before the dimming is read.
    runMessageLoopFor(10);
    EXPECT_TRUE(v.lfoPanel->isBypassed());
    EXPECT_TRUE(v.stereoModeButton->fadeOnClick && v.invertLeftButton->fadeOnClick &&
                v.invertRightButton->fadeOnClick)
        << "their writes are bracketed by the output fade";
}

TEST_F(GraddoShifterView, TheMenusHoldTheirItemsAndTheRangeStoresItsIndex)
{
    auto& v = make();
    // Each entry reads text=id and a lone "-" is a separator. Separators take no id, so in the
    // range menu "Slow" is the fourth row but has id 3.
    EXPECT_EQ(menuOf(v.shiftStyleDropdown->getDropdownBase()),
              (juce::StringArray{"Freq Shift=1", "Ring Mod=2", "Amp Mod=3"}));
    EXPECT_EQ(menuOf(v.frequencyRangeDropdown->getDropdownBase()),
              (juce::StringArray{"Fast=1", "Tune=2", "-", "Slow=3", "Sync=4"}));
    EXPECT_EQ(menuOf(v.fmSourceDropdown->getDropdownBase()),
              (juce::StringArray{"Sine=1", "Even=2", "Dirt=3", "-", "Noise=4", "-", "Input=5", "Output=6",
                                 "External=7"}));
    auto& range = v.frequencyRangeDropdown->getDropdownBase();
    // Ids start at 1 because 0 means no selection in a JUCE combo box, while the stored index
    // starts at 0. Id 3 therefore has to be stored as 2.
    range.setSelectedId(3, juce::sendNotificationSync);
    runMessageLoopFor(10);
    EXPECT_EQ(static_cast<int>(state()["FrequencyTessalyMapping"]), 2) << "Slow is the third item";
}

TEST_F(GraddoShifterView, ExactlyOneFmKnobShowsForEverySource)
{
    auto& v = make();
    // The seven values are the FM source menu's ids less one. Sine, Even and Dirt (0 to 2) need
    // the ratio knob; Noise, Input, Output and External (3 to 6) need the filter knob. Both knobs
    // sit at the same corner, so two visible at once would overlap.
    for (int source = 0; source < 7; ++source)
    {
        SCOPED_TRACE(source);
        state().setProperty("FMSource", source, nullptr);
        // The source is written straight to the state and no messages run inside this loop, so the
        // refresh that picks the knob is called by hand.
        v.updateBypassState();
        EXPECT_EQ(v.fmRatioKnob->isVisible(), source <= 2);
        EXPECT_EQ(v.fmFilterKnob->isVisible(), source >= 3);
        EXPECT_NE(v.fmRatioKnob->isVisible(), v.fmFilterKnob->isVisible());
    }
    // A choice in the dropdown refreshes on its own.
    v.fmSourceDropdown->getDropdownBase().setSelectedId(1, juce::sendNotificationSync);
    // The loop above ended on source 6 with the filter knob showing, so choosing id 1 is a real
    // change. This time nothing calls updateBypassState, and the ratio knob must appear by itself.
    runMessageLoopFor(10);
    EXPECT_TRUE(v.fmRatioKnob->isVisible());
    EXPECT_FALSE(v.fmFilterKnob->isVisible());
}

TEST_F(GraddoShifterView, ButtonTextsFollowClicksAndLoadsAndBypassDisablesEverything)
{
    auto& v = make();
    // Both flags start from a known value, because the clicks below toggle them and the expected
    // texts depend on where they began.
    state().setProperty("MidSideActive", false, nullptr);
    state().setProperty("SoftSyncActive", false, nullptr);
    v.updateBypassState();
    EXPECT_EQ(v.stereoModeButton->getButtonText(), "Stereo");
    EXPECT_EQ(v.softSyncButton->getButtonText(), "Off");
    // JUCE's triggerClick posts a message instead of acting at once, so the state and the texts
    // are read only after the message loop has run.
    v.stereoModeButton->triggerClick();
    v.softSyncButton->triggerClick();
    runMessageLoopFor(10);
    EXPECT_TRUE(state()["MidSideActive"]);
    EXPECT_EQ(v.stereoModeButton->getButtonText(), "Mid-Side");
    EXPECT_EQ(v.softSyncButton->getButtonText(), "On");

    state().setProperty("MidSideActive", false, nullptr);
    state().setProperty("SoftSyncActive", false, nullptr);
    // The flags were just written behind the buttons' backs, as a preset load would do. This
    // message has to make the view read its button texts again, since no refresh is called here.
    pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_EQ(v.stereoModeButton->getButtonText(), "Stereo");
    EXPECT_EQ(v.softSyncButton->getButtonText(), "Off");

    v.bypassed = true;
    v.updateBypassState();
    // The comparison is the expected value: true for the backplate, which stays enabled, and false
    // for the other children.
    for (auto* child : v.getChildren())
        EXPECT_EQ(child->isEnabled(), child == &v.getBackplate()) << child->getName();
    EXPECT_FALSE(v.lfoPanel->isEnabled());
    EXPECT_FALSE(v.getSubPresetBar()->isEnabled());
    v.bypassed = false;
    v.updateBypassState();
    EXPECT_TRUE(v.lfoPanel->isEnabled() && v.feedbackKnob->isEnabled());
}

TEST_F(GraddoShifterView, TheFmAmountLineRunsAlongTheBottomAndLightsWithTheAmount)
{
    auto& v = make();
    auto& line = *v.fmAmountLine;
    // The component is 64 x 13, so the outline keeps one pixel clear on each side: 1 to 63 across
    // and 1 to 12 down.
    const auto bounds = line.getOutline().getBounds();
    EXPECT_FLOAT_EQ(bounds.getX(), 1.0f);
    EXPECT_FLOAT_EQ(bounds.getRight(), 63.0f);
    EXPECT_FLOAT_EQ(bounds.getY(), 1.0f);
    EXPECT_FLOAT_EQ(bounds.getBottom(), 12.0f);
    const juce::Colour unlit(0xff434c5au), half(0xffa68bfau), lit(0xff8d7affu);
    for (const float amount : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(amount);
        parameter(S::fmAmount).setValueNotifyingHost(amount);
        // Runs the per-frame callback by hand, as no screen refresh drives the line here. It must
        // follow the parameter change and come before the snapshot, so that the new amount gets
        // painted.
        line.vBlankCallback(0.0);
        // Two blends in a row: unlit towards half by half the amount, then that result towards lit
        // by the full amount. At 0.5 the red goes from 67 a quarter of the way to 166, about 92,
        // then half way to 141, about 116. At 0 it stays unlit and at 1 it is fully lit.
        const auto expected = unlit.interpolatedWith(half, 0.5f * amount).interpolatedWith(lit, amount);
        const auto image = snapshotOf(line);
        // The bottom run at y 12 covers pixel row 11 and 12 by halves: probe the right side's column 63.
        const auto pixel = image.getPixelAt(63, 6);
        // The tolerance of 40 is wide because the probed column lies at the stroke's edge and may
        // be only partly covered.
        EXPECT_NEAR(pixel.getRed(), expected.getRed(), 40);
        EXPECT_NEAR(pixel.getBlue(), expected.getBlue(), 40);
        EXPECT_GT(pixel.getAlpha(), 0x60);
    }
}

TEST_F(GraddoShifterView, TheAxisPlacesShiftsLogarithmicallyWithFmaxOnTheEdges)
{
    // The static position function needs no view, but show() further down does.
    make();
    struct Case
    {
        float f, fmax, k, expected;
    };
    const float fmax = 10000.0f;
    // Expected values follow 0.5 ± 0.5 * log10(999 * |f| / fmax + 1) / k for k = 3. For 1000 Hz of
    // 10000 the log is log10(100.9), about 2.004, which gives 0.834; for -50 Hz it is
    // log10(5.995), about 0.778, which gives 0.370. At f = fmax the log is exactly 3, so the shift
    // lands on the edge.
    const Case cases[] = {
        {0.0f, fmax, 3.0f, 0.5f},
        {fmax, fmax, 3.0f, 1.0f},
        {-fmax, fmax, 3.0f, 0.0f},
        {1000.0f, fmax, 3.0f, 0.5f + 0.5f * std::log10(999.0f * 1000.0f / fmax + 1.0f) / 3.0f},
        {-50.0f, fmax, 3.0f, 0.5f - 0.5f * std::log10(999.0f * 50.0f / fmax + 1.0f) / 3.0f},
        {1e-39f, fmax, 3.0f, 0.5f}, // subnormal counts as 0
        {7500.0f, 7500.0f, 2.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(QXVGraddoShifterDisplay::frequencyToPosition(c.f, c.fmax, c.k), c.expected, 1e-5f) << c.f;

    auto& display = show(record(0.0f, 0.0f), 0.0f);
    // Of the display's 457 columns the first 17 hold the lane letters, which leaves 440 for the
    // graph. The lanes run from row 13 to 76 and from 81 to 144, with five rows between them.
    EXPECT_EQ(display.getGraphArea(), juce::Rectangle<int>(17, 0, 440, 158));
    EXPECT_EQ(display.getLane(0), juce::Rectangle<float>(17.0f, 13.0f, 440.0f, 63.0f));
    EXPECT_EQ(display.getLane(1), juce::Rectangle<float>(17.0f, 81.0f, 440.0f, 63.0f));
}

TEST_F(GraddoShifterView, TheLanesDrawTheMainLinesAndTheFeedbackEchoes)
{
    make();
    // Shift 0 has position 0.5, so it lands half way across the 440 columns that start at 17, on
    // column 237.
    const float centre = 17.0f + 220.0f;
    // Feedback 0: decay 0, only the two main lines.
    auto* display = &show(record(100.0f, -200.0f), 0.0f);
    EXPECT_FLOAT_EQ(display->getDecay(), 0.0f);
    // Entry 0 of a lane is its main line and the echoes follow it, so a size of 1 means that there
    // are no echoes.
    EXPECT_EQ(display->getDrawnLines(0).size(), 1u);
    EXPECT_EQ(display->getDrawnLines(1).size(), 1u);

    // Full feedback: decay 0.995, at most 63 echoes, alphas compounding.
    display = &show(record(5.0f, 5.0f), 1.0f);
    EXPECT_NEAR(display->getDecay(), 0.995f, 1e-6f);
    const auto& lines = display->getDrawnLines(0);
    // 64 is the main line plus the 63 echoes allowed.
    EXPECT_LE(lines.size(), 64u);
    ASSERT_GT(lines.size(), 10u);
    // Starts at 2 so that echoes are compared with echoes; the main line's alpha in entry 0 is not
    // part of the fading series.
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_LE(lines[i].alpha, lines[i - 1].alpha);
    EXPECT_LT(lines.back().alpha, 0x40) << "compounding fades far sooner than the count ends";

    // Both shifts 0: every line on the centre column.
    display = &show(record(0.0f, 0.0f), 1.0f);
    // Echoes add the shift again and again, and any number of zeros is still zero, so even full
    // feedback must not spread the lines.
    for (int lane = 0; lane < 2; ++lane)
        for (const auto& line : display->getDrawnLines(lane))
            EXPECT_FLOAT_EQ(line.x, centre);

    // Cross feedback: the first lane's echoes alternate f1 and f2.
    display = &show(record(100.0f, 300.0f, 7500.0f, 2.0f, 0, true), 0.9f);
    // With f1 = 100 and f2 = 300 the first lane starts at 100 and adds f1, f2, f1: 200, 500, 600.
    // The second lane starts at 300 and adds f2, then f1: 600, 700.
    const auto& first = display->getDrawnLines(0);
    ASSERT_GE(first.size(), 4u);
    for (const auto& [i, f] : {std::pair{1, 200.0f}, std::pair{2, 500.0f}, std::pair{3, 600.0f}})
        EXPECT_NEAR(first[static_cast<size_t>(i)].x, display->columnOf(f), 1e-3f) << f;
    const auto& second = display->getDrawnLines(1);
    EXPECT_NEAR(second[1].x, display->columnOf(600.0f), 1e-3f) << "2 f2 first";
    EXPECT_NEAR(second[2].x, display->columnOf(700.0f), 1e-3f) << "then 2 f2 + f1";

    // An echo beyond the width ends that lane.
    display = &show(record(3000.0f, -3000.0f), 1.0f);
    // The two lines are the main one at 3000 and its echo at 6000, both inside the axis limit of
    // 7500.
    EXPECT_EQ(display->getDrawnLines(0).size(), 2u) << "6 kHz fits, 9 kHz lies beyond the right edge";
    // On the left the test is the display's own edge: -9 kHz still lands on the letter
    // column (clipped away), -12 kHz left of it ends the lane.
    EXPECT_EQ(display->getDrawnLines(1).size(), 3u);

    // The lanes' colours.
    display = &show(record(1000.0f, -1000.0f), 0.0f);
    const auto image = snapshotOf(*display);
    const int x1 = static_cast<int>(display->columnOf(1000.0f)),
              x2 = static_cast<int>(display->columnOf(-1000.0f));
    // Alpha is forced to full because only the hue matters here. Row 40 lies in the first lane and
    // row 110 in the second, and with feedback 0 no echo can cover the probed columns.
    EXPECT_EQ(juce::Colour(image.getPixelAt(x1, 40)).withAlpha(1.0f), juce::Colour(0xff8d7affu));
    EXPECT_EQ(juce::Colour(image.getPixelAt(x2, 110)).withAlpha(1.0f), juce::Colour(0xffe69effu));
}

TEST_F(GraddoShifterView, TheBackplateLabelsFollowTheRangeModeAndTheLettersTheMidSideFlag)
{
    make();
    struct Case
    {
        int mode;
        juce::StringArray labels; // centre to right, then the left side
    };
    // The modes are the range menu's stored indexes: Fast, Tune and Slow here, Sync below. A
    // negative label is the positive one with a minus in front, also for note names.
    const Case cases[] = {
        {0, {"0", "200 Hz", "1 kHz", "5 kHz", "-200 Hz", "-1 kHz", "-5 kHz"}},
        {1, {"0", "C1", "C3", "C5", "C7", "-C1", "-C3", "-C5", "-C7"}},
        {2, {"0", "2 Hz", "10 Hz", "50 Hz", "-2 Hz", "-10 Hz", "-50 Hz"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The axis limit rises by 1 with the mode, so each record differs from the last in its
        // axis as well as in its mapping.
        auto& display = show(record(0.0f, 0.0f, 7500.0f + static_cast<float>(c.mode), 2.0f, c.mode), 0.0f);
        EXPECT_EQ(display.getBackplate().getDrawnLabels(), c.labels);
    }
    auto& display = show(record(0.0f, 0.0f, 100.0f, 2.0f, 3), 0.0f);
    const auto& sync = display.getBackplate().getDrawnLabels();
    // Nine labels: the centre, four to the right and four to the left. The indexes below rely on
    // this count, hence the ASSERT.
    ASSERT_EQ(sync.size(), 9);
    EXPECT_EQ(sync[0], "0");
    const int indexes[] = {38, 44, 50, 56};
    for (int i = 0; i < 4; ++i)
    {
        // The expected text comes from the shared formatter, so the labels have to match how sync
        // rates read elsewhere, not a copy kept in this test.
        EXPECT_EQ(sync[1 + i], formatBipolarSyncRateText(static_cast<float>(indexes[i]), true));
        EXPECT_EQ(sync[5 + i], "-" + sync[1 + i]);
    }

    EXPECT_EQ(display.getBackplate().getDrawnLetters(), (juce::StringArray{"L", "R"}));
    state().setProperty("MidSideActive", true, nullptr);
    // The flag is written to the state, and two blocks are rendered so that the node has run with
    // it before the display takes its step.
    renderBlocks(2);
    EXPECT_TRUE(display.step(true)) << "the flag alone asks for a paint";
    (void)snapshotOf(display);
    EXPECT_EQ(display.getBackplate().getDrawnLetters(), (juce::StringArray{"M", "S"}));
}

TEST_F(GraddoShifterView, TheBackplateRedrawsOnlyForItsOwnChangesAndTheLanesOnlyForNewRecords)
{
    auto& v = make();
    auto& display = *v.shifterDisplay;
    show(record(100.0f, 100.0f), 0.3f);
    // Counted after the first paint, which has to draw the backplate anyway, so only later redraws
    // show up in the difference.
    const int backplates = display.getBackplate().getPaintCount();
    // New shifts on the same axis: the lanes, not the backplate.
    show(record(200.0f, -100.0f), 0.3f);
    show(record(300.0f, -100.0f), 0.3f);
    EXPECT_EQ(display.getBackplate().getPaintCount(), backplates);
    show(record(300.0f, -100.0f, 75.0f), 0.3f);
    EXPECT_EQ(display.getBackplate().getPaintCount(), backplates + 1) << "a new fmax";

    // The node publishes records of its own while it renders. Forty blocks and a paint bring the
    // display up to date, so the 60 steps that follow, with no rendering between them, should find
    // nothing new.
    renderBlocks(40);
    (void)snapshotOf(display);
    int repaints = 0;
    // step returns whether it asks for a repaint, so the sum counts needless repaints.
    for (int frame = 0; frame < 60; ++frame)
        repaints += display.step(true) ? 1 : 0;
    EXPECT_EQ(repaints, 0) << "nothing published";
    node().publishViewStateForTesting(record(10.0f, 10.0f));
    EXPECT_TRUE(display.step(true));
}

TEST_F(GraddoShifterView, BeforeTheViewConnectsNeitherDisplayDrawsAnything)
{
    auto& v = make(false);
    EXPECT_TRUE(paintedBounds(snapshotOf(*v.shifterDisplay)).isEmpty());
    EXPECT_TRUE(paintedBounds(snapshotOf(*v.filterDisplay)).isEmpty());
    // Connects the same view late, then renders blocks and runs one frame, so that both displays
    // have data before the second pair of snapshots.
    v.connectToNode();
    renderBlocks(4);
    v.filterDisplay->getBandpassDisplay().handleFrame(10.0);
    EXPECT_FALSE(paintedBounds(snapshotOf(*v.filterDisplay)).isEmpty());
    EXPECT_FALSE(paintedBounds(snapshotOf(*v.shifterDisplay)).isEmpty());
}

TEST_F(GraddoShifterView, TheBandPassPadMapsItsAxesAndADragIsOneGesturePerParameter)
{
    auto& v = make();
    auto& pad = v.filterDisplay->getPad();
    EXPECT_FLOAT_EQ(pad.xMin, 19.0f);
    EXPECT_FLOAT_EQ(pad.xMax, 22050.0f);
    EXPECT_FLOAT_EQ(pad.yMin, -0.1f);
    EXPECT_FLOAT_EQ(pad.yMax, 1.1f);
    EXPECT_LE(pad.valueLabelWidth, 0.0f) << "no value tab";
    EXPECT_EQ(pad.getXParameter(), &parameter(S::feedbackFilterFrequency));
    EXPECT_EQ(pad.getYParameter(), &parameter(S::feedbackFilterBandWidth));
    EXPECT_EQ(pad.getThirdParameter(), &parameter(S::feedback));
    // The value lies 9/999 of the way up the range. On the logarithmic axis that is log10(999 *
    // 9/999 + 1) / 3 = log10(10) / 3, a third of the pad's 214 pixels, about 71.33.
    EXPECT_NEAR(pad.valueToX(19.0f + (22050.0f - 19.0f) * 9.0f / 999.0f), 214.0f / 3.0f, 0.01f);

    // Records what the processor tells its host as texts that start with "begin", "value" or
    // "end". It outlives the view, so it also catches gestures that close while the view is being
    // destroyed.
    RecordingProcessorListener host(*instance.processor);
    const auto centre = pad.getHandleCentre();
    pad.mouseDown(eventAt(pad, centre, leftButton));
    // Twenty small moves, 2 pixels right and 1 up each, end at (40, -20), where the button is
    // released. Many moves in one drag must still make a single gesture.
    for (int i = 1; i <= 20; ++i)
        pad.mouseDrag(eventAt(pad, centre + juce::Point<float>(2.0f * i, -1.0f * i), leftButton));
    pad.mouseUp(eventAt(pad, centre + juce::Point<float>(40.0f, -20.0f)));
    std::map<juce::String, int> begins, ends;
    std::set<juce::String> moved;
    for (const auto& event : host.events)
    {
        if (event.startsWith("begin"))
            ++begins[event];
        if (event.startsWith("end"))
            ++ends[event];
        // Cuts off the number after the last space and swaps the first word, so "value P 0.3"
        // becomes "begin P" and can be compared directly with the names of the begun gestures.
        if (event.startsWith("value"))
            moved.insert(event.upToLastOccurrenceOf(" ", false, false).replace("value", "begin"));
    }
    EXPECT_FALSE(moved.empty());
    std::set<juce::String> begun;
    for (const auto& [name, count] : begins)
        begun.insert(name);
    // Equality checks both directions: no value changes outside a gesture, and no gesture opens on
    // a parameter that the drag left alone.
    EXPECT_EQ(begun, moved) << "one gesture on each parameter the drag moved";
    for (const auto& [name, count] : begins)
        EXPECT_EQ(count, 1) << name;
    for (const auto& [name, count] : ends)
        EXPECT_EQ(count, 1) << name;
    EXPECT_FALSE(pad.isHoldingGestures());

    // Closed mid-drag: the gestures end with the view.
    host.events.clear();
    pad.mouseDown(eventAt(pad, pad.getHandleCentre(), leftButton));
    pad.mouseDrag(eventAt(pad, pad.getHandleCentre() + juce::Point<float>(5.0f, 0.0f), leftButton));
    // Destroys the view with the button still down. From here on the view and pad references are
    // dead, so the remaining checks go through the listener, the parameter and the node.
    view.reset();
    int opened = 0, closed = 0;
    for (const auto& event : host.events)
    {
        opened += event.startsWith("begin") ? 1 : 0;
        closed += event.startsWith("end") ? 1 : 0;
    }
    EXPECT_EQ(opened, closed);
    // Neither the pad nor the readout may stay registered on the parameter, which outlives them
    // both.
    EXPECT_EQ(parameter(S::feedbackFilterFrequency).getNumListeners(), 0);
    EXPECT_EQ(node().getAnalyser().getNumViewers(), 0);
}

TEST_F(GraddoShifterView, TheBandPassDisplayDrawsTheEngineStagesPublishedDesigns)
{
    auto& v = make();
    parameter(S::feedbackFilterFrequency).setPlainValueNotifyingHost(1000.0f);
    parameter(S::feedbackFilterBandWidth).setPlainValueNotifyingHost(0.2f);
    renderBlocks(8);
    const auto& shifter = node().getShifter();
    // A publication number above 0 means that at least one design has been published. Both
    // feedback stages are checked, as the display draws from the two of them.
    EXPECT_GT(shifter.feedbackFilter.getResponseSnapshot().getPublicationNumber(), 0u);
    EXPECT_GT(shifter.secondFeedbackFilter.getResponseSnapshot().getPublicationNumber(), 0u);
    auto& bandpass = v.filterDisplay->getBandpassDisplay();
    bandpass.handleFrame(20.0);
    const auto image = snapshotOf(bandpass);
    // The pass band lies near 1 kHz: the curve is higher there than at the ends.
    const auto topOf = [&](int x)
    {
        // Scans down from the top for the first clearly painted pixel. Smaller rows are higher on
        // the curve, and an empty column gives the full height, so it counts as lowest.
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() > 0x60)
                return y;
        return image.getHeight();
    };
    // Finds the column of 1000 Hz with the pad's own logarithmic mapping and limits; a linear
    // guess would miss the peak.
    const int centreX = juce::roundToInt(QXVVariableBandpassDisplay::XYPad::logValueToX(
        1000.0f, 19.0f, 22050.0f, static_cast<float>(bandpass.getWidth())));
    EXPECT_LT(topOf(centreX), topOf(2));
    EXPECT_LT(topOf(centreX), topOf(bandpass.getWidth() - 3));
}

TEST_F(GraddoShifterView, AnimatingTheDisplaysNeverMakesTheRenderThreadSkipABlock)
{
    auto& v = make();
    auto* engineNode = dynamic_cast<QXVEngineNode*>(&node());
    ASSERT_NE(engineNode, nullptr);
    // Counted from here, so tries that failed during set-up do not matter; the test looks at the
    // difference alone.
    const auto before = engineNode->getFailedLockTries();
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // Plays the audio thread's part while the test thread animates. No ASSERT may stand between
    // here and the join: leaving the test with a joinable std::thread ends the whole program.
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            while (running.load())
            {
                // processBlock writes its output into the same buffer, so it is cleared before
                // each block to keep output from coming back as input.
                buffer.clear();
                midi.clear();
                instance.processor->processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });
    for (int frame = 0; frame < 60; ++frame)
    {
        // The frequency moves in every frame, so the displays keep getting something new to read
        // while blocks are rendered.
        parameter(S::frequency).setValueNotifyingHost(frame / 60.0f);
        v.shifterDisplay->step(true);
        v.filterDisplay->step(true);
        v.filterDisplay->getBandpassDisplay().handleFrame(frame / 60.0);
        (void)snapshotOf(*v.shifterDisplay);
        (void)snapshotOf(*v.filterDisplay);
        runMessageLoopFor(2);
    }
    v.filterDisplay->step(false);
    running.store(false);
    // The thread uses the flag, the counter and the processor by reference, so it has to finish
    // before any of them goes away.
    render.join();
    // Proves that rendering really ran beside the animation; with hardly any blocks, the next
    // check would pass without testing anything.
    EXPECT_GT(blocks.load(), 50);
    EXPECT_EQ(engineNode->getFailedLockTries(), before);
}
