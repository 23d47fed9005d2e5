/*
 * Produces an envelope signal from one envelope for the node and one per voice, all fed from the
 * same settings. The voice handler's callbacks start, release, advance, copy and stop the voice
 * envelopes, while renderBlock advances the node envelope, merges in the running voices outside
 * mono mode and writes one value for the whole block. Parameter rows are turned into settings at
 * the start of each block and passed on only when they changed or when forced. prepareNode must
 * run before resetVoices, which uses the rate and block size stored there. What a display shows is
 * copied into atomics guarded by a sequence number, so a reader on another thread takes no lock.
 */
#include "QXVADSRNode.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVVoiceAssert.h"
#include "parameters/QXVSyncRates.h"

#include <cmath>

namespace
{
// Compares exactly, without a tolerance, so even a tiny change reaches the envelopes. A field
// added to the settings must be added here too, or a change in it alone would be skipped by
// updateEnvelopeSettings.
bool sameSettings(const QXVADSRSettings& a, const QXVADSRSettings& b) noexcept
{
    return a.mode == b.mode && a.attack == b.attack && a.attackCurve == b.attackCurve && a.hold == b.hold &&
           a.decay == b.decay && a.decayCurve == b.decayCurve && a.sustain == b.sustain &&
           a.release == b.release && a.releaseCurve == b.releaseCurve && a.level == b.level;
}
} // namespace

QXVADSRNode::QXVADSRNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, nodeTypeNumber, processor)
{
    envelopeModeRow = cachedState.indexOf("EnvelopeMode");
    // Forced, so that all envelopes agree with the settings member from the start; later updates
    // compare against that member and skip equal values.
    nodeEnvelope.setParameters(settings, true);
    for (auto& envelope : envelopes)
        envelope.setParameters(settings, true);
    displayedEnvelope = &nodeEnvelope;
    bindCachedState();
    installVoiceCallbacks();
    setNumLevelHistories(1);
}

int QXVADSRNode::getEnvelopeMode() const noexcept
{
    // A stored value outside the range is clamped: 5 gives 2 and -1 gives 0.
    return juce::jlimit(0, 2, cachedState.getInt(envelopeModeRow));
}

// Builds the new settings from the parameter rows and hands them to the envelopes. When forced, it
// does so even if nothing changed. With too few rows filled in, the old settings stay in force.
void QXVADSRNode::updateEnvelopeSettings(bool force) noexcept
{
    if (parameterValues.size() < static_cast<size_t>(numRows))
        return;
    for (const int row : {attackRow, holdRow, decayRow, releaseRow})
    {
        auto* parameter = parameterHandler->parameters[static_cast<size_t>(row)];
        // A positive range index marks a tempo-synced row, whose value is a position in the list
        // of sync rates; other rows are used as they are.
        if (parameter == nullptr || parameter->getAudioRangeIndex() <= 0)
            continue;
        // The row's value becomes seconds in place: the next block reads the rows afresh.
        markParameterValuesRewritten();
        auto& value = parameterValues[static_cast<size_t>(row)];
        // Rounds to a whole step: 0 or less means no time at all, and the rates count from 1. A
        // value of 3.6 becomes step 4 and so uses rate index 3.
        const int k = static_cast<int>(std::lround(value));
        value = k <= 0 ? 0.0f
                       : static_cast<float>(juce::jmax(0.0, syncRateToSeconds(1.0, k - 1, getScaledBpm())));
    }

    QXVADSRSettings next;
    next.mode = getEnvelopeMode();
    next.attack = parameterValues[attackRow];
    next.attackCurve = parameterValues[attackCurveRow];
    next.hold = parameterValues[holdRow];
    next.decay = parameterValues[decayRow];
    next.decayCurve = parameterValues[decayCurveRow];
    next.sustain = parameterValues[sustainRow];
    next.release = parameterValues[releaseRow];
    next.releaseCurve = parameterValues[releaseCurveRow];
    // The amp envelope ignores the level row and runs at full level.
    next.level = isAmpEnvelope ? 1.0f : parameterValues[levelRow];
    // Synced times are already in seconds here, so a tempo change shows up as a difference and
    // gets through although no row was moved.
    if (!force && sameSettings(next, settings))
        return;
    settings = next;
    nodeEnvelope.setParameters(settings, force);
    // Only the voices in use are updated. The others receive the settings in resetVoices or when a
    // note starts on them.
    for (int v = 0; v < voiceEnvelopeCount; ++v)
        envelopes[static_cast<size_t>(v)].setParameters(settings, force);
}

//==============================================================================
void QXVADSRNode::setIdle(QXVADSR& envelope) noexcept
{
    envelope.stop();
}

