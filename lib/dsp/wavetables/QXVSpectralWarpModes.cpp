// The formant, harmonic and clip modes of the spectral warp (14 to 23).

#include "QXVSpectralWarp.h"

#include "dsp/wavetables/QXVFrameMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int frameSize = QXVSpectralWarp::frameSize;
constexpr int maxBin = QXVSpectralWarp::maxBin;
constexpr int halfFrame = frameSize / 2;
constexpr float smallestNormal = 1.17549435e-38f;
constexpr float skipThreshold = 1.1920929e-07f;
constexpr float halfPi = 1.5707964f;

// A scratch spectrum of 1025 bins (2 floats each), on the stack.
using Spectrum = std::array<float, 2 * QXVSpectralWarp::numBins>;

// The index must lie in 0..1024. The table runs from about 0 at the lowest bins to 1 at Nyquist.
float logPosition(int k) noexcept
{
    return QXVSpectralWarp::logBinPositions()[static_cast<size_t>(k)];
}

// A circular shift of the frame by half its length.
void halfSwap(QXVAlignedChannelBuffer& frame) noexcept
{
    // Swapping twice restores the frame. Done before the transform, it makes the frame's centre
    // the zero of phase, so a bin moved to another index keeps its phase at sample 1024 instead of
    // at sample 0. Each swap therefore needs its partner after the inverse transform.
    float* x = frame.buffer.getWritePointer(0);
    std::swap_ranges(x, x + halfFrame, x + halfFrame);
}

float peakOf(const float* x) noexcept
{
    return QXVFrameMath::peak(x, frameSize);
}

void removeMean(float* x) noexcept
{
    QXVFrameMath::removeMean(x, frameSize);
}

// One real gain on both parts leaves the phase alone. The previous content of bin k is
// overwritten, not added to.
void setBin(float* bins, int k, const float* source, int from, float gain) noexcept
{
    bins[2 * k] = source[2 * from] * gain;
    bins[2 * k + 1] = source[2 * from + 1] * gain;
}

// bins[k] = (1 - phi) first[k] + phi second[k].
void blendBin(float* bins, int k, const Spectrum& first, const Spectrum& second, float phi) noexcept
{
    const auto i = static_cast<size_t>(2 * k);
    bins[2 * k] = (1.0f - phi) * first[i] + phi * second[i];
    bins[2 * k + 1] = (1.0f - phi) * first[i + 1] + phi * second[i + 1];
}

// The rational tanh: x (27 + x^2) / (27 + 9 x^2) inside +-3, +-1 beyond.
float rationalTanh(float x) noexcept
{
    // The quotient reaches exactly 1 at x = 3 (3 x 36 / 108) and rises monotonically up to there,
    // so the clamps join without a step and the result never leaves -1..1.
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// Bhaskara's sine approximation on 0..pi.
float bhaskaraSine(float x) noexcept
{
    // Meets 1 at pi / 2, where w = pi^2 / 4 makes numerator and denominator equal; the tube curve
    // relies on this when it switches to a constant 1.
    constexpr float pi = 3.1415927f;
    const float w = x * (pi - x);
    return 16.0f * w / (49.348026f - 4.0f * w);
}
} // namespace

// On false the frame already holds finished samples and the caller must return at once. On true it
// holds the bins of the swapped frame, and the caller still owes closeAndInverse followed by a
// second halfSwap.
bool QXVSpectralWarp::beginSwappedBins(QXVAlignedChannelBuffer& frame, float a, float frequency) noexcept
{
    if (a == 0.0f)
    {
        bandLimitFrame(frame, frequency);
        return false;
    }
    halfSwap(frame);
    forward(frame);
    return true;
}

// Mode 14 moves all harmonics in one direction; mode 15 moves odd and even ones in opposite
// directions by using stride 2 from bins 1 and 2. The sign of the amount decides which set goes
// up.
void QXVSpectralWarp::processFormant(QXVAlignedChannelBuffer& frame, int mode, float a,
                                     float frequency) noexcept
{
    if (!beginSwappedBins(frame, a, frequency))
        return;
    const int b = harmonicLimit(frequency);
    float* bins = frame.buffer.getWritePointer(0);
    const float absA = std::abs(a);
    if (mode == 14)
    {
        // _shiftBinsLogUp takes its distance directly while _shiftBinsLog divides its shift by 4
        // itself, so the 0.25 belongs to this call alone. Both directions then cover the same
        // distance: an amount of 0.8 or -0.8 moves by 0.2 of the axis.
        if (a > 0.0f)
            _shiftBinsLogUp(bins, 0.25f * a, 1, 1, b);
        else
            _shiftBinsLog(bins, absA, 1, 1, b);
    }
    else if (a > 0.0f)
    {
        _shiftBinsLogUp(bins, 0.25f * a, 1, 2, b);
        _shiftBinsLog(bins, a, 2, 2, b);
    }
    else
    {
        if (b >= 2)
            _shiftBinsLogUp(bins, 0.25f * absA, 2, 2, b);
        _shiftBinsLog(bins, absA, 1, 2, b);
    }
    closeAndInverse(frame, frequency);
    halfSwap(frame);
}

