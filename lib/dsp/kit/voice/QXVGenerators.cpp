/*
 * Fills caller-owned buffers with ramps, oscillator blocks, wavetable reads and symmetric windows,
 * keeping no state between calls. Phases are counted in cycles, and an oscillator returns the
 * phase to pass into the next call. Sines and cosine-sum windows come from a phasor rotated in
 * double precision, so the trigonometric functions run once per block rather than per sample. Most
 * windows compute one half and mirror it, and the Kaiser window draws its shape from the Bessel
 * function at the end.
 */
#include "QXVGenerators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float twoPiFloat = 6.2831855f;

// A unit phasor advanced by a fixed rotation.
struct Phasor
{
    double re = 1.0, im = 0.0;
    double stepRe = 1.0, stepIm = 0.0;

    Phasor(double angle, double step) noexcept
        : re(std::cos(angle)), im(std::sin(angle)), stepRe(std::cos(step)), stepIm(std::sin(step))
    {
    }

    void advance() noexcept
    {
        // im still needs the old re, so the new one is held back until im is done.
        const double r = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = r;
    }
};

float fractionalPart(float x) noexcept
{
    const float f = x - std::floor(x);
    // A tiny negative x such as -1e-9 rounds to exactly 1 above and becomes 0 here; NaN and
    // infinite input also give 0.
    return f < 1.0f ? f : 0.0f;
}

// Element i and element n - 1 - i get value(i), for i = 0 .. n / 2.
template <typename Value> void fillSymmetric(float* output, int count, Value value) noexcept
{
    // value is called once per i in rising order, which the Kaiser window relies on. For an even
    // count the last pass rewrites both middle elements: with 4, i = 2 writes element 2 and then 1
    // again. count must be at least 1.
    for (int i = 0; i <= count / 2; ++i)
    {
        const auto v = static_cast<float>(value(i));
        output[i] = v;
        output[count - 1 - i] = v;
    }
}

// The cosine-sum windows: a polynomial in x = -cos(2 pi i / (n - 1)), the
// phasor starting at (-1, 0).
template <typename Polynomial> void cosineSumWindow(float* output, int count, Polynomial polynomial) noexcept
{
    if (count < 1)
        return;
    if (count == 1)
    {
        output[0] = static_cast<float>(polynomial(1.0));
        return;
    }
    // x runs from -1 at the edge to 1 in the middle. A Hann window of 5 steps by a quarter turn: x
    // = -1, 0, 1 gives 0, 0.5, 1, and the rest is mirrored.
    Phasor phasor(pi, 2.0 * pi / static_cast<double>(count - 1));
    for (int i = 0; i <= count / 2; ++i)
    {
        const auto v = static_cast<float>(polynomial(phasor.re));
        output[i] = v;
        output[count - 1 - i] = v;
        phasor.advance();
    }
}

// I0 by its power series (all terms positive, no cancellation).
double besselI0Series(double a) noexcept
{
    // Term k is q^k / (k!)^2, built from its predecessor by the factor q / k^2. For a = 2, q is 1
    // and the terms 1, 1, 0.25, 0.0278 already add up to about 2.278.
    const double q = 0.25 * a * a;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 500; ++k)
    {
        term *= q / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
        if (term < sum * 1.0e-17)
            break;
    }
    return sum;
}

// I0 by its asymptotic expansion e^a / sqrt(2 pi a) x sum of c_k / a^k, with
// c_k / c_(k-1) = (2k - 1)^2 / (8k); for a >= 30 the terms fall far below double
// precision before they start to grow again.
double besselI0Asymptotic(double a) noexcept
{
    const double inverse = 1.0 / a;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 200; ++k)
    {
        const double odd = 2.0 * k - 1.0;
        const double next = term * odd * odd / (8.0 * k) * inverse;
        if (next > term)
            break;
        term = next;
        sum += term;
        if (term < sum * 1.0e-17)
            break;
    }
    // e^a as (e^(a/2))^2, so that the result stays finite up to where I0 itself overflows.
    const double half = std::exp(0.5 * a);
    return half * (half / std::sqrt(2.0 * pi * a) * sum);
}
} // namespace

