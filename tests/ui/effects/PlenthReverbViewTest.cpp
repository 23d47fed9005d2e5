// The reverb's view on slot A's reverb of a processor prepared at 48 kHz:
// layout and bindings, the predelay's mode rules, bypass, the blend lines,
// the diffusion field and the high shelf with its handle.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVEngineNode.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/TestJobs.h"
#include "ui/effects/QXVEffectPanelPresetBar.h"
#include "ui/effects/QXVPlenthReverbView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
// Slot A's effect type number for the reverb, used both to select the effect and to ask the
// factory for its view.
constexpr int reverbType = 3;

// Returns the name a control is bound to, whichever kind of control it is. A parameter control
// with an empty own id falls through to the tree property, and a component that is neither kind
// gives an empty string, which is what the layout table expects of the displays and the blend
// lines.
juce::String idOf(juce::Component& c)
{
    // Parameter ids are the module's id, an underscore and the name, so the text after the last
    // underscore is the bare name, such as "Attack", whatever the module's number.
    if (auto* p = dynamic_cast<QXVParameterControlBase*>(&c);
        p != nullptr && p->getOwnParameterId().isNotEmpty())
        return p->getOwnParameterId().fromLastOccurrenceOf("_", false, false);
    if (auto* v = dynamic_cast<QXVValueTreeControlBase*>(&c))
        return v->getBoundProperty().toString();
    return {};
}

// Owns the view under test beside the processor that the base fixture supplies. Tests change the
// node through parameters, tree properties or test records and then look at the view; the view can
// be dropped on its own while the node lives on.
class PlenthReverbView : public SlotAEffectTest
{
protected:
    void SetUp() override { useSlotAEffect(reverbType, 48000.0, 64, Prepare::byTheGraph, true); }
    void dropView() override { view.reset(); }

    QXVPlenthReverbNode& node() { return *dynamic_cast<QXVPlenthReverbNode*>(graph().getNode(module)); }

    // The rack's order: factory, node number, bar, meters, connect, size.
    QXVPlenthReverbView& make()
    {
        // Replaces an earlier view, so a reference from a previous call dies here. The returned
        // reference lasts until the view is reset.
        view = makeEffectView<QXVPlenthReverbView>(pi(), reverbType, module, {true, true});
        return *view;
    }

    // Takes the value in the parameter's own units rather than normalised; the row is one of the
    // node's parameter indices.
    void setPlain(int row, float value) { parameter(row).setPlainValueNotifyingHost(value); }

    std::unique_ptr<QXVPlenthReverbView> view;
};

// A record of the diffuser whose arrivals are all 0 (no size), with these settings.
QXVPlenthReverbNode::ViewState flatState(float attack, float decay, float damping)
{
    // With the size at 0 the arrival times vanish, so the bar positions no longer depend on the
    // ratios and the checks can work from attack, decay and damping alone.
    QXVPlenthReverbNode::ViewState s;
    for (auto& stage : s.ratios)
        stage = {2.0f / 19, 3.0f / 19, 5.0f / 19, 7.0f / 19, 11.0f / 19, 13.0f / 19, 17.0f / 19, 1.0f};
    // The factors double from stage to stage and add up to 1: 1 + 2 + 4 + 8 = 15.
    s.stageFactors = {1.0f / 15, 2.0f / 15, 4.0f / 15, 8.0f / 15};
    s.sizeSamples = 0.0f;
    s.referenceSamples = 96000.0f;
    s.attack = attack;
    s.decay = decay;
    s.damping = damping;
    return s;
}
} // namespace

