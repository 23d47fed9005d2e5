/*
 * Runs a reverb inside an effect slot and feeds the display drawn from it. Each block turns the
 * slot's rows and the cached state into one parameter set, hands it to the reverb, offers the
 * display a new record and then ducks the wet signal by the dry input. The same conversion serves
 * the silent advance at rest and the record built from settings, so sound and picture follow the
 * same rules. The predelay stored during a block later helps decide how long the output must stay
 * quiet before the effect rests. Preparing comes first, as it gives the reverb and the ducker
 * their sample rate.
 */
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
        // Set before logging, so a node that is prepared repeatedly without a plate warns once.
        warnedWithoutPlate = true;
        if (processorInterface != nullptr)
            processorInterface->log() << QXVLogLevel::WARN << getModuleDisplayName()
                                      << ": no memory for the plate; the late reverb stays silent";
    }
    // The ducker starts at its settings, so that no ramp from its prepared values touches the signal.
    ducker.prepareAt(rate, block, cachedState.getFloat(QXVReverbKeys::DuckAmount),
                     cachedState.getFloat(QXVReverbKeys::DuckTime));
    // The first block after a prepare publishes the view's record again.
    drawnSettingsValid = false;
}

// Only the tempo comes from the rows passed in; the free time, the sync switch and the synced rate
// are read from the cached state.
float QXVPlenthReverbNode::predelaySecondsFrom(const QXVEffectValues& rows) const noexcept
{
    double seconds = static_cast<double>(cachedState.getFloat(QXVReverbKeys::PredelayTimeSeconds));
    if (cachedState.getBool(QXVReverbKeys::PredelaySync))
    {
        const int rate = cachedState.getInt(QXVReverbKeys::PredelayTimeSyncRate);
        // Stored rates count from 1 while the conversion counts from 0, so a stored 1 asks for
        // rate 0. A stored 0 or less means no predelay.
        seconds = rate <= 0 ? 0.0 : syncRateToSeconds(1.0, rate - 1, static_cast<double>(rows.tempo()));
    }
    // This has to precede the limit below, because std::min would hand a NaN in its first argument
    // straight through. An infinite time becomes 0 here, not the longest delay.
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    return static_cast<float>(std::min(seconds, static_cast<double>(QXVSimpleDelay::maxSeconds)));
}

// Writes no member, so the display can convert the present settings without disturbing the values
// of the running block. A new parameter added here reaches both paths; publishViewState needs it
// in its comparison too if the view draws it.
QXVPlenthReverb::Parameters QXVPlenthReverbNode::parametersFrom(const QXVEffectValues& rows) const noexcept
{
    QXVPlenthReverb::Parameters p;
    p.predelaySeconds = predelaySecondsFrom(rows);
    p.predelayFeedback = rows.value(predelayFeedback);
    p.size = rows.value(size);
    p.decay = rows.value(decay);
    p.damping = rows.value(damping);
    p.attack = rows.value(attack);
    p.width = rows.value(width);
    p.earlyLateBalance = rows.value(earlyLateBalance);
    p.diffusionSend = rows.value(diffusionSendAmount);
    p.modDepth = rows.value(modDepth);
    p.modRate = rows.value(modRate);
    p.highpassFrequency = rows.value(highpass);
    p.lowpassFrequency = rows.value(lowpass);
    p.shelfFrequency = rows.value(highShelfFreq);
    p.shelfGain = rows.value(highShelfGain);
    return p;
}

QXVPlenthReverb::Parameters QXVPlenthReverbNode::makeParameters() noexcept
{
    const auto p = parametersFrom(blockRows());
    // Kept for getTailSamples, which counts the predelay into the time before rest.
    predelaySeconds = p.predelaySeconds;
    return p;
}

