#include "QXVTessalySynthVoice.h"

#include "constants/QXVSynthKeys.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "nodes/QXVNodeLookup.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isPrepared(const QXVProcessorNodeBase* source) noexcept
{
    return source != nullptr && source->prepared.load(std::memory_order_relaxed) &&
           source->voicedModsHandler != nullptr;
}

// The amp envelope's level in dB (0..1 onto -24..0 dB) as a gain that falls
// linearly to silence between -12 and -24 dB.
float envelopeGain(float value) noexcept
{
    const float decibels = 24.0f * value - 24.0f;
    if (!(decibels > -24.0f))
        return 0.0f;
    float gain = std::pow(10.0f, 0.05f * decibels);
    if (decibels < -12.0f)
        gain *= (decibels + 24.0f) / 12.0f;
    return gain;
}

float squaredSine(float x) noexcept
{
    const float s = juce::jlimit(0.0f, 1.0f, std::sin(x * juce::MathConstants<float>::halfPi));
    return s * s;
}
} // namespace

QXVTessalySynthVoice::QXVTessalySynthVoice(QXVProcessorInterface* processor, int index, bool displayVoice)
    : QXVProcessorAccess(processor), isDisplayVoice(displayVoice), wavetable1Module(displayVoice),
      wavetable2Module(displayVoice)
{
    envelopeFollowerNodes.reserve(numModulationSources);
    noiseState.setSeedRandomly();
    voiceIndex = index;
    for (auto* level : {&wavetable1Module.level, &wavetable2Module.level, &granularModule.level,
                        &smartSubModule.level, &samplerModule.level, &outputGainModule.outputGain})
        setGainFloor(*level, -48.0f);
    setGainFloor(granularModule.oscillator.granularGain, -300.0f);
    setGainFloor(samplerModule.oscillator.innerGain, -300.0f);
}

QXVTessalySynthVoice::~QXVTessalySynthVoice() = default;

int QXVTessalySynthVoice::controlStepsForRateIndex(int rateIndex) noexcept
{
    static constexpr int steps[] = {8, 16, 32, 64, 128, 256};
    return rateIndex >= 0 && rateIndex <= 5 ? steps[rateIndex] : 256;
}

int QXVTessalySynthVoice::controlIntervalFor(int rateIndex, double sampleRate) noexcept
{
    const float rate = std::max(44100.0f, static_cast<float>(sampleRate));
    return static_cast<int>(static_cast<float>(controlStepsForRateIndex(rateIndex)) * rate / 44100.0f);
}

void QXVTessalySynthVoice::applyControlRate(int rateIndex) noexcept
{
    if (rateIndex == controlRateIndex)
        return;
    controlInterval = controlIntervalFor(rateIndex, getSampleRate());
    controlCounter = 0;
    controlRateIndex = rateIndex;
}

QXVTessalyNode_VoiceHandler* QXVTessalySynthVoice::handler() const noexcept
{
    return synthNode != nullptr ? &synthNode->getVoiceHandler() : nullptr;
}

const QXVADSR* QXVTessalySynthVoice::getAmpEnvelope() const noexcept
{
    return ampEnvelopeNode != nullptr ? ampEnvelopeNode->envelopeOf(voiceIndex) : nullptr;
}

