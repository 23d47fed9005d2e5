/*
 * Plays a drawn curve as a modulator: one global curve fills the output channel, while each voice
 * keeps its own phase into the same live table. updateCurveSettings adopts the newest table and
 * gives one settings record to the global curve and the voices in use; renderBlock then advances
 * the global curve. The voices move separately, through the callbacks installed by the
 * constructor. The trigger mode decides whether phases follow the host position or restart with
 * notes. Points and grid live in the node's state tree, and a curve that cannot be used is
 * replaced by the default.
 */
#include "QXVSynthClickableEnvelopeNode.h"

#include "core/QXVLog.h"
#include "dsp/midi/QXVMidiBlock.h"
#include "dsp/modulators/QXVHostPositionSync.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVSyncRates.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// A voice index outside the 41 is ignored; debug builds say so.
#if JUCE_DEBUG
#define QXV_CURVE_VOICE_ASSERT(condition) jassert(condition)
#else
// Here the condition is dropped without being evaluated, so it must have no side effects. The null
// checks that follow each use do the actual ignoring.
#define QXV_CURVE_VOICE_ASSERT(condition)
#endif

namespace
{
const juce::Identifier envelopeNameKey{"EnvelopeName"};
const juce::Identifier numCurvesKey{"NUM_CURVES"};
const juce::Identifier horizontalGridKey{"HORIZONTAL_GRID_COUNT"};
const juce::Identifier verticalGridKey{"VERTICAL_GRID_COUNT"};

// A point's property name, pooled once per prefix and index when first asked
// for: every save and every restore of the state writes them all.
juce::Identifier pointKey(const char* prefix, int index)
{
    static const std::array<const char*, 4> prefixes{"END_POINT_X_", "END_POINT_Y_", "CONTROL_POINT_X_",
                                                     "CONTROL_POINT_Y_"};
    // Built whole on the first call, which the language makes safe against two threads arriving
    // together. It reads prefixes, which therefore has to be initialised before it.
    static const auto keys = []
    {
        std::array<std::vector<juce::Identifier>, 4> pooled;
        for (size_t kind = 0; kind < prefixes.size(); ++kind)
            for (int i = 0; i < QXVClickableWavetable::maxPoints; ++i)
                pooled[kind].emplace_back(juce::String(prefixes[kind]) + juce::String(i));
        return pooled;
    }();
    // Prefixes are compared by their text, so the caller's literal need not be the same pointer.
    // Prefix END_POINT_X_ with index 3 returns the pooled name END_POINT_X_3.
    for (size_t kind = 0; kind < prefixes.size(); ++kind)
        if (std::strcmp(prefix, prefixes[kind]) == 0 && index >= 0 &&
            index < static_cast<int>(keys[kind].size()))
            return keys[kind][static_cast<size_t>(index)];
    // An unknown prefix or an index outside the pool still gets a correct name, built anew on each
    // call.
    return juce::Identifier(juce::String(prefix) + juce::String(index));
}

// A property as a number; absent gives the fallback.
double readNumber(const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    // A property that exists but is void counts as absent. NaN and infinity pass through, so
    // callers that cast the result check for them first.
    const auto* value = tree.getPropertyPointer(key);
    return value == nullptr || value->isVoid() ? fallback : static_cast<double>(*value);
}

int readGrid(const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    const double stored = readNumber(tree, key, fallback);
    if (!std::isfinite(stored))
        return fallback;
    // Limited while still a double, so a huge stored number cannot overflow the cast to int, which
    // drops any fraction.
    return static_cast<int>(juce::jlimit(static_cast<double>(QXVClickableWavetable::minGridDivisions),
                                         static_cast<double>(QXVClickableWavetable::maxGridDivisions),
                                         stored));
}
} // namespace

QXVSynthClickableEnvelopeNode::QXVSynthClickableEnvelopeNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, nodeTypeNumber, processor)
{
    // Looked up by name once, so later reads go by index.
    triggerModeRow = cachedState.indexOf("TriggerMode");
    envelopeNameRow = cachedState.indexOf("EnvelopeName");
    // Room for the single value resyncToHost stores, so that its first push_back does not
    // allocate.
    outputValues.reserve(1);
    bindCachedState();
    installVoiceCallbacks();
    setNumLevelHistories(1);
}

