#pragma once

#include <cstdint>

// Descriptive statistics of float arrays: location, spread, association,
// a histogram, quantile-quantile data and robust outlier scores. Inputs are
// read only unless stated. Long sums follow the kit's fixed order (a float
// head of count mod 16, then float blocks of 16 added to a double total;
// products taken four at a time form float partial sums of four); the mean
// inside a routine is that total as a float divided by the count. Routines
// that reorder data sort a private copy: statMedian, statMedianAbsoluteDeviation,
// statPercentile, statCorrelationSpearman and statRobustOutlierScores
// allocate and are not for the audio thread. Empty inputs give NaN where a
// value is asked for, and write nothing.

float statMean(const float* values, int count) noexcept;
// sum(w x) / sum(w); the plain mean when the weights sum below the smallest normal.
float statWeightedMean(const float* weights, const float* values, int count) noexcept;
// Sample variance (divisor count - 1); 0 below two values.
float statVariance(const float* values, int count) noexcept;
// Unbiased weighted variance; the plain variance when the weights do not allow it.
float statWeightedVariance(const float* weights, const float* values, int count) noexcept;
float statMeanAbsoluteDeviation(const float* values, int count, float centre) noexcept;
float statMedian(const float* values, int count);
// The median of |x - median| (no consistency factor).
float statMedianAbsoluteDeviation(const float* values, int count);
// The order statistic at count x fraction - 0.5, interpolated linearly.
float statPercentile(const float* values, float fraction, int count);
// 0 when any value is 0 or below.
float statGeometricMean(const float* values, int count) noexcept;
// 0 when any value is below the smallest normal float (or NaN).
float statHarmonicMean(const float* values, int count) noexcept;
// Population covariance (divisor count).
float statCovariance(const float* first, const float* second, int count) noexcept;
float statCorrelationPearson(const float* first, const float* second, int count) noexcept;
// 1 - 6 D / (n^3 - n) over rank differences; ties take successive ranks.
float statCorrelationSpearman(const float* first, const float* second, int count);
// Tau-a: the mean over all pairs of sign(dx) sign(dy), ties counting 0.
float statCorrelationKendall(const float* first, const float* second, int count) noexcept;
// Adds each value to its bin of [low, high] (high itself in the last bin; bins
// are not cleared first) and returns how many fell outside (NaN included).
int statHistogram(const float* values, std::int32_t* bins, int count, int binCount, float low,
                  float high) noexcept;
// Sorts `second` ascending; sorts `first` too, or with the normal flag
// overwrites it with normal quantiles at the Blom positions (i + 0.625) / (n + 0.25).
void statQuantilePairs(float* first, float* second, int count, bool normal);
// score = |x - median| / (median of those x factor x 5.18) - 1; all -1 when that
// scale is not above the smallest normal. Returns the number of positive scores.
int statRobustOutlierScores(float* scores, const float* values, int count, float factor);
