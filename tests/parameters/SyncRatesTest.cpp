/*
 * Checks tempo-synced note lengths in both directions: label to beats, index to seconds, seconds
 * back to the nearest index, and a mapped value of a given converter kind to seconds. A separate
 * parser turns each label into beats, so the length table is compared with its displayed text and
 * not with a second copy of its numbers. The expected indices rest on the list order, in which 1/4
 * is index 15 of the main list and lasts 0.5 s at 120 BPM. The tests share no mutable state.
 */
#include "constants/QXVConverterNames.h"
#include "parameters/QXVSyncRates.h"
#include "parameters/QXVValueConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The length of a label in beats, read from its text: "a/b" is a/b of a bar,
// "N Bar" N bars, "T" two thirds and "D" one and a half of that; a leading
// "-" negates; "0" and "0 Bar" are zero.
double beatsOfLabel(juce::String label)
{
    double sign = 1.0;
    // The sign is taken off here and applied at the end, so "-1/4 T" becomes -1 * 4 * 0.25 * 2/3,
    // which is -2/3 of a beat.
    if (label.startsWithChar('-'))
    {
        sign = -1.0;
        label = label.substring(1);
    }
    double factor = 1.0;
    if (label.endsWith(" T"))
        factor = 2.0 / 3.0;
    else if (label.endsWith(" D"))
        factor = 1.5;
    const auto number = label.upToFirstOccurrenceOf(" ", false, false);
    // The slash test is needed because the text after a missing "/" is empty and reads as 0, so "2
    // Bar" would otherwise be divided by zero.
    const double bars = number.containsChar('/')
                            ? number.upToFirstOccurrenceOf("/", false, false).getDoubleValue() /
                                  number.fromFirstOccurrenceOf("/", false, false).getDoubleValue()
                            : number.getDoubleValue();
    // A bar counts as four beats: "1/8 D" gives 4 * 0.125 * 1.5 = 0.75 beats.
    return sign * 4.0 * bars * factor;
}

// The label test walks just the lists named here, so a new list has to be added to be covered.
constexpr QXVSyncRateList allLists[] = {
    QXVSyncRateList::main,    QXVSyncRateList::inverted,
    QXVSyncRateList::whole,   QXVSyncRateList::wholeInverted,
    QXVSyncRateList::triplet, QXVSyncRateList::tripletInverted,
    QXVSyncRateList::dotted,  QXVSyncRateList::dottedInverted,
    QXVSyncRateList::bipolar, QXVSyncRateList::bipolarInverted,
};

const juce::Identifier& id(QXVConverterKind kind)
{
    return QXVConverterNames::identifierOf(kind);
}
} // namespace

TEST(SyncRates, EveryLengthIsTheOneItsLabelNames)
{
    for (const auto list : allLists)
    {
        const auto& labels = syncRateListLabels(list);
        ASSERT_EQ(labels.size(), syncRateListSize(list));
        for (int i = 0; i < labels.size(); ++i)
            EXPECT_NEAR(syncRateBeats(list, i), beatsOfLabel(labels[i]), 1e-12) << labels[i];
        // Indices on either side of the list give 0 beats, whereas the conversions to seconds
        // report them as -1.
        EXPECT_EQ(syncRateBeats(list, -1), 0.0);
        EXPECT_EQ(syncRateBeats(list, labels.size()), 0.0);
    }
}

