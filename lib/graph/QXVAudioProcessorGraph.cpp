/*
 * Keeps a set of processor nodes and the links between them, and turns them into a render sequence
 * that the block callback performs. An edit changes the links under editLock, then a rebuild
 * orders the nodes, prepares them, builds a new sequence and swaps it in under the callback lock.
 * Rebuilds run at once on the message thread, otherwise the service duty picks them up, and a
 * counted hold suspends them. Where both locks are held, editLock is taken first. A realtime block
 * only tries the callback lock and gives silence when it fails, while an offline block may rebuild
 * or wait.
 */
#include "QXVAudioProcessorGraph.h"

#include "core/QXVLog.h"
#include "core/QXVMessageThread.h"
#include "core/QXVRealtime.h"
#include "graph/QXVGraphRenderSequence.h"
#include "graph/QXVGraphRenderSequenceBuilder.h"
#include "graph/QXVProcessorNodeBase.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace BrenvikAudio
{
namespace
{
// Asks for the message manager without creating one. When none exists the answer is false, so a
// rebuild is left to the service duty.
bool isOnMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && qxv::isMessageThreadOrLocked();
}

// The realtime audio path never prepares, releases or rebuilds.
bool mayRebuildInsideBlock(bool nonRealtime) noexcept
{
    // An offline block may rebuild on whatever thread it runs. A realtime block may do so only
    // when it arrives on the message thread outside a realtime scope.
    return nonRealtime || (isOnMessageThread() && !QXVRealtimeScope::isActive());
}

// Adds to the set each node that feeds this one, directly or through others. A source whose
// ancestors are already in known contributes its finished set, and only the rest are walked.
void collectAncestors(const AudioProcessorGraph::Node* node,
                      std::unordered_set<const AudioProcessorGraph::Node*>& set,
                      const std::unordered_map<const AudioProcessorGraph::Node*,
                                               std::unordered_set<const AudioProcessorGraph::Node*>>& known)
{
    for (const auto& link : node->getInputs())
    {
        const auto* source = link.otherNode;
        if (source == node)
            continue;
        // A source already in the set is not walked again, which also ends the recursion when the
        // links form a loop.
        if (!set.insert(source).second)
            continue;
        if (auto found = known.find(source); found != known.end())
            set.insert(found->second.begin(), found->second.end());
        else
            collectAncestors(source, set, known);
    }
}
} // namespace

// Sorts by the two nodes before the channels, so all links of one node pair lie together: 1 to 2
// on channel 1 comes before 1 to 3 on channel 0.
bool operator<(const AudioProcessorGraph::Connection& a, const AudioProcessorGraph::Connection& b) noexcept
{
    return std::make_tuple(a.source.nodeID, a.destination.nodeID, a.source.channelIndex,
                           a.destination.channelIndex) <
           std::make_tuple(b.source.nodeID, b.destination.nodeID, b.source.channelIndex,
                           b.destination.channelIndex);
}

//==============================================================================
AudioProcessorGraph::Node::Node(juce::uint32 id, std::unique_ptr<juce::AudioProcessor> processorToOwn)
    : nodeID(id), processor(std::move(processorToOwn)),
      nodeBase(dynamic_cast<QXVProcessorNodeBase*>(processor.get()))
{
}

AudioProcessorGraph::Node::~Node() = default;

// A processor's own bypass parameter decides when it has one; the node's bypassed flag counts only
// for processors without it.
bool AudioProcessorGraph::Node::isBypassed() const noexcept
{
    if (processor != nullptr)
        if (auto* parameter = processor->getBypassParameter())
            return parameter->getValue() != 0.0f; // NaN counts as bypassed
    return bypassed.load();
}

// Does nothing on a node that is already prepared, so a new rate or block size reaches it only
// after unprepare(). The lock order is processorLock, then the processor's callback lock, as in
// unprepare().
void AudioProcessorGraph::Node::prepare(double sampleRate, int blockSize, AudioProcessorGraph* graph)
{
    const juce::ScopedLock sl(processorLock);
    // A processing node's realtime block takes only its own callback lock.
    const std::optional<juce::ScopedLock> nodeLock =
        nodeBase != nullptr ? std::optional<juce::ScopedLock>(std::in_place, processor->getCallbackLock())
                            : std::nullopt;
    if (prepared.load())
        return;
    // Comes before prepareToPlay so that a graph I/O processor has taken its channel counts from
    // the graph by then. It enters processorLock a second time, which works because the lock is
    // re-entrant.
    setParentGraph(graph);
    processor->setProcessingPrecision(juce::AudioProcessor::singlePrecision);
    processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    // Set last: a reader of the flag must not see a prepared node while prepareToPlay is still
    // running.
    prepared = true;
}

