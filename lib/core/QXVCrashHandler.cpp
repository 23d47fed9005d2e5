/*
 * Reports fatal signals in the session log and then passes them to the handler that was there
 * before. Install and release calls are counted under installMutex; the first install opens the
 * log, caches the zone offset and sets up a signal stack before it swaps in handleSignal, because
 * a signal may arrive right after the swap. handleSignal works from that prepared state: it writes
 * a banner through logDescriptor with fixed Text buffers, then chains through previousActions. The
 * last release restores the old actions before it closes the descriptor. On platforms without
 * signal support, installing and releasing do nothing.
 */
#include "QXVCrashHandler.h"

#include "QXVLog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>
#define QXV_CRASH_SIGNALS 1
#else
#define QXV_CRASH_SIGNALS 0
#endif

namespace qxv::crash
{
namespace
{
struct Name
{
    std::uint32_t code;
    const char* name;
};

// Codes that exceptionCodeForSignal returns but this table lacks, such as 0xC0000409 for SIGABRT,
// are printed as UNKNOWN with the number repeated.
constexpr Name knownCodes[] = {
    {0x80000002u, "DATATYPE_MISALIGNMENT"}, {0xC0000005u, "ACCESS_VIOLATION"},
    {0xC0000006u, "IN_PAGE_ERROR"},         {0xC000001Du, "ILLEGAL_INSTRUCTION"},
    {0xC0000094u, "INT_DIVIDE_BY_ZERO"},    {0xC00000FDu, "STACK_OVERFLOW"},
};

const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Fixed-size text building that never allocates (usable inside a signal handler).
struct Text
{
    // Holds at most 511 characters plus the terminator; longer text is cut silently. The array is
    // not initialised, so it is a valid string only after the first add call.
    char data[512];
    size_t size = 0;

