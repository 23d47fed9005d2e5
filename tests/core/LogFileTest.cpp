/*
 * Checks what happens to the log file on disk: trimming when a logger is created, owner-only
 * modes, recreation after deletion, failed writes and many threads writing at once. Most tests
 * prepare the file with writeLogFile or a direct write, trigger one action, then compare raw
 * bytes, sizes or the lines parsed by readLogLines. Some change state of the whole process, such
 * as the umask, the file size limit or the trim limits, and put it back so that later tests are
 * not affected. The test that starves the trim of memory does so in a child process, whose limits
 * end with it.
 */
#include "core/LogTestSupport.h"
#include "core/QXVLog.h"
#include "managers/session/QXVLogger.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

using tessaly::test::readLogLines;
using tessaly::test::ScopedTestFolders;
using tessaly::test::SettingsProcessorInterface;

namespace
{
// The largest size that is left whole. A file one byte larger is cut to its last oneMiB bytes.
constexpr juce::int64 tenMiB = 10 * 1024 * 1024;
constexpr int oneMiB = 1024 * 1024;

// Gives -1 when stat fails, which equals no real mode, so a missing file fails the comparison
// instead of matching by chance.
int permissionsOf(const juce::File& file)
{
    // The keyword struct is required because stat also names the function called below. The empty
    // braces set all fields to zero.
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    // The mask drops the file type bits and keeps the permissions together with the set-id and
    // sticky bits.
    return static_cast<int>(info.st_mode & 07777);
}

// With umask 0 the framework's defaults would give 0777 and 0666; only the
// log's own choice can make the modes owner-only.
class ScopedUmask
{
public:
    // umask sets the new mask and returns the old one, so a single call does both. The mask
    // belongs to the whole process.
    explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous); }

private:
    mode_t previous;
};

// Printable bytes that differ along the file, so a cut in the wrong place shows.
juce::MemoryBlock patternedBytes(juce::int64 size)
{
    juce::MemoryBlock block(static_cast<size_t>(size));
    auto* data = static_cast<char*>(block.getData());
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random random(0x10f11e);
    // Each 97th byte is a line break, first at index 96 and then at 193. The others run from '!'
    // to 'z', as nextInt(90) gives 0 to 89.
    for (juce::int64 i = 0; i < size; ++i)
        data[i] = (i % 97 == 96) ? '\n' : static_cast<char>('!' + random.nextInt(90));
    return block;
}

// The ASSERT macros need a function returning void. A failure is recorded and leaves only this
// helper, so the calling test goes on.
void writeLogFile(const juce::MemoryBlock& content)
{
    const auto file = getLogFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithData(content.getData(), content.getSize()));
}

// The result of loading is ignored: a file that cannot be opened gives an empty block, which the
// caller's size checks then report.
juce::MemoryBlock readLogBytes()
{
    juce::MemoryBlock block;
    getLogFile().loadFileAsData(block);
    return block;
}

// The size is compared first so that memcmp never reads past the end of a shorter block.
bool startsWith(const juce::MemoryBlock& whole, const void* prefix, size_t size)
{
    return whole.getSize() >= size && std::memcmp(whole.getData(), prefix, size) == 0;
}

class LogFile : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
};
} // namespace

//==============================================================================