// The flag falls before the resources go, and a second call finds it false and leaves, so
// releaseResources() runs once for each prepare.
void AudioProcessorGraph::Node::unprepare()
{
    const juce::ScopedLock sl(processorLock);
    const std::optional<juce::ScopedLock> nodeLock =
        nodeBase != nullptr ? std::optional<juce::ScopedLock>(std::in_place, processor->getCallbackLock())
                            : std::nullopt;
    if (!prepared.load())
        return;
    prepared = false;
    processor->releaseResources();
}

// Matters only to the graph's own I/O processors; for other processors the cast gives null and
// nothing happens.
void AudioProcessorGraph::Node::setParentGraph(AudioProcessorGraph* graph)
{
    const juce::ScopedLock sl(processorLock);
    if (auto* io = dynamic_cast<AudioGraphIOProcessor*>(processor.get()))
        io->setParentGraph(graph);
}

//==============================================================================
AudioProcessorGraph::AudioProcessorGraph()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      offlineWaitNowMs([] { return juce::Time::getMillisecondCounterHiRes(); }),
      offlineWaitPause([] { juce::Thread::sleep(1); })
{
    nodes.reserve(maxNodeID);
    // Indexed by node id minus one: node 1 is slots[0] and node maxNodeID is the last entry. The
    // service duty starts after this table exists.
    slots.assign(maxNodeID, nullptr);
    serviceDuty.start();
}

AudioProcessorGraph::~AudioProcessorGraph()
{
    // The service duty stops first so that it cannot start another rebuild. With destroying set
    // and prepared false, the topologyChanged() inside clear() starts none either, and the
    // sequence goes before the nodes.
    serviceDuty.stop();
    cancelPendingUpdate();
    destroying = true;
    std::unique_ptr<GraphRenderSequence> old;
    {
        const juce::ScopedLock sl(getCallbackLock());
        old = std::move(renderSequence);
        prepared = false;
    }
    old.reset();
    clear();
}

const juce::String AudioProcessorGraph::getName() const
{
    return "Audio Graph";
}

AudioProcessorGraph::PrepareSettings AudioProcessorGraph::getPrepareSettings() const
{
    const juce::ScopedLock sl(editLock);
    return prepareSettings;
}