TEST_F(PlenthReverbView, ChildrenSitWhereTheLayoutPutsThemWithTheirBindingsAndTexts)
{
    auto& v = make();
    EXPECT_EQ(v.getEffectName(), "Plenth Reverb");
    // One expected child: where it sits, what it is bound to and its title. Empty binding and
    // title are expectations too, for children that have neither.
    struct Row
    {
        juce::Component* child;
        juce::Rectangle<int> bounds; // an empty size: placed by its top-left corner
        const char* binding;
        const char* title;
    };
    // The two predelay readouts share bounds and title on purpose: only one of them is visible at
    // a time, so a change to one place must be made to both.
    const Row rows[] = {
        {v.predelayTimeReadout.get(), {11, 65, 82, 18}, "PredelayTimeSeconds", "Predelay Time"},
        {v.predelaySyncRateReadout.get(), {11, 65, 82, 18}, "PredelayTimeSyncRate", "Predelay Time"},
        {v.predelaySyncButton.get(), {94, 65, 82, 18}, "PredelaySync", "Predelay Sync"},
        {v.predelayFeedbackReadout.get(), {10, 86, 167, 18}, "PredelayFeedback", "Predelay Feedback"},
        {v.duckAmountReadout.get(), {569, 65, 166, 18}, "DuckAmount", "Ducker Amount"},
        {v.duckTimeReadout.get(), {569, 86, 166, 18}, "DuckTime", "Ducker Time"},
        {v.attackKnob.get(), {203, 298, 0, 0}, "Attack", "Attack"},
        {v.sizeKnob.get(), {300, 275, 0, 0}, "Size", "Size"},
        {v.balanceKnob.get(), {406, 275, 0, 0}, "EarlyLateBalance", "Balance"},
        {v.decayKnob.get(), {511, 275, 0, 0}, "Decay", "Decay"},
        {v.dampingKnob.get(), {630, 298, 0, 0}, "Damping", "Damping"},
        {v.widthReadout.get(), {215, 281, 64, 14}, "Width", "Width"},
        {v.diffusionSendReadout.get(), {642, 281, 64, 14}, "DiffusionSendAmount", "Diffusion Send"},
        {v.inputHighpassKnob.get(), {9, 142, 0, 0}, "Highpass", "Input Highpass"},
        {v.inputLowpassKnob.get(), {89, 142, 0, 0}, "Lowpass", "Input Lowpass"},
        {v.modDepthKnob.get(), {569, 142, 0, 0}, "ModDepth", "Modulation Depth"},
        {v.modRateKnob.get(), {649, 142, 0, 0}, "ModRate", "Modulation Rate"},
        {v.reverbDisplay.get(), {186, 35, 374, 193}, "", ""},
        {v.shelfDisplay.get(), {19, 267, 149, 91}, "", ""},
        {v.shelfFreqReadout.get(), {11, 370, 82, 20}, "HighShelfFreq", "High Shelf Frequency"},
        {v.shelfGainReadout.get(), {94, 370, 83, 20}, "HighShelfGain", "High Shelf Gain"},
        {v.blendLines.get(), {0, 0, 746, 431}, "", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.binding);
        ASSERT_NE(row.child, nullptr);
        // A width of 0 marks a row that fixes only the corner. The attack knob's {203, 298, 0, 0}
        // checks the position (203, 298) and leaves the knob's size open.
        if (row.bounds.getWidth() == 0)
        {
            EXPECT_EQ(row.child->getPosition(), row.bounds.getPosition());
        }
        else
            EXPECT_EQ(row.child->getBounds(), row.bounds);
        EXPECT_EQ(idOf(*row.child), row.binding);
        EXPECT_EQ(titleOf(*row.child), row.title);
    }
    // Knob styles: dark steel for attack and damping, gears, light steel for the four small ones.
    EXPECT_EQ(v.attackKnob->getStyle(), 5);
    EXPECT_EQ(v.dampingKnob->getStyle(), 5);
    for (auto* knob : {v.sizeKnob.get(), v.balanceKnob.get(), v.decayKnob.get()})
        EXPECT_EQ(knob->getStyle(), 3);
    for (auto* knob :
         {v.modDepthKnob.get(), v.modRateKnob.get(), v.inputHighpassKnob.get(), v.inputLowpassKnob.get()})
        EXPECT_EQ(knob->getStyle(), 4);
    // Ranges and resets of the property readouts.
    EXPECT_EQ(v.predelayTimeReadout->getSlider().getMaximum(), 0.5);
    EXPECT_EQ(v.predelaySyncRateReadout->getSlider().getMaximum(), 22.0);
    // Whole steps, because the value is an index into the sync rates and not a time.
    EXPECT_EQ(v.predelaySyncRateReadout->getSlider().getInterval(), 1.0);
    EXPECT_FLOAT_EQ(v.predelayTimeReadout->resetValue, 0.01f);
    EXPECT_FLOAT_EQ(v.duckTimeReadout->resetValue, 0.5f);
    EXPECT_EQ(idOf(v.getMixKnob()), "DryWet");
    // Compares addresses: the lines must watch this node's own parameter object, not just one of
    // the same name.
    EXPECT_EQ(v.blendLines->parameter, &parameter(QXVPlenthReverbNode::earlyLateBalance));
    for (juce::Component* c : {static_cast<juce::Component*>(v.blendLines.get()),
                               static_cast<juce::Component*>(v.reverbDisplay.get())})
    {
        // The call writes both flags through references. Starting them at true makes the check
        // fail if either were left untouched.
        bool self = true, children = true;
        c->getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self || children) << "takes no clicks";
    }
}

