// The analysis and resynthesis routines measured on signals of known content:
// sinusoids at fractional bins (amplitude and reassigned frequency), an
// impulse (reassigned time), AR processes (Levinson against a long-double
// Toeplitz solve, lattice and line-spectrum synthesis against the direct
// all-pole filter, line spectral frequencies against the roots of P and Q),
// an unknown FIR (NLMS), a sine to lock onto (PLL), tones of known pitch,
// spectra of known rolloff and flatness, and partials of known phase.

#include "dsp/kit/LongDoubleSolve.h"
#include "dsp/kit/filters/QXVBlockFilters.h"
#include "dsp/kit/spectral/QXVAnalysis.h"
#include "dsp/kit/voice/QXVGenerators.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using tessaly::test::randomDoubles;
using tessaly::test::randomFloats;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Sums cosines given as pairs of frequency in cycles per sample and peak amplitude. All start at
// phase 0.4, so the first sample is not at a crest.
std::vector<float> sines(int n, const std::vector<std::pair<double, double>>& partials)
{
    std::vector<float> x(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i)
        for (const auto& [f, a] : partials)
            x[static_cast<size_t>(i)] += static_cast<float>(a * std::cos(2.0 * pi * f * i + 0.4));
    return x;
}

// An autocorrelation of a coloured noise (positive definite).
std::vector<float> autocorrelation(int order, int seed)
{
    auto x = randomFloats(8192, seed);
    float state = 0.0f;
    // A one-pole recursion colours the noise, which makes neighbouring samples correlate strongly
    // and gives the prediction something to find.
    for (auto& v : x)
        v = state = 0.9f * state + v;
    std::vector<float> r(static_cast<size_t>(order) + 1);
    for (int m = 0; m <= order; ++m)
    {
        double s = 0.0;
        for (size_t i = static_cast<size_t>(m); i < x.size(); ++i)
            s += static_cast<double>(x[i]) * x[i - static_cast<size_t>(m)];
        // Each lag is divided by the full length, not by its own number of terms. This keeps the
        // sequence positive definite, which the recursion needs for reflection coefficients below
        // 1 in magnitude.
        r[static_cast<size_t>(m)] = static_cast<float>(s / x.size());
    }
    return r;
}

// The result leaves out the leading 1 of the predictor, so element i here belongs to element i + 1
// of what levinsonDurbin writes.
std::vector<long double> toeplitzSolve(const std::vector<float>& r, int order)
{
    // R a = -r[1..order] with R[i][j] = r[|i - j|].
    std::vector<long double> m(static_cast<size_t>(order * order)), b(static_cast<size_t>(order));
    for (int i = 0; i < order; ++i)
    {
        b[static_cast<size_t>(i)] = -static_cast<long double>(r[static_cast<size_t>(i + 1)]);
        for (int j = 0; j < order; ++j)
            m[static_cast<size_t>(i * order + j)] = r[static_cast<size_t>(std::abs(i - j))];
    }
    return tessaly::test::solveLong(m, b, order);
}

// Angles / 2 pi in (0, 0.5) of the roots on the upper unit circle of a
// polynomial in z^-1 (ascending coefficients), by Durand-Kerner in long double.
std::vector<double> unitCircleRootFrequencies(const std::vector<long double>& c)
{
    using C = std::complex<long double>;
    const int n = static_cast<int>(c.size()) - 1;
    std::vector<C> z(static_cast<size_t>(n));
    // The 0.3 radian offset keeps the starting points from being mirror images across the real
    // axis, and spacing them evenly keeps them distinct. Two equal estimates would make the
    // product d zero.
    for (int i = 0; i < n; ++i)
        z[static_cast<size_t>(i)] = std::polar(0.9L, 0.3L + 2.0L * 3.141592653589793L * i / n);
    // Roots of the polynomial in w = z^-1 are the reciprocals; the angles flip sign only.
    const auto p = [&c](C w)
    {
        C v = 0.0L;
        for (size_t k = c.size(); k-- > 0;)
            v = v * w + c[k];
        // The update divides by a product of root differences, which is right only for a leading
        // coefficient of 1, hence the division.
        return v / c.back();
    };
    // The number of passes is fixed, with no test for convergence. Each estimate is replaced at
    // once, so later ones in the same pass already use the new value.
    for (int it = 0; it < 3000; ++it)
        for (int i = 0; i < n; ++i)
        {
            C d = 1.0L;
            for (int j = 0; j < n; ++j)
                if (j != i)
                    d *= z[static_cast<size_t>(i)] - z[static_cast<size_t>(j)];
            z[static_cast<size_t>(i)] -= p(z[static_cast<size_t>(i)]) / d;
        }
    std::vector<double> f;
    for (const auto& w : z)
    {
        const double angle = static_cast<double>(std::arg(w)) / (2.0 * pi);
        // Drops the conjugates in the lower half and the real roots at angles 0 and pi. The small
        // margin also catches a real root that rounding has moved slightly off the axis.
        if (angle > 1.0e-9 && angle < 0.5 - 1.0e-9)
            f.push_back(angle);
    }
    std::sort(f.begin(), f.end());
    return f;
}

