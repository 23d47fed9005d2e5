#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

// Hands the latest value of a plain record from one writer thread to one
// reader thread without locks or allocation: three slots, the writer fills
// its own and swaps it with the middle one, the reader swaps the middle one
// with its own when a fresh value waits. Values the reader missed are skipped.
template <typename T> class QXVLatestValueMailbox
{
    static_assert(std::is_trivially_copyable<T>::value, "the mailbox copies records bytewise");

public:
    // Writer side.
    void publish(const T& value) noexcept
    {
        slots[static_cast<size_t>(writeSlot)] = value;
        const int previous = middle.exchange(writeSlot | freshFlag, std::memory_order_acq_rel);
        writeSlot = previous & slotMask;
    }

    // Reader side: copies the latest value into `value` when one arrived since the last take.
    bool take(T& value) noexcept
    {
        if ((middle.load(std::memory_order_acquire) & freshFlag) == 0)
            return false;
        const int previous = middle.exchange(readSlot, std::memory_order_acq_rel);
        readSlot = previous & slotMask;
        value = slots[static_cast<size_t>(readSlot)];
        return true;
    }

private:
    static constexpr int slotMask = 3;
    static constexpr int freshFlag = 4;

    std::array<T, 3> slots{};
    std::atomic<int> middle{1};
    int writeSlot = 0;
    int readSlot = 2;
};
