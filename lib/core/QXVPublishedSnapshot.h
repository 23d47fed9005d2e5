#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A plain value that one thread publishes and any thread may copy, behind a
// sequence counter: the writer never waits, a reader retries while a write is
// under way. The payload is kept in relaxed atomic words, so a torn read is
// detected by the counter and never is a data race.
template <typename T> class QXVPublishedSnapshot
{
    static_assert(std::is_trivially_copyable_v<T>, "snapshots are copied word by word");

public:
    // Writer thread only: stores a copy; the publication count moves on by one.
    void publish(const T& value) noexcept
    {
        std::array<std::uint64_t, numWords> words{};
        std::memcpy(words.data(), static_cast<const void*>(&value), sizeof(T));
        const auto sequence = counter.load(std::memory_order_relaxed);
        counter.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < numWords; ++i)
            storage[i].store(words[i], std::memory_order_relaxed);
        counter.store(sequence + 2, std::memory_order_release);
    }

    // Any thread: copies the latest value into `out` and returns its publication
    // number (1 for the first). Returns 0 and leaves `out` alone when nothing has
    // been published yet, or when writes kept overlapping the copy.
    std::uint64_t read(T& out) const noexcept
    {
        for (int attempt = 0; attempt < maxAttempts; ++attempt)
        {
            const auto before = counter.load(std::memory_order_acquire);
            if (before == 0)
                return 0;
            if ((before & 1u) != 0)
                continue;
            std::array<std::uint64_t, numWords> words{};
            for (size_t i = 0; i < numWords; ++i)
                words[i] = storage[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (counter.load(std::memory_order_relaxed) == before)
            {
                std::memcpy(static_cast<void*>(&out), words.data(), sizeof(T));
                return before / 2;
            }
        }
        return 0;
    }

    // The number of the latest publication (0 before the first); a reader that
    // remembers it knows whether anything changed since.
    std::uint64_t getPublicationNumber() const noexcept
    {
        return counter.load(std::memory_order_acquire) / 2;
    }

private:
    static constexpr size_t numWords = (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    static constexpr int maxAttempts = 1000;
    std::atomic<std::uint64_t> counter{0};
    std::array<std::atomic<std::uint64_t>, numWords> storage{};
};
