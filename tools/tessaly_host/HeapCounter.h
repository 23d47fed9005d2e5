#pragma once

#include <cstddef>
#include <cstdint>

// Counts heap calls made on one thread while a window is open, the way a strict
// host watches its audio thread. The executable that links HeapCounter.cpp
// replaces operator new and delete in all their forms and the C allocation
// functions, and exports them, so a plug-in module it opens with dlopen
// allocates through them too. Only calls on a thread with an open window count.
namespace heapcounter
{
struct Counts
{
    std::uint64_t allocations = 0; // new, malloc, calloc, realloc, aligned forms
    std::uint64_t frees = 0;       // delete, free, realloc to size 0
    std::size_t firstSize = 0;     // size of the first allocation seen, 0 when none
};

// Opens the window on the calling thread and clears its counts.
void openWindow() noexcept;
// Closes it and returns what was counted while it was open.
Counts closeWindow() noexcept;

// True when the replacements are the ones in force in this process (they are
// only when the executable exports them).
bool replacementsActive() noexcept;
} // namespace heapcounter
