/*
 * Keeps two controller parameters, the MIDI stream and an on-screen keyboard in step. In each
 * block the render call ends held keys if a reset asked for it, takes channel 1 pitch wheel and
 * mod wheel events into their rows, sends a wheel event where the row moved without one, records
 * the notes and finally merges the notes clicked on screen. Notes cross between the audio thread
 * and the keyboard through two queues, one in each direction. Flags set by resets and by
 * preparation are consumed by the next block, and the node declines to rest while work is
 * outstanding.
 */
#include "QXVRootKeyboardStateNode.h"

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

namespace
{
constexpr int maxPitchbend = 16383;
constexpr int maxControllerValue = 127;

// Status 0xe0 is pitch wheel with channel nibble 0, which is channel 1. The size is tested first
// so that short events are not read past their end.
bool isChannelOnePitchbend(const juce::uint8* data, int size) noexcept
{
    return size >= 3 && data[0] == 0xe0;
}

bool isChannelOneModWheel(const juce::uint8* data, int size) noexcept
{
    return size >= 3 && data[0] == 0xb0 && data[1] == 1;
}

// Turns a 0..1 value into a controller number, clamped before and after rounding. 0.5 on the 16383
// scale gives 8191.5 and rounds to 8192, the wheel's centre; on the 127 scale it gives 63.5 and so
// 64.
int nearest(float value, int scale) noexcept
{
    return juce::jlimit(0, scale, static_cast<int>(std::lround(juce::jlimit(0.0f, 1.0f, value) * scale)));
}
} // namespace

QXVRootKeyboardStateNode::QXVRootKeyboardStateNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, 24, processor),
      seenNotes(
          [this](const ShortMessage& m)
          {
              // The notes the node passed on: shown, never queued back to the node.
              const juce::ScopedValueSetter<bool> echo(deliveringSeenNotes, true);
              keyboardState.processNextMidiEvent(juce::MidiMessage(m.bytes[0], m.bytes[1], m.bytes[2]));
          },
          [this](int lost)
          {
              if (processorInterface != nullptr)
                  processorInterface->log() << QXVLogLevel::WARN << "Keyboard state: " << lost
                                            << " notes not shown on the on-screen keyboard";
          })
{
    keyboardState.addListener(this);
    bindCachedState();
}

QXVRootKeyboardStateNode::~QXVRootKeyboardStateNode()
{
    keyboardState.removeListener(this);
}

void QXVRootKeyboardStateNode::deliverSeenNotes()
{
    seenNotes.drain();
    if (screenNotesRefused > 0 && processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Keyboard state: " << screenNotesRefused
                                  << " on-screen notes dropped while the audio thread took none";
    screenNotesRefused = 0;
}

void QXVRootKeyboardStateNode::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    queueScreenNote(juce::MidiMessage::noteOn(channel, note, velocity));
}

void QXVRootKeyboardStateNode::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    queueScreenNote(juce::MidiMessage::noteOff(channel, note, velocity));
}

void QXVRootKeyboardStateNode::queueScreenNote(const juce::MidiMessage& message)
{
    // The keyboard state calls its listeners from inside processNextMidiEvent, so notes shown by
    // seenNotes come back here. Without this return they would be played a second time.
    if (deliveringSeenNotes)
        return;
    auto m = shortMessageOf(message.getRawData());
    m.queueTime = juce::Time::getMillisecondCounter();
    if (!screenNotes.push(m))
        ++screenNotesRefused;
    // The note is queued before the wake, so the block that follows finds it.
    wakeFromRest();
}

void QXVRootKeyboardStateNode::onReset(bool positionJumped)
{
    // A position jump leaves held keys sounding; other resets release them at the start of the
    // next block. Both have the wheel values sent again.
    if (!positionJumped)
        keyReleasePending = true;
    controllersUnknown = true;
}

void QXVRootKeyboardStateNode::prepareNode(double, int)
{
    controllersUnknown = true;
    // 128 note-offs and a full block of host events.
    releaseScratch.ensureSize(16384);
}

