// The two frame warps together as the wavetable's rebuild runs them: every
// pair of modes over hostile amounts, fades and frames stays finite and inside
// the frame, a rebuild through the costliest pair on every sample allocates
// nothing, and a rebuilt table that is not finite never reaches the output.

#include "WavetableReference.h"
#include "dsp/wavetables/QXVWavetable.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tessaly::test::wavetable;

namespace
{
// 2048 samples and two more floats make 2050, the room that 1025 complex bins (0 to 1024) take
// when a spectrum replaces the samples in place.
constexpr int frameFloats = frameSize + 2;

// The costliest pair of modes in the rebuild benchmark (time warp, spectral warp).
constexpr int costliestTimeMode = 7;
constexpr int costliestSpectralMode = 22;

// A working frame whose 2050 floats lie between two guard zones of known values.
class GuardedFrame
{
public:
    static constexpr int guard = 64;
    static constexpr float guardValue = -12345.0f;

    // The 16 spare floats pay for the alignment, which moves the frame by at most 15. The zone
    // behind the frame therefore keeps at least 65 floats and the one in front at least 64.
    GuardedFrame() : storage(static_cast<size_t>(frameFloats + 2 * guard + 16), guardValue)
    {
        // Start on a 64-byte boundary, as the working frame's own storage does.
        auto address = reinterpret_cast<std::uintptr_t>(storage.data() + guard);
        // Bytes to the next boundary, turned into floats: an address 16 bytes past one needs 48
        // bytes, so 12 floats. The outer % 64 makes an address already on a boundary give 0
        // instead of a full 64 bytes.
        const auto misalignment =
            static_cast<int>((64 - address % 64) % 64) / static_cast<int>(sizeof(float));
        data = storage.data() + guard + misalignment;
        frame.setSize(1, frameFloats);
        float* channels[] = {data};
        // The buffer now refers to this object's storage and owns none of it. A copied
        // GuardedFrame would still point into the storage of its source, so these objects are to
        // be used in place.
        frame.buffer.setDataToReferTo(channels, 1, frameFloats);
    }

    void load(const std::vector<float>& samples)
    {
        std::copy(samples.begin(), samples.end(), data);
        // The two floats behind the samples may still hold part of the last spectrum, so they are
        // zeroed with each load. The guard zones aren't refilled: damage done in one pass stays
        // visible.
        data[frameSize] = data[frameSize + 1] = 0.0f;
    }

    // The scan covers everything in the storage except the 2050 frame floats, so the alignment
    // floats on either side count as guard too.
    bool guardsIntact() const
    {
        for (const float* p = storage.data(); p < data; ++p)
            if (*p != guardValue)
                return false;
        for (const float* p = data + frameFloats; p < storage.data() + storage.size(); ++p)
            if (*p != guardValue)
                return false;
        return true;
    }

    QXVAlignedChannelBuffer frame;
    float* data = nullptr;

private:
    std::vector<float> storage;
};

class CountingProcessor : public tessaly::test::FakeProcessorInterface
{
public:
    // Calls are counted whatever their level or text, so the total stands for all real-time log
    // entries.
    void logRealtime(QXVLogLevel, const char*, int, double, double) noexcept override { ++entries; }
    int entries = 0;
};
} // namespace

