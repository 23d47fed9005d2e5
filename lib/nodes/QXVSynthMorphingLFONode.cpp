/*
 * Runs a global LFO for the slot's overall value and one LFO per voice for the per-voice values.
 * Each block renderBlock first refreshes the settings, then advances the global LFO, fills the
 * output and publishes a snapshot for display, while the voice callbacks restart, advance and copy
 * the voice LFOs. The trigger mode decides which side counts: in free running the voices report
 * the global value and the phase follows the host position, otherwise they report their own LFO.
 * Voice settings are cached, so whatever resets or overwrites a voice LFO must set
 * voiceSettingsStale.
 */
#include "QXVSynthMorphingLFONode.h"

#include "dsp/midi/QXVMidiBlock.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVVoiceAssert.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVValueConversions.h"

#include <cmath>

namespace
{
// "TriggerFade" entry that stands for no fade.
constexpr int noFadeIndex = 31;
} // namespace

QXVSynthMorphingLFONode::QXVSynthMorphingLFONode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, nodeTypeNumber, processor)
{
    triggerModeRow = cachedState.indexOf("TriggerMode");
    phaseOffsetRow = cachedState.indexOf("PhaseOffset");
    triggerFadeRow = cachedState.indexOf("TriggerFade");
    outputValues.reserve(1);
    bindCachedState();
    installVoiceCallbacks();
    setNumLevelHistories(1);
}

int QXVSynthMorphingLFONode::getTriggerMode() const noexcept
{
    // Stored values outside the three modes go to the nearest one, so 7 acts as 2.
    return juce::jlimit(0, 2, cachedState.getInt(triggerModeRow));
}

// Folds a phase into one cycle: 1.25 gives 0.25 and -0.25 gives 0.75. In one-shot mode a whole
// number other than 0 gives 1.0, the end of the pass, where a loop would be back at 0.
double QXVSynthMorphingLFONode::wrapPhase(double phase, const QXVMorphingLFO& lfo) noexcept
{
    const double fraction = phase - std::floor(phase);
    if (lfo.playbackMode == QXVMorphingLFO::oneShot)
        return fraction == 0.0 && phase != 0.0 ? 1.0 : fraction;
    // The limit is the largest double below 1. It matters for a tiny negative phase, whose
    // fraction rounds up to exactly 1.0.
    return juce::jlimit(0.0, 0.9999999999999998, fraction);
}

// The range's converter tells how to read the stored value, in Hz or as a synced time. Both arrive
// as the seconds of one cycle, so 0.25 s gives 4 Hz.
float QXVSynthMorphingLFONode::getRateHz() noexcept
{
    auto* parameter = parameterHandler->parameters.size() > static_cast<size_t>(rateRow)
                          ? parameterHandler->parameters[static_cast<size_t>(rateRow)]
                          : nullptr;
    const juce::Identifier converter =
        parameter != nullptr ? parameter->getAudioRange().converterName : juce::Identifier("Hz");
    const double seconds = rateSeconds(getParameterValueArrayEntry(rateRow), converter, getScaledBpm());
    return static_cast<float>(1.0 / seconds);
}

// The sign carries the direction: negative is a fade out, positive a fade in, 0 no fade. Free
// running has no fade, and a stored value that is not finite is read as the no-fade entry.
double QXVSynthMorphingLFONode::getFadeSeconds() noexcept
{
    if (getTriggerMode() == freeRunning)
        return 0.0;
    const double rate = globalLfo.sampleRate;
    const float stored = cachedState.getFloat(triggerFadeRow);
    const int index = std::isfinite(stored) ? static_cast<int>(std::lround(stored)) : noFadeIndex;
    // The helper's result is in samples at this rate, hence the division.
    return bipolarInvertedSyncRateToSeconds(rate, index, getScaledBpm()) / rate;
}

