#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// A process-wide handler of fatal signals that writes a CRASH banner to the
// session log and then hands the signal on to whatever handled it before.
// Loggers with crash reports on hold a reference; the last one to let go puts
// the previous handlers back, so no handler points into unloaded code.
void installCrashHandler();
void releaseCrashHandler();
bool isCrashHandlerInstalled();

// Call after the log file was created or replaced, so the handler writes to the new file.
void crashHandlerLogFileChanged();

// Gives the calling thread an alternate signal stack when it has none, so a
// stack overflow there still gets its CRASH banner. Threads of our own call it
// once when they start; the thread that installs the handler gets one anyway.
void crashHandlerPrepareThread();

namespace qxv::crash
{
// The exception code that a fatal signal is reported as.
std::uint32_t exceptionCodeForSignal(int signalNumber, int signalCode);

// "Exception: 0x<code> (<name>)", or the text for missing information.
juce::String formatExceptionLine(bool hasInformation, std::uint32_t code);

// "5 Mar 2026 2:07:09pm" for seconds since 1970 in the given zone offset.
juce::String formatLocalTime(std::int64_t unixSeconds, std::int64_t utcOffsetSeconds);
} // namespace qxv::crash
