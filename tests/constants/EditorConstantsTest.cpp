/*
 * Checks the editor's constants: palette colours and their companions, grid tables, the
 * compressor's ratio range, effect descriptions and one glyph. Most tests set a library table
 * beside a list written out here, so a deliberate change to a constant needs the same change in
 * its list. The palette is also checked at compile time, and a type trait proves that the
 * description table cannot be changed by indexing. The lifetime test creates processors, reads the
 * texts and then looks at construction counters, which shows that the tables were built once and
 * that no typeface was loaded on the way.
 */
#include "EffectHelpTextIndex.h"
#include "HelpTextForm.h"
#include "HelpTextIndex.h"
#include "PaletteTable.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVEditorGrids.h"
#include "constants/QXVEffectDescriptions.h"
#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVPalette.h"
#include "constants/QXVSharedConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace tessaly::test;

TEST(EditorPalette, FortyNamedColoursInOrder)
{
    ASSERT_EQ(std::size(paletteRows), 40u);
    for (const auto& entry : paletteRows)
    {
        // The stored number and the converted juce::Colour are compared separately, so a failure
        // marked "drawn" points at the conversion and not at the table.
        EXPECT_EQ(entry.colour.argb, entry.argb) << entry.name;
        EXPECT_EQ(juce::Colour(entry.colour).getARGB(), entry.argb) << entry.name << " drawn";
    }
}

// The entries are numbers known at compile time, and a colour at another alpha
// keeps its red, green and blue bytes.
static_assert(QXVPalette::violet2.argb == 0xFF8D7AFFu);
// The alpha argument replaces the top byte: 0xFF8D7AFF at 0x40 becomes 0x408D7AFF.
static_assert(QXVPalette::violet2.atAlpha(0x40) == 0x408D7AFFu);
static_assert(QXVPalette::grey10.atAlpha(0x00) == 0x001C1F24u);
static_assert(QXVPalette::black.atAlpha(0x52) == 0x52000000u);
// Transparent has zero in its red, green and blue bytes, so making it opaque gives black.
static_assert(QXVPalette::transparent.atAlpha(0xFF) == QXVPalette::black.argb);