void rampLinear(float* output, int count, float start, float end) noexcept
{
    if (count < 1)
        return;
    if (count == 1)
    {
        output[0] = (start + end) * 0.5f;
        return;
    }
    const double step = static_cast<double>(end - start) / static_cast<double>(count - 1);
    double value = start;
    for (int i = 0; i < count; ++i)
    {
        output[i] = static_cast<float>(value);
        value += step;
    }
}

void rampExponential(float* output, int count, float start, float end, float curvature) noexcept
{
    if (count < 1)
        return;
    const double c = curvature;
    const double span = static_cast<double>(end - start);
    if (count == 1)
    {
        output[0] =
            curvature < 0.031362936f ? end : static_cast<float>(start + span / (1.0 + std::exp(-0.5 / c)));
        return;
    }
    const double intervals = static_cast<double>(count - 1);
    if (curvature <= 0.0f)
    {
        output[0] = start;
        for (int i = 1; i < count; ++i)
            output[i] = end;
        return;
    }
    // For a very large curvature the curve is practically straight, and 1 - q below would lose its
    // digits to cancellation. With 100 intervals the line takes over above a curvature of about
    // 671089.
    if (1.4901161193847656e-08 * c > 1.0 / intervals)
    {
        const double step = span / intervals;
        double value = start;
        for (int i = 0; i < count; ++i)
        {
            output[i] = static_cast<float>(value);
            value += step;
        }
        return;
    }
    // The curve is asymptote + (start - asymptote) e^(-t / c) for t from 0 to 1, with the
    // asymptote placed so that t = 1 gives end. From 0 to 1 with c = 1 it is about 1.582, and the
    // midpoint is about 0.622.
    const double q = std::exp(-1.0 / c);
    const double asymptote = start + span / (1.0 - q);
    const double ratio = std::exp(-1.0 / (c * intervals));
    double power = 1.0;
    for (int i = 0; i < count; ++i)
    {
        output[i] = static_cast<float>(asymptote + (start - asymptote) * power);
        power *= ratio;
    }
}

void rampGeometric(float* output, int count, float start, float end) noexcept
{
    if (count < 1)
        return;
    // A constant ratio needs nonzero ends of the same sign. The negated test also catches NaN and
    // a product that underflows to 0.
    if (!(start * end > 0.0f))
    {
        for (int i = 0; i < count; ++i)
            output[i] = 0.0f;
        return;
    }
    if (count == 1)
    {
        output[0] = std::copysign(std::sqrt(start * end), start);
        return;
    }
    const double ratio =
        std::pow(static_cast<double>(end) / static_cast<double>(start), 1.0 / static_cast<double>(count - 1));
    double value = start;
    for (int i = 0; i < count; ++i)
    {
        output[i] = static_cast<float>(value);
        value *= ratio;
    }
}

float oscSine(float* output, int count, float cycles, float phase, bool centred) noexcept
{
    // phase then names the middle of the block, so the start moves back by half the cycles.
    if (centred)
        phase -= 0.5f * cycles;
    if (count == 1)
        output[0] = std::sin(twoPiFloat * phase);
    else if (count > 1)
    {
        // The cycles spread over count - 1 intervals, so the last sample already sits at phase +
        // cycles, the value returned. A following block started from it begins by repeating that
        // phase.
        Phasor phasor(2.0 * pi * phase, 2.0 * pi * cycles / static_cast<double>(count - 1));
        for (int i = 0; i < count; ++i)
        {
            output[i] = static_cast<float>(phasor.im);
            phasor.advance();
        }
    }
    return fractionalPart(phase + cycles);
}

