#include "TestProcessor.h"

#include "graph/QXVAudioGraphManager.h"

#include <chrono>

namespace tessaly::test
{
MidiEventAt MidiEventAt::noteOn(juce::int64 position, int note, int velocity)
{
    MidiEventAt event;
    event.position = position;
    event.data[0] = 0x90;
    event.data[1] = static_cast<juce::uint8>(note);
    event.data[2] = static_cast<juce::uint8>(velocity);
    event.numBytes = 3;
    return event;
}

TestProcessor::TestProcessor(int latencySamples, AudioMode audioMode)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      mode(audioMode)
{
    processCalls.reserve(maxProcessRecords);
    receivedMidi.reserve(maxMidiRecords);
    toEmit.reserve(maxMidiRecords);
    setLatency(latencySamples);
}

TestProcessor& TestProcessor::addTo(QXVAudioGraphManager& graph, int nodeId, int latencySamples,
                                    AudioMode audioMode)
{
    auto node = std::make_unique<TestProcessor>(latencySamples, audioMode);
    auto& result = *node;
    const bool added = graph.addNode(std::move(node), nodeId);
    jassert(added);
    juce::ignoreUnused(added);
    return result;
}

void TestProcessor::setLatency(int samples)
{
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
    captureLimit = static_cast<size_t>(juce::jmax(0, numSamples));
    capturedInput.clear();
    capturedInput.reserve(captureLimit);
}

std::vector<TestProcessor::PrepareCall> TestProcessor::getPrepareCalls() const
{
    const std::lock_guard<std::mutex> guard(prepareRecordLock);
    return prepareCalls;
}

void TestProcessor::clearRecords()
{
    {
        const std::lock_guard<std::mutex> guard(prepareRecordLock);
        prepareCalls.clear();
    }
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
    if (const int sleepMs = prepareSleepMs.load(); sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    {
        const std::lock_guard<std::mutex> guard(prepareRecordLock);
        prepareCalls.push_back({sampleRate, blockSize, std::this_thread::get_id()});
    }
    preparedRate = sampleRate;
    preparedBlockSize = blockSize;
    streamPosition = 0;
    capturedInput.clear();
    clearDelay();
}

void TestProcessor::reset()
{
    ++numResets;
    clearDelay();
}

void TestProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin(2, buffer.getNumChannels());
    const juce::int64 start = streamPosition.load();

    if (processCalls.size() < processCalls.capacity())
        processCalls.push_back({start, n, std::this_thread::get_id()});
    else
        overflowed = true;

    for (const auto meta : midi)
    {
        if (meta.samplePosition < 0 || meta.samplePosition >= n)
            ++numEventsOutsideBlock;
        if (receivedMidi.size() >= receivedMidi.capacity())
        {
            overflowed = true;
            break;
        }
        MidiEventAt event;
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
                for (int i = 0; i < n; ++i)
                    data[i] = signal ? signal(ch, start + i) : 0.0f;
            }
            break;
        }
    }

    for (const auto& event : toEmit)
        if (event.position >= start && event.position < start + n)
            midi.addEvent(event.data, event.numBytes, static_cast<int>(event.position - start));

    streamPosition = start + n;
    ++numProcessCalls;
}
} // namespace tessaly::test
