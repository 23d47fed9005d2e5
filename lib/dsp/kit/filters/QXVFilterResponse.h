#pragma once

// Responses of rational transfer functions H = B / A at a list of
// frequencies: magnitude and unwrapped phase, and group delay, for digital
// filters (polynomials in z^-1, double coefficients, frequencies in cycles per
// sample) and analog filters (polynomials in s, float coefficients,
// frequencies in Hz). Coefficient arrays hold order + 1 values in ascending
// powers, the denominator first; an order of 0 or less uses c[0] alone. The
// analog routines leave 2 pi f in the caller's frequency array. A count of 0
// or less writes nothing. They allocate complex scratch arrays for the call:
// not for the audio thread.

void filterResponseDigital(float* magnitude, float* phase, const float* frequencies, int count,
                           const double* denominator, int denominatorOrder, const double* numerator,
                           int numeratorOrder);
void filterResponseAnalog(float* magnitude, float* phase, float* frequencies, int count,
                          const float* denominator, int denominatorOrder, const float* numerator,
                          int numeratorOrder);
// In samples.
void groupDelayDigital(float* delay, const float* frequencies, int count, const double* denominator,
                       int denominatorOrder, const double* numerator, int numeratorOrder);
// In seconds (minus the derivative of the phase by the angular frequency).
void groupDelayAnalog(float* delay, float* frequencies, int count, const float* denominator,
                      int denominatorOrder, const float* numerator, int numeratorOrder);
