// The IIR designs against the cookbook, the filter's parameter handling,
// its responses measured with sines, the cascade's crossover and the
// published response that views read.

#include "FilterReference.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace ref = tessaly::test::reference;
using Filter = QXVMultiFilter<0, QXVIIRFilter>;
using Cascade = QXVMultiFilter<1, QXVIIRFilter>;

namespace
{
constexpr float butterworth = 0.70710677f;

// Within `tolerance` of each coefficient's magnitude, or of 1 for the small ones when `floorAtOne`.
void expectCoefficientsNear(const QXVIIRCoefficients& got, const ref::Biquad& want, double tolerance,
                            const std::string& where, bool floorAtOne = false)
{
    // Sets how small a coefficient still counts relatively. With a tolerance of 1e-6 and an
    // expected 0.001, the allowed error is 1e-9, or 1e-6 with the floor at one. Without that floor
    // an expected zero has to be met practically exactly.
    const double floor = floorAtOne ? 1.0 : 1.0e-300;
    const std::pair<double, double> pairs[] = {
        {got.b0, want.b0}, {got.b1, want.b1}, {got.b2, want.b2}, {got.a1, want.a1}, {got.a2, want.a2}};
    for (const auto& [g, w] : pairs)
        ASSERT_LE(std::abs(g - w), tolerance * std::max(std::abs(w), floor)) << where;
}

std::string describe(int type, double rate, double cutoff, double q, double gain = 1.0)
{
    return "type " + std::to_string(type) + " rate " + std::to_string(rate) + " cutoff " +
           std::to_string(cutoff) + " Q " + std::to_string(q) + " gain " + std::to_string(gain);
}

std::unique_ptr<Filter> preparedFilter(float rate = 48000.0f)
{
    auto filter = std::make_unique<Filter>();
    filter->prepare(rate, 512.0f);
    return filter;
}

// Reads the left channel only. The filter is const here, so the caller has to bring the designs up
// to date first, as the response test does with updateCoefficients(true).
float magnitudeLeft(const Filter& filter, float frequency)
{
    std::complex<float> left, right;
    filter.getComplexResponse(frequency, left, right);
    return std::abs(left);
}
} // namespace

TEST(IIRDesign, UnityGainTypesMatchTheCookbook)
{
    // The sweep goes up to 0.4975 of the rate, which is also where the filter limits its cutoff:
    // 21939.75 Hz at 44100 Hz.
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const int type : {0, 1, 2, 3, 7, 8, 9, 10, 11})
            for (const double cutoff :
                 {2.5, 20.0, 440.0, 1000.0, 6000.0, 0.3 * rate, 0.45 * rate, 0.4975 * rate})
                for (const double q : {0.1, 0.5, 0.70710677, 2.0, 20.0})
                {
                    QXVIIRCoefficients c;
                    c.design(type, rate, cutoff, q, 1.0);
                    // Types 9 to 11 are first order and the rest of this list second order. The
                    // filter clears its states when this number changes, so it matters beyond the
                    // coefficients.
                    EXPECT_EQ(c.order, type >= 9 ? 1u : 2u);
                    expectCoefficientsNear(c, ref::cookbook(type, rate, cutoff, q), 1.0e-6,
                                           describe(type, rate, cutoff, q));
                }
}

TEST(IIRDesign, PeakAndShelvesMatchTheCookbookFinelyLowAndCloselyUpToTheClamp)
{
    for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
        for (const int type : {4, 5, 6})
            for (const double decibels : {-30.0, -6.0, 0.0, 3.0, 24.0})
                for (const double q : {0.1, 0.70710677, 5.0})
                    for (const double cutoff :
                         {2.5, 100.0, 1000.0, 0.1 * rate, 0.2 * rate, 0.35 * rate, 0.4975 * rate})
                    {
                        // The design takes an amplitude, not decibels: 24 dB becomes 15.85 and -30
                        // dB becomes 0.0316.
                        const double gain = std::pow(10.0, decibels / 20.0);
                        QXVIIRCoefficients c;
                        c.design(type, rate, cutoff, q, gain);
                        // Up to a fifth of the rate, 9600 Hz at 48 kHz, the design has to agree to
                        // 1e-8; above that 5e-4 is accepted. Code that relies on the finer match
                        // must stay below this limit.
                        const double tolerance = cutoff <= 0.2 * rate ? 1.0e-8 : 5.0e-4;
                        expectCoefficientsNear(c, ref::cookbook(type, rate, std::max(2.0, cutoff), q, gain),
                                               tolerance, describe(type, rate, cutoff, q, gain), true);
                    }
}

