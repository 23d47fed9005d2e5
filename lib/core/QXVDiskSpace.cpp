/*
 * Answers how much space is left for a path, from a test probe if one is set and otherwise from
 * statvfs on the nearest existing folder; isFull builds on that answer.
 */
#include "QXVDiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <mutex>

namespace
{
std::mutex probeLock;
std::function<juce::int64(const juce::File&)> probeOverride;
} // namespace

juce::int64 QXVDiskSpace::freeBytes(const juce::File& path)
{
    {
        const std::lock_guard<std::mutex> guard(probeLock);
        // The probe runs with the lock held, so it must not call setProbeForTesting.
        if (probeOverride != nullptr)
            return probeOverride(path);
    }
    juce::File present(path);
    for (int level = 0; !present.isDirectory() && level < 64; ++level)
    {
        const auto parent = present.getParentDirectory();
        // The root is its own parent, which ends the climb.
        if (parent == present)
            break;
        present = parent;
    }
    struct statvfs info
    {
    };
    if (::statvfs(present.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    // 1000 available blocks of 4096 bytes give 4096000, just below the 4194304 limit.
    return static_cast<juce::int64>(info.f_bavail) * static_cast<juce::int64>(info.f_frsize);
}

bool QXVDiskSpace::isFull(const juce::File& path)
{
    const auto free = freeBytes(path);
    // An unknown amount (-1) does not count as full.
    return free >= 0 && free < fullBelowBytes;
}

bool QXVDiskSpace::isDiskFullErrno(int errorNumber) noexcept
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

void QXVDiskSpace::setProbeForTesting(std::function<juce::int64(const juce::File&)> probe)
{
    const std::lock_guard<std::mutex> guard(probeLock);
    probeOverride = std::move(probe);
}