TEST(FrameWarpKernel, EveryPairOfModesStaysFiniteAndInsideTheFrame)
{
    std::vector<std::vector<float>> frames = {sawFrame(),
                                              sineFrame(),
                                              squareFrame(),
                                              tessaly::test::randomFloats(frameSize, 11),
                                              std::vector<float>(frameSize, 0.0f),
                                              std::vector<float>(frameSize, 0.3f)};
    auto loud = tessaly::test::randomFloats(frameSize, 12);
    for (auto& v : loud)
        v *= 64.0f;
    // Sets one sample to exactly 64, the level at which the file loader limits samples, whatever
    // peak the random values happen to have.
    loud[100] = 64.0f;
    frames.push_back(loud);
    const float amounts[] = {-3.0f, -1.0f, -0.37f, 0.0f, 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN()};
    const float fades[] = {0.0f, 0.3f, 1.0f, std::numeric_limits<float>::quiet_NaN()};

    QXVSpectralWarp spectral;
    spectral.prepare(44100.0f, 44100.0f);
    QXVFrameFadeWindow fadeWindow;
    GuardedFrame guarded;
    // 25 time modes, 30 spectral modes, 7 amounts, 7 frames and 4 fades make 147000 passes. The
    // spectral warp and the fade window are shared by them all, so state left by one mode is
    // carried into the next.
    for (int timeMode = -1; timeMode <= 23; ++timeMode)
        for (int spectralMode = -1; spectralMode <= 28; ++spectralMode)
            for (float amount : amounts)
                for (size_t f = 0; f < frames.size(); ++f)
                    for (float fade : fades)
                    {
                        // Both warps work in place, so the frame is loaded afresh for each pass.
                        // The time warp goes first and the spectral warp takes its result.
                        guarded.load(frames[f]);
                        applyTimeWarp(fadeWindow, guarded.frame.buffer, timeMode, amount, fade);
                        spectral.process(guarded.frame, spectralMode, amount, 0.0f, 220.0f, true);
                        // Spectral modes 20 to 23 must also keep each sample within -1..1, even
                        // for the frame that peaks at 64. The others need only be finite: a sample
                        // of 3.2 passes in mode 5 and fails in mode 21.
                        const bool clip = spectralMode >= 20 && spectralMode <= 23;
                        for (int i = 0; i < frameSize; ++i)
                        {
                            const float x = guarded.data[i];
                            ASSERT_TRUE(std::isfinite(x) && (!clip || std::abs(x) <= 1.0f))
                                << "time " << timeMode << " spectral " << spectralMode << " amount " << amount
                                << " frame " << f << " fade " << fade << " sample " << i << " = " << x;
                        }
                        ASSERT_TRUE(guarded.guardsIntact())
                            << "time " << timeMode << " spectral " << spectralMode << " amount " << amount;
                    }
}

// An infinite amount is no amount at all: it must not clamp to a full warp.
TEST(FrameWarpKernel, AnInfiniteAmountWarpsAsAmountZero)
{
    const float infinity = std::numeric_limits<float>::infinity();
    QXVSpectralWarp spectral;
    spectral.prepare(44100.0f, 44100.0f);
    QXVFrameFadeWindow fadeWindow;
    GuardedFrame expected;
    GuardedFrame actual;
    for (int timeMode : {3, 7, 12, 17})
        for (int spectralMode : {14, 16, 21, 22})
            for (float amount : {infinity, -infinity})
            {
                expected.load(sawFrame());
                applyTimeWarp(fadeWindow, expected.frame.buffer, timeMode, 0.0f, 0.0f);
                spectral.process(expected.frame, spectralMode, 0.0f, 0.0f, 220.0f, true);
                actual.load(sawFrame());
                applyTimeWarp(fadeWindow, actual.frame.buffer, timeMode, amount, 0.0f);
                spectral.process(actual.frame, spectralMode, amount, 0.0f, 220.0f, true);
                // Compared exactly, not within a tolerance: an infinite amount has to give the
                // very same samples as 0, so even a tiny remaining warp would fail.
                for (int i = 0; i < frameSize; ++i)
                    ASSERT_EQ(expected.data[i], actual.data[i])
                        << "time " << timeMode << " spectral " << spectralMode << " amount " << amount
                        << " sample " << i;
            }
}

