#pragma once

// A prepared processor as a host holds it: prepared at 48 kHz, rendering
// silence on an audio thread of its own at the pace of real time, with that
// thread's CPU clock, the CPU time of each of its recent blocks and its kernel
// thread id for the benchmarks that keep its cost apart from everything else's.
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/session/QXVMessageManager.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace tessaly::bench
{
// The calling thread's kernel id (as /proc/self/task names it).
inline long ownThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

class RenderingProcessor
{
public:
    static constexpr int blockSize = 480; // 10 ms at 48 kHz

    RenderingProcessor()
    {
        processor.setRateAndBufferSizeDetails(48000.0, blockSize);
        processor.prepareToPlay(48000.0, blockSize);
        running = true;
        thread = std::thread(
            [this]
            {
                renderThreadId = ownThreadId();
                juce::AudioBuffer<float> buffer(juce::jmax(2, processor.getTotalNumOutputChannels()),
                                                blockSize);
                juce::MidiBuffer midi;
                auto next = Clock::now();
                int sounding = 0;
                double lastEnd = threadCpuSeconds();
                while (running)
                {
                    // Notes 48, 49, ... held or let go to the count asked for.
                    for (const int wanted = heldNotes.load(); sounding != wanted;)
                        if (sounding < wanted)
                            midi.addEvent(juce::MidiMessage::noteOn(1, 48 + sounding++, 0.8f), 0);
                        else
                            midi.addEvent(juce::MidiMessage::noteOff(1, 48 + --sounding), 0);
                    buffer.clear();
                    processor.processBlock(buffer, midi);
                    // The thread's CPU since the last block's end (one clock read a block).
                    const double now = threadCpuSeconds();
                    const auto done = blocksRendered.load(std::memory_order_relaxed);
                    blockCpu[static_cast<size_t>(done % blockHistory)].store(
                        static_cast<float>(now - lastEnd), std::memory_order_relaxed);
                    blocksRendered.store(done + 1, std::memory_order_release);
                    lastEnd = now;
                    midi.clear();
                    next += std::chrono::milliseconds(10);
                    std::this_thread::sleep_until(next);
                }
            });
        pthread_getcpuclockid(thread.native_handle(), &renderClock);
        tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 10000);
        while (renderThreadId.load() == 0)
            std::this_thread::yield();
    }

    ~RenderingProcessor()
    {
        running = false;
        thread.join();
        processor.releaseResources();
        tessaly::test::waitUntilNoJobs(*processor.getThreadPoolManager(), 10000);
    }

    // The render thread's CPU seconds so far.
    double renderCpuSeconds() const
    {
        timespec t{};
        clock_gettime(renderClock, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

    long getRenderThreadId() const { return renderThreadId.load(); }

    // Blocks rendered so far, and the CPU seconds of the render thread in
    // block `index` (one of the last `blockHistory`), from the end of the
    // block before to its own.
    static constexpr int blockHistory = 1 << 14; // 164 s of blocks
    long long getBlocksRendered() const { return blocksRendered.load(std::memory_order_acquire); }
    double blockCpuSeconds(long long index) const
    {
        return blockCpu[static_cast<size_t>(index % blockHistory)].load(std::memory_order_relaxed);
    }

    // Holds that many notes from the next block on (0 lets them go).
    void holdNotes(int count) { heldNotes = juce::jlimit(0, 64, count); }

    void post(const char* name, const juce::var& value = {}, const juce::var& value2 = {})
    {
        processor.getMessageManager()->postMessage(name, value, value2, {}, {});
    }

    tessaly::test::ScopedTestFolders folders; // before the processor: its support folder
    TessalyAudioProcessor processor;

private:
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<long> renderThreadId{0};
    std::atomic<int> heldNotes{0};
    std::atomic<long long> blocksRendered{0};
    std::array<std::atomic<float>, blockHistory> blockCpu{};
    clockid_t renderClock{};
};
} // namespace tessaly::bench
