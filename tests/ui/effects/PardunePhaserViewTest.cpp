// The phaser's view on slot A of a real processor: layout, bindings and
// menus, the enable rules (notch count, LFO bypass, bypass), the pad's log
// axis and its host gestures, the notch display's scale and colours, its
// curve against the node's measured impulse response, the blend lines, and
// the view's behaviour around a render thread and a closing editor.

#include "ui/effects/PhaserFlangerTestRig.h"

#include "support/UiDriver.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/effects/QXVPardunePhaserView.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVValueReadoutSlider.h"

#include <cmath>
#include <complex>

using namespace tessaly::test::ui;
using tessaly::test::runMessageLoopFor;
using tessaly::test::UiDriver;

namespace
{
// Passed to both useEffect and makeView, so the node in the slot and the view built over it have
// the same type.
constexpr int phaserType = 7;

// Puts the phaser in the slot with six notches, the LFO running and mode 0. Each test calls make()
// itself, which leaves it room to change state or release the node before the view exists.
class PardunePhaserView : public EffectSlotRig
{
protected:
    void SetUp() override
    {
        useEffect(phaserType);
        state().setProperty("ModBypass", false, nullptr);
        state().setProperty("NumberOfNotches", 6, nullptr);
        state().setProperty("PhaserMode", 0, nullptr);
        runMessageLoopFor(10);
    }
    std::unique_ptr<QXVPardunePhaserView> make(bool connect = true)
    {
        return makeView<QXVPardunePhaserView>(phaserType, connect);
    }
    // Valid only while the slot holds the phaser that SetUp put there: for another node type the
    // cast gives null, and the result is dereferenced at once.
    QXVPardunePhaserNode& node() const
    {
        return *dynamic_cast<QXVPardunePhaserNode*>(graph().getNode(module));
    }
};

// The floor of 1e-9 keeps log10 away from zero, so silence reads -180 dB instead of minus
// infinity. A magnitude of 0.5 gives about -6.02 dB.
double decibels(double m)
{
    return 20.0 * std::log10(std::max(m, 1.0e-9));
}

// Sums the response against one rotating phasor, which gives the magnitude at exactly this
// frequency instead of at the nearest FFT bin. At 12000 Hz, for example, the phasor turns a
// quarter circle per sample. The fixed 48000 has to match the rate the response was rendered at.
double magnitudeAt(const std::vector<float>& response, double frequency)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
    for (size_t i = 0; i < response.size(); ++i)
        sum += static_cast<double>(response[i]) * std::polar(1.0, w * static_cast<double>(i));
    return std::abs(sum);
}
} // namespace

