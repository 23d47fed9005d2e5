/*
 * Wraps the split-radix kernels, which use a plus sign in the exponent and leave results unscaled,
 * so that callers get the usual minus sign forward and true inverses. The exported functions check
 * length and pointer where they touch the array themselves, then adjust signs, end weights or
 * element order around a kernel call. Convolution and correlation by FFT are built on the real
 * transform pair: pad with zeros, transform, combine bins, transform back. Nothing is kept between
 * calls.
 */
#include "QXVTransforms.h"

#include "dsp/kit/spectral/QXVSplitRadixFFT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int largestPowerOfTwo = 1 << 30;

bool usable(int n) noexcept
{
    // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is
    // 8. The first test keeps out 0, 1 and negative n.
    return n >= 2 && (n & (n - 1)) == 0;
}

// Conjugates a packed spectrum, turning the kernel's plus-sign convention into the minus-sign one
// and back. It starts at 3 because a[1] holds the real Nyquist bin, which conjugation must not
// change.
template <typename T> void negateOddImaginaryParts(T* a, int n) noexcept
{
    for (int i = 3; i < n; i += 2)
        a[i] = -a[i];
}

template <typename T> void scale(T* a, int count, T factor) noexcept
{
    for (int i = 0; i < count; ++i)
        a[i] *= factor;
}

template <typename T> void dctIForwardImpl(T* a, int n) noexcept
{
    // The kernel weights every input by 1, while this DCT-I counts interior values twice, so they
    // are doubled first and both ends left alone.
    for (int j = 1; j < n; ++j)
        a[j] *= 2;
    // Resolved at compile time, so the call that does not match T's pointer type is never
    // instantiated.
    if constexpr (sizeof(T) == sizeof(float))
        dctType1Float(n, a);
    else
        dctType1Double(n, a);
}

template <typename T> void dctIInverseImpl(T* a, int n) noexcept
{
    // With ends weighted 1 and interior values 2, the forward transform applied twice gives 2n
    // times the input. Halving the ends gives half of that transform, so 1/n completes the
    // inverse.
    a[0] *= static_cast<T>(0.5);
    a[n] *= static_cast<T>(0.5);
    if constexpr (sizeof(T) == sizeof(float))
        dctType1Float(n, a);
    else
        dctType1Double(n, a);
    scale(a, n + 1, static_cast<T>(1) / static_cast<T>(n));
}

template <typename T> void dctIIInverseImpl(T* a, int n) noexcept
{
    // The k = 0 term enters the inverse at half weight. For n = 2, {1, 3} transforms to {4,
    // -1.414}; halving gives {2, -1.414}, and the DCT-III with factor 2/n = 1 returns {1, 3}.
    a[0] *= static_cast<T>(0.5);
    if constexpr (sizeof(T) == sizeof(float))
        dctFloat(n, 1, a);
    else
        dctDouble(n, 1, a);
    scale(a, n, static_cast<T>(2) / static_cast<T>(n));
}

template <typename T> void dstIIForwardImpl(T* a, int n) noexcept
{
    if constexpr (sizeof(T) == sizeof(float))
        dstFloat(n, -1, a);
    else
        dstDouble(n, -1, a);
    std::rotate(a, a + 1, a + n); // S[n] from a[0] to the end
}

template <typename T> void dstIIInverseImpl(T* a, int n) noexcept
{
    // S[n] must be read before the rotation moves it. The rotation then puts S[k] at a[k], as the
    // kernel expects, and the halved S[n] goes into a[0].
    const T last = a[n - 1] * static_cast<T>(0.5);
    std::rotate(a, a + n - 1, a + n);
    a[0] = last;
    if constexpr (sizeof(T) == sizeof(float))
        dstFloat(n, 1, a);
    else
        dstDouble(n, 1, a);
    scale(a, n, static_cast<T>(2) / static_cast<T>(n));
}

