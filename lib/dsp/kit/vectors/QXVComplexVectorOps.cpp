/*
 * Works on arrays of complex numbers stored as alternating real and imaginary floats, where count
 * is the number of pairs, so an array spans 2 * count floats. Element-wise routines make one pass
 * and mostly write back into their first argument, while the reductions add short single-precision
 * blocks into double totals. Energy, norm, mean power, RMS and normalization share one summing
 * helper. A count of zero or less touches no element, and no state is kept.
 */
#include "QXVComplexVectorOps.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// Floor below which single-precision squares and norms are not divided by directly; the
// reciprocal, normalization and set-magnitude routines each handle that case in their own way.
constexpr float smallestNormal = 1.1754944e-38f;

// Squares of the 2 x count floats: the first (2 count mod 8) summed in single
// precision, then each block of eight summed in single precision into a double total.
double energyOf(const float* array, int count) noexcept
{
    if (count <= 0)
        return 0.0;
    const int n = 2 * count;
    // Taking the remainder first lets the main loop run in whole blocks. With count = 5 there are
    // 10 floats: 2 in the head, then one block of 8.
    const int head = n % 8;
    float first = 0.0f;
    for (int i = 0; i < head; ++i)
        first += array[i] * array[i];
    // The double total keeps small blocks from being rounded away against a large running sum.
    double total = first;
    for (int i = head; i < n; i += 8)
    {
        float block = 0.0f;
        for (int k = 0; k < 8; ++k)
            block += array[i + k] * array[i + k];
        total += block;
    }
    return total;
}
} // namespace

void complexVectorConjugate(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // Flips the sign bit of the imaginary part as an integer, so zeros and NaNs change sign
        // too. Copying through memcpy avoids reading a float through an integer pointer, which the
        // language does not allow.
        std::uint32_t w;
        std::memcpy(&w, &array[2 * i + 1], sizeof w);
        w ^= 0x80000000u;
        std::memcpy(&array[2 * i + 1], &w, sizeof w);
    }
}

void complexVectorFill(float* array, ComplexFloat value, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        array[2 * i] = value.real;
        array[2 * i + 1] = value.imag;
    }
}

void complexVectorCopy(float* destination, const float* source, int count) noexcept
{
    // The guard matters because a negative count would become a huge size_t. Source and
    // destination must not overlap, as memcpy requires.
    if (count > 0)
        std::memcpy(destination, source, 2 * static_cast<size_t>(count) * sizeof(float));
}

void complexVectorSwap(float* first, float* second, int count) noexcept
{
    for (int i = 0; i < 2 * count; ++i)
        std::swap(first[i], second[i]);
}

void complexVectorAddScalar(float* array, ComplexFloat value, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        array[2 * i] += value.real;
        array[2 * i + 1] += value.imag;
    }
}

void complexVectorSubtractScalar(float* array, ComplexFloat value, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        array[2 * i] -= value.real;
        array[2 * i + 1] -= value.imag;
    }
}

void complexVectorAdd(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < 2 * count; ++i)
        first[i] += second[i];
}

void complexVectorSubtract(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < 2 * count; ++i)
        first[i] -= second[i];
}

void complexVectorScale(float* array, ComplexFloat factor, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // Both parts are saved first, because the new imaginary part still needs the old real
        // part.
        const float a = array[2 * i], b = array[2 * i + 1];
        array[2 * i] = a * factor.real - b * factor.imag;
        array[2 * i + 1] = b * factor.real + a * factor.imag;
    }
}

void complexVectorMultiply(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // All four values are read before writing, so an array may be multiplied by itself. (1 +
        // 2i)(3 + 4i) gives 3 - 8 = -5 and 6 + 4 = 10.
        const float a = first[2 * i], b = first[2 * i + 1];
        const float c = second[2 * i], d = second[2 * i + 1];
        first[2 * i] = a * c - b * d;
        first[2 * i + 1] = b * c + a * d;
    }
}

