// The spectrum analyser: its sizes per rate, the frequency mapping, a measured
// sine's point and level, silence, the peak decay per hop, the slope, the
// viewers starting and stopping the thread, a full ring, the pair's feeding
// rule, and an audio side that allocates and locks nothing while the rate
// changes and viewers come and go.

#include "dsp/analysis/QXVFrequencyAnalyzer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// The centre of bin 20 at 48 kHz: exactly 20 periods fit the 4096-sample window, so the level does
// not depend on where a window starts.
constexpr double binTwenty = 20.0 * 48000.0 / 4096.0; // 234.375 Hz

// `offset` starts the sine that many samples in, so a second call can continue the tone of a first
// without a jump.
std::vector<float> sine(double frequency, double rate, int length, double amplitude = 1.0, int offset = 0)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * pi * frequency * (i + offset) / rate));
    return out;
}

// Polls once a millisecond and returns false on timeout. The condition is tested before the clock,
// so it runs at least once. It is called on the waiting thread while others work, so it should
// read only what may be read across threads.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Pushes the signal in 512-sample blocks from a thread of its own, as an audio
// callback does, then waits until the analyser has taken every window it can.
void pushFromAudioThread(QXVFrequencyAnalyzer& analyser, const std::vector<float>& left,
                         const std::vector<float>& right)
{
    // `right` must be at least as long as `left`, whose length sets the loop. The last block may
    // be shorter than 512.
    std::thread audio(
        [&]
        {
            for (size_t i = 0; i < left.size(); i += 512)
            {
                const int n = static_cast<int>(std::min<size_t>(512, left.size() - i));
                analyser.pushSamples(left.data() + i, right.data() + i, n);
            }
        });
    // After the join nothing more is pushed, so the fill can only fall. Less than a window may
    // stay behind, and the next push adds to it.
    audio.join();
    EXPECT_TRUE(waitFor([&] { return analyser.getNumReady() < analyser.getWindowSize(); }));
}

// The y of the display point that holds `bin`.
float yOfBin(const QXVFrequencyAnalyzer& analyser, int bin, float* x = nullptr)
{
    // A point may stand for a run of several bins, so the search goes by range. If none holds the
    // bin, the failure is recorded but the test goes on with 0, the top of the area.
    const auto points = analyser.getPoints();
    for (size_t m = 0; m < points.x.size(); ++m)
        if (bin >= points.firstBin[m] && bin < points.firstBin[m] + points.binCount[m])
        {
            if (x != nullptr)
                *x = points.x[m];
            return points.y[m];
        }
    ADD_FAILURE() << "no point holds bin " << bin;
    return 0.0f;
}

// The tone fixture: 48 kHz, 20 to 22,000 Hz, -96 to +6 dB, area 500 x 200.
struct ToneFixture
{
    QXVFrequencyAnalyzer analyser;
    juce::Component viewer;

    ToneFixture()
    {
        // Levels, rate and range are set before the viewer is shown, because the first visible
        // viewer starts the thread.
        analyser.minDb = -96.0f;
        analyser.maxDb = 6.0f;
        analyser.setSampleRate(48000.0);
        analyser.setRange(20.0f, 22000.0f);
        analyser.setDisplayArea(&viewer, {0, 0, 500, 200}, true);
    }

    // Inverse of the display's scale: y = 0 is +6 dB and y = 200 is -96 dB, 0.51 dB per pixel.
    // Values of y beyond 200 go on below -96 dB.
    float dbOf(float y) const { return -96.0f + (200.0f - y) * 102.0f / 200.0f; }
};
} // namespace