void QXVTessalySynthVoice::prepare(float sampleRate, int blockSize)
{
    setCurrentSampleRate(static_cast<double>(sampleRate));

    if (nodeLookup != nullptr)
    {
        ampEnvelopeNode = nodeLookup->nodeAs<QXVADSRNode>(7, "QXVADSRNode");
        if (ampEnvelopeNode != nullptr)
            ampEnvelopeNode->isAmpEnvelope = true;
        envelopeFollowerNodes.clear();
        synthNode = nodeLookup->nodeAs<QXVTessalyNode>(QXVTessalyNode::synthModuleNumber, "QXVTessalyNode");
        for (int k = 0; k < numModulationSources; ++k)
        {
            auto* source = nodeLookup->node(firstModulationSource + k);
            modulationSources[static_cast<size_t>(k)] = source;
            if (auto* follower = dynamic_cast<QXVSynthEnvelopeFollowerNode*>(source))
                envelopeFollowerNodes.push_back(follower);
        }
        midiManipulatorNode = nodeLookup->nodeAs<QXVMidiManipulatorNode>(51, "QXVMidiManipulatorNode");
    }

    // The band limit follows the host's rate, which differs while the graph runs oversampled.
    auto* host = processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
    const auto hostRate = host != nullptr ? static_cast<float>(host->getSampleRate()) : 0.0f;
    for (auto* module : {&wavetable1Module, &wavetable2Module})
        if (hostRate > 0.0f)
            module->oscillator.hostRate = hostRate;

    const auto block = static_cast<float>(blockSize);
    const int soloRamp = static_cast<int>(std::floor(0.05 * static_cast<double>(sampleRate)));
    const auto prepareModule = [&](auto& module)
    {
        module.prepare(sampleRate, block);
        module.soloGain.prepare(sampleRate, block);
        setRampLengthOf(module.soloGain, soloRamp);
    };
    prepareModule(wavetable1Module);
    prepareModule(wavetable2Module);
    prepareModule(granularModule);
    prepareModule(smartSubModule);
    prepareModule(samplerModule);
    prepareModule(filter1Module);
    prepareModule(filter2Module);
    prepareModule(outputGainModule);

    pitchBendSmoother.reset(static_cast<int>(std::floor(0.0125 * static_cast<double>(sampleRate))));

    // The interval follows the rate; the state keeps only the index.
    controlInterval = controlIntervalFor(controlRateIndex, sampleRate);
    controlCounter = 0;
}

//==============================================================================
void QXVTessalySynthVoice::takeOverModules(QXVTessalySynthVoice& previous, bool mono, bool legato) noexcept
{
    const auto takeOver = [](auto& mine, auto& theirs)
    {
        mine.copyStateFrom(&theirs);
        mine.captureSettingsFrom(&theirs);
        mine.takeOverSoloGain(theirs);
        mine.useCapturedSettings = true;
    };
    if (!mono)
    {
        takeOver(smartSubModule, previous.smartSubModule);
        return;
    }
    if (legato)
    {
        takeOver(granularModule, previous.granularModule);
        takeOver(samplerModule, previous.samplerModule);
    }
    takeOver(wavetable1Module, previous.wavetable1Module);
    takeOver(wavetable2Module, previous.wavetable2Module);
    takeOver(smartSubModule, previous.smartSubModule);
    takeOver(filter1Module, previous.filter1Module);
    takeOver(filter2Module, previous.filter2Module);
    takeOver(outputGainModule, previous.outputGainModule);
}

