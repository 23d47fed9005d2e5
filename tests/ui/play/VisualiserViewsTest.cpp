// The spectrum and scope views: shown, they start their visualiser and draw
// its data where the measured signal puts it (probed at scale 1 and 2);
// hidden or destroyed, they stop it.

#include "ui/UiTestSupport.h"

#include "ui/play/QXVOscilloscopeView.h"
#include "ui/play/QXVSpectrumView.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace tessaly::test::ui;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<float> sine(double frequency, double rate, int length, double amplitude, double phase = 0.0)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * i / rate + phase));
    return out;
}

bool waitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The topmost row holding an opaque-ish pixel near the colour, per column range.
int topOfColour(const juce::Image& image, int x0, int x1, juce::uint32 colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const auto c = image.getPixelAt(x, y);
            if (c.getAlpha() > 0x60 && coloursMatch(c.withAlpha(1.0f).getARGB(), colour, 40))
                return y;
        }
    return -1;
}
} // namespace

TEST(SpectrumView, AShownViewDrawsTheSinePeakInItsColumnAndStopsTheAnalyserWhenGone)
{
    Instance instance;
    QXVFrequencyAnalyzer analyser;
    analyser.minDb = -96.0f;
    analyser.maxDb = 6.0f;
    analyser.setSampleRate(48000.0);
    analyser.setRange(20.0f, 22000.0f);
    {
        QXVSpectrumView view(instance.processor.get(), &analyser);
        view.setBounds(0, 0, 500, 200);
        view.colour = juce::Colour(0xffffffffu);
        EXPECT_TRUE(view.isCallingVBlankCallback());
        view.step(false);
        EXPECT_FALSE(analyser.isAnalysing());
        view.step(true);
        ASSERT_TRUE(analyser.isAnalysing());

        // 234.375 Hz (bin 20) at 0 dBFS: its point sits at x 171.85, -6.02 dB (y 23.6).
        const auto tone = sine(20.0 * 48000.0 / 4096.0, 48000.0, 4096 + 3 * 1365, 1.0);
        std::thread audio([&]
                          { analyser.pushSamples(tone.data(), tone.data(), static_cast<int>(tone.size())); });
        audio.join();
        ASSERT_TRUE(waitFor([&] { return analyser.getNumHops() >= 4; }));
        for (const int scale : {1, 2})
        {
            SCOPED_TRACE(scale);
            const auto image = snapshotOf(view, static_cast<float>(scale));
            // The outline's highest pixel is the peak's (its tip rounded a little).
            const int peakTop = topOfColour(image, 0, image.getWidth() - 1, 0xffffffffu);
            EXPECT_GE(peakTop, 22 * scale);
            EXPECT_LE(peakTop, 40 * scale);
            EXPECT_EQ(topOfColour(image, 167 * scale, 177 * scale, 0xffffffffu), peakTop);
            // Elsewhere the outline lies far lower, or below the area.
            const int elsewhere = topOfColour(image, 300 * scale, 310 * scale, 0xffffffffu);
            EXPECT_TRUE(elsewhere < 0 || elsewhere > 120 * scale) << elsewhere;
        }
    }
    // Destroyed while shown: the analyser stops and forgets the view.
    EXPECT_FALSE(analyser.isAnalysing());
    EXPECT_FALSE(analyser.isThreadRunning());
    EXPECT_EQ(analyser.getNumViewers(), 0);
    EXPECT_TRUE(analyser.getPath().isEmpty());
}

TEST(OscilloscopeView, AShownViewDrawsTheWaveformAndHiddenCapturesNothing)
{
    Instance instance;
    QXVOscilloscope scope;
    scope.prepare(44100.0);
    {
        QXVOscilloscopeView view(instance.processor.get(), &scope, 4);
        view.setBounds(0, 0, 200, 100);
        view.colour = juce::Colour(0xffffffffu);
        view.step(true);
        EXPECT_TRUE(scope.isViewerActive());
        EXPECT_EQ(scope.segmentsPerPixel, 4);
        // 441 Hz at amplitude 0.5: the trace spans y 25.4 to 74.6.
        const auto tone = sine(441.0, 44100.0, 9000, 0.5, -0.3);
        scope.pushSamples(tone.data(), tone.data(), static_cast<int>(tone.size()));
        for (const int scale : {1, 2})
        {
            SCOPED_TRACE(scale);
            const auto image = snapshotOf(view, static_cast<float>(scale));
            const auto painted = paintedBounds(image, 0x40);
            EXPECT_NEAR(painted.getY(), 25.4 * scale, 1.0 * scale);
            EXPECT_NEAR(painted.getBottom(), 74.6 * scale, 1.0 * scale);
            EXPECT_GE(painted.getWidth(), 197 * scale);
        }
        view.step(false);
        EXPECT_FALSE(scope.isViewerActive());
        const long long written = scope.getNumPointsWritten();
        scope.pushSamples(tone.data(), tone.data(), static_cast<int>(tone.size()));
        EXPECT_EQ(scope.getNumPointsWritten(), written);
        view.step(true);
    }
    EXPECT_FALSE(scope.isViewerActive()) << "destroyed while shown";
    EXPECT_EQ(scope.getNumViewers(), 0);
}
