#pragma once

#include <cstddef>

namespace tessaly::test
{
// Counts the heap allocations (operator new in all its forms, malloc, calloc,
// realloc, posix_memalign, aligned_alloc, memalign, valloc) and the frees of
// non-null pointers (operator delete, free) that the calling thread makes while
// the object is alive. Other threads are not counted. In sanitizer builds
// (address or thread) nothing is counted: the sanitizer's allocator stays.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount(const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator=(const ScopedAllocationCount&) = delete;

    // Allocations on this thread since construction.
    std::size_t count() const noexcept;
    // Frees on this thread since construction.
    std::size_t frees() const noexcept;
    // The most heap bytes (usable sizes) that this thread held at once beyond
    // what it held at construction (frees of older blocks count against it).
    long long peakBytes() const noexcept;

private:
    std::size_t startCount;
    std::size_t startFrees;
    long long startBytes;
    long long outerPeak;
};
} // namespace tessaly::test
