/*
 * Computes filter coefficients, either directly as digital sections or as analog ones that
 * bilinearTransform makes digital. For higher orders, a prototype routine fills in a frequency and
 * Q per section of a low-pass around 1, and a scaling or band-pass routine moves them to the
 * wanted band, ready for the section designers. In the prototype arrays a Q of 0 marks a
 * first-order section; in the second-order designers a Q of 0 or less is a bandwidth in octaves
 * with its sign reversed. Digital coefficients ascend in z^-1 with a[0] = 1, analog ones in s.
 */
#include "QXVFilterDesign.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float piFloat = 3.1415927f;
constexpr float twoPiFloat = 6.2831855f;
constexpr float ln10 = 2.3025851f;

struct BesselSection
{
    float frequency, q;
};

// From the roots of the reverse Bessel polynomials, scaled for -3 dB at 1;
// second-order sections by rising Q, then the first-order one of an odd order.
const std::vector<std::vector<BesselSection>>& besselTable()
{
    // Row n - 1 holds order n. The table is built on the first call, with allocations, and shared
    // afterwards.
    static const std::vector<std::vector<BesselSection>> table = {
        {{1.0f, 0.0f}},
        {{1.27202f, 0.57735f}},
        {{1.44762f, 0.691047f}, {1.32268f, 0.0f}},
        {{1.43017f, 0.521935f}, {1.60336f, 0.805538f}},
        {{1.55635f, 0.563536f}, {1.75538f, 0.916477f}, {1.50232f, 0.0f}},
        {{1.60392f, 0.510318f}, {1.68917f, 0.611195f}, {1.90471f, 1.02331f}},
        {{1.71636f, 0.532356f}, {1.82242f, 0.660821f}, {2.04949f, 1.12626f}, {1.68437f, 0.0f}},
        {{1.77847f, 0.505991f}, {1.83209f, 0.559609f}, {1.9532f, 0.710852f}, {2.18873f, 1.22567f}},
        {{1.8784f, 0.519709f},
         {1.94787f, 0.589406f},
         {2.08041f, 0.760611f},
         {2.32233f, 1.32191f},
         {1.8566f, 0.0f}},
        {{1.9427f, 0.503913f},
         {1.98055f, 0.537552f},
         {2.06221f, 0.62047f},
         {2.20375f, 0.809791f},
         {2.45063f, 1.41531f}}};
    return table;
}

float warped(float cutoff, float rate) noexcept
{
    // The analog frequency that the bilinear transform maps back to cutoff: 12000 Hz at a rate of
    // 48000 becomes 48000 / pi x tan(pi / 4), about 15279 Hz. The cutoff must stay below half the
    // rate, where the tangent has its pole. A rate of 0 or less turns warping off, for analog use.
    return rate > 0.0f ? (rate / piFloat) * std::tan(cutoff * piFloat / rate) : cutoff;
}
} // namespace

void designFirstOrderDigital(float* a, float* b, float f, int type, float gainDb) noexcept
{
    const float theta = piFloat * f;
    // With T = tan(theta) this is 2T / (1 + T), so g - 1 equals (T - 1) / (T + 1), and g stays
    // finite at f = 0.5. f is a fraction of the sample rate: 0.25 gives g = 1, a[1] = 0 and, for
    // type 0, both b at 0.5.
    const float g = 2.0f * std::sin(theta) / (std::cos(theta) + std::sin(theta));
    // 10^(dB / 40), the square root of the linear gain, so big * big is the full gain.
    const float big = std::exp(gainDb * ln10 / 40.0f);
    const float t = std::tan(theta) / big;
    const float h = 1.0f / (t + 1.0f);
    a[0] = 1.0f;
    switch (type)
    {
    case 0:
        a[1] = g - 1.0f, b[0] = g / 2.0f, b[1] = g / 2.0f;
        break;
    case 2:
        a[1] = g - 1.0f, b[0] = 1.0f - g / 2.0f, b[1] = -(1.0f - g / 2.0f);
        break;
    case 4:
        a[1] = (t - 1.0f) * h, b[0] = (big * big * t + 1.0f) * h, b[1] = (big * big * t - 1.0f) * h;
        break;
    case 5:
        a[1] = (1.0f - t) * h, b[0] = (big * big * t + 1.0f) * h, b[1] = (1.0f - big * big * t) * h;
        break;
    case 7:
        a[1] = g - 1.0f, b[0] = g - 1.0f, b[1] = 1.0f;
        break;
    default:
        a[1] = 0.0f, b[0] = 1.0f, b[1] = 0.0f;
        break;
    }
}

