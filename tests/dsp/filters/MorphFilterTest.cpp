// The morph filter measured with sines against cookbook sections combined in
// double as the modes define them: the morphing responses at their corners,
// the barber chains, the vowels, and the state rules of a mode change.

#include "FilterModelMeasure.h"
#include "dsp/filters/QXVMorphFilter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly::test::filters;
using Complex = std::complex<double>;
using Reference = std::function<Complex(double)>;

namespace
{
// The Q of a maximally flat second-order low-pass, 1 / sqrt(2) as a rounded single-precision
// value. The resonance mappings below start from it, so zero resonance means no peak.
constexpr double butterworthQ = 0.70710677;

// Maps a resonance of 0 to 1 onto Q along an exponential curve: 0 gives 0.7071, 0.3 gives (3.981 -
// 1) / 99 * 35.29 + 0.7071 = 1.770, and 1 gives 36.0.
double resonanceQ(double r)
{
    return r == 0.0 ? butterworthQ : (std::pow(100.0, r) - 1.0) / 99.0 * 35.292892 + butterworthQ;
}

// Returns the complex response rather than a level, so that callers can multiply sections in
// series and add weighted ones in parallel with their phases intact. The gain arrives in decibels
// and reaches the cookbook as an amplitude, so 0 dB becomes 1.
Complex section(int type, double rate, double cutoff, double q, double gainDecibels, double f)
{
    return ref::cookbook(type, rate, cutoff, q, std::pow(10.0, gainDecibels / 20.0)).response(f, rate);
}

// Compares the measured left gain of `filter` with |reference| wherever the
// reference is above -60 dB.
void expectMatches(QXVDorrelFilter& filter, const Reference& reference, double rate, const std::string& where,
                   int points = 20, double tolerance = 0.05)
{
    for (const double f : logSpaced(20.0, 0.45 * rate, points))
    {
        // Only magnitudes are compared, so a reference may also be a plain level without phase, as
        // in the Morph 24 test.
        const double expected = std::abs(reference(f));
        if (decibels(expected) < -60.0)
            continue;
        // Each frequency starts from cleared states; otherwise the ringing of the previous sine
        // would leak into this measurement.
        filter.reset();
        const auto gain = sineGain(filter, f, rate);
        ASSERT_NEAR(decibels(gain.left), decibels(expected), tolerance) << where << " at " << f << " Hz";
    }
}

struct Setup
{
    float rate;
    float cutoff;
};

// Three rates by three cutoffs make nine setups. The highest cutoff stays below half the lowest
// rate even when the Barber chain doubles it: 20000 Hz against 22050 Hz.
std::vector<Setup> allSetups()
{
    std::vector<Setup> setups;
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
        for (const float cutoff : {100.0f, 1000.0f, 10000.0f})
            setups.push_back({rate, cutoff});
    return setups;
}
} // namespace

TEST(MorphFilterModes, Morph12RendersItsFourResponsesAtTheCornersAndMixesBetween)
{
    const float resonance = 0.3f;
    const double q = resonanceQ(resonance);
    for (const auto& [rate, cutoff] : allSetups())
    {
        const auto h = [&, rate = rate, cutoff = cutoff](int type, double f)
        { return section(type, rate, cutoff, q, 0.0, f); };
        // The four corners lie a third apart. Morph 0.75 is a quarter of the way from 2/3 to 1,
        // which gives the weights 0.75 and 0.25. Morph 0.5 is halfway between two corners, yet
        // both weights are 0.75, so the mix is not a plain crossfade there.
        const std::pair<float, Reference> cases[] = {
            {0.0f, [&](double f) { return h(0, f); }},
            {1.0f / 3.0f, [&](double f) { return h(1, f); }},
            {2.0f / 3.0f, [&](double f) { return h(2, f); }},
            {1.0f, [&](double f) { return h(3, f); }},
            {0.5f, [&](double f) { return 0.75 * h(1, f) + 0.75 * h(2, f); }},
            {0.75f, [&](double f) { return 0.75 * h(2, f) + 0.25 * h(3, f); }}};
        for (const auto& [morph, reference] : cases)
        {
            auto filter = configuredFilter(rate, settingsFor(17, cutoff, resonance, morph));
            expectMatches(*filter, reference, rate,
                          "Morph 12 morph " + std::to_string(morph) + describe(17, rate, cutoff, 0), 14);
        }
    }
}