void QXVTessalySynthVoice::noteStarted()
{
    const auto& note = getCurrentlyPlayingNote();
    const int n = note.initialNote;

    // 1 to 3: what every note start resets, prepared or not.
    followerLeftLevels.clear();
    followerRightLevels.clear();
    controlCounter = 0;
    noteNumber = n;
    const float hz = 440.0f * std::pow(2.0f, (static_cast<float>(n) - 69.0f) / 12.0f);
    QXVHzVoiceModule* const hzModules[] = {&wavetable1Module, &wavetable2Module, &smartSubModule};
    for (auto* module : hzModules)
        module->pitchStart = module->pitchTarget = hz;
    QXVNoteVoiceModule* const noteModules[] = {&granularModule, &samplerModule, &filter1Module,
                                               &filter2Module};
    for (auto* module : noteModules)
        module->pitchStart = module->pitchTarget = static_cast<float>(n);
    pitchBendSmoother.setCurrentAndTargetValue(static_cast<float>(note.totalPitchbendInSemitones));

    auto* voices = handler();
    if (voices == nullptr)
        return;

    // 5 to 8: the inputs and the previous voice.
    const auto& node = *synthNode;
    const int maxVoices = node.getStateInt(QXVSynthKeys::MaxNumVoices);
    const bool legato = node.getStateBool(QXVSynthKeys::LegatoModeActive);
    const int glideMode = node.getStateInt(QXVSynthKeys::GlideMode);
    const float glideTime = node.getParameterValueArrayEntry(QXVTessalyNode::glideTimeRow);
    const bool mono = maxVoices <= 1;
    auto& previous = voices->noteOrder.empty() ? *voices->voices[0] : *voices->noteOrder.back();
    const int j = previous.voiceIndex;
    const int i = voiceIndex;

    const bool a = j != i && previous.isActive();
    const auto* previousEnvelope = previous.getAmpEnvelope();
    const int previousSegment = previousEnvelope != nullptr ? previousEnvelope->segment : QXVADSR::idle;
    const bool segmentHeld = previousSegment != QXVADSR::idle && previousSegment != QXVADSR::release;
    const bool s = a && segmentHeld;

    bool glide = false;
    if (glideTime > 0.0f)
    {
        if (glideMode == 0)
            glide = j != i && segmentHeld;
        else if (glideMode == 1)
            glide = a;
        else if (glideMode == 2)
            glide = voices->anyNoteStarted;
    }

    const bool handOver = mono ? a : (legato && a);

    // 9: the note-start record.
    noteStartPending = true;
    noteStartState.mpeKeyModsActive = node.getStateBool(QXVSynthKeys::MPEKeyModsActive);
    noteStartState.monoMode = maxVoices < 2;
    noteStartState.legatoActive = legato;
    noteStartState.startsFresh = mono ? !a : true;
    noteStartState.retrigger = !(legato && s);
    noteStartState.previousVoiceActive = a;
    noteStartState.previousVoiceSounding = s;
    noteStartState.glide = glide;
    noteStartState.glideTime = glideTime;
    noteStartState.previousVoiceIndex = j;

    // 10: the sources carry their running state over from the previous voice.
    if (handOver)
        for (int k = 0; k < numModulationSources; ++k)
        {
            if (!mono && k == ampEnvelopeSource)
                continue;
            auto* source = modulationSources[static_cast<size_t>(k)];
            if (isPrepared(source) && source->voicedModsHandler->onCopyVoiceState)
                source->voicedModsHandler->onCopyVoiceState(j, i);
        }

    // 11: the modules take over the previous voice's sound.
    if (handOver && &previous != this)
    {
        followerLeftLevels = previous.followerLeftLevels;
        followerRightLevels = previous.followerRightLevels;
        if (previous.isActive())
            takeOverModules(previous, mono, legato);
    }

    // 12: glides start from where the previous voice's pitches stand.
    if (glide)
    {
        wavetable1Module.pitchStart = previous.wavetable1Module.glide.getCurrentValue();
        wavetable2Module.pitchStart = previous.wavetable2Module.glide.getCurrentValue();
        smartSubModule.pitchStart = previous.smartSubModule.glide.getCurrentValue();
        granularModule.pitchStart = previous.granularModule.glide.getCurrentValue();
        samplerModule.pitchStart = previous.samplerModule.glide.getCurrentValue();
        filter1Module.pitchStart = previous.filter1Module.glide.getCurrentValue();
        filter2Module.pitchStart = previous.filter2Module.glide.getCurrentValue();
    }

    // 13: every prepared source hears of the note.
    for (auto* source : modulationSources)
    {
        if (!isPrepared(source))
            continue;
        auto& mods = *source->voicedModsHandler;
        if (i >= 0 && i < QXVNodeHandler_VoicedMods::maxVoices)
            mods.activeVoices.set(static_cast<size_t>(i));
        mods.voiceOrder.moveToEnd(i);
        if (!mods.onNoteStarted)
            continue;
        const auto v = static_cast<size_t>(i);
        for (auto* values : {&mods.voiceValues, &mods.lastVoiceValues, &mods.voiceStartValues})
            if (v < values->size())
                (*values)[v] = mods.idleValue;
        mods.onNoteStarted(i, note, noteStartState);
    }

    if (mono)
    {
        // 14: one voice sounds in mono play.
        for (auto* other : siblingVoices)
        {
            if (other == nullptr || other == this || !other->isActive())
                continue;
            const auto* envelope = other->getAmpEnvelope();
            if (legato || other->noteStartPending || envelope == nullptr || envelope->attackSamples <= 0)
                other->clearNote();
            else
                other->startStealFade();
        }
    }
    else
    {
        // 15: only the newest voice's smart sub keeps sounding.
        if (node.getStateBool(QXVSynthKeys::SmartOscAlwaysMono) && a)
            previous.smartSubModule.fade.start();
        // 16: one voice per note.
        if (node.getStateBool(QXVSynthKeys::LimitToOneVoicePerNote))
            for (auto* other : siblingVoices)
                if (other != nullptr && other != this && other->isActive() && !other->isStealFading() &&
                    other->getCurrentlyPlayingNote().initialNote == n)
                    other->startStealFade();
    }

    // 17: the copied follower levels stay only for a legato continuation.
    if (!(legato && s))
    {
        followerLeftLevels.clear();
        followerRightLevels.clear();
    }

    // 18, 19.
    noteActive = true;
    voices->noteOrder.moveToEnd(this);
    voices->lastNoteNumber = static_cast<float>(n);
    voices->anyNoteStarted = true;
    voices->applyVoiceCount();
}

