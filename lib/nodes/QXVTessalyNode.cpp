/*
 * Renders the synth's voices block by block and connects them with the editor, the host and the
 * displays. The constructor builds the voice, content and message handlers and the fader that
 * resets the voices around transport changes. Each block first takes over pending content and
 * settings, then renders the notes, then passes the result through the fader, the oscilloscope and
 * the output meter. Requests from other threads arrive through atomics that the block consumes,
 * and levels and filter responses leave as published copies. The order within renderBlock matters,
 * because its later steps read what the earlier ones left.
 */
#include "QXVTessalyNode.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSynthKeys.h"

#include "constants/QXVParameterNames.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVMidiModNodes.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>
#include <cstring>

// A parameter's row is its position in the synth name table, found by comparing names one after
// the other. A name that is not there gives -1, which callers have to expect.
int QXVTessalyNode::rowNamed(const char* name) noexcept
{
    int row = 0;
    for (const auto& parameter : QXVParameterNames::synth)
    {
        if (std::strcmp(parameter.name, name) == 0)
            return row;
        ++row;
    }
    return -1;
}

// Looked up once at static initialisation, so the audio thread compares no strings.
const int QXVTessalyNode::glideTimeRow = rowNamed("GlideTime");
const int QXVTessalyNode::samplerStartPhaseRow = rowNamed("SamplerStartPhase");
const int QXVTessalyNode::samplerLoopStartPhaseRow = rowNamed("SamplerLoopStartPhase");

