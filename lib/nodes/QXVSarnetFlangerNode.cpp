/*
 * Turns the frame's rows and cached state into one settings record per block and hands it to the
 * flanger. processEffect refreshes that record through updateEffect, runs the samples, then the
 * output gain and limiter, and ends by publishing the voice display's record. settingsFrom serves
 * both the audio path and buildViewFromSettings, so sound and display are worked out from the same
 * rules. The scale type of a refresh crosses to the message thread in an atomic, where a polled
 * duty switches PitchOffset's mapping to match. hostRate stays 0 until prepareEffect, and
 * refreshes do nothing before that.
 */
#include "QXVSarnetFlangerNode.h"

#include "constants/QXVEffectKeys.h"
#include "constants/QXVModuleIds.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "parameters/QXVParameterLayout.h"
#include "parameters/QXVSyncRates.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace K = QXVFlangerKeys;

namespace
{
const juce::Identifier pitchOffsetMappingKey("PitchOffsetTessalyMapping");
const juce::Identifier scaleTypeKey("ScaleType");

QXVEffectFrameOptions flangerFrame()
{
    QXVEffectFrameOptions options;
    options.fadesOnStop = false;
    // One history each for the left and right LFO, the channels 0 and 1 that writeLevelHistories
    // appends to.
    options.numLevelHistories = 2;
    options.effectRunsGainsAndMix = true;
    return options;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp keeps the cast within
// int, and NaN or infinity gives 0.
int nearestAway(float value) noexcept
{
    return std::isfinite(value) ? static_cast<int>(std::lround(std::clamp(value, -1.0e6f, 1.0e6f))) : 0;
}

// The mapping PitchOffset needs for a scale type: semitones (1) for the chromatic one.
int mappingForType(int scaleType) noexcept
{
    return scaleType == QXVScale::chromaticType ? 1 : 0;
}
} // namespace

QXVSarnetFlangerNode::QXVSarnetFlangerNode(int module, QXVProcessorInterface* processor)
    : QXVEffectNode(module, nodeTypeNumber, processor, flangerFrame()), QXVMessageListener(processor),
      scaleLinkingId("SCALE_LINKING_ACTIVE_" + juce::String(module)), lookup(processor, "Flanger node")
{
    // The K constants index cachedState by position, so its size has to match the number they were
    // laid out for.
    jassert(cachedState.size() == K::numStateRows);

    const auto indexes = parameterIndexesForModule(module);
    if (indexes.size() > rootNote)
        lockableParameterIds.push_back(QXVModuleIds::parameterIds()[indexes[rootNote]]);
    lockableProperties.emplace_back(module, scaleTypeKey);

    if (auto* session = processor != nullptr ? processor->getSessionInfo() : nullptr)
    {
        // The task captures copies of both lists and not the node, so it does not depend on the
        // node still being there when it runs.
        const auto properties = lockableProperties;
        const auto ids = lockableParameterIds;
        session->onMessageThreadDo(
            [properties, ids](QXVSessionInfo& s)
            {
                for (const auto& entry : properties)
                    getLockedPropertiesTree(s, entry.first);
                // A lock already stored in the session keeps its value; an id without one starts
                // unlocked.
                for (const auto& id : ids)
                    if (!s.tree.hasProperty(juce::Identifier("PARAM_LOCK_" + id)))
                        setParameterLocked(s, id, false);
            });
    }
    if (auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr)
    {
        // The setting is created as on when absent, then copied into the atomic, because
        // settingsFrom reads that copy on the audio thread and not the settings store.
        settings->setPropertyIfAbsent(scaleLinkingId, true);
        scaleLinkingActive.store(settings->getBool(scaleLinkingId, true), std::memory_order_relaxed);
    }
    // Started last, after the members it works with are set up. Until the first refresh the duty
    // finds noScaleType and returns at once.
    mappingPoll.start();
}

QXVSarnetFlangerNode::~QXVSarnetFlangerNode()
{
    // The duty captures this, so it has to stop before the members are destroyed.
    mappingPoll.stop();
    unlistenAll();
}

bool QXVSarnetFlangerNode::getScaleModeState() const
{
    auto* settings = getProcessorInterface() != nullptr ? getProcessorInterface()->getGlobalInfo() : nullptr;
    return settings != nullptr && settings->getBool(scaleLinkingId, false);
}

// The atomic copy changes even without a settings object; the audio thread sees it when it next
// builds a record.
void QXVSarnetFlangerNode::setScaleLinking(bool active)
{
    if (auto* settings =
            getProcessorInterface() != nullptr ? getProcessorInterface()->getGlobalInfo() : nullptr)
        settings->setProperty(scaleLinkingId, active);
    scaleLinkingActive.store(active, std::memory_order_relaxed);
}

//==============================================================================
void QXVSarnetFlangerNode::prepareEffect(double sampleRate, int maximumBlockSize)
{
    hostRate = sampleRate;
    flanger.prepare(static_cast<float>(sampleRate), static_cast<float>(std::max(1, maximumBlockSize)));
    // With these cleared, the first refresh that has a voice or scale mode on counts as a change,
    // so updateEffect puts the flanger on the host position.
    lastNumVoices = 0;
    lastScaleMode = false;
    lastScaleType = -1;
    // 0.5 is the centre of the LFO display, the value processEffect also gives at zero depth.
    historyLeft = historyRight = 0.5f;
    // The node does not process while it is prepared: the only moment the source may change.
    if (!scaleLinkSource)
        if (auto* synth = lookup.nodeAs<QXVTessalyNode>(synthModule, "QXVTessalyNode"))
            scaleLinkSource = [synth] { return synth->getFlangerScale(); };
}

// When the active range is not the one the type needs, the value is turned into its normalised
// position in the active range and read back at that same position in the needed one. With no
// parameter, or an index outside the list, the row's value is returned unchanged.
float QXVSarnetFlangerNode::pitchOffsetFor(const QXVEffectValues& rows, int scaleType) const noexcept
{
    float plain = rows.value(pitchOffset);
    const auto* parameter = parameterHandler->parameters[static_cast<size_t>(pitchOffset)];
    if (parameter == nullptr)
        return plain;
    const auto& ranges = parameter->getRanges();
    const int active = rows.rangeIndex(pitchOffset);
    const int needed = mappingForType(scaleType);
    // Until the message thread has switched the mapping, the value's position
    // is read through the range the type needs.
    if (active != needed && active >= 0 && active < ranges.size() && needed < ranges.size())
        plain = QXVParameter::toPlain(ranges.getReference(needed),
                                      QXVParameter::toNormalised(ranges.getReference(active), plain));
    return plain;
}

// Builds the record without changing the node, so the audio thread can call it with the block's
// rows and the message thread with the settings' rows. Callers check first that hostRate is above
// 0.
QXVSarnetFlanger::Settings QXVSarnetFlangerNode::settingsFrom(const QXVEffectValues& rows,
                                                              int numSamples) const noexcept
{
    const double rate = hostRate;
    const float nyquist = static_cast<float>(rate * 0.5);

    // 1. The scale: the node's own, or the engine's root and type when linked
    // (the type's own pattern plays, whatever mask the link carries).
    int root = static_cast<int>(std::trunc(std::clamp(rows.value(rootNote), -1.0e6f, 1.0e6f)));
    int type = cachedState.getInt(K::ScaleType);
    QXVSarnetFlanger::Settings s;
    if (scaleLinkingActive.load(std::memory_order_relaxed) && scaleLinkSource)
    {
        const auto linked = scaleLinkSource();
        root = linked.root;
        type = linked.type;
    }
    // Clamped after the link has been read, so a linked root and type keep to the same limits as
    // the node's own.
    root = std::clamp(root, 0, 11);
    type = std::clamp(type, static_cast<int>(QXVScale::chromaticType), static_cast<int>(QXVScale::lastType));
    const double bpm = static_cast<double>(rows.tempo());

    // A negative count becomes 0. The upper bound is well above maxVoices, so code that walks the
    // voices has to cap the count itself, as the two view builders do.
    const int voices = std::clamp(nearestAway(rows.value(numVoices)), 0, 1 << 20);
    s.numVoices = static_cast<std::uint64_t>(voices);
    s.scaleMode = !cachedState.getBool(K::ScaleModeBypassed);
    // In scale mode the root replaces the frequency row, in the octave from MIDI note 72: root 0
    // gives about 523 Hz and root 9 gives 880 Hz. Otherwise a range index above 0 means the row
    // holds a note number, so 69 gives 440 Hz and 81 gives 880 Hz; range 0 is taken as Hz.
    float hz = rows.value(frequency);
    if (s.scaleMode)
        hz = static_cast<float>(440.0 * std::exp2((root + 72 - 69) / 12.0));
    else if (rows.rangeIndex(frequency) > 0)
        hz = static_cast<float>(440.0 * std::exp2((static_cast<double>(hz) - 69.0) / 12.0));
    s.frequency = std::min(hz, nyquist);
    s.pitchOffset = nearestAway(pitchOffsetFor(rows, type));
    s.modRate = rows.lfoRateHz(modRate);
    s.modShape = rows.value(modShape);
    s.modRandomize = rows.value(modRandomize);
    s.modDepth = rows.value(modDepth);
    s.modPhaseOffset = rows.value(modPhaseOffset);
    s.discreteShapes = rows.rangeIndex(modShape) > 0;
    s.feedback = rows.value(feedback);
    s.flangerMode = cachedState.getInt(K::FlangerMode);
    s.width = rows.value(width);
    s.damping = rows.value(damping);
    s.voicingMode = cachedState.getInt(K::VoicingMode);
    s.numSamples = numSamples;
    s.modBypass = cachedState.getBool(K::ModBypass);
    s.stereoRandomize = cachedState.getBool(K::StereoRandomizeActive);
    // Row value 0 or less switches the grid off with a period of 0. Otherwise n picks sync entry n
    // - 1, so 1 picks entry 0; the length is asked for at a rate of 1.0 and scaled by the host
    // rate.
    const int n = nearestAway(rows.value(noteRate));
    s.notePeriod = n <= 0 ? 0.0 : syncRateToSeconds(1.0, n - 1, bpm) * rate;
    s.voiceSpread = rows.value(voiceSpread);
    s.rootNote = root;
    s.scaleType = type;
    s.dryWet = rows.value(dryWet);
    s.inputGain = rows.value(inputGain);
    s.outputGain = rows.value(outputGain);
    s.inputSendMode = cachedState.getBool(K::InputSendMode);
    s.limiterMode = cachedState.getInt(K::OutputLimiterMode);

    return s;
}

// Besides passing the record on, this compares voice count and scale mode with the last refresh
// and resyncs the flanger when either differs. The old values are saved first, because the members
// are overwritten before the comparison.
void QXVSarnetFlangerNode::updateEffect(bool immediate, int numSamples) noexcept
{
    if (!(hostRate > 0.0))
        return;
    const auto s = settingsFrom(blockRows(), numSamples);
    const int type = s.scaleType;
    flanger.setSettings(s, immediate);
    lastRecord = s;

    const auto previousVoices = lastNumVoices;
    const bool previousScaleMode = lastScaleMode;
    lastNumVoices = s.numVoices;
    lastScaleMode = s.scaleMode;
    lastScaleType = type;
    // Pairs with the acquire load in getEffectiveScaleType, through which applyPitchOffsetMapping
    // learns the type.
    effectiveScaleType.store(type, std::memory_order_release);
    // A negative host time counts as position 0.
    if (s.numVoices != previousVoices || s.scaleMode != previousScaleMode)
        flanger.syncToPosition(static_cast<double>(std::max<juce::int64>(0, getHostTimeInSamples())));
}

void QXVSarnetFlangerNode::applyPitchOffsetMapping()
{
    const int type = getEffectiveScaleType();
    if (type == noScaleType)
        return;
    const int mapping = mappingForType(type);
    // The fallback -1 equals neither mapping, so an absent property is written on the first pass.
    // Later passes write only on a difference, which keeps the repeated polling from touching the
    // tree.
    if (static_cast<int>(nodeState.getProperty(pitchOffsetMappingKey, -1)) != mapping)
        nodeState.setProperty(pitchOffsetMappingKey, mapping, nullptr);
    if (auto* parameter = parameterHandler->parameters[static_cast<size_t>(pitchOffset)])
        if (parameter->getActiveRangeIndex() != mapping)
            parameter->setTessalyMappingSkipModel(mapping);
}

//==============================================================================
void QXVSarnetFlangerNode::processEffect(float* left, float* right, int n, bool) noexcept
{
    if (!flanger.isPrepared)
        return;
    // The refresh comes first, so that the samples below run with this block's settings.
    updateEffect(false, n);
    for (int i = 0; i < n; ++i)
        flanger.processSample(left[i], right[i]);
    // The gain and limiter work on the whole block once the voices are done, with the limiter last
    // so that it acts on the signal after the gain.
    flanger.ioStage.outputGain.processStereo(left, right, n);
    flanger.ioStage.limiter.process(left, right, n);

    const float depth =
        cachedState.getBool(K::ModBypass) ? 0.0f : std::abs(getParameterValueArrayEntry(modDepth));
    // LFOs 2 and 3 move on by the whole block in one step. The output is scaled around 0.5: an
    // output of 0.9 at depth 0.5 gives 0.7.
    historyLeft = (flanger.lfos[2].advance(static_cast<double>(n)) - 0.5f) * depth + 0.5f;
    historyRight = (flanger.lfos[3].advance(static_cast<double>(n)) - 0.5f) * depth + 0.5f;
    publishViewState();
}

// A count of 3 gives 0, -1, 1 and a count of 4 gives -1, 1, -1, 1. Callers pass a count of at
// least 1.
int QXVSarnetFlangerNode::panSideOf(int index, int count) noexcept
{
    if (count % 2 != 0)
        return index == 0 ? 0 : (index % 2 == 1 ? -1 : 1);
    return index % 2 == 0 ? -1 : 1;
}

void QXVSarnetFlangerNode::publishViewState() noexcept
{
    ViewState state;
    const auto& settings = flanger.getSettings();
    const int configured = static_cast<int>(
        std::min<std::uint64_t>(settings.numVoices, static_cast<std::uint64_t>(QXVSarnetFlanger::maxVoices)));
    for (int i = 0; i < QXVSarnetFlanger::maxVoices; ++i)
    {
        const auto& voice = flanger.voices[static_cast<size_t>(i)];
        // A voice no longer active stays in the record while its level is above this threshold, so
        // its fade is still drawn.
        if (!(voice.active || voice.level.value > 0.000001f))
            continue;
        // Entries are packed without gaps, but the pan side comes from the voice's own slot: if
        // slots 0 and 2 of 3 sound, entries 0 and 1 get sides 0 and 1.
        auto& entry = state.voices[static_cast<size_t>(state.numVoices++)];
        entry.leftFrequency = voice.frequency[0];
        entry.rightFrequency = voice.frequency[1];
        entry.level = voice.amplitude * std::clamp(voice.level.value, 0.0f, 1.0f);
        entry.panSide = panSideOf(i, std::max(1, configured));
    }
    state.modDepth = flanger.effectiveDepth;
    state.style = std::clamp(settings.flangerMode, 0, 2);
    state.lfoOutputs = flanger.lfoOutputs;
    state.madeFrom = getBlockSettingsStamp();
    viewSnapshot.publish(state);
}

// Reads state.lfoOutputs as input, so the caller fills them beforehand. madeFrom and the entries
// past numVoices are left as they were, and before prepare the method returns false with state
// untouched.
bool QXVSarnetFlangerNode::buildViewFromSettings(ViewState& state, QXVSarnetFlanger& scratch) const noexcept
{
    if (!(hostRate > 0.0))
        return false;
    // Applied at once and for zero samples, so the notes and ratios read from scratch below belong
    // to the present settings. The playing flanger is not touched.
    scratch.setSettings(settingsFrom(settingsRows(), 0), true);
    const auto& s = scratch.getSettings();
    const float nyquist = static_cast<float>(hostRate * 0.5);
    const int n = static_cast<int>(std::min<std::uint64_t>(s.numVoices, QXVSarnetFlanger::maxVoices));
    const float depth = s.modBypass ? 0.0f : std::abs(s.modDepth);
    state.numVoices = n;
    for (int i = 0; i < n; ++i)
    {
        auto& entry = state.voices[static_cast<size_t>(i)];
        if (s.scaleMode)
        {
            const auto notes = scratch.computeVoiceNotes(i, state.lfoOutputs[0], state.lfoOutputs[1]);
            entry.leftFrequency = static_cast<float>(QXVSarnetFlanger::noteHz(notes.first));
            entry.rightFrequency = static_cast<float>(QXVSarnetFlanger::noteHz(notes.second));
        }
        else
        {
            const auto i0 = static_cast<size_t>(i);
            const auto sweep = [&](int c)
            {
                return QXVSarnetFlanger::sweptFrequency(
                    s.frequency, scratch.spreadRatios[i0], scratch.stereoRatios[static_cast<size_t>(c)],
                    state.lfoOutputs[static_cast<size_t>(c)], s.modDepth, depth, nyquist);
            };
            entry.leftFrequency = sweep(0);
            entry.rightFrequency = sweep(1);
        }
        entry.level = 1.0f;
        entry.panSide = panSideOf(i, std::max(1, n));
    }
    state.modDepth = depth;
    state.style = std::clamp(s.flangerMode, 0, 2);
    return true;
}

void QXVSarnetFlangerNode::resyncToHost()
{
    // updateEffect resyncs only when the voice count or scale mode changed; the call after it
    // covers the case where neither did.
    updateEffect(true, 0);
    flanger.syncToPosition(static_cast<double>(std::max<juce::int64>(0, getHostTimeInSamples())));
}

void QXVSarnetFlangerNode::clearEffect() noexcept
{
    flanger.clearVoices();
}

void QXVSarnetFlangerNode::alignToHostPosition(double positionInSamples) noexcept
{
    flanger.syncToPosition(positionInSamples);
}

// Appends the values the last processEffect left, or the centre 0.5 if none has run since prepare.
void QXVSarnetFlangerNode::writeLevelHistories() noexcept
{
    appendLevelValue(0, historyLeft);
    appendLevelValue(1, historyRight);
}

int QXVSarnetFlangerNode::getTailSamples() const noexcept
{
    // Twice the longest loop, the windows of every voice and the 50 ms level fade.
    const double voices = static_cast<double>(flanger.getSettings().numVoices);
    // At 48 kHz the fade's share is 2400 samples.
    const double samples =
        2.0 * flanger.longestDelaySamples() + voices * flanger.getPeriodSamples() + 0.05 * hostRate + 1.0;
    // The cap of four line lengths plus one second keeps a huge voice count or period from running
    // past the range of int.
    return static_cast<int>(std::min(samples, 4.0 * flanger.getLineSize() + hostRate));
}