// No half swap is needed here because bins are scaled in place and never moved. Amount 0 skips the
// shaping but still removes the mean, band-limits the frame and runs the peak step at the end.
void QXVSpectralWarp::processContrast(QXVAlignedChannelBuffer& frame, float a, float frequency) noexcept
{
    const int b = harmonicLimit(frequency);
    float* x = frame.buffer.getWritePointer(0);
    removeMean(x);
    // Measured after the mean is removed and before the transform overwrites the samples. The
    // floor of 0.001 keeps the later quotient entering / now finite for a silent frame.
    const float entering = std::max(0.001f, peakOf(x));
    forward(frame);
    float* bins = frame.buffer.getWritePointer(0);

    if (a != 0.0f && b > 0 && entering >= skipThreshold)
    {
        const float reference = 0.317999184f * entering;
        // Runs from 0.25 at -1 through 1 at 0 to 4 at +1. Above 1 it drives a harmonic further
        // from the reference, below 1 it draws it closer: a ratio of 0.5 becomes 0.0625 at +1, and
        // a ratio of 0.0625 becomes 0.5 at -1.
        const float exponent = a > 0.0f ? 1.0f + 3.0f * a : 1.0f + 0.75f * a;
        for (int k = 1; k <= b; ++k)
        {
            const float re = bins[2 * k];
            const float im = bins[2 * k + 1];
            const float m = std::hypot(re, im);
            const float rk = reference / static_cast<float>(k);
            // The 2048 divided out of the bin magnitude here is multiplied back in for the shaped
            // value, so shaped / m is a plain gain.
            const float ratio = (m / 2048.0f) / rk;
            const float shaped = rk * std::pow(ratio, exponent) * 2048.0f;
            float gain = 1.0f;
            // With an exponent above 1 the quotient needs protection just from a vanishing m. For
            // negative amounts, very quiet bins would get huge gains, so those up to 0.00005 keep
            // gain 1 and the full gain fades in up to 0.0002. At m = 0.000125 the fade weight is
            // 0.5, halfway between the old and the shaped magnitude.
            if (a > 0.0f)
            {
                if (m > smallestNormal)
                    gain = shaped / m;
            }
            else if (m > 0.0002f)
            {
                gain = shaped / m;
            }
            else if (m > 0.00005f)
            {
                gain = (m + (shaped - m) * (m - 0.00005f) / 0.000149999993f) / m;
            }
            bins[2 * k] = re * gain;
            bins[2 * k + 1] = im * gain;
        }
    }
    closeAndInverse(frame, frequency);

    x = frame.buffer.getWritePointer(0);
    const float now = std::max(0.001f, peakOf(x));
    if (now == entering)
        return;
    // The cap on raising the level grows with the amount, from 1 at 0 to 16 at full amount (8.5 at
    // 0.5). At amount 0 the peak can thus be lowered to its entering value but not raised.
    const float gain = std::min(1.0f + 15.0f * std::abs(a), entering / now);
    for (int i = 0; i < frameSize; ++i)
        x[i] *= gain;
}

