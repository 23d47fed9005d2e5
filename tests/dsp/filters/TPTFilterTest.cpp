// The state-variable filters against the analog prototype through the
// bilinear transform, the phaser loop and the sixth-order low-pass chain.

#include "FilterReference.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ref = tessaly::test::reference;

namespace
{
// At this Q the low-pass gain at the cutoff is |1 / (jk)| = 1 / k = 0.7071 with k = 1 / Q, which
// is the -3.0103 dB expected further down.
constexpr float butterworth = 0.70710677f;
constexpr float rate = 48000.0f;

// The analog state-variable outputs at S = j tan(pi f / fs) / g.
struct AnalogSVF
{
    std::complex<double> lp, bp, hp, notch, ap;
};

// Takes g and k rather than a cutoff and a Q, so that a test can pass the values a filter really
// designed. At S = j, where tan(pi f / fs) equals g, d is jk: the notch is 0 and the all-pass is
// -1.
AnalogSVF analogReference(double g, double k, double frequency, double sampleRate)
{
    const std::complex<double> s(0.0, std::tan(ref::pi * frequency / sampleRate) / g);
    const auto d = s * s + k * s + 1.0;
    // On the imaginary axis s * s + 1 is real and k * s is imaginary, so the all-pass numerator is
    // the conjugate of d and its magnitude is 1 at any frequency.
    return {1.0 / d, s / d, s * s / d, (s * s + 1.0) / d, (s * s - k * s + 1.0) / d};
}

std::unique_ptr<QXVMonoTPTFilter> preparedTPT(int type, float cutoff, float q)
{
    auto filter = std::make_unique<QXVMonoTPTFilter>();
    filter->prepare(rate, 256.0f);
    filter->setParameters(type, cutoff, q, true);
    // One silent sample runs the new settings through the processing path before a caller reads
    // design or asks for a response.
    filter->processSample(0.0f);
    return filter;
}

// A phaser with every stage an all-pass at one cutoff, no feedback.
std::unique_ptr<QXVPhaserFilter> preparedPhaser(int stages, bool wetOnly, float gain, float cutoff = 1000.0f)
{
    auto phaser = std::make_unique<QXVPhaserFilter>();
    phaser->prepare(rate, 256.0f);
    // Both sides get settings for all maxStages stages, not just the first numStages, so a test
    // can later change an idle stage and know that nothing else differs.
    for (int i = 0; i < QXVPhaserFilter::maxStages; ++i)
    {
        phaser->leftStages[static_cast<size_t>(i)].setParameters(8, cutoff, butterworth, true);
        phaser->rightStages[static_cast<size_t>(i)].setParameters(8, cutoff, butterworth, true);
    }
    phaser->numStages = static_cast<std::uint64_t>(stages);
    phaser->wetOnly = wetOnly;
    phaser->outputGain = gain;
    float l = 0.0f, r = 0.0f;
    phaser->processSample(l, r);
    return phaser;
}

// Multiplies the responses of the stages in use. It reads the g and k of each stage's own design,
// so a small error in the design does not count as an error in the phaser's response. The left
// stages stand for both sides, which preparedPhaser sets alike.
std::complex<double> allPassChain(const QXVPhaserFilter& phaser, double frequency)
{
    std::complex<double> chain = 1.0;
    for (std::uint64_t i = 0; i < phaser.numStages; ++i)
    {
        const auto& design = phaser.leftStages[i].design;
        chain *= analogReference(design.g, design.k, frequency, rate).ap;
    }
    return chain;
}
} // namespace

TEST(MonoTPTFilter, AllPassKeepsEveryAmplitude)
{
    auto filter = preparedTPT(8, 1000.0f, butterworth);
    for (const float f : {20.0f, 100.0f, 1000.0f, 5000.0f, 15000.0f, 0.45f * rate})
    {
        // Without the reset the tail of the previous frequency would leak into this measurement.
        filter->reset();
        const auto answer =
            ref::measureSine([&](float x) { return filter->processSample(x); }, f, rate, 9600, 48000);
        EXPECT_NEAR(answer.gain, 1.0, 1.0e-4) << f;
    }
}

