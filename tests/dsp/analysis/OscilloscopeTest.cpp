// The oscilloscope: frame lengths per rate, a measured sine's trace, the
// rising-crossing trigger, capture only while a viewer shows it (and a clear
// ring when one shows it again), the segment averaging, areas wider than a
// frame, and an audio side that allocates nothing while the rate changes and
// a viewer reads.

#include "dsp/analysis/QXVOscilloscope.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// The phase is in radians. At 441 Hz and a rate of 44100 a period is 100 samples, and a phase of
// -0.3 keeps samples 0 to 4 below zero, so the first rising crossing falls on sample 5.
std::vector<float> sine(double frequency, double rate, int length, double amplitude, double phase)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * i / rate + phase));
    return out;
}

// A prepared scope that already has a viewer, because samples pushed without an active viewer are
// dropped. The viewer is a bare component whose pointer is what the scope is given.
struct Scope
{
    QXVOscilloscope scope;
    juce::Component viewer;

    explicit Scope(double rate)
    {
        scope.prepare(rate);
        scope.setViewerActive(&viewer, true);
    }
    // Both channels get the same samples, so expected heights and crossings can be worked out from
    // one signal.
    void push(const std::vector<float>& signal)
    {
        scope.pushSamples(signal.data(), signal.data(), static_cast<int>(signal.size()));
    }
};
} // namespace

TEST(Oscilloscope, FrameLengthsFollowTheRate)
{
    QXVOscilloscope scope;
    EXPECT_EQ(scope.getFrameLength(), 0);
    EXPECT_EQ(scope.displayGain.load(), 1.0f);
    scope.readSamples({0, 0, 200, 100}); // nothing before prepare
    EXPECT_TRUE(scope.path.isEmpty());
    // The lengths are 2048 scaled by rate / 44100 and cut to a whole number, so a frame lasts
    // about 46 ms at each of these rates: 2048 * 48000 / 44100 = 2229.1 gives 2229. The ring holds
    // four frames.
    for (const auto& [rate, length] :
         {std::pair{44100.0, 2048}, {48000.0, 2229}, {96000.0, 4458}, {192000.0, 8916}})
    {
        scope.prepare(rate);
        EXPECT_EQ(scope.getFrameLength(), length) << rate;
        EXPECT_EQ(scope.getRingCapacity(), 4 * length) << rate;
        EXPECT_EQ(scope.getSampleRate(), rate);
    }
}

TEST(Oscilloscope, ASineDrawsItsShapeFromARisingCrossing)
{
    Scope s(44100.0);
    s.push(sine(441.0, 44100.0, 3000, 0.5, -0.3));
    s.scope.readSamples({0, 0, 200, 100});
    const auto& points = s.scope.getLastPoints();
    // One point per pixel: 2048 / 200 = 10 samples are averaged into each point, which leaves the
    // last 48 samples of the frame undrawn.
    ASSERT_EQ(points.size(), 200u);
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
    // The height is 50 * (1 - v), so the smallest y is the crest. Averaging ten samples around the
    // peak lowers 0.5 to about 0.492, which puts the crest at 25.4 and not at 25.
    EXPECT_NEAR(low->y, 25.4f, 0.1);
    EXPECT_NEAR(high->y, 74.6f, 0.1);
    // The first point averages samples 5 to 14, from the crossing onwards, so it already lies
    // above the middle: a mean of about 0.144 gives a y of about 42.8.
    EXPECT_GT(points.front().y, 41.0f);
    EXPECT_LT(points.front().y, 44.0f);
    // Ten points per pixel of a 100-sample period: one period every 10 px,
    // rising through the middle at 0, 10, 20, ...
    EXPECT_LT(points[2].y, points[0].y);
    EXPECT_NEAR(points[10].y, points[0].y, 0.5);
    const auto bounds = s.scope.path.getBounds();
    EXPECT_NEAR(bounds.getY(), 25.4f, 0.6);
    EXPECT_NEAR(bounds.getBottom(), 74.6f, 0.6);
    EXPECT_NEAR(bounds.getRight(), 199.0f, 0.6);

    // The display gain scales the trace about the middle.
    Scope t(44100.0);
    // Half the amplitude at twice the gain must reach the same crest as the first trace.
    t.scope.displayGain = 2.0f;
    t.push(sine(441.0, 44100.0, 3000, 0.25, -0.3));
    t.scope.readSamples({0, 0, 200, 100});
    const auto& scaled = t.scope.getLastPoints();
    EXPECT_NEAR(std::min_element(scaled.begin(), scaled.end(), [](auto a, auto b) { return a.y < b.y; })->y,
                25.4f, 0.2);
}

