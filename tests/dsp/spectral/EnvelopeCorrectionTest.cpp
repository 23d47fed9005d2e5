// The correction curve of the formant stage, checked against a curve computed
// here from the two envelopes and the limits: pass-through near a ratio of 1,
// bin 0, empty envelopes, the soft boost and cut limits blended across the
// frequency axis, the strength exponent, reuse of the gains, no allocation.

#include "dsp/spectral/QXVFormantEnvelope.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
// The stage at 48 kHz with a 2048-point FFT: 1025 bins.
struct Stage
{
    QXVFormantEnvelope envelope;

    Stage()
    {
        const int orders[1] = {11};
        envelope.prepare(48000.0, 1914, orders, 1);
        EXPECT_TRUE(envelope.selectConfiguration(1914, 11));
        EXPECT_EQ(envelope.getNumBins(), 1025);
        // Written straight into the stage, past its settings. Only its distance from 1 matters:
        // near 1 applyCorrection would leave the magnitudes alone, and expectedGain does not read
        // the ratio at all.
        envelope.shift = 1.5;
    }

    // Both vectors need one value per bin. Raising envelopeRenewed makes the next applyCorrection
    // compute gains; without it the gains of the call before are used again.
    void setEnvelopes(const std::vector<float>& wanted, const std::vector<float>& measured)
    {
        envelope.shiftedEnvelope = wanted;
        envelope.unshiftedEnvelope = measured;
        envelope.envelopeRenewed = true;
    }
};

// The soft limit written out in double precision.
double limited(double v, double knee, double ceiling)
{
    // A knee at or above the ceiling leaves no room for a curve, and the division below would be
    // by zero or a negative width, so the limit becomes a plain clamp.
    if (knee >= ceiling)
        return std::min(v, ceiling);
    // Above the knee the curve starts with slope 1 and approaches the ceiling without passing it.
    // With knee 2 and ceiling 4, an input of 10 gives 4 - 2 exp(-8 / 2) = 3.963.
    return v <= knee ? v : ceiling - (ceiling - knee) * std::exp(-(v - knee) / (ceiling - knee));
}

// The gain a bin should get, from the envelopes, the weight and the settings.
double expectedGain(double wanted, double measured, double weight, const QXVFormantEnvelope::Settings& s,
                    double makeup)
{
    // The small offset turns two empty envelopes into a ratio of exactly 1 and keeps the quotient
    // finite when only the measured one is 0.
    double raw = std::max((wanted + 1e-8) / (measured + 1e-8), 0.0);
    raw = std::pow(raw, s.shiftExponent);
    // The blend runs between linear gains, not decibels: 12 dB and 3 dB at weight 0.5 give (3.981
    // + 1.413) / 2 = 2.697, about 8.6 dB rather than 7.5.
    const auto lerp = [weight](double lowDb, double highDb)
    {
        return std::pow(10.0, lowDb / 20.0) +
               weight * (std::pow(10.0, highDb / 20.0) - std::pow(10.0, lowDb / 20.0));
    };
    double gain;
    if (raw > 1.0)
    {
        const double ceiling = lerp(s.lowBoostLimitDb, s.highBoostLimitDb);
        gain = limited(raw, s.kneeScale * ceiling, ceiling);
    }
    else
    {
        const double ceiling = lerp(s.lowCutLimitDb, s.highCutLimitDb);
        // A cut is limited through its reciprocal, so it mirrors a boost: with ceiling 4 and knee
        // 2, a raw 0.1 becomes 10, then 3.963, then a gain of 0.252.
        gain = 1.0 / limited(1.0 / raw, s.kneeScale * ceiling, ceiling);
    }
    // The makeup comes after the limits, so the final gain may exceed the ceiling by that factor.
    return gain * makeup;
}

// The argument of the logarithm runs from 1 at 20 Hz to 10 at 22,050 Hz. The weight climbs fastest
// at the bottom: bin 100, at 2,344 Hz, already has 0.29.
double weightOf(int bin)
{
    const double f = bin * 48000.0 / 2048.0;
    return f <= 20.0 ? 0.0 : f >= 22050.0 ? 1.0 : std::log10(1.0 + 9.0 * (f - 20.0) / 22030.0);
}
} // namespace

