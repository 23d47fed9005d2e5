/*
 * Keeps the graph's nodes addressable by module number and mirrors accepted audio connections in
 * records on the two nodes they join, from which the parameter handlers learn their modulation
 * routings. Connection edits take the edit lock, change the graph first and then the records
 * through _updateConnectionRecord. Bypass, preparation and release meet in _switchNodeBypass and
 * in serviceMessageThread, which serves requests that nodes raise as flags.
 * buildEngineProcessorGroups sorts the nodes into modulation and effect groups while rebuilds are
 * held. Transport changes wait as atomic flags until applyPendingBlockFlags hands them to the
 * prepared nodes.
 */
#include "QXVAudioGraphManager.h"
#include "graph/QXVGraphServiceSignal.h"

#include "constants/QXVNodeStateIds.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>

namespace
{
// Module numbers and channels arrive as ints; anything negative names no node.
juce::uint32 toNodeID(int moduleNumber) noexcept
{
    // Zero and negative numbers all become id 0, so that a cast cannot turn -1 into the large id
    // 4294967295.
    return moduleNumber > 0 ? static_cast<juce::uint32>(moduleNumber) : 0u;
}

BrenvikAudio::AudioProcessorGraph::Connection makeConnection(int s, int sc, int d, int dc) noexcept
{
    return {{toNodeID(s), sc}, {toNodeID(d), dc}};
}
} // namespace

QXVAudioGraphManager::QXVAudioGraphManager(QXVProcessorInterface* processor) : QXVProcessorAccess(processor)
{
}

QXVAudioGraphManager::~QXVAudioGraphManager()
{
    // Withdraws the rebuild notices still queued.
    rebuildNoticeToken.reset();
    stopServiceTimer();
}

//==============================================================================
QXVProcessorNodeBase* QXVAudioGraphManager::getNode(int moduleNumber)
{
    if (auto* node = getNodeForId(toNodeID(moduleNumber)))
        return node->getNodeBase();
    return nullptr;
}

float QXVAudioGraphManager::getModulationOffset(int moduleNumber, int row)
{
    // The row's flag follows the connections at once; the sum follows at the
    // node's next block. A removed routing thus reads 0 straight away.
    auto* node = getNode(moduleNumber);
    auto* handler = node != nullptr ? node->parameterHandler.get() : nullptr;
    // The flag is tested before the sum is read, because the sum may still hold the value of a
    // routing that has just been removed.
    if (handler == nullptr || !handler->isRowModulated(row))
        return 0.0f;
    const float offset = handler->getModulationSum(row);
    // A sum that is infinite or not a number reads as no offset, so it cannot spread into the
    // caller's arithmetic.
    return std::isfinite(offset) ? offset : 0.0f;
}

juce::Array<QXVProcessorNodeBase*> QXVAudioGraphManager::getAllNodes()
{
    const juce::ScopedLock edit(getEditLock());
    juce::Array<QXVProcessorNodeBase*> result;
    for (const auto& node : getNodes())
        if (auto* base = node->getNodeBase())
            result.add(base);
    return result;
}

//==============================================================================
void QXVAudioGraphManager::addConnection(int s, int sc, int d, int dc, bool stereo)
{
    // Held across both pairs, so that another holder of the edit lock sees a stereo connection
    // whole or not at all. _addConnection takes no lock itself and relies on this one.
    const juce::ScopedLock edit(getEditLock());
    _addConnection(s, sc, d, dc);
    // The second pair is asked for whatever became of the first.
    if (stereo)
        _addConnection(s, sc + 1, d, dc + 1);
}

bool QXVAudioGraphManager::_addConnection(int s, int sc, int d, int dc)
{
    if (!AudioProcessorGraph::addConnection(makeConnection(s, sc, d, dc)))
        return false;
    // Only what the graph accepted is recorded; MIDI is never recorded.
    if (dc != BrenvikAudio::midiChannelIndex)
    {
        // Each end records the other. For 5:0 to 52:1, output record 0 of node 5 gains {52, 1} and
        // input record 1 of node 52 gains {5, 0}.
        if (auto* source = getNode(s))
            _updateConnectionRecord(*source, true, false, sc, {toNodeID(d), dc});
        if (auto* destination = getNode(d))
            _updateConnectionRecord(*destination, false, false, dc, {toNodeID(s), sc});
    }
    return true;
}