TEST_F(PardunePhaserView, ChildrenSitWhereTheLayoutPutsThemWithTheirBindingsAndTitles)
{
    auto view = make();
    EXPECT_EQ(view->getEffectName(), "Pardune Phaser");
    struct Row
    {
        // Not owned: the view has to outlive the table.
        juce::Component* child;
        juce::Rectangle<int> bounds; // width 0: own size, only the position is fixed
        // An empty title means the title is not checked for this child.
        const char* title;
    };
    const Row rows[] = {
        {view->notchDisplay.get(), {195, 36, 458, 159}, ""},
        {view->centerFrequencyKnob.get(), {329, 211, 0, 0}, "Center Frequency"},
        {view->bendKnob.get(), {209, 231, 0, 0}, "Bend"},
        {view->spreadKnob.get(), {483, 231, 0, 0}, "Center Spread"},
        {view->stereoKnob.get(), {631, 211, 0, 0}, "Stereo"},
        {view->modBalanceKnob.get(), {307, 340, 0, 0}, "Mod Balance"},
        {view->feedbackKnob.get(), {620, 291, 0, 0}, "Feedback"},
        {view->crossFeedbackButton.get(), {706, 282, 24, 24}, "Cross-Feedback"},
        {view->notchesSlider.get(), {654, 48, 81, 42}, "Notches"},
        {view->phaserModeDropdown.get(), {654, 153, 81, 23}, "Phaser Mode"},
        {view->lfoPanel.get(), {10, 35, 177, 356}, ""},
        {view->blendLines.get(), {262, 321, 278, 33}, ""},
    };
    for (const auto& row : rows)
    {
        if (row.bounds.getWidth() == 0)
        {
            EXPECT_EQ(row.child->getPosition(), row.bounds.getPosition()) << row.title;
        }
        else
            EXPECT_EQ(row.child->getBounds(), row.bounds) << row.title;
        if (*row.title != 0)
        {
            EXPECT_EQ(titleOf(*row.child), row.title);
        }
    }
    EXPECT_EQ(view->centerFrequencyKnob->getStyle(), 0);
    EXPECT_EQ(view->modBalanceKnob->getStyle(), 9);
    EXPECT_EQ(view->stereoKnob->getStyle(), 4);
    EXPECT_EQ(view->crossFeedbackButton->styleNumber, 10);
    EXPECT_TRUE(view->crossFeedbackButton->style->icon.hasData());
    EXPECT_EQ(getControlTooltip(view->lfoPanel->getDepthKnob()), QXVPardunePhaserView::lfoDepthTooltip());

    // "Center Spread" is the notches' spacing, "Stereo" the offset between the channels.
    EXPECT_EQ(view->spreadKnob->getOwnParameterId(), parameter("Spread")->paramID);
    // The titles and the parameter names cross over here: the knob titled "Stereo" drives
    // CenterSpread, while the one titled "Center Spread" drives Spread. Swapping the two bindings
    // would look right on screen and still be wrong.
    EXPECT_EQ(view->stereoKnob->getOwnParameterId(), parameter("CenterSpread")->paramID);
    EXPECT_EQ(view->centerFrequencyKnob->getOwnParameterId(), parameter("CenterFreq")->paramID);
    EXPECT_EQ(view->notchDisplay->pad->getXParameter(), parameter("CenterFreq"));
    EXPECT_EQ(view->notchDisplay->pad->getYParameter(), parameter("Feedback"));
    EXPECT_EQ(view->notchDisplay->pad->getThirdParameter(), parameter("Spread"));
    EXPECT_EQ(view->blendLines->parameter, parameter("ModBalance"));

    // The mode menu stores the item index: "Disperse" is 6.
    view->phaserModeDropdown->getDropdownBase().setSelectedId(7, juce::sendNotificationSync);
    runMessageLoopFor(10);
    // Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected", so choosing id 7
    // has to arrive in the state as index 6.
    EXPECT_EQ(static_cast<int>(state()["PhaserMode"]), 6);
}