// Writes settings without touching the phase, so a running LFO carries on from where it is.
void QXVSynthMorphingLFONode::applySettings(QXVMorphingLFO& lfo, float rate, double fadeSeconds,
                                            bool pickedShape, int mode) noexcept
{
    const float shape = getParameterValueArrayEntry(shapeRow);
    lfo.singleShapeMode = pickedShape;
    // A picked shape is a whole number from 0 to 3, so 2.4 selects 2 and 5 selects 3.
    if (pickedShape)
        lfo.singleShapeType = juce::jlimit(0, 3, static_cast<int>(std::lround(shape)));
    lfo.playbackMode = mode > retriggered ? QXVMorphingLFO::oneShot : QXVMorphingLFO::loop;
    lfo.shape = shape;
    lfo.randomize = getParameterValueArrayEntry(randomizeRow);
    lfo.frequency = rate;
    lfo.phaseOffset = cachedState.getFloat(phaseOffsetRow);
    lfo.level = getParameterValueArrayEntry(levelRow);
    lfo.fadeOut = fadeSeconds < 0.0;
    const double length = std::abs(fadeSeconds);
    // Without a fade the gain must return to 1, or a fade interrupted halfway would leave the LFO
    // quieter for good. With a fade the counter and gain are left alone, so one in progress
    // continues. For example, -0.5 s at 48000 Hz sets fadeOut and a length of 24000 samples.
    if (length == 0.0)
    {
        lfo.fadeCounter = 0;
        lfo.fadeGain = 1.0f;
        lfo.fadeActive = false;
        lfo.fadeLength = 0;
    }
    else
        lfo.fadeLength = static_cast<int>(std::lround(length * static_cast<double>(lfo.sampleRate)));
}

void QXVSynthMorphingLFONode::updateLfoSettings() noexcept
{
    const float rate = getRateHz();
    const double fade = getFadeSeconds();
    auto* shape = parameterHandler->parameters.size() > static_cast<size_t>(shapeRow)
                      ? parameterHandler->parameters[static_cast<size_t>(shapeRow)]
                      : nullptr;
    // A range index above 0 means the shape row selects a single shape instead of a morph
    // position.
    const bool picked = shape != nullptr && shape->getAudioRangeIndex() > 0;
    const int mode = getTriggerMode();
    applySettings(globalLfo, rate, fade, picked, mode);

    // The voices' LFOs hold what was applied last; they take the settings again
    // only when one of them changed or a voice LFO was reset or overwritten.
    const AppliedSettings now{rate,
                              fade,
                              getParameterValueArrayEntry(shapeRow),
                              getParameterValueArrayEntry(randomizeRow),
                              getParameterValueArrayEntry(levelRow),
                              cachedState.getFloat(phaseOffsetRow),
                              mode,
                              picked};
    if (!voiceSettingsStale && now == voiceSettings)
        return;
    for (int v = 0; v < voiceLfoCount; ++v)
        applySettings(voiceLfos[static_cast<size_t>(v)], rate, fade, picked, mode);
    voiceSettings = now;
    voiceSettingsStale = false;
}

// Derives the phase from the host position, so the same place in the song gives the same phase. At
// 48000 Hz and 2 Hz a cycle is 24000 samples, and position 60000 leaves 12000, which is phase 0.5.
void QXVSynthMorphingLFONode::syncPhaseToHost() noexcept
{
    if (getTriggerMode() != freeRunning)
        return;
    const double samplesPerCycle = static_cast<double>(globalLfo.sampleRate) / getRateHz();
    // Rejects zero, negative, NaN and infinite cycle lengths, which fmod and the division could
    // not turn into a phase.
    if (!(samplesPerCycle > 0.0) || !std::isfinite(samplesPerCycle))
        return;
    const auto position = static_cast<double>(getHostTimeInSamples());
    const double phase = std::fmod(position, samplesPerCycle) / samplesPerCycle;
    // For a position before zero fmod returns a negative remainder, which wrapPhase folds back:
    // -0.25 becomes 0.75.
    globalLfo.phase = wrapPhase(phase, globalLfo);
    for (int v = 0; v < voiceLfoCount; ++v)
        voiceLfos[static_cast<size_t>(v)].phase = wrapPhase(phase, voiceLfos[static_cast<size_t>(v)]);
}

// Rebuilds the output from the last shape value without advancing the LFO, so several voices can
// read it in one block.
float QXVSynthMorphingLFONode::globalValue() const noexcept
{
    const float level = globalLfo.level;
    const float v = globalLfo.lastShapeValue;
    // A negative level mirrors the curve: at -1 a shape value of 0.25 gives -0.25 + 1 = 0.75. The
    // added offset stops at 1, so level -2 gives -0.5 + 1 = 0.5. The fade gain comes after the
    // limit and pulls an inverted curve towards 0 as well.
    const float o = level >= 0.0f ? v * level : v * level - std::max(level, -1.0f);
    return juce::jlimit(0.0f, 1.0f, o) * globalLfo.fadeGain;
}