// The direct form that the other synthesis methods are measured against. It starts from a zero
// history in double; a includes the leading 1, so the order passed is one less than its size.
std::vector<float> allPole(const std::vector<double>& a, std::vector<float> x)
{
    std::vector<double> history(a.size(), 0.0);
    allPoleFilter(x.data(), history.data(), a.data(), static_cast<int>(x.size()),
                  static_cast<int>(a.size()) - 1);
    return x;
}
} // namespace

//==============================================================================
TEST(SpectralPeaks, AmplitudesAndReassignedFrequenciesOfSinusoids)
{
    constexpr int n = 1024;
    // The windows have n + 1 points but a frame uses the first n. Those n must sum to 1, which is
    // what lets a sinusoid's peak be read as its amplitude without further scaling.
    std::vector<float> window(n + 1), frequencyWindow(n + 1), timeWindow(n + 1);
    windowHann(window.data(), n + 1);
    float correction[4];
    spectrumPeakWindows(window.data(), frequencyWindow.data(), timeWindow.data(), correction, n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += window[static_cast<size_t>(i)];
    EXPECT_NEAR(sum, 1.0, 1.0e-6);

    // The partials lie between bins, at 50.3, 120.7 and 300.45, so the peaks are expected at bins
    // 50, 121 and 300 and the reported frequency must recover the fraction.
    const std::vector<std::pair<double, double>> partials{
        {50.3 / n, 1.0}, {120.7 / n, 0.5}, {300.45 / n, 0.25}};
    auto frame = sines(n, partials);
    // This buffer works both ways: it goes in holding the frame and comes out holding one
    // frequency per bin, in cycles per sample.
    auto frequencies = frame;
    std::vector<float> amplitudes(n / 2), magnitudes(n / 2);
    spectrumPeakPick(frame.data(), frequencies.data(), amplitudes.data(), nullptr, n, window.data(),
                     frequencyWindow.data(), timeWindow.data(), magnitudes.data(), correction);
    for (const auto& [f, a] : partials)
    {
        const auto bin = static_cast<size_t>(std::lround(f * n));
        EXPECT_NEAR(amplitudes[bin], a, 2.0e-3 * a) << f * n;
        // The bound is a hundredth of a bin, far finer than the 0.3 to 0.45 of a bin by which the
        // partials miss the bin centres.
        EXPECT_NEAR(frequencies[bin], f, 0.01 / n) << f * n;
    }
    int peaks = 0;
    // A Hann main lobe is several bins wide, so counting exactly three bins above 0.01 shows that
    // the neighbours of a peak are not reported.
    for (int i = 1; i < n / 2; ++i)
        peaks += amplitudes[static_cast<size_t>(i)] > 0.01f ? 1 : 0;
    EXPECT_EQ(peaks, 3);

    // Without reassignment the offsets come from the log parabola.
    auto plain = sines(n, partials);
    spectrumPeakPick(plain.data(), nullptr, amplitudes.data(), nullptr, n, window.data(),
                     frequencyWindow.data(), timeWindow.data(), magnitudes.data(), correction);
    // The bound is ten times wider than with reassignment, 2 % instead of 0.2 %.
    for (const auto& [f, a] : partials)
        EXPECT_NEAR(amplitudes[static_cast<size_t>(std::lround(f * n))], a, 2.0e-2 * a) << f * n;
}

TEST(SpectralPeaks, TimeReassignmentLocatesAnImpulse)
{
    constexpr int n = 512;
    std::vector<float> window(n + 1), frequencyWindow(n + 1), timeWindow(n + 1);
    windowHann(window.data(), n + 1);
    float correction[4];
    spectrumPeakWindows(window.data(), frequencyWindow.data(), timeWindow.data(), correction, n);
    std::vector<float> frame(n, 0.0f), times(n), magnitudes(n / 2);
    frame[200] = 1.0f;
    // As with the frequencies above, the buffer enters as a copy of the frame and returns one time
    // per bin.
    times = frame;
    spectrumPeakPick(frame.data(), nullptr, nullptr, times.data(), n, window.data(), frequencyWindow.data(),
                     timeWindow.data(), magnitudes.data(), correction);
    // Times are fractions of the frame counted from its centre, so sample 200 of 512 is 200 / 512
    // - 0.5 = -0.109375. An impulse has energy at all frequencies, so the bins must agree on it.
    for (int k = 1; k < n / 2 - 1; k += 17)
        EXPECT_NEAR(times[static_cast<size_t>(k)], 200.0 / n - 0.5, 1.0e-4) << k;
}

TEST(MatchingPursuit, PicksTheAtomsOfAnOrthonormalMixture)
{
    constexpr int length = 32, atoms = 8;
    // Cosine atoms of distinct frequencies, normalised: orthonormal over the length.
    std::vector<float> dictionary(atoms * length);
    for (int a = 0; a < atoms; ++a)
        for (int i = 0; i < length; ++i)
            dictionary[static_cast<size_t>(a * length + i)] = static_cast<float>(
                std::cos(pi * (i + 0.5) * a / length) * std::sqrt((a == 0 ? 1.0 : 2.0) / length));
    std::vector<float> residual(length);
    // The mix is 3 times atom 5 minus 2 times atom 2. The larger magnitude must come first, and
    // the second must be picked by magnitude too, since its correlation is negative. As the atoms
    // are orthogonal, removing one leaves the other's correlation as it was.
    for (int i = 0; i < length; ++i)
        residual[static_cast<size_t>(i)] = 3.0f * dictionary[static_cast<size_t>(5 * length + i)] -
                                           2.0f * dictionary[static_cast<size_t>(2 * length + i)];
    float correlations[2];
    std::int32_t indices[2];
    matchingPursuit(correlations, indices, 2, dictionary.data(), atoms, residual.data(), length);
    EXPECT_EQ(indices[0], 5);
    EXPECT_EQ(indices[1], 2);
    EXPECT_NEAR(correlations[0], 3.0f, 1.0e-5f);
    EXPECT_NEAR(correlations[1], -2.0f, 1.0e-5f);
    // The residual is reduced in place, and two picks use up the whole mixture.
    for (float v : residual)
        EXPECT_NEAR(v, 0.0f, 1.0e-5f);
}

//==============================================================================
TEST(Cepstra, CosineLogSpectrumGivesItsTwoCoefficients)
{
    constexpr int n = 256;
    std::vector<float> s(n + 1);
    for (int k = 0; k <= n; ++k)
        s[static_cast<size_t>(k)] = static_cast<float>(std::exp(0.3 + 2.0 * 0.5 * std::cos(pi * k / n)));
    const auto original = s;
    cepstrumFromSpectrum(s.data(), n);
    EXPECT_NEAR(s[0], 0.3, 1.0e-3);
    EXPECT_NEAR(s[1], 0.5, 1.0e-3);
    for (int k = 2; k <= n; ++k)
        ASSERT_NEAR(s[static_cast<size_t>(k)], 0.0, 1.0e-3) << k;
    // The inverse works in the same buffer, so the original was copied before the first call. The
    // bound is relative, because the spectrum runs from exp(-0.7) to exp(1.3).
    spectrumFromCepstrum(s.data(), n);
    for (int k = 0; k <= n; ++k)
        ASSERT_NEAR(s[static_cast<size_t>(k)], original[static_cast<size_t>(k)],
                    2.0e-3 * original[static_cast<size_t>(k)]);
}

TEST(Cepstra, MelCepstrumShiftsOnlyItsFirstCoefficientWithTheLevel)
{
    constexpr int bins = 512, bands = 24, count = 13;
    auto power = randomFloats(bins, 3);
    // The added 0.1 keeps each bin above zero, so no band has to take the logarithm of nothing.
    for (auto& v : power)
        v = v * v + 0.1f;
    std::vector<float> c(count), louder(count);
    melCepstrum(power.data(), c.data(), bins, bands, count, 48000.0f, 20000.0f, 50.0f);
    auto scaled = power;
    for (auto& v : scaled)
        v *= static_cast<float>(std::exp(2.0));
    melCepstrum(scaled.data(), louder.data(), bins, bands, count, 48000.0f, 20000.0f, 50.0f);
    // A gain of exp(2) adds 2 to the natural log of each band. The first coefficient is their
    // plain sum and moves by 2 * 24 = 48; in the others the cosine weights sum to zero, so a
    // constant cancels.
    EXPECT_NEAR(louder[0] - c[0], 2.0 * bands, 1.0e-2);
    for (int i = 1; i < count; ++i)
        EXPECT_NEAR(louder[static_cast<size_t>(i)], c[static_cast<size_t>(i)], 1.0e-2) << i;
}

//==============================================================================
TEST(LinearPrediction, LevinsonOfSmallAndRandomAutocorrelations)
{
    // The autocorrelation of a first-order process with coefficient 0.5. The first step gives k =
    // -0.5 and leaves 1 - 0.25 = 0.75 of the energy; the second finds 0.25 - 0.5 * 0.5 = 0, so its
    // coefficient is 0. The returned pair is the largest |k| and the remaining energy ratio.
    const float r[] = {1.0f, 0.5f, 0.25f};
    double a[3], k[2];
    const auto [largest, ratio] = levinsonDurbin(a, k, r, 2);
    EXPECT_DOUBLE_EQ(a[0], 1.0);
    EXPECT_NEAR(a[1], -0.5, 1.0e-12);
    EXPECT_NEAR(a[2], 0.0, 1.0e-12);
    EXPECT_NEAR(k[0], -0.5, 1.0e-12);
    EXPECT_NEAR(k[1], 0.0, 1.0e-12);
    EXPECT_NEAR(largest, 0.5, 1.0e-12);
    EXPECT_NEAR(ratio, 0.75, 1.0e-12);

    for (int seed = 1; seed <= 5; ++seed)
    {
        const auto rr = autocorrelation(4, seed);
        double p[5], q[4];
        levinsonDurbin(p, q, rr.data(), 4);
        const auto want = toeplitzSolve(rr, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p[i + 1], static_cast<double>(want[static_cast<size_t>(i)]), 1.0e-5)
                << seed << " " << i;
    }
    // With no energy there is nothing to divide by, and the result is fixed at a largest
    // coefficient of 0 and a ratio of 1.
    const float silent[] = {0.0f, 0.0f};
    EXPECT_EQ(levinsonDurbin(a, k, silent, 1), std::make_pair(0.0, 1.0));
    // A lag larger than lag 0 cannot come from a real signal and would need |k| = 1.5. The call
    // reports 1 as the largest coefficient and leaves the predictor at zero rather than returning
    // an unstable filter.
    const float unstable[] = {1.0f, 1.5f};
    EXPECT_EQ(levinsonDurbin(a, k, unstable, 1), std::make_pair(1.0, 1.0));
    EXPECT_EQ(a[1], 0.0);
}

TEST(LinearPrediction, LatticeAndLineSpectrumSynthesisAreTheAllPoleFilter)
{
    constexpr int order = 10;
    const auto r = autocorrelation(order, 7);
    std::vector<double> a(order + 1), k(order);
    levinsonDurbin(a.data(), k.data(), r.data(), order);
    const auto x = randomFloats(2000, 8);
    const auto want = allPole(a, x);

    auto lattice = x;
    std::vector<double> state(order, 0.0);
    // The signal is run in two halves with one state, so the comparison also fails if anything is
    // lost at a block border.
    latticeSynthesis(lattice.data(), state.data(), k.data(), 1000, order);
    latticeSynthesis(lattice.data() + 1000, state.data(), k.data(), 1000, order);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(lattice[i], want[i], 1.0e-4 * (1.0 + std::abs(want[i]))) << i;

    auto interpolated = x;
    std::vector<double> state2(order, 0.0);
    // Start and end coefficients are the same, so interpolating between them must give the fixed
    // filter.
    latticeSynthesisInterpolated(interpolated.data(), state2.data(), k.data(), k.data(), 2000, order);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(interpolated[i], want[i], 1.0e-4 * (1.0 + std::abs(want[i]))) << i;

    // Line spectral frequencies: the roots of P = A + z^-(p+1) A(1/z) and Q = A - z^-(p+1) A(1/z).
    std::vector<long double> p(order + 2), q(order + 2);
    // lo is the predictor and hi the predictor reversed and delayed by one, with zero beyond
    // either end. At i = 0 this gives 1 + 0 in both, at i = 11 it gives 0 + 1 in P and 0 - 1 in Q.
    for (int i = 0; i <= order + 1; ++i)
    {
        const long double lo = i <= order ? a[static_cast<size_t>(i)] : 0.0L;
        const long double hi = order + 1 - i <= order ? a[static_cast<size_t>(order + 1 - i)] : 0.0L;
        p[static_cast<size_t>(i)] = lo + hi;
        q[static_cast<size_t>(i)] = lo - hi;
    }
    auto exact = unitCircleRootFrequencies(p);
    const auto qRoots = unitCircleRootFrequencies(q);
    exact.insert(exact.end(), qRoots.begin(), qRoots.end());
    std::sort(exact.begin(), exact.end());
    // P and Q are of degree 11. With an even order P has a root at z = -1 and Q one at z = 1,
    // which the root finder drops; the other ten form five conjugate pairs each, so five
    // frequencies come from either.
    ASSERT_EQ(exact.size(), static_cast<size_t>(order));
    std::vector<float> lsf(order);
    ASSERT_TRUE(lpcToLineSpectrum(lsf.data(), a.data(), order, 4096));
    for (int i = 0; i < order; ++i)
        EXPECT_NEAR(lsf[static_cast<size_t>(i)], exact[static_cast<size_t>(i)], 1.0e-4) << i;

    // The synthesis is fed the frequencies from the root finder, not those from lpcToLineSpectrum,
    // so an error in the conversion cannot hide or cause one here.
    std::vector<float> exactLsf(exact.begin(), exact.end());
    auto lines = x;
    // The line-spectrum filters keep 2 * order + 1 values of state, 21 here, against the 10 of the
    // lattice.
    std::vector<double> lineState(2 * order + 1, 0.0);
    lineSpectrumSynthesis(lines.data(), exactLsf.data(), lineState.data(), 2000, order);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(lines[i], want[i], 1.0e-3 * (1.0 + std::abs(want[i]))) << i;
    auto glided = x;
    std::vector<double> glideState(2 * order + 1, 0.0);
    lineSpectrumSynthesisInterpolated(glided.data(), exactLsf.data(), exactLsf.data(), glideState.data(),
                                      2000, order);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(glided[i], want[i], 1.0e-3 * (1.0 + std::abs(want[i]))) << i;
}

TEST(LinearPrediction, FirFromDoubleTaps)
{
    const double taps[] = {0.5, -0.25, 0.125};
    auto x = randomFloats(64, 9);
    const auto original = x;
    float history[2] = {};
    firProcessFromDouble(x.data(), history, taps, 64, 2);
    // The order passed is 2 for three taps. The first two outputs reach back into the history, so
    // the check starts where the formula has all its inputs in the block.
    for (size_t i = 2; i < x.size(); ++i)
        EXPECT_NEAR(x[i], 0.5 * original[i] - 0.25 * original[i - 1] + 0.125 * original[i - 2], 1.0e-6);
}

//==============================================================================
TEST(AdaptiveFilter, NlmsIdentifiesAnUnknownFir)
{
    const std::vector<double> h{0.5, -0.3, 0.2, 0.1};
    const auto x = randomFloats(20000, 10);
    // The target is the input through h with no noise added, and the adaptive filter has as many
    // weights as h has taps, so the error can go down to almost nothing.
    std::vector<float> d(x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t k = 0; k < h.size() && k <= i; ++k)
            d[i] += static_cast<float>(h[k] * x[i - k]);
    std::vector<float> weights(4, 0.0f), history(4, 0.0f), error(x.size());
    // The return value is the number of samples processed. The weights and the history carry over
    // into the second call, which goes on adapting where this one stopped.
    EXPECT_EQ(nlmsFilter(error.data(), x.data(), d.data(), weights.data(), history.data(), 10000, 4, 0.5f),
              10000);
    nlmsFilter(error.data() + 10000, x.data() + 10000, d.data() + 10000, weights.data(), history.data(),
               10000, 4, 0.5f);
    for (size_t k = 0; k < h.size(); ++k)
        EXPECT_NEAR(weights[k], h[k], 1.0e-3) << k;
    EXPECT_LT(std::abs(error.back()), 1.0e-3f);
    // The history holds the last four inputs with the oldest first, so history[3] is the final
    // sample, while weights[0] belongs to the newest input.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(history[k], x[x.size() - 4 + k]);
}

TEST(PhaseLockedLoop, LocksOntoASine)
{
    constexpr double f = 0.02, amplitude = 0.7;
    std::vector<float> x(80000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::cos(2.0 * pi * f * static_cast<double>(i) + 0.3));
    // The loop starts 2.5 % below the true frequency and has to pull in. Frequency, phase and
    // low-pass values are its whole state and are updated by each call.
    float frequency = 0.0195f, phase = 0.0f, lowpass[2] = {0.0f, 0.0f};
    std::vector<float> iq(2 * 512);
    // 156 full blocks fit and the last 128 samples are not used. Since iq is overwritten each
    // time, the averages at the end cover just the last block.
    for (size_t start = 0; start + 512 <= x.size(); start += 512)
    {
        const auto [reported, reportedPhase] =
            phaseLockedLoop(x.data() + start, iq.data(), 512, 0.001f, 0.0005f, frequency, phase, lowpass);
        EXPECT_EQ(reported, frequency);
        EXPECT_EQ(reportedPhase, phase);
    }
    // Locked: the loop's frequency, the demodulated amplitude in I and nothing in Q.
    EXPECT_NEAR(frequency, f, 3.0e-5);
    double i = 0.0, q = 0.0;
    for (int n = 0; n < 512; ++n)
        i += iq[static_cast<size_t>(2 * n)], q += iq[static_cast<size_t>(2 * n + 1)];
    EXPECT_NEAR(i / 512.0, amplitude, 0.01 * amplitude);
    EXPECT_NEAR(q / 512.0, 0.0, 0.01);
}

//==============================================================================
TEST(Followers, EnvelopeModes)
{
    std::vector<float> ones(300, 1.0f), zeros(300, 0.0f), y(300);
    for (const int mode : {0, 1, 2})
    {
        float state = 0.0f;
        envelopeFollow(ones.data(), y.data(), state, 300, 100.0f, 50.0f, mode);
        // Times are in samples: each step closes 1 / 100 of the distance to the target, so 300
        // steps reach 1 - 0.99^300 = 0.951. Mode 2 outputs the square root of its state.
        const double rise = 1.0 - std::pow(1.0 - 1.0 / 100.0, 300);
        EXPECT_NEAR(y.back(), mode == 2 ? std::sqrt(rise) : rise, 1.0e-4) << mode;
        // The fall is computed from the state, not from the last output, because in mode 2 the two
        // differ by the square root.
        const float top = state;
        envelopeFollow(zeros.data(), y.data(), state, 300, 100.0f, 50.0f, mode);
        const double fall = top * std::pow(1.0 - 1.0 / 50.0, 300);
        EXPECT_NEAR(y.back(), mode == 2 ? std::sqrt(fall) : fall, 1.0e-4) << mode;
    }
    // An input of 1 equals its own square and cannot tell the modes apart. With 2 and times of one
    // sample, mode 1 must jump straight to the square, 4.
    std::vector<float> twos(2000, 2.0f);
    float state = 0.0f;
    envelopeFollow(twos.data(), y.data(), state, 300, 1.0f, 1.0f, 1);
    EXPECT_NEAR(y.back(), 4.0f, 1.0e-5f);
}

TEST(Followers, OnsetsStandOutAndAreHeld)
{
    std::vector<float> x(3000, 0.0f), detection(3000);
    // Alternating signs keep the magnitude at exactly 1 from sample 1000 on, so the step is the
    // only event to detect.
    for (size_t i = 1000; i < x.size(); ++i)
        x[i] = (i % 2 == 0) ? 1.0f : -1.0f;
    float state[3] = {0.0f, 0.0f, 0.0f};
    onsetFollow(x.data(), detection.data(), state, 3000, 5.0f, 2000.0f, 500.0f, 0.01f);
    // Silence must give exactly 0, not a small residue from comparing two empty followers.
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(detection[i], 0.0f) << i;
    EXPECT_GT(*std::max_element(detection.begin() + 1000, detection.begin() + 1020), 1.0f);
    // While held the slow follower tracks the fast one: no detection.
    EXPECT_EQ(detection[1200], 0.0f);
}

//==============================================================================
TEST(Pitch, EveryMethodFindsAHarmonicTonesPeriod)
{
    constexpr int n = 2048;
    const auto harmonics = [](double f0)
    {
        return std::vector<std::pair<double, double>>{
            {f0, 1.0}, {2 * f0, 0.6}, {3 * f0, 0.4}, {4 * f0, 0.3}, {5 * f0, 0.2}};
    };
    // A long period whose multiples lie beyond the search: every method finds
    // it (the peak-picking methods short by the falling overlap of the frame).
    constexpr double slow = 1.0 / 600.3;
    const auto low = sines(n, harmonics(slow));
    for (int method = 0; method <= 3; ++method)
    {
        const auto [f, clarity] = pitchEstimate(low.data(), n, method);
        EXPECT_NEAR(f, slow, (method == 3 ? 5.0e-3 : 2.0e-2) * slow) << method;
        EXPECT_GT(clarity, 0.8f) << method;
    }
    // A short period among its multiples: the first-strong-peak and difference methods keep it.
    constexpr double fast = 1.0 / 100.4;
    auto tone = sines(n, harmonics(fast));
    // The decay brings the tone to about half its level by the end of the frame, so successive
    // periods keep their shape but not their size.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] *= static_cast<float>(std::exp(-static_cast<double>(i) / 3000.0));
    for (const int method : {2, 3})
    {
        const auto [f, clarity] = pitchEstimate(tone.data(), n, method);
        EXPECT_NEAR(f, fast, 5.0e-3 * fast) << method;
        EXPECT_GT(clarity, 0.8f) << method;
    }
    for (const int method : {0, 1})
    {
        // Methods 0 and 1 may settle on a multiple of the period, which is accepted. An estimate
        // of 1 / 200.8 gives 2 periods, a whole number; one of 1 / 150.6 gives 1.5 and fails.
        const double periods = 1.0 / (pitchEstimate(tone.data(), n, method).first * 100.4);
        EXPECT_NEAR(periods, std::round(periods), 5.0e-3 * periods) << method;
    }
    // Noise has no period, and the low clarity is what lets a caller tell it from a tone.
    const auto noise = randomFloats(n, 11);
    for (int method = 0; method <= 3; ++method)
        EXPECT_LT(pitchEstimate(noise.data(), n, method).second, 0.5f) << method;
    // An unknown method gives a frequency and a clarity of zero.
    EXPECT_EQ(pitchEstimate(tone.data(), n, 7), std::make_pair(0.0f, 0.0f));
}

TEST(Pitch, OctaveCorrectionFindsTheFundamental)
{
    constexpr int n = 1024; // 512 bins
    std::vector<float> magnitudes(n / 2, 0.0f);
    // Twelve harmonics with falling strength fill bins 40 to 480, all below the 512 available.
    for (int h = 1; h <= 12; ++h)
        magnitudes[static_cast<size_t>(40 * h)] = 1.0f / h;
    // The fundamental at bin 40 is a fraction 40 / 512 of Nyquist.
    EXPECT_EQ(octaveCorrect(magnitudes.data(), n, 40.0f / 512.0f), 40);
    // An estimate an octave too low points at bin 20, which is empty, and must be moved up to the
    // real fundamental.
    EXPECT_EQ(octaveCorrect(magnitudes.data(), n, 20.0f / 512.0f), 40);
}

TEST(Pitch, InharmonicityOfStiffStringPartials)
{
    constexpr int n = 4096;
    constexpr double f0 = 0.01, b = 1.0e-4;
    std::vector<float> magnitudes(n / 2, 0.0f), frequencies(n / 2);
    for (int k = 0; k < n / 2; ++k)
        frequencies[static_cast<size_t>(k)] = static_cast<float>(k) / n;
    for (int h = 1; h <= 12; ++h)
    {
        // The stretch is written relative to the first partial, so h = 1 stays at f0. The twelfth
        // lies at 0.12 * 1.0143 = 0.1217, about seven bins above its harmonic place.
        const double fh = h * f0 * (1.0 + b * (h * h - 1.0));
        const auto bin = static_cast<size_t>(std::lround(fh * n));
        magnitudes[bin] = 1.0f;
        // The exact frequency replaces the bin centre. Half a bin is about 7 % of the twelfth
        // partial's shift, too coarse for the 2 % asked of the result.
        frequencies[bin] = static_cast<float>(fh);
    }
    std::vector<std::int32_t> bins(12);
    EXPECT_NEAR(harmonicInharmonicity(bins.data(), 12, magnitudes.data(), frequencies.data(), n,
                                      static_cast<float>(f0)),
                b, 2.0e-6);
    // The first bin returned is that of the fundamental, 40.96 rounded to 41.
    EXPECT_EQ(bins[0], std::lround(f0 * n));
}

//==============================================================================
TEST(SpectralDescriptors, ZeroCrossingsFlatnessAndRolloff)
{
    std::vector<float> sine(1000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2.0 * pi * 0.01 * static_cast<double>(i) + 0.1));
    float last = 0.0f;
    // The measure counts crossings per sample, two for each cycle: 20 in 1000 samples give 0.02
    // for a sine at 0.01. The bound amounts to one crossing, and last carries the final sample
    // into the next call.
    EXPECT_NEAR(zeroCrossingFrequency(sine.data(), last, 1000), 0.02, 1.0e-3);
    EXPECT_EQ(last, sine.back());
    std::vector<float> flat(10, 0.0f);
    // Going from the positive last sample to zeros is not a crossing.
    EXPECT_EQ(zeroCrossingFrequency(flat.data(), last, 10), 0.0f);

    std::vector<float> constant(256, 3.0f), silence(256, 0.0f), single(256, 0.0f);
    single[40] = 1.0f;
    // Flatness is the geometric mean over the arithmetic mean: 1 for equal bins and 0 as soon as a
    // bin is empty beside a filled one. Silence would be 0 / 0 and is defined as 1.
    EXPECT_NEAR(spectralFlatness(constant.data(), 256, 0.0f, 0.5f), 1.0f, 1.0e-6f);
    EXPECT_EQ(spectralFlatness(silence.data(), 256, 0.0f, 0.5f), 1.0f);
    EXPECT_EQ(spectralFlatness(single.data(), 256, 0.0f, 0.5f), 0.0f);

    for (const int i : {1, 40, 255})
    {
        std::vector<float> one(256, 0.0f);
        one[static_cast<size_t>(i)] = 2.0f;
        for (const float fraction : {0.1f, 0.5f, 0.9f})
        {
            const float low = spectralRolloffLow(one.data(), 256, fraction);
            const float high = spectralRolloffHigh(one.data(), 256, fraction);
            // Bin i stands for the span from i - 0.5 to i + 0.5, at 0.5 / 256 cycles per sample
            // each. With all energy in bin 40, either measure must stay between 0.0771 and 0.0791
            // whatever the fraction.
            EXPECT_GT(low, (i - 0.5) * 0.5 / 256.0);
            EXPECT_LT(low, (i + 0.5) * 0.5 / 256.0);
            EXPECT_GT(high, (i - 0.5) * 0.5 / 256.0);
            EXPECT_LT(high, (i + 0.5) * 0.5 / 256.0);
        }
    }
    EXPECT_NEAR(spectralRolloffLow(constant.data(), 256, 0.5f), 0.25f, 2.0e-3f);
    // With no energy to divide up, both measures return the top of the range, 0.5.
    EXPECT_EQ(spectralRolloffLow(silence.data(), 256, 0.5f), 0.5f);
    EXPECT_EQ(spectralRolloffHigh(silence.data(), 256, 0.5f), 0.5f);
}

