#include "core/QXVLog.h"
#include "core/QXVLogger.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using tessaly::test::countOccurrences;
using tessaly::test::ScopedTestFolders;

namespace
{
// 2026-03-05 14:07:09.042 UTC
constexpr juce::int64 fixedTimeMs = 1772719629042;

class LogBasics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setLogClockForTesting([] { return fixedTimeMs; });
    }
    void TearDown() override { setLogClockForTesting(nullptr); }

    ScopedTestFolders folders;
};
} // namespace

TEST_F(LogBasics, LineCarriesUtcTimeTagAndPaddedLevel)
{
    EXPECT_EQ(formatLogLine("Hello", QXVLogLevel::INFO, juce::String("3f9c0d1a")),
              "[2026-03-05T14:07:09.042Z][3f9c0d1a][INFO ] Hello");
    EXPECT_EQ(formatLogLine("Hello", QXVLogLevel::ERROR, std::nullopt),
              "[2026-03-05T14:07:09.042Z][ERROR] Hello");
}

TEST_F(LogBasics, LevelNamesAndTheInvalidOnes)
{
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

TEST_F(LogBasics, EveryLineOfAMultiLineTextGetsTheHeader)
{
    EXPECT_EQ(formatLogLine("first\r\nsecond\nthird", QXVLogLevel::WARN, juce::String("tag")),
              "[2026-03-05T14:07:09.042Z][tag][WARN ] first\n"
              "[2026-03-05T14:07:09.042Z][tag][WARN ] second\n"
              "[2026-03-05T14:07:09.042Z][tag][WARN ] third");
}

TEST_F(LogBasics, TaggedEntriesBelowTheThresholdAreDropped)
{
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
        QXVLogStream stream(nullptr);
        stream << QXVLogLevel::DEBUG << "count=" << 3 << QXVLogLevel::ERROR << "failed";
    }

    const auto log = ScopedTestFolders::readLog();
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][TRACE] direct trace\n"));
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][DEBUG] count=3\n"));
    EXPECT_TRUE(log.contains("[2026-03-05T14:07:09.042Z][ERROR] failed\n"));
    EXPECT_EQ(countOccurrences(log, "\n"), 3);
}
