/*
 * Turn-taking rests on flock over a descriptor that the constructor opens and tests once. A
 * negative fd makes pass and hold return at once, which is also how file systems without locks and
 * in-memory databases end up. pass takes the exclusive lock and drops it again, while hold keeps
 * it until release. A timeout in acquire is no error: the caller simply goes on without its turn.
 */
#include "QXVDatabaseTurnstile.h"

#include "managers/database_manager/QXVDatabaseStorage.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define QXV_TURNSTILE_FLOCK 1
#else
#define QXV_TURNSTILE_FLOCK 0
#endif

QXVDatabaseTurnstile::QXVDatabaseTurnstile(const std::string& databasePath, int maxWait) : maxWaitMs(maxWait)
{
#if QXV_TURNSTILE_FLOCK
    if (databasePath.empty() || databasePath == ":memory:" || databasePath.rfind("file:", 0) == 0)
        return;
    const auto path = databasePath + "-writers";
    // A flock belongs to the open file description, so a child program that inherited the
    // descriptor could keep a hold alive; close-on-exec prevents that.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // EWOULDBLOCK means another connection holds the file exclusively, so locks do work here and
    // fd stays open.
    if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno != EWOULDBLOCK)
    {
        // A file system without locks: run without turns.
        ::close(fd);
        fd = -1;
    }
    else if (fd >= 0)
        ::flock(fd, LOCK_UN);
#else
    juce::ignoreUnused(databasePath);
#endif
}

QXVDatabaseTurnstile::~QXVDatabaseTurnstile()
{
#if QXV_TURNSTILE_FLOCK
    if (fd >= 0)
        ::close(fd); // also ends a hold
#endif
}

bool QXVDatabaseTurnstile::acquire() noexcept
{
#if QXV_TURNSTILE_FLOCK
    // Polled rather than blocking, so that a holder that never lets go (a
    // stopped process) delays this connection by the bound and no more.
    const auto end = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // Checked after the attempt, so even a bound of 0 tries once.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        QXVDatabaseTestHooks::noteWait(1000);
        juce::Thread::sleep(1);
    }
#else
    return false;
#endif
}

void QXVDatabaseTurnstile::pass() noexcept
{
#if QXV_TURNSTILE_FLOCK
    // When held, locking the same descriptor again would succeed, and the unlock below would end
    // this object's own hold.
    if (fd < 0 || held)
        return;
    if (acquire())
        ::flock(fd, LOCK_UN);
#endif
}

void QXVDatabaseTurnstile::hold() noexcept
{
#if QXV_TURNSTILE_FLOCK
    if (fd < 0 || held)
        return;
    held = acquire();
#endif
}

void QXVDatabaseTurnstile::release() noexcept
{
#if QXV_TURNSTILE_FLOCK
    if (fd >= 0 && held)
        ::flock(fd, LOCK_UN);
    held = false;
#endif
}