TEST(MonoTPTFilter, LowPassIsThreeDecibelsDownAtItsCutoff)
{
    auto filter = preparedTPT(0, 1000.0f, butterworth);
    const auto answer =
        ref::measureSine([&](float x) { return filter->processSample(x); }, 1000.0, rate, 9600, 48000);
    EXPECT_NEAR(ref::decibels(answer.gain), -3.0103, 0.01);
}

TEST(MonoTPTFilter, CutoffsAreHeldBetween5HzAnd0_4999OfTheRate)
{
    // Each pair is the cutoff asked for and the one that must be designed. Half the rate is 24000
    // Hz, where the tangent has its pole; the limit puts it at 23995.2 Hz, where the tangent is
    // about 3183. A cutoff of 0 would give a tangent of 0.
    const std::pair<float, float> cases[] = {{2.0f, 5.0f}, {0.5f * rate, 0.4999f * rate}, {0.0f, 5.0f}};
    for (const auto& [asked, designed] : cases)
    {
        const auto got = preparedTPT(0, asked, butterworth);
        const auto want = preparedTPT(0, designed, butterworth);
        // Exact equality holds because both requests must end at the same float cutoff before the
        // design. The check against std::tan below is relative, 4.0e-4, which leaves room for an
        // approximated tangent.
        EXPECT_EQ(got->design.g, want->design.g) << asked;
        EXPECT_EQ(got->design.h, want->design.h) << asked;
        EXPECT_NEAR(got->design.g, std::tan(ref::pi * designed / rate),
                    4.0e-4 * std::tan(ref::pi * designed / rate));
    }
}

TEST(MonoTPTFilter, ComplexResponsesOfAllFiveOutputsMatchTheAnalogPrototype)
{
    for (const float q : {0.3f, butterworth, 6.0f})
    {
        auto filter = preparedTPT(0, 1500.0f, q);
        const auto& d = filter->design;
        // A factor of 1.2 spaces the points evenly in pitch: 39 frequencies from 20 Hz to just
        // over 20 kHz.
        for (float f = 20.0f; f < 0.49f * rate; f *= 1.2f)
        {
            const auto got = filter->getComplexResponse(f, rate);
            const auto want = analogReference(d.g, d.k, f, rate);
            const std::pair<std::complex<float>, std::complex<double>> outputs[] = {{got.lowPass, want.lp},
                                                                                    {got.bandPass, want.bp},
                                                                                    {got.highPass, want.hp},
                                                                                    {got.notch, want.notch},
                                                                                    {got.allPass, want.ap}};
            // The bound grows with outputs above 1 and is absolute below. At Q 6 the band-pass
            // peaks at 6 and may be off by 6.0e-5, while near the null of the notch a relative
            // bound could not be met.
            for (const auto& [g, w] : outputs)
                ASSERT_LE(std::abs(std::complex<double>(g) - w), 1.0e-5 * std::max(1.0, std::abs(w)))
                    << f << " Q " << q;
        }
    }
}

TEST(MonoTPTFilter, MeasuredOutputsFollowTheirResponses)
{
    for (const int type : {0, 1, 2, 3, 8})
    {
        auto filter = preparedTPT(type, 2000.0f, 2.0f);
        for (const float f : {300.0f, 2000.0f, 9000.0f})
        {
            // The notch has zero gain at its own cutoff, so neither decibels nor a phase mean
            // anything there.
            if (type == 3 && f == 2000.0f)
                continue;
            filter->reset();
            const auto answer =
                ref::measureSine([&](float x) { return filter->processSample(x); }, f, rate, 9600, 24000);
            const auto h = filter->getComplexResponse(f, rate).select(type);
            EXPECT_NEAR(ref::decibels(answer.gain), ref::decibels(std::abs(h)), 0.01) << type << " at " << f;
            EXPECT_NEAR(ref::phaseDifference(answer.phase, std::arg(h)) * 180.0 / ref::pi, 0.0, 0.1) << type;
        }
    }
}