// Prepares the node envelope only. The voice envelopes follow in resetVoices, with the rate and
// block size kept here.
void QXVADSRNode::prepareNode(double sampleRate, int maximumBlockSize)
{
    preparedRate = static_cast<float>(sampleRate);
    preparedBlockSize = static_cast<float>(maximumBlockSize);
    // The settings start from the parameters (the parameter handler is prepared by now).
    refreshParameterValues();
    updateEnvelopeSettings(true);
    nodeEnvelope.prepare(preparedRate, preparedBlockSize);
    nodeEnvelope.setParameters(settings, true);
    setIdle(nodeEnvelope);
    releasePending = false;
    displayedEnvelope = &nodeEnvelope;
    publishDisplayRecord();
}

// Covers the whole array and not just the voices in use, so a voice count raised later finds
// envelopes that are already prepared.
void QXVADSRNode::resetVoices() noexcept
{
    for (auto& envelope : envelopes)
    {
        envelope.prepare(preparedRate, preparedBlockSize);
        envelope.setParameters(settings, true);
        setIdle(envelope);
    }
    displayedEnvelope = &nodeEnvelope;
}

void QXVADSRNode::resyncToHost()
{
    updateEnvelopeSettings(true);
    outputValues.clear();
    outputValues.push_back(nodeEnvelope.updateParameters(0));
}

juce::String QXVADSRNode::getModuleDisplayName()
{
    return QXVEngineNode::getModuleDisplayName().replace("Env", "Envelope");
}

//==============================================================================
void QXVADSRNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const int n = buffer.getNumSamples();
    updateEnvelopeSettings(false);
    // Advances by the whole block and returns a single value, which then fills every sample of the
    // output.
    float value = nodeEnvelope.updateParameters(n);
    // Applied after this block's value was taken, so a release noted in mono mode is heard from
    // the next block on.
    if (releasePending)
    {
        nodeEnvelope.noteOff();
        releasePending = false;
    }
    if (!monoMode)
    {
        // With a negative level the strongest envelope is the lowest one: of -0.2 and -0.7 the
        // output takes -0.7, while of 0.2 and 0.7 it takes 0.7. The node envelope's own value
        // takes part as the starting point.
        const bool smallest = !isAmpEnvelope && parameterValues[levelRow] < 0.0f;
        for (int v = 0; v < voiceEnvelopeCount; ++v)
        {
            auto& envelope = envelopes[static_cast<size_t>(v)];
            if (envelope.isIdle())
                continue;
            // Zero samples, because advanceVoice has the task of moving the voices on; advancing
            // them here as well would run them too fast.
            const float x = envelope.updateParameters(0);
            value = smallest ? juce::jmin(value, x) : juce::jmax(value, x);
        }
    }
    if (float* out = outputChannel(buffer, 0))
        juce::FloatVectorOperations::fill(out, value, n);
    pushOutputLevel(0, value, n);
    auto& voices = *voicedModsHandler;
    // Clears the per-voice values for the next block: a voice that advanceVoice does not serve
    // then reads as idle instead of repeating its old value.
    std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
    publishDisplayRecord();
    publishVoiceLevels();
}

void QXVADSRNode::publishVoiceLevels() noexcept
{
    VoiceLevelRecord record;
    for (size_t v = 0; v < envelopes.size(); ++v)
    {
        const auto& envelope = envelopes[v];
        const float level = envelope.isIdle() ? 0.0f : envelope.lastValue;
        // Limits each level to the range 0 to 1: -0.4 gives 0 and 1.3 gives 1. NaN and infinity
        // are tested first and give 0.
        record.level[v] = std::isfinite(level) ? juce::jlimit(0.0f, 1.0f, level) : 0.0f;
    }
    voiceLevels.publish(record);
}

// A pending release counts as activity, since only renderBlock passes it on to the node envelope.
bool QXVADSRNode::restsWhileIdle() const noexcept
{
    if (!rowsAtRest() || releasePending || !nodeEnvelope.isIdle())
        return false;
    for (const auto& envelope : envelopes)
        if (!envelope.isIdle())
            return false;
    return true;
}

// The order list has the newest voice at its end; with no voice sounding, the one that stopped
// last is named.
int QXVADSRNode::newestVoice() const noexcept
{
    const auto& voices = *voicedModsHandler;
    return voices.voiceOrder.empty() ? voices.lastStoppedVoice : voices.voiceOrder.back();
}

