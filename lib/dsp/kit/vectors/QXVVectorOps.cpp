/*
 * Runs element-wise arithmetic, conversions and interpolation over caller-owned arrays, and fills
 * arrays with pseudo-random noise. A signed loop bound makes empty input harmless, while code that
 * hands the count to a library call tests it first. Noise comes from two separate generator words,
 * one for uniform and one for Gaussian values, each advanced under its own lock. The exponential
 * and Cauchy sources draw a uniform block and reshape it after that lock is released.
 */
#include "QXVVectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace
{
std::uint32_t bitsOf(float x) noexcept
{
    std::uint32_t w;
    std::memcpy(&w, &x, sizeof w);
    return w;
}

float floatOf(std::uint32_t w) noexcept
{
    float x;
    std::memcpy(&x, &w, sizeof x);
    return x;
}

// Products wrap modulo 2^32. The multiplier is odd, so an odd state stays odd and never reaches 0;
// a state of 0 would stay 0 and give -1 for every uniform sample.
constexpr std::uint32_t multiplier = 663608941u;
constexpr std::uint32_t signBit = 0x80000000u;

// The two generator words, each behind its own lock.
std::uint32_t uniformState = 1u;
std::uint32_t gaussianState = 1u;
thread_local std::uint64_t locksTaken = 0;

std::mutex& uniformLock()
{
    static std::mutex lock;
    return lock;
}

std::mutex& gaussianLock()
{
    static std::mutex lock;
    return lock;
}

// The caller must keep the returned guard in a named variable: a discarded one would unlock at the
// end of the statement.
std::unique_lock<std::mutex> take(std::mutex& lock)
{
    ++locksTaken;
    return std::unique_lock<std::mutex>(lock);
}

// The generator's value after one step: (state >> 9) | 0x40000000 read as a
// float in [2, 4), less 3.
float uniformStep(std::uint32_t& state) noexcept
{
    state *= multiplier;
    // The top 23 bits become the mantissa, so samples lie on a grid of 2^-22. From state 1 the
    // word becomes 663608941, the shift gives 1296111, and the result is 2 + 1296111 / 4194304 -
    // 3, about -0.690983.
    return floatOf((state >> 9) | 0x40000000u) - 3.0f;
}

// Compares half-open byte ranges, so arrays that merely touch do not overlap. count must be
// positive, as a negative one would turn into a huge length.
bool overlaps(const void* a, const void* b, int count, size_t size) noexcept
{
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    const size_t bytes = static_cast<size_t>(count) * size;
    return p < q + bytes && q < p + bytes;
}
} // namespace

void vectorFill(float* array, float value, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = value;
}

void vectorScale(float* array, float factor, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] *= factor;
}

void vectorAddScalar(float* array, float value, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] += value;
}

void vectorSubtractScalar(float* array, float value, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] -= value;
}

void vectorAbs(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = floatOf(bitsOf(array[i]) & ~signBit);
}

void vectorSign(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = (bitsOf(array[i]) & signBit) != 0 ? -1.0f : 1.0f;
}

void vectorReciprocal(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = 1.0f / array[i];
}

void vectorSqrt(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = std::sqrt(array[i]);
}

void vectorSin(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = std::sin(array[i]);
}

void vectorCos(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = std::cos(array[i]);
}

void vectorExp(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        array[i] = std::exp(array[i]);
}

void vectorReverse(float* array, int count) noexcept
{
    if (count >= 2)
        std::reverse(array, array + count);
}

void vectorReplaceSmall(float* array, float threshold, float replacement, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float x = array[i];
        if (std::abs(x) <= threshold)
            array[i] = x >= 0.0f ? replacement : -replacement;
    }
}

void vectorClamp(float* array, int count, float upper, float lower) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        float y = array[i] < upper ? array[i] : upper; // NaN takes upper
        y = lower > y ? lower : y;
        array[i] = y;
    }
}

void vectorMultiply(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        first[i] *= second[i];
}

void vectorAdd(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        first[i] += second[i];
}

void vectorSubtract(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        first[i] -= second[i];
}

