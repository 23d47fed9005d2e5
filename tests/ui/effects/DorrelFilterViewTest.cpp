// The filter view on slot A's filter node: layout and enable rules, the type
// change's range writes with the node serving its requests at the next block,
// the response curve measured against the node's own impulse response (with
// and without the low crossover), and the crossover handle's drags, reset and
// readout with one host gesture each.

#include "ui/UiTestSupport.h"
#include "ui/effects/EffectViewTestSupport.h"

#include "constants/QXVModuleIds.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/UiDriver.h"
#include "ui/effects/QXVDorrelFilterView.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <complex>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;

namespace
{
constexpr int filterA = 58;
constexpr int lowPass12 = 1, highPass12 = 6;
using Response = QXVDorrelFilterResponseView;

// One plug-in instance serves the whole suite, and tests leave its settings changed, so SetUp
// writes a common starting point before each. The derived on-screen fixture inherits the suite
// functions and gets an instance of its own.
class DorrelFilterView : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { instance = new Instance(); }
    static void TearDownTestSuite()
    {
        delete instance;
        instance = nullptr;
    }
    void SetUp() override
    {
        // The mapping properties are written before the plain values, since a plain value only has
        // meaning in a range: 1000 for Cutoff is a frequency, while with Tune on 440 Hz is 69.
        // Morph and NormResonance values are not reset here; a test that judges them sets them
        // first.
        for (auto [key, value] :
             std::initializer_list<std::pair<const char*, juce::var>>{{"FilterMode", lowPass12},
                                                                      {"LowBandBypass", true},
                                                                      {"MorphTessalyMapping", 0},
                                                                      {"NormResonanceTessalyMapping", 0},
                                                                      {"CutoffTessalyMapping", false},
                                                                      {"OutputLimiterMode", 0}})
            state().setProperty(key, value, nullptr);
        for (auto [name, value] :
             std::initializer_list<std::pair<const char*, float>>{{"DryWet", 1.0f},
                                                                  {"Cutoff", 1000.0f},
                                                                  {"Spread", 0.0f},
                                                                  {"AmpMod", 0.0f},
                                                                  {"CutoffFollow", 0.0f},
                                                                  {"MorphFollow", 0.0f},
                                                                  {"LowCrossoverFreq", 200.0f}})
            parameter(name)->setPlainValue(value);
        // Lets messages caused by these writes arrive before the test begins.
        runMessageLoopFor(20);
    }