TEST(MonoTPTFilter, BadValuesAreIgnoredOrClampedAndResetClearsNonFiniteState)
{
    auto filter = preparedTPT(1, 1000.0f, 2.0f);
    // Values that are not finite are dropped and leave both targets as they were. The Q of 0 set
    // next is finite, so it is clamped instead, and k becomes 1 / minimumQ rather than infinite.
    filter->setParameters(1, std::nanf(""), INFINITY, true);
    EXPECT_EQ(filter->parameters[0].getTargetValue(), 1000.0f);
    EXPECT_EQ(filter->parameters[1].getTargetValue(), 2.0f);
    filter->setParameters(1, 1000.0f, 0.0f, true);
    filter->processSample(0.0f);
    EXPECT_EQ(filter->design.k, 1.0f / QXVTPTCoefficients::minimumQ);
    EXPECT_TRUE(std::isfinite(filter->design.h));

    // A NaN that enters a recursive filter stays in its state, so good input alone would not bring
    // the output back; only the reset before the noise does.
    filter->processSample(std::nanf(""));
    filter->reset();
    for (const float x : ref::whiteNoise(100, 2))
        ASSERT_TRUE(std::isfinite(filter->processSample(x)));
}

TEST(PhaserFilter, MixedChainHasOneNotchPerStage)
{
    // Each second-order all-pass turns the phase by 360 degrees over the whole range, and the mix
    // with the dry signal cancels at odd multiples of 180. Two stages turn 720 degrees and pass
    // 180 and 540: two notches.
    for (const int stages : {2, 4, 6, 8})
    {
        const auto phaser = preparedPhaser(stages, false, 1.0f);
        constexpr int points = 10000;
        const double low = 20.0, high = 0.45 * rate;
        std::vector<double> levels(points);
        for (int i = 0; i < points; ++i)
        {
            const double f = low * std::pow(high / low, static_cast<double>(i) / (points - 1));
            std::complex<float> l, r;
            phaser->getMagnitudeResponse(static_cast<float>(f), l, r);
            levels[static_cast<size_t>(i)] = ref::decibels(std::abs(l));
        }
        int notches = 0;
        // The strict test on the left and the loose one on the right count a flat bottom once: in
        // -40, -60, -60, -40 only the first -60 passes. The -20 dB limit keeps out ripples that
        // are not notches.
        for (size_t i = 1; i + 1 < levels.size(); ++i)
            if (levels[i] < levels[i - 1] && levels[i] <= levels[i + 1] && levels[i] < -20.0)
                ++notches;
        EXPECT_EQ(notches, stages);
    }
}

TEST(PhaserFilter, WithoutFeedbackTheResponseIsTheChainOrItsHalfDryMix)
{
    for (const bool wetOnly : {true, false})
        for (const float gain : {1.0f, -1.0f})
        {
            const auto phaser = preparedPhaser(4, wetOnly, gain, 700.0f);
            for (const float f : {50.0f, 700.0f, 3000.0f, 15000.0f})
            {
                std::complex<float> l, r;
                phaser->getMagnitudeResponse(f, l, r);
                // The gain applies to the chain before the dry signal is added. At 700 Hz four
                // stages give (-1)^4 = 1, so the mix is 1 with gain 1 and 0 with gain -1.
                const auto p = static_cast<double>(gain) * allPassChain(*phaser, f);
                const auto want = wetOnly ? p : (1.0 + p) / 2.0;
                EXPECT_NEAR(std::abs(std::complex<double>(l) - want), 0.0, 1.0e-5) << f;
                EXPECT_NEAR(std::abs(std::complex<double>(r) - want), 0.0, 1.0e-5) << f;
            }
        }
}

