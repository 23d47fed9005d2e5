#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Four-bin arithmetic of the spectral blocks: polar conversions of interleaved
// (real, imaginary) bins through a branch-free polynomial arctangent and sine
// and cosine, four bins per pass so that the compiler can keep them in vector
// registers. The polynomials are within 1e-6 rad (arctangent) and 5e-7 (sine
// and cosine) of the standard functions; arguments beyond +-8192 rad take the
// standard functions.
namespace QXVSpectralMath
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;

// x - 2 pi round(x / (2 pi)), in float: the principal argument.
inline float princarg(float x) noexcept
{
    return x - twoPi * std::nearbyint(x * inverseTwoPi);
}

// atan2(y, x) from the arctangent of min / max reduced below tan(pi / 8).
inline float atan2Approx(float y, float x) noexcept
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float big = ax > ay ? ax : ay;
    const float small = ax > ay ? ay : ax;
    const float t = big > 0.0f ? small / big : 0.0f;
    const bool reduce = t > 0.41421357f;
    const float u = reduce ? (t - 1.0f) / (t + 1.0f) : t;
    const float z = u * u;
    const float p =
        (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z *
            u +
        u;
    float a = reduce ? 0.78539819f + p : p;
    a = ay > ax ? 1.5707964f - a : a;
    a = std::signbit(x) ? pi - a : a;
    return std::signbit(y) ? -a : a;
}

// sin and cos of x, |x| <= 8192, by quadrant reduction and two polynomials on [-pi/4, pi/4].
inline void sinCosApprox(float x, float& sine, float& cosine) noexcept
{
    const float q = std::nearbyint(x * 0.63661975f);
    // x - q pi / 2 in three parts, exact for the quadrants of |x| <= 8192.
    const float r = ((x - q * 1.5703125f) - q * 4.8375129699707031e-4f) - q * 7.5497899548918821e-8f;
    const float z = r * r;
    const float s = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r + r;
    const float c =
        ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z - 0.5f * z +
        1.0f;
    const int quadrant = static_cast<int>(q) & 3;
    const bool swap = (quadrant & 1) != 0;
    const float sBase = swap ? c : s;
    const float cBase = swap ? s : c;
    sine = (quadrant == 2 || quadrant == 3) ? -sBase : sBase;
    cosine = (quadrant == 1 || quadrant == 2) ? -cBase : cBase;
}

// Magnitudes and phases of `count` interleaved bins.
inline void polarFromBins(const float* bins, float* magnitudes, float* phases, int count) noexcept
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
        for (int i = 0; i < 4; ++i)
        {
            const float re = bins[2 * (k + i)];
            const float im = bins[2 * (k + i) + 1];
            magnitudes[k + i] = std::sqrt(re * re + im * im);
            phases[k + i] = atan2Approx(im, re);
        }
    for (; k < count; ++k)
    {
        const float re = bins[2 * k];
        const float im = bins[2 * k + 1];
        magnitudes[k] = std::sqrt(re * re + im * im);
        phases[k] = atan2Approx(im, re);
    }
}

// bins[k] = magnitude[k] (cos, sin)(phase[k] + offsetSign x offset[k]); no offset when `offsets` is null.
inline void binsFromPolar(float* bins, const float* magnitudes, const float* phases, const float* offsets,
                          float offsetSign, int count) noexcept
{
    auto one = [&](int k)
    {
        const float angle = offsets != nullptr ? phases[k] + offsetSign * offsets[k] : phases[k];
        float s, c;
        if (std::fabs(angle) <= 8192.0f)
            sinCosApprox(angle, s, c);
        else
        {
            s = std::sin(angle);
            c = std::cos(angle);
        }
        bins[2 * k] = magnitudes[k] * c;
        bins[2 * k + 1] = magnitudes[k] * s;
    };
    int k = 0;
    for (; k + 4 <= count; k += 4)
        for (int i = 0; i < 4; ++i)
            one(k + i);
    for (; k < count; ++k)
        one(k);
}
} // namespace QXVSpectralMath
