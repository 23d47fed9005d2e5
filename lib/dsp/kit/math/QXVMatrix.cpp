/*
 * Implements elementwise operations, products and linear solving on flat row-major arrays. The
 * determinant and the solver both copy their matrix and pass it to one LU decomposition, whose
 * result of 0 is the signal for a singular matrix. The solver then replays the recorded row
 * exchanges on each right-hand side. Intermediate sums run in double and are rounded to float when
 * stored.
 */
#include "QXVMatrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;
constexpr double epsilon = 1.1920929e-7;

size_t at(int r, int c, int columns) noexcept
{
    // Widening before the multiplication keeps large products, such as 50000 * 50000, from
    // overflowing int.
    return static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
}

// The determinant as a float that is 0 only for a singular matrix.
float reportedDeterminant(double d) noexcept
{
    const auto f = static_cast<float>(d);
    // A regular matrix can have a tiny determinant: 1e-20 times the 2 x 2 identity gives 1e-40,
    // which is reported as the smallest normal float so callers don't take it for singular.
    if (std::abs(f) < smallestNormal)
        return d < 0.0 ? -smallestNormal : smallestNormal;
    return f;
}
} // namespace

void matrixIdentity(float* matrix, int n) noexcept
{
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            matrix[at(r, c, n)] = r == c ? 1.0f : 0.0f;
}

void matrixScale(float* matrix, float factor, int rows, int columns) noexcept
{
    // A negative dimension cast to size_t would become a huge element count, so it has to be
    // caught before the cast.
    if (rows <= 0 || columns <= 0)
        return;
    const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    for (size_t i = 0; i < size; ++i)
        matrix[i] *= factor;
}

void matrixAdd(float* a, const float* b, int rows, int columns) noexcept
{
    if (rows <= 0 || columns <= 0)
        return;
    const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    for (size_t i = 0; i < size; ++i)
        a[i] += b[i];
}

void matrixSubtract(float* a, const float* b, int rows, int columns) noexcept
{
    if (rows <= 0 || columns <= 0)
        return;
    const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    for (size_t i = 0; i < size; ++i)
        a[i] -= b[i];
}

float matrixTrace(const float* matrix, int n) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += matrix[at(i, i, n)];
    return static_cast<float>(sum);
}

void matrixTranspose(float* matrix, int rows, int columns)
{
    if (rows <= 0 || columns <= 0)
        return;
    if (rows == columns)
    {
        // Starting at r + 1 visits each pair across the diagonal once; a second visit would swap
        // it back.
        for (int r = 0; r < rows; ++r)
            for (int c = r + 1; c < columns; ++c)
                std::swap(matrix[at(r, c, columns)], matrix[at(c, r, columns)]);
        return;
    }
    // The row length changes from columns to rows, so elements land on places not yet read, hence
    // the copy. In a 2 x 3 matrix, element (0, 2) moves from index 2 to 2 * 2 + 0 = 4.
    const std::vector<float> copy(matrix, matrix + static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            matrix[at(c, r, rows)] = copy[at(r, c, columns)];
}

// The output must not overlap the matrix or the vector, because each entry is stored while later
// rows still have to read both.
void matrixVectorMultiply(float* output, const float* matrix, const float* vector, int rows,
                          int columns) noexcept
{
    for (int r = 0; r < rows; ++r)
    {
        double sum = 0.0;
        for (int c = 0; c < columns; ++c)
            sum += static_cast<double>(matrix[at(r, c, columns)]) * vector[c];
        output[r] = static_cast<float>(sum);
    }
}

void matrixTransposeVectorMultiply(float* output, const float* matrix, const float* vector, int rows,
                                   int columns) noexcept
{
    // Walks down the columns of the stored matrix, so no transposed copy is needed. The output
    // holds one entry per column and the vector one per row.
    for (int c = 0; c < columns; ++c)
    {
        double sum = 0.0;
        for (int r = 0; r < rows; ++r)
            sum += static_cast<double>(matrix[at(r, c, columns)]) * vector[r];
        output[c] = static_cast<float>(sum);
    }
}

void matrixMultiply(float* output, const float* a, const float* b, int m, int k, int p) noexcept
{
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < p; ++c)
        {
            double sum = 0.0;
            for (int i = 0; i < k; ++i)
                sum += static_cast<double>(a[at(r, i, k)]) * b[at(i, c, p)];
            output[at(r, c, p)] = static_cast<float>(sum);
        }
}

