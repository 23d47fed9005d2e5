// The spectral slope table against 10^(s log2(i / r) / 20) in double: its
// clamp, its empty flat table, its reference bin and its reserved storage.

#include "dsp/spectral/QXVSpectralSlope.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
double expectedGain(double slope, double bin, double reference)
{
    // The logarithm counts octaves from the reference and the division by 20 turns decibels into
    // an amplitude. A slope of 1.5 at bin 4 from bin 1 is 2 octaves, so 3 dB or about 1.4125.
    return std::pow(10.0, slope * std::log2(bin / reference) / 20.0);
}
} // namespace

TEST(SpectralSlope, GainsRiseBySlopeDecibelsPerOctaveFromBinOne)
{
    QXVSpectralSlope slope;
    slope.setNumBins(2049);
    slope.setSlope(1.5f, 0.0f, 48000.0);
    ASSERT_EQ(slope.gains.size(), 2049u);
    // Bin 0 lies at no finite octave distance, since log2(0) is minus infinity, so its gain is
    // held at one.
    EXPECT_EQ(slope.gains[0], 1.0f);
    EXPECT_FLOAT_EQ(slope.gains[1], 1.0f);
    EXPECT_NEAR(slope.gains[2], 1.1885, 1.0e-4);
    EXPECT_NEAR(slope.gains[4], 1.4125, 1.0e-4);
    // Bin 1024 is ten octaves above bin 1: 15 dB, or about 5.623.
    EXPECT_NEAR(slope.gains[1024], 5.623, 1.0e-3);
    for (int i = 1; i < 2049; i += 97)
        EXPECT_NEAR(slope.gains[static_cast<size_t>(i)], expectedGain(1.5, i, 1.0),
                    1.0e-6 * expectedGain(1.5, i, 1.0))
            << i;
}

TEST(SpectralSlope, SlopesBeyondSixtyAreHeldAndZeroEmptiesTheTable)
{
    QXVSpectralSlope slope;
    slope.setNumBins(1025);
    const std::pair<float, float> cases[] = {{75.0f, 60.0f}, {-75.0f, -60.0f}, {12.0f, 12.0f}};
    for (const auto& [asked, applied] : cases)
    {
        slope.setSlope(asked, 0.0f, 44100.0);
        EXPECT_EQ(slope.slope, applied) << asked;
        // The tolerance is relative because the gains span a huge range: bin 8 is three octaves
        // up, so 60 gives 180 dB or 1e9, and -60 gives 1e-9.
        EXPECT_NEAR(slope.gains[8], expectedGain(applied, 8.0, 1.0), 1.0e-5 * expectedGain(applied, 8.0, 1.0))
            << asked;
    }
    slope.setSlope(0.0f, 0.0f, 44100.0);
    // Code that reads the gains has to test for an empty table before it indexes one.
    EXPECT_TRUE(slope.gains.empty());
    EXPECT_EQ(slope.slope, 0.0f);
}

TEST(SpectralSlope, AReferenceFrequencyMovesTheUnityBinAndFollowsTheRate)
{
    QXVSpectralSlope slope;
    slope.setNumBins(1025);
    slope.setSlope(3.0f, 1000.0f, 44100.0);
    // The formula takes the bin count itself, 1025, not 1024. The unity point is about bin 46.5
    // here and about 42.7 at 48000, so bins 10 and 100 lie on either side of it.
    const double reference = 1025.0 * 2.0 * 1000.0 / 44100.0;
    EXPECT_LT(slope.gains[10], 1.0f) << "below the reference bin a positive slope attenuates";
    EXPECT_GT(slope.gains[100], 1.0f);
    EXPECT_NEAR(slope.gains[10], expectedGain(3.0, 10.0, reference), 1.0e-6);

    // A new rate alone is stored and moves the reference bin.
    slope.setSlope(3.0f, 1000.0f, 48000.0);
    EXPECT_EQ(slope.sampleRate, 48000.0);
    EXPECT_NEAR(slope.gains[10], expectedGain(3.0, 10.0, 1025.0 * 2.0 * 1000.0 / 48000.0), 1.0e-6);

    // Without a reference the rate changes no value.
    slope.setSlope(3.0f, 0.0f, 44100.0);
    const float before = slope.gains[10];
    slope.setSlope(3.0f, 0.0f, 96000.0);
    EXPECT_EQ(slope.sampleRate, 96000.0);
    EXPECT_EQ(slope.gains[10], before);
}

TEST(SpectralSlope, BinCountsOfZeroAndOneAndANewCount)
{
    QXVSpectralSlope none;
    // A slope asked for before there are any bins is not kept, so the count has to be set first.
    none.setSlope(6.0f, 0.0f, 44100.0);
    EXPECT_EQ(none.slope, 0.0f);
    EXPECT_TRUE(none.gains.empty());

    QXVSpectralSlope one;
    one.setNumBins(1);
    one.setSlope(6.0f, 0.0f, 44100.0);
    ASSERT_EQ(one.gains.size(), 1u);
    EXPECT_EQ(one.gains[0], 1.0f);

    // The same call after a new count rebuilds the table for it.
    one.setNumBins(513);
    // The arguments equal those of the last call, so a shortcut for unchanged settings must also
    // notice the new count.
    one.setSlope(6.0f, 0.0f, 44100.0);
    EXPECT_EQ(one.gains.size(), 513u);
}

TEST(SpectralSlope, SettingSlopesAllocatesNothingOnceTheCountIsSet)
{
    QXVSpectralSlope slope;
    // The count is set before counting starts. The zeros in the list empty the table and the next
    // slope refills it, which must reuse the same storage.
    slope.setNumBins(1025);
    tessaly::test::ScopedAllocationCount allocations;
    for (float s : {1.5f, 0.0f, -3.0f, 60.0f, 0.0f, 6.0f})
        slope.setSlope(s, 440.0f, 48000.0);
    EXPECT_EQ(allocations.count(), 0u);
}
