/*
 * Renders the graph by running a precomputed list of operations over shared audio and MIDI work
 * buffers. The add functions fill the list first; prepareBuffers then sizes the buffers and binds
 * the process operations to their channels, and only after that may blocks be rendered. perform
 * either skips an idle block at rest or hands it to performBlock in pieces no longer than the
 * prepared size, which run the operations in order with one shared context. Silence flags, one per
 * audio work buffer, travel with that context so that later operations can skip work. After
 * rendering, gatherRest decides whether the next block may be skipped.
 */
#include "QXVGraphRenderSequence.h"
#include "graph/QXVGraphServiceSignal.h"

#include "graph/QXVProcessorNodeBase.h"
#include "graph/QXVRestWake.h"
#include "managers/modulation/QXVParameter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace BrenvikAudio
{
namespace
{
// A function object over the context, with the summary it was made from.
template <typename Function> class LambdaOp final : public RenderingOp
{
public:
    // Function is the parameter of the class here, so f binds to an rvalue only and is moved into
    // the operation. createOp passes the decayed type, which makes the operation own its function
    // object.
    LambdaOp(RenderOpInfo summary, Function&& f) : info(summary), function(std::move(f)) {}
    void perform(const RenderContext& context) override { function(context); }
    RenderOpInfo describe() const override { return info; }

private:
    RenderOpInfo info;
    Function function;
};

// Takes the node lock: realtime blocks only try it, offline ones wait.
class NodeLockGuard
{
public:
    // The guard may come out unlocked in realtime use, so the caller has to ask isLocked() before
    // it touches the processor.
    NodeLockGuard(juce::CriticalSection& lockToTake, bool realtime) : lock(lockToTake)
    {
        if (realtime)
            locked = lock.tryEnter();
        else
        {
            lock.enter();
            locked = true;
        }
    }
    ~NodeLockGuard()
    {
        // A failed try took nothing, so there is nothing to give back; exit() on a lock this
        // thread does not hold would break its count.
        if (locked)
            lock.exit();
    }
    bool isLocked() const noexcept { return locked; }

private:
    juce::CriticalSection& lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE(NodeLockGuard)
};
} // namespace

//==============================================================================
DelayChannelOp::DelayChannelOp(int channelToDelay, int delaySamples)
    : delayLine(static_cast<size_t>(delaySamples + 1), 0.0f), channel(channelToDelay),
      bufferSize(delaySamples + 1), writeIndex(delaySamples), zeroSamplesWritten(delaySamples + 1)
{
}

// Delays one channel in place through a ring one slot longer than the delay. With a delay of 3 the
// ring has 4 slots and writing starts at slot 3, so three zeros come out before the first sample
// does.
void DelayChannelOp::perform(const RenderContext& context)
{
    auto* data = context.audioBuffers[channel];
    if (context.silent != nullptr)
    {
        // Silence into a line of zeros is silence out, and the line stays all
        // zeros wherever it stands: the buffer keeps its flag, so that the
        // nodes it feeds may rest.
        if (context.silent[channel] != 0 && zeroSamplesWritten >= bufferSize)
            return;
        // The delayed signal may hold what came before, whatever comes in now.
        context.silent[channel] = 0;
    }
    for (int i = 0; i < context.numSamples; ++i)
    {
        // Writing comes before reading, which makes a delay of 0 work: the ring then has a single
        // slot and the sample comes straight back out.
        delayLine[static_cast<size_t>(writeIndex)] = data[i];
        // Counts the unbroken run of zeros written last, capped at the ring's length. Once it
        // reaches that length the whole ring is zero: a delay of 3 needs 4 zeros in a row, and one
        // other sample starts the count again.
        zeroSamplesWritten = data[i] == 0.0f ? juce::jmin(zeroSamplesWritten + 1, bufferSize) : 0;
        data[i] = delayLine[static_cast<size_t>(readIndex)];
        if (++readIndex >= bufferSize)
            readIndex = 0;
        if (++writeIndex >= bufferSize)
            writeIndex = 0;
    }
}

RenderOpInfo DelayChannelOp::describe() const
{
    RenderOpInfo info;
    info.kind = RenderOpInfo::Kind::delayChannel;
    info.destination = channel;
    // Undoes the extra slot the constructor added, so the summary gives the delay that was asked
    // for.
    info.delaySamples = bufferSize - 1;
    return info;
}

//==============================================================================
DelayMidiOp::DelayMidiOp(int index, int delay) : midiBufferIndex(index), delaySamples(delay)
{
    // Both buffers are reserved because they trade places in each block; reserving only one would
    // leave the audio thread to grow the other.
    pendingEvents.ensureSize(GraphRenderSequence::midiReserveBytes);
    spareEvents.ensureSize(GraphRenderSequence::midiReserveBytes);
}

// Delays events by queueing them at their shifted position and sending out what falls within this
// block. With 512 samples and a delay of 100, an event at 450 is queued at 550, carried over as
// 38, and sent at 38 of the next block.
void DelayMidiOp::perform(const RenderContext& context)
{
    auto& buffer = context.midiBuffers[midiBufferIndex];
    const int n = context.numSamples;

    // Events positioned outside the block are dropped here and never enter the queue.
    for (const auto meta : buffer)
        if (meta.samplePosition >= 0 && meta.samplePosition < n)
            pendingEvents.addEvent(meta.data, meta.numBytes, meta.samplePosition + delaySamples);
    buffer.clear();

    // What stays queued is collected in a second buffer, since the pending one cannot be rewritten
    // while it is being iterated.
    spareEvents.clear();
    for (const auto meta : pendingEvents)
    {
        if (meta.samplePosition < n)
            buffer.addEvent(meta.data, meta.numBytes, meta.samplePosition);
        else
            spareEvents.addEvent(meta.data, meta.numBytes, meta.samplePosition - n);
    }
    // Swapping hands over the storage without copying events and keeps both reserved blocks in
    // use.
    pendingEvents.swapWith(spareEvents);
}

RenderOpInfo DelayMidiOp::describe() const
{
    RenderOpInfo info;
    info.kind = RenderOpInfo::Kind::delayMidi;
    info.destination = midiBufferIndex;
    info.delaySamples = delaySamples;
    return info;
}

//==============================================================================
ProcessOp::ProcessOp(AudioProcessorGraph::Node::Ptr nodeToProcess, std::vector<int> channels,
                     int totalChannels, int midiIndex)
    : node(std::move(nodeToProcess)), processor(*node->getProcessor()), nodeBase(node->getNodeBase()),
      audioChannelsToUse(std::move(channels)), totalChans(juce::jmax(1, totalChannels)),
      midiBufferIndex(midiIndex), numOutputs(processor.getTotalNumOutputChannels()),
      producesMidi(processor.producesMidi()), acceptsMidiInput(processor.acceptsMidi()),
      graphEnd(dynamic_cast<AudioProcessorGraph::AudioGraphIOProcessor*>(&processor) != nullptr),
      audioInputEnd(graphEnd &&
                    static_cast<AudioProcessorGraph::AudioGraphIOProcessor&>(processor).getKind() ==
                        AudioProcessorGraph::AudioGraphIOProcessor::audioInput),
      bypassParameter(processor.getBypassParameter())
{
    // Channels the list does not cover get index 0, the silent buffer, so that a pointer exists
    // for every channel up to totalChans.
    audioChannelsToUse.resize(static_cast<size_t>(totalChans), 0);
    channelPointers.assign(static_cast<size_t>(totalChans), nullptr);
    // The JUCE buffer view stops at maxBufferChannels. Channels beyond it reach a processing node
    // only through the channel table set in processNode.
    numBufferChannels = juce::jmin(totalChans, maxBufferChannels);
}

// Resolves buffer indices to pointers once, so that rendering need not look them up. The pointers
// refer to the sequence's work buffer, so this has to run again whenever that storage is
// reallocated, and before the first perform.
void ProcessOp::bindChannels(float* const* audioBuffers, int numSamples)
{
    for (int i = 0; i < totalChans; ++i)
        channelPointers[static_cast<size_t>(i)] = audioBuffers[audioChannelsToUse[static_cast<size_t>(i)]];
    fullBuffer.setDataToReferTo(channelPointers.data(), numBufferChannels, numSamples);
    partBuffer.setDataToReferTo(channelPointers.data(), numBufferChannels, numSamples);
    processBuffer = &fullBuffer;
    silentBuffer = audioBuffers[0];

    const int numInputs = processor.getTotalNumInputChannels();
    // Lists the buffers whose flags skipsSilentBlock must check. Buffer 0 is left out because it
    // is silent anyway, and a buffer feeding several inputs is listed once.
    inputBuffers.clear();
    for (int i = 0; i < juce::jmin(numInputs, totalChans); ++i)
    {
        const int b = audioChannelsToUse[static_cast<size_t>(i)];
        if (b != 0 && std::find(inputBuffers.begin(), inputBuffers.end(), b) == inputBuffers.end())
            inputBuffers.push_back(b);
    }
    // Outputs above the input count have a channel of their own. With 2 inputs and 4 outputs,
    // channels 2 and 3 are listed here, while 0 and 1 are processed in place over the inputs.
    ownOutputBuffers.clear();
    for (int i = numInputs; i < juce::jmin(numOutputs, totalChans); ++i)
        ownOutputBuffers.push_back(audioChannelsToUse[static_cast<size_t>(i)]);
    channelsBound = true;
}

// Clears the output channels over the block. MIDI is cleared only for a processor that produces
// it, since otherwise the buffer's content is not this node's output.
void ProcessOp::silenceOutputs(juce::MidiBuffer& midi, int numSamples) noexcept
{
    for (int i = 0; i < juce::jmin(numOutputs, totalChans); ++i)
        juce::FloatVectorOperations::clear(channelPointers[static_cast<size_t>(i)], numSamples);
    if (producesMidi)
        midi.clear();
}

// Decides in a fixed order: suspended, bypassed, skippable, then processed. The result is left in
// three places that later steps read: the channel samples, their silence flags and the node's rest
// state.
void ProcessOp::perform(const RenderContext& context)
{
    // The play head is passed on only when it changes. playHeadSet forces the first call even if
    // the pointer happens to equal the initial lastPlayHead.
    if (!playHeadSet || context.playHead != lastPlayHead)
    {
        processor.setPlayHead(context.playHead);
        lastPlayHead = context.playHead;
        playHeadSet = true;
    }
    const int n = context.numSamples;
    jassert(channelsBound);
    if (processBuffer->getNumSamples() != n)
    {
        // Host blocks longer than the prepared one alternate between the two
        // lengths: each keeps its own buffer instead of pointing one anew.
        if (fullBuffer.getNumSamples() == n)
            processBuffer = &fullBuffer;
        else
        {
            // With 512 prepared and host blocks of 700 the lengths alternate between 512 and 188.
            // The part view is set to 188 once and then reused.
            if (partBuffer.getNumSamples() != n)
                partBuffer.setDataToReferTo(channelPointers.data(), numBufferChannels, n);
            processBuffer = &partBuffer;
        }
    }

    // Awake is the default, so a path that returns without choosing a rest state keeps the node
    // counted as busy.
    rest = Rest::awake;
    if (processor.isSuspended())
    {
        // The silence flags are not touched here. A flag left at 0 over cleared samples claims
        // nothing and only costs later operations some work.
        for (int i = 0; i < numBufferChannels; ++i)
            juce::FloatVectorOperations::clear(channelPointers[static_cast<size_t>(i)], n);
        return;
    }

    auto& midi = context.midiBuffers[midiBufferIndex];
    const bool bypassed = nodeBase != nullptr ? node->isBypassed(bypassParameter) : node->isBypassed();

    if (nodeBase != nullptr)
    {
        if (bypassed)
        {
            // Bypassed after the sequence was built: silent, and released, until
            // the rebuild that leaves it out.
            silenceOutputs(midi, n);
            markOutputs(context, true);
            // The audio thread only asks for the release; it does not carry it out. The request is
            // repeated in later blocks for as long as the node is still prepared.
            if (nodeBase->prepared.load(std::memory_order_relaxed))
            {
                nodeBase->releaseWanted.store(true, std::memory_order_relaxed);
                QXVGraphServiceSignal::raise();
            }
            // While the tail is pending the node stays awake, whether or not the lock was won. The
            // next block is then rendered too and comes back here if the tail is still owed.
            if (nodeBase->bypassTailPending.load(std::memory_order_acquire))
            {
                // What the node still owes downstream (its note-offs) goes out
                // at the start of its first bypassed block.
                const NodeLockGuard lock(node->getProcessorLock(), context.realtime);
                if (lock.isLocked())
                    processor.processBlockBypassed(*processBuffer, midi);
            }
            else
                rest = Rest::still;
            return;
        }
        if (skipsSilentBlock(context, midi))
        {
            // A skipped node moves on what runs free in it (an effect's LFOs),
            // as it does while the whole sequence rests.
            rest = Rest::still;
            if (nodeBase->movesWhileResting())
            {
                const NodeLockGuard lock(node->getProcessorLock(), context.realtime);
                // If the try fails, the free-running state does not move for this block; the audio
                // thread does not wait for it.
                if (lock.isLocked())
                    nodeBase->advanceAtRest(n);
                rest = Rest::advancing;
            }
            return;
        }
        if (context.realtime)
        {
            // The node's block takes its own lock (which prepare and release
            // hold as well) and renders silence when it cannot.
            processNode(midi, n);
            // wroteSilence() is asked directly after processing, while its answer still concerns
            // this block.
            markOutputs(context, nodeBase->wroteSilence());
            restAfterProcessing();
            return;
        }
    }

    // Reached by processing nodes in offline blocks and by other processors in both modes. A
    // node's block may take the same lock again below, because juce::CriticalSection is recursive.
    const NodeLockGuard lock(node->getProcessorLock(), context.realtime);
    if (!lock.isLocked())
    {
        // Someone else holds the node (a prepare or release): this block it is silent.
        if (!bypassed)
            silenceOutputs(midi, n);
        // Only a processor without a node base can still be bypassed here. Its channels stay as
        // they came in, so they must not be flagged silent.
        markOutputs(context, !bypassed);
        return;
    }

    if (nodeBase != nullptr)
    {
        processNode(midi, n);
        restAfterProcessing();
    }
    else if (bypassed)
        processor.processBlockBypassed(*processBuffer, midi);
    else
    {
        processor.processBlock(*processBuffer, midi);
        // A graph end only carries the block's data, so it counts as still. Another plain
        // processor, bypassed or not, stays awake, because nothing here tells whether it has more
        // to play.
        rest = graphEnd ? Rest::still : Rest::awake;
    }
    // Only a processing node can report silence; the outputs of other processors are flagged as
    // possibly sounding.
    markOutputs(context, nodeBase != nullptr && nodeBase->wroteSilence());
    // Here silence enters the chain of flags: the graph's own input is scanned, and downstream
    // nodes can then skip. It must follow markOutputs, which has just set these flags to 0.
    if (audioInputEnd && context.silent != nullptr)
        for (int i = 0; i < juce::jmin(numOutputs, totalChans); ++i)
        {
            const int b = audioChannelsToUse[static_cast<size_t>(i)];
            if (b != 0 && GraphRenderSequence::isSilentChannel(context.audioBuffers[b], n))
                context.silent[b] = 1;
        }
}

// Call this after the node has processed, so that its answer takes in what the block did, such as
// a tail that has begun or ended.
void ProcessOp::restAfterProcessing() noexcept
{
    if (!nodeBase->restsWhileIdle())
        rest = Rest::awake;
    else
        rest = nodeBase->movesWhileResting() ? Rest::advancing : Rest::still;
}

// Returning true also means the outputs are cleared and flagged, so the caller only has to deal
// with free-running state. On false nothing has been changed.
bool ProcessOp::skipsSilentBlock(const RenderContext& context, const juce::MidiBuffer& midi) noexcept
{
    // Incoming MIDI prevents the skip only when the processor accepts it. Pending block flags do
    // so too, as a skipped block would leave them unhandled.
    if (context.silent == nullptr || (acceptsMidiInput && !midi.isEmpty()) ||
        !nodeBase->prepared.load(std::memory_order_relaxed) || nodeBase->hasPendingBlockFlags() ||
        !nodeBase->isSilentForSilentInput())
        return false;
    // A node without connected inputs passes this loop at once, so for such a node
    // isSilentForSilentInput() decides.
    for (const int b : inputBuffers)
        if (context.silent[b] == 0)
            return false;
    // Outputs that share an input's buffer are silent already.
    for (const int b : ownOutputBuffers)
        if (context.silent[b] == 0)
        {
            // Work buffers are reused, so an output not flagged silent may still hold samples from
            // earlier operations or blocks.
            juce::FloatVectorOperations::clear(context.audioBuffers[b], context.numSamples);
            context.silent[b] = 1;
        }
    return true;
}

// A flag of 1 promises that the buffer is exactly zero over the block; 0 promises nothing. Later
// operations leave out work on the strength of a 1, so set it only when that is certain.
void ProcessOp::markOutputs(const RenderContext& context, bool silent) noexcept
{
    if (context.silent == nullptr)
        return;
    for (int i = 0; i < juce::jmin(numOutputs, totalChans); ++i)
        context.silent[audioChannelsToUse[static_cast<size_t>(i)]] = silent ? 1 : 0;
}

void ProcessOp::processNode(juce::MidiBuffer& midi, int numSamples)
{
    // The table covers totalChans channels, also those beyond the buffer view. It is taken away
    // after the block so that the node holds no pointers into the work buffer between blocks.
    nodeBase->setChannelTable(channelPointers.data(), totalChans);
    processor.processBlock(*processBuffer, midi);
    nodeBase->setChannelTable(nullptr, 0);
#if JUCE_DEBUG
    // Nodes write only their outputs; the silent buffer must stay silent.
    if (silentBuffer != nullptr)
        for (int i = 0; i < numSamples; ++i)
            jassert(silentBuffer[i] == 0.0f);
#else
    juce::ignoreUnused(numSamples);
#endif
}

RenderOpInfo ProcessOp::describe() const
{
    RenderOpInfo info;
    info.kind = RenderOpInfo::Kind::process;
    info.destination = midiBufferIndex;
    info.nodeID = node->nodeID;
    return info;
}

//==============================================================================
GraphRenderSequence::GraphRenderSequence() = default;

GraphRenderSequence::~GraphRenderSequence()
{
    // Destroys the operations from last to first, an order the vector's own destructor does not
    // promise. The pointers in processOps dangle from here on.
    while (!renderOps.empty())
        renderOps.pop_back();
}

template <typename Function> void GraphRenderSequence::createOp(RenderOpInfo info, Function&& function)
{
    // decay_t strips the reference from the deduced type; without it an operation made from an
    // lvalue could hold a reference to a function object that is gone.
    renderOps.push_back(
        std::make_unique<LambdaOp<std::decay_t<Function>>>(info, std::forward<Function>(function)));
}

void GraphRenderSequence::addClearChannelOp(int index)
{
    createOp({RenderOpInfo::Kind::clearChannel, -1, index},
             [index](const RenderContext& c)
             {
                 juce::FloatVectorOperations::clear(c.audioBuffers[index], c.numSamples);
                 if (c.silent != nullptr)
                     c.silent[index] = 1;
             });
}

void GraphRenderSequence::addCopyChannelOp(int source, int destination)
{
    createOp({RenderOpInfo::Kind::copyChannel, source, destination},
             [source, destination](const RenderContext& c)
             {
                 // A silent source needs no copy. The destination is cleared only if it is not
                 // already known to be zero, so copying silence onto silence touches no samples.
                 if (c.silent != nullptr && c.silent[source] != 0)
                 {
                     if (c.silent[destination] == 0)
                         juce::FloatVectorOperations::clear(c.audioBuffers[destination], c.numSamples);
                     c.silent[destination] = 1;
                     return;
                 }
                 juce::FloatVectorOperations::copy(c.audioBuffers[destination], c.audioBuffers[source],
                                                   c.numSamples);
                 // The flag drops to 0 without a look at the samples: the source was not known to
                 // be silent, so neither is the copy.
                 if (c.silent != nullptr)
                     c.silent[destination] = 0;
             });
}

void GraphRenderSequence::addAddChannelOp(int source, int destination)
{
    createOp({RenderOpInfo::Kind::addChannel, source, destination},
             [source, destination](const RenderContext& c)
             {
                 // Adding zeros changes nothing, so the destination keeps both its samples and its
                 // flag.
                 if (c.silent != nullptr && c.silent[source] != 0)
                     return;
                 juce::FloatVectorOperations::add(c.audioBuffers[destination], c.audioBuffers[source],
                                                  c.numSamples);
                 if (c.silent != nullptr)
                     c.silent[destination] = 0;
             });
}

void GraphRenderSequence::addClearMidiBufferOp(int index)
{
    createOp({RenderOpInfo::Kind::clearMidi, -1, index},
             [index](const RenderContext& c) { c.midiBuffers[index].clear(); });
}

void GraphRenderSequence::addCopyMidiBufferOp(int source, int destination)
{
    createOp({RenderOpInfo::Kind::copyMidi, source, destination},
             [source, destination](const RenderContext& c)
             {
                 auto& to = c.midiBuffers[destination];
                 // The destination is emptied before the source is read, so the two indices must
                 // differ or the events are lost.
                 to.clear();
                 for (const auto meta : c.midiBuffers[source])
                     if (meta.samplePosition >= 0)
                         to.addEvent(meta.data, meta.numBytes, meta.samplePosition);
             });
}

void GraphRenderSequence::addAddMidiBufferOp(int source, int destination)
{
    // Merges by position, taking only events from 0 up to the block's length. Where positions are
    // equal, those already in the destination stay first.
    createOp({RenderOpInfo::Kind::addMidi, source, destination}, [source, destination](const RenderContext& c)
             { c.midiBuffers[destination].addEvents(c.midiBuffers[source], 0, c.numSamples, 0); });
}

void GraphRenderSequence::addDelayChannelOp(int index, int delaySamples)
{
    renderOps.push_back(std::make_unique<DelayChannelOp>(index, delaySamples));
}

void GraphRenderSequence::addDelayMidiOp(int index, int delaySamples)
{
    renderOps.push_back(std::make_unique<DelayMidiOp>(index, delaySamples));
}

void GraphRenderSequence::addProcessOp(AudioProcessorGraph::Node::Ptr node,
                                       std::vector<int> audioChannelsToUse, int totalChans,
                                       int midiBufferIndex)
{
    auto op = std::make_unique<ProcessOp>(std::move(node), std::move(audioChannelsToUse), totalChans,
                                          midiBufferIndex);
    // processOps only borrows the pointer, while renderOps owns the operation. The pointer has to
    // be taken before the move empties op.
    processOps.push_back(op.get());
    renderOps.push_back(std::move(op));
}

// Call this once all operations have been added and the buffer counts are set: it binds only the
// process operations present now. It allocates, so that rendering need not.
void GraphRenderSequence::prepareBuffers(int blockSize, int graphChannels)
{
    blockSize = juce::jmax(1, blockSize);
    // The extra channel makes index numBuffersNeeded valid alongside index 0, which is reserved
    // for silence.
    audioWorkBuffer.setSize(numBuffersNeeded + 1, blockSize);
    audioWorkBuffer.clear();
    silentBuffers.assign(static_cast<size_t>(numBuffersNeeded + 1), 0);
    graphAudioOutput.setSize(juce::jmax(1, graphChannels), blockSize);
    graphAudioOutput.clear();

    graphAudioInput = nullptr;
    graphMidiInput = nullptr;
    graphMidiOutput.clear();

    midiWorkBuffers.clear();
    // At least one MIDI buffer exists even if none was counted, so index 0 can be used.
    midiWorkBuffers.resize(static_cast<size_t>(juce::jmax(1, numMidiBuffersNeeded)));
    for (auto& buffer : midiWorkBuffers)
        buffer.ensureSize(midiReserveBytes);
    graphMidiOutput.ensureSize(midiReserveBytes);
    midiChunkBuffer.ensureSize(midiReserveBytes);
    subBlockMidiOutput.ensureSize(midiReserveBytes);

    // The work buffer keeps this storage until the sequence is deleted.
    auto* const* pointers = audioWorkBuffer.getArrayOfWritePointers();
    for (auto* op : processOps)
        op->bindChannels(pointers, blockSize);
    restAdvancers.clear();
    // A process operation adds at most one entry, so with this reserve gatherRest does not
    // allocate on the audio thread.
    restAdvancers.reserve(processOps.size());
    // A new sequence has to render a block before it can rest.
    restReady = false;
    // The channels the graph's audio input end reads of the block handed in.
    inputChannelsRead = 0;
    // Without an audio input end the count stays 0, and perform then ignores sound in the incoming
    // buffer, since no node could hear it.
    for (auto* op : processOps)
        if (const auto* end = dynamic_cast<const AudioProcessorGraph::AudioGraphIOProcessor*>(&op->processor))
            if (end->getKind() == AudioProcessorGraph::AudioGraphIOProcessor::audioInput)
                inputChannelsRead = juce::jmax(inputChannelsRead, end->getTotalNumOutputChannels());
}

// Replaces the buffer's audio and MIDI with the graph's output. Returns true only when the block
// was skipped at rest, in which case the output is silence and no MIDI.
bool GraphRenderSequence::perform(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  juce::AudioPlayHead* playHead, bool realtime, bool mayRest,
                                  const std::optional<double>* tempo)
{
    const int n = buffer.getNumSamples();
    const int w = audioWorkBuffer.getNumSamples();
    if (w < 1)
    {
        buffer.clear();
        midi.clear();
        return false;
    }

    // What the rest compares with is read before the block: a change that
    // lands while it renders wakes the next block.
    const auto marks = readRestMarks(playHead, tempo);
    // The sample scan comes last, so it runs only if the cheaper tests have passed.
    if (mayRest && restReady && n > 0 && midi.isEmpty() && marks == restMarks &&
        isSilent(buffer, inputChannelsRead, n))
    {
        restBlock(buffer, midi);
        return true;
    }
    // Kept for the next block's comparison. A parameter change during this block raises the count
    // after these marks were read, so the next comparison fails and that block is rendered.
    restMarks = marks;

    if (n <= w)
    {
        performBlock(buffer, midi, playHead, realtime);
        gatherRest(n);
        return false;
    }

    // Sub-blocks of the prepared size; the MIDI each returns replaces that stretch.
    subBlockMidiOutput.clear();
    auto* const* channels = buffer.getArrayOfWritePointers();
    // With 1100 samples and 512 prepared, the pieces are 512, 512 and 76. A MIDI event at 1000
    // falls in the second, is handed over at 488 and comes back at 1000.
    for (int start = 0; start < n; start += w)
    {
        const int length = juce::jmin(n - start, w);
        // The part refers to the caller's memory, so its audio is replaced in place and needs no
        // copying back.
        juce::AudioBuffer<float> part(channels, buffer.getNumChannels(), start, length);
        midiChunkBuffer.clear();
        midiChunkBuffer.addEvents(midi, start, length, -start);
        performBlock(part, midiChunkBuffer, playHead, realtime);
        subBlockMidiOutput.addEvents(midiChunkBuffer, 0, length, start);
        // Only the last piece counts, as the next block follows on from it. Its own length is
        // passed because graphAudioOutput was written only that far.
        if (start + length >= n)
            gatherRest(length);
    }
    // The incoming events can be dropped only now, since each piece cut its share from them.
    midi.clear();
    midi.addEvents(subBlockMidiOutput, 0, n, 0);
    return false;
}

// Collects what could wake a resting graph from outside: parameter changes, explicit wakes and the
// tempo.
GraphRenderSequence::RestMarks GraphRenderSequence::readRestMarks(juce::AudioPlayHead* playHead,
                                                                  const std::optional<double>* tempo) noexcept
{
    RestMarks marks;
    marks.parameterChanges = QXVParameter::changeCount().load(std::memory_order_acquire);
    marks.wakes = QXVRestWake::count().load(std::memory_order_acquire);
    // The nodes read the tempo from the play head (LFO and arpeggiator rates).
    if (tempo != nullptr)
    {
        // A given tempo replaces the play head even when it is empty. The fallback of 0.0 makes
        // two readings without a tempo compare equal.
        marks.hasTempo = tempo->has_value();
        marks.tempo = tempo->value_or(0.0);
    }
    else if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
            {
                marks.hasTempo = true;
                marks.tempo = *bpm;
            }
    return marks;
}

// Tests bit patterns, not values: both +0.0 and -0.0 count as silent, while a denormal or NaN
// counts as sound. An empty range is silent.
bool GraphRenderSequence::isSilentChannel(const float* data, int numSamples) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    // Four running ORs, so that the loads do not wait on one another; stops at
    // the first stretch of 64 samples with sound.
    const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
    // A pass covers 16 vectors of 4 samples. Of 100 samples, 64 are tested here and the remaining
    // 36 in the loop below.
    for (; i + 64 <= numSamples; i += 64)
    {
        const auto* at = reinterpret_cast<const __m128i*>(data + i);
        __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1), c = _mm_loadu_si128(at + 2),
                d = _mm_loadu_si128(at + 3);
        for (int k = 4; k < 16; k += 4)
        {
            a = _mm_or_si128(a, _mm_loadu_si128(at + k));
            b = _mm_or_si128(b, _mm_loadu_si128(at + k + 1));
            c = _mm_or_si128(c, _mm_loadu_si128(at + k + 2));
            d = _mm_or_si128(d, _mm_loadu_si128(at + k + 3));
        }
        const __m128i all = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), magnitude);
        // The mask is 0xffff only when all 16 bytes compared equal to zero; anything else means a
        // sample had a bit set besides its sign.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_setzero_si128())) != 0xffff)
            return false;
    }
