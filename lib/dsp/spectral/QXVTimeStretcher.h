#pragma once

#include "dsp/base/QXVChannelBuffer.h"
#include "dsp/spectral/QXVFormantEnvelope.h"
#include "dsp/spectral/QXVPhaseVocoder.h"

#include <array>
#include <cstdint>

// A voice's time stretcher: the phase vocoder and the state of the resampler
// that follows it. The owner resamples the vocoder's output by `pitchRatio`
// and asks the vocoder for a time stretch of speed / pitch, so that both
// together give the requested speed and pitch.
// With formant correction (the default) the vocoder carries a formant stage
// that bends each shifted spectrum's envelope back to the source's, so that
// the resampling moves the harmonics but not the formants; at a pitch ratio
// of 1 the stage leaves every spectrum untouched.
class QXVTimeStretcher
{
public:
    enum FormantCorrection
    {
        withoutFormantCorrection,
        withFormantCorrection,
    };

    // Off the audio thread (the stage is allocated here, sized by prepare).
    explicit QXVTimeStretcher(FormantCorrection correction = withFormantCorrection);

    // What the formant stage is set to: the envelope by linear prediction,
    // smoothed and limited so that a wide shift cannot boost noise or cut a
    // band away.
    static QXVFormantEnvelope::Settings formantCorrectionSettings() noexcept;
    bool hasFormantCorrection() const noexcept { return vocoder.formantStage != nullptr; }

    // Off the audio thread (with the voice's prepare): every stretch type's
    // configuration for the rate, the arrays, ring and slots, then a reset.
    // A rate that is not positive or a channel count other than 1 or 2 leaves
    // the stretcher unprepared (its vocoder then processes nothing).
    bool prepare(double sampleRate, int channels);
    // Audio thread: the vocoder's reset and the resampler's state back to the start.
    void reset() noexcept;
    // Audio thread: stretch type 0, 1 or 2 (others are ignored), switched to the
    // configuration prepare built for it, then a reset. Allocates and locks nothing.
    void setStretchType(int type) noexcept;
    bool isPrepared() const noexcept { return vocoder.prepared; }
    // Audio thread: the resampler's pitch ratio, the vocoder's band limit for
    // it and the formant stage's shift (the ratio's inverse: the envelope the
    // resampled output should keep). A ratio that is not positive and finite
    // is ignored.
    void setPitchRatio(double ratio) noexcept;

    bool fresh = true;
    int channelMode = 2; // 1 for mono input, 2 for two or more channels
    std::array<int, 2> channelSteps{1, 1};
    bool constructed = true;
    QXVPhaseVocoderDoneRight vocoder;

    // The resampler's state, kept for the owner's driver.
    std::array<int, 2> resamplerSteps{1, 1};
    int channelCount = 0;
    bool resamplerReady = false;
    double pitchRatio = 1.0;
    double maxPitchRatio = 64.001;
    std::array<double, 2> readPositions{};
    std::array<std::array<double, 2>, 2> interpolationPairs{};
    QXVChannelBuffer resamplerInput;
    double appliedSpeed = 1.0;
    double appliedPitch = 1.0;
    std::array<double, 6> rampValues{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    bool rampActive = false;
    double maxSpeed = 8.001;
    bool speedChanged = false;
    bool pitchChanged = false;
    std::int64_t position = 0;

    // The owner's speed bookkeeping: how far the input the vocoder has taken
    // lags the set speed (in input samples), the speeds chosen for the latest
    // frames (newest first), the time ratio of the frame being read out, and
    // for the output sample in which a new frame began, the mixed ratio of
    // the old and new frames' samples it read.
    double positionError = 0.0;
    std::array<double, 4> speedHistory{1.0, 1.0, 1.0, 1.0};
    double frameTimeRatio = 1.0;
    double blendedRatio = 1.0;
    bool blendActive = false;
};