//==============================================================================
AudioProcessorGraph::Node::Ptr AudioProcessorGraph::addNode(std::unique_ptr<juce::AudioProcessor> processor,
                                                            juce::uint32 nodeID)
{
    // A refused processor is deleted with the unique_ptr on return, except in the two cases below,
    // where it belongs to someone else and is released from the pointer first.
    if (processor == nullptr)
        return {};
    if (processor.get() == this)
    {
        processor.release(); // never ours to delete
        return {};
    }

    const juce::ScopedLock edit(editLock);
    for (const auto& node : nodes)
    {
        if (node->getProcessor() == processor.get())
        {
            processor.release(); // it stays with its node
            return {};
        }
    }

    // Zero asks for the next free number above the highest one used so far. Numbers of removed
    // nodes are not searched for, and an id above maxNodeID or one already taken is refused.
    if (nodeID == 0)
        nodeID = ++lastNodeID;
    if (nodeID == 0 || nodeID > maxNodeID || slots[nodeID - 1] != nullptr)
        return {};

    const int channels =
        juce::jmax(processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    if (dynamic_cast<QXVProcessorNodeBase*>(processor.get()) == nullptr &&
        channels > ProcessOp::maxBufferChannels)
    {
        jassertfalse; // only processing nodes may have more channels than a buffer can refer to without
                      // allocating
        return {};
    }

    // Keeps automatic ids above explicit ones: after a node is added as 40, the next automatic id
    // is 41.
    if (lastNodeID < nodeID)
        lastNodeID = nodeID;

    // The node takes the graph's play head and mode here because setNonRealtime() visits the nodes
    // only when the mode changes.
    processor->setPlayHead(getPlayHead());
    processor->setNonRealtime(isNonRealtime());
    Node::Ptr node(new Node(nodeID, std::move(processor)));
    {
        // Held only for the insertion, so a block in progress does not see the list move. The
        // insertion keeps nodes sorted by id, the order in which buildNodeOrder() takes them.
        const juce::ScopedLock sl(getCallbackLock());
        const auto position =
            std::lower_bound(nodes.begin(), nodes.end(), nodeID,
                             [](const Node::Ptr& n, juce::uint32 id) { return n->nodeID < id; });
        nodes.insert(position, node);
        slots[nodeID - 1] = node.get();
    }
    // Gives an I/O processor its channel counts at once; without them canConnect() would refuse
    // audio links to it.
    node->setParentGraph(this);
    topologyChanged();
    return node;
}

void AudioProcessorGraph::clear()
{
    // The nodes die after both locks are left: a node's teardown takes other
    // locks (the message bus's, when it stops listening), and a bus delivery
    // may ask the graph about its connections, so holding the graph's locks
    // here would order them both ways.
    std::vector<Node::Ptr> removed;
    {
        const juce::ScopedLock edit(editLock);
        if (nodes.empty())
            return;

        const juce::ScopedLock sl(getCallbackLock());
        connections.clear();
        connections.shrink_to_fit();
        for (const auto& node : nodes)
            slots[node->nodeID - 1] = nullptr;
        // Moves the nodes out before topologyChanged(), so a rebuild started there sees an empty
        // graph.
        removed.swap(nodes);
        topologyChanged();
    }
    // Last added first, as before.
    while (!removed.empty())
        removed.pop_back();
}

// Constant-time lookup through slots. It takes no lock, and zero or an id out of range gives null.
AudioProcessorGraph::Node* AudioProcessorGraph::getNodeForId(juce::uint32 nodeID) const noexcept
{
    if (nodeID == 0 || nodeID > maxNodeID)
        return nullptr;
    return slots[nodeID - 1];
}

//==============================================================================
bool AudioProcessorGraph::canConnect(const Connection& c) const
{
    const juce::ScopedLock edit(editLock);
    auto* source = getNodeForId(c.source.nodeID);
    auto* destination = getNodeForId(c.destination.nodeID);
    if (source == nullptr || destination == nullptr)
        return false;
    // MIDI joins only to MIDI and audio only to audio. A node cannot feed itself directly; longer
    // loops are not looked for here.
    if (c.source.isMIDI() != c.destination.isMIDI())
        return false;
    if (source == destination)
        return false;
    if (c.source.channelIndex < 0 || c.destination.channelIndex < 0)
        return false;

    if (c.source.isMIDI())
    {
        if (!source->getProcessor()->producesMidi() || !destination->getProcessor()->acceptsMidi())
            return false;
    }
    else
    {
        // Channels count from zero, so a stereo source offers 0 and 1, and 2 is refused.
        if (c.source.channelIndex >= source->getProcessor()->getTotalNumOutputChannels())
            return false;
        if (c.destination.channelIndex >= destination->getProcessor()->getTotalNumInputChannels())
            return false;
    }

    // The same link may exist only once. The source's outputs are enough to tell, as
    // addConnection() records a link at both ends.
    for (const auto& link : source->outputs)
        if (link.otherNode == destination && link.thisChannel == c.source.channelIndex &&
            link.otherChannel == c.destination.channelIndex)
            return false;
    return true;
}

// A link is held three times: in the source's outputs, the destination's inputs and the graph's
// list. All three must change together, because the node order is built from the node links while
// isConnected() reads the list.
bool AudioProcessorGraph::addConnection(const Connection& c)
{
    const juce::ScopedLock edit(editLock);
    if (!canConnect(c))
        return false;
    auto* source = getNodeForId(c.source.nodeID);
    auto* destination = getNodeForId(c.destination.nodeID);
    // Each record names the far node, the far channel and then its own channel. For 3:1 to 5:0,
    // node 3 stores {5, 0, 1} and node 5 stores {3, 1, 0}.
    source->outputs.push_back({destination, c.destination.channelIndex, c.source.channelIndex});
    destination->inputs.push_back({source, c.source.channelIndex, c.destination.channelIndex});
    connections.push_back(c);
    topologyChanged();
    return true;
}

// Returns false without a rebuild when either node or the link itself is absent, so removing a
// link twice does no harm.
bool AudioProcessorGraph::removeConnection(const Connection& c)
{
    const juce::ScopedLock edit(editLock);
    auto* source = getNodeForId(c.source.nodeID);
    auto* destination = getNodeForId(c.destination.nodeID);
    if (source == nullptr || destination == nullptr)
        return false;

    const auto isOutputLink = [&](const Node::ChannelLink& link)
    {
        return link.otherNode == destination && link.thisChannel == c.source.channelIndex &&
               link.otherChannel == c.destination.channelIndex;
    };
    if (std::none_of(source->outputs.begin(), source->outputs.end(), isOutputLink))
        return false;

    // The same link seen from the destination, so own and far channel trade places compared with
    // the test above.
    const auto isInputLink = [&](const Node::ChannelLink& link)
    {
        return link.otherNode == source && link.thisChannel == c.destination.channelIndex &&
               link.otherChannel == c.source.channelIndex;
    };
    source->outputs.erase(std::remove_if(source->outputs.begin(), source->outputs.end(), isOutputLink),
                          source->outputs.end());
    destination->inputs.erase(
        std::remove_if(destination->inputs.begin(), destination->inputs.end(), isInputLink),
        destination->inputs.end());
    if (auto found = std::find(connections.begin(), connections.end(), c); found != connections.end())
        connections.erase(found);
    source->outputs.shrink_to_fit();
    destination->inputs.shrink_to_fit();
    topologyChanged();
    return true;
}

bool AudioProcessorGraph::isConnected(const Connection& c) const
{
    const juce::ScopedLock edit(editLock);
    return std::find(connections.begin(), connections.end(), c) != connections.end();
}

// Returns a sorted copy without duplicates, so the result does not depend on the order in which
// links were made, and later edits leave it untouched.
std::vector<AudioProcessorGraph::Connection> AudioProcessorGraph::getConnections() const
{
    const juce::ScopedLock edit(editLock);
    auto result = connections;
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

//==============================================================================
void AudioProcessorGraph::topologyChanged()
{
    // An unprepared graph needs no rebuild for an edit, since the rebuild that prepares it reads
    // the nodes and links as they are then.
    if (updateHoldCount.load() == 0 && prepared.load())
        rebuildSoonOrNow();
}

void AudioProcessorGraph::rebuildSoonOrNow()
{
    // The rebuild runs inside the caller's edit here, so on the message thread a prepared graph
    // has its new sequence before the edit returns. To avoid one rebuild per link, put
    // holdRebuilds() and releaseRebuilds() around a batch.
    if (isOnMessageThread())
        handleAsyncUpdate();
    else
    {
        rebuildPending = true; // the service duty runs it on the message thread
        serviceDuty.wake();
    }
}

// Holds nest: each needs its own releaseRebuilds(), and edits made meanwhile are served by the
// single rebuild at the last release.
void AudioProcessorGraph::holdRebuilds()
{
    const juce::ScopedLock edit(editLock);
    ++updateHoldCount;
}

void AudioProcessorGraph::releaseRebuilds()
{
    const juce::ScopedLock edit(editLock);
    if (updateHoldCount.load() <= 0)
    {
        jassertfalse; // a release without its hold
        logWarning("Graph rebuild hold released without a matching hold; ignored");
        return;
    }
    // Tests the settings and not the prepared flag: if prepareToPlay() ran during the hold, its
    // rebuild was turned away and prepared is still false, so this release must build the first
    // sequence. With two holds, the count goes from 2 to 1 and nothing runs yet.
    if (--updateHoldCount == 0 && prepareSettings.isUsable())
        rebuildSoonOrNow();
}

// Rebuilds even when no link changed, as after a bypass switch. During a hold it does nothing,
// because the last release rebuilds anyway.
void AudioProcessorGraph::triggerRebuild()
{
    const juce::ScopedLock edit(editLock);
    if (updateHoldCount.load() == 0 && prepareSettings.isUsable())
        rebuildSoonOrNow();
}

// Orders nodes so that sources come before what they feed. Each node goes in front of the first
// placed node that has it as an ancestor, else at the end. With links 3 to 1 and 1 to 2, the order
// grows as [1], [1, 2], [3, 1, 2].
std::vector<AudioProcessorGraph::Node*> AudioProcessorGraph::buildNodeOrder() const
{
    std::vector<Node*> order;
    order.reserve(nodes.size());
    std::unordered_map<const Node*, std::unordered_set<const Node*>> ancestors;
    ancestors.reserve(nodes.size());

    for (const auto& node : nodes)
    {
        auto position =
            std::find_if(order.begin(), order.end(),
                         [&](const Node* placed) { return ancestors.at(placed).count(node.get()) != 0; });
        order.insert(position, node.get());
        std::unordered_set<const Node*> collected;
        collectAncestors(node.get(), collected, ancestors);
        ancestors.emplace(node.get(), std::move(collected));
    }
    return order;
}

// Finds the pass-only nodes that cannot be heard. Such a node must both lead to a graph output and
// be fed by a real source: an effect fed by the synth but leading nowhere fails the first test,
// and one wired to the output with no input fails the second.
std::unordered_set<const AudioProcessorGraph::Node*> AudioProcessorGraph::findNodesOffTheSignalPath() const
{
    const auto passesOnly = [](const Node* node)
    {
        const auto* base = node->getNodeBase();
        return base != nullptr && base->rendersOnlyInSignalPath();
    };
    // Everything a set of nodes reaches, backwards (through inputs) or forwards (through outputs).
    const auto spread = [](std::unordered_set<const Node*>& reached, bool forwards)
    {
        // A worklist in place of recursion. A node is queued only when it is new to the set, so
        // loops end.
        std::vector<const Node*> pending(reached.begin(), reached.end());
        while (!pending.empty())
        {
            const auto* node = pending.back();
            pending.pop_back();
            for (const auto& link : forwards ? node->getOutputs() : node->getInputs())
                if (reached.insert(link.otherNode).second)
                    pending.push_back(link.otherNode);
        }
    };
    // Backwards from the graph's ends; forwards from every node that is a
    // source of its own (the synth, the graph's inputs, the modulators).
    std::unordered_set<const Node*> reachesEnd, fromSource;
    for (const auto& node : nodes)
    {
        const auto* io = dynamic_cast<const AudioGraphIOProcessor*>(node->getProcessor());
        // Audio and MIDI outputs both count as ends, so a node that leads only to the MIDI output
        // stays on the path.
        if (io != nullptr && (io->getKind() == AudioGraphIOProcessor::audioOutput ||
                              io->getKind() == AudioGraphIOProcessor::midiOutput))
            reachesEnd.insert(node.get());
        if (!passesOnly(node.get()))
            fromSource.insert(node.get());
    }
    spread(reachesEnd, false);
    spread(fromSource, true);
    std::unordered_set<const Node*> offPath;
    for (const auto& node : nodes)
        if (passesOnly(node.get()) &&
            (reachesEnd.count(node.get()) == 0 || fromSource.count(node.get()) == 0))
            offPath.insert(node.get());
    return offPath;
}

// Builds and installs a new render sequence on the calling thread. It returns with no change
// during a hold, during destruction or without usable settings; the last release or the next
// prepareToPlay() then makes up for it.
void AudioProcessorGraph::handleAsyncUpdate()
{
    const juce::ScopedLock edit(editLock);
    if (updateHoldCount.load() != 0 || destroying)
        return;
    const auto settings = prepareSettings;
    if (!settings.isUsable())
        return;
    // Cleared before the nodes are read, not after: a request that arrives while this runs sets
    // the flag again and gets a rebuild of its own.
    rebuildPending = false; // this rebuild serves every request made so far

    // Nodes are prepared before the new sequence can reach the audio thread. Bypassed ones are
    // skipped, so switching bypass off needs a rebuild to prepare them.
    for (const auto& node : nodes)
        if (!node->isPrepared() && !node->isBypassed())
            node->prepare(settings.sampleRate, settings.blockSize, this);

    auto sequence = std::make_unique<GraphRenderSequence>();
    int latency = 0;
    {
        // A bypassed processing node has no place in the sequence: it costs
        // nothing, and whoever reads its outputs reads silence. A change of
        // bypass rebuilds (setNodeBypassed).
        auto order = buildNodeOrder();
        // A bypassed processing node stays in the order while its bypassTailPending is set, and a
        // later rebuild drops it once the flag is clear. A bypassed processor that is not a
        // processing node is not removed here.
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [](const Node* node)
                                   {
                                       const auto* base = node->getNodeBase();
                                       return base != nullptr && node->isBypassed() &&
                                              !base->bypassTailPending.load(std::memory_order_acquire);
                                   }),
                    order.end());
        // Neither has a node that only passes audio on and lies on no path
        // from a source to a graph end (an effect the wiring routes around):
        // it makes no sound. It is reset for the day it is wired in again.
        const auto offPath = findNodesOffTheSignalPath();
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&offPath](const Node* node) { return offPath.count(node) != 0; }),
                    order.end());
        // Only processing nodes can be in offPath, so getNodeBase() is not null here.
        for (const auto* node : offPath)
            node->getNodeBase()->resetPending = true;
        GraphRenderSequenceBuilder builder(order, *sequence);
        latency = builder.getTotalLatency();
    }
    setLatencySamples(latency);
    renderLatency.store(latency, std::memory_order_release);
    // Buffers are allocated here, before the callback lock is taken, for the full block size and
    // at least one channel.
    sequence->prepareBuffers(settings.blockSize,
                             juce::jmax(getTotalNumInputChannels(), getTotalNumOutputChannels(), 1));

    std::unique_ptr<GraphRenderSequence> old;
    {
        // The lock covers only the pointer swap, so a realtime block that fails to get it loses as
        // little as possible. The old sequence is destroyed at the end, outside this lock.
        const juce::ScopedLock sl(getCallbackLock());
        old = std::move(renderSequence);
        renderSequence = std::move(sequence);
        prepared = true;
    }

    // Comes after the swap because until then the audio thread could still be running the old
    // sequence with these nodes in it.
    for (const auto& node : nodes)
        if (node->isPrepared() && node->isBypassed())
            node->unprepare();

    sequenceRebuilt = true;
    renderingSequenceRebuilt();
    rebuildRequested = false;
    old.reset();
}