void vectorMultiplyAdd(float* first, const float* second, float factor, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        first[i] += second[i] * factor;
}

void vectorMax(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        first[i] = first[i] > second[i] ? first[i] : second[i];
}

void vectorMin(float* first, const float* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        first[i] = first[i] < second[i] ? first[i] : second[i];
}

void vectorCopy(float* destination, const float* source, int count) noexcept
{
    if (count > 0)
        std::memcpy(destination, source, static_cast<size_t>(count) * sizeof(float));
}

void vectorSwap(float* first, float* second, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        std::swap(first[i], second[i]);
}

void vectorToDouble(double* destination, const float* source, int count) noexcept
{
    // With both pointers at the same address, double i covers floats 2i and 2i + 1. Counting down,
    // those have been read by then; counting up, writing double 0 would destroy float 1.
    if (count > 0 && overlaps(destination, source, count, sizeof(double)))
    {
        // Widening in place runs from the end, so no source is overwritten before it is read.
        for (int i = count - 1; i >= 0; --i)
            destination[i] = source[i];
        return;
    }
    for (int i = 0; i < count; ++i)
        destination[i] = source[i];
}

void vectorFromDouble(float* destination, const double* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]);
}

void vectorToInt(std::int32_t* destination, const float* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float x = source[i];
        std::int32_t v;
        // 2147483520 is the largest float below 2^31. Out-of-range values and NaN must be sorted
        // out before the cast, which is undefined for them.
        if (x > 2147483520.0f)
            v = std::numeric_limits<std::int32_t>::max();
        else if (x < -2147483648.0f || std::isnan(x))
            v = std::numeric_limits<std::int32_t>::min();
        else
        {
            // Double keeps the added half exact: in float, 0.49999997 + 0.5 would round to 1 and
            // give 1 instead of 0. Here 2.5 becomes 3 and -2.5 becomes -3.
            const double d = x;
            v = static_cast<std::int32_t>(d >= 0.0 ? std::trunc(d + 0.5) : std::trunc(d - 0.5));
        }
        destination[i] = v;
    }
}

void vectorFromInt(float* destination, const std::int32_t* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = static_cast<float>(source[i]);
}

void vectorGatherStrided(float* destination, const float* source, int count, int stride, int start) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[start + static_cast<std::int64_t>(i) * stride];
}

void vectorScatterStrided(float* destination, const float* source, int count, int stride, int start) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[start + static_cast<std::int64_t>(i) * stride] = source[i];
}

float vectorRescaleRange(float* array, int count, float a, float b, float c, float d) noexcept
{
    const float middle = (a + b) * 0.5f;
    const float span = c - d;
    // The second half of the test catches a NaN span. With c and d practically equal there is no
    // usable slope, so the division is skipped and ordinary values collapse onto middle.
    if (std::abs(span) < 1.1754944e-38f || !(std::abs(span) >= 1.1754944e-38f))
    {
        for (int i = 0; i < count; ++i)
            array[i] = array[i] * span + middle;
        return middle;
    }
    const float s = (a - b) / span;
    const float centre = (c + d) * 0.5f;
    // With a = 0, b = 1, c = 10 and d = 20 the slope is 0.1, centre is 15 and middle 0.5, so 10
    // maps to 0 and 20 to 1; the returned offset is -1.
    for (int i = 0; i < count; ++i)
        array[i] = middle + s * (array[i] - centre);
    return middle - s * centre;
}

void vectorCrossfadeLinear(float* first, const float* second, int count) noexcept
{
    if (count == 1)
    {
        first[0] = (first[0] + second[0]) * 0.5f;
        return;
    }
    const double step = count > 1 ? 1.0 / (count - 1) : 0.0;
    double t = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto w = static_cast<float>(t);
        first[i] = first[i] + (second[i] - first[i]) * w;
        t += step;
    }
}

void vectorLerp(float* first, const float* second, const float* weight, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        first[i] = first[i] + (second[i] - first[i]) * weight[i];
}