TEST(MorphFilterModes, Morph24AtMorphZeroIsTheFourthOrderButterworth)
{
    for (const auto& [rate, cutoff] : allSetups())
    {
        auto filter = configuredFilter(rate, settingsFor(18, cutoff));
        expectMatches(
            *filter,
            [rate = rate, cutoff = cutoff](double f)
            { return Complex(butterworthLowPass(f, cutoff, rate, 4)); },
            rate, describe(18, rate, cutoff, 0));
    }
}

TEST(MorphFilterModes, BarberAndFlutterAlternateTheirChains)
{
    const float resonance = 0.4f;
    const double q = resonanceQ(resonance);
    // With resonance 0.4, q - butterworthQ is 1.893, so qBarber is sqrt(1.900 + 0.5) = 1.549. At
    // zero resonance the root gives 0.7071 back.
    const double qBarber = std::sqrt((q - butterworthQ) * 53.5 / 53.292892 + 0.49999997);
    const double qFlutter = std::sqrt((q - butterworthQ) * 35.5 / 35.292892 + 0.49999997);
    for (const auto& [rate, cutoff] : allSetups())
    {
        const double w = cutoff;
        // Barber: chain A (odd sections) at multiples b of the cutoff, chain B (even) at a.
        const double qn = (qBarber - 0.707) * -0.3535 / 5.293 + 0.707;
        // The bell gain in dB rises linearly with the Q, from 2.5 at 0.707 to 32 at 6.0; here it
        // is about 7.2. The notch Q above moves the other way, from 0.707 down to 0.3535.
        const double gb = 29.5 * (qBarber - 0.707) / 5.293 + 2.5;
        // Four sections in series, hence the products: for a cutoff of 1000 Hz and a factor of 1,
        // notches at 500 and 2000 Hz and bells at 1000 and 250 Hz.
        const auto barberChain = [&, rate = rate](double factor, double f)
        {
            return section(3, rate, 0.5 * factor * w, qn, 0.0, f) *
                   section(3, rate, 2.0 * factor * w, qn, 0.0, f) *
                   section(4, rate, factor * w, 0.5 * qBarber, gb, f) *
                   section(4, rate, 0.25 * factor * w, 0.5 * qBarber, gb, f);
        };
        // At morph 0, 0.5 and 1 chain A runs with b = 1; at 0.25 and 0.75 chain B with a = 1.
        for (const float morph : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            auto filter = configuredFilter(rate, settingsFor(24, cutoff, resonance, morph));
            expectMatches(
                *filter, [&](double f) { return barberChain(1.0, f); }, rate,
                "Barber morph " + std::to_string(morph) + describe(24, rate, cutoff, 0), 14);
        }
        // Flutter at 0.5: chain B alone, two bells of no gain at W/4 and a low-pass pair at W/2.
        const double gf = (12.5 * (qFlutter - 0.707) / 5.293 + 2.5) * std::sin(6.2831855 * 1.0);
        auto flutter = configuredFilter(rate, settingsFor(26, cutoff, resonance, 0.5f));
        expectMatches(
            *flutter,
            [&, rate = rate](double f)
            {
                const Complex bell = section(4, rate, 0.25 * w, 0.125 * qFlutter, gf, f);
                const Complex low = section(0, rate, 0.5 * w, 0.707, 0.0, f);
                return bell * bell * low * low;
            },
            rate, "Flutter" + describe(26, rate, cutoff, 0), 14);
    }
}

