#pragma once

#include <utility>

// Classical hypothesis tests on summary statistics or samples: Student's t,
// the variance ratio, Levene's test, chi-square goodness of fit, the exact
// binomial test and Grubbs' outlier test, with the normal distribution
// function and a normal confidence interval. p-values are single precision;
// when a special function cannot give a value (its -1) the p-value is NaN.
// The one-sided flag asks for the upper tail. testLevene allocates.

// One sample when n2 < 1 (against mu0), else two samples with pooled variance
// (mean1 - mean2 against mu0). Counts below 2 count as 2. Returns (p, effect
// size); writes t where a place is given.
std::pair<float, float> testStudentT(float mu0, int n1, float mean1, float variance1, bool oneSided, int n2,
                                     float mean2, float variance2, float* t = nullptr) noexcept;
// Chi-square of variance1 against the reference variance2 when n2 <= 0, else F of the two samples.
float testVariance(float variance1, int n1, float variance2, int n2, bool oneSided) noexcept;
// The t test on the absolute deviations from each sample's median (or mean).
float testLevene(const float* first, int n1, const float* second, int n2, bool oneSided, bool median);
// Rescales `expected` in place to the observed total; returns (p, chi-square).
// Degrees of freedom: count - constraints, at least 1.
std::pair<float, float> testChiSquare(const float* observed, float* expected, int count, int constraints,
                                      bool continuity) noexcept;
// The exact binomial test of k successes in n trials of probability p.
float testBinomial(float probability, int successes, int trials, bool oneSided) noexcept;
// The p-value of the value farthest from the mean (its index written where a
// place is given), limited to [0, 1]; 0 below three values. `statistics` may
// hold (mean, variance) instead of computing them.
float testGrubbs(const float* values, int count, int* index = nullptr,
                 const float* statistics = nullptr) noexcept;

// P(X <= x) and P(X > x) of a normal distribution; a step for sd <= 0.
float normalCdf(float x, float mean, float standardDeviation) noexcept;
float normalCdfUpper(float x, float mean, float standardDeviation) noexcept;
// mean -+ z se with z the normal quantile of (level + 1) / 2.
std::pair<float, float> normalConfidenceInterval(float mean, float standardError, float level) noexcept;
