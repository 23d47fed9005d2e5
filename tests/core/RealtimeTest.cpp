/*
 * Checks the hand-over of messages and log entries from an audio thread to the message thread. A
 * producer thread posts inside a real-time scope and is joined; the entries then wait in a queue
 * until a drain, called by the test or by a timer, delivers them to a listener or writes them to
 * the log. Joining the producer first lets the checks read the results without locks. Other tests
 * cover the values and records that travel this way, and the scope itself, which counts plain
 * logging and posting as violations.
 */
#include "core/LogTestSupport.h"
#include "core/QXVRealtime.h"
#include "managers/session/QXVMessageManager.h"
#include "support/AllocationCounter.h"
#include "support/BareProcessor.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using tessaly::test::dispatchUntil;
using tessaly::test::FakeProcessorInterface;
using tessaly::test::readLogLines;
using tessaly::test::ScopedAllocationCount;
using tessaly::test::ScopedTestFolders;

namespace
{
const char realtimeName[] = "REALTIME_TEST_MESSAGE";

// Runs the work on a thread of its own inside a real-time scope and returns the
// heap allocations that thread made meanwhile.
template <typename Work> size_t allocationsOnAnAudioThread(Work work)
{
    // The audio thread writes this and the caller reads it only after the join, so a plain
    // variable is enough.
    size_t allocations = 0;
    std::thread audio(
        [&]
        {
            const QXVRealtimeScope scope;
            const ScopedAllocationCount counter;
            work();
            allocations = counter.count();
        });
    audio.join();
    return allocations;
}

// Gathers what the bus delivers, so a test can post from an audio thread, drain and then inspect
// the received values in order.
class RealtimeBus : public ::testing::Test
{
protected:
    RealtimeBus()
    {
        listener.messageHandler = [this](const QXVMessage* m)
        {
            received.push_back({m->value1, m->value2, m->value3, m->value4});
            // Once a delivery arrives off the message thread this stays false, so one check at the
            // end covers the whole run.
            onMessageThread =
                onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        };
        listener.listenForMessage(realtimeName);
    }

    QXVMessageManager& bus() { return *processor.bus; }

    // Members are built in this order and destroyed in reverse: the folders outlast the processor,
    // and the processor outlasts the listener that points to it.
    ScopedTestFolders folders;
    FakeProcessorInterface processor;
    QXVMessageListener listener{&processor};
    std::vector<std::vector<juce::var>> received;
    bool onMessageThread = true;
};
} // namespace

TEST_F(RealtimeBus, ThousandPostsAllocateNothingAndArriveInOrder)
{
    const auto allocations = allocationsOnAnAudioThread(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                bus().postMessageRealtime(realtimeName, i, i * 0.5, (i % 2) == 0);
        });
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(received.empty()) << "delivered later, on the message thread";

    bus().drainRealtimeMessages();

    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
    {
        const auto& values = received[static_cast<size_t>(i)];
        // Equality alone would not prove the type, because juce::var compares numbers across types
        // and var(1) equals var(1.0). Hence the type checks beside it: i = 3 must arrive as int 3,
        // double 1.5, bool false and a void fourth value.
        ASSERT_EQ(values[0], juce::var(i));
        ASSERT_TRUE(values[0].isInt());
        ASSERT_EQ(values[1], juce::var(i * 0.5));
        ASSERT_TRUE(values[1].isDouble());
        ASSERT_EQ(values[2], juce::var((i % 2) == 0));
        ASSERT_TRUE(values[2].isBool());
        ASSERT_TRUE(values[3].isVoid());
    }
    EXPECT_TRUE(onMessageThread);
}

TEST_F(RealtimeBus, OrderHoldsWhenTheQueueWrapsAround)
{
    // Keeps counting across the rounds, so a lost, repeated or swapped message shows as a wrong
    // index. The queue holds 1024 entries, as the overflow test shows; 700 fit in each round, and
    // the total of 2100 runs past its end.
    int next = 0;
    for (int round = 0; round < 3; ++round)
    {
        allocationsOnAnAudioThread(
            [&]
            {
                for (int i = 0; i < 700; ++i)
                    bus().postMessageRealtime(realtimeName, next++);
            });
        bus().drainRealtimeMessages();
    }
    ASSERT_EQ(received.size(), 2100u);
    for (size_t i = 0; i < received.size(); ++i)
        ASSERT_EQ(received[i][0], juce::var(static_cast<int>(i)));
}

