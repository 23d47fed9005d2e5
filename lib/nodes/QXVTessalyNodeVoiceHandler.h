#pragma once

#include "core/QXVFixedOrder.h"
#include "core/QXVLatestValueMailbox.h"
#include "core/QXVServiceTicker.h"
#include "dsp/midi/QXVScale.h"
#include "dsp/mpe/QXVMPESynthesiser.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "nodes/QXVNodeLookup.h"
#include "nodes/QXVTessalySynthVoice.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class QXVMidiManipulatorNode;
class QXVMidiModGlidePitchNode;
class QXVMidiModSlideModWheelNode;
class QXVTessalyNode;

// The keys held in the order they were pressed (note, channel, velocity),
// at most 256: when full, the oldest is dropped and counted. Fixed storage.
class QXVHeldNotes
{
public:
    static constexpr int capacity = 256;
    struct Entry
    {
        juce::uint8 status = 0x90; // note-on with its channel
        juce::uint8 note = 0;
        juce::uint8 velocity = 0;
    };

    void push(const Entry& entry) noexcept
    {
        if (count == capacity)
        {
            first = (first + 1) % capacity;
            --count;
            dropped.fetch_add(1, std::memory_order_relaxed);
        }
        entries[static_cast<size_t>((first + count) % capacity)] = entry;
        ++count;
    }
    // Removes every entry of a note number, whatever its channel; the order of the rest stays.
    void removeNote(int note) noexcept
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto& entry = at(i);
            if (entry.note != note)
                entries[static_cast<size_t>((first + kept++) % capacity)] = entry;
        }
        count = kept;
    }
    const Entry& back() const noexcept { return at(count - 1); }
    const Entry& at(int i) const noexcept { return entries[static_cast<size_t>((first + i) % capacity)]; }
    bool empty() const noexcept { return count == 0; }
    int size() const noexcept { return count; }
    void clear() noexcept { first = count = 0; }
    // How many entries were dropped to make room since construction (any thread).
    juce::uint32 getNumDropped() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    std::array<Entry, capacity> entries{};
    int first = 0;
    int count = 0;
    std::atomic<juce::uint32> dropped{0};
};

// What the display voice applies at its next poll: the latest records the
// audio thread built for its oscillators, filters, smart sub and sampler.
struct QXVDisplayVoiceRecords
{
    std::array<QXVWavetableModuleSettings, 2> wavetables{};
    std::array<QXVDorrelFilterSettings, 2> filters{};
    QXVSmartSubModuleSettings smartSub{};
    float smartSubLevel = 0.0f; // dB
    // The sampler's settings at level, pan and sampler gain 0 dB; the sample
    // itself is the content handler's, taken on the message thread at the poll.
    QXVSamplerPlainSettings sampler{};
    // The samples the refreshes had counted when these records were built, a
    // running total: the reader steps the display by the difference to the
    // records it applied last, so records it missed still count.
    std::int64_t samplesCounted = 0;
};

// The synth node's voices: the MPE instrument and synthesiser with the 40
// pool voices it owns, the display voice, and the nodes the voices talk to.
// Built by the node's constructor on the thread that constructs the
// processor; prepared with the node; everything else on the audio thread
// inside the node's lock.
class QXVTessalyNode_VoiceHandler
{
public:
    static constexpr int numPoolVoices = QXVTessalySynthVoice::numPoolVoices;
    static constexpr int numModulationSources = QXVTessalySynthVoice::numModulationSources;
    // Every modulation source keeps state for the pool voices and the display voice.
    static constexpr int numVoiceSlots = numPoolVoices + 1;

    QXVTessalyNode_VoiceHandler(QXVProcessorInterface* processorInterface, QXVTessalyNode* owner);
    ~QXVTessalyNode_VoiceHandler();

    // The voices' rate and block size, the display refresh interval, then the
    // synthesiser's rate (which stops every voice). Not on the audio thread.
    void prepareToPlay(double sampleRate, int blockSize);

    // Memory follows use: the large per-voice parts of a module (the granular
    // source's grain pools, the sampler's flex vocoders) are made only once the module is on, at a prepare
    // or when the setting is switched on (the node state's listener), never on
    // the audio thread, which takes them up lock-free. Not on the audio thread.
    // (and the voice filters' comb lines, which their prepare makes as untouched
    // zero pages, are made resident once their filter is on).
    void provideMemoryForActiveModules();
    void provideGrainPools();
    // The sampler's flex path (its phase vocoders) once warp is on.
    void provideSamplerFlex();
    // Audio thread, at the node's block start: the voices take up what was provided for them.
    void adoptPendingModuleMemory() noexcept;
    void commitFilterLines(int filter);
    void commitLinesOfActiveFilters();

