#pragma once

#include "dsp/analysis/QXVOscilloscope.h"
#include "dsp/analysis/QXVPeakMeter.h"
#include "dsp/voice/QXVPlaybackResetFader.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVEngineNode.h"
#include "nodes/QXVGranularGrainRecord.h"
#include "nodes/QXVTessalyNodeContentHandler.h"
#include "nodes/QXVTessalyNodeMessageHandler.h"
#include "nodes/QXVTessalyNodeVoiceHandler.h"

#include <array>
#include <atomic>
#include <memory>

// The synth engine node, module 52. It keeps the engine's 96 settings in its
// state tree with lock-free cached copies, 40 pool voices and a display voice
// in its MPE voice engine, the handlers of its content and of its bus
// messages, an output meter, an oscilloscope tap and a playback-reset fader.
// Its block feeds the MIDI to the voice engine; the voices make no sound yet.
// Instead of voices it can write a test signal on its mix outputs (0, 1) or on
// its direct-out pair (2, 3), the other pair silent, and it records the MIDI
// it receives.
class QXVTessalyNode final : public QXVEngineNode, public QXVMessageListener
{
public:
    static constexpr int synthModuleNumber = 52;
    static constexpr int nodeTypeNumber = 0;

    static constexpr int numMeters = 12;
    // The row of a parameter among the node's parameters by its name ("GlideTime"), or -1.
    static int rowNamed(const char* name) noexcept;
    // The row of the glide time among the node's parameters.
    static const int glideTimeRow;
    // The sampler's start phase and loop start phase, which
    // "SamplerSyncStandardAndLoopPhases" keeps together.
    static const int samplerStartPhaseRow, samplerLoopStartPhaseRow;

    // Built after modules 1 to 51 are in the graph (their nodes are looked up).
    explicit QXVTessalyNode(QXVProcessorInterface* processorInterface);
    ~QXVTessalyNode() override;

    QXVTessalyNode_VoiceHandler& getVoiceHandler() noexcept { return *voiceHandler; }

    // The flanger's scale provider: the MIDI manipulator's "ScaleRoot", its
    // "ScaleType" as a seven-step type (the pentatonic, blues and Hirajoshi
    // scales as their parent major or minor) and the major mask, from one
    // atomic load; safe on the audio thread.
    QXVTessalyNode_VoiceHandler::FlangerScale getFlangerScale() const noexcept
    {
        return voiceHandler->getFlangerScale();
    }
    QXVTessalyNode_MessageHandler& getMessageHandler() noexcept { return *messageHandler; }
    QXVOscilloscope& getOscilloscope() noexcept { return oscilloscope; }
    QXVPlaybackResetFader& getPlaybackResetFader() noexcept { return *playbackResetFader; }
    const QXVPeakMeter& getOutputPeakMeter() const noexcept { return outputPeakMeter; }
    // Entry i names source level i: both oscillators, granular, sub, sampler and the engine output.
    const std::array<juce::String, numMeters> meterNames{
        "OSC_A_LEFT",    "OSC_A_RIGHT",    "OSC_B_LEFT",         "OSC_B_RIGHT",
        "GRANULAR_LEFT", "GRANULAR_RIGHT", "SUB_LEFT",           "SUB_RIGHT",
        "SAMPLER_LEFT",  "SAMPLER_RIGHT",  "ENGINE_OUTPUT_LEFT", "ENGINE_OUTPUT_RIGHT"};

    // The fader's reset: once prepared, every voice stops at once (inside the
    // node lock); the held notes are forgotten in every case.
    void resetVoicesForPlayback() noexcept;

    // Bus messages meant for the synth reach its message handler; the node itself takes none.
    void handleMessage(const QXVMessage*) override {}

    // After a state was put in place: the state upgrade (the flag is set for
    // the host's project state).
    void applyStateTree(bool isSessionLoad) override;
    // Brings a state of an older version (the applied preset's) up to date:
    // settings that were absent or meant something else then are written as
    // that version sounded, and a sample root note outside 0 to 11 as its
    // pitch class; then the control rate reaches the voices and the
    // parameters take the ranges the state selects. Message thread.
    void upgradeState(bool fromHostState);

    // Transport: a start resets the voices when "NODE_START_RESET" is on or a
    // restart is forced (the tempo scale changed); a stop fades the output out
    // (with "NODE_STOP_RESET"), stops every voice and fades back in; a reset
    // stops every voice unless it came from a jump of the play position.
    void resyncToHost() override;
    void onTransportStopped() override;
    void onReset(bool positionJumped) override;

    // The cached settings by row (QXVSynthKeys::StateRow).
    int getStateInt(int row) const noexcept { return cachedState.getInt(row); }
    bool getStateBool(int row) const noexcept { return cachedState.getBool(row); }
    float getStateFloat(int row) const noexcept { return cachedState.getFloat(row); }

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
    QXVTessalyNode_ContentHandler& getContentHandler() noexcept { return *contentHandler; }
    const QXVTessalyNode_ContentHandler& getContentHandler() const noexcept { return *contentHandler; }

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