    static QXVProcessorInterface* pi() { return instance->processor.get(); }
    static juce::ValueTree state() { return pi()->getAudioGraphManager()->getNodeStateTree(filterA); }
    static QXVParameter* parameter(const char* name)
    {
        // A parameter's id is its module's id, an underscore and the name, so the same name on
        // another node is not touched.
        return pi()->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(filterA) + "_" +
                                                         name);
    }
    static QXVDorrelFilterNode& node()
    {
        return *dynamic_cast<QXVDorrelFilterNode*>(pi()->getAudioGraphManager()->getNode(filterA));
    }
    // The node's output for an input, in 64-sample blocks (left channel).
    static std::vector<float> render(std::vector<float> input)
    {
        // Prepared only once, so the filter's memory and its ramps carry over from one call to the
        // next. Callers rely on this when they render silence first to let a change settle.
        if (!node().prepared.load())
            node().prepareToPlay(48000.0, 64);
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        // The block count rounds up: 100 samples make two blocks, the second holding 36 samples
        // and 28 zeros. The node always gets full blocks, and the result has the input's length.
        for (size_t start = 0; start < input.size(); start += 64)
        {
            for (int i = 0; i < 64; ++i)
            {
                const float x = start + static_cast<size_t>(i) < input.size()
                                    ? input[start + static_cast<size_t>(i)]
                                    : 0.0f;
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }
            node().processBlock(buffer, midi);
            // The output replaces the input in place, which works because this stretch was already
            // copied to the buffer. The second condition keeps the padding out of the result.
            for (int i = 0; i < 64 && start + static_cast<size_t>(i) < input.size(); ++i)
                input[start + static_cast<size_t>(i)] = buffer.getSample(0, i);
        }
        return input;
    }
    // |H(f)| of the node measured from its impulse response, after the settings settled.
    static float measuredMagnitude(const std::vector<float>& impulse, float frequency)
    {
        // One term of a Fourier transform, summed directly, so any frequency can be asked for and
        // not only those on an FFT grid. At 1000 Hz the phase turns once every 48 samples. The
        // 48000 must match the rate render() prepares with.
        std::complex<double> sum;
        for (size_t n = 0; n < impulse.size(); ++n)
            sum += static_cast<double>(impulse[n]) *
                   std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * frequency *
                                       static_cast<double>(n) / 48000.0);
        return static_cast<float>(std::abs(sum));
    }
    static std::vector<float> impulseResponse()
    {
        // One second of silence, 750 blocks, whose output is thrown away.
        render(std::vector<float>(48000, 0.0f)); // the ramps settle, the state empties
        // 256 blocks, about 341 ms; whatever still rings after that is not part of the
        // measurement.
        std::vector<float> in(16384, 0.0f);
        in[0] = 1.0f;
        return render(in);
    }

    // Placed as the rack places it, without the bar and the meters.
    std::unique_ptr<QXVDorrelFilterView> makeView()
    {
        return makeEffectView<QXVDorrelFilterView>(pi(), QXVDorrelFilterNode::nodeTypeNumber, filterA,
                                                   {false, true, 20});
    }

    // The floor keeps the logarithm finite: a magnitude of 0 gives -180 dB, 1 gives 0 dB and 0.5
    // about -6 dB.
    static float db(float magnitude) { return 20.0f * std::log10(std::max(magnitude, 1.0e-9f)); }

    static Instance* instance;
};
Instance* DorrelFilterView::instance = nullptr;
} // namespace