//==============================================================================
void QXVRootKeyboardStateNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // A reset ends the keys held until now, ahead of everything of this block:
    // notes that start in it (right after a state load, say) sound.
    if (keyReleasePending.load(std::memory_order_relaxed) && keyReleasePending.exchange(false))
        releaseHeldKeys(midi);

    bool sawPitchbend = false, sawModWheel = false;
    takeControllers(midi, sawPitchbend, sawModWheel);
    // The plain load keeps the usual block free of an atomic exchange. The exchange clears the
    // flag in one step, so a request arriving after it stays set for the next block.
    const bool force =
        controllersUnknown.load(std::memory_order_relaxed) && controllersUnknown.exchange(false);
    injectControllers(midi, sawPitchbend, sawModWheel, force);

    // The host's notes are shown on the on-screen keyboard and kept for a reset.
    trackNotes(midi);

    // Runs after trackNotes, so screen notes are not sent back to the keyboard that produced them.
    injectScreenNotes(midi, buffer.getNumSamples());
}

void QXVRootKeyboardStateNode::releaseHeldKeys(juce::MidiBuffer& midi) noexcept
{
    if (heldKeys.none())
        return;
    // Events at one position keep the order they were added in: the note-offs go first.
    releaseScratch.clear();
    // At 9 bytes per buffered event, 128 note-offs take 1152 of the reserved 16384 bytes.
    for (int note = 0; note < 128; ++note)
        if (heldKeys[static_cast<size_t>(note)])
            releaseScratch.addEvent(juce::MidiMessage::noteOff(1, note, static_cast<juce::uint8>(0)), 0);
    heldKeys.reset();
    releaseScratch.addEvents(midi, 0, -1, 0);
    // The block's events are already copied behind the note-offs; without the clear they would
    // appear twice.
    midi.clear();
    midi.addEvents(releaseScratch, 0, -1, 0);
}

// Only reads the buffer: the wheel events stay in it and pass on. With several in one block the
// last one decides the row.
void QXVRootKeyboardStateNode::takeControllers(const juce::MidiBuffer& midi, bool& sawPitchbend,
                                               bool& sawModWheel) noexcept
{
    for (const auto event : midi)
    {
        if (isChannelOnePitchbend(event.data, event.numBytes))
        {
            // The third byte holds the high seven bits: bytes 0 and 64 give 64 * 128 + 0 = 8192.
            const int value = (event.data[2] & 0x7f) * 128 + (event.data[1] & 0x7f);
            setParameter(pitchbendRow, juce::jmin(1.0f, static_cast<float>(value) / maxPitchbend));
            // Remembering the number keeps the next block from sending it again, since value /
            // 16383 rounds back to the same value.
            lastPitchbend = value;
            sawPitchbend = true;
        }
        else if (isChannelOneModWheel(event.data, event.numBytes))
        {
            const int value = event.data[2] & 0x7f;
            setParameter(modWheelRow, juce::jmin(1.0f, static_cast<float>(value) / maxControllerValue));
            lastModWheel = value;
            sawModWheel = true;
        }
    }
}

void QXVRootKeyboardStateNode::injectControllers(juce::MidiBuffer& midi, bool sawPitchbend, bool sawModWheel,
                                                 bool force) noexcept
{
    if (!sawPitchbend)
    {
        const int value = nearest(unsmoothedValue(pitchbendRow), maxPitchbend);
        // Forced sending repeats an unchanged value, because after a reset or preparation the
        // receivers may not hold it.
        if (force || value != lastPitchbend)
        {
            midi.addEvent(juce::MidiMessage::pitchWheel(1, value), 0);
            lastPitchbend = value;
        }
    }
    if (!sawModWheel)
    {
        const int value = nearest(unsmoothedValue(modWheelRow), maxControllerValue);
        if (force || value != lastModWheel)
        {
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, value), 0);
            lastModWheel = value;
        }
    }
}