void complexVectorMultiplyAdd(float* first, const float* second, ComplexFloat factor, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float a = second[2 * i], b = second[2 * i + 1];
        // Adds second * factor to first; second is only read.
        first[2 * i] += a * factor.real - b * factor.imag;
        first[2 * i + 1] += b * factor.real + a * factor.imag;
    }
}

void complexVectorReciprocal(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float a = array[2 * i], b = array[2 * i + 1];
        const float m = a * a + b * b;
        // The reciprocal is the conjugate over the squared magnitude. Single precision is used
        // only while that square is a normal float.
        if (m >= smallestNormal)
        {
            const float inverse = 1.0f / m;
            array[2 * i] = a * inverse;
            array[2 * i + 1] = -b * inverse;
            continue;
        }
        // Squares too small for float are redone in double. For 1e-30 + 0i the float square
        // underflows to 0, but the double one is 1e-60, so the result is 1e30. A zero pair gets an
        // infinite scale, and 0 times infinity makes both parts NaN.
        const double md = static_cast<double>(a) * a + static_cast<double>(b) * b;
        const double scale = md > 8.636169584606055e-78 ? 1.0 / md : std::numeric_limits<double>::infinity();
        array[2 * i] = static_cast<float>(a * scale);
        array[2 * i + 1] = static_cast<float>(-b * scale);
    }
}

float complexVectorNormalize(float* array, int count) noexcept
{
    const auto norm = static_cast<float>(std::sqrt(energyOf(array, count)));
    // Written as a negated comparison so that a NaN norm is caught as well. Empty, zero or
    // vanishingly small input leaves the array unchanged and returns 1.
    if (!(norm >= smallestNormal))
        return 1.0f;
    const float inverse = 1.0f / norm;
    for (int i = 0; i < 2 * count; ++i)
        array[i] *= inverse;
    // The result is the factor that was applied, not the norm: for the single pair (3, 4) the norm
    // is 5, the array becomes (0.6, 0.8) and 0.2 is returned.
    return inverse;
}

void complexVectorReplaceSmall(float* array, float threshold, float value, int count) noexcept
{
    // In double, so that tiny pairs do not underflow into the zero ones.
    const double limit = static_cast<double>(threshold) * threshold;
    for (int i = 0; i < count; ++i)
    {
        const double a = array[2 * i], b = array[2 * i + 1];
        // Compares squared magnitudes, which spares a square root. The test is inclusive, so a
        // threshold of 0 still replaces exact zeros; pairs containing NaN fail it and stay as they
        // are.
        if (a * a + b * b <= limit)
        {
            array[2 * i] = value;
            array[2 * i + 1] = 0.0f;
        }
    }
}

void complexVectorSetMagnitude(float* array, const float* magnitudes, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float a = array[2 * i], b = array[2 * i + 1];
        const float power = a * a + b * b;
        // Rescales to the requested magnitude and keeps the phase: (3, 4) with magnitude 10 gets
        // scale 2 and becomes (6, 8). The floor under the root prevents division by zero, so a
        // zero pair, which has no phase, stays zero for a finite magnitude.
        const float scale = magnitudes[i] / std::sqrt(power > smallestNormal ? power : smallestNormal);
        array[2 * i] = a * scale;
        array[2 * i + 1] = b * scale;
    }
}

void complexVectorMagnitude(float* destination, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float a = source[2 * i], b = source[2 * i + 1];
        // Destination may be the source array itself: element i is written only after pair i is
        // read, and later pairs lie beyond it.
        destination[i] = std::sqrt(a * a + b * b);
    }
}

void complexVectorPower(float* destination, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float a = source[2 * i], b = source[2 * i + 1];
        destination[i] = a * a + b * b;
    }
}

void complexVectorPhase(float* destination, const float* source, int count) noexcept
{
    // Angles are in radians from -pi to pi, with the imaginary part as the first argument.
    for (int i = 0; i < count; ++i)
        destination[i] = std::atan2(source[2 * i + 1], source[2 * i]);
}

void complexVectorRealPart(float* destination, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[2 * i];
}

