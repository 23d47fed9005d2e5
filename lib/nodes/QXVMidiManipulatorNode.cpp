/*
 * Turns each block's MIDI into chords and arpeggios in place and keeps account of which notes
 * still sound after it. State and reset calls publish scale words, hand over chord slots or raise
 * atomic flags, and renderBlock takes up the words and flags. It then scans the block for held and
 * released keys, refreshes the settings, lets the first engine rewrite the MIDI, scans that output
 * for the second engine and passes the result through the ledger. The order matters, since both
 * engines and the filter overwrite the one buffer that the next step reads.
 */
#include "QXVMidiManipulatorNode.h"
#include "graph/QXVGraphServiceSignal.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVModulatorKeys.h"
#include "dsp/midi/QXVMidiBlock.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVMessageManager.h"
#include "parameters/QXVValueConversions.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
// Parameter rows of the node.
enum Row
{
    // These numbers index parameterValues, so their order must match the order of the node's
    // parameters.
    rateRow = 0,
    noteLengthRow,
    stepsRow,
    shiftRow,
    skipRow,
    strumRow,
};

// State key rows, in binding order.
enum Key
{
    // publishScale and the property listener index cachedState.getKeys() with these numbers and
    // updateEngines reads values by them, so an entry out of step with the bound keys would read
    // another setting.
    routeArpIntoChord = 0,
    arpActive,
    arpStepPattern,
    arpSwingAmount,
    arpRhythmicStart,
    arpExponentialAmount,
    arpStepOffset,
    arpAlternateShift,
    arpOneshotActive,
    arpPatternMode,
    chordActive,
    scaleRoot,
    scaleType,
};

const juce::Identifier& chordSettingsType()
{
    static const juce::Identifier id("CHORD_GEN_SETTINGS");
    return id;
}

// std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The clamp comes
// before the cast because converting a float outside the int range is undefined.
int roundedHalfAway(float value, int lowest, int highest) noexcept
{
    // NaN and infinity give the value of the range nearest to zero: 1 for 1 to 64, 0 for -100 to
    // 100.
    if (!std::isfinite(value))
        return lowest > 0 ? lowest : std::min(0, highest);
    return static_cast<int>(
        std::clamp(std::round(value), static_cast<float>(lowest), static_cast<float>(highest)));
}

// Reserved ahead in both engines and in outputScratch, so that a block whose events fit needs no
// allocation while it is rendered.
constexpr int midiBytesReserved = 65536;
} // namespace

QXVMidiManipulatorNode::QXVMidiManipulatorNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, 25, processor)
{
    // The keys must be bound first, because publishScale below looks up the root and the type
    // through them.
    bindCachedState();
    scale.snapMode = 1;
    scale.setRootTypeAndDefaultMask(0, 0);
    // Loaded before publishScale runs, so it holds the word from before the stored scale, and the
    // first block hands that older word to updateScale.
    scaleSeen = publishedSevenStepScale.load();
    // Both engines get the address of the member scale, so one update in renderBlock serves the
    // two. It is declared before them and therefore destroyed after them.
    arpeggiator = std::make_unique<QXVArpeggiator>(&scale);
    chordGenerator = std::make_unique<QXVChordGenerator>(&scale);
    outputScratch.ensureSize(midiBytesReserved);
    publishScale();
    // Registered last, so a property change cannot call back into a half-built node.
    nodeState.addListener(this);
}

QXVMidiManipulatorNode::~QXVMidiManipulatorNode()
{
    nodeState.removeListener(this);
}

void QXVMidiManipulatorNode::publishScale()
{
    const auto stored = [this](int row)
    { return static_cast<int>(readState(nodeState, cachedState.getKeys()[static_cast<size_t>(row)])); };
    // One stored root and type go out in two mappings, because the readers of the two words use
    // different type numberings.
    publishedScale.publish(stored(scaleRoot), QXVScale::typeForStoredValue(stored(scaleType)));
    publishedSevenStepScale.publish(stored(scaleRoot),
                                    QXVScale::sevenStepTypeForStoredValue(stored(scaleType)));
    // The scale is not among the conditions of restsWhileIdle, so a change of it wakes the node
    // here.
    wakeFromRest();
}

