#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class QXVProcessorGroup;
class QXVProcessorGroupBank;
class QXVProcessorNodeBase;

// How the rest of the system reaches the processing graph: nodes by module
// number (the node ID), connections by module number and channel, bypass,
// rebuild holds and the listeners of rebuilds.
class QXVAudioGraphManagerInterface
{
public:
    class GraphListener
    {
    public:
        // After every rebuild, on the message thread, one delivery per rebuild.
        virtual void graphRebuilt() = 0;

    protected:
        ~GraphListener() = default;
    };

    // The processor group of a node that belongs to none.
    static constexpr int noProcessorGroup = 18;

    virtual ~QXVAudioGraphManagerInterface() = default;

    // The processing node of a module, or null (no node, or not a processing node).
    virtual QXVProcessorNodeBase* getNode(int moduleNumber) = 0;
    // Every processing node by ascending module number.
    virtual juce::Array<QXVProcessorNodeBase*> getAllNodes() = 0;
    // The normalised modulation offset that the module's node last published
    // for its parameter row (the sum of its routings at the last block); 0 for
    // a row without a connected routing and for a module without a node. Any
    // thread, without a lock.
    virtual float getModulationOffset(int moduleNumber, int row) = 0;

    // With stereo set, the next channel on both sides is connected as well.
    virtual void addConnection(int sourceModule, int sourceChannel, int destinationModule,
                               int destinationChannel, bool stereo) = 0;
    virtual void removeConnection(int sourceModule, int sourceChannel, int destinationModule,
                                  int destinationChannel, bool stereo) = 0;
    virtual bool isConnected(int sourceModule, int sourceChannel, int destinationModule,
                             int destinationChannel) = 0;
    // A direct link of any channels from the source module into the destination module.
    virtual bool areNodesConnected(int sourceModule, int destinationModule) = 0;
    virtual bool isInputConnected(int moduleNumber, int channel) = 0;
    virtual void disconnectInput(int moduleNumber, int channel) = 0;
    // The lowest source module feeding that input, -1 when none.
    virtual int getInputSource(int moduleNumber, int channel) = 0;

    virtual void setNodeBypassed(int moduleNumber, bool bypassed) = 0;
    virtual bool isNodeBypassed(int moduleNumber) = 0;

    // The processor groups by id (0 to 17) and the group banks (one, index 0); null past the end.
    virtual QXVProcessorGroup* getProcessorGroup(int index) = 0;
    virtual QXVProcessorGroupBank* getProcessorGroupBank(int index) = 0;

    // The wiring as a tree of the given type: one "Connection" child per
    // connection, by module ID and channel name.
    virtual juce::ValueTree getGraphState(const juce::String& treeType) = 0;
    // Replaces every connection by those of such a tree (an invalid tree, a
    // missing section, restores the default wiring), makes every node's bypass
    // follow its "Bypassed" property and rebuilds once.
    virtual void setGraphState(juce::ValueTree state) = 0;

    // The plug-in state's group sections: "Processor_Group_States" (one child
    // per group, named after it, with its state's properties) and
    // "Processor_Group_Bank_States" (the bank's "Bank1" properties).
    virtual juce::ValueTree getProcessorGroupStates() = 0;
    virtual juce::ValueTree getProcessorGroupBankStates() = 0;
    // Restores both: each group takes its child's properties (none without
    // one) and rewires, then the bank takes "Bank1"; one rebuild.
    virtual void setProcessorGroupStates(const juce::ValueTree& groupStates,
                                         const juce::ValueTree& bankStates) = 0;

    // Counted hold of render-sequence rebuilds: false holds, true releases;
    // releasing the last hold rebuilds once.
    virtual void setRebuildEnabled(bool enable) = 0;
    // Resets every node's processor.
    virtual void resetGraph() = 0;
    // Prepares or releases one node with the graph's rate and block size (not
    // on the realtime audio thread).
    virtual void prepareNode(int moduleNumber) = 0;
    virtual void releaseNode(int moduleNumber) = 0;
    virtual bool hasBeenPrepared() = 0;
    // Rebuilds now on the message thread, else soon on it.
    virtual void triggerRebuild() = 0;
    // Asks for a rebuild from any thread; returns whether one was asked for already.
    virtual bool requestRebuild() = 0;
    virtual bool isRebuildRequested() = 0;

    virtual void addGraphListener(GraphListener* listener) = 0;
    virtual void removeGraphListener(GraphListener* listener) = 0;

    //==============================================================================
    // The nodes by module number, for the services that load, save and route
    // them (message thread). Each does nothing, or answers empty, for a module
    // without a node.

    // The modules of every processing node, ascending (the graph's node order).
    virtual std::vector<int> getNodeModuleNumbers() = 0;
    // The node's state tree itself (not a copy); invalid when there is none.
    virtual juce::ValueTree getNodeStateTree(int moduleNumber) = 0;
    // The node type number (the index into nodeClassNames), -1 when there is none.
    virtual int getNodeType(int moduleNumber) = 0;
    // Whether the node has an audio or modulation connection on either side.
    virtual bool hasConnections(int moduleNumber) = 0;
    // The node's processor group (18: none); -1 when there is no node.
    virtual int getNodeProcessorGroup(int moduleNumber) = 0;
    // The module a processor group selects, -1 when none or no such group.
    virtual int getSelectedModuleOfGroup(int groupId) = 0;

    // Sets or clears the node's state-loading flag under the node's lock; while
    // it is set the node's blocks are silent.
    virtual void setNodeStateLoading(int moduleNumber, bool loading) = 0;
    virtual bool isNodeStateLoading(int moduleNumber) = 0;
    // The node's hooks around its state: before it is read for saving, before
    // a state is loaded into it, after a state was loaded (the flag tells a
    // plug-in state restore from a preset or other load).
    virtual void prepareNodeStateForSave(int moduleNumber) = 0;
    virtual void prepareNodeForStateLoad(int moduleNumber) = 0;
    virtual void finishNodeStateLoad(int moduleNumber, bool isSessionLoad) = 0;
    // Loads a stored state into the node: locked properties keep their values
    // unless ignoreLocks; an invalid tree changes nothing.
    virtual void loadNodeState(int moduleNumber, const juce::ValueTree& state, bool ignoreLocks) = 0;
    // Binds the node's cached values to its present state again.
    virtual void bindNodeCachedState(int moduleNumber) = 0;
    // Resets the node's processor (its next block starts afresh).
    virtual void resetNode(int moduleNumber) = 0;
};