    void add(const char* s)
    {
        while (*s != 0 && size < sizeof(data) - 1)
            data[size++] = *s++;
        data[size] = 0;
    }
    void addChar(char c)
    {
        if (size < sizeof(data) - 1)
            data[size++] = c;
        data[size] = 0;
    }
    // Digits are collected from the lowest up and then emitted in reverse. With value 7 and
    // minDigits 2, one digit is collected, one zero is padded and the result is "07". The do loop
    // makes 0 come out as "0".
    void addUnsigned(std::uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do
        {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && n < 24);
        for (int i = n; i < minDigits; ++i)
            addChar('0');
        while (n > 0)
            addChar(digits[--n]);
    }
    void addHex(std::uint64_t value)
    {
        char digits[20];
        int n = 0;
        do
        {
            digits[n++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value != 0 && n < 20);
        while (n > 0)
            addChar(digits[--n]);
    }
};

struct Civil
{
    std::int64_t year;
    int month, day, hour, minute, second;
};

// Calendar fields of a day count since 1970 (proleptic Gregorian).
Civil civilFromSeconds(std::int64_t seconds)
{
    // Rounds down also before 1970, so the rest stays within 0 to 86399. For -1 this gives day -1
    // and rest 86399, which is 23:59:59 on 31 December 1969.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    std::int64_t rest = seconds - days * 86400;
    // Moves day 0 to 1 March of year 0. With years that start in March, the leap day is the last
    // day of its year and does not shift the months before it.
    days += 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats; this division rounds
    // down as well.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes the leap days out before dividing by 365. For 1 January 1970, days is 719468, era 4,
    // doe 135080, yoe 369 and doy 306; mp is then 10, which gives day 1, month 1 and year 369 +
    // 1600 + 1 = 1970.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month number counted from March: 0 is March and 11 is February.
    const std::int64_t mp = (5 * doy + 2) / 153;
    Civil c{};
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began the March before, so they belong to the next
    // calendar year.
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest % 3600 / 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

// Code 0xC0000005 gives "Exception: 0xc0000005 (ACCESS_VIOLATION)". Without information the code
// is ignored.
void appendExceptionLine(Text& t, bool hasInformation, std::uint32_t code)
{
    if (!hasInformation)
    {
        t.add("Exception: unknown (EXCEPTION_POINTERS was null)");
        return;
    }
    t.add("Exception: 0x");
    t.addHex(code);
    t.add(" (");
    const char* name = nullptr;
    for (const auto& known : knownCodes)
        if (known.code == code)
            name = known.name;
    if (name != nullptr)
    {
        t.add(name);
    }
    else
    {
        t.add("UNKNOWN (0x");
        t.addHex(code);
        t.add(")");
    }
    t.add(")");
}

void appendLocalTime(Text& t, std::int64_t unixSeconds, std::int64_t offset)
{
    // Adding the offset first lets the UTC calculation return local fields.
    const auto c = civilFromSeconds(unixSeconds + offset);
    t.addUnsigned(static_cast<std::uint64_t>(c.day));
    t.addChar(' ');
    t.add(monthNames[c.month - 1]);
    t.addChar(' ');
    t.addUnsigned(static_cast<std::uint64_t>(c.year));
    t.addChar(' ');
    // Hour 0 becomes 12am, 12 becomes 12pm and 13 becomes 1pm.
    int hour12 = c.hour % 12;
    if (hour12 == 0)
        hour12 = 12;
    t.addUnsigned(static_cast<std::uint64_t>(hour12));
    t.addChar(':');
    t.addUnsigned(static_cast<std::uint64_t>(c.minute), 2);
    t.addChar(':');
    t.addUnsigned(static_cast<std::uint64_t>(c.second), 2);
    t.add(c.hour < 12 ? "am" : "pm");
}
} // namespace

std::uint32_t exceptionCodeForSignal(int signalNumber, int signalCode)
{
#if QXV_CRASH_SIGNALS
    switch (signalNumber)
    {
    case SIGSEGV:
        return 0xC0000005u;
    case SIGILL:
        return 0xC000001Du;
    case SIGFPE:
        // signalCode separates an integer division by zero from the other arithmetic faults;
        // SIGBUS below uses it in the same way to pick out misaligned addresses.
        return signalCode == FPE_INTDIV ? 0xC0000094u : 0xC000008Eu;
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGABRT:
        return 0xC0000409u;
    default:
        return 0xC0000001u;
    }
#else
    juce::ignoreUnused(signalNumber, signalCode);
    return 0;
#endif
}

// Shares its text building with the signal handler, so both give the same wording. The
// juce::String result allocates, which is why the handler uses appendExceptionLine directly.
juce::String formatExceptionLine(bool hasInformation, std::uint32_t code)
{
    Text t;
    appendExceptionLine(t, hasInformation, code);
    return juce::String(t.data);
}

juce::String formatLocalTime(std::int64_t unixSeconds, std::int64_t utcOffsetSeconds)
{
    Text t;
    appendLocalTime(t, unixSeconds, utcOffsetSeconds);
    return juce::String(t.data);
}

#if QXV_CRASH_SIGNALS
namespace
{
// The position in this list is also the index into previousActions, so both must keep the same
// order and length.
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int numHandledSignals = static_cast<int>(sizeof(handledSignals) / sizeof(handledSignals[0]));

// Guards the count and the set-up and restoring of the state below. The signal handler does not
// take it, since the interrupted thread might already hold it.
std::mutex installMutex;
int crashLoggerCount = 0;
struct sigaction previousActions[numHandledSignals];
// -1 means that there is no open log. It is atomic because the handler may read it while another
// thread exchanges it.
std::atomic<int> logDescriptor{-1};
// Is not reset once set, so a second fatal signal, even one raised while the banner is being
// written, goes straight to chaining.
std::atomic<bool> bannerWritten{false};
// Taken at install time, because localtime_r may not be called inside a signal handler.
std::int64_t cachedUtcOffset = 0;
char logPath[4096] = {};

void handleSignal(int signalNumber, siginfo_t* info, void* context);

void writeAll(int fd, const char* data, size_t size)
{
    // write() may accept just a part, so the loop continues with the remainder and gives up on an
    // error or zero progress.
    while (size > 0)
    {
        const auto written = ::write(fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// One log line, "[time][ERROR] text", written with a single write().
void writeLine(int fd, const char* text)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // No offset is added here: the line prefix is in UTC, hence its "Z", while the banner's own
    // "Time:" line is local.
    const auto c = civilFromSeconds(static_cast<std::int64_t>(now.tv_sec));
    Text line;
    line.addChar('[');
    line.addUnsigned(static_cast<std::uint64_t>(c.year), 4);
    line.addChar('-');
    line.addUnsigned(static_cast<std::uint64_t>(c.month), 2);
    line.addChar('-');
    line.addUnsigned(static_cast<std::uint64_t>(c.day), 2);
    line.addChar('T');
    line.addUnsigned(static_cast<std::uint64_t>(c.hour), 2);
    line.addChar(':');
    line.addUnsigned(static_cast<std::uint64_t>(c.minute), 2);
    line.addChar(':');
    line.addUnsigned(static_cast<std::uint64_t>(c.second), 2);
    line.addChar('.');
    // Nanoseconds cut down to milliseconds: 7000000 prints as "007".
    line.addUnsigned(static_cast<std::uint64_t>(now.tv_nsec / 1000000), 3);
    line.add("Z][ERROR] ");
    line.add(text);
    // A text that filled the buffer still ends its line.
    if (line.size == sizeof(line.data) - 1)
        --line.size;
    line.addChar('\n');
    writeAll(fd, line.data, line.size);
}

void openLogDescriptor()
{
    // Without O_CREAT the log file must already exist, otherwise the descriptor becomes -1.
    // O_APPEND puts each write at the current end of the file, after lines written through other
    // descriptors.
    const int fd = ::open(logPath, O_WRONLY | O_APPEND | O_CLOEXEC);
    // The new descriptor is published before the old one is closed, so a handler that loads it
    // afterwards does not get the closed one. A failed open also replaces the old value.
    const int old = logDescriptor.exchange(fd);
    if (old >= 0)
        ::close(old);
}

void writeBanner(int signalNumber, siginfo_t* info)
{
    // Without a log the banner is skipped, but handleSignal still chains the signal.
    const int fd = logDescriptor.load();
    if (fd < 0)
        return;
    const char* equals = "=============================================================";
    writeLine(fd, equals);
    writeLine(fd, "====================       CRASH        =====================");
    writeLine(fd, equals);

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Text time;
    time.add("Time: ");
    appendLocalTime(time, static_cast<std::int64_t>(now.tv_sec), cachedUtcOffset);
    writeLine(fd, time.data);

    Text exception;
    appendExceptionLine(exception, info != nullptr,
                        exceptionCodeForSignal(signalNumber, info != nullptr ? info->si_code : 0));
    writeLine(fd, exception.data);

    void* frames[64];
    const int count = ::backtrace(frames, 64);
    for (int i = 0; i < count; ++i)
    {
        Text frame;
        frame.addUnsigned(static_cast<std::uint64_t>(i));
        frame.add(": ");
        Dl_info symbol{};
        if (::dladdr(frames[i], &symbol) != 0 && symbol.dli_fname != nullptr)
        {
            frame.add(symbol.dli_fname);
            frame.add(" + 0x");
            // Offset from the module's load address, which stays the same wherever the module was
            // loaded: frame 0x7f0000001234 in a module based at 0x7f0000000000 prints "+ 0x1234".
            frame.addHex(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(frames[i]) -
                                                    reinterpret_cast<std::uintptr_t>(symbol.dli_fbase)));
        }
        else
        {
            frame.add("0x");
            frame.addHex(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(frames[i])));
        }
        writeLine(fd, frame.data);
    }
    writeLine(fd, equals);
}

int indexOfSignal(int signalNumber)
{
    for (int i = 0; i < numHandledSignals; ++i)
        if (handledSignals[i] == signalNumber)
            return i;
    return -1;
}

void handleSignal(int signalNumber, siginfo_t* info, void* context)
{
    // The exchange lets one caller through, even when two threads crash at the same time.
    if (!bannerWritten.exchange(true))
        writeBanner(signalNumber, info);

    // Hand the signal on to the handler that was there before ours.
    const int index = indexOfSignal(signalNumber);
    if (index >= 0)
    {
        const auto& previous = previousActions[index];
        // SA_SIGINFO tells which of the two handler fields, which may share storage, is the valid
        // one and how it must be called.
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
        {
            previous.sa_sigaction(signalNumber, info, context);
            return;
        }
        if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
            previous.sa_handler != nullptr)
        {
            previous.sa_handler(signalNumber);
            return;
        }
    }
    // Reached when the previous action was default or ignore. Ignore is treated like default,
    // because returning from a real fault would run the faulting instruction again. The signal is
    // blocked while its handler runs, so the raised one is delivered after the return and takes
    // the default action.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);
}

// This thread's own alternate signal stack, freed when the thread ends.
struct ThreadAlternateStack
{
    void* memory = nullptr;
    size_t size = 0;