#endif
    // Handles the remainder, or the whole range in a build without SSE2. memcpy reads the float's
    // bits without breaking the aliasing rules.
    std::uint32_t bits = 0;
    for (; i < numSamples; ++i)
    {
        std::uint32_t word;
        std::memcpy(&word, data + i, sizeof word);
        bits |= word;
    }
    return (bits & 0x7fffffffu) == 0;
}

bool GraphRenderSequence::isSilent(const juce::AudioBuffer<float>& buffer, int numChannels,
                                   int numSamples) noexcept
{
    // JUCE's own cleared mark spares the scan.
    if (buffer.hasBeenCleared())
        return true;
    for (int ch = 0; ch < juce::jmin(numChannels, buffer.getNumChannels()); ++ch)
        if (!isSilentChannel(buffer.getReadPointer(ch), numSamples))
            return false;
    return true;
}

// Checks after a rendered block whether repeating it with idle input would give only silence
// again: no output, and no operation that still has something to do.
void GraphRenderSequence::gatherRest(int numSamples) noexcept
{
    // Cleared first, so that each early return below leaves the next block to be rendered.
    restReady = false;
    restAdvancers.clear();
    if (!graphMidiOutput.isEmpty() ||
        !isSilent(graphAudioOutput, graphAudioOutput.getNumChannels(), numSamples))
        return;
    for (const auto& op : renderOps)
        if (!op->restsWhileIdle())
            return;
    // Only nodes with free-running state are listed; still ones need no call while the graph
    // rests.
    for (auto* op : processOps)
        if (op->rest == ProcessOp::Rest::advancing)
            restAdvancers.push_back(op->nodeBase);
    restReady = true;
}

