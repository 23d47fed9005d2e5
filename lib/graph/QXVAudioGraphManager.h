#pragma once

#include "core/QXVSafeListenerList.h"
#include "graph/QXVAudioProcessorGraph.h"
#include "graph/QXVProcessorGroup.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorAccess.h"

#include <atomic>
#include <memory>
#include <vector>

// The one processing graph of the instrument and the way the rest of the
// system reaches it: nodes and connections by module number, the nodes'
// connection records, bypass, rebuild holds and rebuild listeners. It also
// serves, on the message thread, the prepare and release requests that nodes
// raise on the audio thread.
class QXVAudioGraphManager : public BrenvikAudio::AudioProcessorGraph,
                             public QXVAudioGraphManagerInterface,
                             public QXVProcessorAccess
{
public:
    explicit QXVAudioGraphManager(QXVProcessorInterface* processorInterface);
    ~QXVAudioGraphManager() override;

    // Builds the fixed engine graph of the product: its modules under their
    // numbers, the processor groups and the rack, the parameter registration,
    // the macro names and the fixed connections; every refusal of the graph is
    // logged at ERROR and construction goes on.
    void _buildEngineGraph();
    // Gives every host parameter its node's slot (the definition's module and
    // local index), with the per-source names pooled once per short name.
    void _registerParameters();

    // What the last registration pass did.
    struct RegistrationReport
    {
        int registered = 0;
        int skipped = 0;
        // Cache entries made: each builds the 5 x 47 names of one short name.
        int namesBuilt = 0;
    };
    const RegistrationReport& getLastRegistrationReport() const noexcept { return registrationReport; }
    // Removes the groups, the bank and every node (the nodes' handlers point at
    // the host parameters: the processor does this before its managers go).
    void clearEngine();
    // Replaces the processor groups and the bank by the engine's: nine
    // modulation slots and nine effect slots of the nodes in place, the effect
    // slots chained in the bank; every slot starts as its table says.
    void buildEngineProcessorGroups();

    // Owned; indexed by group id and bank id.
    juce::OwnedArray<QXVProcessorGroup> processorGroups;
    juce::OwnedArray<QXVProcessorGroupBank> processorGroupBanks;

    //==============================================================================
    // QXVAudioGraphManagerInterface
    QXVProcessorNodeBase* getNode(int moduleNumber) override;
    juce::Array<QXVProcessorNodeBase*> getAllNodes() override;
    float getModulationOffset(int moduleNumber, int row) override;
    using AudioProcessorGraph::addConnection;
    using AudioProcessorGraph::isConnected;
    using AudioProcessorGraph::removeConnection;
    void addConnection(int sourceModule, int sourceChannel, int destinationModule, int destinationChannel,
                       bool stereo) override;
    void removeConnection(int sourceModule, int sourceChannel, int destinationModule, int destinationChannel,
                          bool stereo) override;
    bool isConnected(int sourceModule, int sourceChannel, int destinationModule,
                     int destinationChannel) override;
    bool areNodesConnected(int sourceModule, int destinationModule) override;
    bool isInputConnected(int moduleNumber, int channel) override;
    void disconnectInput(int moduleNumber, int channel) override;
    int getInputSource(int moduleNumber, int channel) override;
    void setNodeBypassed(int moduleNumber, bool bypassed) override;
    bool isNodeBypassed(int moduleNumber) override;
    QXVProcessorGroup* getProcessorGroup(int index) override;
    QXVProcessorGroupBank* getProcessorGroupBank(int index) override;
    juce::ValueTree getProcessorGroupStates() override;
    juce::ValueTree getProcessorGroupBankStates() override;
    void setProcessorGroupStates(const juce::ValueTree& groupStates,
                                 const juce::ValueTree& bankStates) override;
    juce::ValueTree getGraphState(const juce::String& treeType) override;
    void setGraphState(juce::ValueTree state) override;
    // Keeps the present wiring as the default that a state without its
    // "Connections" section restores (the end of engine construction).
    void captureDefaultWiring();
    const std::vector<Connection>& getDefaultWiring() const noexcept { return defaultWiring; }
    void setRebuildEnabled(bool enable) override;
    void resetGraph() override;
    void prepareNode(int moduleNumber) override;
    void releaseNode(int moduleNumber) override;
    bool hasBeenPrepared() override { return prepareCalled.load(); }
    void triggerRebuild() override;
    bool requestRebuild() override { return rebuildRequested.exchange(true); }
    bool isRebuildRequested() override { return rebuildRequested.load(); }
    void addGraphListener(GraphListener* listener) override;
    void removeGraphListener(GraphListener* listener) override;
    std::vector<int> getNodeModuleNumbers() override;
    juce::ValueTree getNodeStateTree(int moduleNumber) override;
    int getNodeType(int moduleNumber) override;
    bool hasConnections(int moduleNumber) override;
    int getNodeProcessorGroup(int moduleNumber) override;
    int getSelectedModuleOfGroup(int groupId) override;
    void setNodeStateLoading(int moduleNumber, bool loading) override;
    bool isNodeStateLoading(int moduleNumber) override;
    void prepareNodeStateForSave(int moduleNumber) override;
    void prepareNodeForStateLoad(int moduleNumber) override;
    void finishNodeStateLoad(int moduleNumber, bool isSessionLoad) override;
    void loadNodeState(int moduleNumber, const juce::ValueTree& state, bool ignoreLocks) override;
    void bindNodeCachedState(int moduleNumber) override;
    void resetNode(int moduleNumber) override;

    //==============================================================================
    // The processor's block callback (audio thread; nothing here allocates or
    // blocks). The flags reach the prepared nodes at the start of the graph's
    // next block.
    void markBpmScalarChanged() noexcept { bpmScalarChangePending = true; }
    void setTransportPlayingOnNodes(int playing) noexcept;
    // The host's playing state as last seen by the processor (0 or 1).
    std::atomic<int> transportPlaying{0};

    void prepareToPlay(double sampleRate, int blockSize) override;

protected:
    void renderingSequenceRebuilt() override;
    void applyPendingBlockFlags() noexcept override;
    bool serviceMessageThread() override;
    // The service signal's generation at the last walk of the nodes.
    std::uint64_t servicedGeneration = ~std::uint64_t{0};
    void logWarning(const juce::String& text) override;

private:
    using NodeAndChannel = BrenvikAudio::NodeAndChannel;

    // Adds one connection; records it only when the graph accepted it.
    bool _addConnection(int sourceModule, int sourceChannel, int destinationModule, int destinationChannel);
    void _removeConnection(const Connection& connection);
    // Switches the node's processing to the bypass state, leaving its "Bypassed" property alone.
    void _switchNodeBypass(int moduleNumber, bool bypassed);
    void _updateConnectionRecord(QXVProcessorNodeBase& node, bool outputSide, bool remove, int channel,
                                 const NodeAndChannel& peer);
    // Prepares a node, releasing it first when its processor was released behind the graph's back.
    void _prepareGraphNode(Node& node);

    // Adds a connection read from a state; false, with a reason, when it is refused.
    bool _addStoredConnection(const Connection& connection, juce::String& reason);

    QXVSafeListenerList<GraphListener> graphListeners;
    // Held by the manager alone; each queued rebuild notice keeps a weak
    // reference and is withdrawn once it is gone: a manager deleted before
    // the message loop ran again (a host that makes and deletes an instance in
    // one callback) leaves no notice to find its listener list destroyed.
    std::shared_ptr<const bool> rebuildNoticeToken = std::make_shared<const bool>(true);
    std::vector<Connection> defaultWiring;
    RegistrationReport registrationReport;
    std::atomic<bool> prepareCalled{false};
    std::atomic<bool> bpmScalarChangePending{false};
    std::atomic<bool> transportStartPending{false};
    std::atomic<bool> transportStopPending{false};
};
