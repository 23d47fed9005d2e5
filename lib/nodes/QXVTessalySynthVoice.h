#pragma once

#include "constants/QXVModulationSources.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "dsp/mpe/QXVMPESynthesiser.h"
#include "dsp/voice/QXVVoiceModules.h"
#include "dsp/voice/QXVWavetableVoiceModule.h"
#include "services/QXVProcessorAccess.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

class QXVADSRNode;
class QXVMidiManipulatorNode;
class QXVNodeHandler_Parameters;
class QXVNodeLookup;
class QXVProcessorNodeBase;
class QXVSynthEnvelopeFollowerNode;
class QXVTessalyNode;
class QXVTessalyNode_VoiceHandler;

// Per envelope follower (by its place among the voice's follower nodes, at
// most nine) a level of this voice; a follower without an entry reads 0.
struct QXVFollowerLevelTable
{
    static constexpr int maxFollowers = 9;

    void clear() noexcept
    {
        present.fill(false);
        values.fill(0.0f);
    }
    bool empty() const noexcept
    {
        for (bool p : present)
            if (p)
                return false;
        return true;
    }
    void write(int slot, float value) noexcept
    {
        if (slot >= 0 && slot < maxFollowers)
        {
            values[static_cast<size_t>(slot)] = value;
            present[static_cast<size_t>(slot)] = true;
        }
    }
    float read(int slot) const noexcept
    {
        return slot >= 0 && slot < maxFollowers ? values[static_cast<size_t>(slot)] : 0.0f;
    }

    std::array<float, maxFollowers> values{};
    std::array<bool, maxFollowers> present{};
};

// The granular oscillator's per-grain spread of a setting, by the synth
// node's parameter handler (its own generator, within the row's range).
class QXVParameterRandomOffsets final : public QXVRandomOffsetSource
{
public:
    float applyRandomOffset(int row, float value, float amount) noexcept override;

    QXVNodeHandler_Parameters* parameters = nullptr;
};

// Where a voice's sampler is heard, for the sampler view: the head that
// plays (unison voice 0, or the stretched output while the flex path plays)
// in frames with its shade (region fades times the seam's main gain), and the
// seam partner while a crossfade is under way. A position below 0: none.
struct QXVSamplerHeadReading
{
    double position = -1.0;
    float gain = 0.0f;
    double partnerPosition = -1.0;
    float partnerGain = 0.0f;
};

// One voice of the synth node: the MPE note it plays, its place in the pool,
// how often it updates its controls, the nodes it talks to and its eight
// modules (two wavetable oscillators, granular, smart sub, sampler, two
// filters and the output gain with the steal fade). The 40 pool voices belong
// to the node's synthesiser; the display voice (index 40) feeds the editor's
// displays and never plays a note.
//
// Construction, prepare and destruction run off the audio thread; note starts,
// stops, clearing and rendering on it inside the synth node's lock, without
// allocating.
class QXVTessalySynthVoice : public QXVMPESynthesiserVoice, public QXVProcessorAccess
{
public:
    static constexpr int numPoolVoices = 40;
    static constexpr int displayVoiceIndex = 40;
    static constexpr int firstModulationSource = 3; // modules 3 to 49
    static constexpr int numModulationSources = QXVModulationSources::count;
    static constexpr int ampEnvelopeSource = QXVModulationSources::ampEnvelope; // module 7
    static constexpr int numSourceModules = 5;

    QXVTessalySynthVoice(QXVProcessorInterface* processorInterface, int index, bool displayVoice);
    ~QXVTessalySynthVoice() override;

    // Looks up the nodes the voice talks to and prepares every module for the
    // rate and the largest block; the control interval follows the new rate
    // (counter 0). A running note is not ended. Not on the audio thread.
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
    // Adds the voice's sound into channels 0 and 1 (direct outs into 2 and 3)
    // from startSample: per sample the amp envelope and steal fade, a control
    // tick every controlInterval samples (modulation, settings, the note start
    // of the modules), the five sources with their pitch, modulation inputs,
    // level and solo stages, the two filters and the amp gain; the note ends
    // on the first sample its gain is exactly 0 with the envelope idle or the
    // steal fade done.
    void renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::MPESynthesiserVoice::renderNextBlock;

    // Ends the note at once: the sources hear of it, the modules stop, the
    // voice leaves the note order.
    void clearNote() noexcept;

    // Starts the steal fade (a running one keeps its place).
    void startStealFade() noexcept { outputGainModule.fade.start(); }
    bool isStealFading() const noexcept { return outputGainModule.fade.fadeActive; }

