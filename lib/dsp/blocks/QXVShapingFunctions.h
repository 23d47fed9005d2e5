#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Shaping functions shared by the distortion, the limiter and the LFO, in
// single precision.
namespace QXVShaping
{
// v (v^2 + 27) / (9 v^2 + 27): a rational soft clip with R(3) = 1.
inline float rationalSoftClip(float v) noexcept
{
    const float v2 = v * v;
    return v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
}

// The rational soft clip held at +-1 beyond +-3.
inline float clampedSoftClip(float v) noexcept
{
    if (v > 3.0f)
        return 1.0f;
    if (v < -3.0f)
        return -1.0f;
    return rationalSoftClip(v);
}

// A parabolic approximation of sin(v) on [-pi, pi].
inline float parabolicSine(float v) noexcept
{
    constexpr float pi = 3.1415927f;
    if (v > 0.0f)
    {
        const float u = (pi - v) * v;
        return 16.0f * u / (49.348026f - 4.0f * u);
    }
    const float u = (v + pi) * (-v);
    return -16.0f * u / (49.348026f - 4.0f * u);
}

// The parabolic sine held at +-1 beyond +-pi / 2.
inline float saturatedSine(float v) noexcept
{
    if (v >= 1.5707964f)
        return 1.0f;
    if (v <= -1.5707964f)
        return -1.0f;
    return parabolicSine(v);
}

// A rational approximation of sin(u), close on [-pi / 2, pi / 2].
inline float rationalSine(float u) noexcept
{
    const float w = u * u;
    const float n = ((479249.0f * w - 52785432.0f) * w + 1.6406359e9f) * w - 1.151134e10f;
    const float d = ((18361.0f * w + 3177720.0f) * w + 2.779207e8f) * w + 1.151134e10f;
    return -u * n / d;
}

// sin(u) for u below pi / 2 and (1 - cos 2u) / 2 above: a fold that rises to 1 and swings between 0 and 1.
inline float halfFold(float u) noexcept
{
    if (u < 1.5707964f)
        return rationalSine(u);
    return (1.0f - std::cos(2.0f * u)) * 0.5f;
}

// Chebyshev polynomials of the first kind, evaluated as written but in double
// precision: in single precision the large alternating coefficients cancel
// and lose up to 8e-5 (T9) near +-1.
inline float chebyshev3(float x) noexcept
{
    const double s = x;
    return static_cast<float>(4.0 * s * s * s - 3.0 * s);
}
inline float chebyshev4(float x) noexcept
{
    const double s = x;
    return static_cast<float>(8.0 * s * s * s * s - 8.0 * s * s + 1.0);
}
inline float chebyshev5(float x) noexcept
{
    const double s = x;
    return static_cast<float>(16.0 * s * s * s * s * s - 20.0 * s * s * s + 5.0 * s);
}
inline float chebyshev6(float x) noexcept
{
    const double s = x;
    return static_cast<float>(32.0 * s * s * s * s * s * s - 48.0 * s * s * s * s + 18.0 * s * s - 1.0);
}
inline float chebyshev7(float x) noexcept
{
    const double s = x, s3 = s * s * s, s5 = s3 * s * s, s7 = s5 * s * s;
    return static_cast<float>(64.0 * s7 - 112.0 * s5 + 56.0 * s3 - 7.0 * s);
}
inline float chebyshev9(float x) noexcept
{
    const double s = x, s3 = s * s * s, s5 = s3 * s * s, s7 = s5 * s * s, s9 = s7 * s * s;
    return static_cast<float>(256.0 * s9 - 576.0 * s7 + 432.0 * s5 - 120.0 * s3 + 9.0 * s);
}

// (1 - w) p + w q.
inline float lerp(float p, float q, float w) noexcept
{
    return (1.0f - w) * p + w * q;
}

// p for w <= 0, q for w >= 1, the blend between.
inline float weightedBlend(float p, float q, float w) noexcept
{
    if (w <= 0.0f)
        return p;
    if (w >= 1.0f)
        return q;
    return lerp(p, q, w);
}

// 1 above 0, -1 otherwise (0 included).
inline float signOf(float v) noexcept
{
    return v > 0.0f ? 1.0f : -1.0f;
}

// trunc(v q) / q.
inline float quantise(float v, float q) noexcept
{
    return std::trunc(v * q) / q;
}

// A float truncated to a 32-bit integer, held at the integer range (NaN gives 0).
inline std::int32_t truncatedInt(float v) noexcept
{
    if (!(v > -2147483648.0f))
        return v != v ? 0 : std::numeric_limits<std::int32_t>::min();
    if (v >= 2147483520.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// A 15-bit mask: 0 for 0, otherwise (trunc(v k) AND m) / k with k = +-32767 by the sign of v.
inline float bitMask(float v, std::int32_t m) noexcept
{
    if (v == 0.0f)
        return 0.0f;
    const float k = v > 0.0f ? 32767.0f : -32767.0f;
    return static_cast<float>(truncatedInt(v * k) & m) / k;
}

// v - v^3 / 3 within (-1, 1], +-2/3 beyond.
inline float cubicClip(float v) noexcept
{
    if (v > 1.0f)
        return 0.6666667f;
    if (v <= -1.0f)
        return -0.6666667f;
    return v - v * v * v / 3.0f;
}
} // namespace QXVShaping
