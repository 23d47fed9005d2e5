/*
 * Pins what flangerDelayLineSize returns for normal, unusable and huge sample rates: a sample
 * count, a power-of-two length above it and the mask that wraps an index into that length.
 */
#include "dsp/effects/motion/QXVFlangerDelayLine.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FlangerDelayLine, SizedFromTheLowestNote)
{
    // Each count is about 7.83 seconds of samples, as 345214 / 44100 shows. Half of 524288 is
    // 262144, too few for it, so 524288 is the smallest fit.
    const struct
    {
        double sampleRate;
        int samplesNeeded;
        int length;
    } cases[] = {
        {44100.0, 345214, 524288},
        {48000.0, 375743, 524288},
        {96000.0, 751486, 1048576},
        {192000.0, 1502972, 2097152},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sampleRate);
        const auto size = flangerDelayLineSize(c.sampleRate);
        EXPECT_EQ(size.samplesNeeded, c.samplesNeeded);
        EXPECT_EQ(size.length, c.length);
        EXPECT_EQ(size.mask, c.length - 1);
        // The smallest power of two above n.
        EXPECT_GT(size.length, size.samplesNeeded);
        EXPECT_LE(size.length / 2, size.samplesNeeded);
    }
    EXPECT_FLOAT_EQ(lowestNoteFrequency, 8.175798f);
}

TEST(FlangerDelayLine, UnusableRatesNeedNoSamples)
{
    for (const double rate :
         {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()})
    {
        const auto size = flangerDelayLineSize(rate);
        EXPECT_EQ(size.samplesNeeded, 0) << rate;
        EXPECT_EQ(size.length, 1) << rate;
        EXPECT_EQ(size.mask, 0) << rate;
    }
}

TEST(FlangerDelayLine, HugeRatesStopAtTheLargestLength)
{
    for (const double rate : {1e12, std::numeric_limits<double>::infinity()})
    {
        const auto size = flangerDelayLineSize(rate);
        // 1 << 30 is the largest power of two a 32-bit int holds, so doubling once more would
        // overflow.
        EXPECT_EQ(size.length, 1 << 30) << rate;
        EXPECT_EQ(size.mask, (1 << 30) - 1) << rate;
    }
}