// A stored mode outside 0..2 is taken as the nearest valid one.
int QXVSynthClickableEnvelopeNode::getTriggerMode() const noexcept
{
    return juce::jlimit(0, 2, cachedState.getInt(triggerModeRow));
}

// A free value is the rate in Hz, and zero, negative or non-finite values give 0. A synced value
// is rounded and clamped to an index into the inverted list, with entry 0 for a non-finite one,
// and the cycle length found there is turned into a rate: 24000 samples per cycle at 48000 gives 2
// Hz.
double QXVSynthClickableEnvelopeNode::rateInHz(float value, bool tempoSynced, double sampleRate,
                                               double bpm) noexcept
{
    if (!tempoSynced)
        return std::isfinite(value) && value > 0.0f ? static_cast<double>(value) : 0.0;
    const int last = syncRateListSize(QXVSyncRateList::inverted) - 1;
    const int k = std::isfinite(value) ? juce::jlimit(0, last, static_cast<int>(std::lround(value))) : 0;
    const double samplesPerCycle = syncRateInvertedToSeconds(sampleRate, k, bpm);
    return samplesPerCycle > 0.0 ? sampleRate / samplesPerCycle : 0.0;
}

//==============================================================================
void QXVSynthClickableEnvelopeNode::prepareNode(double sampleRate, int maximumBlockSize)
{
    // The rate and the refreshed rows have to be in place before updateCurveSettings, which
    // derives the playback rate from both.
    preparedRate = sampleRate;
    refreshParameterValues();
    curve.prepare(static_cast<float>(sampleRate), static_cast<float>(maximumBlockSize));
    updateCurveSettings();
}

void QXVSynthClickableEnvelopeNode::updateCurveSettings() noexcept
{
    // The newest table the editors handed over is played from here on, by the voices too.
    curve.adoptNewestTable();
    // Until every row has a value the previous settings stay in force; the new table has been
    // adopted all the same.
    if (parameterValues.size() < static_cast<size_t>(numRows))
        return;
    // Range 0 is the free rate in Hz and a higher range is tempo-synced. A missing parameter
    // counts as free.
    auto* rate = parameterHandler->parameters[static_cast<size_t>(rateRow)];
    const bool synced = rate != nullptr && rate->getAudioRangeIndex() > 0;
    rateHz = rateInHz(parameterValues[rateRow], synced, preparedRate, getScaledBpm());

    QXVClickableWavetable::PlaybackSettings next;
    next.rate = rateHz;
    next.mode =
        getTriggerMode() == oneShotPerNote ? QXVClickableWavetable::oneShot : QXVClickableWavetable::loop;
    next.level = parameterValues[levelRow];
    // The global curve keeps the record too, because noteStarted and the voice reset copy their
    // settings from it.
    curve.settings = next;
    // Voices beyond the count in use are skipped; they receive the settings when a note starts on
    // them.
    for (int v = 0; v < voiceCurveCount; ++v)
        voiceCurves[static_cast<size_t>(v)].settings = next;
}

// Sets the global curve and every voice to the phase that belongs to the host position, so all of
// them run in step. At 48000 and 2 Hz the period is 24000 samples. With a rate of 0 there is no
// period, and the voices take over the global curve's present phase instead.
void QXVSynthClickableEnvelopeNode::syncPhaseToHost() noexcept
{
    const double period = rateHz > 0.0 ? preparedRate / rateHz : 0.0;
    const double position = static_cast<double>(getHostTimeInSamples());
    const double at = period > 0.0 ? QXVHostPositionSync::lfoPhase(position, period, false) : curve.phase;
    curve.phase = at;
    for (auto& voice : voiceCurves)
        voice.phase = at;
}

void QXVSynthClickableEnvelopeNode::renderBlock(juce::AudioBuffer<float>& buffer,
                                                juce::MidiBuffer& midi) noexcept
{
    const int n = buffer.getNumSamples();
    updateCurveSettings();
    // With no voice playing, the block's note-ons restart the global curve at
    // their sample (while voices play, their note starts do it).
    const bool restarts = getTriggerMode() != freeRunning && voicedModsHandler->voiceOrder.empty();
    // In the restart case the helper advances the curve in pieces between note-ons and sets the
    // phase to 0 at each one; otherwise the block is one single step.
    const float value = restarts ? advanceWithNoteOnRestarts(
                                       midi, n, [this](int samples) { return curve.advance(samples); },
                                       [this] { curve.phase = 0.0; })
                                 : curve.advance(n);
    curve.displayPhase.store(curve.phase, std::memory_order_relaxed);
    // One value fills the whole block, so the output moves in steps of a block and not from sample
    // to sample.
    if (float* out = outputChannel(buffer, 0))
        juce::FloatVectorOperations::fill(out, value, n);
    pushOutputLevel(0, value, n);
    auto& voices = *voicedModsHandler;
    // Puts every voice's slot back to the idle value, so a voice that is not advanced afterwards
    // reads as idle.
    std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
}

