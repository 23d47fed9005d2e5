/*
 * Checks crash reporting from its formatting functions up to real faults in a child process.
 * Tables cover the formatting, and the install tests compare the signal actions before, during and
 * after a logger's life. In the death tests the parent makes the folders and the processor, gets
 * rid of other threads and forks; the child turns reports on, makes the logger, which installs the
 * handler, and faults. The parent then checks how the child ended and parses the banner it left in
 * the log file. That order matters: a setting made after the logger, or a thread alive at the
 * fork, changes the outcome.
 */
#include "core/LogTestSupport.h"
#include "core/QXVCrashHandler.h"
#include "core/QXVServiceTicker.h"
#include "managers/session/QXVLogger.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using tessaly::test::equalsRule;
using tessaly::test::LogLine;
using tessaly::test::readLogLines;
using tessaly::test::ScopedTestFolders;
using tessaly::test::SettingsProcessorInterface;

namespace
{
// The order is relied on: currentActions() returns its entries in it, and one test reads SIGBUS as
// index 1.
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const char* const crashLine = "====================       CRASH        =====================";

// In a death test's child: no core file, and a hang ends the child instead of the run.
void preventCoreFiles()
{
    // Soft and hard limit are both zero. When the alarm goes off, its SIGALRM ends the child with
    // a signal that no test here expects, so a hang shows as a failure.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::alarm(30);
}

// The names of this process's threads.
std::vector<std::string> threadsOfThisProcess()
{
    std::vector<std::string> names;
    // Linux lists each thread as a directory here, with its name in the file "comm". If the
    // directory can't be opened the result is empty.
    if (DIR* tasks = ::opendir("/proc/self/task"))
    {
        // The dot check drops "." and "..". A thread that ends between the listing and the read
        // still counts, with an empty name.
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.')
                names.push_back(juce::File("/proc/self/task")
                                    .getChildFile(entry->d_name)
                                    .getChildFile("comm")
                                    .loadFileAsString()
                                    .trim()
                                    .toStdString());
        ::closedir(tasks);
    }
    return names;
}

// Joins the names for failure messages: "a" and "b" become "a, b", and no threads give an empty
// text.
std::string namesOf(const std::vector<std::string>& threads)
{
    std::string text;
    for (const auto& name : threads)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The death tests fork without exec, and the child has only the forking
// thread: a lock another thread held at the fork (the framework's, the C
// library's, one of ours) stays held in the child for good, and the child's
// report waits for it until its alarm. The processor interface's bus starts
// the service ticker, whose waker thread is then the only other thread: it is
// stopped, and the fork waits until no other thread is left (true once none is).
bool leaveOnlyThisThread()
{
    QXVServiceTicker::shutDownForTesting();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polled because a stopped thread can remain listed for a moment after it has finished. The
    // steady clock keeps the ten seconds independent of changes to the system time.
    while (threadsOfThisProcess().size() > 1)
    {
        // The callers assert on this result and print the names of the threads still there.
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

//==============================================================================
// Pure parts

TEST(CrashExceptionLine, NamesKnownCodesAndRepeatsUnknownOnes)
{
    // Hex digits are lower case and not padded, so 1 prints as 0x1. 0xC000008E and 0xC0000409
    // count as unknown here although exceptionCodeForSignal() returns them, so a floating-point
    // fault or an abort is reported as UNKNOWN with its number.
    const struct
    {
        std::uint32_t code;
        const char* line;
    } cases[] = {
        {0x80000002u, "Exception: 0x80000002 (DATATYPE_MISALIGNMENT)"},
        {0xC0000005u, "Exception: 0xc0000005 (ACCESS_VIOLATION)"},
        {0xC0000006u, "Exception: 0xc0000006 (IN_PAGE_ERROR)"},
        {0xC000001Du, "Exception: 0xc000001d (ILLEGAL_INSTRUCTION)"},
        {0xC0000094u, "Exception: 0xc0000094 (INT_DIVIDE_BY_ZERO)"},
        {0xC00000FDu, "Exception: 0xc00000fd (STACK_OVERFLOW)"},
        {0xE06D7363u, "Exception: 0xe06d7363 (UNKNOWN (0xe06d7363))"},
        {0xC0000409u, "Exception: 0xc0000409 (UNKNOWN (0xc0000409))"},
        {0xC000008Eu, "Exception: 0xc000008e (UNKNOWN (0xc000008e))"},
        {0x1u, "Exception: 0x1 (UNKNOWN (0x1))"},
        {0x0u, "Exception: 0x0 (UNKNOWN (0x0))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxv::crash::formatExceptionLine(true, c.code), c.line);

    // Without exception information the code is ignored, even one that has a name.
    EXPECT_EQ(qxv::crash::formatExceptionLine(false, 0xC0000005u),
              "Exception: unknown (EXCEPTION_POINTERS was null)");
}

TEST(CrashExceptionCode, FollowsTheSignalAndItsCode)
{
    // The signal alone does not decide. SIGBUS splits into misalignment (BUS_ADRALN) and paging
    // errors, and for SIGFPE only FPE_INTDIV gets the division code; even an integer overflow
    // falls in with the floating-point faults. Both SIGSEGV codes give the same result.
    const struct
    {
        int signal, code;
        std::uint32_t exception;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005u}, {SIGSEGV, SEGV_ACCERR, 0xC0000005u},
        {SIGILL, ILL_ILLOPN, 0xC000001Du},   {SIGFPE, FPE_INTDIV, 0xC0000094u},
        {SIGFPE, FPE_FLTDIV, 0xC000008Eu},   {SIGFPE, FPE_INTOVF, 0xC000008Eu},
        {SIGBUS, BUS_ADRALN, 0x80000002u},   {SIGBUS, BUS_ADRERR, 0xC0000006u},
        {SIGBUS, BUS_OBJERR, 0xC0000006u},   {SIGABRT, SI_TKILL, 0xC0000409u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxv::crash::exceptionCodeForSignal(c.signal, c.code), c.exception)
            << "signal " << c.signal << " code " << c.code;
}

TEST(CrashLocalTime, DayMonthYearAndATwelveHourClock)
{
    // 2026-03-05 14:07:09 UTC
    constexpr std::int64_t march5 = 1772719629;
    // The offset is in seconds east of UTC and is passed in, so the expected texts hold in any
    // time zone. For example 14:07:09 plus 36000 s (10 h) is 00:07:09 the next day, and hour 0 is
    // written as 12 with "am". The rows around noon and midnight pin where am and pm change, and
    // those below them cover a leap day, a year's last second and the epoch.
    const struct
    {
        std::int64_t seconds, offset;
        const char* text;
    } cases[] = {
        {march5, 0, "5 Mar 2026 2:07:09pm"},
        {march5, 3600, "5 Mar 2026 3:07:09pm"},
        {march5, 19800, "5 Mar 2026 7:37:09pm"},       // +5:30
        {march5, 36000, "6 Mar 2026 12:07:09am"},      // past midnight
        {march5, -15 * 3600, "4 Mar 2026 11:07:09pm"}, // back a day
        {march5 - 14 * 3600 - 7 * 60 - 9, 0, "5 Mar 2026 12:00:00am"},
        {march5 - 2 * 3600 - 7 * 60 - 9, 0, "5 Mar 2026 12:00:00pm"},
        {march5 - 2 * 3600 - 7 * 60 - 10, 0, "5 Mar 2026 11:59:59am"},
        {1709208000, 0, "29 Feb 2024 12:00:00pm"},
        {1798761599, 0, "31 Dec 2026 11:59:59pm"},
        {0, 0, "1 Jan 1970 12:00:00am"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxv::crash::formatLocalTime(c.seconds, c.offset), c.text) << c.seconds << " " << c.offset;
}

//==============================================================================
// Installing and removing

namespace
{
// The part of a signal action that the install tests compare. The handler is kept as a plain
// address so that one-argument and three-argument handlers fit the same field.
struct ActionSnapshot
{
    void* handler;
    int flags;
    bool operator==(const ActionSnapshot& o) const { return handler == o.handler && flags == o.flags; }
    bool operator!=(const ActionSnapshot& o) const { return !(*this == o); }
    // Googletest finds this through the argument's type and uses it in failure messages in place
    // of a byte dump.
    friend void PrintTo(const ActionSnapshot& a, std::ostream* os)
    {
        *os << a.handler << " flags " << a.flags;
    }
};

// Reads the process's actions without changing them, one entry per handled signal.
std::vector<ActionSnapshot> currentActions()
{
    std::vector<ActionSnapshot> snapshot;
    for (const int s : handledSignals)
    {
        // The word "struct" is needed, since the function of the same name hides the type.
        struct sigaction action
        {
        };
        ::sigaction(s, nullptr, &action);
        // SA_SIGINFO tells which of the two handler members is in use, so the right one is read
        // for each action.
        void* handler = (action.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(action.sa_sigaction)
                                                            : reinterpret_cast<void*>(action.sa_handler);
        // Other flags are masked out, so a difference in them does not count as a different
        // action.
        snapshot.push_back({handler, action.sa_flags & (SA_SIGINFO | SA_ONSTACK)});
    }
    return snapshot;
}

class CrashHandlerInstall : public ::testing::Test
{
protected:
    // Sets CRASH_LOG before making the logger, which takes its starting state from it. The caller
    // owns the result, and destroying it is how the tests let a logger go.
    std::unique_ptr<SettingsProcessorInterface> instance(bool crashLog)
    {
        auto processor = std::make_unique<SettingsProcessorInterface>();
        processor->setSetting("CRASH_LOG", juce::var(crashLog));
        processor->makeLogger();
        return processor;
    }

    // A fixture member, so it outlives the processors that the test bodies create.
    ScopedTestFolders folders;
};

// Does nothing, since only its address is compared.
void laterHandler(int) {}
} // namespace

TEST_F(CrashHandlerInstall, CrashLogOffInstallsNothing)
{
    // Measured instead of assumed to be the default, since the test program may have handlers of
    // its own.
    const auto before = currentActions();
    auto processor = instance(false);

    EXPECT_FALSE(isCrashHandlerInstalled());
    EXPECT_EQ(currentActions(), before);
    EXPECT_FALSE(processor->logger->areCrashReportsEnabled());
    // Cuts off the line's header up to "] " and compares the rest. If no line matches, at(0)
    // throws and the test fails.
    EXPECT_EQ(tessaly::test::linesContaining(tessaly::test::ScopedTestFolders::readLog(), "Log Level: ")
                  .at(0)
                  .fromFirstOccurrenceOf("] ", false, false),
              "Log Level: INFO | Crash Reports: false");
}

TEST_F(CrashHandlerInstall, LastLoggerToGoPutsThePreviousHandlersBack)
{
    // The handlers are shared by all loggers with reports on: the second logger must not take the
    // first one's actions for the previous ones, and only the last one to go may restore what was
    // there.
    const auto before = currentActions();
    auto first = instance(true);
    auto second = instance(true);

    EXPECT_TRUE(isCrashHandlerInstalled());
    const auto installed = currentActions();
    for (size_t i = 0; i < installed.size(); ++i)
    {
        EXPECT_NE(installed[i], before[i]) << "signal " << handledSignals[i];
        // SA_ONSTACK lets the handler run on an alternate stack, without which a stack overflow
        // could not be reported. SA_SIGINFO brings the signal's code, from which the exception is
        // chosen.
        EXPECT_EQ(installed[i].flags, SA_SIGINFO | SA_ONSTACK);
    }
    EXPECT_EQ(tessaly::test::linesContaining(ScopedTestFolders::readLog(), "Crash Reports: true").size(), 2u);

    // The logger that installed the handlers goes first, and the actions must stay exactly as they
    // were for the one still alive.
    first.reset();
    EXPECT_TRUE(isCrashHandlerInstalled());
    EXPECT_EQ(currentActions(), installed);

    second.reset();
    EXPECT_FALSE(isCrashHandlerInstalled());
    EXPECT_EQ(currentActions(), before);
}

TEST_F(CrashHandlerInstall, AHandlerInstalledAfterOursStaysWhenOursGoes)
{
    const auto before = currentActions();
    // The full action is saved, because an ActionSnapshot lacks the mask and flags needed to put
    // it back.
    struct sigaction originalBus
    {
    };
    ::sigaction(SIGBUS, nullptr, &originalBus);
    {
        // Lives to the end of this block, so its handlers are removed while laterHandler is
        // already in place for SIGBUS.
        auto processor = instance(true);
        struct sigaction later
        {
        };
        later.sa_handler = laterHandler;
        sigemptyset(&later.sa_mask);
        ::sigaction(SIGBUS, &later, nullptr);
    }
    // Taken before SIGBUS is put back below, so it shows what the removal itself left behind.
    const auto after = currentActions();
    ::sigaction(SIGBUS, &originalBus, nullptr); // not ours to keep

    EXPECT_EQ(after[1].handler, reinterpret_cast<void*>(&laterHandler));
    // One foreign handler must not stop the other signals from being restored.
    for (size_t i = 0; i < after.size(); ++i)
    {
        if (handledSignals[i] != SIGBUS)
        {
            EXPECT_EQ(after[i], before[i]) << "signal " << handledSignals[i];
        }
    }
    EXPECT_EQ(currentActions(), before);
}

TEST_F(CrashHandlerInstall, OurOwnActionPutBackByOthersIsNotChainedTo)
{
    // Someone saved our action and put it back after we had gone (the order of
    // the previous test, gone wrong): a later install must not call itself.
    struct sigaction original
    {
    };
    ::sigaction(SIGBUS, nullptr, &original);
    struct sigaction ours
    {
    };
    {
        // Our action is copied while it is installed. The block's end removes it, and the call
        // after the block puts the copy back with no logger alive.
        auto processor = instance(true);
        ::sigaction(SIGBUS, nullptr, &ours);
    }
    ::sigaction(SIGBUS, &ours, nullptr);

    SettingsProcessorInterface processor;
    processor.setSetting("CRASH_LOG", juce::var(true));
    // In the child the new install finds our own action as the previous one. Chaining to it would
    // call the handler from itself until the alarm; dying by SIGBUS shows that it was not called.
    const auto child = [&]
    {
        preventCoreFiles();
        processor.makeLogger();
        ::raise(SIGBUS);
        // Reached only if raise() returns. The exit code then fails the check for SIGBUS.
        std::_Exit(0);
    };
    ASSERT_TRUE(leaveOnlyThisThread()) << namesOf(threadsOfThisProcess());
    // The statement runs in the forked child only, so this process neither makes the logger nor
    // raises the signal.
    EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGBUS), "");
    ::sigaction(SIGBUS, &original, nullptr);
}

TEST_F(CrashHandlerInstall, SwitchingReportsOnLaterInstallsOffKeepsItUntilTheLoggerGoes)
{
    const auto before = currentActions();
    auto processor = instance(false);
    // Refers into the processor, so it must not be used after the reset further down.
    auto& logger = *processor->logger;

    logger.setCrashReportsEnabled(true);
    EXPECT_TRUE(logger.areCrashReportsEnabled());
    EXPECT_TRUE(isCrashHandlerInstalled());
    EXPECT_EQ(processor->settings->getProperty("CRASH_LOG", {}), juce::var(true));

    // Off changes the flag and the stored setting but leaves the handlers where they are. They go
    // with the logger.
    logger.setCrashReportsEnabled(false);
    EXPECT_FALSE(logger.areCrashReportsEnabled());
    EXPECT_TRUE(isCrashHandlerInstalled());
    EXPECT_EQ(processor->settings->getProperty("CRASH_LOG", {}), juce::var(false));

    logger.setCrashReportsEnabled(true); // no second reference
    // If switching on again had counted a second time, the handler would still be installed after
    // this, its only logger, is gone.
    processor.reset();
    EXPECT_FALSE(isCrashHandlerInstalled());
    EXPECT_EQ(currentActions(), before);
}

//==============================================================================
// Death tests: the child turns crash reports on, then faults.

namespace
{
void writeThroughNull()
{
    // The pointer itself is volatile too, so the compiler can't see that it is null and drop or
    // replace the store.
    volatile int* volatile target = nullptr;
    *target = 1;
}

void divideByZero()
{
    // Volatile operands keep the division from being worked out or removed at compile time. On x86
    // it then raises SIGFPE with FPE_INTDIV.
    volatile int numerator = 1;
    volatile int denominator = 0;
    volatile int quotient = numerator / denominator;
    (void)quotient;
}

void trap()
{
    __builtin_trap();
}

// Raises SIGBUS rather than SIGSEGV: the address stays validly mapped, but the file behind it no
// longer has any data.
void readPastATruncatedMapping()
{
    const auto path =
        juce::File(juce::String::fromUTF8(std::getenv("TESSALY_SUPPORT_DIR"))).getSiblingFile("mapped.bin");
    const int fd = ::open(path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    const long page = ::sysconf(_SC_PAGESIZE);
    // Setup failures leave with 10 or 11, so they can't pass for the expected signal and the code
    // tells which step failed.
    if (fd < 0 || ::ftruncate(fd, 2 * page) != 0)
        std::_Exit(10);
    auto* mapped = static_cast<volatile char*>(
        ::mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ, MAP_SHARED, fd, 0));
    if (mapped == MAP_FAILED || ::ftruncate(fd, 0) != 0)
        std::_Exit(11);
    // First byte of the second page. The file was cut to zero bytes after mapping, so the kernel
    // can't fill the page and raises the fault.
    volatile char c = mapped[page];
    (void)c;
}

void callAbort()
{
    std::abort();
}

// Never false; the compiler cannot know, so it keeps the recursion.
volatile bool deeper = true;

// Each call takes at least the 512 bytes of its frame, so a stack of 8 MiB is used up within
// 16,384 calls.
__attribute__((noinline)) int recurseForever(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    const int below = deeper ? recurseForever(depth + 1) : 0;
    // Hands the frame's address to code the compiler can't look into. Together with the use of
    // frame after the call, this keeps the buffer real and the recursion from becoming a loop.
    asm volatile("" : : "r"(frame) : "memory");
    return below + frame[0];
}

void overflowTheStack()
{
    (void)recurseForever(0);
}

// A thread of our own, prepared as our threads are when they start.
void overflowTheStackOnAPreparedThread()
{
    std::thread worker(
        []
        {
            // An alternate signal stack belongs to one thread, so each thread needs its own
            // preparation before it overflows. Without one there is no room left to run the
            // handler and no banner is written.
            crashHandlerPrepareThread();
            overflowTheStack();
        });
    // Not expected to return, because the signal ends the whole process while this thread waits.
    worker.join();
}

// 5:30 east of Greenwich without daylight saving: the crash time must be local.
constexpr const char* childZone = "Asia/Kolkata";
// 5 * 3600 + 30 * 60 seconds.
constexpr int childZoneOffset = 19800;

// Runs in the child: crash reports on, then the fault. Never returns normally.
void crashWithReportsOn(SettingsProcessorInterface& processor, void (*fault)())
{
    preventCoreFiles();
    ::setenv("TZ", childZone, 1);
    ::tzset();
    // The zone above and this setting both come before the logger, so that the handler is
    // installed with them in effect.
    processor.setSetting("CRASH_LOG", juce::var(true));
    processor.makeLogger();
    fault();
    std::_Exit(0);
}

// A banner runs: rule, CRASH line, rule, time, exception, frames, rule. The time is therefore
// lines[3]. An empty list of lines means that no complete start was found.
struct CrashBanner
{
    std::vector<LogLine> lines; // from the first rule to the last
    juce::String time, exception;
    std::vector<juce::String> frames;
};

// The CRASH banner of the log; fails the test when it is missing or misshapen.
CrashBanner findCrashBanner()
{
    const auto lines = readLogLines();
    CrashBanner banner;
    size_t at = 0;
    while (at < lines.size() && lines[at].text != crashLine)
        ++at;
    // EXPECT and an early return, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(at > 0 && at < lines.size()) << "no crash banner in:\n" << ScopedTestFolders::readLog();
    if (at == 0 || at + 4 >= lines.size())
        return banner;

    // The search starts after the exception line, past the two rules around the CRASH line, so the
    // next rule found is the closing one.
    size_t end = at + 4;
    while (end < lines.size() && lines[end].text != equalsRule())
        ++end;
    EXPECT_LT(end, lines.size()) << "banner without its closing rule";
    // The banner must be the last thing in the log, so callers need a log with nothing written
    // after the crash.
    EXPECT_EQ(end + 1, lines.size()) << "lines after the banner";
    // Without a closing rule, end equals the number of lines. The minimum then keeps the copy
    // inside the log.
    banner.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(at - 1),
                        lines.begin() + static_cast<std::ptrdiff_t>(std::min(end + 1, lines.size())));
    EXPECT_EQ(lines[at - 1].text, equalsRule());
    EXPECT_EQ(lines[at + 1].text, equalsRule());
    banner.time = lines[at + 2].text;
    banner.exception = lines[at + 3].text;
    for (size_t i = at + 4; i < end; ++i)
        banner.frames.push_back(lines[i].text);
    return banner;
}

// Needs a banner with lines, since it reads the stamp of lines[3]. A failed ASSERT in here leaves
// this helper only, not the calling test.
void expectWellFormed(const CrashBanner& banner)
{
    for (const auto& line : banner.lines)
    {
        EXPECT_FALSE(line.stamp.isEmpty()) << "no header: " << line.raw;
        EXPECT_TRUE(line.tag.isEmpty()) << line.raw;
        EXPECT_EQ(line.level, "ERROR") << line.raw;
    }

    std::smatch m;
    const auto time = banner.time.toStdString();
    ASSERT_TRUE(std::regex_match(
        time, m, std::regex(R"(Time: (\d{1,2}) ([A-Z][a-z]{2}) (\d{4}) (\d{1,2}):(\d{2}):(\d{2})(am|pm))")))
        << time;

    // The local time is the UTC time of the line's own stamp plus the zone's offset.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    local.tm_mday = std::stoi(m[1].str());
    // An unknown month gives index 12, which timegm() takes as January of the next year, so the
    // comparison below fails.
    local.tm_mon =
        static_cast<int>(std::find(std::begin(months), std::end(months), m[2].str()) - std::begin(months));
    local.tm_year = std::stoi(m[3].str()) - 1900;
    // Turns the twelve-hour clock into 24 hours: 12am gives 0, 12pm gives 12 and 7pm gives 19.
    local.tm_hour = std::stoi(m[4].str()) % 12 + (m[7].str() == "pm" ? 12 : 0);
    local.tm_min = std::stoi(m[5].str());
    local.tm_sec = std::stoi(m[6].str());
    std::tm utc{};
    const auto stamp = banner.lines[3].stamp.toStdString();
    ::strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%S", &utc);
    // timegm() reads both times without any zone, so their difference is the zone's offset: a
    // stamp of 08:37:09 goes with 2:07:09pm. One second of slack covers a tick between the two
    // readings of the clock.
    EXPECT_NEAR(static_cast<double>(::timegm(&local) - ::timegm(&utc)), childZoneOffset, 1.0)
        << time << " vs " << stamp;

    ASSERT_GE(banner.frames.size(), 3u);
    // A frame is its number followed by either a name with a hex offset or a bare address.
    const std::regex frame(R"(\d+: (\S.* \+ 0x[0-9a-f]+|0x[0-9a-f]+))");
    bool ourBinary = false;
    for (const auto& f : banner.frames)
    {
        EXPECT_TRUE(std::regex_match(f.toStdString(), frame)) << f;
        // The child is forked without exec, so its program is the one running here and one file
        // name serves both. A single matching frame is enough, as the others may lie in libraries.
        ourBinary =
            ourBinary ||
            f.contains(juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFileName());
    }
    EXPECT_TRUE(ourBinary) << "no frame in the test program";
}

// One way to crash: the fault run in the child, the signal it must die of and the exception line
// expected in its log. The name becomes part of the test's name, so it may hold only letters and
// digits.
struct FaultCase
{
    const char* name;
    void (*fault)();
    int signal;
    const char* exception;
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrashReport : public ::testing::TestWithParam<FaultCase>
{
protected:
    // Declared before the processor, so the folders are there when it is made and go after it.
    ScopedTestFolders folders;
    SettingsProcessorInterface processor; // made here, so the child only adds the logger
};
} // namespace

TEST_P(CrashReport, ChildDiesByTheSameSignalAfterWritingTheBanner)
{
    const auto& c = GetParam();
    ASSERT_TRUE(leaveOnlyThisThread()) << namesOf(threadsOfThisProcess());
    // The child must die of the original signal, not exit normally, so whoever waits for the
    // process still sees the crash.
    EXPECT_EXIT(crashWithReportsOn(processor, c.fault), ::testing::KilledBySignal(c.signal), "");

    const auto banner = findCrashBanner();
    // Stops here when no banner was found, as the check of its form reads fixed positions in it.
    ASSERT_FALSE(banner.lines.empty());
    EXPECT_EQ(banner.exception, c.exception);
    expectWellFormed(banner);
}

// Both stack overflows expect ACCESS_VIOLATION: the system reports them as SIGSEGV, and the
// exception code follows the signal.
INSTANTIATE_TEST_SUITE_P(
    Faults, CrashReport,
    ::testing::Values(
        FaultCase{"WriteThroughNull", writeThroughNull, SIGSEGV, "Exception: 0xc0000005 (ACCESS_VIOLATION)"},
        FaultCase{"IntegerDivisionByZero", divideByZero, SIGFPE,
                  "Exception: 0xc0000094 (INT_DIVIDE_BY_ZERO)"},
        FaultCase{"Trap", trap, SIGILL, "Exception: 0xc000001d (ILLEGAL_INSTRUCTION)"},
        FaultCase{"ReadPastATruncatedMapping", readPastATruncatedMapping, SIGBUS,
                  "Exception: 0xc0000006 (IN_PAGE_ERROR)"},
        FaultCase{"Abort", callAbort, SIGABRT, "Exception: 0xc0000409 (UNKNOWN (0xc0000409))"},
        FaultCase{"StackOverflow", overflowTheStack, SIGSEGV, "Exception: 0xc0000005 (ACCESS_VIOLATION)"},
        FaultCase{"StackOverflowOnAThreadOfOurOwn", overflowTheStackOnAPreparedThread, SIGSEGV,
                  "Exception: 0xc0000005 (ACCESS_VIOLATION)"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

//==============================================================================

namespace
{
// Stands for a handler that was there before ours. Its exit code 42 differs from the plain
// handler's 43, so the parent can tell which form was called.
void previousWithInfo(int, siginfo_t*, void*)
{
    // write() may be called in a signal handler, where the usual stream output may not. The length
    // leaves out the closing null.
    const char text[] = "previous handler ran\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, text, sizeof(text) - 1);
    std::_Exit(42);
}

void previousPlain(int)
{
    const char text[] = "previous handler ran\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, text, sizeof(text) - 1);
    std::_Exit(43);
}

// Must run before the logger is made, since the install keeps the action it finds as the one to
// chain to.
void installPrevious(bool withInfo)
{
    struct sigaction action
    {
    };
    sigemptyset(&action.sa_mask);
    if (withInfo)
    {
        // The flag has to go with this member: without it the handler would be called with the
        // signal number alone.
        action.sa_sigaction = previousWithInfo;
        action.sa_flags = SA_SIGINFO;
    }
    else
    {
        // The flags stay zero from the empty braces, which marks the one-argument form.
        action.sa_handler = previousPlain;
    }
    ::sigaction(SIGSEGV, &action, nullptr);
}

// Faults again inside the chained handler: the nested report must not repeat the banner.
void previousThatAborts(int, siginfo_t*, void*)
{
    std::abort();
}

class CrashChain : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
    SettingsProcessorInterface processor;
};
} // namespace

// Both handler forms must be called the way their flags ask for. The banner has to be in the log
// by then, because the chained handler ends the process and nothing runs after it.
TEST_F(CrashChain, PreviousHandlerRunsAfterTheBanner)
{
    const struct
    {
        bool withInfo;
        int exitCode;
    } cases[] = {{true, 42}, {false, 43}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.withInfo ? "SA_SIGINFO handler" : "plain handler");
        // Each round needs an empty log: the search takes the first banner it finds and expects no
        // lines after it.
        getLogFile().deleteFile();
        const auto child = [&]
        {
            installPrevious(c.withInfo);
            crashWithReportsOn(processor, writeThroughNull);
        };
        ASSERT_TRUE(leaveOnlyThisThread()) << namesOf(threadsOfThisProcess());
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(c.exitCode), "previous handler ran");
        const auto banner = findCrashBanner();
        EXPECT_EQ(banner.exception, "Exception: 0xc0000005 (ACCESS_VIOLATION)");
    }
}

TEST_F(CrashChain, ASecondFaultWritesNoSecondBanner)
{
    const auto child = [&]
    {
        struct sigaction action
        {
        };
        sigemptyset(&action.sa_mask);
        // The abort in this handler raises SIGABRT, which our handler also covers, so it is
        // entered again while the first report's chain is still running.
        action.sa_sigaction = previousThatAborts;
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSEGV, &action, nullptr);
        crashWithReportsOn(processor, writeThroughNull);
    };
    ASSERT_TRUE(leaveOnlyThisThread()) << namesOf(threadsOfThisProcess());
    // The child dies by the second signal, which shows that the nested fault was passed on instead
    // of hanging or being swallowed.
    EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGABRT), "");

    const auto log = ScopedTestFolders::readLog();
    EXPECT_EQ(tessaly::test::countOccurrences(log, crashLine), 1) << log;
    EXPECT_EQ(findCrashBanner().exception, "Exception: 0xc0000005 (ACCESS_VIOLATION)");
}

TEST_F(CrashChain, BannerReachesTheFileThatReplacedTheOneOpenedAtInstall)
{
    // Two ways in which the log's path comes to name another file than the one opened at install.
    // A banner written to the old file would be lost to anyone reading the path.
    const struct
    {
        const char* what;
        // Runs in the parent before the fork, whereas the next one runs in the child between the
        // install and the fault.
        void (*beforeTheLogger)();
        void (*afterTheLogger)(SettingsProcessorInterface&);
    } cases[] = {
        {"trimmed at the logger's creation",
         []
         {
             getLogFile().getParentDirectory().createDirectory();
             // 104,858 lines of 100 bytes are 10,485,800 bytes. Less 39 that is 10,485,761, one
             // byte more than 10 MiB.
             const auto filler =
                 juce::String::repeatedString(juce::String::repeatedString("x", 99) + "\n", 104858);
             getLogFile().replaceWithText(filler.dropLastCharacters(39), false, false, "\n");
             ASSERT_EQ(getLogFile().getSize(), 10 * 1024 * 1024 + 1);
         },
         [](SettingsProcessorInterface&) {}},
        {"Logs deleted and recreated by an entry", [] {},
         [](SettingsProcessorInterface& p)
         {
             // Takes away the folder together with the file opened at install. The entry below
             // then creates both anew.
             getLogFile().getParentDirectory().deleteRecursively();
             p.log() << QXVLogLevel::WARN << "recreates the file";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        getLogFile().getParentDirectory().deleteRecursively();
        c.beforeTheLogger();
        // Spelled out instead of using crashWithReportsOn(), because a step has to run between
        // making the logger and the fault. No zone is set here, so the banner's time is not
        // checked.
        const auto child = [&]
        {
            preventCoreFiles();
            processor.setSetting("CRASH_LOG", juce::var(true));
            processor.makeLogger();
            c.afterTheLogger(processor);
            writeThroughNull();
        };
        ASSERT_TRUE(leaveOnlyThisThread()) << namesOf(threadsOfThisProcess());
        EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGSEGV), "");
        // For the first case this shows that the file of over 10 MiB really was cut down, so the
        // banner is in its successor.
        EXPECT_LT(getLogFile().getSize(), 2 * 1024 * 1024);
        EXPECT_EQ(findCrashBanner().exception, "Exception: 0xc0000005 (ACCESS_VIOLATION)");
    }
}