// Walks one view through synced and free mode, so each step starts from the state the previous one
// left. The feedback depends on the readout that is shown: rate index 0 or time 0 disables it.
TEST_F(PlenthReverbView, TheSyncSwitchSwapsTheTwoPredelayReadoutsAndTheFeedbackFollowsTheShownValue)
{
    auto& v = make();
    state().setProperty("PredelaySync", false, nullptr);
    state().setProperty("PredelayTimeSeconds", 0.1, nullptr);
    state().setProperty("PredelayTimeSyncRate", 0, nullptr);
    // The properties were written straight to the tree, so this call is needed to bring
    // visibility, button text and enablement into line with them.
    v.updateBypassState();
    EXPECT_TRUE(v.predelayTimeReadout->isVisible());
    EXPECT_FALSE(v.predelaySyncRateReadout->isVisible());
    EXPECT_EQ(v.predelaySyncButton->getButtonText(), "Off");
    EXPECT_TRUE(v.predelayFeedbackReadout->isEnabled());

    v.predelaySyncButton->triggerClick();
    // triggerClick only posts the click; the message loop has to run before its effect can be
    // seen.
    runMessageLoopFor(10);
    EXPECT_TRUE(state()["PredelaySync"]);
    EXPECT_TRUE(v.predelaySyncRateReadout->isVisible() && v.predelaySyncRateReadout->isEnabled());
    // The hidden readout must be disabled as well, not merely invisible.
    EXPECT_FALSE(v.predelayTimeReadout->isVisible() || v.predelayTimeReadout->isEnabled());
    EXPECT_EQ(v.predelaySyncButton->getButtonText(), "On");
    EXPECT_FALSE(v.predelayFeedbackReadout->isEnabled()) << "rate 0 is no predelay";

    // Takes the rate from index 0 to 1 with no click in between, so the feedback can only come
    // back because the reset itself re-evaluates.
    v.predelaySyncRateReadout->resetToDefault(true);
    EXPECT_EQ(static_cast<int>(state()["PredelayTimeSyncRate"]), 1);
    EXPECT_TRUE(v.predelayFeedbackReadout->isEnabled()) << "the reset re-evaluates";

    v.predelaySyncButton->triggerClick();
    runMessageLoopFor(10);
    EXPECT_TRUE(v.predelayTimeReadout->isVisible());
    EXPECT_EQ(v.predelaySyncButton->getButtonText(), "Off");

    // Free mode: a time of 0 disables the feedback at the next re-evaluation only.
    state().setProperty("PredelayTimeSeconds", 0.0, nullptr);
    EXPECT_TRUE(v.predelayFeedbackReadout->isEnabled()) << "a drag or typed value does not re-evaluate";
    // The time is 0 by now, and this explicit re-evaluation is what lets the feedback notice it.
    v.updateBypassState();
    EXPECT_FALSE(v.predelayFeedbackReadout->isEnabled());
    state().setProperty("PredelayTimeSeconds", 0.2, nullptr);
    EXPECT_FALSE(v.predelayFeedbackReadout->isEnabled()) << "kept until the next click, reset or load";
    // Sync is off and the time is 0.2, so the re-evaluation that the load message brings about
    // must enable the feedback. The message arrives through the loop run on the next line.
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_TRUE(v.predelayFeedbackReadout->isEnabled());
}

// Covers the sub-preset message, where the preset message is covered by the test above. The
// property is flipped without the button, as a load does it.
TEST_F(PlenthReverbView, ALoadThatFlipsTheSyncSwapsTheReadoutsWithoutAClick)
{
    auto& v = make();
    state().setProperty("PredelaySync", false, nullptr);
    v.updateBypassState();
    // The free-time readout has to be showing first, or finding the other one afterwards would
    // prove nothing.
    ASSERT_TRUE(v.predelayTimeReadout->isVisible());
    state().setProperty("PredelaySync", true, nullptr);
    pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_TRUE(v.predelaySyncRateReadout->isVisible());
    EXPECT_FALSE(v.predelayTimeReadout->isVisible());
    EXPECT_EQ(v.predelaySyncButton->getButtonText(), "On");
}