void QXVSpectralWarp::processHarmonic(QXVAlignedChannelBuffer& frame, int mode, float a,
                                      float frequency) noexcept
{
    if (!beginSwappedBins(frame, a, frequency))
        return;
    const int b = harmonicLimit(frequency);
    float* bins = frame.buffer.getWritePointer(0);
    // r runs from 1 to 16 and beta from 0 to 1, both exponentially in the amount: 0.5 gives r = 4
    // and beta = 0.2. The sign of the amount is handled separately in each mode.
    const float r = std::exp2(4.0f * std::abs(a));
    const float beta = (r - 1.0f) / 15.0f;
    // Two versions of the result for neighbouring whole-number settings, cross-faded by the
    // fraction phi so that the amount acts continuously. They start at zero because targets that
    // receive no harmonic must be silent in the blend. They also leave bins intact as the source
    // until blending begins.
    Spectrum A{};
    Spectrum B{};

    if (mode == 17) // Stack: harmonic m onto bin K m, cross-faded with K + 1
    {
        const int K = static_cast<int>(r);
        const float phi = r - static_cast<float>(K);
        const float w0 = 1.0f - beta / 2.0f;
        const float w1 = 1.0f - w0;
        const int top = std::max(b, 1);
        // Positive amounts start from the original spectrum, so harmonics stay wherever no stacked
        // one lands; negative amounts start from silence. With top at 1024 the copy ends exactly
        // at the end of the array.
        if (a > 0.0f)
        {
            std::copy(bins + 2, bins + 2 * top + 2, A.begin() + 2);
            std::copy(bins + 2, bins + 2 * top + 2, B.begin() + 2);
        }
        int mA = 1;
        int mB = 1;
        for (int j = 1; j <= top; ++j)
        {
            const auto target = static_cast<float>(j);
            if (j % K == 0)
            {
                // The scale is a truncated mix of target and source number over the target. For r
                // = 4 (w0 = 0.9, w1 = 0.1), harmonic 2 goes to bin 8 with int(7.2 + 0.2) / 8 =
                // 0.875. The counter must advance after this value is computed, because it still
                // names the source.
                const auto scale =
                    static_cast<float>(static_cast<int>(w0 * target + w1 * static_cast<float>(mA))) / target;
                setBin(A.data(), j, bins, mA++, scale);
            }
            if (j % (K + 1) == 0)
            {
                const auto scale =
                    static_cast<float>(static_cast<int>(w0 * target + w1 * static_cast<float>(mB))) / target;
                setBin(B.data(), j, bins, mB++, scale);
            }
        }
        // Puts the unscaled fundamental back into both versions. The blend below reaches bin 1
        // just when K is 1.
        setBin(A.data(), 1, bins, 1, 1.0f);
        setBin(B.data(), 1, bins, 1, 1.0f);
        // Bins below K and from K + count up are not blended and keep their transformed values.
        // When K reaches b the count is zero or negative and the loop does not run.
        const int count = std::min(b - K, 512);
        for (int k = K; k < K + count; ++k)
            blendBin(bins, k, A, B, phi);
    }
    else if (mode == 18) // Shift: every harmonic moved by the same number of bins
    {
        const int last = std::min(b - 1, 512);
        if (a > 0.0f)
        {
            // The whole part S moves harmonic k to bin S + k in A and one further in B. With s =
            // 3.4, harmonic 1 is split 60 % to bin 4 and 40 % to bin 5, while bins 1 to 3 fall
            // silent. The loop bound keeps B's highest target at b.
            const float s = 15.0f * beta;
            const int S = static_cast<int>(s);
            const float phi = s - static_cast<float>(S);
            for (int k = 1; S + k < b; ++k)
            {
                setBin(A.data(), S + k, bins, k, 1.0f);
                setBin(B.data(), S + k + 1, bins, k, 1.0f);
            }
            for (int k = 1; k <= last; ++k)
                blendBin(bins, k, A, B, phi);
        }
        else
        {
            const float s = 16.0f * beta;
            const int S = static_cast<int>(s);
            const float phi = s - static_cast<float>(S);
            const int top = std::max(b, 1);
            // Here B holds the shift by S and A the shift by S + 1, hence the swapped arguments in
            // the blend. The gain source / target keeps a 1/k spectrum at 1/k: bin 4 read into bin
            // 1 is multiplied by 4. Sources may lie above b, so maxBin bounds the reads.
            for (int k = 1; k <= top && k + S <= maxBin; ++k)
                setBin(B.data(), k, bins, k + S, static_cast<float>(k + S) / static_cast<float>(k));
            for (int k = 1; k <= top - 1 && k + S + 1 <= maxBin; ++k)
                setBin(A.data(), k, bins, k + S + 1, static_cast<float>(k + S + 1) / static_cast<float>(k));
            for (int k = 1; k <= last; ++k)
                blendBin(bins, k, B, A, phi);
        }
    }
    else // 19, Stretch: harmonics from the second spread apart (a > 0) or gathered (a < 0)
    {
        const int c = std::min(b, maxBin - 1);
        const int L = c + 1;
        // Bin reached by harmonic k at whole setting S. S = 0 is the identity; S = 2 sends 2, 3, 4
        // to 4, 11, 18. For k >= 2 the target grows with S, so the S + 1 target can pass L while
        // the S target still fits, which is why it gets its own check.
        auto mapped = [](int S, int k) { return S + 2 + (k - 2) * (S * S + S + 1); };
        const float s = (a > 0.0f ? 14.0f : 15.0f) * beta;
        const int S = static_cast<int>(s);
        const float phi = s - static_cast<float>(S);
        if (a > 0.0f)
        {
            // Fades from gain 1 for low targets towards k / g near the top of the spectrum. The
            // index g - 1 is valid since targets start at 2.
            auto factor = [](int k, int g)
            { return 1.0f + (static_cast<float>(k) / static_cast<float>(g) - 1.0f) * logPosition(g - 1); };
            for (int k = 2; mapped(S, k) <= L; ++k)
            {
                const int g = mapped(S, k);
                setBin(A.data(), g, bins, k, factor(k, g));
                const int next = mapped(S + 1, k);
                if (next <= L)
                    setBin(B.data(), next, bins, k, factor(k, next));
            }
        }
        else
        {
            // The same map read backwards: bin g is fetched into bin j and raised by g / j, so
            // with S = 1 bin 6 lands on bin 3 at twice its size.
            for (int j = 2; mapped(S, j) <= L; ++j)
            {
                const int g = mapped(S, j);
                setBin(A.data(), j, bins, g, static_cast<float>(g) / static_cast<float>(j));
                const int next = mapped(S + 1, j);
                if (next <= L)
                    setBin(B.data(), j, bins, next, static_cast<float>(next) / static_cast<float>(j));
            }
        }
        // Starting at bin 2 leaves the fundamental as it was in both directions.
        if (b > 0)
            for (int k = 2; k <= 1 + std::min(c - 1, 512); ++k)
                blendBin(bins, k, A, B, phi);
    }
    closeAndInverse(frame, frequency);
    halfSwap(frame);
}

