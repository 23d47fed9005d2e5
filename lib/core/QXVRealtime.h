#pragma once

#include "core/QXVLog.h"
#include "core/QXVServiceTicker.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

// Marks the calling thread as running audio code for the scope's lifetime.
// Code inside may only use the real-time paths (logRealtime, postMessageRealtime).
class QXVRealtimeScope
{
public:
    QXVRealtimeScope() noexcept;
    ~QXVRealtimeScope() noexcept;

    static bool isActive() noexcept;

    // A non-real-time facility used inside the scope counts as a violation.
    static void noteViolation(const char* what) noexcept;
    static int getViolationCount() noexcept;
    static void resetViolationCount() noexcept;

private:
    bool wasActive;
};

// A number, a flag or nothing: what a real-time message value may hold.
struct QXVRealtimeValue
{
    enum class Type
    {
        Void,
        Int,
        Double,
        Bool
    };

    QXVRealtimeValue() noexcept = default;
    QXVRealtimeValue(int v) noexcept : type(Type::Int), number(v) {}
    QXVRealtimeValue(double v) noexcept : type(Type::Double), number(v) {}
    QXVRealtimeValue(float v) noexcept : type(Type::Double), number(v) {}
    QXVRealtimeValue(bool v) noexcept : type(Type::Bool), number(v ? 1.0 : 0.0) {}

    juce::var toVar() const;

    Type type = Type::Void;
    double number = 0.0;
};

// A wait-free single-producer queue of fixed records, drained in order on the
// message thread by the shared service ticker: every 10 ms while records come
// (or something plays, or an editor is open), at the ticker's idle poll
// (QXVServiceTicker::idleIntervalMs) otherwise. When full, records are dropped
// and counted.
template <typename Record> class QXVRealtimeQueue
{
public:
    static constexpr int capacity = 1024;
    static constexpr int drainIntervalMs = 10;

    explicit QXVRealtimeQueue(std::function<void(const Record&)> consumer,
                              std::function<void(int dropped)> overflowReporter)
        : consume(std::move(consumer)), reportOverflow(std::move(overflowReporter))
    {
        service.start();
    }

    ~QXVRealtimeQueue() { service.stop(); }

    // Any one thread at a time (the audio thread); never blocks, never allocates.
    bool push(const Record& record) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite(1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        records[static_cast<size_t>(size1 > 0 ? start1 : start2)] = record;
        fifo.finishedWrite(1);
        return true;
    }

    // Message thread: hands every queued record to the consumer, in order;
    // returns whether there was any (or a loss to report).
    bool drain()
    {
        const int ready = fifo.getNumReady();
        bool any = ready > 0;
        if (ready > 0)
        {
            int start1, size1, start2, size2;
            fifo.prepareToRead(ready, start1, size1, start2, size2);
            for (int i = 0; i < size1; ++i)
                consume(records[static_cast<size_t>(start1 + i)]);
            for (int i = 0; i < size2; ++i)
                consume(records[static_cast<size_t>(start2 + i)]);
            fifo.finishedRead(size1 + size2);
        }
        if (dropped.load(std::memory_order_relaxed) != 0)
            if (const int lost = dropped.exchange(0, std::memory_order_relaxed); lost > 0)
            {
                any = true;
                if (reportOverflow)
                    reportOverflow(lost);
            }
        return any;
    }

    // Records waiting now.
    int getNumReady() const noexcept { return fifo.getNumReady(); }
    const QXVServiceTicker::Duty& getService() const noexcept { return service; }

private:
    // The framework's FIFO keeps one slot free, so it gets one more than it holds.
    juce::AbstractFifo fifo{capacity + 1};
    std::array<Record, capacity + 1> records{};
    std::atomic<int> dropped{0};
    std::function<void(const Record&)> consume;
    std::function<void(int)> reportOverflow;
    QXVServiceTicker::Duty service{drainIntervalMs, [this] { return drain(); }};
};

// A wait-free single-producer, single-consumer queue of fixed records for
// either direction (the message thread handing events to the audio thread, for
// one). Neither side blocks or allocates; a full queue refuses the record.
template <typename Record, int Capacity> class QXVFixedFifo
{
public:
    static constexpr int capacity = Capacity;

    // The producer's side.
    bool push(const Record& record) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite(1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            return false;
        records[static_cast<size_t>(size1 > 0 ? start1 : start2)] = record;
        fifo.finishedWrite(1);
        return true;
    }

    // The consumer's side: hands at most `count` of the records queued so far to
    // `use`, in order, and takes them out; returns how many.
    template <typename Use> int pop(int count, Use&& use) noexcept { return read(count, use, true); }
    template <typename Use> int popAll(Use&& use) noexcept { return read(fifo.getNumReady(), use, true); }
    // The same, leaving the records queued.
    template <typename Use> int peek(int count, Use&& use) const noexcept
    {
        return const_cast<QXVFixedFifo*>(this)->read(count, use, false);
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    template <typename Use> int read(int count, Use& use, bool consume) noexcept
    {
        const int ready = juce::jmin(count, fifo.getNumReady());
        if (ready <= 0)
            return 0;
        int start1, size1, start2, size2;
        fifo.prepareToRead(ready, start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            use(static_cast<const Record&>(records[static_cast<size_t>(start1 + i)]));
        for (int i = 0; i < size2; ++i)
            use(static_cast<const Record&>(records[static_cast<size_t>(start2 + i)]));
        if (consume)
            fifo.finishedRead(size1 + size2);
        return size1 + size2;
    }

    // The framework's FIFO keeps one slot free, so it gets one more than it holds.
    juce::AbstractFifo fifo{Capacity + 1};
    std::array<Record, Capacity + 1> records{};
};

// One log entry from the audio thread: a level, a static text and two numbers.
struct QXVRealtimeLogRecord
{
    QXVLogLevel level = QXVLogLevel::INFO;
    const char* text = "";
    double a = 0.0, b = 0.0;
    int numbers = 0;
};

// "text a b" with as many numbers as were given.
juce::String formatRealtimeLogRecord(const QXVRealtimeLogRecord& record);
