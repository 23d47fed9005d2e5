// The spectral warp of wavetable frames: the frame layout of the transforms,
// the harmonic limit, the band limit, the logarithmic bin shift, and every
// mode of this stage checked bin by bin against the naive double DFT of its
// input times the mode's per-bin factor, computed in double here from the
// modes' formulas.

#include "SpectralWarpReference.h"
#include "dsp/wavetables/QXVSpectralWarp.h"
#include "support/AllocationCounter.h"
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
std::vector<float> randomFrame(juce::int64 seed)
{
    return tessaly::test::randomFloats(frameSize, seed);
}

// The mode's processing of the spectrum X (before the closing band limit).
void applyModeInDouble(Spectrum& X, int mode, double a, int b)
{
    auto t = logPosition;
    auto f = binFrequency;
    auto scale = [&X](int k, double g) { X[static_cast<size_t>(k)] *= g; };
    auto turn = [&X](int k, double m, double phi) { X[static_cast<size_t>(k)] *= std::polar(m, phi); };
    auto zero = [&X](int from, int to)
    {
        for (int k = from; k <= to; ++k)
            X[static_cast<size_t>(k)] = 0.0;
    };
    const double absA = std::abs(a);
    switch (mode)
    {
    case 1:
        // At 0.5 the factor is simply t(k), so bin 2 keeps about 0.099 of its level, and at 1 all
        // bins with t up to 0.75 vanish. Negative amounts cut from the top: at -0.5 the factor is
        // 1 - 2t, zero from t = 0.5 up. Bin 1 has t = 0 and needs no step there.
        if (a > 0)
            for (int k = 1; k <= b; ++k)
                scale(k, 1.0 - std::min(1.0, 4.0 * a * a * (1.0 - t(k))));
        else if (a < 0)
            for (int k = 2; k <= b; ++k)
                scale(k, 1.0 - std::min(1.0, 8.0 * a * a * t(k)));
        break;
    case 2:
        if (a > 0)
        {
            const double F = 10.7666 + 5501.7324 * sweep(a);
            // Holding k0 to b keeps the loop from being empty when the cutoff lies above the band
            // limit.
            const int k0 = std::min(binBelow(F), b);
            zero(0, k0 - 1);
            for (int k = k0; k <= b; ++k)
            {
                const double y = f(k) < F ? F : std::min(4.0 * F, f(k));
                // z falls from 1 at F to 0 at 4F, so the argument of smooth rises from 0 to 1 over
                // two octaves; at 2.5F z is 0.5 and the argument 0.75.
                const double z = (4.0 * F - y) / (3.0 * F);
                scale(k, smooth(1.0 - z * z));
            }
        }
        else if (a < 0)
        {
            // The sweep starts at -1, so the cutoff is lowest there and climbs as the amount nears
            // 0.
            const double F = 43.0664 + 10981.932 * sweep(a + 1.0);
            const int kF = binBelow(F), kq = binBelow(0.25 * F);
            const int end = std::min(kF + 1, b + 1);
            const int c = std::min(kq, end);
            // Bin 1 is never scaled here, however low the cutoff. Bins from there up to a quarter
            // of F get the full argument of 1, which then falls to 0 at F.
            const int start = c >= 3 ? c : 2;
            for (int k = start; k < end; ++k)
            {
                const double y = f(k) < F / 4.0 ? F / 4.0 : std::min(F, f(k));
                scale(k, smooth(1.0 - (y - F / 4.0) / (0.75 * F)));
            }
            if (kF < b)
                zero(kF + 1, b);
        }
        break;
    case 3:
    {
        const double Fc = 21.5332 + 2734.7163 * sweep(absA);
        const int lo = binBelow(0.5 * Fc), hi = binBelow(2.0 * Fc);
        const int end = hi >= b ? b : hi + 1;
        const int start = std::max(1, lo);
        // Bins below the band are silenced before the early exit, so a band that lies wholly above
        // the limit still leaves silence and not the input.
        if (lo >= 2)
            zero(1, lo - 1);
        if (start > b)
            break;
        for (int k = start; k <= end; ++k)
        {
            const double x = f(k) / Fc;
            const double y = x < 0.5 ? -0.5 : std::min(2.0, x) - 1.0;
            // Adding y again when it is negative doubles the lower side, so half of Fc and twice
            // Fc both give z = 1. For example, 0.75 Fc and 1.5 Fc both give 0.5.
            const double z = std::abs(y + std::min(y, 0.0));
            double g = smooth(1.0 - z);
            // Negative amounts narrow the band by a power that grows to 14 at -1.
            if (a < 0)
                g = std::pow(g, 1.0 + 13.0 * absA);
            scale(k, (1.0 + 3.0 * t(k)) * g);
        }
        if (end < b)
            zero(end + 1, b);
        break;
    }
    case 4:
    {
        const double Fn = 21.5332 + 5490.9668 * sweep(0.5 * a + 0.5);
        // The argument of smooth falls from 1 at Fn / 12 to 0 at Fn and climbs back to 1 at 6 Fn.
        // Unlike modes 2 and 3, bins outside this span keep their values; nothing is zeroed there.
        const double lo = Fn / 12.0, hi = 6.0 * Fn;
        const int klo = binBelow(lo);
        const int cap = std::min(b, 1023) + 1;
        const int khi = std::min(binBelow(hi) + 1, cap);
        for (int k = klo; k < khi; ++k)
        {
            const double x = f(k);
            if (x >= Fn && x < hi)
            {
                const double z = (x - hi) / (Fn - hi);
                scale(k, smooth(1.0 - z * z));
            }
            else if (x > lo && x < Fn)
                scale(k, smooth(1.0 - (x - lo) / (Fn - lo)));
        }
        break;
    }
    case 5:
        if (a != 0)
            for (int k = 1; k <= b; ++k)
            {
                // s = 0.5 means a gain of 1, and the gain runs from G0 at s = 0 to G1 at s = 1. At
                // amount 1 bin 3 has s = 0 and falls silent, while bin 5 has s = 1 and doubles.
                // The weight w holds back the boost of the first four bins, and bin 1 is never
                // raised.
                const double s = 0.5 + 0.5 * std::sin(k * absA * pi / 2.0);
                const double w = k == 1 ? 0.0 : k == 2 ? 0.5 : k == 3 ? 2.0 / 3.0 : k == 4 ? 0.75 : 1.0;
                const double G0 = a > 0 ? 0.0 : 1.0 + absA * w;
                const double G1 = a > 0 ? 1.0 + a * w : 0.0;
                scale(k, s < 0.5 ? G0 + (1.0 - G0) * 2.0 * s : 1.0 + (G1 - 1.0) * (2.0 * s - 1.0));
            }
        break;
    case 6:
    {
        const auto& E = QXVSpectralWarp::vowelEnvelopes();
        const double theta = (a + 1.0) * pi / 4.0;
        for (int k = 1; k <= b; ++k)
        {
            const auto i = static_cast<size_t>(k);
            // m is a position among the five envelopes: 0 is the first, 0.5 the third and 1 the
            // last, and both halves of y meet at the third. As m depends on t, different bins read
            // different positions, except at amount -1, where theta is 0 and every bin uses the
            // first envelope.
            const double m = 0.5 - 0.5 * std::cos((7.0 * t(k) + 1.0) * theta);
            const double y =
                m < 0.5 ? (1.0 - 2.0 * m) * ((1.0 - m) * E[0][i] + m * E[1][i]) + 2.0 * m * E[2][i]
                        : (2.0 - 2.0 * m) * E[2][i] + (2.0 * m - 1.0) * ((1.0 - m) * E[3][i] + m * E[4][i]);
            // Envelope values above 8 are held here, so the polynomial below does not run away.
            const double q = std::min(2.0, y / 4.0);
            const double r = 4.0 * q * (1.0 + 0.31755 * q * q + 0.2033 * std::pow(q, 4));
            const double w = k == 1 ? 0.0 : k == 2 ? 0.5 : k == 3 ? 2.0 / 3.0 : 1.0;
            // The weight is 0 for bin 1, which therefore keeps its level whatever the envelope
            // says.
            scale(k, 1.0 + w * (0.41 * (r + y) / 2.0 - 1.0));
        }
        break;
    }
    case 7:
        if (a != 0)
            for (int k = 2; k <= b; ++k)
            {
                const double x = (7.0 * t(k) + 1.0) * a * a * pi / 2.0;
                const double v = x < pi / 2.0 ? fastSine(x) : (1.0 - std::cos(2.0 * x)) / 2.0;
                // For positive amounts odd bins get 1 - v and even ones 1 - 2v, for negative
                // amounts the other way round. The second form reaches -1, so those bins can come
                // back with their sign turned, not just weakened.
                const bool odd = k % 2 == 1;
                const double d = (a > 0) == odd ? 1.0 - v : 1.0 - 2.0 * v;
                scale(k, d + (expand(d) - d) * t(k) * absA);
            }
        break;
    case 8:
        if (a != 0)
            for (int k = 1; k <= b; ++k)
            {
                const double ph = a * pi / 2.0;
                // At amount 1 bin 1 has x = pi, so d is 1 and the fundamental stays; at -1 x is
                // -pi / 2 and d is 0.
                const double x = a < 0 ? (15.0 * t(k) + 1.0) * ph : (2.0 - 15.0 * t(k)) * ph;
                const double d = 1.0 - std::pow(std::sin(x), 2);
                scale(k, a < 0 ? d + (expand(d) - d) * absA : d + (expand(d) - d) * t(k) * a);
            }
        break;
    case 9:
        for (int k = 2; k <= b; ++k)
        {
            const double u = 5.0 * t(k) + 1.0;
            // One value v drives both the damping and the phase turn: at v = 0.5 D is 0.125 and
            // the bin turns by half a circle. At amount 0 v is 0 and the factor is 1, so no
            // special case is needed.
            const double v = std::pow(std::sin(a * pi / 4.0 * u * u), 2) * t(k);
            const double D = std::pow(1.0 - v, 3);
            turn(k, D * (1.0 - absA) + expand(D) * absA, a < 0 ? 2.0 * pi * v : -2.0 * pi * v);
        }
        break;
    case 10:
        if (a != 0)
            for (int k = 2; k <= b; ++k)
            {
                const double ph = a * pi / 4.0;
                const double c =
                    a > 0 ? std::cos((63.0 * t(k) + 1.0) * ph) : std::cos((2.0 - 63.0 * t(k)) * ph);
                const double q = a > 0 ? 1.0 - (1.0 - a) * (1.0 - a) : 1.0 - (1.0 + a) * (1.0 + a);
                // A cosine that is zero or negative silences the bin instead of turning its sign.
                // q moves quickly towards the expanded curve: 0.75 at an amount of 0.5.
                scale(k, c <= 0 ? 0.0 : c + (expand(c) - c) * q);
            }
        break;
    case 11:
        if (a != 0)
        {
            const double e = std::pow(1.0 - absA, 4);
            const double omega = 64.0 * pi - pi * a;
            for (int k = 1; k <= b; ++k)
            {
                const double c = std::cos((1.0 + t(k)) * omega);
                const double Q = c * c * (1.0 + 0.31755 * std::pow(c, 4) + 0.2033 * std::pow(c, 8));
                // Q is a polynomial in even powers of c and never negative, so the sign of c has
                // to be put back before the blend.
                const double y = c + t(k) * ((c > 0 ? Q : -Q) - c);
                // Two fades lead back to a gain of 1: one by t, which leaves bin 1 unchanged, and
                // one by the amount, already at 0.9375 for 0.5.
                scale(k, 1.0 + (y - 1.0) * (1.0 - std::pow(1.0 - t(k), 4)) * (1.0 - e));
            }
        }
        break;
    case 12:
        if (a != 0)
            for (int k = 1; k <= b; ++k)
            {
                const double A = QXVSpectralWarp::shuffleTableA()[static_cast<size_t>(k)];
                const double B = QXVSpectralWarp::shuffleTableB()[static_cast<size_t>(k)];
                // u goes from the square of the amount at t = 0 to the amount itself at t = 1, so
                // low bins lag behind high ones. Both formulas for M and for P agree at u = 0.5,
                // so nothing jumps as u passes it. A negative amount exchanges the roles of the
                // two tables and the direction of the turn.
                const double u = ((1.0 - t(k)) * absA + t(k)) * absA;
                const double v = 2.0 * u - 1.0;
                const double g = 1.0 + 0.5707964 * absA;
                double M = 0.0, P = 0.0, phi = 0.0;
                if (a > 0)
                {
                    M = u < 0.5 ? g * (1.0 - 2.0 * u + 2.0 * u * A) : g * ((1.0 - v) * A + v * B);
                    P = u < 0.5 ? 2.0 * u * B : (1.0 - v) * B + v * A;
                    // The factor t squared leaves low harmonics almost in phase and turns the high
                    // ones most.
                    phi = -8.0 * pi * t(k) * t(k) * P;
                }
                else
                {
                    M = u < 0.5 ? (1.0 - 2.0 * u) + 2.0 * u * g * B : g * ((1.0 - v) * B + v * A);
                    P = u < 0.5 ? 2.0 * u * A : (1.0 - v) * A + v * B;
                    phi = 8.0 * pi * t(k) * t(k) * P;
                }
                turn(k, M, phi);
            }
        break;
    case 13:
        if (a != 0)
            for (int k = 2; k <= b; ++k)
                turn(k, 1.0, -64.0 * pi * a * t(k));
        break;
    case 25:
    {
        // There is no test for amount 0, because this mode is not neutral there: omega is then pi
        // / 2 and the sine still shapes the bins.
        const double omega = a * pi / 4.0 + pi / 2.0;
        const double q = 1.0 - (1.0 - a) * (1.0 - a);
        for (int k = 1; k <= b; ++k)
        {
            const double v = (std::sin((63.0 * t(k) + 1.0) * omega) + 1.0) / 2.0;
            scale(k, v == 0 ? 0.0 : v + (expand(v) - v) * q);
        }
        break;
    }
    case 27:
        // Positive amounts fade the even harmonics and negative ones the odd, fundamental
        // included. At 0.3 the even bins keep 0.7 of their level.
        if (a > 0)
            for (int k = 2; k <= b; k += 2)
                scale(k, 1.0 - a);
        else if (a < 0)
            for (int k = 1; k <= b; k += 2)
                scale(k, 1.0 + a);
        break;
    default:
        break;
    }
}

} // namespace

