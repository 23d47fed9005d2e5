/*
 * Runs a multi-tap delay, ducked by the dry signal, as one effect of a slot. Each block,
 * processEffect serves a pending view reset, lets updateBlock hand the current settings to the
 * delay and the ducker, processes the audio and publishes a snapshot. While no block runs,
 * buildViewFromSettings computes the same kind of record straight from the settings. Both paths go
 * through tapSettings, effectRateHz and effectRouting, so a change to one of these reaches the
 * sound and the display together.
 */
#include "QXVNimbrelDelayNode.h"

#include "constants/QXVDelayKeys.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVValueConversions.h"

#include <algorithm>
#include <cmath>

namespace
{
// 1/sqrt(2), the Q at which a second-order low- or high-pass is maximally flat and has no peak at
// its cutoff.
constexpr float butterworthQ = 0.70710677f;
// Four beats: the length of "SyncRate" index 21.
constexpr double syncUnitIndex = 21.0;

QXVEffectFrameOptions delayFrame()
{
    QXVEffectFrameOptions options;
    options.mixLaw = QXVDryWet::quadratic;
    options.fadesOnStop = true;
    return options;
}

const juce::Identifier& syncRateName()
{
    static const juce::Identifier name("SyncRate");
    return name;
}
} // namespace

QXVNimbrelDelayNode::QXVNimbrelDelayNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, delayFrame())
{
    // cachedState is read by QXVDelayKeys row numbers throughout, so its size has to match that
    // list. The check acts in debug builds only.
    jassert(cachedState.size() == QXVDelayKeys::numStateRows);
    // The name is made here: made in the first block, it would allocate on the audio thread.
    syncRateName();
}

QXVNimbrelDelayNode::~QXVNimbrelDelayNode() = default;

void QXVNimbrelDelayNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    const auto rate = static_cast<float>(sampleRate);
    const auto block = static_cast<float>(maximumBlockSize);
    delay.prepare(rate, block);
    // The ducker starts at its settings, so that no ramp from its prepared values touches the signal.
    ducker.prepareAt(rate, block, cachedState.getFloat(QXVDelayKeys::DuckAmount),
                     cachedState.getFloat(QXVDelayKeys::DuckTime));
    // Forgetting the mappings makes the first updateBlock compare against these defaults, and it
    // resets the delay if the parameters use other ones.
    delayMappingName = {};
    spreadStereoMapping = false;
    // A view reset requested before this prepare is dropped.
    viewResetRequested.store(false, std::memory_order_relaxed);
    // Gives views a record of the prepared delay before the first block has run.
    publishViewState();
}

//==============================================================================
float QXVNimbrelDelayNode::effectRateValue() noexcept
{
    return effectRateHz(blockRows());
}

// Range index 1 holds a synced rate: the value is converted to seconds at the rows' tempo and
// inverted, so 0.25 s becomes 4 Hz. With another index, or without a range, the value is returned
// unchanged. A length of zero or less gives 0 Hz, which avoids a division by zero.
float QXVNimbrelDelayNode::effectRateHz(const QXVEffectValues& rows) const noexcept
{
    const float value = rows.value(effectRate);
    const auto* range = rows.range(effectRate);
    if (range == nullptr || rows.rangeIndex(effectRate) != 1)
        return value;
    const double seconds =
        mappedValueToSeconds(value, range->converterName, static_cast<double>(rows.tempo()));
    return seconds > 0.0 ? static_cast<float>(1.0 / seconds) : 0.0f;
}

// A stored routing of 7 is held to 2 and returned as 3. The bypass switch wins over the routing
// and gives 0.
int QXVNimbrelDelayNode::effectRouting() const noexcept
{
    // Stored values outside their menus behave as their clamped neighbours.
    return cachedState.getBool(QXVDelayKeys::EffectsBypassed)
               ? 0
               : std::clamp(cachedState.getInt(QXVDelayKeys::EffectsRouting), 0, 2) + 1;
}