void QXVAudioGraphManager::removeConnection(int s, int sc, int d, int dc, bool stereo)
{
    const juce::ScopedLock edit(getEditLock());
    const auto wanted = makeConnection(s, sc, d, dc);
    // All four numbers must match. If nothing does, neither the graph nor the records are touched,
    // so removing an absent connection has no effect.
    for (const auto& c : getConnections())
        if (c == wanted)
            _removeConnection(c);
    // Passing false ends the recursion after one more pair: channels 0 to 2 are followed by 1 to
    // 3. The lock is re-entrant, so the inner call can take it again on this thread.
    if (stereo)
        removeConnection(s, sc + 1, d, dc + 1, false);
}

void QXVAudioGraphManager::_removeConnection(const Connection& c)
{
    AudioProcessorGraph::removeConnection(c);
    // MIDI connections have no record to undo, as _addConnection makes none for them.
    if (c.destination.channelIndex == BrenvikAudio::midiChannelIndex)
        return;
    if (auto* source = getNode(static_cast<int>(c.source.nodeID)))
        _updateConnectionRecord(*source, true, true, c.source.channelIndex, c.destination);
    if (auto* destination = getNode(static_cast<int>(c.destination.nodeID)))
        _updateConnectionRecord(*destination, false, true, c.destination.channelIndex, c.source);
}

bool QXVAudioGraphManager::isConnected(int s, int sc, int d, int dc)
{
    // Rejected here because toNodeID would fold these numbers into id 0 and the question would
    // then be about another pair.
    if (s <= 0 || d <= 0)
        return false;
    const juce::ScopedLock edit(getEditLock());
    return AudioProcessorGraph::isConnected(makeConnection(s, sc, d, dc));
}

bool QXVAudioGraphManager::areNodesConnected(int sourceModule, int destinationModule)
{
    const juce::ScopedLock edit(getEditLock());
    auto* source = getNodeForId(toNodeID(sourceModule));
    auto* destination = getNodeForId(toNodeID(destinationModule));
    if (source == nullptr || destination == nullptr)
        return false;
    const auto& links = source->getOutputs();
    // Direction counts but channels do not: one link from source to destination on whichever
    // channel is enough, while a link running the other way is not found.
    return std::any_of(links.begin(), links.end(),
                       [destination](const Node::ChannelLink& link)
                       { return link.otherNode == destination; });
}

bool QXVAudioGraphManager::isInputConnected(int moduleNumber, int channel)
{
    const juce::ScopedLock edit(getEditLock());
    auto* node = getNode(moduleNumber);
    if (node == nullptr || channel < 0 || channel >= static_cast<int>(node->inputConnectionRecords.size()))
        return false;
    // Answered from the record, not from the graph's connection list, so it is right only as long
    // as edits go through the methods here that keep both in step.
    return node->inputConnectionRecords[static_cast<size_t>(channel)].hasConnections;
}

void QXVAudioGraphManager::disconnectInput(int moduleNumber, int channel)
{
    const juce::ScopedLock edit(getEditLock());
    // The whole list is walked because several sources may feed one input channel. Each goes
    // through _removeConnection, so the source nodes' output records are corrected too.
    for (const auto& c : getConnections())
        if (c.destination.nodeID == toNodeID(moduleNumber) && c.destination.channelIndex == channel)
            _removeConnection(c);
}

int QXVAudioGraphManager::getInputSource(int moduleNumber, int channel)
{
    const juce::ScopedLock edit(getEditLock());
    // With several sources on the channel, the first one in the graph's order is returned. The -1
    // below means that nothing is connected.
    for (const auto& c : getConnections())
        if (c.destination.nodeID == toNodeID(moduleNumber) && c.destination.channelIndex == channel)
            return static_cast<int>(c.source.nodeID);
    return -1;
}

