#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Free space on the file system that holds a path, as an unprivileged user
// may still use it (the blocks kept for the superuser do not count), and the
// failures that mean a full disk.
namespace QXVDiskSpace
{
// Below this many free bytes the disk counts as full: a library write, a
// preset or a settings file no longer fits with any certainty.
constexpr juce::int64 fullBelowBytes = juce::int64{4} * 1024 * 1024;

// The reason a write failure gives when the disk is full.
inline constexpr const char* fullReason = "the disk is full";

// The free bytes of the file system of the path's nearest existing folder;
// -1 when they cannot be read.
juce::int64 freeBytes(const juce::File& path);

// Whether the free bytes are known and below fullBelowBytes.
bool isFull(const juce::File& path);

// Whether a system error number says the disk or the user's quota is full.
bool isDiskFullErrno(int errorNumber) noexcept;

// Tests answer freeBytes themselves; null restores the file system's answer.
void setProbeForTesting(std::function<juce::int64(const juce::File&)> probe);
} // namespace QXVDiskSpace