    ~ThreadAlternateStack()
    {
        if (memory == nullptr)
            return;
        // The stack is switched off before its memory is freed, or a later signal on this thread
        // would run on freed memory. A stack that someone else has set since is left alone.
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory)
        {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        std::free(memory);
    }
};

thread_local ThreadAlternateStack threadAlternateStack;

// Keeps a stack that the thread already has, so repeated calls change nothing. If the allocation
// fails, the thread goes on without one.
void ensureAlternateStack()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return;
    auto& own = threadAlternateStack;
    if (own.memory == nullptr)
    {
        // Where SIGSTKSZ is 8192, four times that is 32768, so the 65536 minimum applies. The
        // banner needs room for several Text buffers, 64 frame pointers and the symbol lookup.
        own.size = std::max<size_t>(static_cast<size_t>(SIGSTKSZ) * 4, 64 * 1024);
        own.memory = std::malloc(own.size);
    }
    if (own.memory == nullptr)
        return;
    stack_t stack{};
    stack.ss_sp = own.memory;
    stack.ss_size = own.size;
    ::sigaltstack(&stack, nullptr);
}
} // namespace
#endif
} // namespace qxv::crash

void installCrashHandler()
{
#if QXV_CRASH_SIGNALS
    using namespace qxv::crash;
    const std::lock_guard<std::mutex> lock(installMutex);
    // Just the caller that finds the count at 0 goes on; later ones merely add their reference.
    if (crashLoggerCount++ > 0)
        return;

    const auto path = getLogFile().getFullPathName();
    // Copies at most 4095 bytes, so the last byte of the zeroed buffer remains the terminator.
    std::strncpy(logPath, path.toRawUTF8(), sizeof(logPath) - 1);
    openLogDescriptor();

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    cachedUtcOffset = local.tm_gmtoff;

    // Load the unwinder now, not inside the handler.
    void* frames[2];
    ::backtrace(frames, 2);
    // Alternate stacks belong to one thread, so this covers the installing thread alone; others
    // call crashHandlerPrepareThread.
    ensureAlternateStack();

    for (int i = 0; i < numHandledSignals; ++i)
    {
        struct sigaction action
        {
        };
        action.sa_sigaction = handleSignal;
        // SA_ONSTACK runs the handler on the alternate stack, without which a stack overflow would
        // leave it no room. SA_SIGINFO supplies the si_code that picks the exception code.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(handledSignals[i], &action, &previousActions[i]);
        // Never chain to ourselves (an action of ours put back by someone else).
        auto& previous = previousActions[i];
        // A chain entry pointing at handleSignal would make it call itself without end.
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction == handleSignal)
        {
            previous = {};
            previous.sa_handler = SIG_DFL;
            sigemptyset(&previous.sa_mask);
        }
    }
