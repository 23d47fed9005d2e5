// The plate against a plain re-implementation of the tank in double with
// exact-length histories, its lengths, its impulse answer, and clearing.

#include "dsp/filters/FilterReference.h"
#include "dsp/kit/voice/QXVPlateReverb.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ref = tessaly::test::reference;

namespace
{
// Ties each plate to plateReverbDestroy, so that a failing ASSERT, which returns early from the
// test, still releases it.
struct PlateDeleter
{
    void operator()(PlateReverb* p) const { plateReverbDestroy(p); }
};
using PlatePtr = std::unique_ptr<PlateReverb, PlateDeleter>;

PlatePtr makePlate(double rate)
{
    return PlatePtr(plateReverbCreate(rate));
}

int lengthAt(double rate, int n)
{
    // Rounded up, so a scaled line is never shorter than its ideal length: 142 at 48 kHz is 229.02
    // and becomes 230. At 29761 the lengths come out unchanged.
    return static_cast<int>(std::ceil(rate * n / 29761.0));
}

// A history of values by step: read(k) is the value written k steps before the present step.
struct History
{
    std::vector<double> cells;
    // One cell more than the longest delay keeps the value written at this step and the one read
    // `longest` steps back in different cells.
    explicit History(int longest) : cells(static_cast<size_t>(longest) + 1, 0.0) {}
    double read(long step, int k) const
    {
        // Steps before the start read as silence; this also keeps a negative index from reaching
        // the unsigned cast.
        return step - k < 0 ? 0.0 : cells[static_cast<size_t>(step - k) % cells.size()];
    }
    void write(long step, double v) { cells[static_cast<size_t>(step) % cells.size()] = v; }
};

// The tank as the design describes it, with its own lines of exact lengths.
struct ReferencePlate
{
    double rate;
    double inputDiffusion1 = 0.75, inputDiffusion2 = 0.625, decayDiffusion1 = 0.7, damping = 0.95,
           decay = 0.75, decayDiffusion2 = 0.5;
    double left = 0.0, right = 0.0, dampLeft = 0.0, dampRight = 0.0;
    long step = 0;
    // Lengths and histories share one index order, which linesOf and the length tables of the
    // tests follow too.
    int len[12];
    std::vector<History> lines;

    explicit ReferencePlate(double r) : rate(r)
    {
        const int n[12] = {142, 107, 379, 277, 672, 908, 4453, 4217, 1800, 2656, 3720, 3163};
        for (int i = 0; i < 12; ++i)
        {
            len[i] = lengthAt(rate, n[i]);
            lines.emplace_back(len[i]);
        }
    }
    int tap(int n) const { return lengthAt(rate, n); }
    double allPass(int line, double g, double x)
    {
        const double d = lines[static_cast<size_t>(line)].read(step, len[line]);
        const double w = x - g * d;
        lines[static_cast<size_t>(line)].write(step, w);
        return d + g * w;
    }
    void process(double x)
    {
        double u = allPass(0, inputDiffusion1, x);
        u = allPass(1, inputDiffusion1, u);
        u = allPass(2, inputDiffusion2, u);
        u = allPass(3, inputDiffusion2, u);
        // Lines: 4 dd1 left, 5 dd1 right, 6 delay left 1, 7 delay right 1, 8 dd2 left, 9 dd2 right,
        // 10 delay left 2, 11 delay right 2.
        const auto half = [&](int dd1, int d1, double& damp, int dd2, int d2, double a)
        {
            const double d = lines[static_cast<size_t>(dd1)].read(step, len[dd1]);
            // The signs of this all-pass are opposite to those in allPass: an impulse a leaves at
            // once as -0.7 a. That is the source of the factor -0.7 in the impulse test.
            const double w = a + decayDiffusion1 * d;
            lines[static_cast<size_t>(dd1)].write(step, w);
            lines[static_cast<size_t>(d1)].write(step, d - decayDiffusion1 * w);
            // A one-pole low-pass in which damping is the weight of the new value: 1 would pass
            // the signal unchanged, and smaller values darken it more.
            damp = damp + (lines[static_cast<size_t>(d1)].read(step, len[d1]) - damp) * damping;
            lines[static_cast<size_t>(d2)].write(step, allPass(dd2, decayDiffusion2, damp * decay));
        };
        half(4, 6, dampLeft, 8, 10, decay * lines[11].read(step, len[11]) + u);
        half(5, 7, dampRight, 9, 11, decay * lines[10].read(step, len[10]) + u);
        // The step advances before the taps are read, so tap n sees the first input after exactly
        // n calls. Reading first would delay each tap by one call.
        ++step;
        const auto at = [&](int line, int n) { return lines[static_cast<size_t>(line)].read(step, tap(n)); };
        left =
            at(7, 266) + at(7, 2974) - at(9, 1913) + at(11, 1996) - at(6, 1990) - at(8, 187) + at(10, 1066);
        right =
            at(6, 353) + at(6, 3627) - at(8, 1228) + at(10, 2673) - at(7, 2111) - at(9, 335) + at(11, 121);
    }
};

// The order must match the length tables and ReferencePlate::len. The pointers lead into the plate
// and are valid only while it lives.
const PlateDelayLine* linesOf(const PlateReverb& p, int i)
{
    const PlateDelayLine* lines[12] = {&p.inputDiffuser1,      &p.inputDiffuser2,     &p.inputDiffuser3,
                                       &p.inputDiffuser4,      &p.decayDiffuser1Left, &p.decayDiffuser1Right,
                                       &p.delayLeft1,          &p.delayRight1,        &p.decayDiffuser2Left,
                                       &p.decayDiffuser2Right, &p.delayLeft2,         &p.delayRight2};
    return lines[i];
}
} // namespace

