/*
 * Walks the nodes in processing order and emits, for each one, the clear, copy, delay and add
 * operations that prepare its inputs, followed by the operation that processes it. Two lists, one
 * for audio and one for MIDI, record which output each work buffer holds at the current step, and
 * the table of readers tells whether that output is still wanted. A node works in place: its input
 * buffers become its output buffers, so an output that something else still reads is copied first.
 * The delays table grows along the walk, and each node's entry feeds the nodes after it.
 */
#include "QXVGraphRenderSequenceBuilder.h"

#include "graph/QXVGraphRenderSequence.h"

#include <algorithm>

namespace BrenvikAudio
{
GraphRenderSequenceBuilder::GraphRenderSequenceBuilder(const std::vector<Node*>& nodesInOrder,
                                                       GraphRenderSequence& sequenceToFill)
    : sequence(sequenceToFill), orderedNodes(nodesInOrder)
{
    // Entry 0 is the silent buffer in both lists. The searches for free and for unused buffers
    // start at index 1, so it is neither handed out nor released.
    audioBuffers.push_back({silentNodeID, 0});
    midiBuffers.push_back({silentNodeID, 0});
    delays.assign(maxNodeID + 1, 0);

    // The readers of the whole graph are gathered before the first operation is made, because the
    // choice to reuse a buffer depends on later steps. Going through the steps upwards leaves each
    // list sorted by step, which the binary search in isOutputNeededLater needs.
    for (int step = 0; step < static_cast<int>(orderedNodes.size()); ++step)
        for (const auto& link : orderedNodes[static_cast<size_t>(step)]->getInputs())
            readers[keyOf({link.otherNode->nodeID, link.otherChannel})].push_back({step, link.thisChannel});

    for (int step = 0; step < static_cast<int>(orderedNodes.size()); ++step)
    {
        addOpsForNode(*orderedNodes[static_cast<size_t>(step)], step);
        // Released only after the node's operations are in place, so no buffer of the node in hand
        // can be given out twice within its step.
        releaseUnusedBuffers(audioBuffers, step);
        releaseUnusedBuffers(midiBuffers, step);
    }

    // The lists grow but do not shrink, so their size is the largest number of buffers needed at
    // any one step, the silent one included.
    sequence.numBuffersNeeded = static_cast<int>(audioBuffers.size());
    sequence.numMidiBuffersNeeded = static_cast<int>(midiBuffers.size());
}

void GraphRenderSequenceBuilder::addOpsForNode(const Node& node, int step)
{
    auto& processor = *node.getProcessor();
    const int numIns = processor.getTotalNumInputChannels();
    const int numOuts = processor.getTotalNumOutputChannels();
    const int totalChans = juce::jmax(numIns, numOuts);
    // The delay that all inputs of this node are brought up to. It is worked out first because
    // each input chosen below is padded to it.
    const int inputDelay = getMaxInputDelay(node);

    // The node's sources grouped by destination channel, each group in link order.
    sources.clear();
    for (const auto& link : node.getInputs())
        sources.push_back({link.thisChannel, {link.otherNode->nodeID, link.otherChannel}});
    // The channel loop and the MIDI search below both need ascending channels. Keeping link order
    // inside a group decides which source startMix tries first.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const Source& a, const Source& b) { return a.channel < b.channel; });
    // A copy is valid for one node only: it carries this node's input delay, and its buffer is
    // released after the step.
    readOnlyCopies.clear();
    audioChannelsToUse.clear();
    audioChannelsToUse.reserve(static_cast<size_t>(totalChans));

    const Source* const begin = sources.data();
    const Source* const end = begin + sources.size();
    const Source* next = begin;
    for (int c = 0; c < numIns; ++c)
    {
        // Passes the group of the previous channel, since next is left at the start of a group
        // when its channel is done.
        while (next != end && next->channel < c)
            ++next;
        const Source* last = next;
        while (last != end && last->channel == c)
            ++last;
        // Index 4096 is never an audio channel: a wide node's input there counts as unconnected.
        const bool isMidiIndex = c == midiChannelIndex;
        if ((next == last || isMidiIndex) && c >= numOuts)
        {
            audioChannelsToUse.push_back(0); // unconnected and read-only: the silent buffer
            continue;
        }

        bool madeSharedCopy = false;
        const int b =
            chooseAudioInput(step, c, numOuts, inputDelay, next, isMidiIndex ? next : last, madeSharedCopy);
        audioChannelsToUse.push_back(b);
        // The buffer now stands for this node's output c. A shared copy is marked the same way
        // with c at or above numOuts, which keeps it from being taken as free while the node's
        // other channels are chosen.
        if (c < numOuts || madeSharedCopy)
        {
            jassert(b != 0);
            audioBuffers[static_cast<size_t>(b)] = {node.nodeID, c};
        }
    }

    // Outputs without a matching input. With 2 inputs and 4 outputs the list ends with 2 + 2 = 4
    // entries, equal to totalChans. No clear is added for them here.
    for (int c = numIns; c < numOuts; ++c)
    {
        const int b = findFreeBuffer(audioBuffers);
        audioChannelsToUse.push_back(b);
        audioBuffers[static_cast<size_t>(b)] = {node.nodeID, c};
    }

    const auto midiFirst = std::lower_bound(begin, end, midiChannelIndex,
                                            [](const Source& s, int channel) { return s.channel < channel; });
    auto midiLast = midiFirst;
    while (midiLast != end && midiLast->channel == midiChannelIndex)
        ++midiLast;
    const int m = chooseMidiInput(node, step, inputDelay, midiFirst, midiLast);
    // A node that produces MIDI overwrites its input buffer, so the buffer is relabelled as its
    // output; otherwise the label stays as it was.
    if (processor.producesMidi())
        midiBuffers[static_cast<size_t>(m)] = {node.nodeID, midiChannelIndex};

    // With an input delay of 64 and a latency of 32, readers of this node see 96. A reader
    // processed earlier, in a feedback loop, has already seen 0.
    delays[node.nodeID] = inputDelay + processor.getLatencySamples();
    if (numOuts == 0)
        totalLatency = juce::jmax(totalLatency, delays[node.nodeID]);

    sequence.addProcessOp(Node::Ptr(const_cast<Node*>(&node)), audioChannelsToUse, totalChans, m);
}

// Returns the index of the buffer that input c reads. Channels below numOuts will be written by
// the node, so they get a buffer nothing else needs; the others may share one or read the silent
// buffer.
int GraphRenderSequenceBuilder::chooseAudioInput(int step, int c, int numOuts, int inputDelay,
                                                 const Source* first, const Source* last,
                                                 bool& madeSharedCopy)
{
    const auto count = last - first;
    const auto ownClearedBuffer = [this]
    {
        const int b = findFreeBuffer(audioBuffers);
        sequence.addClearChannelOp(b);
        return b;
    };

    if (count == 0)
        return c >= numOuts ? 0 : ownClearedBuffer();

    if (count == 1)
    {
        const auto& x = first->output;
        const int h = findBufferHolding(x);
        if (h < 0)
        {
            // The source is rendered later (a feedback loop) and contributes
            // silence. An input the node may write gets a buffer of its own, so
            // that the silent buffer stays silent.
            return c >= numOuts ? 0 : ownClearedBuffer();
        }

        // The source's buffer is used directly unless another reader exists. If one does, the copy
        // takes both the delay and the node's in-place writing, and h keeps the original.
        int b = h;
        if (isOutputNeededLater(step, c, x))
        {
            if (c < numOuts)
            {
                b = findFreeBuffer(audioBuffers);
                sequence.addCopyChannelOp(h, b);
            }
            else
            {
                // Read-only inputs share one copy per source, delayed when it was made.
                if (auto found = readOnlyCopies.find(x); found != readOnlyCopies.end())
                    return found->second;
                b = findFreeBuffer(audioBuffers);
                sequence.addCopyChannelOp(h, b);
                readOnlyCopies[x] = b;
                madeSharedCopy = true;
            }
        }
        delayAudioIfEarly(b, x, inputDelay);
        return b;
    }

    // Several sources: mix them, into a source's own buffer when nothing else needs it.
    const Source* mixedFirst = nullptr;
    const BufferKind audio{audioBuffers, c, &GraphRenderSequence::addCopyChannelOp,
                           &GraphRenderSequence::addClearChannelOp,
                           &GraphRenderSequenceBuilder::delayAudioIfEarly};
    const int b = startMix(audio, step, inputDelay, first, last, mixedFirst);

    // Adds the remaining sources to the one startMix began with. With an input delay of 64, a
    // source whose delay is 64 is added as it is, and one at 16 is delayed by 48 first. A source
    // not rendered yet adds nothing.
    for (auto* s = first; s != last; ++s)
    {
        if (s == mixedFirst)
            continue;
        int h = findBufferHolding(s->output);
        if (h < 0)
            continue;
        const int early = inputDelay - delayOf(s->output);
        if (early > 0)
        {
            if (isOutputNeededLater(step, c, s->output))
            {
                // A temporary copy, consumed by the add below before anything can reuse it.
                const int t = findFreeBuffer(audioBuffers);
                sequence.addCopyChannelOp(h, t);
                h = t;
            }
            sequence.addDelayChannelOp(h, early);
        }
        sequence.addAddChannelOp(h, b);
    }
    return b;
}

int GraphRenderSequenceBuilder::chooseMidiInput(const Node& node, int step, int inputDelay,
                                                const Source* first, const Source* last)
{
    const auto count = last - first;
    auto& processor = *node.getProcessor();

    // The buffer is left uncleared for a node that neither accepts nor produces MIDI, which saves
    // an operation.
    if (count == 0)
    {
        const int m = findFreeBuffer(midiBuffers);
        if (processor.acceptsMidi() || processor.producesMidi())
            sequence.addClearMidiBufferOp(m);
        return m;
    }

    if (count == 1)
    {
        const auto& x = first->output;
        const int h = findBufferHolding(x);
        if (h < 0)
        {
            const int m = findFreeBuffer(midiBuffers);
            sequence.addClearMidiBufferOp(m);
            return m;
        }
        int m = h;
        if (isOutputNeededLater(step, midiChannelIndex, x))
        {
            m = findFreeBuffer(midiBuffers);
            sequence.addCopyMidiBufferOp(h, m);
        }
        delayMidiIfEarly(m, x, inputDelay);
        return m;
    }

    const Source* mixedFirst = nullptr;
    const BufferKind midi{midiBuffers, midiChannelIndex, &GraphRenderSequence::addCopyMidiBufferOp,
                          &GraphRenderSequence::addClearMidiBufferOp,
                          &GraphRenderSequenceBuilder::delayMidiIfEarly};
    const int m = startMix(midi, step, inputDelay, first, last, mixedFirst);

    for (auto* s = first; s != last; ++s)
    {
        if (s == mixedFirst)
            continue;
        int h = findBufferHolding(s->output);
        if (h < 0)
            continue;
        const int early = inputDelay - delayOf(s->output);
        if (early > 0)
        {
            // Always a copy: the source's own buffer may feed this node's other readers.
            const int t = findFreeBuffer(midiBuffers);
            sequence.addCopyMidiBufferOp(h, t);
            sequence.addDelayMidiOp(t, early);
            h = t;
        }
        sequence.addAddMidiBufferOp(h, m);
    }
    return m;
}

int GraphRenderSequenceBuilder::startMix(const BufferKind& kind, int step, int inputDelay,
                                         const Source* first, const Source* last, const Source*& mixedFirst)
{
    // Any source may start the mix, not only the first. If the second of three can give up its
    // buffer, mixedFirst points to it and the caller adds the first and the third.
    for (auto* s = first; s != last; ++s)
    {
        const int h = findBufferHolding(s->output);
        if (h >= 0 && !isOutputNeededLater(step, kind.channel, s->output))
        {
            mixedFirst = s;
            (this->*kind.delayIfEarly)(h, s->output, inputDelay);
            return h;
        }
    }

    // Set even when the first source is not rendered yet. The buffer is then cleared, and the
    // caller's skip of that source is still right, as it would add only silence.
    mixedFirst = first;
    const int b = findFreeBuffer(kind.buffers);
    // Marked as a mix so that the temporary buffers of later sources are never this one.
    kind.buffers[static_cast<size_t>(b)] = {anonymousNodeID, 0};
    const int h = findBufferHolding(first->output);
    if (h >= 0)
    {
        (sequence.*kind.copy)(h, b);
        (this->*kind.delayIfEarly)(b, first->output, inputDelay);
    }
    else
    {
        (sequence.*kind.clear)(b);
    }
    return b;
}

void GraphRenderSequenceBuilder::delayAudioIfEarly(int buffer, const NodeAndChannel& source, int inputDelay)
{
    const int early = inputDelay - delayOf(source);
    if (early > 0 && buffer != 0)
        sequence.addDelayChannelOp(buffer, early);
}

void GraphRenderSequenceBuilder::delayMidiIfEarly(int buffer, const NodeAndChannel& source, int inputDelay)
{
    const int early = inputDelay - delayOf(source);
    if (early > 0 && buffer != 0)
        sequence.addDelayMidiOp(buffer, early);
}

// Gives the lowest free index or grows the list by one. The entry is not marked as taken, so a
// second call before the caller labels it returns the same index.
int GraphRenderSequenceBuilder::findFreeBuffer(std::vector<NodeAndChannel>& list)
{
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].nodeID == freeNodeID)
            return static_cast<int>(i);
    list.push_back({freeNodeID, 0});
    return static_cast<int>(list.size() - 1);
}

