#pragma once

// The kit's block filters. Their memory lives in caller-owned arrays and
// persists between calls, so a stream filtered block by block gives the same
// result as in one piece (but for the dither, drawn once per call). Blocks are
// processed in place unless an output is named; a length of 0 or less does
// nothing. Only firProcess and firProcessDouble allocate (a copy of the history
// per call). The recursive sections add a tiny dither against denormal
// numbers, from three process-wide words (one per routine, advanced once per
// call with the multiplier of the kit's noise source, without a lock).

// A delay of exactly bufferLength samples through a circular buffer; output and
// input are different arrays; `position` is the buffer's read/write index.
void ringBufferDelay(float* output, const float* input, int length, float* buffer, int& position,
                     int bufferLength) noexcept;

// y[t] = sum over k = 0..order of taps[k] x[t - k]; the history holds the
// `order` inputs before the block, newest first.
void firProcess(float* block, int length, const float* taps, int order, float* history);
void firProcessDouble(float* block, int length, const double* taps, int order, float* history);

// y[t] = x[t] - sum over k = 1..order of coefficients[k] y[t - k], in double
// (coefficients[0] is not read); the history holds the last `order` outputs,
// newest first. Values below 1e-15 in magnitude become exactly 0.
void allPoleProcess(float* block, int length, const double* coefficients, int order,
                    double* history) noexcept;

// H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1); denominator (a0, a1) with a0 not read.
void firstOrderProcess(float* block, int length, const float* denominator, const float* numerator,
                       float& state) noexcept;
// The same section with its coefficients moving linearly across the block, the
// last sample at the end values (direct form II, one state).
void firstOrderProcessRamped(float* block, int length, const float* denominatorStart,
                             const float* denominatorEnd, const float* numeratorStart,
                             const float* numeratorEnd, float& state) noexcept;
// A biquad in transposed direct form II in double; denominator (a0, a1, a2) with
// a0 not read; state (s1, s2). Returns the last output (0 for an empty block).
float biquadProcess(float* block, int length, const double* denominator, const double* numerator,
                    double* state) noexcept;

// y[t] = median(x[t - 2], x[t - 1], x[t]); the history holds the two inputs
// before the block, older first. Blocks shorter than 2 do nothing.
void medianFilter3(float* block, int length, float* history) noexcept;
// y[t] = median of x[t - 4 .. t]; the state holds the four inputs before the
// block, oldest first.
void medianFilter5(float* block, int length, float* state) noexcept;
