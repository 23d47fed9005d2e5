// The session log, the real-time queues, the message bus and the safe listener
// lists. All of them run on the message thread (the benchmark's main thread)
// unless a worker is named.

#include "core/QXVLog.h"
#include "core/QXVRealtime.h"
#include "core/QXVSafeListenerList.h"
#include "managers/session/QXVLogger.h"
#include "managers/session/QXVMessageManager.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its dispatch loop (its Linux message loop).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop until the condition holds.
template <typename Condition> void dispatchUntil(Condition condition)
{
    while (!condition())
        juce::dispatchNextMessageOnSystemQueue(true);
}

// A thread that runs one job each time it is asked to, then waits again.
class Worker
{
public:
    explicit Worker(std::function<void()> jobToRun) : job(std::move(jobToRun)), thread([this] { run(); }) {}
    ~Worker()
    {
        stopping = true;
        go.signal();
        thread.join();
    }
    void trigger() { go.signal(); }

private:
    void run()
    {
        for (;;)
        {
            go.wait();
            if (stopping)
                return;
            job();
        }
    }

    std::function<void()> job;
    juce::WaitableEvent go;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

//==============================================================================
// Log entries

// One entry of 1 or 15 lines above the threshold: formatting, the lock, open, append, close.
void BM_LogEntryWritten(benchmark::State& state)
{
    QXVLogger logger(nullptr);
    juce::String text = "Preset loaded in 12 ms";
    for (int i = 1; i < state.range(0); ++i)
        text << "\nline " << i << " of a longer entry";
    for (auto _ : state)
        logger.stream() << QXVLogLevel::INFO << text;
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("entries/s, file included");
}
BENCHMARK(BM_LogEntryWritten)->Arg(1)->Arg(15);

// An entry below the threshold: collected, then dropped.
void BM_LogEntryBelowThreshold(benchmark::State& state)
{
    QXVLogger logger(nullptr);
    logger.setThreshold(static_cast<int>(QXVLogLevel::WARN));
    for (auto _ : state)
        logger.stream() << QXVLogLevel::DEBUG << "voice " << 12 << " stolen";
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEntryBelowThreshold);

void BM_FormatLogLine(benchmark::State& state)
{
    const juce::String tag("3f9c0d1a"), text("Preset loaded in 12 ms");
    for (auto _ : state)
        benchmark::DoNotOptimize(formatLogLine(text, QXVLogLevel::INFO, tag));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLogLine);

//==============================================================================
// Real-time queues

// One push of an audio-thread log record; the queue is emptied (untimed) when full.
void BM_RealtimeLogPush(benchmark::State& state)
{
    std::size_t consumed = 0;
    QXVRealtimeQueue<QXVRealtimeLogRecord> queue([&](const QXVRealtimeLogRecord&) { ++consumed; },
                                                 [](int) {});
    QXVRealtimeLogRecord record;
    record.text = "xrun";
    int pushed = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(queue.push(record));
        if (++pushed == QXVRealtimeQueue<QXVRealtimeLogRecord>::capacity)
        {
            state.PauseTiming();
            queue.drain();
            pushed = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RealtimeLogPush);

void BM_RealtimeMessagePush(benchmark::State& state)
{
    QXVMessageManager bus(nullptr);
    int pushed = 0;
    for (auto _ : state)
    {
        bus.postMessageRealtime("NOBODY_LISTENS", 1, 0.5, true);
        if (++pushed == QXVRealtimeQueue<QXVRealtimeLogRecord>::capacity)
        {
            state.PauseTiming();
            bus.drainRealtimeMessages();
            pushed = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RealtimeMessagePush);

// Draining a full queue of real-time messages: each becomes a bus post to one listener.
void BM_RealtimeMessageDrain(benchmark::State& state)
{
    QXVMessageManager bus(nullptr);
    QXVMessageListener listener(nullptr);
    int delivered = 0;
    listener.messageHandler = [&](const QXVMessage*) { ++delivered; };
    bus.addListener("METER", &listener);
    constexpr int batch = QXVRealtimeQueue<QXVRealtimeLogRecord>::capacity;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < batch; ++i)
            bus.postMessageRealtime("METER", i);
        state.ResumeTiming();
        bus.drainRealtimeMessages();
    }
    bus.removeListener("METER", &listener);
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetLabel("messages/s");
}
BENCHMARK(BM_RealtimeMessageDrain);

//==============================================================================
// Message bus

// A message-thread post to N listeners of one name, among 100 names in the map.
void BM_BusPost(benchmark::State& state)
{
    QXVMessageManager bus(nullptr);
    std::vector<std::unique_ptr<QXVMessageListener>> listeners;
    int delivered = 0;
    auto add = [&](const juce::String& name)
    {
        listeners.push_back(std::make_unique<QXVMessageListener>(nullptr));
        listeners.back()->messageHandler = [&](const QXVMessage*) { ++delivered; };
        bus.addListener(name, listeners.back().get());
    };
    for (int n = 1; n < 100; ++n)
        add("OTHER_NAME_" + juce::String(n));
    for (int i = 0; i < state.range(0); ++i)
        add("POSTED_NAME");

    const juce::String name("POSTED_NAME");
    for (auto _ : state)
        bus.postMessage(name, 1, {}, {}, {});

    for (auto& l : listeners)
        bus.removeListener("POSTED_NAME", l.get());
    state.SetItemsProcessed(state.iterations());
    state.counters["deliveries"] = benchmark::Counter(delivered, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BusPost)->Arg(1)->Arg(10)->Arg(100);

// From a worker's post to the handler on the message thread.
void BM_BusWorkerPostLatency(benchmark::State& state)
{
    QXVMessageManager bus(nullptr);
    QXVMessageListener listener(nullptr);
    std::atomic<bool> arrived{false};
    std::chrono::steady_clock::time_point posted, handled;
    listener.messageHandler = [&](const QXVMessage*)
    {
        handled = std::chrono::steady_clock::now();
        arrived = true;
    };
    bus.addListener("FROM_WORKER", &listener);
    Worker worker(
        [&]
        {
            posted = std::chrono::steady_clock::now();
            bus.postMessage("FROM_WORKER", {}, {}, {}, {});
        });

    for (auto _ : state)
    {
        arrived = false;
        worker.trigger();
        dispatchUntil([&] { return arrived.load(); });
        state.SetIterationTime(std::chrono::duration<double>(handled - posted).count());
    }
    bus.removeListener("FROM_WORKER", &listener);
}
BENCHMARK(BM_BusWorkerPostLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

//==============================================================================
// Safe listener lists

struct CountingListener
{
    int calls = 0;
};

// A call on the message thread: every listener at once.
void BM_SafeListCallDirect(benchmark::State& state)
{
    std::vector<CountingListener> listeners(static_cast<size_t>(state.range(0)));
    QXVSafeListenerList<CountingListener> list;
    for (auto& l : listeners)
        list.addListener(&l);
    for (auto _ : state)
        list.call([](CountingListener& l) { ++l.calls; });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SafeListCallDirect)->Arg(1)->Arg(50);

// Calls from a worker, posted and run on the message thread (64 per iteration).
void BM_SafeListCallDeferred(benchmark::State& state)
{
    constexpr int batch = 64;
    std::vector<CountingListener> listeners(static_cast<size_t>(state.range(0)));
    QXVSafeListenerList<CountingListener> list;
    for (auto& l : listeners)
        list.addListener(&l);
    std::atomic<int> done{0};
    Worker worker(
        [&]
        {
            for (int i = 0; i < batch; ++i)
                list.call(
                    [&](CountingListener& l)
                    {
                        ++l.calls;
                        if (&l == &listeners.back())
                            ++done;
                    });
        });

    for (auto _ : state)
    {
        done = 0;
        worker.trigger();
        dispatchUntil([&] { return done.load() == batch; });
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetLabel("calls/s");
}
BENCHMARK(BM_SafeListCallDeferred)->Arg(1)->Arg(50);
} // namespace