namespace
{
// Vowel tables of the formant modes (morph-filter modes 16 to 20).
const double qLow[] = {0.70710677, 0.7427141, 1.0225742, 1.0206803, 1.0575373};
// Both Q tables are indexed by formant. vowelResponse blends from qLow to qHigh as the incoming Q
// goes from 0.707 to 6.0.
const double qHigh[] = {14.424063, 21.432383, 29.508259, 29.45361, 30.517183};
// In the ratio tables a row is a formant and a column a vowel, and the entries multiply the
// cutoff. At 100 Hz, the second formant of vowel 1 in mode 16 lies at 228.6 Hz.
const double ratios16[5][5] = {{1, 0.7777778, 2.2857144, 0.7714286, 0.9285714},
                               {5.714286, 2.2857144, 3.2857144, 6.114286, 2},
                               {8, 8.085714, 8.285714, 8.428572, 7.714286},
                               {10.285714, 10.857142, 11.142858, 11.142858, 10.857142},
                               {14.142858, 14.285714, 14, 14.142858, 14.285714}};
const double ratios17[5][5] = {{1.5, 1, 0.625, 1, 0.875},
                               {2.6, 4.05, 4.375, 1.875, 1.5},
                               {5.625, 6, 6.5, 6, 6},
                               {6.125, 7, 7.625, 6.5, 6.6875},
                               {6.875, 7.75, 8.35, 7.25, 7.375}};
const double ratios18[3][5] = {
    {1.5, 1, 1, 0.875, 0.625}, {2.6, 4.05, 1.875, 1.5, 4.375}, {6.125, 7.75, 6, 6.6875, 8.35}};
const double ratios19[3][5] = {
    {1, 1, 1.625, 0.725, 0.875}, {4.25, 2, 2.7, 4.675, 1.5}, {8.95, 6.5, 7.25, 8.125, 7.25}};
const double ratios20[3][5] = {
    {1, 1.125, 2, 0.875, 0.8125}, {4, 2, 2.875, 4.25, 1.75}, {6.75, 12.375, 8.75, 9.25, 8.75}};
// Gains of formants 1 to 4, in dB (the first entry of mode 16 is the amplitude 0.5).
const double gains16[4][5] = {
    {0, -20, -12, -11, -16}, {-32, -15, -26, -22, -35}, {-20, -40, -26, -22, -40}, {-50, -56, -44, -50, -60}};
const double gains17[4][5] = {
    {-7, -9, -10, -7, -10}, {-9, -10, -9, -12, -12}, {-9, -12, -12, -10, -15}, {-20, -18, -15, -20, -18}};
const double amplitudes18[2][5] = {{0.4466836, 0.3548134, 0.4466836, 0.31622776, 0.31622776},
                                   {0.3548134, 0.25118864, 0.17782794, 0.25118864, 0.20118864}};
const double amplitudes19[2][5] = {{0.5, 0.239526, 0.217828, 0.316228, 0.21828},
                                   {0.398107, 0.17828, 0.17828, 0.251189, 0.199526}};
const double amplitudes20[2][5] = {{0.400957, 0.063096, 0.1, 0.354813, 0.251189},
                                   {0.1, 0.031623, 0.015849, 0.158489, 0.031623}};

// Formants count from 1 here because formant 0 has a fixed weight of 1 and no table row. The
// special case comes first, since its table entry of 0 dB would turn into 1 instead of 0.5.
double gainOf(int mode, int formant, int vowel)
{
    if (mode == 16 && formant == 1 && vowel == 0)
        return 0.5;
    const double d = mode == 16 ? gains16[formant - 1][vowel] : gains17[formant - 1][vowel];
    return std::pow(10.0, d / 20.0);
}

// The formant sum of a vowel mode (morph-filter mode) at one vowel, for the Q
// the mode receives.
Complex vowelResponse(int mode, int vowel, double rate, double w, double qv, double f, double lift = 0.0)
{
    const double u = (qv - 0.707) / 5.293;
    const auto formantQ = [&](int k) { return qLow[k] * (1.0 - u) + qHigh[k] * u; };
    if (mode == 16 || mode == 17)
    {
        const auto& ratios = mode == 16 ? ratios16 : ratios17;
        Complex sum = section(mode == 17 ? 0 : 1, rate, w * ratios[0][vowel], formantQ(0), 0.0, f);
        for (int k = 1; k < 5; ++k)
        {
            // The lift pulls each weight towards 1 in proportion: 0 leaves it alone and 1 would
            // make it 1. Formant 0 needs no such step, because a weight of 1 stays 1.
            const double g = gainOf(mode, k, vowel) * (1.0 - lift) + lift;
            sum += g * section(1, rate, w * ratios[k][vowel], formantQ(k), 0.0, f);
        }
        return sum;
    }
    const auto& ratios = mode == 18 ? ratios18 : (mode == 19 ? ratios19 : ratios20);
    const auto& amplitudes = mode == 18 ? amplitudes18 : (mode == 19 ? amplitudes19 : amplitudes20);
    const double scale1 = mode == 20 ? 2.0 : 1.0, scale2 = mode == 20 ? 3.0 : 1.0;
    // Amplitudes are linear here, and the added constants keep quiet formants audible. For mode 20
    // and vowel 0 the weights are 1, 0.875 * 2 * 0.400957 + 0.125 = 0.827 and 0.75 * 3 * 0.1 +
    // 0.25 = 0.475.
    const double weights[] = {1.0, 0.875 * scale1 * amplitudes[0][vowel] + 0.125,
                              0.75 * scale2 * amplitudes[1][vowel] + 0.25};
    Complex sum = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        int type = 1;
        if (k == 0 && mode != 19)
            type = 0;
        else if (k == 2 && mode == 20)
            type = 2;
        const double qf = formantQ(k);
        // The two section Qs below are 0.7654 and 1.8478 times pk, and their product comes out as
        // qf again. For qf = 0.7071 they are 0.541 and 1.307, the pair of a fourth-order
        // Butterworth; for qf = 6 pk is 2.06.
        const double pk =
            std::sqrt((qf - 0.70710677) * 3.5355341 / 5.2928934 * 3.742641 / 3.5355341 + 0.49999997);
        const double cutoff = w * ratios[k][vowel];
        sum += weights[k] * section(type, rate, cutoff, 0.7653669 * pk, 0.0, f) *
               section(type, rate, cutoff, 1.8477591 * pk, 0.0, f);
    }
    return sum;
}
} // namespace

