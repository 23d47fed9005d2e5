/*
 * Checks the text of log lines, from the header with its UTC stamp, optional tag and padded level
 * to the way a stream splits its input into entries. Some tests call formatLogLine directly, while
 * others write through a stream, writeLogLineDirect or QXVLogger::writeEntry and read the log file
 * back. The table formatCases holds one write function and the lines it must leave, and
 * LogLineFormat runs each row against the whole file. Both fixtures fix the global log clock, so
 * expected stamps can be literals. Streams must be destroyed or flushed before the log is read, as
 * their last entry is pending until then.
 */
#include "core/LogTestSupport.h"
#include "core/QXVLog.h"
#include "managers/session/QXVLogger.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <ctime>
#include <string>
#include <vector>

using tessaly::test::countOccurrences;
using tessaly::test::march5At140709042;
using tessaly::test::ScopedLogClock;
using tessaly::test::ScopedTestFolders;

namespace
{
// GoogleTest builds a new fixture for each test, so the clock is fixed before the body runs and
// reset after it.
class LogBasics : public ::testing::Test
{
protected:
    ScopedLogClock clock{march5At140709042};
    ScopedTestFolders folders;
};
} // namespace

TEST_F(LogBasics, LineCarriesUtcTimeTagAndPaddedLevel)
{
    // INFO and WARN are filled up to five characters inside the brackets, so texts after the same
    // tag start in the same column.
    EXPECT_EQ(formatLogLine("Hello", QXVLogLevel::INFO, juce::String("3f9c0d1a")),
              "[2026-03-05T14:07:09.042Z][3f9c0d1a][INFO ] Hello");
    // With std::nullopt the tag's brackets go too, unlike the empty tag below.
    EXPECT_EQ(formatLogLine("Hello", QXVLogLevel::ERROR, std::nullopt),
              "[2026-03-05T14:07:09.042Z][ERROR] Hello");
    // A tag that is present but empty still gets its brackets.
    EXPECT_EQ(formatLogLine("Hello", QXVLogLevel::WARN, juce::String()),
              "[2026-03-05T14:07:09.042Z][][WARN ] Hello");
}

TEST_F(LogBasics, LevelNamesAndTheInvalidOnes)
{
    // Levels are plain integers here so that the table can also hold 5 and -1, the values just
    // outside TRACE (0) to ERROR (4).
    const struct
    {
        int level;
        const char* name;
    } cases[] = {{0, "TRACE"}, {1, "DEBUG"}, {2, "INFO"},  {3, "WARN"},
                 {4, "ERROR"}, {5, "INVLD"}, {-1, "INVLD"}};
    for (const auto& c : cases)
        EXPECT_EQ(logLevelName(static_cast<QXVLogLevel>(c.level)), c.name) << c.level;

    EXPECT_EQ(formatLogLine("x", static_cast<QXVLogLevel>(9), std::nullopt),
              "[2026-03-05T14:07:09.042Z][INVLD] x");
}

TEST_F(LogBasics, MillisecondsAndSmallFieldsArePaddedWithZeros)
{
    // The rows for 1772755199999 and 1772755200000 are one millisecond apart and must carry
    // through every field into the next day. The last row falls on a leap day.
    const struct
    {
        juce::int64 ms;
        const char* stamp;
    } cases[] = {
        {0, "[1970-01-01T00:00:00.000Z]"},
        {1772719629001, "[2026-03-05T14:07:09.001Z]"},
        {1772719629999, "[2026-03-05T14:07:09.999Z]"},
        {1772755199999, "[2026-03-05T23:59:59.999Z]"},
        {1772755200000, "[2026-03-06T00:00:00.000Z]"},
        {1709164800500, "[2024-02-29T00:00:00.500Z]"},
    };
    for (const auto& c : cases)
    {
        // Replaces the fixture's clock for this row. Nothing is put back here because
        // ~ScopedLogClock passes nullptr whichever clock is set.
        setLogClockForTesting([ms = c.ms] { return ms; });
        // An empty message must end the line at the level's bracket, with no blank after it.
        EXPECT_EQ(formatLogLine("", QXVLogLevel::INFO, std::nullopt), juce::String(c.stamp) + "[INFO ]")
            << c.ms;
    }
}

TEST_F(LogBasics, TaggedEntriesBelowTheThresholdAreDropped)
{
    // The first argument is the threshold and the last is the entry's own level. With WARN (3) as
    // threshold, INFO (2) is dropped while WARN (3) and ERROR (4) are written.
    QXVLogger::writeEntry(QXVLogLevel::WARN, "abcd1234", "below the threshold", QXVLogLevel::INFO);
    QXVLogger::writeEntry(QXVLogLevel::WARN, "abcd1234", "at the threshold", QXVLogLevel::WARN);
    QXVLogger::writeEntry(QXVLogLevel::WARN, "abcd1234", "above the threshold", QXVLogLevel::ERROR);

    const auto log = ScopedTestFolders::readLog();
    EXPECT_FALSE(log.contains("below the threshold"));
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][abcd1234][WARN ] at the threshold"));
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][abcd1234][ERROR] above the threshold"));
}