TEST(PlateReverb, LengthsAtTheReferenceRateAnd48kHz)
{
    const int reference[12] = {142, 107, 379, 277, 672, 908, 4453, 4217, 1800, 2656, 3720, 3163};
    const int at48k[12] = {230, 173, 612, 447, 1084, 1465, 7183, 6802, 2904, 4284, 6000, 5102};
    for (const auto& [rate, table] : {std::pair<double, const int*>{29761.0, reference}, {48000.0, at48k}})
    {
        auto plate = makePlate(rate);
        ASSERT_NE(plate, nullptr);
        for (int i = 0; i < 12; ++i)
        {
            const auto* line = linesOf(*plate, i);
            // The first read position starts one length behind the write cell, modulo the buffer
            // size. A length of 230 in 256 cells gives position 26, and 256 - 26 recovers the
            // length.
            EXPECT_EQ(static_cast<int>(line->mask + 1 - line->positions[0]), table[i])
                << rate << " line " << i;
            EXPECT_GT(line->mask + 1, static_cast<std::uint32_t>(table[i]));
            // Together with the check above, this makes the buffer the smallest power of two
            // strictly greater than the length.
            EXPECT_LE(line->mask + 1, 2u * static_cast<std::uint32_t>(table[i]));
        }
    }
}

TEST(PlateReverb, AnImpulseReachesTheOutputsThroughTheDirectPaths)
{
    auto plate = makePlate(29761.0);
    EXPECT_EQ(plateReverbLeftOutput(plate.get()), 0.0);
    // 0.75^2 x 0.625^2 x -0.7 through taps 266 (left) and 353 (right); the
    // diffusers' next contributions come 107 steps later.
    for (int step = 1; step <= 353; ++step)
    {
        plateReverbProcess(plate.get(), step == 1 ? 1.0 : 0.0);
        const double left = plateReverbLeftOutput(plate.get()), right = plateReverbRightOutput(plate.get());
        EXPECT_EQ(left, step == 266 ? -0.15380859375 : 0.0) << step;
        EXPECT_EQ(right, step == 353 ? -0.15380859375 : 0.0) << step;
        EXPECT_EQ(plateReverbLeftOutput(plate.get()), left); // reading changes nothing
    }
}

TEST(PlateReverb, FollowsTheDesignComputedIndependently)
{
    for (const double rate : {29761.0, 44100.0, 48000.0, 96000.0})
    {
        auto plate = makePlate(rate);
        ReferencePlate reference(rate);
        const auto noise = ref::whiteNoise(static_cast<int>(rate / 2), 43);
        double worst = 0.0;
        for (size_t i = 0; i < noise.size(); ++i)
        {
            // Coefficients that move, set as the reverb sets them.
            const double decay = 0.3 + 0.6 * static_cast<double>(i) / static_cast<double>(noise.size());
            plateReverbSetDecay(plate.get(), decay);
            plateReverbSetParameter(plate.get(), 0.4);
            reference.decay = decay;
            reference.decayDiffusion2 = std::clamp(decay + 0.15, 0.25, 0.5);
            reference.damping = 0.4;
            plateReverbProcess(plate.get(), noise[i]);
            reference.process(noise[i]);
            worst = std::max({worst, std::abs(plateReverbLeftOutput(plate.get()) - reference.left),
                              std::abs(plateReverbRightOutput(plate.get()) - reference.right)});
        }
        EXPECT_LT(worst, 1.0e-12) << rate;
    }
}

TEST(PlateReverb, DecaySetsTheSecondDiffusion)
{
    auto plate = makePlate(48000.0);
    // The diffusion is decay + 0.15 held within 0.25 to 0.5: 0.2 gives 0.35, while -1 gives the
    // floor. Decay itself is stored as given, without a clamp.
    for (const auto& [decay, diffusion] : std::vector<std::pair<double, double>>{
             {0.0, 0.25}, {0.2, 0.35}, {0.35, 0.5}, {0.9, 0.5}, {-1.0, 0.25}})
    {
        plateReverbSetDecay(plate.get(), decay);
        EXPECT_EQ(plate->decay, decay);
        EXPECT_NEAR(plate->decayDiffusion2, diffusion, 1.0e-15) << decay;
    }
}

