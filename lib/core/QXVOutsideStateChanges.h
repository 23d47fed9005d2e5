#pragma once

#include <atomic>
#include <cstdint>

// Counts, process-wide, the changes of engine settings that live outside the
// nodes' state trees (drawn curves, EQ points, chord settings) until a save
// writes them in. A restore that skips the work of a state equal to the
// present one checks that none happened since (any thread, wait-free).
namespace QXVOutsideStateChanges
{
inline std::atomic<std::uint64_t>& counter() noexcept
{
    static std::atomic<std::uint64_t> changes{0};
    return changes;
}

inline void note() noexcept
{
    counter().fetch_add(1, std::memory_order_release);
}

inline std::uint64_t count() noexcept
{
    return counter().load(std::memory_order_acquire);
}
} // namespace QXVOutsideStateChanges
