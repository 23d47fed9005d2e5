// The formant, harmonic and clip modes of the spectral warp (14 to 23),
// checked against their formulas evaluated in double on naive DFTs of the
// input: the formant and harmonic modes bin by bin (of the half-swapped
// frame they work on), the contrast and clip modes sample by sample.

#include "SpectralWarpReference.h"
#include "dsp/wavetables/QXVSpectralWarp.h"
#include "support/RandomValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <vector>

using namespace tessaly::test::wavetable;
using cd = std::complex<double>;

namespace
{
using Samples = std::vector<float>;

// Builds a fresh frame from `input` on each call, so one warp can run many modes without one
// result feeding the next. A capturing warp must have its magnitudes read before the next call,
// since they describe the latest run.
Samples warped(PreparedWarp& warp, int mode, float a, const Samples& input, float frequency,
               bool fundamental = true)
{
    auto frame = frameOf(input);
    warp.process(frame, mode, a, 0.0f, frequency, fundamental);
    return frameSamples(frame);
}

// Two hundred partials of falling level with scattered phases: every bin up to the limit is busy.
Samples richFrame()
{
    Samples x(frameSize);
    for (int i = 0; i < frameSize; ++i)
    {
        double v = 0.0;
        // Partial h has the amplitude 0.2 / (1 + 0.2 h): about 0.167 for the first and 0.0049 for
        // the last. The phase grows with the square of h, so the partials do not all peak at the
        // same sample.
        for (int h = 1; h <= 200; ++h)
            v += std::sin(2.0 * pi * h * i / frameSize + 0.7 * h * h) / (1.0 + 0.2 * h);
        x[size_t(i)] = static_cast<float>(0.2 * v);
    }
    return x;
}

// The bins the formant and harmonic modes produce: the spectrum of the
// half-swapped input, rewritten by `rewrite`, then band-limited.
Spectrum expectedBins(const Samples& input, int b, bool fundamental,
                      const std::function<void(Spectrum&)>& rewrite)
{
    // Swapping the halves multiplies bin k by (-1)^k. A mode that moves content from bin 1 to bin
    // 2 would therefore come out with the opposite sign if the expected spectrum were taken from
    // the unswapped input.
    auto X = naiveDFT(halfSwapped(input).data());
    rewrite(X);
    // The band limit comes after the rewrite, because a removed bin, such as the fundamental, may
    // still be the source of another one.
    closeInDouble(X, b, fundamental);
    return X;
}

void expectBins(const Samples& output, const Spectrum& expected, const std::string& what)
{
    // The output is swapped like the input of expectedBins, so that the signs of odd bins agree.
    // The tolerance is relative to the largest expected bin, so weak bins are held to an absolute
    // error and not to a relative one.
    const auto got = naiveDFT(halfSwapped(output).data());
    const double tolerance = 1.0e-4 * largest(expected);
    for (int k = 0; k < numBins; ++k)
        ASSERT_LE(std::abs(got[size_t(k)] - expected[size_t(k)]), tolerance) << what << " bin " << k;
}

// Each bin reads from the log position s below its own, which moves the envelope up. The highest
// source needed is the one bin b reads, so the range ends there, held to 1023 so that top + 1 is
// still a bin.
void shiftUp(Spectrum& X, double s, int first, int stride, int b)
{
    const int top = std::min(mappedBin(logPosition(b) - s), 1023);
    logShiftInDouble(X, s, first, stride, b, 0, top + 1, true);
}

// Each bin reads from the log position s above its own. Here `amount` is the size of the shift, so
// callers with a negative a pass its absolute value.
void shiftDown(Spectrum& X, double amount, int first, int stride, int last)
{
    const double s = 0.25 * amount;
    const int lo = mappedBin(logPosition(first) + s);
    const int hi0 = mappedBin(logPosition(last) + s);
    // The upper bound leaves room for the neighbour that interpolation needs: a last source of 600
    // gives 602, which takes in 600 and 601. Short ranges are widened to 515, and the hold at 1023
    // gives 1025, which still takes in bin 1024.
    logShiftInDouble(X, s, first, stride, last, lo, hi0 < 513 ? 515 : std::min(hi0, 1023) + 2, false);
}

// The shaped amount of the harmonic modes, in single precision as the modes form it.
struct Shaped
{
    // r runs from 1 at amount 0 to 16 at either end, and beta from 0 to 1; at 0.5 they are 4 and
    // 0.2. Floats matter because the modes truncate r or multiples of beta to whole bins, where a
    // different rounding could pick another bin. r has to be declared before beta, which is
    // computed from it.
    explicit Shaped(float a) : r(std::exp2(4.0f * std::abs(a))), beta((r - 1.0f) / 15.0f) {}
    float r;
    float beta;
};

// Each mode builds two versions of the spectrum, for a whole step and for the next one, and blends
// them by the fractional part phi. Reads go to the copy `in`, so bins already rewritten in X never
// serve as sources. Bins that receive nothing in A or B stay zero.
void harmonicInDouble(Spectrum& X, int mode, float a, int b)
{
    const Shaped shaped(a);
    const Spectrum in = X;
    Spectrum A(numBins), B(numBins);
    auto at = [&in](int k) { return in[size_t(k)]; };
    if (mode == 17)
    {
        // K is the whole part of r. A places harmonics 1, 2, 3 on the multiples of K, and B on the
        // multiples of K + 1. At amount 0.1, r is about 1.32, so K is 1 and B gets a weight of
        // about 0.32.
        const int K = static_cast<int>(shaped.r);
        const double phi = shaped.r - static_cast<float>(K);
        const float w0 = 1.0f - shaped.beta / 2.0f, w1 = 1.0f - w0;
        const int top = std::max(b, 1);
        // For positive amounts the bins between the multiples keep their own values. For negative
        // ones A and B start at zero there, so these bins fade out.
        if (a > 0)
            for (int k = 1; k <= top; ++k)
                A[size_t(k)] = B[size_t(k)] = at(k);
        int mA = 1, mB = 1;
        for (int j = 1; j <= top; ++j)
        {
            if (j % K == 0)
            {
                // The gain is a truncated mean of target and source index over the target. At
                // amount 1 both weights are 0.5, so harmonic 1 on bin 16 gets int(8.5) / 16 =
                // 8/16, and harmonic 2 on bin 32 gets 17/32. Without the truncation the first
                // would be 8.5/16.
                A[size_t(j)] = at(mA) * double(static_cast<int>(w0 * float(j) + w1 * float(mA))) / double(j);
                ++mA;
            }
            if (j % (K + 1) == 0)
            {
                B[size_t(j)] = at(mB) * double(static_cast<int>(w0 * float(j) + w1 * float(mB))) / double(j);
                ++mB;
            }
        }
        // Bin 1 has to be restored for K = 1, where the blend starts at it: for negative amounts
        // B[1] would otherwise be zero and the fundamental would fade by phi.
        A[1] = B[1] = at(1);
        // At most 512 bins are blended, starting at K and ending before b. With b = 200 and K = 16
        // these are bins 16 to 199; with b = 1024 and K = 9 they are bins 9 to 520. If b is not
        // above K the loop does not run.
        for (int k = K; k < K + std::min(b - K, 512); ++k)
            X[size_t(k)] = (1.0 - phi) * A[size_t(k)] + phi * B[size_t(k)];
    }
    else if (mode == 18)
    {
        // The shift reaches 15 bins upwards and 16 downwards. At 0.5 beta is 0.2, so s is 3.
        const float s = (a > 0 ? 15.0f : 16.0f) * shaped.beta;
        const int S = static_cast<int>(s);
        const double phi = s - float(S);
        // The condition S + k < b keeps the farther copy, S + k + 1, at or below bin b.
        if (a > 0)
            for (int k = 1; S + k < b; ++k)
            {
                A[size_t(S + k)] = at(k);
                B[size_t(S + k + 1)] = at(k);
            }
        else
            for (int k = 1; k <= std::max(b, 1); ++k)
            {
                // Moving down multiplies by source over target index. The guards against 1024 keep
                // the reads inside the spectrum; bins whose source would lie above it stay zero.
                if (k + S <= 1024)
                    B[size_t(k)] = at(k + S) * (double(k + S) / k);
                if (k < std::max(b, 1) && k + S + 1 <= 1024)
                    A[size_t(k)] = at(k + S + 1) * (double(k + S + 1) / k);
            }
        // The weights change places with the sign, because A holds the shift by S for positive
        // amounts but the shift by S + 1 for negative ones. Bin b itself is not rewritten.
        for (int k = 1; k <= std::min(b - 1, 512); ++k)
            X[size_t(k)] = a > 0 ? (1.0 - phi) * A[size_t(k)] + phi * B[size_t(k)]
                                 : (1.0 - phi) * B[size_t(k)] + phi * A[size_t(k)];
    }
    else
    {
        const float s = (a > 0 ? 14.0f : 15.0f) * shaped.beta;
        const int S = static_cast<int>(s);
        const double phi = s - float(S);
        const int c = std::min(b, 1023), L = c + 1;
        // Gives the bin paired with harmonic k. With shift 0 it is k itself; with shift 14
        // harmonic 2 goes with bin 16 and harmonic 3 with bin 227, as the spacing is 14 * 14 + 14
        // + 1 = 211.
        auto g = [](int shift, int k) { return shift + 2 + (k - 2) * (shift * shift + shift + 1); };
        // Blends between a gain of 1 and the ratio k / to, by the log position of the bin below
        // the target, so distant targets are lowered more.
        auto factor = [](int k, int to) { return 1.0 + (double(k) / to - 1.0) * logPosition(to - 1); };
        // L is one above the limit but never above 1024, so every write stays inside A and B. g(S
        // + 1, k) is larger than g(S, k) and needs its own check.
        for (int k = 2; g(S, k) <= L; ++k)
        {
            const int to = g(S, k), next = g(S + 1, k);
            if (a > 0)
            {
                A[size_t(to)] = at(k) * factor(k, to);
                if (next <= L)
                    B[size_t(next)] = at(k) * factor(k, next);
            }
            else
            {
                // Negative amounts run the mapping backwards: bin k collects the bin that a
                // positive amount would have sent it to, raised by the ratio of the indices.
                A[size_t(k)] = at(to) * (double(to) / k);
                if (next <= L)
                    B[size_t(k)] = at(next) * (double(next) / k);
            }
        }
        if (b > 0)
            for (int k = 2; k <= 1 + std::min(c - 1, 512); ++k)
                X[size_t(k)] = (1.0 - phi) * A[size_t(k)] + phi * B[size_t(k)];
    }
}

// The contrast mode in double: mean removal, magnitudes against a sawtooth's, renormalisation.
std::vector<double> contrastInDouble(const Samples& input, double a, int b, bool fundamental)
{
    std::vector<double> x(input.begin(), input.end());
    double mean = 0.0;
    for (double v : x)
        mean += v / frameSize;
    double p = 0.0;
    Samples centred(frameSize);
    for (int i = 0; i < frameSize; ++i)
    {
        x[size_t(i)] -= mean;
        centred[size_t(i)] = static_cast<float>(x[size_t(i)]);
        p = std::max(p, std::abs(x[size_t(i)]));
    }
    // The floor of 0.001 keeps the reference magnitudes, and the divisions by them, away from zero
    // for a silent frame.
    const double P0 = std::max(0.001, p);
    auto X = naiveDFT(centred.data());
    if (a != 0 && b > 0)
    {
        // The exponent runs from 4 at amount 1 through 1 at 0 to 0.25 at -1. Above 1 it widens the
        // distance of a bin from its reference, below 1 it narrows it.
        const double e = a > 0 ? 1.0 + 3.0 * a : 1.0 + 0.75 * a;
        for (int k = 1; k <= b; ++k)
        {
            const double m = std::abs(X[size_t(k)]);
            // The reference falls as 1 / k from the frame's peak. Dividing m by 2048 brings the
            // unscaled DFT magnitude to the scale of the samples, and M is scaled back the same
            // way.
            const double rk = 0.317999184 * P0 / k;
            const double M = rk * std::pow(m / 2048.0 / rk, e) * 2048.0;
            double gain = 1.0;
            // With an exponent below 1 the gain M / m grows without bound as m nears zero.
            // Negative amounts therefore leave magnitudes up to 0.00005 alone and ramp to the full
            // gain at 0.0002; at 0.000125 the magnitude is halfway between m and M.
            if (a > 0 && m > 1.17549435e-38)
                gain = M / m;
            else if (a < 0 && m > 0.0002)
                gain = M / m;
            else if (a < 0 && m > 0.00005)
                gain = (m + (M - m) * (m - 0.00005) / 0.00015) / m;
            X[size_t(k)] *= gain;
        }
    }
    closeInDouble(X, b, fundamental);
    auto y = inverseDFT(X);
    double P1 = 0.0;
    for (double v : y)
        P1 = std::max(P1, std::abs(v));
    // Brings the peak back to that of the centred input, but raises it by no more than 1 + 15 |a|:
    // 8.5 times at 0.5, and not at all at 0.
    const double gain = std::min(1.0 + 15.0 * std::abs(a), P0 / std::max(0.001, P1));
    for (auto& v : y)
        v *= gain;
    return y;
}

// At x = 3 the fraction is 3 * 36 / 108 = 1, so the curve meets the held value without a step.
double rationalTanh(double x)
{
    return x > 3 ? 1.0 : x < -3 ? -1.0 : x * (27.0 + x * x) / (27.0 + 9.0 * x * x);
}

// The transfer curve of a clip mode for one sample s against the working peak P.
double clipCurve(int mode, double a, double s, double P)
{
    const double absA = std::abs(a);
    switch (mode)
    {
    case 20:
    {
        // The drive grows from 1 to 16. At amount 0 a sample at the peak gives rationalTanh(2 /
        // pi) = 0.5693, and the sine of pi/2 times that is 0.7797. Negative amounts widen the
        // sine's range towards pi, so at -1 a fully driven sample folds back to zero.
        const double d = std::pow(16.0, absA) / (pi / 2) / P;
        if (a > 0)
            return P * fastSine(pi / 2 * rationalTanh(s * d));
        return P * std::sin((pi / 2 - a * pi / 2) * rationalTanh(s * d));
    }
    case 21:
    {
        const double g = std::pow(16.0, absA);
        if (a > 0)
            return P * std::clamp(s * g / P, -1.0, 1.0);
        if (a == 0)
            return s;
        // A negative amount folds instead of clipping: the driven level rises to 1, falls back to
        // 0 at 2 and stays there. At -1, where the gain is 16, 1/32 and 3/32 of the peak become
        // 0.5 and 1.5 and both give 0.5.
        const double v = s * g / P, m = std::abs(v);
        const double f = m <= 1 ? m : m <= 2 ? 2 - m : 0;
        return v < 0 ? -P * f : P * f;
    }
    case 22:
    {
        const double g = a > 0 ? std::pow(2.0, a) : 1.0;
        const double c = -16.0 * g * a * absA, k = std::exp(c) - 1.0;
        // As c nears zero the quotient tends to s / P but becomes 0 / 0 at amount 0, so small k
        // take the linear form.
        const double x = std::abs(k) < 1.6e-05 ? s * g / P : (std::exp(c * s / P) - 1.0) / k;
        // Positive and negative samples follow different curves. The fraction here reaches 4 pi^2
        // / 4 pi^2 = 1 at pi / 2, where the held value takes over.
        if (x > 0)
            return P * (x >= pi / 2 ? 1.0 : 16.0 * x * (pi - x) / (5.0 * pi * pi - 4.0 * x * (pi - x)));
        const double v = g * x, u = v * (1.0 + 0.31755 * v * v + 0.2033 * std::pow(v, 4));
        return P * (u < -3 ? -1.0 : rationalTanh(u));
    }
    default:
    {
        if (a == 0 || std::abs(s) <= 1.0e-12)
            return s;
        // q reaches 32, so a sample at half the peak becomes 0.5^(1/32) = 0.97857 of it at amount
        // 1, and 0.5^32, about 2.3e-10, at -1. The sign is put back afterwards, since the power is
        // taken of the absolute value.
        const double q = 1.0 + 31.0 * a * a, gamma = a > 0 ? 1.0 / q : q;
        return (s < 0 ? -1.0 : 1.0) * P * std::pow(std::abs(s) / P, gamma);
    }
    }
}

// A clip mode in double: mean removal, the curve, the band limit, the peak limit of 1.
std::vector<double> clipInDouble(const Samples& input, int mode, double a, int b, bool fundamental)
{
    double mean = 0.0;
    for (float v : input)
        mean += v / double(frameSize);
    double p = 0.0;
    for (float v : input)
        p = std::max(p, std::abs(v - mean));
    // Mode 22 works against the real peak. The others hold it to 1, so in a louder frame samples
    // can exceed P.
    const double P0 = std::max(0.001, p), P = mode == 22 ? P0 : std::min(1.0, P0);
    std::vector<double> shaped(frameSize);
    for (int i = 0; i < frameSize; ++i)
        shaped[size_t(i)] = clipCurve(mode, a, input[size_t(i)] - mean, P);
    // The naive DFT takes floats: split the values into a float part and a remainder to keep double
    // precision.
    Samples high(frameSize), low(frameSize);
    for (int i = 0; i < frameSize; ++i)
    {
        high[size_t(i)] = static_cast<float>(shaped[size_t(i)]);
        low[size_t(i)] = static_cast<float>(shaped[size_t(i)] - high[size_t(i)]);
    }
    auto X = naiveDFT(high.data());
    const auto Xlow = naiveDFT(low.data());
    // The transform is linear, so the spectra of the two parts add up to that of the double
    // values.
    for (int k = 0; k < numBins; ++k)
        X[size_t(k)] += Xlow[size_t(k)];
    closeInDouble(X, b, fundamental);
    auto y = inverseDFT(X);
    double q = 0.0;
    for (double v : y)
        q = std::max(q, std::abs(v));
    // Peaks are only lowered to 1; a quieter frame is not raised.
    if (q > 1)
        for (auto& v : y)
            v /= q;
    return y;
}

void expectSamples(const Samples& got, const std::vector<double>& expected, double tolerance,
                   const std::string& what)
{
    // The floor keeps the tolerance above zero when the expected frame is silent.
    double scale = 1.0e-3;
    for (double v : expected)
        scale = std::max(scale, std::abs(v));
    for (int i = 0; i < frameSize; ++i)
        ASSERT_NEAR(got[size_t(i)], expected[size_t(i)], tolerance * scale) << what << " sample " << i;
}
} // namespace