TEST(SpectralWarp, TransformsInTheFrameLayoutAgreeWithANaiveDFT)
{
    QXVFFT fft(11);
    std::vector<float> impulse(frameSize, 0.0f);
    impulse[0] = 1.0f;
    auto frame = frameOf(impulse);
    fft.performForward(frame.buffer.getWritePointer(0));
    const float* bins = frame.buffer.getReadPointer(0);
    // A unit impulse at sample 0 has the value 1 in every bin, so this also shows that the forward
    // transform applies no scaling. Bins lie as pairs of real and imaginary floats.
    for (int k = 0; k < numBins; ++k)
    {
        ASSERT_FLOAT_EQ(bins[2 * k], 1.0f) << k;
        ASSERT_EQ(bins[2 * k + 1], 0.0f) << k;
    }

    std::vector<float> alternating(frameSize);
    for (int i = 0; i < frameSize; ++i)
        alternating[static_cast<size_t>(i)] = i % 2 == 0 ? 1.0f : -1.0f;
    frame = frameOf(alternating);
    // The pointer is taken again after each assignment, because the new frame may have other
    // storage.
    bins = frame.buffer.getReadPointer(0);
    fft.performForward(frame.buffer.getWritePointer(0));
    EXPECT_FLOAT_EQ(bins[2048], 2048.0f) << "the Nyquist bin sits at floats 2048 and 2049";
    EXPECT_EQ(bins[2049], 0.0f);
    EXPECT_EQ(bins[1], 0.0f);
    for (int k = 0; k < 1024; ++k)
        ASSERT_NEAR(std::hypot(bins[2 * k], bins[2 * k + 1]), 0.0, 1.0e-3) << k;

    const auto input = randomFrame(21);
    frame = frameOf(input);
    bins = frame.buffer.getReadPointer(0);
    const auto reference = naiveDFT(input.data());
    fft.performForward(frame.buffer.getWritePointer(0));
    const double tolerance = 1.0e-4 * largest(reference);
    for (int k = 0; k < numBins; ++k)
        ASSERT_LE(std::abs(cd(bins[2 * k], bins[2 * k + 1]) - reference[static_cast<size_t>(k)]), tolerance)
            << k;
    fft.performInverse(frame.buffer.getWritePointer(0));
    // The samples come back at their own level with no division here, so the inverse carries the
    // whole scaling by the frame size.
    for (int i = 0; i < frameSize; ++i)
        ASSERT_NEAR(bins[i], input[static_cast<size_t>(i)], 1.0e-6) << i;
}