namespace
{
struct TrimCase
{
    const char* name;
    juce::int64 size;
    bool cut;
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogFileTrim : public ::testing::TestWithParam<TrimCase>
{
protected:
    ScopedTestFolders folders;
};
} // namespace

TEST_P(LogFileTrim, LoggerCreationKeepsTheWholeFileOrItsLastMebibyte)
{
    // The original stays in memory because the logger changes the file, and the kept part is
    // compared with it byte by byte.
    const auto original = patternedBytes(GetParam().size);
    writeLogFile(original);

    SettingsProcessorInterface processor;
    processor.makeLogger();

    const auto after = readLogBytes();
    const auto* bytes = static_cast<const char*>(original.getData());
    // For TwelveMebibytes the original has 12582917 bytes, so the kept part starts at offset
    // 11534341 and runs to the end. Without a cut the whole original must still be there.
    const size_t keptSize = GetParam().cut ? static_cast<size_t>(oneMiB) : original.getSize();
    const char* kept = GetParam().cut ? bytes + original.getSize() - oneMiB : bytes;
    ASSERT_TRUE(startsWith(after, kept, keptSize)) << "size after: " << after.getSize();

    // Then the new instance's banner, nothing else.
    const auto rest = juce::String::fromUTF8(static_cast<const char*>(after.getData()) + keptSize,
                                             static_cast<int>(after.getSize() - keptSize));
    // An opening bracket as the very first character shows that the banner follows the kept bytes
    // directly.
    EXPECT_TRUE(rest.startsWith("[")) << rest.substring(0, 80);
    EXPECT_TRUE(rest.contains("BEGIN LOG"));
    EXPECT_LT(rest.length(), 4096);
}

// The sizes sit on both sides of the limit: exactly 10 MiB stays whole and one byte more is cut.
INSTANTIATE_TEST_SUITE_P(Sizes, LogFileTrim,
                         ::testing::Values(TrimCase{"Empty", 0, false},
                                           TrimCase{"OneMebibyte", oneMiB, false},
                                           TrimCase{"ExactlyTenMebibytes", tenMiB, false},
                                           TrimCase{"OneByteOverTenMebibytes", tenMiB + 1, true},
                                           TrimCase{"TwelveMebibytes", 12 * oneMiB + 5, true}),
                         [](const ::testing::TestParamInfo<TrimCase>& param)
                         { return std::string(param.param.name); });

TEST_F(LogFile, PlainEntriesNeverTrimOnlyLoggerCreationDoes)
{
    // The line is formatted twice, once by the write and once below for its length, and a fixed
    // clock makes both the same.
    const tessaly::test::ScopedLogClock clock(tessaly::test::march5At140709042);
    writeLogFile(patternedBytes(tenMiB + 1));
    writeLogLineDirect("appended", QXVLogLevel::INFO);
    const auto line = formatLogLine("appended", QXVLogLevel::INFO, std::nullopt);
    // The last 1 is the line break that the write adds and formatLogLine leaves out.
    EXPECT_EQ(getLogFile().getSize(), tenMiB + 1 + line.getNumBytesAsUTF8() + 1);
}

TEST_F(LogFile, TrimWithoutMemoryForTheKeptPartLeavesTheFileWhole)
{
    writeLogFile(patternedBytes(tenMiB + 1));
    // Runs only inside EXPECT_EXIT, in a process of its own, so neither the memory limit nor the
    // blocks held reach the other tests.
    const auto child = []
    {
        // Room for small allocations only: the 1 MiB buffer of the trim cannot be had.
        long pages = 0;
        // The first number in statm is the size of the process's address space in pages, which the
        // limit below builds on.
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        // A separate exit code makes the test fail if the size cannot be read, rather than run
        // without a proper limit.
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1)
            std::_Exit(3);
        std::fclose(statm);
        const auto limit =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + 512 * 1024;
        std::vector<void*> held;
        // Space for the pointers is reserved before the limit applies, because growing the vector
        // later would itself need memory.
        held.reserve(100000);
        const rlimit addressSpace{limit, limit};
        ::setrlimit(RLIMIT_AS, &addressSpace);
        // Free blocks the heap already has would serve the buffer without new memory.
        while (void* block = std::malloc(256 * 1024))
            held.push_back(block);
        // Exit code 0 is reached only if the trim returns normally when its buffer cannot be
        // allocated. A crash or an uncaught exception would end the child differently.
        trimLogFile();
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    // The child worked on the same file on disk, so the parent can see here whether any of it was
    // cut.
    EXPECT_EQ(getLogFile().getSize(), tenMiB + 1);
}

TEST_F(LogFile, TrimmedFileIsOwnerOnly)
{
    const ScopedUmask openUmask(0);
    // One byte over the limit, so that creating the logger really trims. The mode 0644 set next
    // ensures that 0600 cannot be left over from before.
    writeLogFile(patternedBytes(tenMiB + 1));
    ::chmod(getLogFile().getFullPathName().toRawUTF8(), 0644);

    SettingsProcessorInterface processor;
    processor.makeLogger();

    // Proves that the trim took place, since the mode check would otherwise say nothing about a
    // trimmed file. The 4096 bytes leave room for the banner.
    EXPECT_LT(getLogFile().getSize(), oneMiB + 4096);
    EXPECT_EQ(permissionsOf(getLogFile()), 0600);
}

TEST_F(LogFile, MissingFolderAndFileAreCreatedOwnerOnly)
{
    const ScopedUmask openUmask(0);
    // The folder must be absent at first, or the modes below could come from an earlier creation.
    ASSERT_FALSE(getLogFile().getParentDirectory().exists());

    writeLogLineDirect("first", QXVLogLevel::INFO);

    EXPECT_EQ(permissionsOf(getLogFile().getParentDirectory()), 0700);
    EXPECT_EQ(permissionsOf(getLogFile()), 0600);
    EXPECT_TRUE(ScopedTestFolders::readLog().endsWith("[INFO ] first\n"));
}

TEST_F(LogFile, DeletedLogsFolderOrFileIsRecreatedByTheNextEntry)
{
    const ScopedUmask openUmask(0);
    SettingsProcessorInterface processor;
    auto& logger = processor.makeLogger();
    const auto tag = logger.getTag();
    // The first round deletes the folder together with the file. The second deletes only the file
    // that the first round's entry created.
    const struct
    {
        const char* what;
        juce::File target;
    } deletions[] = {{"the Logs folder", getLogFile().getParentDirectory()}, {"the file", getLogFile()}};

    for (const auto& deletion : deletions)
    {
        SCOPED_TRACE(deletion.what);
        ASSERT_TRUE(deletion.target.deleteRecursively());
        ASSERT_FALSE(getLogFile().exists());

        // The temporary stream writes its entry at the end of this statement, so the file can be
        // read straight after.
        processor.log() << QXVLogLevel::WARN << "after deleting " << deletion.what;

        const auto lines = readLogLines();
        // Exactly one line means that the recreated file holds the entry alone, without a second
        // banner.
        ASSERT_EQ(lines.size(), 1u) << ScopedTestFolders::readLog();
        EXPECT_EQ(lines[0].tag, tag);
        EXPECT_EQ(lines[0].text, juce::String("after deleting ") + deletion.what);
        EXPECT_EQ(permissionsOf(getLogFile().getParentDirectory()), 0700);
        EXPECT_EQ(permissionsOf(getLogFile()), 0600);
    }
}

TEST_F(LogFile, ALineThatCannotBeWrittenWholeIsNotWrittenAtAll)
{
    // The first line creates the file, so the limit below can be set relative to a real size.
    writeLogLineDirect("first", QXVLogLevel::INFO);
    const auto size = getLogFile().getSize();
    ASSERT_GT(size, 0);
    // The file may grow by 10 bytes only, as on a disk that fills (the limit's
    // signal ignored meanwhile); the next line is longer than that.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limited.rlim_cur = static_cast<rlim_t>(size + 10);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    writeLogLineDirect("a line far longer than the ten bytes that still fit", QXVLogLevel::WARN);
    // Measured while the limit still holds, before any later write could change the size.
    const auto sizeWhileFull = getLogFile().getSize();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(sizeWhileFull, size) << "no part of the line stays";
    // Shows that the failed line left no fragment behind: this line must parse as the second of
    // two whole lines.
    writeLogLineDirect("after", QXVLogLevel::INFO);
    const auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 2u) << ScopedTestFolders::readLog();
    EXPECT_EQ(lines[0].text, "first");
    EXPECT_EQ(lines[1].text, "after");
}