TEST(EditorPalette, AnEntryDrawsAsTheColourOfItsNumber)
{
    // Each pair applies one juce::Colour operation to a palette entry and to a plain colour made
    // from the entry's number, so the entry must not change the outcome.
    const struct
    {
        juce::Colour drawn, expected;
    } cases[] = {
        {QXVPalette::grey5.withAlpha(0.5f), juce::Colour(0xFF6F788Au).withAlpha(0.5f)},
        {QXVPalette::violet2.withAlpha(static_cast<juce::uint8>(0x40)), juce::Colour(0x408D7AFFu)},
        {QXVPalette::grey7.brighter(0.4f), juce::Colour(0xFF434C5Au).brighter(0.4f)},
        {QXVPalette::red1.brighter(), juce::Colour(0xFFFF4647u).brighter()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.drawn.getARGB(), c.expected.getARGB()) << c.expected.toDisplayString(true);
    EXPECT_EQ(QXVPalette::grey5.getBrightness(), juce::Colour(0xFF6F788Au).getBrightness());
}

TEST(EditorPalette, CompanionIsTheNextLighterColourOfTheFamilyWithTheAlphaKept)
{
    // The red, green and blue bytes choose the companion and the input's alpha is carried over:
    // 0x806F788A is grey5 at alpha 0x80 and gives grey4's bytes as 0x80A6AEC0. The lightest colour
    // of a family has nothing lighter to go to and returns itself, as do black, white and colours
    // outside the palette.
    const struct
    {
        juce::uint32 colour, companion;
    } cases[] = {
        {0xFF6F788A, 0xFFA6AEC0}, // grey5 -> grey4
        {0x806F788A, 0x80A6AEC0}, // at alpha 0x80
        {0x40B63232, 0x40FF4647}, // red2 at 0x40 -> red1
        {0xFF131619, 0xFF1C1F24}, // grey11 -> grey10
        {0xFF541DAA, 0xFF6D29D9}, // violet4 -> violet3
        {0xFFA78500, 0xFFFBCB15}, // yellow2 -> yellow1
        {0xFF885818, 0xFFB67520}, // orange4 -> orange3
        {0xFF3A4D97, 0xFF665CEA}, // blue4 -> blue3
        {0xFF01666E, 0xFF00939E}, // cyan4 -> cyan3
        {0xFFBF85D5, 0xFFE69EFF}, // pink2 -> pink1
        {0xFF359566, 0xFF22D47E}, // green2 -> green1
        {0x00E4E4EB, 0x00F2F2F5}, // grey2, fully transparent
        // Their own companions, alpha included.
        {0xFFF2F2F5, 0xFFF2F2F5}, // grey1
        {0x80A68BFA, 0x80A68BFA}, // violet1
        {0xFFFF4647, 0xFFFF4647}, // red1
        {0xFF000000, 0xFF000000}, // black
        {0xFFFFFFFF, 0xFFFFFFFF}, // white
        {0x00000000, 0x00000000}, // transparent
        {0xFF123456, 0xFF123456}, // outside the palette
        {0x7F123456, 0x7F123456},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getPaletteCompanionColour(juce::Colour(c.colour)).getARGB(), c.companion)
            << std::hex << c.colour;
}

TEST(EditorGrids, TablesAndTextsAsGiven)
{
    using namespace QXVEditorGrids;
    // Copies into a std::vector, which gtest can compare with a literal list and print element by
    // element when they differ.
    const auto floats = [](const juce::Array<float>& a) { return std::vector<float>(a.begin(), a.end()); };
    const auto ints = [](const juce::Array<int>& a) { return std::vector<int>(a.begin(), a.end()); };

    EXPECT_EQ(floats(eqLevelsSmall()), (std::vector<float>{-6, -3, -1.5f, 0, 1.5f, 3, 6}));
    EXPECT_EQ(floats(eqLevelsMedium()), (std::vector<float>{-18, -12, -6, -3, 0, 3, 6, 12, 18}));
    EXPECT_EQ(floats(eqLevelsLarge()), (std::vector<float>{-36, -24, -12, -6, 0, 6, 12, 24, 36}));
    EXPECT_EQ(floats(eqGridFrequencies()),
              (std::vector<float>{20,   30,   40,   50,   60,   70,   80,    90,   100,  200,
                                  300,  400,  500,  600,  700,  800,  900,   1000, 2000, 3000,
                                  4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000}));
    EXPECT_EQ(floats(eqLabelledFrequencies()),
              (std::vector<float>{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}));
    // The size comes first because the loop below reads exactly ten labels by index.
    ASSERT_EQ(eqFrequencyLabels().size(), 10);
    const char* labels[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(eqFrequencyLabels()[i], labels[i]) << i;
    EXPECT_EQ(eqFrequencyLabels()[5], "1k");
    // Labels and frequencies are parallel lists: index 5 must name 1000 Hz in both, and index 9
    // must name 20000 Hz.
    EXPECT_EQ(eqLabelledFrequencies()[5], 1000.0f);
    EXPECT_EQ(eqFrequencyLabels()[9], "20k");
    EXPECT_EQ(eqLabelledFrequencies()[9], 20000.0f);

    EXPECT_EQ(floats(shifterHzGrid()),
              (std::vector<float>{0, 50, 100, 150, 200, 400, 600, 800, 1000, 2000, 3000, 4000, 5000}));
    // The labelled values are a subset of the grid above them, here and in the note and sync pairs
    // below, so a label has a grid line to stand at.
    EXPECT_EQ(floats(shifterHzLabels()), (std::vector<float>{0, 200, 1000, 5000}));
    // After the entry 0 the note grid runs from 13 to 109 in steps of 12, and the labels pick
    // every second line from 37 on.
    EXPECT_EQ(ints(shifterNoteGrid()), (std::vector<int>{0, 13, 25, 37, 49, 61, 73, 85, 97, 109}));
    EXPECT_EQ(ints(shifterNoteLabels()), (std::vector<int>{0, 37, 61, 85, 109}));
    EXPECT_EQ(ints(shifterSyncGrid()), (std::vector<int>{28, 32, 35, 38, 41, 44, 47, 50, 53, 56}));
    EXPECT_EQ(ints(shifterSyncLabels()), (std::vector<int>{28, 38, 44, 50, 56}));
    // The sync grid indexes the bipolar tempo-sync rates, whose middle entry is "0 Bar".
    EXPECT_EQ(QXVOptionLists::syncRateBipolarLabels()[28], "0 Bar");

    // Builds the expected levels from -72 to 36 in steps of 12, which makes (36 + 72) / 12 + 1 =
    // 10 values. Counting in int keeps the end value exact.
    std::vector<float> levels;
    for (int level = -72; level <= 36; level += 12)
        levels.push_back(static_cast<float>(level));
    EXPECT_EQ(floats(compressorLevels()), levels);
    EXPECT_EQ(
        floats(compressorFrequencies()),
        (std::vector<float>{30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,   600,  700,
                            800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000}));

    EXPECT_EQ(modMatrixEmptyChoice(), "---");
    EXPECT_EQ(onboardingViewId(), "OnboardingView");
}

TEST(EditorGrids, CompressorRatioRangeMapsRatiosToHandlePositions)
{
    const auto& range = QXVEditorGrids::compressorRatioRange();
    EXPECT_EQ(range.start, 1.0f);
    EXPECT_EQ(range.end, 64.0f);
    // An interval of 0 means that the range does not snap ratios to steps.
    EXPECT_EQ(range.interval, 0.0f);
    // A skew below 1 gives the low ratios more of the travel: ratio 8 already sits past the middle
    // at 0.5173, although the range ends at 64.
    EXPECT_EQ(range.skew, 0.3f);
    EXPECT_FALSE(range.symmetricSkew);
    // For ratio 4 the position is (3 / 63) to the power 0.3, about 0.4012.
    const struct
    {
        float ratio, position;
    } cases[] = {{1, 0}, {2, 0.2885f}, {4, 0.4012f}, {8, 0.5173f}, {64, 1}};
    for (const auto& c : cases)
    {
        // The skewed position is (ratio - 1) / 63 to the power 0.3.
        EXPECT_NEAR(std::pow((c.ratio - 1.0f) / 63.0f, 0.3f), c.position, 1e-4f) << c.ratio;
        EXPECT_NEAR(range.convertTo0to1(c.ratio), c.position, 1e-4f) << c.ratio;
        // The way back raises the position to 1 / 0.3, which magnifies rounding: near ratio 64 a
        // position error grows by about 63 / 0.3 = 210. The tolerance is therefore wider than for
        // the position.
        EXPECT_NEAR(range.convertFrom0to1(range.convertTo0to1(c.ratio)), c.ratio, 1e-3f) << c.ratio;
    }
}

namespace
{
// The fallback answer is false. It stands when the specialisation below drops out because its
// expression does not compile for the given map type.
template <typename Map, typename = void> struct HasIndexOperator : std::false_type
{
};
// Chosen when indexing an lvalue of Map with 0 is a valid expression. A const std::map has no such
// operator, since operator[] may insert, so substitution fails quietly and the fallback is used.
template <typename Map>
struct HasIndexOperator<Map, std::void_t<decltype(std::declval<Map&>()[0])>> : std::true_type
{
};
} // namespace

TEST(EffectDescriptions, TenEntriesKeyedByEffectNodeType)
{
    using Table = std::remove_reference_t<decltype(QXVEffectDescriptions::effectDescriptions())>;
    // The reference has to be stripped from the type first, because is_const is false for a
    // reference even when it refers to a const object.
    static_assert(std::is_const_v<Table>, "the table is reached read-only");
    static_assert(!HasIndexOperator<Table>::value, "no inserting operator[] on the table");

    const auto& table = QXVEffectDescriptions::effectDescriptions();
    ASSERT_EQ(table.size(), 10u);
    // Ten entries counted up from 3 without a gap give the keys 3 to 12, and iteration must
    // deliver them in ascending order.
    int key = 3;
    for (const auto& [number, text] : table)
        EXPECT_EQ(number, key++);
    // These keys lie outside 3 to 12, two of them directly beside the range. The size is checked
    // again afterwards to show that looking them up added nothing.
    for (int missing : {2, 0, 13, -1})
        EXPECT_EQ(table.find(missing), table.end()) << missing;
    EXPECT_EQ(table.size(), 10u);

    const struct
    {
        int key;
        // A null sentence means that the text is not compared word for word; the compressor's row
        // uses it, and its sentence is examined by length and key phrases at the end.
        const char *name, *tagLine, *sentence;
    } rows[] = {
        {3, "Plenth Reverb", "Two-Stage Reverb",
         "Shape spaces from small rooms to long rhythmic tails with separate early and late reflections."},
        {4, "Tarvo Chorus", "Multi-Voice Chorus",
         "Widen leads, pads and vocals with a chorus of up to 24 detuned voices."},
        {5, "Sarnet Flanger", "Scale-Aware Flanger",
         "Tune up to 8 flanger voices to your track's scale for moving, harmonic textures."},
        {6, "Jorvin Distortion", "Split-Polarity Distortion",
         "Distort the positive and negative halves of the wave apart, from warm saturation to heavy "
         "destruction."},
        {7, "Pardune Phaser", "Multi-Mode Phaser",
         "Carve the spectrum with up to 24 notches, all-pass dispersion and wide stereo phase rotation."},
        {8, "Nimbrel Delay", "Multi-Tap Delay",
         "Build rhythmic patterns and spatial echoes from several delay taps with built-in effects."},
        {9, "Graddo Shifter", "Frequency Shifter",
         "Add new harmonic and inharmonic partials by frequency shifting, ring modulation and internal FM."},
        {10, "Quillane Compressor", "Multiband Compressor", nullptr},
        {11, "Velkor EQ", "Drawable EQ",
         "Draw moving filter curves for evolving tone, sweeps and sound design."},
        {12, "Dorrel Filter", "Multi-Mode Filter",
         "Shape your sound with over 50 morphing, formant and comb filter modes while keeping the low end."},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.key);
        const auto found = table.find(row.key);
        ASSERT_NE(found, table.end());
        const auto text = utf8(found->second);
        // Two empty lines make four line feeds. With the check that no part contains one, this
        // fixes the layout as name, tag line and sentence.
        EXPECT_EQ(countOf(text, "\n"), 4);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_NE(text.back(), '\n');
        // The bytes are read as unsigned char because a signed char would turn 0x80 and above
        // negative and slip under the limit.
        for (unsigned char c : text)
            EXPECT_LT(c, 0x80);
        const auto first = text.find("\n\n");
        // The search resumes after the first separator. For "Nimbrel Delay" the first is at 13,
        // the search starts at 15, and the second is found at 30, leaving "Multi-Tap Delay"
        // between them.
        const auto second = text.find("\n\n", first + 2);
        ASSERT_NE(second, std::string::npos);
        const std::string parts[] = {text.substr(0, first), text.substr(first + 2, second - first - 2),
                                     text.substr(second + 2)};
        for (const auto& part : parts)
        {
            ASSERT_FALSE(part.empty());
            EXPECT_NE(part.front(), ' ');
            EXPECT_NE(part.back(), ' ');
            EXPECT_EQ(part.find('\n'), std::string::npos);
        }
        EXPECT_EQ(parts[0], row.name);
        EXPECT_EQ(parts[1], row.tagLine);
        if (row.sentence != nullptr)
        {
            EXPECT_EQ(parts[2], row.sentence);
        }
        EXPECT_EQ(parts[2].back(), '.');
    }

    EXPECT_EQ(utf8(table.find(8)->second),
              "Nimbrel Delay\n\nMulti-Tap Delay\n\nBuild rhythmic patterns and spatial "
              "echoes from several delay taps with built-in effects.");
    EXPECT_EQ(table.find(8)->second.length(), 121);

    // The compressor's own sentence: 90 to 110 characters on dynamics from
    // transparent mix glue to punchy enhancement across up to six bands.
    const auto& compressor = table.find(10)->second;
    // Takes what follows the last empty line; the first false leaves the separator itself out of
    // the result, so the length below counts the sentence alone.
    const auto sentence = compressor.fromLastOccurrenceOf("\n\n", false, false);
    EXPECT_GE(sentence.length(), 90);
    EXPECT_LE(sentence.length(), 110);
    EXPECT_TRUE(sentence.endsWithChar('.'));
    for (const char* words : {"dynamics", "transparent mix glue", "punchy enhancement", "up to six bands"})
        EXPECT_TRUE(sentence.contains(words)) << words;
}

TEST(EditorConstantsLifetime, BuiltOnceAtLoadAndNoFontParsed)
{
    // What a host scan does: load the library, make and drop processors.
    for (int i = 0; i < 3; ++i)
    {
        TessalyAudioProcessor processor;
        juce::ignoreUnused(processor);
    }
    initSharedConstants();
    // Adding up the lengths makes the test read the texts, so a table that was built again on
    // access would show in the counters below.
    size_t characters = 0;
    for (const auto& entry : helpTextIndex())
        if (entry.text != nullptr)
            characters += static_cast<size_t>(entry.text->length());
    for (const auto& entry : effectHelpTextIndex())
        characters += static_cast<size_t>(entry.text->length());
    for (const auto& [key, text] : QXVEffectDescriptions::effectDescriptions())
        characters += static_cast<size_t>(text.length());
    EXPECT_GT(characters, 0u);

    // Three processors, an explicit initialisation and the reads above must still leave a single
    // construction.
    EXPECT_EQ(QXVEditorGrids::constructionCount(), 1);
    EXPECT_EQ(QXVEffectDescriptions::constructionCount(), 1);
    // Nothing above asks for a typeface, so a count other than 0 means that loading the library or
    // making a processor parsed a font.
    for (auto face :
         {QXVFonts::Face::text, QXVFonts::Face::display, QXVFonts::Face::mono, QXVFonts::Face::symbol})
        EXPECT_EQ(QXVFonts::constructionCount(face), 0) << static_cast<int>(face);
}

TEST(EditorGlyphs, PlusMinusSign)
{
    EXPECT_EQ(QXVGlyphs::plusMinus().length(), 1);
    // One character in the string but two bytes in UTF-8: U+00B1 is encoded as C2 B1, which the
    // next check spells out.
    EXPECT_EQ(QXVGlyphs::plusMinus()[0], static_cast<juce::juce_wchar>(0x00B1));
    EXPECT_EQ(utf8(QXVGlyphs::plusMinus()), "\xC2\xB1");
}