TEST(FrameWarpKernel, RebuildingEverySampleThroughTheCostliestPairAllocatesNothing)
{
    QXVWavetable wavetable;
    wavetable.prepare(44100.0f, 44100.0f, 1);
    wavetable.setFrames(framesOf({sawFrame(), squareFrame()}));
    QXVWavetableRenderState state;
    state.frequency = 220.0f;
    state.timeWarpMode = costliestTimeMode;
    state.spectralWarpMode = costliestSpectralMode;
    state.timeWarp = 0.7f;
    state.spectralWarp = 0.7f;
    state.windowShape = 0.2f;
    state.interpolateFrames = true;
    float left = 0.0f, right = 0.0f;
    // One sample is rendered before the counter exists, so whatever the first render sets up is
    // not counted. Only the running state has to do without allocations.
    wavetable.renderSample(state, left, right);

    int rebuilds = 0;
    double phase = 0.0;
    tessaly::test::ScopedAllocationCount allocations;
    for (int n = 0; n < 44100; ++n)
    {
        // Switching between 0.25 and 0.75 asks for a different mix of the two frames at each
        // sample, so the table before it can't serve again.
        state.position = n % 2 == 0 ? 0.25f : 0.75f;
        state.readPhases[0] = static_cast<float>(phase);
        wavetable.rebuildPermitted = true;
        wavetable.renderSample(state, left, right);
        // samplesSinceRebuild reads 1 just after the sample that brought a new table. Counting
        // those proves that the loop really rebuilt 44100 times; without it, zero allocations
        // could simply mean that little was done.
        rebuilds += wavetable.samplesSinceRebuild == 1 ? 1 : 0;
        ASSERT_TRUE(std::isfinite(left));
        phase += 220.0 / 44100.0;
        phase -= std::floor(phase);
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(rebuilds, 44100);
}

TEST(FrameWarpKernel, ATableThatIsNotFiniteIsReplacedByThePreviousOne)
{
    auto broken = sawFrame();
    broken[700] = std::numeric_limits<float>::quiet_NaN();
    CountingProcessor processor;
    QXVWavetable wavetable;
    wavetable.setProcessor(&processor);
    wavetable.prepare(44100.0f, 44100.0f, 4);
    // The intact sine is frame 0 and the broken saw frame 1, so the position chooses between a
    // good table and a bad one.
    wavetable.setFrames(framesOf({sineFrame(), broken}));
    QXVWavetableRenderState state;
    state.frequency = 220.0f;
    float left = 0.0f, right = 0.0f;

    // The first table: the band-limited sine.
    wavetable.renderSample(state, left, right);
    std::vector<float> first(frameSize);
    wavetable.copyWorkingTable(first.data());
    EXPECT_EQ(wavetable.getNonFiniteTableCount(), 0);

    // The frame holding a NaN: the transform spreads it, so the sine plays on.
    state.position = 1.0f;
    for (int n = 0; n < 16; ++n)
    {
        // The read phase moves through a whole cycle in 16 steps, so the output is checked all
        // over the table rather than at one point.
        state.readPhases[0] = n / 16.0f;
        wavetable.rebuildPermitted = true;
        wavetable.renderSample(state, left, right);
        ASSERT_TRUE(std::isfinite(left)) << n;
        state.timeWarp = n * 0.01f; // every rebuild is a new table
    }
    std::vector<float> now(frameSize);
    wavetable.copyWorkingTable(now.data());
    // Exact equality shows that the earlier table was kept whole. A NaN in either vector would
    // fail here too, since NaN never equals itself.
    EXPECT_EQ(now, first);
    // The table count keeps rising with each replacement while the log stays at one entry; both
    // are checked, so neither can stand in for the other.
    EXPECT_GE(wavetable.getNonFiniteTableCount(), 2);
    EXPECT_EQ(processor.entries, 1) << "one log entry, not one per rebuild";

    // Without a table before it, the replacement is silence.
    QXVWavetable fresh;
    fresh.prepare(44100.0f, 44100.0f, 4);
    fresh.setFrames(framesOf({broken}));
    // The only frame is the broken one and no earlier table exists. rebuildPermitted isn't set
    // here, yet this single call builds its table, counts it as not finite and puts zeros in its
    // place. No processor is attached either.
    fresh.renderSample(state, left, right);
    fresh.copyWorkingTable(now.data());
    EXPECT_EQ(now, std::vector<float>(frameSize, 0.0f));
    EXPECT_EQ(fresh.getNonFiniteTableCount(), 1);
}
