#pragma once

#include "nodes/QXVEngineNode.h"
#include "nodes/QXVTessalyNodeContentHandler.h"

#include <array>
#include <atomic>

// The synth engine node, module 52, as a stand-in: its type number, its 125
// parameter slots and its state keys are the real ones, it records the MIDI
// it receives, and instead of voices it writes silence or a test signal on its
// mix outputs (0, 1) or on its direct-out pair (2, 3); the other pair is silent.
class QXVTessalyNode final : public QXVEngineNode
{
public:
    static constexpr int synthModuleNumber = 52;
    static constexpr int nodeTypeNumber = 0;

    explicit QXVTessalyNode(QXVProcessorInterface* processorInterface);

    enum class TestSignal
    {
        none,            // silence
        sine,            // a sine on both mix outputs, always
        sineWhileNoteOn, // the same while at least one note is held
    };
    // Any thread; takes effect from the next block. The phase runs on.
    void setTestSignal(TestSignal signal, float amplitude, float frequencyHz,
                       bool onDirectOut = false) noexcept;

    // One received MIDI message (up to three bytes) and the block it came in.
    struct ReceivedMidi
    {
        std::array<juce::uint8, 3> bytes{};
        int size = 0;
        int samplePosition = 0;
        juce::int64 block = 0;
    };
    static constexpr int midiRecordCapacity = 1024;
    // Messages received so far (the record keeps the latest midiRecordCapacity).
    int getNumReceivedMidi() const noexcept { return receivedCount.load(std::memory_order_acquire); }
    // Message i of the latest ones, 0 the oldest kept; read when no block runs.
    ReceivedMidi getReceivedMidi(int index) const noexcept;
    int getNumHeldNotes() const noexcept { return heldNotes.load(std::memory_order_relaxed); }
    juce::int64 getNumBlocks() const noexcept { return blocks.load(std::memory_order_relaxed); }

    // Whether any of the five sound sources sends to the direct-out pair.
    bool isAnyDirectOutActive() const noexcept;

    // The records of the content the voices play.
    QXVTessalyNode_ContentHandler& getContentHandler() noexcept { return contentHandler; }
    const QXVTessalyNode_ContentHandler& getContentHandler() const noexcept { return contentHandler; }

    // Voice filter mapping switches (filter 1 or 2; others are ignored). The
    // filter panel raises a flag after it has switched a mapping property;
    // the node's block start takes each raised flag once: the resonance is
    // then set to the magnitude of the kept plain value, the morph to 0.
    static constexpr int filter1ResonanceRow = 116, filter1MorphRow = 118;
    static constexpr int filter2ResonanceRow = 121, filter2MorphRow = 123;
    void raisePendingResonance(int filter, float keptPlainValue) noexcept;
    void raisePendingMorph(int filter) noexcept;
    bool takePendingResonance(int filter, float& keptPlainValue) noexcept;
    bool takePendingMorph(int filter) noexcept;

    // At rest while it would write silence (without MIDI to record).
    bool isSilentForSilentInput() const noexcept override { return !isSounding(); }

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    void recordMidi(const juce::MidiBuffer& midi) noexcept;
    bool isSounding() const noexcept;

    std::array<ReceivedMidi, midiRecordCapacity> received{};
    std::atomic<int> receivedCount{0};
    std::atomic<int> heldNotes{0};
    std::array<bool, 16 * 128> noteIsOn{};
    std::atomic<juce::int64> blocks{0};

    std::atomic<TestSignal> testSignal{TestSignal::none};
    std::atomic<float> testAmplitude{0.0f};
    std::atomic<float> testFrequency{1000.0f};
    std::atomic<bool> testOnDirectOut{false};
    double phase = 0.0;
    double sampleRate = 44100.0;

    std::array<int, 5> directOutRows{};

    QXVTessalyNode_ContentHandler contentHandler;

    struct PendingMappings
    {
        std::atomic<bool> resonance{false};
        std::atomic<float> keptResonance{0.0f};
        std::atomic<bool> morph{false};
    };
    std::array<PendingMappings, 2> pendingMappings;
    PendingMappings* pendingFor(int filter) noexcept;
};
