/*
 * Fits linear and polynomial models by forming the normal equations in float and handing them to
 * matrixSolve. Both functions first gather sums of products, then solve, then subtract the fitted
 * values from the caller's response, so the data there is consumed. A return of 0 from the solver
 * is taken as failure and gives zero coefficients, which leave the response unchanged. The linear
 * fit goes on to derive its quality figures from the variance before and after that subtraction,
 * so the order of these steps is fixed.
 */
#include "QXVRegression.h"

#include "dsp/kit/math/QXVMatrix.h"
#include "dsp/kit/math/QXVPolynomialTools.h"
#include "dsp/kit/math/QXVSpecialFunctions.h"
#include "dsp/kit/math/QXVStatistics.h"
#include "dsp/kit/vectors/QXVReductions.h"
#include "dsp/kit/vectors/QXVVectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float smallestNormal = 1.1754944e-38f;
constexpr float largestFloat = 3.4028235e38f;

// No probability is negative, so a negative result is turned into NaN before it reaches the
// caller.
float orNaN(float p) noexcept
{
    return p < 0.0f ? std::numeric_limits<float>::quiet_NaN() : p;
}
} // namespace

std::pair<float, float> regressionLinear(float* coefficients, const float* predictors, float* response, int n,
                                         int predictorCount, float* test, float* standardErrors,
                                         float* gramCache)
{
    if (n <= 0 || predictorCount < 0 || coefficients == nullptr || response == nullptr ||
        (predictorCount > 0 && predictors == nullptr))
        return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    const int p = predictorCount, k = p + 1;
    const auto size = static_cast<size_t>(k);
    // Predictors are numbered from 1, since index 0 belongs to the intercept, which has no stored
    // row.
    const auto row = [predictors, n](int j)
    { return predictors + static_cast<size_t>(j - 1) * static_cast<size_t>(n); };
    std::vector<float> gram(size * size);
    // A filled cache starts with n, which is positive, so the first element doubles as the valid
    // flag. Set it to 0 before the first use and whenever the predictors or n change; a new
    // response alone may reuse it.
    if (gramCache != nullptr && gramCache[0] > 0.0f)
        std::copy(gramCache, gramCache + size * size, gram.begin());
    else
    {
        gram[0] = static_cast<float>(n);
        for (int j = 1; j <= p; ++j)
        {
            // The intercept acts as a predictor of ones, so its products are plain sums. Both
            // triangles are written because the matrix is symmetric.
            gram[static_cast<size_t>(j)] = gram[static_cast<size_t>(j) * size] = vectorSum(row(j), n);
            for (int i = j; i <= p; ++i)
                gram[static_cast<size_t>(j) * size + static_cast<size_t>(i)] =
                    gram[static_cast<size_t>(i) * size + static_cast<size_t>(j)] =
                        vectorDot(row(j), row(i), n);
        }
        if (gramCache != nullptr)
            std::copy(gram.begin(), gram.end(), gramCache);
    }
    std::vector<float> right(size);
    right[0] = vectorSum(response, n);
    for (int j = 1; j <= p; ++j)
        right[static_cast<size_t>(j)] = vectorDot(row(j), response, n);

    std::vector<float> diagonal(size, 0.0f);
    if (standardErrors != nullptr)
    {
        // Standard errors need the diagonal of the inverse, so the identity is solved for and the
        // coefficients follow by multiplication. Without them a single right-hand side is enough.
        std::vector<float> inverse(size * size);
        matrixIdentity(inverse.data(), k);
        if (matrixSolve(inverse.data(), gram.data(), k, k) != 0.0f)
        {
            matrixVectorMultiply(coefficients, inverse.data(), right.data(), k, k);
            for (size_t i = 0; i < size; ++i)
                diagonal[i] = inverse[i * size + i];
        }
        else
            std::fill(coefficients, coefficients + k, 0.0f);
    }
    else if (matrixSolve(right.data(), gram.data(), k, 1) != 0.0f)
        std::copy(right.begin(), right.end(), coefficients);
    else
        std::fill(coefficients, coefficients + k, 0.0f);

    // Has to be taken before the residuals overwrite the response.
    const float varianceY = statVariance(response, n);
    for (int i = 0; i < n; ++i)
        response[i] -= coefficients[0];
    for (int j = 1; j <= p; ++j)
        vectorMultiplyAdd(response, row(j), -coefficients[j], n);
    const float varianceR = statVariance(response, n);

    float rSquared, f, score;
    if (varianceY > smallestNormal)
    {
        // f is the unexplained share, kept above 0 so that the logarithm stays finite. With f =
        // 0.25, k = 2 and n = 20, R^2 is 0.75 and the score is 1.386 - 0.2 = 1.186.
        f = std::max(varianceR / varianceY, smallestNormal);
        rSquared = 1.0f - f;
        score = -std::log(f) - 2.0f * static_cast<float>(k) / static_cast<float>(n);
    }
    else
    {
        rSquared = 1.0f;
        f = 0.0f;
        // A constant response has no variance to divide by. The score equals -ln(smallestNormal),
        // here without the 2k / n term.
        score = 87.33655f;
    }
    if (standardErrors != nullptr)
    {
        if (n > k)
        {
            // Scales the residual variance to the n - k degrees of freedom left after the fit, by
            // 11/10 for n = 12 and k = 2. After a failed solve the diagonal is 0, and so are the
            // errors.
            const float w = static_cast<float>(n - 1) / static_cast<float>(n - k) * varianceR;
            for (size_t i = 0; i < size; ++i)
                standardErrors[i] = std::sqrt(w * diagonal[i]);
        }
        else
            std::fill(standardErrors, standardErrors + k, 0.0f);
    }
    if (test != nullptr)
    {
        if (p < 1 || n <= k)
        {
            test[0] = 0.0f;
            test[1] = largestFloat;
        }
        else
        {
            const auto dfe = static_cast<float>(n - k), dfr = static_cast<float>(p);
            if (n >= 1000000)
            {
                if (f > 1.0e-6f)
                {
                    const float big = (1.0f - f) * dfe / (f * dfr);
                    // For long data the F value is converted to an argument of the incomplete
                    // gamma function, which tends to big * dfr / 2 as dfe grows. With dfr = 2, big
                    // = 3 and dfe = 1000000 it is just under 3, a p-value of about 0.05.
                    const float x = big * (dfr / 2.0f) * (dfr * big / 6.0f + dfr / 2.0f + dfe - 1.0f) /
                                    (dfr * (2.0f / 3.0f) * big + dfe);
                    test[0] = 1.0f - orNaN(gammaIncompleteLower(dfr / 2.0f, x));
                    test[1] = big;
                }
                else
                {
                    test[0] = 0.0f;
                    test[1] = largestFloat;
                }
            }
            else
            {
                test[0] = orNaN(betaIncomplete(f, dfe / 2.0f, dfr / 2.0f));
                // F is the explained share per predictor over the unexplained share per residual
                // degree of freedom: f = 0.25, dfe = 10 and dfr = 1 give 30. The floor on the
                // divisor keeps it finite when f is 0.
                test[1] = (1.0f - f) * dfe / std::max(f * dfr, dfe * smallestNormal);
            }
        }
    }
    return {rSquared, score};
}