    // Brings the number of active pool voices down to the voice limit
    // ("MaxNumVoices" held to 1..32): the oldest notes first, a voice whose
    // note has not rendered yet cleared at once, the others steal-faded. Each
    // call takes a voice at most once. Audio thread; allocates nothing.
    void applyVoiceCount() noexcept;
    // "MaxNumVoices" as a limit: 1..32.
    static int voiceLimitFor(int maxNumVoices) noexcept { return juce::jlimit(1, 32, maxNumVoices); }

    // The control-rate rule on the pool voices (the display voice keeps its own).
    // Rendering thread (or before rendering starts): the block applies a stored
    // index that differs from the one in force.
    void applyControlRate(int rateIndex) noexcept;
    int appliedControlRateIndex = -1;

    // Frames for wavetable oscillator 1 or 2 of all 41 voices (0: both),
    // flagged as new. Under the node's lock once the node renders.
    void installWavetableFrames(int oscillator, const std::shared_ptr<const QXVRawWavetableFrames>& frames);
    // The granular sample of all 41 voices (grains that play keep theirs).
    // Under the node's lock once the node renders.
    void installGranularSample(const std::shared_ptr<QXVSampleBase>& sample);

    //==============================================================================
    // Settings of one control tick, built from the node's parameter values and
    // state and handed to the voice's modules (ramping, or at once with jump).
    // Without jump an update whose source is switched off does nothing. A
    // module continuing another voice's sound applies the captured settings
    // once instead (at the note's first tick already, when it starts).
    // Audio thread, inside the node lock.
    void updateWavetableSettings(QXVTessalySynthVoice& voice, int oscillator, bool jump) noexcept;
    void updateGranularSettings(QXVTessalySynthVoice& voice, bool jump) noexcept;
    void updateSmartSubSettings(QXVTessalySynthVoice& voice, bool jump) noexcept;
    void updateSamplerSettings(QXVTessalySynthVoice& voice, bool jump) noexcept;
    void updateFilterSettings(QXVTessalySynthVoice& voice, int filter, bool jump) noexcept;
    void updateGainAndSolo(QXVTessalySynthVoice& voice, bool jump) noexcept;

    // The record of wavetable oscillator 1 or 2 from the present parameter values.
    // With values, row r reads values[r] instead of the node's block values.
    QXVWavetableModuleSettings makeWavetableSettings(int oscillator,
                                                     const float* values = nullptr) const noexcept;
    QXVDorrelFilterSettings makeFilterSettings(int filter, float keyNote,
                                               const float* values = nullptr) const noexcept;
    // The granular and sampler records, with the installed samples and the
    // node's effective tempo of the block in hand. Audio thread.
    QXVGranularModuleSettings makeGranularSettings() const noexcept;
    // With values (off the audio thread) the record holds no sample.
    QXVSamplerModuleSettings makeSamplerSettings(const float* values = nullptr) const noexcept;
    // The pitch offset in semitones of source 0..4 (wavetable 1, 2, granular, smart sub, sampler).
    float pitchOffsetOf(int source, const float* values = nullptr) const noexcept;

    // Counts samples; once per display interval builds the display voice's
    // records and posts them to the mailbox (audio thread, nothing applied here).
    void refreshDisplayVoice(int numSamples) noexcept;
    // Message thread: applies the latest records to the display voice at once
    // and runs its oscillators one sample so their tables follow; the smart
    // sub's detune moves on by the samples counted since the records applied
    // before (records built here count none), in one step. While a
    // voice sounds the records are the ones its refreshes posted; while none
    // does (the node may rest) they are built here from the values the audio
    // thread publishes (the parameters' set and modulated values, the cached
    // settings), and only when those changed. Returns whether anything was applied.
    bool pollDisplayVoice() noexcept;
    // Message (or drawing) thread: the display table of wavetable oscillator 1 or 2.
    void copyDisplayTable(int oscillator, float* destination) const noexcept;
    int getNumDisplayRefreshes() const noexcept { return displayRefreshes.load(std::memory_order_relaxed); }

    // Every voice at once: the pool voices, then the display voice.
    template <typename Visit> void forEachVoice(Visit&& visit)
    {
        for (auto* voice : voices)
            visit(*voice);
        visit(*displayVoice);
    }

    QXVProcessorInterface* const processorInterface;
    QXVTessalyNode* const node;

private:
    // Watches the node state for a module switched on.
    struct ModuleSwitchWatch final : juce::ValueTree::Listener
    {
        explicit ModuleSwitchWatch(QXVTessalyNode_VoiceHandler& owner) : handler(owner) {}
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override;
        QXVTessalyNode_VoiceHandler& handler;
        juce::ValueTree watched;
    };
    ModuleSwitchWatch moduleSwitchWatch{*this};

public:
    QXVNodeLookup lookup;

