/*
 * Implements a recording audio node and the helpers that place such nodes in a graph as one serial
 * chain. Setting a node up sizes its delay lines and reserves its record buffers, so that
 * processing can append without allocating. Each prepare restarts the stream at position 0, and
 * each process call then notes its start, logs incoming MIDI, writes audio for the chosen mode,
 * adds due events and advances the position. Prepare and release records are guarded by a mutex.
 * The processing records are not, so they may be read or cleared only while no block is running.
 */
#include "TestProcessor.h"

#include "graph/QXVAudioGraphManager.h"

#include <chrono>

namespace tessaly::test
{
MidiEventAt MidiEventAt::noteOn(juce::int64 position, int note, int velocity)
{
    // 0x90 is the MIDI note-on status for the first channel. By the MIDI standard a velocity of 0
    // makes the message count as a note-off.
    MidiEventAt event;
    event.position = position;
    event.data[0] = 0x90;
    event.data[1] = static_cast<juce::uint8>(note);
    event.data[2] = static_cast<juce::uint8>(velocity);
    event.numBytes = 3;
    return event;
}

namespace
{
// A bypass parameter that holds any value, NaN included.
class RawParameter : public juce::AudioProcessorParameter
{
public:
    float getValue() const override { return value.load(); }
    void setValue(float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName(int) const override { return "Bypass"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText(const juce::String& text) const override { return text.getFloatValue(); }
    bool isBoolean() const override { return true; }

private:
    std::atomic<float> value{0.0f};
};

using Connection = QXVAudioGraphManager::Connection;

Connection link(int source, int sourceChannel, int destination, int destinationChannel)
{
    return {{static_cast<juce::uint32>(source), sourceChannel},
            {static_cast<juce::uint32>(destination), destinationChannel}};
}

// Wires every test node of a chain graph in series, by ascending node ID.
void rewireChain(QXVAudioGraphManager& graph)
{
    constexpr int midi = BrenvikAudio::midiChannelIndex;
    graph.setRebuildEnabled(false);
    for (const auto& c : graph.getConnections())
        graph.removeConnection(c);

    // Audio and MIDI start from separate input nodes, so two cursors are kept; they coincide after
    // the first test node. With test nodes 1 and 2 the audio path becomes 4093, 1, 2, 4095. With
    // no test node the inputs are wired straight to the outputs.
    int previous = TestProcessor::chainAudioInputId;
    int previousMidi = TestProcessor::chainMidiInputId;
    for (const auto& node : graph.getNodes())
    {
        // Skips the four graph ends, which are linked by their fixed IDs. Nothing is sorted here,
        // so the chain follows the order in which getNodes yields the nodes.
        if (dynamic_cast<TestProcessor*>(node->getProcessor()) == nullptr)
            continue;
        const int id = static_cast<int>(node->nodeID);
        for (int ch = 0; ch < 2; ++ch)
            graph.addConnection(link(previous, ch, id, ch));
        graph.addConnection(link(previousMidi, midi, id, midi));
        previous = previousMidi = id;
    }
    for (int ch = 0; ch < 2; ++ch)
        graph.addConnection(link(previous, ch, TestProcessor::chainAudioOutputId, ch));
    graph.addConnection(link(previousMidi, midi, TestProcessor::chainMidiOutputId, midi));
    graph.setRebuildEnabled(true);
}
} // namespace

juce::AudioProcessor::BusesProperties TestProcessor::makeLayout(int numInputs, int numOutputs)
{
    // A count of zero adds no bus at all on that side, rather than a bus without channels.
    BusesProperties layout;
    if (numInputs > 0)
        layout = layout.withInput("Input", juce::AudioChannelSet::discreteChannels(numInputs), true);
    if (numOutputs > 0)
        layout = layout.withOutput("Output", juce::AudioChannelSet::discreteChannels(numOutputs), true);
    return layout;
}

TestProcessor::TestProcessor(int latencySamples, AudioMode audioMode)
    : juce::AudioProcessor(makeLayout(2, 2)), mode(audioMode)
{
    // The capacity reserved here is also the limit that recordCall and processBlock test before
    // they append.
    processCalls.reserve(maxProcessRecords);
    receivedMidi.reserve(maxMidiRecords);
    toEmit.reserve(maxMidiRecords);
    setLatency(latencySamples);
}

TestProcessor::TestProcessor(int numInputs, int numOutputs, int latencySamples, bool acceptsMidiEvents,
                             bool producesMidiEvents)
    : juce::AudioProcessor(makeLayout(numInputs, numOutputs)), mode(AudioMode::ramp),
      midiIn(acceptsMidiEvents), midiOut(producesMidiEvents)
{
    processCalls.reserve(maxProcessRecords);
    receivedMidi.reserve(maxMidiRecords);
    toEmit.reserve(maxMidiRecords);
    setLatency(latencySamples);
}

QXVAudioGraphManager& TestProcessor::makeChainGraph(QXVAudioGraphManager& graph)
{
    using IO = QXVAudioGraphManager::AudioGraphIOProcessor;
    // The engine's groups point at its nodes: they go with them.
    graph.clearEngine();
    graph.addNode(std::make_unique<IO>(IO::audioInput), chainAudioInputId);
    graph.addNode(std::make_unique<IO>(IO::midiInput), chainMidiInputId);
    graph.addNode(std::make_unique<IO>(IO::audioOutput), chainAudioOutputId);
    graph.addNode(std::make_unique<IO>(IO::midiOutput), chainMidiOutputId);
    rewireChain(graph);
    return graph;
}

TestProcessor& TestProcessor::addTo(QXVAudioGraphManager& graph, int nodeId, int latencySamples,
                                    AudioMode audioMode)
{
    auto node = std::make_unique<TestProcessor>(latencySamples, audioMode);
    // The reference is taken before the pointer is moved into the graph. Moving a unique_ptr
    // leaves the object where it is, so the reference holds for as long as the graph keeps the
    // node.
    auto& result = *node;
    const bool added = graph.addNode(std::move(node), static_cast<juce::uint32>(nodeId)) != nullptr;
    jassert(added);
    juce::ignoreUnused(added);
    rewireChain(graph);
    return result;
}

juce::AudioProcessorParameter& TestProcessor::addBypassParameter()
{
    // The node itself owns the parameter, and a second call destroys the earlier one along with
    // any reference to it. Until the first call getBypassParameter returns null.
    bypassParameter = std::make_unique<RawParameter>();
    return *bypassParameter;
}

void TestProcessor::setLatency(int samples)
{
    // A negative latency counts as 0. Both lines get the same length because they share
    // delayIndex, and refilling them drops any audio still in flight.
    samples = juce::jmax(0, samples);
    for (auto& line : delayLine)
        line.assign(static_cast<size_t>(samples), 0.0f);
    delayIndex = 0;
    setLatencySamples(samples);
}

void TestProcessor::emitAt(const MidiEventAt& event)
{
    toEmit.push_back(event);
}

void TestProcessor::captureInput(int numSamples)
{
    // Zero or less turns capturing off. The memory is reserved here so that processBlock can
    // append up to the limit without allocating.
    captureLimit = static_cast<size_t>(juce::jmax(0, numSamples));
    capturedInput.clear();
    capturedInput.reserve(captureLimit);
}

std::vector<TestProcessor::PrepareCall> TestProcessor::getPrepareCalls() const
{
    const std::lock_guard<std::mutex> guard(prepareRecordLock);
    return prepareCalls;
}

std::vector<std::thread::id> TestProcessor::getReleaseThreads() const
{
    const std::lock_guard<std::mutex> guard(prepareRecordLock);
    return releaseThreads;
}

void TestProcessor::releaseResources()
{
    {
        const std::lock_guard<std::mutex> guard(prepareRecordLock);
        releaseThreads.push_back(std::this_thread::get_id());
    }
    // The callback runs after the lock is dropped, so it may call getReleaseThreads or
    // clearRecords; the mutex is not recursive and would otherwise deadlock.
    if (onRelease)
        onRelease();
}

void TestProcessor::clearRecords()
{
    {
        const std::lock_guard<std::mutex> guard(prepareRecordLock);
        prepareCalls.clear();
        releaseThreads.clear();
    }
    // Clearing a vector keeps its capacity, so the record limits stay in force. Captured input,
    // numProcessCalls and numResets are left as they are.
    processCalls.clear();
    receivedMidi.clear();
    numEventsOutsideBlock = 0;
    overflowed = false;
}

void TestProcessor::clearDelay()
{
    for (auto& line : delayLine)
        std::fill(line.begin(), line.end(), 0.0f);
    delayIndex = 0;
}

void TestProcessor::prepareToPlay(double sampleRate, int blockSize)
{
    // The sleep comes before the lock is taken, so a test can still read the prepare records while
    // a prepare is held open.
    if (const int sleepMs = prepareSleepMs.load(); sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    {
        const std::lock_guard<std::mutex> guard(prepareRecordLock);
        prepareCalls.push_back({sampleRate, blockSize, std::this_thread::get_id()});
    }
    preparedRate = sampleRate;
    preparedBlockSize = blockSize;
    // Later process records count from 0 again, while those of the earlier stream stay in the list
    // until clearRecords.
    streamPosition = 0;
    capturedInput.clear();
    clearDelay();
}

void TestProcessor::reset()
{
    // Only the delayed audio is dropped; the stream position goes on, unlike in prepareToPlay.
    ++numResets;
    clearDelay();
}

void TestProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin(2, buffer.getNumChannels());
    const juce::int64 start = streamPosition.load();
    recordCall(start, n, false);

    for (const auto meta : midi)
    {
        // A misplaced event is counted and still recorded below, with its position beyond the
        // block.
        if (meta.samplePosition < 0 || meta.samplePosition >= n)
            ++numEventsOutsideBlock;
        if (receivedMidi.size() >= receivedMidi.capacity())
        {
            // The list is full, so the remaining events of this block are neither recorded nor
            // checked for their position.
            overflowed = true;
            break;
        }
        MidiEventAt event;
        // Turns the offset within the block into a stream position: offset 10 in a block starting
        // at 512 is stored as 522. Messages longer than three bytes keep their first three.
        event.position = start + meta.samplePosition;
        event.numBytes = juce::jmin(3, meta.numBytes);
        for (int i = 0; i < event.numBytes; ++i)
            event.data[i] = meta.data[i];
        receivedMidi.push_back(event);
    }
    if (!passMidiThrough)
        midi.clear();

    if (channels > 0 && n > 0)
    {
        // The input must be copied before the switch, since the modes below overwrite the same
        // buffer.
        const auto* in = buffer.getReadPointer(0);
        for (int i = 0; i < n && capturedInput.size() < captureLimit; ++i)
            capturedInput.push_back(in[i]);

        switch (mode)
        {
        case AudioMode::passThrough:
        {
            const int latency = static_cast<int>(delayLine[0].size());
            if (latency == 0)
                break;
            // Each channel starts from the same index, and the shared one is stored only after all
            // channels are done. With latency 3 and cleared lines, input 1, 2, 3, 4 gives 0, 0, 0,
            // 1 and leaves the index at 1.
            int index = delayIndex;
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* data = buffer.getWritePointer(ch);
                auto& line = delayLine[ch];
                index = delayIndex;
                for (int i = 0; i < n; ++i)
                {
                    const float delayed = line[static_cast<size_t>(index)];
                    line[static_cast<size_t>(index)] = data[i];
                    data[i] = delayed;
                    if (++index == latency)
                        index = 0;
                }
            }
            delayIndex = index;
            break;
        }
        case AudioMode::silence:
            buffer.clear();
            break;
        case AudioMode::signal:
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* data = buffer.getWritePointer(ch);
                // Without a signal function the mode writes zeros.
                for (int i = 0; i < n; ++i)
                    data[i] = signal ? signal(ch, start + i) : 0.0f;
            }
            break;
        case AudioMode::ramp:
            break;
        }
    }
    // Handled apart from the switch because a ramp node may have more than the two channels that
    // the switch is limited to.
    if (mode == AudioMode::ramp)
    {
        for (int ch = 0; ch < juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        {
            auto* data = buffer.getWritePointer(ch);
            for (int i = 0; i < n; ++i)
                data[i] = rampValue(ch, start + i);
        }
    }

    // Runs after the incoming MIDI was cleared, so the node's own events survive. The range
    // excludes its end: for a start of 512 and 256 samples, position 767 goes out at offset 255,
    // and 768 waits for the next block. Events stay in the list, so they are sent again when a new
    // prepare restarts the stream.
    for (const auto& event : toEmit)
        if (event.position >= start && event.position < start + n)
            midi.addEvent(event.data, event.numBytes, static_cast<int>(event.position - start));

    streamPosition = start + n;
    ++numProcessCalls;
}

void TestProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::int64 start = streamPosition.load();
    recordCall(start, buffer.getNumSamples(), true);
    // The stream moves on under bypass too, so an event due within a bypassed block is passed
    // over. Audio, MIDI and delay lines are not touched, and numProcessCalls does not count the
    // call.
    streamPosition = start + buffer.getNumSamples();
}

void TestProcessor::recordCall(juce::int64 start, int numSamples, bool bypassed) noexcept
{
    // Staying below the capacity means push_back never reallocates. Once full, the earliest
    // records are kept and later calls only set the overflow flag.
    if (processCalls.size() < processCalls.capacity())
        processCalls.push_back({start, numSamples, std::this_thread::get_id(), bypassed});
    else
        overflowed = true;
}
} // namespace tessaly::test
