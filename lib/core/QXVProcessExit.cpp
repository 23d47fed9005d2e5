#include "QXVProcessExit.h"

#include "core/QXVLog.h"
#include "core/QXVMessageThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace qxv::compat
{
// Ends the framework's timer thread (the one that counts down the timers and
// wakes the message thread for them), waiting up to timeoutMs; true when it is
// not running afterwards. The framework ends it only in its own shutdown,
// which a process that exits with instances loaded never reaches, so the
// thread would go on using the timers' static lock while the process destroys
// it. Timers started later are never called. Defined with the framework's
// events module (cmake/framework/juce_events_exit.cpp); for this handler only.
bool stopFrameworkTimerThread(int timeoutMs);
} // namespace qxv::compat

namespace qxv::processExit
{
namespace
{
std::atomic<bool> exiting{false};

// Made by the first instance, before the handler is first registered, so it
// goes only after the handler has run (exit handlers run in reverse order).
struct Registry
{
    std::mutex mutex;
    std::map<int, std::function<void()>> quietings;
    int nextToken = 1;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// Also runs when a host unloads the library (handlers registered by a shared
// library run then): with no instance left there is nothing to do.
void handler()
{
    {
        const std::lock_guard<std::mutex> guard(registry().mutex);
        if (registry().quietings.empty() || exiting.exchange(true))
            return;
        for (auto& [token, quiet] : registry().quietings)
            if (quiet)
                quiet();
    }
    // The framework's timer thread is not the plug-in's, but it runs in the
    // library and locks a static lock of it: it ends before the statics go.
    if (!qxv::compat::stopFrameworkTimerThread(1000))
        writeLogLineDirect("The framework's timer thread did not end at process exit", QXVLogLevel::WARN);
    // The message thread is held until the process ends: its timers and
    // queued calls would otherwise run on objects that are going away. The
    // lock is never released (and stays reachable, so no leak checker counts it).
    static QXVBoundedMessageLock* volatile held = nullptr;
    held = new QXVBoundedMessageLock(500);
    juce::ignoreUnused(held);

    // The framework's singletons are still alive (the host never let go of the
    // plug-in), and their holders say so as the process takes them down;
    // nothing can be done about it any more, so the framework's log goes quiet.
    struct Quiet : juce::Logger
    {
        void logMessage(const juce::String&) override {}
    };
    // Never destroyed: the singletons' holders go after this handler.
    static Quiet* volatile quiet = nullptr;
    quiet = new Quiet();
    juce::Logger::setCurrentLogger(quiet);
}
} // namespace

#if defined(__GLIBC__)
// atexit from a shared library registers with the library's handle (glibc's
// own atexit does the same), so that the handler runs when the library is
// unloaded and is never called after. Said here outright: a runtime that
// takes atexit over (ThreadSanitizer's) would otherwise keep the handler
// for the process's exit, after the library's code is gone.
extern "C" void* __dso_handle;
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso) noexcept;

void armHandler()
{
    __cxa_atexit([](void*) { handler(); }, nullptr, &__dso_handle);
}
#else
void armHandler()
{
    std::atexit(handler);
}
#endif

bool isExiting() noexcept
{
    // Ordered against the audio thread's in-block flag (see the processor).
    return exiting.load();
}

int addQuieting(std::function<void()> quiet)
{
    const std::lock_guard<std::mutex> guard(registry().mutex);
    const int token = registry().nextToken++;
    registry().quietings.emplace(token, std::move(quiet));
    return token;
}

void removeQuieting(int token)
{
    const std::lock_guard<std::mutex> guard(registry().mutex);
    registry().quietings.erase(token);
}
} // namespace qxv::processExit

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <dlfcn.h>
#endif

namespace qxv
{
void keepLibraryLoaded() noexcept
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
                       // Opening the loaded object again with RTLD_NODELETE pins it.
                       Dl_info info{};
                       if (::dladdr(reinterpret_cast<void*>(&keepLibraryLoaded), &info) != 0 &&
                           info.dli_fname != nullptr)
                           ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#elif JUCE_WINDOWS
                       HMODULE module = nullptr;
                       ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                            reinterpret_cast<LPCWSTR>(&keepLibraryLoaded), &module);
#endif
                   });
}
} // namespace qxv
