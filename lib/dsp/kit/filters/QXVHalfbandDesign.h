#pragma once

// Design of polyphase IIR half-band filters: two parallel chains of all-pass
// sections (a + z^-2) / (1 + a z^-2), the coefficients with even indices in
// the first chain and those with odd indices in the second, which has an extra
// one-sample delay; the lowpass is half their sum, the highpass half their
// difference. The coefficients come from the elliptic design (the nome q of
// the transition band and theta-function series). Frequencies and transition
// widths are fractions of the sample rate (0 < transition < 0.5, the stopband
// starting at 0.25 + transition / 2); attenuations are in dB. All in double;
// nothing is allocated.

// The number of coefficients that reaches `attenuation` over the stopband.
int halfbandCoefficientCount(double attenuation, double transition) noexcept;
// k and q of a transition width.
void halfbandTransitionParameters(double& k, double& q, double transition) noexcept;
// The odd filter order for an attenuation (at least 3).
int halfbandOrder(double attenuation, double q) noexcept;
// The stopband attenuation that `count` coefficients reach.
double halfbandAttenuationForCount(int count, double transition) noexcept;
double halfbandAttenuationFromOrder(double q, int order) noexcept;
// Writes the coefficients for an attenuation and returns their count.
int halfbandDesign(double* coefficients, double attenuation, double transition) noexcept;
// Writes `count` coefficients (order 2 count + 1); counts below 1 write nothing.
void halfbandDesignForCount(double* coefficients, int count, double transition) noexcept;
// Coefficient `index` (from 0) of a design of the given order.
double halfbandCoefficient(int index, double k, double q, int order) noexcept;
double halfbandNumeratorSeries(double q, int order, int index) noexcept;
double halfbandDenominatorSeries(double q, int order, int index) noexcept;

// Delays in samples of one section with coefficient a at frequency f; the
// inverted flag negates z^-2, giving (a - z^-2) / (1 - a z^-2), whose phase
// the phase delay takes in (0, 2 pi] (an advance). At f <= 0 the phase delay
// is (a - s)(-2s) / (a + s) with s = -1 when inverted, else 1.
double halfbandUnitPhaseDelay(double coefficient, double frequency, bool inverted) noexcept;
double halfbandUnitGroupDelay(double coefficient, double frequency, bool inverted) noexcept;
// Delays of the lowpass (the first chain's alone with the inverted flag set).
double halfbandPhaseDelay(const double* coefficients, int count, double frequency, bool inverted) noexcept;
double halfbandGroupDelay(const double* coefficients, int count, double frequency, bool inverted) noexcept;

using HalfbandDelayMeasure = double (*)(const double* coefficients, int count, double frequency,
                                        bool inverted);

// Results of the designers for a delay.
enum HalfbandDelayStatus
{
    halfbandDelayFound = 0,
    halfbandDelayOutsideBounds = -1, // the wanted delay is not strictly between those of the bounds
    halfbandAttenuationOutsideRange = -2,
    halfbandDelayNoConvergence = -3, // 1000 bisection steps
    halfbandCountOutsideRange = -4   // count outside 1..256
};

// Bisects the transition width between transitionA and transitionB until the
// design of `count` coefficients has the wanted delay at the frequency within
// the tolerance; checks its attenuation against [lowest, highest] and stores
// attenuation and transition where places are given (either may be null).
int halfbandDesignForPhaseDelay(double* coefficients, double* attenuation, double* transition, int count,
                                double wantedDelay, double frequency, double tolerance,
                                double lowestAttenuation, double highestAttenuation, double transitionA,
                                double transitionB) noexcept;
int halfbandDesignForGroupDelay(double* coefficients, double* attenuation, double* transition, int count,
                                double wantedDelay, double frequency, double tolerance,
                                double lowestAttenuation, double highestAttenuation, double transitionA,
                                double transitionB) noexcept;
int halfbandDesignForDelay(double* coefficients, double* attenuation, double* transition, int count,
                           double wantedDelay, double frequency, double tolerance, double lowestAttenuation,
                           double highestAttenuation, double transitionA, double transitionB,
                           HalfbandDelayMeasure measure, bool inverted) noexcept;