// Removes the mean, shapes the samples relative to a working peak P, band-limits the result and
// finally holds its peak to 1. At amount 0 modes 21 and 23 skip their curve, whereas 20 and 22
// still shape the frame.
void QXVSpectralWarp::processClip(QXVAlignedChannelBuffer& frame, int mode, float a, float frequency) noexcept
{
    float* x = frame.buffer.getWritePointer(0);
    removeMean(x);
    const float entering = std::max(0.001f, peakOf(x));
    // Mode 23's expansion of a frame louder than its working peak of 1 would
    // overflow; it is shaped against the frame's own peak instead and this
    // factor (the ratio of the two results) is carried to the peak limit.
    double outputScale = 1.0;

    if (entering >= skipThreshold)
    {
        // The curves work on x / P and scale back by P, so quiet frames are shaped as strongly as
        // loud ones. Tube uses the true peak even above 1, which keeps its exponential input
        // within -1..1.
        const float P = mode == 22 ? entering : std::min(1.0f, entering);
        const float absA = std::abs(a);
        switch (mode)
        {
        case 20: // Soft: the sine of a rational tanh; folding for a < 0
        {
            // The drive is 24.08 dB at full amount, a factor of about 16, and about 4 at half
            // amount.
            const float g = std::pow(10.0f, absA * 24.0823994f * 0.05f);
            const float d = g / halfPi / P;
            if (a > 0.0f)
                for (int i = 0; i < frameSize; ++i)
                    x[i] = P * juce::dsp::FastMathApproximations::sin(halfPi * rationalTanh(x[i] * d));
            else
            {
                // The sine's range widens from pi / 2 at amount 0 to pi at -1, so loud samples
                // pass the crest and fold back; at -1 a fully saturated sample ends near 0.
                const float w = halfPi - a * halfPi;
                for (int i = 0; i < frameSize; ++i)
                    x[i] = P * std::sin(w * rationalTanh(x[i] * d));
            }
            break;
        }

        case 21: // Hard: a hard clip; for a < 0 one fold back, silence beyond
        {
            if (a == 0.0f)
                break;
            const float g = std::pow(10.0f, absA * 24.0823994f * 0.05f);
            if (a > 0.0f)
            {
                for (int i = 0; i < frameSize; ++i)
                    x[i] = P * std::min(1.0f, std::max(-1.0f, x[i] * g / P));
            }
            else
            {
                const float drive = g / P;
                for (int i = 0; i < frameSize; ++i)
                {
                    const float s = x[i] * drive;
                    const float m = std::abs(s);
                    // For a driven magnitude of 0.8 the result is 0.8, for 1.2 it is 0.8 again,
                    // and from 2 upward it is 0.
                    const float f = m <= 1.0f ? m : m <= 2.0f ? 2.0f - m : 0.0f;
                    x[i] = s < 0.0f ? -P * f : P * f;
                }
            }
            break;
        }

        case 22: // Tube: an asymmetric curve behind an exponential input map
        {
            const float g = a > 0.0f ? std::pow(10.0f, ((24.0823994f * a) * 0.25f) * 0.05f) : 1.0f;
            const double c =
                -16.0 * static_cast<double>(g) * static_cast<double>(a) * static_cast<double>(absA);
            const double k = std::exp(c) - 1.0;
            // Near amount 0 both c and k approach 0 and the exponential map would become 0 times
            // infinity, so its limit, a straight line, is used instead. Otherwise the map sends 0
            // to 0 and P to 1 while bending what lies between.
            const bool linear = std::abs(k) < 1.6e-05;
            // (e^(c s / P) - 1) / k with its two divisions taken once, in double.
            const double curvature = c / static_cast<double>(P);
            const double inverseK = 1.0 / k;
            for (int i = 0; i < frameSize; ++i)
            {
                const float in =
                    linear ? x[i] * g / P
                           : static_cast<float>((std::exp(curvature * static_cast<double>(x[i])) - 1.0) *
                                                inverseK);
                float y = 0.0f;
                if (in > 0.0f)
                {
                    y = in >= halfPi ? 1.0f : bhaskaraSine(in);
                }
                else
                {
                    const float v = g * in;
                    const float v2 = v * v;
                    const float u = v * (1.0f + 0.31755f * v2 + 0.2033f * v2 * v2);
                    // At large positive amounts v can be so big that its fourth power overflows
                    // and u becomes minus infinity. Testing u before forming the quotient yields
                    // -1 there instead of a NaN.
                    y = u < -3.0f ? -1.0f : u * (27.0f + u * u) / (27.0f + 9.0f * u * u);
                }
                x[i] = P * y;
            }
            break;
        }

        case 23: // Maximize: power-law compression (a > 0) or expansion (a < 0)
        {
            if (a == 0.0f)
                break;
            // Multiplying x by (m / peak)^(gamma - 1) gives peak x (m / peak)^gamma with the sign
            // of x. At +1 gamma is 1/32 and a sample at half the peak rises to about 0.98 of it;
            // at -1 gamma is 32 and it all but vanishes.
            const float q = 1.0f + 31.0f * a * a;
            const float gamma = a > 0.0f ? 1.0f / q : q;
            float shapingPeak = P;
            if (gamma > 1.0f && entering > P)
            {
                shapingPeak = entering;
                // With an entering peak of 2 and gamma 32, the factor owed is 2^31. It is kept in
                // double because higher peaks can push it beyond the range of float.
                outputScale = std::pow(static_cast<double>(entering) / P, static_cast<double>(gamma) - 1.0);
            }
            for (int i = 0; i < frameSize; ++i)
            {
                const float m = std::abs(x[i]);
                // Keeps the logarithm away from zero. These samples pass unshaped, so where an
                // output scale is pending they are divided by it in advance and the later
                // multiplication cancels out.
                if (m > 1.0e-12f)
                    x[i] = x[i] * std::exp((gamma - 1.0f) * std::log(m / shapingPeak));
                else if (outputScale != 1.0)
                    x[i] = static_cast<float>(x[i] / outputScale);
            }
            break;
        }

        default:
            break;
        }
    }

    // Must follow the shaping, whose curves create harmonics above the limit. Band-limiting can
    // also alter the peak, so the peak limit comes after it.
    bandLimitFrame(frame, frequency);

    // The peak is held to 1 (a division keeps it at most 1 exactly).
    x = frame.buffer.getWritePointer(0);
    const float peak = peakOf(x);
    // The comparison uses the true level, pending factor included. If that exceeds 1, dividing by
    // the unscaled peak is enough, since the factor would cancel. Quieter frames are not raised to
    // 1; they just receive any pending factor.
    if (static_cast<double>(peak) * outputScale > 1.0)
    {
        for (int i = 0; i < frameSize; ++i)
            x[i] /= peak;
    }
    else if (outputScale != 1.0)
    {
        const auto scale = static_cast<float>(outputScale);
        for (int i = 0; i < frameSize; ++i)
            x[i] *= scale;
    }
}
