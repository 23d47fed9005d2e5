#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// The two custom normalised scales of frequency and inverted-time mappings.
// Each curve spans `decades` decades (B = 10^decades); all arithmetic is in
// single precision. The functions returned capture a copy of `decades` only,
// so a range built from them keeps working after the curve object is gone.
// Proportions returned by to0to1 are limited to 0..1 (no number gives 0).

using QXVRemapFunction = std::function<double(double start, double end, double value)>;

struct QXVParameterCustomCurve_Hz
{
    float decades = 3.0f;

    // Ranges from 0 up: start + (end - start) x (B^p - 1) / (B - 1). Ranges
    // across zero: each half spans the decades towards its own end, 0.5 is 0.
    // Ranges wholly below zero: 0.
    QXVRemapFunction from0to1() const;
    QXVRemapFunction to0to1() const;
};

struct QXVParameterCustomCurve_TimeInverted
{
    float decades = 3.0f;

    // Proportion 0 is the end of the range and 1 its start; between them the
    // curve is exponential in 1 / time. A start of 0 uses the logarithmic form
    // end x (B^(1 - p) - 1) / (B - 1).
    QXVRemapFunction from0to1() const;
    QXVRemapFunction to0to1() const;
};

// The normalisable range of a curve kind: start, end, the curve's two
// functions and no snap function (interval 0, skew 1).
template <typename Curve> juce::NormalisableRange<double> makeCurveRange(float start, float end, Curve curve)
{
    return juce::NormalisableRange<double>(start, end, curve.from0to1(), curve.to0to1(), nullptr);
}
