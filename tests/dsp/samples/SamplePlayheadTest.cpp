// The sample play head through one-shot, loop and ping-pong travel, its seam
// and fade gains, and the interpolated read of the sample base, case by case.

#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/samples/QXVSamplePlayhead.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
// Builds a head from its region in frames, with the end exclusive: an end of 100 makes 99 the last
// frame. The loop length is derived here, so a loop start of 100 and an end of 200 give 100. The
// reset comes after the region and mode are set, and tests that need another position, flag or
// fade length assign it to the returned head, since a later reset could undo it.
QXVSamplePlayhead headOf(std::int32_t mode, std::int32_t start, std::int32_t loopStart, std::int32_t end,
                         std::int32_t crossfade = 0)
{
    QXVSamplePlayhead head;
    head.startSample = start;
    head.loopStartSample = loopStart;
    head.endSample = end;
    head.loopLength = end - loopStart;
    head.crossfadeLength = crossfade;
    head.mode = mode;
    head.reset();
    return head;
}

// One call of advance and the state expected right after it. The increment is a distance and stays
// positive for a backward head; isReversed gives the direction, so a reversed head at 100.2 with
// an increment of 1 goes to 99.2.
struct Step
{
    double increment;
    double position;
    // What advance returns: false once a one-shot has reached its last frame, even for an
    // increment of 0, and true while the head still runs.
    bool result;
    std::int32_t reversed;
};

struct TravelCase
{
    const char* name;
    QXVSamplePlayhead head;
    double from;
    // The flags are set apart from the region because a case may begin in the middle of a note,
    // after a wrap or on the way back.
    std::int32_t reversedAtStart;
    std::uint8_t loopedAtStart;
    std::vector<Step> steps;
};
} // namespace

// Runs each case's steps on one head, so every step starts from the position and flags the step
// before it left.
TEST(SamplePlayhead, TravelsThroughEveryModeAsItsRulesSay)
{
    using P = QXVSamplePlayhead;
    // The expected positions follow from the region. One-shot: 98.5 + 1 passes the last frame and
    // is held at 99. Loop: 199.5 + 1 = 200.5, less the length 100, is 100.5. Ping-pong mirrors
    // about 199.5, half a frame before the end: 399 - 200.5 = 198.5. At the loop start the mirror
    // is 99.5, so 99.2 still stands as a backward position, and the next 98.2 becomes 199 - 98.2 =
    // 100.8, forward. A position outside the region is first brought to its border: 250 backward
    // becomes 199, then 198.5.
    const TravelCase cases[] = {
        {"one-shot stops on its last frame for ever",
         headOf(P::oneShot, 0, 0, 100),
         97.5,
         0,
         0,
         {{1.0, 98.5, true, 0}, {1.0, 99.0, false, 0}, {1.0, 99.0, false, 0}, {0.0, 99.0, false, 0}}},
        {"loop wraps into the loop region",
         headOf(P::loop, 0, 100, 200),
         199.5,
         0,
         0,
         {{1.0, 100.5, true, 0}}},
        {"loop wraps by the remainder of a long step",
         headOf(P::loop, 0, 100, 200),
         150.0,
         0,
         0,
         {{250.0, 100.0, true, 0}}},
        {"a looped head never returns below the loop start",
         headOf(P::loop, 0, 100, 200),
         10.0,
         0,
         1,
         {{0.0, 100.0, true, 0}, {5.0, 105.0, true, 0}}},
        {"ping-pong bounces at the end by a long step",
         headOf(P::pingPong, 0, 100, 200),
         150.0,
         0,
         0,
         {{250.0, 199.0, true, 1}}},
        {"ping-pong reflects about the end",
         headOf(P::pingPong, 0, 100, 200),
         199.5,
         0,
         0,
         {{1.0, 198.5, true, 1}}},
        {"ping-pong reflects about the loop start",
         headOf(P::pingPong, 0, 100, 200),
         100.2,
         1,
         1,
         {{1.0, 99.2, true, 1}, {1.0, 100.8, true, 0}}},
        {"a forward head below its start is raised to it",
         headOf(P::oneShot, 50, 50, 200),
         10.0,
         0,
         0,
         {{0.0, 50.0, true, 0}}},
        {"a backward head beyond the end is lowered to the last frame",
         headOf(P::pingPong, 0, 100, 200),
         250.0,
         1,
         1,
         {{0.5, 198.5, true, 1}}},
    };
    for (const auto& c : cases)
    {
        auto head = c.head;
        head.position = c.from;
        head.isReversed = c.reversedAtStart;
        head.hasLooped = c.loopedAtStart;
        // Kept opposite to hasLooped, as advance itself leaves the two after a wrap.
        head.isFirstPass = c.loopedAtStart != 0 ? 0 : 1;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& step = c.steps[i];
            // The call that moves the head sits inside this check, so it must stay ahead of the
            // position and direction checks and run once per step.
            EXPECT_EQ(head.advance(step.increment), step.result) << c.name << ", step " << i;
            EXPECT_NEAR(head.position, step.position, 1.0e-9) << c.name << ", step " << i;
            EXPECT_EQ(head.isReversed, step.reversed) << c.name << ", step " << i;
        }
    }
}

