#pragma once

#include <vector>

// A per-bin gain table for a spectral tilt in dB per octave: bin i of a
// magnitude spectrum is multiplied by gains[i], so that the spectrum rises
// (positive slope) or falls (negative slope) by a fixed number of decibels per
// octave about a reference bin. An empty table means no tilt.
//
// The owner sets the bin count off the audio thread (setNumBins reserves the
// table); setSlope then never allocates.
class QXVSpectralSlope
{
public:
    static constexpr float maxSlope = 60.0f;

    // Off the audio thread. The table is rebuilt for the new count at the next setSlope.
    void setNumBins(int bins);

    // Slope in dB per octave (held to -60..60), reference frequency in Hz (0 or
    // less: bin 1 is the reference), the spectrum's sample rate. Rebuilds the
    // table when anything changed: gains[0] = 1 and gains[i] = 10^(slope x
    // log2(i / r) / 20), r = numBins x 2 x reference / rate (1 without a
    // reference). A slope of 0, or no bins, empties the table.
    void setSlope(float newSlope, float newReferenceFrequency, double newSampleRate) noexcept;

    std::vector<float> gains;
    double sampleRate = 0.0;
    float slope = 0.0f;
    float referenceFrequency = 0.0f;
    int numBins = 0;
};