QXVTessalyNode::QXVTessalyNode(QXVProcessorInterface* processor)
    : QXVEngineNode(synthModuleNumber, nodeTypeNumber, processor), QXVMessageListener(processor)
{
    // The loop below runs over directOutRows, so this list needs an entry for each of its
    // elements. Their order is free, as isAnyDirectOutActive only asks whether one of them is on.
    static const char* const directOutKeys[] = {"Wavetable1DirectOutActive", "Wavetable2DirectOutActive",
                                                "GranularDirectOutActive", "SmartOscDirectOutActive",
                                                "SamplerDirectOutActive"};
    for (size_t i = 0; i < directOutRows.size(); ++i)
        directOutRows[i] = cachedState.indexOf(juce::Identifier(directOutKeys[i]));

    // The settings first: every part built after them reads them.
    bindCachedState();

    voiceHandler = std::make_unique<QXVTessalyNode_VoiceHandler>(processor, this);
    // Every oscillator holds the built-in table until content is installed.
    voiceHandler->installWavetableFrames(0, makeBuiltInWavetableFrames());

    contentHandler = std::make_unique<QXVTessalyNode_ContentHandler>(processor, this);
    contentHandler->setWavetableByUuid(1, false);
    contentHandler->setWavetableByUuid(2, false);

    messageHandler = std::make_unique<QXVTessalyNode_MessageHandler>(processor, this);

    // The callback goes through voiceHandler, so the fader is built after it.
    playbackResetFader = std::make_unique<QXVPlaybackResetFader>(*this, [this] { resetVoicesForPlayback(); });

    applyControlRateFromState();

    oscilloscope.displayGain = 2.1213202f; // 3 / sqrt(2)

    // Fixes the slots that renderBlock writes to: 0 and 1 are the output peaks, and the averaged
    // meters start at 2. The order of meterNames must therefore match that of levelSums.
    size_t level = 0;
    for (const char* name : {"OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
        publishedLevels[level++] = &addAmplitudeKey(name);
    for (const auto& name : meterNames)
        publishedLevels[level++] = &addAmplitudeKey(name);
    for (auto* value : publishedLevels)
        value->store(0.0f, std::memory_order_relaxed);
}

QXVTessalyNode::~QXVTessalyNode()
{
    // The handlers point back at the node: they go before the node's parts they use.
    messageHandler.reset();
    contentHandler.reset();
    voiceHandler.reset();
    playbackResetFader.reset();
}

void QXVTessalyNode::resetVoicesForPlayback() noexcept
{
    // Before the first prepare there are no rendering voices to stop, and only the note
    // bookkeeping below is cleared.
    if (prepared.load())
    {
        // Held only while the voices are turned off; the note list is cleared after it is
        // released.
        const juce::ScopedLock lock(getCallbackLock());
        voiceHandler->synthesiser->turnOffAllVoices(false);
    }
    voiceHandler->heldNotes.clear();
    voiceHandler->anyNoteStarted = false;
}

void QXVTessalyNode::applyStateTree(bool isSessionLoad)
{
    upgradeState(isSessionLoad);
}

void QXVTessalyNode::resyncToHost()
{
    // This node asks for a voice reset at a resync only if the tempo scalar changed in this block;
    // the fader is told of the start in either case.
    if (bpmScalarChangedThisBlock)
        playbackResetFader->requestReset();
    playbackResetFader->transportStarted();
}

void QXVTessalyNode::onTransportStopped()
{
    playbackResetFader->transportStopped();
}

void QXVTessalyNode::onReset(bool positionJumped)
{
    // A jump of the host position leaves sounding notes alone. Other resets cut them directly,
    // without going through the fader.
    if (!positionJumped)
        resetVoicesForPlayback();
}

// The constructor calls this for the starting rate, once voiceHandler exists. Later changes are
// picked up by renderBlock, which compares the cached index with the applied one.
void QXVTessalyNode::applyControlRateFromState()
{
    // The stored index by the key's rule: no number counts as the default.
    const auto& row = cachedState.getKeys()[static_cast<size_t>(QXVSynthKeys::VoiceControlRate)];
    voiceHandler->applyControlRate(static_cast<int>(readState(nodeState, row)));
}

// A count rather than a flag, so that several displays can watch at once. Each add needs exactly
// one remove, as nothing stops the count at 0.
void QXVTessalyNode::addDisplayWatcher() noexcept
{
    displayWatchers.fetch_add(1, std::memory_order_relaxed);
}

void QXVTessalyNode::removeDisplayWatcher() noexcept
{
    displayWatchers.fetch_sub(1, std::memory_order_relaxed);
}

float QXVTessalyNode::publishedRowValue(int row) const noexcept
{
    // A row of -1, as rowNamed gives for an unknown name, ends here too and reads as 0.
    if (parameterHandler == nullptr || row < 0 || row >= parameterHandler->getNumRows())
        return 0.0f;
    const auto* parameter = parameterHandler->parameters[static_cast<size_t>(row)];
    if (parameter == nullptr)
        return 0.0f;
    // A modulated value is normalised and has to be mapped through the parameter's audio range;
    // without modulation the parameter already gives its plain value.
    return parameterHandler->isRowModulated(row)
               ? QXVParameter::toPlain(parameter->getAudioRange(), parameterHandler->getModulatedValue(row))
               : parameter->getPlainValue();
}

bool QXVTessalyNode::isSilentForSilentInput() const noexcept
{
    // A stop's fades run to their end first: one left halfway would go on at
    // the next note and its reset would end that note.
    if (isSounding() || !playbackResetFader->isSettled())
        return false;
    for (const auto* voice : voiceHandler->voices)
        if (voice->isActive())
            return false;
    return true;
}

void QXVTessalyNode::setTestSignal(TestSignal signal, float amplitude, float frequencyHz,
                                   bool onDirectOut) noexcept
{
    // The signal kind is stored last, with release. isSounding loads it with acquire, so a block
    // that sees the new kind also sees the amplitude, frequency and output stored before it.
    testOnDirectOut.store(onDirectOut, std::memory_order_relaxed);
    testAmplitude.store(amplitude, std::memory_order_relaxed);
    testFrequency.store(frequencyHz, std::memory_order_relaxed);
    testSignal.store(signal, std::memory_order_release);
    // A node at rest renders no blocks and would not notice the new signal by itself.
    wakeFromRest();
}

QXVTessalyNode::ReceivedMidi QXVTessalyNode::getReceivedMidi(int index) const noexcept
{
    const int count = getNumReceivedMidi();
    const int kept = juce::jmin(count, midiRecordCapacity);
    if (index < 0 || index >= kept)
        return {};
    // Index 0 is the oldest message still kept. With a capacity of 8 and 11 messages received,
    // index 0 reads slot 3 and index 7 reads slot 2, the newest. Until the ring is full, the index
    // is the slot.
    return received[static_cast<size_t>((count - kept + index) % midiRecordCapacity)];
}

// Filters are numbered from 1. For any other number the raise functions do nothing and the take
// functions return false.
QXVTessalyNode::PendingMappings* QXVTessalyNode::pendingFor(int filter) noexcept
{
    return filter == 1 || filter == 2 ? &pendingMappings[static_cast<size_t>(filter - 1)] : nullptr;
}

void QXVTessalyNode::raisePendingResonance(int filter, float keptPlainValue) noexcept
{
    if (auto* pending = pendingFor(filter))
    {
        // The value goes in before the flag: the release store pairs with the exchange in
        // takePendingResonance, so whoever takes the flag finds the value that belongs to it.
        pending->keptResonance.store(keptPlainValue, std::memory_order_relaxed);
        pending->resonance.store(true, std::memory_order_release);
    }
}

// Carries no value, since renderBlock sets the morph to 0 whenever it takes this flag.
void QXVTessalyNode::raisePendingMorph(int filter) noexcept
{
    if (auto* pending = pendingFor(filter))
        pending->morph.store(true, std::memory_order_release);
}

bool QXVTessalyNode::takePendingResonance(int filter, float& keptPlainValue) noexcept
{
    auto* pending = pendingFor(filter);
    // The exchange reads and clears in one step, so a request is acted on once. Two raises before
    // the next block count as one, with the later value.
    if (pending == nullptr || !pending->resonance.exchange(false, std::memory_order_acq_rel))
        return false;
    keptPlainValue = pending->keptResonance.load(std::memory_order_relaxed);
    return true;
}

bool QXVTessalyNode::takePendingMorph(int filter) noexcept
{
    auto* pending = pendingFor(filter);
    return pending != nullptr && pending->morph.exchange(false, std::memory_order_acq_rel);
}

void QXVTessalyNode::setRowPlainValue(int row, float plain) noexcept
{
    if (parameterHandler == nullptr || row < 0 || row >= parameterHandler->getNumRows())
        return;
    if (auto* parameter = parameterHandler->parameters[static_cast<size_t>(row)])
        parameter->setPlainValueNotifyingHostLater(plain);
}

int QXVTessalyNode::rangeIndexOf(int row) const noexcept
{
    if (parameterHandler == nullptr || row < 0 || row >= parameterHandler->getNumRows())
        return 0;
    const auto* parameter = parameterHandler->parameters[static_cast<size_t>(row)];
    return parameter != nullptr ? parameter->getAudioRangeIndex() : 0;
}

bool QXVTessalyNode::isAnyDirectOutActive() const noexcept
{
    for (const int row : directOutRows)
        if (cachedState.getBool(row))
            return true;
    return false;
}

bool QXVTessalyNode::isSounding() const noexcept
{
    // The note-driven tone depends on heldNotes, which recordMidi counts from the MIDI as it
    // arrived, before rewriteMidi changes the buffer.
    const auto signal = testSignal.load(std::memory_order_acquire);
    return signal == TestSignal::sine ||
           (signal == TestSignal::sineWhileNoteOn && heldNotes.load(std::memory_order_relaxed) > 0);
}

void QXVTessalyNode::prepareNode(double rate, int maximumBlockSize)
{
    // writeTestSignal divides by this rate, so 0 or a negative one is replaced.
    sampleRate = rate > 0.0 ? rate : 44100.0;
    phase = 0.0;
    const auto block = static_cast<float>(maximumBlockSize);
    playbackResetFader->prepare(static_cast<float>(sampleRate), block);
    outputPeakMeter.prepare(static_cast<float>(sampleRate), block);
    voiceHandler->prepareToPlay(sampleRate, maximumBlockSize);
    // Each held sample is converted anew from its file-rate data.
    contentHandler->prepareToPlay(sampleRate);
    oscilloscope.prepare(sampleRate);
    if (processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            // Queued: the graph's lock is held here, and a listener may take it.
            bus->postMessageQueued(QXVMessageNames::SYNTH_NODE_PREPARE_TO_PLAY, {}, {}, {}, {});
}

void QXVTessalyNode::recordMidi(const juce::MidiBuffer& midi) noexcept
{
    int count = receivedCount.load(std::memory_order_relaxed);
    const auto block = blocks.load(std::memory_order_relaxed);
    int held = heldNotes.load(std::memory_order_relaxed);
    for (const auto meta : midi)
    {
        // Once the ring is full, the oldest entry is overwritten.
        auto& entry = received[static_cast<size_t>(count % midiRecordCapacity)];
        // Longer messages, such as system exclusive, keep their first three bytes only. Bytes
        // beyond size may be left from an earlier entry, so a reader must go by size.
        entry.size = juce::jmin(meta.numBytes, 3);
        for (int b = 0; b < entry.size; ++b)
            entry.bytes[static_cast<size_t>(b)] = meta.data[b];
        entry.samplePosition = meta.samplePosition;
        entry.block = block;
        ++count;

        // Read from the bytes: a MidiMessage would allocate for a long message.
        if (meta.numBytes < 3)
            continue;
        // The upper four bits are the message kind and the lower four the channel: 0x93 is a
        // note-on on channel index 3.
        const int status = meta.data[0] & 0xf0;
        const int channel = meta.data[0] & 0x0f;
        if (status == 0x90 || status == 0x80)
        {
            // A note-on with velocity 0 is a note-off by the MIDI standard.
            const bool on = status == 0x90 && meta.data[2] > 0;
            // Each channel has 128 slots of its own: note 60 on channel index 2 uses slot 2 * 128
            // + 60 = 316.
            const auto slot = static_cast<size_t>(channel * 128 + (meta.data[1] & 0x7f));
            // Only a change of state counts. A repeated note-on adds nothing, and a note-off
            // without its note-on cannot push the count below zero.
            if (noteIsOn[slot] != on)
            {
                noteIsOn[slot] = on;
                held += on ? 1 : -1;
            }
        }
        else if (status == 0xb0 && (meta.data[1] == 120 || meta.data[1] == 123))
        {
            // All sound off or all notes off.
            for (size_t note = 0; note < 128; ++note)
            {
                auto& isOn = noteIsOn[static_cast<size_t>(channel) * 128 + note];
                held -= isOn ? 1 : 0;
                isOn = false;
            }
        }
    }
    heldNotes.store(held, std::memory_order_relaxed);
    // Stored last, with release, so that a reader who loads the count with acquire finds the
    // entries it covers fully written.
    receivedCount.store(count, std::memory_order_release);
}

void QXVTessalyNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // Installed content reaches the pool voices before anything of the block plays.
    contentHandler->applyPendingContent();
    voiceHandler->adoptPendingModuleMemory();
    startVoiceRefreshBlock();
    // Has to happen before rewriteMidi, so that the record shows the messages as received.
    if (!midi.isEmpty())
        recordMidi(midi);
    blocks.fetch_add(1, std::memory_order_relaxed);

    // Filter mapping switches of the editor: the kept resonance and a zero morph, once each.
    for (const int filter : {1, 2})
    {
        float kept = 0.0f;
        // Only the magnitude is used: a kept value of -0.4 sets the row to 0.4.
        if (takePendingResonance(filter, kept))
            setRowPlainValue(filter == 1 ? filter1ResonanceRow : filter2ResonanceRow, std::abs(kept));
        if (takePendingMorph(filter))
            setRowPlainValue(filter == 1 ? filter1MorphRow : filter2MorphRow, 0.0f);
    }
    voiceHandler->refreshScale();
    voiceHandler->refreshFollowerSources();
    voiceHandler->applyKeyModSetting(getStateBool(QXVSynthKeys::MPEKeyModsActive));
    voiceHandler->applyBendRange();
    // There may be no slide node, in which case the setting has nowhere to go.
    if (auto* slide = voiceHandler->slideNode)
        slide->addModWheelToSlide.store(getStateBool(QXVSynthKeys::AddModWheelToMPESlide),
                                        std::memory_order_relaxed);

    // A control rate chosen in the editor is in the state; it reaches the
    // voices here, on the thread that owns their interval fields.
    const int rateIndex = getStateInt(QXVSynthKeys::VoiceControlRate);
    if (rateIndex != voiceHandler->appliedControlRateIndex)
        voiceHandler->applyControlRate(rateIndex);

    // A new voice limit takes effect before the block's notes.
    const int limit = QXVTessalyNode_VoiceHandler::voiceLimitFor(getStateInt(QXVSynthKeys::MaxNumVoices));
    if (limit != voiceHandler->appliedVoiceCount)
    {
        voiceHandler->appliedVoiceCount = limit;
        voiceHandler->applyVoiceCount();
    }
    const int n = buffer.getNumSamples();
    // The silence decision below looks at the buffer this call leaves: the block is marked silent
    // only if no message remains, no voice is in the note order and no test tone runs.
    voiceHandler->rewriteMidi(midi, n);
    // The voices add into cleared outputs; a block without notes stays marked silent.
    const bool mayWrite = !midi.isEmpty() || !voiceHandler->noteOrder.empty() || isSounding();
    if (auto* first = outputChannel(buffer, 0))
        juce::FloatVectorOperations::clear(first, n);
    clearOutputs(buffer, 1);
    if (!mayWrite)
        markBlockSilent();
    // The sums gather during the render and are averaged after it, so they must start each block
    // at zero.
    levelSums.fill(0.0);
    levelCounts.fill(0);
    voiceHandler->synthesiser->renderNextBlock(buffer, midi, 0, n);

    // While no voice sounds the display voice's records are built on the
    // message thread from the published values: the block does nothing for it.
    publishVoiceFilterResponses();

    // A sum of 1.2 over 3 contributions publishes 0.4; a meter without contributions shows 0 and
    // avoids a division by zero. The offset 2 skips the two output peaks.
    for (size_t i = 0; i < levelSums.size(); ++i)
        publishedLevels[2 + i]->store(
            levelCounts[i] > 0 ? static_cast<float>(levelSums[i] / static_cast<double>(levelCounts[i]))
                               : 0.0f,
            std::memory_order_relaxed);

    // The tone replaces what the voices rendered. Written at this point, it still passes through
    // the fader, the oscilloscope and the meter like a normal block.
    if (isSounding())
        writeTestSignal(buffer);

    // The stop fades, the oscilloscope tap and the output meter on channels 0 and 1.
    playbackResetFader->processInput(buffer);
    syncSamplerLoopStart();
    // The oscilloscope and the meter sit between the fader's two passes, so changes made by
    // processOutput do not show in either.
    oscilloscope.pushSamples(outputChannel(buffer, 0), outputChannel(buffer, 1), n);
    outputPeakMeter.process(buffer);
    playbackResetFader->processOutput(buffer);
    publishedLevels[0]->store(outputPeakMeter.peaks[0], std::memory_order_relaxed);
    publishedLevels[1]->store(outputPeakMeter.peaks[1], std::memory_order_relaxed);
    grainRecord.publishAtBlockEnd(*voiceHandler, getStateBool(QXVSynthKeys::GranularActive));
}

void QXVTessalyNode::publishVoiceFilterResponses() noexcept
{
    auto& voices = *voiceHandler;
    QXVTessalySynthVoice* followed = nullptr;
    // Only the newest note is considered. If its voice is no longer active, none is followed, even
    // while an older one still sounds.
    if (!voices.noteOrder.empty() && voices.noteOrder.back()->isActive())
        followed = voices.noteOrder.back();
    if (followed == nullptr)
    {
        lastFollowedVoice = nullptr;
        // -1 tells readers that there is no followed voice. The snapshots keep their last content.
        followedFilterVoice.store(-1, std::memory_order_release);
        return;
    }
    // The voice renders on this thread only; views read nothing of it but these copies.
    auto& voice = *followed;
    // publishResponse may publish nothing when the design is unchanged. After a switch the
    // snapshot would then still show the previous voice, so the publication number is compared and
    // the response published here if it did not move.
    const bool switched = followed != lastFollowedVoice;
    for (size_t k = 0; k < 2; ++k)
    {
        auto& module = k == 0 ? voice.filter1Module : voice.filter2Module;
        auto& snapshot = voiceFilterSnapshots[k];
        const auto before = snapshot.getPublicationNumber();
        module.filter.publishResponse(snapshot);
        // Another voice is published at once, even when its design did not change.
        if (switched && snapshot.getPublicationNumber() == before)
            snapshot.publish(module.filter.makeResponse());
        voiceFilterMixes[k].store(module.dryWet.parameters[0].getCurrentValue(), std::memory_order_relaxed);
    }
    lastFollowedVoice = followed;
    // The index goes out last, with release: a reader that acquires it also sees the responses and
    // mixes stored for that voice above.
    followedFilterVoice.store(voice.voiceIndex, std::memory_order_release);
}

void QXVTessalyNode::syncSamplerLoopStart() noexcept
{
    // The snapshot as the render left it: the last voice's values, or the block's.
    if (!getStateBool(QXVSynthKeys::SamplerSyncStandardAndLoopPhases) || parameterHandler == nullptr)
        return;
    const float startPhase = getParameterValueArrayEntry(samplerStartPhaseRow);
    // The loop start is written only when the start phase has moved since the last time, so a loop
    // start changed by itself keeps its value until then.
    if (startPhase == samplerSyncValue || samplerLoopStartPhaseRow < 0 ||
        samplerLoopStartPhaseRow >= parameterHandler->getNumRows())
        return;
    // Both phases run over 0..1, so the start phase is the loop start's normalised value.
    if (auto* loopStart = parameterHandler->parameters[static_cast<size_t>(samplerLoopStartPhaseRow)])
        loopStart->setValue(startPhase);
    samplerSyncValue = startPhase;
}

void QXVTessalyNode::writeTestSignal(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const float amplitude = testAmplitude.load(std::memory_order_relaxed);
    // Phase step per sample in radians. 441 Hz at 44100 Hz gives about 0.0628, a cycle of 100
    // samples.
    const double increment =
        juce::MathConstants<double>::twoPi * testFrequency.load(std::memory_order_relaxed) / sampleRate;
    // The tone goes to channels 2 and 3 as a direct out, otherwise to the main pair 0 and 1.
    const int first = testOnDirectOut.load(std::memory_order_relaxed) ? 2 : 0;
    auto* left = outputChannel(buffer, first);
    auto* right = outputChannel(buffer, first + 1);
    for (int i = 0; i < n; ++i)
    {
        left[i] = right[i] = amplitude * static_cast<float>(std::sin(phase));
        phase += increment;
        // Keeps the phase small, and with it the sine exact over long runs. One subtraction is
        // enough while the frequency is below the sample rate. The phase carries over to the next
        // block, so the tone continues without a step.
        if (phase >= juce::MathConstants<double>::twoPi)
            phase -= juce::MathConstants<double>::twoPi;
    }
    // Clears the pair that does not carry the tone: channels 2 and 3 when first is 0, channels 0
    // and 1 when it is 2.
    for (int c = 2 - first; c < 4 - first; ++c)
        juce::FloatVectorOperations::clear(outputChannel(buffer, c), n);
}
