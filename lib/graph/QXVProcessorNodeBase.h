#pragma once

#include "core/QXVFixedOrder.h"
#include "dsp/base/QXVZeroPageAllocator.h"
#include "graph/QXVAudioProcessorGraph.h"
#include "graph/QXVRestWake.h"
#include "services/QXVProcessorAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QXVNodeHandler_Parameters;
class QXVParameter;
class QXVProcessorNodeBase;
struct QXVVoiceNoteOnState;
struct QXVNoteLevelModulationInfo;

// An inert processor: a node class writes only what it needs. The two block
// operations stay pure, so every node says what it does bypassed.
class QXVProcessorNodeDeepBase : public juce::AudioProcessor
{
public:
    // The framework writes the speaker arrangement of the first input bus as
    // text (one name per channel) whenever a bus is made; an engine node's
    // input bus (up to 7,332 channels) is therefore made last, once.
    explicit QXVProcessorNodeDeepBase(BusesProperties layout)
        : juce::AudioProcessor(withoutInputs(layout)), inputsToAdd(layout.inputLayouts)
    {
        while (!inputsToAdd.isEmpty())
            if (!addBus(true))
                break;
        inputsToAdd.clear();
    }

    const juce::String getName() const override { return {}; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override = 0;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override = 0;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

protected:
    // Input buses are added only by the constructor.
    bool canAddBus(bool isInput) const override { return isInput && !inputsToAdd.isEmpty(); }
    bool canApplyBusCountChange(bool isInput, bool isAdding, BusProperties& properties) override
    {
        if (!isInput || !isAdding || inputsToAdd.isEmpty())
            return false;
        properties = inputsToAdd.getFirst();
        inputsToAdd.remove(0);
        return true;
    }

private:
    static BusesProperties withoutInputs(BusesProperties layout)
    {
        layout.inputLayouts.clear();
        return layout;
    }

    juce::Array<BusProperties> inputsToAdd;
};

// Per input or output channel of a node: the other ends of its connections, in
// order of addition (the same peer may stand twice). Kept by the graph manager.
struct ChannelConnectionRecord
{
    bool hasConnections = false;
    std::vector<BrenvikAudio::NodeAndChannel> peers;
};

// The connection records of one side of a node, one per channel. An engine
// node has up to thousands of channels, nearly all never connected: only a
// channel that has had a connection holds a record; every other one reads as
// an empty record. Kept by the graph manager under its edit lock.
class QXVConnectionRecords
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ChannelConnectionRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const ChannelConnectionRecord*;
        using reference = const ChannelConnectionRecord&;

        const_iterator(const QXVConnectionRecords& owner, size_t channel) : records(&owner), index(channel) {}
        reference operator*() const { return (*records)[index]; }
        pointer operator->() const { return &(*records)[index]; }
        const_iterator& operator++()
        {
            ++index;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto before = *this;
            ++index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index == other.index; }
        bool operator!=(const const_iterator& other) const { return index != other.index; }

    private:
        const QXVConnectionRecords* records;
        size_t index;
    };

    // Channels [0, count), all without connections.
    void resize(size_t count)
    {
        numChannels = count;
        touched.clear();
    }
    size_t size() const noexcept { return numChannels; }
    // The record of a channel below size(); an empty one when it never had a connection.
    const ChannelConnectionRecord& operator[](size_t channel) const noexcept
    {
        const auto found = touched.find(channel);
        return found != touched.end() ? found->second : empty();
    }
    // The record of a channel below size() to change (made when missing).
    ChannelConnectionRecord& recordToChange(size_t channel) { return touched[channel]; }
    // Whether any channel in [first, first + count) has a connection.
    bool anyConnectedIn(size_t first, size_t count) const noexcept
    {
        for (auto it = touched.lower_bound(first); it != touched.end() && it->first < first + count; ++it)
            if (it->second.hasConnections)
                return true;
        return false;
    }
    bool anyConnected() const noexcept { return anyConnectedIn(0, numChannels); }

    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, numChannels}; }

private:
    static const ChannelConnectionRecord& empty() noexcept
    {
        static const ChannelConnectionRecord record;
        return record;
    }

    size_t numChannels = 0;
    std::map<size_t, ChannelConnectionRecord> touched;
};

