#include "QXVTimeWarp.h"

#include "dsp/wavetables/QXVFrameMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int frameSize = 2048;
constexpr int frameMask = frameSize - 1;
constexpr int halfFrame = frameSize / 2;
constexpr float sampleStep = 1.0f / 2048.0f;
constexpr float halfPi = 1.57079637f;

using Frame = std::array<float, frameSize>;

// The periodic Hann window H[i] = 0.5 - 0.5 cos(2 pi i / 2048) and the ramp
// T[i] = i / 2047, computed once while the program loads.
struct Tables
{
    Frame hann{};
    Frame ramp{};

    Tables() noexcept
    {
        constexpr double twoPi = 6.283185307179586;
        for (int i = 0; i < frameSize; ++i)
        {
            hann[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(twoPi * i / frameSize));
            ramp[static_cast<size_t>(i)] = static_cast<float>(i / 2047.0);
        }
    }
};

const Tables& tables() noexcept
{
    static const Tables instance;
    return instance;
}

[[maybe_unused]] const Tables& tablesAtLoad = tables();

// Linear read of a cyclic 2048-sample frame at a position in samples (never
// negative where it is used; a position that is not a number reads sample 0).
float readAt(const float* source, float position) noexcept
{
    position = position < 1.0e9f && position > -1.0e9f ? position : 0.0f;
    const int k = static_cast<int>(position);
    const float f = position - static_cast<float>(k);
    return (1.0f - f) * source[k & frameMask] + f * source[(k + 1) & frameMask];
}

float peakOf(const float* x) noexcept
{
    return QXVFrameMath::peak(x, frameSize);
}

float flooredPeakOf(const float* x) noexcept
{
    return std::max(0.001f, peakOf(x));
}

void multiplyAll(float* x, float gain) noexcept
{
    for (int i = 0; i < frameSize; ++i)
        x[i] *= gain;
}

// Brings the frame's floored peak back to `entering`, by a gain of at most `limit`.
void restorePeak(float* x, float entering, float limit) noexcept
{
    const float before = std::max(0.001f, entering);
    const float now = flooredPeakOf(x);
    if (now == before)
        return;
    multiplyAll(x, std::min(limit, before / now));
}

// The frame value x mapped to its magnitude (f) and back with the sign of x.
float withSignOf(float x, float magnitude) noexcept
{
    return x < 0.0f ? -magnitude : magnitude;
}

// 2^(4|a|), shaped to -1..1 as a time scale of 1 + 15x (x >= 0) or 1 / (1 - 15x).
float scaleAmount(float a) noexcept
{
    const float x = (std::exp2(4.0f * std::abs(a)) - 1.0f) / 15.0f;
    return a > 0.0f ? x : -x;
}

// Re-reads the frame along a time axis scaled by s about the centre
// (s = 1 + 15x, or 1 / (1 - 15x) for x < 0); scratch keeps the frame as it was.
void scaleAboutCentre(juce::AudioBuffer<float>& frame, float* scratch, float x) noexcept
{
    float* out = frame.getWritePointer(0);
    std::copy(out, out + frameSize, scratch);
    const float s = x < 0.0f ? 1.0f / (x * -15.0f + 1.0f) : x * 15.0f + 1.0f;
    const float h = 0.5f * s;
    const float lo = 0.5f - h;
    for (int i = 0; i < frameSize; ++i)
    {
        const float t = static_cast<float>(i) * sampleStep;
        float p =
            i < halfFrame ? 2.0f * (t * (0.5f - lo)) + lo : 2.0f * ((t - 0.5f) * ((h + 0.5f) - 0.5f)) + 0.5f;
        while (p < 0.0f)
            p += 1.0f;
        out[i] = readAt(scratch, 2048.0f * p);
    }
}

