#pragma once

// The console hosts' report lines, the stage each check runs in (named by a
// crash) and the watchdog that ends a stage that stops making progress.

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace tessaly::host
{
//==============================================================================
// Results

class Report
{
public:
    // Only failures, warnings and skips are printed (the summary still counts every check).
    void showProblemsOnly(bool only) { problemsOnly = only; }

    void pass(const juce::String& name, const juce::String& detail = {})
    {
        if (problemsOnly)
            ++passed;
        else
            line("PASS", name, detail, passed);
    }
    void fail(const juce::String& name, const juce::String& detail = {})
    {
        line("FAIL", name, detail, failed);
    }
    void skip(const juce::String& name, const juce::String& detail = {})
    {
        line("SKIP", name, detail, skipped);
    }
    void warn(const juce::String& name, const juce::String& detail = {})
    {
        line("WARN", name, detail, warned);
    }
    void info(const juce::String& name, const juce::String& detail = {})
    {
        if (problemsOnly)
            ++infos;
        else
            line("INFO", name, detail, infos);
    }

    bool expect(bool ok, const juce::String& name, const juce::String& detail = {})
    {
        ok ? pass(name, detail) : fail(name, detail);
        return ok;
    }

    template <typename T> bool expectEqual(const T& actual, const T& expected, const juce::String& name)
    {
        const auto a = juce::String(actual);
        const auto e = juce::String(expected);
        return expect(actual == expected, name, actual == expected ? a : "got " + a + ", expected " + e);
    }

    int failures() const { return failed; }

    void summary(double seconds) const
    {
        std::printf("\ntessaly_host: %d passed, %d failed, %d skipped, %d warnings (%.1f s)\n", passed,
                    failed, skipped, warned, seconds);
        std::printf("%s\n", failed == 0 ? "RESULT: PASS" : "RESULT: FAIL");
        std::fflush(stdout);
    }

private:
    static void line(const char* tag, const juce::String& name, const juce::String& detail, int& counter)
    {
        ++counter;
        if (detail.isEmpty())
            std::printf("[%s] %s\n", tag, name.toRawUTF8());
        else
            std::printf("[%s] %s: %s\n", tag, name.toRawUTF8(), detail.toRawUTF8());
        std::fflush(stdout);
    }

    int passed = 0, failed = 0, skipped = 0, warned = 0, infos = 0;
    bool problemsOnly = false;
};

// The ERROR lines of a plug-in log. Requests to the content back-end fail in a
// test run (it reaches no other machine) and say so at ERROR: those entries are
// counted in `unreachable` instead.
inline juce::StringArray errorLinesOf(const juce::StringArray& lines, int& unreachable)
{
    juce::StringArray bad;
    unreachable = 0;
    juce::String unreachableEntry; // the time and tag of the entry's lines
    for (const auto& line : lines)
    {
        const bool error = line.contains("[ERROR]");
        const auto head = line.upToFirstOccurrenceOf("[ERROR]", false, false);
        if (error && line.contains(" post failure: name="))
            unreachableEntry = head;
        else if (!error || head != unreachableEntry)
            unreachableEntry.clear();
        if (unreachableEntry.isNotEmpty())
        {
            ++unreachable;
            continue;
        }
        if (error)
            bad.add(line);
    }
    return bad;
}

//==============================================================================
// Stages: a crash names the stage it happened in, and a stage that stops making
// progress ends the run instead of waiting for the test runner's timeout.

inline char crashStage[256] = "start-up";

// The stage and the crashing thread's frames (each module with its offset, for
// addr2line), written without allocating.
inline void onFatalSignal(int sig)
{
    const char* prefix = "\n[FAIL] crashed (signal) during stage: ";
    [[maybe_unused]] auto r1 = ::write(STDOUT_FILENO, prefix, std::strlen(prefix));
    [[maybe_unused]] auto r2 = ::write(STDOUT_FILENO, crashStage, strnlen(crashStage, sizeof(crashStage)));
    [[maybe_unused]] auto r3 = ::write(STDOUT_FILENO, "\n", 1);
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDOUT_FILENO);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Installs onFatalSignal for the fatal signals, with the unwinder loaded now
// rather than inside the handler.
inline void reportFatalSignals()
{
    void* frames[2];
    ::backtrace(frames, 2);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, onFatalSignal);
}

class Watchdog
{
public:
    explicit Watchdog(int limitSeconds) : limit(limitSeconds)
    {
        if (limit > 0)
            thread = std::thread([this] { watch(); });
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void enter(const juce::String& stage)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        current = stage.toStdString();
        started = std::chrono::steady_clock::now();
        std::snprintf(crashStage, sizeof(crashStage), "%s", current.c_str());
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping)
        {
            wake.wait_for(lock, std::chrono::seconds(1));
            const auto elapsed = std::chrono::steady_clock::now() - started;
            if (!stopping && elapsed > std::chrono::seconds(limit))
            {
                std::printf("\n[FAIL] stage '%s' made no progress for %d s (hang); aborting\n",
                            current.c_str(), limit);
                std::fflush(stdout);
                std::_Exit(3);
            }
        }
    }

    const int limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::string current = "start-up";
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool stopping = false;
    std::thread thread;
};

} // namespace tessaly::host