TEST(FrequencyAnalyzer, SizesFollowTheRate)
{
    struct Case
    {
        double rate;
        int window, fft, order, hop, bins;
    };
    // The window keeps its length in time: 4096 samples at 48 kHz become 4096 * 44100 / 48000 =
    // 3763. The FFT is the next power of two, and the hop a third of the window, rounded down. The
    // bins reach up to 22,000 Hz: at 11.71875 Hz each that is 1877.3, so 1878.
    for (const auto& c :
         {Case{44100.0, 3763, 4096, 12, 1254, 2044}, Case{48000.0, 4096, 4096, 12, 1365, 1878},
          Case{96000.0, 8192, 8192, 13, 2730, 1878}})
    {
        QXVFrequencyAnalyzer analyser;
        analyser.setSampleRate(c.rate);
        analyser.setRange(20.0f, 22000.0f);
        EXPECT_EQ(analyser.getWindowSize(), c.window) << c.rate;
        EXPECT_EQ(analyser.getFftSize(), c.fft) << c.rate;
        EXPECT_EQ(analyser.getFftOrder(), c.order) << c.rate;
        EXPECT_EQ(analyser.getHop(), c.hop) << c.rate;
        EXPECT_EQ(analyser.getNumAnalysedBins(), c.bins) << c.rate;
        if (c.rate == 48000.0)
        {
            // Three windows less one sample. The ring holds one sample less than its length,
            // 12,286, which the full-ring test relies on.
            EXPECT_EQ(analyser.getRingLength(), 12287);
        }
        // Nobody looks at this analyser, so setting rate and range must not start its thread.
        EXPECT_FALSE(analyser.isThreadRunning());
        EXPECT_FALSE(analyser.isAnalysing());
    }
    // The frequency axis.
    EXPECT_NEAR(QXVFrequencyAnalyzer::frequencyToX(20.0f, 20.0f, 22000.0f, 500.0f), 0.0f, 1e-4);
    EXPECT_NEAR(QXVFrequencyAnalyzer::frequencyToX(22000.0f, 20.0f, 22000.0f, 500.0f), 500.0f, 1e-3);
    // The middle of the range in Hz, 11,010 Hz, lands at nine tenths of the width, so low
    // frequencies get most of the room. A plain logarithmic axis would give 450.6, outside the
    // tolerance.
    EXPECT_NEAR(QXVFrequencyAnalyzer::frequencyToX(20.0f + 0.5f * 21980.0f, 20.0f, 22000.0f, 500.0f), 449.9f,
                0.05);
}

TEST(FrequencyAnalyzer, ASineShowsItsPeakInItsColumnAndDecaysByAFactorPerHop)
{
    ToneFixture f;
    ASSERT_TRUE(f.analyser.isThreadRunning());
    // Silence: every point at minDb - 6.
    const std::vector<float> silence(8192, 0.0f);
    pushFromAudioThread(f.analyser, silence, silence);
    // 6 dB below the bottom is 6 * 200 / 102 = 11.8 pixels under the area's lower edge at 200.
    EXPECT_NEAR(yOfBin(f.analyser, 20), 211.8f, 0.05);
    EXPECT_NEAR(yOfBin(f.analyser, 1000), 211.8f, 0.05);
    EXPECT_FALSE(f.analyser.getPath().isEmpty());

    // Four hops of a 0 dBFS sine at bin 20 (a fresh ring, so exactly four windows).
    f.analyser.setSampleRate(48000.0);
    const long long hopsBefore = f.analyser.getNumHops();
    // One window and three hops, 8191 samples in all. They fit the ring at once, so none is
    // dropped even if the analyser's thread lags behind.
    const auto tone = sine(binTwenty, 48000.0, 4096 + 3 * 1365);
    pushFromAudioThread(f.analyser, tone, tone);
    EXPECT_EQ(f.analyser.getNumHops() - hopsBefore, 4);
    float x = 0.0f;
    const float y = yOfBin(f.analyser, 20, &x);
    EXPECT_NEAR(x, 171.85f, 0.05);
    // A full-scale sine reads as half its amplitude, 20 * log10(0.5) = -6.02 dB, which is 12.02 *
    // 200 / 102 = 23.6 pixels from the top.
    EXPECT_NEAR(f.dbOf(y), -6.02f, 0.2);
    EXPECT_NEAR(y, 23.6f, 0.2);
    // A bin two octaves away reads far below the tone.
    EXPECT_LT(f.dbOf(yOfBin(f.analyser, 80)), -60.0f);

    // The tone stops: once the windows hold only silence, -3.1 dB per hop.
    const std::vector<float> hop(1365, 0.0f);
    // Each push completes exactly one window. The tone's share in these three is 2731, 1366 and 1
    // samples, so the next window is the first without any of it.
    for (int i = 0; i < 3; ++i)
        pushFromAudioThread(f.analyser, hop, hop);
    float previous = f.dbOf(yOfBin(f.analyser, 20));
    for (int i = 0; i < 3; ++i)
    {
        pushFromAudioThread(f.analyser, hop, hop);
        const float now = f.dbOf(yOfBin(f.analyser, 20));
        // The shown level falls to 0.7 of the previous one per hop. Waiting after each push keeps
        // it to one hop per reading.
        EXPECT_NEAR(now - previous, 20.0f * std::log10(0.7f), 0.02) << i;
        previous = now;
    }
}