// One ring of level entries that a node writes on the audio thread and readers
// elsewhere take without a lock. Entries are relaxed atomics; the writer
// publishes its running count of entries written with release order after the
// entry it counts. Each reader owns a Reader (its read position), so readers
// never take each other's values. writeIndex and the gathering fields are the
// writer's own. prepare replaces the storage: a reader fetches the ring again
// at each frame and keeps no pointer across frames.
class QXVLevelHistory
{
public:
    // A reader's own position in the writer's running count. A reader made
    // for an earlier preparation of the ring starts again at its oldest entry.
    struct Reader
    {
        std::int64_t position = 0;
        std::uint32_t generation = 0;
    };

    int capacity = 0;
    int channels = 1;
    int writeIndex = 0;
    // The writer's own (audio thread): samples gathered toward the next entry
    // and the level last pushed, kept beside the ring so that a push touches
    // one object.
    int gatheredSamples = 0;
    float lastPushedLevel = 0.0f;
    // The highest level gathered toward the next entry, each history its own
    // (a node that feeds two histories in one block keeps both peaks).
    std::optional<float> pendingPeak;

    // Room for newCapacity entries, all 0 (allocates: prepare only). The
    // entries are fresh zero pages, which take memory only as they are written.
    void prepare(int newCapacity);
    void append(float value) noexcept;
    float getEntry(int index) const noexcept;

    // Entries written since the last prepare (acquire: the entries it counts
    // are visible).
    std::int64_t getWrittenCount() const noexcept { return writtenCount.load(std::memory_order_acquire); }
    // Entries the reader has not taken yet, at most what the ring still holds.
    int getUnreadCount(Reader& reader) const noexcept;
    // The reader's oldest unread value, or nothing when it has read them all.
    // A reader that fell behind by more than the ring holds skips to the
    // oldest entry still held; an entry overwritten while it was read is
    // skipped, never returned.
    std::optional<float> readNext(Reader& reader) const noexcept;
    // Passes over up to count unread entries without reading them.
    void skip(Reader& reader, int count) const noexcept;

private:
    // Brings the reader into this preparation and within what the ring still
    // holds; returns the written count it saw.
    std::int64_t settle(Reader& reader) const noexcept;

    std::vector<std::atomic<float>, QXVZeroPageAllocator<std::atomic<float>>> entries;
    std::atomic<std::int64_t> writtenCount{0};
    std::int64_t writerCount = 0; // the writer's own copy of writtenCount
    std::atomic<std::uint32_t> generation{0};
};

// The per-voice side of a modulator node: the synth voices call its callbacks
// and read its per-voice values. Only modulator nodes fill the callbacks.
class QXVNodeHandler_VoicedMods
{
public:
    // The pool voices and the display voice.
    static constexpr int maxVoices = 41;

    explicit QXVNodeHandler_VoicedMods(QXVProcessorNodeBase* owner) : ownerNode(owner) {}
    virtual ~QXVNodeHandler_VoicedMods() = default;

    // Stores n as the voice count and sizes the per-voice lists to n entries
    // (new entries take the idle value), then tells the owner through
    // onSetNumVoices. The voice flags and the voice order are fixed storage
    // for maxVoices. Not on the audio thread.
    void setVoiceCount(int n)
    {
        voiceCount = juce::jmax(0, n);
        const auto size = static_cast<size_t>(voiceCount);
        voiceValues.resize(size, idleValue);
        voiceInputValues.resize(size, idleValue);
        lastVoiceValues.resize(size, 0.0f);
        voiceStartValues.resize(size, idleValue);
        if (onSetNumVoices)
            onSetNumVoices(voiceCount);
    }

    // A voice's values of a modulator that is not advanced: 0 (index 41 or more ignored).
    void holdVoiceAtZero(int voice) noexcept
    {
        const auto v = static_cast<size_t>(voice);
        if (voice < 0 || v >= voiceValues.size() || v >= lastVoiceValues.size())
            return;
        voiceValues[v] = 0.0f;
        lastVoiceValues[v] = 0.0f;
    }

    // What a modulator's note start and advance leave for voice v: the start
    // value, or the running value, each also as the last value (index 41 or more ignored).
    void storeStartValue(int voice, float value) noexcept { storePair(voiceStartValues, voice, value); }
    void storeVoiceValue(int voice, float value) noexcept { storePair(voiceValues, voice, value); }

