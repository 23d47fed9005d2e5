/*
 * Checks the response curve that a display draws for a two-stage filter, and the frequency pad
 * that lies over it. Data goes one way: a thread runs the filter and publishes each stage's
 * response, handleFrame notices a new publication and asks for a repaint, and paint draws the
 * curve. runBlock joins its thread before it returns, so the tests built on it see finished
 * publications; the last test lets the thread run beside the frames instead. Pad and curve must
 * share one logarithmic axis, and the display must leave the filter's own state as it found it.
 */
#include "ui/UiTestSupport.h"

#include "dsp/filters/QXVTPTFilter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "ui/toolkit/QXVVariableBandpassDisplay.h"

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr int width = 200, height = 100;

// Runs one block of both stages on a thread of its own and publishes their
// responses, as the shifter's audio thread does.
void runBlock(QXVVariableBandpass& filter, int type, float cutoff, float q = 0.70710677f, float gainDb = 0.0f)
{
    std::thread audio(
        [&]
        {
            // The input is silence, since the expected curves follow from the parameters and not
            // from the signal.
            std::array<float, 512> left{}, right{};
            for (auto* stage : {&filter.first, &filter.second})
                stage->setParameters(type, cutoff, q, 0.0f, gainDb, true);
            for (size_t i = 0; i < left.size(); ++i)
                filter.processSample(left[i], right[i]);
            // Each stage publishes for itself, so one block makes two publications.
            filter.first.publishResponse();
            filter.second.publishResponse();
        });
    audio.join();
}

class BandpassDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display.pad = std::make_unique<QXVVariableBandpassDisplay::XYPad>(instance.processor.get());
        auto& pad = *display.pad;
        pad.xMin = QXVVariableBandpassDisplay::lowFrequency;
        pad.xMax = QXVVariableBandpassDisplay::highFrequency;
        pad.yMin = -0.1f;
        pad.yMax = 1.1f;
        display.addAndMakeVisible(pad);
        display.roundTopLeft = display.roundTopRight = true;
        // setSize runs resized() before it returns, so the pad, its value limits and the corner
        // flags are set first. The pad is expected to end up with the display's bounds and
        // outline.
        display.setSize(width, height);
        display.setVisible(true);
        filter.prepare(48000.0f, 512.0f);
    }
    void TearDown() override { display.pad->setParameters(nullptr, nullptr, nullptr); }

    // Time moves on by 0.05 seconds for each call, so the first frame is at 1.05 and no two frames
    // share a time.
    void frame() { display.handleFrame(time += 0.05); }
    juce::Image paintDisplay()
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        display.paint(g);
        return image;
    }

    ScopedTestFolders folders;
    Instance instance;
    QXVVariableBandpassDisplay display{instance.processor.get()};
    // Declared after the display and so destroyed before it. A test that points display.filter
    // here sets it back to null before it ends.
    QXVVariableBandpass filter;
    double time = 1.0;
};
} // namespace

TEST_F(BandpassDisplayTest, WithoutAPreparedFilterNothingIsDrawnOrRepainted)
{
    // The component takes ownership of the counter, so the test does not delete it. The count is
    // zeroed afterwards because installing it can itself cause a repaint.
    auto* counter = new RepaintCounter;
    display.setCachedComponentImage(counter);
    counter->repaints = 0;
    frame();
    EXPECT_EQ(counter->repaints, 0) << "no filter";
    EXPECT_TRUE(paintedBounds(paintDisplay()).isEmpty());

    QXVVariableBandpass unprepared;
    display.filter = &unprepared;
    frame();
    EXPECT_EQ(counter->repaints, 0) << "an unprepared filter";
    EXPECT_TRUE(paintedBounds(paintDisplay()).isEmpty());
    // The local filter dies with this test body, while the display lives on in the fixture until
    // later.
    display.filter = nullptr;
}

