/*
 * Polls a non-blocking flock until it is granted, fails, times out or is stopped; only a granted
 * descriptor is kept, for release to close.
 */
#include "QXVDatabaseFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

bool QXVDatabaseFileLock::acquire(const juce::File& lockFile, int timeoutMs,
                                  const std::function<bool()>& shouldStop)
{
    // flock belongs to each open, so a lock still held here would block the new descriptor.
    release();
    const int fd = ::open(lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        // Tested after a try, so a timeout of 0 still makes one attempt.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline || (shouldStop && shouldStop()))
            break;
        juce::Thread::sleep(50);
    }
    ::close(fd);
    return false;
}

void QXVDatabaseFileLock::release()
{
    if (descriptor < 0)
        return;
    ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
    descriptor = -1;
}