TEST(Oscilloscope, TheTriggerWaitsForARisingCrossing)
{
    const int length = 2048;
    {
        Scope s(44100.0);
        s.push(std::vector<float>(3 * length, -0.2f));
        EXPECT_EQ(s.scope.getNumPointsWritten(), 0) << "always below 0";
    }
    {
        Scope s(44100.0);
        s.push(std::vector<float>(3 * length, 0.2f));
        // A fresh ring counts as zeros, so the first 0.2 is a rising crossing. Once the frame is
        // full the preceding samples are 0.2 as well, no crossing follows, and the remaining
        // samples are not written.
        EXPECT_EQ(s.scope.getNumPointsWritten(), length) << "above 0: the first frame only";
        s.scope.readSamples({0, 0, 200, 100});
        const auto before = s.scope.path.getBounds();
        s.push(std::vector<float>(3 * length, 0.2f));
        s.scope.readSamples({0, 0, 200, 100});
        EXPECT_EQ(s.scope.path.getBounds(), before) << "the display keeps its last waveform";
    }
    {
        Scope s(44100.0);
        // The frame begins with the crossing sample itself, so 0.0 and 0.3 are written and the two
        // samples of -0.5 are not.
        s.push({-0.5f, -0.5f, 0.0f, 0.3f});
        EXPECT_EQ(s.scope.getNumPointsWritten(), 2) << "0 after non-positive points starts the frame";
        Scope t(44100.0);
        t.push({0.0f});
        EXPECT_EQ(t.scope.getNumPointsWritten(), 1) << "0 after the two zero points of a fresh ring";
        Scope u(44100.0);
        // The trigger matters only between frames. Inside a frame samples are taken whatever their
        // sign.
        u.push({0.4f, -0.1f, 0.2f});
        EXPECT_EQ(u.scope.getNumPointsWritten(), 3) << "0.4 starts; -0.1 and 0.2 follow inside the frame";
    }
}

TEST(Oscilloscope, CaptureRunsOnlyWhileAViewerShowsIt)
{
    {
        // Scopes sit in every distortion slot: one nobody looked at holds no ring.
        QXVOscilloscope unseen;
        // Preparing sets the lengths but leaves the ring unallocated until a viewer is active, so
        // the push below has no buffer to write to and must be dropped.
        unseen.prepare(96000.0);
        EXPECT_FALSE(unseen.hasBuffers());
        const auto tone = sine(441.0, 96000.0, 512, 0.5, 0.0);
        unseen.pushSamples(tone.data(), tone.data(), 512);
        EXPECT_EQ(unseen.getNumPointsWritten(), 0);
    }
    Scope s(44100.0);
    EXPECT_TRUE(s.scope.hasBuffers());
    juce::Component other;
    s.scope.setViewerActive(&other, true);
    const auto tone = sine(441.0, 44100.0, 3000, 0.5, -0.3);
    s.push(tone);
    const int ready = s.scope.getNumReady();
    // The first frame takes 2048 points from sample 5. The sine next rises through zero at sample
    // 2105 and the second frame takes what is left, so more than one frame is waiting.
    EXPECT_GT(ready, 2048);
    s.scope.setViewerActive(&s.viewer, false);
    EXPECT_TRUE(s.scope.isViewerActive()) << "the other viewer still shows it";
    s.scope.removeViewer(&other); // destroyed while showing
    EXPECT_FALSE(s.scope.isViewerActive());
    EXPECT_EQ(s.scope.getNumViewers(), 0);
    // A push without a viewer changes neither the total written nor the points waiting. Those
    // points outlast the last viewer and go when one is activated again, so a reopened view does
    // not draw old audio.
    const long long written = s.scope.getNumPointsWritten();
    s.push(tone);
    EXPECT_EQ(s.scope.getNumPointsWritten(), written);
    EXPECT_EQ(s.scope.getNumReady(), ready);
    s.scope.setViewerActive(&s.viewer, true);
    EXPECT_EQ(s.scope.getNumReady(), 0) << "shown again: a clear ring";
}

