/*
 * Exercises the ADSR editor from the mouse down to the rendered sound, on an envelope node inside
 * a processor driven by a simulated 48 kHz host. Mouse events are built by hand and passed
 * straight to the components, and their effect is read back from parameters, node state, recorded
 * host notifications and snapshots. Parameter changes reach an open editor at once, whereas a
 * property written directly into the node state shows after refreshFromState() or updateLayout().
 * Frames do not run by themselves either: tests call vBlankCallback() with times of their own
 * choosing.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "dsp/modulators/QXVADSR.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVADSRNode.h"
#include "parameters/QXVSyncRates.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/TestProcessor.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVADSRControl.h"
#include "ui/modulation/QXVDisplayFillGradient.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVDropdownStyles.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <cstdlib>

using namespace tessaly::test::ui;
using tessaly::test::HostSimulator;
using tessaly::test::runMessageLoopFor;

namespace
{
constexpr int ampModule = 7;
constexpr int slotEnvelopeModule = 8;
const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};

// Both p and down are in the space of c itself, and c is also the event's original component. No
// real mouse is involved, so the handlers run synchronously within the call.
juce::MouseEvent eventAt(juce::Component& c, juce::Point<float> p, juce::Point<float> down, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, leftButton, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &c, &c, now, down, now, clicks, false);
}

// Presses a point or handle at its centre, drags it so that its centre
// passes every position (in the control's space), and releases it unless asked not to.
void dragTo(juce::Component& c, std::initializer_list<juce::Point<float>> positions, bool release = true)
{
    // Integer halves, so for an odd size the grip lies half a pixel before the true centre.
    // Expected values elsewhere depend on this offset.
    const juce::Point<float> grip(static_cast<float>(c.getWidth() / 2),
                                  static_cast<float>(c.getHeight() / 2));
    c.mouseDown(eventAt(c, grip, grip));
    for (auto q : positions)
    {
        // The component moves while it is dragged, so its position is read again for each step.
        // Converting all the targets beforehand would make every step after the first wrong.
        const auto local = q - c.getPosition().toFloat();
        c.mouseDrag(eventAt(c, local, grip));
    }
    // Leaving out the release keeps the parameter gesture open, which the test of an editor closed
    // in mid-drag needs.
    if (release)
        c.mouseUp(eventAt(c, grip, grip));
}

// Integer centre, x + w / 2 rounded down, so it can differ by half a pixel from the float centre
// that the control computes with.
juce::Point<int> centre(const juce::Component& c)
{
    return c.getBounds().getCentre();
}

class EnvelopeEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostSimulator>(*instance.processor, 48000.0, 512);
        host->prepare();
    }
    void TearDown() override
    {
        // The container goes before the host, and both go before the processor in instance, to
        // which they refer.
        container.reset();
        host.reset();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVADSRNode& node(int module)
    {
        // The cast is dereferenced at once, so module must be the number of an envelope node.
        return *dynamic_cast<QXVADSRNode*>(pi()->getAudioGraphManager()->getNode(module));
    }
    QXVParameter& parameter(int module, int index)
    {
        // index is one of the QXVADSRControl constants such as attack or decayCurve, which follow
        // the order of the handler's parameter list.
        return *node(module).parameterHandler->parameters[static_cast<size_t>(index)];
    }
    juce::ValueTree state(int module) { return node(module).nodeState; }

    // The container bound to a module at its 998 x 142, the envelope set first.
    QXVADSRControl& open(int module, std::initializer_list<std::pair<int, float>> values = {},
                         bool autoScale = false, double viewSeconds = 2.0)
    {
        auto tree = state(module);
        tree.setProperty("AutoTimeScalingActive", autoScale, nullptr);
        tree.setProperty("TimeScalingSec", viewSeconds, nullptr);
        for (const auto& [index, value] : values)
            parameter(module, index).setPlainValueNotifyingHost(value);
        container = std::make_unique<QXVADSRContainer>(pi());
        container->setBounds(0, 0, 998, 142);
        container->setVisible(true);
        container->bindToModule(module);
        return container->getControl();
    }
    void setTimes(int module, float a, float h, float d, float s, float r)
    {
        parameter(module, QXVADSRControl::attack).setPlainValueNotifyingHost(a);
        parameter(module, QXVADSRControl::hold).setPlainValueNotifyingHost(h);
        parameter(module, QXVADSRControl::decay).setPlainValueNotifyingHost(d);
        parameter(module, QXVADSRControl::sustain).setPlainValueNotifyingHost(s);
        parameter(module, QXVADSRControl::release).setPlainValueNotifyingHost(r);
    }

    Instance instance;
    std::unique_ptr<HostSimulator> host;
    std::unique_ptr<QXVADSRContainer> container;
};
} // namespace

TEST_F(EnvelopeEditorTest, PointsSitWhereTheTimesAndTheViewPutThem)
{
    // In a 2 second view the 450 pixels of the plot give 225 per second, so each half second is
    // 112.5 pixels wide. The attack ends at 6 + 112.5 = 118.5, the decay at 231 and the release at
    // 343.5. Sustain 0.5 lies halfway down the 128 pixel height, at 6 + 64 = 70.
    setTimes(ampModule, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f);
    auto& control = open(ampModule);
    ASSERT_EQ(control.getBounds(), juce::Rectangle<int>(436, 1, 462, 140));
    EXPECT_EQ(control.getPlotArea(), juce::Rectangle<int>(6, 6, 450, 128));
    EXPECT_FLOAT_EQ(control.getViewSeconds(), 2.0f);
    EXPECT_EQ(centre(control.getStartPoint()), juce::Point<int>(6, 134));
    EXPECT_EQ(centre(control.getAttackPoint()), juce::Point<int>(119, 6));
    EXPECT_EQ(centre(control.getDecayPoint()), juce::Point<int>(231, 70));
    EXPECT_EQ(centre(control.getReleasePoint()), juce::Point<int>(344, 134));
    // With no hold the hold point lies under the attack point, which takes the press.
    EXPECT_EQ(centre(control.getHoldPoint()), centre(control.getAttackPoint()));
    EXPECT_EQ(control.getComponentAt(119, 6), &control.getAttackPoint());

    // Loop mode draws the decay to the floor whatever the sustain holds.
    parameter(ampModule, QXVADSRControl::sustain).setPlainValueNotifyingHost(1.0f);
    // First the sustain of 1 puts the decay point on the top row, so that its jump to the floor at
    // 134 can come from the mode alone.
    EXPECT_EQ(centre(control.getDecayPoint()).y, 6);
    state(ampModule).setProperty("EnvelopeMode", 2, nullptr);
    container->refreshFromState();
    EXPECT_EQ(centre(control.getDecayPoint()).y, 134);

    // The curve handles span the whole height over the middle of their segments.
    const int h = control.getHeight();
    // Four times the control's height, so 560 pixels: the handle still covers its segment when its
    // centre has been dragged to either end of its travel.
    EXPECT_EQ(control.getAttackCurveHandle().getHeight(), 4 * h);
    // From the left edge to the attack point's float centre (x + w / 2 = 119.5, ties to even).
    EXPECT_EQ(control.getAttackCurveHandle().getWidth(), 120);
    EXPECT_EQ(centre(control.getAttackCurveHandle()).y, juce::roundToInt(0.5 * h));
}

TEST_F(EnvelopeEditorTest, TheTimeGridLabelsItsStepsAndItsLengthIsNeverZero)
{
    // 2 s: step 0.5 s, labels at whole steps, plain lines between.
    EXPECT_FLOAT_EQ(QXVADSRControl::gridStep(2.0f), 0.5f);
    std::vector<float> plain, labelled;
    // Besides the labelled steps there are unlabelled lines halfway between them, one at zero and
    // one half a step past the view's end, here 2.25.
    for (const auto& line : QXVADSRControl::gridLines(2.0f))
        (line.labelled ? labelled : plain).push_back(line.seconds);
    EXPECT_EQ(plain, (std::vector<float>{0.0f, 0.25f, 0.75f, 1.25f, 1.75f, 2.25f}));
    EXPECT_EQ(labelled, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    // Labels below one second are in milliseconds; from there on they are in seconds, with a
    // decimal only where one is needed.
    const std::pair<float, const char*> labels[] = {{0.5f, "500 ms"}, {1.0f, "1 s"},   {1.5f, "1.5 s"},
                                                    {2.0f, "2 s"},    {12.0f, "12 s"}, {32.0f, "32 s"},
                                                    {64.0f, "64 s"},  {96.0f, "96 s"}, {128.0f, "128 s"}};
    for (const auto& [seconds, text] : labels)
        EXPECT_EQ(QXVADSRControl::gridLabel(seconds), text) << seconds;
    EXPECT_FLOAT_EQ(QXVADSRControl::gridStep(140.0f), 32.0f);

    // Stored view lengths that would divide by zero give the shortest view.
    setTimes(ampModule, 0.001f, 0.0f, 0.001f, 0.5f, 0.001f);
    auto& control = open(ampModule);
    // Zero would divide by zero, a negative length would mirror the plot, and NaN passes ordinary
    // range comparisons unnoticed. All three must end at the minimum length.
    for (const double bad : {0.0, -3.0, std::nan("")})
    {
        state(ampModule).setProperty("TimeScalingSec", bad, nullptr);
        control.updateLayout();
        EXPECT_FLOAT_EQ(control.getViewSeconds(), QXVADSRControl::minimumViewSeconds) << bad;
        // The x position is seconds divided by view length, so a bounded value shows that no
        // infinity or NaN reached the conversion to integer pixels.
        EXPECT_LT(std::abs(centre(control.getReleasePoint()).x), 100000) << bad;
    }
    // The attack's mapping alone switches the control to sync mode. Rate number 0 is the lowest
    // one, and its length must still be above zero because it too serves as the divisor.
    state(ampModule).setProperty("AttackTessalyMapping", 1, nullptr);
    state(ampModule).setProperty("TimeScalingSynced", 0, nullptr);
    container->refreshFromState();
    ASSERT_TRUE(control.isSyncMode());
    EXPECT_FLOAT_EQ(control.getViewSeconds(), static_cast<float>(syncRateToSeconds(1.0, 0, 120.0)));
    EXPECT_GT(control.getViewSeconds(), 0.0f);
}

TEST_F(EnvelopeEditorTest, AutoTimeScalingFollowsTheEnvelopeInSecondsAndInRates)
{
    setTimes(ampModule, 0.1f, 0.0f, 0.1f, 0.5f, 0.1f);
    open(ampModule, {}, false);
    int notifications = 0;
    struct Counter : juce::ValueTree::Listener
    {
        int& count;
        explicit Counter(int& c) : count(c) {}
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id) override
        {
            // The tree reports each property that changes, so the others are filtered out here.
            if (id == juce::Identifier("TimeScalingSec"))
                ++count;
        }
    } counter(notifications);
    // JUCE registers a listener with this ValueTree object and not with the shared data, so the
    // same variable has to stay alive and be used for the removal.
    auto tree = state(ampModule);
    tree.addListener(&counter);
    tree.setProperty("AutoTimeScalingActive", true, nullptr);
    container->refreshFromState();
    // Two frames, yet one notification below: once the length fits, a further frame must not write
    // it again. The value is 3 * 0.1 plus a margin of 0.001.
    container->getControl().vBlankCallback(0.0);
    container->getControl().vBlankCallback(1.0);
    EXPECT_NEAR(static_cast<double>(tree.getProperty("TimeScalingSec")), 0.301, 1e-6);
    EXPECT_EQ(notifications, 1);
    EXPECT_NEAR(container->getControl().getViewSeconds(), 0.301f, 1e-6f);
    tree.removeListener(&counter);

    // Synced: the smallest rate whose length reaches the total.
    tree.setProperty("AttackTessalyMapping", 1, nullptr);
    for (int i : {QXVADSRControl::attack, QXVADSRControl::decay, QXVADSRControl::release})
        parameter(ampModule, i).setPlainValueNotifyingHost(9.0f); // 0.09375 s each at 120 BPM
    container->refreshFromState();
    // The three rates of 0.09375 s and the margin add up to 0.28225 s; the hold is still zero.
    const double total = 3 * 0.09375 + 0.001;
    const int n = static_cast<int>(tree.getProperty("TimeScalingSynced"));
    EXPECT_GE(QXVADSRControl::rateSeconds(n, 120.0), total);
    // The rate below is too short, which together with the line above proves that n is the
    // smallest one that fits.
    EXPECT_LT(QXVADSRControl::rateSeconds(n - 1, 120.0), total);
}

TEST_F(EnvelopeEditorTest, NearestRatePrefersTheNearerAndOnATieTheLonger)
{
    const double r8 = QXVADSRControl::rateSeconds(8, 120.0), r9 = QXVADSRControl::rateSeconds(9, 120.0);
    const double r1 = QXVADSRControl::rateSeconds(1, 120.0);
    ASSERT_LT(r8, r9);
    const struct
    {
        // The cases cover an exact hit, both sides of a midpoint, the midpoint itself, and the two
        // ends of the table. Below half of rate 1 the answer is 0, and a huge length stops at 30.
        // For 0.1 s, rate 9 with 0.09375 s is the nearest.
        double seconds;
        int expected;
    } cases[] = {{r9, 9},
                 {r8 + (r9 - r8) * 0.3, 8},
                 {r8 + (r9 - r8) * 0.7, 9},
                 {(r8 + r9) * 0.5, 9},
                 {r1 * 0.4, 0},
                 {r1 * 0.6, 1},
                 {1.0e6, 30},
                 {0.1, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(QXVADSRControl::nearestRateNumber(c.seconds, 120.0), c.expected) << c.seconds;
}

TEST_F(EnvelopeEditorTest, DraggingPointsWritesTimesAndSustainInsideOneGesturePerParameter)
{
    setTimes(ampModule, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f);
    auto& control = open(ampModule);
    // Created after open(), so the set-up's own parameter changes are not in the record.
    RecordingProcessorListener recorder(*instance.processor);
    const int attackIndex = parameter(ampModule, QXVADSRControl::attack).getParameterIndex();
    const int decayIndex = parameter(ampModule, QXVADSRControl::decay).getParameterIndex();
    const int sustainIndex = parameter(ampModule, QXVADSRControl::sustain).getParameterIndex();

    // Plain drag: one pixel more than the distance to the previous point, in plot time.
    dragTo(control.getAttackPoint(), {{40.0f, 6.0f}, {62.0f, 30.0f}});
    EXPECT_NEAR(parameter(ampModule, QXVADSRControl::attack).getPlainValue(), (62 - 6 + 1) * 2.0f / 450.0f,
                1e-4f);
    EXPECT_EQ(centre(control.getAttackPoint()).y, 6) << "a point returns to its row";
    // The left of the previous point gives the range's lower end.
    dragTo(control.getAttackPoint(), {{-50.0f, 6.0f}});
    EXPECT_FLOAT_EQ(parameter(ampModule, QXVADSRControl::attack).getPlainValue(),
                    parameter(ampModule, QXVADSRControl::attack).getActiveRange().start);

    recorder.events.clear();
    const auto d = centre(control.getDecayPoint());
    // The decay point carries two parameters, the decay time in x and the sustain level in y, so
    // one drag opens two gestures.
    dragTo(control.getDecayPoint(),
           {{static_cast<float>(d.x + 10), 38.0f}, {static_cast<float>(d.x + 20), 102.0f}});
    // The point's centre is x + w / 2 in floats: half a pixel below the integer centre.
    EXPECT_NEAR(parameter(ampModule, QXVADSRControl::sustain).getPlainValue(), 1.0f - 96.5f / 127.0f, 1e-4f);
    int begins[3]{}, ends[3]{}, values[3]{};
    const int indexes[3]{attackIndex, decayIndex, sustainIndex};
    for (const auto& e : recorder.events)
        for (int k = 0; k < 3; ++k)
        {
            const auto id = juce::String(indexes[k]);
            // A match counts as 1. The whole string is compared here, and the value pattern ends
            // in a space, so index 1 is not mistaken for 10.
            begins[k] += e == "begin " + id;
            ends[k] += e == "end " + id;
            values[k] += e.startsWith("value " + id + " ");
        }
    EXPECT_EQ(begins[0] + ends[0] + values[0], 0) << "the attack was not touched";
    for (int k : {1, 2})
    {
        EXPECT_EQ(begins[k], 1) << k;
        EXPECT_EQ(ends[k], 1) << k;
        // One value per drag position: the drag had two, and the press and the release add none.
        EXPECT_EQ(values[k], 2) << k;
    }
    EXPECT_TRUE(recorder.events.front().startsWith("begin")) << recorder.events.front();
    EXPECT_TRUE(recorder.events.back().startsWith("end")) << recorder.events.back();

    // A drag cut short by the editor closing leaves no gesture open.
    recorder.events.clear();
    // The button stays down, so the matching end has to come from the destruction of the
    // container. Without it the host would regard the parameter as still being held.
    dragTo(control.getReleasePoint(), {{380.0f, 134.0f}}, false);
    container.reset();
    const int releaseIndex = parameter(ampModule, QXVADSRControl::release).getParameterIndex();
    EXPECT_EQ(
        std::count(recorder.events.begin(), recorder.events.end(), "begin " + juce::String(releaseIndex)), 1);
    EXPECT_EQ(recorder.events.back(), "end " + juce::String(releaseIndex));
}

TEST_F(EnvelopeEditorTest, AutoScaledAndSyncedDragsFollowTheirRules)
{
    setTimes(ampModule, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f);
    auto& control = open(ampModule, {}, true);
    const float view = control.getViewSeconds();
    // The three half seconds plus the margin of 0.001.
    ASSERT_NEAR(view, 1.501f, 1e-5f);
    // Across the whole plot width: 0.7 x the view at the press, however the view rescales.
    const auto a = centre(control.getAttackPoint()).toFloat();
    // The view grows as the attack does, so a scale taken afresh at each step would make the drag
    // accelerate. The length at the press is kept instead: 450 pixels add 0.7 * 1.501, about 1.051
    // s.
    dragTo(control.getAttackPoint(), {{a.x + 225.0f, 6.0f}, {a.x + 450.0f, 6.0f}});
    EXPECT_NEAR(parameter(ampModule, QXVADSRControl::attack).getPlainValue(), 0.5f + 0.7f * view, 1e-3f);

    // Sync: a drag lands on the nearest rate.
    container.reset();
    state(ampModule).setProperty("AttackTessalyMapping", 1, nullptr);
    // With the mapping set to 1 the times are rate numbers, so 9 means rate 9 and not nine
    // seconds. The mapping therefore has to be written first.
    setTimes(ampModule, 9.0f, 0.0f, 9.0f, 0.5f, 9.0f);
    state(ampModule).setProperty("TimeScalingSynced", 20, nullptr);
    auto& synced = open(ampModule);
    // Written again and laid out explicitly, so the view has the length of rate 20 whatever the
    // binding did to the property.
    state(ampModule).setProperty("TimeScalingSynced", 20, nullptr);
    synced.updateLayout();
    ASSERT_TRUE(synced.isSyncMode());
    const float V = synced.getViewSeconds();
    const double r10 = QXVADSRControl::rateSeconds(10, 120.0);
    // The reverse of the drag rule: the length in pixels less the one pixel that a drag adds.
    // Rounding to a whole pixel shifts the time slightly, which the snap to the nearest rate
    // absorbs.
    const float x = 6.0f + static_cast<float>(r10 * 450.0 / V) - 1.0f;
    dragTo(synced.getAttackPoint(), {{std::round(x), 6.0f}});
    EXPECT_EQ(parameter(ampModule, QXVADSRControl::attack).getPlainValue(), 10.0f);
}

TEST_F(EnvelopeEditorTest, CurveHandlesStopAtTheirLimitsAndResetOnDoubleClick)
{
    setTimes(ampModule, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f);
    auto& control = open(ampModule);
    auto& handle = control.getDecayCurveHandle();
    const int h = control.getHeight();
    auto& curve = parameter(ampModule, QXVADSRControl::decayCurve);
    RecordingProcessorListener recorder(*instance.processor);
    // The handle travels from -h to 2h for curve values from 1 down to -1, so its middle, h / 2,
    // is curve 0. Targets far outside must stop at these ends.
    dragTo(handle, {{200.0f, -5000.0f}});
    EXPECT_NEAR(curve.getPlainValue(), 1.0f, 1e-5f);
    EXPECT_EQ(centre(handle).y, -h);
    dragTo(handle, {{200.0f, 5000.0f}});
    EXPECT_NEAR(curve.getPlainValue(), -1.0f, 1e-5f);
    EXPECT_EQ(centre(handle).y, 2 * h);
    EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                            [](const juce::String& e) { return e.startsWith("begin"); }),
              2);
    const juce::Point<float> grip(handle.getWidth() / 2.0f, handle.getHeight() / 2.0f);
    handle.mouseDoubleClick(eventAt(handle, grip, grip, 2));
    // Compared in normalised form, because getDefaultValue() is normalised and not a plain value.
    EXPECT_NEAR(curve.getValue(), curve.getDefaultValue(), 1e-6f);
    // The reset is a gesture of its own and has to be closed like a drag.
    EXPECT_EQ(recorder.events.back(), "end " + juce::String(curve.getParameterIndex()));
}

TEST_F(EnvelopeEditorTest, ReadoutBoxesStayInsideAndSegmentsHaveTheEnvelopeShape)
{
    // The box is 52 x 15, centred on the point and starting 55 pixels above it. At x 440 it is
    // pushed back to 462 - 12 - 52 = 398, and at x 8 it stops at 12. For y 20 there is no room
    // above, so it moves to 20 + 40 = 60, below the point.
    const struct
    {
        float cx, cy;
        juce::Rectangle<float> box;
    } cases[] = {{440.0f, 100.0f, {398.0f, 45.0f, 52.0f, 15.0f}},
                 {8.0f, 100.0f, {12.0f, 45.0f, 52.0f, 15.0f}},
                 {200.0f, 20.0f, {174.0f, 60.0f, 52.0f, 15.0f}}};
    for (const auto& c : cases)
        EXPECT_EQ(QXVADSRControl::readoutBox(c.cx, c.cy, 462, 140), c.box) << c.cx;

    const auto gradient = makeDisplayFillGradient({0, 6}, {0, 134});
    ASSERT_EQ(gradient.getNumColours(), 4);
    const std::pair<double, juce::uint8> stops[] = {{0.0, 0x8c}, {0.33, 0x26}, {0.54, 0}, {1.0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        // The alpha is forced to full to compare the colour alone; the alpha has its own check
        // below.
        EXPECT_EQ(gradient.getColour(i).withAlpha(static_cast<juce::uint8>(0xff)).getARGB(), 0xff8d7affu);
        EXPECT_NEAR(gradient.getColourPosition(i), stops[i].first, 1e-3);
        EXPECT_EQ(gradient.getColour(i).getAlpha(), stops[i].second);
    }

    // The segment's samples follow k = -30 (c|c| + (c - c|c|) 2/3), and the DSP's shape.
    for (const float c : {-1.0f, -0.4f, 0.3f, 1.0f})
    {
        const auto path = createEnvelopeSegmentPath({0, 100, 0, 0}, {200, 0, 0, 0}, c);
        // For c = 0.3, c|c| is 0.09 and the rest is 0.21 * 2/3 = 0.14, so k is about -6.9. At c =
        // 1 and -1 the second term vanishes and k is -30 and 30.
        const double k = -30.0 * (c * std::abs(c) + (c - c * std::abs(c)) * 0.6666667);
        juce::Path::Iterator it(path);
        int checked = 0;
        while (it.next())
            if (it.elementType == juce::Path::Iterator::lineTo && it.x1 > 0.0f && it.x1 < 200.0f)
            {
                const double u = it.x1 / 200.0;
                const double expected = 100.0 - 100.0 * std::expm1(k * u) / std::expm1(k);
                ASSERT_NEAR(it.y1, expected, 1e-2) << c << " at " << it.x1;
                // The same points are held against the DSP's own function, so the drawing and the
                // sound cannot drift apart unnoticed.
                ASSERT_NEAR(it.y1, 100.0 - 100.0 * QXVADSR::shape(u, c), 1e-2);
                ++checked;
            }
        EXPECT_EQ(checked, 199) << c;
    }
}

TEST_F(EnvelopeEditorTest, ColoursOfStrokesHighlightGridAndVoiceMarker)
{
    // Sustain 1 keeps the decay on the top row from x 119 to 231, so the pixel at 175 lies in the
    // middle of that segment and belongs to no other.
    setTimes(ampModule, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f);
    auto& control = open(ampModule);
    control.vBlankCallback(0.0);
    auto image = snapshotOf(control);
    // Attack, then the flat decay at sustain 1 along the top row.
    EXPECT_TRUE(colourIs(pixelAt(image, 175, 5), 0xff8d7aff));
    // x 420 lies beyond the end of the release at 344, so no curve or fill covers the grid there.
    EXPECT_TRUE(colourIs(pixelAt(image, 420, 38), 0xff353d47)) << "grid";
    EXPECT_FALSE(control.getMarkerPosition().has_value()) << "no voice, no marker";

    const juce::Point<float> grip(10.0f, 10.0f);
    control.getDecayCurveHandle().mouseEnter(eventAt(control.getDecayCurveHandle(), grip, grip));
    image = snapshotOf(control);
    EXPECT_TRUE(colourIs(pixelAt(image, 175, 5), 0xff0dcbe0)) << "the hovered handle's segment";
    control.getDecayCurveHandle().mouseExit(eventAt(control.getDecayCurveHandle(), grip, grip));

    // A held note: attack, then sustain, where the marker sits on the decay point.
    parameter(ampModule, QXVADSRControl::decay).setPlainValueNotifyingHost(0.1f);
    parameter(ampModule, QXVADSRControl::sustain).setPlainValueNotifyingHost(0.5f);
    host->midi().addEvent(juce::MidiMessage::noteOn(1, 69, static_cast<juce::uint8>(100)), 0);
    host->runBlock(512);
    // About 0.21 s have been rendered with the block above, well inside the attack of 0.5 s.
    host->run(48000 * 2 / 10);
    // The marker is updated in the frame callback, so it shows the new voice state only after this
    // call.
    control.vBlankCallback(0.0);
    ASSERT_EQ(node(ampModule).getDisplayRecord().stage, QXVADSR::attack);
    ASSERT_TRUE(control.getMarkerPosition().has_value());
    const auto m = *control.getMarkerPosition();
    const auto a = centre(control.getAttackPoint()).toFloat();
    EXPECT_GT(m.x, 6.0f);
    EXPECT_LT(m.x, a.x);
    // The marker moves along the attack line (a straight one here).
    EXPECT_NEAR(m.y, 134.0f + (m.x - 6.0f) * (6.0f - 134.0f) / (a.x - 6.0f), 1.5f);
    // Another second takes the note past the end of attack and decay together, 0.6 s, so it now
    // rests in the sustain.
    host->run(48000);
    control.vBlankCallback(1.0);
    ASSERT_EQ(node(ampModule).getDisplayRecord().stage, QXVADSR::sustain);
    ASSERT_TRUE(control.getMarkerPosition().has_value());
    EXPECT_EQ(control.getMarkerPosition()->toInt(), centre(control.getDecayPoint()));
    image = snapshotOf(control);
    const auto d = centre(control.getDecayPoint());
    EXPECT_TRUE(colourIs(pixelAt(image, d.x, d.y), 0xffe69eff)) << "marker";
    EXPECT_TRUE(colourIs(pixelAt(image, d.x, 100), 0xffe69eff)) << "marker line";
}

TEST_F(EnvelopeEditorTest, AnIdleFrameRepaintsNothingAndAHiddenEditorRunsNoFrames)
{
    auto& control = open(slotEnvelopeModule);
    // The first frame may still have something to settle, so the count is taken after it.
    control.vBlankCallback(0.0);
    const int before = control.getRepaintCount();
    for (int i = 0; i < 10; ++i)
        control.vBlankCallback(static_cast<double>(i));
    EXPECT_EQ(control.getRepaintCount(), before);
    parameter(slotEnvelopeModule, QXVADSRControl::decay).setPlainValueNotifyingHost(1.0f);
    EXPECT_GT(control.getRepaintCount(), before) << "a changed value repaints";

    EXPECT_TRUE(control.isCallingVBlankCallback());
    // The container is hidden, not the control itself, so the control must follow the visibility
    // of its parent too.
    container->setVisible(false);
    EXPECT_FALSE(control.isCallingVBlankCallback());
    container->setVisible(true);
    EXPECT_TRUE(control.isCallingVBlankCallback());
}

TEST_F(EnvelopeEditorTest, ADraggedAttackMovesTheLoudestMomentOfTheSound)
{
    auto& control = open(ampModule, {{QXVADSRControl::attack, 0.5f},
                                     {QXVADSRControl::hold, 0.0f},
                                     {QXVADSRControl::decay, 0.3f},
                                     {QXVADSRControl::sustain, 0.2f},
                                     {QXVADSRControl::attackCurve, 0.0f}});
    // 0.25 s is 56.25 plot pixels at 2 s over 450: one pixel more than the
    // distance from the start point.
    dragTo(control.getAttackPoint(), {{61.0f, 6.0f}});
    const float attack = parameter(ampModule, QXVADSRControl::attack).getPlainValue();
    ASSERT_NEAR(attack, 0.25f, 0.005f);
    tessaly::test::MidiEventAt note;
    // A raw note-on for channel 1, note 69, velocity 100, at the event's default position in the
    // run.
    note.data[0] = 0x90;
    note.data[1] = 69;
    note.data[2] = 100;
    note.numBytes = 3;
    const auto capture = host->run(48000, {}, {note});
    const auto& left = capture[0];
    ASSERT_EQ(left.size(), 48000u);
    size_t loudest = 0;
    double loudestRms = 0.0;
    // Windows of 480 samples, 10 ms each, that do not overlap. The condition leaves out a partial
    // window at the end, and the result is the middle of the loudest window, hence the tolerance
    // of 0.01 s.
    for (size_t start = 0; start + 480 <= left.size(); start += 480)
    {
        const double r = tessaly::test::measure::rms(left, start, start + 480);
        if (r > loudestRms)
        {
            loudestRms = r;
            loudest = start + 240;
        }
    }
    EXPECT_GT(loudestRms, 1e-3);
    EXPECT_NEAR(static_cast<double>(loudest) / 48000.0, 0.25, 0.01);
}

TEST_F(EnvelopeEditorTest, ContainerLayoutLevelKnobAndAmpIcon)
{
    open(ampModule);
    EXPECT_EQ(container->getModeDropdown().getBounds(), juce::Rectangle<int>(96, 4, 72, 15));
    EXPECT_EQ(container->getSyncButton().getBounds(), juce::Rectangle<int>(271, 4, 67, 15));
    EXPECT_EQ(container->getControl().getBounds(), juce::Rectangle<int>(436, 1, 462, 140));
    EXPECT_EQ(container->getTimeScaleReadout().getBounds(), juce::Rectangle<int>(899, 98, 94, 21));
    // Both readouts occupy the same rectangle, so exactly one of them may be visible, depending on
    // the sync mode.
    EXPECT_EQ(container->getSyncedTimeScaleReadout().getBounds(), juce::Rectangle<int>(899, 98, 94, 21));
    EXPECT_EQ(container->getAutoScaleButton().getBounds(), juce::Rectangle<int>(909, 121, 73, 20));
    EXPECT_EQ(container->getKnob(QXVADSRControl::attack).getPosition(), juce::Point<int>(2, 68));
    EXPECT_EQ(container->getKnob(QXVADSRControl::attackCurve).getPosition(), juce::Point<int>(2, 3));
    EXPECT_EQ(container->getKnob(QXVADSRControl::sustain).getPosition(), juce::Point<int>(260, 36));
    EXPECT_EQ(container->getKnob(QXVADSRControl::releaseCurve).getPosition(), juce::Point<int>(346, 3));

    // The amp envelope: no level knob, its icon centred on (946.5, 53.5).
    EXPECT_FALSE(container->getLevelKnob().isVisible());
    // The control and the knobs are hidden so that the region searched below holds nothing but the
    // icon.
    container->getControl().setVisible(false);
    for (int i = 0; i <= QXVADSRControl::releaseCurve; ++i)
        container->getKnob(i).setVisible(false);
    auto image = snapshotOf(*container);
    const auto icon = paintedBounds(image.getClippedImage({880, 0, 118, 98}), 0x40);
    ASSERT_FALSE(icon.isEmpty());
    // The bounds are relative to the clipped image, so its left edge of 880 is added back.
    EXPECT_NEAR(880.0f + icon.toFloat().getCentreX(), 946.5f, 1.5f);
    EXPECT_NEAR(icon.toFloat().getCentreY(), 53.5f, 1.5f);
    EXPECT_NEAR(icon.getWidth(), 54, 2);
    EXPECT_NEAR(icon.getHeight(), 26, 2);

    // A slot envelope shows the knob and no icon.
    open(slotEnvelopeModule);
    EXPECT_TRUE(container->getLevelKnob().isVisible());
    EXPECT_EQ(container->getLevelKnob().getPosition(), juce::Point<int>(902, 21));
    // The knob and the readout reach into the icon's place and are hidden, so a pixel found there
    // could only come from an icon.
    container->getLevelKnob().setVisible(false);
    container->getTimeScaleReadout().setVisible(false);
    image = snapshotOf(*container);
    EXPECT_TRUE(paintedBounds(image.getClippedImage({920, 40, 54, 28}), 0x40).isEmpty());
}

// The mode names between the chevrons of the 72 pixel dropdown: with the
// narrow chevrons "Standard" and "One-Shot" fit whole, where the style's own
// 15 pixel ones would cut their ends. With TESSALY_TEST_PICTURES set, the
// dropdown is drawn there at scales 1 and 2 with each name, for both chevron
// widths.
TEST_F(EnvelopeEditorTest, TheModeNamesFitBetweenTheChevrons)
{
    open(ampModule);
    auto& dropdown = container->getModeDropdown();
    auto& box = dropdown.getDropdownBase();
    const int shipped = dropdown.getStyle().arrowButtonWidth;
    EXPECT_EQ(shipped, 9);
    // Taken from a fresh style object, because the dropdown's own style already holds the narrower
    // width.
    const int styleWidth = QXVDD_FlatTextCentered().arrowButtonWidth;
    const char* pictures = std::getenv("TESSALY_TEST_PICTURES");
    for (const int arrows : {styleWidth, shipped})
    {
        dropdown.getStyle().arrowButtonWidth = arrows;
        // The width is read during layout, so changing it has no effect on the box until resized()
        // runs.
        dropdown.resized();
        for (int id = 1; id <= 3; ++id)
        {
            // No notification, so going through the names does not write the envelope mode into
            // the node.
            box.setSelectedId(id, juce::dontSendNotification);
            const auto text = box.getText();
            SCOPED_TRACE(text + " between " + juce::String(arrows) + " px chevrons");
            // Positive when the text is wider than the box between the chevrons, which means that
            // its ends would be cut.
            const float overflow =
                dropdown.getStyle().font.getStringWidthFloat(text) - static_cast<float>(box.getWidth());
            if (arrows == shipped)
                EXPECT_LE(overflow, 0.0f);
            else if (id != 3)
                EXPECT_GT(overflow, 0.0f) << "the reason the dropdown keeps its narrow chevrons";
            if (pictures == nullptr)
                continue;
            for (const float scale : {1.0f, 2.0f})
            {
                juce::Image image(juce::Image::ARGB,
                                  juce::roundToInt(static_cast<float>(dropdown.getWidth()) * scale),
                                  juce::roundToInt(15 * scale), true);
                {
                    // The inner block ends the Graphics object before the image is written, so all
                    // drawing has reached the pixels by then.
                    juce::Graphics g(image);
                    g.fillAll(juce::Colour(0xff1c1f24));
                    // Added after the background fill, which therefore covers the whole image at
                    // either scale.
                    g.addTransform(juce::AffineTransform::scale(scale));
                    dropdown.paintEntireComponent(g, false);
                }
                juce::File folder(juce::String::fromUTF8(pictures));
                folder.createDirectory();
                juce::FileOutputStream out(folder.getChildFile("envelope-mode-" + juce::String(arrows) +
                                                               "px-" + text + "-x" + juce::String(scale, 0) +
                                                               ".png"));
                // A FileOutputStream opens an existing file at its end. Without going back and
                // truncating, a second run would append its picture to the old one.
                out.setPosition(0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream(image, out);
            }
        }
    }
    dropdown.getStyle().arrowButtonWidth = shipped;
    dropdown.resized();
}

TEST_F(EnvelopeEditorTest, ModeAutoAndPresetLoadReachTheControls)
{
    open(slotEnvelopeModule);
    auto& box = container->getModeDropdown().getDropdownBase();
    EXPECT_TRUE(container->getKnob(QXVADSRControl::sustain).isEnabled());
    // The stored mode is the zero-based index, 2 for the third item, not the item's id, which
    // starts at 1. In this mode the decay falls to the floor, so the sustain knob has no effect
    // and is disabled.
    box.setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(state(slotEnvelopeModule).getProperty("EnvelopeMode")), 2);
    EXPECT_FALSE(container->getKnob(QXVADSRControl::sustain).isEnabled());
    EXPECT_EQ(centre(container->getControl().getDecayPoint()).y, 134);
    box.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_TRUE(container->getKnob(QXVADSRControl::sustain).isEnabled());

    auto& autoButton = container->getAutoScaleButton();
    // Turned on silently first, so the click that follows flips it to off and its handler writes
    // false.
    autoButton.setToggleState(true, juce::dontSendNotification);
    autoButton.triggerClick();
    runMessageLoopFor(20);
    ASSERT_FALSE(static_cast<bool>(state(slotEnvelopeModule).getProperty("AutoTimeScalingActive")));
    EXPECT_EQ(autoButton.getButtonText(), "Off");
    EXPECT_TRUE(container->getTimeScaleReadout().isEnabled());
    autoButton.triggerClick();
    runMessageLoopFor(20);
    EXPECT_TRUE(static_cast<bool>(state(slotEnvelopeModule).getProperty("AutoTimeScalingActive")));
    EXPECT_EQ(autoButton.getButtonText(), "On");
    EXPECT_FALSE(container->getTimeScaleReadout().isEnabled());
    // With auto scaling on, both readouts are locked, the hidden one included, so switching sync
    // cannot bring up an editable one.
    EXPECT_FALSE(container->getSyncedTimeScaleReadout().isEnabled());

    // A preset that sets the attack mapping turns Sync on without its handler.
    state(slotEnvelopeModule).setProperty("AttackTessalyMapping", 1, nullptr);
    RecordingProcessorListener recorder(*instance.processor);
    // A deep copy is needed here: a plain ValueTree would share the node's data and compare equal
    // whatever was written.
    const auto before = state(slotEnvelopeModule).createCopy();
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_TRUE(container->getSyncButton().getToggleState());
    EXPECT_TRUE(container->getSyncedTimeScaleReadout().isVisible());
    EXPECT_FALSE(container->getTimeScaleReadout().isVisible());
    EXPECT_TRUE(before.isEquivalentTo(state(slotEnvelopeModule))) << "no property written";
    // Refreshing the controls must not feed back into the parameters, or each preset load would
    // look to the host like a user's edit.
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(EnvelopeEditorTest, SyncConvertsTimesBothWaysInOneGestureEach)
{
    open(slotEnvelopeModule, {{QXVADSRControl::attack, 0.1f},
                              {QXVADSRControl::hold, 0.0f},
                              {QXVADSRControl::decay, 0.5f},
                              {QXVADSRControl::release, 1.0f}});
    RecordingProcessorListener recorder(*instance.processor);
    auto& sync = container->getSyncButton();
    // The state is set silently and the handler called by hand, which runs the conversion at once
    // and without the message loop.
    sync.setToggleState(true, juce::dontSendNotification);
    sync.onClick();
    auto& attack = parameter(slotEnvelopeModule, QXVADSRControl::attack);
    EXPECT_EQ(attack.getActiveRangeIndex(), 1);
    EXPECT_EQ(attack.getPlainValue(), 9.0f) << "0.09375 s beats 0.125 s";
    // A hold of zero becomes rate 0 and not the shortest audible rate, so switching sync on adds
    // no hold.
    EXPECT_EQ(parameter(slotEnvelopeModule, QXVADSRControl::hold).getPlainValue(), 0.0f);
    for (const auto* name :
         {"AttackTessalyMapping", "HoldTessalyMapping", "DecayTessalyMapping", "ReleaseTessalyMapping"})
        EXPECT_EQ(static_cast<int>(state(slotEnvelopeModule).getProperty(name)), 1) << name;
    EXPECT_EQ(static_cast<int>(state(slotEnvelopeModule).getProperty("TimeScalingSynced")),
              QXVADSRControl::nearestRateNumber(2.0, 120.0));
    EXPECT_TRUE(container->getControl().isSyncMode());
    const int attackIndex = attack.getParameterIndex();
    // The range changes along with the value, yet the host sees a single gesture for both.
    EXPECT_EQ(
        std::count(recorder.events.begin(), recorder.events.end(), "begin " + juce::String(attackIndex)), 1);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "end " + juce::String(attackIndex)),
              1);

    sync.setToggleState(false, juce::dontSendNotification);
    sync.onClick();
    EXPECT_EQ(attack.getActiveRangeIndex(), 0);
    // The way back converts the rate, not the remembered time, so the original 0.1 s comes back as
    // 0.09375 s.
    EXPECT_NEAR(attack.getPlainValue(), 0.09375f, 1e-4f);
    const int synced = static_cast<int>(state(slotEnvelopeModule).getProperty("TimeScalingSynced"));
    // The view length is converted too, and held to 0.005..140 s, because the longest rates may
    // exceed what the seconds readout allows.
    EXPECT_NEAR(static_cast<double>(state(slotEnvelopeModule).getProperty("TimeScalingSec")),
                juce::jlimit(0.005, 140.0, QXVADSRControl::rateSeconds(synced, 120.0)), 1e-4);
}

TEST_F(EnvelopeEditorTest, BuildingAndDestroyingLeavesNoListener)
{
    auto& attack = parameter(slotEnvelopeModule, QXVADSRControl::attack);
    // Counted with no editor open. Half of the 100 rounds bind to this module, so even one
    // listener left per round would add 50.
    const int listenersBefore = attack.getNumListeners();
    for (int i = 0; i < 100; ++i)
    {
        open(i % 2 == 0 ? slotEnvelopeModule : ampModule);
        container.reset();
    }
    EXPECT_EQ(attack.getNumListeners(), listenersBefore);
    // Bus messages after the editors went reach nobody.
    pi()->getMessageManager()->postMessage(QXVMessageNames::PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(10);
}