// Fills the record with the values the ramps are heading for, where makeViewState reads them
// mid-ramp. The caller must pass a record whose diffusionLfo holds the last block's modulation,
// since the stages are placed by it; that field and the stamp are left as they came.
bool QXVPlenthReverbNode::buildViewFromSettings(ViewState& state) const noexcept
{
    const float rate = reverb.diffuser.sampleRate;
    // Without a rate no length in samples can be given. The negated test also turns away a NaN.
    if (!(rate > 0.0f))
        return false;
    const auto p = parametersFrom(settingsRows());
    state.decay = p.decay;
    state.damping = p.damping;
    state.attack = p.attack;
    // The geometry the diffuser's ramps arrive at, moved by the last block's modulation.
    float sizeSeconds = 0.0f, depth = 0.0f;
    QXVPlenthReverb::diffuserSettings(p, sizeSeconds, depth);
    // An attack of 0 gives a skew of 1, and each further unit multiplies it by 1.1.
    const float skew = std::pow(1.1f, p.attack);
    for (size_t k = 0; k < state.stageFactors.size(); ++k)
    {
        // The stages' ratios are the diffuser's constants.
        state.ratios[k] = reverb.diffuser.stages[k].ratios;
        state.stageFactors[k] =
            QXVShapedDiffuser::shapedPosition(static_cast<int>(k), state.diffusionLfo[k] * depth, skew);
    }
    state.sizeSamples = sizeSeconds * rate;
    // At least one sample, so that arrival times can be divided by it.
    state.referenceSamples = std::max(1.0f, QXVShapedDiffuser::maxSizeSeconds * rate);
    state.shelf = designIIRResponse(reverb.sampleRate, QXVIIRType::highShelf, p.shelfFrequency,
                                    QXVMultiFilter<0, QXVIIRFilter>::butterworthQ, p.shelfGain);
    return true;
}

void QXVPlenthReverbNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    // The reverb still has to run on silent input, because its tail goes on sounding; the zeros
    // keep leftovers in the buffers out of it.
    if (inputClear)
    {
        juce::FloatVectorOperations::clear(left, n);
        juce::FloatVectorOperations::clear(right, n);
    }
    const auto p = makeParameters();
    reverb.setParameters(p, n);
    reverb.processBlock(left, right, n);
    publishViewState(p, n);

    // Set ahead of the test switch, so the ducker's times stay current even while its processing
    // is skipped.
    ducker.setTimes(cachedState.getFloat(QXVReverbKeys::DuckAmount),
                    cachedState.getFloat(QXVReverbKeys::DuckTime));
    if (duckerOffForTesting)
        return;
    // The ducker listens to the dry input kept by the frame, since left and right already hold the
    // reverb here. The count is limited to the samples the dry buffer has.
    const auto& dry = io.dryWet.dryBuffer;
    ducker.process(left, right, dry.getReadPointer(0), dry.getReadPointer(1),
                   std::min(n, dry.getNumSamples()));
}

QXVPlenthReverbNode::ViewState QXVPlenthReverbNode::makeViewState() const noexcept
{
    ViewState state;
    state.decay = reverb.settings.decay;
    state.damping = reverb.settings.damping;
    state.attack = reverb.settings.attack;
    const auto& diffuser = reverb.diffuser;
    for (size_t k = 0; k < state.ratios.size(); ++k)
    {
        state.ratios[k] = diffuser.stages[k].ratios;
        state.stageFactors[k] = diffuser.positions[k].value;
    }
    state.sizeSamples = diffuser.parameters[0].getCurrentValue();
    state.referenceSamples = std::max(1.0f, QXVShapedDiffuser::maxSizeSeconds * diffuser.sampleRate);
    state.shelf = reverb.highShelf.makeResponse();
    state.diffusionLfo = diffuser.lfoShape;
    state.madeFrom = getBlockSettingsStamp();
    return state;
}