    // The range index the host parameter of a row has selected (0: its first range).
    int rangeIndexOf(int row) const noexcept;
    bool isAlternativeRangeSelected(int row) const noexcept { return rangeIndexOf(row) > 0; }

    // The voices' level collections of a block: meter i (meterNames) gets one
    // more value; the block publishes each meter's average. Audio thread.
    void addLevel(int meter, float value) noexcept
    {
        levelSums[static_cast<size_t>(meter)] += value;
        ++levelCounts[static_cast<size_t>(meter)];
    }
    // The same collections for a voice's block path, which adds a span's values in order.
    auto& levelSumsForVoices() noexcept { return levelSums; }
    auto& levelCountsForVoices() noexcept { return levelCounts; }
    float publishedLevel(int meter) const noexcept
    {
        return publishedLevels[static_cast<size_t>(2 + meter)]->load(std::memory_order_relaxed);
    }

    // The grains of the followed voice, published at block end while asked for.
    QXVGranularGrainPublisher& getGrainRecord() noexcept { return grainRecord; }

    // At rest while it would write silence (without MIDI to record) and no
    // voice is active; an editor display showing changes nothing of that.
    bool isSilentForSilentInput() const noexcept override;

    // The response of voice filter 1 or 2 of the newest sounding voice (the
    // last of the note order), published at the end of a block when that
    // voice or its filter's design changed; views copy it on any thread.
    // Others numbers give filter 1's.
    const QXVDorrelFilterSnapshot& getVoiceFilterSnapshot(int filter) const noexcept
    {
        return voiceFilterSnapshots[filter == 2 ? 1 : 0];
    }
    // That voice's present (smoothed) mix of the filter, 0 dry .. 1 wet.
    float getVoiceFilterMix(int filter) const noexcept
    {
        return voiceFilterMixes[filter == 2 ? 1 : 0].load(std::memory_order_relaxed);
    }
    // The pool voice the snapshots follow, -1 while no voice sounds.
    int getFollowedFilterVoice() const noexcept
    {
        return followedFilterVoice.load(std::memory_order_acquire);
    }

    // The value of a row as the parameter handler publishes it for views, on
    // any thread: a modulated row's last modulated value, another row's set
    // value (0 for a row without a parameter). Displays read this, not the
    // block values, which stand still while the node rests.
    float publishedRowValue(int row) const noexcept;

    // An editor display that reads the display voice while it is shown
    // (message thread; each watcher adds itself once and removes itself
    // before it goes). Only counted: the audio thread does no work for it
    // (the display voice's records are built on the message thread while no
    // voice sounds).
    void addDisplayWatcher() noexcept;
    void removeDisplayWatcher() noexcept;
    int getNumDisplayWatchers() const noexcept { return displayWatchers.load(std::memory_order_relaxed); }

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    void recordMidi(const juce::MidiBuffer& midi) noexcept;
    void writeTestSignal(juce::AudioBuffer<float>& buffer) noexcept;
    // Sets a row's parameter without allocating or locking; listeners and the host hear of it on the message
    // thread.
    void setRowPlainValue(int row, float plain) noexcept;
    // With "SamplerSyncStandardAndLoopPhases", a moved start phase becomes the
    // loop start (listeners hear of it; the host is not told).
    void syncSamplerLoopStart() noexcept;
    bool isSounding() const noexcept;
    // The two voice filter snapshots of the block's newest voice. Audio thread.
    void publishVoiceFilterResponses() noexcept;
    // The control-rate rule on the pool voices, with the state's "VoiceControlRate".
    void applyControlRateFromState();

    // The parts of the node, in the order they are built after the settings are bound.
    std::unique_ptr<QXVPlaybackResetFader> playbackResetFader;
    // The start phase last handed to the loop start.
    float samplerSyncValue = 0.0f;
    QXVOscilloscope oscilloscope;
    std::unique_ptr<QXVTessalyNode_VoiceHandler> voiceHandler;
    std::unique_ptr<QXVTessalyNode_ContentHandler> contentHandler;
    std::unique_ptr<QXVTessalyNode_MessageHandler> messageHandler;
    QXVPeakMeter outputPeakMeter{0.025f};
    // The published levels: the output pair, then one per meter name.
    std::array<std::atomic<float>*, 2 + numMeters> publishedLevels{};
    std::array<double, numMeters> levelSums{};
    std::array<int, numMeters> levelCounts{};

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

    struct PendingMappings
    {
        std::atomic<bool> resonance{false};
        std::atomic<float> keptResonance{0.0f};
        std::atomic<bool> morph{false};
    };
    std::array<PendingMappings, 2> pendingMappings;

    std::array<QXVDorrelFilterSnapshot, 2> voiceFilterSnapshots;
    std::array<std::atomic<float>, 2> voiceFilterMixes{};
    std::atomic<int> followedFilterVoice{-1};
    const QXVTessalySynthVoice* lastFollowedVoice = nullptr;
    PendingMappings* pendingFor(int filter) noexcept;

    QXVGranularGrainPublisher grainRecord;
    std::atomic<int> displayWatchers{0};
};