void QXVTessalySynthVoice::noteStopped(bool allowTailOff)
{
    if (!isActive())
        return;
    const auto& note = getCurrentlyPlayingNote();
    const auto i = static_cast<size_t>(voiceIndex);
    for (int k = 0; k < numModulationSources; ++k)
    {
        auto* source = modulationSources[static_cast<size_t>(k)];
        if (!isPrepared(source) || (k == ampEnvelopeSource && isStealFading()))
            continue;
        auto& mods = *source->voicedModsHandler;
        if (i < mods.activeVoices.size() && mods.activeVoices.test(i) && mods.onNoteReleased)
            mods.onNoteReleased(voiceIndex, note);
    }
    if (!allowTailOff)
        clearNote();
}

void QXVTessalySynthVoice::clearNote() noexcept
{
    const auto note = getCurrentlyPlayingNote();
    const auto i = static_cast<size_t>(voiceIndex);
    for (auto* source : modulationSources)
    {
        if (!isPrepared(source))
            continue;
        auto& mods = *source->voicedModsHandler;
        if (i >= mods.activeVoices.size() || !mods.activeVoices.test(i))
            continue;
        mods.voiceOrder.remove(voiceIndex);
        mods.lastStoppedVoice = voiceIndex;
        if (mods.onVoiceStopped)
            mods.onVoiceStopped(voiceIndex, note);
    }
    clearCurrentNote();
    granularModule.oscillator.resetGrains();
    wavetable1Module.active = wavetable2Module.active = granularModule.active = smartSubModule.active =
        samplerModule.active = filter1Module.active = filter2Module.active = outputGainModule.active = false;
    outputGainModule.fade.fadeActive = false;
    smartSubModule.fade.fadeActive = false;
    noteActive = false;
    if (auto* voices = handler())
        voices->noteOrder.remove(this);
}