TEST(SpectralDescriptors, Fluxes)
{
    std::vector<float> a(64, 0.0f), b(64, 0.0f), previous(64, 0.0f);
    // The two spectra share no bin, so their correlation is 0 and the flux between them is 1.
    for (int i = 1; i < 32; ++i)
        a[static_cast<size_t>(i)] = 1.0f;
    for (int i = 32; i < 64; ++i)
        b[static_cast<size_t>(i)] = 1.0f;
    SpectralFluxCorrelation record{a.data(), 0.0f, previous.data()};
    // The previous spectrum is still all zero, which has no correlation to speak of; the first
    // call therefore reports 0 and not a full change.
    EXPECT_EQ(spectralFluxCorrelation(record, 64), 0.0f);
    EXPECT_NEAR(spectralFluxCorrelation(record, 64), 0.0f, 1.0e-3f);
    // Only the pointer to the present spectrum changes. The record's previous buffer still holds
    // a, and after the call it must hold b.
    record.present = b.data();
    EXPECT_NEAR(spectralFluxCorrelation(record, 64), 1.0f, 1.0e-6f);
    EXPECT_EQ(previous, b);

    std::vector<float> before(64, 0.0f);
    SpectralFluxDifference state{0.0f, before.data()};
    EXPECT_GT(spectralFluxDifference(a.data(), state, 64), 0.0f);
    // Repeating a spectrum gives exactly 0, which also shows that the state took over a during the
    // first call.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(spectralFluxDifference(a.data(), state, 64), 0.0f);
    EXPECT_GT(spectralFluxDifference(b.data(), state, 64), 1.0f);
}

