/*
 * Provides a reference solution for dense linear systems, stored row by row, by reducing to
 * triangular form and substituting backwards. Matrix and right side are taken by value, so the
 * caller's data survive the elimination. The matrix must be non-singular, as the pivots are
 * divisors.
 */
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace tessaly::test
{
// Gaussian elimination with partial pivoting in long double: A x = b.
inline std::vector<long double> solveLong(std::vector<long double> a, std::vector<long double> b, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Picking the largest entry left in the column keeps the factors at magnitude 1 or below,
        // which limits rounding growth.
        int p = i;
        for (int k = i + 1; k < n; ++k)
            if (std::fabs(a[static_cast<size_t>(k * n + i)]) > std::fabs(a[static_cast<size_t>(p * n + i)]))
                p = k;
        for (int c = 0; c < n; ++c)
            std::swap(a[static_cast<size_t>(i * n + c)], a[static_cast<size_t>(p * n + c)]);
        std::swap(b[static_cast<size_t>(i)], b[static_cast<size_t>(p)]);
        for (int k = i + 1; k < n; ++k)
        {
            const long double f = a[static_cast<size_t>(k * n + i)] / a[static_cast<size_t>(i * n + i)];
            for (int c = i; c < n; ++c)
                a[static_cast<size_t>(k * n + c)] -= f * a[static_cast<size_t>(i * n + c)];
            b[static_cast<size_t>(k)] -= f * b[static_cast<size_t>(i)];
        }
    }
    std::vector<long double> x(static_cast<size_t>(n));
    // Runs upwards, since each row needs the unknowns after it.
    for (int i = n - 1; i >= 0; --i)
    {
        long double v = b[static_cast<size_t>(i)];
        for (int c = i + 1; c < n; ++c)
            v -= a[static_cast<size_t>(i * n + c)] * x[static_cast<size_t>(c)];
        x[static_cast<size_t>(i)] = v / a[static_cast<size_t>(i * n + i)];
    }
    return x;
}

} // namespace tessaly::test
