#pragma once

#include "core/QXVRealtime.h"
#include "nodes/QXVEngineNode.h"

#include <algorithm>
#include <atomic>
#include <bitset>

// The keyboard state (module 50, type 24): the host's MIDI comes in here and
// goes on to the six MIDI modulators. Pitch bend and the mod wheel on channel 1
// set its two parameters (row 0 Pitchbend, row 1 ModWheel); when the
// parameters move without such a message (automation, the editor), the node
// sends their values on as MIDI at sample 0 of the next block, and once after
// every prepare and reset, so that the synth follows either way.
//
// The on-screen keyboard plays into `keyboardState` on the message thread. The
// audio thread never takes that object's lock: the keys played there reach the
// node through one wait-free queue (each with its queue time, spread over the
// block as the framework's keyboard state spreads them), and the notes the node
// finds in the host's MIDI go back to `keyboardState` through another, drained
// on the message thread. The node keeps its own table of the keys held on
// channel 1, which a reset that is no position jump releases.
class QXVRootKeyboardStateNode final : public QXVEngineNode, private juce::MidiKeyboardState::Listener
{
public:
    static constexpr int pitchbendRow = 0;
    static constexpr int modWheelRow = 1;

    QXVRootKeyboardStateNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVRootKeyboardStateNode() override;

    // Message thread only: what the on-screen keyboard shows and plays into.
    juce::MidiKeyboardState keyboardState;

    // The two rows' values as the block's refresh left them.
    float getPitchbendValue() const noexcept { return getParameterValueArrayEntry(pitchbendRow); }
    float getModWheelValue() const noexcept { return getParameterValueArrayEntry(modWheelRow); }

    // Message thread: brings the notes the node found in the host's MIDI into
    // keyboardState. A 10 ms timer calls it; tests call it directly.
    void deliverSeenNotes();

    // Releases the keys held on channel 1 when no position jump caused the reset.
    void onReset(bool positionJumped) override;

    // At rest nothing waits to be sent: no reset, no on-screen note, both
    // controllers as last sent.
    bool restsWhileIdle() const noexcept override;
    bool movesWhileResting() const noexcept override { return false; }

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    struct ShortMessage
    {
        juce::uint8 bytes[3] = {};
        juce::uint32 queueTime = 0; // the message thread's millisecond counter
    };
    static ShortMessage shortMessageOf(const juce::uint8* threeBytes) noexcept
    {
        ShortMessage m;
        std::copy_n(threeBytes, 3, m.bytes);
        return m;
    }

    // juce::MidiKeyboardState::Listener (message thread, under the state's lock).
    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void queueScreenNote(const juce::MidiMessage& message);

    // Audio thread.
    void takeControllers(const juce::MidiBuffer& midi, bool& sawPitchbend, bool& sawModWheel) noexcept;
    void injectControllers(juce::MidiBuffer& midi, bool sawPitchbend, bool sawModWheel, bool force) noexcept;
    void trackNotes(const juce::MidiBuffer& midi) noexcept;
    // A reset's note-offs for the keys held before this block, ahead of the block's own events.
    void releaseHeldKeys(juce::MidiBuffer& midi) noexcept;
    void injectScreenNotes(juce::MidiBuffer& midi, int numSamples) noexcept;
    void noteHeldKey(const juce::MidiMessage& message) noexcept;
    // The value a row sends: the host value as set, without its glide, or the
    // modulated value of the block when the row is modulated.
    float unsmoothedValue(int row) const noexcept;
    void setParameter(int row, float plainValue) noexcept;

    QXVFixedFifo<ShortMessage, 512> screenNotes;
    QXVRealtimeQueue<ShortMessage> seenNotes;
    bool deliveringSeenNotes = false; // message thread: the echo guard
    int screenNotesRefused = 0;       // message thread

    // Set by prepare and reset: the next block sends both controllers.
    std::atomic<bool> controllersUnknown{true};
    std::atomic<bool> keyReleasePending{false};
    // Audio thread: the values last sent or passed on channel 1, and the keys held there.
    int lastPitchbend = -1, lastModWheel = -1;
    std::bitset<128> heldKeys;
    juce::MidiBuffer releaseScratch; // reserved at prepare
};