void regressionPolynomial(float* coefficients, int degree, int n, const float* x, float* y,
                          const float* weights)
{
    if (degree < 0 || n <= 0 || coefficients == nullptr || x == nullptr || y == nullptr)
        return;
    const auto count = static_cast<size_t>(n);
    // Dividing by the largest |x| keeps the powers of u within [-1, 1], so high ones cannot swamp
    // the sums.
    const float s = 1.0f / std::abs(x[vectorFarthestIndex(x, 0.0f, n)]);
    std::vector<float> u(count), running(count);
    for (size_t i = 0; i < count; ++i)
    {
        u[i] = s * x[i];
        running[i] = weights != nullptr ? weights[i] : 1.0f;
    }
    const auto size = static_cast<size_t>(degree) + 1;
    // The matrix entry (i, j) depends on i + j alone, so 2 degree + 1 power sums fill it: 5 sums
    // for the 3 x 3 matrix of degree 2.
    std::vector<float> sums(2 * size - 1), right(size);
    for (size_t k = 0; k < sums.size(); ++k)
    {
        sums[k] = vectorSum(running.data(), n);
        if (k < size)
            right[k] = vectorDot(running.data(), y, n);
        // Moves running from w u^k to w u^(k + 1), so it must follow both sums of this round.
        vectorMultiply(running.data(), u.data(), n);
    }
    std::vector<float> h(size * size);
    for (size_t i = 0; i < size; ++i)
        for (size_t j = 0; j < size; ++j)
            h[i * size + j] = sums[i + j];
    if (matrixSolve(right.data(), h.data(), static_cast<int>(size), 1) != 0.0f)
        std::copy(right.begin(), right.end(), coefficients);
    else
        std::fill(coefficients, coefficients + size, 0.0f);
    // The solution is in u = s x. With s = 0.25 a term 8 u^2 becomes 0.5 x^2, and the residuals
    // below can use the original x.
    polyScaleArgument(coefficients, s, degree);
    for (size_t i = 0; i < count; ++i)
    {
        float v = coefficients[degree];
        for (int k = degree - 1; k >= 0; --k)
            v = v * x[i] + coefficients[k];
        y[i] -= v;
    }
}