TEST(SpectralWarp, HarmonicLimitCountsWholeHarmonicsBelowHalfTheReferenceRate)
{
    struct LimitCase
    {
        float rate;
        float frequency;
        int limit;
    };
    // Half the rate over the frequency, rounded down, but a harmonic exactly at half the rate does
    // not count: 22050 / 441 is 50 and gives 49, and 11025 gives 1. 10 Hz would allow 2204 and is
    // held to 1024, as is 0 Hz.
    const LimitCase cases[] = {{44100.0f, 440.0f, 50},  {44100.0f, 441.0f, 49}, {44100.0f, 100.0f, 220},
                               {44100.0f, 10.0f, 1024}, {44100.0f, 0.0f, 1024}, {48000.0f, 440.0f, 54},
                               {44100.0f, 22050.0f, 0}, {44100.0f, 11025.0f, 1}};
    for (const auto& c : cases)
    {
        const PreparedWarp warp(false, c.rate);
        EXPECT_EQ(warp.harmonicLimit(c.frequency), c.limit) << c.rate << " " << c.frequency;
        EXPECT_EQ(warp.harmonicCount(c.frequency), c.limit + 1);
    }

    // The band limit follows every prepare, and the host's rate over the processing rate.
    QXVSpectralWarp warp;
    warp.prepare(48000.0f, 48000.0f);
    warp.prepare(44100.0f, 44100.0f);
    EXPECT_EQ(warp.harmonicLimit(440.0f), 50);
    warp.prepare(88200.0f, 44100.0f);
    EXPECT_EQ(warp.harmonicLimit(440.0f), 50) << "oversampling keeps the host's band limit";
    // With 0 as the second rate the first one sets the limit, here 109 harmonics.
    warp.prepare(96000.0f, 0.0f);
    EXPECT_EQ(warp.harmonicLimit(440.0f), harmonicLimit(440.0, 96000.0));
}