TEST_F(PlenthReverbView, BypassedEveryChildButTheBackplateIsDisabledAndThePredelayStaysAsItWas)
{
    auto& v = make();
    state().setProperty("PredelaySync", true, nullptr);
    v.updateBypassState();
    // Setting the flag changes no child by itself; the update on the next line applies it.
    v.bypassed = true;
    v.updateBypassState();
    // A single comparison serves both cases: it expects true for the backplate and false for its
    // siblings. In JUCE a child counts as enabled only if its parents are, so bypass cannot be
    // done by disabling the whole view.
    for (auto* child : v.getChildren())
        EXPECT_EQ(child->isEnabled(), child == &v.getBackplate()) << child->getName();
    EXPECT_FALSE(v.getSubPresetBar()->isEnabled());
    EXPECT_FALSE(v.getMixKnob().isEnabled());
    EXPECT_TRUE(v.predelaySyncRateReadout->isVisible());
    EXPECT_FALSE(v.predelayTimeReadout->isVisible());
    // Leaving bypass must not enable everything: the hidden free-time readout has to stay disabled
    // while sync is on.
    v.bypassed = false;
    v.updateBypassState();
    EXPECT_TRUE(v.predelaySyncRateReadout->isEnabled());
    EXPECT_FALSE(v.predelayTimeReadout->isEnabled());
}

TEST_F(PlenthReverbView, TheBlendLinesLightTheEarlyOrLateSideByTheBalance)
{
    auto& v = make();
    auto& lines = *v.blendLines;
    // How far a pixel is from the unlit blue (0x5a) towards the lit one (0xff).
    const auto litness = [](juce::Colour c) { return (c.getBlue() - 0x5a) / float(0xff - 0x5a); };
    struct Case
    {
        float balance;
        bool earlyFar, lateFar, earlyKnob, lateKnob; // lit at the far and knob ends
    };
    // At 0 the early side is lit along its whole run and at 1 the late side is. At 0.5 both are
    // lit at the knob end and dark at the far end, which tells a partial fill from a plain on and
    // off.
    for (const auto& c : {Case{0.0f, true, false, true, false}, Case{1.0f, false, true, false, true},
                          Case{0.5f, false, false, true, true}})
    {
        SCOPED_TRACE(c.balance);
        setPlain(QXVPlenthReverbNode::earlyLateBalance, c.balance);
        // The frame callback is called by hand, so the new balance is taken up without waiting for
        // a real screen refresh.
        lines.vBlankCallback(0.0);
        const auto image = snapshotOf(lines);
        // The horizontal runs at y 250.5: far ends at x 334 and 586, knob ends at x 394 and 526.
        const auto check = [&](int x, bool lit)
        {
            const auto pixel = image.getPixelAt(x, 250);
            // The line must be nearly opaque here, otherwise the blue value would say nothing
            // about its colour. Pixel row 250 has its centre at 250.5, on the run.
            EXPECT_GT(pixel.getAlpha(), 0xf0) << x;
            if (lit)
            {
                // The blue values span 90 to 255, so above 0.6 means more than 189 and below 0.4
                // means less than 156. Values in between satisfy neither check.
                EXPECT_GT(litness(pixel), 0.6f) << x;
            }
            else
                EXPECT_LT(litness(pixel), 0.4f) << x;
        };
        check(334, c.earlyFar);
        check(586, c.lateFar);
        check(394, c.earlyKnob);
        check(526, c.lateKnob);
    }
    // A new value repaints once; the same value again does not.
    auto* counter = new RepaintCounter; // the lines own it
    lines.setCachedComponentImage(counter);
    // Installing a cached image triggers a repaint of its own, so the count is taken relative to
    // this baseline.
    const int installed = counter->repaints;
    setPlain(QXVPlenthReverbNode::earlyLateBalance, 0.25f);
    lines.vBlankCallback(1.0);
    lines.vBlankCallback(2.0);
    EXPECT_EQ(counter->repaints - installed, 1);
    // Clearing the cached image deletes the counter, so it must not be read after this line.
    lines.setCachedComponentImage(nullptr);
    EXPECT_FLOAT_EQ(lines.getShownValue(), 0.25f);
}

