/*
 * Counts heap calls per thread between openWindow and closeWindow by standing in for the C
 * allocation functions and operator new and delete. Each replacement updates the calling thread's
 * counters, then forwards to a glibc __libc_ entry point. Forwarding there, rather than to malloc
 * or free, keeps one call from re-entering the replacements and counting twice. replacementsActive
 * tells whether malloc resolves to the version defined here.
 */
#include "HeapCounter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

// glibc's own allocator entry points, which the replacements forward to.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void* __libc_valloc(std::size_t size);
    void* __libc_pvalloc(std::size_t size);
    void __libc_free(void* pointer);
}

// Keeps the symbols visible to the dynamic linker even in a build that hides symbols by default.
#define HEAPCOUNTER_EXPORT __attribute__((visibility("default")))

namespace
{
// Plain thread-local values: reading them never allocates.
thread_local bool windowOpen = false;
// Holds its values after closeWindow until the next openWindow on the same thread clears them.
thread_local heapcounter::Counts counts;
thread_local bool replacementSeen = false;

inline void noteAllocation(std::size_t size) noexcept
{
    if (!windowOpen)
        return;
    // Tested before the increment, so only the first request in a window sets the size: 64 bytes
    // and then 128 leave firstSize at 64 and allocations at 2.
    if (counts.allocations == 0)
        counts.firstSize = size;
    ++counts.allocations;
}

inline void noteFree(void* pointer) noexcept
{
    // Freeing null releases nothing, so it is not counted.
    if (windowOpen && pointer != nullptr)
        ++counts.frees;
}

void* allocateOrThrow(std::size_t size)
{
    // Noted before the attempt and with the size as asked for: a failing request counts too, and a
    // zero-size one is recorded as 0.
    noteAllocation(size);
    // malloc(0) may return null, which here must mean failure only, so zero becomes 1.
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::size_t alignment)
{
    noteAllocation(size);
    if (void* p = __libc_memalign(alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release(void* pointer) noexcept
{
    noteFree(pointer);
    // glibc's free also takes blocks from __libc_memalign, so plain and aligned deletes can share
    // this path.
    __libc_free(pointer);
}
} // namespace

namespace heapcounter
{
void openWindow() noexcept
{
    // Opening an already open window restarts its counts; windows do not nest.
    counts = {};
    windowOpen = true;
}

Counts closeWindow() noexcept
{
    windowOpen = false;
    return counts;
}

bool replacementsActive() noexcept
{
    // The flag may still be set from an earlier malloc on this thread, so it is cleared before the
    // probe.
    replacementSeen = false;
    // volatile keeps the compiler from removing the unused malloc and free pair. Inside an open
    // window the probe itself is counted.
    void* volatile probe = std::malloc(16);
    std::free(probe);
    return replacementSeen;
}
} // namespace heapcounter

extern "C"
{
    HEAPCOUNTER_EXPORT void* malloc(std::size_t size)
    {
        replacementSeen = true;
        noteAllocation(size);
        return __libc_malloc(size);
    }

    HEAPCOUNTER_EXPORT void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation(count * size);
        return __libc_calloc(count, size);
    }

    HEAPCOUNTER_EXPORT void* realloc(void* pointer, std::size_t size)
    {
        // With a live block, a nonzero size counts one allocation and one free, while size 0
        // counts just the free. With a null pointer it counts one allocation, whatever the size.
        if (pointer == nullptr || size != 0)
            noteAllocation(size);
        if (pointer != nullptr)
            noteFree(pointer);
        return __libc_realloc(pointer, size);
    }

    HEAPCOUNTER_EXPORT void free(void* pointer)
    {
        release(pointer);
    }

    HEAPCOUNTER_EXPORT int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        // Accepts powers of two that are multiples of the pointer size. With 8-byte pointers, 24
        // fails the bit test (24 & 23 is 16) and 4 fails the remainder test. Rejected requests are
        // not counted.
        if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0)
            return EINVAL;
        noteAllocation(size);
        void* p = __libc_memalign(alignment, size);
        // The error is the return value, and *result stays untouched.
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    HEAPCOUNTER_EXPORT void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    HEAPCOUNTER_EXPORT void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        return __libc_memalign(alignment, size);
    }

    HEAPCOUNTER_EXPORT void* valloc(std::size_t size)
    {
        noteAllocation(size);
        return __libc_valloc(size);
    }

    HEAPCOUNTER_EXPORT void* pvalloc(std::size_t size)
    {
        noteAllocation(size);
        return __libc_pvalloc(size);
    }
}

HEAPCOUNTER_EXPORT void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

HEAPCOUNTER_EXPORT void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

HEAPCOUNTER_EXPORT void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Does not go through allocateOrThrow, because an exception leaving a noexcept function would
    // terminate the process; failure is a null return.
    noteAllocation(size);
    return __libc_malloc(size == 0 ? 1 : size);
}

HEAPCOUNTER_EXPORT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation(size);
    return __libc_malloc(size == 0 ? 1 : size);
}

HEAPCOUNTER_EXPORT void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, static_cast<std::size_t>(alignment));
}

HEAPCOUNTER_EXPORT void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, static_cast<std::size_t>(alignment));
}

HEAPCOUNTER_EXPORT void* operator new(std::size_t size, std::align_val_t alignment,
                                      const std::nothrow_t&) noexcept
{
    noteAllocation(size);
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

HEAPCOUNTER_EXPORT void* operator new[](std::size_t size, std::align_val_t alignment,
                                        const std::nothrow_t&) noexcept
{
    noteAllocation(size);
    return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

HEAPCOUNTER_EXPORT void operator delete(void* pointer) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete[](void* pointer) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}

// The alignment is not needed to free the block, so it is ignored, as is the size in the sized
// forms.
HEAPCOUNTER_EXPORT void operator delete(void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}

HEAPCOUNTER_EXPORT void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(pointer);
}
