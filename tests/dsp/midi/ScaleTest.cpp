// Scales: snapping in the three search modes, transposing by degrees, the
// scale-tuning note, roots other than C, custom masks, stored scale types,
// the published root-and-type word and the spelling of scale note names.

#include "constants/QXVGlyphs.h"
#include "dsp/midi/QXVScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// The root goes in before setSettings(), since that call derives the rotated absoluteMask from it.
QXVScale makeScale(int root, int type, int snapMode)
{
    QXVScale scale;
    scale.root = root;
    scale.type = type;
    scale.snapMode = snapMode;
    scale.setSettings(QXVScale::defaultMask(type));
    return scale;
}

// Builds on the same glyph source as the tested names, so the expected strings do not depend on
// which character stands for the sign.
juce::String sharpened(const char* letter)
{
    return juce::String(letter) + QXVGlyphs::sharp();
}
juce::String flattened(const char* letter)
{
    return juce::String(letter) + QXVGlyphs::flat();
}
} // namespace

TEST(Scale, EveryDefaultMaskHasItsDegreesOnTheScaleNotesAndNearestNotesElsewhere)
{
    // The degree table follows from the masks: scale notes count up from 0;
    // other steps take the nearest scale note's degree, the lower one on a tie,
    // wrapping to the root above step 11.
    for (int type = -1; type <= QXVScale::lastType; ++type)
    {
        const auto& mask = QXVScale::defaultMask(type);
        // Rows start at type -1, so a type's row is one above its number: row 0 belongs to -1 and
        // row 10 to type 9.
        const auto& row = QXVScale::degreeRow(type + 1);
        int onCount = 0;
        // Mask entries are 0 or 1, so their sum is the number of scale notes.
        for (int k = 0; k < 12; ++k)
            onCount += mask[static_cast<size_t>(k)];
        if (onCount != 7)
            continue; // the five-, six- and eight-note rows skip degrees
        int degree = -1;
        for (int k = 0; k < 12; ++k)
        {
            if (mask[static_cast<size_t>(k)])
            {
                ++degree;
                EXPECT_EQ(row[static_cast<size_t>(k)], degree) << type << " step " << k;
            }
        }
    }
    // Type 9 has steps 0 2 4 7 9 with degrees 0 1 2 4 5. Step 3 lies between 2 and 4 and takes the
    // lower degree, 1; step 5 is nearer to 4 and takes 2; step 11 is nearest to the root above and
    // takes 0.
    EXPECT_EQ(QXVScale::degreeRow(10), (QXVScale::DegreeRow{0, 0, 1, 1, 2, 2, 4, 4, 4, 5, 5, 0}));
    EXPECT_EQ(QXVScale::defaultMask(-1), (QXVScale::Settings{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // A type beyond the table falls back to the mask with all twelve steps on.
    EXPECT_EQ(QXVScale::defaultMask(99), QXVScale::defaultMask(-1));

    const bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    // % keeps the sign in C++, so the expected index is folded twice: -2 gives -2, then 10, a
    // black key.
    for (int note = -12; note < 24; ++note)
        EXPECT_EQ(QXVScale::isBlackKey(note), black[((note % 12) + 12) % 12]) << note;
}

TEST(Scale, SnapFindsTheNearestScaleNoteByMode)
{
    // The steps missing from C major lie midway between two scale notes. Modes 0 and 1 settle 61
    // on 60, and mode 2 on 62. Notes outside 0 to 127 are snapped but not limited: -2 becomes -3
    // and 130 becomes 129.
    const struct
    {
        int mode;
        int note;
        int expected;
    } cases[] = {
        {1, 61, 60}, {0, 61, 60},   {2, 61, 62}, {1, 66, 65},   {2, 66, 67},   {1, 60, 60}, {1, -1, -1},
        {1, -2, -3}, {1, 130, 129}, {0, 1, 0},   {1, 127, 127}, {2, 126, 127}, {7, 61, 61}, // an unknown mode
                                                                                            // leaves the note
    };
    for (const auto& c : cases)
    {
        const auto scale = makeScale(0, 0, c.mode);
        EXPECT_EQ(scale.snapNoteToScale(c.note), c.expected) << "mode " << c.mode << " note " << c.note;
    }

    // Mode 0 walks up when the way down leaves the note range: C# only, from note 0.
    QXVScale sharpOnly;
    sharpOnly.root = 1;
    sharpOnly.setSettings({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The C# below note 0 would be -11, so the search has to turn upward to 1.
    EXPECT_EQ(sharpOnly.snapNoteToScale(0), 1);
    EXPECT_EQ(sharpOnly.snapNoteToScale(5), 1);
}

TEST(Scale, TransposingMovesByScaleDegreesAndWholeOctaves)
{
    const auto major = makeScale(0, 0, 1);
    const auto pentatonic = makeScale(0, 9, 1);
    // The note is turned into a degree, moved, and turned back. 64 is degree 2, so 3 steps reach
    // degree 5, which is 69, and -9 steps reach -7, the root an octave down, 48. 61 counts as
    // degree 0, so even 0 steps move it to 60. The scale member is a reference, so both scales
    // must outlive the table.
    const struct
    {
        const QXVScale& scale;
        int note;
        int steps;
        int expected;
    } cases[] = {
        {major, 64, 3, 69},  {major, 64, -2, 60},     {major, 64, 7, 76},
        {major, 64, -9, 48}, {major, 61, 1, 62},      {major, 60, -1, 59},
        {major, 61, 0, 60},  {pentatonic, 60, 3, 64}, {pentatonic, 60, 2, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scale.transposeByScaleDegrees(c.note, c.steps), c.expected)
            << c.note << " by " << c.steps;
    // Returns semitones above the root: degree 3 is absent from this scale, so degree 2 answers
    // with 4.
    EXPECT_EQ(pentatonic.noteForDegree(3), 4) << "a missing degree falls back to the one below";
}

TEST(Scale, AnEmptyMaskLeavesEveryNoteUnchanged)
{
    for (int root : {0, 2, 7})
    {
        QXVScale scale;
        scale.root = root;
        scale.snapMode = 1;
        // With no scale note to stop at, a search would find nothing, so each query needs an
        // answer of its own: notes come back as they are, even outside 0 to 127.
        scale.setSettings({});
        EXPECT_FALSE(scale.isOn());
        for (int note : {-5, 0, 61, 127, 200})
        {
            EXPECT_EQ(scale.snapNoteToScale(note), note);
            EXPECT_EQ(scale.transposeByScaleDegrees(note, 3), note);
            EXPECT_EQ(scale.degreeOfNote(note), 0);
        }
        for (int offset : {-8, 0, 5, 40})
            EXPECT_EQ(scale.getScaleTuningNote(offset), root + 60);
    }
}

TEST(Scale, TheTuningNotePlacesTheRootNearMiddleC)
{
    // Roots up to 5 lie at or above 60, and from 6 on they lie below it: 5 gives 65 but 6 gives
    // 54. The offset counts scale degrees, so 7 is an octave. Root 11 starts at 59, and one degree
    // up is 61.
    const struct
    {
        int root;
        int offset;
        int expected;
    } cases[] = {
        {0, 0, 60},  {0, 2, 64}, {2, 0, 62}, {7, 0, 55},  {5, 0, 65},  {6, 0, 54},
        {5, -1, 64}, {0, 7, 72}, {7, 7, 67}, {0, -7, 48}, {11, 1, 61},
    };
    for (const auto& c : cases)
    {
        const auto scale = makeScale(c.root, 0, 1);
        EXPECT_EQ(scale.getScaleTuningNote(c.offset), c.expected)
            << "root " << c.root << " offset " << c.offset;
    }
    // Far offsets stay integers without overflow.
    const auto scale = makeScale(0, 0, 1);
    // Seven degrees make twelve semitones, so the plain result for the largest int would not fit
    // in an int. The sign must survive, since a wrapped value could land on the other side of
    // zero.
    EXPECT_GT(scale.getScaleTuningNote(std::numeric_limits<int>::max()), 0);
    EXPECT_LT(scale.getScaleTuningNote(std::numeric_limits<int>::min()), 0);
}

TEST(Scale, TheRootRotatesTheMaskAndACustomMaskChangesNotesNotDegrees)
{
    auto scale = makeScale(2, 0, 1);
    const auto& major = QXVScale::majorMask();
    // The mask counts from the root and absoluteMask from C. With root 2, step 11 wraps round to
    // index 1, which is C#.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(scale.absoluteMask[static_cast<size_t>((2 + k) % 12)], major[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(scale.snapNoteToScale(61), 61) << "C# is in D major";
    EXPECT_EQ(scale.snapNoteToScale(60), 59) << "C is not; B and C# tie, down wins";

    // Major with the fourth raised: the degrees stay the major row.
    QXVScale::Settings lydian = major;
    lydian[5] = 0;
    lydian[6] = 1;
    scale.setSettings(lydian);
    // The degrees come from the scale type, still 0 and so row 1, and not from the edited mask.
    EXPECT_EQ(scale.degrees, QXVScale::degreeRow(1));
    EXPECT_EQ(scale.snapNoteToScale(62 + 6), 68);
    // 67 now lies midway between 66 and 68, and mode 1 goes down.
    EXPECT_EQ(scale.snapNoteToScale(62 + 5), 66) << "the plain fourth is gone";

    // A root of 12 counts as C; a negative root never indexes outside the mask.
    auto twelve = makeScale(12, 0, 1);
    EXPECT_EQ(twelve.absoluteMask, major);
    auto negative = makeScale(-3, 0, 1);
    EXPECT_EQ(negative.absoluteMask, makeScale(9, 0, 1).absoluteMask);
}

TEST(Scale, StoredScaleTypesMapToScaleTypes)
{
    // Values above 18 are limited to 18, but one below -1 becomes 0, not -1. The last column
    // replaces -1, 9 and 15 by 0, and 10, 14 and 16 by 1; the other types listed from 0 to 18 stay
    // as they are.
    const struct
    {
        int stored;
        int plain;
        int sevenStep;
    } cases[] = {{-5, 0, 0},  {-1, -1, 0}, {0, 0, 0},   {8, 8, 8},    {9, 9, 0},    {10, 10, 1}, {11, 11, 11},
                 {14, 14, 1}, {15, 15, 0}, {16, 16, 1}, {17, 17, 17}, {18, 18, 18}, {25, 18, 18}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(QXVScale::typeForStoredValue(c.stored), c.plain) << c.stored;
        EXPECT_EQ(QXVScale::sevenStepTypeForStoredValue(c.stored), c.sevenStep) << c.stored;
    }
}

TEST(Scale, ThePublishedWordCarriesRootAndTypeTogether)
{
    QXVPublishedScale published;
    QXVScale scale;
    scale.snapMode = 1;
    // Differs from the word the object starts with, so the first update reports a change even
    // though nothing was published.
    std::uint32_t lastSeen = ~0u;
    EXPECT_TRUE(published.updateScale(scale, lastSeen));
    EXPECT_EQ(scale.root, 0);
    EXPECT_EQ(scale.type, 0);
    EXPECT_FALSE(published.updateScale(scale, lastSeen)) << "nothing new";

    // Roots wrap by octave, 14 to 2 and -1 to 11, while types are limited to -1 through 18. Each
    // row differs from the one before it after this treatment, or updateScale() would report
    // nothing new.
    const struct
    {
        int root;
        int type;
        int expectedRoot;
        int expectedType;
    } cases[] = {{2, 3, 2, 3}, {11, -1, 11, -1}, {14, 18, 2, 18}, {-1, 40, 11, 18}, {0, -9, 0, -1}};
    for (const auto& c : cases)
    {
        published.publish(c.root, c.type);
        EXPECT_TRUE(published.updateScale(scale, lastSeen));
        EXPECT_EQ(scale.root, c.expectedRoot) << c.root;
        EXPECT_EQ(scale.type, c.expectedType) << c.type;
        // Taking a new word also replaces the mask with the default one of the new type.
        EXPECT_EQ(scale.mask, QXVScale::defaultMask(c.expectedType));
        EXPECT_EQ(scale.snapMode, 1) << "the owner's snap mode stays";
    }

    // A reader racing the writer only ever sees pairs that were published.
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            // Alternates between the pairs 1 with 4 and 7 with 16, so a root seen with the other
            // type reveals a word put together from two writes.
            for (int i = 0; i < 20000; ++i)
                published.publish(i % 2 == 0 ? 1 : 7, i % 2 == 0 ? 4 : 16);
            done = true;
        });
    int mixed = 0;
    while (!done)
    {
        // Root and type are both taken from this one loaded word. Loading once for each could mix
        // two publishes even if the word itself is whole.
        const auto word = published.load();
        const int root = QXVPublishedScale::rootOf(word);
        const int type = QXVPublishedScale::typeOf(word);
        // The starting pair, root 0 with type 0, may still be seen before the first publish and is
        // not counted as mixed.
        mixed += (root == 1 && type != 4) || (root == 7 && type != 16) ? 1 : 0;
    }
    // A std::thread must be joined before it is destroyed, and the writer uses locals of this
    // test.
    writer.join();
    EXPECT_EQ(mixed, 0);
}

TEST(Scale, ScaleNoteNamesAreSpelledWithOneLetterEach)
{
    const auto harmonicMinor = QXVScale::defaultMask(3);
    const auto harmonicMajor = QXVScale::defaultMask(2);
    const auto major = QXVScale::defaultMask(0);
    // Each seven-note scale uses each letter once, which decides the sign: F# harmonic minor ends
    // on E#, not F, and D harmonic minor has both a flat and a sharp. A five-note scale leaves the
    // last two names empty.
    const struct
    {
        int root;
        QXVScale::Settings mask;
        std::vector<juce::String> expected;
    } cases[] = {
        {2, harmonicMinor, {"D", "E", "F", "G", "A", flattened("B"), sharpened("C")}},
        {6, harmonicMinor, {sharpened("F"), sharpened("G"), "A", "B", sharpened("C"), "D", sharpened("E")}},
        {2, harmonicMajor, {"D", "E", sharpened("F"), "G", "A", flattened("B"), sharpened("C")}},
        {1,
         major,
         {flattened("D"), flattened("E"), "F", flattened("G"), flattened("A"), flattened("B"), "C"}},
        {0, major, {"C", "D", "E", "F", "G", "A", "B"}},
        {7, major, {"G", "A", "B", "C", "D", "E", sharpened("F")}},
        {5, major, {"F", "G", "A", flattened("B"), "C", "D", "E"}},
        {0, QXVScale::defaultMask(9), {"C", "D", "E", "G", "A", "", ""}},
    };
    for (const auto& c : cases)
    {
        // Filled beforehand so that the empty names of the five-note scale are shown to have been
        // written.
        juce::String names[7] = {"x", "x", "x", "x", "x", "x", "x"};
        getScaleNoteNames(names, c.root, c.mask);
        for (size_t i = 0; i < 7; ++i)
            EXPECT_EQ(names[i], c.expected[i]) << "root " << c.root << " name " << i;
    }

    // More than seven steps: seven names, nothing written past them.
    juce::String names[8];
    auto& firstSeven = reinterpret_cast<juce::String(&)[7]>(names);
    getScaleNoteNames(firstSeven, 0, QXVScale::defaultMask(-1));
    EXPECT_TRUE(names[6].isNotEmpty());
    EXPECT_TRUE(names[7].isEmpty());
}

TEST(TuningTables, NoteFrequenciesAndRatioSemitonesFollowTheirFormulas)
{
    EXPECT_NEAR(QXVTuningTables::noteFrequency(0), 8.175798, 2e-6); // 8.1757989
    // The index is one less than the ratio: 0 is ratio 1 with 0 semitones, 1 is the octave, and 2
    // is ratio 3, 12 * log2(3) = 19.0195.
    EXPECT_NEAR(QXVTuningTables::ratioSemitones(2), 19.019547, 1e-5);
    EXPECT_EQ(QXVTuningTables::ratioSemitones(0), 0.0f);
    EXPECT_EQ(QXVTuningTables::ratioSemitones(1), 12.0f);
    EXPECT_EQ(QXVTuningTables::noteFrequency(69), 440.0f);
    // The tolerance grows with the frequency, as the rounding error of a float does. That rounding
    // alone can cost about 6e-8 of the value, so 1e-7 leaves little room for anything else.
    for (int n = 0; n <= QXVTuningTables::highestNote; ++n)
        EXPECT_NEAR(QXVTuningTables::noteFrequency(n), 440.0 * std::pow(2.0, (n - 69) / 12.0),
                    440.0 * std::pow(2.0, (n - 69) / 12.0) * 1e-7)
            << n;
    for (int k = 0; k <= QXVTuningTables::highestRatio; ++k)
        EXPECT_NEAR(QXVTuningTables::ratioSemitones(k), 12.0 * std::log2(k + 1.0), 1e-5) << k;

    // Out of range indexes are limited to the tables.
    EXPECT_EQ(QXVTuningTables::noteFrequency(-4), QXVTuningTables::noteFrequency(0));
    // 135 is the last note in the table and 127 the last ratio index.
    EXPECT_EQ(QXVTuningTables::noteFrequency(1000), QXVTuningTables::noteFrequency(135));
    EXPECT_EQ(QXVTuningTables::ratioSemitones(500), QXVTuningTables::ratioSemitones(127));
    EXPECT_EQ(QXVTuningTables::ratioSemitones(-3), 0.0f);
}