void designBiquadDigital(double* a, double* b, double f, double q, int type, double gainDb) noexcept
{
    const double w = 6.283185307179586 * f;
    const double sn = std::sin(w), cs = std::cos(w);
    double bandwidth;
    if (q > 0.0)
    {
        const float h = 0.5f / static_cast<float>(q);
        // 2 / ln 2 x asinh(1 / (2 Q)), the bandwidth in octaves that belongs to Q; Q = 1 gives
        // about 1.39. For types not warped below, the sinh undoes it and alpha becomes sin(w) / (2
        // Q).
        bandwidth = 2.88539f * std::log(std::sqrt(h * h + 1.0f) + h);
    }
    else
        bandwidth = -q;
    // For these types w / sn widens the band as the frequency rises, and the cubic term holds that
    // growth back. f must lie strictly between 0 and 0.5, because sn is a divisor.
    if (type == 1 || type == 3 || type == 6 || type == 7)
        bandwidth = (w / sn) / (0.03225 * w * w * w + 1.0 / bandwidth);
    const double alpha = sn * std::sinh(bandwidth * 0.34657359027997264);
    const double peak = std::exp(gainDb * 2.302585092994046 / 40.0);
    const double root = std::exp(gainDb * 2.302585092994046 / 80.0);
    const double shelf = root * root;
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
    case 0:
        b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = (1 - cs) / 2, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    case 1:
        // alpha in the numerator makes the peak gain 1 whatever the Q.
        b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    case 2:
        b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = (1 + cs) / 2, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    case 3:
        b0 = 1, b1 = -2 * cs, b2 = 1, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    case 4:
    {
        const double s = 2 * root * alpha;
        b0 = shelf * ((shelf + 1) - (shelf - 1) * cs + s);
        b1 = 2 * shelf * ((shelf - 1) - (shelf + 1) * cs);
        b2 = shelf * ((shelf + 1) - (shelf - 1) * cs - s);
        a0 = (shelf + 1) + (shelf - 1) * cs + s;
        a1 = -2 * ((shelf - 1) + (shelf + 1) * cs);
        a2 = (shelf + 1) + (shelf - 1) * cs - s;
        break;
    }
    case 5:
    {
        const double s = 2 * root * alpha;
        b0 = shelf * ((shelf + 1) + (shelf - 1) * cs + s);
        b1 = -2 * shelf * ((shelf - 1) + (shelf + 1) * cs);
        b2 = shelf * ((shelf + 1) + (shelf - 1) * cs - s);
        a0 = (shelf + 1) - (shelf - 1) * cs + s;
        a1 = 2 * ((shelf - 1) - (shelf + 1) * cs);
        a2 = (shelf + 1) - (shelf - 1) * cs - s;
        break;
    }
    case 6:
        // At the centre only the alpha terms remain and their quotient is peak squared, the full
        // gain; at 0 Hz and at half the rate the gain is 1.
        b0 = 1 + alpha * peak, b1 = -2 * cs, b2 = 1 - alpha * peak, a0 = 1 + alpha / peak, a1 = -2 * cs,
        a2 = 1 - alpha / peak;
        break;
    case 7:
        b0 = 1 - alpha, b1 = -2 * cs, b2 = 1 + alpha, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
        break;
    default:
        break;
    }
    // biquadProcess does not read a[0], so the other five coefficients have to be divided by a0
    // here.
    b[0] = b0 / a0, b[1] = b1 / a0, b[2] = b2 / a0;
    a[0] = 1.0, a[1] = a1 / a0, a[2] = a2 / a0;
}