// x > 0: the period repeated 1 + 15x times (neighbouring whole counts cross-faded,
// even counts inverted); x < 0: the middle 1 / (1 - 15x) of the period over the
// frame, each sample scaled by the entering sample's magnitude over `peak`.
void tileOrZoom(juce::AudioBuffer<float>& frame, float x, float peak) noexcept
{
    if (peak == 0.0f)
        return;
    float* out = frame.getWritePointer(0);
    Frame src;
    std::copy(out, out + frameSize, src.begin());
    if (x > 0.0f)
    {
        const float n = x * 15.0f + 1.0f;
        const int k = static_cast<int>(n);
        const float f = n - static_cast<float>(k);
        const float sigma = (k & 1) != 0 ? 1.0f : -1.0f;
        const auto count = static_cast<float>(k);
        for (int i = 0; i < frameSize; ++i)
        {
            const float t = static_cast<float>(i) * sampleStep;
            const float A = readAt(src.data(), (t * count) * 2048.0f);
            const float B = readAt(src.data(), (t * (count + 1.0f)) * 2048.0f);
            out[i] = (B * -sigma) * f + (A * sigma) * (1.0f - f);
        }
    }
    else if (x < 0.0f)
    {
        const float m = x * -15.0f + 1.0f;
        const int k = static_cast<int>(m);
        const float f = m - static_cast<float>(k);
        auto centre = [](int j) { return (1.0f - 1.0f / static_cast<float>(j)) * 0.5f; };
        const float nextCount = static_cast<float>(k + 1);
        const float nextCentre = centre(k + 1);
        const float count = static_cast<float>(k);
        const float countCentre = centre(k);
        for (int i = 0; i < frameSize; ++i)
        {
            const float t = static_cast<float>(i) * sampleStep;
            const float e = std::abs(src[static_cast<size_t>(i)]) / peak;
            const float B = readAt(src.data(), (t / nextCount + nextCentre) * 2048.0f);
            if (k >= 2)
            {
                const float A = readAt(src.data(), (t / count + countCentre) * 2048.0f);
                out[i] = A * e * (1.0f - f) + B * e * f;
            }
            else
            {
                out[i] = src[static_cast<size_t>(i)] * (1.0f - f) + B * e * f;
            }
        }
    }
}

// The odd power curve of modes 6 and 7 with exponent k, read about the centre
// or, moved by half a period on both axes, about the frame's edges.
void powerCurve(float* out, const float* copy, float k, bool edges) noexcept
{
    const auto& T = tables().ramp;
    for (int i = 0; i < frameSize; ++i)
    {
        const float u = 2.0f * T[static_cast<size_t>(i)] - 1.0f;
        const float r = u == 0.0f ? 0.5f : (withSignOf(u, std::pow(std::abs(u), k)) + 1.0f) * 0.5f;
        if (edges)
            out[i ^ halfFrame] = readAt(copy, 2048.0f * (r + 0.5f));
        else
            out[i] = readAt(copy, 2048.0f * r);
    }
}

// Shift operations: the frame mixed with itself read D samples ahead.
int wrapShift(float product) noexcept
{
    return static_cast<int>(product) & frameMask;
}

void comb(juce::AudioBuffer<float>& frame, float* copy, int shift) noexcept
{
    float* x = frame.getWritePointer(0);
    std::copy(x, x + frameSize, copy);
    for (int i = 0; i < frameSize - shift; ++i)
        x[i] = (x[i] + copy[i + shift]) * 0.5f;
    for (int i = frameSize - shift; i < frameSize; ++i)
        x[i] = (x[i] + copy[i + shift - frameSize]) * 0.5f;
}

void rotate(juce::AudioBuffer<float>& frame, float* copy, int shift) noexcept
{
    float* x = frame.getWritePointer(0);
    std::copy(x, x + frameSize, copy);
    std::copy(copy + shift, copy + frameSize, x);
    std::copy(copy, copy + shift, x + frameSize - shift);
}

void subtract(juce::AudioBuffer<float>& frame, float* copy, int shift, float k) noexcept
{
    float* x = frame.getWritePointer(0);
    std::copy(x, x + frameSize, copy);
    for (int i = 0; i < frameSize - shift; ++i)
        x[i] -= k * copy[i + shift];
    for (int i = frameSize - shift; i < frameSize; ++i)
        x[i] -= k * copy[i + shift - frameSize];
}

// One pass of mode 9: the positive half-waves read s ahead and the negative ones s behind.
void reflectPass(float* x, float* copy, float d) noexcept
{
    const int s = static_cast<int>((d * 2048.0f) * 2.0f);
    std::copy(x, x + frameSize, copy);
    for (int i = 0; i < frameSize; ++i)
        x[i] = (std::min(copy[(4096 - s + i) & frameMask], 0.0f) + std::max(copy[(s + i) & frameMask], 0.0f) +
                x[i]) *
               0.5f;
}

// The [7/6] rational sine (JUCE's fast sine), exact enough inside +-pi/2.
float rationalSine(float y) noexcept
{
    return juce::dsp::FastMathApproximations::sin(y);
}