// Changes one channel's record on one side of a connection, then brings what is derived from it up
// to date: the hasConnections flag, modOutFeedsSynth and the handler's view of the routings. It
// takes no lock, so the caller must hold the edit lock, and it must be called once for each end.
void QXVAudioGraphManager::_updateConnectionRecord(QXVProcessorNodeBase& node, bool outputSide, bool remove,
                                                   int channel, const NodeAndChannel& peer)
{
    auto& records = outputSide ? node.outputConnectionRecords : node.inputConnectionRecords;
    // A channel without a record (negative, or beyond the node's channels) is left alone.
    if (channel < 0 || channel >= static_cast<int>(records.size()))
        return;
    // Removing from a channel without connections makes no record for it.
    ChannelConnectionRecord unconnected;
    // Both branches yield a reference, so the stand-by record has to be declared outside this
    // expression to outlive it. When it is chosen, the removal below finds no peer and the handler
    // is simply told of an empty record.
    auto& record = remove && !records[static_cast<size_t>(channel)].hasConnections
                       ? unconnected
                       : records.recordToChange(static_cast<size_t>(channel));
    if (remove)
    {
        // One matching entry is erased, and a peer that is not listed is no error.
        if (auto found = std::find(record.peers.begin(), record.peers.end(), peer);
            found != record.peers.end())
            record.peers.erase(found);
        record.hasConnections = !record.peers.empty();
    }
    else
    {
        // No search for a duplicate is made here: the caller comes this way after the graph has
        // accepted the connection.
        record.peers.push_back(peer);
        record.hasConnections = true;
    }
    // Worked out afresh from the remaining peers, so that removing one of two links to module 52
    // leaves it true and removing the last one makes it false. Other output channels do not affect
    // it.
    if (outputSide && channel == 0)
        node.modOutFeedsSynth = std::any_of(record.peers.begin(), record.peers.end(),
                                            [](const NodeAndChannel& p) { return p.nodeID == toNodeID(52); });
    // The audio thread reads the routings' copies of the input records, never the records.
    auto& handler = *node.parameterHandler;
    if (!outputSide)
        handler.connectionRecordChanged(channel, record);
    handler.recomputeModulatedRows();
}

//==============================================================================
void QXVAudioGraphManager::setNodeBypassed(int moduleNumber, bool bypassed)
{
    const juce::ScopedLock edit(getEditLock());
    auto* base = getNode(moduleNumber);
    if (base == nullptr)
        return;
    // Written before the switch and even if the switch then finds nothing to do, since
    // isNodeBypassed answers from this property. The null argument keeps the change out of undo.
    base->nodeState.setProperty(QXVNodeStateIds::bypassed(), bypassed, nullptr);
    _switchNodeBypass(moduleNumber, bypassed);
}

void QXVAudioGraphManager::_switchNodeBypass(int moduleNumber, bool bypassed)
{
    const juce::ScopedLock edit(getEditLock());
    auto* base = getNode(moduleNumber);
    auto* node = getNodeForId(toNodeID(moduleNumber));
    if (base == nullptr || node == nullptr)
        return;
    // A node already in the wanted state is left as it is: no parameter notice, no preparation or
    // release and no rebuild.
    if (node->isBypassed() == bypassed)
        return;

    // The callback lock is held only for the switch itself, so that every
    // other node keeps playing while this one prepares or releases: a resumed
    // node is prepared (under its own lock) before it is switched on, and a
    // bypassed one released after it is switched off.
    if (!bypassed && hasBeenPrepared() && !base->prepared.load())
        _prepareGraphNode(*node);

    auto* parameter = base->getBypassParameter();
    const float parameterValue = bypassed ? 1.0f : 0.0f;
    {
        // Parameter, reset request and bypass flag change together under this lock, so a block
        // that holds it sees all of them or none. setValue does not notify listeners; that waits
        // until the lock is released, so that their code cannot hold up the audio.
        const juce::ScopedLock sl(getCallbackLock());
        if (parameter != nullptr)
            parameter->setValue(parameterValue);
        base->resetOnResume = !bypassed;
        node->setBypassed(bypassed);
    }
    if (parameter != nullptr)
        parameter->sendValueChangedMessageToListeners(parameterValue);

    if (bypassed && hasBeenPrepared() && base->prepared.load())
        node->unprepare();

    // The render sequence holds only the nodes that play (under a hold, its end rebuilds).
    triggerRebuild();
}

bool QXVAudioGraphManager::isNodeBypassed(int moduleNumber)
{
    const juce::ScopedLock edit(getEditLock());
    auto* base = getNode(moduleNumber);
    if (base == nullptr)
        return false;
    // Reads the stored property, not the graph node's own flag. _switchNodeBypass changes that
    // flag alone, so the two can differ when it is called directly. A missing property counts as
    // not bypassed.
    return static_cast<bool>(base->nodeState.getProperty(QXVNodeStateIds::bypassed(), false));
}

void QXVAudioGraphManager::setRebuildEnabled(bool enable)
{
    if (enable)
        releaseRebuilds();
    else
        holdRebuilds();
}

void QXVAudioGraphManager::resetGraph()
{
    reset();
}

void QXVAudioGraphManager::prepareNode(int moduleNumber)
{
    const auto settings = getPrepareSettings();
    if (!settings.isUsable())
        return;
    if (auto* node = getNodeForId(toNodeID(moduleNumber)))
        node->prepare(settings.sampleRate, settings.blockSize, this);
}