TEST(Oscilloscope, SegmentsAverageThePointsAndWideAreasDrawNothingNew)
{
    Scope s(48000.0);
    // Four segments on each of 200 pixels make 800 points, spaced a quarter of a pixel apart.
    s.scope.segmentsPerPixel = 4;
    // A ramp starting at 0: point k of the frame is k / 10000.
    std::vector<float> ramp(2229 * 2);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i % 2229) / 10000.0f;
    s.push(ramp);
    s.scope.readSamples({0, 0, 200, 100});
    const auto& points = s.scope.getLastPoints();
    ASSERT_EQ(points.size(), 800u);
    // C = 2229 / 800 = 2: segment m is the mean of points 2m and 2m + 1.
    for (const size_t m : {size_t{0}, size_t{1}, size_t{399}, size_t{799}})
    {
        // The mean of 2m and 2m + 1 is 2m + 0.5. For m = 399 that is 798.5, so v is 0.07985, y is
        // about 46.01 and x is 99.75.
        const float v = (2.0f * m + 0.5f) / 10000.0f;
        EXPECT_NEAR(points[m].y, 50.0f * (1.0f - v), 1e-3) << m;
        EXPECT_FLOAT_EQ(points[m].x, static_cast<float>(m / 4) + static_cast<float>(m % 4) / 4.0f) << m;
    }
    const auto before = s.scope.path.getBounds();
    s.push(sine(441.0, 48000.0, 5000, 0.5, -0.3));
    // A full frame has to be waiting, or the unchanged path below could come from a lack of data
    // and not from the width.
    ASSERT_GE(s.scope.getNumReady(), 2229);
    s.scope.segmentsPerPixel = 1;
    s.scope.readSamples({0, 0, 5000, 100});
    EXPECT_EQ(s.scope.path.getBounds(), before) << "5,000 px: C would be 0";
}

TEST(Oscilloscope, PushingAllocatesNothingWhileTheRateChangesAndAViewerReads)
{
    // The variable sets a longer run. The default of 0.3 s allows at most 19 passes of the 16 ms
    // loop, and so up to four calls to prepare.
    const char* env = std::getenv("TESSALY_ANALYSER_STRESS_SECONDS");
    const double seconds = env != nullptr ? std::atof(env) : 0.3;
    QXVOscilloscope scope;
    juce::Component viewer;
    scope.prepare(44100.0);
    scope.setViewerActive(&viewer, true);
    std::atomic<bool> stop{false};
    std::atomic<size_t> allocations{0};
    std::thread audio(
        [&]
        {
            // The block is built before the count starts, because its vector allocates.
            const auto block = sine(441.0, 44100.0, 512, 0.5, -0.3);
            const tessaly::test::ScopedAllocationCount count;
            while (!stop.load())
            {
                scope.pushSamples(block.data(), block.data(), 512);
                std::this_thread::yield();
            }
            allocations = count.count();
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int frames = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        // One pass in five prepares the scope again while the audio thread keeps pushing, stepping
        // through these rates in turn.
        const double rates[] = {44100.0, 96000.0, 48000.0};
        if (frames % 5 == 0)
            scope.prepare(rates[(frames / 5) % 3]);
        scope.readSamples({0, 0, 200, 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        ++frames;
    }
    // The join has to come before the count is read, since the thread stores it as its last act,
    // and before the scope is destroyed, since the thread pushes into it.
    stop = true;
    audio.join();
    EXPECT_EQ(allocations.load(), 0u);
    // Without this the test could pass with nothing captured at all.
    EXPECT_GT(scope.getNumPointsWritten(), 0);
}
