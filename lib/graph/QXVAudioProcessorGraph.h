#pragma once

#include "core/QXVServiceTicker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QXVProcessorNodeBase;

namespace BrenvikAudio
{
class GraphRenderSequence;

// The channel index of every node's MIDI input and output.
inline constexpr int midiChannelIndex = 4096;
// Node IDs run from 1 to this; the node with ID n sits in slot n - 1.
inline constexpr juce::uint32 maxNodeID = 4096;

// One channel of one node.
struct NodeAndChannel
{
    juce::uint32 nodeID = 0;
    int channelIndex = 0;

    bool isMIDI() const noexcept { return channelIndex == midiChannelIndex; }

    friend bool operator==(const NodeAndChannel& a, const NodeAndChannel& b) noexcept
    {
        return a.nodeID == b.nodeID && a.channelIndex == b.channelIndex;
    }
    friend bool operator!=(const NodeAndChannel& a, const NodeAndChannel& b) noexcept { return !(a == b); }
    friend bool operator<(const NodeAndChannel& a, const NodeAndChannel& b) noexcept
    {
        return a.nodeID != b.nodeID ? a.nodeID < b.nodeID : a.channelIndex < b.channelIndex;
    }
};

// The processing graph: owns the processors of all modules as nodes in a table
// indexed by node ID, keeps the connections between their channels and renders
// them through a precomputed render sequence.
//
// Threads: every edit and every rebuild runs under one recursive edit lock, on
// any thread; the realtime audio path never takes it. The node table changes
// only under the callback lock as well, which a block holds while it renders.
// A rebuild asked for away from the message thread is served by the graph's
// service duty on the message thread (QXVServiceTicker): within 10 ms, or
// within its idle poll when nothing has played for a second.
class AudioProcessorGraph : public juce::AudioProcessor, public juce::AsyncUpdater
{
public:
    struct Connection
    {
        NodeAndChannel source;
        NodeAndChannel destination;

        friend bool operator==(const Connection& a, const Connection& b) noexcept
        {
            return a.source == b.source && a.destination == b.destination;
        }
        friend bool operator!=(const Connection& a, const Connection& b) noexcept { return !(a == b); }
        // Source node, destination node, source channel, destination channel.
        friend bool operator<(const Connection& a, const Connection& b) noexcept;
    };

    class Node : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Node>;

        struct ChannelLink
        {
            Node* otherNode = nullptr;
            int otherChannel = 0;
            int thisChannel = 0;
        };

        ~Node() override;

        const juce::uint32 nodeID;
        juce::NamedValueSet properties;

        juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
        // The processor as a processing node, or null for any other processor.
        QXVProcessorNodeBase* getNodeBase() const noexcept { return nodeBase; }

        // The value of the processor's bypass parameter when it has one, else the node's flag.
        bool isBypassed() const noexcept;
        // The same with the processor's bypass parameter already at hand (null: none).
        bool isBypassed(const juce::AudioProcessorParameter* bypassParameter) const noexcept
        {
            if (bypassParameter != nullptr)
                return bypassParameter->getValue() != 0.0f; // NaN counts as bypassed
            return bypassed.load(std::memory_order_relaxed);
        }
        // Sets the node's own flag; returns the previous value.
        bool setBypassed(bool shouldBeBypassed) noexcept { return bypassed.exchange(shouldBeBypassed); }
        bool isPrepared() const noexcept { return prepared.load(); }

        const std::vector<ChannelLink>& getInputs() const noexcept { return inputs; }
        const std::vector<ChannelLink>& getOutputs() const noexcept { return outputs; }
        // Held while the processor is prepared, released or processed.
        juce::CriticalSection& getProcessorLock() noexcept { return processorLock; }

        // Prepares the processor unless it is prepared already.
        void prepare(double sampleRate, int blockSize, AudioProcessorGraph* graph);
        // Releases the processor when it is prepared.
        void unprepare();

    private:
        friend class AudioProcessorGraph;

        Node(juce::uint32 id, std::unique_ptr<juce::AudioProcessor> processorToOwn);
        void setParentGraph(AudioProcessorGraph* graph);

        const std::unique_ptr<juce::AudioProcessor> processor;
        QXVProcessorNodeBase* const nodeBase;
        std::atomic<bool> prepared{false};
        std::atomic<bool> bypassed{false};
        std::vector<ChannelLink> inputs;
        std::vector<ChannelLink> outputs;
        juce::CriticalSection processorLock;

