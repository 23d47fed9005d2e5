/*
 * Checks the constant tables behind parameter conversion and display: converter names, glyphs,
 * option lists and note-name patterns. Tables of cases are walked by loops, often with the case's
 * name in the failure message. Some checks go beyond equal text to identity: identifiers must
 * share JUCE's pooled text, and the rate converter functions must return the very list objects of
 * QXVOptionLists. The rate lists are also checked against each other by index, so a label changed
 * in one list has to be changed in its counterparts. The last test counts how often the tables
 * were built.
 */
#include "constants/QXVConverterNames.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVNotePatterns.h"
#include "constants/QXVOptionLists.h"
#include "parameters/QXVSyncRates.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace
{
// A std::string compares with a C string by content and prints readably in a failure message.
std::string text(const juce::String& s)
{
    return s.toStdString();
}

// Two identifiers are the same pooled name when their texts share storage.
bool samePooledName(const juce::Identifier& a, const juce::Identifier& b)
{
    // Compares addresses, not characters. JUCE keeps one pooled copy of an identifier's text, so
    // two identifiers made separately from "Hz" point at the same storage.
    return a.getCharPointer().getAddress() == b.getCharPointer().getAddress();
}
} // namespace

// The position of a key is part of the check, so a new key has to be added at the same place in
// the expected list.
TEST(ConverterNames, KeysAreInOrderAndPooled)
{
    const char* const expected[] = {"NoteToMS",
                                    "Hz",
                                    "Time",
                                    "TimeInverted",
                                    "NoteNameToMidiNote",
                                    "SyncRate",
                                    "SyncRateZeroStart",
                                    "SyncRateWhole",
                                    "SyncRateTriplet",
                                    "SyncRateDotted",
                                    "SyncRateInverted",
                                    "SyncRateWholeInverted",
                                    "SyncRateTripletInverted",
                                    "SyncRateDottedInverted"};
    const auto& keys = QXVConverterNames::converterNameKeys();
    ASSERT_EQ(keys.size(), std::size(expected));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(text(keys[i].toString()), expected[i]);
        // The second identifier is made afresh from the literal; it matches only if the stored
        // key's text came from the pool too.
        EXPECT_TRUE(samePooledName(keys[i], juce::Identifier(expected[i]))) << expected[i];
    }
}

// Takes each kind through kindText, an Identifier and findKind and expects the same kind back. The
// cast from a counter needs the kinds to run from 0 to numKinds - 1 without a gap.
TEST(ConverterNames, EveryKindHasItsOwnPooledName)
{
    std::set<std::string> seen;
    for (int i = 0; i < QXVConverterNames::numKinds; ++i)
    {
        const auto kind = static_cast<QXVConverterKind>(i);
        const auto& id = QXVConverterNames::identifierOf(kind);
        EXPECT_EQ(text(id.toString()), QXVConverterNames::kindText(kind));
        EXPECT_TRUE(samePooledName(id, juce::Identifier(QXVConverterNames::kindText(kind))));
        // The second member of insert's result is false when the text was already in the set, so a
        // name shared by two kinds fails at the later one.
        EXPECT_TRUE(seen.insert(QXVConverterNames::kindText(kind)).second)
            << QXVConverterNames::kindText(kind);

        // Given a known start value, so that a lookup which returns true without setting it fails
        // for the kinds other than Percent.
        QXVConverterKind found = QXVConverterKind::Percent;
        ASSERT_TRUE(QXVConverterNames::findKind(juce::Identifier(QXVConverterNames::kindText(kind)), found));
        EXPECT_EQ(found, kind);
    }
    QXVConverterKind found;
    // NoteToMS is one of the converter keys above but not a kind, so findKind must refuse it; the
    // two sets of names are not interchangeable.
    EXPECT_FALSE(QXVConverterNames::findKind(juce::Identifier("NoteToMS"), found));
    EXPECT_FALSE(QXVConverterNames::findKind(juce::Identifier("percent"), found));
}