float matrixLuDecompose(float* a, int n, std::int32_t* pivots)
{
    if (n <= 0 || a == nullptr)
        return 0.0f;
    // Row scales (squared norms) and the largest magnitude of each original
    // row, in double; both follow their rows through the exchanges.
    constexpr int onStack = 16;
    double scaleStore[onStack], largestStore[onStack];
    std::vector<double> scaleHeap, largestHeap;
    double* scales = scaleStore;
    double* largest = largestStore;
    if (n > onStack)
    {
        scaleHeap.resize(static_cast<size_t>(n));
        largestHeap.resize(static_cast<size_t>(n));
        scales = scaleHeap.data();
        largest = largestHeap.data();
    }
    for (int r = 0; r < n; ++r)
    {
        double s = 0.0, m = 0.0;
        for (int c = 0; c < n; ++c)
        {
            const double v = a[at(r, c, n)];
            s += v * v;
            m = std::max(m, std::abs(v));
        }
        scales[r] = s;
        largest[r] = m;
    }
    double d = 1.0;
    for (int i = 0; i < n; ++i)
    {
        // Finishes the upper-factor entries of column i. The rows must run downwards, since row j
        // uses the entries above it in this column in their final form.
        for (int j = 0; j < i; ++j)
        {
            double v = a[at(j, i, n)];
            for (int k = 0; k < j; ++k)
                v -= static_cast<double>(a[at(j, k, n)]) * a[at(k, i, n)];
            a[at(j, i, n)] = static_cast<float>(v);
        }
        int best = i;
        double bestU = 0.0, bestScale = 0.0;
        // Reduces the rest of the column and picks the row whose entry is largest relative to its
        // row's norm, so scaling a whole row does not affect the choice. For rows {2, 100} and {1,
        // 1} the second wins, as 1/2 exceeds 4/10004.
        for (int k = i; k < n; ++k)
        {
            double u = a[at(k, i, n)];
            for (int l = 0; l < i; ++l)
                u -= static_cast<double>(a[at(k, l, n)]) * a[at(l, i, n)];
            a[at(k, i, n)] = static_cast<float>(u);
            const double stored = a[at(k, i, n)];
            // Compares the ratios cross-multiplied, which avoids dividing by the zero scale of an
            // empty row. On a tie the later row wins.
            if (stored * stored * bestScale >= bestU * bestU * scales[k])
            {
                best = k;
                bestU = stored;
                bestScale = scales[k];
            }
        }
        // Records a position at the time of this step, not an original row number, so the
        // exchanges must be replayed in ascending order.
        if (pivots != nullptr)
            pivots[i] = best;
        if (best != i)
        {
            // Whole rows are exchanged, including the multipliers already stored on the left, so
            // the lower factor stays matched to the permuted matrix. Each exchange flips the
            // determinant's sign.
            for (int c = 0; c < n; ++c)
                std::swap(a[at(i, c, n)], a[at(best, c, n)]);
            std::swap(scales[i], scales[best]);
            std::swap(largest[i], largest[best]);
            d = -d;
        }
        const double u = a[at(i, i, n)];
        // Rounding seldom leaves an exact 0, so the limit is relative to the row's original size.
        // For {1, 2} and {2, 4} the second pivot is 2 - 0.5 * 4 = 0. On this return the matrix is
        // left partly factored.
        if (u == 0.0 || std::abs(u) <= n * epsilon * largest[i])
            return 0.0f;
        d *= u;
        // Dividing by the pivot turns the entries below it into the multipliers of a unit lower
        // factor. The pivot check above keeps this division defined.
        const float reciprocal = 1.0f / a[at(i, i, n)];
        for (int k = i + 1; k < n; ++k)
            a[at(k, i, n)] *= reciprocal;
    }
    return reportedDeterminant(d);
}

float matrixDeterminant(const float* matrix, int n)
{
    if (n <= 0 || matrix == nullptr)
        return 0.0f;
    std::vector<float> copy(matrix, matrix + static_cast<size_t>(n) * static_cast<size_t>(n));
    return matrixLuDecompose(copy.data(), n, nullptr);
}

float matrixSolve(float* x, const float* a, int n, int m)
{
    if (n <= 0 || m <= 0 || x == nullptr || a == nullptr)
        return 0.0f;
    std::vector<float> lu(a, a + static_cast<size_t>(n) * static_cast<size_t>(n));
    std::vector<std::int32_t> pivots(static_cast<size_t>(n));
    // Factoring the copy before touching x is what leaves x unchanged for a singular matrix.
    const float determinant = matrixLuDecompose(lu.data(), n, pivots.data());
    if (determinant == 0.0f)
        return 0.0f;
    for (int c = 0; c < m; ++c)
    {
        // Forward substitution, with each exchange applied just before its row is solved. The
        // pivot position is never below j, so rows already solved stay in place. The lower factor
        // has a unit diagonal, so nothing is divided here.
        for (int j = 0; j < n; ++j)
        {
            const int p = pivots[static_cast<size_t>(j)];
            double v = x[at(p, c, m)];
            x[at(p, c, m)] = x[at(j, c, m)];
            for (int k = 0; k < j; ++k)
                v -= static_cast<double>(lu[at(j, k, n)]) * x[at(k, c, m)];
            x[at(j, c, m)] = static_cast<float>(v);
        }
        // Back substitution starts at the last row, which has one unknown left, and uses the
        // solved rows below. For rows {0, 2} and {1, 0} with right side {4, 3}, the exchange gives
        // {3, 4} and the result is {3, 2}.
        for (int j = n - 1; j >= 0; --j)
        {
            double v = x[at(j, c, m)];
            for (int k = j + 1; k < n; ++k)
                v -= static_cast<double>(lu[at(j, k, n)]) * x[at(k, c, m)];
            x[at(j, c, m)] = static_cast<float>(v) * (1.0f / lu[at(j, j, n)]);
        }
    }
    return determinant;
}
