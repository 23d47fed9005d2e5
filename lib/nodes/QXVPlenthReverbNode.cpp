#include "QXVPlenthReverbNode.h"

#include "constants/QXVEngineNodeKeys.h"
#include "core/QXVLog.h"
#include "parameters/QXVSyncRates.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
QXVEffectFrameOptions reverbFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::quadratic;
    options.fadesOnStop = true;
    return options;
}
} // namespace

QXVPlenthReverbNode::QXVPlenthReverbNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, reverbFrame())
{
    jassert(cachedState.size() == QXVReverbKeys::numStateRows);
    reverb.outputTrim = 1.0f;
}

QXVPlenthReverbNode::~QXVPlenthReverbNode() = default;

void QXVPlenthReverbNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    const auto rate = static_cast<float>(sampleRate);
    const auto block = static_cast<float>(maximumBlockSize);
    reverb.prepare(rate, block);
    if (!reverb.hasPlate() && !warnedWithoutPlate)
    {
        warnedWithoutPlate = true;
        if (processorInterface != nullptr)
            processorInterface->log() << QXVLogLevel::WARN << getModuleDisplayName()
                                      << ": no memory for the plate; the late reverb stays silent";
    }
    // The ducker starts at its settings, so that no ramp from its prepared values touches the signal.
    ducker.prepareAt(rate, block, cachedState.getFloat(QXVReverbKeys::DuckAmount),
                     cachedState.getFloat(QXVReverbKeys::DuckTime));
}

float QXVPlenthReverbNode::computePredelaySeconds() noexcept
{
    double seconds = static_cast<double>(cachedState.getFloat(QXVReverbKeys::PredelayTimeSeconds));
    if (cachedState.getBool(QXVReverbKeys::PredelaySync))
    {
        const int rate = cachedState.getInt(QXVReverbKeys::PredelayTimeSyncRate);
        seconds = rate <= 0 ? 0.0 : syncRateToSeconds(1.0, rate - 1, static_cast<double>(getScaledBpm()));
    }
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    return static_cast<float>(std::min(seconds, static_cast<double>(QXVSimpleDelay::maxSeconds)));
}

void QXVPlenthReverbNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    if (inputClear)
    {
        juce::FloatVectorOperations::clear(left, n);
        juce::FloatVectorOperations::clear(right, n);
    }
    predelaySeconds = computePredelaySeconds();
    QXVPlenthReverb::Parameters p;
    p.predelaySeconds = predelaySeconds;
    p.predelayFeedback = getParameterValueArrayEntry(predelayFeedback);
    p.size = getParameterValueArrayEntry(size);
    p.decay = getParameterValueArrayEntry(decay);
    p.damping = getParameterValueArrayEntry(damping);
    p.attack = getParameterValueArrayEntry(attack);
    p.width = getParameterValueArrayEntry(width);
    p.earlyLateBalance = getParameterValueArrayEntry(earlyLateBalance);
    p.diffusionSend = getParameterValueArrayEntry(diffusionSendAmount);
    p.modDepth = getParameterValueArrayEntry(modDepth);
    p.modRate = getParameterValueArrayEntry(modRate);
    p.highpassFrequency = getParameterValueArrayEntry(highpass);
    p.lowpassFrequency = getParameterValueArrayEntry(lowpass);
    p.shelfFrequency = getParameterValueArrayEntry(highShelfFreq);
    p.shelfGain = getParameterValueArrayEntry(highShelfGain);
    reverb.setParameters(p, n);
    for (int i = 0; i < n; ++i)
        reverb.processSample(left[i], right[i]);

    ducker.setTimes(cachedState.getFloat(QXVReverbKeys::DuckAmount),
                    cachedState.getFloat(QXVReverbKeys::DuckTime));
    if (duckerOffForTesting)
        return;
    const auto& dry = io.dryWet.dryBuffer;
    ducker.process(left, right, dry.getReadPointer(0), dry.getReadPointer(1),
                   std::min(n, dry.getNumSamples()));
}

void QXVPlenthReverbNode::clearEffect() noexcept
{
    reverb.reset();
}

void QXVPlenthReverbNode::alignToHostPosition(double position) noexcept
{
    auto& chorus = reverb.chorus;
    for (auto& oscillator : chorus.oscillators)
    {
        const double f = static_cast<double>(oscillator.frequency);
        const double r = static_cast<double>(chorus.sampleRate);
        if (!(std::abs(f) > 0.0) || !(r > 0.0))
        {
            oscillator.phase = 0.0;
            continue;
        }
        const double period = r / f;
        const double c = std::fmod(position, period) / period;
        oscillator.phase = QXVOptimizedSineOsc::wrapPhase(c - std::floor(c));
    }
}

int QXVPlenthReverbNode::getTailSamples() const noexcept
{
    // The predelay's pass, then the diffuser and the plate (a few seconds at most above the floor).
    const double rate = static_cast<double>(reverb.sampleRate);
    const double samples = (static_cast<double>(predelaySeconds) + 5.0) * rate;
    return static_cast<int>(std::min(samples, static_cast<double>(1 << 30)));
}

void QXVPlenthReverbNode::resyncToHost()
{
    applyFrameSettings(true);
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
    if (auto* fader = getResetFader())
    {
        if (bpmScalarChangedThisBlock)
            fader->requestReset();
        fader->transportStarted();
    }
}

void QXVPlenthReverbNode::onReset(bool positionJumped)
{
    if (positionJumped)
        return;
    reverb.reset();
    ducker.resetEnvelopes();
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}
