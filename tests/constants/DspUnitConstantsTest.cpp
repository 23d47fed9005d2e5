/*
 * Pins the values of the constants that the sound-processing units share: a raised-sine table with
 * its lookup, note-name patterns, content extensions, EQ grid tables and playback settings. The
 * lookup tests take most expected values from the table itself, so they check interpolation and
 * wrapping apart from the table's contents. The last test compares addresses around a further call
 * to the initialiser, so an accessor that handed out a new object would fail even with equal
 * values.
 */
#include "constants/QXVDspUnitConstants.h"
#include "constants/QXVNotePatterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

TEST(RaisedSineTable, HoldsOnePeriodOfARaisedSine)
{
    const auto& table = QXVRaisedSine::raisedSineTable;
    ASSERT_EQ(table.size(), 2048u);
    EXPECT_EQ(table[0], 0.5f);
    // A period of 2048 entries puts the peak at 2048 / 4 = 512 and the trough at 1536, where 0.5 +
    // 0.5 * sin gives 1 and 0.
    EXPECT_EQ(table[512], 1.0f);
    EXPECT_EQ(table[1536], 0.0f);
    EXPECT_NEAR(table[1024], 0.5f, 1.0e-7f);
    for (size_t i = 0; i < table.size(); ++i)
        ASSERT_TRUE(table[i] >= 0.0f && table[i] <= 1.0f) << i;
    EXPECT_GT(table[256], table[0]);
    EXPECT_LT(table[1280], table[1024]);
}

TEST(RaisedSineTable, LookupInterpolatesAndWraps)
{
    const auto& table = QXVRaisedSine::raisedSineTable;
    // This phase lies halfway between the last entry and the first, so the upper neighbour must
    // wrap to index 0 instead of running past the table.
    EXPECT_FLOAT_EQ(QXVRaisedSine::lookup(2047.5f / 2048.0f), (table[2047] + table[0]) * 0.5f);
    EXPECT_FLOAT_EQ(QXVRaisedSine::lookup(0.25f), 1.0f);
    EXPECT_FLOAT_EQ(QXVRaisedSine::lookup(10.5f / 2048.0f), (table[10] + table[11]) * 0.5f);
    EXPECT_FLOAT_EQ(QXVRaisedSine::lookup(1.25f), QXVRaisedSine::lookup(0.25f));
    // Minus 0.75 is one whole period below 0.25; cutting off the fraction toward zero would leave
    // it negative.
    EXPECT_FLOAT_EQ(QXVRaisedSine::lookup(-0.75f), QXVRaisedSine::lookup(0.25f));
    // NaN fails ordinary range comparisons, so it needs its own check that a finite number comes
    // back.
    EXPECT_TRUE(std::isfinite(QXVRaisedSine::lookup(std::nanf(""))));
}

TEST(NotePatterns, MatchWholeUpperCaseNames)
{
    struct Case
    {
        const std::regex& pattern;
        const char* text;
        bool matches;
    };
    const auto& withOctave = QXVNotePatterns::noteNameWithOctavePattern();
    const auto& letterOnly = QXVNotePatterns::noteNamePattern();
    // The octave is one digit with an optional sign, so "DB+3" matches and "C10" does not. Flats
    // take a capital B, which rules out "Db4". regex_match has to consume the whole text, so "C4"
    // fails the letter pattern.
    const Case cases[] = {
        {withOctave, "C4", true},  {withOctave, "F#-1", true}, {withOctave, "DB+3", true},
        {withOctave, "G9", true},  {withOctave, "Db4", false}, {withOctave, "C10", false},
        {withOctave, "H4", false}, {withOctave, "F#", false},  {letterOnly, "C", true},
        {letterOnly, "F#", true},  {letterOnly, "EB", true},   {letterOnly, "Eb", false},
        {letterOnly, "C4", false}, {letterOnly, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::regex_match(std::string(c.text), c.pattern), c.matches)
            << (&c.pattern == &withOctave ? "with octave: " : "letter: ") << c.text;

    std::smatch groups;
    const std::string text = "F#-1";
    // The groups point into the matched string, so it must be a named object that outlives them.
    ASSERT_TRUE(std::regex_match(text, groups, withOctave));
    EXPECT_EQ(groups[1].str(), "F");
    EXPECT_EQ(groups[2].str(), "#");
    EXPECT_EQ(groups[3].str(), "-1");
}

TEST(ContentExtensions, NameTheContentFiles)
{
    EXPECT_EQ(mp3ContentExtensions(), juce::StringArray({".rz_mp3"}));
    EXPECT_EQ(wavContentExtensions(), juce::StringArray({".rz_wav", ".rz_table"}));
}

TEST(EqGrid, LinesAndLabels)
{
    using namespace QXVEqGrid;
    EXPECT_EQ(eqGridDecibels6.size(), 7u);
    EXPECT_EQ(eqGridDecibels18.size(), 9u);
    EXPECT_EQ(eqGridDecibels36.size(), 9u);
    EXPECT_EQ(eqGridDecibels18.front(), -18.0f);
    EXPECT_EQ(eqGridDecibels36.back(), 36.0f);
    EXPECT_EQ(eqGridDecibels6[2], -1.5f);

    ASSERT_EQ(eqGridFrequencies.size(), 28u);
    EXPECT_EQ(eqGridFrequencies.front(), 20.0f);
    EXPECT_EQ(eqGridFrequencies.back(), 20000.0f);
    for (size_t i = 1; i < eqGridFrequencies.size(); ++i)
        EXPECT_LT(eqGridFrequencies[i - 1], eqGridFrequencies[i]) << i;

    ASSERT_EQ(eqLabelFrequencies.size(), 10u);
    // Texts and frequencies are read by the same index, so their lengths must agree before the
    // loop below runs.
    ASSERT_EQ(eqLabelTexts.size(), eqLabelFrequencies.size());
    const char* expected[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    const float hertz[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    for (size_t i = 0; i < eqLabelTexts.size(); ++i)
    {
        EXPECT_STREQ(eqLabelTexts[i], expected[i]);
        EXPECT_EQ(eqLabelFrequencies[i], hertz[i]);
    }
}

TEST(PlaybackSettingsKeys, NamesAndDefaults)
{
    const auto& keys = playbackSettingsKeys();
    EXPECT_EQ(keys.NODE_START_RESET.toString(), "NODE_START_RESET");
    EXPECT_EQ(keys.NODE_STOP_RESET.toString(), "NODE_STOP_RESET");
    EXPECT_EQ(keys.BROWSER_PREVIEW_PLAYER_LEVEL_DB.toString(), "BROWSER_PREVIEW_PLAYER_LEVEL_DB");
    EXPECT_FALSE(QXVPlaybackSettingDefaults::nodeStartReset);
    EXPECT_TRUE(QXVPlaybackSettingDefaults::nodeStopReset);
    EXPECT_EQ(QXVPlaybackSettingDefaults::browserPreviewPlayerLevelDb, -6.0);

    // One copy per program: building again hands out the same objects.
    const auto* extensions = &wavContentExtensions();
    initDspUnitConstants();
    EXPECT_EQ(&playbackSettingsKeys(), &keys);
    EXPECT_EQ(&wavContentExtensions(), extensions);
}