void QXVMidiManipulatorNode::writeStateToTree()
{
    auto child = nodeState.getOrCreateChildWithName(chordSettingsType(), nullptr);
    // The generator's slots go into a separate tree first, which lets each one be compared with
    // what the state already holds.
    const auto written = QXVChordGenSettings::writeToValueTree(*chordGenerator);
    // Only the chord slots are the node's: the loaded preset's name, its "Meta"
    // and anything else the child holds stay. A slot is written again only when
    // it differs, so the tree's listeners hear no change that is none.
    for (int i = 0; i < written.getNumChildren(); ++i)
    {
        const auto slot = written.getChild(i);
        auto held = child.getChildWithName(slot.getType());
        // The slot is copied because a ValueTree child has one parent and this one still belongs
        // to the temporary tree.
        if (!held.isValid())
            child.appendChild(slot.createCopy(), nullptr);
        else if (!held.isEquivalentTo(slot))
            held.copyPropertiesAndChildrenFrom(slot, nullptr);
    }
}

void QXVMidiManipulatorNode::applyStateTree(bool)
{
    publishScale();
    chordResetPending.store(true, std::memory_order_release);
    const auto child = nodeState.getOrCreateChildWithName(chordSettingsType(), nullptr);
    QXVChordGenSettings::fromValueTree(*chordGenerator, child);
    // publishScale has woken the node already, but that was before the chord slots were read.
    wakeFromRest();
}

// Only flags are raised here. The next renderBlock takes each one with an exchange, so a request
// is served once and the engines are not reset in the middle of a block.
void QXVMidiManipulatorNode::onReset(bool positionJumped)
{
    if (!positionJumped)
        forgetPending.store(true, std::memory_order_release);
    arpResetPending.store(true, std::memory_order_release);
}

void QXVMidiManipulatorNode::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto& keys = cachedState.getKeys();
    // A ValueTree listener also hears changes in child trees. Comparing the tree keeps a property
    // of the chord settings child from republishing the scale.
    if (tree == nodeState && (property == keys[static_cast<size_t>(scaleRoot)].id ||
                              property == keys[static_cast<size_t>(scaleType)].id))
        publishScale();
}

void QXVMidiManipulatorNode::prepareNode(double, int)
{
    arpeggiator->prepare(midiBytesReserved);
    chordGenerator->prepare(midiBytesReserved);
    outputScratch.ensureSize(midiBytesReserved);
}

int QXVMidiManipulatorNode::soundingOutputNotes() const noexcept
{
    int count = 0;
    for (const auto& channel : ledger)
        count += static_cast<int>(channel.count());
    return count;
}

int QXVMidiManipulatorNode::notesOwedAnEnd() const noexcept
{
    int count = 0;
    for (const auto& channel : owed)
        count += static_cast<int>(channel.count());
    return count;
}

void QXVMidiManipulatorNode::releaseResources()
{
    // Holding the callback lock keeps a block from reading or changing the ledger while its bits
    // move to the owed notes.
    const juce::ScopedLock lock(getCallbackLock());
    QXVEngineNode::releaseResources();
    bool any = false;
    for (size_t channel = 0; channel < owed.size(); ++channel)
    {
        // Merged rather than assigned: a second release before the note-offs went out must not
        // lose the notes of the first. Note 60 sounding on channel 1 moves from bit 60 of
        // ledger[0] to bit 60 of owed[0].
        owed[channel] |= ledger[channel];
        ledger[channel].reset();
        any = any || owed[channel].any();
    }
    forgetHeldNotes();
    // The forgetting has just been done, so a request still waiting would only repeat it at the
    // next block.
    forgetPending.store(false, std::memory_order_relaxed);
    if (any)
        bypassTailPending.store(true, std::memory_order_release);
}

void QXVMidiManipulatorNode::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    QXVEngineNode::processBlockBypassed(buffer, midi);
    // A try-lock, so the audio thread does not wait. If the lock is taken, the pending flag stays
    // set and a later block sends the note-offs.
    const juce::ScopedTryLock lock(getCallbackLock());
    if (!lock.isLocked() || !bypassTailPending.load(std::memory_order_acquire))
        return;
    // The bypassed node passes nothing else: only the note-offs of what it let sound.
    midi.clear();
    endOwedNotes(midi);
}

