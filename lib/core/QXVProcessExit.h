#pragma once

#include <functional>

// A process may end (exit() from a host that quits without unloading, or is
// told to end by the system) while instances are loaded and their threads
// run: the host's audio thread, the plug-in's message thread, pool jobs. The
// static objects of the library are destroyed then, while those threads may
// still use them. An exit handler, registered after those objects exist, runs
// before they go: it quiets every live instance (its audio path returns
// silence, its jobs are told to stop) and holds the message thread, so that
// nothing of the plug-in runs while the process takes its statics down.
namespace qxv::processExit
{
// Registers the handler (again). Call after start-up work that makes static
// objects (an instance's construction, its first prepare), after the
// instance's addQuieting; never on the audio thread.
void armHandler();

// True once the process has begun to exit: the audio path does nothing more.
bool isExiting() noexcept;

// A live instance's quieting, run by the handler on the exiting thread.
int addQuieting(std::function<void()> quiet);
void removeQuieting(int token);
} // namespace qxv::processExit

namespace qxv
{
// Keeps the library that holds this code mapped until the process ends, also
// when the host unloads it: a thread that was left running (a pool thread that
// did not end in time) must never run into code that is gone.
void keepLibraryLoaded() noexcept;
} // namespace qxv