TEST(Glyphs, AreSingleCodePoints)
{
    const struct
    {
        const char* name;
        const juce::String& glyph;
        // Wide enough for a whole code point: double sharp and double flat lie above 0xffff and
        // would not fit in 16 bits.
        juce::juce_wchar codePoint;
    } cases[] = {
        {"bullet", QXVGlyphs::bullet(), 0x2022},
        {"sun", QXVGlyphs::sun(), 0x2600},
        {"degree", QXVGlyphs::degree(), 0x00b0},
        {"infinity", QXVGlyphs::infinity(), 0x221e},
        {"arrow left", QXVGlyphs::arrowLeft(), 0x2190},
        {"arrow up", QXVGlyphs::arrowUp(), 0x2191},
        {"arrow right", QXVGlyphs::arrowRight(), 0x2192},
        {"arrow down", QXVGlyphs::arrowDown(), 0x2193},
        {"long arrow right", QXVGlyphs::longArrowRight(), 0x27f6},
        {"arrow left right", QXVGlyphs::arrowLeftRight(), 0x2194},
        {"long arrow left right", QXVGlyphs::longArrowLeftRight(), 0x27f7},
        {"arrow up down", QXVGlyphs::arrowUpDown(), 0x2195},
        {"sharp", QXVGlyphs::sharp(), 0x266f},
        {"double sharp", QXVGlyphs::doubleSharp(), 0x1d12a},
        {"flat", QXVGlyphs::flat(), 0x266d},
        {"double flat", QXVGlyphs::doubleFlat(), 0x1d12b},
    };
    for (const auto& c : cases)
    {
        // The length counts characters, not bytes. Sharp takes three bytes in UTF-8 and must still
        // have length 1; text decoded byte by byte would give 3.
        EXPECT_EQ(c.glyph.length(), 1) << c.name;
        EXPECT_EQ(c.glyph[0], c.codePoint) << c.name;
    }
    EXPECT_EQ(QXVGlyphs::indent(), "   ");
}

TEST(OptionLists, ListsBuiltFromGlyphs)
{
    using namespace QXVOptionLists;
    const auto& playModes = samplePlayModeNames();
    ASSERT_EQ(playModes.size(), 3);
    EXPECT_EQ(playModes[0], "One-Shot");
    EXPECT_EQ(playModes[1], "Loop " + QXVGlyphs::arrowRight());
    // Five characters of "Loop " and one arrow make 6; the next mode adds a space and a second
    // arrow for 8.
    EXPECT_EQ(playModes[1].length(), 6);
    EXPECT_EQ(playModes[2], "Loop " + QXVGlyphs::arrowRight() + " " + QXVGlyphs::arrowLeft());
    EXPECT_EQ(playModes[2].length(), 8);

    EXPECT_EQ(directionNames(), juce::StringArray(QXVGlyphs::arrowRight(), QXVGlyphs::arrowLeft(), "Random"));

    const auto& sharpFlat = noteNamesSharpFlat();
    ASSERT_EQ(sharpFlat.size(), 12);
    // The index is the number of semitones above C, so 10 is A sharp or B flat. The five
    // characters are A, sharp, the slash, B and flat.
    EXPECT_EQ(sharpFlat[10], "A" + QXVGlyphs::sharp() + "/B" + QXVGlyphs::flat());
    EXPECT_EQ(sharpFlat[10].length(), 5);
    EXPECT_EQ(noteNamesSharp()[1], "C" + QXVGlyphs::sharp());
    EXPECT_EQ(noteNamesFlat()[1], "D" + QXVGlyphs::flat());
    // The pitch classes without an accidental, which must read the same in all three lists. The
    // steps from 4 to 5 and from 11 back to 0 are single semitones, so E and F, and B and C, have
    // no name between them.
    const std::pair<int, const char*> whiteKeys[] = {{0, "C"}, {2, "D"}, {4, "E"}, {5, "F"},
                                                     {7, "G"}, {9, "A"}, {11, "B"}};
    for (const auto* names : {&noteNamesSharp(), &noteNamesFlat(), &sharpFlat})
        for (const auto& [pitchClass, name] : whiteKeys)
            EXPECT_EQ(text((*names)[pitchClass]), name);
}