void QXVAudioGraphManager::releaseNode(int moduleNumber)
{
    if (auto* node = getNodeForId(toNodeID(moduleNumber)))
        node->unprepare();
}

void QXVAudioGraphManager::_prepareGraphNode(Node& node)
{
    const auto settings = getPrepareSettings();
    if (!settings.isUsable())
        return;
    // The graph node and its base keep separate prepared flags. If the node claims to be prepared
    // and the base does not, the node is unprepared first, so that both start the preparation from
    // the same state.
    if (auto* base = node.getNodeBase(); base != nullptr && node.isPrepared() && !base->prepared.load())
        node.unprepare();
    node.prepare(settings.sampleRate, settings.blockSize, this);
}

void QXVAudioGraphManager::triggerRebuild()
{
    AudioProcessorGraph::triggerRebuild();
}

void QXVAudioGraphManager::prepareToPlay(double sampleRate, int blockSize)
{
    AudioProcessorGraph::prepareToPlay(sampleRate, blockSize);
    // Set after the base class has finished, so the flag is not raised while the graph is still
    // preparing.
    prepareCalled = true;
}

//==============================================================================
QXVProcessorGroup* QXVAudioGraphManager::getProcessorGroup(int index)
{
    // The cast lets one comparison reject both ends of the range: -1 becomes 4294967295, which is
    // not below the size. getUnchecked needs this test, as it makes none of its own in a release
    // build.
    return static_cast<unsigned>(index) < static_cast<unsigned>(processorGroups.size())
               ? processorGroups.getUnchecked(index)
               : nullptr;
}

QXVProcessorGroupBank* QXVAudioGraphManager::getProcessorGroupBank(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(processorGroupBanks.size())
               ? processorGroupBanks.getUnchecked(index)
               : nullptr;
}

void QXVAudioGraphManager::clearEngine()
{
    // Taken down in the reverse of the order in which they refer to each other: banks point to
    // groups, and groups point to nodes, which clear() removes last.
    processorGroupBanks.clear();
    processorGroups.clear();
    clear();
}

