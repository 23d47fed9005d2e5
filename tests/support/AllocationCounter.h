#pragma once

#include <cstddef>

namespace tessaly::test
{
// Counts the heap allocations (operator new in all its forms, malloc, calloc,
// realloc) that the calling thread makes while the object is alive. Other
// threads are not counted. Frees are not counted.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount(const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator=(const ScopedAllocationCount&) = delete;

    // Allocations on this thread since construction.
    std::size_t count() const noexcept;

private:
    std::size_t startCount;
};
} // namespace tessaly::test