    std::function<void(int numVoices)> onSetNumVoices;
    std::function<void()> onResetVoices;
    std::function<void(int voice, const juce::MPENote&, const QXVVoiceNoteOnState&)> onNoteStarted;
    std::function<void(int voice, const juce::MPENote&)> onNoteReleased;
    std::function<void(int voice, const juce::MPENote&)> onVoiceStopped;
    std::function<void(int voice, const QXVNoteLevelModulationInfo&)> onAdvanceVoice;
    std::function<void(int sourceVoice, int targetVoice)> onCopyVoiceState;

    int voiceCount = 0;
    std::vector<float> voiceValues;
    std::vector<float> voiceInputValues;
    std::vector<float> lastVoiceValues;
    std::vector<float> voiceStartValues;
    // Bit v: the source holds a running state for voice v (set at its note start).
    std::bitset<maxVoices> activeVoices;
    // Voice indexes by note start, oldest first; appending never allocates.
    QXVFixedOrder<int, maxVoices> voiceOrder;
    int lastStoppedVoice = 0;
    // Whether the node's per-voice modulation follows MPE key modulation: the
    // synth node's "MPEKeyModsActive", written into every node before each of
    // its blocks; the MIDI modulators and the editor name themselves by it.
    std::atomic<bool> mpeKeyModsActive{false};
    QXVProcessorNodeBase* const ownerNode;
    const float idleValue = -10000.0f;

private:
    void storePair(std::vector<float>& values, int voice, float value) noexcept
    {
        const auto v = static_cast<size_t>(voice);
        if (voice < 0 || v >= values.size() || v >= lastVoiceValues.size())
            return;
        values[v] = value;
        lastVoiceValues[v] = value;
    }
};

// The base of every processing node. It fixes the per-block contract: a node
// class's processBlock tries the node lock (getCallbackLock) and returns
// silent outputs when it cannot take it, then calls _preProcessBlock first and
// returns at once when that gives false. _preProcessBlock applies, in a fixed
// order, the changes other threads flagged and refreshes the parameter values.
//
// No node is prepared or released on the audio thread: an unprepared node
// asks for a prepare, a bypassed one for a release, and the graph manager
// serves both on the message thread.
class QXVProcessorNodeBase : public QXVProcessorNodeDeepBase, public QXVProcessorAccess
{
public:
    // Processor group of a node that belongs to none.
    static constexpr int noProcessorGroup = 18;

    // The kind comes from the installed node kind catalogue. Throws
    // std::invalid_argument for a type number it has no record of: such a node
    // is not constructed.
    QXVProcessorNodeBase(int moduleNumber, int nodeType, BusesProperties layout,
                         QXVProcessorInterface* processorInterface);
    ~QXVProcessorNodeBase() override;

    //==============================================================================
    // juce::AudioProcessor
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    // Asks once for a release when prepared; leaves the buffer and the MIDI alone.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using QXVProcessorNodeDeepBase::processBlockBypassed;
    // Flags a reset for the start of the next block.
    void reset() override;

    //==============================================================================
    // The node's own operations.
    virtual void writeStateToTree() = 0;
    virtual void onProcessingSuspended() {}
    // After a state was put in place from outside (a preset or plug-in state,
    // a sub-preset, a reset); the flag is set for a plug-in state restore.
    virtual void applyStateTree(bool isSessionLoad) = 0;
    // 1 flags a transport start, 0 a stop; other values change nothing.
    virtual void setTransportPlaying(int playing);
    virtual void resyncToHost() = 0;
    virtual void onTransportStopped() = 0;
    virtual void onReset(bool positionJumped) = 0;
    virtual void refreshParameterValues() = 0;
    virtual void refreshParameterValuesForBlock(const juce::AudioBuffer<float>& buffer) = 0;
    virtual void refreshParameterValuesForVoiceStart(int voice) = 0;
    virtual void refreshParameterValuesForVoice(int voice) = 0;
    virtual void bindCachedState() = 0;
    virtual juce::String getModuleDisplayName();
    virtual void updateDerivedState() = 0;

    //==============================================================================
    // The channel table of the block in hand: every channel of the node (the
    // buffer handed to processBlock covers at most the first 31). Valid during
    // processBlock only; null outside it.
    void setChannelTable(float* const* pointers, int count) noexcept
    {
        channelTable = pointers;
        channelTableSize = count;
    }
    float* const* getChannelTable() const noexcept { return channelTable; }
    int getChannelTableSize() const noexcept { return channelTableSize; }

