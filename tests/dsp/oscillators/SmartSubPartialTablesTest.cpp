// The smart sub's seven partial layouts against their closed forms: balance
// weights b(n) = (1 - cos((n - 1) pi / 10)) / 2 (1 above harmonic 11) and
// positions log10(((h - 2) / 30) 999 + 1) / 3 with h held to 2..32.

#include "dsp/oscillators/QXVSmartSubOsc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Rises from 0 at harmonic 1 through 0.5 at 6 to 1 at 11. Above that the cosine would turn back,
// so the weight is held at 1.
double weight(int n)
{
    return n > 11 ? 1.0 : (1.0 - std::cos((n - 1) * M_PI / 10.0)) / 2.0;
}

// Harmonic 2 maps to 0 and 32 to 1 on a logarithmic curve. Harmonic 3 gives log10(999 / 30 + 1) /
// 3 = 0.511765, the number the first test checks.
double position(int h)
{
    const double held = std::min(32, std::max(2, h));
    return std::log10(((held - 2.0) / 30.0) * 999.0 + 1.0) / 3.0;
}

// Built once before the tests run and shared by them, so it is const.
const auto tables = QXVSmartSubOsc::makePartialTables();
} // namespace

TEST(SmartSubPartialTables, TheFirstTableMixesOddHarmonicsWithShiftedHalvingEvenOnes)
{
    const auto& t = tables[0];
    const double gains[] = {1, 0.25, 1.0 / 3, 0.0625, 0.2, 0.125 / 6, 1.0 / 7, 0.0078125};
    const double offsets[] = {0, 0, 0, 0.5, 0, 0.75, 0, 0.875};
    // The side each partial leans to, with 1 towards the left. The fundamental has weight 0 and
    // stays in the centre.
    const double signs[] = {0, 1, -1, 1, 1, 1, -1, 1};
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(t[static_cast<size_t>(k)].harmonic, k + 1);
        EXPECT_NEAR(t[static_cast<size_t>(k)].gain, gains[k], 1e-6) << k;
        EXPECT_NEAR(t[static_cast<size_t>(k)].offset, offsets[k], 1e-6) << k;
        EXPECT_NEAR(t[static_cast<size_t>(k)].balance, signs[k] * weight(k + 1), 1e-5) << k;
    }
    EXPECT_EQ(t[0].gainDb, 0.0f);
    EXPECT_EQ(t[1].position, 0.0f);
    EXPECT_NEAR(t[2].position, 0.511765, 1e-6);
}

TEST(SmartSubPartialTables, TheOtherTablesHoldTheirHarmonicsGainsAndBalances)
{
    const auto& odd = tables[2];
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(odd[static_cast<size_t>(k)].harmonic, 2 * k + 1);
    // These harmonics have the full weight of 1. The side is not checked here, hence the absolute
    // value.
    for (int k : {5, 6, 7}) // harmonics 11, 13, 15
        EXPECT_NEAR(std::abs(odd[static_cast<size_t>(k)].balance), 1.0, 1e-6);

    const auto& skipping = tables[5];
    for (const auto& entry : skipping)
        EXPECT_TRUE(entry.harmonic != 4 && entry.harmonic != 8) << entry.harmonic;
    // With 4 and 8 left out, the eight entries run 1, 2, 3, 5, 6, 7, 9, 10.
    EXPECT_EQ(skipping[7].harmonic, 10);
    EXPECT_NEAR(skipping[7].gain, 0.2, 1e-6);

    EXPECT_EQ(tables[4][1].harmonic, 2);
    EXPECT_EQ(tables[4][1].gain, 1.0f);
    EXPECT_EQ(tables[6][1].gain, 1.0f);
    EXPECT_EQ(tables[6][1].offset, 0.5f);

    // Rules that hold for each entry of all seven layouts: the gain stays within 0..1, and the
    // decibel value and the position agree with gain and harmonic.
    for (const auto& table : tables)
        for (const auto& entry : table)
        {
            EXPECT_GE(entry.gain, 0.0f);
            EXPECT_LE(entry.gain, 1.0f);
            EXPECT_NEAR(entry.gainDb, 20.0 * std::log10(entry.gain), 1e-4);
            EXPECT_NEAR(entry.position, entry.harmonic == 1 ? 0.0 : position(entry.harmonic), 1e-6);
        }
}