TEST(SpectralWarp, BandLimitKeepsTheHarmonicsBelowTheLimitUnchanged)
{
    for (bool fundamental : {true, false})
    {
        PreparedWarp warp;
        // bandLimitFrame takes no fundamental argument and reads the flag from the object, so it
        // has to be set before the call.
        warp.fundamentalOn = fundamental;
        const auto input = randomFrame(fundamental ? 5 : 6);
        auto frame = frameOf(input);
        warp.bandLimitFrame(frame, 440.0f);
        const auto before = naiveDFT(input.data());
        const auto after = naiveDFT(frameSamples(frame).data());
        const double tolerance = 1.0e-5 * largest(before);
        for (int k = 0; k < numBins; ++k)
        {
            // 50 is the limit for 440 Hz at 44100. DC goes in either case, the fundamental only
            // when its flag is off.
            const bool removed = k == 0 || k > 50 || (k == 1 && !fundamental);
            const cd expected = removed ? cd() : before[static_cast<size_t>(k)];
            ASSERT_LE(std::abs(after[static_cast<size_t>(k)] - expected), tolerance)
                << k << (fundamental ? "" : " fundamental off");
        }
    }

    PreparedWarp warp;
    warp.fundamentalOn = false;
    auto sine = frameOf(sineFrame());
    warp.bandLimitFrame(sine, 100.0f);
    for (float x : frameSamples(sine))
        ASSERT_NEAR(x, 0.0f, 1.0e-6) << "a one-cycle sine is the fundamental alone";
}