TEST(IIRDesign, TypesOutsideTheTableAndUnusableArgumentsLeaveTheRecord)
{
    for (const int type : {-1, 12, 100})
    {
        // An untouched record has order 0 and b0 = 1, which passes the signal unchanged; that is
        // why its response has a magnitude of exactly 1.
        QXVIIRCoefficients c;
        c.design(type, 48000.0, 1000.0, 0.7, 1.0);
        EXPECT_EQ(c.order, 0u);
        EXPECT_EQ(c.b0, 1.0);
        EXPECT_EQ(std::abs(c.getResponse(1234.0, 48000.0)), 1.0);
    }
    QXVIIRCoefficients c;
    // One record takes all the unusable calls in turn: a zero rate, a cutoff that is not a number,
    // then three Qs that are not finite. A single accepted call would change the order checked at
    // the end.
    c.design(0, 0.0, 1000.0, 0.7, 1.0);
    c.design(0, 48000.0, std::nan(""), 0.7, 1.0);
    for (const double q : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        c.design(0, 48000.0, 1000.0, q, 1.0);
    EXPECT_EQ(c.order, 0u);
}

// Every positive Q is designed as given, however small: the pass types'
// gain at the cutoff is Q itself, so -36, -48 and -72 dB sound as set.
TEST(IIRDesign, SmallQsAreDesignedAsGiven)
{
    // As amplitudes the three decibel values are about 0.0158, 0.00398 and 0.000251. They lie far
    // below the smallest Q of 0.1 in the tests above.
    const double qs[] = {0.02, std::pow(10.0, -36.0 / 20.0), std::pow(10.0, -48.0 / 20.0),
                         std::pow(10.0, -72.0 / 20.0), 1.0e-4};
    for (const double rate : {44100.0, 96000.0, 192000.0})
        for (const double q : qs)
        {
            for (const int type : {0, 1, 2, 3, 7, 8})
                for (const double cutoff : {20.0, 1000.0, 0.45 * rate})
                {
                    QXVIIRCoefficients c;
                    c.design(type, rate, cutoff, q, 1.0);
                    expectCoefficientsNear(c, ref::cookbook(type, rate, cutoff, q), 1.0e-6,
                                           describe(type, rate, cutoff, q));
                }
            for (const int type : {4, 5, 6})
                for (const double decibels : {-12.0, 12.0})
                {
                    const double gain = std::pow(10.0, decibels / 20.0);
                    QXVIIRCoefficients c;
                    c.design(type, rate, 1000.0, q, gain);
                    expectCoefficientsNear(c, ref::cookbook(type, rate, 1000.0, q, gain), 1.0e-8,
                                           describe(type, rate, 1000.0, q, gain), true);
                }
        }

    // Measured with sines through the running filter (96 kHz, the EQ's rate).
    struct Case
    {
        int type;
        double decibels; // the Q in dB, and the gain at the cutoff
    };
    for (const Case k :
         {Case{0, -36.0}, Case{0, -48.0}, Case{0, -72.0}, Case{2, -36.0}, Case{2, -72.0}, Case{1, -48.0}})
    {
        const float rate = 96000.0f;
        auto filter = preparedFilter(rate);
        // For these three types the gain at the cutoff equals the Q, so the decibel value of each
        // case serves both as the setting and as the expected level.
        filter->setParameters(k.type, 1000.0f, static_cast<float>(std::pow(10.0, k.decibels / 20.0)), 0.0f,
                              0.0f, true);
        // The slowest pole's time constant is about 1 / (2 Q tan(pi fc / fs)) samples: settle ten of them.
        const auto answer = ref::measureSine(
            [&](float x)
            {
                float l = x, r = x;
                filter->processSample(l, r);
                return l;
            },
            1000.0, rate, 600000, 96000);
        // At -72 dB the time constant is about 60800 samples, so the 600000 settling samples cover
        // nearly ten of them. A shorter wait would measure the transient. The 96000 measured
        // samples hold 1000 whole periods of the sine.
        EXPECT_NEAR(ref::decibels(answer.gain), k.decibels, 0.1) << "type " << k.type;
    }
}

// Q of zero or below is designed as the limit of a vanishing Q: the pass
// and notch types fall silent, the unity band-pass and the all-pass keep 0 dB.
// Very small Qs stay finite and bounded at the extremes of cutoff and rate,
// and die away.
TEST(IIRDesign, TinyZeroAndNegativeQsStayFiniteAndBounded)
{
    for (const double q : {0.0, -0.5})
        for (const int type : {0, 1, 2, 3, 7, 8})
        {
            QXVIIRCoefficients c;
            c.design(type, 48000.0, 1000.0, q, 1.0);
            const double atCutoff = ref::decibels(std::abs(c.getResponse(1000.0, 48000.0)));
            if (type == 7 || type == 8)
                EXPECT_NEAR(atCutoff, 0.0, 1.0e-6) << type;
            else
                EXPECT_LT(atCutoff, -100.0) << type;
        }

    const auto noise = ref::whiteNoise(24000, 11);
    for (const float rate : {8000.0f, 44100.0f, 192000.0f, 768000.0f})
        for (const int type : {0, 1, 2, 3, 4, 5, 6, 7, 8})
            for (const float cutoff : {2.5f, 20.0f, 0.25f * rate, 0.4975f * rate})
                for (const float q : {1.0e-4f, 1.0e-6f, 1.0e-9f, 0.0f, -0.5f})
                    for (const float decibels : {0.0f, 24.0f})
                    {
                        // The gain matters to types 4 to 6 only, so the 24 dB run of the others
                        // would repeat the 0 dB run.
                        if (decibels != 0.0f && type != 4 && type != 5 && type != 6)
                            continue;
                        const std::string where = describe(type, rate, cutoff, q, decibels);
                        auto filter = preparedFilter(rate);
                        filter->setParameters(type, cutoff, q, 0.0f, decibels, true);
                        // The limit grows with the boost: 4 at 0 dB, and 4 * 15.85 = 63.4 at 24
                        // dB. Cuts would not lower it below 4.
                        const float bound = 4.0f * std::max(1.0f, std::pow(10.0f, decibels / 20.0f));
                        float peak = 0.0f, tail = 0.0f;
                        // Runs 24000 samples of noise and then as many of silence, so the output
                        // is also checked while the states ring out.
                        for (size_t n = 0; n < 2 * noise.size(); ++n)
                        {
                            float l = n < noise.size() ? noise[n] : 0.0f, r = l;
                            filter->processSample(l, r);
                            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << where;
                            peak = std::max(peak, std::abs(l));
                            if (n >= 2 * noise.size() - 1000)
                                tail = std::max(tail, std::abs(l));
                        }
                        EXPECT_LE(peak, bound) << where;
                        EXPECT_LE(tail, peak) << where;
                    }
}

TEST(IIRDesign, LowestGainsStayFiniteAndStable)
{
    for (const int type : {4, 5, 6})
        for (const float decibels : {-100.0f, -120.0f})
        {
            auto filter = preparedFilter(44100.0f);
            filter->setParameters(type, 1000.0f, 0.7f, 0.0f, decibels, true);
            // Ten seconds of noise at 44100 Hz, so that a slow growth in the states has time to
            // show. Each type gets its own seed.
            const auto noise = ref::whiteNoise(441000, 7 + type);
            float peak = 0.0f;
            for (const float x : noise)
            {
                float l = x, r = x;
                filter->processSample(l, r);
                ASSERT_TRUE(std::isfinite(l));
                peak = std::max(peak, std::abs(l));
            }
            EXPECT_LE(peak, 4.0f) << type << " at " << decibels << " dB";
            for (const auto* d : {&filter->designs[0].b0, &filter->designs[0].a2})
                EXPECT_TRUE(std::isfinite(*d));
        }
}

TEST(MultiFilterResponse, MagnitudesAtTheCutoffAndAcrossTheBand)
{
    const float rate = 48000.0f, cutoff = 1000.0f, q = 2.5f;
    // Builds a new filter per reading, so no setting carries over. No sample is processed, so
    // updateCoefficients(true) has to design the filter before the response is read.
    const auto at = [&](int type, float frequency, float decibels = 0.0f)
    {
        auto filter = preparedFilter(rate);
        filter->setParameters(type, cutoff, q, 0.0f, decibels, true);
        filter->updateCoefficients(true);
        return magnitudeLeft(*filter, frequency);
    };
    for (float f = 20.0f; f < 24000.0f; f *= 1.1f)
        ASSERT_NEAR(at(8, f), 1.0f, 1.0e-6f) << f;
    // Type 7 peaks at 1 whatever the Q, whereas type 1 in the next loop reaches the Q itself, 2.5
    // here.
    EXPECT_NEAR(at(7, cutoff), 1.0f, 1.0e-5f);
    for (const int type : {0, 1, 2})
        EXPECT_NEAR(at(type, cutoff), q, q * 1.0e-5f) << type;
    EXPECT_LT(at(3, cutoff), 1.0e-5f);
    EXPECT_NEAR(at(4, cutoff, 9.0f), std::pow(10.0f, 9.0f / 20.0f), 1.0e-5f);
}

TEST(MultiFilterResponse, MeasuredSinesAgreeWithTheComplexResponse)
{
    const float rate = 48000.0f;
    for (const int type : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11})
        for (const float frequency : {150.0f, 800.0f, 2500.0f, 9000.0f})
        {
            auto filter = preparedFilter(rate);
            filter->setParameters(type, 1200.0f, 1.3f, 0.0f, 6.0f, true);
            const auto answer = ref::measureSine(
                [&](float x)
                {
                    float l = x, r = x;
                    filter->processSample(l, r);
                    return l;
                },
                frequency, rate, 9600, 24000);
            // The samples processed above have already brought the designs up to date, so the
            // response can be read without calling updateCoefficients.
            std::complex<float> left, right;
            filter->getComplexResponse(frequency, left, right);
            const std::string where = "type " + std::to_string(type) + " at " + std::to_string(frequency);
            EXPECT_NEAR(ref::decibels(answer.gain), ref::decibels(std::abs(left)), 0.01) << where;
            // Phases repeat every turn, so they are compared through phaseDifference rather than
            // by subtraction, and the result is converted to degrees for the 0.1 degree limit.
            EXPECT_NEAR(ref::phaseDifference(answer.phase, std::arg(left)) * 180.0 / ref::pi, 0.0, 0.1)
                << where;
        }
}

