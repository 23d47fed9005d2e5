#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A plain value that one thread publishes and any thread may copy. The writer
// never waits: it fills the slot the last publication did not use, behind that
// slot's sequence counter, then names it the latest. A reader copies the latest
// slot and checks its counter, so a writer stopped in the middle of a write
// (preempted on a loaded machine) never keeps a reader from the value before;
// a read retries only when the writer laps it, finishing one publication and
// starting the next into the slot being copied. The payload is kept in relaxed
// atomic words, so a torn read is detected and never is a data race.
template <typename T> class QXVPublishedSnapshot
{
    static_assert(std::is_trivially_copyable_v<T>, "snapshots are copied word by word");

public:
    // Writer thread only: stores a copy; the publication count moves on by one.
    void publish(const T& value) noexcept
    {
        publishPausing(value, [] {});
    }

    // Any thread: copies the latest value into `out` and returns its publication
    // number (1 for the first). Returns 0 and leaves `out` alone when nothing has
    // been published yet (or, past many retries, when the writer kept lapping).
    std::uint64_t read(T& out) const noexcept
    {
        for (int attempt = 0; attempt < maxAttempts; ++attempt)
        {
            const auto number = latest.load(std::memory_order_acquire);
            if (number == 0)
                return 0;
            const auto& slot = slots[number % 2];
            const auto before = slot.sequence.load(std::memory_order_acquire);
            if (before != 2 * number)
                continue; // the writer lapped: this slot holds a newer write now
            std::array<std::uint64_t, numWords> words{};
            for (size_t i = 0; i < numWords; ++i)
                words[i] = slot.words[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (slot.sequence.load(std::memory_order_relaxed) == before)
            {
                std::memcpy(static_cast<void*>(&out), words.data(), sizeof(T));
                return number;
            }
        }
        return 0;
    }

    // The number of the latest publication (0 before the first); a reader that
    // remembers it knows whether anything changed since.
    std::uint64_t getPublicationNumber() const noexcept { return latest.load(std::memory_order_acquire); }

    // publish() with `pause` called when half the words are written, as a
    // writer preempted there would stop (tests).
    template <typename Pause> void publishPausingForTesting(const T& value, Pause&& pause)
    {
        publishPausing(value, pause);
    }

private:
    template <typename Pause> void publishPausing(const T& value, Pause&& pause) noexcept
    {
        const auto number = latest.load(std::memory_order_relaxed) + 1;
        auto& slot = slots[number % 2];
        slot.sequence.store(2 * number - 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        std::array<std::uint64_t, numWords> words{};
        std::memcpy(words.data(), static_cast<const void*>(&value), sizeof(T));
        for (size_t i = 0; i < numWords; ++i)
        {
            if (i == numWords / 2)
                pause();
            slot.words[i].store(words[i], std::memory_order_relaxed);
        }
        slot.sequence.store(2 * number, std::memory_order_release);
        latest.store(number, std::memory_order_release);
    }

    static constexpr size_t numWords = (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    static constexpr int maxAttempts = 1000;
    struct Slot
    {
        // 2n once publication n is complete in it, 2n - 1 while it is written.
        std::atomic<std::uint64_t> sequence{0};
        std::array<std::atomic<std::uint64_t>, numWords> words{};
    };
    std::atomic<std::uint64_t> latest{0};
    std::array<Slot, 2> slots{};
};
