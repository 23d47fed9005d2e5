// The smoothed parameter and the block base: ramp lengths, the values after
// prepare, exact landing on the target, restarts and the immediate forms.

#include "dsp/base/QXVDSPBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Parameter 0 stays linear and parameter 1 is multiplicative, so an index of 0 or 1 in the tests
// below selects the kind of ramp. The flag is set on construction, before any call to prepare.
struct Block : QXVDSPBase<2>
{
    Block() { parameters[1].isMultiplicative = true; }
};

// The reference points into the block, so the block must outlive it. At the default rate a ramp
// takes 255 samples, the number the tests below count on.
QXVSmoothedParameter& prepared(Block& block, int index, float rate = 44100.0f)
{
    block.prepare(rate, 512.0f);
    return block.parameters[static_cast<size_t>(index)];
}
} // namespace

TEST(DSPBase, RampLengthIsFloorOfRateTimes5_805Milliseconds)
{
    // At 44100, 88200 and 176400 the product falls just short of 256, 512 and 1024, so the floor
    // gives one less. At 172 it is below 1 and the length is 0, the same result as for a zero,
    // negative or NaN rate.
    const std::pair<float, int> cases[] = {
        {44100.0f, 255},   {48000.0f, 278}, {88200.0f, 511}, {96000.0f, 557}, {176400.0f, 1023},
        {192000.0f, 1114}, {172.0f, 0},     {0.0f, 0},       {-1.0f, 0},      {std::nanf(""), 0}};
    for (const auto& [rate, length] : cases)
    {
        Block block;
        block.prepare(rate, 64.0f);
        EXPECT_EQ(block.parameters[0].linearRamp.length, length) << rate;
        EXPECT_EQ(block.parameters[1].multiplicativeRamp.length, length) << rate;
    }
}

TEST(DSPBase, PrepareStoresRateNyquistAndBlockAndLeavesEveryParameterAtOne)
{
    Block block;
    // The rate has a usable default before prepare, so isPrepared is what tells an unprepared
    // block from one prepared at 44100.
    EXPECT_FALSE(block.isPrepared);
    EXPECT_EQ(block.sampleRate, 44100.0f);
    // Values other than 1 are set first, so the check at the end shows that prepare resets them
    // and does not merely leave a default alone.
    block.parameters[0].setValueAndTarget(7.0f);
    block.parameters[1].setValueAndTarget(9.0f);
    block.prepare(96000.0f, 128.0f);
    EXPECT_TRUE(block.isPrepared);
    EXPECT_EQ(block.sampleRate, 96000.0f);
    EXPECT_EQ(block.nyquist, 48000.0f);
    EXPECT_EQ(block.blockSize, 128.0f);
    for (auto& parameter : block.parameters)
    {
        EXPECT_FALSE(parameter.isSmoothing());
        EXPECT_EQ(parameter.getNextValue(), 1.0f);
    }
}

TEST(SmoothedParameter, RampEndsExactlyOnTheTargetAtItsLastSample)
{
    for (int index : {0, 1})
    {
        Block block;
        auto& parameter = prepared(block, index);
        parameter.setTargetValue(4.0f);
        // Calls 1 to 254 must stay off the target and call 255 must hit it. The comparison is
        // exact on purpose: a ramp that only accumulated its steps could end a rounding error away
        // from 4.
        for (int call = 1; call < 255; ++call)
            ASSERT_NE(parameter.getNextValue(), 4.0f) << "call " << call;
        EXPECT_EQ(parameter.getNextValue(), 4.0f);
        EXPECT_FALSE(parameter.isSmoothing());
        EXPECT_EQ(parameter.getNextValue(), 4.0f);
    }
}

TEST(SmoothedParameter, MultiplicativeRampIsGeometricLinearRampIsStraight)
{
    // From 1 to 4 over 255 samples: 2 is passed after 127.5 steps geometrically,
    // after 85 linearly.
    const std::pair<int, int> cases[] = {{1, 127}, {0, 85}};
    for (const auto& [index, expected] : cases)
    {
        Block block;
        auto& parameter = prepared(block, index);
        parameter.setTargetValue(4.0f);
        int firstAtTwo = -1;
        // The small tolerance lets a value that rounding leaves just under 2 count as having
        // reached it. The loop stops at the first such call, and -1 remains if there is none,
        // which fails the check.
        for (int call = 1; call <= 255 && firstAtTwo < 0; ++call)
            if (parameter.getNextValue() >= 2.0f - 1.0e-5f)
                firstAtTwo = call;
        EXPECT_NEAR(firstAtTwo, expected, 1) << "parameter " << index;
    }
}

TEST(SmoothedParameter, TheSameTargetOrOneWithinFloatPrecisionDoesNotRestart)
{
    Block block;
    auto& parameter = prepared(block, 0);
    parameter.setTargetValue(3.0f);
    // Part of the ramp is used up first, so that the countdown differs from the 255 of a restart
    // and the two cases can be told apart.
    for (int i = 0; i < 100; ++i)
        parameter.getNextValue();
    const int countdown = parameter.linearRamp.countdown;
    parameter.setTargetValue(3.0f);
    EXPECT_EQ(parameter.linearRamp.countdown, countdown);
    // The next float above 3 is about 2.4e-7 away, too close to count as a new target, while 3.001
    // is about 3e-4 away in relative terms and does restart the ramp.
    parameter.setTargetValue(std::nextafter(3.0f, 4.0f)); // 8e-8 relative
    EXPECT_EQ(parameter.linearRamp.countdown, countdown);
    parameter.setTargetValue(3.001f);
    EXPECT_EQ(parameter.linearRamp.countdown, 255) << "a real change restarts from the present value";
}