float oscComplexExp(float* output, int count, float cycles, float phase, bool centred) noexcept
{
    if (centred)
        phase -= 0.5f * cycles;
    if (count == 1)
    {
        output[0] = static_cast<float>(std::cos(2.0 * pi * phase));
        output[1] = static_cast<float>(std::sin(2.0 * pi * phase));
    }
    else if (count > 1)
    {
        Phasor phasor(2.0 * pi * phase, 2.0 * pi * cycles / static_cast<double>(count - 1));
        for (int i = 0; i < count; ++i)
        {
            // Cosine and sine are interleaved, so output must hold 2 x count floats.
            output[2 * i] = static_cast<float>(phasor.re);
            output[2 * i + 1] = static_cast<float>(phasor.im);
            phasor.advance();
        }
    }
    return fractionalPart(phase + cycles);
}

float oscChirpLinear(float* output, int count, float startFrequency, float endFrequency, float phase) noexcept
{
    if (count == 1)
        output[0] = std::sin(twoPiFloat * phase);
    else if (count > 1)
    {
        const double m = static_cast<double>(count - 1);
        const double sweep = static_cast<double>(endFrequency) - static_cast<double>(startFrequency);
        // value turns by increment, which itself turns by a constant step, so the phase grows
        // quadratically. The extra pi sweep / m^2 in the first increment makes the block advance
        // by the mean of both frequencies: 0 to 4 covers 2 cycles.
        Phasor value(2.0 * pi * phase, 0.0);
        Phasor increment(2.0 * pi * startFrequency / m + pi * sweep / (m * m), 2.0 * pi * sweep / (m * m));
        for (int i = 0; i < count; ++i)
        {
            output[i] = static_cast<float>(value.im);
            // value x increment, then the increment turns by its own step.
            const double r = value.re * increment.re - value.im * increment.im;
            value.im = value.re * increment.im + value.im * increment.re;
            value.re = r;
            increment.advance();
        }
    }
    return fractionalPart((startFrequency + endFrequency) * 0.5f + phase);
}

float oscChirpExponential(float* output, int count, float startFrequency, float endFrequency,
                          float phase) noexcept
{
    const double p0 = static_cast<double>(phase) - std::floor(static_cast<double>(phase));
    if (count <= 0)
        return static_cast<float>(p0);
    constexpr double floor = 1.1754944e-38;
    // The lower bound keeps the logarithm finite for zero, negative or NaN frequencies.
    const double f0 = startFrequency > floor ? static_cast<double>(startFrequency) : floor;
    const double f1 = endFrequency > floor ? static_cast<double>(endFrequency) : floor;
    const double m = count >= 3 ? static_cast<double>(count - 1) : 1.0;
    const double lambda = std::log(f1 / f0) / m;
    const double ratio = std::exp(lambda);
    // The phase covered in the first interval, with frequency growing by ratio across it. Near
    // lambda = 0 the factor (ratio - 1) / lambda tends to 1, so it is dropped to avoid 0 / 0. From
    // 1 to 4, two or more samples cover 3 / ln 4, about 2.164 cycles.
    const double scale = std::abs(lambda) <= 1.0e-7 ? f0 / m : (f0 / m) * (ratio - 1.0) / lambda;
    double p = p0;
    double increment = scale;
    double last = p0;
    for (int i = 0; i < count; ++i)
    {
        // The return value is the phase of the last sample written, without the step after it.
        last = p;
        const auto radians = static_cast<float>(p * (2.0 * pi));
        output[i] = std::sin(radians);
        const double next = p + increment;
        p = next - std::trunc(next);
        increment *= ratio;
    }
    return static_cast<float>(last);
}

float oscTriangleSkewed(float* output, int count, float cycles, float skew, float phase,
                        bool centred) noexcept
{
    if (centred)
        phase -= 0.5f * cycles;
    // Keeps both b and b - 1 nonzero, since each is a divisor.
    const float b = skew < 1.1920929e-07f ? 1.1920929e-07f : (skew > 0.9999999f ? 0.9999999f : skew);
    const double start = static_cast<double>(phase) - std::floor(static_cast<double>(phase));
    double p = 2.0 * start;
    const double step = count < 2 ? 0.0 : 2.0 * static_cast<double>(cycles) / static_cast<double>(count - 1);
    for (int i = 0; i < count; ++i)
    {
        if (p > 1.0)
            p -= 2.0;
        const auto q = static_cast<float>(p);
        // The wave rises from -1 at -b to 1 at b, then falls back, crossing 0 at q = 1. With b =
        // 0.25, q = 0.625 gives -0.375 / -0.75 = 0.5.
        if (std::abs(q) <= b)
            output[i] = q / b;
        else if (q >= 0.0f)
            output[i] = (q - 1.0f) / (b - 1.0f);
        else
            output[i] = (q + 1.0f) / (b - 1.0f);
        p += step;
    }
    const double end = start + static_cast<double>(cycles);
    return fractionalPart(static_cast<float>(end - std::floor(end)));
}