// Continuous values come from the given rows, switches and the tap count from cachedState. The
// audio path passes its block's rows and the view path the settings' rows. blockLength stays at
// its default, and updateBlock fills it in.
QXVNimbrelDelay::BlockSettings QXVNimbrelDelayNode::tapSettings(const QXVEffectValues& rows, float seconds,
                                                                bool stereoSpread) const noexcept
{
    QXVNimbrelDelay::BlockSettings s;
    s.analog = cachedState.getBool(QXVDelayKeys::AnalogFeedbackActive);
    // std::clamp would hand a NaN through, because its comparisons are false for it. The finite
    // test sends NaN and infinity to the longest base time instead.
    s.baseTime = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, QXVNimbrelDelay::maxBaseSeconds)
                                        : QXVNimbrelDelay::maxBaseSeconds;
    s.spread = rows.value(spread);
    s.spreadStereoMapping = stereoSpread;
    s.tapSpacing = rows.value(tapSpacing);
    s.snap = cachedState.getBool(QXVDelayKeys::TapSpacingSnapActive);
    s.tapSpray = rows.value(tapSpray);
    s.tapRamp = rows.value(tapRamp);
    const int taps = cachedState.getInt(QXVDelayKeys::NumberOfTaps);
    // The stored count starts at zero: 0 gives one tap and 3 gives four. Negative values give one
    // tap, and values past the menu stop at maxTaps.
    s.tapCount = taps < 0 ? 1 : std::min(QXVNimbrelDelay::maxTaps, taps + 1);
    return s;
}

// Resets for a changed mapping or routing come first, then the loop gains, and only then the tap
// update, so new tap settings are applied after any clearing.
void QXVNimbrelDelayNode::updateBlock(int n) noexcept
{
    const double tempo = static_cast<double>(blockTempo());
    // At 120 BPM the four beats last 2 s.
    syncUnitSeconds = static_cast<float>(mappedValueToSeconds(syncUnitIndex, syncRateName(), tempo));

    // A switch of the time's or the spread's mapping starts from empty lines.
    const auto* timeParameter = parameterHandler->parameters[static_cast<size_t>(delayTime)];
    const auto* spreadParameter = parameterHandler->parameters[static_cast<size_t>(spread)];
    const juce::Identifier mapping =
        timeParameter != nullptr ? timeParameter->getAudioRange().converterName : juce::Identifier();
    const bool stereoSpread = spreadParameter != nullptr && spreadParameter->getAudioRangeIndex() != 0;
    // Comparing with the remembered pair limits the reset to the block in which a mapping
    // switches. Without the two assignments each later block would clear the echoes again.
    if (mapping != delayMappingName || stereoSpread != spreadStereoMapping)
    {
        delayMappingName = mapping;
        spreadStereoMapping = stereoSpread;
        delay.reset();
    }
    const double seconds = mappedValueToSeconds(getParameterValueArrayEntry(delayTime), mapping, tempo);
    delaySeconds = static_cast<float>(seconds);

    const int route = effectRouting();
    // The delay's own routing serves as the remembered value. It is clamped for the comparison
    // because route always lies in 0..3.
    if (std::clamp(delay.routing, 0, 3) != route)
    {
        delay.routing = route;
        delay.reset();
    }

    // Normally only the targets move and the loop gains glide to them. With smoothing off, or when
    // the settings jump in this block, value and target are set together so that no ramp runs from
    // the old settings. Index 0 is the feedback, index 1 the crossfeed.
    if (delay.smoothingEnabled && !settingsJumpThisBlock())
    {
        delay.parameters[0].setTargetValue(getParameterValueArrayEntry(feedback));
        delay.parameters[1].setTargetValue(getParameterValueArrayEntry(crossfeed));
    }
    else
    {
        delay.parameters[0].setValueAndTarget(getParameterValueArrayEntry(feedback));
        delay.parameters[1].setValueAndTarget(getParameterValueArrayEntry(crossfeed));
    }

    auto s = tapSettings(blockRows(), delaySeconds, stereoSpread);
    s.blockLength = n;
    delay.update(s);

    delay.effects.update(std::clamp(cachedState.getInt(QXVDelayKeys::EffectType), 0, 5),
                         getParameterValueArrayEntry(effectDepth), effectRateValue(),
                         cachedState.getFloat(QXVDelayKeys::EffectWidth), route, n);

    delay.lowpass.setParameters(QXVIIRType::lowPass, getParameterValueArrayEntry(lowpass), butterworthQ, 0.0f,
                                0.0f, false);
    delay.highpass.setParameters(QXVIIRType::highPass, getParameterValueArrayEntry(highpass), butterworthQ,
                                 0.0f, 0.0f, false);
    ducker.setTimes(cachedState.getFloat(QXVDelayKeys::DuckAmount),
                    cachedState.getFloat(QXVDelayKeys::DuckTime));
}