TEST(SpectralWarpShaping, FormantAndHarmonicModesAtAmountZeroAreModeZero)
{
    PreparedWarp warp;
    const auto input = richFrame();
    const auto plain = warped(warp, 0, 0.0f, input, 220.0f);
    for (int mode : {14, 15, 17, 18, 19})
    {
        const auto out = warped(warp, mode, 0.0f, input, 220.0f);
        // Compared bit by bit, so at amount 0 these modes have to skip their rewrite altogether.
        // Mode 16 is not in the list, as it removes the mean and may lower the peak even at 0.
        EXPECT_EQ(std::memcmp(out.data(), plain.data(), sizeof(float) * frameSize), 0) << mode;
    }
}

TEST(SpectralWarpShaping, FormantModesMoveTheEnvelopeAlongTheLogAxis)
{
    PreparedWarp warp;
    const auto input = richFrame();
    const float frequency = 100.0f;
    const int b = harmonicLimit(frequency);
    for (float a : {1.0f, -1.0f, 0.45f, -0.3f})
        for (bool fundamental : {true, false})
        {
            const double s = 0.25 * std::abs(a);
            expectBins(warped(warp, 14, a, input, frequency, fundamental),
                       expectedBins(input, b, fundamental,
                                    [&](Spectrum& X)
                                    {
                                        if (a > 0)
                                            shiftUp(X, s, 1, 1, b);
                                        else
                                            shiftDown(X, std::abs(a), 1, 1, b);
                                    }),
                       "shift " + std::to_string(a));
            expectBins(warped(warp, 15, a, input, frequency, fundamental),
                       expectedBins(input, b, fundamental,
                                    [&](Spectrum& X)
                                    {
                                        // Spread moves odd and even bins in opposite directions,
                                        // and the sign of the amount decides which go up. The
                                        // second call gets the spectrum the first has already
                                        // rewritten, so their order is part of the expected
                                        // result.
                                        if (a > 0)
                                        {
                                            shiftUp(X, s, 1, 2, b);
                                            shiftDown(X, a, 2, 2, b);
                                        }
                                        else
                                        {
                                            shiftUp(X, s, 2, 2, b);
                                            shiftDown(X, -a, 1, 2, b);
                                        }
                                    }),
                       "spread " + std::to_string(a));
        }

    // At 1 bin 2 takes bin 1 at half its value.
    PreparedWarp capturing(true);
    warped(capturing, 14, 1.0f, input, frequency);
    const auto X = naiveDFT(halfSwapped(input).data());
    EXPECT_NEAR(capturing.magnitudes[2], 0.5 * std::abs(X[1]), 1.0e-4 * std::abs(X[1]));
}

