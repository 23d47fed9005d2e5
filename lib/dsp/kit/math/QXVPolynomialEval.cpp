/*
 * Evaluates polynomials in place over float arrays with three templates, one per recurrence. The
 * public functions only forward to them, and the coefficient type they pass picks the working
 * precision. Each point is converted to T, the recurrence runs in T, and just the result is
 * rounded to float. No state passes from one point to the next.
 */
#include "QXVPolynomialEval.h"

namespace
{
template <typename T> void horner(float* points, int count, const T* c, int degree) noexcept
{
    if (degree < 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        const T x = static_cast<T>(points[i]);
        T b = c[degree];
        for (int k = degree - 1; k >= 0; --k)
            b = b * x + c[k];
        points[i] = static_cast<float>(b);
    }
}

// Divides p by z^2 - r z - s, which has z as a root, so p(z) equals the remainder f z + e. For p =
// z^2 at 1 + 2i, r = 2 and s = -5 take (f, e) from (1, 0) to (2, -5), giving -3 + 4i.
template <typename T> void quadraticDivisor(float* points, int count, const T* c, int degree) noexcept
{
    if (degree < 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        const T x = static_cast<T>(points[2 * i]);
        const T y = static_cast<T>(points[2 * i + 1]);
        T re, im;
        // The general path starts from c[degree - 1], which a constant does not have.
        if (degree == 0)
        {
            re = c[0];
            im = 0;
        }
        else if (degree == 1)
        {
            re = x * c[1] + c[0];
            im = y * c[1];
        }
        else
        {
            const T r = 2 * x;
            const T s = -(x * x + y * y);
            T f = c[degree];
            T e = c[degree - 1];
            for (int k = degree - 2; k >= 0; --k)
            {
                // Both updates need the old f, so the new one waits in nextF.
                const T nextF = r * f + e;
                e = s * f + c[k];
                f = nextF;
            }
            re = x * f + e;
            im = y * f;
        }
        points[2 * i] = static_cast<float>(re);
        points[2 * i + 1] = static_cast<float>(im);
    }
}

template <typename T> void clenshaw(float* points, int count, const T* c, int degree) noexcept
{
    if (degree < 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        const T a = 2 * static_cast<T>(points[i]);
        T b1 = 0, b2 = 0;
        for (int k = degree; k >= 1; --k)
        {
            const T next = a * b1 - b2 + c[k];
            b2 = b1;
            b1 = next;
        }
        // The last step uses x, not 2x. With c = {0, 0, 1} and x = 0.5 the loop ends at b1 = b2 =
        // 1, and 0.5 + 0 - 1 = -0.5 is T_2(0.5).
        points[i] = static_cast<float>(a * static_cast<T>(0.5) * b1 + c[0] - b2);
    }
}
} // namespace

void polyEvaluate(float* points, int count, const float* coefficients, int degree) noexcept
{
    horner(points, count, coefficients, degree);
}

void polyEvaluateDouble(float* points, int count, const double* coefficients, int degree) noexcept
{
    horner(points, count, coefficients, degree);
}

void polyEvaluateComplex(float* points, int count, const float* coefficients, int degree) noexcept
{
    quadraticDivisor(points, count, coefficients, degree);
}

void polyEvaluateComplexDouble(float* points, int count, const double* coefficients, int degree) noexcept
{
    quadraticDivisor(points, count, coefficients, degree);
}

void chebyshevEvaluate(float* points, int count, const float* coefficients, int degree) noexcept
{
    clenshaw(points, count, coefficients, degree);
}

void chebyshevEvaluateDouble(float* points, int count, const double* coefficients, int degree) noexcept
{
    clenshaw(points, count, coefficients, degree);
}
