// The wavetable playing core: when it rebuilds its table and from which
// frames, the crossfade from the previous table, the table read with phase
// and amplitude modulation, the unison outputs, and rendering with a rebuild
// on every sample without allocating.

#include "WavetableReference.h"
#include "dsp/wavetables/QXVWavetable.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace tessaly::test::wavetable;

namespace
{
// The mode that leaves the frame as written (no band limit), so tables equal frames.
constexpr int untouched = 24;

// Frame n of a test wavetable: a constant n + 1 plus a small ramp, so every frame differs everywhere.
std::vector<float> levelFrame(int n)
{
    std::vector<float> x(frameSize);
    for (int i = 0; i < frameSize; ++i)
        x[static_cast<size_t>(i)] = static_cast<float>(n + 1) + static_cast<float>(i) / 4096.0f;
    return x;
}

// The table read of the render step, in double, on a phase in cycles
// (wrapped): the 4-point, third-order Hermite (Catmull-Rom) curve through the
// two samples around the phase and their outer neighbours.
double readAt(const std::vector<float>& table, double phase)
{
    const double x = (phase - std::floor(phase)) * frameSize;
    const int i = static_cast<int>(std::floor(x));
    const double f = x - i;
    const auto at = [&](int j) { return static_cast<double>(table[static_cast<size_t>(j & 2047)]); };
    const double xm1 = at(i - 1), x0 = at(i), x1 = at(i + 1), x2 = at(i + 2);
    return x0 + f * 0.5 * (x1 - xm1) + f * f * (xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2) +
           f * f * f * (0.5 * (x2 - xm1) + 1.5 * (x0 - x1));
}

std::vector<float> workingTableOf(const QXVWavetable& wavetable)
{
    std::vector<float> table(frameSize);
    wavetable.copyWorkingTable(table.data());
    return table;
}

struct Core
{
    explicit Core(const std::vector<std::vector<float>>& shapes, int crossfade = 256)
    {
        wavetable.prepare(44100.0f, 44100.0f, crossfade);
        wavetable.setFrames(framesOf(shapes));
        state.frequency = 440.0f;
        state.spectralWarpMode = untouched;
    }

    // One sample of one voice at a phase.
    float render(float phase)
    {
        state.readPhases[0] = phase;
        float left = 0.0f, right = 0.0f;
        wavetable.renderSample(state, left, right);
        EXPECT_EQ(left, right);
        return left;
    }

    // Renders until the crossfade after the last rebuild has finished.
    void settle()
    {
        for (int i = 0; i <= wavetable.crossfadeLength; ++i)
            render(0.0f);
    }

    QXVWavetable wavetable;
    QXVWavetableRenderState state;
};
} // namespace

TEST(Wavetable, HarmonicCountRebuildsOnlyWhenTheBandLimitMoves)
{
    Core core({sawFrame()});
    core.state.spectralWarpMode = 0;
    core.state.frequency = 100.0f;
    core.render(0.0f);
    EXPECT_EQ(core.wavetable.harmonicCount, 221);
    EXPECT_FALSE(core.wavetable.rebuildNeeded);
    core.settle();

    core.wavetable.rebuildPermitted = true;
    const int before = core.wavetable.samplesSinceRebuild;
    core.state.frequency = 100.05f;
    core.render(0.0f);
    EXPECT_EQ(core.wavetable.harmonicCount, 221);
    EXPECT_EQ(core.wavetable.samplesSinceRebuild, before + 1) << "no rebuild";
    EXPECT_TRUE(core.wavetable.rebuildPermitted);

    core.state.frequency = 10.0f;
    core.render(0.0f);
    EXPECT_EQ(core.wavetable.harmonicCount, 1025);
    EXPECT_EQ(core.wavetable.samplesSinceRebuild, 1) << "the band limit moved: rebuilt";

    // 441 Hz keeps one harmonic fewer than 440 Hz, and the change rebuilds.
    core.settle();
    core.state.frequency = 440.0f;
    core.wavetable.rebuildPermitted = true;
    core.render(0.0f);
    EXPECT_EQ(core.wavetable.harmonicCount, 51);
    core.settle();
    core.state.frequency = 441.0f;
    core.wavetable.rebuildPermitted = true;
    core.render(0.0f);
    EXPECT_EQ(core.wavetable.harmonicCount, 50);
    EXPECT_EQ(core.wavetable.samplesSinceRebuild, 1);
}

