/*
 * Computes the expected output of eighteen distortion curves, each a function of an input sample x
 * and an amount a. Small shared shapers, blends and quantisers do the common work, the curves
 * combine them, and the table at the end gives access by index. The only shared state is the flag
 * nearStep, which the quantising steps raise and nothing here lowers, so a caller clears it before
 * an evaluation and reads it afterwards.
 */
#pragma once

// The distortion's eighteen stateless algorithms and their shared functions
// written out again in double precision, straight from their definitions.
// Every quantiser and mask notes in `nearStep` when its argument lies so close
// to a step that single precision may land on the other side of it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace tessaly::test::distortion
{
// One flag per thread, so parallel evaluations do not mix their warnings.
inline thread_local bool nearStep = false;

constexpr double pi = 3.1415927; // the algorithms' own constant

// t (less the offset) close to a whole number, within what single precision
// may move it: `relative` of its size. A value exactly on the step is reached
// exactly in single precision too (the saturated +-1, for instance).
inline void watchInteger(double t, double offset = 0.0, double relative = 5.0e-7)
{
    const double f = t - offset;
    const double distance = std::abs(f - std::round(f));
    if (distance != 0.0 && distance < relative * std::max(1.0, std::abs(t)))
        nearStep = true;
}

// A rational approximation of tanh, good only up to |v| = 3, where it reaches 1 with slope 0;
// beyond that it grows again, roughly as v / 9.
inline double R(double v)
{
    return v * (v * v + 27.0) / (9.0 * v * v + 27.0);
}
// Holds R at +-1 from +-3 on, so the join has neither a jump nor a kink.
inline double C(double v)
{
    return v > 3.0 ? 1.0 : (v < -3.0 ? -1.0 : R(v));
}
// A parabola-based sine for -pi to pi; at pi / 2 it gives 1. It is not periodic: past pi it stays
// negative and tends to -4.
inline double B(double v)
{
    if (v > 0.0)
    {
        const double u = (pi - v) * v;
        return 16.0 * u / (49.348026 - 4.0 * u);
    }
    const double u = (v + pi) * (-v);
    return -16.0 * u / (49.348026 - 4.0 * u);
}
inline double S(double v)
{
    return v >= 1.5707964 ? 1.0 : (v <= -1.5707964 ? -1.0 : B(v));
}
// A rational approximation of sine. The constant terms of n and d differ only in sign, so the
// leading minus makes the result close to u for small u.
inline double P(double u)
{
    const double w = u * u;
    const double n = ((479249.0 * w - 52785432.0) * w + 1.6406359e9) * w - 1.151134e10;
    const double d = ((18361.0 * w + 3177720.0) * w + 2.779207e8) * w + 1.151134e10;
    return -u * n / d;
}
// Callers pass u >= 0. From pi / 2 on the curve is sin squared, which joins at 1 and then swings
// between 0 and 1 without going negative.
inline double H(double u)
{
    return u < 1.5707964 ? P(u) : (1.0 - std::cos(2.0 * u)) / 2.0;
}
// Chebyshev polynomials of the first kind, within +-1 for |s| <= 1. The default case is degree 9,
// so n must be 3 to 7 or 9.
inline double T(int n, double s)
{
    switch (n)
    {
    case 3:
        return 4 * std::pow(s, 3) - 3 * s;
    case 4:
        return 8 * std::pow(s, 4) - 8 * s * s + 1;
    case 5:
        return 16 * std::pow(s, 5) - 20 * std::pow(s, 3) + 5 * s;
    case 6:
        return 32 * std::pow(s, 6) - 48 * std::pow(s, 4) + 18 * s * s - 1;
    case 7:
        return 64 * std::pow(s, 7) - 112 * std::pow(s, 5) + 56 * std::pow(s, 3) - 7 * s;
    default:
        return 256 * std::pow(s, 9) - 576 * std::pow(s, 7) + 432 * std::pow(s, 5) - 120 * std::pow(s, 3) +
               9 * s;
    }
}
inline double lerp(double p, double q, double w)
{
    return (1.0 - w) * p + w * q;
}
// Returns p or q itself at the ends, so weights outside 0 to 1 never extrapolate as they would in
// lerp.
inline double W(double p, double q, double w)
{
    return w <= 0.0 ? p : (w >= 1.0 ? q : lerp(p, q, w));
}
// Zero counts as negative.
inline double sign(double v)
{
    return v > 0.0 ? 1.0 : -1.0;
}
inline double Q(double v, double q)
{
    watchInteger(v * q, 0.0, 2.0e-5); // q is a 16th power: its rounding grows sixteenfold
    return std::trunc(v * q) / q;
}
// k takes the sign of v, so the masked integer is never negative and the division restores the
// sign. For v = -0.5 and m = 32512: 16383 & 32512 = 16128, and 16128 / -32767 is about -0.492.
inline double M(double v, std::int64_t m)
{
    if (v == 0.0)
        return 0.0;
    const double k = v > 0.0 ? 32767.0 : -32767.0;
    watchInteger(v * k);
    return static_cast<double>(static_cast<std::int64_t>(std::trunc(v * k)) & m) / k;
}
inline std::int64_t truncated(double t)
{
    watchInteger(t);
    return static_cast<std::int64_t>(std::trunc(t));
}

//==============================================================================
inline double bitCleanRound(double x, double a)
{
    // The step grows from 1/256 at a = 0 to 1/4 at a = 1. Below a = 0.05 the rounded signal is
    // faded in, half of it at a = 0.025.
    const double q = std::pow(2.0, 8.0 * (0.75 * a - 1.0));
    double y = x;
    if (!(a < 0.05 && 20.0 * a == 0.0))
    {
        watchInteger(x / q, 0.5);
        y = q * std::round(x / q);
        if (a < 0.05)
            y = lerp(x, y, 20.0 * a);
    }
    return R(C((2.0 * a + 1.0) * y) / (a + 1.0));
}

inline double bitClassicSmooth(double x, double a)
{
    const double q = std::pow(2.0, 8.0 * (0.75 * a - 1.0));
    const double s = C(x);
    double y = s;
    if (!(a < 0.05 && 20.0 * a == 0.0))
    {
        watchInteger(s / q);
        // Rounds away from zero, so a small non-zero sample still gets a whole step: 0.1 with q =
        // 0.25 becomes 0.25.
        y = s > 0.0 ? q * std::ceil(s / q) : q * std::floor(s / q);
        if (a < 0.05)
            y = lerp(s, y, 20.0 * a);
    }
    return S((a + 1.0) * y) / (a + 1.0);
}

inline double bitInsig(double x, double a)
{
    const double I[4] = {512, 1028, 2048, 4096}, F[4] = {63, 127, 255, 511};
    const double n = a + 1.0, p = 0.73205078 * a + 1.0;
    const double s = C(p * x);
    // Masks are evaluated on demand, so only those that enter the result can raise nearStep.
    const auto m = [&](int i) { return M(s, truncated(32767.0 - (F[i] * n + I[i]))); };
    double f;
    if (a < 0.5)
    {
        if (4.0 * a <= 0.0)
            f = s;
        else
        {
            const double y = a < 0.33333334 ? lerp(m(0), m(1), 3.0 * a) : lerp(m(1), m(2), 3.0 * a - 1.0);
            f = W(s, y, 4.0 * a);
        }
    }
    else if (a < 0.6666667)
        f = lerp(m(1), m(2), 3.0 * a - 1.0);
    else if (a < 1.0)
        f = lerp(m(2), 1.0625 * m(3), 3.0 * a - 2.0);
    else
        f = 1.0625 * m(3);
    return C(p * f) / n;
}

inline double bitCrunch(double x, double a)
{
    const double e = 0.45 * a + 0.375;
    // The level count rises with |v|: at a = 1 it is about 3.8 for silence and 657 at full scale,
    // so quiet samples are quantised more coarsely.
    const auto q = [e](double v) { return std::pow((3.0 - (1.0 - std::abs(v)) * e) / 2.0, 16.0); };
    const double s = C(x);
    double y = 0.0;
    if (a < 0.025 && 40.0 * a == 0.0)
        y = s;
    else
    {
        if (s != 0.0)
            y = Q(s, q(Q(s, q(s))));
        if (a < 0.025)
            y = lerp(s, y, 40.0 * a);
    }
    return R((2.125 * a + 1.0) * y) / (1.0 + a);
}

inline double bitBlade(double x, double a)
{
    const double s = C(x);
    double y = s;
    if (!(a < 0.025 && 40.0 * a == 0.0))
    {
        double g = 0.0;
        // At s = 0, k would be 0 and std::remainder would return NaN.
        if (s != 0.0)
        {
            const double b = std::pow(0.75 + 0.15 * a, 16.0);
            watchInteger(s / b, 0.0, 2.0e-5);
            const double k = s > 0.0 ? std::ceil(s / b) : std::floor(s / b);
            watchInteger(s / (b * k), 0.5, 2.0e-5);
            // With b = 0.1853 (a = 1) and s = 0.3, k is 2 and b * k 0.3706; s lies past half of
            // that, so the remainder is -0.0706 and g 0.2294.
            g = s + std::remainder(s, b * k);
        }
        y = s * std::abs(s) + (1.0 - std::abs(s)) * g;
        if (a < 0.025)
            y = lerp(s, y, 40.0 * a);
    }
    return R((2.0 * a + 1.0) * y) / (a + 1.0);
}

inline double bitFoldShred(double x, double a)
{
    const double k = a + 1.0;
    const double s = C(x);
    const double g = k * k * M(s, truncated(30498.0 + 256.0 * std::abs(s)));
    const double y = lerp(s, B(g), 0.666 * a);
    // |y| serves as a ceiling for the driven sample, so the sign of y does not matter.
    const double z = std::min(std::max(s * k, -std::abs(y)), std::abs(y));
    return C(k * z) / k;
}

inline double sineFold(double x, double a)
{
    const double g = 3.0 * a + 1.0, v = std::abs(x);
    const double w = 0.125 * a * v + (1.0 - a), u = g * v;
    return sign(x) * C(W(H(u), C(u), w)) / (a + 1.0);
}

inline double edgeFold(double x, double a)
{
    double v = std::abs((2.0 * a + 1.0) * x);
    // Each fold works on the result of the one before: 4.5 becomes 2.5 at limit 1, then 1.5 at
    // limit 2.
    for (const double l : {1.0, 2.0, 4.0, 8.0})
        if (v > l)
            v = std::abs(2.0 * l - v);
    return C(sign(x) * W(C(v), v, a)) / (a + 1.0);
}

inline double harmonicFold(double x, double a)
{
    const double s = std::sin(x);
    // Squaring loses the sign, so it is put back from x.
    const double c3 = sign(x) * std::pow(0.75 * T(3, s), 2), c5 = sign(x) * std::pow(0.75 * T(5, s), 2),
                 c7 = sign(x) * std::pow(T(7, s), 2);
    double y;
    if (a <= 0.0)
        y = s;
    else if (a < 0.33333334)
        y = lerp(s, c3, 3.0 * a);
    else if (a < 0.6666667)
        y = lerp(c3, c5, 3.0 * a - 1.0);
    else if (a < 1.0)
        y = lerp(c5, c7, 3.0 * a - 2.0);
    else
        y = c7;
    y *= 1.0 - 0.5 * a;
    return C(s == 0.0 ? s : W(s, y, std::abs(2.0 * s)));
}

inline double rubberFold(double x, double a)
{
    const double g = 2.0 * a + 1.0, k = std::pow(2.1415927 * a + 1.0, 2);
    const double h = H(std::abs(g * x));
    const double y = (1.0 - h) * B(h * k) / k + h * h;
    return sign(x) * C(y / (a + 1.0));
}

inline double teethFold(double x, double a)
{
    const double f = 2.1415927 * a + 1.0;
    const double v = x > 0.0 ? x : -x;
    double y = v - std::sin(f * v);
    y = y - B(f * y);
    double z = W(v, y, a * v);
    // The shaping ran on |x| and may have gone negative; the result takes the sign of x.
    if (sign(z) != sign(x))
        z = -z;
    return R(C((2.0 * a + 1.0) * z) / (a + 1.0));
}

inline double plexusFold(double x, double a)
{
    const double n = a + 1.0, f = 24.132742 * a + 1.0;
    const double s = C(n * x);
    const double u = C(s * s * std::sin(f * s));
    return C(n * lerp(s, u, 0.5 * a)) / n;
}

inline double softClip(double x, double a)
{
    return P(C((2.0999999 * a + 1.0) * x) / (a + 1.0));
}

inline double pulseClip(double x, double a)
{
    const double c = std::abs(S(x));
    const double y = c + 0.5 * a * c * T(9, c);
    return C((2.5 * a + 1.0) * sign(x) * y) / (a + 1.0);
}

inline double bounceClip(double x, double a)
{
    const double c = C(std::abs(x));
    // The sine's argument is 2 pi a^2 c, one full turn at a = 1 and c = 1.
    const double z = c * (1.0 + std::sin(pi * std::pow(1.4142135 * a, 2) * c));
    const double q = std::pow(0.4142135 * a + 1.0, 2);
    const double o = C(q * z) / (1.0 + a);
    return sign(o) != sign(x) ? -o : o;
}

inline double vertexCheb(double x, double a)
{
    const double k = std::pow(0.73205078 * a + 1.0, 2);
    const double s = C(k * x), m = std::abs(s);
    const double t = std::abs(T(6, s)) * s * a;
    // The factor changes sign at m = 0.5, so the harmonic term is subtracted below that level and
    // added above it.
    return C(s - (1.0 - 2.0 * m) * t) / (a + 1.0);
}

inline double growlCheb(double x, double a)
{
    const double k = std::pow(0.75 * a + 1.0, 2);
    const double s = std::abs(C(x));
    const double p = std::abs(1.5 * k * s * T(4, s)), q = 0.5 * k * s * T(6, s);
    // R needs no clamp here: k is at most 3.0625, so |q| stays below 1.54.
    const double u = s + R(std::abs(q)), v = s + p;
    double y;
    if (a <= 0.0)
        y = s;
    else if (a < 0.5)
        y = lerp(s, u, 2.0 * a);
    else if (a < 1.0)
        y = lerp(u, v, 2.0 * a - 1.0);
    else
        y = v;
    return sign(x) * C(y) / (a + 1.0);
}

inline double resinCheb(double x, double a)
{
    const double s = C(x);
    // T(9, s) has slope 9 at 0, so c9 is close to s for small samples.
    const double c5 = sign(x) * std::pow(0.625 * T(5, s), 2), c9 = 0.11111111 * T(9, s);
    double y;
    if (a <= 0.0)
        y = s;
    else if (a < 0.5)
        y = lerp(s, c5, 2.0 * a);
    else if (a < 1.0)
        y = lerp(c5, s + c9, 2.0 * a - 1.0);
    else
        y = s + c9;
    return C((1.5 * a + 1.0) * y) / (a + 1.0);
}

using Algorithm = double (*)(double, double);
// In the order of the distortion's algorithm numbers 0..5, 6..11 and 18..23.
inline constexpr Algorithm stateless[18] = {
    bitCleanRound, bitClassicSmooth, bitInsig,     bitCrunch,  bitBlade,  bitFoldShred,
    sineFold,      edgeFold,         harmonicFold, rubberFold, teethFold, plexusFold,
    softClip,      pulseClip,        bounceClip,   vertexCheb, growlCheb, resinCheb};
} // namespace tessaly::test::distortion
