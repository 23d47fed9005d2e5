#pragma once

#include "dsp/base/QXVAlignedAllocator.h"
#include "dsp/base/QXVFFT.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "dsp/spectral/QXVSpectrumSmoother.h"

#include <array>
#include <memory>
#include <vector>

// An optional stage of the phase vocoder that keeps the spectral envelope (the
// formants) in place when the vocoder's output is later resampled by a pitch
// ratio: it estimates each frame's envelope by linear prediction, builds the
// envelope as it will appear after the shift, and multiplies the frame's
// magnitudes by the ratio of the two. The vocoder runs it when one is
// attached; the sampler's time stretcher attaches one (QXVTimeStretcher).
//
// prepare sizes everything for the vocoder's largest configuration and builds
// one FFT per order it may use, so that selectConfiguration (at a change of
// stretch type) and the per-frame work allocate nothing.
class QXVFormantEnvelope
{
public:
    // The defaults leave the magnitudes untouched: shift 1, exponent 1, everything else off.
    struct Settings
    {
        double shiftRatio = 1.0;
        // The shift is divided by pitchReference^shiftExponent (unless the
        // exponent is 0 or the reference 1), and the correction is raised to it.
        double shiftExponent = 1.0;
        double pitchReference = 1.0;
        double gainDbPerOctaveUp = 0.0;
        double gainDbPerOctaveDown = 0.0;
        // 0: the envelope read at k / shift (Catmull-Rom); 1: for upward shifts,
        // the envelope of a low-passed copy resampled at step shift; 2: cepstral
        // smoothing of the log magnitudes (the first `order` coefficients).
        int envelopeMode = 0;
        double silenceGate = 0.0;         // frame level (RMS) below which a frame is silent
        double lagBandwidth = -1.0;       // Hz of the Gaussian lag window; below 0: off
        double bandwidthExpansion = -1.0; // Hz of the predictor's bandwidth expansion; below 0: off
        double reflectionSmoothing = 1.0; // weight of the new reflection coefficients
        int reflectionSmoothingMode = 0;  // 1: smooth the reflection coefficients across frames
        bool force = false;               // run even when the shift is 1
        // Largest cut and boost of the correction in dB at the low end (20 Hz
        // and below) and at the high end (22,050 Hz and above), blended on a
        // log-like axis between; above kneeScale x a limit the gain bends
        // softly towards it. 24.08 dB is a factor of 16.
        float lowCutLimitDb = 24.08f;
        float highCutLimitDb = 24.08f;
        float lowBoostLimitDb = 24.08f;
        float highBoostLimitDb = 24.08f;
        float kneeScale = 0.75f;
        // A frame of few partials shows no envelope (its partials are all it
        // has): the correction's strength falls from full at
        // fullCorrectionPartials resolved partials within partialRangeDb of
        // the strongest to none at noCorrectionPartials or fewer. With
        // fullCorrectionPartials 0 every frame is corrected in full.
        int noCorrectionPartials = 0;
        int fullCorrectionPartials = 0;
        float partialRangeDb = 30.0f;
    };

    struct LPCResult
    {
        const float* predictor = nullptr; // order + 1 coefficients of A(z), predictor[0] = 1
        int order = 0;
        double frameLevel = 0.0;
        double residualLevel = 0.0;
        bool silent = false;
    };

    QXVFormantEnvelope();
    ~QXVFormantEnvelope();

    // Off the audio thread: prediction order round(rate / 44100 x 96), arrays for
    // frames of up to maxWindowLength samples, one FFT per order in `fftOrders`.
    void prepare(double rate, int maxWindowLength, const int* fftOrders, int orderCount);
    // The vocoder's present window length and FFT order; false when prepare
    // built no FFT of that order. Allocates nothing.
    bool selectConfiguration(int newWindowLength, int newFftOrder) noexcept;

    // Linear prediction of `count` frame samples (autocorrelation divided by
    // count, Levinson-Durbin, optional lag window, bandwidth expansion and
    // reflection smoothing); the result points into the stage's own arrays.
    void analyseLPC(const float* frame, int count, LPCResult& result) noexcept;
    // gain[k] = residual level / (|A(k)| + 1e-8) for the stage's numBins bins.
    void computeEnvelopeGain(const float* frame, int count, float* gain) noexcept;
    // One frame inside the vocoder: the envelopes of the frame (raw samples)
    // and of its shifted version, smoothed across 2 semitones, then the
    // correction applied to the mid magnitudes and, when given, to the two
    // channels' magnitudes.
    void processFrame(const float* frame, int count, float* midMagnitudes, float* leftMagnitudes,
                      float* rightMagnitudes) noexcept;
    // Returns at once when the shift lies within 1e-6 of 1. When the envelopes
    // were renewed since the last call, first rebuilds the correction curve:
    // max((shifted + 1e-8) / (unshifted + 1e-8), 0), raised to the shift
    // exponent, softly limited (boosts by the boost limits, cuts by the cut
    // limits on the inverse), times the level gain, bin 0 at 1. Then
    // multiplies the numBins magnitudes by the curve. Allocates nothing.
    void applyCorrection(float* magnitudes) noexcept;

    // v above the knee bends towards the ceiling and never passes it:
    // ceiling - (ceiling - knee) e^(-(v - knee) / (ceiling - knee)). A knee at
    // or above its ceiling clamps hard at the ceiling.
    static float softLimit(float v, float knee, float ceiling) noexcept;
    // The partials of `count` magnitudes: bins that are the largest within
    // `reach` bins on each side and within rangeDb of the strongest bin.
    static int countPartials(const float* magnitudes, int count, int reach, float rangeDb) noexcept;

    // Times the correction curve was rebuilt since prepare (test hook).
    int getCorrectionRebuilds() const noexcept { return correctionRebuilds; }

    int getOrder() const noexcept { return order; }
    int getNumBins() const noexcept { return numBins; }
    double getShift() const noexcept { return shift; }

    Settings settings;
    double sampleRate = 0.0;
    int windowLength = 0;
    int fftOrder = 0;
    int fftSize = 0;
    int numBins = 0;
    int order = 0;
    std::vector<double> autocorrelation, lagWindow, expansionFactors, prediction, workA, workB, reflection,
        smoothedReflection;
    std::vector<float> predictor;
    std::vector<float> unshiftedEnvelope, shiftedEnvelope, correction, frequencyWeight;
    std::vector<float> frameCopy, resampled;
    std::vector<double> frameSamples; // the analysed frame in double, for the autocorrelation
    QXVAlignedFloatVector predictorSpectrum;
    std::array<QXVTPTLowpassFilter, 3> lowpass;
    QXVSpectrumSmoother smoother;
    double cachedLagBandwidth = -1.0;
    double cachedExpansion = -1.0;
    bool envelopeRenewed = false;
    int correctionRebuilds = 0;
    double shift = 1.0;
    double levelGain = 1.0;
    // The present frame's share of the correction (0 to 1), by its partials.
    double partialStrength = 1.0;
    // How far apart two partials must be, in bins: the analysis window's main lobe.
    int partialReach = 2;

private:
    // r[0 .. order] of n frame samples, each divided by n.
    void autocorrelate(const float* frame, int n) noexcept;
    void raiseOrder(int i, double k) noexcept;
    void levinsonDurbin(int& orderInUse) noexcept;
    void stepUp(const std::vector<double>& coefficients) noexcept;
    void stepDown() noexcept;
    void shiftByInterpolation() noexcept;
    void cepstralEnvelope(const float* magnitudes) noexcept;

    std::vector<std::unique_ptr<QXVFFT>> ffts;
    QXVFFT* fft = nullptr;
};
