#pragma once

// Another process holding a database file in an exclusive transaction, as a
// backup tool, a sync client or an SQLite browser holds it: the program that
// uses it runs itself as `<program> hold-database <file>` (runDatabaseHolder
// in its main) and keeps the returned holder while the lock is to last.

#include <juce_core/juce_core.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace tessaly::isolation
{
inline constexpr const char* holdDatabaseMode = "hold-database";

// The other process's main: opens the database, begins an exclusive
// transaction, prints "held" and keeps it until its standard input closes,
// then rolls back. Returns the process exit status.
inline int runDatabaseHolder(const char* path)
{
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path, &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    {
        std::printf("cannot open %s\n", path);
        sqlite3_close(connection);
        return 1;
    }
    // An instance may be writing right now; its transactions are short.
    sqlite3_busy_timeout(connection, 10000);
    char* message = nullptr;
    if (sqlite3_exec(connection, "BEGIN EXCLUSIVE", nullptr, nullptr, &message) != SQLITE_OK)
    {
        std::printf("BEGIN EXCLUSIVE failed: %s\n", message != nullptr ? message : "");
        sqlite3_free(message);
        sqlite3_close(connection);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof(buffer)) > 0)
    {
    }
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    return 0;
}

// Starts the other process (this executable in its holder mode) and keeps
// its lock from start() to release() or the end of the object.
class DatabaseHolder
{
public:
    DatabaseHolder() = default;
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;
    ~DatabaseHolder() { release(); }

    // True once the other process holds the transaction (within 10 s);
    // otherwise false with the reason.
    bool start(const juce::File& database, juce::String& error)
    {
        release();
        int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        {
            error = "no pipe: " + juce::String(std::strerror(errno));
            for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
                if (fd >= 0)
                    ::close(fd);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        std::string self =
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
        std::string mode = holdDatabaseMode;
        std::string path = database.getFullPathName().toStdString();
        char* argv[] = {self.data(), mode.data(), path.data(), nullptr};
        const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
        if (spawned != 0)
        {
            pid = -1;
            error = "could not start " + juce::String(self) + ": " + juce::String(std::strerror(spawned));
            release();
            return false;
        }
        std::string said;
        const auto started = std::chrono::steady_clock::now();
        while (said.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        {
            pollfd ready{output, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[128];
            const auto got = ::read(output, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            said.append(buffer, static_cast<size_t>(got));
        }
        if (said.rfind("held", 0) != 0)
        {
            error = "the holder said \"" + juce::String(said).trim() + "\" instead of \"held\"";
            release();
            return false;
        }
        return true;
    }

    // Closes the other process's input: it rolls back and ends (and is ended
    // after 10 s).
    void release()
    {
        if (input >= 0)
            ::close(input);
        input = -1;
        if (pid > 0)
        {
            int status = 0;
            const auto started = std::chrono::steady_clock::now();
            while (::waitpid(pid, &status, WNOHANG) == 0)
            {
                if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10))
                {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    break;
                }
                ::usleep(1000);
            }
        }
        pid = -1;
        if (output >= 0)
            ::close(output);
        output = -1;
    }

private:
    pid_t pid = -1;
    int input = -1, output = -1;
};
} // namespace tessaly::isolation