// The size of the transform-based routines for `length` values, 0 when it would exceed 2^30.
int transformSize(std::int64_t length) noexcept
{
    // Must be tested in 64 bits, before the narrowing cast below.
    if (length > largestPowerOfTwo)
        return 0;
    return nextPowerOfTwo(static_cast<int>(length));
}

// x's and y's spectra combined pair by pair (positions 0 and 1 hold the real DC
// and Nyquist bins), then x back to the signal domain.
template <bool Conjugate> void spectralProduct(float* x, float* y, int a, int b) noexcept
{
    // x and y must be separate arrays with room for the padded size, since each is transformed in
    // its own right.
    if (a < 1 || b < 1)
        return;
    const int size = transformSize(static_cast<std::int64_t>(a) + b);
    if (size < 2)
        return;
    // Padding to at least a + b points keeps the circular product from wrapping onto itself. With
    // a = b = 3 the size is 8: five result values, then three zeros.
    std::fill(x + a, x + size, 0.0f);
    std::fill(y + b, y + size, 0.0f);
    realFftForward(x, size);
    realFftForward(y, size);
    // DC and Nyquist are two independent real numbers sharing the first pair, so they multiply
    // separately; conjugation has no effect on them.
    x[0] *= y[0];
    x[1] *= y[1];
    for (int i = 2; i < size; i += 2)
    {
        // All four parts are read before x is written. Only the local yi changes sign, so y keeps
        // its unconjugated spectrum.
        const float xr = x[i], xi = x[i + 1], yr = y[i], yi = Conjugate ? -y[i + 1] : y[i + 1];
        x[i] = xr * yr - xi * yi;
        x[i + 1] = xr * yi + xi * yr;
    }
    realFftInverse(x, size);
}
} // namespace

void realFftForward(float* a, int n) noexcept
{
    if (!usable(n) || a == nullptr)
        return;
    fftRealFloat(n, 1, a);
    negateOddImaginaryParts(a, n);
}

void realFftForwardDouble(double* a, int n) noexcept
{
    if (!usable(n) || a == nullptr)
        return;
    fftRealDouble(n, 1, a);
    negateOddImaginaryParts(a, n);
}

void realFftInverse(float* a, int n) noexcept
{
    if (!usable(n) || a == nullptr)
        return;
    // The kernel's inverse returns n/2 times the signal, hence 2/n.
    scale(a, n, 2.0f / static_cast<float>(n));
    negateOddImaginaryParts(a, n);
    fftRealFloat(n, -1, a);
}

void realFftInverseDouble(double* a, int n) noexcept
{
    if (!usable(n) || a == nullptr)
        return;
    // Scaling and conjugation are merged into one pass; the first two slots are real bins and are
    // only scaled.
    const double factor = 2.0 / static_cast<double>(n);
    a[0] *= factor;
    a[1] *= factor;
    for (int i = 2; i < n; i += 2)
    {
        a[i] *= factor;
        a[i + 1] *= -factor;
    }
    fftRealDouble(n, -1, a);
}

double complexFftInverseDouble(double* a, int n) noexcept
{
    // Here n counts complex points, so 1 is allowed, and the limit of 2^29 keeps 2 * n within the
    // kernel's range.
    if (n < 1 || n > largestPowerOfTwo / 2 || (n & (n - 1)) != 0 || a == nullptr)
        return 0.0;
    fftComplexDouble(2 * n, 1, a);
    const double factor = 1.0 / static_cast<double>(n);
    scale(a, 2 * n, factor);
    return factor;
}

void dctIForward(float* a, int n) noexcept
{
    // The check belongs here because the helper alters the array before the kernel could reject
    // the call.
    if (usable(n) && a != nullptr)
        dctIForwardImpl(a, n);
}

void dctIForwardDouble(double* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dctIForwardImpl(a, n);
}

void dctIInverse(float* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dctIInverseImpl(a, n);
}

void dctIInverseDouble(double* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dctIInverseImpl(a, n);
}