TEST(EnvelopeCorrection, ARatioOfOnePassesTheSpectrumAndKeepsThePendingGains)
{
    Stage stage;
    // A ratio of 4 in each bin would visibly change the spectrum if the pass-through failed.
    const std::vector<float> wanted(1025, 4.0f), measured(1025, 1.0f);
    stage.setEnvelopes(wanted, measured);
    stage.envelope.shift = 1.0 + 5.0e-7;
    std::vector<float> magnitudes(1025);
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = 0.001f * static_cast<float>(k);
    const auto before = magnitudes;
    stage.envelope.applyCorrection(magnitudes.data());
    EXPECT_EQ(magnitudes, before);
    // The flag has to survive the pass-through, so that a later call with a shifted ratio still
    // builds its gains from these envelopes.
    EXPECT_TRUE(stage.envelope.envelopeRenewed);
    EXPECT_EQ(stage.envelope.getCorrectionRebuilds(), 0);
}

TEST(EnvelopeCorrection, TheWeightsRunFromZeroAtTwentyHertzToOneAtTheTop)
{
    Stage stage;
    const auto& w = stage.envelope.frequencyWeight;
    EXPECT_EQ(w[0], 0.0f) << "0 Hz";
    // Bins 940 and 941 lie at 22,031 and 22,055 Hz, on either side of the point where the weight
    // reaches 1.
    for (const int k : {1, 100, 500, 940, 941, 1024})
        EXPECT_NEAR(w[static_cast<size_t>(k)], weightOf(k), 1e-6) << k;
    EXPECT_EQ(w[941], 1.0f) << "22,054 Hz";
}