TEST(SpectralWarpShaping, HarmonicModesMoveHarmonicsToOtherBins)
{
    PreparedWarp warp;
    const auto input = richFrame();
    // The three notes give limits of 50, 200 and 1024, so the last one reaches the cap of 512
    // rewritten bins.
    for (float frequency : {440.0f, 110.0f, 20.0f})
    {
        const int b = harmonicLimit(frequency);
        for (int mode : {17, 18, 19})
            for (float a : {1.0f, -1.0f, 0.5f, -0.37f, 0.1f})
                expectBins(
                    warped(warp, mode, a, input, frequency),
                    expectedBins(input, b, true, [&](Spectrum& X) { harmonicInDouble(X, mode, a, b); }),
                    "mode " + std::to_string(mode) + " amount " + std::to_string(a) + " at " +
                        std::to_string(frequency));
    }
}

TEST(SpectralWarpShaping, HarmonicModesAtTheirDocumentedPoints)
{
    const auto input = richFrame();
    const auto X = naiveDFT(halfSwapped(input).data());
    auto magnitude = [&X](int k) { return std::abs(X[size_t(k)]); };
    auto near = [](double got, double expected, double scale)
    { return std::abs(got - expected) <= 1.0e-4 * scale; };
    const double scale = largest(X);
    PreparedWarp warp(true);
    // A reference, so that it shows the magnitudes of the latest run; a copy would go stale at the
    // next call.
    const auto& m = warp.magnitudes;

    // Stack at 1: bins 16, 32, 48 hold bins 1, 2, 3 scaled by 8/16, 17/32, 25/48; others keep theirs.
    warped(warp, 17, 1.0f, input, 110.0f);
    EXPECT_TRUE(near(m[16], magnitude(1) * 8.0 / 16.0, scale));
    EXPECT_TRUE(near(m[32], magnitude(2) * 17.0 / 32.0, scale));
    EXPECT_TRUE(near(m[48], magnitude(3) * 25.0 / 48.0, scale));
    EXPECT_TRUE(near(m[17], magnitude(17), scale));
    // At -1 the bins from 16 up that are not multiples of 16 fall silent; bins 2 to 15 stay.
    // The blend covers bins K to b - 1: the top harmonic (200 here) keeps its value, as in mode 18.
    warped(warp, 17, -1.0f, input, 110.0f);
    EXPECT_TRUE(near(m[200], magnitude(200), scale));
    for (int k = 2; k < 200; ++k)
    {
        if (k < 16)
        {
            ASSERT_TRUE(near(m[size_t(k)], magnitude(k), scale)) << k;
        }
        else if (k % 16 != 0)
        {
            ASSERT_EQ(m[size_t(k)], 0.0f) << k;
        }
    }

    // Shift at 1 with b = 50: bins 1-15 zero, 16-49 hold 1-34, 50 kept, above zero.
    warped(warp, 18, 1.0f, input, 440.0f);
    for (int k = 1; k < numBins; ++k)
    {
        const double expected = k <= 15 || k > 50 ? 0.0 : k == 50 ? magnitude(50) : magnitude(k - 15);
        ASSERT_TRUE(near(m[size_t(k)], expected, scale)) << k;
    }
    warped(warp, 18, -1.0f, input, 440.0f);
    EXPECT_TRUE(near(m[1], 17.0 * magnitude(17), scale));

    // Stretch at 1 with b = 50: harmonic 2 on bin 16 scaled by 1 - 0.875 t[15]; bins 2-50 else zero.
    warped(warp, 19, 1.0f, input, 440.0f);
    EXPECT_NEAR(1.0 - 0.875 * logPosition(15), 0.6598, 1.0e-4);
    EXPECT_TRUE(near(m[16], magnitude(2) * (1.0 - 0.875 * logPosition(15)), scale));
    EXPECT_TRUE(near(m[1], magnitude(1), scale));
    // Harmonic 3 would land on bin 227, far above the limit, so harmonic 2 is the only one left to
    // place.
    for (int k = 2; k <= 50; ++k)
    {
        if (k != 16)
        {
            ASSERT_EQ(m[size_t(k)], 0.0f) << k;
        }
    }

    // Low notes (b = 1024): only 512 bins are rewritten, the rest keep their values.
    for (int mode : {17, 18, 19})
    {
        warped(warp, mode, 0.8f, input, 20.0f);
        // At 0.8 r is about 9.19, so mode 17 rewrites bins 9 to 520. Mode 18 ends at 512 and mode
        // 19 at 513, so 514 serves both.
        const int firstKept = mode == 17 ? static_cast<int>(std::exp2(3.2f)) + 512 : 514;
        for (int k = firstKept; k < numBins; ++k)
            ASSERT_TRUE(near(m[size_t(k)], magnitude(k), scale)) << mode << " bin " << k;
    }
}