    // The scale every source module uses in tuning mode 3 (null: none). The
    // scale belongs to the thread that renders this voice.
    void setScale(const QXVScale* scale) noexcept;

    // The run state of this voice's amp envelope, or null before prepare.
    const QXVADSR* getAmpEnvelope() const noexcept;

    // The sampler's place as the voice's last block left it. Any thread, lock-free;
    // the fields are published one by one, so a reader may mix two blocks.
    QXVSamplerHeadReading getSamplerHead() const noexcept;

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
    QXVGranularVoiceModule granularModule;
    QXVParameterRandomOffsets granularRandomOffsets;
    QXVSmartSubVoiceModule smartSubModule;
    QXVSamplerVoiceModule samplerModule;
    juce::Random noiseState;
    std::array<float, 16> noiseLanes{};
    QXVDorrelFilterVoiceModule filter1Module;
    QXVDorrelFilterVoiceModule filter2Module;
    QXVGainVoiceModule outputGainModule;
    std::array<std::array<float, 2>, numSourceModules> sourceSamples{};
    std::array<float, 2> outputSample{};
    QXVFollowerLevelTable followerLeftLevels;
    QXVFollowerLevelTable followerRightLevels;
    std::array<float, 22> peakLevels{};
    QXVMidiManipulatorNode* midiManipulatorNode = nullptr;
    int noteNumber = 0;
    juce::SmoothedValue<float> pitchBendSmoother;
    float bendSemitones = 0.0f;
    float bendRatio = 1.0f;
    // Per follower slot its source setting (0..12), refreshed by the node's block.
    std::array<int, QXVFollowerLevelTable::maxFollowers> followerSources{};

    // The node's settings that the render reads for every sample, taken once
    // at the start of each render call (they change only between blocks).
    struct RenderSettings
    {
        std::array<bool, numSourceModules> active{};
        std::array<bool, numSourceModules> directOut{};
        std::array<bool, numSourceModules> toFilter1{};
        std::array<bool, numSourceModules> toFilter2{};
        std::array<bool, numSourceModules> modTypeWide{};
        std::array<int, numSourceModules> modSource{};
        std::array<int, numSourceModules> tuningMode{};
        bool filter1Active = false;
        bool filter2Active = false;
        bool filtersParallel = false;
        bool anyDirectOut = false;
        bool anyFilter = false;
        bool mono = false;
        bool legato = false;
        bool samplerWarped = false;
        // Per wavetable: nothing reads its signal before its level (no other
        // source's modulation input, no envelope follower), so while its level
        // or solo gain holds it at silence it need not render.
        std::array<bool, 2> heardOnlyThroughLevel{};
    };
    // Spans where only the amp moves per sample render block-wise (the same
    // arithmetic as the per-sample path); tests turn it off to compare the two.
    bool settledSpansEnabled = true;

    // Re-reads the render settings from the node (the render call does this).
    void takeRenderSettings() noexcept;
    const RenderSettings& getRenderSettings() const noexcept { return renderSettings; }

    // Fills the modulation input of source 0..4 (wavetable 1, wavetable 2,
    // granular, smart sub, sampler) from its configured modulation source.
    void setModulationInput(int source) noexcept;
    // The frequency (Hz sources) or note (note sources) source 0..4 plays
    // from its glided value by its tuning mode, pitch bend included.
    float tunedFrequency(int source, float glidedHz) const noexcept;
    float tunedNote(int source, float glidedNote) const noexcept;
    // The scale of tuning mode 3 of source 0..4 (null: mode 3 plays the note).
    const QXVScale* scaleOf(int source) const noexcept;
    // The scale-tuning note of the offset in a snapshot row, held to the note table.
    int scaleTuningNote(const QXVScale& scale, int offsetRow) const noexcept;
    // Builds the tables the rendering reads (off the audio thread).
    static void prepareRenderTables() noexcept;

private:
    RenderSettings renderSettings;
    // Unison counts of the sources as the voice's last control tick left the settings.
    std::array<int, numSourceModules> unisonCounts{1, 1, 1, 1, 1};
    // The wavetables' own output is their modulation input (feedback): the copy
    // waits until a sample reads it, which only a modulation amount above 0 does.
    std::array<bool, 2> feedbackCopyPending{};
    // The amp envelope's last value and the gain it maps to.
    float lastEnvelopeValue = -1.0f;
    float lastEnvelopeGain = 0.0f;