void QXVADSRNode::publishDisplayRecord() noexcept
{
    // An idle displayed envelope gives way to the newest voice's while that one runs.
    if (displayedEnvelope == nullptr || displayedEnvelope->isIdle())
    {
        auto* newest = envelopeOf(newestVoice());
        displayedEnvelope = newest != nullptr && !newest->isIdle() ? newest : displayedEnvelope;
    }
    if (displayedEnvelope == nullptr)
        displayedEnvelope = &nodeEnvelope;
    // In mono mode the node envelope is shown, whichever envelope is currently selected.
    const QXVADSR& shown = monoMode ? nodeEnvelope : *displayedEnvelope;

    auto& p = published;
    // The number is odd while the fields are being written and even when they are complete, for
    // example 6, then 7, then 8. Plain loads and stores suffice only with a single writing thread.
    // The fence keeps the odd number ahead of the fields, and the final release store keeps the
    // even one behind them.
    const unsigned start = p.sequence.load(std::memory_order_relaxed);
    p.sequence.store(start + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    p.stage.store(shown.segment, std::memory_order_relaxed);
    p.position.store(shown.sampleInSegment, std::memory_order_relaxed);
    p.attackSamples.store(shown.attackSamples, std::memory_order_relaxed);
    p.holdSamples.store(shown.holdSamples, std::memory_order_relaxed);
    p.decaySamples.store(shown.decaySamples, std::memory_order_relaxed);
    p.releaseSamples.store(shown.releaseSamples, std::memory_order_relaxed);
    p.level.store(shown.lastValue, std::memory_order_relaxed);
    p.newestVoice.store(newestVoice(), std::memory_order_relaxed);
    p.mono.store(monoMode, std::memory_order_relaxed);
    p.showsNodeEnvelope.store(&shown == &nodeEnvelope, std::memory_order_relaxed);
    p.sequence.store(start + 2, std::memory_order_release);
}

QXVADSRNode::DisplayRecord QXVADSRNode::getDisplayRecord() const noexcept
{
    const auto& p = published;
    DisplayRecord record;
    // The writer holds the record for a few stores; a reader that keeps
    // meeting a write in progress takes what it read last.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const unsigned before = p.sequence.load(std::memory_order_acquire);
        record.stage = p.stage.load(std::memory_order_relaxed);
        record.position = p.position.load(std::memory_order_relaxed);
        record.attackSamples = p.attackSamples.load(std::memory_order_relaxed);
        record.holdSamples = p.holdSamples.load(std::memory_order_relaxed);
        record.decaySamples = p.decaySamples.load(std::memory_order_relaxed);
        record.releaseSamples = p.releaseSamples.load(std::memory_order_relaxed);
        record.level = p.level.load(std::memory_order_relaxed);
        record.newestVoice = p.newestVoice.load(std::memory_order_relaxed);
        record.mono = p.mono.load(std::memory_order_relaxed);
        record.showsNodeEnvelope = p.showsNodeEnvelope.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // Accepts the fields only if no write was under way and none happened meanwhile: a first
        // number of 7, or 6 followed by 8, leads to another attempt. The fence above keeps the
        // field reads ahead of this second look.
        if ((before & 1u) == 0 && p.sequence.load(std::memory_order_relaxed) == before)
            break;
    }
    return record;
}

//==============================================================================
void QXVADSRNode::installVoiceCallbacks()
{
    // The callbacks capture this, so the node must outlive every call the handler makes through
    // them.
    auto& voices = *voicedModsHandler;
    voices.onSetNumVoices = [this](int count) { voiceEnvelopeCount = juce::jlimit(0, numVoices, count); };
    voices.onResetVoices = [this] { resetVoices(); };
    voices.onNoteStarted = [this](int voice, const juce::MPENote&, const QXVVoiceNoteOnState& state)
    { noteStarted(voice, state); };
    voices.onNoteReleased = [this](int voice, const juce::MPENote&) { noteReleased(voice); };
    voices.onVoiceStopped = [this](int voice, const juce::MPENote&) { voiceStopped(voice); };
    voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo& info)
    { advanceVoice(voice, info.numSamples); };
    voices.onCopyVoiceState = [this](int from, int to) { copyVoiceState(from, to); };
}