TEST(SmoothedParameter, WithoutARampLengthTargetsJump)
{
    // These rates all give a ramp length of 0. The target must then be taken at once, with no step
    // computed from a division by that length.
    for (const float rate : {172.0f, 0.0f, -1.0f})
    {
        Block block;
        auto& parameter = prepared(block, 1, rate);
        parameter.setTargetValue(5.0f);
        EXPECT_FALSE(parameter.isSmoothing()) << rate;
        EXPECT_EQ(parameter.getNextValue(), 5.0f) << rate;
    }
}

TEST(SmoothedParameter, NonFiniteTargetsAreIgnoredAndMultiplicativeRampsThroughZeroJump)
{
    Block block;
    auto& linear = prepared(block, 0);
    // Both setters have to drop the value. If one stored it, the next value would no longer be the
    // 1 that prepare left.
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        linear.setTargetValue(bad);
        linear.setValueAndTarget(bad);
        EXPECT_EQ(linear.getNextValue(), 1.0f);
    }

    auto& multiplicative = block.parameters[1];
    // A geometric ramp needs a positive ratio between target and present value. From 1 to 0, from
    // 0 to 2 and from 2 to -1 there is none, so each target is taken immediately.
    multiplicative.setTargetValue(0.0f);
    EXPECT_FALSE(multiplicative.isSmoothing());
    EXPECT_EQ(multiplicative.getNextValue(), 0.0f);
    multiplicative.setTargetValue(2.0f);
    EXPECT_EQ(multiplicative.getNextValue(), 2.0f) << "no logarithm of 0: the value is taken at once";
    multiplicative.setTargetValue(-1.0f);
    EXPECT_EQ(multiplicative.getNextValue(), -1.0f);
    // 300 calls outlast a full ramp of 255, so a NaN or infinity left in the ramp state would
    // surface here.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(std::isfinite(multiplicative.getNextValue()));
}

TEST(SmoothedParameter, SkippingMovesAlongTheRampAndLandsOnTheTargetAtItsEnd)
{
    for (int index : {0, 1})
    {
        Block block;
        auto& parameter = prepared(block, index);
        parameter.setTargetValue(4.0f); // 255 samples from 1
        parameter.skip(100);
        // After 100 of 255 samples the linear ramp stands at about 2.176 and the multiplicative
        // one at about 1.722.
        const double expected = index == 0 ? 1.0 + 3.0 * 100.0 / 255.0 : std::pow(4.0, 100.0 / 255.0);
        EXPECT_NEAR(parameter.getCurrentValue(), expected, 1.0e-4) << index;
        EXPECT_TRUE(parameter.isSmoothing());
        parameter.skip(0);
        EXPECT_NEAR(parameter.getCurrentValue(), expected, 1.0e-4) << "no samples, no move";
        // 100 + 155 = 255 is exactly the end of the ramp, so the value must equal the target and
        // not just come near it.
        parameter.skip(155);
        EXPECT_EQ(parameter.getCurrentValue(), 4.0f) << index;
        EXPECT_FALSE(parameter.isSmoothing());

        parameter.setTargetValue(2.0f);
        parameter.skip(10000);
        EXPECT_EQ(parameter.getCurrentValue(), 2.0f) << "past the end: the target";
    }
}

// Skipping as steps leaves the value to the bit where as many samples leave
// it, for a linear and a multiplicative ramp, short of its end, at its end and
// past it, and for a ramp that a new target interrupts midway.
TEST(SmoothedParameter, SkippingAsStepsLeavesTheValueWhereAsManySamplesLeaveIt)
{
    struct Case
    {
        const char* name;
        int first, second; // samples before and after a second target
    };
    // A ramp has 255 samples. 234 leaves the first one unfinished and 200 more stop inside the
    // second; 254 stops one sample before the end and 300 runs past the second. With a second
    // count of 0 the new target is set but not yet approached.
    const Case cases[] = {
        {"short of the end", 100, 0}, {"at the end", 255, 0},         {"past the end", 600, 0},
        {"interrupted", 234, 200},    {"interrupted late", 254, 300},
    };
    for (int index : {0, 1})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            Block stepped, skipped;
            auto& a = prepared(stepped, index);
            auto& b = prepared(skipped, index);
            for (auto* p : {&a, &b})
                p->setTargetValue(3.7f);
            for (int i = 0; i < c.first; ++i)
                a.getNextValue();
            b.skipAsSteps(c.first);
            for (auto* p : {&a, &b})
                p->setTargetValue(0.61f);
            for (int i = 0; i < c.second; ++i)
                a.getNextValue();
            b.skipAsSteps(c.second);
            // Equality is exact here, unlike the tolerance used for skip above, because a closed
            // formula rounds differently from repeated steps.
            EXPECT_EQ(a.getCurrentValue(), b.getCurrentValue()) << index;
            EXPECT_EQ(a.isSmoothing(), b.isSmoothing()) << index;
            // This takes one more step on both sides, so it also compares the ramp state behind
            // the value. In the cases with no second count it is the first step of the new ramp.
            EXPECT_EQ(a.getNextValue(), b.getNextValue()) << index;
        }
}