//==============================================================================
bool AudioProcessorGraph::runServiceDuties()
{
    // Reports whether any work was done. The plain load before each exchange spares an atomic
    // write on the usual pass with nothing to do.
    bool worked = false;
    if (rebuildPending.load() && rebuildPending.exchange(false))
    {
        handleAsyncUpdate();
        worked = true;
    }
    if (nonRealtimeWaitTimedOut.load() && nonRealtimeWaitTimedOut.exchange(false))
    {
        logWarning("Offline block rendered silence: the graph did not become prepared within " +
                   juce::String(nonRealtimeWaitMs) + " ms");
        worked = true;
    }
    // The call stands on the left on purpose: with worked first, a pass that rebuilt would skip
    // serviceMessageThread().
    return serviceMessageThread() || worked;
}

void AudioProcessorGraph::logWarning(const juce::String& text)
{
    writeLogLineDirect(text, QXVLogLevel::WARN);
}

//==============================================================================
void AudioProcessorGraph::prepareToPlay(double sampleRate, int blockSize)
{
    const juce::ScopedLock edit(editLock);
    std::unique_ptr<GraphRenderSequence> old;
    {
        const juce::ScopedLock sl(getCallbackLock());
        setRateAndBufferSizeDetails(sampleRate, blockSize);
        PrepareSettings next;
        next.precision = getProcessingPrecision();
        next.sampleRate = sampleRate;
        next.blockSize = blockSize;
        next.valid = true;
        const bool changed = !prepareSettings.valid || next.precision != prepareSettings.precision ||
                             !(next.sampleRate == prepareSettings.sampleRate) ||
                             next.blockSize != prepareSettings.blockSize;
        // Only a real change unprepares the nodes. A repeated call with 48000 Hz and 512 samples
        // leaves them prepared and just rebuilds the sequence; going to 256 samples prepares the
        // nodes in use afresh.
        if (changed)
        {
            prepareSettings.valid = false;
            prepared = false;
            for (const auto& node : nodes)
                node->unprepare();
        }
        prepareSettings = next;
        old = std::move(renderSequence);
        prepared = false;
    }
    old.reset();
    // Runs after the callback lock is left, so preparing nodes does not keep it from the audio
    // thread. During a hold it returns early and the graph stays unprepared until the release.
    handleAsyncUpdate();
}

