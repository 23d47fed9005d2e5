// The biquad cascades of the multi-model filter (modes 0 to 16) measured with
// sines against Butterworth closed forms and cookbook responses in double.

#include "FilterModelMeasure.h"

#include <gtest/gtest.h>

using namespace tessaly::test::filters;

namespace
{
// The field `poles` is the order n of the closed form |H|^2 = 1 / (1 + ratio^(2n)), so each pole
// adds about 6 dB per octave: mode 2 with 4 poles falls at 24 dB per octave.
struct ButterworthCase
{
    int mode;
    int poles;
    bool highPass;
};

// Modes 0 to 4 are the low-passes with 1, 2, 4, 6 and 8 poles; modes 5 to 9 repeat the same orders
// as high-passes.
constexpr ButterworthCase butterworthCases[] = {{0, 1, false}, {1, 2, false}, {2, 4, false}, {3, 6, false},
                                                {4, 8, false}, {5, 1, true},  {6, 2, true},  {7, 4, true},
                                                {8, 6, true},  {9, 8, true}};

// The parameter is the sample rate. The fixture holds no state, because the test builds its own
// filter for every measured point.
class ButterworthCascades : public ::testing::TestWithParam<float>
{
};
} // namespace

// Each slope at resonance 0 is the bilinear Butterworth response of its order
// within 0.05 dB wherever it is above -60 dB, and -3.01 dB at the cutoff.
TEST_P(ButterworthCascades, MatchTheClosedFormAtResonanceZero)
{
    const float rate = GetParam();
    // The grid ends at 0.45 of the rate because the bilinear transform maps half the rate to
    // infinity, where the reference degenerates. At 44100 Hz the last point is 19845 Hz, still
    // above the highest cutoff of 10000 Hz.
    auto frequencies = logSpaced(20.0, 0.45 * rate, 28);
    for (const auto& c : butterworthCases)
        for (const float cutoff : {100.0f, 1000.0f, 10000.0f})
        {
            // The logarithmic grid need not hit the cutoff exactly, so the cutoff is appended to a
            // copy. Without it the equality test for the -3.01 dB point might never be true and
            // that check would silently not run.
            auto probe = frequencies;
            probe.push_back(cutoff);
            for (const double f : probe)
            {
                // |H|^2 = 1 / (1 + ratio^(2n)) with n the pole count: 1, 2, 4, 6 or 8.
                const double reference = c.highPass ? butterworthHighPass(f, cutoff, rate, c.poles)
                                                    : butterworthLowPass(f, cutoff, rate, c.poles);
                // The tolerance is in decibels and therefore relative, so it asks too much where
                // hardly any signal is left: -60 dB is a gain of 0.001, and 8 poles reach about
                // -160 dB a decade past the cutoff.
                if (decibels(reference) < -60.0)
                    continue;
                // A new filter for each frequency keeps the tail of the previous sine out of this
                // measurement.
                auto filter = configuredFilter(rate, settingsFor(c.mode, cutoff));
                const auto gain = sineGain(*filter, f, rate);
                ASSERT_NEAR(decibels(gain.left), decibels(reference), 0.05)
                    << describe(c.mode, rate, cutoff, f);
                ASSERT_NEAR(decibels(gain.right), decibels(reference), 0.05)
                    << describe(c.mode, rate, cutoff, f);
                // At the cutoff the ratio is 1, so |H|^2 is 1 / (1 + 1) for any number of poles,
                // and 10 log10(0.5) = -3.0103 dB holds for all ten modes.
                if (f == cutoff)
                {
                    EXPECT_NEAR(decibels(gain.left), -3.0103, 0.05) << describe(c.mode, rate, cutoff, f);
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Rates, ButterworthCascades, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

// Checks the Qs themselves and not only their product. A Butterworth of 2m poles splits into m
// sections with Q = 1 / (2 cos a); for 4 poles the angles are 22.5 and 67.5 degrees, which gives
// 0.5412 and 1.3066.
TEST(DorrelFilterCascades, SectionQsAtResonanceZeroAreButterworths)
{
    struct Case
    {
        // The length of `qs` doubles as the expected number of active sections, and its order is
        // the order of the sections in the filter.
        int mode;
        std::vector<double> qs;
    };
    // The Qs depend on the order alone: the 4-pole high-pass (7) has those of the 4-pole low-pass
    // (2), and mode 13 has the four of mode 4.
    const Case cases[] = {{1, {0.7071068}},
                          {2, {0.5411961, 1.306563}},
                          {3, {0.5176381, 0.7071068, 1.9318517}},
                          {4, {0.5097956, 0.6013449, 0.8999762, 2.5629154}},
                          {7, {0.5411961, 1.306563}},
                          {13, {0.5097956, 0.6013449, 0.8999762, 2.5629154}}};
    for (const auto& c : cases)
    {
        auto filter = configuredFilter(48000.0f, settingsFor(c.mode, 1000.0f));
        // This has to be an ASSERT, since the loop below indexes the sections by this count.
        ASSERT_EQ(filter->numActiveSections, c.qs.size()) << c.mode;
        // Within 1e-6 relative: the top section of LP 48 is its weight 3.6245112 times
        // 0.70710677, 2.5629165 in single precision.
        for (size_t k = 0; k < c.qs.size(); ++k)
            EXPECT_NEAR(filter->sections[k].parameters[1].getTargetValue(), c.qs[k], 1.0e-6 * c.qs[k])
                << "mode " << c.mode << " section " << k;
    }
}

TEST(DorrelFilterCascades, ResonanceToQFollowsItsCurve)
{
    // Worked for 0.5: 100^0.5 = 10, so (10 - 1) / 99 x 35.292892 + 0.70710677 = 3.9155515. The
    // magnitude counts and is limited to 1, so -1, 1.5 and -7 all end at 36.
    const std::pair<float, double> cases[] = {{0.0f, 0.70710677}, {0.5f, 3.9155515}, {1.0f, 36.0},
                                              {-1.0f, 36.0},      {1.5f, 36.0},      {-7.0f, 36.0}};
    for (const auto& [resonance, q] : cases)
        EXPECT_NEAR(QXVDorrelFilter::resonanceToQ(resonance), q, 1.0e-6) << resonance;
    // Between the ends the closed form (100^|r| - 1) / 99 x 35.292892 + 0.70710677.
    for (const double r : {0.1, 0.25, 0.75, 0.99})
        EXPECT_NEAR(QXVDorrelFilter::resonanceToQ(static_cast<float>(r)),
                    (std::pow(100.0, r) - 1.0) / 99.0 * 35.292892 + 0.70710677, 1.0e-4)
            << r;
}

TEST(DorrelFilterCascades, BandPassPeaksAtQAndNotchesCancelTheCutoff)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
        for (const float cutoff : {100.0f, 1000.0f, 10000.0f})
        {
            // Resonance 0.5 gives Q 3.9155515, and this band-pass form has its Q as the gain at
            // the centre, about 11.86 dB, not unity.
            auto bandPass = configuredFilter(rate, settingsFor(10, cutoff, 0.5f));
            EXPECT_NEAR(decibels(sineGain(*bandPass, cutoff, rate).left), 20.0 * std::log10(3.9155515), 0.05)
                << rate << " " << cutoff;
            // Away from the peak the cookbook band-pass with that Q.
            const auto reference = ref::cookbook(1, rate, cutoff, 3.9155515);
            for (const double f : {cutoff * 0.5, cutoff * 1.3})
                EXPECT_NEAR(decibels(sineGain(*bandPass, f, rate).left),
                            decibels(std::abs(reference.response(f, rate))), 0.05);
            // Notch 1 cancels the cutoff, Notch 2 the octaves on either side of its bell.
            const std::pair<int, float> notches[] = {{14, cutoff}, {15, 0.5f * cutoff}, {15, 2.0f * cutoff}};
            for (const auto& [mode, frequency] : notches)
            {
                auto filter = configuredFilter(rate, settingsFor(mode, cutoff));
                EXPECT_LT(decibels(sineGain(*filter, frequency, rate).left), -60.0)
                    << describe(mode, rate, cutoff, frequency);
            }
        }
}

TEST(DorrelFilterCascades, NotchAndPeakModesAreTheirSectionsProducts)
{
    // Notch 1, Notch 2 and Peak against their cookbook sections in double.
    const float rate = 48000.0f, cutoff = 1000.0f;
    for (const float resonance : {0.0f, 0.6f})
    {
        // Q comes from the filter's own function, whose values ResonanceToQFollowsItsCurve checks
        // separately; this test is about what the sections make of it.
        const double q = QXVDorrelFilter::resonanceToQ(resonance);
        const auto bellQ = [](double x)
        { return (((x / 0.70710677 - 1.0) * 0.5 / 63.0 + 0.5) * x + 1.414) * 0.5; };
        // Resonance 0 gives 20 log10(0.70710677) + 3.0103002, which is 0, so the bells of mode 14
        // are flat there. Resonance 0.6 gives Q 6.0 and about 18.57 dB. The maximum keeps rounding
        // from turning 0 into a slight cut.
        const double g = std::max(0.0, 20.0 * std::log10(q) + 3.0103002);
        const auto db = [](double d) { return std::pow(10.0, d / 20.0); };
        std::vector<std::pair<int, std::vector<ref::Biquad>>> cases;
        cases.push_back(
            {14,
             {ref::cookbook(3, rate, cutoff, 0.5411961 + (q - 0.70710677) * 0.5411961 / 35.292892),
              ref::cookbook(3, rate, cutoff, 1.306563 + (q - 0.70710677) * 1.306563 / 35.292892),
              ref::cookbook(4, rate, 2 * cutoff, bellQ(0.5 * q), db(g)),
              ref::cookbook(4, rate, 0.5 * cutoff, bellQ(0.5 * q), db(g))}});
        // The bell sits between the notches, at 1000 Hz with notches at 500 and 2000 Hz, and keeps
        // 3 dB of gain even at resonance 0.
        cases.push_back({15,
                         {ref::cookbook(3, rate, 2 * cutoff, 0.70710677),
                          ref::cookbook(3, rate, 0.5 * cutoff, 0.70710677),
                          ref::cookbook(4, rate, cutoff, bellQ(0.25 * q), db(g + 3.0))}});
        const double root = std::sqrt(0.5 + (q - 0.70710677) * 24.955845 / 35.292892);
        // Both bells share one centre frequency, so each takes half the decibels: at resonance 0.6
        // about 15.56 dB in total, 7.78 dB each. At resonance 0 the Q is below 1, the logarithm is
        // negative, and the maximum leaves both flat.
        const double peakGain = db(0.5 * std::max(0.0, 20.0 * std::log10(q)));
        cases.push_back({16,
                         {ref::cookbook(4, rate, cutoff, bellQ(1.5 * root * 0.7653669), peakGain),
                          ref::cookbook(4, rate, cutoff, bellQ(1.5 * root * 1.8477591), peakGain)}});
        for (const auto& [mode, sections] : cases)
            for (const double f : logSpaced(30.0, 20000.0, 15))
            {
                // Sections in series multiply their magnitudes, so the order in the list has no
                // influence on the expected value.
                double expected = 1.0;
                for (const auto& s : sections)
                    expected *= std::abs(s.response(f, rate));
                if (decibels(expected) < -60.0)
                    continue;
                auto filter = configuredFilter(rate, settingsFor(mode, cutoff, resonance));
                EXPECT_NEAR(decibels(sineGain(*filter, f, rate).left), decibels(expected), 0.05)
                    << describe(mode, rate, cutoff, f) << " resonance " << resonance;
            }
    }
}
