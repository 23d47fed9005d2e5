#pragma once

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
} // namespace QXVShaping