TEST(SyncRates, IndexToSeconds)
{
    // At 120 BPM a beat lasts 0.5 s, so index 15 is one beat and index 21 is four beats, a bar.
    // Index 30 is the last, 128 beats or 32 bars, and 31 is already out of range.
    EXPECT_DOUBLE_EQ(syncRateToSeconds(1, 15, 120), 0.5);
    EXPECT_DOUBLE_EQ(syncRateToSeconds(1, 21, 120), 2.0);
    EXPECT_DOUBLE_EQ(syncRateToSeconds(1, 30, 60), 128.0);
    EXPECT_EQ(syncRateToSeconds(1, 31, 120), -1.0);
    EXPECT_EQ(syncRateToSeconds(1, -1, 120), -1.0);
    // A tempo of 0, NaN or 0.5 is raised to 1 BPM, where one beat takes 60 s.
    EXPECT_DOUBLE_EQ(syncRateToSeconds(1, 15, 0), 60.0);
    EXPECT_DOUBLE_EQ(syncRateToSeconds(1, 15, std::numeric_limits<double>::quiet_NaN()), 60.0);
    EXPECT_DOUBLE_EQ(syncRateToSeconds(1, 15, 0.5), 60.0);
    // The first argument scales the result: with a sample rate of 48000 the 0.5 s come back as
    // 24000 samples.
    EXPECT_DOUBLE_EQ(syncRateToSeconds(48000, 15, 120), 24000.0);

    // Inverted lists start with the longest length. The bipolar lists have their zero in the
    // middle, at 28 of 0 to 56 and at 31 of 0 to 62, and the lower half is negative.
    EXPECT_DOUBLE_EQ(syncRateInvertedToSeconds(1, 0, 120), 64.0);
    EXPECT_EQ(bipolarSyncRateToSeconds(1, 28, 120), 0.0);
    EXPECT_DOUBLE_EQ(bipolarSyncRateToSeconds(1, 0, 120), -1.0 / 64);
    EXPECT_DOUBLE_EQ(bipolarSyncRateToSeconds(1, 56, 120), 1.0 / 64);
    EXPECT_EQ(bipolarInvertedSyncRateToSeconds(1, 31, 120), 0.0);
    EXPECT_DOUBLE_EQ(bipolarInvertedSyncRateToSeconds(1, 62, 120), 64.0);

    // These variants take no scale and always answer in seconds. Index 5 is a quarter note in both
    // the triplet and dotted lists: 0.5 * 2/3 = 1/3 s and 0.5 * 1.5 = 0.75 s.
    EXPECT_DOUBLE_EQ(syncRateWholeToSeconds(7, 120), 2.0);
    EXPECT_DOUBLE_EQ(syncRateTripletToSeconds(5, 120), 1.0 / 3);
    EXPECT_DOUBLE_EQ(syncRateDottedToSeconds(5, 120), 0.75);
    EXPECT_DOUBLE_EQ(syncRateWholeInvertedToSeconds(0, 120), 64.0);
    EXPECT_DOUBLE_EQ(syncRateTripletInvertedToSeconds(0, 120), 4.0 / 3);
    EXPECT_DOUBLE_EQ(syncRateDottedInvertedToSeconds(0, 120), 3.0);
    for (auto* function : {&syncRateWholeToSeconds, &syncRateTripletToSeconds, &syncRateDottedToSeconds,
                           &syncRateWholeInvertedToSeconds, &syncRateTripletInvertedToSeconds,
                           &syncRateDottedInvertedToSeconds})
        EXPECT_EQ(function(-1, 120), -1.0);
}

TEST(SyncRates, NearestIndex)
{
    // Times beyond the longest length settle on the long end and 0 s on the short end, which is
    // the high index for inverted kinds. The zero-start kind has an extra entry at 0, so its
    // longest length is 31 instead of 30. The last four kinds have no nearest-length search and
    // answer 0.
    const struct
    {
        float seconds;
        QXVConverterKind kind;
        int expected;
    } cases[] = {
        {0.5f, QXVConverterKind::SyncRate, 15},
        {0.4375f, QXVConverterKind::SyncRate, 15}, // halfway between 1/8 D and 1/4: the longer
        {1000.0f, QXVConverterKind::SyncRate, 30},
        {1000.0f, QXVConverterKind::SyncRateInverted, 0},
        {1000.0f, QXVConverterKind::SyncRateZeroStart, 31},
        {0.0f, QXVConverterKind::SyncRateZeroStart, 0},
        {0.0f, QXVConverterKind::SyncRateInverted, 30},
        {0.0f, QXVConverterKind::SyncRate, 0},
        {1000.0f, QXVConverterKind::SyncRateWhole, 16},
        {1000.0f, QXVConverterKind::SyncRateWholeInverted, 0},
        {1000.0f, QXVConverterKind::SyncRateTriplet, 8},
        {1000.0f, QXVConverterKind::SyncRateTripletInverted, 0},
        {0.0f, QXVConverterKind::SyncRateDotted, 0},
        {0.0f, QXVConverterKind::SyncRateDottedInverted, 7},
        {0.5f, QXVConverterKind::SyncRateBipolar, 0},
        {0.5f, QXVConverterKind::SyncRateZeroStartFree, 0},
        {0.5f, QXVConverterKind::SyncSpeed, 0},
        {0.5f, QXVConverterKind::Hz, 0},
    };
    for (const auto& c : cases)
    {
        const auto name = QXVConverterNames::kindText(c.kind);
        EXPECT_EQ(nearestSyncRateIndex(c.seconds, id(c.kind), 120.0f), c.expected)
            << name << " " << c.seconds;
        // A name built afresh as a string must find the same kind as the shared identifier does.
        EXPECT_EQ(nearestSyncRateIndex(c.seconds, juce::String(name), 120.0f), c.expected) << name;
    }
    EXPECT_EQ(nearestWholeSyncRateIndex(1000.0f, 120.0f), 16);
}

TEST(SyncRates, NearestIndexOfEveryLengthIsItsOwn)
{
    // 133 BPM gives lengths that a float can't hold exactly, so this also shows that rounding
    // doesn't tip a length to its neighbour. Main index 9 must return as 9, as 10 in the
    // zero-start list and as 21 in the inverted one.
    for (float bpm : {60.0f, 120.0f, 133.0f})
    {
        for (int j = 0; j < 31; ++j)
        {
            const auto seconds = static_cast<float>(syncRateToSeconds(1, j, bpm));
            EXPECT_EQ(nearestSyncRateIndex(seconds, id(QXVConverterKind::SyncRate), bpm), j);
            EXPECT_EQ(nearestSyncRateIndex(seconds, id(QXVConverterKind::SyncRateZeroStart), bpm), j + 1);
            EXPECT_EQ(nearestSyncRateIndex(seconds, id(QXVConverterKind::SyncRateInverted), bpm), 30 - j);
        }
        for (int e = 0; e < 16; ++e)
        {
            const auto seconds = static_cast<float>(syncRateWholeToSeconds(e, bpm));
            EXPECT_EQ(nearestWholeSyncRateIndex(seconds, bpm), e);
            EXPECT_EQ(nearestSyncRateIndex(seconds, id(QXVConverterKind::SyncRateWholeInverted), bpm),
                      15 - e);
        }
        for (int e = 0; e < 8; ++e)
        {
            EXPECT_EQ(nearestTripletSyncRateIndex(static_cast<float>(syncRateTripletToSeconds(e, bpm)), bpm),
                      e);
            EXPECT_EQ(nearestDottedSyncRateIndex(static_cast<float>(syncRateDottedToSeconds(e, bpm)), bpm),
                      e);
        }
    }
}