TEST(Wavetable, ARebuildCrossfadesFromThePreviousTable)
{
    const auto sine = sineFrame(), square = squareFrame();
    Core core({sine, square});
    // The very first table plays at once: it does not fade in from silence.
    EXPECT_NEAR(core.render(0.25f), 1.0f, 1.0e-6);
    core.settle();

    core.state.position = 1.0f;
    core.wavetable.rebuildPermitted = true;
    const int length = core.wavetable.crossfadeLength;
    for (int n = 0; n <= length + 5; ++n)
    {
        const double phase = std::fmod(0.37 + n * 0.0123, 1.0);
        const float got = core.render(static_cast<float>(phase));
        const double c = std::min(1.0, static_cast<double>(n) / length);
        const double expected = c * readAt(square, phase) + (1.0 - c) * readAt(sine, phase);
        ASSERT_NEAR(got, expected, 1.0e-6) << n;
    }
}

TEST(Wavetable, CrossfadesAreNeverCutShort)
{
    const auto a = levelFrame(0), b = levelFrame(1);
    Core core({a, b});
    core.settle();
    const int length = core.wavetable.crossfadeLength;

    // Rebuilds are permitted on every sample; the position changes a third of a fade apart.
    core.state.position = 1.0f;
    std::vector<int> rebuildsAt;
    float previous = core.render(0.5f);
    float largestStep = 0.0f;
    for (int n = 1; n < 4 * length; ++n)
    {
        if (n == length / 3)
            core.state.position = 0.0f;
        core.wavetable.rebuildPermitted = true;
        const float out = core.render(0.5f);
        if (core.wavetable.samplesSinceRebuild == 1)
            rebuildsAt.push_back(n);
        largestStep = std::max(largestStep, std::abs(out - previous));
        previous = out;
    }
    ASSERT_EQ(rebuildsAt.size(), 2u);
    EXPECT_EQ(rebuildsAt[0], 1);
    EXPECT_EQ(rebuildsAt[1], 1 + length) << "the second change waits for the first fade to finish";
    EXPECT_NEAR(previous, readAt(a, 0.5), 1.0e-6);
    // Each fade moves by 1 over `length` samples; a cut fade would jump.
    EXPECT_LE(largestStep, 1.0f / static_cast<float>(length) + 1.0e-5f);
}