void complexVectorImagPart(float* destination, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[2 * i + 1];
}

void complexVectorInterleave(float* destination, const float* real, const float* imag, int count) noexcept
{
    // One null input stands for zeros in that part; with both null the destination is left
    // untouched.
    if (real == nullptr && imag == nullptr)
        return;
    // Runs backwards so that real or imag may be the destination array itself: writing slots 2i
    // and 2i + 1 never disturbs an input below i. Both values are read before either is stored.
    for (int i = count - 1; i >= 0; --i)
    {
        const float re = real != nullptr ? real[i] : 0.0f;
        const float im = imag != nullptr ? imag[i] : 0.0f;
        destination[2 * i + 1] = im;
        destination[2 * i] = re;
    }
}

void complexVectorFromPolar(float* destination, const float* magnitudes, const float* phases,
                            int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // Runs forwards, so the destination must not share storage with the inputs: the first pair
        // written would already cover element 1.
        const float m = magnitudes[i], p = phases[i];
        destination[2 * i] = m * std::cos(p);
        destination[2 * i + 1] = m * std::sin(p);
    }
}

ComplexFloat complexVectorSum(const float* array, int count) noexcept
{
    if (count <= 0)
        return {};
    // Blocks here are eight pairs, not eight floats: with count = 11, three pairs form the head
    // and one block starts at pair 3.
    const int head = count % 8;
    float re = 0.0f, im = 0.0f;
    for (int i = 0; i < head; ++i)
    {
        re += array[2 * i];
        im += array[2 * i + 1];
    }
    double totalRe = re, totalIm = im;
    for (int i = head; i < count; i += 8)
    {
        float blockRe = 0.0f, blockIm = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            blockRe += array[2 * (i + k)];
            blockIm += array[2 * (i + k) + 1];
        }
        totalRe += blockRe;
        totalIm += blockIm;
    }
    return {static_cast<float>(totalRe), static_cast<float>(totalIm)};
}

ComplexFloat complexVectorDot(const float* first, const float* second, int count) noexcept
{
    if (count <= 0)
        return {};
    // Neither factor is conjugated, so this is the plain sum of products: the pair (0, 1) dotted
    // with itself gives -1, not 1.
    const auto productRe = [&](int i)
    { return first[2 * i] * second[2 * i] - first[2 * i + 1] * second[2 * i + 1]; };
    const auto productIm = [&](int i)
    { return first[2 * i + 1] * second[2 * i] + first[2 * i] * second[2 * i + 1]; };
    // Same scheme as the sum, but in blocks of four pairs.
    const int head = count % 4;
    float re = 0.0f, im = 0.0f;
    for (int i = 0; i < head; ++i)
    {
        re += productRe(i);
        im += productIm(i);
    }
    double totalRe = re, totalIm = im;
    for (int i = head; i < count; i += 4)
    {
        float blockRe = 0.0f, blockIm = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            blockRe += productRe(i + k);
            blockIm += productIm(i + k);
        }
        totalRe += blockRe;
        totalIm += blockIm;
    }
    return {static_cast<float>(totalRe), static_cast<float>(totalIm)};
}

float complexVectorEnergy(const float* array, int count) noexcept
{
    return static_cast<float>(energyOf(array, count));
}

float complexVectorNorm(const float* array, int count) noexcept
{
    // The root is taken in double and rounded to float once.
    return static_cast<float>(std::sqrt(energyOf(array, count)));
}

float complexVectorMeanPower(const float* array, int count) noexcept
{
    if (count <= 0)
        return std::numeric_limits<float>::quiet_NaN(); // 0 / 0
    // Divides by the number of pairs, not floats: (3, 4) and (0, 0) give 25 / 2 = 12.5.
    return static_cast<float>(energyOf(array, count) / count);
}

float complexVectorRms(const float* array, int count) noexcept
{
    // The NaN for an empty array passes through the square root, so callers see it here as well.
    return std::sqrt(complexVectorMeanPower(array, count));
}
