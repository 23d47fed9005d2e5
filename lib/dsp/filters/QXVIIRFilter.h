#pragma once

#include <complex>
#include <cstdint>

// The response types of the IIR designs. 0, 1, 2, 3 and 8 also name the
// outputs of the state-variable filters.
namespace QXVIIRType
{
enum : int
{
    lowPass = 0,
    bandPass = 1, // peak gain Q
    highPass = 2,
    notch = 3,
    peak = 4,
    lowShelf = 5,
    highShelf = 6,
    bandPassUnity = 7, // peak gain 1
    allPass = 8,
    firstOrderLowPass = 9,
    firstOrderHighPass = 10,
    firstOrderAllPass = 11
};
} // namespace QXVIIRType

// One designed biquad or first-order section, a0 normalised to 1. A record at
// construction passes the signal through unchanged.
struct QXVIIRCoefficients
{
    double a1 = 0.0;
    double a2 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double b0 = 1.0;
    std::uint64_t order = 0; // 2 second-order, 1 first-order, 0 never designed

    // The Q a design uses for a Q of zero or below: the limit of a vanishing Q,
    // stable in double precision at every cutoff. Every positive Q is designed as given.
    static constexpr double smallestQ = 1.0e-6;
    // Lowest linear gain that a design uses: smaller ones (and NaN) are raised to it.
    static constexpr double minimumGain = 1.0e-5;

    // The cookbook designs under the bilinear transform with pre-warping, with
    // rational approximations in place of the library's trigonometry. A type
    // outside 0..11, a rate or cutoff that is not positive and finite, or a Q
    // that is not finite, leaves the record untouched.
    void design(int type, double sampleRate, double cutoff, double q, double linearGain) noexcept;

    // H(e^jw) at `frequency`, as many powers of z as the order; 1 for order 0,
    // NaN where the denominator is not finite.
    std::complex<double> getResponse(double frequency, double sampleRate) const noexcept;
};

// One running section in transposed direct form II, in double precision.
struct QXVIIRFilter
{
    const QXVIIRCoefficients* coefficients = nullptr;
    double z1 = 0.0;
    double z2 = 0.0;
    std::uint64_t activeOrder = 0; // the order the state belongs to

    float process(float input) noexcept { return step(*coefficients, z1, z2, input); }

    // One sample of a section whose state the caller holds (in registers for a block).
    static float step(const QXVIIRCoefficients& c, double& z1, double& z2, float input) noexcept
    {
        const double x = input;
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x + z2 - c.a1 * y;
        z2 = c.b2 * x - c.a2 * y;
        return static_cast<float>(y);
    }

    // n samples of two sections side by side (a stereo pair): process on each, sample by sample.
    static void processPair(QXVIIRFilter& a, float* x, QXVIIRFilter& b, float* y, int n) noexcept
    {
        const QXVIIRCoefficients ca = *a.coefficients, cb = *b.coefficients;
        double a1 = a.z1, a2 = a.z2, b1 = b.z1, b2 = b.z2;
        for (int i = 0; i < n; ++i)
        {
            x[i] = step(ca, a1, a2, x[i]);
            y[i] = step(cb, b1, b2, y[i]);
        }
        a.z1 = a1;
        a.z2 = a2;
        b.z1 = b1;
        b.z2 = b2;
    }

    // A design of another order starts from a clear state.
    void followOrder() noexcept
    {
        if (coefficients->order != activeOrder)
        {
            activeOrder = coefficients->order;
            clear();
        }
    }

    void clear() noexcept
    {
        z1 = 0.0;
        z2 = 0.0;
    }
};