TEST(PlateReverb, LinesArePowersOfTwoAboveTheirLength)
{
    // A length that is itself a power of two needs the next one, 4096 taking 8192 cells, since the
    // line must hold one cell more than its delay. Length 0 still gets one cell.
    for (const auto& [length, cells] : std::vector<std::pair<int, std::uint32_t>>{
             {4096, 8192}, {4095, 4096}, {0, 1}, {1, 2}, {114913, 131072}})
    {
        PlateDelayLine line;
        const auto mask = plateDelayLineInit(&line, length);
        EXPECT_EQ(mask + 1, cells) << length;
        ASSERT_NE(line.buffer, nullptr);
        plateDelayLineFree(&line);
        EXPECT_EQ(line.buffer, nullptr);
    }
}

TEST(PlateReverb, HighRatesAreCappedAndTheLongestLineDelaysByItsWholeLength)
{
    auto plate = makePlate(1000000.0);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->sampleRate, 768000.0);
    auto& line = plate->delayLeft1;
    EXPECT_EQ(line.mask + 1, 131072u);
    // 4453 x 768000 / 29761 is 114912.3, rounded up to 114913.
    EXPECT_EQ(line.mask + 1 - line.positions[0], 114913u);
    long arrival = -1;
    // The line is driven directly, with the caller supplying the counter. The run passes 131072 so
    // that the masked index also wraps round.
    for (std::uint32_t counter = 0; counter < 140000; ++counter)
    {
        const double out = plateDelayLineWriteRead(&line, counter, counter == 0 ? 1.0 : 0.0);
        if (out != 0.0 && arrival < 0)
            arrival = counter;
    }
    EXPECT_EQ(arrival, 114913);
}

TEST(PlateReverb, AClearedPlateRunsAsAFreshOneAndRecoversFromNaN)
{
    const auto noise = ref::whiteNoise(24000, 47);
    for (const bool poison : {false, true})
    {
        auto used = makePlate(48000.0);
        auto fresh = makePlate(48000.0);
        // The NaN enters at step 20000 and the tank's feedback keeps it circulating for the
        // remaining 10000 steps, so only the clear can remove it.
        for (int i = 0; i < 30000; ++i)
            plateReverbProcess(used.get(),
                               poison && i == 20000 ? std::nan("") : noise[static_cast<size_t>(i) % 24000]);
        plateReverbClear(used.get());
        for (size_t i = 0; i < noise.size(); ++i)
        {
            plateReverbProcess(used.get(), noise[i]);
            plateReverbProcess(fresh.get(), noise[i]);
            const double a = plateReverbLeftOutput(used.get()), b = plateReverbLeftOutput(fresh.get());
            const double c = plateReverbRightOutput(used.get()), d = plateReverbRightOutput(fresh.get());
            // Comparing bytes is stricter than ==, since it tells -0 from 0. It would also accept
            // two identical NaNs, hence the separate check that the output is finite.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
            ASSERT_EQ(std::memcmp(&c, &d, sizeof c), 0) << i;
            ASSERT_TRUE(std::isfinite(a));
        }
    }
}

TEST(PlateReverb, ProcessingAndClearingAllocateNothing)
{
    auto plate = makePlate(48000.0);
    // Counting begins after the plate is made, because creation allocates the lines.
    tessaly::test::ScopedAllocationCount count;
    for (int i = 0; i < 4800; ++i)
    {
        plateReverbSetDecay(plate.get(), 0.5);
        plateReverbProcess(plate.get(), 0.1);
        plateReverbLeftOutput(plate.get());
    }
    plateReverbClear(plate.get());
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(count.frees(), 0u);
}

TEST(PlateReverb, CreationFailsWhenALineCannotBeAllocated)
{
    // The first, a middle and the last of the twelve lines fail in turn, so creation is stopped
    // with none, some and nearly all of the others in place.
    for (const int failing : {0, 5, 11})
    {
        plateReverbFailLineAllocationForTesting(failing);
        EXPECT_EQ(plateReverbCreate(48000.0), nullptr) << failing;
    }
    // The setting outlasts a single creation, so it must be switched off with -1 before a plate
    // can be made again. EXPECT above, unlike ASSERT, lets a failed check still reach this line.
    plateReverbFailLineAllocationForTesting(-1);
    auto plate = makePlate(48000.0);
    EXPECT_NE(plate, nullptr);
    plateReverbDestroy(nullptr);

    // Rates without a lower bound: 0 and unusable rates give one-cell lines that run.
    for (const double rate : {0.0, -5.0, std::nan("")})
    {
        auto tiny = makePlate(rate);
        ASSERT_NE(tiny, nullptr);
        for (int i = 0; i < 10; ++i)
            plateReverbProcess(tiny.get(), 1.0);
        EXPECT_TRUE(std::isfinite(plateReverbLeftOutput(tiny.get())));
    }
}