void dctIIForward(float* a, int n) noexcept
{
    // The kernel's DCT-II already has the promised sign and scale and ignores bad arguments
    // itself, so no guard is needed.
    dctFloat(n, -1, a);
}

void dctIIForwardDouble(double* a, int n) noexcept
{
    dctDouble(n, -1, a);
}

void dctIIInverse(float* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dctIIInverseImpl(a, n);
}

void dctIIInverseDouble(double* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dctIIInverseImpl(a, n);
}

void dstIIForward(float* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dstIIForwardImpl(a, n);
}

void dstIIForwardDouble(double* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dstIIForwardImpl(a, n);
}

void dstIIInverse(float* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dstIIInverseImpl(a, n);
}

void dstIIInverseDouble(double* a, int n) noexcept
{
    if (usable(n) && a != nullptr)
        dstIIInverseImpl(a, n);
}

ComplexFloat goertzelBin(const float* x, int n, int k) noexcept
{
    if (n < 1 || x == nullptr)
        return {};
    const double omega = 2.0 * pi * static_cast<double>(k) / static_cast<double>(n);
    const double c = 2.0 * std::cos(omega);
    const double s = std::sin(omega);
    // s1 and s2 are the last two states of the recursion. For n = 4, k = 1 and x = {0, 1, 0, 0}, c
    // is 0 and s is 1; the loop ends with s1 = -1 and s2 = 0, giving 0 - i, which is exp(-i pi /
    // 2).
    double s1 = 0.0, s2 = 0.0;
    for (int j = 0; j < n; ++j)
    {
        const double s0 = static_cast<double>(x[j]) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return {static_cast<float>(0.5 * c * s1 - s2), static_cast<float>(s * s1)};
}

void haarForward(float* a, int n)
{
    if (!usable(n) || a == nullptr)
        return;
    constexpr float h = 0.70710677f;
    // Pair sums are compacted into the front of this copy while details go straight to their final
    // place in a. {1, 3, 5, 7} first yields details {-1.414, -1.414} and sums {2.828, 8.485}, then
    // detail -4 and smooth 8, so a becomes {8, -4, -1.414, -1.414}.
    std::vector<float> smooth(a, a + n);
    for (int length = n; length >= 2; length /= 2)
    {
        const int half = length / 2;
        for (int j = 0; j < half; ++j)
        {
            const float even = smooth[static_cast<size_t>(2 * j)];
            const float odd = smooth[static_cast<size_t>(2 * j + 1)];
            a[half + j] = (even - odd) * h;
            smooth[static_cast<size_t>(j)] = (even + odd) * h;
        }
    }
    a[0] = smooth[0];
}

void haarInverse(float* a, int n)
{
    if (!usable(n) || a == nullptr)
        return;
    constexpr float h = 0.70710677f;
    // The details stay in the copy; each level's smooth values are the coarser
    // level's output, rewritten from the last pair backwards.
    const std::vector<float> details(a, a + n);
    for (int length = 2; length <= n; length *= 2)
    {
        const int half = length / 2;
        // Going upwards, pair 0 would overwrite a[1] before pair 1 had read it.
        for (int j = half - 1; j >= 0; --j)
        {
            const float s = a[j];
            const float d = details[static_cast<size_t>(half + j)];
            a[2 * j] = (s + d) * h;
            a[2 * j + 1] = (s - d) * h;
        }
    }
}

void convolveInPlace(float* signal, const float* kernel, int signalLength, int kernelLength) noexcept
{
    if (signalLength < 1 || kernelLength < 1)
        return;
    const int outputs = signalLength + kernelLength - 1;
    std::fill(signal + signalLength, signal + outputs, 0.0f);
    // Output j needs signal values at or below j, so working from the end leaves those still
    // unmodified. The kernel must not overlap the signal.
    for (int j = outputs - 1; j >= 0; --j)
    {
        // These bounds keep j - k inside the signal. With 3 signal and 2 kernel values, j = 3 uses
        // only k = 1, that is kernel[1] * signal[2].
        const int kFirst = std::max(0, j - (signalLength - 1));
        const int kLast = std::min(kernelLength - 1, j);
        float sum = 0.0f;
        for (int k = kFirst; k <= kLast; ++k)
            sum += kernel[k] * signal[j - k];
        signal[j] = sum;
    }
}

void correlateInPlace(float* signal, const float* kernel, int signalLength, int kernelLength,
                      int outputs) noexcept
{
    if (outputs < 1 || signalLength < 0)
        return;
    // Number of outputs for which the whole kernel fits: 5 signal and 3 kernel values give 3. It
    // is zero or negative when the kernel is too long, and the first loop is then skipped. Outputs
    // ascend because each reads only from its own position onwards.
    const int fullOverlap = std::min(signalLength - std::max(kernelLength, 0) + 1, outputs);
    int i = 0;
    for (; i < fullOverlap; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < kernelLength; ++j)
            sum += signal[i + j] * kernel[j];
        signal[i] = sum;
    }
    for (i = std::max(i, 0); i < outputs; ++i)
    {
        float sum = 0.0f;
        // The kernel is cut off at the signal's end; from there on terms is zero or negative and
        // the sum stays 0.
        const int terms = std::min(kernelLength, signalLength - i);
        for (int j = 0; j < terms; ++j)
            sum += signal[i + j] * kernel[j];
        signal[i] = sum;
    }
}