//==============================================================================
TEST(Partials, MatchingContinuesTracksAndStartsNewOnes)
{
    constexpr int n = 1000; // 500 bins, 1 / 1000 cycles per sample each
    std::vector<float> binFrequencies(n / 2), magnitudes(n / 2, 0.0f);
    for (int k = 0; k < n / 2; ++k)
        binFrequencies[static_cast<size_t>(k)] = static_cast<float>(k) / n;
    // The first two peaks lie one bin away from the tracks at 0.1 and 0.2 and must continue them;
    // the third is near neither.
    magnitudes[101] = 1.0f, magnitudes[199] = 0.5f, magnitudes[300] = 0.3f;
    std::vector<float> frequencies(n / 2, 0.0f);
    frequencies[0] = 0.1f, frequencies[1] = 0.2f;
    int count = 2;
    std::vector<std::int32_t> bins(n / 2), tracks(n / 2);
    // The count goes in as the number of tracks and comes out as the number of partials. For each
    // partial, tracks gives the old index or -1 for a new one, and frequencies is updated in
    // place.
    partialMatch(bins.data(), tracks.data(), count, binFrequencies.data(), magnitudes.data(),
                 frequencies.data(), n);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(bins[0], 101);
    EXPECT_EQ(bins[1], 199);
    EXPECT_EQ(bins[2], 300);
    EXPECT_EQ(tracks[0], 0);
    EXPECT_EQ(tracks[1], 1);
    EXPECT_EQ(tracks[2], -1);
    EXPECT_FLOAT_EQ(frequencies[2], 0.3f);
}

