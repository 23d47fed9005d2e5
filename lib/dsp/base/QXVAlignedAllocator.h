#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

// A standard allocator whose blocks start on an `Alignment`-byte boundary.
template <typename T, std::size_t Alignment> struct QXVAlignedAllocator
{
    static_assert(Alignment >= alignof(T) && (Alignment & (Alignment - 1)) == 0,
                  "the alignment is a power of two and at least the type's own");
    using value_type = T;
    template <typename U> struct rebind
    {
        using other = QXVAlignedAllocator<U, Alignment>;
    };

    QXVAlignedAllocator() noexcept = default;
    template <typename U> QXVAlignedAllocator(const QXVAlignedAllocator<U, Alignment>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T) - Alignment)
            throw std::bad_array_new_length();
        // aligned_alloc wants a size that is a multiple of the alignment.
        const std::size_t bytes = (count * sizeof(T) + Alignment - 1) / Alignment * Alignment;
        if (void* block = std::aligned_alloc(Alignment, bytes == 0 ? Alignment : bytes))
            return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }

    template <typename U> bool operator==(const QXVAlignedAllocator<U, Alignment>&) const noexcept
    {
        return true;
    }
    template <typename U> bool operator!=(const QXVAlignedAllocator<U, Alignment>&) const noexcept
    {
        return false;
    }
};

// Floats in one block that starts on a 64-byte boundary.
using QXVAlignedFloatVector = std::vector<float, QXVAlignedAllocator<float, 64>>;