// Decides separately for the voice envelope and the node envelope whether the note restarts them
// and whether from zero. Mono mode follows the legato and retrigger flags, the polyphonic amp
// envelope always starts anew, and other polyphonic envelopes depend on the retrigger flag and
// their stage.
void QXVADSRNode::noteStarted(int voice, const QXVVoiceNoteOnState& state) noexcept
{
    auto* e = envelopeOf(voice);
    QXV_VOICE_ASSERT(e != nullptr);
    if (e == nullptr)
        return;
    lastNoteOnVoice = voice;
    monoMode = state.monoMode;
    legatoMode = state.legatoActive;

    nodeEnvelope.setParameters(settings, true);
    for (int v = 0; v < voiceEnvelopeCount; ++v)
        envelopes[static_cast<size_t>(v)].setParameters(settings, true);
    // A voice beyond the count in use can still receive a note if it has an envelope; the loop
    // above did not reach it.
    if (voice >= voiceEnvelopeCount)
        e->setParameters(settings, true);

    // Both stages are read before any restart, since restarting an envelope changes its stage.
    const int s = e->segment;
    const int c = nodeEnvelope.segment;
    const auto restart = [](QXVADSR& envelope, bool clearStart, bool again)
    {
        if (clearStart)
            envelope.attackStartLevel = 0.0f;
        if (again)
            envelope.noteOn(clearStart);
    };
    if (state.monoMode)
    {
        // With legato, the note restarts from zero only if no voice was sounding before. If one
        // was and the envelope is in decay, it just runs on. If it is in release, it gets a new
        // note-on, but its start level is not cleared.
        const bool k = state.legatoActive ? !state.previousVoiceActive : state.retrigger;
        restart(*e, k || s == QXVADSR::idle, k || s == QXVADSR::idle || s == QXVADSR::release);
        restart(nodeEnvelope, k || c == QXVADSR::idle, k || c == QXVADSR::idle || c == QXVADSR::release);
    }
    else if (isAmpEnvelope)
    {
        restart(*e, true, true);
        restart(nodeEnvelope, true, true);
    }
    else
    {
        restart(*e, state.startsFresh || s == QXVADSR::idle,
                state.retrigger || s == QXVADSR::idle || s == QXVADSR::release);
        // A releasing node envelope is left to finish.
        if (c != QXVADSR::release)
            restart(nodeEnvelope, c == QXVADSR::idle || state.startsFresh,
                    state.retrigger || c == QXVADSR::idle);
    }

    // A new note cancels a release that no block has applied yet; otherwise the next block would
    // release the node envelope under the held note.
    releasePending = false;
    displayedEnvelope = e;
    const float x = e->updateParameters(0);
    auto& voices = *voicedModsHandler;
    const auto v = static_cast<size_t>(voice);
    if (v < voices.voiceStartValues.size())
        voices.voiceStartValues[v] = x;
    if (v < voices.lastVoiceValues.size())
        voices.lastVoiceValues[v] = x;
}

void QXVADSRNode::noteReleased(int voice) noexcept
{
    auto* e = envelopeOf(voice);
    QXV_VOICE_ASSERT(e != nullptr);
    if (e == nullptr)
        return;
    e->noteOff();
    // In mono mode the voice envelope is released at once, but the node envelope waits for
    // renderBlock, and only if this voice had the latest note-on. Letting go of an older note
    // leaves the node envelope held.
    if (monoMode)
    {
        if (voice == lastNoteOnVoice)
            releasePending = true;
        return;
    }
    // Copied after noteOff, so the node envelope takes over this voice in its released state and
    // can carry on when the voice itself is stopped.
    nodeEnvelope.copyStateFrom(*e);
    if (!legatoMode || isAmpEnvelope)
    {
        const int shown = displayedEnvelope != nullptr ? displayedEnvelope->segment : QXVADSR::idle;
        // A displayed envelope that is still in attack, hold or decay stays on view; in any other
        // stage the display moves to the node envelope.
        if (shown != QXVADSR::attack && shown != QXVADSR::hold && shown != QXVADSR::decay)
            displayedEnvelope = &nodeEnvelope;
    }
    else if (auto* newest = envelopeOf(newestVoice()); newest != nullptr && !newest->isIdle())
        displayedEnvelope = newest;
}

void QXVADSRNode::voiceStopped(int voice) noexcept
{
    auto* e = envelopeOf(voice);
    QXV_VOICE_ASSERT(e != nullptr);
    if (e == nullptr)
        return;
    setIdle(*e);
    // While other voices remain, the selection is left alone here; publishDisplayRecord moves it
    // on once the displayed envelope is idle.
    if (voicedModsHandler->voiceOrder.empty())
        displayedEnvelope = &nodeEnvelope;
}

void QXVADSRNode::advanceVoice(int voice, int numSamples) noexcept
{
    auto* e = envelopeOf(voice);
    QXV_VOICE_ASSERT(e != nullptr);
    if (e == nullptr)
        return;
    // A negative count is treated as zero, so an envelope cannot be moved backwards.
    const float x = e->updateParameters(juce::jmax(0, numSamples));
    auto& voices = *voicedModsHandler;
    const auto v = static_cast<size_t>(voice);
    if (v < voices.voiceValues.size())
        voices.voiceValues[v] = x;
    // Unlike voiceValues, this list is not cleared by renderBlock, so the voice's latest value
    // remains readable after the block.
    if (v < voices.lastVoiceValues.size())
        voices.lastVoiceValues[v] = x;
}

void QXVADSRNode::copyVoiceState(int from, int to) noexcept
{
    auto* source = envelopeOf(from);
    auto* target = envelopeOf(to);
    QXV_VOICE_ASSERT(source != nullptr && target != nullptr);
    if (source == nullptr || target == nullptr)
        return;
    // Copying a voice onto itself is skipped, but the display still moves to the target.
    if (source != target)
        target->copyStateFrom(*source);
    displayedEnvelope = target;
}