// Relies on the caller for silent input and empty MIDI, as it sees neither. It writes no output,
// and when it returns false no node has moved.
bool GraphRenderSequence::restIdleBlock(int numSamples, juce::AudioPlayHead* playHead,
                                        const std::optional<double>* tempo) noexcept
{
    // The work buffer's length must be at least 1 here, because advanceAtRest uses it as its step
    // and a step of 0 would never end.
    if (!restReady || numSamples < 1 || audioWorkBuffer.getNumSamples() < 1 ||
        !(readRestMarks(playHead, tempo) == restMarks))
        return false;
    advanceAtRest(numSamples);
    return true;
}

void GraphRenderSequence::advanceAtRest(int numSamples) noexcept
{
    const int w = audioWorkBuffer.getNumSamples();
    // The same sub-blocks as a rendered block, so that each node moves as it
    // would have. A resting node moves only what is its own, so each node
    // takes all of its sub-blocks in turn (its state stays at hand).
    for (auto* node : restAdvancers)
        for (int start = 0; start < numSamples; start += w)
            node->advanceAtRest(juce::jmin(numSamples - start, w));
}

void GraphRenderSequence::restBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    advanceAtRest(buffer.getNumSamples());
    buffer.clear();
    midi.clear();
}

// Renders one piece, which must not be longer than the prepared size. The buffer serves as input
// until the operations are done and only then takes the output, so an input end may run at any
// point in the list.
void GraphRenderSequence::performBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                       juce::AudioPlayHead* playHead, bool realtime)
{
    const int n = buffer.getNumSamples();
    graphAudioInput = &buffer;
    graphAudioOutput.clear(0, n);
    graphMidiInput = &midi;
    graphMidiOutput.clear();

    auto* const* audio = audioWorkBuffer.getArrayOfWritePointers();
    // Buffer 0 stands in for unconnected channels, so it is zeroed anew for each block.
    juce::FloatVectorOperations::clear(audio[0], n);
    // Flags from the previous block say nothing about this one. The fill must come before buffer 0
    // is flagged, or it would erase that flag.
    std::fill(silentBuffers.begin(), silentBuffers.end(), std::uint8_t{0});
    silentBuffers[0] = 1;

    RenderContext context;
    context.silent = silentBuffers.data();
    context.audioBuffers = audio;
    context.midiBuffers = midiWorkBuffers.data();
    context.playHead = playHead;
    context.numSamples = n;
    context.realtime = realtime;
    for (auto& op : renderOps)
        op->perform(context);

    if (buffer.getNumChannels() > 0 && n > 0)
    {
        // Copies the channels both sides have and clears the rest: with 2 graph channels and a
        // host buffer of 4, channels 0 and 1 are copied, 2 and 3 cleared.
        const int fromGraph = juce::jmin(buffer.getNumChannels(), graphAudioOutput.getNumChannels());
        for (int i = 0; i < fromGraph; ++i)
            buffer.copyFrom(i, 0, graphAudioOutput, i, 0, n);
        for (int i = fromGraph; i < buffer.getNumChannels(); ++i)
            buffer.clear(i, 0, n);
    }

    // graphMidiInput points at this buffer, so it is emptied only after the operations have run.
    midi.clear();
    midi.addEvents(graphMidiOutput, 0, n, 0);
    graphAudioInput = nullptr;
}

// Tells what keeps the graph from resting. Operations other than processors, such as a delay that
// is still sounding, appear as 0, which no node uses since IDs start at 1.
std::vector<juce::uint32> GraphRenderSequence::findAwakeNodes() const
{
    std::vector<juce::uint32> awake;
    for (const auto& op : renderOps)
        if (!op->restsWhileIdle())
        {
            const auto info = op->describe();
            awake.push_back(info.kind == RenderOpInfo::Kind::process ? info.nodeID : 0);
        }
    return awake;
}

// Lists the summaries in the order the operations run.
std::vector<RenderOpInfo> GraphRenderSequence::describeOps() const
{
    std::vector<RenderOpInfo> result;
    result.reserve(renderOps.size());
    for (const auto& op : renderOps)
        result.push_back(op->describe());
    return result;
}

// Returns null when the sequence has no such node. The pointer is borrowed and ends with the
// sequence.
const ProcessOp* GraphRenderSequence::findProcessOp(juce::uint32 nodeID) const
{
    for (const auto* op : processOps)
        if (op->node->nodeID == nodeID)
            return op;
    return nullptr;
}
} // namespace BrenvikAudio
