// The band splitter against textbook Linkwitz-Riley crossovers and second-order
// all-passes computed in double: the bands sum to the cascade of the
// crossovers' all-passes for every band count, in time and in frequency.

#include "dsp/effects/tone/QXVMultiBandBank.h"
#include "dsp/filters/FilterReference.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace ref = tessaly::test::reference;

namespace
{
constexpr float rate = 48000.0f;
// This is also the length given to prepare, so a buffer of block + 1 samples is longer than the
// bank was prepared for.
constexpr int block = 256;
// Two sections with this Q in series make a fourth-order Linkwitz-Riley filter, whose low and high
// halves add up to a single second-order all-pass of the same Q. The references below rest on that
// identity.
constexpr double butterworth = 0.70710677;
// Six bands need five crossovers. Tests with fewer bands use the front of this list.
const std::vector<float> fiveCrossovers{100.0f, 400.0f, 1600.0f, 5000.0f, 12000.0f};

// A biquad run in double (transposed direct form II).
struct DoubleBiquad
{
    ref::Biquad c;
    double z1 = 0.0, z2 = 0.0;

    double process(double x)
    {
        const double y = c.b0 * x + z1;
        // The order matters: y needs the old z1, and z1 needs the old z2 before the next line
        // replaces it. The coefficients are taken as already divided by a0.
        z1 = c.b1 * x + z2 - c.a1 * y;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// A prepared bank whose filters have designed their settings (on a silent sample).
std::unique_ptr<QXVMultiBandBank> makeBank(int maxBands, int bands, const std::vector<float>& frequencies)
{
    auto bank = std::make_unique<QXVMultiBandBank>();
    bank->setMaxNumBands(maxBands);
    bank->prepare(rate, static_cast<float>(block));
    bank->setCrossoverFrequencies(bands, frequencies.data(), true);
    // The filters compute their coefficients when a sample passes, so the responses can be read
    // only after this. A silent sample does it without leaving anything in the filters' memory,
    // and a run compared with a reference still starts from rest.
    juce::AudioBuffer<float> silence(2, 1);
    silence.clear();
    bank->splitIntoBands(silence);
    // The dry path has all-passes of its own, which splitting does not run, so it needs its own
    // sample.
    bank->processDryPath(silence.getWritePointer(0), silence.getWritePointer(1), 1);
    return bank;
}

struct SplitRun
{
    std::vector<std::vector<float>> bandsLeft; // per band
    std::vector<float> sumLeft, sumRight, dryLeft;
};

// Splits `input` (both channels) block by block, keeps every band's left
// channel, the sum and the dry path.
SplitRun runSplit(QXVMultiBandBank& bank, const std::vector<float>& input)
{
    SplitRun run;
    // The band count is read once here and has to stay the same for the whole run.
    run.bandsLeft.resize(static_cast<size_t>(bank.numBands));
    juce::AudioBuffer<float> buffer(2, block);
    std::vector<float> dryL(block), dryR(block);
    for (size_t start = 0; start < input.size(); start += block)
    {
        // The last block may be shorter than the others. The buffer is resized to match, because
        // the bank takes the number of samples from it, and the last argument of setSize avoids a
        // new allocation.
        const int n = static_cast<int>(std::min<size_t>(block, input.size() - start));
        buffer.setSize(2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample(0, i, input[start + static_cast<size_t>(i)]);
            buffer.setSample(1, i, input[start + static_cast<size_t>(i)]);
            // The dry copies are filled separately, since the dry path works in place and the sum
            // overwrites the buffer.
            dryL[static_cast<size_t>(i)] = dryR[static_cast<size_t>(i)] =
                input[start + static_cast<size_t>(i)];
        }
        // splitIntoBands is given the buffer and sumBands, which takes no argument, later writes
        // the sum back to that same buffer. It must therefore stay alive and keep its size between
        // the two calls.
        bank.splitIntoBands(buffer);
        // The bands are collected between the split and the sum, while they hold this block's
        // samples.
        for (int k = 0; k < bank.numBands; ++k)
            run.bandsLeft[static_cast<size_t>(k)].insert(run.bandsLeft[static_cast<size_t>(k)].end(),
                                                         bank.getBandChannel(k, 0),
                                                         bank.getBandChannel(k, 0) + n);
        bank.sumBands();
        bank.processDryPath(dryL.data(), dryR.data(), n);
        for (int i = 0; i < n; ++i)
        {
            run.sumLeft.push_back(buffer.getSample(0, i));
            run.sumRight.push_back(buffer.getSample(1, i));
            run.dryLeft.push_back(dryL[static_cast<size_t>(i)]);
        }
    }
    return run;
}

// The textbook response of band k of an aligned split: HP0..HP(k-1) LPk AP(k+1)..AP(m-1),
// each half of fourth order (a Butterworth section squared).
std::complex<double> referenceBand(const std::vector<float>& crossovers, int k, double f)
{
    const int m = static_cast<int>(crossovers.size());
    std::complex<double> h(1.0, 0.0);
    for (int i = 0; i < m; ++i)
    {
        const double fc = crossovers[static_cast<size_t>(i)];
        // For band 1 of the crossovers 100, 400 and 1600 Hz this multiplies the high-pass at 100,
        // the low-pass at 400 and the all-pass at 1600. The all-pass stands for the crossover that
        // the band does not go through, which keeps its phase in line with the bands above.
        if (i < k)
            h *= std::pow(ref::cookbook(2, rate, fc, butterworth).response(f, rate), 2);
        else if (i == k)
            h *= std::pow(ref::cookbook(0, rate, fc, butterworth).response(f, rate), 2);
        else
            h *= ref::cookbook(8, rate, fc, butterworth).response(f, rate);
    }
    return h;
}

std::vector<double> logSpaced(double from, double to, int count)
{
    std::vector<double> f(static_cast<size_t>(count));
    // Neighbouring points differ by a constant ratio and both ends are included. The count must be
    // at least 2, since the exponent divides by count - 1.
    for (int i = 0; i < count; ++i)
        f[static_cast<size_t>(i)] = from * std::pow(to / from, i / static_cast<double>(count - 1));
    return f;
}

struct MagnitudeInputs
{
    // Entries 0 to 7 belong to the left channel and 8 to 15 to the right, one per band. The
    // defaults are neutral, so the bank's own crossovers are all that shows until a test changes
    // an entry.
    std::array<std::complex<float>, 16> responses;
    std::array<float, 16> gains;
    MagnitudeInputs()
    {
        responses.fill({1.0f, 0.0f});
        gains.fill(1.0f);
    }
};
} // namespace

TEST(BandSplitter, TwoBandsSumToTheSecondOrderAllPassAndMeetAtMinusSixDecibels)
{
    const std::vector<float> crossover{1000.0f};
    auto bank = makeBank(2, 2, crossover);
    const auto noise = ref::whiteNoise(static_cast<int>(rate / 2), 7);
    const auto run = runSplit(*bank, noise);

    // The reference begins at rest, just as the bank does after its silent sample, so the two can
    // be compared from the first sample on.
    DoubleBiquad allPass{ref::cookbook(8, rate, 1000.0, butterworth)};
    double worst = 0.0;
    for (size_t i = 0; i < noise.size(); ++i)
    {
        const double want = allPass.process(noise[i]);
        // The bands are added here in the test, which checks the split by itself without sumBands.
        worst = std::max(worst, std::abs(run.bandsLeft[0][i] + run.bandsLeft[1][i] - want));
        ASSERT_EQ(run.sumLeft[i], run.sumRight[i]);
    }
    EXPECT_LT(worst, 1.0e-5);

    // Each band alone, measured with a 1 kHz sine.
    for (int band = 0; band < 2; ++band)
    {
        // A new bank for each band, so that no tail from the previous sine enters the measurement.
        auto single = makeBank(2, 2, crossover);
        juce::AudioBuffer<float> one(2, 1);
        const auto answer = ref::measureSine(
            [&](float x)
            {
                one.setSample(0, 0, x);
                one.setSample(1, 0, x);
                single->splitIntoBands(one);
                return single->getBandChannel(band, 0)[0];
            },
            1000.0, rate, 4800, 9600);
        // Each Butterworth section has a gain of 0.7071 at its corner. Two in series give 0.5,
        // which is -6.0206 dB.
        EXPECT_NEAR(ref::decibels(answer.gain), -6.0206, 0.01) << "band " << band;
    }
}

TEST(BandSplitter, AnyBandCountSumsFlatAndEqualsTheDryPath)
{
    const auto frequencies = logSpaced(20.0, 20000.0, 400);
    const auto noise = ref::whiteNoise(static_cast<int>(rate), 11);
    for (int bands = 3; bands <= 6; ++bands)
    {
        // The bank has room for six bands throughout, so the smaller counts leave some of its
        // crossovers idle: three bands use just 100 and 400 Hz.
        const std::vector<float> crossovers(fiveCrossovers.begin(), fiveCrossovers.begin() + (bands - 1));
        auto bank = makeBank(6, bands, crossovers);
        ASSERT_EQ(bank->numBands, bands);

        MagnitudeInputs in;
        float worst = 0.0f;
        for (const double f : frequencies)
        {
            float left = 0.0f, right = 0.0f;
            // With neutral inputs and full wet the magnitude is that of all bands together. The
            // crossovers' all-passes change only the phase, so it must be 1 at every frequency.
            bank->getBandMagnitudes(left, right, in.responses.data(), 1.0f, static_cast<float>(f),
                                    in.gains.data());
            worst = std::max({worst, std::abs(left - 1.0f), std::abs(right - 1.0f)});
        }
        EXPECT_LT(worst, 1.0e-5) << bands << " bands";

        // One band at a time against the textbook product of its filters.
        for (int k = 0; k < bands; ++k)
        {
            MagnitudeInputs solo;
            solo.gains.fill(0.0f);
            // Band k is opened in both channels, at k for the left and 8 + k for the right, and
            // the others are shut.
            solo.gains[static_cast<size_t>(k)] = solo.gains[static_cast<size_t>(8 + k)] = 1.0f;
            for (const double f : {50.0, 250.0, 1000.0, 3000.0, 9000.0, 18000.0})
            {
                float left = 0.0f, right = 0.0f;
                bank->getBandMagnitudes(left, right, solo.responses.data(), 1.0f, static_cast<float>(f),
                                        solo.gains.data());
                EXPECT_NEAR(left, std::abs(referenceBand(crossovers, k, f)), 2.0e-5)
                    << bands << " bands, band " << k << " at " << f << " Hz";
            }
        }

        const auto run = runSplit(*bank, noise);
        double worstTime = 0.0;
        for (size_t i = 0; i < noise.size(); ++i)
            worstTime = std::max(worstTime, static_cast<double>(std::abs(run.sumLeft[i] - run.dryLeft[i])));
        EXPECT_LT(worstTime, 1.0e-5) << bands << " bands";
    }
}

TEST(BandSplitter, TheSplitOfSixBandsFollowsTheTextbookBandsInTime)
{
    auto bank = makeBank(6, 6, fiveCrossovers);
    const auto noise = ref::whiteNoise(9600, 5);
    const auto run = runSplit(*bank, noise);
    for (int k = 0; k < 6; ++k)
    {
        // The band's textbook filters in double: HP below, LP at k, AP above.
        std::vector<DoubleBiquad> chain;
        for (int i = 0; i < 5; ++i)
        {
            const double fc = fiveCrossovers[static_cast<size_t>(i)];
            // High-pass and low-pass sections go in twice for the fourth order, an all-pass once.
            // Band 0 thus has two low-passes and four all-passes, and band 5 has ten high-passes.
            const int type = i < k ? 2 : (i == k ? 0 : 8);
            chain.push_back({ref::cookbook(type, rate, fc, butterworth)});
            if (type != 8)
                chain.push_back({ref::cookbook(type, rate, fc, butterworth)});
        }
        double worst = 0.0;
        for (size_t n = 0; n < noise.size(); ++n)
        {
            double y = noise[n];
            // Each section feeds the next, and its memory carries over from sample to sample, so
            // the chain is built anew for each band.
            for (auto& section : chain)
                y = section.process(y);
            worst = std::max(worst, std::abs(y - run.bandsLeft[static_cast<size_t>(k)][n]));
        }
        EXPECT_LT(worst, 2.0e-5) << "band " << k;
    }
}

TEST(BandSplitter, BandCountsAreClampedAndOneBandIsACopy)
{
    // Nine bands are asked for but the maximum is six. Only five frequencies are supplied, so
    // without the limit the bank would read past the end of the list.
    auto bank = makeBank(6, 9, fiveCrossovers);
    EXPECT_EQ(bank->numBands, 6);
    EXPECT_EQ(bank->numActiveCrossovers, 5);
    // Zero and negative counts both become one band with no crossover in use.
    for (const int count : {0, -5})
    {
        bank->setCrossoverFrequencies(count, fiveCrossovers.data(), true);
        EXPECT_EQ(bank->numBands, 1);
        EXPECT_EQ(bank->numActiveCrossovers, 0);
    }
    const auto noise = ref::whiteNoise(1000, 3);
    const auto run = runSplit(*bank, noise);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        // Exact equality: with a single band no filter may touch the samples, neither in the split
        // nor in the sum.
        ASSERT_EQ(run.bandsLeft[0][i], noise[i]);
        ASSERT_EQ(run.sumLeft[i], noise[i]);
    }
}

TEST(BandSplitter, PrepareLeavesEveryFilterA22kHzLowPassAndWetZeroIsTheDryAllPass)
{
    QXVMultiBandBank bank;
    bank.setMaxNumBands(6);
    bank.prepare(rate, block);
    const auto lowPass = ref::cookbook(0, rate, 22000.0, butterworth);
    for (auto* crossover : bank.crossovers)
    {
        // The high-passes and all-passes are in the list as well: until crossover frequencies are
        // set, each of these filters has 22 kHz as its target.
        std::vector<const QXVDSPBase<4>*> filters{&crossover->lowPass, &crossover->highPass,
                                                  &crossover->allPass, &crossover->dryAllPass};
        for (auto& extra : crossover->lowerBandAllPasses)
            filters.push_back(extra.get());
        EXPECT_EQ(crossover->lowPass.filterType, 0);
        EXPECT_EQ(crossover->allPass.filterType, 0);
        for (const auto* f : filters)
            EXPECT_FLOAT_EQ(f->parameters[0].getTargetValue(), 22000.0f);
        // The designs themselves, once a sample has passed.
        float l = 0.0f, r = 0.0f;
        // One silent sample makes the filter compute its coefficients; the response is read only
        // afterwards.
        crossover->allPass.processSample(l, r);
        std::complex<float> left, right;
        crossover->allPass.getComplexResponse(5000.0f, left, right);
        EXPECT_NEAR(std::abs(left), std::abs(lowPass.response(5000.0, rate)), 1.0e-6);
    }

    // From here on the filters take their real roles, and the low-pass state checked above is
    // gone.
    bank.setCrossoverFrequencies(6, fiveCrossovers.data(), true);
    MagnitudeInputs in;
    for (auto& g : in.gains)
        g = 0.3f; // whatever the bands do, wet 0 shows the aligned dry path
    for (const double f : logSpaced(20.0, 20000.0, 50))
    {
        float left = 0.0f, right = 0.0f;
        bank.getBandMagnitudes(left, right, in.responses.data(), 0.0f, static_cast<float>(f),
                               in.gains.data());
        // With wet at 0 only the dry all-passes remain, whose magnitude is 1, so the band gains of
        // 0.3 must not show.
        EXPECT_NEAR(left, 1.0f, 1.0e-5);
        EXPECT_NEAR(right, 1.0f, 1.0e-5);
    }
}

TEST(BandSplitter, UnusableCrossoverFrequenciesKeepTheDesignsFinite)
{
    // The list holds NaN, zero, a negative value, infinity and a frequency far above half the
    // sample rate, and it is not in rising order either.
    const std::vector<float> bad{std::nanf(""), 0.0f, 1.0e9f, -50.0f, std::numeric_limits<float>::infinity()};
    auto bank = makeBank(6, 6, bad);
    const auto noise = ref::whiteNoise(4096, 9);
    const auto run = runSplit(*bank, noise);
    for (const auto& band : run.bandsLeft)
        for (const float v : band)
            ASSERT_TRUE(std::isfinite(v));
    // The low-pass coefficients are checked too, since finite output for one stretch of noise
    // would not prove them finite.
    for (auto* crossover : bank->crossovers)
        for (const auto& design : crossover->lowPass.designs)
            for (const double c : {design.b0, design.b1, design.b2, design.a1, design.a2})
                ASSERT_TRUE(std::isfinite(c));
}

TEST(BandSplitter, MonoOrOverlongBuffersPassUnchanged)
{
    auto bank = makeBank(3, 3, {200.0f, 2000.0f});
    // One case has a single channel, the other is one sample longer than prepare allowed for.
    for (const auto& [channels, samples] : std::vector<std::pair<int, int>>{{1, 64}, {2, block + 1}})
    {
        juce::AudioBuffer<float> buffer(channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample(c, i, std::sin(0.01f * static_cast<float>(i + c)));
        // The copy has its own samples, so it keeps the original values while the bank works on
        // the buffer.
        juce::AudioBuffer<float> before(buffer);
        bank->splitIntoBands(buffer);
        // Summing after a split that was turned down must not write anything either, such as bands
        // left from the silent sample in makeBank.
        bank->sumBands();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ(buffer.getSample(c, i), before.getSample(c, i));
    }
}

TEST(BandSplitter, ViewsReadThePublishedCrossoversNotTheRunningFilters)
{
    // Four bands take the first three frequencies of the list, which is the count the view must
    // report.
    auto bank = makeBank(6, 4, fiveCrossovers);
    QXVBandSplitResponse view;
    // Nothing has been published yet, so the view has nothing to read and says so.
    EXPECT_FALSE(view.readPublished(*bank));

    const auto noise = ref::whiteNoise(block, 2);
    runSplit(*bank, noise);
    bank->publishResponses();
    ASSERT_TRUE(view.readPublished(*bank));
    EXPECT_EQ(view.numActiveCrossovers, 3);

    MagnitudeInputs in;
    // Uneven gains, a response turned by 90 degrees and a wet share of 0.7 make the two channels
    // differ and bring the mixing into the comparison. Equality is exact because the view must
    // reach the same result as the bank.
    in.gains[1] = 0.5f;
    in.responses[2] = {0.0f, 1.0f};
    for (const double f : logSpaced(30.0, 18000.0, 40))
    {
        float bankLeft = 0.0f, bankRight = 0.0f, viewLeft = 0.0f, viewRight = 0.0f;
        bank->getBandMagnitudes(bankLeft, bankRight, in.responses.data(), 0.7f, static_cast<float>(f),
                                in.gains.data());
        view.getBandMagnitudes(viewLeft, viewRight, in.responses.data(), 0.7f, static_cast<float>(f),
                               in.gains.data());
        EXPECT_EQ(bankLeft, viewLeft);
        EXPECT_EQ(bankRight, viewRight);
    }

    // A later change is seen only once published.
    bank->setCrossoverFrequencies(6, fiveCrossovers.data(), true);
    runSplit(*bank, noise);
    // The read succeeds again but returns the earlier set with 3 crossovers. A true result means
    // that a published set exists, not that it matches the bank's present state.
    ASSERT_TRUE(view.readPublished(*bank));
    EXPECT_EQ(view.numActiveCrossovers, 3);
    bank->publishResponses();
    ASSERT_TRUE(view.readPublished(*bank));
    EXPECT_EQ(view.numActiveCrossovers, 5);
}

TEST(BandSplitter, SplittingAndSummingAllocateNothing)
{
    auto bank = makeBank(6, 6, fiveCrossovers);
    juce::AudioBuffer<float> buffer(2, block);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    float left[block] = {}, right[block] = {};
    // The counter starts only after the bank and the buffer exist, as building them allocates.
    tessaly::test::ScopedAllocationCount count;
    for (int i = 0; i < 8; ++i)
    {
        // The frequencies are set again on each round, this time with false as the last argument,
        // so updating them while running is counted together with splitting, summing, the dry path
        // and publishing.
        bank->setCrossoverFrequencies(6, fiveCrossovers.data(), false);
        bank->splitIntoBands(buffer);
        bank->sumBands();
        bank->processDryPath(left, right, block);
        bank->publishResponses();
    }
    EXPECT_EQ(count.count(), 0u);
}
