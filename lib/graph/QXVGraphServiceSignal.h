#pragma once

#include <atomic>
#include <cstdint>

// Raised, from any thread and the audio thread too (one lock-free add), when
// a node asks the message thread for service: a prepare, a release, a
// delivered bypass tail. A graph manager walks its nodes only after a raise
// it has not seen yet, instead of on every tick of its service.
namespace QXVGraphServiceSignal
{
inline std::atomic<std::uint64_t>& counter() noexcept
{
    static std::atomic<std::uint64_t> raised{0};
    return raised;
}

// After the node's own flag is set.
inline void raise() noexcept
{
    counter().fetch_add(1, std::memory_order_release);
}

// Read before the walk: a raise after it is seen by the next walk.
inline std::uint64_t generation() noexcept
{
    return counter().load(std::memory_order_acquire);
}
} // namespace QXVGraphServiceSignal