TEST(SpectralWarpShaping, ContrastShapesHarmonicsAgainstASawtooth)
{
    PreparedWarp warp;
    for (const auto& input : {richFrame(), sawFrame(), squareFrame()})
        for (float a : {1.0f, -1.0f, 0.5f, -0.4f, 0.0f})
            expectSamples(warped(warp, 16, a, input, 220.0f),
                          contrastInDouble(input, a, harmonicLimit(220.0), true), 5.0e-5,
                          "contrast " + std::to_string(a));

    // At 1 (exponent 4) a bin at its reference stays, at half falls to 1/16, at twice rises 16 times.
    PreparedWarp capturing(true);
    const auto input = richFrame();
    warped(capturing, 16, 1.0f, input, 220.0f);
    double mean = 0.0, p = 0.0;
    for (float v : input)
        mean += v / 2048.0;
    Samples centred(frameSize);
    for (int i = 0; i < frameSize; ++i)
        p = std::max(p, std::abs(double(centred[size_t(i)] = static_cast<float>(input[size_t(i)] - mean))));
    const auto X = naiveDFT(centred.data());
    for (int k = 1; k <= harmonicLimit(220.0); ++k)
    {
        const double reference = 0.317999184 * p / k * 2048.0;
        const double ratio = std::abs(X[size_t(k)]) / reference;
        // The captured magnitudes are compared without the final gain, so they have to be those
        // from before the peak is brought back.
        ASSERT_NEAR(capturing.magnitudes[size_t(k)] / reference, std::pow(ratio, 4),
                    2.0e-4 * std::max(1.0, std::pow(ratio, 4)))
            << k;
    }

    // At 0: mean-free, band-limited, never above the former peak.
    const auto out = warped(warp, 16, 0.0f, input, 220.0f);
    EXPECT_LE(peakOf(out), p * (1.0 + 1.0e-6));
    const auto Y = naiveDFT(out.data());
    EXPECT_LT(std::abs(Y[0]), 1.0e-3);
    for (int k = harmonicLimit(220.0) + 1; k < numBins; ++k)
        ASSERT_LT(std::abs(Y[size_t(k)]), 1.0e-3) << k;
}

