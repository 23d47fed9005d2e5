// The drawn curve: the table its points build (the default triangle, a curve
// that stops half way, too few points), playback in loop and one-shot mode
// with positive, negative and zero levels, the hand-over of new tables to
// the player, what it makes of bad points, and its listeners on the message
// thread.

#include "dsp/wavetables/QXVClickableWavetable.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;

namespace
{
using Curve = QXVClickableWavetable;
constexpr float rate = 48000.0f;

// Both coordinates run evenly because the control sits at the midpoint: x = 2ut * toX/2 + t² * toX
// = toX * t, and y likewise. The table holds 1 - y, so line(0, 1, 0) stands for a table of ones
// and line(1, 1, 1) for zeros.
Curve::Points line(float fromY, float toX, float toY)
{
    Curve::Points points;
    points.add({0.0f, fromY, 0.0f, 0.0f, 0});
    points.add({toX, toY, toX * 0.5f, (fromY + toY) * 0.5f, 0});
    return points;
}

// The counts are atomic because a callback could arrive on a worker thread. onMessageThread
// latches: a single callback on another thread turns it false for good, so one check at the end
// covers them all.
struct Counter : Curve::Listener
{
    void liveWavetableChanged() override
    {
        ++tables;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void gridDivisionsChanged() override
    {
        ++grids;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    std::atomic<int> tables{0}, grids{0};
    std::atomic<bool> onMessageThread{true};
};
} // namespace

TEST(ClickableWavetable, DefaultCurveIsATriangleOverTheTable)
{
    Curve curve;
    curve.prepare(rate, 512);
    const auto& table = curve.getLiveTable();
    for (int i = 0; i < Curve::tableLength; ++i)
    {
        // The peak is entry 1024 and both halves mirror around it: entries 512 and 1536 are both
        // 0.5. The last entry is 2 - 2047/1024 = 1/1024, one step short of the 0 at which the loop
        // begins again.
        const double expected = i <= 1024 ? i / 1024.0 : 2.0 - i / 1024.0;
        ASSERT_NEAR(table[static_cast<size_t>(i)], expected, 2e-6) << i;
    }
    EXPECT_NEAR(table[1024], 1.0f, 1e-7);
    EXPECT_NEAR(table[2047], 1.0f / 1024.0f, 1e-6);
    EXPECT_FALSE(curve.isDirty());
}

TEST(ClickableWavetable, LoopWrapsAndOneShotRestsOnTheLastEntry)
{
    Curve curve;
    curve.prepare(rate, 512);
    const auto& table = curve.getLiveTable();

    curve.phase = 0.75;
    // One cycle per second at 48000 Hz makes 24000 samples half a cycle: 0.75 + 0.5 = 1.25 wraps
    // to 0.25, which reads entry 512 of the rising side, 0.5.
    curve.settings = {1.0, Curve::loop, 1.0f};
    const float looped = curve.advance(24000); // half a cycle
    EXPECT_DOUBLE_EQ(curve.phase, 0.25);
    EXPECT_NEAR(looped, 0.5f, 1e-5);

    curve.phase = 0.75;
    curve.settings.mode = Curve::oneShot;
    // The same step in one-shot mode is held at phase 1.0 and reads entry 2047. Wrapping would
    // give entry 0, and further advances must not move the phase again.
    EXPECT_EQ(curve.advance(24000), table[2047]);
    EXPECT_EQ(curve.phase, 1.0);
    EXPECT_EQ(curve.advance(4800), table[2047]);
    EXPECT_EQ(curve.phase, 1.0);

    // A loop phase above 1 wraps to its fraction, at most just below 1.
    curve.settings.mode = Curve::loop;
    // 0.5 + 24001/48000 is about 1.00002, so the wrapped phase is about 0.00002: above 0, since
    // the overshoot is kept rather than dropped, and well under 1e-4.
    curve.phase = 0.5;
    curve.advance(24001);
    EXPECT_GT(curve.phase, 0.0);
    EXPECT_LT(curve.phase, 1e-4);
    // 1e-17 is less than half the spacing of doubles just under 1, so this start rounds to exactly
    // 1.0. After one more sample the phase must again lie strictly below 1.
    curve.phase = 1.0 - 1e-17;
    curve.advance(1);
    EXPECT_LT(curve.phase, 1.0);

    // Just below an entry the next one is read, not the one after.
    curve.phase = 0.49999997;
    EXPECT_NEAR(curve.advance(0), 1.0f, 1e-4);

    // Advancing by 0 reads the present phase without moving it.
    curve.phase = 0.25;
    EXPECT_NEAR(curve.advance(0), 0.5f, 1e-5);
    EXPECT_EQ(curve.phase, 0.25);
}

TEST(ClickableWavetable, LevelScalesOrInvertsTheCurve)
{
    Curve curve;
    curve.prepare(rate, 512);
    // A positive level multiplies the value v, giving level * v. A negative one gives |level| * (1
    // - v), so the result stays at 0 or above: level -0.5 at phase 0, where v = 0, gives 0.5, and
    // at phase 0.5, where v = 1, gives 0.
    const struct
    {
        float level;
        double phase;
        float expected;
    } cases[] = {
        {-1.0f, 0.0, 1.0f}, {-1.0f, 0.5, 0.0f}, {-1.0f, 0.25, 0.5f}, {0.5f, 0.5, 0.5f},  {0.5f, 0.25, 0.25f},
        {0.0f, 0.5, 0.0f},  {0.0f, 0.25, 0.0f}, {-0.5f, 0.0, 0.5f},  {-0.5f, 0.5, 0.0f}, {1.0f, 0.125, 0.25f},
    };
    for (const auto& c : cases)
    {
        curve.phase = c.phase;
        curve.settings = {1.0, Curve::loop, c.level};
        EXPECT_NEAR(curve.advance(0), c.expected, 2e-6) << c.level << " at " << c.phase;
    }
}

TEST(ClickableWavetable, CurveEndingHalfWayRewritesOnlyTheFirstHalf)
{
    Curve curve;
    curve.prepare(rate, 512);
    ASSERT_TRUE(curve.setPoints(line(0.0f, 1.0f, 0.0f))); // value 1 throughout
    // No table is adopted between the two calls, so the player still holds the triangle here. The
    // second build has to start from the last built table: entry 1025 is expected to be exactly 1,
    // where the triangle has 1023/1024.
    ASSERT_TRUE(curve.setPoints(line(1.0f, 0.5f, 1.0f))); // value 0 up to x = 0.5
    curve.adoptNewestTable();
    const auto& table = curve.getLiveTable();
    // Entry 1024 lies at x = 0.5 exactly, the curve's end point, and still belongs to the
    // rewritten part.
    for (int i = 0; i <= 1024; ++i)
        ASSERT_EQ(table[static_cast<size_t>(i)], 0.0f) << i;
    for (int i = 1025; i < Curve::tableLength; ++i)
        ASSERT_EQ(table[static_cast<size_t>(i)], 1.0f) << i;

    // A single point draws nothing: the table stays.
    Curve::Points single;
    single.add({0.0f, 0.5f, 0.0f, 0.0f, 0});
    ASSERT_TRUE(curve.setPoints(single));
    curve.adoptNewestTable();
    EXPECT_EQ(curve.getLiveTable()[0], 0.0f);
    EXPECT_EQ(curve.getLiveTable()[2047], 1.0f);
}

TEST(ClickableWavetable, PlayerTakesNewTablesOnlyWhenItAdoptsThem)
{
    Curve curve;
    curve.prepare(rate, 512);
    // Sequence numbers are compared with the one read after prepare, so the test doesn't depend on
    // how many tables preparing publishes.
    const auto before = curve.getPublishedSequence();
    ASSERT_TRUE(curve.setPoints(line(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(curve.getPublishedSequence(), before + 1);
    EXPECT_TRUE(curve.isDirty());
    // Entry 100 identifies the table in use: about 0.098 in the triangle, 1 in the flat line. The
    // built table changes at once while the live one waits for adoptNewestTable.
    EXPECT_NEAR(curve.getLiveTable()[100], 100.0f / 1024.0f, 1e-6); // still the triangle
    EXPECT_EQ(curve.getBuiltTable()[100], 1.0f);

    EXPECT_TRUE(curve.adoptNewestTable());
    EXPECT_FALSE(curve.isDirty());
    EXPECT_EQ(curve.getLiveTable()[100], 1.0f);
    EXPECT_FALSE(curve.adoptNewestTable());

    // Of several tables built meanwhile the player takes the newest.
    curve.setPoints(line(1.0f, 1.0f, 1.0f));
    curve.resetToDefaultPoints();
    EXPECT_TRUE(curve.adoptNewestTable());
    EXPECT_NEAR(curve.getLiveTable()[100], 100.0f / 1024.0f, 1e-6);
}

TEST(ClickableWavetable, BadPointsGiveTheDefaultCurveAndOutOfRangeOnesAreLimited)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto defaults = Curve::defaultPoints();

    // 257 points are one over the limit. Removing the last leaves 256, which the same curve must
    // accept straight after the refusal.
    Curve::Points tooMany;
    for (int i = 0; i < 257; ++i)
        tooMany.add({static_cast<float>(i) / 256.0f, 0.5f, 0.0f, 0.5f, 0});
    for (const float bad : {nan, inf, -inf})
    {
        Curve curve;
        auto points = line(0.0f, 1.0f, 0.0f);
        // One coordinate that is not finite is enough to refuse the whole list; the intact first
        // point isn't kept.
        points.getReference(1).controlY = bad;
        EXPECT_FALSE(curve.setPoints(points));
        EXPECT_TRUE(curve.getPoints() == defaults);
    }
    Curve curve;
    EXPECT_FALSE(curve.setPoints(tooMany));
    EXPECT_TRUE(curve.getPoints() == defaults);
    tooMany.removeLast();
    EXPECT_TRUE(curve.setPoints(tooMany));
    EXPECT_EQ(curve.getPoints().size(), 256);

    Curve::Points wide;
    // Finite values outside 0..1 are no reason to refuse: each is moved to the nearer limit, so an
    // x of 1.5 becomes 1 and a y of -3 becomes 0. The selection marks are cleared as well.
    wide.add({-0.5f, 2.0f, 0.0f, 0.0f, 1});
    wide.add({1.5f, -3.0f, 7.0f, -1.0f, 1});
    EXPECT_TRUE(curve.setPoints(wide));
    const auto stored = curve.getPoints();
    EXPECT_EQ(stored[0].endX, 0.0f);
    EXPECT_EQ(stored[0].endY, 1.0f);
    EXPECT_EQ(stored[1].endX, 1.0f);
    EXPECT_EQ(stored[1].endY, 0.0f);
    EXPECT_EQ(stored[1].controlX, 1.0f);
    EXPECT_EQ(stored[1].controlY, 0.0f);
    EXPECT_EQ(stored[0].selected, 0);
    EXPECT_EQ(stored[1].selected, 0);
}

TEST(ClickableWavetable, GridCountsAreHeldToOneToSixtyFour)
{
    Curve curve;
    EXPECT_EQ(curve.getHorizontalGridDivisions(), 16);
    EXPECT_EQ(curve.getVerticalGridDivisions(), 8);
    // The first pair is written out so that the list's element type can be deduced; the bare
    // braces follow it. Values under 1 are held at 1 and those above 64 at 64.
    for (const auto& [set, held] : {std::pair{0, 1}, {-1, 1}, {10000, 64}, {32, 32}, {1, 1}, {64, 64}})
    {
        curve.setHorizontalGridDivisions(set);
        curve.setVerticalGridDivisions(set);
        EXPECT_EQ(curve.getHorizontalGridDivisions(), held) << set;
        EXPECT_EQ(curve.getVerticalGridDivisions(), held) << set;
    }
}

TEST(ClickableWavetable, ListenersHearOnTheMessageThreadOncePerChange)
{
    runMessageLoopFor(10);
    Curve curve;
    Counter counter;
    curve.addListener(&counter);

    // On the message thread: at once.
    curve.setPoints(line(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(counter.tables.load(), 1);

    // From a worker: later, once, on the message thread.
    std::thread worker([&] { curve.setHorizontalGridDivisions(32); });
    // Joining first makes the next two checks certain: the worker has finished, so the count is
    // readable, yet no messages have been dispatched since, so the listener can't have been
    // called.
    worker.join();
    EXPECT_EQ(counter.grids.load(), 0);
    EXPECT_EQ(curve.getHorizontalGridDivisions(), 32);
    EXPECT_TRUE(dispatchUntil([&] { return counter.grids.load() > 0; }, 2000));
    // Waiting ends at the first callback. The extra 20 ms give a duplicate the chance to arrive
    // before the count is compared with exactly 1.
    runMessageLoopFor(20);
    EXPECT_EQ(counter.grids.load(), 1);

    std::thread editor([&] { curve.resetToDefaultPoints(); });
    editor.join();
    EXPECT_TRUE(dispatchUntil([&] { return counter.tables.load() > 1; }, 2000));
    runMessageLoopFor(20);
    EXPECT_EQ(counter.tables.load(), 2);
    EXPECT_TRUE(counter.onMessageThread.load());

    // The counter is declared after the curve and so destroyed before it, which is why it is
    // detached here. A change on this thread notifies at once, so an unchanged count needs no
    // waiting.
    curve.removeListener(&counter);
    curve.setPoints(line(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(counter.tables.load(), 2);
}