// Publishes only when the picture can have changed, which spares copying a record on every block
// of a steady reverb.
void QXVPlenthReverbNode::publishViewState(const QXVPlenthReverb::Parameters& p, int n) noexcept
{
    // The balance and the diffusion send change nothing the view draws.
    const auto& d = drawnSettings;
    const bool changed = !drawnSettingsValid || p.predelaySeconds != d.predelaySeconds ||
                         p.predelayFeedback != d.predelayFeedback || p.size != d.size || p.decay != d.decay ||
                         p.damping != d.damping || p.attack != d.attack || p.width != d.width ||
                         p.modDepth != d.modDepth || p.modRate != d.modRate ||
                         p.highpassFrequency != d.highpassFrequency ||
                         p.lowpassFrequency != d.lowpassFrequency || p.shelfFrequency != d.shelfFrequency ||
                         p.shelfGain != d.shelfGain;
    if (changed)
    {
        drawnSettings = p;
        drawnSettingsValid = true;
        // The size and the stage lengths glide for a few ms after a change.
        settleSamples = static_cast<int>(0.1f * reverb.sampleRate);
    }
    // Read before the block is subtracted, so the block in which the time runs out still
    // publishes. At 48 kHz the wait is 4800 samples, and with blocks of 512 the change and the
    // nine blocks after it publish.
    const bool settling = settleSamples > 0;
    settleSamples = std::max(0, settleSamples - n);
    if (changed || settling || p.modDepth > 0.0f)
        viewSnapshot.publish(makeViewState());
}

void QXVPlenthReverbNode::clearEffect() noexcept
{
    reverb.reset();
}

void QXVPlenthReverbNode::clearEffectForRest() noexcept
{
    reverb.clearSignal();
}

void QXVPlenthReverbNode::advanceEffectAtRest(int numSamples) noexcept
{
    // Going through makeParameters keeps the stored predelay current at rest as well.
    reverb.advanceSilent(makeParameters(), numSamples);
}

// Gives each chorus oscillator the phase it would have had if it had run from host position 0 at
// its present frequency, so the same position gives the same modulation.
void QXVPlenthReverbNode::alignToHostPosition(double position) noexcept
{
    auto& chorus = reverb.chorus;
    for (auto& oscillator : chorus.oscillators)
    {
        const double f = static_cast<double>(oscillator.frequency);
        const double r = static_cast<double>(chorus.sampleRate);
        // A standing oscillator has no period to divide by, so it starts at phase 0.
        if (!(std::abs(f) > 0.0) || !(r > 0.0))
        {
            oscillator.phase = 0.0;
            continue;
        }
        const double period = r / f;
        // With 0.5 Hz at 48 kHz the period is 96000 samples, and position 120000 gives 24000 /
        // 96000 = 0.25. A position of -24000 gives -0.25, which the floor below turns into 0.75.
        const double c = std::fmod(position, period) / period;
        oscillator.phase = QXVOptimizedSineOsc::wrapPhase(c - std::floor(c));
    }
}

int QXVPlenthReverbNode::getTailSamples() const noexcept
{
    // The effect rests once its output has stayed below the floor for this
    // long: the longest a sound can travel inside it without reaching the
    // output, the predelay's pass, the four diffuser stages (each at most its
    // size) and a margin for the plate's loops.
    const double rate = static_cast<double>(reverb.sampleRate);
    // The target size is taken, not the gliding one, so a size that is still growing already
    // counts in full.
    const double diffuserSamples =
        4.0 * static_cast<double>(std::max(0.0f, reverb.diffuser.parameters[0].getTargetValue()));
    // A predelay of 0.25 s at 48 kHz with a diffuser size of 2400 samples gives 0.75 x 48000 + 4 x
    // 2400 = 45600 samples.
    const double samples = (static_cast<double>(predelaySeconds) + 0.5) * rate + diffuserSamples;
    // The cap keeps the value within the range of int before the cast.
    return static_cast<int>(std::min(samples, static_cast<double>(1 << 30)));
}

void QXVPlenthReverbNode::resyncToHost()
{
    applyFrameSettings(true);
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
    if (auto* fader = getResetFader())
    {
        // The request goes in ahead of transportStarted, so it is already there when the start is
        // handled.
        if (bpmScalarChangedThisBlock)
            fader->requestReset();
        fader->transportStarted();
    }
}

void QXVPlenthReverbNode::onReset(bool positionJumped)
{
    // The tail rings on across a jump.
    if (positionJumped)
        return;
    reverb.reset();
    ducker.resetEnvelopes();
    // Placed last, so the phases written here are the ones the next block starts from.
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}
