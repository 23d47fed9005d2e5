#pragma once

#include "nodes/QXVEngineNode.h"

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
};