TEST_F(LogFile, WithoutAnyPossibleFileTheLineGoesToStandardError)
{
    // A plain file where the product folder's parent should be.
    const auto blocker = folders.root().getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));
    // A folder cannot be created beneath a plain file, so neither the log folder nor the file can
    // come into being.
    folders.setProductFolder(blocker.getChildFile("Tessaly"));

    ::testing::internal::CaptureStderr();
    writeLogLineDirect("nowhere to go", QXVLogLevel::ERROR);
    const auto captured = ::testing::internal::GetCapturedStderr();

    // The search starts at the bracket that closes the stamp because the clock is not fixed here.
    // It also shows that no tag stands before the level.
    EXPECT_NE(captured.find("][ERROR] nowhere to go\n"), std::string::npos) << captured;
    EXPECT_FALSE(getLogFile().exists());
}

//==============================================================================

TEST_F(LogFile, ConcurrentThreadsAndInstancesNeverInterleaveALine)
{
    // Must stay at ten or fewer, because parseBody reads the thread number as a single digit.
    constexpr int numThreads = 8;
    // 5,000 rather than 10,000 per thread: the contended lock makes the larger
    // run take over 3 s on a loaded machine, and it finds nothing more.
    constexpr int linesPerThread = 5000;

    SettingsProcessorInterface first, second;
    QXVLogger* loggers[] = {&first.makeLogger(), &second.makeLogger()};
    const juce::String tags[] = {loggers[0]->getTag(), loggers[1]->getTag()};
    // The tags must differ, or the check that each line carries its own logger's tag would prove
    // nothing.
    ASSERT_NE(tags[0], tags[1]);
    // Both banners are in the file before any thread starts, so the entries to check begin at this
    // index.
    const auto bannerLines = readLogLines().size();

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back(
            [t, &loggers]
            {
                for (int n = 0; n < linesPerThread; ++n)
                {
                    // The padding length varies, so a torn line cannot look whole.
                    const auto padding =
                        juce::String::repeatedString(juce::String::charToString('a' + t), n % 50);
                    // Even numbers go through the first logger and odd ones through the second.
                    // The stream is destroyed in each round, which writes the entry as one unit.
                    auto stream = loggers[n % 2]->stream();
                    // Thread 2 with n = 53 writes "t2 n53 ccc", as 53 % 50 is 3 and 'a' + 2 is
                    // 'c'.
                    stream << QXVLogLevel::INFO << "t" << t << " n" << n << " " << padding;
                    if (n % 16 == 0)
                        stream << "\nt" << t << " n" << n << " second";
                }
            });
    for (auto& thread : threads)
        thread.join();
    // The time is only recorded as a test property. No check depends on it, so a slow machine
    // cannot fail the test.
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", juce::String(seconds, 3).toStdString());

    // "t<thread> n<number> <padding>" and, for every 16th entry, "t<thread> n<number> second".
    struct Body
    {
        // The value -1 marks a text that did not parse, and the range check on the thread number
        // then rejects it.
        int thread = -1, number = -1;
        std::string rest;
    };
    auto parseBody = [](const juce::String& text)
    {
        Body body;
        const auto s = text.toStdString();
        if (s.size() < 4 || s[0] != 't' || s[2] != ' ' || s[3] != 'n')
            return body;
        size_t pos = 4;
        int number = 0;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))
            number = number * 10 + (s[pos++] - '0');
        body.thread = s[1] - '0';
        body.number = number;
        // Skips the blank after the number. From "t2 n53 ccc" this leaves "ccc", and when n is a
        // multiple of 50 it leaves nothing.
        body.rest = pos < s.size() ? s.substr(pos + 1) : std::string();
        return body;
    };

    std::map<int, int> nextOfThread;
    const auto lines = readLogLines();
    int entries = 0;
    for (size_t i = bannerLines; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        // readLogLines leaves the stamp empty when a line lacks the header shape, which is how a
        // torn or mixed line shows.
        ASSERT_FALSE(line.stamp.isEmpty()) << "line " << i << " is not whole: " << line.raw;
        const auto body = parseBody(line.text);
        const int t = body.thread, n = body.number;
        ASSERT_TRUE(t >= 0 && t < numThreads) << line.raw;
        ASSERT_EQ(body.rest, std::string(static_cast<size_t>(n % 50), static_cast<char>('a' + t)))
            << line.raw;
        // The map starts each thread at 0 and expects exactly the next number, so lost, repeated
        // and swapped entries all fail here.
        ASSERT_EQ(n, nextOfThread[t]) << "thread " << t << " out of order";
        ASSERT_EQ(line.tag, tags[n % 2]) << line.raw;
        nextOfThread[t] = n + 1;
        ++entries;

        if (n % 16 == 0)
        {
            // Both lines of one entry stay together.
            ASSERT_LT(i + 1, lines.size());
            // Moving the index on consumes the second line, so the loop does not take it for an
            // entry of its own. Each line of an entry has its own header, hence the tag check.
            const auto& next = lines[++i];
            const auto continuation = parseBody(next.text);
            ASSERT_EQ(continuation.thread, t) << next.raw;
            ASSERT_EQ(continuation.number, n) << next.raw;
            ASSERT_EQ(continuation.rest, "second") << next.raw;
            ASSERT_EQ(next.tag, line.tag);
        }
    }
    // All 40000 entries must be there. The order check alone would miss entries lost at the end of
    // a thread.
    EXPECT_EQ(entries, numThreads * linesPerThread);
}