// Both heads step from 199 to 201, past the end at 200. The loop head wraps and the ping-pong head
// turns round, and both count as looped, but only the turn sets hasBouncedAtEnd.
TEST(SamplePlayhead, FirstArrivalAtTheEndEndsTheFirstPass)
{
    auto loop = headOf(QXVSamplePlayhead::loop, 0, 100, 200);
    loop.position = 199.0;
    loop.advance(2.0);
    EXPECT_EQ(loop.isFirstPass, 0);
    EXPECT_EQ(loop.hasLooped, 1);
    EXPECT_EQ(loop.hasBouncedAtEnd, 0);

    auto pingPong = headOf(QXVSamplePlayhead::pingPong, 0, 100, 200);
    pingPong.position = 199.0;
    pingPong.advance(2.0);
    EXPECT_EQ(pingPong.hasBouncedAtEnd, 1);
    EXPECT_EQ(pingPong.hasLooped, 1);
    // Switching to one-shot returns the flags to the first pass where the head stands.
    pingPong.setMode(QXVSamplePlayhead::oneShot);
    EXPECT_EQ(pingPong.isFirstPass, 1);
    EXPECT_EQ(pingPong.hasLooped, 0);
    EXPECT_EQ(pingPong.hasBouncedAtEnd, 0);
    EXPECT_EQ(pingPong.isReversed, 0);
    EXPECT_EQ(pingPong.crossfadeLength, 0);
    // The turn left the head at 399 - 201 = 198, and the change of mode must not move it.
    EXPECT_NEAR(pingPong.position, 198.0, 1.0e-9);
}

