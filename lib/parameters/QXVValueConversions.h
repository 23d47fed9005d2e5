#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Numeric conversions shared by the voices, the envelopes, the modulation
// handling and the editor. Everything here except midiBufferToMessageArray is
// safe on the audio thread: it allocates nothing, locks nothing and turns
// degenerate input (NaN, infinities, out-of-range values) into finite results.

// The bend of an envelope segment with a curve amount (-1..1): a positive
// curve moves fast at the start and slowly at the end, a negative one the
// opposite; 0 is a straight line. Build it once per segment to keep e^g out
// of the per-sample path.
class QXVCurveShape
{
public:
    // A NaN curve counts as 0; others are limited to -1..1.
    explicit QXVCurveShape(float curve) noexcept;

    // The bent progress of x (limited to 0..1, NaN counts as 0); ends stay at 0 and 1.
    float apply(float x) const noexcept;
    // The bend of a progress already known to lie in 0..1.
    float bend(float x) const noexcept;

    bool isStraight() const noexcept { return straight; }

private:
    float g = 0.0f;
    float denominator = 1.0f; // e^g - 1
    bool straight = true;
};

// QXVCurveShape(curve).apply(x).
float applyCurveShape(float x, float curve) noexcept;

// The curve bend applied symmetrically about the centre of a bipolar
// normalised value x (0..1, 0.5 the centre): 0, 0.5 and 1 stay where they are,
// skew 0 is the identity. A NaN x gives 0.5, a NaN skew counts as 0.
float applyModRemapSkew(float x, float skew) noexcept;

// Gain (0..1) of the granular oscillator's grain window of `length` samples at
// `position` (0..length-1), for a window shape (-1 narrow peak, -0.5 triangle,
// 0 Hann, 0.5 saturated Hann, 1 nearly rectangular) and a peak position, the
// skew (0 falling only, 0.5 symmetric, 1 rising only). A length of 0 or less
// or a position outside the window gives 0; the shape is limited to -1..1
// (NaN counts as 0), the skew to 0..1 (NaN counts as 0.5).
float computeGrainWindow(int length, const int& position, const float& shape, float skew) noexcept;

// Tabulates a grain window of `numPoints` points into storage the caller
// allocated beforehand (the granular voices rebuild their 256-point table
// when shape or skew change).
void fillGrainWindow(float* destination, int numPoints, float shape, float skew) noexcept;

// The length in seconds that a value stands for under the mapping whose
// converter is named (compared by identity with the converter identifiers):
// a note or "NoteToMS" value is the period of the note's frequency, "Hz" the
// period of the frequency, "Time" and "TimeInverted" the value itself, the
// tempo-sync kinds the rate's length at the tempo (-1 for an index outside
// the list; rate values are rounded halves away from zero, as their texts
// are); any other name gives the value unchanged. The result is always
// finite: a frequency below 1e-5 Hz in magnitude counts as +-1e-5 Hz (0 as
// +1e-5), and no number gives 0 s.
double mappedValueToSeconds(double value, const juce::Identifier& converterName, double bpm) noexcept;

// mappedValueToSeconds for a caller that asks every block: the last answer is
// kept and given again while the value, the converter and the tempo stand.
class QXVSecondsMemo
{
public:
    double operator()(double value, const juce::Identifier& converterName, double bpm) noexcept
    {
        if (!(valid && value == lastValue && bpm == lastBpm && converterName == lastConverter))
        {
            lastSeconds = mappedValueToSeconds(value, converterName, bpm);
            lastValue = value;
            lastBpm = bpm;
            lastConverter = converterName;
            valid = true;
        }
        return lastSeconds;
    }

private:
    double lastValue = 0.0, lastBpm = 0.0, lastSeconds = 0.0;
    juce::Identifier lastConverter;
    bool valid = false;
};

// Scales a buffer so that its peak is 1 when the peak (largest magnitude)
// exceeds the threshold; otherwise leaves it as it is. Samples that are no
// finite number count as 0 and are written as 0. For audio that users bring
// (the wave slicer and its pitch analysis).
void normaliseToPeak(float* samples, int count, float threshold) noexcept;

// The events of a MIDI buffer's raw records (its data pointer and size in
// bytes: per event a 32-bit sample position, a 16-bit byte count and the
// bytes), each with its sample position as timestamp. A record that would run
// past the end of the data ends the walk. Allocates the list, so it is for the
// message thread: audio code iterates its juce::MidiBuffer in place.
juce::Array<juce::MidiMessage> midiBufferToMessageArray(const juce::uint8* data, int size);