void designFirstOrderAnalog(float* d, float* nu, float frequencyHz, int type, float gainDb) noexcept
{
    const float w = twoPiFloat * frequencyHz;
    const float c = std::exp(gainDb * ln10 / 40.0f);
    switch (type)
    {
    case 0:
        nu[0] = w, nu[1] = 0.0f, d[0] = w, d[1] = 1.0f;
        break;
    case 2:
        nu[0] = 0.0f, nu[1] = 1.0f, d[0] = w, d[1] = 1.0f;
        break;
    case 4:
        // At 0 Hz the quotient is wc / (w / c) = c^2, the full gain, and far above w it is 1. Type
        // 5 has these two ends swapped.
        nu[0] = w * c, nu[1] = 1.0f, d[0] = w / c, d[1] = 1.0f;
        break;
    case 5:
        nu[0] = w * c, nu[1] = c * c, d[0] = w * c, d[1] = 1.0f;
        break;
    case 7:
        nu[0] = -w, nu[1] = 1.0f, d[0] = w, d[1] = 1.0f;
        break;
    default:
        nu[0] = 1.0f, nu[1] = 1.0f, d[0] = 1.0f, d[1] = 1.0f;
        break;
    }
}

void designSecondOrderAnalog(float* d, float* nu, float frequencyHz, float q, int type, float gainDb) noexcept
{
    const float w = twoPiFloat * frequencyHz;
    // This is 1 / Q in both cases. A q of -1, one octave, gives about 0.707, a Q of 1.41.
    const float e = q > 0.0f ? 1.0f / q : 2.0f * std::sinh(-q * 0.3465736f);
    const float k = e * w;
    const float h = std::exp(gainDb * ln10 / 80.0f);
    const float a = h * h;
    const float g = std::exp(gainDb * ln10 / 40.0f);
    const float w2 = w * w;
    // The shared denominator w^2 + k s + s^2; the shelf and peak types overwrite only the entries
    // that differ.
    d[0] = w2, d[1] = k, d[2] = 1.0f;
    switch (type)
    {
    case 0:
        nu[0] = w2, nu[1] = 0.0f, nu[2] = 0.0f;
        break;
    case 1:
        nu[0] = 0.0f, nu[1] = k, nu[2] = 0.0f;
        break;
    case 2:
        nu[0] = 0.0f, nu[1] = 0.0f, nu[2] = 1.0f;
        break;
    case 3:
        nu[0] = w2, nu[1] = 0.0f, nu[2] = 1.0f;
        break;
    case 4:
        nu[0] = a * w2, nu[1] = e * w * h, nu[2] = 1.0f;
        d[0] = w2 / a, d[1] = e * w * h / a;
        break;
    case 5:
        nu[0] = a * w2, nu[1] = a * e * w * h, nu[2] = a * a;
        d[0] = a * w2, d[1] = e * w * h;
        break;
    case 6:
        nu[0] = w2, nu[1] = w * g * e, nu[2] = 1.0f;
        d[0] = w2, d[1] = w * e / g;
        break;
    case 7:
        nu[0] = w2, nu[1] = -k, nu[2] = 1.0f;
        break;
    default:
        nu[0] = nu[1] = nu[2] = 1.0f;
        d[0] = d[1] = d[2] = 1.0f;
        break;
    }
}