// Publishes hand-made records and compares the resulting geometry with its formulas: sixteen bars
// in four rows of four, alternately above and below the centre line, each with a tail.
TEST_F(PlenthReverbView, TheDiffusionBarsFollowAttackArrivalDecayAndDamping)
{
    auto& v = make();
    auto& display = *v.reverbDisplay;
    // The component is 374 by 193 and the area is inset by 12 on each side: 374 - 24 = 350 and 193
    // - 24 = 169. Half of 169 gives the 84.5 used below.
    EXPECT_EQ(display.getArea(), juce::Rectangle<int>(12, 12, 350, 169));
    // The snapshot is taken only to make the display paint the new record; its image is thrown
    // away. The elements are returned by value, so an earlier result survives the next call.
    const auto drawn = [&](const QXVPlenthReverbNode::ViewState& s)
    {
        node().publishViewStateForTesting(s);
        (void)snapshotOf(display);
        return display.getElements();
    };
    const float half = 84.5f;
    // Bar heights within a row at attack 0, as fractions of the half height.
    const float base[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (const float attack : {0.0f, 1.0f, -1.0f})
    {
        SCOPED_TRACE(attack);
        const auto elements = drawn(flatState(attack, 0.0f, 0.0f));
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i)
            {
                // Elements are stored row by row, so index 15 is row 3, bar 3.
                const auto& e = elements[static_cast<size_t>(k * 4 + i)];
                EXPECT_EQ(e.upward, i % 2 == 0);
                EXPECT_FLOAT_EQ(e.upward ? e.bar.getBottom() : e.bar.getY(), 12.0f + half)
                    << "from the centre line";
                // Attack 1 shrinks row 0 to 30 %, attack -1 row 3; the other end row keeps its heights.
                const bool shrunk = (attack > 0.0f && k == 0) || (attack < 0.0f && k == 3);
                const bool kept = attack == 0.0f || (attack > 0.0f && k == 3) || (attack < 0.0f && k == 0);
                // At attack 1 or -1 the two middle rows are skipped, since only the end rows have
                // a fixed expectation. With attack 1, bar 0 of row 0 is 84.5 * 0.3 = 25.35 high
                // and bar 0 of row 3 stays at 84.5.
                if (shrunk || kept)
                {
                    EXPECT_NEAR(e.bar.getHeight(), half * base[i] * (shrunk ? 0.3f : 1.0f), 1e-3f)
                        << "row " << k << " line " << 2 * i;
                }
            }
    }
    // Arrival 0: the bar at x 12; the tail ends at 12 + 350 sqrt(T / 0.75).
    auto e = drawn(flatState(0.0f, 0.0f, 0.0f))[0];
    EXPECT_FLOAT_EQ(e.bar.getX(), 12.0f);
    EXPECT_NEAR(e.tail.getBounds().getRight(), 12.0f + 350.0f * std::sqrt(0.1f / 0.75f), 0.01f);
    // T is 0.1 at decay 0: sqrt(0.1 / 0.75) is about 0.365, times 350 is 127.8, plus 12 is 139.8.
    // The literal guards against an error in the formula above.
    EXPECT_NEAR(e.tail.getBounds().getRight(), 139.8f, 0.05f);
    e = drawn(flatState(0.0f, 1.0f, 0.0f))[0];
    // T is 2 at decay 1, which puts the end near 583.5, far beyond the area's right edge at 362.
    // The tail's path is therefore expected to run on rather than be cut at the edge.
    EXPECT_NEAR(e.tail.getBounds().getRight(), 12.0f + 350.0f * std::sqrt(2.0f / 0.75f), 0.01f);

    // Damping 0 is a straight diagonal, damping 1 bows it to the corner on the centre line.
    const float yc = 12.0f + half;
    for (const float damping : {0.0f, 1.0f})
    {
        e = drawn(flatState(0.0f, 0.5f, damping))[0];
        const auto b = e.tail.getBounds();
        // A point just inside the straight diagonal, at a quarter of the tail's length.
        const juce::Point<float> probe(b.getX() + 0.25f * b.getWidth(), yc - 0.7f * b.getHeight());
        // A quarter of the way along, the straight edge still stands at 0.75 of the height, so a
        // point at 0.7 lies inside. The bowed edge has already dropped below it.
        EXPECT_EQ(e.tail.contains(probe), damping == 0.0f) << damping;
    }
    // Bar colours: 0xa68bfa at position 0 towards 0xe69eff at 0.6 and beyond, alpha 0xe6.
    const auto elements = drawn(flatState(0.0f, 0.5f, 0.5f));
    EXPECT_EQ(elements[0].barColour.getAlpha(), 0xe6);
    // The alpha is removed so that only the colour is compared; the row lies past 0.6, where the
    // blend has reached its end.
    EXPECT_EQ(elements[15].barColour.withAlpha(1.0f), juce::Colour(0xffe69effu))
        << "row 3 line 6: 28/32 > 0.6";
    const auto image = snapshotOf(display);
    EXPECT_GT(image.getPixelAt(12, static_cast<int>(yc) - 10).getAlpha(), 0xd0) << "the first bar is drawn";
}