void vectorCrossfadeEqualPower(float* first, const float* second, int count) noexcept
{
    if (count == 1)
    {
        first[0] = (first[0] + second[0]) * 0.70710677f;
        return;
    }
    if (count < 1)
        return;
    // The angle advances by rotating (c, s) with the angle-sum formulas, so cos and sin are
    // evaluated just once per block.
    const double step = 1.5707963267948966 / (count - 1);
    const double cosStep = std::cos(step), sinStep = std::sin(step);
    double c = 1.0, s = 0.0;
    for (int i = 0; i < count; ++i)
    {
        first[i] = static_cast<float>(c) * first[i] + static_cast<float>(s) * second[i];
        const double nextC = c * cosStep - s * sinStep;
        s = s * cosStep + c * sinStep;
        c = nextC;
    }
}

void vectorCumulativeSum(float* array, int count) noexcept
{
    // The total stays in double, so rounding an output to float does not feed back into later
    // sums.
    double total = 0.0;
    for (int i = 0; i < count; ++i)
    {
        total += array[i];
        array[i] = static_cast<float>(total);
    }
}

void vectorDerivative(float* array, int count) noexcept
{
    if (count <= 0)
        return;
    if (count == 1)
    {
        array[0] = 0.0f;
        return;
    }
    if (count == 2)
    {
        const float d = array[1] - array[0];
        array[0] = array[1] = d;
        return;
    }
    const int n = count;
    // With spacing h = 1 / (n - 1), e is 1 / (2h) and g is 1 / (12h), the factors of the
    // three-point and five-point differences. For 0, 1, 4, 9, 16 they are 2 and 1/3, and the
    // middle element becomes 8/3 x (9 - 1) - 1/3 x (16 - 0) = 16, the exact slope.
    const float e = static_cast<float>(n - 1) * 0.5f;
    const float g = e / 6.0f;
    // The originals of the two elements before the present one (already overwritten).
    float older = 0.0f, old = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Saved before the overwrite; elements after i are still original. The neighbours of both
        // ends use the three-point form because the five-point one would reach outside the array.
        const float present = array[i];
        float out;
        if (i == 0)
            out = (-3.0f * present + 4.0f * array[1] - array[2]) * e;
        else if (i == n - 1)
            out = e * (3.0f * present - 4.0f * old + older);
        else if (i == 1 || i == n - 2)
            out = (array[i + 1] - old) * e;
        else
            out = 8.0f * g * (array[i + 1] - old) - g * (array[i + 2] - older);
        older = old;
        old = present;
        array[i] = out;
    }
}

void vectorIntegral(float* array, int count, bool higherOrder, float before, float after) noexcept
{
    if (count <= 0)
        return;
    if (count == 1)
    {
        array[0] = 0.0f;
        return;
    }
    const float h = 1.0f / static_cast<float>(count - 1);
    double total = 0.0;
    float previous = array[0];     // x[i - 1]
    float beforePrevious = before; // x[i - 2]
    array[0] = 0.0f;
    for (int i = 1; i < count; ++i)
    {
        const float x = array[i];
        float increment;
        if (higherOrder)
        {
            // before stands in for x[-1] in the first interval and after for x[count] in the last.
            // The weights 13, 13, -1 and -1 over 24 sum to 1, so a constant input integrates to a
            // straight line if both outer values equal it.
            const float next = i + 1 < count ? array[i + 1] : after;
            increment = (previous + x) * (13.0f * h / 24.0f) - (beforePrevious + next) * (h / 24.0f);
        }
        else
        {
            increment = (previous + x) * (0.5f * h);
        }
        total += increment;
        array[i] = static_cast<float>(total);
        beforePrevious = previous;
        previous = x;
    }
}

void vectorFastLog(float* array, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t w = bitsOf(array[i]);
        // Splits the value into 2^e x (1 + c) and returns e ln 2 + c p, where p approximates ln(1
        // + c) / c. The sign bit is masked off, so -x gives the same as x. For 2.0, e is 1 and c
        // is 0, giving 0.6931472.
        const auto e = static_cast<float>(static_cast<int>((w >> 23) & 0xFFu) - 127);
        const float c = static_cast<float>(w & 0x7FFFFFu) * 1.1920929e-07f;
        const float p =
            0.99997485f +
            c * (-0.49936563f +
                 c * (0.32761523f +
                      c * (-0.22414733f + c * (0.13215718f + c * (-0.053340998f + c * 0.010253873f)))));
        array[i] = e * 0.6931472f + c * p;
    }
}