void bilinearTransform(double* digitalA, double* digitalB, const float* analogA, const float* analogB,
                       int order, double sampleRate) noexcept
{
    if (order < 0)
        return;
    constexpr int largestOrder = 64;
    // The fixed arrays below bound the order; a larger one returns with the outputs unwritten.
    if (order > largestOrder)
        return;
    // s becomes K (w - 1) / (w + 1), with everything multiplied by (w + 1)^order. Nothing is
    // warped here, so the analog frequencies must be warped already: 12000 Hz at 48000, warped to
    // 15279 Hz, gives {96000, 1}, equal to K, and the digital denominator {1, 0}.
    const double k = 2.0 * sampleRate;
    // Polynomials in w, ascending; T = (K (w - 1))^j.
    double pa[largestOrder + 1] = {}, pb[largestOrder + 1] = {}, t[largestOrder + 1] = {};
    pa[0] = analogA[0];
    pb[0] = analogB[0];
    t[0] = 1.0;
    for (int j = 1; j <= order; ++j)
    {
        // From the top down, so t[i - 1] is still the previous power. t must reach power j before
        // the next loop adds the coefficients of that power.
        for (int i = j; i >= 0; --i)
            t[i] = k * ((i >= 1 ? t[i - 1] : 0.0) - t[i]);
        for (int i = j; i >= 0; --i)
        {
            pa[i] = pa[i] + (i >= 1 ? pa[i - 1] : 0.0) + analogA[j] * t[i];
            pb[i] = pb[i] + (i >= 1 ? pb[i - 1] : 0.0) + analogB[j] * t[i];
        }
    }
    const double first = pa[order];
    for (int i = 0; i <= order; ++i)
    {
        // The reversal turns ascending powers of z into ascending powers of z^-1.
        digitalA[i] = pa[order - i] / first;
        digitalB[i] = pb[order - i] / first;
    }
}

void prototypeButterworth(float* frequencies, float* qs, int order) noexcept
{
    if (order < 1)
        return;
    float a = 0.5f;
    if (order % 2 == 1)
    {
        // The real pole of an odd order takes the last slot, so both arrays need (order + 1) / 2
        // entries.
        frequencies[(order - 1) / 2] = 1.0f;
        qs[(order - 1) / 2] = 0.0f;
        a = 1.0f;
    }
    for (int i = 0; i < order / 2; ++i)
    {
        frequencies[i] = 1.0f;
        // The cosine is of the pole's angle from the negative real axis. Order 6 gives 15, 45 and
        // 75 degrees and Qs of 0.5176, 0.7071 and 1.9319.
        qs[i] = 0.5f / std::cos(a * piFloat / static_cast<float>(order));
        a += 1.0f;
    }
}

void prototypeBessel(float* frequencies, float* qs, int order) noexcept
{
    if (order < 1)
        return;
    const auto& table = besselTable();
    const auto& sections = table[static_cast<size_t>(std::min(order, 10) - 1)];
    for (size_t i = 0; i < sections.size(); ++i)
    {
        frequencies[i] = sections[i].frequency;
        qs[i] = sections[i].q;
    }
    for (int i = static_cast<int>(sections.size()); i <= (order - 1) / 2; ++i)
    {
        // Orders above 10 use the sections of order 10. The remaining slots become first-order
        // sections at the largest float, a corner too high to shape a low-pass.
        frequencies[i] = 3.4028235e38f;
        qs[i] = 0.0f;
    }
}

