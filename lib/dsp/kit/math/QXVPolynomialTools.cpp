/*
 * Implements polynomial arithmetic once per operation as a template, with thin public functions
 * choosing float or double. Most operations work inside the caller's array, so their loop
 * direction matters: a coefficient must be read before its slot is overwritten. Root finding peels
 * roots off one or two at a time and shrinks the live range c[low .. top] until a closed formula
 * can finish. Composition and the Chebyshev conversions build their result in scratch vectors and
 * copy it back at the end, because their input is still needed while they run.
 */
#include "QXVPolynomialTools.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace
{
template <typename T> struct RootSearch;
template <> struct RootSearch<float>
{
    static constexpr float epsilon = 1.1920929e-7f;
    // Limits the steps from one starting point and, multiplied by the degree, the work of the
    // whole call.
    static constexpr int stepsPerStart = 20;
};
template <> struct RootSearch<double>
{
    static constexpr double epsilon = 5.960464477539062e-14;
    static constexpr int stepsPerStart = 40;
};

// The restart points: a 32-bit linear congruential generator of the call's own.
struct RestartGenerator
{
    std::uint32_t state = 1u;

    int next() noexcept
    {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. From
        // state 1 the first value is 16838, which restart() maps to about 0.028.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

// The live polynomial is c[low .. top]. Its leading coefficient stays in c[top] while deflation
// moves low upwards, so c is destroyed. On -1 the roots found so far are already in the output.
template <typename T, typename R> int rootsInPlace(T* c, R* roots, int degree) noexcept
{
    using Complex = std::complex<T>;
    if (degree < 0 || c == nullptr || roots == nullptr)
        return 0;
    int top = degree;
    while (top >= 0 && c[top] == T(0))
        --top;
    // A constant and the zero polynomial both end here with no roots.
    if (top <= 0)
        return 0;
    int low = 0, written = 0;
    const auto write = [&roots, &written](T re, T im)
    {
        roots[2 * written] = static_cast<R>(re);
        roots[2 * written + 1] = static_cast<R>(im);
        ++written;
    };
    // Taking zero roots out first leaves c[low] nonzero, so z = 0 is not a root when the search
    // starts.
    while (low < top && c[low] == T(0))
    {
        write(T(0), T(0));
        ++low;
    }
    // The budget is shared by all roots of the call, and restarts draw on it too, so the search
    // must end. A float polynomial of degree 5 gets 100 passes.
    const int budget = RootSearch<T>::stepsPerStart * top;
    int used = 0;
    RestartGenerator generator;
    while (top - low >= 3)
    {
        const int n = top - low;
        const auto evaluate = [c, low, top](Complex z, Complex& p, Complex& d1, Complex& d2)
        {
            p = c[top];
            d1 = T(0);
            d2 = T(0);
            for (int k = top - 1; k >= low; --k)
            {
                // The order matters: d2 needs the old d1, and d1 the old p. The recurrence yields
                // half the second derivative, hence the doubling after the loop.
                d2 = d2 * z + d1;
                d1 = d1 * z + p;
                p = p * z + c[k];
            }
            d2 *= T(2);
        };
        T largest = 0;
        for (int k = low; k < top; ++k)
            largest = std::max(largest, std::abs(c[k]));
        // No root lies beyond the Cauchy bound 1 + max |c_k / c_top|.
        const T bound = T(2) * (T(1) + largest / std::abs(c[top]));
        Complex z = T(0);
        T epsilon = RootSearch<T>::epsilon;
        int steps = 0;
        const auto restart = [&]
        {
            // Maps 0 .. 32767 onto [-1, 1] on the real axis. The generator is not reset, so a
            // later restart does not repeat the sequence from its beginning.
            z = Complex(T(2) * static_cast<T>(generator.next()) / T(32767) - T(1), T(0));
            epsilon = RootSearch<T>::epsilon;
            steps = 0;
        };
        for (;;)
        {
            Complex p, d1, d2, nudged, unused1, unused2;
            evaluate(z, p, d1, d2);
            // Measures how much p changes when the real part of z moves by a relative epsilon.
            // Once |p| is no larger than that change, further steps bring nothing at this
            // tolerance and z is accepted.
            evaluate(Complex((T(1) + epsilon) * z.real(), z.imag()), nudged, unused1, unused2);
            if (std::norm(p) <= std::norm(nudged - p))
                break;
            if (used >= budget)
                return -1;
            ++used;
            if (steps >= RootSearch<T>::stepsPerStart)
            {
                restart();
                continue;
            }
            const T nm1 = static_cast<T>(n - 1);
            // Laguerre's step is n p / (p' +- sqrt(r)), where n is the degree still left, not the
            // original one.
            const Complex r = nm1 * (nm1 * d1 * d1 - static_cast<T>(n) * p * d2);
            Complex s = std::sqrt(r);
            // Picks the square root that points the same way as d1, so the sum does not cancel and
            // the step stays the smaller of the two.
            if ((std::conj(d1) * s).real() < T(0))
                s = -s;
            const Complex d = d1 + s;
            // Written as a negated comparison so that NaN restarts as well. x^3 - 1 comes here at
            // once: at z = 0 both derivatives vanish and d is 0.
            if (!(std::norm(d) > T(0)))
            {
                restart();
                continue;
            }
            const Complex next = z - static_cast<T>(n) * p / d;
            // The negation also catches NaN. A step that leaves the disc of radius bound is
            // dropped and z starts afresh.
            if (!(std::abs(next) <= bound))
            {
                restart();
                continue;
            }
            z = next;
            // Relaxes the acceptance test by sqrt(2) per step, about 1024 times over 20 steps, so
            // a root that cannot be resolved finely can still be accepted.
            epsilon *= T(1.4142135);
            ++steps;
        }
        const T x = z.real(), y = z.imag();
        // Treats z as real when |y| is at most epsilon^0.75 |x|, about 6.4e-6 |x| for float before
        // any relaxation. The relaxed epsilon applies here too.
        if (y * y <= epsilon * std::sqrt(epsilon) * x * x)
        {
            write(x, T(0));
            // Synthetic division by (t - x), with the quotient left in c[low + 1 .. top] and the
            // remainder dropped. For t^3 - 6t^2 + 11t - 6 and x = 1, c[2] becomes -5 and c[1]
            // becomes 6, which is t^2 - 5t + 6.
            for (int k = top - 1; k > low; --k)
                c[k] += x * c[k + 1];
            ++low;
        }
        else
        {
            write(x, y);
            write(x, -y);
            const T twice = T(2) * x, square = x * x + y * y;
            // Divides by t^2 - twice t + square, the real quadratic of the conjugate pair, so the
            // coefficients stay real. The quotient fills c[low + 2 .. top].
            c[top - 1] += twice * c[top];
            for (int k = top - 2; k > low + 1; --k)
                c[k] += twice * c[k + 1] - square * c[k + 2];
            low += 2;
        }
    }
    if (top - low == 1)
        write(-c[low] / c[top], T(0));
    else if (top - low == 2)
    {
        const T c0 = c[low], c1 = c[low + 1], c2 = c[low + 2];
        const T d = c1 * c1 - T(4) * c2 * c0;
        // The factor carries the minus sign of the quadratic formula. For t^2 - 5t + 6, d = 1 and
        // half = -0.5 give 3, then 2.
        const T half = T(-0.5) / c2;
        if (d >= T(0))
        {
            write((c1 - std::sqrt(d)) * half, T(0));
            write((c1 + std::sqrt(d)) * half, T(0));
        }
        else
        {
            write(c1 * half, half * std::sqrt(-d));
            write(c1 * half, -half * std::sqrt(-d));
        }
    }
    return written;
}

template <typename T> void add(T* a, int degreeA, const T* b, int degreeB, T sign) noexcept
{
    if (degreeA < 0 || degreeB < 0)
        return;
    for (int k = 0; k <= std::min(degreeA, degreeB); ++k)
        a[k] += sign * b[k];
    // Slots above degreeA are assigned, not accumulated, so the caller need not clear them. If
    // degreeB is smaller, the upper part of a stays as it is.
    for (int k = degreeA + 1; k <= degreeB; ++k)
        a[k] = sign * b[k];
}

template <typename T> void scale(T* a, T factor, int degree) noexcept
{
    for (int k = 0; k <= degree; ++k)
        a[k] *= factor;
}

template <typename T> void multiply(T* a, int degreeA, const T* b, int degreeB) noexcept
{
    if (degreeA < 0 || degreeB < 0)
        return;
    for (int k = degreeA + 1; k <= degreeA + degreeB; ++k)
        a[k] = T(0);
    // Runs downwards because a[k] depends on a[0 .. k] alone, which are still the old values then.
    // (1 + 2x)(3 + x) gives 2, then 7, then 3 for k = 2, 1, 0.
    for (int k = degreeA + degreeB; k >= 0; --k)
    {
        T sum = 0;
        for (int i = std::max(0, k - degreeB); i <= std::min(k, degreeA); ++i)
            sum += a[i] * b[k - i];
        a[k] = sum;
    }
}

template <typename T> void scaleArgument(T* a, T factor, int degree) noexcept
{
    T power = factor;
    for (int k = 1; k <= degree; ++k)
    {
        a[k] *= power;
        power *= factor;
    }
}

// Horner's rule on polynomials: running becomes running * q + p[i]. For p = x^2 and q = 1 + x it
// goes from 1 to 1 + x to 1 + 2x + x^2. With a constant q only p[0] is written.
template <typename T> void compose(T* p, int degreeP, const T* q, int degreeQ)
{
    if (degreeP < 0 || degreeQ < 0)
        return;
    const int size = degreeP * degreeQ + 1;
    std::vector<T> running(static_cast<size_t>(size), T(0));
    running[0] = p[degreeP];
    int degree = 0;
    for (int i = degreeP - 1; i >= 0; --i)
    {
        multiply(running.data(), degree, q, degreeQ);
        degree += degreeQ;
        running[0] += p[i];
    }
    std::copy(running.begin(), running.end(), p);
}

// Yields x^degree a(1/x), whose nonzero roots are the reciprocals of those of a.
template <typename T> void reverse(T* a, int degree) noexcept
{
    if (degree > 0)
        std::reverse(a, a + degree + 1);
}

template <typename T> int derivative(T* a, int degree) noexcept
{
    if (degree < 0)
        return degree;
    // Ascending order reads a[k + 1] before it is overwritten; integral() has to go downwards for
    // the same reason.
    for (int k = 0; k < degree; ++k)
        a[k] = static_cast<T>(k + 1) * a[k + 1];
    a[degree] = T(0);
    return degree;
}

template <typename T> void integral(T* a, int newDegree) noexcept
{
    if (newDegree < 0)
        return;
    for (int k = newDegree; k >= 1; --k)
        a[k] = a[k - 1] / static_cast<T>(k);
    a[0] = T(0);
}
} // namespace

//==============================================================================
int polyRoots(const float* coefficients, float* roots, int degree)
{
    // Must come before the copy, which reads degree + 1 values from the pointer.
    if (degree < 0 || coefficients == nullptr)
        return 0;
    std::vector<float> copy(coefficients, coefficients + degree + 1);
    return rootsInPlace(copy.data(), roots, degree);
}

int polyRootsInPlace(float* coefficients, float* roots, int degree) noexcept
{
    return rootsInPlace(coefficients, roots, degree);
}

int polyRootsDoubleInPlace(double* coefficients, double* roots, int degree) noexcept
{
    return rootsInPlace(coefficients, roots, degree);
}

int polyRootsDouble(const double* coefficients, float* roots, int degree)
{
    if (degree <= 0 || coefficients == nullptr || roots == nullptr)
        return 0;
    std::vector<double> copy(coefficients, coefficients + degree + 1);
    // Zero-filled, so when top coefficients are zero the surplus pairs come back as (0, 0) and
    // look like zero roots.
    std::vector<double> found(2 * static_cast<size_t>(degree), 0.0);
    rootsInPlace(copy.data(), found.data(), degree);
    for (size_t i = 0; i < found.size(); ++i)
        roots[i] = static_cast<float>(found[i]);
    return 2 * degree;
}

void polyFromRoots(double* real, double* imag, const float* roots, int count) noexcept
{
    if (count < 0)
        return;
    real[0] = 1.0;
    imag[0] = 0.0;
    for (int r = 0; r < count; ++r)
    {
        const double re = roots[2 * r], im = roots[2 * r + 1];
        real[r + 1] = real[r];
        imag[r + 1] = imag[r];
        // Multiplies by (x - root) in place: the new k-th coefficient is old[k - 1] - root *
        // old[k], so k runs downwards. Roots 2 and 3 give {-2, 1}, then {6, -5, 1}.
        for (int k = r; k >= 1; --k)
        {
            // Held in temporaries because the imaginary part still needs the old real[k].
            const double pr = real[k - 1] - (re * real[k] - im * imag[k]);
            const double pi = imag[k - 1] - (re * imag[k] + im * real[k]);
            real[k] = pr;
            imag[k] = pi;
        }
        const double r0 = -(re * real[0] - im * imag[0]);
        const double i0 = -(re * imag[0] + im * real[0]);
        real[0] = r0;
        imag[0] = i0;
    }
}

void polyAdd(float* a, int degreeA, const float* b, int degreeB) noexcept
{
    add(a, degreeA, b, degreeB, 1.0f);
}

void polyAddDouble(double* a, int degreeA, const double* b, int degreeB) noexcept
{
    add(a, degreeA, b, degreeB, 1.0);
}

void polySubtract(float* a, int degreeA, const float* b, int degreeB) noexcept
{
    add(a, degreeA, b, degreeB, -1.0f);
}

void polySubtractDouble(double* a, int degreeA, const double* b, int degreeB) noexcept
{
    add(a, degreeA, b, degreeB, -1.0);
}

void polyScale(float* a, float factor, int degree) noexcept
{
    scale(a, factor, degree);
}

void polyScaleDouble(double* a, double factor, int degree) noexcept
{
    scale(a, factor, degree);
}

void polyMultiply(float* a, int degreeA, const float* b, int degreeB) noexcept
{
    multiply(a, degreeA, b, degreeB);
}

void polyMultiplyDouble(double* a, int degreeA, const double* b, int degreeB) noexcept
{
    multiply(a, degreeA, b, degreeB);
}

void polyScaleArgument(float* a, float factor, int degree) noexcept
{
    scaleArgument(a, factor, degree);
}

void polyScaleArgumentDouble(double* a, double factor, int degree) noexcept
{
    scaleArgument(a, factor, degree);
}

void polyCompose(float* p, int degreeP, const float* q, int degreeQ)
{
    compose(p, degreeP, q, degreeQ);
}

void polyComposeDouble(double* p, int degreeP, const double* q, int degreeQ)
{
    compose(p, degreeP, q, degreeQ);
}

void polyReverse(float* a, int degree) noexcept
{
    reverse(a, degree);
}

void polyReverseDouble(double* a, int degree) noexcept
{
    reverse(a, degree);
}

int polyDerivative(float* a, int degree) noexcept
{
    return derivative(a, degree);
}

int polyDerivativeDouble(double* a, int degree) noexcept
{
    return derivative(a, degree);
}

void polyIntegral(float* a, int newDegree) noexcept
{
    integral(a, newDegree);
}

void polyIntegralDouble(double* a, int newDegree) noexcept
{
    integral(a, newDegree);
}

//==============================================================================
void chebyshevPolynomialT(double* output, int n)
{
    if (n < 0)
        return;
    const auto size = static_cast<size_t>(n) + 1;
    std::vector<double> older(size, 0.0), old(size, 0.0), next(size, 0.0);
    older[0] = 1.0;
    if (n >= 1)
        old[1] = 1.0;
    for (int k = 2; k <= n; ++k)
    {
        for (size_t i = 0; i < size; ++i)
            next[i] = (i >= 1 ? 2.0 * old[i - 1] : 0.0) - older[i];
        // Rotates three buffers without copying: older takes T_(k-1), old takes T_k, and next gets
        // a spare buffer that is fully rewritten in the next round.
        older.swap(old);
        old.swap(next);
    }
    const auto& t = n == 0 ? older : old;
    std::copy(t.begin(), t.end(), output);
}

void chebyshevToPoly(double* a, int degree)
{
    if (degree < 0)
        return;
    const auto size = static_cast<size_t>(degree) + 1;
    std::vector<double> sum(size, 0.0), older(size, 0.0), old(size, 0.0), next(size, 0.0);
    older[0] = 1.0;
    if (degree >= 1)
        old[1] = 1.0;
    for (size_t i = 0; i < size; ++i)
    {
        const auto& t = i == 0 ? older : old;
        for (size_t j = 0; j < size; ++j)
            sum[j] += a[i] * t[j];
        // T_1 is already in old when i = 0, and after the last term no further polynomial is
        // needed.
        if (i >= 1 && i < size - 1)
        {
            for (size_t j = 0; j < size; ++j)
                next[j] = (j >= 1 ? 2.0 * old[j - 1] : 0.0) - older[j];
            older.swap(old);
            old.swap(next);
        }
    }
    std::copy(sum.begin(), sum.end(), a);
}

double polyToChebyshev(double* a, int degree)
{
    if (degree < 0)
        return 0.0;
    // x^i = 2^(1 - i) sum_j C(i, j) T_(i - 2j), the T_0 term counted half.
    std::vector<double> c(static_cast<size_t>(degree) + 1, 0.0);
    for (int i = 0; i <= degree; ++i)
    {
        // Doubles as a running binomial, so no factorials are formed. For x^2 it starts at 0.5 for
        // T_2, grows to 1 and is halved for T_0, giving (T_0 + T_2) / 2.
        double weight = std::ldexp(1.0, 1 - i); // C(i, 0) 2^(1 - i)
        for (int j = 0; 2 * j <= i; ++j)
        {
            const int k = i - 2 * j;
            c[static_cast<size_t>(k)] += a[i] * (k == 0 ? 0.5 * weight : weight);
            weight *= static_cast<double>(i - j) / static_cast<double>(j + 1);
        }
    }
    std::copy(c.begin(), c.end(), a);
    return a[0];
}