// Runs as one sequence: the single notch left by the first loop and the LFO bypass set by the
// simulated load are both still in force when the last checks look at the knobs.
TEST_F(PardunePhaserView, BendFollowsTheNotchesModBalanceTheLfoBypassAndBypassDisablesAll)
{
    auto view = make();
    // Bend is off at exactly one notch and already on at 1.5. The closing 1.0 shows that it is
    // switched off again, and it leaves the view at one notch for the end of the test.
    for (const auto& [notches, bend] : std::vector<std::pair<double, bool>>{
             {1.0, false}, {1.5, true}, {2.0, true}, {24.0, true}, {1.0, false}})
    {
        view->notchesSlider->getSlider().setValue(notches, juce::sendNotificationSync);
        EXPECT_EQ(view->bendKnob->isEnabled(), bend) << notches;
    }
    EXPECT_EQ(static_cast<int>(state()["NumberOfNotches"]), 1);

    // The LFO bypass clicked: Mod Balance follows at once, the lines still show the balance.
    setNormalised("ModBalance", 0.25f);
    // Lets the lines pick up the new balance first, so the 0.25 checked after the click is a value
    // they already held.
    view->blendLines->handleFrame(1.0);
    ASSERT_TRUE(view->modBalanceKnob->isEnabled());
    click(*view->lfoPanel->lfoBypassButton);
    EXPECT_TRUE(view->lfoPanel->isBypassed());
    EXPECT_FALSE(view->modBalanceKnob->isEnabled());
    EXPECT_TRUE(view->blendLines->isVisible());
    EXPECT_FLOAT_EQ(view->blendLines->getShownValue(), 0.25f);
    click(*view->lfoPanel->lfoBypassButton);
    EXPECT_TRUE(view->modBalanceKnob->isEnabled());

    // After a load that bypasses the LFO.
    state().setProperty("ModBypass", true, nullptr);
    // Lets the property change settle before the message is posted. The second run of the loop
    // then delivers the message, since posting alone does not call the view.
    runMessageLoopFor(20);
    pi()->getMessageManager()->postMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED, {}, {}, {}, {});
    runMessageLoopFor(20);
    EXPECT_FALSE(view->modBalanceKnob->isEnabled());

    view->bypassed = true;
    view->updateBypassState();
    // The backplate is the one child that stays enabled. JUCE's isEnabled also asks the parents,
    // so its being true shows as well that the view itself was not disabled.
    for (auto* child : view->getChildren())
        EXPECT_EQ(child->isEnabled(), child == &view->getBackplate());
    // Leaving bypass must reapply each knob's own rule, not simply enable everything: Feedback
    // comes back, while Bend and Mod Balance stay off for their separate reasons.
    view->bypassed = false;
    view->updateBypassState();
    EXPECT_TRUE(view->feedbackKnob->isEnabled());
    EXPECT_FALSE(view->bendKnob->isEnabled()) << "one notch";
    EXPECT_FALSE(view->modBalanceKnob->isEnabled()) << "LFO bypassed";
}

TEST_F(PardunePhaserView, ThePadsAxisIsLogarithmicFrom20HzTo20kHz)
{
    auto view = make();
    auto& pad = *view->notchDisplay->pad;
    // Asserted because 458 is the width used in all the positions below.
    ASSERT_EQ(pad.getWidth(), 458);
    EXPECT_FLOAT_EQ(pad.xMin, 20.0f);
    EXPECT_FLOAT_EQ(pad.xMax, 20000.0f);
    // The axis runs from 20 Hz to 20 kHz; the values are made legal for CenterFreq (40 Hz .. 10 kHz).
    const auto& range = parameter("CenterFreq")->getActiveRange().range;
    // Values read from the pad are snapped to the parameter's interval, so the tolerance is one
    // interval, and at least 1 Hz.
    const float step = juce::jmax(1.0f, static_cast<float>(range.interval));
    EXPECT_NEAR(pad.xToValue(0.0f), static_cast<float>(range.start), step);
    EXPECT_NEAR(pad.xToValue(458.0f), static_cast<float>(range.end), step);
    // Halfway across a logarithmic axis lies the geometric mean of its ends: 20 * sqrt(1000) is
    // about 632.46 Hz, not the arithmetic middle of 10010 Hz.
    EXPECT_NEAR(pad.xToValue(229.0f), 20.0f * std::sqrt(1000.0f), step);
    EXPECT_NEAR(pad.xToValue(-10.0f), static_cast<float>(range.start), step);
    // The bracket reduces to hz / 20, so this is 458 * log10(hz / 20) / 3, three decades over the
    // width. 40 Hz lands near x = 45.96 and 10 kHz near 412.04.
    const auto expectedX = [](float hz)
    { return 458.0f * std::log10(1.0f + 999.0f * (hz - 20.0f) / 19980.0f) / 3.0f; };
    EXPECT_NEAR(pad.valueToX(40.0f), expectedX(40.0f), 1.0e-3f);
    EXPECT_NEAR(pad.valueToX(632.4555f), 229.0f, 0.05f);
    EXPECT_NEAR(pad.valueToX(10000.0f), expectedX(10000.0f), 1.0e-3f);
    // 5 Hz is raised to the parameter's minimum before it is mapped, so it lands where 40 Hz does,
    // near 45.96, and not at the left edge.
    EXPECT_NEAR(pad.valueToX(5.0f), expectedX(40.0f), 1.0e-3f) << "legal first";
    // x = 100 is about 90 Hz, where 1 Hz spans roughly 0.73 pixel. Rounding to a whole hertz
    // therefore shifts the position by less than the half pixel allowed.
    EXPECT_NEAR(pad.valueToX(pad.xToValue(100.0f)), 100.0f, 0.5f);
}