float wavetableReadLinear(float* output, int count, const float* table, int sizeExponent, float start,
                          float increment) noexcept
{
    if (sizeExponent < 0 || sizeExponent > 31)
        return start;
    const int k = sizeExponent;
    // Positions are 32-bit fixed point with the whole table spanning 2^32, so unsigned overflow
    // does the wrap-around. The top k bits are the index and the rest the fraction: with k = 8,
    // 3.25 becomes 3.25 x 2^24, index 3 and fraction 0.25.
    const double scale = std::ldexp(1.0, 32 - k);
    constexpr double wrap = 4294967296.0;
    const auto toFixed = [scale](float value) -> std::uint32_t
    {
        const double t = std::trunc(static_cast<double>(value) * scale + 0.5);
        if (!std::isfinite(t))
            return 0u;
        const double m = t - std::floor(t / wrap) * wrap;
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m) & 0xFFFFFFFFull);
    };
    std::uint32_t position = toFixed(start);
    const std::uint32_t step = toFixed(increment);
    for (int i = 0; i < count; ++i)
    {
        // Widened to 64 bits for k = 0, where shifting a 32-bit value by 32 would be undefined.
        const auto index = static_cast<std::uint32_t>(static_cast<std::uint64_t>(position) >> (32 - k));
        const std::uint32_t bits =
            k < 9 ? (position >> (9 - k)) & 0x7FFFFFu : (position << (k - 9)) & 0x7FFFFFu;
        const std::uint32_t word = 0x3F800000u | bits;
        float fraction;
        std::memcpy(&fraction, &word, sizeof fraction);
        fraction -= 1.0f;
        // index + 1 can reach 2^k, so table must hold 2^k + 1 elements; the wrap is seamless if
        // the last equals the first.
        output[i] = table[index] + (table[index + 1] - table[index]) * fraction;
        position += step;
    }
    // position is already one step past the last sample, so the next block continues without
    // repeating it.
    return static_cast<float>(static_cast<double>(position) * std::ldexp(1.0, k) * 2.3283064365386963e-10);
}

void windowSinc(float* output, int count, double zeroCrossings) noexcept
{
    if (count < 1)
        return;
    const double first = -pi * zeroCrossings;
    const double step = count > 1 ? 2.0 * pi * zeroCrossings / static_cast<double>(count - 1) : 0.0;
    // The centre stays out of the loop because t would be 0 there; an odd count gets the limit 1
    // below.
    for (int i = 0; i < count / 2; ++i)
    {
        const double t = first + static_cast<double>(i) * step;
        const auto v = static_cast<float>(std::sin(t) / t);
        output[i] = v;
        output[count - 1 - i] = v;
    }
    if (count % 2 == 1)
        output[count / 2] = 1.0f;
}

void windowBartlett(float* output, int count) noexcept
{
    if (count < 1)
        return;
    const double step = count > 1 ? 2.0 / static_cast<double>(count - 1) : 0.0;
    double value = 0.0;
    for (int i = 0; i < count / 2; ++i)
    {
        output[i] = static_cast<float>(value);
        output[count - 1 - i] = static_cast<float>(value);
        value += step;
    }
    if (count % 2 == 1)
        output[count / 2] = 1.0f;
}

void windowGeneralizedHamming(float* output, int count, double a0, double a1) noexcept
{
    cosineSumWindow(output, count, [a0, a1](double x) { return a1 * x + a0; });
}