TEST(Wavetable, PositionPicksOrMorphsTheFrames)
{
    struct PickCase
    {
        const char* name;
        int frames;
        bool interpolate;
        float position;
        int first;
        int second;
        float fraction;
    };
    const PickCase cases[] = {
        {"4 frames, nearest to 1.5", 4, false, 0.5f, 2, 2, 0.0f},
        {"4 frames, morph at the end", 4, true, 1.0f, 3, 3, 0.0f},
        {"4 frames, morph half way between 1 and 2", 4, true, 0.5f, 1, 2, 0.5f},
        {"4 frames, morph a quarter of the way from 0", 4, true, 1.0f / 12.0f, 0, 1, 0.25f},
        {"1 frame at 0", 1, false, 0.0f, 0, 0, 0.0f},
        {"1 frame at 0.5", 1, true, 0.5f, 0, 0, 0.0f},
        {"1 frame at 1", 1, false, 1.0f, 0, 0, 0.0f},
        {"a position beyond 1 is held to the last frame", 4, false, 3.0f, 3, 3, 0.0f},
        {"a position that is not a number plays the first frame", 4, true, std::nanf(""), 0, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> shapes;
        for (int n = 0; n < c.frames; ++n)
            shapes.push_back(levelFrame(n));
        Core core(shapes);
        core.state.interpolateFrames = c.interpolate;
        core.state.position = c.position;
        core.render(0.0f);
        const auto table = workingTableOf(core.wavetable);
        for (int i = 0; i < frameSize; i += 97)
        {
            const double expected = (1.0 - c.fraction) * shapes[size_t(c.first)][size_t(i)] +
                                    c.fraction * shapes[size_t(c.second)][size_t(i)];
            ASSERT_NEAR(table[size_t(i)], expected, 1.0e-5) << c.name << " sample " << i;
        }
    }
}

TEST(Wavetable, AClearFrameLeavesAClearTable)
{
    Core core({std::vector<float>(frameSize, 0.0f), levelFrame(1)});
    core.wavetable.setFrames(
        []
        {
            auto frames = framesOf({std::vector<float>(frameSize, 0.0f), levelFrame(1)});
            frames->frames[0].clear();
            return frames;
        }());
    core.render(0.3f);
    EXPECT_TRUE(core.wavetable.workingTable.buffer.hasBeenCleared());
    EXPECT_EQ(core.render(0.3f), 0.0f);
}

TEST(Wavetable, PhaseModulationMovesOnlyThisSamplesLookup)
{
    const auto sine = sineFrame();
    struct FMCase
    {
        std::uint8_t flavour;
        float amount;
        float modulator;
        double shift; // cycles
    };
    const FMCase cases[] = {
        {0, 0.5f, 0.25f, -0.25}, // -4 a^2 m: the lookup moves back by m
        {0, 0.5f, -0.4f, 0.4},
        {1, 0.5f, 0.25f, 0.0625}, // a / 2 m
        {0, 0.0f, 0.25f, 0.0},    // no amount, no modulation
    };
    for (const auto& c : cases)
    {
        Core core({sine});
        core.settle();
        core.wavetable.modFlavour = c.flavour;
        core.wavetable.modInputLeft[0] = c.modulator;
        core.wavetable.modInputRight[0] = c.modulator;
        core.state.modAmount = c.amount;
        core.state.modType = 0;
        const float phase = 0.1f;
        const float got = core.render(phase);
        EXPECT_NEAR(got, readAt(sine, phase + c.shift), 1.0e-5) << int(c.flavour) << " " << c.modulator;
        EXPECT_NEAR(core.state.readPhases[0], phase + c.shift, 1.0e-6);
        EXPECT_EQ(core.wavetable.voiceOutput[0], got);
        EXPECT_EQ(core.wavetable.voiceOutputRight[0], got);
    }
}

namespace
{
double amplitudeModulated(int flavour, double sample, double m, double a)
{
    if (flavour % 2 == 1)
        return sample * std::min(1.0, (1.0 - a) + a * std::abs(fastSine(2.0 * pi * m + pi / 2.0)));
    const double y = sample * std::min(1.0, std::clamp(2.0 * a, 0.0, 1.0) * std::abs(m) + (1.0 - a));
    if (2.0 * a <= 1.0)
        return y;
    const double h = std::pow((a - 0.5) * 2.0, 3);
    return y * std::min(1.0, (1.0 - h) + h * std::abs(fastSine(2.0 * pi * y * m + pi / 2.0)));
}
} // namespace

TEST(Wavetable, AmplitudeModulationFollowsItsTwoFlavours)
{
    struct AMCase
    {
        int flavour;
        float amount;
        float modulator;
        double gain; // expected gain on a sample of 1 within `tolerance`, or < 0: the reference within 1e-6
        double tolerance; // the fast sine is within about 1e-5 of the sine
    };
    const AMCase cases[] = {
        {1, 1.0f, 0.0f, 1.0, 2.0e-5}, {1, 1.0f, 0.25f, 0.0, 2.0e-5}, {0, 0.5f, 0.3f, 0.8, 1.0e-6},
        {0, 0.5f, 0.7f, 1.0, 1.0e-6}, {2, 0.5f, -0.2f, 0.7, 1.0e-6}, {0, 0.8f, 0.6f, -1.0, 0.0},
        {1, 0.4f, 0.1f, -1.0, 0.0},   {0, 1.0f, -0.9f, -1.0, 0.0},   {1, 1.0f, 0.25f, -1.0, 0.0},
    };
    for (const auto& c : cases)
    {
        float sample = 1.0f;
        applyAmplitudeModulation(c.flavour, sample, c.modulator, c.amount);
        const double reference = amplitudeModulated(c.flavour, 1.0, c.modulator, c.amount);
        EXPECT_NEAR(sample, reference, 1.0e-6) << c.flavour << " " << c.amount << " " << c.modulator;
        if (c.gain >= 0.0)
        {
            EXPECT_NEAR(sample, c.gain, c.tolerance) << c.flavour << " " << c.amount << " " << c.modulator;
        }
    }

    // Through the render step: modulation type 1 scales each voice's value.
    Core core({sineFrame()});
    core.settle();
    core.wavetable.modInputLeft[0] = 0.25f;
    core.wavetable.modInputRight[0] = 0.25f;
    core.wavetable.modFlavour = 1;
    core.state.modType = 1;
    core.state.modAmount = 1.0f;
    EXPECT_NEAR(core.render(0.25f), 0.0f, 2.0e-5);
}

TEST(Wavetable, UnisonVoicesAddTheirGainWeightedValues)
{
    const auto saw = sawFrame();
    Core core({saw});
    core.settle();
    core.state.unisonCount = 2;
    core.state.readPhases[0] = 0.2f;
    core.state.readPhases[1] = 0.7f;
    core.state.leftGains = {1.0f, 0.0f};
    core.state.rightGains = {0.0f, 1.0f};
    float left = 0.0f, right = 0.0f;
    core.wavetable.renderSample(core.state, left, right);
    EXPECT_NEAR(left, readAt(saw, 0.2), 1.0e-6);
    EXPECT_NEAR(right, readAt(saw, 0.7), 1.0e-6);

    // Sixteen voices, every one weighted; the outputs are added to.
    core.state.unisonCount = 16;
    double expectedLeft = 0.5, expectedRight = -0.5;
    for (int k = 0; k < 16; ++k)
    {
        core.state.readPhases[size_t(k)] = static_cast<float>(k) / 16.0f + 0.01f;
        core.state.leftGains[size_t(k)] = 0.1f * static_cast<float>(k);
        core.state.rightGains[size_t(k)] = 1.0f - 0.05f * static_cast<float>(k);
        expectedLeft += readAt(saw, core.state.readPhases[size_t(k)]) * core.state.leftGains[size_t(k)];
        expectedRight += readAt(saw, core.state.readPhases[size_t(k)]) * core.state.rightGains[size_t(k)];
    }
    left = 0.5f;
    right = -0.5f;
    core.wavetable.renderSample(core.state, left, right);
    EXPECT_NEAR(left, expectedLeft, 1.0e-5);
    EXPECT_NEAR(right, expectedRight, 1.0e-5);
}

TEST(Wavetable, WithoutFramesNothingMoves)
{
    QXVWavetable wavetable;
    wavetable.prepare(44100.0f, 44100.0f, 256);
    QXVWavetableRenderState state;
    float left = 123.0f, right = -7.0f;
    wavetable.renderSample(state, left, right);
    EXPECT_EQ(left, 123.0f);
    EXPECT_EQ(right, -7.0f);
    EXPECT_EQ(wavetable.samplesSinceRebuild, 0);
    EXPECT_TRUE(wavetable.rebuildNeeded);
    EXPECT_TRUE(wavetable.rebuildPermitted);

    // Installing frames marks the table for a rebuild; removing them silences the core again.
    wavetable.setFrames(framesOf({levelFrame(0)}));
    wavetable.renderSample(state, left, right);
    EXPECT_NE(left, 123.0f);
    wavetable.setFrames(nullptr);
    left = 5.0f;
    wavetable.renderSample(state, left, right);
    EXPECT_EQ(left, 5.0f);
}

TEST(Wavetable, ANewRateOrNewFramesRebuildAtTheNextPermittedSample)
{
    Core core({sawFrame()});
    core.state.spectralWarpMode = 0;
    core.settle();
    EXPECT_FALSE(core.wavetable.rebuildNeeded);
    core.wavetable.prepare(48000.0f, 48000.0f, 256);
    EXPECT_TRUE(core.wavetable.rebuildNeeded);

    // Nothing else changes, yet the pending rebuild runs once permitted.
    core.render(0.0f);
    EXPECT_TRUE(core.wavetable.rebuildNeeded) << "not yet permitted";
    core.wavetable.rebuildPermitted = true;
    core.render(0.0f);
    EXPECT_FALSE(core.wavetable.rebuildNeeded);
    EXPECT_EQ(core.wavetable.samplesSinceRebuild, 1);
}

TEST(Wavetable, RebuildingOnEverySampleAllocatesNothing)
{
    QXVWavetable wavetable;
    wavetable.prepare(48000.0f, 48000.0f, 1);
    std::vector<std::vector<float>> shapes;
    for (int n = 0; n < 8; ++n)
        shapes.push_back(sineFrame(n + 1, 0.5));
    wavetable.setFrames(framesOf(shapes));
    QXVWavetableRenderState state;
    state.frequency = 220.0f;
    state.interpolateFrames = true;
    state.unisonCount = 4;
    tessaly::test::ScopedAllocationCount allocations;
    int rebuilds = 0;
    double sum = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        state.position = static_cast<float>(n % 4800) / 4800.0f;
        state.spectralWarpMode = n % 14;
        for (int k = 0; k < 4; ++k)
            state.readPhases[size_t(k)] = std::fmod(static_cast<float>(n) * 0.01f + 0.25f * k, 1.0f);
        wavetable.rebuildPermitted = true;
        float left = 0.0f, right = 0.0f;
        wavetable.renderSample(state, left, right);
        rebuilds += wavetable.samplesSinceRebuild == 1 ? 1 : 0;
        sum += left + right;
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(rebuilds, 48000);
    EXPECT_TRUE(std::isfinite(sum));
}

namespace
{
// The drawing thread copies the playing table while the render thread
// rebuilds it between two frames, by counts on both sides: the render goes on
// until the display has made `copies` copies since the first rebuild (and at
// least `rebuilds` rebuilds ran), the display until the render stops. Each
// copy must be one whole table: the silent one before the first rebuild, then
// a or b. Returns the copies that were not; stops early at `stopAtTorn` of them.
int tornDisplayReads(bool frameLock, int rebuilds, int copies, int stopAtTorn)
{
    const auto a = levelFrame(0), b = levelFrame(1);
    QXVWavetable wavetable;
    wavetable.setFrameLockEnabled(frameLock);
    wavetable.prepare(44100.0f, 44100.0f, 1);
    wavetable.setFrames(framesOf({a, b}));
    QXVWavetableRenderState state;
    state.spectralWarpMode = untouched;
    std::atomic<bool> started{false}, rebuilt{false}, done{false};
    std::atomic<int> torn{0}, copiesSinceRebuild{0};
    std::thread display(
        [&]
        {
            const std::vector<float> silent(frameSize, 0.0f);
            std::vector<float> table(frameSize);
            started.store(true);
            while (!done.load())
            {
                const bool afterRebuild = rebuilt.load();
                wavetable.copyWorkingTable(table.data());
                const float level = table[0];
                if (table != (level == 0.0f ? silent : level < 1.5f ? a : b))
                    torn.fetch_add(1);
                if (afterRebuild)
                    copiesSinceRebuild.fetch_add(1);
            }
        });
    while (!started.load())
        std::this_thread::yield();
    int made = 0;
    for (long n = 0;
         n < 50000000L && (made < rebuilds || copiesSinceRebuild.load() < copies) && torn.load() < stopAtTorn;
         ++n)
    {
        state.position = n % 2 == 0 ? 0.0f : 1.0f;
        wavetable.rebuildPermitted = true;
        float left = 0.0f, right = 0.0f;
        wavetable.renderSample(state, left, right);
        if (wavetable.samplesSinceRebuild == 1)
        {
            ++made;
            rebuilt.store(true);
        }
    }
    done.store(true);
    display.join();
    if (torn.load() < stopAtTorn)
    {
        EXPECT_GE(made, rebuilds);
    }
    return torn.load();
}
} // namespace

TEST(Wavetable, TheDisplayReadsWholeTablesUnderTheFrameLock)
{
    EXPECT_EQ(tornDisplayReads(true, 20000, 20000, 1), 0);
}

#if !defined(__SANITIZE_THREAD__)
// The same loop without the lock (a deliberate race, left out of thread-sanitizer
// builds) sees torn tables: the loop above is long enough to show the race.
TEST(Wavetable, WithoutTheFrameLockTheDisplayLoopSeesTornTables)
{
    EXPECT_GT(tornDisplayReads(false, 20000, 200000, 1), 0);
}
#endif