TEST_F(PardunePhaserView, APadDragIsOneHostGesturePerParameterAndClosingMidDragEndsIt)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    auto view = make();
    juce::Component window;
    window.setSize(746, 431);
    window.addAndMakeVisible(*view);
    UiDriver driver(window);
    if (!driver.isReady())
        GTEST_SKIP() << "needs a display";
    auto& processor = *instance->processor;
    // Collects what the host is told as text, such as "begin 3", "value 3 ..." or "end 3", with
    // the parameter's index after the word.
    RecordingProcessorListener host(processor);
    auto& pad = *view->notchDisplay->pad;
    const juce::Point<float> start(100.0f, 60.0f);
    driver.press(pad, start);
    for (int i = 1; i <= 6; ++i)
        driver.drag(pad,
                    start + juce::Point<float>(15.0f * static_cast<float>(i), 8.0f * static_cast<float>(i)));
    // The sixth drag already ended at this offset (6 * 15 = 90, 6 * 8 = 48), so the release adds
    // no movement of its own.
    driver.release(pad, start + juce::Point<float>(90.0f, 48.0f));
    UiDriver::settle(30);
    // Value entries are matched by prefix, and the space after the index keeps 3 from also
    // matching 31. Begin and end entries carry nothing after the index, so they are compared
    // whole.
    const auto count = [&](const juce::String& what, int index)
    {
        int n = 0;
        for (const auto& e : host.events)
            n += (what == "value" ? e.startsWith("value " + juce::String(index) + " ")
                                  : e == what + " " + juce::String(index))
                     ? 1
                     : 0;
        return n;
    };
    // The drag is diagonal, so both axes change. Each parameter must get many values inside a
    // single begin and end pair, however many moves there were.
    for (const char* name : {"CenterFreq", "Feedback"})
    {
        const int index = parameter(name)->getParameterIndex();
        EXPECT_EQ(count("begin", index), 1) << name;
        EXPECT_EQ(count("end", index), 1) << name;
        EXPECT_GT(count("value", index), 1) << name;
    }

    // Pressed, dragged, and the view goes: the open gestures end with it.
    host.events.clear();
    driver.press(pad, start);
    driver.drag(pad, start + juce::Point<float>(40.0f, 20.0f));
    // The pad is destroyed along with the view, so from here on the pad reference must not be
    // used. The button is released on the window, which is still there.
    window.removeChildComponent(view.get());
    view.reset();
    driver.release(window, start);
    UiDriver::settle(20);
    const int index = parameter("CenterFreq")->getParameterIndex();
    EXPECT_EQ(count("begin", index), count("end", index));
}

// The rows fit y = 90 - 2.5 * dB: +36 dB reaches the top at 0 and -18 dB gives 135. At -36 dB the
// formula would give 180, which is held at 161.6, a little below the 159-pixel display.
TEST_F(PardunePhaserView, TheNotchDisplaysScaleClipsAtBothEnds)
{
    const struct
    {
        float decibels, y;
    } rows[] = {{0.0f, 90.0f},    {36.0f, 0.0f},    {60.0f, 0.0f},
                {-36.0f, 161.6f}, {-80.0f, 161.6f}, {-18.0f, 135.0f}};
    // magnitudeToY takes a linear magnitude, so each row's decibels are converted first; -18 dB
    // becomes about 0.126.
    for (const auto& row : rows)
        EXPECT_NEAR(QXVPardunePhaserNotchDisplay::magnitudeToY(std::pow(10.0f, row.decibels / 20.0f), 159.0f),
                    row.y, 1.0e-3f)
            << row.decibels;
    EXPECT_NEAR(QXVPardunePhaserNotchDisplay::magnitudeToY(0.0f, 159.0f), 161.6f, 1.0e-3f);
    // Comparisons with NaN are false, so a plain clamp would let it through and put a NaN into the
    // drawing. It has to land at the bottom, as zero does.
    EXPECT_NEAR(QXVPardunePhaserNotchDisplay::magnitudeToY(std::nanf(""), 159.0f), 161.6f, 1.0e-3f);
}

