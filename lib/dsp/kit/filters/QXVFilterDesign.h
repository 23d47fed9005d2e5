#pragma once

// Coefficients of IIR filter sections and cascade prototypes. Section types:
// 0 lowpass, 1 bandpass (constant skirt, 0 dB peak), 2 highpass, 3 notch,
// 4 low shelf, 5 high shelf, 6 peaking, 7 all-pass; the first-order designers
// know 0, 2, 4, 5 and 7; any other type gives a pass-through section.
// Digital designers take cycles per sample, analog ones Hz; gains in dB; a Q
// of 0 or less means a bandwidth of -Q octaves. Coefficients are in ascending
// powers (of z^-1 or s), the denominator written first. Prototype lists are
// frequency factors and Qs of (order + 1) / 2 sections, second-order first,
// a Q of 0 marking the first-order section of an odd order. Nothing is allocated.

void designFirstOrderDigital(float* denominator, float* numerator, float frequency, int type,
                             float gainDb) noexcept;
// Normalised to a0 = 1.
void designBiquadDigital(double* denominator, double* numerator, double frequency, double q, int type,
                         double gainDb) noexcept;
void designFirstOrderAnalog(float* denominator, float* numerator, float frequencyHz, int type,
                            float gainDb) noexcept;
void designSecondOrderAnalog(float* denominator, float* numerator, float frequencyHz, float q, int type,
                             float gainDb) noexcept;
// s = 2 rate (1 - z^-1) / (1 + z^-1), no pre-warping; a[0] = 1.
void bilinearTransform(double* digitalDenominator, double* digitalNumerator, const float* analogDenominator,
                       const float* analogNumerator, int order, double sampleRate) noexcept;

void prototypeButterworth(float* frequencies, float* qs, int order) noexcept;
// Orders 1..10 from the table; higher orders add inert sections; orders below 1 write nothing.
void prototypeBessel(float* frequencies, float* qs, int order) noexcept;
void prototypeChebyshev(float* frequencies, float* qs, float rippleDb, int order) noexcept;
// Moves a unit prototype to the cutoff, pre-warped for the rate when the rate
// is above 0; returns the (warped) cutoff.
float prototypeScaleLowpass(float* frequencies, float cutoff, int count, float sampleRate) noexcept;
float prototypeScaleHighpass(float* frequencies, float cutoff, int count, float sampleRate) noexcept;
// Splits each section into two bandpass sections (2 count entries, written in
// place from the last) around the centre with the bandwidth (Hz), pre-warped
// when the rate is above 0; gains receive each section's scale.
void prototypeToBandpass(float* frequencies, float* qs, float* gains, float centre, float bandwidth,
                         int count, float sampleRate) noexcept;