TEST_F(DorrelFilterView, LayoutTypeMenuMorphRulesAndTheLowCrossoverCover)
{
    auto view = makeView();
    // The response's 374 x 171 is the size that the curve, pad and pixel checks of the other tests
    // count in.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> boxes{
        {view->typeDropdown.get(), {286, 35, 174, 22}},
        {view->response.get(), {186, 56, 374, 171}},
        {view->lowCrossoverButton.get(), {6, 29, 34, 34}},
        {view->monoLowsToggle.get(), {46, 174, 95, 21}},
        {view->cutoffTuneToggle.get(), {338, 360, 70, 20}},
        {view->followAttackReadout.get(), {569, 65, 166, 18}},
        {view->followReleaseReadout.get(), {569, 86, 166, 18}}};
    for (const auto& [c, box] : boxes)
        EXPECT_EQ(c->getBounds(), box) << getControlTooltip(*c);
    // Only the knobs' top left corners are compared, not their sizes.
    const std::vector<std::pair<QXVKnobContainer*, juce::Point<int>>> knobs{
        {view->crossoverKnob.get(), {38, 72}},      {view->spreadKnob.get(), {38, 280}},
        {view->morphKnob.get(), {158, 244}},        {view->cutoffKnob.get(), {301, 244}},
        {view->resonanceKnob.get(), {444, 244}},    {view->ampModKnob.get(), {598, 280}},
        {view->cutoffFollowKnob.get(), {569, 142}}, {view->morphFollowKnob.get(), {649, 142}}};
    for (const auto& [knob, at] : knobs)
        EXPECT_EQ(knob->getPosition(), at) << getControlTooltip(*knob);
    // The Tune test further down depends on this: there Cutoff must keep its pitch when its range
    // changes.
    EXPECT_TRUE(parameter("Cutoff")->convertValueOnMappingChange.load());
    EXPECT_TRUE(view->typeDropdown->getDropdownBase().fadeOutputOnChange)
        << "a type write runs inside the fade";

    // Morph and Morph Follow by type (read from the stored type).
    view->bypassed = false;
    // The type is written straight to the state and the rules are applied by a direct call, so the
    // loop needs no messages between types.
    for (int type = 0; type < 59; ++type)
    {
        state().setProperty("FilterMode", type, nullptr);
        view->updateBypassState();
        // Morph applies to types 17 to 28, 31 to 37 and from 42 up. So 16 is off and 17 on, 29 and
        // 30 are off, and 38 to 41 are off again.
        const bool morph = (type >= 17 && type <= 28) || (type >= 31 && type <= 37) || type >= 42;
        EXPECT_EQ(view->morphKnob->isEnabled(), morph) << type;
        EXPECT_EQ(view->morphFollowKnob->isEnabled(), morph) << type;
    }
    // The dropdown follows the state through the message loop, so it is checked once, on the last
    // type written.
    runMessageLoopFor(20);
    EXPECT_EQ(view->typeDropdown->getDropdownBase().getSelectedItemIndex(), 58);

    // The whole effect bypassed stops the type rules.
    view->bypassed = true;
    // The state still holds type 58, which would enable both morph knobs, so a type rule that ran
    // despite the bypass would show up here.
    view->updateBypassState();
    for (auto* child : view->getChildren())
        EXPECT_EQ(child->isEnabled(), child == &view->getBackplate());
    // The low band checks below need the effect active again.
    view->bypassed = false;

    // "LowBandBypass": crossover and Mono Lows disabled, the block dimmed, the switch enabled.
    for (bool bypass : {false, true})
    {
        state().setProperty("LowBandBypass", bypass, nullptr);
        view->updateBypassState();
        EXPECT_EQ(view->crossoverKnob->isEnabled(), !bypass);
        EXPECT_EQ(view->monoLowsToggle->isEnabled(), !bypass);
        EXPECT_TRUE(view->lowCrossoverButton->isEnabled());
        // Only the cover is painted, on plain grey, so any pixel that differs was changed by it.
        // The inner scope ends the Graphics before the pixels are read.
        juce::Image canvas(juce::Image::ARGB, 746, 431, true);
        {
            juce::Graphics g(canvas);
            g.fillAll(juce::Colour(0xff808080u));
            view->paintOverChildren(g);
        }
        // An alpha of 0x40 covers about a quarter: the red channel goes from 128 towards 28 and
        // ends near 103.
        const auto dimmed = juce::Colour(0xff808080u).overlaidWith(juce::Colour(0x401c1f24u)).getARGB();
        // The first point lies in the low crossover block and is dimmed only when bypassed. The
        // second lies outside and must stay exactly as it was in both passes.
        EXPECT_TRUE(colourIs(pixelAt(canvas, 90, 130), bypass ? dimmed : 0xff808080u, 2));
        EXPECT_TRUE(colourIs(pixelAt(canvas, 300, 130), 0xff808080u, 0));
        EXPECT_TRUE(colourIs(pixelAt(canvas, 10, 35), 0xff808080u, 40)) << "rounded corner";
    }
}