void QXVAudioGraphManager::buildEngineProcessorGroups()
{
    // The engine's construction runs on the constructing thread, before the host prepares the graph.
    jassert(juce::MessageManager::existsAndIsLockedByCurrentThread() || !hasBeenPrepared());
    processorGroupBanks.clear();
    processorGroups.clear();
    // Held until the end of the method, so that the graph is not rebuilt for the partial wiring in
    // between. A new early return would have to release the hold as well.
    setRebuildEnabled(false);

    const auto addMember = [this](QXVProcessorGroup& group, int module)
    {
        auto* node = getNode(module);
        jassert(node != nullptr);
        if (node == nullptr)
            return;
        // This is the number getNodeProcessorGroup reports, so membership can be asked from the
        // node as well as from the group.
        node->processorGroupId = group.id;
        group.members.add(node);
    };

    // Modulation slot k (id k - 1): envelope, morphing LFO, drawn curve and follower.
    static const int firstSelected[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    // firstSelected is indexed by id and has nine entries, so a change to firstEffectSlot needs a
    // matching change there. Its values are member positions: ids 0 and 1 start on the envelope, 2
    // to 4 on the morphing LFO, 5 to 7 on the drawn curve and 8 on the follower.
    for (int id = 0; id < QXVProcessorGroupIds::firstEffectSlot; ++id)
    {
        auto* group = processorGroups.add(new QXVProcessorGroup(id, this));
        // Four consecutive modules belong to each id: id 0 takes 8 to 11, id 1 takes 12 to 15 and
        // id 8 takes 40 to 43.
        const int first = 8 + 4 * id;
        for (int position = 0; position < 4; ++position)
            addMember(*group, first + position);
        group->setActiveSlot(firstSelected[id]);
        group->setBypassed(false);
    }

    // Effect slot s (id 9 + s): the input send, the empty send and the ten effects, the output send.
    for (int slot = 0; slot < QXVProcessorGroupIds::numGroups - QXVProcessorGroupIds::firstEffectSlot; ++slot)
    {
        auto* group =
            processorGroups.add(new QXVProcessorGroup(QXVProcessorGroupIds::firstEffectSlot + slot, this));
        // A slot spans 13 modules. Slot 0 has its input at 54, its members at 55 to 65 and its
        // output at 66; slot 1 then starts at 67, so the ranges do not overlap.
        const int input = 54 + 13 * slot;
        group->inputNode = getNode(input);
        for (int module = input + 1; module <= input + 11; ++module)
            addMember(*group, module);
        group->outputNode = getNode(input + 12);
        // Position 0 is the empty send, so an effect slot starts with no effect chosen, and
        // bypassed.
        group->setActiveSlot(0);
        group->setBypassed(true);
    }

    auto* bank = processorGroupBanks.add(new QXVProcessorGroupBank(processorInterface, this));
    bank->inputNode = getNode(53);
    // The id serves as an index here, which holds because the two loops above add the groups in
    // ascending id order without a gap.
    for (int id = QXVProcessorGroupIds::firstEffectSlot; id < QXVProcessorGroupIds::numGroups; ++id)
        bank->addGroup(processorGroups.getUnchecked(id));
    bank->outputNode = getNode(171);
    // Comes after the groups and both end nodes are set, as the wiring is made from them.
    bank->rebuildConnections();

    setRebuildEnabled(true);
}

//==============================================================================
void QXVAudioGraphManager::addGraphListener(GraphListener* listener)
{
    graphListeners.addListener(listener);
}

void QXVAudioGraphManager::removeGraphListener(GraphListener* listener)
{
    graphListeners.removeListener(listener);
}

void QXVAudioGraphManager::renderingSequenceRebuilt()
{
    // Always delivered later on the message thread, never inside the rebuild.
    juce::WeakReference<QXVSafeListenerList<GraphListener>> weak(&graphListeners);
    // The token and the weak reference answer different questions. An expired token means the
    // destructor has withdrawn the notice, which ends quietly; a list that is gone while the token
    // lives is unexpected and is logged.
    std::weak_ptr<const bool> token = rebuildNoticeToken;
    juce::MessageManager::callAsync(
        [weak, token]
        {
            if (token.expired())
                return; // withdrawn: the manager and its listeners are gone
            if (auto* list = weak.get())
                list->call([](GraphListener& listener) { listener.graphRebuilt(); });
            else
                writeLogLineDirect("QXVSafeListenerList reports an attempted list call after deletion.",
                                   QXVLogLevel::ERROR);
        });
}

//==============================================================================
void QXVAudioGraphManager::setTransportPlayingOnNodes(int playing) noexcept
{
    // Just raises a flag, so it can be called without a lock; the nodes hear of it from
    // applyPendingBlockFlags. Values other than 0 and 1 are ignored.
    if (playing == 1)
        transportStartPending = true;
    else if (playing == 0)
        transportStopPending = true;
}

void QXVAudioGraphManager::applyPendingBlockFlags() noexcept
{
    // Each flag is read before it is taken: a locked exchange per flag and block adds up.
    const auto take = [](std::atomic<bool>& flag) noexcept
    { return flag.load(std::memory_order_relaxed) && flag.exchange(false); };
    // All three are taken before the test below. Calling take inside the || chain would stop at
    // the first one raised and leave the others for a later block.
    const bool scaleChanged = take(bpmScalarChangePending);
    const bool started = take(transportStartPending);
    const bool stopped = take(transportStopPending);
    if (!scaleChanged && !started && !stopped)
        return;
    QXVRestWake::wake();
    for (const auto& node : getNodes())
    {
        auto* base = node->getNodeBase();
        // Unprepared nodes are passed over, and the flags taken above are not kept for them.
        if (base == nullptr || !base->prepared.load())
            continue;
        if (scaleChanged)
            base->bpmScalarChanged = true;
        if (started)
            base->setTransportPlaying(1);
        if (stopped)
            base->setTransportPlaying(0);
    }
}

bool QXVAudioGraphManager::serviceMessageThread()
{
    // No node asked for anything since the last walk: nothing to do.
    const auto generation = QXVGraphServiceSignal::generation();
    if (generation == servicedGeneration)
        return false;
    const juce::ScopedLock edit(getEditLock());
    // Stored before the walk, using the value read before the lock. A request that raises the
    // generation during the walk makes the next call walk again, at worst finding nothing left to
    // do.
    servicedGeneration = generation;
    bool rebuild = false, worked = false;
    for (const auto& node : getNodes())
    {
        auto* base = node->getNodeBase();
        if (base == nullptr)
            continue;
        // A bypassed node that has sent what it owed leaves the render sequence.
        if (base->bypassTailDelivered.exchange(false) && node->isBypassed())
            rebuild = true;
        // A release asked for by a bypassed block is served only while the node is still bypassed.
        if (base->releaseWanted.exchange(false) && base->prepared.load() && node->isBypassed())
        {
            node->unprepare();
            worked = true;
        }
        // The exchange comes first in the condition, so the request is cleared even if the node
        // turns out to be bypassed or the graph is not yet prepared.
        if (base->prepareWanted.exchange(false) && hasBeenPrepared() && !node->isBypassed())
        {
            _prepareGraphNode(*node);
            worked = true;
        }
    }
    // One rebuild after the walk covers however many nodes asked for it.
    if (rebuild)
        triggerRebuild();
    return worked || rebuild;
}

void QXVAudioGraphManager::logWarning(const juce::String& text)
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << text;
    else
        AudioProcessorGraph::logWarning(text);
}