void QXVMidiManipulatorNode::endOwedNotes(juce::MidiBuffer& midi) noexcept
{
    // juce::MidiMessage counts channels from 1 to 16, while the arrays count from 0.
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            if (owed[static_cast<size_t>(channel)].test(static_cast<size_t>(note)))
                midi.addEvent(juce::MidiMessage::noteOff(channel + 1, note), 0);
    for (auto& channel : owed)
        channel.reset();
    // The exchange lets only the call that clears the flag report the delivery. The delivered flag
    // is stored before the signal is raised, so whoever reacts to the signal finds it set.
    if (bypassTailPending.exchange(false, std::memory_order_acq_rel))
    {
        bypassTailDelivered.store(true, std::memory_order_release);
        QXVGraphServiceSignal::raise();
    }
}

// Updates the held keys from one block and lists the keys released in it. Channels are merged, so
// note 60 on channels 1 and 2 is one key. With post set, note-ons are reported and controller 123
// releases everything; the pass between the engines does neither.
void QXVMidiManipulatorNode::scanNotes(const juce::MidiBuffer& midi, QXVNoteBits& held,
                                       ReleasedList& released, bool post) noexcept
{
    // No events: no key changes.
    if (midi.isEmpty())
        return;
    // Counts the note-ons since a key's last note-off in this block. A count above zero at the end
    // means that the key is still down.
    std::array<std::uint16_t, 128> ons{};
    QXVNoteBits offs;
    QXVMessageManager* bus = nullptr;
    if (post && processorInterface != nullptr)
        bus = dynamic_cast<QXVMessageManager*>(processorInterface->getMessageManager());
    for (const auto m : midi)
    {
        if (m.numBytes < 3)
            continue;
        const int kind = m.data[0] & 0xf0;
        const int note = m.data[1] & 0x7f;
        // A note-on with velocity 0 is a note-off in MIDI and falls through to the next branch.
        if (kind == 0x90 && m.data[2] > 0)
        {
            ++ons[static_cast<size_t>(note)];
            if (bus != nullptr)
                bus->postMessageRealtime(QXVMessageNames::MIDI_MANIPULATOR_NOTE_ON,
                                         QXVRealtimeValue(scale.degreeOfNote(note)), QXVRealtimeValue(note));
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            // Set to zero, not counted down: one note-off ends the key however many note-ons came
            // before it.
            ons[static_cast<size_t>(note)] = 0;
            offs.set(static_cast<size_t>(note));
        }
        else if (post && kind == 0xb0 && m.data[1] == 123)
        {
            // All notes off: every held note counts as released, later note-ons stay.
            for (int n = 0; n < 128; ++n)
                if (held.test(static_cast<size_t>(n)) || ons[static_cast<size_t>(n)] > 0)
                    offs.set(static_cast<size_t>(n));
            ons.fill(0);
        }
    }
    // Releases are applied before the new keys. For off, then on of note 60 in one block, the note
    // is listed as released and still ends up held; the other order would lose the key.
    for (int n = 0; n < 128; ++n)
        if (offs.test(static_cast<size_t>(n)))
        {
            released.add(n);
            held.reset(static_cast<size_t>(n));
        }
    for (int n = 0; n < 128; ++n)
        if (ons[static_cast<size_t>(n)] > 0)
            held.set(static_cast<size_t>(n));
}

// The ledger is left alone, so the caller must deal with what still sounds: renderBlock ends it
// through filterOutput, and releaseResources has moved it to the owed notes.
void QXVMidiManipulatorNode::forgetHeldNotes() noexcept
{
    inputHeld.reset();
    routedHeld.reset();
    inputReleased.clear();
    routedReleased.clear();
    arpeggiator->forgetInput();
    chordGenerator->forgetInput();
    arpeggiator->reset();
    chordGenerator->reset();
}