    // The pool voices render one after another on the audio thread: their
    // wavetables' spectral warps share one transform (the display voice's keep their own).
    std::unique_ptr<QXVFFT> poolWarpTransform;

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
    QXVHeldNotes heldNotes;
    std::bitset<128> releasedNotes;
    // The block's MIDI as the synthesiser plays it: held-note tracking and, in
    // mono play (a stored "MaxNumVoices" of 1 or less), the return to the
    // latest key still held when the key after it is released: its note-on
    // at the release's position, the release one sample later (carried into
    // the next block from the last sample). CC 120 and 123 forget every held
    // key and carried release. Audio thread; allocates nothing up to 64 KiB of MIDI.
    void rewriteMidi(juce::MidiBuffer& midi, int numSamples) noexcept;
    bool anyNoteStarted = false;
    int displayRefreshCounter = 0;
    int displayRefreshInterval = 0;
    // The most samples one poll steps the display's sub by: the step costs
    // the same for any count; this keeps it within the oscillator's int.
    static constexpr std::int64_t maxDisplayStepSamples = std::numeric_limits<int>::max();
    const int displayRefreshBaseInterval = 512; // samples at 44.1 kHz
    // Written by the audio thread, read by the display's records on the message thread.
    std::atomic<float> lastNoteNumber{77.0f};
    QXVMidiManipulatorNode* midiManipulatorNode = nullptr;
    QXVMidiModGlidePitchNode* glideNode = nullptr;
    QXVMidiModSlideModWheelNode* slideNode = nullptr;
    juce::MPEZoneLayout zoneLayout;
    // The glide node's "PitchBendRangeSemitone" row (-1 without that node).
    int bendRangeRow = -1;
    // Hands the instrument a new zone layout when the master bend range
    // (held to 0..96) has changed: lower zone of 15 member channels with
    // per-note range 48, upper zone empty. Audio thread, inside the node lock.
    void applyBendRange() noexcept;
    // Each pool voice's source selection per follower (0..12) from the
    // followers' settings; a changed selection resets that follower.
    void refreshFollowerSources() noexcept;
    int appliedVoiceCount = 8;

    // Every graph node's voiced-modulation handler, gathered at prepare so
    // that the block hands the key-mod setting on without a search.
    static constexpr int maxKeyModHandlers = 256;
    std::array<QXVNodeHandler_VoicedMods*, maxKeyModHandlers> keyModHandlers{};
    int numKeyModHandlers = 0;
    // Writes "MPEKeyModsActive" into every gathered handler. Audio thread.
    void applyKeyModSetting(bool active) noexcept;

    // The pool voices' scale for tuning mode 3 (snap mode 1): takes the
    // manipulator's published root and type when they have changed. Audio
    // thread, at block start.
    void refreshScale() noexcept;
    const QXVScale& getVoiceScale() const noexcept { return voiceScale; }

    // What the flanger's scale provider hands on: the manipulator's root, its
    // type as a seven-step type and the major mask, from one load of the
    // published word (root 0 and type 0 without a manipulator). The flanger
    // takes the root and the type only. Any thread.
    struct FlangerScale
    {
        int root = 0;
        int type = 0;
        QXVScale::Settings mask = QXVScale::majorMask();
    };
    FlangerScale getFlangerScale() const noexcept;

private:
    QXVScale voiceScale;
    std::uint32_t voiceScaleSeen = ~0u;
    // The display voice runs on the message thread, with its own copy.
    QXVScale displayScale;
    std::uint32_t displayScaleSeen = ~0u;

    QXVLatestValueMailbox<QXVDisplayVoiceRecords> displayMailbox;
    // The display records from row values (nullptr: the node's block values).
    QXVDisplayVoiceRecords makeDisplayRecords(const float* values, float keyNote) const noexcept;
    // Message thread: the records from the published values; false when none of them changed.
    bool buildDisplayRecordsFromPublished(QXVDisplayVoiceRecords& records);
    // Message thread: the rows' published values, and those the last built records read.
    std::vector<float> displayRowValues, builtRowValues;
    // Audio thread: every sample the refreshes were given since construction.
    std::int64_t displaySamplesCounted = 0;
    // Message thread: the count of the records the display voice applied last.
    std::int64_t displaySamplesApplied = 0;
    std::uint32_t builtWakeCount = 0;
    float builtKeyNote = 0.0f;
    bool builtRecordsValid = false;
    // Written by the audio thread alone, read from any.
    std::atomic<int> displayRefreshes{0};

    // Fills keyModHandlers from the graph's nodes (prepare, message thread).
    void gatherKeyModHandlers();

    // Logs notes the instrument had to release to make room (message thread).
    void timerCallback();
    juce::uint32 reportedOverflows = 0;
    juce::uint32 reportedDrops = 0;
    QXVServiceTicker::Duty upkeep{1000, [this]
                                  {
                                      timerCallback();
                                      return false;
                                  }};
};
