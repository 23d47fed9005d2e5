#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// An exclusive advisory lock (flock) on a small file beside the content
// database, held by the one instance, in this process or another, that
// replaces a damaged database file. The lock file itself is left in place:
// removing it would let two instances lock two different files.
class QXVDatabaseFileLock
{
public:
    QXVDatabaseFileLock() = default;
    ~QXVDatabaseFileLock() { release(); }

    // Tries every 50 ms until `timeoutMs` has passed or `shouldStop` answers
    // true; true once the lock is held.
    bool acquire(const juce::File& lockFile, int timeoutMs, const std::function<bool()>& shouldStop);
    void release();
    bool isHeld() const noexcept { return descriptor >= 0; }

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE(QXVDatabaseFileLock)
};