void AudioProcessorGraph::releaseResources()
{
    const juce::ScopedLock edit(editLock);
    cancelPendingUpdate();
    rebuildPending = false;
    std::unique_ptr<GraphRenderSequence> old;
    {
        const juce::ScopedLock sl(getCallbackLock());
        // With the settings invalid, the next prepareToPlay() counts as a change even if the rate
        // and block size are the same.
        prepareSettings.valid = false;
        prepared = false;
        for (const auto& node : nodes)
            node->unprepare();
        old = std::move(renderSequence);
    }
    old.reset();
}

// Replaces the clock and the pause of the offline wait in processBlock(), so a test can reach the
// deadline without real time passing. No lock guards the exchange, so make it while no block is
// being processed.
void AudioProcessorGraph::setOfflineWaitClockForTesting(std::function<double()> nowMs,
                                                        std::function<void()> pause)
{
    offlineWaitNowMs = std::move(nowMs);
    offlineWaitPause = std::move(pause);
}

// The buffer arrives holding the host's input, which would pass through as output if it were not
// cleared.
void AudioProcessorGraph::silence(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    buffer.clear();
    midi.clear();
}

// Takes no lock itself; the caller holds the callback lock, so no block runs while the nodes
// reset.
void AudioProcessorGraph::resetNodes()
{
    for (const auto& node : nodes)
        node->getProcessor()->reset();
}