    // The block path: up to this many samples of a control interval render
    // block-wise when only the amp moves per sample.
    static constexpr int spanCapacity = 256;
    struct SpanScratch
    {
        std::array<float, spanCapacity> gains{};
        std::array<float, spanCapacity> left{};
        std::array<float, spanCapacity> right{};
        // Per wavetable.
        std::array<std::array<float, spanCapacity>, 2> sourceLeft{};
        std::array<std::array<float, spanCapacity>, 2> sourceRight{};
        // Per voice filter: its input, then its output; and the dry pair of the filter running.
        std::array<std::array<float, spanCapacity>, 2> filterLeft{};
        std::array<std::array<float, spanCapacity>, 2> filterRight{};
        std::array<float, spanCapacity> dryLeft{};
        std::array<float, spanCapacity> dryRight{};
    };
    SpanScratch spanScratch;
    // Per wavetable: the span takes the silent step (decided before its gains settle).
    std::array<bool, 2> spanSilent{};
    // After sample w's amp and control tick: renders the samples from w on
    // block-wise while the sources are wavetables whose settings, gains,
    // glides and table hold, with no filter, direct out or moving bend; gives
    // the samples done (0: the per-sample path renders sample w).
    int renderSettledSpan(std::array<float*, 4>& channels, int w, int end, float ampLevel, float g) noexcept;
    bool wavetableSpanReady(int source) noexcept;
    void renderWavetableSpan(int source, float* left, float* right, int n) noexcept;
    // Whether a span's voice filters may run block-wise: no direct out, and no
    // glide, filter setting or mix of a running filter moves.
    bool spanFiltersHold() const noexcept;
    // filterAndSum for the n samples of a span (the wavetables' samples in the
    // scratch), step by step over the whole span: the sums into left and right.
    void filterAndSumSpan(int n) noexcept;
    void runFilterSpan(QXVDorrelFilterVoiceModule& module, float* left, float* right, int n) noexcept;
    // A wavetable held at silence by its level or solo gain that nothing else reads.
    bool heldSilent(int source) const noexcept;
    // Adds the direct-out sources of sample w, at output gain g, to channels 2 and 3 and takes them out of
    // the sum.
    void addDirectOuts(std::array<float*, 4>& channels, int w, float g) noexcept;
    // The rest of sample w on the per-sample path.
    void renderSampleAfterTick(std::array<float*, 4>& channels, int w, float ampLevel, float g) noexcept;
    // Whether the note ends after a sample of this amp level.
    bool noteEndsAfter(float ampLevel) const noexcept;
    void refreshUnisonCounts() noexcept;
    // The modulation sources a control tick advances (prepared, with a voice
    // callback; held at zero while they feed nothing), gathered once per
    // render call, with the follower slot each listens through.
    struct TickSource
    {
        QXVProcessorNodeBase* source = nullptr;
        int followerSlot = -1;
        bool hold = false;
    };
    std::array<TickSource, numModulationSources> tickSources{};
    int numTickSources = 0;
    bool tickSourcesStale = true;
    void gatherTickSources() noexcept;
    // Makes a pending feedback copy of wavetable 0 or 1.
    void flushFeedbackCopy(int source) noexcept;
    void setModulationInputOf(int source, bool deferFeedback) noexcept;
    QXVTessalyNode_VoiceHandler* handler() const noexcept;
    float snapshotValue(int row) const noexcept;
    int unisonCountOf(int source) const noexcept;
    int unisonCountFromSettings(int source) const noexcept;
    QXVFMAMBase& modulationBlockOf(int source) noexcept;
    void renderWavetable(int source) noexcept;
    void renderOtherSource(int source) noexcept;
    void finishSource(int source, QXVGain& level, QXVGain& solo) noexcept;
    void runFilter(QXVDorrelFilterVoiceModule& module, std::array<float, 2>& pair) noexcept;
    std::array<float, 2> filterAndSum() noexcept;
    // At the end of a control interval: follower levels of sources 1..10, or of the output (0).
    void storeFollowerLevels(bool outputOnly) noexcept;
    // The amp gain of one sample: runs the envelope, applies the steal fade.
    float nextAmpLevel() noexcept;
    void controlTick() noexcept;
    void takeOverModules(QXVTessalySynthVoice& previous, bool mono, bool legato) noexcept;

    // Written at the end of every rendered block in which the head moved or stopped.
    void publishSamplerHead() noexcept;
    std::atomic<double> headPosition{-1.0};
    std::atomic<float> headGain{0.0f};
    std::atomic<double> headPartnerPosition{-1.0};
    std::atomic<float> headPartnerGain{0.0f};

    QXVNodeLookup* nodeLookup = nullptr;

    JUCE_DECLARE_NON_COPYABLE(QXVTessalySynthVoice)
};