TEST(MorphFilterModes, VowelModesRenderTheirFiveVowels)
{
    // Filter mode -> morph-filter mode.
    const std::pair<int, int> modes[] = {{31, 16}, {32, 17}, {33, 19}, {34, 18}, {35, 20}};
    const float rate = 48000.0f;
    const float resonance = 0.2f;
    const double q = resonanceQ(resonance);
    // The resonance passes through two mappings before the vowel mode sees it. For 0.2 the Q is
    // 1.246 and qv becomes about 1.56, which puts the formant Qs 16 % of the way from qLow to
    // qHigh.
    const double qv = std::sqrt(
        ((q - butterworthQ) * 107.0 / 35.292892 + 1.0 - butterworthQ) * 35.5 / 35.292892 + 0.49999997);
    // Modes 33 and 34 map crosswise to 19 and 18, so the pairs cannot be replaced by a constant
    // offset.
    for (const auto& [mode, morphMode] : modes)
        for (const float cutoff : {100.0f, 1000.0f})
            for (int vowel = 0; vowel < 5; ++vowel)
            {
                auto filter = configuredFilter(rate, settingsFor(mode, cutoff, resonance, 0.25f * vowel));
                // Mode 16 alone raises its weights with the Q, from 0 at 0.707 to 0.125 at 6.0;
                // here the lift is about 0.02.
                const double lift = morphMode == 16 ? (qv - 0.707) * 0.125 / 5.293 : 0.0;
                expectMatches(
                    *filter,
                    [&, morphMode = morphMode](double f)
                    { return vowelResponse(morphMode, vowel, rate, cutoff, qv, f, lift); },
                    rate, "vowel " + std::to_string(vowel) + describe(mode, rate, cutoff, 0), 12);
            }
}

