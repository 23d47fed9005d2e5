#pragma once

// Textbook references for the filter tests, in double precision: the Audio EQ
// Cookbook biquads, first-order sections through the bilinear transform, and
// a least-squares measurement of a sine's gain and phase.

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace tessaly::test::reference
{
constexpr double pi = 3.14159265358979323846;

struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    std::complex<double> response(double frequency, double sampleRate) const
    {
        const auto z1 = std::polar(1.0, -2.0 * pi * frequency / sampleRate);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    }
};

// The cookbook's formulas with library trigonometry for a given alpha (the
// bandwidth form: alpha = sin w0 sinh(ln 2 / 2 BW w0 / sin w0)); types as QXVIIRType.
inline Biquad cookbookFromAlpha(int type, double w0, double alpha, double linearGain = 1.0)
{
    const double c = std::cos(w0), s = std::sin(w0);
    const double a = std::sqrt(linearGain), rootA = std::sqrt(a);
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
    case 0:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case 1:
        b0 = s / 2, b1 = 0, b2 = -s / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case 2:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case 3:
        b0 = 1, b1 = -2 * c, b2 = 1, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case 4:
        b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a, a0 = 1 + alpha / a, a1 = -2 * c,
        a2 = 1 - alpha / a;
        break;
    case 5:
        b0 = a * ((a + 1) - (a - 1) * c + 2 * rootA * alpha), b1 = 2 * a * ((a - 1) - (a + 1) * c),
        b2 = a * ((a + 1) - (a - 1) * c - 2 * rootA * alpha), a0 = (a + 1) + (a - 1) * c + 2 * rootA * alpha,
        a1 = -2 * ((a - 1) + (a + 1) * c), a2 = (a + 1) + (a - 1) * c - 2 * rootA * alpha;
        break;
    case 6:
        b0 = a * ((a + 1) + (a - 1) * c + 2 * rootA * alpha), b1 = -2 * a * ((a - 1) + (a + 1) * c),
        b2 = a * ((a + 1) + (a - 1) * c - 2 * rootA * alpha), a0 = (a + 1) - (a - 1) * c + 2 * rootA * alpha,
        a1 = 2 * ((a - 1) - (a + 1) * c), a2 = (a + 1) - (a - 1) * c - 2 * rootA * alpha;
        break;
    case 7:
        b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    case 8:
        b0 = 1 - alpha, b1 = -2 * c, b2 = 1 + alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
        break;
    default:
    {
        // First order: H(s) = 1 / (s + 1), s / (s + 1), (s - 1) / (s + 1), s = (z - 1) / (T (z + 1)).
        const double t = std::tan(w0 / 2.0);
        a0 = 1 + t, a1 = t - 1;
        if (type == 9)
            b0 = t, b1 = t;
        else if (type == 10)
            b0 = 1, b1 = -1;
        else
            b0 = t - 1, b1 = t + 1;
        break;
    }
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// The cookbook's Q form: alpha = sin w0 / (2 Q).
inline Biquad cookbook(int type, double sampleRate, double cutoff, double q, double linearGain = 1.0)
{
    const double w0 = 2.0 * pi * cutoff / sampleRate;
    return cookbookFromAlpha(type, w0, std::sin(w0) / (2.0 * q), linearGain);
}

// Gain and phase (radians) of a system's steady answer to a sine, fitted by
// least squares as a sin + b cos over [settle, settle + length).
struct SineAnswer
{
    double gain = 0.0;
    double phase = 0.0;
};

inline SineAnswer measureSine(const std::function<float(float)>& system, double frequency, double sampleRate,
                              int settle, int length)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int n = 0; n < settle + length; ++n)
    {
        const double angle = 2.0 * pi * frequency * n / sampleRate;
        const double s = std::sin(angle), c = std::cos(angle);
        const double y = system(static_cast<float>(s));
        if (n < settle)
            continue;
        ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return {std::hypot(a, b), std::atan2(b, a)};
}

inline double decibels(double gain)
{
    return 20.0 * std::log10(gain);
}

// Wraps a phase difference into (-pi, pi].
inline double phaseDifference(double a, double b)
{
    return std::remainder(a - b, 2.0 * pi);
}

inline std::vector<float> whiteNoise(int length, juce::int64 seed, float amplitude = 1.0f)
{
    juce::Random random(seed);
    std::vector<float> noise(static_cast<size_t>(length));
    for (auto& v : noise)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return noise;
}
} // namespace tessaly::test::reference