//==============================================================================
std::vector<int> QXVAudioGraphManager::getNodeModuleNumbers()
{
    std::vector<int> modules;
    // getAllNodes holds the edit lock while it gathers the pointers and has released it by the
    // time this loop reads them.
    for (auto* node : getAllNodes())
        modules.push_back(node->moduleNumber);
    return modules;
}

juce::ValueTree QXVAudioGraphManager::getNodeStateTree(int moduleNumber)
{
    auto* node = getNode(moduleNumber);
    // A ValueTree is a handle to shared data, so changes made through the result reach the node's
    // own state. An unknown module gives an invalid tree.
    return node != nullptr ? node->nodeState : juce::ValueTree();
}

int QXVAudioGraphManager::getNodeType(int moduleNumber)
{
    auto* node = getNode(moduleNumber);
    return node != nullptr ? node->nodeType : -1;
}

bool QXVAudioGraphManager::hasConnections(int moduleNumber)
{
    const juce::ScopedLock edit(getEditLock());
    auto* node = getNode(moduleNumber);
    if (node == nullptr)
        return false;
    return node->outputConnectionRecords.anyConnected() || node->inputConnectionRecords.anyConnected();
}

int QXVAudioGraphManager::getNodeProcessorGroup(int moduleNumber)
{
    auto* node = getNode(moduleNumber);
    return node != nullptr ? node->processorGroupId : -1;
}

int QXVAudioGraphManager::getSelectedModuleOfGroup(int groupId)
{
    auto* group = getProcessorGroup(groupId);
    return group != nullptr ? group->getSelectedNodeModuleNumber() : -1;
}

void QXVAudioGraphManager::setNodeStateLoading(int moduleNumber, bool loading)
{
    if (auto* node = getNode(moduleNumber))
    {
        // Taken so that the flag does not change while another thread holds the node's lock. The
        // release store pairs with the acquire load in isNodeStateLoading: a reader that sees the
        // new value also sees what was written before it.
        const juce::ScopedLock lock(node->getCallbackLock());
        node->stateLoading.store(loading, std::memory_order_release);
    }
    QXVRestWake::wake();
}

bool QXVAudioGraphManager::isNodeStateLoading(int moduleNumber)
{
    auto* node = getNode(moduleNumber);
    return node != nullptr && node->stateLoading.load(std::memory_order_acquire);
}

void QXVAudioGraphManager::prepareNodeStateForSave(int moduleNumber)
{
    if (auto* node = getNode(moduleNumber))
        node->writeStateToTree();
}

void QXVAudioGraphManager::prepareNodeForStateLoad(int moduleNumber)
{
    if (auto* node = getNode(moduleNumber))
        node->onProcessingSuspended();
}

void QXVAudioGraphManager::finishNodeStateLoad(int moduleNumber, bool isSessionLoad)
{
    if (auto* node = getNode(moduleNumber))
        node->applyStateTree(isSessionLoad);
}

void QXVAudioGraphManager::loadNodeState(int moduleNumber, const juce::ValueTree& state, bool ignoreLocks)
{
    auto* node = getNode(moduleNumber);
    // An invalid tree is ignored, so the node keeps its present state instead of being loaded from
    // nothing.
    if (node == nullptr || !state.isValid())
        return;
    // The node takes a copy: the caller's tree stays the caller's.
    node->loadState(state.createCopy(), ignoreLocks);
}

void QXVAudioGraphManager::bindNodeCachedState(int moduleNumber)
{
    if (auto* node = getNode(moduleNumber))
        node->bindCachedState();
}

void QXVAudioGraphManager::resetNode(int moduleNumber)
{
    if (auto* node = getNode(moduleNumber))
        node->reset();
}