// The size with the first and last entry pins a list's length and its direction, but not the
// entries between. Reversing the sync rates, for instance, fails at both ends.
TEST(OptionLists, EndsAndSizes)
{
    using namespace QXVOptionLists;
    const struct
    {
        const char* name;
        const juce::StringArray& list;
        int size;
        const char* first;
        const char* last;
    } cases[] = {
        {"chord voicings", chordVoicingNames(), 10, "Root", "Low Power"},
        {"scales", scaleNames(), 19, "Major", "Super Locrian"},
        {"node classes", nodeClassNames(), 27, "QXVTessalyNode", "QXVAudioPreviewNode"},
        {"sync rates", syncRateLabels(), 31, "1/128", "32 Bar"},
        {"sync rates inverted", syncRateLabelsInverted(), 31, "32 Bar", "1/128"},
        {"whole", syncRateWholeLabels(), 16, "1/128", "32 Bar"},
        {"whole inverted", syncRateWholeLabelsInverted(), 16, "32 Bar", "1/128"},
        {"triplet", syncRateTripletLabels(), 8, "1/128 T", "1 Bar T"},
        {"triplet inverted", syncRateTripletLabelsInverted(), 8, "1 Bar T", "1/128 T"},
        {"dotted", syncRateDottedLabels(), 8, "1/128 D", "1 Bar D"},
        {"dotted inverted", syncRateDottedLabelsInverted(), 8, "1 Bar D", "1/128 D"},
        {"bipolar", syncRateBipolarLabels(), 57, "-1/128", "1/128"},
        {"bipolar inverted", syncRateBipolarLabelsInverted(), 63, "-32 Bar", "32 Bar"},
        {"speeds", syncSpeedLabels(), 13, "Freeze", "x1/16"},
        {"tuning modes", tuningModeNames(), 4, "Key", "Scale"},
        {"trigger modes", granularTriggerModeNames(), 5, "Even", "Strike"},
        {"spectra", smartOscSpectrumNames(), 5, "Tilt", "Mix"},
        {"shapes", smartOscShapeNames(), 7, "Smooth", "Stacked Multi"},
        {"glide modes", glideModeNames(), 3, "Legato", "Always"},
        {"modulation sources", modulationSourceNames(), 10, "NIL", "Filter 2"},
        {"views", viewNames(), 3, "Play", "Explore"},
        {"flanger modes", flangerModeNames(), 3, "Classic", "Vapor"},
    };
    for (const auto& c : cases)
    {
        // Ends the test on a wrong size, since the positions read below are worked out from the
        // expected one.
        ASSERT_EQ(c.list.size(), c.size) << c.name;
        EXPECT_EQ(text(c.list[0]), c.first) << c.name;
        EXPECT_EQ(text(c.list[c.size - 1]), c.last) << c.name;
        EXPECT_EQ(c.list[c.size], juce::String()) << c.name; // past the end: empty
    }
    EXPECT_EQ(mainViewPanelBounds(), juce::Rectangle<int>(80, 496, 1020, 73));
    EXPECT_EQ(viewNumbers(), juce::Array<int>({3, 0, 2}));
}

// Entry i of one list faces entry size - 1 - i of its reverse; for 31 rates that is 30 - i.
TEST(OptionLists, RateListsMirrorEachOther)
{
    using namespace QXVOptionLists;
    const auto& main = syncRateLabels();
    const auto& inverted = syncRateLabelsInverted();
    // The longest-first list spells two lengths differently.
    for (int i = 0; i < 31; ++i)
    {
        // Entry 8 faces main[22], where the same length reads "1 Bar D", and entry 11 faces
        // main[19], "1 Bar T". Code that looks up a label of one list in the other by its text
        // finds no match for these two.
        if (i == 8)
        {
            EXPECT_EQ(inverted[i], "1.5 Bar");
        }
        else if (i == 11)
        {
            EXPECT_EQ(inverted[i], "1/1 T");
        }
        else
            EXPECT_EQ(inverted[i], main[30 - i]) << i;
    }
    EXPECT_EQ(main[22], "1 Bar D");
    EXPECT_EQ(main[19], "1 Bar T");

    const std::pair<const juce::StringArray*, const juce::StringArray*> reversedPairs[] = {
        {&syncRateWholeLabels(), &syncRateWholeLabelsInverted()},
        {&syncRateTripletLabels(), &syncRateTripletLabelsInverted()},
        {&syncRateDottedLabels(), &syncRateDottedLabelsInverted()},
    };
    // These three pairs are exact mirrors. In the triplet lists, entry 0 faces entry 8 - 1 - 0 =
    // 7, "1/128 T" in both.
    for (const auto& [forward, backward] : reversedPairs)
        for (int i = 0; i < forward->size(); ++i)
            EXPECT_EQ((*forward)[i], (*backward)[forward->size() - 1 - i]);

    // 28 negative rates, zero at 28 and 28 positive rates make the 57 entries. The list stops at 8
    // bars on both sides, so the three longest rates of the main list are left out.
    const auto& bipolar = syncRateBipolarLabels();
    EXPECT_EQ(bipolar[27], "-8 Bar");
    EXPECT_EQ(bipolar[28], "0 Bar");
    EXPECT_EQ(bipolar[29], "8 Bar");
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(bipolar[i], "-" + main[i]);
    // Index 29 reads inverted[3], "8 Bar", and index 56 reads inverted[30], "1/128". This half
    // takes the spellings of the inverted list: bipolar[34] is "1.5 Bar", while its negative at 22
    // is "-1 Bar D".
    for (int i = 29; i < 57; ++i)
        EXPECT_EQ(bipolar[i], inverted[i - 26]);

    // All 31 rates are kept here, so the size is 31 + 1 + 31 = 63 and zero sits at 31. Zero is
    // spelled "0", not "0 Bar" as in the other bipolar list.
    const auto& bipolarInverted = syncRateBipolarLabelsInverted();
    EXPECT_EQ(bipolarInverted[31], "0");
    for (int i = 0; i < 31; ++i)
    {
        // The negatives run from "-32 Bar" down to "-1/128" and the positives from "1/128" up to
        // "32 Bar", so the rates with the shortest lengths lie next to zero.
        EXPECT_EQ(bipolarInverted[i], "-" + inverted[i]);
        EXPECT_EQ(bipolarInverted[32 + i], main[i]);
    }
}

