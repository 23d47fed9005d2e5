#pragma once

#include <cstdint>
#include <utility>

// Analysis and resynthesis of audio frames: spectral peak picking with
// frequency and time reassignment, cepstra and mel cepstra, linear prediction
// (Levinson recursion, lattice and line-spectral-pair synthesis, conversion to
// line spectral frequencies), an NLMS adaptive filter, envelope and onset
// followers, pitch estimation with octave checking and inharmonicity, spectral
// descriptors, zero-crossing frequency, a phase-locked loop, partial matching
// and additive partial synthesis. Spectra are the packed half spectra of the
// kit's real FFT (QXVTransforms.h); frequencies are in cycles per sample
// unless stated; a count of 0 or less writes nothing. Routines that allocate
// scratch for the call (marked) are not for the audio thread.

// Normalises the window (n + 1 values) to a sum of 1 over its first n and
// derives the frequency window (its derivative, times -1 / (2 pi)), the time
// window (a ramp from -0.5 to 0.5 times the window) and four coefficients of
// the main lobe's amplitude correction in even powers of the bin offset.
// Allocates.
void spectrumPeakWindows(float* window, float* frequencyWindow, float* timeWindow, float* correction, int n);
// Transforms the windowed frame (n values; it becomes its spectrum, Nyquist
// term 0). With a frequency frame (n values, a copy of the input) each of its
// first n/2 entries becomes the reassigned frequency of that bin; with a time
// frame its first n/2 entries become the reassigned time of each bin.
// Amplitudes (n/2, optional) receive, at each local maximum of the power, the
// amplitude of the sinusoid it shows (corrected for the bin offset) and 0
// elsewhere (the bin after a peak included); entry 0 holds the DC value. The magnitude scratch has n/2
// floats. Allocates.
void spectrumPeakPick(float* frame, float* frequencyFrame, float* amplitudes, float* timeFrame, int n,
                      const float* window, const float* frequencyWindow, const float* timeWindow,
                      float* magnitudes, const float* correction);
// Greedy matching pursuit over unit-norm atoms (atomCount atoms of atomLength,
// one after another): picks `picks` times the atom of largest correlation with
// the residual and subtracts it. Allocates.
void matchingPursuit(float* correlations, std::int32_t* indices, int picks, const float* dictionary,
                     int atomCount, float* residual, int atomLength);

// The real cepstrum of a magnitude spectrum of n + 1 values (limited to 1e-10
// of its largest) by the inverse DCT-I of its logarithm; and back.
void cepstrumFromSpectrum(float* values, int n) noexcept;
void spectrumFromCepstrum(float* values, int n) noexcept;
// Mel-frequency cepstral coefficients of a power spectrum of binCount values
// spanning 0 .. rate / 2, through bandCount triangular bands between the
// lowest and highest frequencies (Hz). Allocates.
void melCepstrum(const float* power, float* coefficients, int binCount, int bandCount, int coefficientCount,
                 float sampleRate, float highestFrequency, float lowestFrequency);

// Prediction coefficients a[0..n] (a[0] = 1) and reflection coefficients of
// the autocorrelation r[0..n]; returns (largest |reflection|, residual energy
// ratio); (0, 1) for a silent r, (1, 1) with all zeros for an unstable one.
std::pair<double, double> levinsonDurbin(double* prediction, double* reflection, const float* autocorrelation,
                                         int n) noexcept;
// An FIR of order M with double taps, through the kit's block FIR. Allocates.
void firProcessFromDouble(float* block, float* history, const double* taps, int length, int order);
// An all-pole filter of order M, through the kit's block all-pole filter.
void allPoleFilter(float* block, double* history, const double* coefficients, int length, int order) noexcept;
// The all-pole lattice of reflection coefficients k[0..order - 1]; state holds order doubles.
void latticeSynthesis(float* block, double* state, const double* reflection, int length, int order) noexcept;
// The same with the coefficients moving linearly from start to end across the block. Allocates above
// order 64.
void latticeSynthesisInterpolated(float* block, double* state, const double* start, const double* end,
                                  int length, int order);
// The line spectral frequencies of an even-order prediction polynomial,
// searched on a grid of `resolution` points; true when all were found and rise strictly. Allocates.
bool lpcToLineSpectrum(float* frequencies, const double* prediction, int order, int resolution);
// The all-pole filter 1 / A(z) of even order given by its line spectral
// frequencies; state holds 2 order + 1 doubles.
void lineSpectrumSynthesis(float* block, const float* frequencies, double* state, int length,
                           int order) noexcept;
// The same with each frequency gliding from start to end across the block. Allocates above order 64.
void lineSpectrumSynthesisInterpolated(float* block, const float* start, const float* end, double* state,
                                       int length, int order);
