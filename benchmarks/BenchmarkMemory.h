#pragma once

// Memory figures of the benchmark process: the resident set now and at its
// peak, and glibc's count of the heap in use.

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

namespace tessaly::bench
{
// Resident memory of the process in MiB.
inline double residentMiB()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The peak resident set of the process so far, in MiB.
inline double peakResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Starts the kernel's peak resident count afresh (Linux); the peak that
// getrusage reports is not reset by this.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident set since the last resetPeakResident, in MiB.
inline double peakResidentSinceResetMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Bytes of heap in use in glibc's main arena (the calling thread's allocations
// on the main thread).
inline std::size_t heapInUseBytes()
{
    return mallinfo2().uordblks;
}
} // namespace tessaly::bench