// NaN needs a case of its own because it fails every ordered comparison, so a plain "less than 1"
// test would let it through.
TEST(SyncRates, NearestIndexWithoutATempo)
{
    // Tempos below 1 BPM, or none, count as 1 BPM: a beat is a minute.
    for (float bpm : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(nearestSyncRateIndex(60.0f, id(QXVConverterKind::SyncRate), bpm), 15);
}

TEST(SyncRates, SpeedFactors)
{
    // The factors rise up to index 11, but 0.0625 sits after 4 at index 12. An index past the end
    // gives the neutral factor 1.
    const double factors[] = {0, 0.125, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 1, 1.5, 2, 3, 4, 0.0625};
    for (int i = 0; i < 13; ++i)
        EXPECT_DOUBLE_EQ(syncSpeedFactor(i), factors[i]) << i;
    EXPECT_EQ(syncSpeedFactor(13), 1.0);
}

TEST(MappedValueToSeconds, ByConverter)
{
    using K = QXVConverterKind;
    // Note 69 is 440 Hz and the result is its period in seconds; note 81, an octave higher, halves
    // it.
    const auto noteToMs = QXVConverterNames::noteToMs();
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(2.0, id(K::Hz), 120), 0.5);
    EXPECT_NEAR(mappedValueToSeconds(69.0, noteToMs, 120), 1.0 / 440, 1e-12);
    EXPECT_NEAR(mappedValueToSeconds(81.0, id(K::NoteNameToMidiNote), 120), 1.0 / 880, 1e-9);
    EXPECT_EQ(mappedValueToSeconds(0.0, id(K::SyncRateZeroStart), 120), 0.0);
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(16.0, id(K::SyncRateZeroStart), 120), 0.5);
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(15.0, id(K::SyncRate), 120), 0.5);
    // Rounding half to even would pick 14 here and 16 in the next check, one step too short in
    // both.
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(14.5, id(K::SyncRate), 120), 0.5); // halves away from zero
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(16.5, id(K::SyncRateZeroStart), 120),
                     syncRateToSeconds(1.0, 16, 120)); // halves away from zero, as the text shows
    EXPECT_EQ(mappedValueToSeconds(40.0, id(K::SyncRate), 120), -1.0);
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(15.0, id(K::SyncRate), 0),
                     mappedValueToSeconds(15.0, id(K::SyncRate), 1));
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(0.0, id(K::SyncRateInverted), 120), 64.0);
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(7.0, id(K::SyncRateWhole), 120), 2.0);
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(0.0, id(K::SyncRateDottedInverted), 120), 3.0);
    // From here on the value passes through unchanged, as it does for time kinds, kinds without a
    // time meaning, the bipolar sync kind and unknown names.
    EXPECT_EQ(mappedValueToSeconds(1.25, id(K::Time), 120), 1.25);
    EXPECT_EQ(mappedValueToSeconds(0.3, id(K::TimeInverted), 120), 0.3);
    EXPECT_EQ(mappedValueToSeconds(0.3, id(K::Percent), 120), 0.3);
    EXPECT_EQ(mappedValueToSeconds(5.0, id(K::SyncRateBipolar), 120), 5.0);
    EXPECT_EQ(mappedValueToSeconds(0.3, juce::Identifier("SomethingElse"), 120), 0.3);
}

TEST(MappedValueToSeconds, IsAlwaysFinite)
{
    using K = QXVConverterKind;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The period is capped at 1e5 s with the sign of the frequency kept: 1e-7 Hz would otherwise
    // give 1e7 s, and 0 Hz infinity.
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(0.0, id(K::Hz), 120), 1.0e5);
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(-1.0e-7, id(K::Hz), 120), -1.0e5);
    EXPECT_DOUBLE_EQ(mappedValueToSeconds(1.0e-7, id(K::Hz), 120), 1.0e5);
    for (auto kind : {K::Hz, K::Time, K::NoteNameToMidiNote, K::SyncRate, K::SyncRateZeroStart, K::Percent})
        for (double value : {nan, inf, -inf})
            EXPECT_TRUE(std::isfinite(mappedValueToSeconds(value, id(kind), 120)))
                << QXVConverterNames::kindText(kind) << " " << value;
    EXPECT_EQ(mappedValueToSeconds(nan, id(K::Hz), 120), 0.0);
}