void AudioProcessorGraph::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const bool nonRealtime = isNonRealtime();
    if (!prepared.load() && mayRebuildInsideBlock(nonRealtime))
        handleAsyncUpdate();

    if (nonRealtime)
    {
        if (!prepared.load())
        {
            // The wait holds no lock, so the rebuild on the other thread can take the callback
            // lock for its swap.
            const double deadline = offlineWaitNowMs() + nonRealtimeWaitMs;
            while (!prepared.load() && offlineWaitNowMs() < deadline)
                offlineWaitPause();
        }
        if (!prepared.load())
        {
            // Only raises a flag; runServiceDuties() writes the warning later on the message
            // thread.
            nonRealtimeWaitTimedOut = true;
            silence(buffer, midi);
            return;
        }
        // Offline, waiting for the lock is fine, since a late block costs nothing while a silent
        // one would end up in the rendered result.
        const juce::ScopedLock sl(getCallbackLock());
        if (resetPending.exchange(false))
            resetNodes();
        applyPendingBlockFlags();
        if (renderSequence != nullptr)
            performSequence(buffer, midi, false);
        return;
    }

    // The audio thread never waits for the message thread: a block that finds
    // the graph being changed is silent.
    const juce::ScopedTryLock sl(getCallbackLock());
    if (!sl.isLocked() || !prepared.load() || renderSequence == nullptr)
    {
        // The tempo given for this block is dropped with it, so the next block does not start from
        // an outdated one.
        blockTempoGiven = false;
        silence(buffer, midi);
        return;
    }
    // The cheap relaxed load comes first, so an ordinary block avoids the exchange.
    if (resetPending.load(std::memory_order_relaxed) && resetPending.exchange(false))
        resetNodes();
    applyPendingBlockFlags();
    performSequence(buffer, midi, true);
}

