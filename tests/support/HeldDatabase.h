/*
 * Starts a thread that takes both holds, makes the constructor wait until they are in place, and
 * then sleeps until it is told to let go or 20 seconds pass. Two promises carry the handshake:
 * `taken` towards the constructor, `letGo` towards the thread.
 */
#pragma once

// Another thread holds the content database busy until released: the plug-in's
// access lock, and a write transaction on a connection of its own (when the
// database is a file), as a rebuild does.

#include "managers/database_manager/QXVDatabaseAccess.h"
#include "managers/database_manager/QXVDatabaseManager.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace tessaly::test
{
class HeldDatabase
{
public:
    explicit HeldDatabase(QXVDatabaseManager& database)
    {
        // Fetched on the calling thread, so the new thread does not touch the manager itself.
        auto& lock = database.getAccess().getLock();
        const auto path = database.getDatabasePath();
        std::promise<void> taken;
        auto takenFuture = taken.get_future();
        thread = std::thread(
            [this, &lock, &taken, path, letGoFuture = letGo.get_future()]
            {
                sqlite3* connection = nullptr;
                // An in-memory database has no file to open a second time, so then just the access
                // lock is held and `writing` stays false.
                if (path.isNotEmpty() && path != ":memory:" &&
                    sqlite3_open_v2(path.toRawUTF8(), &connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
                    writing = sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                {
                    const juce::ScopedLock held(lock);
                    taken.set_value();
                    letGoFuture.wait_for(std::chrono::seconds(20));
                    released = true;
                }
                // SQLite can hand back a connection even when opening failed, so closing depends
                // on the pointer and not on the result.
                if (connection != nullptr)
                {
                    if (writing)
                        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
                    sqlite3_close(connection);
                }
            });
        // Once this returns, the lock is held and `writing` has its final value.
        takenFuture.wait();
    }
    ~HeldDatabase() { release(); }
    // Also true once the 20 seconds have run out without a call to release().
    bool wasReleased() const noexcept { return released.load(); }
    bool isWriting() const noexcept { return writing.load(); }
    void release()
    {
        // Makes a second call, such as the destructor's after an explicit release, do nothing;
        // setting the promise twice would throw.
        if (!thread.joinable())
            return;
        letGo.set_value();
        thread.join();
    }

private:
    std::promise<void> letGo;
    std::atomic<bool> released{false}, writing{false};
    std::thread thread;
};

} // namespace tessaly::test