void prototypeChebyshev(float* frequencies, float* qs, float rippleDb, int order) noexcept
{
    if (order < 1)
        return;
    // The sign of the ripple is ignored, but it must not be 0, since mu divides by epsilon. mu is
    // asinh(1 / epsilon) / order.
    const float epsilon = std::sqrt(std::exp(std::abs(rippleDb) * 0.23025851f) - 1.0f);
    const float mu =
        std::log(std::sqrt(1.0f / (epsilon * epsilon) + 1.0f) + 1.0f / epsilon) / static_cast<float>(order);
    const float s = std::sinh(mu), c = std::cosh(mu);
    float a = 0.5f;
    if (order % 2 == 1)
    {
        frequencies[(order - 1) / 2] = s;
        qs[(order - 1) / 2] = 0.0f;
        a = 1.0f;
    }
    for (int i = 0; i < order / 2; ++i)
    {
        const float u = std::cos(a * piFloat / static_cast<float>(order));
        // The pole's real part has the size u s and its squared magnitude is c^2 - u^2; Q is the
        // magnitude over twice the real part. Order 2 with 1 dB gives a frequency of about 1.05
        // and a Q of about 0.957.
        const float w = std::sqrt(c * c - u * u);
        frequencies[i] = w;
        qs[i] = w * 0.5f / (u * s);
        a += 1.0f;
    }
}

float prototypeScaleLowpass(float* frequencies, float cutoff, int count, float sampleRate) noexcept
{
    const float w = warped(cutoff, sampleRate);
    for (int i = 0; i < count; ++i)
        frequencies[i] *= w;
    return w;
}

float prototypeScaleHighpass(float* frequencies, float cutoff, int count, float sampleRate) noexcept
{
    const float w = warped(cutoff, sampleRate);
    for (int i = 0; i < count; ++i)
        frequencies[i] = w / frequencies[i];
    return w;
}

void prototypeToBandpass(float* frequencies, float* qs, float* gains, float centre, float bandwidth,
                         int count, float sampleRate) noexcept
{
    if (sampleRate > 0.0f)
    {
        // The band edges are (r + bandwidth) / 2 and (r - bandwidth) / 2: centre 1000 and
        // bandwidth 1500 give r = 2500 and edges 2000 and 500. Each edge is warped by itself, then
        // width and centre are rebuilt from the two.
        const float r = std::sqrt(bandwidth * bandwidth + 4.0f * centre * centre);
        const float hi = std::tan((r + bandwidth) * piFloat / (2.0f * sampleRate));
        const float lo = std::tan((r - bandwidth) * piFloat / (2.0f * sampleRate));
        bandwidth = (hi - lo) * sampleRate / piFloat;
        centre = std::sqrt(hi * lo) * sampleRate / piFloat;
    }
    const float e = 4.0f * centre * centre;
    // Section k expands into slots 2k and 2k + 1 of the same arrays, so the last goes first and no
    // unread entry is overwritten. All three arrays need room for 2 x count entries.
    for (int k = count - 1; k >= 0; --k)
    {
        const float f = frequencies[k], q = qs[k];
        const auto first = static_cast<size_t>(2 * k), second = first + 1;
        // The pairs from the prototype routines have Qs above 0.5, so of their sections this takes
        // the first-order ones. One real pole becomes one resonance at the centre, and the second
        // slot gets Q 0 and gain 1.
        if (q < 0.5f)
        {
            frequencies[first] = frequencies[second] = centre;
            qs[first] = centre / (bandwidth * f);
            qs[second] = 0.0f;
            gains[first] = gains[second] = 1.0f;
            continue;
        }
        const float b = bandwidth * f;
        const float m = e + b * b;
        // For q of at least 0.5, g is not below (e - b^2)^2 and o not below e, so the square roots
        // get no negative argument, rounding aside.
        const float g = m * m - b * b * e / (q * q);
        const float o = (std::sqrt(g) + m) / 2.0f;
        const float r = std::sqrt(o);
        const float t = std::sqrt(o - e);
        // The two frequencies multiply to centre^2. Unwarped, centre 1000, bandwidth 1000, f = 1
        // and q = 0.7071 give about 693 and 1443 Hz, each with a Q of about 1.51.
        frequencies[first] = (r - t) / 2.0f;
        frequencies[second] = (r + t) / 2.0f;
        qs[first] = qs[second] = r * q / b;
        // Both peaks lie off the centre; with these gains two unit-peak band-passes in series have
        // a gain of 1 there.
        gains[first] = gains[second] = r * q / centre;
    }
}