TEST(EnvelopeCorrection, TheGainsFollowTheLimitsComputedFromTheEnvelopes)
{
    struct Case
    {
        const char* name;
        float lowCut, highCut, lowBoost, highBoost, knee, strength;
        double makeup;
    };
    const float x4 = 20.0f * std::log10(4.0f);
    // Equal low and high limits cancel the weight out of the ceiling, so the third case is the one
    // that exercises the blend across frequency.
    const Case cases[] = {
        {"boost and cut x4, knee 0.5", x4, x4, x4, x4, 0.5f, 1.0f, 1.0},
        {"defaults with makeup", 24.08f, 24.08f, 24.08f, 24.08f, 0.75f, 1.0f, 1.5},
        {"blended limits, strength 0.5", 6.0f, 18.0f, 12.0f, 3.0f, 0.6f, 0.5f, 0.8},
        {"knee above the ceiling", x4, x4, x4, x4, 1.5f, 1.0f, 1.0},
    };
    juce::Random random(72);
    for (const auto& c : cases)
    {
        Stage stage;
        auto& s = stage.envelope.settings;
        s.lowCutLimitDb = c.lowCut;
        s.highCutLimitDb = c.highCut;
        s.lowBoostLimitDb = c.lowBoost;
        s.highBoostLimitDb = c.highBoost;
        s.kneeScale = c.knee;
        s.shiftExponent = c.strength;
        stage.envelope.levelGain = c.makeup;
        // 98 rounds of random envelopes (10^5 bins), spanning -40 to +40 dB of ratio.
        for (int round = 0; round < 98; ++round)
        {
            std::vector<float> wanted(1025), measured(1025);
            for (size_t k = 0; k < wanted.size(); ++k)
            {
                // The exponent runs from -2 to 2, so each envelope lies between 0.01 and 100 and
                // their quotient can reach 10^4 either way, far into both limits.
                wanted[k] = std::pow(10.0f, random.nextFloat() * 4.0f - 2.0f);
                measured[k] = std::pow(10.0f, random.nextFloat() * 4.0f - 2.0f);
            }
            if (round == 0)
            {
                wanted[5] = measured[5] = 0.0f; // both empty
                wanted[6] = 10.0f, measured[6] = 1.0f;
                wanted[7] = 1.0f, measured[7] = 10.0f;
            }
            stage.setEnvelopes(wanted, measured);
            // Magnitudes of 1 come back as the gains themselves; bin 0 gets another value to show
            // that it is not multiplied.
            std::vector<float> magnitudes(1025, 1.0f);
            magnitudes[0] = 0.37f;
            stage.envelope.applyCorrection(magnitudes.data());
            ASSERT_EQ(magnitudes[0], 0.37f) << c.name;
            for (int k = 1; k < 1025; ++k)
            {
                const auto i = static_cast<size_t>(k);
                const double w = weightOf(k);
                const double target = expectedGain(wanted[i], measured[i], w, s, c.makeup);
                // The tolerance is absolute for targets up to 1 and relative above, to suit gains
                // held in float.
                ASSERT_NEAR(magnitudes[i], target, 2e-5 * std::max(1.0, target)) << c.name << " bin " << k;
                // These bounds leave out the knee, so they hold the result to the ceilings even if
                // the curve in limited() were wrong.
                const double boostCeiling =
                    std::pow(10.0, c.lowBoost / 20.0) +
                    w * (std::pow(10.0, c.highBoost / 20.0) - std::pow(10.0, c.lowBoost / 20.0));
                const double cutCeiling =
                    std::pow(10.0, c.lowCut / 20.0) +
                    w * (std::pow(10.0, c.highCut / 20.0) - std::pow(10.0, c.lowCut / 20.0));
                ASSERT_LE(magnitudes[i], boostCeiling * c.makeup * (1.0 + 1e-5)) << c.name << " bin " << k;
                ASSERT_GE(magnitudes[i], c.makeup / cutCeiling * (1.0 - 1e-5)) << c.name << " bin " << k;
            }
            if (round == 0)
            {
                EXPECT_NEAR(magnitudes[5], c.makeup, 1e-6) << c.name << ": both envelopes 0";
                if (c.knee == 0.5f)
                {
                    EXPECT_NEAR(magnitudes[6], 4.0 - 2.0 * std::exp(-4.0), 1e-4) << "a raw boost of 10";
                    EXPECT_NEAR(magnitudes[7], 1.0 / (4.0 - 2.0 * std::exp(-4.0)), 1e-5) << "a raw cut of 10";
                }
                if (c.knee == 1.5f)
                {
                    EXPECT_NEAR(magnitudes[6], 4.0, 1e-5) << "hard clamp";
                    EXPECT_NEAR(magnitudes[7], 0.25, 1e-6) << "hard clamp";
                }
            }
        }
        // One renewal per round gives one rebuild per round.
        EXPECT_EQ(stage.envelope.getCorrectionRebuilds(), 98) << c.name;
    }
}

TEST(EnvelopeCorrection, ASecondCallReusesTheGainsAndNothingIsAllocated)
{
    Stage stage;
    std::vector<float> wanted(1025), measured(1025, 1.0f);
    for (size_t k = 0; k < wanted.size(); ++k)
        wanted[k] = 0.5f + 0.01f * static_cast<float>(k % 100);
    stage.setEnvelopes(wanted, measured);
    std::vector<float> first(1025, 1.0f), second(1025, 1.0f);
    // Counting starts once the vectors exist, so it covers the two corrections and not the test's
    // own setup.
    const tessaly::test::ScopedAllocationCount allocations;
    stage.envelope.applyCorrection(first.data());
    // The envelopes change without the flag: the old gains still apply.
    stage.envelope.shiftedEnvelope[10] = 100.0f;
    stage.envelope.applyCorrection(second.data());
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_EQ(stage.envelope.getCorrectionRebuilds(), 1);
    // A rebuild in the second call would have turned the cut at bin 10, a ratio of 0.6, into a
    // strong boost.
    EXPECT_EQ(first, second);
    EXPECT_FALSE(stage.envelope.envelopeRenewed);
}