TEST(SpectralWarpShaping, ClipModesFollowTheirCurvesThenTheBandLimit)
{
    PreparedWarp warp;
    // Four times the level takes the peak above 1, where the held working peak and the final peak
    // limit come into play. The amount 1.0e-4 below reaches the linear form of mode 22.
    Samples loud = richFrame();
    for (auto& v : loud)
        v *= 4.0f;
    for (const auto& input : {richFrame(), sawFrame(), loud})
        for (int mode : {20, 21, 22, 23})
            for (float a : {1.0f, -1.0f, 0.5f, -0.3f, 0.0f, 1.0e-4f})
                expectSamples(warped(warp, mode, a, input, 220.0f),
                              clipInDouble(input, mode, a, harmonicLimit(220.0), true), 5.0e-5,
                              "mode " + std::to_string(mode) + " amount " + std::to_string(a));
}

TEST(SpectralWarpShaping, ClipModesAtTheirDocumentedPoints)
{
    // Pairs of opposite samples (mean 0, peak 1); at 0 Hz the band limit keeps every bin but DC.
    Samples x(frameSize, 0.0f);
    const float values[] = {1.0f, 0.5f, 1.0f / 32.0f, 3.0f / 32.0f};
    for (int n = 0; n < 4; ++n)
    {
        x[size_t(2 * n)] = values[n];
        x[size_t(2 * n + 1)] = -values[n];
    }
    struct Point
    {
        int mode;
        float a;
        int index;
        double expected;
    };
    // Indices 0, 2, 4 and 6 are the samples 1, 1/2, 1/32 and 3/32, each followed by its negative.
    // For example, mode 21 at 1 multiplies by 16, so 3/32 becomes 1.5 and is clipped to 1.
    const Point points[] = {{20, 0.0f, 0, 0.7797}, {20, -1.0f, 0, 0.0},    {21, 1.0f, 6, 1.0},
                            {21, 1.0f, 4, 0.5},    {21, -1.0f, 4, 0.5},    {21, -1.0f, 6, 0.5},
                            {21, -1.0f, 0, 0.0},   {23, 1.0f, 2, 0.97857}, {23, -1.0f, 2, 2.3e-10},
                            {21, 0.0f, 2, 0.5},    {23, 0.0f, 2, 0.5}};
    PreparedWarp warp;
    for (const auto& point : points)
    {
        const auto out = warped(warp, point.mode, point.a, x, 0.0f);
        EXPECT_NEAR(out[size_t(point.index)], point.expected, 1.0e-4) << point.mode << " " << point.a;
        EXPECT_NEAR(out[size_t(point.index + 1)], -point.expected, 1.0e-4) << point.mode << " " << point.a;
    }

    // A constant frame comes out silent; no output peak is above 1.
    auto big = tessaly::test::randomFloats(frameSize, 3);
    for (auto& v : big)
        v *= 64.0f;
    for (int mode : {20, 21, 22, 23})
        for (float a : {1.0f, -1.0f, 0.2f})
        {
            // Removing the mean leaves zeros, and each curve maps zero to zero, hence the exact
            // comparison.
            for (float v : warped(warp, mode, a, Samples(frameSize, 0.3f), 440.0f))
                ASSERT_EQ(v, 0.0f) << mode;
            EXPECT_LE(peakOf(warped(warp, mode, a, big, 110.0f)), 1.0) << mode << " " << a;
        }
}
