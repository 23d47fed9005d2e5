#pragma once

#include "graph/QXVAudioProcessorGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QXVProcessorNodeBase;

namespace BrenvikAudio
{
// What every render operation gets for one block or sub-block.
struct RenderContext
{
    float* const* audioBuffers = nullptr; // audio buffer k is channel k of the work buffer
    juce::MidiBuffer* midiBuffers = nullptr;
    juce::AudioPlayHead* playHead = nullptr;
    int numSamples = 0;
    // Realtime blocks only try the node locks; offline rendering waits for them.
    bool realtime = true;
    // Per audio buffer: set when the buffer is known to hold only zeros in
    // this block (buffer 0 always). Every operation keeps it true to that.
    std::uint8_t* silent = nullptr;
};

// A readable summary of one operation, for diagnostics and tests.
struct RenderOpInfo
{
    enum class Kind
    {
        clearChannel,
        copyChannel,
        addChannel,
        clearMidi,
        copyMidi,
        addMidi,
        delayChannel,
        delayMidi,
        process
    };

    Kind kind = Kind::clearChannel;
    int source = -1;      // buffer read (copy and add)
    int destination = -1; // buffer written (or delayed)
    int delaySamples = 0;
    juce::uint32 nodeID = 0; // process only
};

class RenderingOp
{
public:
    virtual ~RenderingOp() = default;
    virtual void perform(const RenderContext& context) = 0;
    virtual RenderOpInfo describe() const = 0;
    // After a block: whether a skipped block would leave what this operation
    // holds over to later blocks as a performed block of silence would.
    virtual bool restsWhileIdle() const noexcept { return true; }
};

// Delays one audio buffer by a fixed number of samples (latency compensation).
class DelayChannelOp final : public RenderingOp
{
public:
    DelayChannelOp(int channel, int delaySamples);
    void perform(const RenderContext& context) override;
    RenderOpInfo describe() const override;
    // Once the line holds only zeros, where it stands does not matter.
    bool restsWhileIdle() const noexcept override { return zeroSamplesWritten >= bufferSize; }

private:
    std::vector<float> delayLine;
    int channel;
    int bufferSize;
    int readIndex = 0;
    int writeIndex;
    // Zeros written since the last other sample (capped at the line length).
    int zeroSamplesWritten;
};

// Delays one MIDI buffer by a fixed number of samples; events not yet due wait
// in pendingEvents, counted from the start of the next block.
class DelayMidiOp final : public RenderingOp
{
public:
    DelayMidiOp(int midiBufferIndex, int delaySamples);
    void perform(const RenderContext& context) override;
    RenderOpInfo describe() const override;

    int getNumPendingEvents() const noexcept { return pendingEvents.getNumEvents(); }
    bool restsWhileIdle() const noexcept override { return pendingEvents.isEmpty(); }

private:
    juce::MidiBuffer pendingEvents;
    juce::MidiBuffer spareEvents;
    int midiBufferIndex;
    int delaySamples;
};

// Runs one node over its channels of the work buffer.
class ProcessOp final : public RenderingOp
{
public:
    // The processBuffer handed to the processor covers at most this many channels:
    // the framework's buffer allocates when it refers to more.
    static constexpr int maxBufferChannels = 31;

    ProcessOp(AudioProcessorGraph::Node::Ptr node, std::vector<int> audioChannelsToUse, int totalChans,
              int midiBufferIndex);

    // Points the channels at the work buffer (before the sequence is installed).
    void bindChannels(float* const* audioBuffers, int numSamples);
    void perform(const RenderContext& context) override;
    RenderOpInfo describe() const override;

    // How the node stands after its last block, for a sequence at rest:
    // awake, resting with nothing to advance (not called, silenced, or a
    // graph end), or resting while its advanceAtRest moves it on.
    enum class Rest : std::uint8_t
    {
        awake,
        still,
        advancing
    };
    Rest rest = Rest::awake;
    bool restsWhileIdle() const noexcept override { return rest != Rest::awake; }

    const AudioProcessorGraph::Node::Ptr node;
    juce::AudioProcessor& processor;
    QXVProcessorNodeBase* const nodeBase;
    std::vector<int> audioChannelsToUse;
    std::vector<float*> channelPointers;
    // The buffer for a block of the prepared length, one for a shorter block
    // (the last piece of a longer host block), and the one in use.
    juce::AudioBuffer<float> fullBuffer, partBuffer;
    juce::AudioBuffer<float>* processBuffer = &fullBuffer;
    const int totalChans;
    const int midiBufferIndex;

private:
    void silenceOutputs(juce::MidiBuffer& midi, int numSamples) noexcept;
    void processNode(juce::MidiBuffer& midi, int numSamples);
    // A processing node that says silence in gives silence out, with silent
    // audio inputs and no MIDI, is not called: its outputs are silenced instead.
    bool skipsSilentBlock(const RenderContext& context, const juce::MidiBuffer& midi) noexcept;
    void markOutputs(const RenderContext& context, bool silent) noexcept;

    void restAfterProcessing() noexcept;

