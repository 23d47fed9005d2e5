// Heap allocation counting for the test binary.
//
// Replaces the global operator new/delete and, through glibc's __libc_*
// entry points, malloc, calloc, realloc, the aligned allocators and free, so
// that JUCE's HeapBlock (which calls malloc directly) is seen as well. When no
// counter is alive anywhere, an allocation costs one relaxed atomic load on top
// of the allocator itself.

#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <malloc.h>
#include <unistd.h>

// Counts heap traffic for each thread by standing in front of glibc's allocator. Every replaced
// entry point below notes the request in thread-local totals and passes it to a __libc_ function,
// so the replacements never call each other and one request is noted once. The totals change only
// on a thread whose countingDepth is above zero. A ScopedAllocationCount raises that depth,
// remembers the totals it found and reports differences from them.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void __libc_free(void* pointer);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace
{
// Number of counters alive on all threads, used only as a quick gate. Relaxed order is enough: the
// totals are thread-local, and a thread sees its own increment.
std::atomic<int> liveCounters{0};
// Plain thread-locals with constant initialisation: no TLS constructor runs,
// so they are safe to touch from inside the allocator.
thread_local int countingDepth = 0;
// Running totals that are not reset: counters subtract their starting values, so nested ones can
// share them.
thread_local std::size_t allocationsOnThisThread = 0;
thread_local std::size_t freesOnThisThread = 0;
// Heap bytes (usable sizes) allocated minus freed on this thread while counted, and their peak.
thread_local long long bytesOnThisThread = 0;
// One peak shared by nested counters, which is why each saves and restores it.
thread_local long long peakBytesOnThisThread = 0;

inline void noteAllocation() noexcept
{
    if (liveCounters.load(std::memory_order_relaxed) == 0)
        return;
    if (countingDepth > 0)
        ++allocationsOnThisThread;
}

// Passes the pointer through unchanged, so callers can wrap the allocator call in it. A null
// result adds no bytes.
inline void* noteBytes(void* pointer) noexcept
{
    if (pointer != nullptr && countingDepth > 0 && liveCounters.load(std::memory_order_relaxed) != 0)
    {
        // The usable size may exceed the size asked for. The same function is used on release, so
        // a block adds and subtracts the same amount.
        bytesOnThisThread += static_cast<long long>(malloc_usable_size(pointer));
        if (bytesOnThisThread > peakBytesOnThisThread)
            peakBytesOnThisThread = bytesOnThisThread;
    }
    return pointer;
}

inline void noteFree(void* pointer) noexcept
{
    if (pointer == nullptr || liveCounters.load(std::memory_order_relaxed) == 0)
        return;
    if (countingDepth > 0)
    {
        ++freesOnThisThread;
        bytesOnThisThread -= static_cast<long long>(malloc_usable_size(pointer));
    }
}

inline void countedFree(void* pointer) noexcept
{
    // Must come before the release, because malloc_usable_size needs a block that is still
    // allocated.
    noteFree(pointer);
    __libc_free(pointer);
}

void* allocateOrThrow(std::size_t size)
{
    noteAllocation();
    // Operator new has to give a non-null pointer even for zero bytes, while malloc may return
    // null for them, so 0 is raised to 1. Null then means only failure.
    if (void* p = noteBytes(__libc_malloc(size == 0 ? 1 : size)))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = noteBytes(__libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size)))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow(std::size_t size) noexcept
{
    noteAllocation();
    return noteBytes(__libc_malloc(size == 0 ? 1 : size));
}

void* allocateAlignedNoThrow(std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    return noteBytes(__libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size));
}
} // namespace

namespace tessaly::test
{
// The initialisers save the enclosing counter's peak before the body lowers the shared peak to the
// present level.
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount(allocationsOnThisThread), startFrees(freesOnThisThread), startBytes(bytesOnThisThread),
      outerPeak(peakBytesOnThisThread)
{
    peakBytesOnThisThread = bytesOnThisThread;
    ++countingDepth;
    liveCounters.fetch_add(1, std::memory_order_relaxed);
}

// Counters on one thread must end in reverse order of creation, on the thread that made them. The
// larger peak survives: with 1000 saved outside, an inner peak of 500 gives back 1000, and one of
// 1500 stays.
ScopedAllocationCount::~ScopedAllocationCount()
{
    liveCounters.fetch_sub(1, std::memory_order_relaxed);
    --countingDepth;
    if (outerPeak > peakBytesOnThisThread)
        peakBytesOnThisThread = outerPeak;
}

// Not below zero, as the peak starts at startBytes. Freeing an older block of 500 bytes and then
// allocating 300 leaves the level at -200 and the result at 0. Read an outer counter once the
// inner ones have ended, since they share the peak.
long long ScopedAllocationCount::peakBytes() const noexcept
{
    return peakBytesOnThisThread - startBytes;
}

std::size_t ScopedAllocationCount::count() const noexcept
{
    return allocationsOnThisThread - startCount;
}

std::size_t ScopedAllocationCount::frees() const noexcept
{
    return freesOnThisThread - startFrees;
}
} // namespace tessaly::test

//==============================================================================
// Sanitizer builds keep their own allocator: the replacements below would
// bypass it (and ThreadSanitizer calls malloc before its runtime is up). There
// the counter sees nothing and counts stay 0.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
extern "C"
{
    void* malloc(std::size_t size)
    {
        noteAllocation();
        return noteBytes(__libc_malloc(size));
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return noteBytes(__libc_calloc(count, size));
    }

    void* realloc(void* pointer, std::size_t size)
    {
        noteAllocation();
        // The old size has to be taken off now, as the block may be gone after the call. Growing
        // from 100 to 300 usable bytes moves the level by -100 and +300, so the peak sees 200
        // more, not 300.
        noteFree(pointer);
        // Repeats the conditions under which noteFree counted, so that exactly that one increment
        // is undone.
        if (pointer != nullptr && countingDepth > 0 && liveCounters.load(std::memory_order_relaxed) != 0)
            --freesOnThisThread; // a resize is no free
        return noteBytes(__libc_realloc(pointer, size));
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        // Zero is tested first because it would pass the power-of-two test. With 8-byte pointers,
        // 24 fails since 24 & 23 is 16, and 4 fails as no multiple of 8. Errors are returned as
        // codes, and the result pointer is left untouched.
        if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0)
            return EINVAL;
        void* p = noteBytes(__libc_memalign(alignment, size));
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return noteBytes(__libc_memalign(alignment, size));
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return noteBytes(__libc_memalign(alignment, size));
    }

    void* valloc(std::size_t size)
    {
        noteAllocation();
        return noteBytes(__libc_memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), size));
    }

    void free(void* pointer)
    {
        countedFree(pointer);
    }
}

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAlignedNoThrow(size, alignment);
}

// All forms of delete end in the same release: glibc finds a block's size and alignment by itself,
// so those arguments are ignored.
void operator delete(void* pointer) noexcept
{
    countedFree(pointer);
}
void operator delete[](void* pointer) noexcept
{
    countedFree(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    countedFree(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    countedFree(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    countedFree(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    countedFree(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    countedFree(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    countedFree(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedFree(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedFree(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedFree(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedFree(pointer);
}
#endif