TEST(PhaserFilter, MeasuredFeedbackLoopMatchesTheResponse)
{
    for (const bool wetOnly : {true, false})
    {
        auto phaser = preparedPhaser(6, wetOnly, -1.0f, 900.0f);
        // The feedback is set in the target field and as both value and target of the parameter,
        // so no ramp is left to run during the measurement.
        phaser->feedbackTarget = 0.5f;
        phaser->parameters[0].setValueAndTarget(0.5f);
        const auto highPass = ref::cookbook(10, rate, 5.0, 0.7);
        for (const float f : {60.0f, 400.0f, 900.0f, 2500.0f, 11000.0f})
        {
            phaser->reset();
            const auto answer = ref::measureSine(
                [&](float x)
                {
                    float l = x, r = x;
                    phaser->processSample(l, r);
                    return l;
                },
                f, rate, 24000, 48000);
            std::complex<float> l, r;
            phaser->getMagnitudeResponse(f, l, r);
            // The processed signal carries a 5 Hz high-pass that getMagnitudeResponse leaves out,
            // so its gain is divided out before the two are compared.
            EXPECT_NEAR(ref::decibels(answer.gain / std::abs(highPass.response(f, rate))),
                        ref::decibels(std::abs(l)), 0.05)
                << (wetOnly ? "wet only at " : "mixed at ") << f;
        }
    }
}

TEST(PhaserFilter, AChangeInAnIdleStageCountsAsAChangeAndPublishingClearsIt)
{
    auto phaser = preparedPhaser(2, false, 1.0f);
    phaser->publishResponse();
    EXPECT_FALSE(phaser->hasResponseChanged());
    const auto published = phaser->getResponseSnapshot().getPublicationNumber();

    // Stage 7 on the right is idle, as only two stages are in use, yet its new cutoff must raise
    // the flag. Further down settingsChanged alone must do so too, with no coefficient touched.
    phaser->rightStages[7].setParameters(8, 3000.0f, butterworth, true);
    EXPECT_TRUE(phaser->hasResponseChanged());
    phaser->publishResponse();
    EXPECT_FALSE(phaser->hasResponseChanged());
    phaser->settingsChanged = true;
    EXPECT_TRUE(phaser->hasResponseChanged());
    phaser->publishResponse();
    // The number was read after the first publication, so just the two later ones count.
    EXPECT_EQ(phaser->getResponseSnapshot().getPublicationNumber(), published + 2);

    QXVPhaserResponse view;
    ASSERT_GT(phaser->getResponseSnapshot().read(view), 0u);
    std::complex<float> fromView, fromViewRight, direct, directRight;
    view.getMagnitudeResponse(1234.0f, fromView, fromViewRight);
    phaser->getMagnitudeResponse(1234.0f, direct, directRight);
    EXPECT_EQ(fromView, direct);
}