void QXVMidiManipulatorNode::updateEngines(int numSamples) noexcept
{
    juce::ignoreUnused(numSamples);
    const double sampleRate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;

    // Chord generator.
    const bool chordsOn = cachedState.getBool(chordActive);
    auto& chords = *chordGenerator;
    // The chords reset only when the switch changes. retriggerOnDisable is set before the reset,
    // and enabled takes its new value after it.
    if (chordsOn != chords.enabled)
    {
        chords.retriggerOnDisable = !chordsOn;
        chords.reset();
    }
    chords.enabled = chordsOn;
    chords.strum = parameterValues[strumRow];
    // The sign of the strum stays in chords.strum; the delay uses its size. A strum of 0.5 at
    // 48000 Hz gives 0.5 * 0.25 * 48000 = 6000 samples, plus 1. Zero or a non-finite strum gives
    // 1, and the cap of 1.0e9 keeps the cast and the addition inside 32 bits.
    const float strumSamples = std::abs(chords.strum * 0.25f * static_cast<float>(sampleRate));
    chords.strumStepSamples =
        (std::isfinite(strumSamples) ? static_cast<std::int32_t>(std::min(std::round(strumSamples), 1.0e9f))
                                     : 0) +
        1;

    // Rhythm and arpeggiator settings.
    float stepSeconds = parameterValues[rateRow];
    // The row's converter turns the raw value into seconds at the current tempo. Without a handler
    // or that parameter, the raw value itself is used.
    if (parameterHandler != nullptr && parameterHandler->parameters.size() > rateRow &&
        parameterHandler->parameters[rateRow] != nullptr)
        stepSeconds = static_cast<float>(
            stepSecondsMemo(stepSeconds, parameterHandler->parameters[rateRow]->getAudioRange().converterName,
                            static_cast<double>(getScaledBpm())));
    rhythm.build(stepSeconds, sampleRate, parameterValues[noteLengthRow], cachedState.getInt(arpPatternMode),
                 cachedState.getFloat(arpSwingAmount), cachedState.getFloat(arpExponentialAmount),
                 cachedState.getInt(arpRhythmicStart));
    arpSettings.rhythm = rhythm;
    arpSettings.active = cachedState.getBool(arpActive);
    const float skip = parameterValues[skipRow];
    arpSettings.skipProbability = std::isfinite(skip) ? skip : 0.0f;
    // The stored order may lie outside the known ones, so it is limited to the last valid index.
    arpSettings.noteOrder = std::clamp(cachedState.getInt(arpStepPattern), 0, QXVArpeggiator::numOrders - 1);
    // The parameter counts all rounds, the setting only those after the first: 4 becomes 3 and 1
    // becomes 0.
    arpSettings.extraRepeats = std::max(roundedHalfAway(parameterValues[stepsRow], 1, 64) - 1, 0);
    arpSettings.shift = roundedHalfAway(parameterValues[shiftRow], -100, 100);
    arpSettings.alternateShift = cachedState.getBool(arpAlternateShift);
    arpSettings.oneShot = cachedState.getBool(arpOneshotActive);
    arpSettings.stepOffset = cachedState.getInt(arpStepOffset);
    // Five milliseconds in samples, 240 at 48000 Hz.
    arpSettings.shortestNote = static_cast<int>(static_cast<float>(sampleRate) * 0.005f);
    arpeggiator->setSettings(arpSettings);
}

void QXVMidiManipulatorNode::endLedgerNotes(juce::MidiBuffer& midi, int sample) noexcept
{
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            if (ledger[static_cast<size_t>(channel)].test(static_cast<size_t>(note)))
                midi.addEvent(juce::MidiMessage::noteOff(channel + 1, note), sample);
    for (auto& channel : ledger)
        channel.reset();
}

void QXVMidiManipulatorNode::filterOutput(juce::MidiBuffer& midi, bool endSounding) noexcept
{
    // The result is built in a second buffer because the input cannot be changed while it is being
    // iterated.
    outputScratch.clear();
    // Notes a release left sounding end first, before anything of this block.
    if (bypassTailPending.load(std::memory_order_acquire))
        endOwedNotes(outputScratch);
    // These note-offs go in before the block's events. MidiBuffer keeps the order of insertion at
    // equal positions, so a new note-on at sample 0 follows the note-off of the old note and is
    // not cut by it.
    if (endSounding)
        endLedgerNotes(outputScratch, 0);
    for (const auto m : midi)
    {
        if (m.numBytes >= 3)
        {
            const int kind = m.data[0] & 0xf0;
            auto& sounding = ledger[static_cast<size_t>(m.data[0] & 0x0f)];
            const auto note = static_cast<size_t>(m.data[1] & 0x7f);
            if (kind == 0x90 && m.data[2] > 0)
            {
                // A note-on of a sounding note passes as a retrigger; one note-off ends it.
                sounding.set(note);
            }
            else if (kind == 0x80 || kind == 0x90)
            {
                // A note-off without a sounding note is dropped, such as the second of two for the
                // same pair.
                if (!sounding.test(note))
                    continue;
                sounding.reset(note);
            }
            else if (kind == 0xb0 && (m.data[1] == 123 || m.data[1] == 120))
                sounding.reset();
        }
        outputScratch.addEvent(m.data, m.numBytes, m.samplePosition);
    }
    copyMidiBack(outputScratch, midi);
}