//==============================================================================
void QXVSynthMorphingLFONode::prepareNode(double sampleRate, int maximumBlockSize)
{
    // The cached settings hold the fade in seconds while the LFOs hold it in samples, so a new
    // sample rate could go unnoticed by the comparison.
    voiceSettingsStale = true;
    globalLfo.prepare(static_cast<float>(sampleRate), static_cast<float>(maximumBlockSize));
}

void QXVSynthMorphingLFONode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const int n = buffer.getNumSamples();
    updateLfoSettings();
    // With no voice playing, the block's note-ons restart the global LFO at
    // their sample (while voices play, their note starts do it).
    const int mode = getTriggerMode();
    const bool restarts = mode != freeRunning && voicedModsHandler->voiceOrder.empty();
    const float value = restarts ? advanceWithNoteOnRestarts(
                                       midi, n, [this](int samples) { return globalLfo.advance(samples); },
                                       [this] { globalLfo.retrigger(); })
                                 : globalLfo.advance(n);
    if (float* out = outputChannel(buffer, 0))
        juce::FloatVectorOperations::fill(out, value, n);
    pushOutputLevel(0, value, n);
    // Published after the advance, so the display gets the state that belongs to the value just
    // written.
    publishDisplaySnapshot();
    auto& voices = *voicedModsHandler;
    std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
}

bool QXVSynthMorphingLFONode::restsWhileIdle() const noexcept
{
    return rowsAtRest() && voicedModsHandler->voiceOrder.empty();
}

void QXVSynthMorphingLFONode::advanceAtRest(int numSamples) noexcept
{
    pushOutputLevel(0, globalLfo.advance(numSamples), numSamples);
    publishDisplaySnapshot();
}

// Hands the display a copy, so it need not read globalLfo while it is being advanced. A field
// added here must also be added to applySnapshot.
void QXVSynthMorphingLFONode::publishDisplaySnapshot() noexcept
{
    const auto& l = globalLfo;
    DisplaySnapshot s;
    s.phase = l.phase;
    s.phaseOffset = l.phaseOffset;
    s.lastShapeValue = l.lastShapeValue;
    s.level = l.level;
    s.shape = l.shape;
    s.randomize = l.randomize;
    s.fadeGain = l.fadeGain;
    s.singleShapeType = l.singleShapeType;
    s.playbackMode = l.playbackMode;
    s.fadeLength = l.fadeLength;
    s.fadeCounter = l.fadeCounter;
    s.singleShapeMode = l.singleShapeMode;
    s.fadeActive = l.fadeActive;
    s.fadeOut = l.fadeOut;
    s.segment = l.segment;
    s.nextLevelsA = l.nextLevelsA;
    s.nextLevelsB = l.nextLevelsB;
    s.previousLevelsA = l.previousLevelsA;
    s.previousLevelsB = l.previousLevelsB;
    displaySnapshot.publish(s);
}

// The counterpart of publishDisplaySnapshot. Frequency and sample rate are not carried over, so
// the receiving LFO keeps its own.
void QXVSynthMorphingLFONode::applySnapshot(const DisplaySnapshot& s, QXVMorphingLFO& l) noexcept
{
    l.phase = s.phase;
    l.phaseOffset = s.phaseOffset;
    l.lastShapeValue = s.lastShapeValue;
    l.level = s.level;
    l.shape = s.shape;
    l.randomize = s.randomize;
    l.fadeGain = s.fadeGain;
    l.singleShapeType = s.singleShapeType;
    l.playbackMode = s.playbackMode;
    l.fadeLength = s.fadeLength;
    l.fadeCounter = s.fadeCounter;
    l.singleShapeMode = s.singleShapeMode;
    l.fadeActive = s.fadeActive;
    l.fadeOut = s.fadeOut;
    l.segment = s.segment;
    l.nextLevelsA = s.nextLevelsA;
    l.nextLevelsB = s.nextLevelsB;
    l.previousLevelsA = s.previousLevelsA;
    l.previousLevelsB = s.previousLevelsB;
}

void QXVSynthMorphingLFONode::resyncToHost()
{
    // Settings come first because the phase is wrapped according to the playback mode they set.
    updateLfoSettings();
    syncPhaseToHost();
    // An advance of length zero yields the value at the current phase without moving on.
    const float value = globalLfo.advance(0.0);
    if (outputValues.empty())
        outputValues.push_back(value);
    else
        outputValues[0] = value;
}

void QXVSynthMorphingLFONode::onReset(bool)
{
    syncPhaseToHost();
}