    // Host tempo and time of the block, fetched from the play head at most once per block.
    float getHostBpm();
    juce::int64 getHostTimeInSamples();
    // The host tempo times the session's tempo scale (1.0 when unset).
    float getScaledBpm();

    void setNumLevelHistories(int count);
    // Gathers a block's level and writes one history entry per 10 ms of audio.
    void pushOutputLevel(int historyIndex, float level, int numSamples) noexcept;
    void appendLevelValue(int historyIndex, float value) noexcept;
    QXVLevelHistory* getLevelHistory(int index) noexcept;
    int getNumLevelHistories() const noexcept { return static_cast<int>(levelHistories.size()); }

    // Amplitude readings. Keys are added by constructors only; lookups never insert.
    // The entry of a key, which the audio thread writes without a look-up
    // (it lives as long as the node).
    std::atomic<float>& addAmplitudeKey(const juce::String& key);
    void setAmplitude(const juce::String& key, float value) noexcept;
    float getAmplitude(const juce::String& key) const noexcept;
    bool hasAmplitudeKey(const juce::String& key) const noexcept;

    // Gives each multi-range parameter the range index stored in nodeState.
    void _syncParameterRangesFromState();

    //==============================================================================
    // Silence (audio thread). A node that says silent input now gives silent
    // output (no tail left to play) is not called for a block whose audio
    // inputs are all silent and whose MIDI is empty; its outputs read as
    // silence. A node that wrote only silence in its block says so, which lets
    // the nodes after it rest.
    virtual bool isSilentForSilentInput() const noexcept { return false; }
    // A node that only passes audio along the signal path (an effect, a
    // send): one that lies on no path from a source to a graph end is left
    // out of the render sequence, whatever its bypass says.
    virtual bool rendersOnlyInSignalPath() const noexcept { return false; }
    bool wroteSilence() const noexcept { return blockWasSilent; }
    // Whether prepareToPlay has run since the last release (any thread).
    bool isPreparedForPlayback() const noexcept { return prepared.load(); }

    //==============================================================================
    // Rest (audio thread). While nothing plays, nothing comes in and nothing
    // changes, the render sequence skips whole blocks. After a block in which
    // it was called, a node says whether it rests: whether further blocks of
    // silent input and no MIDI, with no setting, parameter, tempo or flag
    // changed, would leave its outputs (audio and MIDI) as they are and move
    // nothing of its own but what advanceAtRest moves. The default says no,
    // and the sequence then renders every block.
    virtual bool restsWhileIdle() const noexcept { return false; }
    // Stands for one skipped block of numSamples: advances exactly what that
    // block would have moved (free-running phases, level histories).
    virtual void advanceAtRest(int numSamples) noexcept { juce::ignoreUnused(numSamples); }
    // False for a node whose advanceAtRest does nothing (it is then not called).
    virtual bool movesWhileResting() const noexcept { return true; }
    // See QXVRestWake.
    static void wakeFromRest() noexcept { QXVRestWake::wake(); }

    //==============================================================================
    // The node state as a whole. Message thread (or under a MessageManagerLock);
    // no undo manager. Modulations are removed and added through the
    // modulation manager, connections through the graph manager.
    //
    // Back to defaults: no children, no properties but "SubPresetName"
    // "DEFAULT" and the reset ranges, every parameter at its default without
    // modulations (their depth connections stay).
    void resetState();
    // One parameter of this node back to its default, its modulations removed;
    // with restoreRange its reset range (when it has one) selected.
    void resetParameter(QXVParameter* parameter, bool restoreRange);
    // Takes over a saved state. Unless ignoreLocks, the properties that the
    // session's "LOCKED_PROPS_<module>" child marks true keep the node's values
    // (they are written into the given tree first); that child is created
    // empty when missing. An invalid tree empties the state.
    void loadState(juce::ValueTree state, bool ignoreLocks);
    // Takes over the settings, parameter values and modulations of a node of
    // the same type, losing its own modulations; false (nothing changed) for a
    // node of another type. Modulations the target may not take are left out.
    bool copyStateFrom(QXVProcessorNodeBase* source);
    // The range a reset selects for a parameter of this node, -1 when none.
    int getResetRangeIndex(const QXVParameter& parameter) const;