//==============================================================================
void noiseUniform(float* array, int count) noexcept
{
    // Held for the whole block, so concurrent callers receive disjoint runs of the sequence.
    const auto guard = take(uniformLock());
    noiseUniformFromState(array, count, uniformState);
}

void noiseUniformFromState(float* array, int count, std::uint32_t& state) noexcept
{
    // A local copy advances and is stored back once. Two calls of 64 samples give the same values
    // as one of 128.
    std::uint32_t word = state;
    for (int i = 0; i < count; ++i)
        array[i] = uniformStep(word);
    state = word;
}

void noiseGaussian(float* array, int count, int terms) noexcept
{
    const int m = std::clamp(terms, 1, 255);
    // A 23-bit draw, centred on 2^22 and scaled by 2^-22, spans [-1, 1) with variance about 1/3,
    // so a sum of m needs the factor sqrt(3 / m). With 12 terms that is 0.5, and results stay
    // within -6 to 6.
    const float scale = std::sqrt(3.0f / static_cast<float>(m)) * 2.3841858e-07f;
    const std::int32_t centre = m * (1 << 22);
    const auto guard = take(gaussianLock());
    std::uint32_t state = gaussianState;
    for (int i = 0; i < count; ++i)
    {
        // Reaches at most 255 x 8388607 = 2139094785, which still fits a signed 32-bit integer.
        std::int32_t sum = 0;
        for (int k = 0; k < m; ++k)
        {
            state *= multiplier;
            sum += static_cast<std::int32_t>(state >> 9);
        }
        array[i] = static_cast<float>(sum - centre) * scale;
    }
    gaussianState = state;
}

void noiseExponential(float* array, int count) noexcept
{
    noiseUniform(array, count);
    // Maps [-1, 1) to [0, 1). The result can be 0, where vectorFastLog still gives a finite value.
    for (int i = 0; i < count; ++i)
        array[i] = array[i] * 0.5f + 0.5f;
    vectorFastLog(array, count);
    for (int i = 0; i < count; ++i)
        array[i] = -array[i];
}

void noiseCauchy(float* array, int count) noexcept
{
    noiseUniform(array, count);
    for (int i = 0; i < count; ++i)
    {
        const float x = array[i];
        // Evaluates tan(pi x / 2), the inverse Cauchy distribution, by a rational approximation.
        // Beyond 0.5 it takes the reciprocal of the same approximation at y, the signed distance
        // to the nearer end of the range.
        if (std::abs(x) <= 0.5f)
        {
            const float x2 = x * x;
            array[i] = (0.26903224f * x2 - 1.5839151f) * x / (x2 - 1.0083305f);
        }
        else
        {
            // The constant slightly above 1 keeps y away from 0: at x = -1, y is about -1.2e-7 and
            // the output about -5.34 million instead of a division by zero.
            const float y = x > 0.0f ? 1.0000001f - x : -1.0000001f - x;
            const float y2 = y * y;
            array[i] = (y2 - 1.0083305f) / ((0.26903224f * y2 - 1.5839151f) * y);
        }
    }
}

void noiseSetStatesForTesting(std::uint32_t uniform, std::uint32_t gaussian) noexcept
{
    {
        // The inner scope releases this lock before the other is taken, so the two are never held
        // together and no lock order matters.
        const auto guard = take(uniformLock());
        uniformState = uniform;
    }
    const auto guard = take(gaussianLock());
    gaussianState = gaussian;
}

std::uint32_t noiseUniformStateForTesting() noexcept
{
    const auto guard = take(uniformLock());
    return uniformState;
}

std::uint64_t noiseLocksTakenOnThisThread() noexcept
{
    return locksTaken;
}