void QXVNimbrelDelayNode::processEffect(float* left, float* right, int n, bool inputClear) noexcept
{
    // exchange reads and clears the flag in one step, so a request arriving at the same moment is
    // either served now or kept for the next block. The reset runs here because the delay belongs
    // to the audio thread.
    if (viewResetRequested.exchange(false, std::memory_order_acq_rel))
        delay.reset();
    // The delay keeps running on a clear input so that its echoes ring out. Zeroing the buffers
    // keeps whatever they hold from entering the lines.
    if (inputClear)
    {
        juce::FloatVectorOperations::clear(left, n);
        juce::FloatVectorOperations::clear(right, n);
    }
    updateBlock(n);

    // Read once per block, so that encoding and decoding always come as a pair. Between them the
    // delay and the ducker work on mid and side.
    const bool midSide = cachedState.getBool(QXVDelayKeys::MidSideMode);
    if (midSide)
        encodeMidSide(left, right, n);
    delay.process(left, right, n);
    const auto& dry = io.dryWet.dryBuffer;
    // The dry copy is the ducker's key. The count is limited to its length so that the key is not
    // read past its end.
    const int keyed = std::min(n, dry.getNumSamples());
    ducker.process(left, right, dry.getReadPointer(0), dry.getReadPointer(1), keyed);
    if (midSide)
        decodeMidSide(left, right, n);
    publishViewState();
}

void QXVNimbrelDelayNode::clearEffect() noexcept
{
    delay.reset();
}

void QXVNimbrelDelayNode::alignToHostPosition(double positionInSamples) noexcept
{
    delay.syncEffectPhases(positionInSamples);
}

// A line of 1,152,000 samples at 48 kHz gives 2,304,000 + 192,000 = 2,496,000. The sum is formed
// in double and capped at 2^30 before the cast, so it fits an int.
int QXVNimbrelDelayNode::getTailSamples() const noexcept
{
    // Twice the line (an echo can be silent on the taps for a whole pass) and the colour stage's diffusion.
    const auto samples = 2.0 * delay.lines.getLength() + 4.0 * static_cast<double>(delay.sampleRate);
    return static_cast<int>(std::min(samples, static_cast<double>(1 << 30)));
}

void QXVNimbrelDelayNode::resyncToHost()
{
    if (auto* fader = getResetFader())
    {
        // The request precedes transportStarted, so a start in a block with a changed tempo scalar
        // finds the reset already latched.
        if (bpmScalarChangedThisBlock)
            fader->requestReset();
        fader->transportStarted();
    }
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}

void QXVNimbrelDelayNode::onReset(bool positionJumped)
{
    if (positionJumped)
        return;
    // Clearing first and aligning last leaves the final word on the phases to the host position.
    clearEffect();
    alignToHostPosition(static_cast<double>(getHostTimeInSamples()));
}