TEST_F(PardunePhaserView, BeforeTheNodeIsPreparedOnlyTheBackgroundShowsAndNoAnalyserStarts)
{
    // Both are released before the view is made, so the display never sees a prepared node.
    instance->processor->releaseResources();
    graph().getNode(module)->releaseResources();
    auto view = make();
    auto& display = *view->notchDisplay;
    ASSERT_FALSE(display.isNodePrepared());
    // Several frames are stepped as if the display were showing, since a viewer could be
    // registered on a later frame as well as on the first.
    for (int frame = 0; frame < 5; ++frame)
        display.step(true);
    auto& pair = node().getAnalyserPair();
    EXPECT_EQ(pair.getInput().getNumViewers(), 0);
    EXPECT_EQ(pair.getOutput().getNumViewers(), 0);
    EXPECT_FALSE(pair.getInput().isThreadRunning());
    // The display's own drawing: its pad (a child, with its handle) is left out.
    for (auto* child : display.getChildren())
        child->setVisible(false);
    const auto image = snapshotOf(display);
    // Bounds of the pixels close to either curve colour. The tolerance of 40 also catches
    // antialiased strokes, so an empty result means that neither curve was drawn.
    const auto curve =
        paintedBounds(image, 0,
                      [](juce::Colour c)
                      {
                          return coloursMatch(c.getARGB(), QXVPardunePhaserNotchDisplay::leftColour, 40) ||
                                 coloursMatch(c.getARGB(), QXVPardunePhaserNotchDisplay::rightColour, 40);
                      });
    EXPECT_TRUE(curve.isEmpty()) << curve.toString();
    EXPECT_TRUE(colourIs(pixelAt(image, 229, 80), QXVPardunePhaserNotchDisplay::backgroundColour));
    // The top byte of an ARGB pixel is its alpha, so zero means the corner was left fully
    // transparent.
    EXPECT_EQ(pixelAt(image, 0, 0) >> 24, 0u) << "rounded corner";
}