// Checks the gains at the loop seam with two positions: the head's stored one decides whether the
// seam is active and how far it has gone, while the read position only places the partner read.
TEST(SamplePlayhead, SeamGainsFollowTheStoredPosition)
{
    struct SeamCase
    {
        const char* name;
        QXVSamplePlayhead head;
        double position;
        std::uint8_t bounced;
        double readPosition;
        // Without a seam the main gain is 1 and the partner gain 0, so a caller may apply both
        // without testing active.
        QXVLoopFadeGains expected;
    };
    using P = QXVSamplePlayhead;
    // In a loop seam of 10 frames before 200, 195 is half way, t = 0.5. The partner gain is 1 - (1
    // - t)² and the main gain 1 - t², both 0.75; the partner reads one loop length back, 195.3 -
    // 100 = 95.3. At 199.9, t = 0.99 gives 0.9999 and 0.0199. Ping-pong only dips the main gain,
    // over half the crossfade: with 4 frames, 199 gives (200 - 199) / 2 = 0.5. The dip at the loop
    // start, (196 - 195) / 2 = 0.5, needs an earlier bounce, as the first pass runs through there
    // without a seam.
    const SeamCase cases[] = {
        {"loop before the seam", headOf(P::loop, 0, 100, 200, 10), 189.0, 0, 189.0, {0, 0, 0.0, 0.0f, 1.0f}},
        {"loop at the seam's start",
         headOf(P::loop, 0, 100, 200, 10),
         190.0,
         0,
         190.0,
         {1, 0, 90.0, 0.0f, 1.0f}},
        {"loop in the middle of the seam",
         headOf(P::loop, 0, 100, 200, 10),
         195.0,
         0,
         195.3,
         {1, 0, 95.3, 0.75f, 0.75f}},
        {"loop at the seam's end",
         headOf(P::loop, 0, 100, 200, 10),
         199.9,
         0,
         199.9,
         {1, 0, 99.9, 0.9999f, 0.0199f}},
        {"one-shot has no seam",
         headOf(P::oneShot, 0, 100, 200, 10),
         195.0,
         0,
         195.0,
         {0, 0, 0.0, 0.0f, 1.0f}},
        {"no crossfade, no seam", headOf(P::loop, 0, 100, 200, 0), 199.0, 0, 199.0, {0, 0, 0.0, 0.0f, 1.0f}},
        {"ping-pong dips two frames before the end",
         headOf(P::pingPong, 0, 195, 200, 4),
         198.0,
         0,
         198.0,
         {1, 1, 198.0, 1.0f, 1.0f}},
        {"ping-pong half way down the end dip",
         headOf(P::pingPong, 0, 195, 200, 4),
         199.0,
         0,
         199.0,
         {1, 1, 199.0, 1.0f, 0.5f}},
        {"ping-pong before the end dip",
         headOf(P::pingPong, 0, 195, 200, 4),
         197.9,
         0,
         197.9,
         {0, 0, 0.0, 0.0f, 1.0f}},
        {"ping-pong at the loop start after a bounce",
         headOf(P::pingPong, 0, 195, 200, 4),
         196.0,
         1,
         196.0,
         {1, 1, 196.0, 1.0f, 0.5f}},
        {"ping-pong at the loop start before any bounce",
         headOf(P::pingPong, 0, 195, 200, 4),
         196.0,
         0,
         196.0,
         {0, 0, 0.0, 0.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        auto head = c.head;
        head.position = c.position;
        head.hasBouncedAtEnd = c.bounced;
        // A new object for each case, so values from the case before cannot pass for a result.
        QXVLoopFadeGains gains;
        head.getFadeGains(gains, c.readPosition);
        EXPECT_EQ(gains.active, c.expected.active) << c.name;
        EXPECT_EQ(gains.fadeOnly, c.expected.fadeOnly) << c.name;
        EXPECT_NEAR(gains.partnerPosition, c.expected.partnerPosition, 1.0e-9) << c.name;
        EXPECT_NEAR(gains.partnerGain, c.expected.partnerGain, 1.0e-4) << c.name;
        EXPECT_NEAR(gains.mainGain, c.expected.mainGain, 1.0e-4) << c.name;
    }
}

// The fade-in belongs to the first pass and is measured from the side the head comes from; the
// fade-out applies in one-shot mode alone.
TEST(SamplePlayhead, FadesInOnTheFirstPassAndOutOnlyInOneShot)
{
    using P = QXVSamplePlayhead;
    struct FadeCase
    {
        const char* name;
        std::int32_t mode;
        double position;
        std::int32_t reversed;
        std::uint8_t firstPass;
        float expected;
    };
    // The region is 10 to 200 with a fade-in of 10 and a fade-out of 20 frames. Position 15 gives
    // (15 - 10) / 10 = 0.5, 190 gives (200 - 190) / 20 = 0.5, and a backward head at 195 gives
    // (200 - 195) / 10 = 0.5.
    const FadeCase cases[] = {
        {"one-shot in the fade-in", P::oneShot, 15.0, 0, 1, 0.5f},
        {"one-shot in the fade-out", P::oneShot, 190.0, 0, 1, 0.5f},
        {"one-shot in the middle", P::oneShot, 100.0, 0, 1, 1.0f},
        {"loop ignores the fade-out", P::loop, 190.0, 0, 1, 1.0f},
        {"loop after the first wrap ignores the fade-in", P::loop, 15.0, 0, 0, 1.0f},
        {"a backward head fades in from the end", P::pingPong, 195.0, 1, 1, 0.5f},
    };
    for (const auto& c : cases)
    {
        auto head = headOf(c.mode, 10, 10, 200);
        head.fadeInLength = 10;
        head.fadeOutLength = 20;
        head.position = c.position;
        head.isReversed = c.reversed;
        head.isFirstPass = c.firstPass;
        EXPECT_NEAR(head.getFadeInOutGain(), c.expected, 1.0e-6) << c.name;
    }
}

// The channels differ in sign and scale, so a swapped channel or a shared position would show in
// the values.
TEST(SamplePlayhead, ReadsInterpolateWithOrWithoutWrapPerChannel)
{
    QXVInMemorySample sample(nullptr);
    juce::AudioBuffer<float> audio(2, 8);
    for (int i = 0; i < 8; ++i)
    {
        audio.setSample(0, i, static_cast<float>(i + 1));
        audio.setSample(1, i, static_cast<float>(-10 * (i + 1)));
    }
    sample.setAudio(audio);
    ASSERT_EQ(sample.getLengthInFrames(), 8);
    const float first = 1.0f, last = 8.0f;
    struct ReadCase
    {
        double position;
        bool wrap;
        float expected;
    };
    // Frame i of the left channel holds i + 1. With wrap, 7.75 lies between the last and the first
    // frame: 0.25 * 8 + 0.75 * 1 = 2.75; without it, the border frame is held. Position 17.25 is
    // more than two lengths on and folds to 17.25 - 16 = 1.25, between the values 2 and 3, so
    // 2.25.
    const ReadCase cases[] = {
        {7.75, true, 0.25f * last + 0.75f * first},
        {7.75, false, last},
        {-0.5, false, first},
        {-0.5, true, 0.5f * last + 0.5f * first},
        {2.5, false, 3.5f},
        {17.25, true, 0.75f * 2.0f + 0.25f * 3.0f},
    };
    for (const auto& c : cases)
    {
        float left = 0.0f, right = 0.0f;
        // The right position is a whole frame inside the sample, so the wrap flag must not change
        // its value of -40.
        sample.readInterpolated(c.position, 3.0, left, right, c.wrap);
        EXPECT_FLOAT_EQ(left, c.expected) << c.position << (c.wrap ? " wrapped" : "");
        EXPECT_FLOAT_EQ(right, -40.0f) << "the right channel reads at its own position";
    }

    // A mono sample gives its one channel to both sides.
    QXVInMemorySample mono(nullptr);
    juce::AudioBuffer<float> one(1, 4);
    for (int i = 0; i < 4; ++i)
        one.setSample(0, i, static_cast<float>(i));
    mono.setAudio(one);
    // Each mono frame holds its own index, so an interpolated read returns the position itself.
    float left = 0.0f, right = 0.0f;
    mono.readInterpolated(1.5, 2.5, left, right, false);
    EXPECT_FLOAT_EQ(left, 1.5f);
    EXPECT_FLOAT_EQ(right, 2.5f);

    // Nothing loaded reads silence.
    QXVInMemorySample empty(nullptr);
    // Starts from 1 so that the zeros below must have been written by the read.
    left = right = 1.0f;
    empty.readInterpolated(0.5, 0.5, left, right, true);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
}

namespace
{
// A sample base over memory the test owns.
class BorrowedSample : public QXVSampleBase
{
public:
    // Passes no second channel; the test below shows that the right side then reads the first. The
    // data stays the caller's and must last as long as it is read.
    BorrowedSample(int length, const float* data) { setChannelData(length, data, nullptr); }
};
} // namespace

// A float has no fractions from 2^23 on, and at 2^25 it steps by 4. Had a position passed through
// one, 33554432.5 and 33554433 would both become 33554432 and read 1, instead of 1.5 and 2.
TEST(SamplePlayhead, PositionsBeyondTwoToTheTwentyThreeKeepTheirFraction)
{
    // 2^25 + 2 frames; calloc leaves the untouched pages unmapped.
    const int length = (1 << 25) + 2;
    auto* data = static_cast<float*>(std::calloc(static_cast<size_t>(length), sizeof(float)));
    ASSERT_NE(data, nullptr);
    data[1 << 25] = 1.0f;
    data[(1 << 25) + 1] = 2.0f;
    const BorrowedSample sample(length, data);
    float left = 0.0f, right = 0.0f;
    sample.readInterpolated(33554432.5, 33554433.0, left, right, false);
    // EXPECT rather than ASSERT, so a failure still goes on to the free below.
    EXPECT_EQ(left, 1.5f);
    EXPECT_EQ(right, 2.0f);
    std::free(data);
}

TEST(SamplePlayhead, AdvanceGainsAndReadsAllocateNothing)
{
    QXVInMemorySample sample(nullptr);
    juce::AudioBuffer<float> audio(2, 1000);
    audio.clear(); // a new buffer holds whatever its memory held
    sample.setAudio(std::move(audio));
    auto head = headOf(QXVSamplePlayhead::pingPong, 0, 400, 1000, 100);
    // Counting starts after the sample and the head are built, because their setup may allocate.
    tessaly::test::ScopedAllocationCount allocations;
    float sum = 0.0f;
    // The head travels about 137000 frames through a loop region of 600, so both turning points
    // and their dips are met many times.
    for (int i = 0; i < 100000; ++i)
    {
        head.advance(1.37);
        QXVLoopFadeGains gains;
        head.getFadeGains(gains, head.position);
        float left = 0.0f, right = 0.0f;
        sample.readInterpolated(head.position, gains.partnerPosition, left, right, false);
        // The audio is silent, so the sum grows by the fade gain alone. Checking it afterwards
        // also keeps the results of the calls in use.
        sum += left * gains.mainGain + right * gains.partnerGain + head.getFadeInOutGain();
    }
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_GT(sum, 0.0f);
}
