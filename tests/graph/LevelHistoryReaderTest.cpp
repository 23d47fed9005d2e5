/*
 * Exercises the ring in QXVLevelHistory through separate Reader objects, first on one thread and
 * then with a writer running beside the reader. A reader carries its own position, so taking
 * values through one leaves another's unread count alone. The history has to be prepared before an
 * append can be read back, and a reader that falls too far behind resumes at the oldest entry
 * still held instead of reading overwritten ones.
 */
#include "graph/QXVProcessorNodeBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Reads until readNext comes back empty, which leaves the reader caught up, so a second drain
// returns only what was appended in between.
std::vector<float> drain(const QXVLevelHistory& history, QXVLevelHistory::Reader& reader)
{
    std::vector<float> values;
    while (auto v = history.readNext(reader))
        values.push_back(*v);
    return values;
}
} // namespace

TEST(LevelHistoryReader, EachReaderTakesEveryValueOnceAndTwoReadersNeverShareThem)
{
    QXVLevelHistory history;
    history.prepare(100);
    QXVLevelHistory::Reader a, b;
    EXPECT_FALSE(history.readNext(a).has_value()) << "nothing written";

    for (int i = 0; i < 10; ++i)
        history.append(static_cast<float>(i));
    EXPECT_EQ(history.getUnreadCount(a), 10);
    EXPECT_EQ(drain(history, a), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(history.getUnreadCount(a), 0);
    EXPECT_EQ(history.getUnreadCount(b), 10) << "the second reader still has them all";

    history.append(10.0f);
    EXPECT_EQ(drain(history, a), (std::vector<float>{10}));
    // Reader b has 0 to 10 unread, eleven values, so skipping 8 leaves 8, 9 and 10.
    history.skip(b, 8);
    EXPECT_EQ(drain(history, b), (std::vector<float>{8, 9, 10}));
    history.skip(b, 5);
    EXPECT_EQ(history.getUnreadCount(b), 0) << "a skip stops at the newest entry";
}

TEST(LevelHistoryReader, AReaderFarBehindSkipsToTheOldestHeldAndAPrepareStartsItAgain)
{
    QXVLevelHistory history;
    history.prepare(8);
    QXVLevelHistory::Reader reader;
    history.append(-1.0f);
    ASSERT_EQ(history.readNext(reader), std::optional<float>(-1.0f));
    // The earlier -1 took entry 0, so value i lands in entry i + 1. With 31 written and 7 offered,
    // reading resumes at entry 24, which holds 23.
    for (int i = 0; i < 30; ++i)
        history.append(static_cast<float>(i));
    // 31 written into 8 places: 7 are safely held (the eighth is the next to go).
    EXPECT_EQ(drain(history, reader), (std::vector<float>{23, 24, 25, 26, 27, 28, 29}));

    history.prepare(8);
    // The reader still carries its position from the old ring, yet it must neither see stale
    // entries nor miss the first new one.
    EXPECT_EQ(history.getUnreadCount(reader), 0);
    history.append(5.0f);
    EXPECT_EQ(drain(history, reader), (std::vector<float>{5})) << "the new ring is read from its start";

    QXVLevelHistory unprepared;
    QXVLevelHistory::Reader other;
    unprepared.append(1.0f);
    EXPECT_FALSE(unprepared.readNext(other).has_value());
    EXPECT_EQ(unprepared.getUnreadCount(other), 0);
}

// A writer appending a million increasing values in audio-sized blocks while
// a reader takes what is there at frame pace: what the reader gets is an
// increasing run of the written values, none twice, with nothing overwritten
// returned. Run under ThreadSanitizer too.
TEST(LevelHistoryReader, AConcurrentReaderGetsAnIncreasingSubsequenceOfTheWrittenValues)
{
    QXVLevelHistory history;
    history.prepare(4800);
    constexpr int total = 1000000;
    std::atomic<bool> done{false};

    std::thread writer(
        [&]
        {
            for (int i = 0; i < total; ++i)
            {
                // A float holds integers exactly up to 2^24, so a million values stay distinct and
                // the strict comparison in the reader is valid.
                history.append(static_cast<float>(i));
                if (i % 4096 == 4095)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            done.store(true);
        });

    QXVLevelHistory::Reader reader;
    float last = -1.0f;
    long taken = 0, frames = 0;
    bool increasing = true;
    auto take = [&]
    {
        while (auto v = history.readNext(reader))
        {
            increasing = increasing && *v > last;
            last = *v;
            ++taken;
        }
        ++frames;
    };
    while (!done.load())
    {
        take();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    writer.join();
    // One more pass after the join picks up what was appended since the last timed pass, so the
    // final value is certain to be there.
    take();

    EXPECT_TRUE(increasing);
    EXPECT_EQ(last, static_cast<float>(total - 1)) << "the reader catches up with the last value";
    EXPECT_GT(taken, 1000);
    EXPECT_LE(taken, total);
    EXPECT_GT(frames, 2);
}