TEST(FrequencyAnalyzer, TheSlopeAndTheDisplayGainMoveTheLevel)
{
    struct Case
    {
        float slope, gain, expectedDb;
    };
    // The slope is in dB per octave, counted from bin 1: bin 20 lies 4.32 octaves up, which adds
    // 6.48 dB.
    const float slopeDb = 1.5f * std::log2(20.0f);
    for (const auto& c :
         {Case{1.5f, 1.0f, -6.02f + slopeDb}, Case{0.0f, 0.5f, -12.04f}, Case{1.5f, 0.5f, -12.04f + slopeDb}})
    {
        ToneFixture f;
        f.analyser.setSpectralSlope(c.slope, 0.0f);
        f.analyser.displayGain = c.gain;
        // Slope and gain are in place before the tone, and setting the same rate again empties the
        // ring, so every window analysed holds the tone alone.
        f.analyser.setSampleRate(48000.0);
        const auto tone = sine(binTwenty, 48000.0, 4096 + 3 * 1365);
        pushFromAudioThread(f.analyser, tone, tone);
        EXPECT_NEAR(f.dbOf(yOfBin(f.analyser, 20)), c.expectedDb, 0.2) << c.slope << " " << c.gain;
    }
}

TEST(FrequencyAnalyzer, ViewersStartAndStopTheThreadAndTheFeeding)
{
    QXVFrequencyAnalyzer analyser;
    juce::Component a, b;
    const auto block = sine(1000.0, 48000.0, 512);
    analyser.pushSamples(block.data(), block.data(), 512);
    EXPECT_EQ(analyser.getNumPushes(), 0) << "nothing is fed while nobody looks";
    // Every effect slot holds analysers: one nobody has looked at holds no buffers.
    analyser.setSampleRate(96000.0);
    // The rate alone allocates nothing; the buffers come with the first viewer below.
    EXPECT_FALSE(analyser.hasBuffers());

    analyser.setDisplayArea(&a, {0, 0, 300, 100}, true);
    EXPECT_TRUE(analyser.hasBuffers());
    analyser.setSampleRate(48000.0);
    analyser.setDisplayArea(&b, {0, 0, 300, 100}, true);
    EXPECT_TRUE(analyser.isAnalysing());
    EXPECT_TRUE(analyser.isThreadRunning());
    EXPECT_EQ(analyser.getNumViewers(), 2);
    // Passing false for visibility takes out just this viewer. The thread goes on, since the other
    // one still looks.
    analyser.setDisplayArea(&a, {0, 0, 300, 100}, false);
    EXPECT_EQ(analyser.getNumViewers(), 1) << "a hidden viewer leaves the list";
    EXPECT_TRUE(analyser.isThreadRunning());

    const auto tone = sine(1000.0, 48000.0, 8192);
    pushFromAudioThread(analyser, tone, tone);
    EXPECT_GT(analyser.getNumPushes(), 0);
    EXPECT_FALSE(analyser.getPath().isEmpty());

    // The last viewer goes away (destroyed while visible): thread stopped, no
    // outline, no more feeding.
    const auto started = std::chrono::steady_clock::now();
    // The call must not return before the thread has stopped, as the checks below follow without
    // waiting. The time limit catches a stop that hangs.
    analyser.removeViewer(&b);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(analyser.getNumViewers(), 0);
    EXPECT_FALSE(analyser.isThreadRunning());
    EXPECT_FALSE(analyser.isAnalysing());
    EXPECT_TRUE(analyser.getPath().isEmpty());
    const long long pushes = analyser.getNumPushes();
    analyser.pushSamples(block.data(), block.data(), 512);
    EXPECT_EQ(analyser.getNumPushes(), pushes);
}