// Lays the taps into a local layout and leaves the running delay untouched. madeFrom is not
// written here.
bool QXVNimbrelDelayNode::buildViewFromSettings(ViewState& state) const noexcept
{
    const auto rows = settingsRows();
    const double tempo = static_cast<double>(rows.tempo());
    const auto* timeRange = rows.range(delayTime);
    const auto mapping = timeRange != nullptr ? timeRange->converterName : juce::Identifier();
    const float seconds = static_cast<float>(mappedValueToSeconds(rows.value(delayTime), mapping, tempo));
    const auto s = tapSettings(rows, seconds, rows.rangeIndex(spread) != 0);
    QXVNimbrelDelay::TapLayout layout;
    // Before the first prepare the delay has no rate yet, and 48 kHz lets the layout be computed
    // anyway.
    const float rate = delay.sampleRate > 0.0f ? delay.sampleRate : 48000.0f;
    QXVNimbrelDelay::layTaps(s, rate, delay.lengthForTaps(s.tapCount), layout);

    state.tapCount = std::clamp(s.tapCount, 1, QXVNimbrelDelay::maxTaps);
    state.leftTime = layout.leftTime;
    state.rightTime = layout.rightTime;
    state.snap = s.snap;
    for (int j = 0; j < state.tapCount; ++j)
        for (int ch = 0; ch < 2; ++ch)
        {
            // Left taps fill the first maxTaps slots and right taps the next: with eight per
            // channel, right tap 2 is index 10. Slots beyond tapCount keep what the record held.
            const auto index = static_cast<size_t>(ch * QXVNimbrelDelay::maxTaps + j);
            state.tapTimeTargets[index] = layout.times[index];
            state.tapGainTargets[index] = layout.gains[index];
        }
    // This is the mapped time before tapSettings limits it, as in the running node's delaySeconds.
    state.delaySeconds = seconds;
    state.syncUnitSeconds = static_cast<float>(mappedValueToSeconds(syncUnitIndex, syncRateName(), tempo));
    state.feedback = rows.value(feedback);
    state.crossfeed = rows.value(crossfeed);
    // The colour stage's settings; its modulation stays where the last block left it.
    state.effectType = std::clamp(cachedState.getInt(QXVDelayKeys::EffectType), 0, 5);
    state.effectDepth = rows.value(effectDepth);
    state.effectRate = effectRateHz(rows);
    state.effectWidth = cachedState.getFloat(QXVDelayKeys::EffectWidth);
    state.effectActivity = effectRouting();
    return true;
}

// Tap times and gains are published as ramp targets, so a view sees where they are heading, while
// feedback and crossfeed are the values the loop has now. The record is filled locally and handed
// over in a single publish at the end.
void QXVNimbrelDelayNode::publishViewState() noexcept
{
    ViewState state;
    state.tapCount = delay.tapCount;
    state.leftTime = delay.leftTime;
    state.rightTime = delay.rightTime;
    state.snap = cachedState.getBool(QXVDelayKeys::TapSpacingSnapActive);
    for (size_t i = 0; i < state.tapTimeTargets.size(); ++i)
    {
        state.tapTimeTargets[i] = delay.tapTimes[i].getTargetValue();
        state.tapGainTargets[i] = delay.tapGains[i].getTargetValue();
    }
    state.delaySeconds = delaySeconds;
    state.syncUnitSeconds = syncUnitSeconds;
    state.feedback = delay.feedbackNow;
    state.crossfeed = delay.crossfeedNow;
    const auto& fx = delay.effects;
    state.effectType = std::clamp(fx.mode, 0, 5);
    state.effectDepth = fx.depthValue;
    state.effectRate = fx.rateValue;
    state.effectWidth = fx.widthValue;
    state.effectActivity = std::clamp(delay.routing, 0, 3);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        state.wobbleOffset[ch] = fx.vibrato.parameters[ch].getTargetValue();
        state.chorusLfo[ch] = fx.chorus.oscillators[ch].valueAt();
        state.phaserLfo[ch] = fx.phaser.oscillators[ch].valueAt();
        state.flangerLfo[ch] = fx.flanger.oscillators[ch].valueAt();
        state.shiftHz[ch] = fx.shifter.parameters[ch].getTargetValue();
    }
    state.wobbleRange = fx.sampleRate;
    state.diffusionLfo = fx.diffuser.lfoOscillator.valueAt();
    state.chorusWidth = fx.chorus.spread;
    state.madeFrom = getBlockSettingsStamp();
    viewSnapshot.publish(state);
}
