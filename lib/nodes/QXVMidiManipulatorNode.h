#pragma once

#include "dsp/midi/QXVArpRhythm.h"
#include "dsp/midi/QXVArpeggiator.h"
#include "dsp/midi/QXVChordGenerator.h"
#include "dsp/midi/QXVScale.h"
#include "nodes/QXVEngineNode.h"
#include "parameters/QXVValueConversions.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// The MIDI manipulator (module 51, type 25): the chord generator and the
// arpeggiator between the lift node and the synth, in either order, on one
// scale. Per block it tracks the held notes on its input, reports each
// note-on to the editor (the manipulator note-on message, through the bus's
// real-time queue), builds the arpeggiator's rhythm and settings from its six
// parameters and its state, and runs both engines on the block's MIDI in place.
//
// At its output the node keeps a ledger of the (channel, note) pairs that
// sound downstream: a note-off passes only for a sounding note (a note-on of a
// sounding note passes as a retrigger), so the synth and the host receive
// every sounding note ended exactly once. Forgetting the held notes ends what
// the ledger holds. A release (a bypass releases the node) moves the ledger to
// the notes owed an end: the first bypassed block sends their note-offs on its
// first sample, or, when the node plays again first, its first block does.
//
// The audio side allocates nothing and takes no lock besides the node's own:
// the scale comes through the published seven-step word, the chord settings
// through the generator's lock-free hand-over, the state through cached values.
class QXVMidiManipulatorNode final : public QXVEngineNode, private juce::ValueTree::Listener
{
public:
    QXVMidiManipulatorNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVMidiManipulatorNode() override;

    // The audio side's scale (Major with snap mode 1 until state is read).
    const QXVScale& getScale() const noexcept { return scale; }
    QXVArpeggiator& getArpeggiator() noexcept { return *arpeggiator; }
    QXVChordGenerator& getChordGenerator() noexcept { return *chordGenerator; }
    const QXVArpRhythm& getRhythm() const noexcept { return rhythm; }

    // The stored root with the stored type as a scale type (-1..18), for the
    // voices' scale tuning.
    const QXVPublishedScale& getPublishedScale() const noexcept { return publishedScale; }
    // The stored root with the stored type as a seven-step type: the flanger's
    // and this node's own scale.
    const QXVPublishedScale& getPublishedSevenStepScale() const noexcept { return publishedSevenStepScale; }
    // Reads both keys from the node state and publishes the two words.
    void publishScale();

    // Writes the chord slots into the state's "CHORD_GEN_SETTINGS" child (only those that
    // differ; its other properties and children, a loaded preset's name and "Meta", stay).
    void writeStateToTree() override;
    // Reads the scale and the chord slots from the state; the chords restart at the next block.
    void applyStateTree(bool isSessionLoad) override;
    // Without a position jump the held notes are forgotten and both engines
    // reset; in every case the arpeggiator restarts.
    void onReset(bool positionJumped) override;

    // Notes held on the input and in the stream between the engines (audio thread's view).
    const QXVNoteBits& getInputHeld() const noexcept { return inputHeld; }
    // How many (channel, note) pairs sound downstream of the node now.
    int soundingOutputNotes() const noexcept;
    // How many of them a release left waiting for their note-offs.
    int notesOwedAnEnd() const noexcept;

    // Forgets the held notes; what sounds downstream is owed its note-offs.
    void releaseResources() override;
    // Sends the owed note-offs on the block's first sample, once.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using QXVEngineNode::processBlockBypassed;

    // At rest the arpeggiator and the chords are off and nothing is held or
    // sounds (an arpeggiator that is on keeps its clock running: its blocks
    // are rendered).
    bool restsWhileIdle() const noexcept override;
    bool movesWhileResting() const noexcept override { return false; }

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>&, juce::MidiBuffer& midi) noexcept override;

private:
    struct ReleasedList
    {
        std::array<int, 128> notes{};
        int count = 0;
        QXVNoteBits listed;
        void add(int note) noexcept
        {
            if (!listed.test(static_cast<size_t>(note)))
            {
                listed.set(static_cast<size_t>(note));
                notes[static_cast<size_t>(count++)] = note;
            }
        }
        void clear() noexcept
        {
            count = 0;
            listed.reset();
        }
    };

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    // Audio thread.
    void scanNotes(const juce::MidiBuffer& midi, QXVNoteBits& held, ReleasedList& released,
                   bool post) noexcept;
    void updateEngines(int numSamples) noexcept;
    void forgetHeldNotes() noexcept;
    // Passes note events by the ledger; first ends every ledger note when asked.
    void filterOutput(juce::MidiBuffer& midi, bool endSounding) noexcept;
    void endLedgerNotes(juce::MidiBuffer& midi, int sample) noexcept;
    // Note-offs for the owed notes at sample 0; empties them.
    void endOwedNotes(juce::MidiBuffer& midi) noexcept;

    QXVPublishedScale publishedScale;
    QXVPublishedScale publishedSevenStepScale;
    QXVScale scale;
    std::uint32_t scaleSeen = 0;
    QXVArpRhythm rhythm;
    std::unique_ptr<QXVArpeggiator> arpeggiator;
    std::unique_ptr<QXVChordGenerator> chordGenerator;
    QXVArpeggiator::Settings arpSettings;
    QXVSecondsMemo stepSecondsMemo;

    QXVNoteBits inputHeld, routedHeld;
    ReleasedList inputReleased, routedReleased;
    bool previousRoute = false;
    std::atomic<bool> chordResetPending{true};
    std::atomic<bool> forgetPending{false};
    std::atomic<bool> arpResetPending{false};

    // (channel, note) pairs sounding downstream.
    std::array<QXVNoteBits, 16> ledger{};
    // Pairs that sounded when the node was released, still to be ended.
    std::array<QXVNoteBits, 16> owed{};
    juce::MidiBuffer outputScratch;
};
