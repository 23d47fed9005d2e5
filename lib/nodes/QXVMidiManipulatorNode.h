#pragma once

#include "dsp/QXVScale.h"
#include "nodes/QXVEngineNode.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The manipulator's scale as plain fields: root, scale number and the
// twelve-step degree mask counted from the root.
struct QXVManipulatorScale
{
    static constexpr std::array<bool, 12> majorMask{true,  false, true,  false, true,  true,
                                                    false, true,  false, true,  false, true};
    int root = 0;
    int type = 0;
    std::array<bool, 12> mask = majorMask;
};

// The arpeggiator's working state, owned by the manipulator.
struct QXVArpeggiatorState
{
    explicit QXVArpeggiatorState(const QXVManipulatorScale* scaleToUse);

    const QXVManipulatorScale* scale;
    std::set<int> heldNotes;
    std::map<int, int> noteVelocities;
    juce::CriticalSection lock;
    juce::Random random; // seeded from the clock
    std::vector<int> sequence;
    std::vector<int> playingNotes;
};

// The chord generator's settings holder, owned by the manipulator.
struct QXVChordGeneratorState
{
    explicit QXVChordGeneratorState(const QXVManipulatorScale* scaleToUse) : scale(scaleToUse) {}

    const QXVManipulatorScale* scale;
    int chordType = 0;
    int voicing = 0;
};

// The MIDI manipulator (module 51, type 25): arpeggiator and chord generator
// between the lift node and the synth. Its six parameters and thirteen state
// keys are in place; the arpeggiator and chords are not built yet, so MIDI
// passes unchanged. Its "ScaleRoot" and "ScaleType" are published for the
// audio side of other nodes whenever either changes (message thread).
class QXVMidiManipulatorNode final : public QXVEngineNode, private juce::ValueTree::Listener
{
public:
    QXVMidiManipulatorNode(int moduleNumber, QXVProcessorInterface* processorInterface);
    ~QXVMidiManipulatorNode() override;

    const QXVManipulatorScale& getScale() const noexcept { return scale; }

    // The stored root with the stored type as a scale type (-1..18), for the
    // voices' scale tuning.
    const QXVPublishedScale& getPublishedScale() const noexcept { return publishedScale; }
    // The stored root with the stored type as a seven-step type, for the flanger.
    const QXVPublishedScale& getPublishedSevenStepScale() const noexcept { return publishedSevenStepScale; }
    // Reads both keys from the node state and publishes the two words.
    void publishScale();
    void applyStateTree(bool isSessionLoad) override;
    QXVArpeggiatorState* getArpeggiator() const noexcept { return arpeggiator.get(); }
    QXVChordGeneratorState* getChordGenerator() const noexcept { return chordGenerator.get(); }

    // The generated arpeggio pattern and the values it was made for.
    struct PatternCache
    {
        int patternValue = 29;
        float amount = -1000.0f;
        std::vector<int> steps;
    };
    PatternCache patternCache;

    juce::MidiKeyboardState keyboardState;
    std::set<int> sustainedNotes;
    std::map<int, int> chordNotesByKey;
    std::vector<int> incomingNotes;
    std::vector<int> outgoingNotes;
    bool chordRefreshPending = true;

protected:
    void renderBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override {}

private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    QXVPublishedScale publishedScale;
    QXVPublishedScale publishedSevenStepScale;
    QXVManipulatorScale scale;
    std::unique_ptr<QXVArpeggiatorState> arpeggiator;
    std::unique_ptr<QXVChordGeneratorState> chordGenerator;
};
