#pragma once

#include "graph/QXVAudioProcessorGraph.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace BrenvikAudio
{
class GraphRenderSequence;

// Turns the graph's nodes, in processing order, into the operations of a
// fresh render sequence: assigns every channel a numbered work buffer, reuses
// buffers once nothing later reads them, mixes several sources into one input
// and delays every source that reaches a node sooner than its slowest one, for
// audio and MIDI alike. Lives for one rebuild.
class GraphRenderSequenceBuilder
{
public:
    // Markers of the buffer lists (channel 0 each).
    static constexpr juce::uint32 anonymousNodeID = 0x7ffffffd; // a mix for one input of the node in hand
    static constexpr juce::uint32 silentNodeID = 0x7ffffffe;    // entry 0: the read-only silent buffer
    static constexpr juce::uint32 freeNodeID = 0x7fffffff;      // free for reuse

    GraphRenderSequenceBuilder(const std::vector<AudioProcessorGraph::Node*>& orderedNodes,
                               GraphRenderSequence& sequence);

    // The largest total delay among the nodes without audio outputs.
    int getTotalLatency() const noexcept { return totalLatency; }

private:
    using Node = AudioProcessorGraph::Node;

    struct Source
    {
        int channel = 0; // destination channel at the node in hand
        NodeAndChannel output;
    };

    struct Reader
    {
        int step = 0;
        int channel = 0; // destination channel at the reading node
    };

    // What differs between mixing audio and mixing MIDI: the buffers and their ops.
    struct BufferKind
    {
        std::vector<NodeAndChannel>& buffers;
        int channel; // the channel whose later readers decide whether a buffer may be reused
        void (GraphRenderSequence::*copy)(int, int);
        void (GraphRenderSequence::*clear)(int);
        void (GraphRenderSequenceBuilder::*delayIfEarly)(int, const NodeAndChannel&, int);
    };

    void addOpsForNode(const Node& node, int step);
    // Starts a mix of several sources: reuses a source's own buffer when nothing
    // later needs it, else a new buffer marked as a mix. Sets the source mixed in.
    int startMix(const BufferKind& kind, int step, int inputDelay, const Source* first, const Source* last,
                 const Source*& mixedFirst);
    int chooseAudioInput(int step, int channel, int numOutputs, int inputDelay, const Source* first,
                         const Source* last, bool& madeSharedCopy);
    int chooseMidiInput(const Node& node, int step, int inputDelay, const Source* first, const Source* last);
    void delayAudioIfEarly(int buffer, const NodeAndChannel& source, int inputDelay);
    void delayMidiIfEarly(int buffer, const NodeAndChannel& source, int inputDelay);

    int findFreeBuffer(std::vector<NodeAndChannel>& list);
    int findBufferHolding(const NodeAndChannel& output) const;
    bool isOutputNeededLater(int step, int ignoredChannel, const NodeAndChannel& output) const;
    void releaseUnusedBuffers(std::vector<NodeAndChannel>& list, int step);
    int getMaxInputDelay(const Node& node) const;
    int delayOf(const NodeAndChannel& output) const noexcept;

    static juce::uint64 keyOf(const NodeAndChannel& output) noexcept
    {
        return (static_cast<juce::uint64>(output.nodeID) << 32) |
               static_cast<juce::uint32>(output.channelIndex);
    }

    GraphRenderSequence& sequence;
    const std::vector<Node*>& orderedNodes;
    std::vector<NodeAndChannel> audioBuffers;
    std::vector<NodeAndChannel> midiBuffers;
    // Total delay of every node built so far, by node ID (0 for the others).
    std::vector<int> delays;
    int totalLatency = 0;

    // Who reads each output, in processing order.
    std::unordered_map<juce::uint64, std::vector<Reader>> readers;

    // Per node in hand.
    std::vector<int> audioChannelsToUse;
    std::vector<Source> sources;
    std::map<NodeAndChannel, int> readOnlyCopies;
};
} // namespace BrenvikAudio