TEST(SpectralWarp, LimitBandLeavesAClearedFrameAlone)
{
    PreparedWarp warp;
    auto frame = frameOf(std::vector<float>(frameSize, 0.0f));
    // The samples are zero already; clear() is needed to set the buffer's own cleared mark. Asking
    // the buffer for a write pointer would take that mark away, so the check below also shows that
    // the frame was not opened for writing.
    frame.buffer.clear();
    warp._limitBand(frame, 440.0f);
    EXPECT_TRUE(frame.buffer.hasBeenCleared());
}

TEST(SpectralWarp, LogShiftByZeroReadsEachBinAlmostAtItself)
{
    QXVSpectralWarp warp;
    std::vector<float> bins(2 * numBins, 0.0f);
    for (int k = 0; k < numBins; ++k)
        bins[static_cast<size_t>(2 * k)] = 1.0f;
    warp._shiftBinsLog(bins.data(), 0.0f, 1, 1, 1024);
    // A constant spectrum comes back scaled by v / k, v the source bin.
    const std::pair<int, double> sources[] = {
        {2, 2.0000005}, {3, 2.9999921}, {512, 511.99973}, {1024, 1024.0}};
    // Multiplying by k undoes the division in v / k and leaves the source bin itself.
    for (const auto& [k, v] : sources)
        EXPECT_NEAR(bins[static_cast<size_t>(2 * k)] * k, v, 1.0e-7 * v + 1.0e-7) << k;
    // The table's six significant digits leave the highest bins a little more than 0.003 off.
    for (int k = 1; k < numBins; ++k)
        ASSERT_NEAR(bins[static_cast<size_t>(2 * k)] * k, k, 0.0035) << k;
}