// The return value of step says whether a repaint was due, and its argument says whether the
// display is showing, so frames can be counted without a screen.
TEST_F(PlenthReverbView, TheDiffusionDisplayRepaintsOnlyForNewRecordsAndEveryFrameWhileModulated)
{
    auto& v = make();
    auto& display = *v.reverbDisplay;
    setPlain(QXVPlenthReverbNode::modDepth, 0.0f);
    renderBlocks(200); // past the diffuser's settling
    // Takes in the settled record first, so that the count below starts with nothing outstanding.
    display.step(true);
    int repaints = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        // The node goes on rendering between the frames, so a display that repainted merely
        // because blocks had passed would be caught.
        renderBlocks(12);
        repaints += display.step(true) ? 1 : 0;
    }
    EXPECT_EQ(repaints, 0) << "depth 0, nothing changing";

    setPlain(QXVPlenthReverbNode::size, 0.8f);
    renderBlocks(2);
    EXPECT_TRUE(display.step(true)) << "a changed setting is drawn";

    setPlain(QXVPlenthReverbNode::modDepth, 0.5f);
    renderBlocks(200);
    repaints = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        renderBlocks(12);
        repaints += display.step(true) ? 1 : 0;
    }
    EXPECT_EQ(repaints, 60) << "modulated: every frame";
    // A fresh block of modulated sound gives the display something to draw, so the false below
    // comes from being hidden.
    renderBlocks(1);
    EXPECT_FALSE(display.step(false)) << "hidden: nothing";
}

// Guards the bookkeeping of step: the publication number it remembers must belong to the record it
// copied, not to the one that made it decide to repaint.
TEST_F(PlenthReverbView, ARecordPublishedBetweenTheChangeTestAndTheCopyIsTheOneDrawn)
{
    auto& v = make();
    auto& display = *v.reverbDisplay;
    renderBlocks(4);
    display.step(true);
    auto late = flatState(0.0f, 0.25f, 0.0f);
    // A size found nowhere else in the test, used to recognise which record was copied.
    late.sizeSamples = 1234.0f;
    node().publishViewStateForTesting(flatState(0.0f, 0.5f, 0.0f));
    // The hook runs inside step, after the newer record has been noticed and before it is copied,
    // which reproduces on one thread what a render thread could do in between.
    display.betweenTestAndCopyForTesting = [&] { node().publishViewStateForTesting(late); };
    EXPECT_TRUE(display.step(true));
    // Left in place, the hook would publish again in any later step that copies, and it refers to
    // locals of this test.
    display.betweenTestAndCopyForTesting = nullptr;
    EXPECT_FLOAT_EQ(display.getShownState().sizeSamples, 1234.0f);
    // Had step kept the number seen by its test, it would be one publication behind, and the next
    // step would draw the same record again.
    EXPECT_EQ(display.getDrawnPublication(), node().getViewSnapshot().getPublicationNumber());
    EXPECT_FALSE(display.step(true)) << "nothing newer";
}