TEST(Partials, CubicPhaseMeetsBothEndsAndLinearGlides)
{
    constexpr int length = 480;
    // A steady partial whose end phase matches its frequency: a plain cosine.
    std::vector<float> steady(length, 0.0f);
    const double f = 0.013, p0 = 0.7;
    // The partial makes 6.24 turns over the block, so the end phase is 0.7 plus 0.24 of a turn,
    // about 2.208. With this phase the cubic has nothing to correct and becomes a straight line.
    const double p1 = std::remainder(p0 + 2.0 * pi * f * length, 2.0 * pi);
    EXPECT_EQ(partialSynthesisCubic(steady.data(), length, static_cast<float>(f), static_cast<float>(f), 0.5f,
                                    0.5f, static_cast<float>(p0), static_cast<float>(p1)),
              length);
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR(steady[static_cast<size_t>(i)], 0.5 * std::cos(p0 + 2.0 * pi * f * i), 1.0e-5) << i;

    // A glide between different frequencies and phases: the MQ cubic, whose
    // phase at the end equals the end phase (mod 2 pi) with the end frequency.
    const double f0 = 0.01, f1 = 0.02, q0 = 0.2, q1 = -2.5;
    // g is how far a glide at the mean frequency would miss the end phase, and m the whole number
    // of turns that makes the correction smallest. Here g = 47.94 is 7.63 turns, so m = 8 and d =
    // 2.33 radians remain to be spread over the block.
    const double g = pi * (f0 + f1) * length + q0 - q1;
    const double m = std::floor(g / (2.0 * pi) + 0.5), d = 2.0 * pi * m - g;
    const double alpha = 3.0 * d / (length * length) + pi * (f1 - f0) / length;
    const double beta = -2.0 * d / (static_cast<double>(length) * length * length);
    const auto theta = [&](double t) { return q0 + 2.0 * pi * f0 * t + alpha * t * t + beta * t * t * t; };
    // These two checks test the reference formula itself, so that a mistake in alpha or beta is
    // not taken for one in the synthesis.
    EXPECT_NEAR(std::remainder(theta(length) - q1, 2.0 * pi), 0.0, 1.0e-9);
    EXPECT_NEAR((theta(length + 1.0e-4) - theta(length - 1.0e-4)) / 2.0e-4, 2.0 * pi * f1, 1.0e-6);
    // The buffer starts at 1 to show that the partial is added to what is there, not written over
    // it. The amplitude falls to 0 at sample length, one past the end, so the last sample is not
    // yet silent.
    std::vector<float> glide(length, 1.0f);
    partialSynthesisCubic(glide.data(), length, static_cast<float>(f0), static_cast<float>(f1), 1.0f, 0.0f,
                          static_cast<float>(q0), static_cast<float>(q1));
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR(glide[static_cast<size_t>(i)],
                    1.0 + (1.0 - static_cast<double>(i) / length) * std::cos(theta(i)), 2.0e-5)
            << i;

    std::vector<float> linear(length, 0.0f);
    const float end = partialSynthesisLinear(linear.data(), length, 0.01f, 0.01f, 1.0f, 1.0f, 0.5f);
    for (int i = 0; i < length; ++i)
        ASSERT_NEAR(linear[static_cast<size_t>(i)], std::cos(0.5 + 2.0 * pi * 0.01 * i), 1.0e-5) << i;
    // The return value is the phase for the next block's first sample, wrapped into [-pi, pi).
    // After 4.8 turns from 0.5 it is 0.5 - 0.2 * 2 pi = -0.757.
    EXPECT_NEAR(end, std::remainder(0.5 + 2.0 * pi * 0.01 * length, 2.0 * pi), 1.0e-5);
    EXPECT_GE(end, -static_cast<float>(pi));
    EXPECT_LT(end, static_cast<float>(pi));
}