// Tries to pass an idle block without rendering it. False means the block must still go through
// processBlock(), as when the graph is offline, unprepared, being changed or waiting for a reset.
bool AudioProcessorGraph::restIdleBlock(int numSamples) noexcept
{
    if (!restEnabled.load(std::memory_order_relaxed) || isNonRealtime() || !prepared.load() ||
        resetPending.load(std::memory_order_relaxed))
        return false;
    const juce::ScopedTryLock sl(getCallbackLock());
    if (!sl.isLocked() || renderSequence == nullptr)
        return false;
    // Pending transport and tempo-scale flags wake the sequence (its marks then differ).
    applyPendingBlockFlags();
    const auto* tempo = blockTempoGiven ? &blockTempo : nullptr;
    // On refusal blockTempoGiven stays set, so the processBlock() call for the same block still
    // gets its tempo.
    if (!renderSequence->restIdleBlock(numSamples, getPlayHead(), tempo))
        return false;
    blockTempoGiven = false;
    // Only the block in progress (under the callback lock) counts.
    restedBlocks.store(restedBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    restedIdleBlocks.store(restedIdleBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

// The caller holds the callback lock and has checked that renderSequence is not null. A true
// result from perform() means the sequence rested, which is counted.
void AudioProcessorGraph::performSequence(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                          bool realtime) noexcept
{
    const auto* tempo = blockTempoGiven ? &blockTempo : nullptr;
    blockTempoGiven = false;
    if (renderSequence->perform(buffer, midi, getPlayHead(), realtime,
                                restEnabled.load(std::memory_order_relaxed), tempo))
        restedBlocks.fetch_add(1, std::memory_order_relaxed);
}

void AudioProcessorGraph::reset()
{
    // On the audio thread the reset is only noted, and the next block carries it out before it
    // renders. Elsewhere it runs at once and takes any noted reset with it.
    if (QXVRealtimeScope::isActive())
    {
        resetPending = true;
        return;
    }
    const juce::ScopedLock sl(getCallbackLock());
    resetPending = false;
    resetNodes();
}

// The parameter hides the method of the same name, which is why the current mode is read through
// the qualified call.
void AudioProcessorGraph::setNonRealtime(bool isNonRealtime) noexcept
{
    // Hosts repeat the mode with every block; only a change visits the nodes
    // (which take the graph's mode when they are added).
    if (isNonRealtime == juce::AudioProcessor::isNonRealtime())
        return;
    // Keeps blocks out while the nodes switch, so no block runs with some nodes in the old mode
    // and some in the new.
    const juce::ScopedLock sl(getCallbackLock());
    juce::AudioProcessor::setNonRealtime(isNonRealtime);
    for (const auto& node : nodes)
        node->getProcessor()->setNonRealtime(isNonRealtime);
}

//==============================================================================
AudioProcessorGraph::AudioGraphIOProcessor::AudioGraphIOProcessor(IODeviceKind kind) : deviceKind(kind) {}

AudioProcessorGraph::AudioGraphIOProcessor::~AudioGraphIOProcessor() = default;

const juce::String AudioProcessorGraph::AudioGraphIOProcessor::getName() const
{
    switch (deviceKind)
    {
    case audioInput:
        return "Audio Input";
    case audioOutput:
        return "Audio Output";
    case midiInput:
        return "MIDI Input";
    case midiOutput:
        return "MIDI Output";
    }
    return {};
}

void AudioProcessorGraph::AudioGraphIOProcessor::fillInPluginDescription(juce::PluginDescription& d) const
{
    d.name = getName();
    d.descriptiveName = d.name;
    d.category = "I/O devices";
    d.pluginFormatName = "Internal";
    d.manufacturerName = "JUCE";
    d.version = "1.0";
    d.isInstrument = false;
    // The id is the hash of the name, so it stays the same from run to run, and changing a name in
    // getName() changes the id too.
    d.uniqueId = d.deprecatedUid = d.name.hashCode();
    d.numInputChannels = getTotalNumInputChannels();
    if (deviceKind == audioOutput && parentGraph != nullptr)
        d.numInputChannels = parentGraph->getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
    if (deviceKind == audioInput && parentGraph != nullptr)
        d.numOutputChannels = parentGraph->getTotalNumOutputChannels();
}

void AudioProcessorGraph::AudioGraphIOProcessor::setParentGraph(AudioProcessorGraph* graph)
{
    // Null only detaches the processor and leaves its channel counts as they were.
    parentGraph = graph;
    if (graph == nullptr)
        return;
    // The directions cross over: the graph's output is a node with inputs, and its input is a node
    // with outputs. A stereo graph gives the audio output node 2 in and 0 out, the audio input
    // node 0 in and 2 out, and the MIDI nodes none.
    setPlayConfigDetails(deviceKind == audioOutput ? graph->getTotalNumOutputChannels() : 0,
                         deviceKind == audioInput ? graph->getTotalNumInputChannels() : 0, getSampleRate(),
                         getBlockSize());
    updateHostDisplay();
}

// Moves one block between the graph's edge and the node's buffers through the parent's current
// render sequence. Without a parent or a sequence it leaves the buffers alone.
void AudioProcessorGraph::AudioGraphIOProcessor::processBlock(juce::AudioBuffer<float>& buffer,
                                                              juce::MidiBuffer& midi)
{
    auto* sequence = parentGraph != nullptr ? parentGraph->getRenderSequence() : nullptr;
    if (sequence == nullptr)
        return;
    const int n = buffer.getNumSamples();

    switch (deviceKind)
    {
    case audioInput:
    {
        const auto* input = sequence->graphAudioInput;
        if (input == nullptr)
            return;
        // Only channels present on both sides are copied; further channels of the node's buffer
        // keep their content.
        for (int i = juce::jmin(buffer.getNumChannels(), input->getNumChannels()); --i >= 0;)
        {
            // An input already marked as cleared is known to be silent, so clearing the target
            // saves the copy.
            if (input->hasBeenCleared())
                buffer.clear(i, 0, n);
            else
                buffer.copyFrom(i, 0, *input, i, 0, n);
        }
        break;
    }
    case audioOutput:
    {
        auto& output = sequence->graphAudioOutput;
        // Adds to the output instead of overwriting it, so several output nodes in one graph are
        // mixed.
        for (int i = juce::jmin(buffer.getNumChannels(), output.getNumChannels()); --i >= 0;)
            output.addFrom(i, 0, buffer, i, 0, n);
        break;
    }
    case midiInput:
        // Copies the events at samples 0 to n - 1 without shifting them, and adds them to those
        // already in the node's buffer.
        if (const auto* input = sequence->graphMidiInput)
            midi.addEvents(*input, 0, n, 0);
        break;
    case midiOutput:
        sequence->graphMidiOutput.addEvents(midi, 0, n, 0);
        break;
    }
}
} // namespace BrenvikAudio