    const int numOutputs;
    const bool producesMidi;
    const bool acceptsMidiInput;
    // One of the graph's four ends, which only pass what comes in.
    const bool graphEnd;
    // The graph's audio input end: each channel of the host's block that is
    // exactly silent reads as silence, so that the nodes it feeds may rest.
    const bool audioInputEnd;
    // A processing node's bypass parameter (its nodes fix it at construction).
    juce::AudioProcessorParameter* const bypassParameter;
    juce::AudioPlayHead* lastPlayHead = nullptr;
    bool playHeadSet = false;
    const float* silentBuffer = nullptr;
    // The distinct buffers its audio inputs read (the silent buffer left out).
    std::vector<int> inputBuffers;
    // Its output buffers that no input shares (cleared when it is skipped).
    std::vector<int> ownOutputBuffers;
    int numBufferChannels = 0;
    bool channelsBound = false;
};

// The ready-to-run form of the graph: numbered audio and MIDI work buffers and
// a flat list of operations over them. Built off the audio thread, performed
// on it; performing allocates nothing.
class GraphRenderSequence
{
public:
    // Event storage reserved for every MIDI buffer the sequence owns.
    static constexpr int midiReserveBytes = 65536;

    GraphRenderSequence();
    ~GraphRenderSequence();

    void addClearChannelOp(int index);
    void addCopyChannelOp(int source, int destination);
    void addAddChannelOp(int source, int destination);
    void addClearMidiBufferOp(int index);
    void addCopyMidiBufferOp(int source, int destination);
    void addAddMidiBufferOp(int source, int destination);
    void addDelayChannelOp(int index, int delaySamples);
    void addDelayMidiOp(int index, int delaySamples);
    void addProcessOp(AudioProcessorGraph::Node::Ptr node, std::vector<int> audioChannelsToUse,
                      int totalChans, int midiBufferIndex);

    // Sizes every buffer for blocks of up to blockSize samples and binds the
    // process operations to the work buffer. graphChannels is the larger of the
    // graph's input and output channel counts.
    void prepareBuffers(int blockSize, int graphChannels);

    // Renders one block in place; blocks longer than the prepared size run in
    // sub-blocks of that size. With mayRest, an idle block may be skipped (see
    // below); the result is true for a skipped block.
    // tempo, when given, is the block's host tempo as the caller read it from
    // the play head (otherwise the play head is asked).
    bool perform(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                 bool realtime, bool mayRest = false, const std::optional<double>* tempo = nullptr);

    // Rest. After a rendered block whose audio and MIDI output were silent and
    // empty, in which every operation rests (every node that was called says
    // restsWhileIdle, no delay line holds a sample or an event), the next
    // block is skipped when it is idle: no MIDI in, every input channel
    // exactly silent, and neither the parameter change count, nor the rest
    // wake count, nor the host tempo moved since the rendered block began. A
    // skipped block writes silence and no MIDI and lets every advancing node
    // stand for each sub-block the block would have rendered.
    bool isReadyToRest() const noexcept { return restReady; }
    // For a caller that already knows the block is idle on the way in (no MIDI,
    // every input channel exactly silent) and writes the silence itself: skips
    // the block as perform would when the rest holds and the marks stand, and
    // returns true; otherwise does nothing and returns false.
    bool restIdleBlock(int numSamples, juce::AudioPlayHead* playHead,
                       const std::optional<double>* tempo) noexcept;
    // Exact zeros (of either sign) in one channel: a denormal or a NaN is sound.
    static bool isSilentChannel(const float* data, int numSamples) noexcept;
    // Diagnostics: the nodes that kept the last block from resting (0 stands
    // for an operation other than a node's, such as a delay line that holds sound).
    std::vector<juce::uint32> findAwakeNodes() const;

    int getBlockSize() const noexcept { return audioWorkBuffer.getNumSamples(); }
    std::vector<RenderOpInfo> describeOps() const;
    const ProcessOp* findProcessOp(juce::uint32 nodeID) const;

    int numBuffersNeeded = 0;
    int numMidiBuffersNeeded = 0;

    juce::AudioBuffer<float> audioWorkBuffer;
    juce::AudioBuffer<float> graphAudioOutput;
    const juce::AudioBuffer<float>* graphAudioInput = nullptr;
    const juce::MidiBuffer* graphMidiInput = nullptr;
    juce::MidiBuffer graphMidiOutput;
    std::vector<juce::MidiBuffer> midiWorkBuffers;
    juce::MidiBuffer midiChunkBuffer;
    // The graph's MIDI output of every sub-block, gathered over one long block.
    juce::MidiBuffer subBlockMidiOutput;
    std::vector<std::unique_ptr<RenderingOp>> renderOps;
    // The silence flag of every audio buffer, reset at the start of each block.
    std::vector<std::uint8_t> silentBuffers;

private:
    template <typename Function> void createOp(RenderOpInfo info, Function&& function);
    void performBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                      bool realtime);

    struct RestMarks
    {
        std::uint32_t parameterChanges = 0;
        std::uint32_t wakes = 0;
        bool hasTempo = false;
        double tempo = 0.0;
        bool operator==(const RestMarks& other) const noexcept
        {
            return parameterChanges == other.parameterChanges && wakes == other.wakes &&
                   hasTempo == other.hasTempo && (!hasTempo || tempo == other.tempo);
        }
    };
    static RestMarks readRestMarks(juce::AudioPlayHead* playHead,
                                   const std::optional<double>* tempo) noexcept;
    // Exact zeros in the first numChannels channels.
    static bool isSilent(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    // After a rendered block: whether the next idle block may be skipped, and who advances then.
    void gatherRest(int numSamples) noexcept;
    void restBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    // Moves every advancing node on as numSamples rendered samples would have.
    void advanceAtRest(int numSamples) noexcept;

    std::vector<ProcessOp*> processOps;
    // The nodes a skipped block advances (room for every process operation).
    std::vector<QXVProcessorNodeBase*> restAdvancers;
    RestMarks restMarks;
    bool restReady = false;
    int inputChannelsRead = 0;

    JUCE_DECLARE_NON_COPYABLE(GraphRenderSequence)
};
} // namespace BrenvikAudio
