#include "QXVTimeStretcher.h"

#include <cmath>

QXVTimeStretcher::QXVTimeStretcher(FormantCorrection correction)
{
    vocoder.setMaxTimeRatio(64.001 * 8.001);
    const auto& initial = QXVPhaseVocoderDoneRight::stretchTypes[0];
    vocoder.setWindowParameters(initial.windowSeconds, initial.overlap, initial.zeroPadShift);
    if (correction == withFormantCorrection)
    {
        auto stage = std::make_unique<QXVFormantEnvelope>();
        stage->settings = formantCorrectionSettings();
        // The mean across 2 semitones: the predicted envelope is smooth
        // already, and a running mean costs one pass where a median sorts
        // every bin's window.
        stage->smoother.mode = 1;
        vocoder.attachFormantStage(std::move(stage));
    }
}

QXVFormantEnvelope::Settings QXVTimeStretcher::formantCorrectionSettings() noexcept
{
    QXVFormantEnvelope::Settings s;
    s.envelopeMode = 0;
    // Hz: the lag window keeps the envelope from following single harmonics
    // (the prediction would resolve those of a voice above about 300 Hz).
    s.lagBandwidth = 300.0;
    // A tone of one or two partials is left as it is, one of eight or more corrected in full.
    s.noCorrectionPartials = 2;
    s.fullCorrectionPartials = 8;
    s.partialRangeDb = 30.0f;
    s.lowCutLimitDb = 24.0f;
    s.highCutLimitDb = 30.0f;
    s.lowBoostLimitDb = 18.0f;
    s.highBoostLimitDb = 12.0f; // the faint top of a spectrum is mostly noise
    s.kneeScale = 0.75f;
    return s;
}

void QXVTimeStretcher::setPitchRatio(double ratio) noexcept
{
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return;
    pitchRatio = ratio;
    if (vocoder.formantStage != nullptr)
        vocoder.formantStage->settings.shiftRatio = 1.0 / ratio;
    if (isPrepared())
        vocoder.setCutoffForPitchRatio(ratio);
}

bool QXVTimeStretcher::prepare(double sampleRate, int channels)
{
    channelMode = channels > 1 ? 2 : 1;
    channelSteps = {1, 1};
    channelCount = channels;
    resamplerSteps = {1, 1};
    readPositions = {};
    interpolationPairs = {};
    pitchRatio = 1.0;
    resamplerReady = true;
    const int span = static_cast<int>(std::floor(1.0 * maxPitchRatio + 1.0)) + 3;
    vocoder.resamplingSpan = span;
    vocoder.resamplingSpanCopy = span;
    if (!vocoder.prepareFor(sampleRate, channels))
        return false;
    resamplerInput.setSize(channels, span);
    resamplerInput.isClear = false;
    resamplerInput.clear();
    reset();
    return true;
}

void QXVTimeStretcher::reset() noexcept
{
    vocoder.reset();
    readPositions = {};
    interpolationPairs = {};
    pitchRatio = 1.0;
    if (vocoder.formantStage != nullptr)
        vocoder.formantStage->settings.shiftRatio = 1.0;
    appliedSpeed = 1.0;
    appliedPitch = 1.0;
    rampValues[0] = rampValues[1] = rampValues[2] = 1.0;
    rampActive = false;
    position = 0;
    speedChanged = false;
    pitchChanged = false;
    fresh = true;
    positionError = 0.0;
    speedHistory.fill(1.0);
    frameTimeRatio = 1.0;
    blendedRatio = 1.0;
    blendActive = false;
}

void QXVTimeStretcher::setStretchType(int type) noexcept
{
    if (type < 0 || type >= QXVPhaseVocoderDoneRight::numStretchTypes)
        return;
    const auto& t = QXVPhaseVocoderDoneRight::stretchTypes[type];
    vocoder.setWindowParameters(t.windowSeconds, t.overlap, t.zeroPadShift);
    if (vocoder.selectPreparedConfiguration())
        reset();
}