TEST_F(PlenthReverbView, TheShelfHandleFollowsTheParametersAndADragIsOneGesturePerParameter)
{
    auto& v = make();
    auto& shelf = *v.shelfDisplay;
    auto& frequency = parameter(QXVPlenthReverbNode::highShelfFreq);
    auto& gain = parameter(QXVPlenthReverbNode::highShelfGain);
    ASSERT_EQ(shelf.getFrequencyParameter(), &frequency);
    const auto& fRange = frequency.getActiveRange();
    const auto& gRange = gain.getActiveRange();
    const int w = shelf.getWidth(), h = shelf.getHeight();
    ASSERT_EQ(w, 149);
    for (const float f : {fRange.start, 1000.0f, 5000.0f, fRange.end})
        for (const float g : {gRange.start, -12.0f, 0.0f, gRange.end})
        {
            frequency.setPlainValueNotifyingHost(f);
            gain.setPlainValueNotifyingHost(g);
            runMessageLoopFor(5);
            // Reads the values back, so the expected position follows what the parameter actually
            // holds after any limiting or snapping.
            const float fp = frequency.getPlainValue(), gp = gain.getPlainValue();
            // Maps 2.5 Hz to 0 and 22000 Hz to w, since log10(100) / 2 = 1. For 1000 Hz the
            // fraction is 0.0453, the logarithm of 5.49 is 0.74, half of it times 149 gives 55.
            const int x = juce::roundToInt(w * 0.5f * std::log10(1.0f + 99.0f * (fp - 2.5f) / 21997.5f));
            // The scale covers 48 dB from +6 at the top to -42 at the bottom. With h = 91, 0 dB
            // gives 91 - 79.625 = 11.375, cut to 11. The x coordinate is rounded but y is
            // truncated, which matters for an exact comparison.
            const int y = static_cast<int>(h - h * (gp + 42.0f) / 48.0f);
            EXPECT_EQ(shelf.getHandle().getBounds().getCentre(), juce::Point<int>(x, y))
                << fp << " Hz " << gp << " dB";
        }
    EXPECT_EQ(shelf.gainToY(-42.0f), h) << "-42 dB on the bottom edge";
    EXPECT_EQ(shelf.gainToY(6.0f), 0) << "+6 dB on the top edge";
    EXPECT_EQ(shelf.frequencyToX(2.5f), 0);
    EXPECT_EQ(shelf.frequencyToX(22000.0f), w);

    // A 40-event drag up and to the right, beyond both edges.
    RecordingProcessorListener host(*instance.processor);
    auto& handle = shelf.getHandle();
    // The last drag position is 400 to the right of and 160 above the press, more than the 149 by
    // 91 of the display, so both parameters are driven to their limits.
    handle.mouseDown(eventAt(handle, {10.0f, 10.0f}, leftButton));
    for (int i = 1; i <= 40; ++i)
        handle.mouseDrag(eventAt(handle, {10.0f + 10.0f * i, 10.0f - 4.0f * i}, leftButton));
    handle.mouseUp(eventAt(handle, {410.0f, -150.0f}));
    // The listener was created after the loop over the grid, so it holds no events from those
    // direct settings.
    int begins = 0, ends = 0;
    for (const auto& event : host.events)
    {
        begins += event.startsWith("begin") ? 1 : 0;
        ends += event.startsWith("end") ? 1 : 0;
    }
    // One gesture for frequency and one for gain, however many drag events there were; a host
    // would otherwise record a string of separate edits.
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(host.events.front().startsWith("begin") && host.events.back().startsWith("end"));
    // The limit is whichever comes first, the end of the parameter's range or the end of the
    // display's scale.
    EXPECT_FLOAT_EQ(frequency.getPlainValue(), std::min(fRange.end, 22000.0f));
    EXPECT_FLOAT_EQ(gain.getPlainValue(), std::min(gRange.end, 6.0f));
    EXPECT_EQ(handle.getBounds().getCentre(), juce::Point<int>(w, 0)) << "the centre held on the corner";
}

