#pragma once

#include "core/QXVFixedOrder.h"
#include "dsp/QXVRawWavetableFrames.h"
#include "dsp/mpe/QXVMPESynthesiser.h"
#include "nodes/QXVNodeLookup.h"
#include "nodes/QXVTessalySynthVoice.h"

#include <juce_events/juce_events.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

class QXVMidiManipulatorNode;
class QXVMidiModGlidePitchNode;
class QXVMidiModSlideModWheelNode;
class QXVTessalyNode;

// The synth node's voices: the MPE instrument and synthesiser with the 40
// pool voices it owns, the display voice, and the nodes the voices talk to.
// Built by the node's constructor on the thread that constructs the
// processor; prepared with the node; everything else on the audio thread
// inside the node's lock.
class QXVTessalyNode_VoiceHandler : private juce::Timer
{
public:
    static constexpr int numPoolVoices = QXVTessalySynthVoice::numPoolVoices;
    static constexpr int numModulationSources = QXVTessalySynthVoice::numModulationSources;
    // Every modulation source keeps state for the pool voices and the display voice.
    static constexpr int numVoiceSlots = numPoolVoices + 1;

    QXVTessalyNode_VoiceHandler(QXVProcessorInterface* processorInterface, QXVTessalyNode* owner);
    ~QXVTessalyNode_VoiceHandler() override;

    // The voices' rate and block size, the display refresh interval, then the
    // synthesiser's rate (which stops every voice). Not on the audio thread.
    void prepareToPlay(double sampleRate, int blockSize);

    // Brings the number of active pool voices down to the voice limit
    // ("MaxNumVoices" held to 1..32): the oldest notes first, a voice whose
    // note has not rendered yet cleared at once, the others steal-faded. Each
    // call takes a voice at most once. Audio thread; allocates nothing.
    void applyVoiceCount() noexcept;
    // "MaxNumVoices" as a limit: 1..32.
    static int voiceLimitFor(int maxNumVoices) noexcept { return juce::jlimit(1, 32, maxNumVoices); }

    // The control-rate rule on the pool voices (the display voice keeps its own).
    void applyControlRate(int rateIndex) noexcept;

    // Frames for wavetable oscillator 1 or 2 of all 41 voices (0: both),
    // flagged as new. Under the node's lock once the node renders.
    void installWavetableFrames(int oscillator, const std::shared_ptr<const QXVRawWavetableFrames>& frames);

    // Every voice at once: the pool voices, then the display voice.
    template <typename Visit> void forEachVoice(Visit&& visit)
    {
        for (auto* voice : voices)
            visit(*voice);
        visit(*displayVoice);
    }

    QXVProcessorInterface* const processorInterface;
    QXVTessalyNode* const node;
    QXVNodeLookup lookup;

    std::shared_ptr<QXVMPEInstrument> instrument;
    // Plays the instrument's notes; destroyed before the instrument.
    std::shared_ptr<QXVMPESynthesiser> synthesiser;
    std::array<QXVTessalySynthVoice*, numPoolVoices> voices{};
    std::unique_ptr<QXVTessalySynthVoice> displayVoice;
    std::array<QXVProcessorNodeBase*, numModulationSources> modulationSources{};
    std::vector<QXVSynthEnvelopeFollowerNode*> followerNodes;
    // The voices whose notes started and are not cleared, oldest first.
    QXVFixedOrder<QXVTessalySynthVoice*, numPoolVoices> noteOrder;
    juce::MidiBuffer blockMidi;
    juce::MidiBuffer carryOverMidi;
    std::deque<juce::MidiMessage> heldNotes;
    std::vector<int> releasedNotes;
    bool anyNoteStarted = false;
    int displayRefreshCounter = 0;
    int displayRefreshInterval = 0;
    const int displayRefreshBaseInterval = 512; // samples at 44.1 kHz
    float lastNoteNumber = 77.0f;
    QXVMidiManipulatorNode* midiManipulatorNode = nullptr;
    QXVMidiModGlidePitchNode* glideNode = nullptr;
    QXVMidiModSlideModWheelNode* slideNode = nullptr;
    juce::MPEZoneLayout zoneLayout;
    int appliedVoiceCount = 8;

private:
    // Logs notes the instrument had to release to make room (message thread).
    void timerCallback() override;
    juce::uint32 reportedOverflows = 0;
};