        JUCE_DECLARE_NON_COPYABLE(Node)
    };

    // The graph's input and output ends: they carry the block's audio and MIDI
    // into and out of the graph.
    class AudioGraphIOProcessor final : public juce::AudioPluginInstance
    {
    public:
        enum IODeviceKind
        {
            audioInput = 0,
            audioOutput = 1,
            midiInput = 2,
            midiOutput = 3
        };

        explicit AudioGraphIOProcessor(IODeviceKind kind);
        ~AudioGraphIOProcessor() override;

        IODeviceKind getKind() const noexcept { return deviceKind; }
        AudioProcessorGraph* getParentGraph() const noexcept { return parentGraph; }
        // Takes the graph's channel counts (off the audio thread: it allocates).
        void setParentGraph(AudioProcessorGraph* graph);

        const juce::String getName() const override;
        void fillInPluginDescription(juce::PluginDescription& description) const override;
        void prepareToPlay(double, int) override {}
        void releaseResources() override {}
        void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        void processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
        bool supportsDoublePrecisionProcessing() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return deviceKind == midiOutput; }
        bool producesMidi() const override { return deviceKind == midiInput; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram(int) override {}
        const juce::String getProgramName(int) override { return {}; }
        void changeProgramName(int, const juce::String&) override {}
        void getStateInformation(juce::MemoryBlock&) override {}
        void setStateInformation(const void*, int) override {}

    private:
        const IODeviceKind deviceKind;
        AudioProcessorGraph* parentGraph = nullptr;
    };

    struct PrepareSettings
    {
        ProcessingPrecision precision = singlePrecision;
        double sampleRate = 0.0;
        int blockSize = 0;
        bool valid = false;

        // Usable for a rebuild: valid, a rate above 0 and at least one sample per block.
        bool isUsable() const noexcept { return valid && sampleRate > 0.0 && blockSize >= 1; }
    };

    AudioProcessorGraph();
    ~AudioProcessorGraph() override;

    //==============================================================================
    // Nodes. An ID of 0 takes the next free one. Refused (empty result): no
    // processor, the graph itself, a processor already in the graph (it stays
    // with its node), a used ID or one above maxNodeID (the processor is then
    // destroyed), and a processor that is not a processing node with more than
    // ProcessOp::maxBufferChannels channels.
    Node::Ptr addNode(std::unique_ptr<juce::AudioProcessor> processor, juce::uint32 nodeID = 0);
    // Removes every node and connection; keeps lastNodeID.
    void clear();
    Node* getNodeForId(juce::uint32 nodeID) const noexcept;
    // Every node by ascending ID.
    const std::vector<Node::Ptr>& getNodes() const noexcept { return nodes; }
    int getNumNodes() const noexcept { return static_cast<int>(nodes.size()); }
    juce::uint32 getLastNodeID() const noexcept { return lastNodeID; }

    //==============================================================================
    // Connections.
    bool canConnect(const Connection& connection) const;
    bool addConnection(const Connection& connection);
    bool removeConnection(const Connection& connection);
    bool isConnected(const Connection& connection) const;
    // Every connection, sorted (source node, destination node, source channel,
    // destination channel) and without duplicates.
    std::vector<Connection> getConnections() const;
    int getNumConnections() const noexcept { return static_cast<int>(connections.size()); }

    //==============================================================================
    // Rebuilds. While a hold is in force edits rebuild nothing; releasing the
    // last hold rebuilds once when the graph has been prepared.
    void holdRebuilds();
    void releaseRebuilds();
    int getHoldCount() const noexcept { return updateHoldCount.load(); }
    // Rebuilds now on the message thread, else from the service timer; needs no
    // hold and usable prepare settings.
    void triggerRebuild();
    // The rebuild: prepares the nodes, orders them, builds and installs a new
    // render sequence.
    void handleAsyncUpdate() override;

    bool isPrepared() const noexcept { return prepared.load(); }
    PrepareSettings getPrepareSettings() const;
    // Latency of the installed sequence in samples of the graph's rate (any thread).
    int getRenderLatency() const noexcept { return renderLatency.load(std::memory_order_acquire); }
    // The installed sequence (message thread, or inside a block).
    GraphRenderSequence* getRenderSequence() const noexcept { return renderSequence.get(); }
    // Runs the message-thread duties now (normally the service duty does);
    // true when one had work.
    static constexpr int serviceIntervalMs = 10;
    bool runServiceDuties();