void fadeStep(QXVFrameFadeWindow& fadeWindow, juce::AudioBuffer<float>& frame, float fade) noexcept
{
    if (!std::isfinite(fade))
        fade = 0.0f;
    if (!(fade == fadeWindow.lastFade))
    {
        fadeWindow.lastFade = fade;
        if (fade > 0.0f)
        {
            constexpr float pi = 3.14159274f;
            const float L = 0.5f * fade * 2048.0f;
            const double R = (1.0 - 0.5 * static_cast<double>(fade)) * 2048.0;
            const float fall = 2.0f / fade;
            for (int i = 0; i < frameSize; ++i)
            {
                const auto fi = static_cast<float>(i);
                float w = 1.0f;
                if (fi <= L)
                    w = L > 0.0f ? (std::cos(pi * (fi / L - 1.0f)) + 1.0f) * 0.5f : 0.0f;
                else if (static_cast<double>(i) >= R)
                    w = (std::cos(pi * (fi / L - fall + 1.0f)) + 1.0f) * 0.5f;
                fadeWindow.window[static_cast<size_t>(i)] = w;
            }
            ++fadeWindow.windowBuilds;
        }
    }
    if (fade > 0.0f)
    {
        float* x = frame.getWritePointer(0);
        for (int i = 0; i < frameSize; ++i)
            x[i] *= fadeWindow.window[static_cast<size_t>(i)];
    }
}