TEST_F(RealtimeBus, TheTimerDrainsWithoutHelp)
{
    // No drain is called here, so the message can arrive only through the message loop that
    // dispatchUntil runs.
    allocationsOnAnAudioThread([&] { bus().postMessageRealtime(realtimeName, 7); });
    ASSERT_TRUE(dispatchUntil([&] { return !received.empty(); }, 1000));
    EXPECT_EQ(received[0][0], juce::var(7));
}

TEST_F(RealtimeBus, OverflowDropsTheRestAndReportsTheCountOnce)
{
    allocationsOnAnAudioThread(
        [&]
        {
            for (int i = 0; i < 1100; ++i)
                bus().postMessageRealtime(realtimeName, i);
        });
    bus().drainRealtimeMessages();
    bus().drainRealtimeMessages();

    // The first 1024 posts, 0 to 1023, are kept and the later ones are lost: 1100 - 1024 = 76
    // dropped.
    ASSERT_EQ(received.size(), 1024u);
    EXPECT_EQ(received.back()[0], juce::var(1023));
    const auto lines = readLogLines();
    ASSERT_EQ(lines.size(), 1u) << ScopedTestFolders::readLog();
    EXPECT_EQ(lines[0].level, "WARN");
    EXPECT_TRUE(lines[0].text.endsWith("dropped 76")) << lines[0].raw;
}

TEST(RealtimeValue, CarriesIntDoubleBoolOrNothing)
{
    EXPECT_TRUE(QXVRealtimeValue().toVar().isVoid());
    EXPECT_TRUE(QXVRealtimeValue(3).toVar().isInt());
    EXPECT_EQ(QXVRealtimeValue(-3).toVar(), juce::var(-3));
    EXPECT_TRUE(QXVRealtimeValue(0.25).toVar().isDouble());
    EXPECT_EQ(QXVRealtimeValue(0.25).toVar(), juce::var(0.25));
    EXPECT_EQ(QXVRealtimeValue(0.5f).toVar(), juce::var(0.5));
    EXPECT_TRUE(QXVRealtimeValue(true).toVar().isBool());
    EXPECT_EQ(QXVRealtimeValue(false).toVar(), juce::var(false));
}

TEST(RealtimeLogRecord, TextAndAsManyNumbersAsGiven)
{
    // The record below has both numbers set in each case, so the count alone must decide how many
    // are printed.
    const struct
    {
        int numbers;
        const char* text;
    } cases[] = {{0, "xrun"}, {1, "xrun 3"}, {2, "xrun 3 0.5"}};
    for (const auto& c : cases)
    {
        QXVRealtimeLogRecord record;
        record.text = "xrun";
        record.numbers = c.numbers;
        record.a = 3;
        record.b = 0.5;
        EXPECT_EQ(formatRealtimeLogRecord(record), c.text);
    }
}

//==============================================================================

namespace
{
// Lets the audio thread log through the processor, and reads the entries back from the log file
// after a drain.
class RealtimeLog : public ::testing::Test
{
protected:
    std::vector<tessaly::test::LogLine> linesOfTheProcessor()
    {
        std::vector<tessaly::test::LogLine> lines;
        // Keeps only the tests' own entries. The overflow report carries the same tag but does not
        // start with "block", so it is not counted here.
        for (const auto& line : readLogLines())
            if (line.tag == processor.getLogger()->getTag() && !line.text.contains("=") &&
                line.text.startsWith("block"))
                lines.push_back(line);
        return lines;
    }

    // The interface the audio code sees (its defaults for the numbers).
    QXVProcessorInterface& rt() { return processor; }

    ScopedTestFolders folders;
    tessaly::test::BareProcessor processor;
};
} // namespace

