#pragma once

#include <string>

// Takes turns between the connections (of this process or others) that work
// on one database file. SQLite lets a waiting connection poll for the write
// lock while the one holding it takes it again at once, so a connection that
// writes without pause can keep another one out for as long as it writes. A
// connection whose operation found the file busy therefore holds the
// turnstile while it tries again, and every operation passes the turnstile
// before it starts: a writer that keeps going stops after its current
// operation until the waiting one is through.
//
// An advisory lock on a small file next to the database ("<database>-writers").
// Nothing waits longer than the given bound for it, and where it cannot be
// had (no such file can be made, a file system without locks, ":memory:")
// everything runs as without it.
class QXVDatabaseTurnstile
{
public:
    explicit QXVDatabaseTurnstile(const std::string& databasePath, int maxWaitMs);
    ~QXVDatabaseTurnstile();

    QXVDatabaseTurnstile(const QXVDatabaseTurnstile&) = delete;
    QXVDatabaseTurnstile& operator=(const QXVDatabaseTurnstile&) = delete;

    // Waits while another connection holds the turnstile.
    void pass() noexcept;
    // Holds the turnstile until release(); nothing when already held.
    void hold() noexcept;
    void release() noexcept;

    bool isActive() const noexcept { return fd >= 0; }
    bool isHeld() const noexcept { return held; }

private:
    bool acquire() noexcept;

    int fd = -1;
    int maxWaitMs = 0;
    bool held = false;
};