void runMode(juce::AudioBuffer<float>& frame, int mode, float a, float* scratchA, float* scratchB) noexcept
{
    const auto& H = tables().hann;
    const auto& T = tables().ramp;
    const float absA = std::abs(a);
    float* A = scratchA;

    switch (mode)
    {
    case 1: // Scan: the scaled frame in the middle, the input frame towards the ends
    {
        if (a == 0.0f)
            break;
        scaleAboutCentre(frame, A, scaleAmount(a));
        float* x = frame.getWritePointer(0);
        for (int i = 0; i < frameSize; ++i)
        {
            const float w = H[static_cast<size_t>(i)];
            x[i] = w * x[i] + (1.0f - w) * A[i];
        }
        break;
    }

    case 2: // Series: repetitions (a > 0) or a zoom shaped by the samples' magnitude (a < 0)
        if (a > 0.0f)
        {
            tileOrZoom(frame, scaleAmount(a), 1.0f);
        }
        else if (a < 0.0f)
        {
            const float peak = flooredPeakOf(frame.getWritePointer(0));
            tileOrZoom(frame, scaleAmount(a), peak);
        }
        break;

    case 3: // Sync: the time axis scaled about the centre, wrapping
        if (a != 0.0f)
            scaleAboutCentre(frame, A, scaleAmount(a));
        break;

    case 4: // Press: each half scaled about the centre within its own half
    {
        if (a == 0.0f)
            break;
        const float v = a > 0.0f ? (std::exp2(4.0f * a) - 1.0f) / 15.0f : a;
        float* x = frame.getWritePointer(0);
        std::copy(x, x + frameSize, A);
        const float s = v >= 0.0f ? v * 7.0f + 1.0f : v * 0.875f + 1.0f;
        const float h = 0.5f * s;
        const float lo = 0.5f - h;
        for (int i = 0; i < frameSize; ++i)
        {
            const float t = static_cast<float>(i) * sampleStep;
            const bool first = i < halfFrame;
            float p =
                first ? 2.0f * (t * (0.5f - lo)) + lo : 2.0f * ((t - 0.5f) * ((h + 0.5f) - 0.5f)) + 0.5f;
            p -= std::floor(p);
            const float c = std::clamp(p, 0.0f, 0.99999988f);
            const float r = first ? (c < 0.5f ? c : c - 0.5f) : (c < 0.5f ? c + 0.5f : c);
            x[i] = readAt(A, 2048.0f * r);
        }
        break;
    }

    case 5: // Skew: power-curve phase anchored at the start (a > 0) or the end (a < 0)
    {
        if (a == 0.0f)
            break;
        const float e = (absA * a + a) * 0.5f;
        float* x = frame.getWritePointer(0);
        std::copy(x, x + frameSize, A);
        if (e == 0.0f)
            break;
        const float g = e > 0.0f ? e * 15.0f + 1.0f : e * -15.0f + 1.0f;
        for (int i = 0; i < frameSize; ++i)
        {
            const float ramp = T[static_cast<size_t>(i)];
            const float q =
                e > 0.0f ? std::pow(ramp, g) * 2047.0f : std::pow(1.0f - ramp, g) * -2046.0f + 2046.0f;
            const int k = static_cast<int>(q);
            const float f = q - static_cast<float>(k);
            x[i] = (1.0f - f) * A[k & frameMask] + f * A[(k + 1) & frameMask];
        }
        break;
    }

    case 6: // Bend: exponent above 1, about the edges (a > 0) or the centre (a < 0)
    {
        if (a == 0.0f)
            break;
        const float c = a > 0.0f ? 1.0f - (1.0f - a) * (1.0f - a) : -(1.0f - (a + 1.0f) * (a + 1.0f));
        const float e = (a + c) * 0.5f;
        if (e == 0.0f)
            break;
        float* x = frame.getWritePointer(0);
        std::copy(x, x + frameSize, A);
        if (e > 0.0f)
            powerCurve(x, A, 1.0f / (e * -0.9375f + 1.0f), true);
        else
            powerCurve(x, A, 1.0f / (e * 0.9375f + 1.0f), false);
        break;
    }

    case 7: // Pinch: exponent below 1, about the centre (a > 0) or the edges (a < 0)
    {
        if (a == 0.0f)
            break;
        const float e = (absA * a + a) * 0.5f;
        if (e == 0.0f)
            break;
        float* x = frame.getWritePointer(0);
        std::copy(x, x + frameSize, A);
        if (e > 0.0f)
            powerCurve(x, A, 1.0f / ((e * e + e) * 0.5f * 15.0f + 1.0f), false);
        else
            powerCurve(x, A, 1.0f / ((e * e - e) * 0.5f * 15.0f + 1.0f), true);
        break;
    }

    case 8: // Twist: phase modulation by the frame's own squared, windowed samples
    {
        if (a == 0.0f)
            break;
        float* x = frame.getWritePointer(0);
        const float g = 1.0f / flooredPeakOf(x);
        const float d = 2048.0f * absA;
        for (int i = 0; i < frameSize; ++i)
            A[i] = ((x[i] * g) * (x[i] * g)) * H[static_cast<size_t>(i)] * d;
        if (a > 0.0f)
            for (int i = 0; i < frameSize; ++i)
                x[i] = readAt(x, static_cast<float>(i) + A[i] + 2048.0f);
        else
            for (int i = frameSize - 1; i >= 0; --i)
                x[i] = readAt(x, static_cast<float>(i) - A[i] + 4096.0f);
        break;
    }

    case 9: // Reflect: two passes of shifted half-waves, peak restored
    {
        const float c = a / 3.0f;
        const float d1 = c * 0.5f + 0.5f;
        const float d2 = d1 * 0.5f + 0.25f;
        if (a == 0.0f)
            break;
        float* x = frame.getWritePointer(0);
        const float entering = peakOf(x);
        reflectPass(x, A, a > 0.0f ? d2 : d1);
        reflectPass(x, A, a > 0.0f ? d1 : d2);
        restorePeak(x, entering, 16.0f);
        break;
    }

    case 10: // Flange: the average with a copy rotated by about 2048 a
        if (a != 0.0f)
            comb(frame, A, wrapShift((1.0f - a) * 2048.0f));
        break;

    case 11: // Drift: rotation with a comb (a < 0) or a subtracted copy (a > 0), peak limited to 1
    {
        const float b = 1.0f - a;
        if (a < 0.0f)
        {
            comb(frame, A, wrapShift((a * -0.5f) * 2048.0f));
            rotate(frame, A, wrapShift(b * 2048.0f));
        }
        else if (a > 0.0f)
        {
            rotate(frame, A, wrapShift(b * 2048.0f));
            const float h = a * 0.5f;
            subtract(frame, A, wrapShift(((0.5f + h) * 2048.0f) * 0.5f), h);
        }
        else
        {
            break;
        }
        float* x = frame.getWritePointer(0);
        const float m = peakOf(x);
        if (m > 1.0f)
            for (int i = 0; i < frameSize; ++i)
                x[i] /= m; // division keeps the peak at exactly 1
        break;
    }

    case 12: // Dense: three comb and subtraction steps, no peak correction
    {
        const float scaled = a * 0.96f;
        const float b = 1.0f - scaled;
        if (scaled > 0.0f)
        {
            comb(frame, A, wrapShift((b * 0.5f + 0.5f) * 2048.0f));
            const float k = scaled * 0.29f;
            subtract(frame, A, wrapShift(((0.5f + k) * 2048.0f) * scaled), k);
            comb(frame, A, wrapShift((b * 0.2f + 0.05f) * 2048.0f));
        }
        else if (scaled < 0.0f)
        {
            const float k1 = scaled * -0.29f;
            subtract(frame, A, wrapShift((0.5f + k1) * 2048.0f), k1);
            const float k2 = scaled * -0.5f;
            subtract(frame, A, wrapShift(((0.5f + k2) * 2048.0f) * -scaled), k2);
            comb(frame, A, wrapShift((b * 0.2f + 0.05f) * 2048.0f));
        }
        break;
    }

    case 13: // Asym: a sine folder with one polarity clipped at its first trough
    {
        float* x = frame.getWritePointer(0);
        const float peak = flooredPeakOf(x);
        const float drive = std::pow(10.0f, 0.05f * 28.004797f * absA) / peak;
        const float sign = a < 0.0f ? -1.0f : 1.0f;
        for (int i = 0; i < frameSize; ++i)
        {
            const float y = x[i] * drive * sign;
            const float folded = y > -halfPi ? std::sin(y) : -1.0f;
            x[i] = peak * folded * sign;
        }
        break;
    }

    case 14: // Sine: a sine shaper; for a < 0 sin^2 with the sign of the drive beyond +-pi/2
    {
        float* x = frame.getWritePointer(0);
        const float peak = flooredPeakOf(x);
        const float drive = std::pow(10.0f, 28.004797f * absA / 20.0f) / peak;
        if (a >= 0.0f)
        {
            for (int i = 0; i < frameSize; ++i)
                x[i] = peak * std::sin(x[i] * drive);
        }
        else
        {
            for (int i = 0; i < frameSize; ++i)
            {
                const float y = x[i] * drive;
                float s = 0.0f;
                if (y > -halfPi && y < halfPi)
                    s = rationalSine(y);
                else if (y >= halfPi)
                    s = (1.0f - std::cos(2.0f * y)) / 2.0f;
                else
                    s = -(1.0f - std::cos(2.0f * y)) / 2.0f;
                x[i] = peak * s;
            }
        }
        break;
    }

    case 15: // Hard: triangle folding, bipolar (a > 0) or of the magnitude (a < 0)
    {
        float* x = frame.getWritePointer(0);
        if (a == 0.0f)
            break;
        const float p = std::min(1.0f, flooredPeakOf(x));
        const float gain = std::pow(10.0f, 24.0823994f * absA / 20.0f) / p;
        for (int i = 0; i < frameSize; ++i)
        {
            const float u = std::abs(x[i]) * gain;
            float f = u;
            if (u > 1.0f)
            {
                const float w = a > 0.0f ? std::fmod(u + 1.0f, 4.0f) - 1.0f : std::fmod(u, 2.0f);
                f = w > 1.0f ? 2.0f - w : w;
            }
            x[i] = withSignOf(x[i], p * f);
        }
        break;
    }

    case 16: // Wrap: into (-1, 1] (a > 0) or the magnitude into (0, 1] (a < 0)
    {
        float* x = frame.getWritePointer(0);
        if (a == 0.0f)
            break;
        const float p = std::min(1.0f, flooredPeakOf(x));
        const float gain = std::pow(10.0f, 0.75f * 24.0823994f * absA / 20.0f) / p;
        for (int i = 0; i < frameSize; ++i)
        {
            const float u = std::abs(x[i]) * gain;
            float v = u;
            if (u > 1.0f)
            {
                const float F = std::floor(u);
                const bool odd = std::fmod(F, 2.0f) != 0.0f;
                if (a > 0.0f)
                    v = u == F && odd ? 1.0f : odd ? u - F - 1.0f : u - F;
                else
                    v = u == F ? 1.0f : u - F;
            }
            x[i] = withSignOf(x[i], p * v);
        }
        break;
    }

    case 17: // Crush: magnitudes raised to (a > 0) or truncated to (a < 0) a step
    {
        if (a == 0.0f)
            break;
        float* x = frame.getWritePointer(0);
        const float p = std::min(1.0f, flooredPeakOf(x));
        const float level = std::exp2((6.0f - 4.0f * absA) * (absA - 1.0f));
        const float down = (1.0f / p) * (1.0f / level);
        const float up = p * level;
        for (int i = 0; i < frameSize; ++i)
        {
            const float t = x[i] * down;
            const float q = a > 0.0f ? (t > 0.0f ? std::ceil(t) : -std::ceil(-t)) : std::trunc(t);
            x[i] = q * up;
        }
        break;
    }

    case 18: // Bitwise: 15-bit magnitudes XOR (a > 0) or AND (a < 0) a mask
    {
        if (a == 0.0f)
            break;
        float* x = frame.getWritePointer(0);
        const float p = std::min(1.0f, flooredPeakOf(x));
        const auto mask = static_cast<std::int32_t>(32767.0f - 32767.0f * absA);
        // Frames are held to +-64 at load, so magnitudes stay far inside 32 bits.
        auto toInteger = [](float v) noexcept
        {
            jassert(v < 2147483520.0f);
            return static_cast<std::int32_t>(std::min(2147483520.0f, v));
        };
        for (int i = 0; i < frameSize; ++i)
        {
            const float v = x[i] / p;
            float r = 0.0f;
            if (a > 0.0f)
            {
                if (v > 0.0f)
                    r = 1.0f - static_cast<float>(toInteger(32767.0f * v) ^ mask) / 32767.0f;
                else
                    r = static_cast<float>(toInteger(-32767.0f * v) ^ mask) / 32767.0f - 1.0f;
            }
            else
            {
                r = static_cast<float>(toInteger(32767.0f * std::abs(v)) & mask) / 32767.0f;
                r = v > 0.0f ? r : -r;
            }
            x[i] = p * r;
        }
        break;
    }

    case 19: // Redux: sample and hold over 512 a^2 samples, walked from the centre
    {
        if (a == 0.0f)
            break;
        const auto hold = static_cast<int>(512.0f * a * a);
        float* x = frame.getWritePointer(0);
        int counter = 0;
        float held = 0.0f;
        auto visit = [&](int index) noexcept
        {
            if (counter == 0)
                held = x[index];
            if (++counter >= hold)
                counter = 0;
            x[index] = held;
        };
        if (a > 0.0f)
            for (int n = 0; n < frameSize; ++n)
                visit((halfFrame + n) & frameMask);
        else
            for (int n = 0; n < frameSize; ++n)
                visit((halfFrame - 1 - n) & frameMask);
        break;
    }

    case 20: // Chop: silence at both ends (a > 0) or about the centre (a < 0), peak restored
    {
        float* x = frame.getWritePointer(0);
        const float entering = peakOf(x);
        if (a > 0.0f)
        {
            const auto n = static_cast<int>(960.0f * a);
            std::fill(x, x + n, 0.0f);
            std::fill(x + frameSize - n, x + frameSize, 0.0f);
        }
        else if (a < 0.0f)
        {
            const auto m = static_cast<int>(-960.0f * a);
            std::fill(x + halfFrame - m, x + halfFrame + m, 0.0f);
        }
        restorePeak(x, entering, 1.0f + 15.0f * absA);
        break;
    }

    case 22: // A centred zoom blended by the samples' own values, mean removed, peak restored
    {
        if (absA <= 1.17549435e-38f)
            break;
        float* x = frame.getWritePointer(0);
        const float entering = peakOf(x);
        for (int i = 0; i < frameSize; ++i)
            A[i] = 0.5f * x[i] + 0.5f;
        scaleAboutCentre(frame, scratchB, scaleAmount(a));
        for (int i = 0; i < frameSize; ++i)
            x[i] = A[i] * x[i] + (1.0f - A[i]) * scratchB[i];
        QXVFrameMath::removeMean(x, frameSize);
        restorePeak(x, entering, 16.0f);
        break;
    }

    default: // 21: nothing
        break;
    }
}
} // namespace

void applyTimeWarp(QXVFrameFadeWindow& fadeWindow, juce::AudioBuffer<float>& frame, int mode, float amount,
                   float fade) noexcept
{
    if (frame.getNumChannels() < 1 || frame.getNumSamples() < frameSize)
        return;
    const float a = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f;
    if (static_cast<unsigned>(mode) - 1u < static_cast<unsigned>(kLastTimeWarpMode))
    {
        Frame scratchA;
        Frame scratchB;
        runMode(frame, mode, a, scratchA.data(), scratchB.data());
    }
    fadeStep(fadeWindow, frame, fade);
}