TEST_F(LogBasics, DirectLinesAndStreamsWithoutALoggerAreUntaggedAndUnfiltered)
{
    writeLogLineDirect("direct trace", QXVLogLevel::TRACE);
    {
        // The inner scope matters: the stream's destructor writes the pending ERROR entry, which
        // must happen before the log is read.
        QXVLogStream stream;
        // The second level closes the first entry, so this one statement gives two lines,
        // "count=3" and "failed".
        stream << QXVLogLevel::DEBUG << "count=" << 3 << QXVLogLevel::ERROR << "failed";
    }

    const auto log = ScopedTestFolders::readLog();
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][TRACE] direct trace\n"));
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][DEBUG] count=3\n"));
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][ERROR] failed\n"));
    // Three line breaks in total prove that nothing besides these three lines was written.
    EXPECT_EQ(countOccurrences(log, "\n"), 3);
}

TEST_F(LogBasics, MovedStreamWritesItsEntriesOnce)
{
    {
        auto first = QXVLogStream::detached("3f9c0d1a", QXVLogLevel::TRACE);
        first << QXVLogLevel::INFO << "moved";
        // The entry "moved" is still pending here and passes to the new stream. Both objects are
        // destroyed at the end of the scope, and the moved-from one must then write nothing.
        QXVLogStream second(std::move(first));
        second << " along";
    }
    // Comparing the whole file, not just searching it, is what catches an entry written twice.
    EXPECT_EQ(ScopedTestFolders::readLog(), "[2026-03-05T14:07:09.042Z][3f9c0d1a][INFO ] moved along\n");
}

//==============================================================================
// What a stream or a direct write leaves in the file, tag 3f9c0d1a, clock fixed.

namespace
{
struct FormatCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one makes its
    // own stream, so nothing is written before the test calls it.
    void (*write)();
    std::vector<const char*> lines; // after the time stamp
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// Used as a temporary, the stream dies at the end of the full statement and so writes its entries
// there. The default threshold TRACE (0) lets all the named levels through, but not -1.
QXVLogStream tagged(QXVLogLevel threshold = QXVLogLevel::TRACE)
{
    return QXVLogStream::detached("3f9c0d1a", threshold);
}

const FormatCase formatCases[] = {
    {"StreamInfo", [] { tagged() << QXVLogLevel::INFO << "Hello"; }, {"[3f9c0d1a][INFO ] Hello"}},
    {"DirectError", [] { writeLogLineDirect("Hello", QXVLogLevel::ERROR); }, {"[ERROR] Hello"}},
    {"TextWithoutALevelIsAnError", [] { tagged() << "no level"; }, {"[3f9c0d1a][ERROR] no level"}},
    {"TextAndNumbersJoinOneEntry",
     [] { tagged() << QXVLogLevel::INFO << "a" << 5 << "b"; },
     {"[3f9c0d1a][INFO ] a5b"}},
    {"NegativeNumbersAndWideNumbers",
     [] { tagged() << QXVLogLevel::INFO << -42 << " " << static_cast<juce::int64>(1) * 10000000000; },
     {"[3f9c0d1a][INFO ] -42 10000000000"}},
    {"EachLevelChangeStartsAnEntry",
     [] { tagged() << QXVLogLevel::INFO << "1" << QXVLogLevel::WARN << "2" << QXVLogLevel::INFO << "3"; },
     {"[3f9c0d1a][INFO ] 1", "[3f9c0d1a][WARN ] 2", "[3f9c0d1a][INFO ] 3"}},
    {"RepeatedLevelContinuesTheEntry",
     [] { tagged() << QXVLogLevel::INFO << "1" << QXVLogLevel::INFO << "2"; },
     {"[3f9c0d1a][INFO ] 12"}},
    {"TextAfterAFlushKeepsTheFlushedLevel",
     []
     {
         // A named stream is needed to flush between writes. The "z" is written only when the
         // lambda returns.
         auto stream = tagged();
         stream << QXVLogLevel::DEBUG << "x" << QXVLogLevel::WARN << "y";
         stream.flush();
         stream << "z";
     },
     {"[3f9c0d1a][DEBUG] x", "[3f9c0d1a][WARN ] y", "[3f9c0d1a][WARN ] z"}},
    {"FlushWithoutEntriesWritesNothing",
     []
     {
         auto stream = tagged();
         stream.flush();
         stream.flush();
     },
     {}},
    {"CrLfAndAFinalBreakGiveTwoLines",
     [] { tagged() << QXVLogLevel::INFO << "one\r\ntwo\n"; },
     {"[3f9c0d1a][INFO ] one", "[3f9c0d1a][INFO ] two"}},
    {"EmptyMiddleLineKeepsItsHeader",
     [] { tagged() << QXVLogLevel::INFO << "a\n\nb"; },
     {"[3f9c0d1a][INFO ] a", "[3f9c0d1a][INFO ] ", "[3f9c0d1a][INFO ] b"}},
    {"BlanksOnlyGiveTheHeaderAlone", [] { tagged() << QXVLogLevel::INFO << "  \t "; }, {"[3f9c0d1a][INFO ]"}},
    {"EmptyTextGivesTheHeaderAlone", [] { tagged() << QXVLogLevel::WARN << ""; }, {"[3f9c0d1a][WARN ]"}},
    {"LevelAloneGivesTheHeaderAlone", [] { tagged() << QXVLogLevel::TRACE; }, {"[3f9c0d1a][TRACE]"}},
    {"LevelSevenIsInvalid", [] { tagged() << static_cast<QXVLogLevel>(7) << "x"; }, {"[3f9c0d1a][INVLD] x"}},
    {"LevelMinusOneIsInvalid", [] { writeLogLineDirect("x", static_cast<QXVLogLevel>(-1)); }, {"[INVLD] x"}},
    {"LevelMinusOneIsBelowEveryThreshold", [] { tagged() << static_cast<QXVLogLevel>(-1) << "x"; }, {}},
    {"StdStringStopsAtItsFirstZeroByte",
     [] { tagged() << QXVLogLevel::INFO << std::string("ab\0cd", 5); },
     {"[3f9c0d1a][INFO ] ab"}},
    {"NullCStringAddsNothing",
     []
     {
         const char* nothing = nullptr;
         tagged() << QXVLogLevel::INFO << "x" << nothing << "y";
     },
     {"[3f9c0d1a][INFO ] xy"}},
    {"Utf8TextIsKept",
     [] { tagged() << QXVLogLevel::INFO << juce::String::fromUTF8("gr\xc3\xbc\xc3\x9f"); },
     {"[3f9c0d1a][INFO ] gr\xc3\xbc\xc3\x9f"}},
    {"ThresholdWarnDropsInfoButNotDirectTrace",
     []
     {
         // The threshold belongs to the stream alone, so the direct TRACE line that follows is
         // written although WARN hides INFO here.
         tagged(QXVLogLevel::WARN) << QXVLogLevel::INFO << "hidden" << QXVLogLevel::WARN << "shown";
         writeLogLineDirect("direct", QXVLogLevel::TRACE);
     },
     {"[3f9c0d1a][WARN ] shown", "[TRACE] direct"}},
};

class LogLineFormat : public ::testing::TestWithParam<FormatCase>
{
protected:
    ScopedLogClock clock{march5At140709042};
    ScopedTestFolders folders;
};
} // namespace