TEST(MultiFilterResponse, PhaseShiftTimeIsThePhaseOverTheAngularFrequency)
{
    auto filter = preparedFilter(48000.0f);
    filter->setParameters(11, 500.0f, butterworth, 0.0f, 0.0f, true);
    filter->updateCoefficients(true);
    // A first-order section has no Q, so the 0.7 given here and the Butterworth value given to the
    // filter lead to the same response.
    const auto reference = ref::cookbook(11, 48000.0, 500.0, 0.7);
    // The time is the phase divided by 2 pi f, in seconds: a phase of -pi / 2 at 500 Hz would be
    // -0.5 ms.
    for (const float f : {100.0f, 500.0f, 3000.0f})
        EXPECT_NEAR(filter->getPhaseShiftTime(f),
                    std::arg(reference.response(f, 48000.0)) / (2.0 * ref::pi * f), 1.0e-8)
            << f;
    EXPECT_LT(filter->getPhaseShiftTime(500.0f), 0.0f) << "a lagging output has a negative time";
    // Zero frequency would divide by zero, so the method has to answer 0 for it. The next check
    // asks above half the rate, where only a finite result is required.
    EXPECT_EQ(filter->getPhaseShiftTime(0.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(filter->getPhaseShiftTime(60000.0f)));
}

TEST(MultiFilter, AFreshFilterIsALimitedButterworthLowPass)
{
    auto filter = preparedFilter(44100.0f);
    EXPECT_EQ(filter->maxCutoff, 21939.75f);
    float l = 0.0f, r = 0.0f;
    // One silent sample is enough to make the filter design itself; the audio values play no part
    // in this test.
    filter->processSample(l, r);
    expectCoefficientsNear(filter->designs[0], ref::cookbook(0, 44100.0, 21939.75, butterworth), 1.0e-6,
                           "left");
    expectCoefficientsNear(filter->designs[1], ref::cookbook(0, 44100.0, 21939.75, butterworth), 1.0e-6,
                           "right");
}

TEST(MultiFilter, CutoffsAreLimitedWhenSetAndWhenDesigned)
{
    auto filter = preparedFilter(44100.0f);
    filter->setParameters(0, 0.5f, butterworth, 0.0f, 0.0f, true);
    // Two limits apply one after the other. Setting 0.5 Hz stores a target of 1 Hz, and the design
    // then raises that to 2.5 Hz, so the stored target and the designed cutoff may differ.
    EXPECT_EQ(filter->parameters[0].getTargetValue(), 1.0f);
    filter->updateCoefficients(true);
    expectCoefficientsNear(filter->designs[0], ref::cookbook(0, 44100.0, 2.5, butterworth), 1.0e-6, "2.5 Hz");
    filter->setParameters(0, 30000.0f, butterworth, 0.0f, 0.0f, true);
    // The stored upper limit is half the rate, 22050 Hz, which is slightly above the 21939.75 Hz
    // at which designs stop.
    EXPECT_EQ(filter->parameters[0].getTargetValue(), 22050.0f);
}

TEST(MultiFilter, SpreadMovesTheChannelCutoffsApart)
{
    // A spread of 1 halves the left cutoff and triples the right one, 500 and 3000 Hz from 1000
    // Hz; -1 swaps the channels.
    const std::tuple<float, double, double> cases[] = {{1.0f, 500.0, 3000.0}, {-1.0f, 3000.0, 500.0}};
    for (const auto& [spread, left, right] : cases)
    {
        auto filter = preparedFilter(48000.0f);
        filter->setParameters(0, 1000.0f, butterworth, spread, 0.0f, true);
        filter->updateCoefficients(true);
        expectCoefficientsNear(filter->designs[0], ref::cookbook(0, 48000.0, left, butterworth), 1.0e-6,
                               "left");
        expectCoefficientsNear(filter->designs[1], ref::cookbook(0, 48000.0, right, butterworth), 1.0e-6,
                               "right");
    }
    auto filter = preparedFilter(48000.0f);
    filter->setParameters(0, 1000.0f, butterworth, 0.0f, 0.0f, true);
    filter->updateCoefficients(true);
    // With no spread both channels must hold the same bytes, so not even a rounding difference is
    // accepted. The threaded snapshot test depends on this to recognise a mixed copy.
    EXPECT_EQ(std::memcmp(&filter->designs[0], &filter->designs[1], sizeof(QXVIIRCoefficients)), 0);
}

TEST(MultiFilter, ChangingTheOrderClearsTheStateChangingTheTypeAloneDoesNot)
{
    // Type 9 is first order, so its states cannot be carried over from the second-order type 0.
    // Type 2 keeps the order, and its states go on.
    const std::pair<int, bool> cases[] = {{9, true}, {2, false}};
    for (const auto& [newType, cleared] : cases)
    {
        auto filter = preparedFilter(48000.0f);
        filter->setParameters(0, 1000.0f, butterworth, 0.0f, 0.0f, true);
        for (const float x : ref::whiteNoise(200, 3))
        {
            float l = x, r = x;
            filter->processSample(l, r);
        }
        // Makes sure there is something to clear before the type changes.
        ASSERT_NE(filter->sections[0].z1, 0.0);
        filter->setParameters(newType, 1000.0f, butterworth, 0.0f, 0.0f, true);
        EXPECT_TRUE(filter->coefficientsDirty);
        filter->updateCoefficients(true);
        for (const auto& section : filter->sections)
            EXPECT_EQ(section.z1 == 0.0 && section.z2 == 0.0, cleared) << newType;
    }
}

TEST(MultiFilter, ImmediateSettingsMarkTheDesignsOnlyWhenSomethingChanged)
{
    auto filter = preparedFilter(48000.0f);
    filter->setParameters(4, 1000.0f, 1.0f, 0.0f, 3.0f, true);
    float l = 0.0f, r = 0.0f;
    filter->processSample(l, r);
    // Processing a sample has used up the first change, so the flag starts clear and the calls
    // below are judged on their own.
    ASSERT_FALSE(filter->coefficientsDirty);
    filter->setParameters(4, 1000.0f, 1.0f, 0.0f, 3.0f, true);
    EXPECT_FALSE(filter->coefficientsDirty);
    filter->setParameters(4, 1000.0f, 4.0f, 0.0f, 3.0f, true);
    EXPECT_TRUE(filter->coefficientsDirty);
    EXPECT_FALSE(filter->parameters[1].isSmoothing());
    filter->processSample(l, r);
    // An immediate setting skips the ramp, so the very next sample already runs with the new Q.
    EXPECT_EQ(filter->parameters[1].getCurrentValue(), 4.0f) << "jumped";
}

TEST(MultiFilter, ACutoffRampRedesignsOnEachOfItsSamplesAndThenStops)
{
    auto filter = preparedFilter(44100.0f);
    filter->setParameters(0, 1000.0f, butterworth, 0.0f, 0.0f, true);
    float l = 0.0f, r = 0.0f;
    filter->processSample(l, r);
    // The last argument is false, so the cutoff glides from 1000 to 4000 Hz instead of jumping.
    filter->setParameters(0, 4000.0f, butterworth, 0.0f, 0.0f, false);
    int redesigns = 0;
    double previous = filter->designs[0].b0;
    // Counts from here on, so the redesigns on the audio path have to manage without any heap
    // allocation.
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 600; ++i)
    {
        // The flag is cleared by hand before each sample so that it reports this sample's redesign
        // only.
        filter->responseChanged = false;
        filter->processSample(l, r);
        if (filter->responseChanged)
        {
            ++redesigns;
            EXPECT_LT(i, 255);
            EXPECT_GT(filter->designs[0].b0, previous) << "the cutoff rises at every step";
            previous = filter->designs[0].b0;
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
    // Together with the index limit in the loop this proves that samples 0 to 254 each redesign
    // once, about 5.8 ms at 44100 Hz, and that the remaining 345 do no design work.
    EXPECT_EQ(redesigns, 255);
    expectCoefficientsNear(filter->designs[0], ref::cookbook(0, 44100.0, 4000.0, butterworth), 1.0e-6, "end");
}

TEST(MultiFilter, AGlidingHighPassOrFirstOrderFilterIsTheCookbooksAtEverySample)
{
    // The designs that need only the tangent, redesigned at each sample of a
    // glide (as the flanger's filters follow their delays).
    struct Case
    {
        int type;
        float from, to, q;
    };
    // The glides run both up and down with a constant Q. The type 9 glide ends at 12000 Hz, a
    // quarter of the rate, where the tangent is 1 and the first-order a1 = (t - 1) / (t + 1)
    // vanishes.
    for (const auto& c : {Case{2, 200.0f, 5000.0f, butterworth}, Case{2, 9000.0f, 300.0f, 3.0f},
                          Case{9, 150.0f, 12000.0f, butterworth}, Case{10, 4000.0f, 5.0f, butterworth},
                          Case{11, 500.0f, 20000.0f, butterworth}})
    {
        auto filter = preparedFilter(48000.0f);
        filter->setParameters(c.type, c.from, c.q, 0.0f, 0.0f, true);
        float l = 0.0f, r = 0.0f;
        filter->processSample(l, r);
        filter->setParameters(c.type, c.to, c.q, 0.0f, 0.0f, false);
        int redesigns = 0;
        for (int i = 0; i < 600; ++i)
        {
            filter->responseChanged = false;
            filter->processSample(l, r);
            if (!filter->responseChanged)
                continue;
            ++redesigns;
            // Read after the sample, the smoother still holds the cutoff that this sample's design
            // used, so the reference follows the glide step by step.
            const double cutoff = filter->parameters[0].getCurrentValue();
            // Relative to 1 for coefficients near 0 (the pole at a quarter of the rate).
            expectCoefficientsNear(filter->designs[0], ref::cookbook(c.type, 48000.0, cutoff, c.q), 1.0e-6,
                                   describe(c.type, 48000.0, cutoff, c.q), true);
            EXPECT_EQ(filter->designs[0].order, c.type >= 9 ? 1u : 2u);
        }
        EXPECT_GT(redesigns, 100) << c.type;
    }
}

TEST(MultiFilter, UnusableParametersAreIgnoredOrClampedAndDesignsStayFinite)
{
    auto filter = preparedFilter(48000.0f);
    filter->setParameters(4, 1000.0f, 1.0f, 0.0f, 6.0f, true);
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        // A value that is not finite must not replace the last good target, otherwise a single bad
        // call would reach the coefficients.
        filter->setParameters(4, bad, bad, bad, bad, true);
        EXPECT_EQ(filter->parameters[0].getTargetValue(), 1000.0f);
        EXPECT_EQ(filter->parameters[1].getTargetValue(), 1.0f);
    }
    filter->setParameters(4, 0.0f, 0.0f, 0.0f, 0.0f, true);
    // The input is 1 rather than 0 so that the finite output at the end says something about the
    // coefficients.
    float l = 1.0f, r = 1.0f;
    filter->processSample(l, r);
    for (const auto& d : filter->designs)
        for (const double v : {d.b0, d.b1, d.b2, d.a1, d.a2})
            EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(l));
}