TEST_F(BandpassDisplayTest, ThePadsLogarithmicAxisRunsFrom19HzTo22050HzAndSnapsToTheParameter)
{
    auto& pad = *display.pad;
    EXPECT_EQ(pad.getBounds(), display.getLocalBounds());
    EXPECT_FALSE(pad.outline.isEmpty()) << "the display's outline copied in";
    EXPECT_FLOAT_EQ(pad.valueToX(19.0f), 0.0f);
    EXPECT_FLOAT_EQ(pad.valueToX(22050.0f), static_cast<float>(width));
    // Values beyond either end are held at the edge and do not give positions outside the pad.
    EXPECT_FLOAT_EQ(pad.valueToX(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(pad.valueToX(30000.0f), static_cast<float>(width));
    // The axis grows with 1000 to the power of t, where t is x / width. At t = 0.5 this is 19 +
    // 22031 * 30.62 / 999, about 694.3 Hz, far below the linear middle.
    const float middle = 19.0f + 22031.0f * (std::sqrt(1000.0f) - 1.0f) / 999.0f;
    EXPECT_NEAR(middle, 694.3f, 0.05f);
    EXPECT_NEAR(pad.xToValue(width / 2.0f), middle, 0.01f) << "unbound: not snapped";

    auto* frequency = instance.processor->getParameterManager()->getParameter(
        tessaly::test::parameterShapes().shifterFeedbackFrequency);
    ASSERT_NE(frequency, nullptr);
    // From here on xToValue also snaps to the range of this parameter, which the unbound pad above
    // could not do.
    pad.setParameters(frequency, nullptr, nullptr);
    const auto& range = frequency->getActiveRange();
    EXPECT_FLOAT_EQ(pad.xToValue(width / 2.0f), QXVParameter::snapToRange(range, middle));
    EXPECT_FLOAT_EQ(pad.xToValue(1.0f), QXVParameter::snapToRange(range, 19.0f)) << "snapped into the range";
    // One pixel in is about 19.8 Hz on the raw axis, yet the result has to be the start of the
    // parameter's range.
    EXPECT_FLOAT_EQ(pad.xToValue(1.0f), range.start);
    for (float v : {25.0f, 100.0f, 440.0f, 1000.0f, 5000.0f, 17500.0f})
        EXPECT_NEAR(pad.xToValue(pad.valueToX(v)), v, v * 1e-4f) << v;

    // Automation places the handle on the same axis as the curve.
    frequency->setPlainValueNotifyingHost(1000.0f);
    // The expected position comes from the value the parameter really holds, so any snapping of
    // 1000 Hz does not matter.
    EXPECT_NEAR(pad.getHandleCentre().x, pad.valueToX(frequency->getPlainValue()), 1e-3f);
    const auto& points = display.getCurvePoints();
    ASSERT_EQ(points.size(), static_cast<size_t>(width + 1))
        << "one point per pixel column and the right edge";
    EXPECT_FLOAT_EQ(points.front().value, 19.0f);
    EXPECT_NEAR(points.back().value, 22050.0f, 0.5f);
    EXPECT_NEAR(points[100].value, middle, 0.05f) << "column x has the frequency the pad shows there";
}

TEST_F(BandpassDisplayTest, ZeroDecibelsDrawsAtAQuarterOfTheHeightAndBelowTheFloorRunsUnderTheEdge)
{
    display.filter = &filter;
    // An all-pass has magnitude 1 at each frequency, so both stages together give a flat line at 0
    // dB.
    runBlock(filter, QXVIIRType::allPass, 1000.0f);
    frame();
    const auto flat = paintDisplay();
    const auto painted = paintedBounds(flat);
    // The stroke covers y from 24.5 to 25.5, so row 24 is the first one it touches.
    EXPECT_EQ(painted.getY(), height / 4 - 1) << "the 1-pixel stroke centred on y = 25";
    // The stroke only partly covers this row. Forcing the alpha to full leaves just the colour
    // channels to compare, with a wide tolerance.
    EXPECT_TRUE(colourIs(pixelAt(flat, 100, 24) | 0xff000000u, 0xff8d7aff, 40)) << "the stroke";
    EXPECT_EQ(pixelAt(flat, 100, 22), 0u) << "nothing above the curve";
    const auto fill = juce::Colour(pixelAt(flat, 100, 60));
    EXPECT_GT(fill.getAlpha(), 0x10) << "the gradient fill below";
    EXPECT_LT(fill.getAlpha(), 0x80);
    EXPECT_GT(juce::Colour(pixelAt(flat, 100, 30)).getAlpha(), fill.getAlpha()) << "stronger towards the top";

    // Both stages low-passing at 1 Hz: below -36 dB at every frequency shown.
    runBlock(filter, QXVIIRType::lowPass, 1.0f);
    frame();
    // The scale runs from +12 dB at y = 0 down to -36 dB at y = 100, so 12 dB take 25 pixels. The
    // magnitude 0.001 is -60 dB and is parked at 101, one pixel below the edge.
    EXPECT_FLOAT_EQ(display.magnitudeToY(0.001f), height + 1.0f);
    EXPECT_FLOAT_EQ(display.magnitudeToY(1.0f), height / 4.0f);
    EXPECT_FLOAT_EQ(display.magnitudeToY(std::pow(10.0f, 12.0f / 20.0f)), 0.0f);
    EXPECT_TRUE(paintedBounds(paintDisplay()).isEmpty()) << "the curve runs along H + 1, under the clip";
    display.filter = nullptr;
}

TEST_F(BandpassDisplayTest, ANewPublicationRepaintsOnceAtTheNextFrameAndTheFilterIsLeftAlone)
{
    display.filter = &filter;
    auto* counter = new RepaintCounter;
    display.setCachedComponentImage(counter);
    runBlock(filter, QXVIIRType::bandPass, 1000.0f, 2.0f);
    counter->repaints = 0;
    frame();
    // Both stages have published since the last frame, yet the frame asks for a single repaint.
    EXPECT_EQ(counter->repaints, 1);
    frame();
    frame();
    EXPECT_EQ(counter->repaints, 1) << "frames without a new publication repaint nothing";

    // Only the second stage publishes.
    std::thread audio(
        [&]
        {
            std::array<float, 64> left{}, right{};
            filter.second.setParameters(QXVIIRType::bandPass, 2000.0f, 2.0f, 0.0f, 0.0f, true);
            // The stage is run directly, because filter.processSample would involve the first
            // stage as well.
            filter.second.processStereo(left.data(), right.data(), 64);
            filter.second.publishResponse();
        });
    audio.join();
    frame();
    EXPECT_EQ(counter->repaints, 2);
    frame();
    EXPECT_EQ(counter->repaints, 2);

    // Frames and paints change nothing in the filter.
    const auto first = filter.first.getResponseSnapshot().getPublicationNumber();
    // These fields can be read from the test thread because the audio threads have been joined. If
    // a frame or a paint consumed a flag or published anew, the comparisons below would fail.
    const auto second = filter.second.getResponseSnapshot().getPublicationNumber();
    const bool firstChanged = filter.first.responseChanged, secondChanged = filter.second.responseChanged;
    const bool firstDirty = filter.first.coefficientsDirty;
    (void)paintDisplay();
    frame();
    EXPECT_EQ(filter.first.getResponseSnapshot().getPublicationNumber(), first);
    EXPECT_EQ(filter.second.getResponseSnapshot().getPublicationNumber(), second);
    EXPECT_EQ(filter.first.responseChanged, firstChanged);
    EXPECT_EQ(filter.second.responseChanged, secondChanged);
    EXPECT_EQ(filter.first.coefficientsDirty, firstDirty);

    display.setVisible(false);
    runBlock(filter, QXVIIRType::bandPass, 500.0f, 2.0f);
    frame();
    EXPECT_EQ(counter->repaints, 2) << "never while hidden";
    display.setVisible(true);
    // Showing the component can cause repaints of its own, so the count is taken again before the
    // frame that must add exactly one.
    const int shown = counter->repaints;
    frame();
    EXPECT_EQ(counter->repaints, shown + 1) << "the change seen once shown again";
    display.filter = nullptr;
}

TEST_F(BandpassDisplayTest, AZeroWidthGivesOnePointAndAnEmptyClip)
{
    display.setSize(0, height);
    // The curve has width + 1 points, which leaves the one at the right edge when the width is 0.
    // It holds the lowest frequency, without a division by the width.
    ASSERT_EQ(display.getCurvePoints().size(), 1u);
    EXPECT_FLOAT_EQ(display.getCurvePoints()[0].value, 19.0f);
    EXPECT_TRUE(display.getClipOutline().getBounds().isEmpty());
    display.filter = &filter;
    runBlock(filter, QXVIIRType::allPass, 1000.0f);
    frame();
    juce::Image image(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(image);
    display.paint(g); // nothing to draw into, and no failure
    display.filter = nullptr;
}

// A filter running and publishing on its own thread while the display polls
// and paints: every frame shows a whole publication (a ThreadSanitizer build
// checks the reads; here nothing may fail or hang).
TEST_F(BandpassDisplayTest, FramesAndPaintsRunBesideAPublishingAudioThread)
{
    display.filter = &filter;
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            std::array<float, 64> left{}, right{};
            float cutoff = 200.0f;
            while (running.load())
            {
                // The cutoff rises by a tenth for each block and returns to 200 Hz once it has
                // passed 8000. It peaks near 8230 Hz, and the second stage near 12340 Hz, so
                // successive publications differ.
                cutoff = cutoff > 8000.0f ? 200.0f : cutoff * 1.1f;
                filter.first.setParameters(QXVIIRType::bandPass, cutoff, 2.0f, 0.0f, 0.0f, false);
                filter.second.setParameters(QXVIIRType::bandPass, cutoff * 1.5f, 2.0f, 0.0f, 0.0f, false);
                for (size_t i = 0; i < left.size(); ++i)
                    filter.processSample(left[i], right[i]);
                filter.first.publishResponse();
                filter.second.publishResponse();
                blocks.fetch_add(1);
            }
        });
    int painted = 0;
    for (int i = 0; i < 60; ++i)
    {
        frame();
        const auto image = paintDisplay();
        // Early frames may run before the thread has published anything, so the test asks for at
        // least one drawn curve and not for all 60.
        painted += paintedBounds(image).isEmpty() ? 0 : 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The flag must be cleared before the join, or the thread would loop for ever. The filter
    // pointer is reset after both.
    running.store(false);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_GT(painted, 0);
    display.filter = nullptr;
}
