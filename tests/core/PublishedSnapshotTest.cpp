// A display's copy of what the audio thread publishes: a writer stopped in the
// middle of a publication (preempted on a loaded machine) leaves the value
// before it readable, and no read ever returns a torn value.
#include "core/QXVPublishedSnapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace
{
// Every word carries the publication's own number: a torn copy mixes two.
struct Record
{
    std::array<std::uint64_t, 48> words{};
    static Record numbered(std::uint64_t n)
    {
        Record r;
        r.words.fill(n);
        return r;
    }
    bool isWhole() const
    {
        for (auto w : words)
            if (w != words[0])
                return false;
        return true;
    }
};
} // namespace

TEST(PublishedSnapshot, AWriterStoppedMidPublicationLeavesTheValueBeforeReadable)
{
    QXVPublishedSnapshot<Record> snapshot;
    Record out;
    EXPECT_EQ(snapshot.read(out), 0u) << "nothing published yet";
    EXPECT_EQ(snapshot.getPublicationNumber(), 0u);

    snapshot.publish(Record::numbered(1));
    for (std::uint64_t n = 2; n <= 5; ++n)
    {
        SCOPED_TRACE(n);
        bool paused = false;
        snapshot.publishPausingForTesting(Record::numbered(n),
                                          [&]
                                          {
                                              paused = true;
                                              Record during;
                                              EXPECT_EQ(snapshot.read(during), n - 1)
                                                  << "the last whole publication is read, not given up on";
                                              EXPECT_TRUE(during.isWhole());
                                              EXPECT_EQ(during.words[0], n - 1);
                                              EXPECT_EQ(snapshot.getPublicationNumber(), n - 1);
                                          });
        EXPECT_TRUE(paused);
        EXPECT_EQ(snapshot.read(out), n);
        EXPECT_TRUE(out.isWhole());
        EXPECT_EQ(out.words[0], n);
    }
}

// A writer publishing at the pace of small audio blocks and a reader copying as
// fast as it can: every read succeeds and is whole, and the numbers never go back.
TEST(PublishedSnapshot, ReadsWhileTheWriterPublishesAreWholeAndInOrder)
{
    QXVPublishedSnapshot<Record> snapshot;
    snapshot.publish(Record::numbered(1));
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (std::uint64_t n = 2; !stop.load(std::memory_order_relaxed); ++n)
            {
                snapshot.publish(Record::numbered(n));
                for (int spin = 0; spin < 2000; ++spin)
                    std::atomic_signal_fence(std::memory_order_seq_cst);
            }
        });
    std::uint64_t last = 0;
    int failed = 0, torn = 0, backwards = 0;
    for (int i = 0; i < 200000; ++i)
    {
        Record out;
        const auto number = snapshot.read(out);
        if (number == 0)
        {
            ++failed;
            continue;
        }
        torn += out.isWhole() && out.words[0] == number ? 0 : 1;
        backwards += number < last ? 1 : 0;
        last = number;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
}
