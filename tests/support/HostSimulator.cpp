/*
 * Plays the part of a plug-in host: it fills a buffer with input, calls the processor block by
 * block and moves a sample position and an optional play head along. prepare() comes first, since
 * it allocates the buffer that runBlock() works in. Blocks are then driven either from the calling
 * thread, with run() collecting audio and MIDI, or from a background thread. Both ways go through
 * runBlock() and share its position, buffer and MIDI, so they are not meant to overlap.
 */
#include "HostSimulator.h"

#include <algorithm>
#include <chrono>

namespace tessaly::test
{
juce::Optional<juce::AudioPlayHead::PositionInfo> FakePlayHead::getPosition() const
{
    // An empty result stands for a host that reports no position at all; a missing time or tempo
    // below is a separate case.
    if (!providesPosition.load())
        return {};
    PositionInfo info;
    info.setIsPlaying(playing.load());
    if (hasTime.load())
        info.setTimeInSamples(timeInSamples.load());
    if (hasBpm.load())
        info.setBpm(bpm.load());
    return info;
}

void FakePlayHead::advance(int numSamples) noexcept
{
    if (playing.load())
        timeInSamples += numSamples;
}

//==============================================================================
HostSimulator::HostSimulator(juce::AudioProcessor& processorToDrive, double rate, int hostBlockSize,
                             int maxBlockSize)
    : processor(processorToDrive), sampleRate(rate), blockSize(hostBlockSize),
      capacity(juce::jmax(hostBlockSize, maxBlockSize, 1))
{
    // Room reserved up front, so that adding events between blocks seldom has to allocate.
    hostMidi.ensureSize(8192);
}

HostSimulator::~HostSimulator()
{
    // The thread uses the processor and the play head, so it has to end before the play head is
    // detached.
    stopThread();
    if (playHead != nullptr)
        processor.setPlayHead(nullptr);
}

void HostSimulator::prepare()
{
    // Input and output share one buffer, so it needs the larger count: 1 input and 2 outputs give
    // 2 channels.
    numChannels = juce::jmax(1, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    storage.setSize(numChannels, capacity);
    storage.clear();
    // The processor is told the host's block size, while the storage holds `capacity` samples;
    // with a larger maximum, runBlock() can pass blocks longer than announced.
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

void HostSimulator::setPlayHead(FakePlayHead* newPlayHead)
{
    playHead = newPlayHead;
    processor.setPlayHead(newPlayHead);
}

// Returns false when the processor was suspended and the block was not processed. Zero samples are
// allowed.
bool HostSimulator::runBlock(int numSamples)
{
    jassert(numSamples >= 0 && numSamples <= capacity);
    numSamples = juce::jlimit(0, capacity, numSamples);

    const int numInputs = processor.getTotalNumInputChannels();
    const int numOutputs = processor.getTotalNumOutputChannels();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = storage.getWritePointer(ch);
        // Channels beyond the inputs are zeroed, so output left from the previous block does not
        // reach the processor.
        for (int i = 0; i < numSamples; ++i)
            data[i] = (ch < numInputs && input) ? input(ch, position + i) : 0.0f;
    }

    // Refers to the storage without copying: the next block overwrites what the view shows.
    lastBlockView.setDataToReferTo(storage.getArrayOfWritePointers(), numChannels, numSamples);
    bool processed = false;
    {
        // suspendProcessing() takes this same lock, so the suspended state cannot change between
        // the check and the end of the block.
        const juce::ScopedLock sl(processor.getCallbackLock());
        if (processor.isSuspended())
        {
            // Without this the input, which lies in the same channels, would come out as output.
            for (int ch = 0; ch < juce::jmin(numOutputs, numChannels); ++ch)
                lastBlockView.clear(ch, 0, numSamples);
            hostMidi.clear();
        }
        else
        {
            if (bypassed.load())
                processor.processBlockBypassed(lastBlockView, hostMidi);
            else
                processor.processBlock(lastBlockView, hostMidi);
            processed = true;
        }
    }

    // Time moves on for suspended blocks too, and only after the call, so the processor sees the
    // position of the block's first sample.
    position += numSamples;
    if (playHead != nullptr)
        playHead->advance(numSamples);
    return processed;
}

HostSimulator::Capture HostSimulator::run(juce::int64 numSamples, const std::vector<int>& blockSizes,
                                          const std::vector<MidiEventAt>& events)
{
    Capture capture;
    capture.startPosition = position;
    const int numOutputs = juce::jmax(1, processor.getTotalNumOutputChannels());
    capture.channels.resize(static_cast<size_t>(numOutputs));
    for (auto& channel : capture.channels)
        channel.reserve(static_cast<size_t>(numSamples));

    const juce::int64 end = position + numSamples;
    size_t sizeIndex = 0;
    while (position < end)
    {
        // The sizes repeat in turn and the last block is cut to fit: 1000 samples with sizes 256
        // and 100 run as 256, 100, 256, 100, 256 and 32.
        int n = blockSizes.empty() ? blockSize : blockSizes[sizeIndex++ % blockSizes.size()];
        n = static_cast<int>(juce::jmin<juce::int64>(n, end - position));

        hostMidi.clear();
        // Event positions count on the host's running position, not from the start of this run. An
        // event at 300 falls into the block from 256 to 511 at offset 44.
        for (const auto& event : events)
            if (event.position >= position && event.position < position + n)
                hostMidi.addEvent(event.data, event.numBytes, static_cast<int>(event.position - position));

        // Kept because runBlock() moves `position`, and the output MIDI below is placed relative
        // to the block's start.
        const juce::int64 blockStart = position;
        capture.blockProcessed.push_back(runBlock(n));

        for (int ch = 0; ch < numOutputs; ++ch)
        {
            auto& out = capture.channels[static_cast<size_t>(ch)];
            if (ch < lastBlockView.getNumChannels())
                out.insert(out.end(), lastBlockView.getReadPointer(ch), lastBlockView.getReadPointer(ch) + n);
            else
                out.insert(out.end(), static_cast<size_t>(n), 0.0f);
        }
        // The buffer now holds what the processor left in it. Messages longer than three bytes are
        // captured by their first three.
        for (const auto meta : hostMidi)
        {
            if (meta.samplePosition < 0 || meta.samplePosition >= n)
            {
                ++capture.midiOutsideBlock;
                continue;
            }
            MidiEventAt event;
            event.position = blockStart + meta.samplePosition;
            event.numBytes = juce::jmin(3, meta.numBytes);
            for (int i = 0; i < event.numBytes; ++i)
                event.data[i] = meta.data[i];
            capture.midi.push_back(event);
        }
    }
    return capture;
}

//==============================================================================
void HostSimulator::startThread(bool realTime)
{
    // Assigning to a thread that is still joinable would end the program.
    stopThread();
    threadShouldRun = true;
    thread = std::thread([this, realTime] { threadLoop(realTime); });
}

void HostSimulator::stopThread()
{
    threadShouldRun = false;
    // Waits for the block in progress, so this must not be called from `onBlock`, which runs on
    // that thread.
    if (thread.joinable())
        thread.join();
}

bool HostSimulator::waitForBlocks(int count, int timeoutMs)
{
    // Counts from now: with 40 blocks run and a count of 5, it waits for 45. Only the background
    // thread's blocks count.
    const int target = blocksRun.load() + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (blocksRun.load() < target)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void HostSimulator::threadLoop(bool realTime)
{
    using clock = std::chrono::steady_clock;
    const auto blockDuration =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(blockSize / sampleRate));
    auto next = clock::now();
    while (threadShouldRun.load())
    {
        hostMidi.clear();
        const bool processed = runBlock(blockSize);
        if (onBlock)
            onBlock(processed, lastBlockView);
        // Counted after `onBlock`, so when waitForBlocks() sees the block, its callback has
        // finished.
        ++blocksRun;

        if (realTime)
        {
            // Like a sound card: a late block is not made up for by a burst.
            next = std::max(next + blockDuration, clock::now());
            // With 10 ms blocks, one that takes 25 ms is followed at once by the next, and the
            // schedule continues from there.
            std::this_thread::sleep_until(next);
        }
        else
        {
            std::this_thread::yield();
        }
    }
}
} // namespace tessaly::test
