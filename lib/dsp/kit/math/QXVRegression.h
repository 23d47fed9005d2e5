#pragma once

#include <utility>

// Least-squares fits on float data through the normal equations and the kit's
// linear solver: multiple linear regression with an intercept, and weighted
// polynomial regression of one variable. Both leave the residuals in the
// caller's response array and allocate scratch for the call (not for the
// audio thread).

// p predictors of N observations (predictor j = 1..p the j-th row of N
// floats); K = p + 1 coefficients (intercept first). Optional outputs: the
// test (p-value, F) and K standard errors. The optional K x K Gram cache is
// used when its first element is above 0, else filled. Returns (R^2, score
// -ln(unexplained share) - 2K/N); an exact fit gives R^2 1 and a score of
// 87.33655 - 2K/N. N <= K or no predictors give the test (0, 3.4028235e38)
// and zero standard errors; a singular Gram matrix gives zero coefficients.
std::pair<float, float> regressionLinear(float* coefficients, const float* predictors, float* response, int n,
                                         int predictorCount, float* test = nullptr,
                                         float* standardErrors = nullptr, float* gramCache = nullptr);
// Coefficients (degree + 1, ascending powers) of the weighted least-squares
// polynomial through (x, y); weights may be null (all 1). x is scaled to
// [-1, 1] for the solve and the scaling undone.
void regressionPolynomial(float* coefficients, int degree, int n, const float* x, float* y,
                          const float* weights = nullptr);