TEST(FrequencyAnalyzer, AFullRingDropsTheRestAndTheSameRateOnlyClearsIt)
{
    ToneFixture f;
    const auto tone = sine(binTwenty, 48000.0, 20000);
    const long long hops = f.analyser.getNumHops();
    // The whole signal comes in one call. What does not fit is dropped, not waited for, so the
    // caller does not block.
    f.analyser.pushSamples(tone.data(), tone.data(), 20000);
    EXPECT_LE(f.analyser.getNumReady(), 12286);
    ASSERT_TRUE(waitFor([&] { return f.analyser.getNumReady() < 4096; }));
    // The first window takes 4096 samples and six more hops 8190, together exactly 12,286. That
    // leaves 2731 in the ring, so the 1365 pushed next complete one more window.
    EXPECT_EQ(f.analyser.getNumHops() - hops, 7) << "12,286 samples give seven windows";
    // New data reaches the thread after its next hop.
    const auto more = sine(binTwenty, 48000.0, 1365);
    pushFromAudioThread(f.analyser, more, more);
    EXPECT_EQ(f.analyser.getNumHops() - hops, 8);

    // The same rate rebuilds nothing but empties the ring.
    f.analyser.pushSamples(tone.data(), tone.data(), 2000);
    // The ring must be empty afterwards whether or not the thread took a window from the 2000
    // samples in the meantime.
    f.analyser.setSampleRate(48000.0);
    EXPECT_EQ(f.analyser.getNumReady(), 0);
    EXPECT_EQ(f.analyser.getWindowSize(), 4096);
    EXPECT_TRUE(f.analyser.isThreadRunning()) << "restarted after the clear";
}

TEST(FrequencyAnalyzer, NarrowAreasDrawNoOutline)
{
    // With no room for a line the outline stays empty, but the analysis still runs:
    // pushFromAudioThread expects the ring to be drained. Drawing and filling the empty outline
    // must simply work.
    for (const int width : {0, 1})
    {
        QXVFrequencyAnalyzer analyser;
        juce::Component viewer;
        analyser.setDisplayArea(&viewer, {0, 0, width, 50}, true);
        const auto tone = sine(1000.0, 48000.0, 8192);
        pushFromAudioThread(analyser, tone, tone);
        EXPECT_TRUE(analyser.getPath().isEmpty()) << width;
        juce::Image image(juce::Image::ARGB, 10, 10, true);
        juce::Graphics g(image);
        analyser.drawSpectrum(g, juce::Colours::white);
        analyser.fillSpectrum(g, juce::Colours::white);
    }
}

TEST(FrequencyAnalyzer, ThePairFeedsTheInputBeforeAndTheOutputAfter)
{
    QXVAnalyzerPair pair(10.0f, 22000.0f);
    pair.prepare(48000.0);
    EXPECT_EQ(pair.getInput().minDb.load(), -96.0f);
    EXPECT_EQ(pair.getOutput().maxDb.load(), 6.0f);
    juce::Component viewer;
    // One component can view both analysers, since each keeps its own list of viewers.
    pair.getInput().setDisplayArea(&viewer, {0, 0, 500, 200}, true);
    pair.getOutput().setDisplayArea(&viewer, {0, 0, 500, 200}, true);

    // A block goes in at 0 dBFS and comes out 12 dB lower.
    const auto tone = sine(binTwenty, 48000.0, 4096 + 3 * 1365);
    std::thread audio(
        [&]
        {
            std::vector<float> out(512);
            for (size_t i = 0; i < tone.size(); i += 512)
            {
                const int n = static_cast<int>(std::min<size_t>(512, tone.size() - i));
                pair.feedInput(tone.data() + i, tone.data() + i, n);
                // 0.25118864 is -12 dB as a factor. The input is fed before the block is processed
                // and the output after, both on the audio thread.
                for (int s = 0; s < n; ++s)
                    out[static_cast<size_t>(s)] = tone[i + static_cast<size_t>(s)] * 0.25118864f;
                pair.feedOutput(out.data(), out.data(), n);
            }
        });
    audio.join();
    for (auto* a : {&pair.getInput(), &pair.getOutput()})
        ASSERT_TRUE(waitFor([a] { return a->getNumReady() < a->getWindowSize(); }));
    // The same scale as in the tone fixture: the area is 200 high, and the pair sets the range of
    // -96 to +6 dB itself.
    const auto db = [](float y) { return -96.0f + (200.0f - y) * 102.0f / 200.0f; };
    const float in = db(yOfBin(pair.getInput(), 20));
    const float out = db(yOfBin(pair.getOutput(), 20));
    EXPECT_NEAR(in, -6.02f, 0.3);
    EXPECT_NEAR(out, in - 12.0f, 0.5);
}