TEST_F(DorrelFilterView, ATypeChangeWritesOnlyTheRangesThatChangeAndTheNodeServesItsRequests)
{
    // The view has to exist although little of it is looked at: choosing a type in its dropdown is
    // what writes the ranges.
    auto view = makeView();
    auto& box = view->typeDropdown->getDropdownBase();
    auto* morph = parameter("Morph");
    auto* resonance = parameter("NormResonance");
    // Sets a starting type with its ranges without going through the dropdown, so that any range
    // write seen later comes from the selection. The wait lets the dropdown take over the type, so
    // the selection starts from it.
    const auto from = [&](int type, int morphRange, int resonanceRange)
    {
        state().setProperty("FilterMode", type, nullptr);
        state().setProperty("MorphTessalyMapping", morphRange, nullptr);
        state().setProperty("NormResonanceTessalyMapping", resonanceRange, nullptr);
        runMessageLoopFor(20);
    };

    // 37 -> 38: the resonance range only, and its value re-applied by the node.
    from(37, 0, 0);
    // Four blocks let the node deal with whatever the setup left pending before the values under
    // test are set.
    render(std::vector<float>(256, 0.0f));
    resonance->setPlainValue(0.4f);
    morph->setPlainValue(0.3f);
    // The synchronous notification runs the change handlers inside this call, so the state can be
    // read on the next lines without running the message loop.
    box.setSelectedItemIndex(38, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(state().getProperty("FilterMode")), 38);
    EXPECT_EQ(static_cast<int>(state().getProperty("NormResonanceTessalyMapping")), 1);
    EXPECT_EQ(static_cast<int>(state().getProperty("MorphTessalyMapping")), 0);
    // A single block is enough, and needed: the state already has the new range, but the
    // parameter's value is only put right when the node processes.
    render(std::vector<float>(64, 0.0f));
    EXPECT_NEAR(resonance->getPlainValue(), 0.4f, 1.0e-3f) << "the remembered value through the new range";
    EXPECT_NEAR(morph->getPlainValue(), 0.3f, 1.0e-3f) << "morph untouched";

    // 50 -> 51: the morph range only; the node puts Morph to 0.
    from(50, 0, 1);
    // Away from 0 on purpose, so that the reset is visible.
    morph->setPlainValue(0.6f);
    box.setSelectedItemIndex(51, juce::sendNotificationSync);
    EXPECT_EQ(static_cast<int>(state().getProperty("MorphTessalyMapping")), 1);
    // The resonance range was already 1 and must stay so: between these two types only the morph
    // range differs.
    EXPECT_EQ(static_cast<int>(state().getProperty("NormResonanceTessalyMapping")), 1);
    render(std::vector<float>(64, 0.0f));
    EXPECT_NEAR(morph->getPlainValue(), 0.0f, 1.0e-4f);

    // 40 -> 45: nothing written, nothing requested.
    from(40, 0, 1);
    // Values other than 0, so that a reset or a conversion requested by mistake would move them.
    morph->setPlainValue(0.5f);
    resonance->setPlainValue(0.2f);
    box.setSelectedItemIndex(45, juce::sendNotificationSync);
    render(std::vector<float>(64, 0.0f));
    EXPECT_NEAR(morph->getPlainValue(), 0.5f, 1.0e-3f);
    EXPECT_NEAR(resonance->getPlainValue(), 0.2f, 1.0e-3f);
}

