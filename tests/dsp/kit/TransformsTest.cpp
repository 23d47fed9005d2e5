// The kit's conventional transforms against a naive DFT, DCT and DST in long
// double, convolution and correlation against direct sums, Goertzel, Haar and
// the power-of-two helper.

#include "dsp/kit/spectral/QXVTransforms.h"
#include "support/AllocationCounter.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

using tessaly::test::randomDoubles;
using tessaly::test::randomFloats;

namespace
{
// Written with more digits than an 80-bit or 64-bit long double keeps, so the constant is rounded
// only once, to whatever width the platform gives the type.
constexpr long double piLong = 3.141592653589793238462643383279502884L;

// Root of the summed squared error over the summed squared reference. Want {3, 4} against got {3,
// 4.5} gives sqrt(0.25 / 25) = 0.1. The loop runs over `want`, so `got` must be at least as long,
// and entries past that length are not looked at.
template <typename T> double relativeRms(const std::vector<T>& got, const std::vector<long double>& want)
{
    long double error = 0.0L, energy = 0.0L;
    for (size_t k = 0; k < want.size(); ++k)
    {
        const long double d = static_cast<long double>(got[k]) - want[k];
        error += d * d;
        energy += want[k] * want[k];
    }
    // The floor keeps an all-zero reference from dividing by zero: an exact match then gives 0,
    // and a nonzero error is blown up instead of becoming NaN.
    return static_cast<double>(std::sqrt(error / std::max(energy, 1.0e-30L)));
}

// The packed spectrum of the conventional DFT X[k] = sum x[j] exp(-2 pi i jk / n).
std::vector<long double> naivePackedSpectrum(const std::vector<double>& x)
{
    // Only bins 0 to n/2 are computed, since the rest of a real signal's spectrum is their
    // conjugate. Bins 0 and n/2 are purely real, so their real parts share the first two slots;
    // for n = 4 the layout is [X0, X2, Re X1, Im X1]. This needs an even n, because with an odd
    // one no bin lies exactly at n/2.
    const size_t n = x.size();
    std::vector<long double> packed(n), cosines(n), sines(n);
    for (size_t m = 0; m < n; ++m)
    {
        const long double angle = -2.0L * piLong * static_cast<long double>(m) / static_cast<long double>(n);
        cosines[m] = std::cos(angle);
        sines[m] = std::sin(angle);
    }
    for (size_t k = 0; k <= n / 2; ++k)
    {
        long double re = 0.0L, im = 0.0L;
        for (size_t j = 0; j < n; ++j)
        {
            // The exponential repeats after n steps, so j * k is reduced modulo n to index the
            // table. The cosine and sine are thus taken only at angles within one turn, which
            // keeps large products from costing precision.
            re += x[j] * cosines[(j * k) % n];
            im += x[j] * sines[(j * k) % n];
        }
        if (k == 0)
            packed[0] = re;
        else if (k == n / 2)
            packed[1] = re;
        else
        {
            packed[2 * k] = re;
            packed[2 * k + 1] = im;
        }
    }
    return packed;
}

// Tabulates a definition: `term(k)` supplies the complete sum for output k, and the result has the
// long double form that `checkPair` expects as its reference.
template <typename F> std::vector<long double> naive(int count, F term)
{
    std::vector<long double> out(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        out[static_cast<size_t>(k)] = term(k);
    return out;
}

template <typename T> std::vector<T> as(const std::vector<double>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

// Widens the original input to long double so that a round trip is measured with the same relative
// error as a forward result.
template <typename T> double restoredError(const std::vector<T>& got, const std::vector<double>& want)
{
    std::vector<long double> w(want.begin(), want.end());
    return relativeRms(got, w);
}

// Direct sums: c[m] = sum_j x[j + m] y[j] for m >= 0, and for m < 0 sum_j x[j] y[j - m].
std::vector<double> directCorrelation(const std::vector<float>& x, const std::vector<float>& y, int lag)
{
    // Holds the one value asked for; it is returned as a one-element vector, so callers read index
    // 0. With x = {1, 2, 3} and y = {1, 1}, lag 1 gives 2 + 3 = 5, and lag -1 keeps only x[0] *
    // y[1] = 1.
    double sum = 0.0;
    for (size_t j = 0; j < y.size(); ++j)
    {
        // The index is signed because a negative lag starts before x. It is tested against both
        // ends before the cast back to size_t, so samples outside x count as zero.
        const long i = static_cast<long>(j) + lag;
        if (i >= 0 && i < static_cast<long>(x.size()))
            sum += static_cast<double>(x[static_cast<size_t>(i)]) * y[j];
    }
    return {sum};
}

// A transform pair in both precisions: the forward result against `want`, the inverse against the input.
void checkPair(const char* name, const std::vector<double>& input, const std::vector<long double>& want,
               int n, void (*forward)(float*, int), void (*forwardDouble)(double*, int),
               void (*inverse)(float*, int), void (*inverseDouble)(double*, int))
{
    // The transforms work in place, so each precision gets its own copy. The vectors keep the
    // input's length, which may be more than n: DCT-I passes n + 1 values along with n.
    auto f = as<float>(input);
    auto d = input;
    forward(f.data(), n);
    forwardDouble(d.data(), n);
    // The forward results must be compared before the inverses run, because those overwrite the
    // same buffers. The limits differ by precision: 1e-6 for float and 1e-13 for double.
    EXPECT_LE(relativeRms(f, want), 1e-6) << name << " " << n;
    EXPECT_LE(relativeRms(d, want), 1e-13) << name << " " << n;
    // Each inverse starts from its own forward output, so this checks the round trip, including
    // the scaling: the pair must return the input itself and not a multiple of it.
    inverse(f.data(), n);
    inverseDouble(d.data(), n);
    EXPECT_LE(restoredError(f, input), 1e-6) << name << " " << n;
    EXPECT_LE(restoredError(d, input), 1e-13) << name << " " << n;
}
} // namespace

TEST(KitTransforms, RealDFTAndItsInverseAgainstANaiveDFT)
{
    // Begins at 2, the shortest length at which bins 0 and n/2 are distinct and fill the packed
    // spectrum between them.
    for (int n = 2; n <= 4096; n *= 2)
    {
        const auto x = randomDoubles(n, n);
        checkPair("real DFT", x, naivePackedSpectrum(x), n, realFftForward, realFftForwardDouble,
                  realFftInverse, realFftInverseDouble);
    }
    // Two hand-worked spectra pin the layout and the sign without relying on the naive sum. The
    // shifted impulse has X[k] = exp(-pi i k / 2), so X0 = 1, X1 = -i and X2 = -1, packed as {1,
    // -1, 0, -1}. A positive exponent would turn the last entry into +1.
    std::vector<float> impulse{1, 0, 0, 0}, shifted{0, 1, 0, 0};
    realFftForward(impulse.data(), 4);
    realFftForward(shifted.data(), 4);
    EXPECT_EQ(impulse, (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(shifted, (std::vector<float>{1, -1, 0, -1}));
}

TEST(KitTransforms, CosineAndSineTransformsAgainstTheirDefinitions)
{
    for (int n = 2; n <= 1024; n *= 2)
    {
        // cos and sin of pi m / (2n), m modulo 4n.
        std::vector<long double> cosTable(static_cast<size_t>(4 * n)), sinTable(static_cast<size_t>(4 * n));
        // One table serves all three definitions, as their angles are whole multiples of pi / (2n)
        // and the functions repeat after 4n such steps.
        for (int m = 0; m < 4 * n; ++m)
        {
            cosTable[static_cast<size_t>(m)] = std::cos(piLong * m / (2 * n));
            sinTable[static_cast<size_t>(m)] = std::sin(piLong * m / (2 * n));
        }
        // The argument is a long and is reduced here, so callers pass the raw products. They must
        // not be negative, since the remainder would then be a negative index.
        const auto cosAt = [&](long m) { return cosTable[static_cast<size_t>(m % (4 * n))]; };
        const auto sinAt = [&](long m) { return sinTable[static_cast<size_t>(m % (4 * n))]; };
        // DCT-I spans n intervals and so takes n + 1 points, while the two type II transforms take
        // the first n of the same values.
        const auto x = randomDoubles(n + 1, 3 * n);
        const std::vector<double> a(x.begin(), x.begin() + n);
        // DCT-II without any scale factor: the sum of a[j] cos(pi (2j + 1) k / (2n)), so output 0
        // is the plain sum of the input.
        const auto cosII = naive(n,
                                 [&](int k)
                                 {
                                     long double s = 0.0L;
                                     for (int j = 0; j < n; ++j)
                                         s += a[static_cast<size_t>(j)] * cosAt((2L * j + 1) * k);
                                     return s;
                                 });
        // DST-II, also unscaled. Output k belongs to frequency k + 1, because the sine of
        // frequency 0 is zero throughout; the last output, k = n - 1, is the alternating sum of
        // the input.
        const auto sinII = naive(n,
                                 [&](int k)
                                 {
                                     long double s = 0.0L;
                                     for (int j = 0; j < n; ++j)
                                         s += a[static_cast<size_t>(j)] * sinAt((2L * j + 1) * (k + 1));
                                     return s;
                                 });
        // DCT-I counts the two end points once and the inner points twice; cosAt(2jk) is cos(pi j
        // k / n). For n = 2 and x = {1, 2, 3} the outputs are 1 + 3 + 4 = 8, 1 - 3 + 0 = -2 and 1
        // + 3 - 4 = 0.
        const auto cosI = naive(n + 1,
                                [&](int k)
                                {
                                    long double s =
                                        x[0] + ((k % 2 == 0) ? 1.0L : -1.0L) * x[static_cast<size_t>(n)];
                                    for (int j = 1; j < n; ++j)
                                        s += 2.0L * x[static_cast<size_t>(j)] * cosAt(2L * j * k);
                                    return s;
                                });
        checkPair("DCT-II", a, cosII, n, dctIIForward, dctIIForwardDouble, dctIIInverse, dctIIInverseDouble);
        checkPair("DST-II", a, sinII, n, dstIIForward, dstIIForwardDouble, dstIIInverse, dstIIInverseDouble);
        checkPair("DCT-I", x, cosI, n, dctIForward, dctIForwardDouble, dctIInverse, dctIInverseDouble);
    }
}

TEST(KitTransforms, InverseComplexDFTIsScaledByOneOverN)
{
    // Starts at length 1, where the transform is the identity and the scale is 1.
    for (int n = 1; n <= 2048; n *= 2)
    {
        // n complex values stored as 2n doubles, real part first and imaginary part after it.
        const auto x = randomDoubles(2 * n, 5 * n);
        std::vector<std::complex<long double>> twiddles(static_cast<size_t>(n));
        for (int m = 0; m < n; ++m)
            twiddles[static_cast<size_t>(m)] = std::polar(1.0L, 2.0L * piLong * m / n);
        std::vector<long double> want(x.size());
        for (int j = 0; j < n; ++j)
        {
            std::complex<long double> s = 0.0L;
            for (int k = 0; k < n; ++k)
                s += std::complex<long double>(x[static_cast<size_t>(2 * k)],
                                               x[static_cast<size_t>(2 * k + 1)]) *
                     twiddles[static_cast<size_t>((j * k) % n)];
            // The reference carries the factor 1/n, so the routine is expected to leave its data
            // already scaled.
            want[static_cast<size_t>(2 * j)] = s.real() / n;
            want[static_cast<size_t>(2 * j + 1)] = s.imag() / n;
        }
        auto d = x;
        // The call also returns the factor. Comparing exactly is sound because n is a power of two
        // and 1/n therefore has no rounding. The call must come before the comparison below, as it
        // transforms `d` in place.
        EXPECT_EQ(complexFftInverseDouble(d.data(), n), 1.0 / n);
        EXPECT_LE(relativeRms(d, want), 1e-13) << n;
    }
}

TEST(KitTransforms, GoertzelIsASingleBinOfTheDFT)
{
    // One period of a sine. In bin 1 the samples 1 and -1 contribute -i each, so the result is
    // -2i, which fixes the sign of the exponent as well as the size.
    const float x[4] = {0, 1, 0, -1};
    const auto bin = goertzelBin(x, 4, 1);
    EXPECT_NEAR(bin.real, 0.0f, 1e-6f);
    EXPECT_NEAR(bin.imag, -2.0f, 1e-6f);
    // 37 is not a power of two, so the single-bin routine is held to lengths that the fast
    // transforms leave alone. The bins cover zero frequency, the last one below n/2 (18) and one
    // from the mirrored half (36, the conjugate of bin 1).
    const auto signal = randomFloats(37, 2);
    for (int k : {0, 1, 5, 18, 36})
    {
        std::complex<long double> want = 0.0L;
        for (int j = 0; j < 37; ++j)
            want += static_cast<long double>(signal[static_cast<size_t>(j)]) *
                    std::polar(1.0L, -2.0L * piLong * static_cast<long double>((j * k) % 37) / 37);
        const auto got = goertzelBin(signal.data(), 37, k);
        EXPECT_NEAR(got.real, static_cast<double>(want.real()), 1e-5) << k;
        EXPECT_NEAR(got.imag, static_cast<double>(want.imag()), 1e-5) << k;
    }
}

TEST(KitTransforms, HaarDecomposesAndRestores)
{
    // A constant has no detail: the smooth term is 4 / 2 = 2 and the other three vanish.
    std::vector<float> ones{1, 1, 1, 1};
    haarForward(ones.data(), 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(ones[i], i == 0 ? 2.0f : 0.0f, 1e-6f) << i;
    std::vector<float> pair{1, -1};
    // Sum and difference are each divided by sqrt 2, so the detail is 2 / sqrt 2 = 1.4142135.
    haarForward(pair.data(), 2);
    EXPECT_FLOAT_EQ(pair[0], 0.0f);
    EXPECT_FLOAT_EQ(pair[1], 1.4142135f);
    // [a, b, c, d]: smooth (a+b+c+d)/2, coarse detail ((a+b)-(c+d))/2, fine details (a-b)/sqrt2, (c-d)/sqrt2.
    std::vector<float> four{4, 2, 5, 1};
    // Here the pair sums are equal, 6 and 6, so the coarse detail is zero while both fine details
    // are not. This tells the two levels and their positions apart.
    haarForward(four.data(), 4);
    EXPECT_NEAR(four[0], 6.0f, 1e-6f);
    EXPECT_NEAR(four[1], 0.0f, 1e-6f);
    EXPECT_NEAR(four[2], 2.0f / std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(four[3], 4.0f / std::sqrt(2.0f), 1e-6f);
    for (int n = 2; n <= 1024; n *= 2)
    {
        const auto x = randomFloats(n, n);
        auto y = x;
        haarForward(y.data(), n);
        // Orthonormal: the energy stays.
        double ex = 0.0, ey = 0.0;
        for (int i = 0; i < n; ++i)
        {
            ex += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
            ey += static_cast<double>(y[static_cast<size_t>(i)]) * y[static_cast<size_t>(i)];
        }
        // The limit grows with the energy, since longer inputs add up more rounding. The check has
        // to precede the inverse, which overwrites `y`.
        EXPECT_NEAR(ey, ex, 1e-5 * ex) << n;
        haarInverse(y.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-5) << n << " " << i;
    }
    // A length of 3 is not a power of two, so both directions must leave the data exactly as it
    // was.
    std::vector<float> odd{1, 2, 3};
    haarForward(odd.data(), 3);
    haarInverse(odd.data(), 3);
    EXPECT_EQ(odd, (std::vector<float>{1, 2, 3}));
}

TEST(KitTransforms, DirectConvolutionAndCorrelation)
{
    // The buffer needs room for 3 + 2 - 1 = 4 results, one more than the signal has. The
    // overlapping sums are 1, 1 + 2, 2 + 3 and 3.
    std::vector<float> signal{1, 2, 3, 0};
    const float kernel[2] = {1, 1};
    convolveInPlace(signal.data(), kernel, 3, 2);
    EXPECT_EQ(signal, (std::vector<float>{1, 3, 5, 3}));
    // The lengths include 1 on either side and kernels longer than the signal, where the overlap
    // is limited by the signal and not by the kernel.
    for (int a : {1, 4, 17})
        for (int b : {1, 3, 20})
        {
            const auto x = randomFloats(a, a * 31 + b);
            const auto k = randomFloats(b, a + b * 17);
            std::vector<float> conv(static_cast<size_t>(a + b - 1));
            std::copy(x.begin(), x.end(), conv.begin());
            convolveInPlace(conv.data(), k.data(), a, b);
            for (int j = 0; j < a + b - 1; ++j)
            {
                double want = 0.0;
                for (int m = 0; m < b; ++m)
                    if (j - m >= 0 && j - m < a)
                        want +=
                            static_cast<double>(k[static_cast<size_t>(m)]) * x[static_cast<size_t>(j - m)];
                ASSERT_NEAR(conv[static_cast<size_t>(j)], want, 1e-5) << a << " " << b << " " << j;
            }
            // Asks for three lags past the end of the signal. Nothing overlaps there, so the
            // reference loop runs no steps and the expected value is 0.
            const int outputs = a + 3;
            // The buffer first holds the a input values and then the outputs, so it must be as
            // long as the larger of the two.
            std::vector<float> corr(static_cast<size_t>(std::max(a, outputs)));
            std::copy(x.begin(), x.end(), corr.begin());
            correlateInPlace(corr.data(), k.data(), a, b, outputs);
            for (int i = 0; i < outputs; ++i)
            {
                double want = 0.0;
                for (int j = 0; j < b && i + j < a; ++j)
                    want += static_cast<double>(x[static_cast<size_t>(i + j)]) * k[static_cast<size_t>(j)];
                ASSERT_NEAR(corr[static_cast<size_t>(i)], want, 1e-5) << a << " " << b << " " << i;
            }
        }
    const auto x = randomFloats(50, 8);
    // The fixed window sums the same number of products for each lag: 50 - 10 + 1 = 41, so that
    // lag 9 ends at sample 9 + 40 = 49. The shrinking form uses all 50 - i pairs, which leaves
    // none for lags 50 to 59.
    std::vector<float> fixedWindow(10), shrinking(60);
    autocorrelateFixedWindow(fixedWindow.data(), x.data(), 10, 50);
    autocorrelate(shrinking.data(), x.data(), 60, 50);
    for (int i = 0; i < 60; ++i)
    {
        double fixedSum = 0.0, shrinkingSum = 0.0;
        for (int j = 0; j < 50; ++j)
        {
            if (i < 10 && j <= 40)
                fixedSum += static_cast<double>(x[static_cast<size_t>(i + j)]) * x[static_cast<size_t>(j)];
            if (i + j < 50)
                shrinkingSum +=
                    static_cast<double>(x[static_cast<size_t>(i + j)]) * x[static_cast<size_t>(j)];
        }
        if (i < 10)
        {
            ASSERT_NEAR(fixedWindow[static_cast<size_t>(i)], fixedSum, 1e-5) << i;
        }
        ASSERT_NEAR(shrinking[static_cast<size_t>(i)], shrinkingSum, 1e-5) << i;
    }
    // Eight lags from five samples leave no common window, 5 - 8 + 1 being below 1. The output
    // must then be cleared, not left at its earlier 3.0.
    std::vector<float> tooShort(8, 3.0f);
    autocorrelateFixedWindow(tooShort.data(), x.data(), 8, 5);
    EXPECT_EQ(tooShort, std::vector<float>(8, 0.0f));
}

TEST(KitTransforms, TransformBasedConvolutionAndCorrelationAgainstDirectSums)
{
    // Both buffers have the transform size, nextPowerOfTwo(3 + 2) = 8, and not just the length of
    // the data.
    std::vector<float> x{1, 2, 3, 0, 0, 0, 0, 0}, y{1, 1, 0, 0, 0, 0, 0, 0};
    fftConvolve(x.data(), y.data(), 3, 2);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], (std::vector<float>{1, 3, 5, 3, 0, 0, 0, 0})[i], 1e-6f) << i;
    // The fixed seed gives the same 40 pairs of lengths in each run, so a failure can be repeated.
    juce::Random lengths(4);
    for (int trial = 0; trial < 40; ++trial)
    {
        const int a = 1 + lengths.nextInt(500), b = 1 + lengths.nextInt(500);
        const int size = nextPowerOfTwo(a + b);
        const auto xs = randomFloats(a, trial), ys = randomFloats(b, trial + 1000);
        // The space after the data is filled with 9, not 0. The routines must clear this padding
        // themselves, or the nines would leak into the results.
        std::vector<float> cx(static_cast<size_t>(size), 9.0f), cy(static_cast<size_t>(size), 9.0f);
        std::copy(xs.begin(), xs.end(), cx.begin());
        std::copy(ys.begin(), ys.end(), cy.begin());
        // Copied before the convolution, which works on `cx` and `cy`, so that the correlation
        // starts from the same input.
        auto rx = cx, ry = cy;
        fftConvolve(cx.data(), cy.data(), a, b);
        fftCorrelate(rx.data(), ry.data(), a, b);
        // An output sums at most min(a, b) products, and rounding is taken to grow with the square
        // root of that count.
        const double scale = std::sqrt(static_cast<double>(std::min(a, b)));
        // Runs over the whole transform, so the tail after the last convolution value, index a + b
        // - 2, must come out as zero.
        for (int i = 0; i < size; ++i)
        {
            double conv = 0.0;
            for (int m = 0; m < b; ++m)
                if (i - m >= 0 && i - m < a)
                    conv += static_cast<double>(ys[static_cast<size_t>(m)]) * xs[static_cast<size_t>(i - m)];
            ASSERT_NEAR(cx[static_cast<size_t>(i)], conv, 1e-5 * scale) << a << " " << b << " " << i;
            // Positive lags at the start, negative lags wrapped to the end, zeros between.
            const int lag = i < a ? i : (i > size - b ? i - size : a);
            // A lag equal to a marks the gap. With a = 3, b = 2 and size 8, indices 0 to 2 are
            // lags 0 to 2, index 7 is lag -1, and 3 to 6 must be zero.
            const double corr = lag == a ? 0.0 : directCorrelation(xs, ys, lag)[0];
            ASSERT_NEAR(rx[static_cast<size_t>(i)], corr, 1e-5 * scale) << a << " " << b << " " << i;
        }
        const int n = a;
        // Twice the length leaves room for the n lags from 0 up and the n - 1 negative ones
        // without overlap.
        const int autoSize = nextPowerOfTwo(2 * n);
        std::vector<float> ax(static_cast<size_t>(autoSize), 5.0f);
        std::copy(xs.begin(), xs.end(), ax.begin());
        fftAutocorrelate(ax.data(), n);
        for (int m = 0; m < n; ++m)
        {
            const double want = directCorrelation(xs, xs, m)[0];
            ASSERT_NEAR(ax[static_cast<size_t>(m)], want, 1e-5 * scale) << n << " " << m;
            // Autocorrelation is symmetric, so lag -m, stored m places before the end, equals lag
            // m. Lag 0 has no mirror, and its index would be one past the end.
            if (m > 0)
            {
                ASSERT_NEAR(ax[static_cast<size_t>(autoSize - m)], want, 1e-5 * scale) << n << " " << m;
            }
        }
    }
}

TEST(KitTransforms, PowersOfTwoAndBadLengths)
{
    struct Case
    {
        int v, want;
    };
    // Zero and negatives give 1. 2^30 is the largest power of two an int can hold, so anything
    // above it gives 0, which serves as the mark for a size that cannot be represented.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{5, 8}, Case{8, 8}, Case{1 << 30, 1 << 30},
                         Case{(1 << 30) + 1, 0}, Case{2147483647, 0}})
        EXPECT_EQ(nextPowerOfTwo(c.v), c.want) << c.v;
    std::vector<float> data(64, 1.5f);
    // One entry differs from the rest, so that a mere reordering of the data would also show in
    // the comparison.
    data[2] = -1.0f;
    const auto before = data;
    // Too short, not a power of two, or negative: each routine must return without touching the
    // data.
    for (int n : {0, 1, 3, 12, -4})
    {
        realFftForward(data.data(), n);
        realFftInverse(data.data(), n);
        dctIForward(data.data(), n);
        dctIIInverse(data.data(), n);
        dstIIForward(data.data(), n);
        dstIIInverse(data.data(), n);
        haarForward(data.data(), n);
        haarInverse(data.data(), n);
    }
    EXPECT_EQ(data, before);
    // Lengths whose transform size would pass 2^30 do nothing.
    fftConvolve(data.data(), data.data(), 1 << 30, 1);
    // Doubled, this length is 2^30 + 2, just past the limit. The buffer has only 64 entries, so
    // the call must return before it reads or writes.
    fftAutocorrelate(data.data(), (1 << 29) + 1);
    fftCorrelate(data.data(), data.data(), 0, 5);
    EXPECT_EQ(data, before);
}

TEST(KitTransforms, TransformsAllocateNothingButHaar)
{
    const int n = 2048;
    // Everything is allocated before counting starts. The size covers the largest use: 2n doubles
    // for the complex transform, n + 1 floats for DCT-I and 2048 for the convolution of 1000 by
    // 1000.
    std::vector<float> f(static_cast<size_t>(2 * n) + 1, 0.5f), g(static_cast<size_t>(2 * n), 0.25f);
    std::vector<double> d(static_cast<size_t>(2 * n) + 1, 0.5);
    {
        // Lives only in the inner block, so that the Haar call further down is counted apart by a
        // second counter.
        const tessaly::test::ScopedAllocationCount allocations;
        realFftForward(f.data(), n);
        realFftInverseDouble(d.data(), n);
        complexFftInverseDouble(d.data(), n);
        dctIForward(f.data(), n);
        dctIIInverseDouble(d.data(), n);
        dstIIForward(f.data(), n);
        fftConvolve(f.data(), g.data(), 1000, 1000);
        fftAutocorrelate(f.data(), 1000);
        (void)goertzelBin(f.data(), n, 3);
        EXPECT_EQ(allocations.count(), 0u);
    }
    const tessaly::test::ScopedAllocationCount allocations;
    haarForward(f.data(), n);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The count is not asserted in address or thread sanitizer builds that define these macros,
    // though the transform itself still runs there.
    EXPECT_EQ(allocations.count(), 1u) << "one copy of the input per call";
#endif
}