// The pairs hold pointers, so the comparison is of addresses: a separate list with equal labels
// would fail.
TEST(OptionLists, RateConverterNamesAreTheSameLists)
{
    const std::pair<const juce::StringArray*, const juce::StringArray*> pairs[] = {
        {&syncRateNames(), &QXVOptionLists::syncRateLabels()},
        {&syncRateNamesInverted(), &QXVOptionLists::syncRateLabelsInverted()},
        {&syncRateWholeNames(), &QXVOptionLists::syncRateWholeLabels()},
        {&syncRateWholeNamesInverted(), &QXVOptionLists::syncRateWholeLabelsInverted()},
        {&syncRateTripletNames(), &QXVOptionLists::syncRateTripletLabels()},
        {&syncRateTripletNamesInverted(), &QXVOptionLists::syncRateTripletLabelsInverted()},
        {&syncRateDottedNames(), &QXVOptionLists::syncRateDottedLabels()},
        {&syncRateDottedNamesInverted(), &QXVOptionLists::syncRateDottedLabelsInverted()},
        {&syncRateBipolarNames(), &QXVOptionLists::syncRateBipolarLabels()},
        {&syncRateBipolarInvertedNames(), &QXVOptionLists::syncRateBipolarLabelsInverted()},
        {&syncSpeedNames(), &QXVOptionLists::syncSpeedLabels()},
    };
    for (const auto& [name, label] : pairs)
        EXPECT_EQ(name, label);
}

TEST(NotePatterns, MatchWholeNoteNames)
{
    // The octave is a single digit with an optional sign, so "C10" fails and "F#-1" passes. A flat
    // is a capital B, so "DB+3" passes and "Db4" does not. No subject matches both patterns, and
    // the empty one matches neither.
    const struct
    {
        const char* subject;
        bool withOctave;
        bool withoutOctave;
    } cases[] = {
        {"C4", true, false},   {"F#-1", true, false}, {"DB+3", true, false}, {"G9", true, false},
        {"Db4", false, false}, {"C10", false, false}, {"H4", false, false},  {"F#", false, true},
        {"C", false, true},    {"EB", false, true},   {"Eb", false, false},  {"", false, false},
    };
    for (const auto& c : cases)
    {
        // regex_match has to cover the whole subject; a search would find the "C1" inside "C10"
        // and accept it.
        EXPECT_EQ(std::regex_match(c.subject, QXVNotePatterns::noteNameWithOctavePattern()), c.withOctave)
            << c.subject;
        EXPECT_EQ(std::regex_match(c.subject, QXVNotePatterns::noteNamePattern()), c.withoutOctave)
            << c.subject;
    }
}

// The counts are totals for the process, so a table built a second time by any earlier test would
// show up here.
TEST(ConverterConstants, BuiltOnceAtLoad)
{
    EXPECT_EQ(QXVConverterNames::constructionCount(), 1);
    EXPECT_EQ(QXVGlyphs::constructionCount(), 1);
    EXPECT_EQ(QXVOptionLists::constructionCount(), 1);
    EXPECT_EQ(QXVNotePatterns::constructionCount(), 2); // one per pattern
}