TEST(SpectralWarp, LogShiftMovesTheEnvelopeAlongTheLogarithmicAxis)
{
    QXVSpectralWarp warp;
    // A smooth spectrum, so that single precision's read positions (about 1e-6
    // relative) do not matter while a bin read from the wrong place does.
    std::vector<float> values(2 * numBins);
    for (int k = 0; k < numBins; ++k)
    {
        values[size_t(2 * k)] = static_cast<float>(std::cos(0.05 * k));
        values[size_t(2 * k + 1)] = static_cast<float>(std::sin(0.03 * k) + 0.5);
    }
    // In log position the shifts are 0.2, -0.2 and 0.75. The last sends many bins past the top of
    // the axis, and the negative one sends low bins below its start.
    for (float shift : {0.8f, -0.8f, 3.0f})
        for (int stride : {1, 2})
        {
            std::vector<float> bins(values);
            const int first = stride == 2 ? 2 : 1, last = 700;
            warp._shiftBinsLog(bins.data(), shift, first, stride, last);

            const double s = 0.25 * shift;
            // Turns a log position back into a fractional bin: 0 is bin 1 and 1 is bin 1024.
            auto source = [](double u) { return 1.0 + 1023.0 * sweep(u); };
            auto mapped = [&](double u) { return u <= 0 ? 1 : u >= 1 ? 1024 : static_cast<int>(source(u)); };
            const int lo = mapped(logPosition(first) + s);
            const int hi0 = mapped(logPosition(last) + s);
            const int hi = hi0 < 513 ? 515 : std::min(hi0, 1023) + 2;
            // Sources outside the range from lo to hi count as zero, even where the input has
            // content.
            auto scratch = [&](int i)
            { return i >= lo && i < hi ? cd(values[size_t(2 * i)], values[size_t(2 * i + 1)]) : cd(); };
            for (int k = 0; k < numBins; ++k)
            {
                const cd got(bins[size_t(2 * k)], bins[size_t(2 * k + 1)]);
                const cd original(values[size_t(2 * k)], values[size_t(2 * k + 1)]);
                if (k < first || k > last || (k - first) % stride != 0)
                {
                    ASSERT_EQ(got, original) << "bins between the steps keep their values: " << k;
                    continue;
                }
                const double u = logPosition(k) + s;
                // Reads past the top stay on 1023 for odd bins and 1022 for even ones, so a shift
                // with stride 2 does not mix the two there. Reads below the start all take bin 1.
                const double v = u > 1 ? (k % 2 == 1 ? 1023.0 : 1022.0) : u > 0 ? source(u) : 1.0;
                const int i = std::min(static_cast<int>(v), 1024);
                const double r = v - i;
                // Bin 1024 has no upper neighbour and is taken without interpolation.
                const cd c = i == 1024 ? scratch(1024) : (1.0 - r) * scratch(i) + r * scratch(i + 1);
                // The factor v / k lowers content that moves up and raises content that moves
                // down, so the tolerance grows with it.
                ASSERT_LE(std::abs(got - c * (v / k)), 1.0e-4 * (v / k)) << "shift " << shift << " bin " << k;
            }
        }
}

TEST(SpectralWarp, ModeZeroAndModeTwentySixAreThePlainBandLimit)
{
    const auto input = sawFrame();
    auto limited = frameOf(input);
    PreparedWarp warp;
    warp.bandLimitFrame(limited, 440.0f);
    for (int mode : {0, 26})
    {
        auto frame = frameOf(input);
        // The amount is far from zero on purpose: both modes have to ignore it and match the plain
        // band limit bit by bit.
        warp.process(frame, mode, 0.7f, 0.0f, 440.0f, true);
        EXPECT_EQ(std::memcmp(frame.buffer.getReadPointer(0), limited.buffer.getReadPointer(0),
                              sizeof(float) * frameSize),
                  0)
            << mode;
    }
}

TEST(SpectralWarp, ModesTwentyFourAndBeyondTheLastLeaveTheFrameAndItsFlag)
{
    PreparedWarp warp(true);
    for (int mode : {24, 28, 1000, -1})
        for (bool cleared : {false, true})
        {
            auto frame = frameOf(cleared ? std::vector<float>(frameSize, 0.0f) : sawFrame());
            if (cleared)
                frame.buffer.clear();
            const auto before = frameSamples(frame);
            warp.process(frame, mode, 0.5f, 0.0f, 440.0f, false);
            EXPECT_EQ(frameSamples(frame), before) << mode;
            EXPECT_EQ(frame.buffer.hasBeenCleared(), cleared) << mode;
            EXPECT_TRUE(warp.magnitudes.empty()) << "no capture without a transform";
            EXPECT_FALSE(warp.fundamentalOn) << "the flag is taken even when the mode returns";
            // Set back to true, or the next round could not tell whether process had stored the
            // flag.
            warp.fundamentalOn = true;
        }
}

