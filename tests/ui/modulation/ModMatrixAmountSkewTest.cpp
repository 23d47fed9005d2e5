/*
 * Drives two modulation matrix controls, an amount slider and a skew widget, with synthetic mouse
 * events, typed label text and direct calls. Results are read back from the bound value tree, the
 * recorded bus messages, painted pixels, the points of the drawn curve and, in one test, the
 * modulation offset after rendering audio. The skew curve is checked from several sides: against a
 * formula written out here, against the engine's own functions and against a rendered routing. The
 * fixture owns the plugin instance and looks up a destination parameter and a macro to route. Bus
 * messages arrive through the message loop, so the tests dispatch it until a condition holds
 * before they look at the result.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVModulationStates.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVMacroNode.h"
#include "parameters/QXVParameterDefinition.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVValueConversions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "ui/modulation/QXVModMatrixPropertySlider.h"
#include "ui/modulation/QXVModMatrixSkewWidget.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVModulationSlider.h"
#include "ui/toolkit/QXVParameterLabel.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
// The component is both the event's target and its originator, so positions are in its own
// coordinates. The mouse-down position equals the current one, so an event's own drag offset is
// zero: a control under test has to remember where its mouseDown happened for a later mouseDrag to
// move anything.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                         int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, at, now, clicks, false);
}

// The points of a path's lines, in order.
std::vector<juce::Point<float>> pointsOf(const juce::Path& path)
{
    // Curve segments and closing elements are skipped, so an index into the result matches a drawn
    // point only for paths built from straight lines.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath ||
            it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back(it.x1, it.y1);
    return points;
}

// The transfer function written out independently of the engine's code.
double expectedBend(double u, double s)
{
    // Skew 1 gives k = -30 and skew 0.5 gives -30 * (0.3333 + 0.0833) = -12.5. A negative skew
    // flips the sign of k, which turns the bend the other way.
    const double k = -30.0 * (2.0 / 3.0 * s + 1.0 / 3.0 * s * std::abs(s));
    // Near k = 0 the quotient below becomes 0 / 0, and its limit is the identity, so the input is
    // returned unbent.
    if (std::abs(k) <= 1.1920929e-7)
        return u;
    // Dividing by the value at u = 1 pins the ends: 0 maps to 0 and 1 to 1 whatever the skew. For
    // u = 0.1 and skew 1 this is (exp(-3) - 1) / (exp(-30) - 1), about 0.95.
    return (std::exp(k * u) - 1.0) / (std::exp(k) - 1.0);
}

// A parameter with a single mapping and modulation, and a macro feeding nothing yet.
struct Routable
{
    // -1 means not found, so a test asserts that the indexes it needs are at least 0 before it
    // uses them.
    int parameter = -1;
    int macroSource = -1;
    int macroParameter = -1;
};

// GoogleTest builds a new fixture object for each test, so routings and parameter values set in
// one test don't reach the next through this instance.
class ModMatrixAmountSkewTest : public ::testing::Test
{
protected:
    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVModulationManager& modulation() { return *pi()->getModulationManager(); }

    // Searches for its targets instead of hard-coding their indexes. The two searches are
    // independent and each stops at its first hit; a failed one leaves its -1 in place.
    Routable findRoutable()
    {
        Routable found;
        auto* graph = pi()->getAudioGraphManager();
        // A modulator's source index and its module number in the graph differ by 3: source k is
        // node k + 3. The routing calls take the source index, the graph and parameter lookups the
        // module number.
        for (int k = 0; k < 47 && found.macroSource < 0; ++k)
            if (dynamic_cast<QXVMacroNode*>(graph->getNode(k + 3)) != nullptr)
            {
                found.macroSource = k;
                const auto indexes = parameterIndexesForModule(k + 3);
                if (!indexes.isEmpty())
                    found.macroParameter = indexes[0];
            }
        auto* parameters = pi()->getParameterManager();
        for (int p = 0; p < QXVParameterManager::numParameters && found.parameter < 0; ++p)
        {
            auto* parameter = parameters->getParameter(p);
            // Requiring exactly one range leaves no doubt about which mapping a routing to this
            // parameter uses.
            if (parameter->isModulatable() && parameter->getRanges().size() == 1 &&
                parameter->getDefinition().displayName == "Osc A Pan")
                found.parameter = p;
        }
        return found;
    }

    Instance instance;
};

//==============================================================================
TEST_F(ModMatrixAmountSkewTest, TheSliderSweepsItsRangeAndReadsTypedText)
{
    QXVModMatrixPropertySlider slider(pi());
    // The slider sizes itself; no test sets its bounds. The bar and pixel positions in the drawing
    // test are worked out from this width of 136, whose centre is 68.
    EXPECT_EQ(slider.getWidth(), 136);
    EXPECT_EQ(slider.getHeight(), 30);
    EXPECT_EQ(slider.getValueLabel().getBounds(), juce::Rectangle<int>(34, 18, 68, 12));

    // A 185-pixel drag sweeps the whole range, from either end.
    struct Drag
    {
        double from;
        float dx;
        double to;
    };
    // The range is 2 wide, so a pixel is worth 2 / 185: 46.25 pixels move the value by 0.5. The
    // last row would reach 400 * 2 / 185 = 4.32 and has to stop at 1.
    for (const auto& drag :
         {Drag{-1.0, 185.0f, 1.0}, Drag{1.0, -185.0f, -1.0}, Drag{0.0, 46.25f, 0.5}, Drag{0.0, 400.0f, 1.0}})
    {
        slider.setValue(drag.from, juce::dontSendNotification);
        const juce::Point<float> start(60.0f, 10.0f);
        slider.mouseDown(mouseAt(slider, start, juce::ModifierKeys::leftButtonModifier));
        slider.mouseDrag(mouseAt(slider, start + juce::Point<float>(drag.dx, 0.0f),
                                 juce::ModifierKeys::leftButtonModifier));
        slider.mouseUp(mouseAt(slider, start + juce::Point<float>(drag.dx, 0.0f)));
        EXPECT_NEAR(slider.getValue(), drag.to, 1e-6) << drag.from << " + " << drag.dx;
    }

    // Double click returns to 0.
    slider.setValue(0.7, juce::dontSendNotification);
    // Starting from 0.7 makes the reset visible; from 0 the check would pass without any reset.
    slider.mouseDoubleClick(mouseAt(slider, {60.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ(slider.getValue(), 0.0);

    // Typed text, bound to a routing's amount: clamped to the range, garbage ignored.
    const auto r = findRoutable();
    ASSERT_GE(r.parameter, 0);
    auto* parameter = pi()->getParameterManager()->getParameter(r.parameter);
    // The first argument picks the field of the routing, 0 for the amount here and 3 for the skew
    // further down; the second is the modulator index.
    const auto id = parameter->getModulationPropertyId(0, 5);
    slider.attachToProperty(parameter->getModuleNumber(), id);
    // A ValueTree is a handle to shared data, so this one copy shows each later write of the
    // slider without being fetched again.
    auto tree = slider.resolveTree(parameter->getModuleNumber());
    ASSERT_TRUE(tree.isValid());
    struct Typed
    {
        const char* text;
        double written;
    };
    // The order of the rows matters. "abc" follows a row that leaves -1, so reading 0 afterwards
    // proves that 0 was written and not merely left over. "-25" shows that the percent sign is
    // optional.
    for (const auto& typed : {Typed{"50%", 0.5}, Typed{"300%", 1.0}, Typed{"-25", -0.25},
                              Typed{"-999%", -1.0}, Typed{"abc", 0.0}})
    {
        // The synchronous notification runs the label's listeners inside this call, so the tree
        // and the slider can be checked on the next lines without running the message loop.
        slider.getValueLabel().setText(typed.text, juce::sendNotificationSync);
        EXPECT_NEAR(static_cast<double>(tree[id]), typed.written, 1e-6) << typed.text;
        EXPECT_NEAR(slider.getValue(), typed.written, 1e-6) << typed.text;
    }
    // Text without a number reads as the converter's 0.
    EXPECT_EQ(slider.getValueLabel().getText(), "0%");
}

TEST_F(ModMatrixAmountSkewTest, TheDisplayFollowsTheDestinationsUnits)
{
    QXVModMatrixPropertySlider slider(pi());
    slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(slider.getValueLabel().getText(), "50%");

    // Three destinations with different converters share one list; setDisplayMode picks the entry
    // by index.
    juce::Array<QXVParameterRange> ranges;
    ranges.add(makeParameterRange(QXVConverterKind::GenericSigned, -24.0f, 24.0f, 0.0f, 1.0f, 0.0f));
    ranges.add(makeParameterRange(QXVConverterKind::PercentScaled, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
    ranges.add(makeParameterRange(QXVConverterKind::Decibel, -12.0f, 12.0f, 0.0f, 1.0f, 0.0f));

    // Signed numbers over -24..24: the amount times 48.
    slider.setDisplayMode(ranges, 0);
    // A full amount spans the whole destination range, 24 - (-24) = 48, in either direction, so an
    // amount of 0.5 reads as +24.
    EXPECT_EQ(slider.getDisplayRange().start, -48.0);
    EXPECT_EQ(slider.getDisplayRange().end, 48.0);
    EXPECT_TRUE(slider.getValueLabel().getText().startsWith("+24")) << slider.getValueLabel().getText();
    // Typed text goes back through the same scale: 12 / 48 = 0.25. The percent checks below rely
    // on this amount staying in place while the display mode changes.
    slider.getValueLabel().setText("12", juce::sendNotificationSync);
    EXPECT_TRUE(dispatchUntil([&] { return std::abs(slider.getValue() - 0.25) < 1e-6; }, 1000));

    // Another converter, or a range index outside the list: plain percent.
    slider.setDisplayMode(ranges, 1);
    EXPECT_EQ(slider.getValueLabel().getText(), "25%");
    // The list has three entries, so index 7 must fall back to percent rather than read past the
    // end.
    slider.setDisplayMode(ranges, 7);
    EXPECT_EQ(slider.getValueLabel().getText(), "25%");
    slider.setDisplayMode(ranges, 2);
    EXPECT_TRUE(slider.getValueLabel().getText().endsWith("dB")) << slider.getValueLabel().getText();
}

TEST_F(ModMatrixAmountSkewTest, TheBarGrowsFromTheCentre)
{
    QXVModMatrixPropertySlider slider(pi());
    auto& layer = slider.getLayer();

    struct Case
    {
        bool bipolar;
        double value;
        float left, right, handle;
    };
    // The handle travels 61 pixels either side of the centre, so it sits at 68 + 61 * value. A
    // unipolar bar joins the centre and the handle; a bipolar one spans 61 * |value| on both
    // sides. For -0.5 bipolar that is 37.5 to 98.5, with the handle still on the left at 37.5.
    const Case cases[] = {
        {false, 0.0, 68.0f, 68.0f, 68.0f},  {false, 1.0, 68.0f, 129.0f, 129.0f},
        {false, -0.5, 37.5f, 68.0f, 37.5f}, {true, -0.5, 37.5f, 98.5f, 37.5f},
        {true, 0.5, 37.5f, 98.5f, 98.5f},   {true, 1.0, 7.0f, 129.0f, 129.0f},
    };
    for (const auto& c : cases)
    {
        slider.setBipolar(c.bipolar);
        slider.setValue(c.value, juce::dontSendNotification);
        const auto bar = layer.barFor(c.value);
        EXPECT_FLOAT_EQ(bar.getStart(), c.left) << c.bipolar << " " << c.value;
        EXPECT_FLOAT_EQ(bar.getEnd(), c.right) << c.bipolar << " " << c.value;
        EXPECT_FLOAT_EQ(layer.handleCentreFor(c.value), c.handle) << c.bipolar << " " << c.value;
    }
    // Value 0: the handle's left edge at x + w / 2 - 3.
    EXPECT_FLOAT_EQ(layer.handleCentreFor(0.0) - 3.0f, 65.0f);

    // Pixels: bipolar -0.5 fills 37.5 .. 98.5 in the accent, the track stays dark outside.
    slider.setBipolar(true);
    slider.setValue(-0.5, juce::dontSendNotification);
    const auto image = snapshotOf(slider);
    // The samples at x 50 and 90 lie on either side of the centre, so both halves of the mirrored
    // bar are covered; those at 20 and 115 lie beyond its ends.
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 10), 0xff8d7aff, 6));
    EXPECT_TRUE(colourIs(pixelAt(image, 90, 10), 0xff8d7aff, 6));
    EXPECT_TRUE(colourIs(pixelAt(image, 20, 10), 0xff1c1f24, 6));
    EXPECT_TRUE(colourIs(pixelAt(image, 115, 10), 0xff1c1f24, 6));
    // The handle sits on the left end: its dark face at x 37.
    EXPECT_TRUE(colourIs(pixelAt(image, 37, 4), 0xff353d47, 10));

    slider.setEnabled(false);
    const auto disabled = snapshotOf(slider);
    // The wider tolerance makes this negative check stricter: the disabled bar has to differ
    // clearly from the accent, not by a rounding step.
    EXPECT_FALSE(colourIs(pixelAt(disabled, 50, 10), 0xff8d7aff, 20));
}

TEST_F(ModMatrixAmountSkewTest, HoverAndChangesPostTheCustomModulationMessages)
{
    const auto r = findRoutable();
    ASSERT_GE(r.parameter, 0);
    auto* parameter = pi()->getParameterManager()->getParameter(r.parameter);
    // Listening starts before the first hover, so the message counts below are absolute and an
    // unexpected extra message makes a later count fail.
    RecordingBusListener bus(pi(),
                             {QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES, QXVMessageNames::CUSTOM_MOD_CHANGED,
                              QXVMessageNames::END_CUSTOM_MOD_CHANGES});
    // The highlight state keeps only modulators that feed something.
    modulation().addModulation(r.parameter, 5, false);
    QXVModMatrixPropertySlider slider(pi());
    slider.modulatorIndex = 5;
    slider.parameterIndex = r.parameter;
    slider.setValue(0.4, juce::dontSendNotification);

    slider.mouseEnter(mouseAt(slider, {50.0f, 10.0f}));
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() == 1; }, 1000));
    EXPECT_EQ(bus.messages[0].name, QXVMessageNames::BEGIN_CUSTOM_MOD_CHANGES);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value1), 5);
    EXPECT_DOUBLE_EQ(static_cast<double>(bus.messages[0].value2), 0.4);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value3), 2);
    EXPECT_EQ(static_cast<int>(bus.messages[0].value4), r.parameter);
    EXPECT_EQ(modulation().getHighlightState().getHighlightedModulator(), 5);

    // Unbound: a change posts nothing; bound: it writes and posts.
    slider.setValue(0.2, juce::sendNotificationSync);
    // An absent message can't be waited for, so the loop runs for a short fixed time before the
    // count is checked again.
    runMessageLoopFor(20);
    EXPECT_EQ(bus.messages.size(), 1u);
    const auto id = parameter->getModulationPropertyId(0, 5);
    slider.attachToProperty(parameter->getModuleNumber(), id);
    slider.setValue(0.3, juce::sendNotificationSync);
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() == 2; }, 1000));
    EXPECT_EQ(bus.messages[1].name, QXVMessageNames::CUSTOM_MOD_CHANGED);
    EXPECT_DOUBLE_EQ(static_cast<double>(bus.messages[1].value2), 0.3);
    EXPECT_EQ(static_cast<int>(bus.messages[1].value3), 2);
    EXPECT_NEAR(static_cast<double>(slider.resolveTree(parameter->getModuleNumber())[id]), 0.3, 1e-9);

    slider.mouseExit(mouseAt(slider, {200.0f, 10.0f}));
    ASSERT_TRUE(dispatchUntil([&] { return bus.messages.size() == 3; }, 1000));
    EXPECT_EQ(bus.messages[2].name, QXVMessageNames::END_CUSTOM_MOD_CHANGES);
    EXPECT_TRUE(bus.messages[2].value1.isVoid());
    EXPECT_TRUE(bus.messages[2].value2.isVoid());
    EXPECT_TRUE(bus.messages[2].value3.isVoid());
    EXPECT_TRUE(bus.messages[2].value4.isVoid());

    // Disabled (itself or through its parent), or without a modulator: silent, and still written.
    juce::Component parent;
    parent.addAndMakeVisible(slider);
    parent.setEnabled(false);
    slider.mouseEnter(mouseAt(slider, {50.0f, 10.0f}));
    slider.mouseExit(mouseAt(slider, {200.0f, 10.0f}));
    // The parent is enabled again first, so the next steps test the missing modulator alone.
    parent.setEnabled(true);
    slider.modulatorIndex = -1;
    slider.mouseEnter(mouseAt(slider, {50.0f, 10.0f}));
    // The binding is still in place, so the amount must reach the tree even though no modulator
    // index is there to announce.
    slider.setValue(-0.6, juce::sendNotificationSync);
    slider.mouseExit(mouseAt(slider, {200.0f, 10.0f}));
    runMessageLoopFor(30);
    EXPECT_EQ(bus.messages.size(), 3u);
    EXPECT_NEAR(static_cast<double>(slider.resolveTree(parameter->getModuleNumber())[id]), -0.6, 1e-9);
    parent.removeChildComponent(&slider);
}

TEST_F(ModMatrixAmountSkewTest, TheDestinationsKnobShowsTheHoveredAmount)
{
    const auto r = findRoutable();
    ASSERT_GE(r.parameter, 0);
    QXVKnobContainer knob(pi());
    knob.attachToParameter(r.parameter);
    modulation().addModulation(r.parameter, 5, true);
    modulation().setModAmount(r.parameter, 5, 0.3f);
    // The knob picks up the new routing through the message loop. Its resting text is taken only
    // after that, and before the hover, so that it is a valid baseline for both comparisons below.
    ASSERT_TRUE(dispatchUntil([&] { return knob.getModulationSlider().isVisible(); }, 1000));
    const auto resting = knob.getValueLabel().getText();

    QXVModMatrixPropertySlider slider(pi());
    slider.modulatorIndex = 5;
    slider.parameterIndex = r.parameter;
    slider.setValue(0.3, juce::dontSendNotification);
    slider.mouseEnter(mouseAt(slider, {50.0f, 10.0f}));
    // The flag is set and cleared by messages that the slider posts on enter and exit, so the text
    // may only be compared once the flag has changed.
    ASSERT_TRUE(dispatchUntil([&] { return knob.customModulationText; }, 1000));
    EXPECT_NE(knob.getValueLabel().getText(), resting);
    slider.mouseExit(mouseAt(slider, {200.0f, 10.0f}));
    ASSERT_TRUE(dispatchUntil([&] { return !knob.customModulationText; }, 1000));
    EXPECT_EQ(knob.getValueLabel().getText(), resting);
}

//==============================================================================
TEST_F(ModMatrixAmountSkewTest, TheSkewCurveIsTheEnginesTransfer)
{
    // k = -30 (2/3 s + 1/3 s|s|), against the engine's functions at 11 inputs.
    for (const float s : {-1.0f, -0.5f, 0.5f, 1.0f})
        for (int j = 0; j <= 10; ++j)
        {
            const float u = static_cast<float>(j) / 10.0f;
            // The formula above is computed in double and the widget's in float, hence the looser
            // tolerance here than against the engine's functions, which must agree to 1e-6.
            EXPECT_NEAR(QXVModMatrixSkewWidget::transfer(u, s, false), expectedBend(u, s), 2e-5)
                << s << " " << u;
            EXPECT_NEAR(QXVModMatrixSkewWidget::transfer(u, s, false), applyCurveShape(u, s), 1e-6);
            EXPECT_NEAR(QXVModMatrixSkewWidget::transfer(u, s, true), applyModRemapSkew(u, s), 1e-6);
        }

    // What the widget draws: a 103-pixel widget samples the inputs at i = 1 + 10 j.
    QXVModMatrixSkewWidget widget(pi());
    // Height 44 leaves a margin of 2 pixels at the top and bottom, which gives the drawing height
    // of 40 and the baseline at 42 used below. The width makes column 1 + 10 j fall exactly on the
    // input j / 10.
    widget.setBounds(0, 0, 103, 44);
    const float h = 40.0f;
    const float bottom = 42.0f;
    for (const bool bipolar : {false, true})
        for (const float s : {-1.0f, -0.5f, 0.5f, 1.0f})
        {
            widget.bipolar = bipolar;
            widget._rebuildCurve(s);
            const auto points = pointsOf(widget.getCurve());
            // The largest index read below is 2 + 10 * 10 = 102; the check keeps the loop inside
            // the vector.
            ASSERT_GE(points.size(), 104u);
            for (int j = 0; j <= 10; ++j)
            {
                // Point 0 starts the path; point 1 + i is column i, drawn at x = i + 1.
                const auto& point = points[static_cast<size_t>(2 + 10 * j)];
                ASSERT_FLOAT_EQ(point.x, static_cast<float>(2 + 10 * j));
                // Component y grows downwards, so the height is measured up from the baseline and
                // scaled to 0..1 before it is compared.
                const float drawn = (bottom - point.y) / h;
                const float u = static_cast<float>(j) / 10.0f;
                const float engine = bipolar ? applyModRemapSkew(u, s) : applyCurveShape(u, s);
                EXPECT_NEAR(drawn, engine, 1e-5) << bipolar << " " << s << " " << u;
            }
        }

    // Shapes named by the drawing's rules.
    widget.setBounds(0, 0, 33, 36);
    widget.bipolar = false;
    widget._rebuildCurve(0.0f);
    auto straight = pointsOf(widget.getCurve());
    ASSERT_GE(straight.size(), 2u);
    EXPECT_EQ(straight[0], juce::Point<float>(1.0f, 34.0f));
    EXPECT_EQ(straight[1], juce::Point<float>(32.0f, 2.0f));
    // Skew 1 unipolar: about 95 % of the height at 10 % of the width.
    EXPECT_NEAR(QXVModMatrixSkewWidget::transfer(0.1f, 1.0f, false), 0.95f, 0.005f);
    // Skew -0.5 bipolar: the middle stays in the middle, flat there, steep at the ends.
    EXPECT_FLOAT_EQ(QXVModMatrixSkewWidget::transfer(0.5f, -0.5f, true), 0.5f);
    // An input 0.1 above the middle may raise the output by less than 0.02, while the last tenth
    // of the input has to cover more than a quarter.
    EXPECT_LT(QXVModMatrixSkewWidget::transfer(0.6f, -0.5f, true) - 0.5f, 0.02f);
    EXPECT_GT(1.0f - QXVModMatrixSkewWidget::transfer(0.9f, -0.5f, true), 0.25f);
    // The hover colour is the accent brightened by a quarter.
    EXPECT_EQ(juce::Colour(0xff8d7aff).brighter(0.25f).getARGB(), QXVModMatrixSkewWidget::hoverColour);
}

TEST_F(ModMatrixAmountSkewTest, ARenderedRoutingBendsAsTheCurveShows)
{
    const auto r = findRoutable();
    ASSERT_GE(r.parameter, 0);
    ASSERT_GE(r.macroSource, 0);
    ASSERT_GE(r.macroParameter, 0);
    tessaly::test::HostSimulator host(*instance.processor, 48000.0, 256);
    host.prepare();
    auto* parameters = pi()->getParameterManager();
    auto* destination = parameters->getParameter(r.parameter);
    auto* macro = parameters->getParameter(r.macroParameter);
    auto* graph = pi()->getAudioGraphManager();
    // The offset is read apart from the destination's own value: with the destination at 0, the
    // bipolar cases still expect offsets down to -0.5.
    destination->setValueNotifyingHost(0.0f);
    modulation().addModulation(r.parameter, r.macroSource, false);
    // Without a connection the offsets would say nothing about the curve, so the test stops here
    // instead of failing at many inputs.
    ASSERT_TRUE(isModulatorConnectedTo(pi(), r.parameter, r.macroSource));
    runMessageLoopFor(20);

    for (const bool bipolar : {false, true})
        for (const float s : {-1.0f, -0.5f, 0.5f, 1.0f})
        {
            modulation().setModBiPolar(r.parameter, r.macroSource, bipolar);
            // A bipolar routing doubles its amount: 0.5 gives a full swing.
            modulation().setModAmount(r.parameter, r.macroSource, bipolar ? 0.5f : 1.0f);
            modulation().setModRemapSkew(r.parameter, r.macroSource, s);
            for (int j = 0; j <= 10; ++j)
            {
                const float u = static_cast<float>(j) / 10.0f;
                macro->setValueNotifyingHost(u);
                // 40 blocks of 256 samples are about 213 ms at 48 kHz, time for the new macro
                // value to reach the offset. The loops run 2 * 4 * 11 * 40 = 3520 blocks in all,
                // so raising this count lengthens the test noticeably.
                for (int block = 0; block < 40; ++block)
                    host.runBlock(256);
                const float offset =
                    graph->getModulationOffset(destination->getModuleNumber(), destination->getLocalIndex());
                // A bipolar routing swings around the curve's middle, so 0.5 is taken off: input
                // 0.5 expects an offset of 0, and input 1 expects 0.5.
                const float drawn = QXVModMatrixSkewWidget::transfer(u, s, bipolar) - (bipolar ? 0.5f : 0.0f);
                EXPECT_NEAR(offset, drawn, 2e-3) << bipolar << " " << s << " " << u;
            }
        }
}

TEST_F(ModMatrixAmountSkewTest, DragsAndDoubleClicksSetTheSkew)
{
    const auto r = findRoutable();
    ASSERT_GE(r.parameter, 0);
    auto* parameter = pi()->getParameterManager()->getParameter(r.parameter);
    QXVModMatrixSkewWidget widget(pi());
    // The height of 20 is the scale of the drags below: 10 pixels down are half of it and take
    // 0.125 off, from 0.5 to 0.375.
    widget.setBounds(0, 0, 33, 20);

    struct Drag
    {
        float from;
        float dy;
        float to;
    };
    // Up by the full height adds a quarter; 200 pixels on 20 clamp at 1.
    for (const auto& drag : {Drag{0.0f, -20.0f, 0.25f}, Drag{0.5f, 10.0f, 0.375f}, Drag{0.0f, -200.0f, 1.0f},
                             Drag{0.0f, 200.0f, -1.0f}})
    {
        // The widget isn't bound yet, so the field itself holds the value that mouseDown takes as
        // its starting point.
        widget.skew = drag.from;
        widget.mouseDown(mouseAt(widget, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier));
        widget.mouseDrag(mouseAt(widget, {10.0f, 10.0f + drag.dy}, juce::ModifierKeys::leftButtonModifier));
        widget.mouseUp(mouseAt(widget, {10.0f, 10.0f + drag.dy}));
        EXPECT_FLOAT_EQ(widget.skew, drag.to) << drag.from << " " << drag.dy;
    }

    // Bound: drags and double clicks write the property, and the curve follows it.
    const auto id = parameter->getModulationPropertyId(3, 5);
    widget.attachToProperty(parameter->getModuleNumber(), id);
    auto tree = widget.resolveTree(parameter->getModuleNumber());
    // The last unbound drag left the skew at -1. Ending at 0.25 after one full height therefore
    // also shows that binding replaced it with the property's 0.
    widget.mouseDown(mouseAt(widget, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier));
    widget.mouseDrag(mouseAt(widget, {10.0f, -10.0f}, juce::ModifierKeys::leftButtonModifier));
    // Checked before any mouseUp: the property is written while the drag is still going on.
    EXPECT_NEAR(static_cast<double>(tree[id]), 0.25, 1e-6);
    EXPECT_FLOAT_EQ(widget.skew, 0.25f);
    widget.mouseDoubleClick(mouseAt(widget, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    // A missing property would also read as 0, so this line makes sure that the reset stores an
    // explicit 0 and doesn't remove the entry.
    EXPECT_TRUE(tree.hasProperty(id));
    EXPECT_EQ(static_cast<double>(tree[id]), 0.0);
    EXPECT_EQ(pointsOf(widget.getCurve()).size(), 6u) << "the straight line again";

    // Disabled: nothing moves.
    tree.setProperty(id, 0.5, nullptr);
    widget.setEnabled(false);
    widget.mouseDoubleClick(mouseAt(widget, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    widget.mouseDown(mouseAt(widget, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier));
    widget.mouseDrag(mouseAt(widget, {10.0f, -30.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(static_cast<double>(tree[id]), 0.5);
    EXPECT_TRUE(colourIs(widget.currentColour().getARGB(), QXVModMatrixSkewWidget::disabledColour, 0));
}

TEST_F(ModMatrixAmountSkewTest, NarrowAndResizedWidgetsDrawFinitePaths)
{
    QXVModMatrixSkewWidget widget(pi());
    // A clear bend makes the fallback visible: six points at this skew can only come from the
    // width rule, not from a skew of 0.
    widget.skew = 0.8f;
    for (const int width : {1, 2, 3, 4, 33})
        for (const bool bipolar : {false, true})
        {
            widget.bipolar = bipolar;
            // JUCE calls resized() only when the size really changes. The second pass of the inner
            // loop uses the same width again, so the detour over a wider size guarantees a resize
            // each time.
            widget.setBounds(0, 0, width + 100, 36);
            widget.setBounds(0, 0, width, 36);
            EXPECT_TRUE(widget.getCurve().isEmpty()) << "a resize drops the curve";
            // Taking the snapshot paints the widget, and that paint builds the dropped curve
            // again.
            const auto image = snapshotOf(widget);
            ASSERT_FALSE(widget.getCurve().isEmpty()) << "the first paint rebuilds it";
            // Tiny widths leave hardly any pixels to divide by, so this guards against infinite or
            // undefined coordinates in the path.
            for (const auto& point : pointsOf(widget.getCurve()))
                ASSERT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << width;
            if (width < 4)
            {
                EXPECT_EQ(pointsOf(widget.getCurve()).size(), 6u) << "the straight line below four pixels";
            }
        }
    // A widget without an area builds nothing.
    widget.setBounds(0, 0, 0, 36);
    // Called directly, because a component without an area isn't painted and so wouldn't reach the
    // rebuild by itself.
    widget._rebuildCurve(0.5f);
    EXPECT_TRUE(widget.getCurve().isEmpty());
}
} // namespace
