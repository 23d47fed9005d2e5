// The kit's split-radix FFT package against a naive DFT in long double and
// against double-precision FFTW (complex DFT, real DFT and the r2r kinds
// REDFT10/01/00 and RODFT10/01/00), in both precisions and at every
// power-of-two length up to 16384 reals.

#include "dsp/kit/spectral/QXVSplitRadixFFT.h"
#include "support/AllocationCounter.h"
#include "support/RandomValues.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

using tessaly::test::randomDoubles;

namespace
{
// Checks the in-place transforms by running them on copies of random or hand-worked arrays and
// comparing the result with a reference. Random cases go through relativeRms, which gives one
// error figure relative to the reference's energy, and that figure is held against tolerance. The
// kit wrappers choose the float or double entry point from the vector type, so one typed test body
// serves both precisions. References are computed in double or long double from the unrounded
// input, and any scale or ordering difference is applied to the reference, not to the output under
// test. Further tests cover round trips, rejected lengths, null arrays and heap use.
constexpr long double piLong = 3.141592653589793238462643383279502884L;

using ComplexLong = std::complex<long double>;

// X[k] = sum_j x[j] exp(+2 pi i jk / N) over N = n / 2 interleaved points.
std::vector<ComplexLong> naiveComplexDFT(const std::vector<double>& interleaved)
{
    const size_t points = interleaved.size() / 2;
    std::vector<ComplexLong> twiddle(points);
    for (size_t m = 0; m < points; ++m)
    {
        // The table covers one full turn, so the sum below looks up its factors instead of calling
        // cos and sin for each product. Even so the work is quadratic: 16384 reals are 8192 points
        // and about 67 million products.
        const long double angle =
            2.0L * piLong * static_cast<long double>(m) / static_cast<long double>(points);
        twiddle[m] = ComplexLong(std::cos(angle), std::sin(angle));
    }
    std::vector<ComplexLong> result(points);
    for (size_t k = 0; k < points; ++k)
    {
        ComplexLong sum = 0.0L;
        // Since exp(2 pi i m / N) repeats with period N, reducing j * k modulo points picks the
        // right entry. With 4 points, j = 3 and k = 3 give 9 % 4 = 1.
        for (size_t j = 0; j < points; ++j)
            sum += ComplexLong(interleaved[2 * j], interleaved[2 * j + 1]) * twiddle[(j * k) % points];
        result[k] = sum;
    }
    return result;
}

// The same transform by FFTW in double (FFTW's sign -1 is exp(-); +1 is exp(+)).
std::vector<ComplexLong> fftwComplex(const std::vector<double>& interleaved, int sign)
{
    const int points = static_cast<int>(interleaved.size() / 2);
    std::vector<std::complex<double>> in(static_cast<size_t>(points)), out(static_cast<size_t>(points));
    for (int j = 0; j < points; ++j)
        in[static_cast<size_t>(j)] = {interleaved[static_cast<size_t>(2 * j)],
                                      interleaved[static_cast<size_t>(2 * j + 1)]};
    // FFTW_ESTIMATE plans without touching the arrays, so the input may be filled before planning;
    // a measuring plan would overwrite it. The casts rely on std::complex<double> having the
    // layout of fftw_complex. A sign of 0 selects the exp(+) direction, as +1 does.
    fftw_plan plan = fftw_plan_dft_1d(points, reinterpret_cast<fftw_complex*>(in.data()),
                                      reinterpret_cast<fftw_complex*>(out.data()),
                                      sign >= 0 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<ComplexLong> result;
    for (const auto& c : out)
        result.emplace_back(c.real(), c.imag());
    return result;
}

// Compares interleaved output with complex bins, so got needs at least 2 * want.size() values. For
// want (3, 4) and got (3, 5) the error is 1 and the energy 25, giving sqrt(1 / 25) = 0.2. An
// all-zero reference with exact output would give 0 / 0, a NaN that fails EXPECT_LE.
template <typename T> double relativeRms(const std::vector<T>& got, const std::vector<ComplexLong>& want)
{
    long double error = 0.0L, energy = 0.0L;
    for (size_t k = 0; k < want.size(); ++k)
    {
        const ComplexLong g(got[2 * k], got[2 * k + 1]);
        error += std::norm(g - want[k]);
        energy += std::norm(want[k]);
    }
    return static_cast<double>(std::sqrt(error / energy));
}

// The element-by-element form for real arrays. The loop runs over want, so surplus elements in got
// are not looked at.
template <typename T> double relativeRms(const std::vector<T>& got, const std::vector<double>& want)
{
    long double error = 0.0L, energy = 0.0L;
    for (size_t k = 0; k < want.size(); ++k)
    {
        const long double d = static_cast<long double>(got[k]) - want[k];
        error += d * d;
        energy += static_cast<long double>(want[k]) * want[k];
    }
    return static_cast<double>(std::sqrt(error / energy));
}

// Gives each transform its own copy to overwrite. For float the input is rounded here while the
// references keep the double values, so that rounding counts towards the measured error.
template <typename T> std::vector<T> as(const std::vector<double>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

// Here n counts reals, not points: an array of n values holds n / 2 complex points, and the result
// replaces the input.
void kitComplex(int n, int sign, std::vector<float>& a)
{
    fftComplexFloat(n, sign, a.data());
}

void kitComplex(int n, int sign, std::vector<double>& a)
{
    fftComplexDouble(n, sign, a.data());
}

// Sign 1 goes from n reals to the packed spectrum and -1 goes back, leaving a gain of n / 2.
void kitReal(int n, int sign, std::vector<float>& a)
{
    fftRealFloat(n, sign, a.data());
}

void kitReal(int n, int sign, std::vector<double>& a)
{
    fftRealDouble(n, sign, a.data());
}

// Sign -1 is the type II transform and +1 the type III, so the usual analysis direction is the
// negative one.
void kitDct(int n, int sign, std::vector<float>& a)
{
    dctFloat(n, sign, a.data());
}

void kitDct(int n, int sign, std::vector<double>& a)
{
    dctDouble(n, sign, a.data());
}

// Signs are as for kitDct. The sine outputs of type II run from 1 to n, and the one numbered n
// sits in a[0].
void kitDst(int n, int sign, std::vector<float>& a)
{
    dstFloat(n, sign, a.data());
}

void kitDst(int n, int sign, std::vector<double>& a)
{
    dstDouble(n, sign, a.data());
}

// The array must hold n + 1 values, one more than n, because both end points belong to this
// transform.
void kitDct1(int n, std::vector<float>& a)
{
    dctType1Float(n, a.data());
}

void kitDct1(int n, std::vector<double>& a)
{
    dctType1Double(n, a.data());
}

// Works on a[1] to a[n - 1]; a[0] is not read as input but is written as 0.
void kitDst1(int n, std::vector<float>& a)
{
    dstType1Float(n, a.data());
}

void kitDst1(int n, std::vector<double>& a)
{
    dstType1Double(n, a.data());
}

template <typename T> constexpr double tolerance()
{
    // About 8 float epsilons and about 450 double epsilons, applied to a figure that is already
    // relative, so one limit serves all lengths.
    return sizeof(T) == sizeof(float) ? 1.0e-6 : 1.0e-13;
}

// FFTW's real-to-real transform of kind `kind` in double.
std::vector<double> fftwR2R(std::vector<double> in, fftw_r2r_kind kind)
{
    // The input is taken by value because FFTW wants a non-const pointer. The transform length is
    // the vector's size, so callers pass n + 1 values for REDFT00 and n - 1 for RODFT00.
    std::vector<double> out(in.size());
    fftw_plan plan =
        fftw_plan_r2r_1d(static_cast<int>(in.size()), in.data(), out.data(), kind, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return out;
}

// An empty fixture that exists to carry the type parameter; each TYPED_TEST below runs once with
// float and once with double.
template <typename T> class SplitRadixFFTSet : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SplitRadixFFTSet, Precisions);
} // namespace

TYPED_TEST(SplitRadixFFTSet, ComplexTransformsAgreeWithANaiveDFTAndFFTWAtEveryLength)
{
    using T = TypeParam;
    // The shortest case is a single complex point and the longest 8192 points.
    for (int n = 2; n <= 16384; n *= 2)
    {
        const auto input = randomDoubles(n, n);
        const auto naive = naiveComplexDFT(input);
        // The exp(-) transform is the exp(+) one read at -k.
        std::vector<ComplexLong> naiveInverse(naive.size());
        // With 4 points, bin 1 is read from bin 3 and bin 2 from itself. The outer modulo sends k
        // = 0 back to bin 0 instead of one past the end.
        for (size_t k = 0; k < naive.size(); ++k)
            naiveInverse[k] = naive[(naive.size() - k) % naive.size()];
        // Sign 0 is expected to behave exactly like +1, and both references treat it so.
        for (int sign : {1, 0, -1})
        {
            auto data = as<T>(input);
            kitComplex(n, sign, data);
            const auto& want = sign >= 0 ? naive : naiveInverse;
            EXPECT_LE(relativeRms(data, want), tolerance<T>()) << "n " << n << " sign " << sign;
            EXPECT_LE(relativeRms(data, fftwComplex(input, sign)), tolerance<T>())
                << "n " << n << " sign " << sign;
        }
    }
}

TYPED_TEST(SplitRadixFFTSet, ForwardThenInverseGivesNTimesTheInput)
{
    using T = TypeParam;
    for (int n = 2; n <= 16384; n *= 2)
    {
        const auto input = randomDoubles(n, 3 * n);
        auto data = as<T>(input);
        kitComplex(n, 1, data);
        kitComplex(n, -1, data);
        std::vector<double> scaled(input);
        // The round trip gains the number of points, not of reals: n = 8 holds 4 points, so the
        // input comes back times 4.
        for (auto& v : scaled)
            v *= n / 2;
        EXPECT_LE(relativeRms(data, scaled), tolerance<T>()) << n;
    }
}

TYPED_TEST(SplitRadixFFTSet, SmallComplexCasesHaveTheirTextbookValues)
{
    using T = TypeParam;
    // n = 2: a single point is its own transform.
    std::vector<T> single{T(0.25), T(-2)};
    kitComplex(2, 1, single);
    EXPECT_EQ(single, (std::vector<T>{T(0.25), T(-2)}));
    // Runs on the output of the previous call, which must still be the original point.
    kitComplex(2, -1, single);
    EXPECT_EQ(single, (std::vector<T>{T(0.25), T(-2)}));
    // n = 4: sum and difference of the two points in both directions.
    for (int sign : {1, -1})
    {
        // The points are (1, 2) and (3, 5): the sum is (4, 7) and the difference (-2, -3). With
        // two points the factors are 1 and -1, so the sign makes no difference.
        std::vector<T> pair{T(1), T(2), T(3), T(5)};
        kitComplex(4, sign, pair);
        EXPECT_EQ(pair, (std::vector<T>{T(4), T(7), T(-2), T(-3)})) << sign;
    }
    // n = 8, x = (1, 0), (0, 1), (0, 0), (0, 0): X[k] = 1 + i i^(+-k).
    const std::vector<T> x{T(1), T(0), T(0), T(1), T(0), T(0), T(0), T(0)};
    auto forward = x;
    kitComplex(8, 1, forward);
    // Bin 1 is 1 + i * i = 0 and bin 3 is 1 + i * (-i) = 2. The other direction swaps these two
    // bins and leaves bins 0 and 2 alone.
    const std::vector<T> wantForward{T(1), T(1), T(0), T(0), T(1), T(-1), T(2), T(0)};
    auto inverse = x;
    kitComplex(8, -1, inverse);
    const std::vector<T> wantInverse{T(1), T(1), T(2), T(0), T(1), T(-1), T(0), T(0)};
    for (size_t i = 0; i < x.size(); ++i)
    {
        EXPECT_NEAR(forward[i], wantForward[i], 1.0e-7) << i;
        EXPECT_NEAR(inverse[i], wantInverse[i], 1.0e-7) << i;
    }
    // An impulse gives all ones and a constant c gives N c at k = 0, at every size.
    for (int n = 2; n <= 4096; n *= 2)
    {
        std::vector<T> impulse(static_cast<size_t>(n), T(0));
        impulse[0] = T(1);
        kitComplex(n, 1, impulse);
        std::vector<T> constant(static_cast<size_t>(n));
        for (int j = 0; j < n; j += 2)
        {
            constant[static_cast<size_t>(j)] = T(0.5);
            constant[static_cast<size_t>(j + 1)] = T(-0.25);
        }
        kitComplex(n, -1, constant);
        for (int k = 0; k < n / 2; ++k)
        {
            // ASSERT ends the test at the first wrong bin, which keeps a broken transform from
            // printing thousands of failures.
            ASSERT_NEAR(impulse[static_cast<size_t>(2 * k)], 1.0, 1.0e-6) << n << " " << k;
            ASSERT_NEAR(impulse[static_cast<size_t>(2 * k + 1)], 0.0, 1.0e-6) << n << " " << k;
            // At n = 4096 there are 2048 points, so bin 0 is (1024, -512). The limit on the
            // constant's bins is scaled by n because the summed values grow with it.
            const double wantRe = k == 0 ? 0.5 * n / 2 : 0.0, wantIm = k == 0 ? -0.25 * n / 2 : 0.0;
            ASSERT_NEAR(constant[static_cast<size_t>(2 * k)], wantRe, 1.0e-6 * n) << n << " " << k;
            ASSERT_NEAR(constant[static_cast<size_t>(2 * k + 1)], wantIm, 1.0e-6 * n) << n << " " << k;
        }
    }
}

TYPED_TEST(SplitRadixFFTSet, RealTransformMatchesFFTWAndItsInverseGivesHalfNTimesTheInput)
{
    using T = TypeParam;
    for (int n = 2; n <= 16384; n *= 2)
    {
        const auto input = randomDoubles(n, 5 * n);
        std::vector<double> in(input);
        // FFTW returns n / 2 + 1 bins for n reals. The first and last have no imaginary part,
        // which is why all of them can be packed into n values.
        std::vector<std::complex<double>> spectrum(static_cast<size_t>(n / 2 + 1));
        fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(spectrum.data()),
                                              FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        // The package's layout, with the + sign of the sine: a[2k + 1] = -Im X[k].
        std::vector<double> want(static_cast<size_t>(n));
        want[0] = spectrum[0].real();
        // The real value of bin n / 2 takes the slot where the always-zero imaginary part of bin 0
        // would go. At n = 2 these two entries are the whole result and the loop below does not
        // run.
        want[1] = spectrum[static_cast<size_t>(n / 2)].real();
        for (int k = 1; k < n / 2; ++k)
        {
            want[static_cast<size_t>(2 * k)] = spectrum[static_cast<size_t>(k)].real();
            want[static_cast<size_t>(2 * k + 1)] = -spectrum[static_cast<size_t>(k)].imag();
        }
        auto data = as<T>(input);
        kitReal(n, 1, data);
        EXPECT_LE(relativeRms(data, want), tolerance<T>()) << n;
        // Takes the spectrum just produced, so this checks the round trip and not the inverse by
        // itself.
        kitReal(n, -1, data);
        std::vector<double> scaled(input);
        for (auto& v : scaled)
            v *= n / 2;
        EXPECT_LE(relativeRms(data, scaled), tolerance<T>()) << n;
    }
}

TYPED_TEST(SplitRadixFFTSet, SmallRealCasesHaveTheirTextbookValues)
{
    using T = TypeParam;
    std::vector<T> two{T(3), T(5)};
    kitReal(2, 1, two);
    EXPECT_EQ(two, (std::vector<T>{T(8), T(-2)}));
    kitReal(2, -1, two);
    EXPECT_EQ(two, (std::vector<T>{T(3), T(5)}));
    std::vector<T> four{T(1), T(2), T(3), T(4)};
    // Bin 0 is 10 and bin 2 is 1 - 2 + 3 - 4 = -2, stored in a[1]. Bin 1 is -2 + 2i with exp(-),
    // so the stored pair is (-2, -2) after the sign change.
    kitReal(4, 1, four);
    EXPECT_EQ(four, (std::vector<T>{T(10), T(-2), T(-2), T(-2)}));
    // sin(2 pi j / n) has I[1] = +n/2 under the package's sign.
    const int n = 64;
    std::vector<T> sine(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        sine[static_cast<size_t>(j)] = static_cast<T>(std::sin(2.0 * 3.14159265358979323846 * j / n));
    // The sum of sin squared over 64 samples is 32, expected in a[3]. With FFTW's sign it would be
    // -32, so this pins down the convention.
    kitReal(n, 1, sine);
    EXPECT_NEAR(sine[3], n / 2.0, 1.0e-4);
    EXPECT_NEAR(sine[2], 0.0, 1.0e-4);
}

TYPED_TEST(SplitRadixFFTSet, TrigonometricTransformsMatchFFTWsKinds)
{
    using T = TypeParam;
    for (int n = 2; n <= 16384; n *= 2)
    {
        const auto x = randomDoubles(n, 7 * n);
        const size_t un = static_cast<size_t>(n);
        // DCT-II: REDFT10 = 2 C.
        auto dct2 = as<T>(x);
        kitDct(n, -1, dct2);
        auto redft10 = fftwR2R(x, FFTW_REDFT10);
        // Halving the reference is exact in binary, so it adds no rounding of its own.
        for (auto& v : redft10)
            v *= 0.5;
        EXPECT_LE(relativeRms(dct2, redft10), tolerance<T>()) << "DCT-II " << n;
        // DCT-III: REDFT01 of the input with x[0] doubled = 2 C.
        auto dct3 = as<T>(x);
        kitDct(n, 1, dct3);
        auto doubledFirst = x;
        // FFTW counts x[0] once and the other terms twice, while the kit counts all of them once.
        // Doubling x[0] first makes the common factor 2, which the halving then removes.
        doubledFirst[0] *= 2.0;
        auto redft01 = fftwR2R(doubledFirst, FFTW_REDFT01);
        for (auto& v : redft01)
            v *= 0.5;
        EXPECT_LE(relativeRms(dct3, redft01), tolerance<T>()) << "DCT-III " << n;
        // DST-II: RODFT10[k] = 2 S[k + 1], with S[n] in a[0].
        auto dst2 = as<T>(x);
        kitDst(n, -1, dst2);
        const auto rodft10 = fftwR2R(x, FFTW_RODFT10);
        std::vector<double> wantDst2(un);
        // For n = 4 the FFTW outputs 0, 1, 2 move to slots 1, 2, 3, and output 3 goes to slot 0.
        for (size_t k = 0; k + 1 < un; ++k)
            wantDst2[k + 1] = 0.5 * rodft10[k];
        wantDst2[0] = 0.5 * rodft10[un - 1];
        EXPECT_LE(relativeRms(dst2, wantDst2), tolerance<T>()) << "DST-II " << n;
        // DST-III: input A[j] = a[j] (0 < j < n), A[n] = a[0]; RODFT01 of
        // (A[1], ..., A[n - 1], 2 A[n]) = 2 S.
        auto dst3 = as<T>(x);
        kitDst(n, 1, dst3);
        std::vector<double> rodftInput(un);
        for (size_t j = 1; j < un; ++j)
            rodftInput[j - 1] = x[j];
        // For n = 4 the FFTW input is x[1], x[2], x[3], 2 x[0]. The last entry is the one this
        // kind counts once, hence the doubling.
        rodftInput[un - 1] = 2.0 * x[0];
        auto rodft01 = fftwR2R(rodftInput, FFTW_RODFT01);
        for (auto& v : rodft01)
            v *= 0.5;
        EXPECT_LE(relativeRms(dst3, rodft01), tolerance<T>()) << "DST-III " << n;
        // DCT-I over n + 1 values: REDFT00 with the inner inputs halved.
        const auto y = randomDoubles(n + 1, 11 * n);
        auto dct1 = as<T>(y);
        kitDct1(n, dct1);
        auto halvedInner = y;
        // The two ends are left alone because REDFT00 already counts them once; halving the rest
        // cancels its factor 2, so the output needs no scaling.
        for (size_t j = 1; j < un; ++j)
            halvedInner[j] *= 0.5;
        EXPECT_LE(relativeRms(dct1, fftwR2R(halvedInner, FFTW_REDFT00)), tolerance<T>()) << "DCT-I " << n;
        // DST-I over a[1 .. n - 1]: RODFT00 = 2 S; a[0] comes back 0 whatever it held.
        auto dst1 = as<T>(x);
        // An arbitrary value that would disturb the result if a[0] were read, and that must be
        // replaced by 0.
        dst1[0] = T(123);
        kitDst1(n, dst1);
        EXPECT_EQ(dst1[0], T(0)) << n;
        if (n > 2)
        {
            const auto rodft00 = fftwR2R(std::vector<double>(x.begin() + 1, x.end()), FFTW_RODFT00);
            std::vector<T> gotInner(dst1.begin() + 1, dst1.end());
            std::vector<double> wantInner(rodft00);
            for (auto& v : wantInner)
                v *= 0.5;
            EXPECT_LE(relativeRms(gotInner, wantInner), tolerance<T>()) << "DST-I " << n;
        }
        else
        {
            // The single inner term is multiplied by sin(pi / 2) = 1, so the value can be compared
            // exactly.
            EXPECT_EQ(dst1[1], static_cast<T>(x[1])) << "DST-I n = 2 keeps a[1]";
        }
    }
}

TYPED_TEST(SplitRadixFFTSet, EachInverseRestoresTheInput)
{
    using T = TypeParam;
    for (int n = 2; n <= 16384; n *= 2)
    {
        const auto x = randomDoubles(n + 1, 13 * n);
        const std::vector<double> signal(x.begin(), x.begin() + n);
        const double twoOverN = 2.0 / n;
        // DCT-II, then halve a[0], DCT-III, x 2/n; the same for the DST.
        for (bool cosine : {true, false})
        {
            auto data = as<T>(signal);
            if (cosine)
                kitDct(n, -1, data);
            else
                kitDst(n, -1, data);
            // The first slot holds the term that must count half on the way back. For the DCT of
            // (1, 2) it goes from 3 to 1.5; type III then gives 1.5 - 0.5 = 1 and 1.5 + 0.5 = 2.
            // In the sine case the slot holds output n.
            data[0] *= T(0.5);
            if (cosine)
                kitDct(n, 1, data);
            else
                kitDst(n, 1, data);
            for (auto& v : data)
                v *= static_cast<T>(twoOverN);
            EXPECT_LE(relativeRms(data, signal), tolerance<T>()) << (cosine ? "DCT " : "DST ") << n;
        }
        // DCT-I: halve both ends before each application, then x 2/n.
        auto dct1 = as<T>(x);
        // With n = 2 and (2, 3, 7), the first pass sees (1, 3, 3.5) and gives (7.5, -2.5, 1.5).
        // The second sees (3.75, -2.5, 0.75) and gives (2, 3, 7), where 2/n is 1.
        for (int pass = 0; pass < 2; ++pass)
        {
            dct1[0] *= T(0.5);
            dct1[static_cast<size_t>(n)] *= T(0.5);
            kitDct1(n, dct1);
        }
        for (auto& v : dct1)
            v *= static_cast<T>(twoOverN);
        EXPECT_LE(relativeRms(dct1, x), tolerance<T>()) << "DCT-I " << n;
        // DST-I is its own inverse up to 2/n.
        if (n > 2)
        {
            auto dst1 = as<T>(signal);
            kitDst1(n, dst1);
            kitDst1(n, dst1);
            for (auto& v : dst1)
                v *= static_cast<T>(twoOverN);
            std::vector<double> inner(signal);
            // The transform writes 0 to a[0], so the original first sample cannot come back and is
            // removed from the reference.
            inner[0] = 0.0;
            EXPECT_LE(relativeRms(dst1, inner), tolerance<T>()) << "DST-I " << n;
        }
    }
}

TEST(SplitRadixFFT, SmallTrigonometricCasesHaveTheirTextbookValues)
{
    std::vector<double> dct{1.0, 2.0};
    dctDouble(2, -1, dct.data());
    EXPECT_DOUBLE_EQ(dct[0], 3.0);
    // cos(pi / 4) + 2 cos(3 pi / 4) = 0.7071 - 1.4142.
    EXPECT_NEAR(dct[1], -0.7071067811865476, 1.0e-15);
    std::vector<float> dst{1.0f, 2.0f};
    dstFloat(2, -1, dst.data());
    // Output 2 is sin(pi / 2) + 2 sin(3 pi / 2) = -1 and is stored first; output 1 is 3 * 0.7071 =
    // 2.1213.
    EXPECT_FLOAT_EQ(dst[0], -1.0f);
    EXPECT_FLOAT_EQ(dst[1], 2.1213203f);
    std::vector<double> impulse{1.0, 0.0, 0.0, 0.0};
    dctDouble(4, -1, impulse.data());
    // An impulse at j = 0 leaves cos(pi k / 8), which shows the half-sample offset of type II.
    const double want[4] = {1.0, 0.9238795325112867, 0.7071067811865476, 0.3826834323650898};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(impulse[static_cast<size_t>(k)], want[k], 1.0e-15) << k;
    std::vector<float> dct1{2.0f, 3.0f, 7.0f};
    dctType1Float(2, dct1.data());
    // The ends count in full: 2 + 3 + 7 = 12, 2 - 7 = -5 and 2 - 3 + 7 = 6.
    EXPECT_EQ(dct1, (std::vector<float>{12.0f, -5.0f, 6.0f}));
}

TEST(SplitRadixFFT, BothSetsAgreeToSinglePrecision)
{
    for (int n : {8, 64, 1024, 8192})
    {
        const auto x = randomDoubles(n, 17 * n);
        auto f = as<float>(x);
        auto d = x;
        fftRealFloat(n, 1, f.data());
        fftRealDouble(n, 1, d.data());
        // The double result serves as the reference here, so the limit covers the rounding of the
        // input and of the float transform.
        EXPECT_LE(relativeRms(f, d), 1.0e-6) << n;
    }
}

TEST(SplitRadixFFT, LengthsThatAreNotPowersOfTwoLeaveTheArrayUntouched)
{
    // The lambdas fix the sign so that all six float entry points share one signature.
    const std::vector<std::pair<const char*, std::function<void(int, float*)>>> entries{
        {"complex", [](int n, float* a) { fftComplexFloat(n, 1, a); }},
        {"real", [](int n, float* a) { fftRealFloat(n, -1, a); }},
        {"dct", [](int n, float* a) { dctFloat(n, -1, a); }},
        {"dst", [](int n, float* a) { dstFloat(n, 1, a); }},
        {"dct1", [](int n, float* a) { dctType1Float(n, a); }},
        {"dst1", [](int n, float* a) { dstType1Float(n, a); }},
    };
    for (const auto& [name, transform] : entries)
        for (int n : {-8, 0, 1, 3, 6, 12, 1000})
        {
            std::vector<float> data(1100, 0.5f);
            data[3] = -2.0f;
            const auto before = data;
            transform(n, data.data());
            EXPECT_EQ(data, before) << name << " n " << n;
            transform(64, nullptr); // a null array is ignored
        }
    std::vector<double> d(16, 1.0);
    fftComplexDouble(10, 1, d.data());
    dctType1Double(-2, d.data());
    EXPECT_EQ(d, std::vector<double>(16, 1.0));
}

TEST(SplitRadixFFT, TransformsAllocateNothing)
{
    const int n = 4096;
    std::vector<float> f(static_cast<size_t>(n) + 1, 0.25f);
    std::vector<double> d(static_cast<size_t>(n) + 1, 0.25);
    // Counting must start after the vectors are built, or their own allocations would be included.
    // The transforms then overwrite each other's results, which is harmless because the values are
    // not checked.
    const tessaly::test::ScopedAllocationCount allocations;
    fftComplexFloat(n, 1, f.data());
    fftComplexDouble(n, -1, d.data());
    fftRealFloat(n, 1, f.data());
    fftRealDouble(n, -1, d.data());
    dctFloat(n, -1, f.data());
    dstDouble(n, 1, d.data());
    dctType1Float(n, f.data());
    dstType1Double(n, d.data());
    EXPECT_EQ(allocations.count(), 0u);
}
