/*
 * Offers independent numerical helpers: peak interpolation, cubic and Chebyshev fitting, root
 * finding and an integration step. The four-point fit estimates two slopes and hands them to the
 * Hermite fit, which yields coefficients in powers of x itself, whereas the Catmull-Rom
 * coefficients apply to a position from 0 to 1 between the middle points. The root finder and the
 * integrator call a supplied function with its context and parameter passed through.
 */
#include "QXVNumerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;
constexpr double pi = 3.141592653589793;
} // namespace

std::pair<float, float> parabolicPeak(float left, float centre, float right) noexcept
{
    const float d = (right - left) * 0.25f;
    const float k = (left + right) * 0.5f - centre;
    // Accepts a vertex strictly less than one sample from the centre. The negated test also
    // catches a straight line, where k is 0, and NaN. For 1, 3, 2, d is 0.25 and k is -1.5, so the
    // offset is about 0.167 and the height about 3.042.
    if (!(std::abs(d) < std::abs(k)))
        return {0.0f, centre};
    const float offset = -d / k;
    return {offset, centre + d * offset};
}

void cubicHermiteFit(CubicSegment& cubic, float x1, float y1, float slope1, float x0, float y0,
                     float slope0) noexcept
{
    const float w = x1 - x0;
    if (std::abs(w) < smallestNormal)
    {
        cubic = {(y1 + y0) * 0.5f, 0.0, 0.0, 0.0};
        return;
    }
    const float g = 1.0f / w;
    const float s = (y1 - y0) * g;
    // The coefficients are found from the highest power down, each using those before it; c0 then
    // makes the curve meet y1. From (0, 0) to (1, 1) with flat ends this gives 3x^2 - 2x^3. The
    // end points may come in either order.
    const float c3 = (slope0 + slope1 - 2.0f * s) * g * g;
    const float c2 = (slope1 - s) * g - (2.0f * x1 + x0) * c3;
    const float c1 = s - (x1 + x0) * c2 - (x0 * x1 + x0 * x0 + x1 * x1) * c3;
    const float c0 = y1 - ((c3 * x1 + c2) * x1 + c1) * x1;
    cubic = {c0, c1, c2, c3};
}

void cubicFourPointFit(CubicSegment& cubic, const float* x, const float* y) noexcept
{
    const float a = x[1], b = x[2];
    if (std::abs(b - a) < smallestNormal)
    {
        cubic = {(y[1] + y[2]) * 0.5f, 0.0, 0.0, 0.0};
        return;
    }
    const float s = (y[2] - y[1]) / (b - a);
    // The slope at an inner point is the mean of the secants on both sides. If the outer point
    // coincides with it, the middle secant is used alone to avoid a division by zero.
    const float slopeA = std::abs(a - x[0]) < smallestNormal ? s : 0.5f * ((y[1] - y[0]) / (a - x[0]) + s);
    const float slopeB = std::abs(x[3] - b) < smallestNormal ? s : 0.5f * (s + (y[3] - y[2]) / (x[3] - b));
    cubicHermiteFit(cubic, a, y[1], slopeA, b, y[2], slopeB);
}

void catmullRomCoefficients(float* c, float y0, float y1, float y2, float y3) noexcept
{
    c[0] = y1;
    c[1] = (y2 - y0) * 0.5f;
    // c[3] comes before c[2], which needs it. For 0, 1, 3, 4 the coefficients are 1, 1.5, 1.5, -1,
    // whose sum of 3 is the value y2 at position 1.
    c[3] = (y3 - y1) * 0.5f + c[1] - 2.0f * (y2 - y1);
    c[2] = y2 - y1 - c[1] - c[3];
}

float chebyshevFitSamples(double* coefficients, int degree, const float* samples, int n) noexcept
{
    if (degree < 0 || coefficients == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    if (n < 1 || samples == nullptr)
    {
        std::fill(coefficients, coefficients + degree + 1, 0.0);
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (n == 1)
    {
        // One sample determines the constant alone.
        std::fill(coefficients, coefficients + degree + 1, 0.0);
        coefficients[0] = samples[0];
        return 0.0f;
    }
    for (int j = 0; j <= degree; ++j)
    {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
        {
            // Maps a Chebyshev node from [-1, 1] to a position among the evenly spaced samples,
            // which are interpolated linearly. With n = 5 the first node, 0.951, falls at 3.902.
            // Capping i at n - 2 keeps i + 1 inside the array.
            const double u = (std::cos((k + 0.5) * pi / n) * 0.5 + 0.5) * (n - 1);
            const int i = std::min(static_cast<int>(std::floor(u)), std::max(n - 2, 0));
            const double t = u - i;
            const auto f =
                static_cast<float>(n == 1 ? samples[0] : samples[i] * (1.0 - t) + samples[i + 1] * t);
            sum += f * std::cos(j * (k + 0.5) * pi / n);
        }
        coefficients[j] = 2.0 / n * sum;
    }
    // The constant term carries half the weight of the others, so after this the series is a plain
    // sum.
    coefficients[0] *= 0.5;
    double worst = 0.0, largest = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Clenshaw's recurrence takes twice the argument, so t runs from -2 to 2 over the samples.
        // The result is the largest error relative to the largest sample magnitude.
        const double t = 4.0 * i / (n - 1) - 2.0;
        double b1 = 0.0, b2 = 0.0;
        for (int k = degree; k >= 1; --k)
        {
            const double b0 = t * b1 - b2 + coefficients[k];
            b2 = b1;
            b1 = b0;
        }
        const double approximation = t / 2.0 * b1 - b2 + coefficients[0];
        worst = std::max(worst, std::abs(approximation - samples[i]));
        largest = std::max(largest, static_cast<double>(std::abs(samples[i])));
    }
    return static_cast<float>(worst / largest);
}

float solveBisection(KitFunction f, void* context, std::int32_t parameter, float u, float v,
                     float tolerance) noexcept
{
    // Evaluates the function at v and takes the opposite sign at u for granted, so the caller must
    // supply a bracket with a sign change. A value of 0 counts as positive.
    const float fv = f(v, context, parameter);
    float positive = fv < 0.0f ? u : v;
    float negative = fv < 0.0f ? v : u;
    const float tol = std::max(tolerance, smallestNormal);
    float m = (u + v) * 0.5f;
    // Works for rising and falling functions alike: the bracket halves around m.
    while (tol < std::abs(positive - m) && tol < std::abs(m - negative))
    {
        if (f(m, context, parameter) < 0.0f)
            negative = m;
        else
            positive = m;
        m = (positive + negative) * 0.5f;
    }
    return m;
}

float rungeKuttaStep(KitFunction f, void* context, std::int32_t parameter, float y, float h) noexcept
{
    const float k1 = f(y, context, parameter);
    const float k2 = f(y + h * 0.5f * k1, context, parameter);
    const float k3 = f(y + h * 0.5f * k2, context, parameter);
    const float k4 = f(y + h * k3, context, parameter);
    // Returns the increment, which the caller has to add to y. For f(y) = y with y = 1 and h = 1
    // the slopes are 1, 1.5, 1.75 and 2.75, giving about 1.708.
    return ((k4 + k1) * 0.16666667f + (k2 + k3) * 0.33333334f) * h;
}