void autocorrelateFixedWindow(float* output, const float* signal, int lags, int signalLength) noexcept
{
    if (lags < 1)
        return;
    if (signalLength < lags)
    {
        std::fill(output, output + lags, 0.0f);
        return;
    }
    // The largest index read is (lags - 1) + (products - 1) = signalLength - 1. Output must not
    // overlap the signal, which is read again for each lag.
    const int products = signalLength - lags + 1;
    for (int i = 0; i < lags; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < products; ++j)
            sum += signal[i + j] * signal[j];
        output[i] = sum;
    }
}

void autocorrelate(float* output, const float* signal, int lags, int signalLength) noexcept
{
    for (int i = 0; i < lags; ++i)
    {
        float sum = 0.0f;
        // Longer lags sum fewer products, without normalization; once i reaches signalLength the
        // loop is empty and the output is 0.
        for (int j = 0; j < signalLength - i; ++j)
            sum += signal[i + j] * signal[j];
        output[i] = sum;
    }
}

int nextPowerOfTwo(int v) noexcept
{
    if (v <= 1)
        return 1;
    // Without this exit, doubling p past 2^30 would overflow int.
    if (v > largestPowerOfTwo)
        return 0;
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

void fftConvolve(float* x, float* y, int a, int b) noexcept
{
    spectralProduct<false>(x, y, a, b);
}

void fftCorrelate(float* x, float* y, int a, int b) noexcept
{
    // Conjugating y's spectrum turns convolution into correlation, with negative lags wrapped to
    // the end. For a = 3 and b = 2 the size is 8: lags 0 to 2 sit at 0 to 2 and lag -1 at 7.
    spectralProduct<true>(x, y, a, b);
}

void fftAutocorrelate(float* x, int n) noexcept
{
    if (n < 1)
        return;
    const int size = transformSize(2 * static_cast<std::int64_t>(n));
    if (size < 2)
        return;
    std::fill(x + n, x + size, 0.0f);
    realFftForward(x, size);
    x[0] *= x[0];
    x[1] *= x[1];
    for (int i = 2; i < size; i += 2)
    {
        // Each bin times its own conjugate is its squared magnitude, so one forward transform
        // suffices. The real part must be formed before the imaginary slot is cleared. A purely
        // real spectrum gives a mirrored result: for n = 3 the size is 8 and lag 1 appears at 1
        // and 7.
        x[i] = x[i] * x[i] + x[i + 1] * x[i + 1];
        x[i + 1] = 0.0f;
    }
    realFftInverse(x, size);
}