TEST(MorphFilterModes, VowelMid12LiftsEveryWeightByTheResonanceValue)
{
    // Resonance value 6: every weight w becomes 0.875 w + 0.125 (0.01 -> 0.01 x 0.875 + 0.125).
    const float rate = 48000.0f, cutoff = 500.0f;
    QXVMorphFilter filter;
    filter.prepare(rate, 512.0f);
    // This drives the morph filter directly, so 6.0 is already the Q that the mode receives and
    // the formant Qs are exactly qHigh. Morph 0.25 selects vowel 1.
    filter.setParameters(16, cutoff, 6.0f, 0.0f, 0.25f, true);
    for (const double f : logSpaced(100.0, 12000.0, 16))
    {
        const double expected = std::abs(vowelResponse(16, 1, rate, cutoff, 6.0, f, 0.125));
        if (decibels(expected) < -60.0)
            continue;
        filter.reset();
        const auto gain = sineGain([&](float& l, float& r) { filter.processSample(l, r); }, f, rate);
        EXPECT_NEAR(decibels(gain.left), decibels(expected), 0.05) << f;
    }
}

TEST(MorphFilterState, ANewModeClearsTheSectionsAndANewCutoffDoesNot)
{
    QXVMorphFilter filter;
    filter.prepare(48000.0f, 512.0f);
    const auto noise = ref::whiteNoise(2000, 3);
    const auto run = [&]()
    {
        for (const float x : noise)
        {
            float l = x, r = x;
            filter.processSample(l, r);
        }
    };
    const auto anyState = [&]()
    {
        for (const auto& s : filter.sections)
            for (const auto& state : s.sections)
                if (state.z1 != 0.0 || state.z2 != 0.0)
                    return true;
        return false;
    };
    filter.setParameters(2, 1000.0f, 2.0f, 0.0f, 0.4f, true);
    run();
    // Without this check the later expectation of cleared states could pass on a filter that never
    // held any.
    ASSERT_TRUE(anyState());
    filter.setParameters(2, 3000.0f, 4.0f, 0.0f, 0.7f, false);
    EXPECT_TRUE(anyState()) << "cutoff, Q and morph keep the states";
    // Only the mode differs from the call before, and no sample runs in between, so the clearing
    // must come from the mode change inside setParameters.
    filter.setParameters(4, 3000.0f, 4.0f, 0.0f, 0.7f, false);
    EXPECT_FALSE(anyState()) << "a new mode starts from silence";
    EXPECT_EQ(filter.morphMode, 4);
}

TEST(MorphFilterState, BeforeItsFirstDesignItPassesSamplesButTheMorphMoves)
{
    QXVMorphFilter filter;
    filter.prepare(44100.0f, 512.0f);
    EXPECT_EQ(filter.morphMode, QXVMorphFilter::noMode);
    // The target is set on the smoother itself, because setParameters would also choose a mode and
    // end the state under test.
    filter.parameters[0].setTargetValue(0.5f);
    const auto noise = ref::whiteNoise(300, 4);
    for (size_t i = 0; i < noise.size(); ++i)
    {
        const float x = noise[i];
        // Opposite signs make a swap or a mix of the channels visible.
        float l = x, r = -x;
        filter.processSample(l, r);
        ASSERT_EQ(l, x);
        ASSERT_EQ(r, -x);
        if (i == 0)
        {
            EXPECT_GT(filter.lastMorph, 0.99f) << "the first step from 1 towards 0.5";
        }
        else if (i == 100)
        {
            EXPECT_GT(filter.lastMorph, 0.5f);
        }
    }
    // Exact equality needs a smoother that lands on its target within the 300 samples instead of
    // merely approaching it.
    EXPECT_EQ(filter.lastMorph, 0.5f) << "the smoother reached its target";
    std::complex<float> left, right;
    filter.getComplexResponse(1000.0f, left, right);
    EXPECT_EQ(left, std::complex<float>(1.0f, 0.0f));
    EXPECT_EQ(right, std::complex<float>(1.0f, 0.0f));
}
