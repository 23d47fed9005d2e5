#pragma once

#include "dsp/QXVWavetableVoiceModule.h"
#include "dsp/mpe/QXVMPESynthesiser.h"
#include "dsp/QXVVoiceNoteOnState.h"
#include "services/QXVProcessorAccess.h"

#include <array>
#include <vector>

class QXVADSRNode;
class QXVMidiManipulatorNode;
class QXVNodeLookup;
class QXVProcessorNodeBase;
class QXVSynthEnvelopeFollowerNode;
class QXVTessalyNode;

// One voice of the synth node: the MPE note it plays, its place in the pool,
// how often it updates its controls, the nodes it talks to and its sound
// sources. The 40 pool voices belong to the node's synthesiser; the display
// voice (index 40) feeds the editor's displays and never plays a note.
//
// Everything but construction, prepare and destruction runs on the audio
// thread inside the synth node's lock.
class QXVTessalySynthVoice : public QXVMPESynthesiserVoice, public QXVProcessorAccess
{
public:
    static constexpr int numPoolVoices = 40;
    static constexpr int displayVoiceIndex = 40;
    static constexpr int firstModulationSource = 3; // modules 3 to 49
    static constexpr int numModulationSources = 47;

    QXVTessalySynthVoice(QXVProcessorInterface* processorInterface, int index, bool displayVoice);
    ~QXVTessalySynthVoice() override;

    // Takes the rate and looks up the nodes the voice talks to; the control
    // interval follows the new rate (counter 0). Not on the audio thread.
    void prepare(float sampleRate, int blockSize);

    // The control-rate rule: rate index 0 to 5 selects 8, 16, 32, 64, 128 or
    // 256 steps, any other index 256; the interval is the steps at 44.1 kHz,
    // scaled up for higher rates (single precision, truncated).
    static int controlStepsForRateIndex(int rateIndex) noexcept;
    static int controlIntervalFor(int rateIndex, double sampleRate) noexcept;
    // A voice already at the index keeps its interval and counter.
    void applyControlRate(int rateIndex) noexcept;

    // The lookups of prepare report through the node's lookup (set by the node).
    void setNodeLookup(QXVNodeLookup* lookup) noexcept { nodeLookup = lookup; }

    //==============================================================================
    void noteStarted() override;
    void noteStopped(bool allowTailOff) override;
    void notePressureChanged() override {}
    void notePitchbendChanged() override {}
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::MPESynthesiserVoice::renderNextBlock;

    // Ends the note at once.
    void clearNote() noexcept;

    //==============================================================================
    int controlInterval = 0;
    int controlCounter = 0;
    int controlRateIndex = 5;
    int voiceIndex = -1;
    const bool isDisplayVoice;
    bool noteActive = false;
    QXVADSRNode* ampEnvelopeNode = nullptr;
    QXVTessalyNode* synthNode = nullptr;
    std::vector<QXVSynthEnvelopeFollowerNode*> envelopeFollowerNodes;
    std::array<QXVTessalySynthVoice*, numPoolVoices> siblingVoices{};
    std::array<QXVProcessorNodeBase*, numModulationSources> modulationSources{};
    bool noteStartPending = false;
    QXVVoiceNoteOnState noteStartState;
    QXVWavetableVoiceModule wavetable1Module;
    QXVWavetableVoiceModule wavetable2Module;
    QXVMidiManipulatorNode* midiManipulatorNode = nullptr;
    int noteNumber = 0;

private:
    QXVNodeLookup* nodeLookup = nullptr;
    bool releasing = false;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalySynthVoice)
};