// Returns -1 for an output that no buffer holds, such as one of a node processed later.
int GraphRenderSequenceBuilder::findBufferHolding(const NodeAndChannel& output) const
{
    const auto& list = output.isMIDI() ? midiBuffers : audioBuffers;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == output)
            return static_cast<int>(i);
    return -1;
}

// True if a later step reads the output, or this step reads it on a channel other than the ignored
// one. An output feeding channels 0 and 1 of one node is therefore copied for both.
bool GraphRenderSequenceBuilder::isOutputNeededLater(int step, int ignoredChannel,
                                                     const NodeAndChannel& output) const
{
    if (step >= static_cast<int>(orderedNodes.size()))
        return false;
    const auto found = readers.find(keyOf(output));
    if (found == readers.end())
        return false;
    const auto& list = found->second;
    auto reader =
        std::lower_bound(list.begin(), list.end(), step, [](const Reader& r, int s) { return r.step < s; });
    for (; reader != list.end(); ++reader)
    {
        if (reader->step > step)
            return true;
        if (reader->channel != ignoredChannel)
            return true;
    }
    return false;
}

// With -1 no channel is ignored, so an output read at this step still counts: one last read at
// step 3 is freed after step 4. The ID test passes over the silent and free markers, and a mix has
// no readers, so it is freed at once.
void GraphRenderSequenceBuilder::releaseUnusedBuffers(std::vector<NodeAndChannel>& list, int step)
{
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].nodeID <= anonymousNodeID && !isOutputNeededLater(step, -1, list[i]))
            list[i] = {freeNodeID, 0};
}

int GraphRenderSequenceBuilder::getMaxInputDelay(const Node& node) const
{
    int result = 0;
    for (const auto& link : node.getInputs())
        result = juce::jmax(result, delays[link.otherNode->nodeID]);
    return result;
}

// The check keeps marker IDs, which lie far above the node IDs, from indexing past the end of the
// table.
int GraphRenderSequenceBuilder::delayOf(const NodeAndChannel& output) const noexcept
{
    return output.nodeID <= maxNodeID ? delays[output.nodeID] : 0;
}
} // namespace BrenvikAudio