// Normalised LMS: the error (desired minus the filter's estimate) per sample;
// weights and the history of the last filterLength inputs (oldest first) are
// updated in place. Returns the block length. Allocates.
int nlmsFilter(float* error, const float* input, const float* desired, float* weights, float* history,
               int length, int filterLength, float stepSize);
// A second-order phase-locked loop on the input: I/Q pairs out (the input
// demodulated at the loop's phase, low-passed), frequency and phase in and
// out, low-pass state (I, Q) in and out. Returns (frequency, phase).
std::pair<float, float> phaseLockedLoop(const float* input, float* iq, int length, float loopBandwidth,
                                        float lowpassFloor, float& frequency, float& phase,
                                        float* lowpassState) noexcept;

// Mode 0 |x|, 1 x^2, 2 the RMS (x^2 followed, its square root out); the
// state moves towards the detector by 1 / attack rising and 1 / release falling.
void envelopeFollow(const float* input, float* envelope, float& state, int length, float attackSamples,
                    float releaseSamples, int mode) noexcept;
// A fast follower against a slow one held for `hold` samples after each
// onset; detection max(0, (fast / (slow + bias) - 1) x 1.4), above 1 at onsets.
// The state is (fast, slow, hold counter).
void onsetFollow(const float* input, float* detection, float* state, int length, float attack, float release,
                 float holdSamples, float bias) noexcept;

// The pitch of a frame in cycles per sample with a clarity in [0, 1], from
// its autocorrelation below half the frame: method 0 the peak best against the
// sum of the two parts' energies, method 1 the best normalised correlation
// (both may take a multiple of the period), method 2 the first peak above a
// quarter of the best, replaced by a later one only when that is stronger by
// 0.1 for every peak between them, method 3 the lowest minimum of the
// cumulative-mean normalised difference. (0, 0) without a pitch. Allocates.
std::pair<float, float> pitchEstimate(const float* frame, int length, int method);
// The bin of the fundamental among a candidate (a fraction of the Nyquist
// frequency) and its octaves, from the magnitudes (n/2 bins) of its harmonics.
int octaveCorrect(const float* magnitudes, int n, float candidate) noexcept;
// The inharmonicity B of f_h = h f0 (1 + B (h^2 - 1)) fitted to the harmonics
// found near their expected bins; their bins are written (n/2 - 1 beyond the spectrum).
float harmonicInharmonicity(std::int32_t* harmonicBins, int harmonicCount, const float* magnitudes,
                            const float* binFrequencies, int n, float fundamental) noexcept;

// Sign changes per sample (the previous block's last sample first), located
// by linear interpolation; 0 with fewer than two crossings.
float zeroCrossingFrequency(const float* block, float& lastSample, int length) noexcept;
// Geometric over arithmetic mean of the bins between two frequencies; 1 for silence.
float spectralFlatness(const float* spectrum, int binCount, float frequencyA, float frequencyB) noexcept;
// The frequency below which (Low) or above which (High) the fraction of the
// spectrum's sum lies, interpolated within the bin that crosses it.
float spectralRolloffLow(const float* spectrum, int binCount, float fraction) noexcept;
float spectralRolloffHigh(const float* spectrum, int binCount, float fraction) noexcept;

// The spectral flux as one minus the correlation with the previous spectrum.
struct SpectralFluxCorrelation
{
    const float* present;
    float previousNorm;
    float* previous; // binCount values, updated
};
float spectralFluxCorrelation(SpectralFluxCorrelation& record, int binCount) noexcept;
// The flux of absolute differences against its own smoothed level (1.44 ln of the ratio).
struct SpectralFluxDifference
{
    float smoothed;
    float* previous; // binCount values, updated
};
float spectralFluxDifference(const float* present, SpectralFluxDifference& state, int binCount) noexcept;

// Continues the previous partials (frequencies in, ascending) with the
// present peaks (positive magnitudes among n/2 bins): writes every peak's bin
// in bin order with the number of the partial it continues (-1 for a new
// one), replaces the frequencies with the peaks' bin frequencies and the
// count with the number of peaks. The outputs hold n/2 entries. Allocates.
void partialMatch(std::int32_t* bins, std::int32_t* tracks, int& partialCount, const float* binFrequencies,
                  const float* peakMagnitudes, float* frequencies, int n);
// Adds a partial over `length` samples with a cubic phase that meets both
// frequencies and both phases (radians) at its ends; returns the length.
int partialSynthesisCubic(float* output, int length, float startFrequency, float endFrequency,
                          float startAmplitude, float endAmplitude, float startPhase,
                          float endPhase) noexcept;
// Adds a partial whose frequency moves linearly; returns the end phase in [-pi, pi).
float partialSynthesisLinear(float* output, int length, float startFrequency, float endFrequency,
                             float startAmplitude, float endAmplitude, float startPhase) noexcept;