bool QXVRootKeyboardStateNode::restsWhileIdle() const noexcept
{
    // The last two tests mirror injectControllers: a row whose number differs from the last one
    // sent still needs a block to send it.
    return rowsAtRest() && !controllersUnknown.load(std::memory_order_relaxed) &&
           !keyReleasePending.load(std::memory_order_relaxed) && screenNotes.getNumReady() == 0 &&
           nearest(unsmoothedValue(pitchbendRow), maxPitchbend) == lastPitchbend &&
           nearest(unsmoothedValue(modWheelRow), maxControllerValue) == lastModWheel;
}

float QXVRootKeyboardStateNode::unsmoothedValue(int row) const noexcept
{
    const auto& handler = *parameterHandler;
    auto* parameter = static_cast<size_t>(row) < handler.parameters.size()
                          ? handler.parameters[static_cast<size_t>(row)]
                          : nullptr;
    // A modulated row, or one without a parameter, is read from the value array; otherwise the
    // parameter's own plain value counts.
    if (parameter == nullptr || handler.isRowModulated(row))
        return getParameterValueArrayEntry(row);
    return parameter->getPlainValue();
}

void QXVRootKeyboardStateNode::setParameter(int row, float plainValue) noexcept
{
    const auto& handler = *parameterHandler;
    if (static_cast<size_t>(row) < handler.parameters.size())
        if (auto* parameter = handler.parameters[static_cast<size_t>(row)])
            parameter->setPlainValue(plainValue);
}

void QXVRootKeyboardStateNode::trackNotes(const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        // Notes and all-notes-off are three bytes long. Skipping the rest first also avoids
        // building a MidiMessage, which allocates for long data such as sysex.
        if (event.numBytes != 3)
            continue;
        const auto message = event.getMessage();
        if (!message.isNoteOnOrOff() && !message.isAllNotesOff())
            continue;
        noteHeldKey(message);
        seenNotes.push(shortMessageOf(event.data));
    }
}

void QXVRootKeyboardStateNode::noteHeldKey(const juce::MidiMessage& message) noexcept
{
    // Only channel 1 is tracked, matching the channel of the note-offs that releaseHeldKeys sends.
    if (message.getChannel() != 1)
        return;
    // A note-on with velocity 0 counts as a note-off in the framework's tests, so it clears the
    // key.
    if (message.isAllNotesOff())
        heldKeys.reset();
    else if (message.isNoteOn())
        heldKeys.set(static_cast<size_t>(message.getNoteNumber()));
    else if (message.isNoteOff())
        heldKeys.reset(static_cast<size_t>(message.getNoteNumber()));
}

void QXVRootKeyboardStateNode::injectScreenNotes(juce::MidiBuffer& midi, int numSamples) noexcept
{
    // The count is fixed once, so peek and pop cover the same notes and later arrivals wait for
    // the next block. An empty block leaves the queue untouched.
    const int count = screenNotes.getNumReady();
    if (count == 0 || numSamples <= 0)
        return;
    // The notes queued so far are spread over the block in proportion to their
    // queue times, first at sample 0, as the framework's keyboard state does.
    juce::uint32 first = 0, last = 0;
    bool any = false;
    screenNotes.peek(count,
                     [&](const ShortMessage& m)
                     {
                         first = any ? first : m.queueTime;
                         last = m.queueTime;
                         any = true;
                     });
    // Queue times 1000, 1003 and 1007 in a block of 512 give 512 / 8 = 64 samples per millisecond,
    // hence positions 0, 192 and 448. The added 1 keeps the divisor from being zero for a single
    // note, and the unsigned difference survives a wrap of the millisecond counter.
    const double scale = numSamples / static_cast<double>(last + 1 - first);
    screenNotes.pop(count,
                    [&](const ShortMessage& m)
                    {
                        const int position =
                            juce::jlimit(0, numSamples - 1,
                                         juce::roundToInt(static_cast<double>(m.queueTime - first) * scale));
                        const juce::MidiMessage message(m.bytes[0], m.bytes[1], m.bytes[2]);
                        midi.addEvent(message, position);
                        // Screen notes are held keys too, so a reset ends them like the host's.
                        noteHeldKey(message);
                    });
}