TEST(PhaserFilter, ProcessingAllocatesNothingAndResetClearsNonFiniteState)
{
    auto phaser = preparedPhaser(8, false, 1.0f);
    phaser->parameters[0].setTargetValue(0.7f);
    for (auto& stage : phaser->leftStages)
        stage.setParameters(8, 2000.0f, 1.0f, false);
    // The NaN goes in with the first sample, and since l and r are passed by reference each output
    // becomes the next input. The new feedback target and stage settings are still pending, so the
    // counted loop also covers taking them up.
    float l = std::nanf(""), r = 0.0f;
    {
        tessaly::test::ScopedAllocationCount allocations;
        for (int i = 0; i < 1000; ++i)
            phaser->processSample(l, r);
        EXPECT_EQ(allocations.count(), 0u);
    }
    phaser->reset();
    for (const float x : ref::whiteNoise(200, 9))
    {
        l = x, r = x;
        phaser->processSample(l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
    }
}

TEST(TPTLowpassFilter, ThreeInSeriesMakeASixthOrderButterworth)
{
    const float cutoff = 10000.0f;
    std::array<QXVTPTLowpassFilter, 3> chain;
    // These are 1 / (2 cos(pi / 12)), 1 / (2 cos(3 pi / 12)) and 1 / (2 cos(5 pi / 12)), the Qs of
    // the three pole pairs of a sixth-order Butterworth.
    const float qs[] = {0.5176381f, 0.70710677f, 1.9318523f};
    for (size_t i = 0; i < chain.size(); ++i)
    {
        chain[i].prepare(rate, 256.0f);
        chain[i].setParameters(cutoff, qs[i]);
    }
    for (const float f : {200.0f, 1000.0f, 5000.0f, 9000.0f, 10000.0f, 12000.0f, 15000.0f, 0.4f * rate})
    {
        for (auto& stage : chain)
            stage.reset();
        const auto answer = ref::measureSine(
            [&](float x)
            {
                for (auto& stage : chain)
                    stage.processSample(x);
                return x;
            },
            f, rate, 4800, 48000);
        // The bilinear transform warps frequency, so the ratio is one of tangents. At the cutoff
        // it is 1, giving -3.01 dB; at 19200 Hz it is about 4.01, giving about -72.4 dB.
        const double ratio = std::tan(ref::pi * f / rate) / std::tan(ref::pi * cutoff / rate);
        const double want = 1.0 / std::sqrt(1.0 + std::pow(ratio, 12.0));
        EXPECT_NEAR(ref::decibels(answer.gain), ref::decibels(want), 0.05) << f;
    }
}

TEST(TPTLowpassFilter, SettingsActAtOnceAndMarkTheDesignOnlyWhenTheyChange)
{
    QXVTPTLowpassFilter filter;
    filter.prepare(rate, 256.0f);
    float x = 0.0f;
    filter.setParameters(3000.0f, 0.9f);
    filter.processSample(x);
    EXPECT_FALSE(filter.coefficientsDirty);
    // Repeating the same values must not cost a new design; only the changed Q below marks one.
    filter.setParameters(3000.0f, 0.9f);
    EXPECT_FALSE(filter.coefficientsDirty);
    filter.setParameters(3000.0f, 1.1f);
    EXPECT_TRUE(filter.coefficientsDirty);
    filter.processSample(x);
    // One sample after the call k already has its final value, so these settings are not smoothed.
    // Both designs must also match byte for byte.
    EXPECT_EQ(filter.designs[0].k, 1.0f / 1.1f);
    EXPECT_EQ(std::memcmp(&filter.designs[0], &filter.designs[1], sizeof(QXVTPTCoefficients)), 0);
    // A request forces a new design although no setting changed: the next sample raises
    // responseChanged and sets the request back to 0.
    filter.recomputeRequest = 1;
    filter.responseChanged = false;
    filter.processSample(x);
    EXPECT_TRUE(filter.responseChanged);
    EXPECT_EQ(filter.recomputeRequest, 0);
}

TEST(VariableBandpass, RunsBothFiltersInTurn)
{
    QXVVariableBandpass bandpass;
    bandpass.prepare(rate, 256.0f);
    bandpass.first.setParameters(2, 500.0f, butterworth, 0.0f, 0.0f, true);
    bandpass.second.setParameters(0, 4000.0f, butterworth, 0.0f, 0.0f, true);
    const auto measure = [&](float f)
    {
        bandpass.reset();
        return ref::measureSine(
                   [&](float x)
                   {
                       float l = x, r = x;
                       bandpass.processSample(l, r);
                       return r;
                   },
                   f, rate, 4800, 24000)
            .gain;
    };
    // At 50 Hz the 500 Hz high-pass alone gives about 0.01, and at 1400 Hz, near the middle of the
    // band, both filters together give about 0.985. The two points would not both pass if either
    // filter were left out of the first or muted the second.
    const double want = std::abs(ref::cookbook(2, rate, 500.0, butterworth).response(50.0, rate) *
                                 ref::cookbook(0, rate, 4000.0, butterworth).response(50.0, rate));
    EXPECT_NEAR(measure(50.0f), want, 1.0e-4);
    EXPECT_NEAR(measure(1400.0f), 1.0, 0.05);
}
