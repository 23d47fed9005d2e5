#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <utility>

// A standard allocator for large lines that a module may never write: each
// block comes straight from the system as zero pages, which take no memory
// until written, and a value-initialised element keeps that zero (no write),
// so a prepared but unused line costs address space only. commitZeroPages
// makes a block resident ahead of use, off the audio thread, so that the
// audio thread's first writes do not fault pages in.
namespace qxv::zeropages
{
inline std::size_t pageBytes(std::size_t bytes) noexcept
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Makes the pages of a block resident without changing what they hold (a
// page already written stays as it is, also while another thread writes it).
// A kernel without the request (before Linux 5.14) leaves the pages to be
// made resident by their first write.
inline void commitZeroPages(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr || bytes == 0)
        return;
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    ::madvise(block, pageBytes(bytes), MADV_POPULATE_WRITE);
}
} // namespace qxv::zeropages

template <typename T> struct QXVZeroPageAllocator
{
    using value_type = T;

    QXVZeroPageAllocator() noexcept = default;
    template <typename U> QXVZeroPageAllocator(const QXVZeroPageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T) / 2)
            throw std::bad_array_new_length();
        const std::size_t bytes = qxv::zeropages::pageBytes(count == 0 ? 1 : count * sizeof(T));
        void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t count) noexcept
    {
        if (block != nullptr)
            ::munmap(block, qxv::zeropages::pageBytes(count == 0 ? 1 : count * sizeof(T)));
    }

    // A value-initialised element keeps the page's zero; any other is constructed as usual.
    template <typename U> void construct(U*) noexcept {}
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const QXVZeroPageAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const QXVZeroPageAllocator<U>&) const noexcept { return false; }
};
