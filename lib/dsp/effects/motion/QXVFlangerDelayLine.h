#pragma once

// Frequency of MIDI note 0 (A4 = 440 Hz) to seven significant digits, in hertz.
inline constexpr float lowestNoteFrequency = 8.175798f;

// The size of each of the flanger's delay lines at a sample rate: room for a
// sixteenth of a period of the lowest note, four times over.
struct QXVFlangerDelayLineSize
{
    int samplesNeeded = 0; // n: rate / (lowest note x 0.0625 x 0.25), in single precision, truncated
    int length = 1;        // the smallest power of two above n
    int mask = 0;          // length - 1, for wrapping an index
};

// A rate of 0, a negative one or NaN needs no samples (length 1, mask 0).
// Rates so high that the length would pass 2^30 get that length.
QXVFlangerDelayLineSize flangerDelayLineSize(double sampleRate) noexcept;