bool QXVSynthClickableEnvelopeNode::restsWhileIdle() const noexcept
{
    // A playing voice keeps the node awake, because advanceAtRest moves only the global curve.
    return rowsAtRest() && voicedModsHandler->voiceOrder.empty();
}

// Keeps the phase and the display moving while the node rests. It takes up neither a new table nor
// new settings; that happens when updateCurveSettings next runs, as in renderBlock.
void QXVSynthClickableEnvelopeNode::advanceAtRest(int numSamples) noexcept
{
    const float value = curve.advance(numSamples);
    curve.displayPhase.store(curve.phase, std::memory_order_relaxed);
    pushOutputLevel(0, value, numSamples);
}

void QXVSynthClickableEnvelopeNode::resyncToHost()
{
    updateCurveSettings();
    // In the note-triggered modes the phase stays where it is, since notes and not the host
    // position decide it.
    if (getTriggerMode() == freeRunning)
        syncPhaseToHost();
    // Advancing by zero samples reads the value at the present phase, so outputValues is current
    // before a block has been rendered.
    const float value = curve.advance(0);
    if (outputValues.empty())
        outputValues.push_back(value);
    else
        outputValues[0] = value;
}

// Uses the rate from the last settings update. The triggered modes keep their phases until a note
// restarts them.
void QXVSynthClickableEnvelopeNode::onReset(bool)
{
    if (getTriggerMode() == freeRunning)
        syncPhaseToHost();
}

//==============================================================================
void QXVSynthClickableEnvelopeNode::installVoiceCallbacks()
{
    auto& voices = *voicedModsHandler;
    // Limited to the number of voice curves, which keeps the settings loop in updateCurveSettings
    // inside the array.
    voices.onSetNumVoices = [this](int count) { voiceCurveCount = juce::jlimit(0, numVoices, count); };
    voices.onResetVoices = [this]
    {
        for (auto& voice : voiceCurves)
            voice = {0.0, curve.settings};
    };
    voices.onNoteStarted = [this](int voice, const juce::MPENote&, const QXVVoiceNoteOnState& state)
    { noteStarted(voice, state); };
    // Release and stop change nothing here: the curve has no release stage, and a voice simply
    // plays on for as long as it is advanced.
    voices.onNoteReleased = [](int, const juce::MPENote&) {};
    voices.onVoiceStopped = [](int, const juce::MPENote&) {};
    voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo& info)
    { advanceVoice(voice, info.numSamples); };
    // Phase and settings are copied together, so the target voice goes on from the same point of
    // the curve as the source.
    voices.onCopyVoiceState = [this](int from, int to)
    {
        auto* source = voiceCurve(from);
        auto* target = voiceCurve(to);
        QXV_CURVE_VOICE_ASSERT(source != nullptr && target != nullptr);
        if (source != nullptr && target != nullptr)
            *target = *source;
    };
}

void QXVSynthClickableEnvelopeNode::noteStarted(int voice, const QXVVoiceNoteOnState& state) noexcept
{
    auto* v = voiceCurve(voice);
    QXV_CURVE_VOICE_ASSERT(v != nullptr);
    if (v == nullptr)
        return;
    v->settings = curve.settings;
    // Without a retrigger the voice goes on from the phase it already holds.
    if (state.retrigger)
    {
        // A free-running voice joins the global curve where it is now. In the other modes both
        // start again from 0, the restart renderBlock leaves to this method while voices are
        // playing.
        if (getTriggerMode() <= freeRunning)
            v->phase = curve.phase;
        else
            v->phase = curve.phase = 0.0;
    }
    // A step of zero samples gives the value at the note's very start.
    const float value =
        QXVClickableWavetable::advancePhase(curve.getLiveTable(), v->phase, v->settings, preparedRate, 0);
    voicedModsHandler->storeStartValue(voice, value);
}