TEST(MultiFilter, NonFiniteInputIsClearedByResetOrPrepare)
{
    for (const bool usePrepare : {false, true})
    {
        auto filter = preparedFilter(48000.0f);
        filter->setParameters(0, 1000.0f, butterworth, 0.0f, 0.0f, true);
        // The sections are recursive, so one such sample would stay in the states and spoil every
        // later output until they are cleared. Both reset and prepare have to do that.
        float l = std::nanf(""), r = INFINITY;
        filter->processSample(l, r);
        if (usePrepare)
            filter->prepare(48000.0f, 512.0f);
        else
            filter->reset();
        for (const float x : ref::whiteNoise(100, 1))
        {
            l = x, r = x;
            filter->processSample(l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        }
    }
}

TEST(MultiFilter, EmptyBlocksDoNothing)
{
    auto filter = preparedFilter(48000.0f);
    // With a length of zero the null pointers must not be read.
    filter->processStereo(nullptr, nullptr, 0);
    EXPECT_EQ(filter->initState, 2);
}

TEST(MultiFilter, ATakenOverFilterContinuesTheSignal)
{
    auto original = preparedFilter(48000.0f);
    // The spread gives the channels different designs, so a takeover that mixed up left and right
    // would show in the comparison.
    original->setParameters(2, 700.0f, 3.0f, 0.3f, 0.0f, true);
    const auto noise = ref::whiteNoise(400, 5);
    for (int i = 0; i < 200; ++i)
    {
        float l = noise[static_cast<size_t>(i)], r = -l;
        original->processSample(l, r);
    }
    Filter copy;
    copy.copyStateFrom(*original);
    EXPECT_TRUE(copy.isPrepared);
    EXPECT_EQ(copy.sampleRate, 48000.0f);
    // The takeover brings the running states but not the parameter settings, so the same settings
    // have to be given again before the copy continues.
    EXPECT_EQ(copy.parameters[0].getNextValue(), 1.0f) << "parameters as after prepare";
    copy.setParameters(2, 700.0f, 3.0f, 0.3f, 0.0f, true);
    for (int i = 200; i < 400; ++i)
    {
        float l1 = noise[static_cast<size_t>(i)], r1 = -l1, l2 = l1, r2 = r1;
        original->processSample(l1, r1);
        copy.processSample(l2, r2);
        // Exact equality holds only if the states were taken over in full and the repeated
        // settings lead to the same designs.
        ASSERT_EQ(l1, l2);
        ASSERT_EQ(r1, r2);
    }
}

TEST(MultiFilterCascade, LowPassPlusHighPassIsTheAllPassOfTheCrossover)
{
    const float rate = 48000.0f;
    for (const float cutoff : {80.0f, 1000.0f, 7000.0f})
    {
        Cascade low, high;
        Filter allPass;
        low.prepare(rate, 256.0f);
        high.prepare(rate, 256.0f);
        allPass.prepare(rate, 256.0f);
        low.setParameters(0, cutoff, true);
        high.setParameters(2, cutoff, true);
        allPass.setParameters(8, cutoff, butterworth, 0.0f, 0.0f, true);
        low.updateCoefficients(true);
        high.updateCoefficients(true);
        allPass.updateCoefficients(true);
        // The cascade takes only a type, a cutoff and the immediate flag; its Q stays at the
        // Butterworth value. The sum depends on that: the squared low-pass and high-pass then add
        // up to a second-order all-pass of the same Q.
        EXPECT_EQ(low.parameters[1].getTargetValue(), butterworth);
        for (float f = 20.0f; f < 23000.0f; f *= 1.05f)
        {
            std::complex<float> lowL, lowR, highL, highR, apL, apR;
            low.getComplexResponse(f, lowL, lowR);
            high.getComplexResponse(f, highL, highR);
            allPass.getComplexResponse(f, apL, apR);
            const auto sum = lowL + highL;
            ASSERT_NEAR(std::abs(sum), 1.0f, 1.0e-6f) << f;
            // The magnitude check alone would accept any phase. The complex difference also
            // requires the phase of the all-pass, so type 8 can stand in for the split and summed
            // bands.
            ASSERT_NEAR(std::abs(sum - apL), 0.0f, 2.0e-6f) << f;
        }
    }
}

TEST(MultiFilterCascade, EachChannelRunsTwoSectionsInSeries)
{
    Cascade cascade;
    Filter single;
    cascade.prepare(48000.0f, 64.0f);
    single.prepare(48000.0f, 64.0f);
    cascade.setParameters(0, 2000.0f, true);
    single.setParameters(0, 2000.0f, butterworth, 0.0f, 0.0f, true);
    const auto answer = ref::measureSine(
        [&](float x)
        {
            float l = x, r = x;
            cascade.processSample(l, r);
            // Returns the right channel, so the second channel's pair of sections is covered as
            // well.
            return r;
        },
        2000.0, 48000.0, 4800, 9600);
    // Each Butterworth section passes 0.7071 at its cutoff, and two in series give 0.5. A single
    // section would give -3 dB.
    EXPECT_NEAR(answer.gain, 0.5, 1.0e-4) << "-6 dB at the crossover";
    std::complex<float> l, r;
    cascade.getComplexResponse(2000.0f, l, r);
    EXPECT_NEAR(std::abs(r), 0.5f, 1.0e-5f);
}

TEST(MultiFilterSnapshot, ViewsReadThePublishedDesignsAndSeeChangesByNumber)
{
    auto filter = preparedFilter(48000.0f);
    const auto& snapshot = filter->getResponseSnapshot();
    QXVIIRResponse view;
    // Number 0 means that no design has been published, so a view must not use its copy in that
    // case.
    EXPECT_EQ(snapshot.read(view), 0u) << "nothing published yet";

    filter->setParameters(4, 1000.0f, 1.0f, 0.0f, 6.0f, true);
    float l = 0.0f, r = 0.0f;
    // The order counts: the sample turns the new settings into designs, and only then can
    // publishResponse hand them out.
    filter->processSample(l, r);
    filter->publishResponse();
    const auto first = snapshot.read(view);
    EXPECT_GT(first, 0u);
    std::complex<float> fromView, fromViewRight, direct, directRight;
    view.getComplexResponse(1000.0f, fromView, fromViewRight);
    filter->getComplexResponse(1000.0f, direct, directRight);
    // Exact equality is possible because the view computes from a copy of the same coefficients,
    // not from a separate design.
    EXPECT_EQ(fromView, direct);

    filter->publishResponse();
    EXPECT_EQ(snapshot.getPublicationNumber(), first) << "nothing changed, nothing published";
    filter->setParameters(4, 2000.0f, 1.0f, 0.0f, 6.0f, true);
    filter->processSample(l, r);
    filter->publishResponse();
    EXPECT_GT(snapshot.getPublicationNumber(), first);
}

TEST(MultiFilterSnapshot, AViewOnAnotherThreadNeverSeesAMixedDesign)
{
    auto filter = preparedFilter(48000.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread view(
        [&]
        {
            QXVIIRResponse copy;
            while (!stop.load())
                if (filter->getResponseSnapshot().read(copy) != 0)
                {
                    // Both channels are always written together with one cutoff.
                    if (std::memcmp(&copy.designs[0], &copy.designs[1], sizeof(QXVIIRCoefficients)) != 0)
                        ++torn;
                }
        });
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        // The cutoff steps from 100 to 10090 Hz and starts over, so neighbouring publications
        // differ. Zero spread keeps both channels identical within each one, and a copy with
        // unequal channels must therefore mix two publications.
        filter->setParameters(0, 100.0f + static_cast<float>(i % 1000) * 10.0f, butterworth, 0.0f, 0.0f,
                              true);
        filter->processSample(l, r);
        filter->publishResponse();
    }
    // The flag has to be set before the join, because the reading loop ends on nothing else. The
    // join in turn comes before the count is read and before the filter that the thread uses goes
    // away.
    stop = true;
    view.join();
    EXPECT_EQ(torn.load(), 0);
}