void windowCosine4(float* output, int count, double a0, double a1, double a2, double a3) noexcept
{
    // With x = -cos(theta) this is a0 - a1 cos(theta) + a2 cos(2 theta) - a3 cos(3 theta), using
    // cos(2 theta) = 2x^2 - 1 and cos(3 theta) = 3x - 4x^3.
    cosineSumWindow(output, count,
                    [a0, a1, a2, a3](double x)
                    { return ((4.0 * a3 * x + 2.0 * a2) * x + (a1 - 3.0 * a3)) * x + (a0 - a2); });
}

void windowHann(float* output, int count) noexcept
{
    cosineSumWindow(output, count, [](double x) { return 0.5 * x + 0.5; });
}

void windowHamming(float* output, int count) noexcept
{
    cosineSumWindow(output, count, [](double x) { return 0.46164 * x + 0.53836; });
}

void windowBlackman(float* output, int count) noexcept
{
    cosineSumWindow(output, count, [](double x) { return (0.16 * x + 0.5) * x + 0.34; });
}

void windowBlackmanHarris3(float* output, int count) noexcept
{
    cosineSumWindow(output, count, [](double x) { return (0.15844 * x + 0.49755) * x + 0.34401; });
}

void windowBlackmanHarris4(float* output, int count) noexcept
{
    cosineSumWindow(output, count,
                    [](double x) { return ((0.04672 * x + 0.28256) * x + 0.45325) * x + 0.21747; });
}

void windowFlatTop(float* output, int count) noexcept
{
    // The middle reaches 1 and the edges 0.001, but the curve dips below 0 between them: x = 0
    // gives -0.0555.
    cosineSumWindow(output, count,
                    [](double x)
                    { return (((0.0555 * x + 0.3344) * x + 0.5005) * x + 0.1651) * x - 0.0555; });
}

void windowGaussian(float* output, int count, double sigma) noexcept
{
    if (count < 1)
        return;
    // The weight at d samples from the centre is exp(-2 d^2 / width^2). With 5 samples and sigma
    // 0.4, width is 2 and the weights outwards are 1, 0.6065 and 0.1353.
    const double width = static_cast<double>(count) * sigma;
    const double inverseSquare = 1.0 / (width * width);
    const double growth = std::exp(-4.0 * inverseSquare);
    // From the centre outwards: g(d + 1) = g(d) r(d), r(d + 1) = r(d) growth.
    double value;
    double ratio;
    int right;
    if (count % 2 == 1)
    {
        right = count / 2;
        value = 1.0;
        ratio = std::exp(-2.0 * inverseSquare);
    }
    else
    {
        right = count / 2;
        // An even count has no middle sample; the nearest two lie at d = 0.5.
        value = std::exp(-0.5 * inverseSquare);
        ratio = growth;
    }
    for (int i = right; i < count; ++i)
    {
        output[i] = static_cast<float>(value);
        output[count - 1 - i] = static_cast<float>(value);
        value *= ratio;
        ratio *= growth;
    }
}

void windowKaiser(float* output, int count, double beta) noexcept
{
    if (count < 1)
        return;
    if (count == 1)
    {
        output[0] = 1.0f;
        return;
    }
    const double norm = besselI0(beta);
    const double step = 2.0 / static_cast<double>(count - 1);
    double t = 0.0;
    fillSymmetric(output, count,
                  [&t, step, beta, norm](int)
                  {
                      // (2 - t) t equals 1 - (1 - t)^2, with t going from 0 at the edge to 1 in
                      // the middle. The max guards against rounding just below 0, where sqrt would
                      // give NaN.
                      const double v = besselI0(beta * std::sqrt(std::max(0.0, (2.0 - t) * t))) / norm;
                      t += step;
                      return v;
                  });
}

double besselI0(double x) noexcept
{
    const double a = std::abs(x);
    if (std::isnan(a))
        return a;
    if (a < 30.0)
        return besselI0Series(a);
    return besselI0Asymptotic(a);
}