TEST_P(LogLineFormat, WritesExactlyTheseLines)
{
    // When this returns, the row's streams are gone and all their entries are in the file.
    GetParam().write();

    // A row without lines leaves this empty, so the log must then read as empty too.
    juce::String expected;
    for (const char* line : GetParam().lines)
        expected << "[2026-03-05T14:07:09.042Z]" << juce::String::fromUTF8(line) << "\n";
    EXPECT_EQ(ScopedTestFolders::readLog(), expected);
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LogLineFormat, ::testing::ValuesIn(formatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& param)
                         { return std::string(param.param.name); });

//==============================================================================

TEST(LogTimeStamp, IsUtcAcrossALocalDaylightSavingChange)
{
    // 2026-03-29 01:30:00.000 UTC: Berlin has just moved from CET to CEST.
    constexpr juce::int64 justAfterTheChange = 1774747800000;
    {
        // The C library picks up a changed TZ only through tzset, hence the call right after this
        // and another once the block has ended.
        const tessaly::test::ScopedEnvironmentVariable zone("TZ", juce::String("Europe/Berlin"));
        ::tzset();

        // The zone is really in force (local 03:30 summer time), so the case means something.
        const auto seconds = static_cast<std::time_t>(justAfterTheChange / 1000);
        std::tm local{};
        ::localtime_r(&seconds, &local);
        // Berlin is two hours ahead of UTC from this moment, so 01:30 UTC reads 03:30 locally.
        EXPECT_EQ(local.tm_hour, 3);
        EXPECT_EQ(local.tm_isdst, 1);

        const ScopedLogClock clock(justAfterTheChange);
        EXPECT_EQ(formatLogLine("x", QXVLogLevel::INFO, std::nullopt), "[2026-03-29T01:30:00.000Z][INFO ] x");
        // One hour earlier the local time was 01:30, so the local clock jumps by two hours between
        // the two instants while the stamps may differ by only one.
        setLogClockForTesting([] { return justAfterTheChange - 3600 * 1000; });
        EXPECT_EQ(formatLogLine("x", QXVLogLevel::INFO, std::nullopt), "[2026-03-29T00:30:00.000Z][INFO ] x");
    }
    ::tzset();
}