#endif
}

void releaseCrashHandler()
{
#if QXV_CRASH_SIGNALS
    using namespace qxv::crash;
    const std::lock_guard<std::mutex> lock(installMutex);
    // A release without a matching install returns here, so the count does not fall below zero.
    if (crashLoggerCount == 0 || --crashLoggerCount > 0)
        return;
    for (int i = 0; i < numHandledSignals; ++i)
    {
        struct sigaction current
        {
        };
        ::sigaction(handledSignals[i], nullptr, &current);
        // Only put back what is still ours; a later handler stays in place.
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == handleSignal)
            ::sigaction(handledSignals[i], &previousActions[i], nullptr);
    }
    // Comes after the restoring. A later handler that still chains to ours then finds -1, so no
    // banner goes to a closed descriptor.
    const int fd = logDescriptor.exchange(-1);
    if (fd >= 0)
        ::close(fd);
#endif
}

void crashHandlerPrepareThread()
{
#if QXV_CRASH_SIGNALS
    qxv::crash::ensureAlternateStack();
#endif
}

bool isCrashHandlerInstalled()
{
#if QXV_CRASH_SIGNALS
    const std::lock_guard<std::mutex> lock(qxv::crash::installMutex);
    // Reports whether references are held, not whether the signal actions are still ours.
    return qxv::crash::crashLoggerCount > 0;
#else
    return false;
#endif
}

void crashHandlerLogFileChanged()
{
#if QXV_CRASH_SIGNALS
    using namespace qxv::crash;
    const std::lock_guard<std::mutex> lock(installMutex);
    if (crashLoggerCount > 0)
    {
        // strncpy fills the rest with zeros, so a shorter path keeps no tail of a longer one.
        std::strncpy(logPath, getLogFile().getFullPathName().toRawUTF8(), sizeof(logPath) - 1);
        openLogDescriptor();
    }
#endif
}