TEST_F(PlenthReverbView, TheShelfCurveIsDrawnFromThePublishedDesignAndTheViewGoesCleanlyMidDrag)
{
    auto& v = make();
    setPlain(QXVPlenthReverbNode::highShelfGain, -24.0f);
    setPlain(QXVPlenthReverbNode::highShelfFreq, 2000.0f);
    // The curve comes from the design the node publishes, so blocks must be rendered before the
    // new gain and frequency can show.
    renderBlocks(8);
    auto& shelf = *v.shelfDisplay;
    const auto image = snapshotOf(shelf);
    // Low frequencies pass at 0 dB (y = 42/48 of the height), the top is cut towards -24 dB.
    const auto& path = shelf.getResponsePath();
    ASSERT_FALSE(path.isEmpty());
    const int h = shelf.getHeight();
    // Finds the topmost clearly visible pixel in a column. A column without any gives -1, which
    // fails both checks below.
    const auto strokeAt = [&](int x)
    {
        for (int y = 0; y < h; ++y)
            if (juce::Colour(image.getPixelAt(x, y)).getAlpha() > 0x60)
                return y;
        return -1;
    };
    // 0 dB lies 6 of the 48 dB below the top edge: 91 * 6 / 48 is 11 in whole pixels.
    EXPECT_NEAR(strokeAt(12), h * 6 / 48, 2) << "0 dB at 10 Hz";
    // Row 45 is 24 dB below the top, which is -18 dB, so the curve must be most of the way down to
    // its -24 dB shelf.
    EXPECT_GT(strokeAt(140), h * 24 / 48) << "well below 0 dB towards 20 kHz";

    // A node that released its resources: nothing at all.
    node().releaseResources();
    ASSERT_FALSE(node().prepared.load());
    // The shelf was painted with a curve just above, so an empty image now shows that a released
    // node stops the drawing even though a design had been published.
    EXPECT_TRUE(paintedBounds(snapshotOf(shelf)).isEmpty());
    EXPECT_TRUE(paintedBounds(snapshotOf(*v.reverbDisplay)).isEmpty());

    // The view deleted while the handle is held: both gestures end, nothing is left listening.
    RecordingProcessorListener host(*instance.processor);
    auto& handle = shelf.getHandle();
    handle.mouseDown(eventAt(handle, {10.0f, 10.0f}, leftButton));
    handle.mouseDrag(eventAt(handle, {30.0f, 10.0f}, leftButton));
    // Counted while the view lives: a value above 0 proves that the view did register, which gives
    // the 0 after its deletion a meaning.
    const int listenersBefore = parameter(QXVPlenthReverbNode::highShelfFreq).getNumListeners();
    EXPECT_GT(listenersBefore, 0);
    // No mouseUp was sent, so it falls to the destruction of the view to close both open gestures.
    view.reset();
    int begins = 0, ends = 0;
    for (const auto& event : host.events)
    {
        begins += event.startsWith("begin") ? 1 : 0;
        ends += event.startsWith("end") ? 1 : 0;
    }
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(parameter(QXVPlenthReverbNode::highShelfFreq).getNumListeners(), 0);
}

// The display must read the node's published data without taking the lock the render thread needs.
// A real render thread runs flat out while the test steps and paints, and the node's count of
// failed lock attempts must not move.
TEST_F(PlenthReverbView, AnimatingTheDisplaysNeverMakesTheRenderThreadSkipABlock)
{
    auto& v = make();
    setPlain(QXVPlenthReverbNode::modDepth, 0.6f);
    auto* engineNode = dynamic_cast<QXVEngineNode*>(&node());
    ASSERT_NE(engineNode, nullptr);
    const auto before = engineNode->getFailedLockTries();
    // Both values are shared between the two threads, hence atomic: one stops the loop, the other
    // reports its progress.
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread render(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            // A held note keeps the reverb fed, so that it never comes to its
            // rest (which ends its publications) however fast the blocks go.
            bool first = true;
            while (running.load())
            {
                // Processing writes its output into the same buffer, so it is emptied before each
                // block.
                buffer.clear();
                midi.clear();
                // True for the first block only, so a single note-on is sent, and no note-off ever
                // follows.
                if (std::exchange(first, false))
                    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
                instance.processor->processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });
    int repaints = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Each frame finds a block rendered since the last (a loaded machine
        // renders fewer between frames): the display has news to show.
        const int rendered = blocks.load();
        // Only an EXPECT will do while the thread runs: an ASSERT would leave the function with
        // the thread still joinable, and its destructor would then end the program.
        EXPECT_TRUE(tessaly::test::waitFor([&] { return blocks.load() > rendered; }, 20000));
        repaints += v.reverbDisplay->step(true) ? 1 : 0;
        v.shelfDisplay->vBlankCallback(frame / 60.0);
        (void)snapshotOf(*v.reverbDisplay);
        (void)snapshotOf(*v.shelfDisplay);
        runMessageLoopFor(2);
    }
    running.store(false);
    // The thread uses locals of this function by reference, so it must have finished before they
    // go, and joining also makes the counts below final.
    render.join();
    EXPECT_GT(blocks.load(), 50);
    // Together with the block count this makes sure both sides really worked; without it, a
    // display that never drew would pass the lock check.
    EXPECT_GT(repaints, 10);
    EXPECT_EQ(engineNode->getFailedLockTries(), before);
}