bool QXVMidiManipulatorNode::restsWhileIdle() const noexcept
{
    const auto pending = [](const std::atomic<bool>& flag) { return flag.load(std::memory_order_relaxed); };
    // The arpeggiator and chord switches are read as the last rendered block left them, not from
    // the cached state.
    return rowsAtRest() && !arpSettings.active && !chordGenerator->enabled && inputHeld.none() &&
           routedHeld.none() && arpeggiator->soundingCount() == 0 && !chordGenerator->anySounding() &&
           !pending(forgetPending) && !pending(arpResetPending) && !pending(chordResetPending) &&
           !bypassTailPending.load(std::memory_order_relaxed) &&
           std::none_of(ledger.begin(), ledger.end(), [](const auto& channel) { return channel.any(); });
}

void QXVMidiManipulatorNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const int numSamples = buffer.getNumSamples();
    publishedSevenStepScale.updateScale(scale, scaleSeen);
    // Set after the update, so the snap mode is 1 for this block whatever updateScale wrote.
    scale.snapMode = 1;

    // Kept in a local because it is needed twice: here for the engines and in filterOutput for the
    // notes already sent.
    const bool forget = forgetPending.exchange(false, std::memory_order_acq_rel);
    if (forget)
        forgetHeldNotes();
    if (arpResetPending.exchange(false, std::memory_order_acq_rel))
        arpeggiator->reset();

    // Must follow the forgetting, or keys pressed in this block would be lost with the old ones,
    // and must precede the engines, which overwrite the input.
    scanNotes(midi, inputHeld, inputReleased, true);

    if (chordResetPending.exchange(false, std::memory_order_acq_rel))
        chordGenerator->reset();
    updateEngines(numSamples);

    const bool route = cachedState.getBool(routeArpIntoChord);
    // The keys in routedHeld came from whichever engine ran first. After a change of order they
    // mean nothing to the new second engine, so they are dropped and both engines restart.
    if (route != previousRoute)
    {
        arpeggiator->reset();
        chordGenerator->reset();
        routedHeld.reset();
        routedReleased.clear();
    }
    previousRoute = route;

    if (route)
    {
        arpeggiator->process(midi, numSamples, inputHeld, inputReleased.notes.data(), inputReleased.count);
        // The second engine works on what the first one produced, so its held keys are taken from
        // the rewritten buffer.
        scanNotes(midi, routedHeld, routedReleased, false);
        chordGenerator->process(midi, numSamples, routedHeld, routedReleased.notes.data(),
                                routedReleased.count);
    }
    else
    {
        chordGenerator->process(midi, numSamples, inputHeld, inputReleased.notes.data(), inputReleased.count);
        scanNotes(midi, routedHeld, routedReleased, false);
        arpeggiator->process(midi, numSamples, routedHeld, routedReleased.notes.data(), routedReleased.count);
    }
    filterOutput(midi, forget);
    // With no key held on the input and nothing sounding in the engines,
    // whatever still sounds downstream was left by the input (a note-off on
    // another channel than its note-on) and ends on the block's last sample.
    const bool idle = inputHeld.none() && routedHeld.none() && arpeggiator->soundingCount() == 0 &&
                      !chordGenerator->anySounding();
    // Checked after filterOutput, when the ledger includes this block. In a block of 512 samples
    // the note-offs land on sample 511; the maximum keeps the position at 0 for an empty block.
    if (idle && std::any_of(ledger.begin(), ledger.end(), [](const auto& channel) { return channel.any(); }))
        endLedgerNotes(midi, std::max(numSamples - 1, 0));

    // The released lists describe one block only, while the held keys carry over to the next.
    inputReleased.clear();
    routedReleased.clear();
}