TEST_F(DorrelFilterView, TheCurveAgreesWithTheEnginesMeasuredResponse)
{
    auto view = makeView();
    auto& response = *view->response;
    // A low-pass at 1 kHz, no split, fully wet.
    const auto impulse = impulseResponse();
    // The step comes after the rendering, so the curve is computed from settings the node has
    // already taken up. Passing true stands for a visible view; with false nothing is read, as the
    // next test shows.
    response.step(true);
    ASSERT_FALSE(response.getLeftCurve().isEmpty());
    for (float f : {200.0f, 1000.0f, 5000.0f})
    {
        // The curve point nearest f, compared at its own frequency.
        size_t best = 0;
        // Points seldom fall exactly on f. Measuring the engine at the point's own frequency keeps
        // that offset from counting as an error where the curve is steep.
        const auto& points = response.getPoints();
        for (size_t i = 0; i < points.size(); ++i)
            if (std::abs(points[i].value - f) < std::abs(points[best].value - f))
                best = i;
        const float at = points[best].value;
        EXPECT_NEAR(db(response.getLeftMagnitudes()[best]), db(measuredMagnitude(impulse, at)), 0.5f) << f;
    }
    EXPECT_FALSE(response.isRightCurveDrawn()) << "Spread 0: the right curve is the left one";
    parameter("Spread")->setPlainValue(0.5f);
    // 64 blocks for the spread to reach the node before the curve is read again.
    render(std::vector<float>(4096, 0.0f));
    response.step(true);
    EXPECT_TRUE(response.isRightCurveDrawn()) << "a spread parts the channels";
    // Back to 0 before the second measurement, which looks at the left channel only.
    parameter("Spread")->setPlainValue(0.0f);
    EXPECT_FALSE(response.crossoverHandle->isVisible());

    // A high-pass at 1 kHz with the low band kept below 200 Hz: 0 dB at 60 Hz, as the engine measures.
    state().setProperty("FilterMode", highPass12, nullptr);
    // Turns the split on. The measurement that follows starts with a second of silence, so neither
    // the type change nor the split is caught half way.
    state().setProperty("LowBandBypass", false, nullptr);
    const auto split = impulseResponse();
    response.step(true);
    EXPECT_TRUE(response.crossoverActive);
    EXPECT_TRUE(response.crossoverHandle->isVisible());
    // A high-pass at 1 kHz alone would be far below 0 dB at 60 Hz, so a level near 0 shows that
    // the low band goes around the filter, in the curve as well as in the engine.
    const float low = response.curveMagnitudeAt(60.0f);
    EXPECT_NEAR(db(low), 0.0f, 1.0f);
    EXPECT_NEAR(db(measuredMagnitude(split, 60.0f)), 0.0f, 1.0f);
    // Above the crossover the curve is the high-pass's, as measured (far below 0 dB at 400 Hz).
    for (float f : {400.0f, 5000.0f})
        EXPECT_NEAR(db(response.curveMagnitudeAt(f)), db(measuredMagnitude(split, f)), 1.0f) << f;
    // Guards the comparison above: a curve and a measurement that were both flat would agree too.
    EXPECT_LT(db(response.curveMagnitudeAt(400.0f)), -6.0f);
    // The crossover line sits at 200 Hz on the log axis.
    EXPECT_NEAR(response.getCrossoverLine().getBounds().getCentreX(), Response::frequencyToX(200.0f, 374.0f),
                0.5f);

    // Dry at DryWet 0 with the split off: flat at 0.5625 H.
    state().setProperty("LowBandBypass", true, nullptr);
    // With only the dry signal left, the filter type still set in the state must not shape the
    // curve.
    parameter("DryWet")->setPlainValue(0.0f);
    render(std::vector<float>(256, 0.0f));
    response.step(true);
    const auto flat = response.getLeftCurve().getBounds();
    // 0 dB lies at 0.5625 x 171, about 96.2 pixels from the top.
    EXPECT_NEAR(flat.getY(), 0.5625f * 171.0f, 0.01f);
    EXPECT_FALSE(response.crossoverHandle->isVisible());
}