//==============================================================================
float QXVTessalySynthVoice::nextAmpLevel() noexcept
{
    float w = 0.0f;
    const QXVADSR* envelope = nullptr;
    if (ampEnvelopeNode != nullptr && ampEnvelopeNode->prepared.load(std::memory_order_relaxed))
    {
        auto& mods = *ampEnvelopeNode->voicedModsHandler;
        auto& reading = outputGainModule.ampReading;
        reading.numSamples = 1;
        reading.note = getCurrentlyPlayingNote();
        if (mods.onAdvanceVoice)
            mods.onAdvanceVoice(voiceIndex, reading);
        envelope = ampEnvelopeNode->envelopeOf(voiceIndex);
        if (envelope != nullptr)
            w = envelopeGain(envelope->lastValue);
    }

    auto& fade = outputGainModule.fade;
    if (fade.fadeActive)
    {
        // Mono play without legato fades over the envelope's attack when that is
        // shorter; otherwise (mono legato too, so that a voice over a lowered
        // limit still ends) over the fade length.
        const bool mono = synthNode != nullptr && synthNode->getStateInt(QXVSynthKeys::MaxNumVoices) <= 1;
        const bool legato = synthNode != nullptr && synthNode->getStateBool(QXVSynthKeys::LegatoModeActive);
        const int attack = envelope != nullptr ? envelope->attackSamples : 0;
        const int savedLength = fade.fadeLength;
        if (mono && !legato)
            fade.fadeLength = attack < 1 ? 1 : std::min(fade.fadeLength, attack);
        w *= squaredSine(fade.advance());
        fade.fadeLength = savedLength;
    }
    outputGainModule.ampLevel = w * 0.23570226f;
    return outputGainModule.ampLevel;
}

void QXVTessalySynthVoice::controlTick() noexcept
{
    QXVNoteLevelModulationInfo info;
    info.numSamples = controlInterval;
    info.note = getCurrentlyPlayingNote();
    for (int k = 0; k < numModulationSources; ++k)
    {
        auto* source = modulationSources[static_cast<size_t>(k)];
        if (k == ampEnvelopeSource || !isPrepared(source) || !source->voicedModsHandler->onAdvanceVoice)
            continue;
        info.followerLeft = info.followerRight = 0.0f;
        for (size_t slot = 0; slot < envelopeFollowerNodes.size(); ++slot)
            if (static_cast<QXVProcessorNodeBase*>(envelopeFollowerNodes[slot]) == source)
            {
                info.followerLeft = followerLeftLevels.read(static_cast<int>(slot));
                info.followerRight = followerRightLevels.read(static_cast<int>(slot));
            }
        source->voicedModsHandler->onAdvanceVoice(voiceIndex, info);
    }
    peakLevels.fill(0.0f);

    if (noteStartPending)
    {
        noteStartPending = false;
        pitchBendSmoother.setCurrentAndTargetValue(
            static_cast<float>(getCurrentlyPlayingNote().totalPitchbendInSemitones));
        const float rate = static_cast<float>(getSampleRate());
        wavetable1Module.startNote(noteStartState, rate);
        wavetable2Module.startNote(noteStartState, rate);
        smartSubModule.startNote(noteStartState, rate);
        granularModule.startNote(noteStartState, rate);
        samplerModule.startNote(noteStartState, rate);
        filter1Module.startNote(noteStartState, rate);
        filter2Module.startNote(noteStartState, rate);
        outputGainModule.startNote(noteStartState, rate);
    }
}

void QXVTessalySynthVoice::renderNextBlock(juce::AudioBuffer<float>&, int, int numSamples)
{
    pitchBendSmoother.setTargetValue(static_cast<float>(getCurrentlyPlayingNote().totalPitchbendInSemitones));
    for (int w = 0; w < numSamples; ++w)
    {
        bendSemitones = pitchBendSmoother.getNextValue();
        if (!noteActive)
        {
            // A voice that holds a note it cannot play (never prepared) lets it go.
            if (isActive() && synthNode == nullptr)
                clearCurrentNote();
            continue;
        }
        const float level = nextAmpLevel();
        if (controlCounter == 0)
            controlTick();
        controlCounter = controlCounter + 1 < controlInterval ? controlCounter + 1 : 0;

        const auto* envelope = getAmpEnvelope();
        const bool envelopeIdle = envelope == nullptr || envelope->isIdle() ||
                                  !ampEnvelopeNode->prepared.load(std::memory_order_relaxed);
        if (level == 0.0f && (outputGainModule.fade.fadeDone || envelopeIdle))
            clearNote();
    }
    bendRatio = std::pow(2.0f, bendSemitones / 12.0f);
}
