#pragma once

#include <cmath>
#include <cstdint>

// Helpers shared by the kit's voice building blocks: normalised controls,
// the polynomial exponentials behind their exponential control mapping, and
// fixed-point phase requests.
namespace kitvoice
{
// min(max(x, low), high) with a NaN control taken as `low`.
inline float clampControl(float x, float low, float high) noexcept
{
    return std::fmin(std::fmax(x, low), high);
}

// e^y for 0 <= y <= about 11, by a quintic for e^(y/16) raised to the 16th power.
inline float exp5(float y) noexcept
{
    float v = 1.0f + y * (0.062500305f +
                          y * (0.0019527233f + y * (4.08663e-5f + y * (6.0184965e-7f + y * 1.0856791e-8f))));
    v *= v;
    v *= v;
    v *= v;
    return v * v;
}

// The cubic for e^(y/32) whose 32nd power is the filters' and envelope's exponential.
inline float exp3Root(float y) noexcept
{
    return 0.99999636f + y * (0.031261317f + y * (0.00048274797f + y * 5.949053e-6f));
}

inline float exp3(float y) noexcept
{
    float v = exp3Root(y);
    v *= v;
    v *= v;
    v *= v;
    v *= v;
    return v * v;
}

// The nearest integer, halves away from zero, for values that fit.
inline std::int64_t nearest(double x) noexcept
{
    return static_cast<std::int64_t>(std::llround(x));
}

// The start phase of a reset request: nearest(clamp(x, 0, 1) 2^30) x 4.
inline std::uint32_t startPhaseFor(float start) noexcept
{
    const double x = clampControl(start, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(nearest(x * 1073741824.0)) * 4u);
}

// 2^32 f / rate as a float increment.
inline float phaseIncrementFor(double frequency, double rate) noexcept
{
    return static_cast<float>(4294967296.0 * frequency / rate);
}

inline std::uint32_t toPhase(float increment) noexcept
{
    if (!(increment > 0.0f))
        return 0u;
    if (increment >= 4294967040.0f)
        return 4294967040u;
    return static_cast<std::uint32_t>(increment);
}
} // namespace kitvoice