    // Set at the end of every rebuild; read and cleared by the processor.
    std::atomic<bool> sequenceRebuilt{false};
    // A rebuild was asked for; cleared at the end of every rebuild.
    std::atomic<bool> rebuildRequested{false};

    // Whether an idle block may be skipped (GraphRenderSequence::perform's
    // rest); on by default. Tests switch it off to compare with every block rendered.
    std::atomic<bool> restEnabled{true};
    // The blocks skipped at rest so far (any thread).
    std::atomic<std::uint64_t> restedBlocks{0};
    // Of those, the ones skipped through restIdleBlock.
    std::atomic<std::uint64_t> restedIdleBlocks{0};
    // Audio thread, before processBlock: the host tempo of the coming block as
    // the caller read it from the play head (none when it gave none). Without
    // it, the sequence reads the play head itself for its rest.
    void setBlockTempo(std::optional<double> bpm) noexcept
    {
        blockTempo = bpm;
        blockTempoGiven = true;
    }
    // Audio thread, in place of processBlock for a realtime block the caller
    // knows is idle on the way in (no MIDI, the graph's input exactly silent):
    // true when the graph skipped it at rest, as processBlock would have; the
    // caller then writes the silence and no MIDI. False when the block must go
    // through processBlock (nothing was done).
    bool restIdleBlock(int numSamples) noexcept;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}
    bool supportsDoublePrecisionProcessing() const override { return false; }
    // From the realtime audio path the reset is done at the start of the next block.
    void reset() override;
    void setNonRealtime(bool isNonRealtime) noexcept override;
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

    // Longest wait of an offline block for the graph to become prepared, by
    // the clock: a loaded machine's longer sleeps do not stretch it.
    static constexpr int nonRealtimeWaitMs = 2000;
    // Tests replace the clock and the 1 ms pause of that wait.
    void setOfflineWaitClockForTesting(std::function<double()> nowMs, std::function<void()> pause);

protected:
    // Called at the end of every rebuild, on the rebuilding thread, without a graph lock.
    virtual void renderingSequenceRebuilt() {}
    // Called under the callback lock at the start of every rendered block.
    virtual void applyPendingBlockFlags() noexcept {}
    // Called by the service duty on the message thread; true when it found work.
    virtual bool serviceMessageThread() { return false; }
    virtual void logWarning(const juce::String& text);

    juce::CriticalSection& getEditLock() noexcept { return editLock; }
    // Derived graphs stop the service timer first thing in their destructor.
    void stopServiceTimer() { serviceDuty.stop(); }
    const QXVServiceTicker::Duty& getServiceDuty() const noexcept { return serviceDuty; }

private:
    void topologyChanged();
    void rebuildSoonOrNow();
    std::vector<Node*> buildNodeOrder() const;
    // The nodes that only pass audio on (rendersOnlyInSignalPath) and lie on
    // no path from a source of their own to the graph's audio or MIDI output.
    std::unordered_set<const Node*> findNodesOffTheSignalPath() const;
    static void silence(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    void resetNodes();
    void performSequence(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool realtime) noexcept;

    std::vector<Connection> connections;
    // Ascending node ID; the slot table finds a node by ID.
    std::vector<Node::Ptr> nodes;
    std::vector<Node*> slots;
    juce::uint32 lastNodeID = 0;
    std::unique_ptr<GraphRenderSequence> renderSequence;
    PrepareSettings prepareSettings;
    std::atomic<bool> prepared{false};
    std::atomic<int> updateHoldCount{0};
    std::atomic<int> renderLatency{0};

    juce::CriticalSection editLock;
    std::atomic<bool> rebuildPending{false};
    std::atomic<bool> nonRealtimeWaitTimedOut{false};
    std::function<double()> offlineWaitNowMs;
    std::function<void()> offlineWaitPause;
    std::atomic<bool> resetPending{false};
    bool destroying = false;
    std::optional<double> blockTempo;
    bool blockTempoGiven = false;
    // Last: it stops before the rest goes.
    QXVServiceTicker::Duty serviceDuty{serviceIntervalMs, [this] { return runServiceDuties(); }};

    JUCE_DECLARE_NON_COPYABLE(AudioProcessorGraph)
};
} // namespace BrenvikAudio