TEST(SpectralWarp, BandPassAtAmountZeroKeepsOnlyTheFundamental)
{
    PreparedWarp warp(true);
    const auto input = sawFrame();
    const auto reference = naiveDFT(input.data());
    auto frame = frameOf(input);
    // At amount 0 the band's centre is 21.5332, the frequency of bin 1. Bin 1 then has z = 0 and t
    // = 0 and keeps its level, while bin 2 lies at twice the centre, where z is 1 and the gain 0.
    warp.process(frame, 3, 0.0f, 0.0f, 440.0f, true);
    ASSERT_EQ(warp.magnitudes.size(), 1025u);
    EXPECT_NEAR(warp.magnitudes[1], std::abs(reference[1]), 1.0e-4 * std::abs(reference[1]));
    for (int k = 2; k < numBins; ++k)
        ASSERT_EQ(warp.magnitudes[static_cast<size_t>(k)], 0.0f) << k;
}

TEST(SpectralWarp, DataZeroesEveryBinWhoseCosineIsNotPositive)
{
    const auto input = sawFrame();
    const int b = harmonicLimit(110.0);
    for (float a : {0.3f, -0.5f, 1.0f})
    {
        PreparedWarp warp(true);
        auto frame = frameOf(input);
        warp.process(frame, 10, a, 0.0f, 110.0f, true);
        int zeroed = 0;
        for (int k = 2; k <= b; ++k)
        {
            const double ph = a * pi / 4.0;
            const double c = a > 0 ? std::cos((63.0 * logPosition(k) + 1.0) * ph)
                                   : std::cos((2.0 - 63.0 * logPosition(k)) * ph);
            // Bins whose cosine is within 1.0e-5 of zero are not checked, since single precision
            // may give it either sign.
            if (c < -1.0e-5)
            {
                ASSERT_EQ(warp.magnitudes[static_cast<size_t>(k)], 0.0f) << a << " bin " << k;
                ++zeroed;
            }
            else if (c > 1.0e-5)
            {
                ASSERT_GT(warp.magnitudes[static_cast<size_t>(k)], 0.0f) << a << " bin " << k;
            }
        }
        // Makes sure that the loop met silenced bins at all; without any the checks above would
        // prove little.
        EXPECT_GT(zeroed, 0) << a;
    }
}

TEST(SpectralWarp, EveryModeMultipliesEachBinByItsFactor)
{
    const auto input = sawFrame();
    const auto reference = naiveDFT(input.data());
    const float frequency = 110.0f;
    const int b = harmonicLimit(frequency);
    ASSERT_EQ(b, 200);
    const int modes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 27};
    PreparedWarp warp;
    for (int mode : modes)
        for (double a : {-1.0, -0.5, 0.0, 0.3, 1.0})
            for (bool fundamental : {true, false})
            {
                // The flag is tried at one amount per mode, as in the reference it affects only
                // the closing band limit and not the mode's factors.
                if (!fundamental && a != 0.3)
                    continue;
                auto frame = frameOf(input);
                warp.process(frame, mode, static_cast<float>(a), 0.0f, frequency, fundamental);
                auto expected = reference;
                applyModeInDouble(expected, mode, a, b);
                closeInDouble(expected, b, fundamental);
                const auto got = naiveDFT(frameSamples(frame).data());
                // Some settings leave almost nothing. The tolerance then rests on a thousandth of
                // the input's largest bin, so that rounding residue does not fail the test.
                const double scale = std::max(largest(expected), 1.0e-3 * largest(reference));
                EXPECT_LE(largestDifference(got, expected), 1.0e-4 * scale)
                    << "mode " << mode << " amount " << a << (fundamental ? "" : " fundamental off");
            }
}

TEST(SpectralWarp, AmountsBeyondOneAreHeldToOne)
{
    PreparedWarp warp;
    for (int mode : {1, 9, 12})
    {
        auto beyond = frameOf(sawFrame());
        auto one = frameOf(sawFrame());
        warp.process(beyond, mode, 7.0f, 0.0f, 220.0f, true);
        warp.process(one, mode, 1.0f, 0.0f, 220.0f, true);
        EXPECT_EQ(frameSamples(beyond), frameSamples(one)) << mode;
        // A NaN amount that reached even one bin would spread to all samples through the inverse
        // transform. The frame has been warped once already; only finite values are asked for, not
        // a particular result.
        warp.process(beyond, mode, std::nanf(""), 0.0f, 220.0f, true);
        for (float x : frameSamples(beyond))
            ASSERT_TRUE(std::isfinite(x)) << mode;
    }
}