TEST_F(RealtimeLog, ThousandEntriesAllocateNothingAndAreWrittenInOrder)
{
    const auto allocations = allocationsOnAnAudioThread(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                rt().logRealtime(i % 2 == 0 ? QXVLogLevel::WARN : QXVLogLevel::ERROR, "block", 1, i);
        });
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(linesOfTheProcessor().empty()) << "the audio thread never writes the file";

    processor.drainRealtimeLog();

    const auto lines = linesOfTheProcessor();
    ASSERT_EQ(lines.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(lines[static_cast<size_t>(i)].text, "block " + juce::String(i));
        ASSERT_EQ(lines[static_cast<size_t>(i)].level, i % 2 == 0 ? "WARN" : "ERROR");
    }
}

TEST_F(RealtimeLog, EntriesBelowTheThresholdAreDroppedWhenWritten)
{
    processor.getLogger()->setThreshold(3);
    allocationsOnAnAudioThread(
        [&]
        {
            rt().logRealtime(QXVLogLevel::INFO, "block info");
            rt().logRealtime(QXVLogLevel::WARN, "block warn");
        });
    processor.drainRealtimeLog();
    const auto lines = linesOfTheProcessor();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "block warn");
}

TEST_F(RealtimeLog, OverflowIsReportedOnceWithTheCount)
{
    allocationsOnAnAudioThread(
        [&]
        {
            for (int i = 0; i < 1030; ++i)
                rt().logRealtime(QXVLogLevel::WARN, "block", 1, i);
        });
    processor.drainRealtimeLog();
    // A repeated drain must not write the report again, so the count has to be cleared once
    // reported.
    processor.drainRealtimeLog();

    EXPECT_EQ(linesOfTheProcessor().size(), 1024u);
    // Read from the raw log because linesOfTheProcessor leaves the report out. The queue takes
    // 1024 of the 1030 entries, which leaves 6 dropped.
    const auto reports = tessaly::test::linesContaining(ScopedTestFolders::readLog(), "overflowed");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains("[" + processor.getLogger()->getTag() + "][WARN ]")) << reports[0];
    EXPECT_TRUE(reports[0].endsWith("dropped 6")) << reports[0];
}

//==============================================================================

TEST(RealtimeScope, PlainLogAndPostInsideTheScopeAreViolations)
{
    ScopedTestFolders folders;
    tessaly::test::BareProcessor processor;
    QXVProcessorInterface& realtimeSide = processor;
    // The count is static and outlives a test, so violations left by earlier ones must be cleared
    // before counting.
    QXVRealtimeScope::resetViolationCount();

    processor.log() << QXVLogLevel::TRACE << "outside";
    processor.getMessageManager()->postMessage("OUTSIDE_THE_SCOPE", {}, {}, {}, {});
    EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);

    std::thread audio(
        [&]
        {
            EXPECT_FALSE(QXVRealtimeScope::isActive());
            const QXVRealtimeScope scope;
            EXPECT_TRUE(QXVRealtimeScope::isActive());
            processor.log() << QXVLogLevel::TRACE << "inside";
            EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 1);
            processor.getMessageManager()->postMessage("INSIDE_THE_SCOPE", {}, {}, {}, {});
            EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 2);
            realtimeSide.logRealtime(QXVLogLevel::TRACE, "allowed");
            static_cast<QXVMessageManager*>(processor.getMessageManager())
                ->postMessageRealtime("ALLOWED_NAME");
            EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 2);
        });
    audio.join();
    tessaly::test::runMessageLoopFor(20);
    QXVRealtimeScope::resetViolationCount();
}

TEST(RealtimeScope, IsPerThreadAndNestedScopesRestoreTheOuterState)
{
    EXPECT_FALSE(QXVRealtimeScope::isActive());
    {
        const QXVRealtimeScope outer;
        {
            const QXVRealtimeScope inner;
            EXPECT_TRUE(QXVRealtimeScope::isActive());
        }
        // Closing the inner scope must put back the state it found; simply clearing the flag would
        // report the outer scope as over.
        EXPECT_TRUE(QXVRealtimeScope::isActive());
        // Starts as true so that the check fails if the thread never stores its result.
        bool otherThread = true;
        std::thread other([&] { otherThread = QXVRealtimeScope::isActive(); });
        other.join();
        EXPECT_FALSE(otherThread);
    }
    EXPECT_FALSE(QXVRealtimeScope::isActive());
}