TEST(FrequencyAnalyzer, PushingAllocatesAndLocksNothingWhileRatesAndViewersChange)
{
    // Seconds of stress: short in CI, longer for a sanitizer run.
    const char* env = std::getenv("TESSALY_ANALYSER_STRESS_SECONDS");
    // Text that is not a number gives 0 seconds; the fixed number of steps below still runs.
    const double seconds = env != nullptr ? std::atof(env) : 0.3;
    QXVAnalyzerPair pair(20.0f, 22000.0f);
    pair.prepare(48000.0);
    std::atomic<bool> stop{false};
    std::atomic<size_t> allocations{0};
    std::atomic<long long> locks{0};
    std::atomic<long long> pushed{0};
    std::thread audio(
        [&]
        {
            const auto block = sine(440.0, 48000.0, 256);
            // The counts begin on the audio thread itself and after the block is built, so they
            // take in the pushes and not the set-up.
            const tessaly::test::ScopedAllocationCount count;
            const long long locksBefore = QXVFrequencyAnalyzer::getLocksTakenOnThisThread();
            while (!stop.load())
            {
                pair.feedInput(block.data(), block.data(), 256);
                pair.feedOutput(block.data(), block.data(), 256);
                ++pushed;
            }
            allocations = count.count();
            locks = QXVFrequencyAnalyzer::getLocksTakenOnThisThread() - locksBefore;
        });
    juce::Component a, b;
    juce::Image image(juce::Image::ARGB, 200, 80, true);
    // Forty changes at least (each rate and viewer case several times), however
    // slowly a loaded machine runs them, while the audio thread pushes.
    constexpr int steps = 40;
    // The changes start only when the audio thread is already pushing; otherwise they could be
    // over before it began. The long limit is for loaded machines.
    EXPECT_TRUE(waitFor([&] { return pushed.load() > 0; }, 20000));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int step = 0;
    long long pushedDuringSteps = 0;
    // Goes on until both the steps and the time are done. Forty steps of 4 ms take at least 160
    // ms, so the default of 0.3 seconds usually adds more.
    while (step < steps || std::chrono::steady_clock::now() < end)
    {
        const long long pushedBefore = pushed.load();
        const double rates[] = {44100.0, 96000.0, 48000.0};
        // In forty steps the rate is set six times, each of the three twice.
        if (step % 7 == 0)
            pair.prepare(rates[(step / 7) % 3]);
        // Each analyser has a single viewer here, so hiding it stops that thread and showing it
        // starts the thread again. The periods of five and four let the two stop apart and, at
        // step 0 and step 20, together. The changing width also alters the layout.
        pair.getInput().setDisplayArea(&a, {0, 0, 200 + step % 3, 80}, step % 5 != 0);
        pair.getOutput().setDisplayArea(&b, {0, 0, 200, 80}, step % 4 != 0);
        juce::Graphics g(image);
        pair.getInput().drawSpectrum(g, juce::Colours::white);
        pair.getOutput().fillSpectrum(g, juce::Colours::white);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        // Counts steps, not blocks. Without it the test could pass while the audio thread stood
        // still during the changes.
        pushedDuringSteps += pushed.load() > pushedBefore ? 1 : 0;
        ++step;
    }
    stop = true;
    // The counts are stored as the audio thread ends, so they are read after the join.
    audio.join();
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(locks.load(), 0);
    EXPECT_GT(pushedDuringSteps, 0) << "the audio thread pushed while the rates and viewers changed";
}