TEST(SpectralWarp, TablesHoldTheirFixedValues)
{
    const auto& t = QXVSpectralWarp::logBinPositions();
    // Bins 0 and 1 share position 0, so DC needs no logarithm of zero, and formulas weighted by t
    // leave the fundamental alone.
    const std::pair<int, double> positions[] = {{0, 0.0},       {1, 0.0},       {2, 0.098635}, {4, 0.198117},
                                                {16, 0.398154}, {512, 0.89966}, {1024, 1.0}};
    for (const auto& [k, value] : positions)
        EXPECT_NEAR(t[static_cast<size_t>(k)], value, 6.0e-7) << k;
    const auto& f = QXVSpectralWarp::binFrequencies();
    EXPECT_FLOAT_EQ(f[1], 21.5332f);
    EXPECT_FLOAT_EQ(f[1023], 22028.5f);
    EXPECT_FLOAT_EQ(f[1024], 22050.0f);

    const float firstBins[] = {0.3624f, 0.3514f, 0.3511f, 0.3535f, 0.3473f};
    for (size_t e = 0; e < 5; ++e)
    {
        const auto& table = QXVSpectralWarp::vowelEnvelopes()[e];
        // The envelopes are exactly zero at DC, which is why the bounds below start at bin 1.
        EXPECT_EQ(table[0], 0.0f);
        EXPECT_NEAR(table[1], firstBins[e], 0.05f) << e;
        const auto peak = std::max_element(table.begin(), table.end()) - table.begin();
        EXPECT_GE(peak, 4) << e;
        EXPECT_LE(peak, 59) << e;
        for (size_t k = 1; k < table.size(); ++k)
        {
            ASSERT_GE(table[k], 0.0002f) << e << " " << k;
            ASSERT_LE(table[k], 9.2f) << e << " " << k;
        }
    }
    for (const auto* table : {&QXVSpectralWarp::shuffleTableA(), &QXVSpectralWarp::shuffleTableB()})
    {
        double sum = 0.0;
        for (float v : *table)
        {
            ASSERT_GT(v, 0.0f);
            ASSERT_LT(v, 1.0f);
            sum += v;
        }
        EXPECT_NEAR(sum / 2048.0, 0.5, 0.02);
    }
    EXPECT_FLOAT_EQ(QXVSpectralWarp::shuffleTableA()[0], 0.5048f);
    EXPECT_FLOAT_EQ(QXVSpectralWarp::shuffleTableB()[4], 0.7504f);
}

TEST(SpectralWarp, OnlyACapturingWarpKeepsMagnitudesAndNoModeAllocates)
{
    PreparedWarp capturing(true);
    PreparedWarp playing(false);
    const auto saw = sawFrame();
    // Read after both warps are built, because preparing them may make plans; from here on the
    // number must not change.
    const int plans = QXVFFT::plansMade();
    tessaly::test::ScopedAllocationCount allocations;
    for (int mode = 0; mode <= 28; ++mode)
        for (auto* warp : {&capturing, &playing})
        {
            auto frame = frameOf(saw);
            warp->process(frame, mode, 0.4f, 0.0f, 330.0f, mode % 2 == 0);
        }
    // frameOf allocates: count it out by building the same frames again.
    const auto counted = allocations.count();
    // Started only after the first count has been saved. The loops below build 29 times 2 frames,
    // as many as the loops above, so any difference in the counts comes from process itself. This
    // includes the capturing warp, whose magnitudes must fit into storage it already has.
    tessaly::test::ScopedAllocationCount buffersOnly;
    for (int mode = 0; mode <= 28; ++mode)
        for (int i = 0; i < 2; ++i)
            auto frame = frameOf(saw);
    EXPECT_EQ(counted, buffersOnly.count()) << "the modes themselves allocate nothing";
    EXPECT_EQ(QXVFFT::plansMade(), plans) << "no transform plan is made after prepare";
    EXPECT_EQ(capturing.magnitudes.size(), 1025u);
    EXPECT_TRUE(playing.magnitudes.empty());
}

TEST(SpectralWarp, NothingHappensBeforePrepare)
{
    QXVSpectralWarp warp;
    auto frame = frameOf(sawFrame());
    // Without prepare the call has to return with the samples exactly as they were, not
    // band-limited as mode 0 would otherwise leave them.
    warp.process(frame, 0, 0.0f, 0.0f, 440.0f, true);
    EXPECT_EQ(frameSamples(frame), sawFrame());
}
