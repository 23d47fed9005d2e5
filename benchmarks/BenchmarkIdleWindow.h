#pragma once

// The CPU time an idle window costs: the process's CPU seconds per second of
// wall time while the message loop runs with the window on the desktop.
// Needs a display (run under the project's private X server).
#include "BenchmarkTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#if JUCE_LINUX
namespace juce
{
// The framework's own step of its Linux event loop (juce_linux_Messaging.cpp):
// with false it waits in poll() for the next event.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace tessaly::bench
{
// Runs the message loop for the time as a host's event loop or a standalone
// application's does: asleep until the next event. The framework's
// runDispatchLoopUntil instead looks for an event every millisecond, which on
// its own costs some 20 ms of CPU per second on Linux: a figure of the rig,
// not of what the loop delivers.
inline void runEventLoopFor(int milliseconds)
{
#if JUCE_LINUX
    struct Wake : juce::Timer
    {
        void timerCallback() override { stopTimer(); }
    } wake; // an event at the end, should nothing else come
    wake.startTimer(juce::jmax(1, milliseconds));
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
#else
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
#endif
}

inline double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Without a window manager the framework sets window properties with atoms
// that do not exist; the server refuses them, which would end the process.
// This keeps such refusals from doing so (BenchmarkIdleWindow.cpp).
void ignoreXErrors();

// Whether a display is there for an idle window; without one the benchmark is
// skipped with the reason. With one, X errors are ignored from then on.
inline bool hasDisplay(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0 || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        state.SkipWithError("needs a display: run under tests/ui/run_with_xvfb.sh");
        return false;
    }
    ignoreXErrors();
    return true;
}

// `settled` runs after the first paint, before the measured time.
inline double idleCpuPerSecond(juce::Component& window, int seconds,
                               const std::function<void()>& settled = {})
{
    window.addToDesktop(0);
    window.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500); // the first paint
    if (settled)
        settled();
    const double before = cpuSeconds();
    const auto start = Clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = cpuSeconds() - before;
    window.removeFromDesktop();
    return used / wall;
}
} // namespace tessaly::bench