    //==============================================================================
    // Read directly by the graph manager, the parameter handler, the processor
    // groups and the editor.
    QXVConnectionRecords inputConnectionRecords;
    QXVConnectionRecords outputConnectionRecords;
    std::unique_ptr<QXVNodeHandler_Parameters> parameterHandler;
    std::unique_ptr<QXVNodeHandler_VoicedMods> voicedModsHandler;

    // Set by _resetVoicedModulation at the end of prepareToPlay, cleared by releaseResources.
    std::atomic<bool> prepared{false};
    // Output channel 0 has a connection to the synth node (module 52); kept
    // by the graph manager, read by the voices.
    std::atomic<bool> modOutFeedsSynth{false};
    // Whether the voices advance this modulator at their control ticks: a kind
    // whose record says so (the macros, morphing LFOs and drawn curves) only
    // while it feeds the synth node; every other modulator always.
    bool advancesForVoices() const noexcept
    {
        return !advancesOnlyWhileFeedingSynth || modOutFeedsSynth.load(std::memory_order_relaxed);
    }
    const int moduleNumber;
    const int nodeType;
    juce::ValueTree nodeState;
    int processorGroupId = noProcessorGroup;

    // Whether a flag below waits for the node's next block. Such a node is
    // given its block even on silence: a flag kept over skipped blocks would
    // be taken long after its event (a stop's fade at the next start).
    bool hasPendingBlockFlags() const noexcept
    {
        const auto pending = [](const std::atomic<bool>& flag)
        { return flag.load(std::memory_order_relaxed); };
        return pending(transportStartPending) || pending(transportStopPending) || pending(resetPending) ||
               pending(resetOnResume) || pending(bpmScalarChanged);
    }

    // Flags applied by the node's next block, taken with exchange.
    std::atomic<bool> transportStartPending{true};
    std::atomic<bool> transportStopPending{false};
    std::atomic<bool> resetPending{false};
    std::atomic<bool> resetOnResume{false};
    std::atomic<bool> bpmScalarChanged{false};
    // bpmScalarChanged as it stood when the block in hand began.
    bool bpmScalarChangedThisBlock = false;

    // Set, under the node lock, while a preset or sub-preset loads this node's
    // state; the node's blocks are silent meanwhile.
    std::atomic<bool> stateLoading{false};

    // Requests that the graph manager serves on the message thread.
    std::atomic<bool> prepareWanted{false};
    std::atomic<bool> releaseWanted{false};

    // Set while a bypassed or released node still has MIDI to send downstream
    // (notes it let sound that need their note-offs). The render sequence keeps
    // such a node and gives it its bypassed block until the flag clears; the
    // block that clears it asks for a rebuild that leaves the node out.
    std::atomic<bool> bypassTailPending{false};
    std::atomic<bool> bypassTailDelivered{false};

    // Output value per output channel as the last resyncToHost stored it.
    std::vector<float> outputValues;

    std::optional<float> lastBlockBpm, blockBpm;
    std::optional<juce::int64> lastBlockTimeInSamples, blockTimeInSamples;

protected:
    // First step of every block, under the node lock. False when the node is
    // not prepared or its state is being loaded: its outputs are then silent
    // and the node class returns.
    bool _preProcessBlock(juce::AudioBuffer<float>& buffer);
    // Last step of every node's prepareToPlay.
    void _resetVoicedModulation();
    // Zeros the node's output channels [0, outputs) for the block (which then wrote silence).
    void _clearOutputs(juce::AudioBuffer<float>& buffer) noexcept;
    // Set by a node whose block wrote only silence on every output; cleared by _preProcessBlock.
    void markBlockSilent() noexcept { blockWasSilent = true; }
    // For advanceAtRest: pushes every level history's last level again, as
    // another block of the same levels would.
    void repeatOutputLevels(int numSamples) noexcept;

private:
    std::map<juce::String, std::atomic<float>> amplitudeMeters;
    std::vector<std::unique_ptr<QXVLevelHistory>> levelHistories;
    // Samples per history entry at levelStepRate.
    double levelStepRate = -1.0;
    int levelStep = 0;
    void refreshLevelStep() noexcept;
    // pushOutputLevel for a history that exists, with the step refreshed.
    void gatherLevel(QXVLevelHistory& history, float level, int numSamples) noexcept;

    float* const* channelTable = nullptr;
    int channelTableSize = 0;
    bool blockWasSilent = false;
    bool advancesOnlyWhileFeedingSynth = false;

    JUCE_DECLARE_NON_COPYABLE(QXVProcessorNodeBase)
};
