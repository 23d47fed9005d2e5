#pragma once

#include <atomic>
#include <cstdint>

// Counts, in every instance, the events other than MIDI, audio input and
// parameter changes that may end the rest of an idle render sequence: a node
// setting written, a node flag raised, a node prepared or released, a preview
// or an on-screen note started. A resting sequence renders again once the
// count moved. Any thread; the count is bumped after the change it reports.
struct QXVRestWake
{
    static std::atomic<std::uint32_t>& count() noexcept;
    static void wake() noexcept { count().fetch_add(1, std::memory_order_acq_rel); }
};