TEST_F(PardunePhaserView, TheDrawnCurveAgreesWithTheNodesMeasuredResponse)
{
    // With the LFO bypassed the filter stays still, so one impulse response describes it. A moving
    // filter would give a different answer at each moment.
    state().setProperty("ModBypass", true, nullptr);
    state().setProperty("NumberOfNotches", 6, nullptr);
    state().setProperty("PhaserMode", 0, nullptr);
    setPlain("CenterFreq", 1000.0f);
    setPlain("Feedback", 0.5f);
    setPlain("DryWet", 1.0f);
    setPlain("Bend", 0.0f);
    setPlain("Spread", 0.0f);
    // With no offset between the channels both should respond alike, which is why the left output
    // alone can be compared with both drawn curves further down.
    setPlain("CenterSpread", 0.0f);
    runMessageLoopFor(20);
    auto view = make();
    render(std::vector<float>(8192, 0.0f)); // the stages glide to their settings
    // 32768 samples are about 0.68 s at 48 kHz, which leaves the feedback time to ring out before
    // the sum is taken.
    std::vector<float> impulse(1 << 15, 0.0f);
    // The impulse goes in at half scale to leave headroom, and the output is doubled afterwards to
    // give the response to a unit impulse.
    impulse[0] = 0.5f;
    auto out = render(impulse);
    for (auto& v : out[0])
        v *= 2.0f;

    auto& display = *view->notchDisplay;
    // Must come before the points and magnitudes are read, as it is what brings them up to the
    // node's present settings.
    ASSERT_TRUE(display.refreshResponse());
    const auto& points = display.getCurvePoints();
    ASSERT_FALSE(points.empty());
    const auto image = snapshotOf(display);
    int checked = 0;
    for (const double f : {100.0, 3000.0, 10000.0})
    {
        // The curve exists only at its own points, so the nearest one is found and the measurement
        // is made at that point's frequency. Measuring at f itself would add an error wherever the
        // curve is steep.
        size_t nearest = 0;
        for (size_t i = 1; i < points.size(); ++i)
            if (std::abs(points[i].value - f) < std::abs(points[nearest].value - f))
                nearest = i;
        const double pointFrequency = points[nearest].value;
        const double measured = decibels(magnitudeAt(out[0], pointFrequency));
        // Deep inside a notch a tiny shift in frequency changes the level by many decibels, so
        // such points are skipped. The check after the loop demands that at least two of the three
        // remain.
        if (measured <= -20.0)
            continue;
        ++checked;
        EXPECT_NEAR(decibels(display.getLeftMagnitudes()[nearest]), measured, 0.5) << f;
        EXPECT_NEAR(decibels(display.getRightMagnitudes()[nearest]), measured, 0.5) << f;
        // The right curve lies over the left one: its stroke sits at the response's y.
        const int x = static_cast<int>(points[nearest].position);
        const float y =
            QXVPardunePhaserNotchDisplay::magnitudeToY(display.getRightMagnitudes()[nearest], 159.0f);
        bool stroked = false;
        // Looks two rows either way, because the stroke is antialiased and y is cut to a whole
        // pixel. The rows are limited to 0..158, the extent of the image.
        for (int yy = static_cast<int>(y) - 2; yy <= static_cast<int>(y) + 2; ++yy)
            stroked = stroked || coloursMatch(pixelAt(image, x, juce::jlimit(0, 158, yy)),
                                              QXVPardunePhaserNotchDisplay::rightColour, 60);
        EXPECT_TRUE(stroked) << f << " at " << x << ", " << y;
    }
    EXPECT_GE(checked, 2);
}

// In each row the three amounts add up to 1. From 0 to 0.5 the balance passes from bend to centre,
// so 0.25 gives half to each, and at 1 it is all spread.
TEST_F(PardunePhaserView, BlendLinesShareTheBalanceAndRepaintOnlyWhenItMoves)
{
    const struct
    {
        float balance, bend, centre, spread;
    } rows[] = {{0.0f, 1.0f, 0.0f, 0.0f},
                {0.25f, 0.5f, 0.5f, 0.0f},
                {0.5f, 0.0f, 1.0f, 0.0f},
                {1.0f, 0.0f, 0.0f, 1.0f}};
    for (const auto& row : rows)
    {
        const auto a = QXVPardunePhaserView::BlendLines::amountsFor(row.balance);
        EXPECT_FLOAT_EQ(a[0], row.bend) << row.balance;
        EXPECT_FLOAT_EQ(a[1], row.centre) << row.balance;
        EXPECT_FLOAT_EQ(a[2], row.spread) << row.balance;
    }

    auto view = make();
    auto& lines = *view->blendLines;
    // Both start true, so a false afterwards can only have been written by the call.
    bool clicks = true, childClicks = true;
    lines.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    EXPECT_FALSE(childClicks);
    // Balance 0: the bend line is lit all along, the spread line unlit.
    setNormalised("ModBalance", 0.0f);
    lines.handleFrame(10.0);
    const auto image = snapshotOf(lines);
    // The colour of the 1-pixel line near a view point (its straddled columns are half covered).
    const auto lineColourNear = [&](int x, int y)
    {
        for (int column = x - 263 - 1; column <= x - 262; ++column)
        {
            const auto c = image.getPixelAt(column, y - 321);
            if (c.getAlpha() > 0x30)
                return c.withAlpha(static_cast<juce::uint8>(0xff)).getARGB();
        }
        return 0u;
    };
    EXPECT_TRUE(colourIs(lineColourNear(264, 332), QXVPardunePhaserView::BlendLines::litColour, 8));
    EXPECT_TRUE(colourIs(lineColourNear(538, 332), QXVPardunePhaserView::BlendLines::unlitColour, 8));

    // The component takes ownership of the counter, hence the bare new. Installing it triggers a
    // repaint in JUCE, so the baseline is read afterwards and later counts are compared with that,
    // not with zero.
    auto* counter = new RepaintCounter();
    lines.setCachedComponentImage(counter);
    const int installed = counter->repaints;
    for (int frame = 1; frame <= 20; ++frame)
        lines.handleFrame(10.0 + frame / 30.0);
    EXPECT_EQ(counter->repaints, installed) << "unchanged balance";
    setNormalised("ModBalance", 0.7f);
    lines.handleFrame(12.0);
    // The second frame sees the same balance again and must add nothing, so the two frames
    // together cost one repaint.
    lines.handleFrame(12.1);
    EXPECT_EQ(counter->repaints, installed + 1);
    // Compared with the parameter's own value, not with 0.7, because the parameter may adjust what
    // it is given.
    EXPECT_FLOAT_EQ(lines.getShownValue(), parameter("ModBalance")->getValue());
    // Deletes the counter, so it must not be read after this line.
    lines.setCachedComponentImage(nullptr);
}