TEST_F(LogFile, TrimsRunningBetweenAppendsNeverTearALine)
{
    // Small limits so that trims keep cutting the file while four threads append.
    setLogTrimLimitsForTesting(64 * 1024, 16 * 1024);
    // A destructor does this because a failing ASSERT leaves the test early, and the small limits
    // would otherwise stay for later tests.
    struct RestoreLimits
    {
        ~RestoreLimits() { setLogTrimLimitsForTesting(0, 0); }
    } restore;

    constexpr int numThreads = 4;
    constexpr int linesPerThread = 3000;
    // Atomic because the trimming thread reads it while this thread sets it.
    std::atomic<bool> appending{true};
    std::thread trimmer(
        [&appending]
        {
            while (appending)
                trimLogFile();
        });
    std::vector<std::thread> writers;
    for (int t = 0; t < numThreads; ++t)
        writers.emplace_back(
            [t]
            {
                for (int n = 0; n < linesPerThread; ++n)
                    writeLogLineDirect("t" + juce::String(t) + " n" + juce::String(n) + " " +
                                           juce::String::repeatedString("x", n % 40),
                                       QXVLogLevel::INFO);
            });
    for (auto& writer : writers)
        writer.join();
    // Cleared only after all writers have joined, so trims can run during the whole time of
    // appending.
    appending = false;
    trimmer.join();
    // A starved trimmer may last have run well before the final appends; one
    // more trim makes the size bound independent of scheduling.
    trimLogFile();

    // A trim keeps the last bytes, so the first line may begin mid-line; every
    // other line is whole and each thread's lines keep their order.
    const auto lines = readLogLines();
    // The first line is skipped below, so there must be more lines or the loop would check
    // nothing.
    ASSERT_GT(lines.size(), 2u);
    // A file at or below the 64 KiB limit is not cut, so the bound follows that limit and not the
    // 16 KiB that a trim keeps.
    EXPECT_LE(getLogFile().getSize(), 64 * 1024 + 4096);
    std::map<int, int> lastOfThread;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        ASSERT_FALSE(line.stamp.isEmpty()) << "line " << i << " is not whole: " << line.raw;
        const auto text = line.text;
        ASSERT_TRUE(text.startsWith("t")) << line.raw;
        // getIntValue stops at the first character that is not a digit, so "t2 n53 ..." gives 2
        // here and 53 for the number below.
        const int t = text.substring(1).getIntValue();
        const int n = text.fromFirstOccurrenceOf(" n", false, false).getIntValue();
        // The padding is worked out again from the number, so a line with missing or foreign
        // characters fails: n = 53 needs exactly 13 times "x".
        ASSERT_EQ(text.fromFirstOccurrenceOf(" n", false, false).fromFirstOccurrenceOf(" ", false, false),
                  juce::String::repeatedString("x", n % 40))
            << line.raw;
        // A trim may have removed a thread's earlier lines, so its first line here can have any
        // number. Without this test, operator[] would supply 0 and a first line numbered 0 would
        // fail.
        if (lastOfThread.count(t) != 0)
        {
            ASSERT_GT(n, lastOfThread[t]) << "thread " << t << " out of order";
        }
        lastOfThread[t] = n;
    }
}