TEST_F(DorrelFilterView, PointsFollowTheFamilyAndOnlyAChangeRecomputes)
{
    // The pair is the least and the most points per pixel for a family; the comb below, with two
    // to four, shows the third of these.
    EXPECT_EQ(Response::densityOf(0), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(Response::densityOf(1), std::make_pair(1.0f, 2.0f));
    EXPECT_EQ(Response::densityOf(2), std::make_pair(2.0f, 4.0f));
    EXPECT_EQ(Response::densityOf(3), std::make_pair(1.0f, 2.0f));
    const float h = 171.0f;
    // The axis runs from +36 dB at the top to -28 dB at the bottom, 64 dB in all, so 0 dB is at
    // 36/64 = 0.5625 of the height.
    EXPECT_FLOAT_EQ(Response::magnitudeToY(1.0f, h), 0.5625f * h);
    EXPECT_NEAR(Response::magnitudeToY(std::pow(10.0f, 36.0f / 20.0f), h), 0.0f, 1.0e-3f);
    EXPECT_NEAR(Response::magnitudeToY(std::pow(10.0f, -28.0f / 20.0f), h), h, 1.0e-3f);
    // Zero has no decibel value, so it gets a place of its own just under the bottom edge: 172.71
    // for a height of 171.
    EXPECT_FLOAT_EQ(Response::magnitudeToY(0.0f, h), 1.01f * h);

    auto view = makeView();
    auto& response = *view->response;
    render(std::vector<float>(256, 0.0f));
    response.step(true);
    // About one point per pixel of the 374 wide view; the comb's count is judged relative to this.
    const auto lowCount = response.getPoints().size();
    EXPECT_NEAR(static_cast<double>(lowCount), 374.0, 4.0);
    state().setProperty("FilterMode", 40, nullptr); // a comb: two to four points per pixel
    render(std::vector<float>(256, 0.0f));
    response.step(true);
    // With 374 points before, the comb must have more than 748 and fewer than 1496.
    EXPECT_GT(response.getPoints().size(), 2 * lowCount);
    EXPECT_LT(response.getPoints().size(), 4 * lowCount);

    // Taken after the comb's curve has been computed, so that the change of type itself is not
    // counted.
    const int before = response.getRecomputeCount();
    for (int frame = 0; frame < 60; ++frame)
    {
        // The node keeps processing between the steps, so it is the unchanged settings that
        // prevent a new curve and not a stopped node.
        render(std::vector<float>(64, 0.0f));
        response.step(true);
    }
    EXPECT_EQ(response.getRecomputeCount(), before) << "a silent, unchanged node draws no new curve";
    // Hidden: nothing read.
    const int reads = response.getReadCount();
    for (int frame = 0; frame < 10; ++frame)
        response.step(false);
    EXPECT_EQ(response.getReadCount(), reads);

    // The pad: x logarithmic over 6 Hz .. 22 kHz, Tune converts notes; y with 5 % margins.
    auto& pad = *response.pad;
    // On this axis 1000 Hz is at 374 x ln(1000/6) / ln(22000/6), about 233 pixels. Pad and curve
    // must use the same scale, or the handle would not sit at the filter's frequency.
    EXPECT_NEAR(pad.xValueToPosition(1000.0f), Response::frequencyToX(1000.0f, 374.0f), 0.01f);
    EXPECT_NEAR(pad.xPositionToValue(Response::frequencyToX(1000.0f, 374.0f)), 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ(pad.valueLabelWidth, 58.0f);
    const auto& range = parameter("NormResonance")->getActiveRange();
    // A twentieth of the range on either side: for a range of 0 to 1 the pad would span -0.05 to
    // 1.05, which keeps both ends of the range inside the pad.
    const float margin = (range.end - range.start) / 20.0f;
    EXPECT_NEAR(pad.yMin, range.start - margin, 1.0e-5f);
    EXPECT_NEAR(pad.yMax, range.end + margin, 1.0e-5f);
    // The click is only posted, so the range changes while the message loop runs.
    view->cutoffTuneToggle->triggerClick();
    runMessageLoopFor(40);
    // The checks below count in notes and would mean nothing in the frequency range, hence an
    // assertion.
    ASSERT_EQ(parameter("Cutoff")->getActiveRangeIndex(), 1);
    EXPECT_FLOAT_EQ(pad.valueLabelWidth, 40.0f);
    // Note 69 is A at 440 Hz, so both have to land on the same pixel.
    EXPECT_NEAR(pad.xValueToPosition(69.0f), Response::frequencyToX(440.0f, 374.0f), 0.01f);
    // 1000 Hz is 12 x log2(1000/440) + 69, about 83.21. The tolerance of 0.3 leaves room for
    // rounding to 83.
    EXPECT_NEAR(parameter("Cutoff")->getPlainValue(), 12.0f * std::log2(1000.0f / 440.0f) + 69.0f, 0.3f)
        << "Tune keeps the frequency (within the note range's steps)";
    view->cutoffTuneToggle->triggerClick();
    runMessageLoopFor(40);
}

// Cases that open windows (value tabs, menus): they need a display.
class DorrelFilterViewOnScreen : public DorrelFilterView
{
};

TEST_F(DorrelFilterViewOnScreen, TheCrossoverHandleDragsResetsAndShowsItsTagWithOneGestureEach)
{
    // Set before the view is built and stepped, since the handle is visible only while the low
    // band is split off.
    state().setProperty("LowBandBypass", false, nullptr);
    auto view = makeView();
    // The window does not own the view, which is added by reference; the test can therefore remove
    // and destroy the view by itself at the end.
    juce::Component window;
    window.setSize(746, 431);
    window.addAndMakeVisible(*view);
    tessaly::test::UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    auto& response = *view->response;
    render(std::vector<float>(256, 0.0f));
    response.step(true);
    auto& handle = *response.crossoverHandle;
    ASSERT_TRUE(handle.isVisible());
    auto* crossover = parameter("LowCrossoverFreq");
    const auto& range = crossover->getActiveRange();
    // Writes down what a host would be told. It belongs to the test and not to the view, so it
    // still hears a gesture that ends while the view is destroyed.
    RecordingProcessorListener host(*instance->processor);
    const juce::String index(crossover->getParameterIndex());
    const auto gestures = [&]
    {
        juce::StringArray edges;
        // Keeps the begin and end entries of this parameter only and strips the index, so one
        // complete gesture reads "begin end". Value changes and other parameters are left out.
        for (const auto& e : host.events)
            if (e == "begin " + index || e == "end " + index)
                edges.add(e.upToFirstOccurrenceOf(" ", false, false));
        return edges.joinIntoString(" ");
    };

    // Far left and far right, each one gesture; the handle stays inside.
    const auto dragTo = [&](float x)
    {
        driver.press(handle);
        EXPECT_TRUE(handle.isHeld());
        // The handle moves along, so its centre is asked for anew at each step. From 160 to a
        // target of -300 the first drag goes to 45; the last step, at 1.0, always aims at the
        // target itself.
        for (float step : {0.25f, 0.5f, 1.0f})
            driver.drag(
                response,
                {handle.getBounds().getCentreX() + step * (x - handle.getBounds().getCentreX()), 85.0f});
        // Taken before the release, because the readout tag shows only while the handle is held.
        const auto held = snapshotOf(response);
        driver.release(response, {x, 85.0f});
        EXPECT_FALSE(handle.isHeld());
        return held;
    };
    // -300 is far left of the view, so the value has to stop at the lowest frequency of the axis,
    // as near to 6 Hz as the parameter's range allows.
    const auto heldImage = dragTo(-300.0f);
    EXPECT_NEAR(crossover->getPlainValue(), QXVParameter::snapToRange(range, 6.0f), 0.01f);
    EXPECT_GE(handle.getBounds().getCentreX(), 0);
    EXPECT_EQ(gestures(), "begin end");
    // The readout tag while held: a light tab at the top right.
    EXPECT_TRUE(colourIs(pixelAt(heldImage, 374 - 30, 16), 0xffe4e4ebu, 4));
    // 900 is far beyond the right edge at 374. The events are not cleared in between, so the
    // gestures of both drags are expected below.
    dragTo(900.0f);
    EXPECT_NEAR(crossover->getPlainValue(), QXVParameter::snapToRange(range, 22000.0f), 1.0f);
    EXPECT_LE(handle.getBounds().getCentreX(), 374);
    EXPECT_EQ(gestures(), "begin end begin end");

    // The line and its 5 x 22 grip in 0xfff2f2f5 over the shaded low band.
    {
        // The response is painted directly on black, so the expected colours can be worked out
        // without anything lying behind it.
        juce::Image canvas(juce::Image::ARGB, 374, 171, true);
        juce::Graphics g(canvas);
        g.fillAll(juce::Colour(0xff000000u));
        response.paint(g);
        response.paintOverChildren(g);
        const auto line = response.getCrossoverLine().getBounds();
        // The grip reaches 2.5 pixels to each side of the centre, so one pixel to the right is on
        // it and four are off it. It is about 11 pixels high either way from the middle, so row 5
        // shows the line alone.
        const int cx = static_cast<int>(std::floor(line.getCentreX())),
                  cy = juce::roundToInt(line.getCentreY());
        EXPECT_TRUE(colourIs(pixelAt(canvas, cx + 1, cy), 0xfff2f2f5u, 8)) << "the grip";
        EXPECT_FALSE(colourIs(pixelAt(canvas, cx + 4, cy), 0xfff2f2f5u, 8)) << "the grip is 5 wide";
        EXPECT_TRUE(colourIs(pixelAt(canvas, cx, 5), 0xfff2f2f5u, 40)) << "the line";
        // Without some room to the left of the line, the point half way to it would fall on the
        // grip and not on the shading.
        if (cx > 4)
        {
            // An alpha of 0x2a is about 16 %, so on black the red channel is only about 11.
            const auto top = juce::Colour(0xff000000u).overlaidWith(juce::Colour(0x2a434c5au)).getARGB();
            EXPECT_TRUE(colourIs(pixelAt(canvas, cx / 2, 0), top, 3)) << "the shading starts light";
        }
    }

    // Hover only: no tag.
    driver.hover(handle);
    // Looks at the same pixel as the held image above, where the tag's colour was found.
    const auto hovered = snapshotOf(response);
    EXPECT_FALSE(colourIs(pixelAt(hovered, 374 - 30, 16), 0xffe4e4ebu, 4));

    // A double click returns the default in one gesture.
    host.events.clear();
    // A double click presses twice, yet the host must see a single pair of begin and end.
    driver.doubleClick(handle, tessaly::test::UiDriver::centreOf(handle));
    runMessageLoopFor(20);
    EXPECT_NEAR(crossover->getValue(), crossover->getDefaultValue(), 1.0e-5f);
    EXPECT_EQ(gestures(), "begin end");

    // The editor closing during a drag ends the gesture.
    host.events.clear();
    // The button is never released: only the destruction of the view can end this gesture. The
    // view leaves its parent first, and the references into it must not be used afterwards.
    driver.press(handle);
    driver.drag(response, {handle.getBounds().getCentreX() + 40.0f, 85.0f});
    window.removeChildComponent(view.get());
    view.reset();
    EXPECT_EQ(gestures(), "begin end");
}

// The editor closing while the pad is dragged: the pad's gesture ends and nothing is left behind.
TEST_F(DorrelFilterViewOnScreen, ClosingDuringAPadDragEndsItsGesture)
{
    auto view = makeView();
    juce::Component window;
    window.setSize(746, 431);
    window.addAndMakeVisible(*view);
    tessaly::test::UiDriver driver(window);
    ASSERT_TRUE(driver.isReady());
    RecordingProcessorListener host(*instance->processor);
    auto& pad = *view->response->pad;
    // The press goes to the handle's own centre, so the drags are given as offsets from where it
    // is.
    const auto centre = pad.getHandleCentre();
    driver.press(pad, centre);
    driver.drag(pad, centre + juce::Point<float>(30.0f, -20.0f));
    driver.drag(pad, centre + juce::Point<float>(60.0f, -30.0f));
    // The view is destroyed in the middle of the drag, with no release sent.
    window.removeChildComponent(view.get());
    view.reset();
    // Messages still queued are delivered now that the view is gone, so one that reached for it
    // would show up here.
    runMessageLoopFor(20);
    // Counts the gestures of all parameters, because the pad moves along two axes and may open
    // more than one. Two begins need two ends; the check for more than zero stops a drag that did
    // nothing from passing as balanced.
    int begins = 0, ends = 0;
    for (const auto& e : host.events)
    {
        begins += e.startsWith("begin") ? 1 : 0;
        ends += e.startsWith("end") ? 1 : 0;
    }
    EXPECT_GT(begins, 0);
    EXPECT_EQ(begins, ends);
}