//==============================================================================
void QXVSynthMorphingLFONode::installVoiceCallbacks()
{
    auto& voices = *voicedModsHandler;
    voices.onSetNumVoices = [this](int n)
    {
        n = juce::jlimit(0, maxVoices, n);
        // An unchanged count leaves running voices alone. Any other count replaces all voice LFOs
        // with new ones, which lose what prepare had set until onResetVoices prepares them again.
        if (n == voiceLfoCount)
            return;
        for (auto& lfo : voiceLfos)
            lfo = QXVMorphingLFO();
        voiceLfoCount = n;
        voiceSettingsStale = true;
    };
    voices.onResetVoices = [this]
    {
        for (auto& lfo : voiceLfos)
            lfo.prepare(globalLfo.sampleRate, globalLfo.blockSize);
        voiceSettingsStale = true;
    };
    voices.onNoteStarted = [this](int voice, const juce::MPENote&, const QXVVoiceNoteOnState& state)
    { noteStarted(voice, state); };
    voices.onNoteReleased = [](int, const juce::MPENote&) {};
    voices.onVoiceStopped = [](int, const juce::MPENote&) {};
    voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo& info)
    { advanceVoice(voice, info.numSamples); };
    voices.onCopyVoiceState = [this](int from, int to) { copyVoiceState(from, to); };
}

void QXVSynthMorphingLFONode::noteStarted(int voice, const QXVVoiceNoteOnState& state) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    auto& lfo = voiceLfo(voice);
    const int mode = getTriggerMode();
    // A note that does not retrigger lets the voice LFO run on, but its start value is still
    // stored below.
    if (state.retrigger)
    {
        if (mode == retriggered || mode == oneShot)
        {
            // The global LFO restarts with each retriggering note, so it follows the latest one.
            globalLfo.retrigger();
            lfo.retrigger();
        }
        else
        {
            // Free running: the voice joins the global LFO where it stands.
            lfo.retrigger();
            // The global offset is folded into the voice's phase: 0.75 with an offset of 0.5
            // becomes 0.25. The inner wrap uses the global playback mode, the outer one the
            // voice's.
            lfo.phase = wrapPhase(wrapPhase(globalLfo.phase + globalLfo.phaseOffset, globalLfo), lfo);
        }
    }
    voicedModsHandler->storeStartValue(voice, mode == freeRunning ? globalValue() : lfo.advance(0.0));
}

void QXVSynthMorphingLFONode::advanceVoice(int voice, int numSamples) noexcept
{
    QXV_VOICE_ASSERT(isVoice(voice));
    if (!isVoice(voice))
        return;
    // The voice LFO advances even in free running, where its value is not used, so its phase is
    // not left behind if the mode changes during a note. A negative sample count is taken as 0.
    const float own = voiceLfo(voice).advance(juce::jmax(0, numSamples));
    voicedModsHandler->storeVoiceValue(voice, getTriggerMode() == freeRunning ? globalValue() : own);
}

void QXVSynthMorphingLFONode::copyVoiceState(int from, int to) noexcept
{
    QXV_VOICE_ASSERT(isVoice(from) && isVoice(to));
    if (!isVoice(from) || !isVoice(to) || from == to)
        return;
    const auto& source = voiceLfo(from);
    auto& target = voiceLfo(to);
    // Wrapped by the target's playback mode, so a phase of 1.0 stays at the end in one-shot mode
    // and becomes 0 in a loop.
    target.phase = wrapPhase(source.phase, target);
    target.shape = source.shape;
    target.randomize = source.randomize;
    target.singleShapeMode = source.singleShapeMode;
    if (source.singleShapeMode)
        target.singleShapeType = juce::jlimit(0, 3, static_cast<int>(std::lround(source.shape)));
    target.frequency = source.frequency;
    target.phaseOffset = source.phaseOffset;
    target.level = source.level;
    target.fadeOut = source.fadeOut;
    // The length goes through seconds so that it lasts equally long at another sample rate: 24000
    // samples at 48000 Hz are 0.5 s, or 22050 samples at 44100 Hz.
    const double fadeSeconds =
        source.sampleRate > 0.0f ? static_cast<double>(source.fadeLength) / source.sampleRate : 0.0;
    target.fadeLength =
        fadeSeconds == 0.0
            ? 0
            : static_cast<int>(std::lround(fadeSeconds * static_cast<double>(target.sampleRate)));
    target.fadeActive = source.fadeActive;
    target.fadeCounter = source.fadeCounter;
    target.fadeGain = source.fadeGain;
    target.copyStateFrom(source);
    // The target may now differ from the cached settings, so the next update must write them to
    // the voices even if no parameter moved.
    voiceSettingsStale = true;
}