TEST_F(PardunePhaserView, AnOpenIdleDisplayRepaintsOnlyWhenABlockChangedTheCurve)
{
    auto view = make();
    auto& display = *view->notchDisplay;
    display.step(true); // registers with the analysers and takes the response
    auto* counter = new RepaintCounter();
    display.setCachedComponentImage(counter);
    const int installed = counter->repaints;
    for (int frame = 0; frame < 30; ++frame)
        display.step(true);
    EXPECT_EQ(counter->repaints, installed) << "nothing processed, nothing moved";
    // One block allows at most one repaint over the two steps that follow. None is accepted too,
    // as silence need not change the curve.
    render(std::vector<float>(512, 0.0f));
    display.step(true);
    display.step(true);
    EXPECT_LE(counter->repaints, installed + 1) << "one frame for the new block at most";
    setPlain("CenterFreq", 2000.0f);
    // The new centre reaches the curve through processing, and the longer render gives the stages
    // time to move towards it.
    render(std::vector<float>(4096, 0.0f));
    display.step(true);
    EXPECT_GE(counter->repaints, installed + 1) << "a moved centre redraws";
    display.setCachedComponentImage(nullptr);
    // Stepping as hidden takes the display off the analysers again, and the viewer count must
    // return to zero.
    display.step(false);
    EXPECT_EQ(node().getAnalyserPair().getInput().getNumViewers(), 0);
}

// Does a frame's work on the message side while blocks are being rendered. If the display held
// something the render thread needs for too long, blocks would be skipped and counted.
TEST_F(PardunePhaserView, AnimatingAtSixtyHertzNeverMakesTheRenderThreadSkipABlock)
{
    auto view = make();
    const auto skipped = skippedBlocksWhile(
        [&](int round)
        {
            view->notchDisplay->step(true);
            view->blendLines->handleFrame(round / 60.0);
            // Balance and centre change from round to round, so the lines and the curve have new
            // work to do and do not settle into the idle path.
            setNormalised("ModBalance", static_cast<float>(round % 10) / 10.0f);
            setPlain("CenterFreq", 200.0f + 50.0f * static_cast<float>(round));
            (void)snapshotOf(*view->notchDisplay);
            // Each click toggles the bypass, so the rounds cover the LFO both running and
            // bypassed, and the switches between them.
            if (round % 7 == 0)
                click(*view->lfoPanel->lfoBypassButton);
        },
        40);
    EXPECT_EQ(skipped, 0u);
    view->notchDisplay->step(false);
}
