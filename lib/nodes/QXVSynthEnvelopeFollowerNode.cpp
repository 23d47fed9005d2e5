/*
 * Turns signal levels into modulation values, with one follower for the slot as a whole and one
 * per voice. The callbacks installed in the constructor feed the voice followers from the levels
 * the synth hands over, and renderBlock then moves the global follower on by the loudest of those
 * levels or by the peaks of the node's own audio inputs. With an input source the voices take the
 * global output instead of running their own follower. Attack, release and level pass through
 * updateFollowerSettings, which needs the prepared sample rate and skips the followers while
 * nothing has changed.
 */
#include "QXVSynthEnvelopeFollowerNode.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVSyncRates.h"

#include <cmath>

// A voice index outside the 41 is ignored; debug builds say so.
#if JUCE_DEBUG
#define QXV_FOLLOWER_VOICE_ASSERT(condition) jassert(condition)
#else
// The condition is not evaluated here, so it must have no side effects, and callers still test the
// pointer themselves.
#define QXV_FOLLOWER_VOICE_ASSERT(condition)
#endif

namespace
{
// The larger magnitude of a channel over the block.
float peakOf(const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    // A missing channel or an empty block counts as silence, which also keeps getReadPointer
    // within the channels that exist.
    if (channel >= buffer.getNumChannels() || buffer.getNumSamples() <= 0)
        return 0.0f;
    const auto range =
        juce::FloatVectorOperations::findMinAndMax(buffer.getReadPointer(channel), buffer.getNumSamples());
    // The minimum is negated to compare magnitudes: samples between -0.8 and 0.3 give 0.8.
    return std::max(-range.getStart(), range.getEnd());
}
} // namespace

QXVSynthEnvelopeFollowerNode::QXVSynthEnvelopeFollowerNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, nodeTypeNumber, processor),
      sourceRow(cachedState.indexOf(juce::Identifier("FollowerSource"))),
      invertRow(cachedState.indexOf(juce::Identifier("InvertLevel")))
{
    // With room for one value reserved, the push_back in resyncToHost need not allocate.
    outputValues.reserve(1);
    bindCachedState();
    installVoiceCallbacks();
    setNumLevelHistories(2);
}

float QXVSynthEnvelopeFollowerNode::syncedSeconds(float index, double sampleRate, double bpm) noexcept
{
    const int k = std::isfinite(index) ? static_cast<int>(std::lround(index)) : 0;
    // Written as a negated comparison so that a NaN rate also ends here, before the division.
    if (k <= 0 || !(sampleRate > 0.0))
        return 0.0f;
    // Index 3 reads list entry 2. If that lasts 6000.7 samples at 48000 Hz, it is cut to 6000
    // samples and returned as 0.125 s.
    const double samples = std::floor(syncRateToSeconds(sampleRate, k - 1, bpm));
    return samples > 0.0 ? static_cast<float>(samples / sampleRate) : 0.0f;
}

// Inversion is carried in the sign of the level, so a stored 0.5 becomes -0.5. Until the parameter
// values exist, a level of 1 stands in.
float QXVSynthEnvelopeFollowerNode::effectiveLevel() const noexcept
{
    const float level =
        parameterValues.size() > static_cast<size_t>(levelRow) ? parameterValues[levelRow] : 1.0f;
    return isLevelInverted() ? -level : level;
}

// Clears the running state and leaves the times and level in place, so no settings need to be
// applied again afterwards.
void QXVSynthEnvelopeFollowerNode::clearState(QXVEnvelopeFollowerCore& follower) noexcept
{
    follower.output = 0.0f;
    follower.inputLeft = follower.inputRight = 0.0f;
    follower.detector.envelope = follower.detector.peak = 0.0f;
}

// The force flag is for callers that have prepared followers anew or changed their number: the
// values would compare equal although some followers never received them.
void QXVSynthEnvelopeFollowerNode::updateFollowerSettings(bool force) noexcept
{
    if (parameterValues.size() < static_cast<size_t>(numRows))
        return;
    float times[2] = {parameterValues[attackRow], parameterValues[releaseRow]};
    // The row numbers double as indices into times, which relies on attack and release being rows
    // 0 and 1.
    for (const int row : {attackRow, releaseRow})
    {
        auto* parameter = parameterHandler->parameters[static_cast<size_t>(row)];
        // A range index above 0 marks the value as a sync list index, which depends on the tempo
        // and is therefore converted again on each call.
        if (parameter != nullptr && parameter->getAudioRangeIndex() > 0)
            times[row] = syncedSeconds(times[row], preparedRate, getScaledBpm());
    }
    const float level = effectiveLevel();
    if (!force && times[0] == appliedAttack && times[1] == appliedRelease && level == appliedLevel)
        return;
    appliedAttack = times[0];
    appliedRelease = times[1];
    appliedLevel = level;
    globalFollower.setTimes(times[0], times[1], level);
    for (int v = 0; v < voiceFollowerCount; ++v)
        voiceFollowers[static_cast<size_t>(v)].setTimes(times[0], times[1], level);
}

//==============================================================================
void QXVSynthEnvelopeFollowerNode::prepareNode(double sampleRate, int)
{
    // Must be set before the settings are updated, since synced times are rounded to whole samples
    // at this rate. The voice followers are prepared in onResetVoices.
    preparedRate = static_cast<float>(sampleRate);
    refreshParameterValues();
    globalFollower.prepare(preparedRate);
    clearState(globalFollower);
    updateFollowerSettings(true);
}

void QXVSynthEnvelopeFollowerNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const int n = buffer.getNumSamples();
    updateFollowerSettings(false);

    float left = 0.0f, right = 0.0f;
    auto& voices = *voicedModsHandler;
    if (followsVoiceSource.load(std::memory_order_relaxed))
        voiceSourceLevels(left, right);
    else if (!buffer.hasBeenCleared())
    {
        // The audio inputs share channels 0 and 1 with the output: measured first.
        left = peakOf(buffer, 0);
        right = peakOf(buffer, 1);
    }

    const float value = globalFollower.setRateDivisor(left, right, n);
    globalOutput = value;
    if (float* out = outputChannel(buffer, 0))
        juce::FloatVectorOperations::fill(out, value, n);
    pushOutputLevel(0, value, n);
    pushOutputLevel(1, value, n);
    // The voices' slots go back to the idle value, so a voice that stores nothing afterwards does
    // not keep an old one.
    std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
}

// Raises the passed levels, so callers start them at 0. The sides are independent: voices at
// 0.2/0.7 and 0.5/0.1 give 0.5/0.7.
void QXVSynthEnvelopeFollowerNode::voiceSourceLevels(float& left, float& right) const noexcept
{
    const auto& voices = *voicedModsHandler;
    if (voices.activeVoices.none())
        return;
    for (int v = 0; v < voiceFollowerCount; ++v)
        if (voices.activeVoices.test(static_cast<size_t>(v)))
        {
            const auto& follower = voiceFollowers[static_cast<size_t>(v)];
            left = std::max(left, follower.inputLeft);
            right = std::max(right, follower.inputRight);
        }
}

bool QXVSynthEnvelopeFollowerNode::restsWhileIdle() const noexcept
{
    return rowsAtRest() && voicedModsHandler->voiceOrder.empty();
}

void QXVSynthEnvelopeFollowerNode::advanceAtRest(int numSamples) noexcept
{
    // The input is silent at rest; the voices' last levels stand.
    float left = 0.0f, right = 0.0f;
    if (followsVoiceSource.load(std::memory_order_relaxed))
        voiceSourceLevels(left, right);
    const float value = left == 0.0f && right == 0.0f
                            ? globalFollower.stepSilence(numSamples)
                            : globalFollower.setRateDivisor(left, right, numSamples);
    globalOutput = value;
    pushOutputLevel(0, value, numSamples);
    pushOutputLevel(1, value, numSamples);
}

void QXVSynthEnvelopeFollowerNode::resyncToHost()
{
    updateFollowerSettings(true);
    // A silent follower reads 0, which a negative level turns into 1.
    const float value = effectiveLevel() < 0.0f ? 1.0f : 0.0f;
    if (outputValues.empty())
        outputValues.push_back(value);
    else
        outputValues[0] = value;
    globalOutput = value;
    clearState(globalFollower);
    for (auto& follower : voiceFollowers)
        clearState(follower);
}

//==============================================================================
void QXVSynthEnvelopeFollowerNode::installVoiceCallbacks()
{
    auto& voices = *voicedModsHandler;
    voices.onSetNumVoices = [this](int count)
    {
        voiceFollowerCount = juce::jlimit(0, numVoices, count);
        updateFollowerSettings(true);
    };
    voices.onResetVoices = [this]
    {
        // The whole array is prepared, beyond the current voice count too, so voices added later
        // already have the sample rate.
        for (auto& follower : voiceFollowers)
        {
            follower.prepare(preparedRate);
            clearState(follower);
        }
        updateFollowerSettings(true);
    };
    voices.onNoteStarted = [this](int voice, const juce::MPENote&, const QXVVoiceNoteOnState& state)
    {
        auto* follower = voiceFollower(voice);
        QXV_FOLLOWER_VOICE_ASSERT(follower != nullptr);
        if (follower == nullptr)
            return;
        // A voice that follows its own signal has no level yet and starts at the value of silence.
        // With an input source it starts where the global follower stands, which avoids a jump.
        const float value = followsVoiceSource.load(std::memory_order_relaxed)
                                ? (effectiveLevel() < 0.0f ? 1.0f : 0.0f)
                                : globalOutput;
        voicedModsHandler->storeStartValue(voice, value);
        // Without a retrigger the envelope carries over from the note before.
        if (state.retrigger)
            clearState(*follower);
    };
    voices.onNoteReleased = [](int, const juce::MPENote&) {};
    // A stopped voice no longer counts towards the loudest voice.
    voices.onVoiceStopped = [this](int voice, const juce::MPENote&)
    {
        if (auto* follower = voiceFollower(voice))
            follower->inputLeft = follower->inputRight = 0.0f;
    };
    voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo& info)
    {
        auto* follower = voiceFollower(voice);
        QXV_FOLLOWER_VOICE_ASSERT(follower != nullptr);
        if (follower == nullptr)
            return;
        float value = globalOutput;
        if (followsVoiceSource.load(std::memory_order_relaxed))
        {
            // The gain scales the levels before detection, so it shifts what the follower hears
            // and not its finished output.
            const float gain = voiceLevelGain.load(std::memory_order_relaxed);
            value = follower->setRateDivisor(info.followerLeft * gain, info.followerRight * gain,
                                             info.numSamples);
        }
        voicedModsHandler->storeVoiceValue(voice, value);
    };
    voices.onCopyVoiceState = [this](int from, int to)
    {
        auto* source = voiceFollower(from);
        auto* target = voiceFollower(to);
        QXV_FOLLOWER_VOICE_ASSERT(source != nullptr && target != nullptr);
        if (source != nullptr && target != nullptr && source != target)
            *target = *source;
    };
}