void QXVSynthClickableEnvelopeNode::advanceVoice(int voice, int numSamples) noexcept
{
    auto* v = voiceCurve(voice);
    QXV_CURVE_VOICE_ASSERT(v != nullptr);
    if (v == nullptr)
        return;
    // The table is shared with the global curve, while phase and settings are the voice's own, so
    // voices can stand at different points of one curve.
    const float value = QXVClickableWavetable::advancePhase(curve.getLiveTable(), v->phase, v->settings,
                                                            preparedRate, numSamples);
    voicedModsHandler->storeVoiceValue(voice, value);
}

//==============================================================================
void QXVSynthClickableEnvelopeNode::saveCurveToTree(juce::ValueTree& target) const
{
    // Taken once, so the count and the coordinates written below come from the same list.
    const auto points = curve.getPoints();
    target.setProperty(envelopeNameKey, nodeState.getProperty(envelopeNameKey), nullptr);
    // Three points write a count of 3 and the indexes 0 to 2. Higher indexes left from a longer
    // curve are not removed, but loading reads only as many points as the count says.
    target.setProperty(numCurvesKey, points.size(), nullptr);
    for (int i = 0; i < points.size(); ++i)
    {
        const auto& point = points.getReference(i);
        target.setProperty(pointKey("END_POINT_X_", i), static_cast<double>(point.endX), nullptr);
        target.setProperty(pointKey("END_POINT_Y_", i), static_cast<double>(point.endY), nullptr);
        target.setProperty(pointKey("CONTROL_POINT_X_", i), static_cast<double>(point.controlX), nullptr);
        target.setProperty(pointKey("CONTROL_POINT_Y_", i), static_cast<double>(point.controlY), nullptr);
    }
    target.setProperty(horizontalGridKey, curve.getHorizontalGridDivisions(), nullptr);
    target.setProperty(verticalGridKey, curve.getVerticalGridDivisions(), nullptr);
}

void QXVSynthClickableEnvelopeNode::loadCurveFromTree(const juce::ValueTree& source)
{
    // A missing count reads as 0, which is in range and so logs nothing, yet is too small for a
    // curve and leads to the default.
    const double stored = readNumber(source, numCurvesKey, 0.0);
    const bool inRange = std::isfinite(stored) && stored >= 0.0 &&
                         stored <= static_cast<double>(QXVClickableWavetable::maxPoints);
    if (!inRange)
        writeLogLineDirect("Drawn curve of " + nodeState.getType().toString() + ": \"NUM_CURVES\" " +
                               juce::String(stored) + " is outside 0..256; the default curve is used.",
                           QXVLogLevel::WARN);

    // useDefault records that the default curve is the one in force, defaultSet that setPoints has
    // already installed it, so that it is not installed a second time.
    bool useDefault = true;
    bool defaultSet = false;
    // A curve needs at least two points. A fractional count loses its fraction, so 5.7 reads five
    // points, and a missing coordinate reads as 0.
    if (inRange && stored >= 2.0)
    {
        const int n = static_cast<int>(stored);
        QXVClickableWavetable::Points points;
        points.ensureStorageAllocated(n);
        const auto coordinate = [&](const char* prefix, int i)
        { return static_cast<float>(readNumber(source, pointKey(prefix, i), 0.0)); };
        for (int i = 0; i < n; ++i)
            points.add({coordinate("END_POINT_X_", i), coordinate("END_POINT_Y_", i),
                        coordinate("CONTROL_POINT_X_", i), coordinate("CONTROL_POINT_Y_", i), 0});
        // A refused curve is replaced by the default there.
        useDefault = defaultSet = !curve.setPoints(points);
    }
    if (useDefault && !defaultSet)
        curve.resetToDefaultPoints();

    curve.setHorizontalGridDivisions(readGrid(source, horizontalGridKey, 16));
    curve.setVerticalGridDivisions(readGrid(source, verticalGridKey, 8));
    // The default is written back so the tree matches the curve in use. This comes after the grid
    // has been set, because saveCurveToTree stores the grid as well.
    if (useDefault)
        saveCurveToTree(nodeState);
}

void QXVSynthClickableEnvelopeNode::writeStateToTree()
{
    saveCurveToTree(nodeState);
}

void QXVSynthClickableEnvelopeNode::applyStateTree(bool)
{
    loadCurveFromTree(nodeState);
    _syncParameterRangesFromState();
}
