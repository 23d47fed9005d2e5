/*
 * Checks the editor's typefaces from two sides: as the framework's shared font objects, and as
 * FreeType reads the same embedded bytes. One table ties each Face value to its bytes, and a
 * reader opened on an entry answers whether a code point has an outline. The tooltip strings are
 * gathered from their indexes and builders, then reduced to a set of code points that the text
 * face must draw. The last test opens and closes editors and compares typeface addresses and
 * construction counts, which must not change.
 */
#include "constants/EffectHelpTextIndex.h"
#include "constants/HelpTextIndex.h"
#include "ui/UiTestSupport.h"

#include "constants/QXVEffectDescriptions.h"
#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVNumberedHelpTexts.h"
#include "constants/QXVOptionLists.h"

#include <QXVBinaryData.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <set>

using namespace tessaly::test::ui;
using QXVFonts::Face;

namespace
{
struct EmbeddedFace
{
    const char* name;
    Face face;
    const char* data;
    int size;
};

// The text face has to stay first, because the help text test reads embeddedFaces[0]. The names
// double as keys of the reader map, so they must be unique.
const EmbeddedFace embeddedFaces[] = {
    {"text", Face::text, QXVBinaryData::InterSemiBoldslnt0_ttf, QXVBinaryData::InterSemiBoldslnt0_ttfSize},
    {"display", Face::display, QXVBinaryData::Shapiro95SuperExtd_ttf,
     QXVBinaryData::Shapiro95SuperExtd_ttfSize},
    {"mono", Face::mono, QXVBinaryData::A2RGMONOMedium_otf, QXVBinaryData::A2RGMONOMedium_otfSize},
    {"symbol", Face::symbol, QXVBinaryData::MPLUSRounded1cMedium_ttf,
     QXVBinaryData::MPLUSRounded1cMedium_ttfSize}};

// The embedded font as FreeType reads it, to ask which code points have outlines.
class FaceReader
{
public:
    // FreeType reads a memory face in place without copying, so the bytes must outlive the reader.
    // A failed load is reported and leaves face null, which hasOutline answers with false.
    explicit FaceReader(const EmbeddedFace& embedded)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(embedded.data), embedded.size,
                                     0, &face),
                  0)
            << embedded.name;
    }
    ~FaceReader()
    {
        // The face goes before the library: FT_Done_FreeType destroys the faces that are still
        // open, and the pointer would then dangle.
        if (face != nullptr)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would hold the same two handles, and both destructors would release them.
    FaceReader(const FaceReader&) = delete;
    FaceReader& operator=(const FaceReader&) = delete;

    // True when the face maps the code point to a glyph with an outline.
    bool hasOutline(juce::juce_wchar codePoint) const
    {
        if (face == nullptr)
            return false;
        // Index 0 is the missing-glyph slot. It often has a drawn box of its own, so it must be
        // rejected before the outline is looked at.
        const auto glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(codePoint));
        // FT_LOAD_NO_SCALE loads the glyph in font units, so no character size has to be set
        // first.
        if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return false;
        // A space maps to a real glyph with no points, so it counts as having no outline.
        return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Every text of the editor's tooltips that exists now: the catalogue, the
// effect views' texts, the effect descriptions and what the builders make.
std::vector<juce::String> everyHelpText()
{
    using namespace QXVNumberedHelpTexts;
    // Duplicates may stay in the list, since the caller reduces it to a set of characters.
    std::vector<juce::String> texts;
    for (const auto& entry : tessaly::test::helpTextIndex())
    {
        // An index entry can carry a single text, a list or both, so each pointer is tested on its
        // own.
        if (entry.text != nullptr)
            texts.push_back(*entry.text);
        if (entry.list != nullptr)
            for (const auto& item : *entry.list)
                texts.push_back(item);
    }
    // These entries are dereferenced without a test: each one must have a text.
    for (const auto& entry : tessaly::test::effectHelpTextIndex())
        texts.push_back(*entry.text);
    for (const auto& [key, text] : QXVEffectDescriptions::effectDescriptions())
        texts.push_back(text);
    // A builder's text exists only for the arguments it is called with. A name or label with a new
    // character is covered only once it is listed here.
    for (const char* name : {"Osc A", "Osc B", "the Granular Sampler", "the Sub", "the Sampler"})
    {
        texts.push_back(getModulatorSourceHelpText(name));
        texts.push_back(getFmAmAmountHelpText(name));
    }
    for (const char* name : {"FM/AM", "Filter 1", "Filter 2", "Osc A", "Osc B", "Granular", "Sub", "Sampler",
                             "Grains", "Arpeggiator", "Chord Gen"})
        texts.push_back(appendBypassSuffix(name));
    texts.push_back(getSampleScrubModeHelpText(false));
    texts.push_back(getSampleScrubModeHelpText(true));
    for (const char* stage : {"Attack", "Decay", "Release"})
        texts.push_back(getCurveHelpText(stage));
    // The last two labels bring in arrow glyphs that the plain digits would not.
    for (const auto& label : {juce::String("1"), juce::String("2"), juce::String("3"), juce::String("4"),
                              "1 " + QXVGlyphs::arrowLeftRight(), "2 " + QXVGlyphs::arrowUpDown()})
        texts.push_back(getMacroHelpText(label));
    for (int band = 0; band < 6; ++band)
    {
        // The loop below takes addresses of this object's members, so it has to live through the
        // whole pass.
        const auto derived = compressorBandTexts(band);
        for (const auto* text :
             {&derived.bypass, &derived.solo, &derived.outputGain, &derived.downwardThreshold,
              &derived.upwardThreshold, &derived.downwardRatio, &derived.upwardRatio, &derived.thresholds})
            texts.push_back(*text);
    }
    // Six bands meet at five crossovers, so the indexes run from 0 to 4.
    for (int crossover = 0; crossover < 5; ++crossover)
        texts.push_back(compressorCrossoverText(crossover));
    return texts;
}
} // namespace

TEST(SharedFonts, EightFontsOnTheEmbeddedFaces)
{
    const struct
    {
        const char* name;
        const juce::Font& (*font)();
        Face face;
        // Kerning is a share of the font's height. For the text and display faces it times the
        // point height gives about 0.2: 8 * 0.025, 14 * 0.0143 and 40 * 0.005.
        float pointHeight, kerning;
    } fonts[] = {{"inter8", QXVFonts::inter8, Face::text, 8, 0.025f},
                 {"inter10", QXVFonts::inter10, Face::text, 10, 0.02f},
                 {"inter12", QXVFonts::inter12, Face::text, 12, 0.0167f},
                 {"inter14", QXVFonts::inter14, Face::text, 14, 0.0143f},
                 {"inter40", QXVFonts::inter40, Face::text, 40, 0.005f},
                 {"display16", QXVFonts::display16, Face::display, 16, 0.0125f},
                 {"display20", QXVFonts::display20, Face::display, 20, 0.01f},
                 {"mono12", QXVFonts::mono12, Face::mono, 12, 0.0f}};
    for (const auto& f : fonts)
    {
        SCOPED_TRACE(f.name);
        const auto& font = f.font();
        // Comparing addresses, not values, shows that a second call returns the same object
        // instead of an equal new font.
        EXPECT_EQ(&font, &f.font()) << "one shared font";
        ASSERT_NE(QXVFonts::typeface(f.face), nullptr);
        EXPECT_EQ(font.getTypefacePtr().get(), QXVFonts::typeface(f.face).get());
        EXPECT_NEAR(font.getHeightInPoints(), f.pointHeight, 1e-4f);
        EXPECT_EQ(font.getExtraKerningFactor(), f.kerning);
        // A copy shares the typeface.
        const juce::Font copy = font;
        EXPECT_EQ(copy.getTypefacePtr().get(), font.getTypefacePtr().get());
    }
    // Point height times the face's ascender share: about 12.5 pixels for 10 points of the text face.
    EXPECT_NEAR(QXVFonts::inter10().getHeight(), 10.0f * 3408.0f / 2728.0f, 0.01f);
}

TEST(SharedFonts, FacesReportTheirNamesAndFilesTheirFormat)
{
    EXPECT_EQ(QXVFonts::textTypeface()->getName(), "Inter");
    EXPECT_EQ(QXVFonts::textTypeface()->getStyle(), "SemiBold");
    EXPECT_EQ(QXVFonts::displayTypeface()->getName(), "Tessaly Wide");
    EXPECT_EQ(QXVFonts::displayTypeface()->getStyle(), "ExtraBold");
    EXPECT_EQ(QXVFonts::roundedSymbolTypeface().get(), QXVFonts::typeface(Face::symbol).get());
    for (const auto& embedded : embeddedFaces)
    {
        SCOPED_TRACE(embedded.name);
        // The length is given because the TrueType header starts with a zero byte: a string built
        // from the pointer alone would be empty.
        const std::string magic(embedded.data, 4);
        // "OTTO" marks an OpenType file with CFF outlines, the other four bytes one with TrueType
        // outlines. Only the mono face is of the first kind.
        EXPECT_EQ(magic,
                  embedded.face == Face::mono ? std::string("OTTO") : std::string("\x00\x01\x00\x00", 4));
        // The framework can draw with each face: a capital has an outline.
        juce::Path outline;
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(juce::Font(QXVFonts::typeface(embedded.face)).withHeight(20.0f), "H", 0.0f,
                             20.0f);
        glyphs.createPath(outline);
        EXPECT_FALSE(outline.isEmpty());
    }
}

TEST(SharedFonts, OnlyTheSymbolFaceHasTheSharpAndFlatSigns)
{
    std::map<std::string, std::unique_ptr<FaceReader>> readers;
    for (const auto& embedded : embeddedFaces)
        readers[embedded.name] = std::make_unique<FaceReader>(embedded);
    for (juce::juce_wchar sign : {0x266F, 0x266D})
    {
        EXPECT_TRUE(readers["symbol"]->hasOutline(sign)) << std::hex << sign;
        EXPECT_FALSE(readers["text"]->hasOutline(sign)) << std::hex << sign;
    }
    // These are the double sharp and double flat, which lie above 0xFFFF. No embedded face draws
    // them, the symbol face included.
    for (juce::juce_wchar sign : {0x1D12A, 0x1D12B})
        for (const auto& [name, reader] : readers)
            EXPECT_FALSE(reader->hasOutline(sign)) << name << " " << std::hex << sign;
    // The test's reader sees what a face lacks.
    EXPECT_FALSE(readers["text"]->hasOutline(0x10FFFD));
    // A reader without a face answers false to everything, so the negative checks would pass with
    // nothing read. This positive one would not.
    EXPECT_TRUE(readers["text"]->hasOutline('A'));
}

TEST(SharedFonts, TheTextFaceDrawsEveryCharacterOfTheHelpTexts)
{
    const FaceReader text(embeddedFaces[0]);
    std::set<juce::juce_wchar> codePoints;
    // getAndAdvance decodes a whole code point at a time, so a character of several bytes enters
    // the set once.
    for (const auto& helpText : everyHelpText())
        for (auto p = helpText.getCharPointer(); !p.isEmpty();)
            codePoints.insert(p.getAndAdvance());
    // Guards the loop at the end, which would pass without checking much if the collected texts
    // were few or empty.
    EXPECT_GT(codePoints.size(), 80u);
    // A count in a set is 0 or 1, so this asks that each symbol occurs in at least one text. It
    // fails if the source of one drops out of everyHelpText.
    for (auto required : {0x2022, 0x2600, 0xE131, 0x00B0, 0x00B1, 0x2190, 0x2192, 0x2194, 0x2195})
        EXPECT_EQ(codePoints.count(static_cast<juce::juce_wchar>(required)), 1u) << std::hex << required;
    for (auto c : codePoints)
    {
        // Neither has an outline to find: a space is an empty glyph and a newline is not drawn.
        if (c == ' ' || c == '\n')
            continue;
        EXPECT_TRUE(text.hasOutline(c)) << "U+" << std::hex << static_cast<uint32_t>(c);
    }
}

TEST(SharedFonts, EachFaceIsParsedOnceAndSharedByEveryEditor)
{
    const Face faces[] = {Face::text, Face::display, Face::mono, Face::symbol};
    // Plain addresses that hold no reference, so they do not themselves keep a typeface alive once
    // the editors close.
    const juce::Typeface* shared[4] = {};
    // Declared before the instances, so it is destroyed after all of them.
    tessaly::test::ScopedTestFolders folders;
    {
        // Both instances are alive together here and gone at the end of the block, so the later
        // one starts with no other editor open.
        Instance first, second;
        first.openEditor();
        second.openEditor();
        for (int i = 0; i < 4; ++i)
        {
            shared[i] = QXVFonts::typeface(faces[i]).get();
            EXPECT_EQ(QXVFonts::constructionCount(faces[i]), 1) << i;
        }
        // Both editors' fonts are the shared ones.
        EXPECT_EQ(QXVFonts::inter10().getTypefacePtr().get(), shared[0]);
        EXPECT_EQ(QXVFonts::display20().getTypefacePtr().get(), shared[1]);
        EXPECT_EQ(QXVFonts::mono12().getTypefacePtr().get(), shared[2]);
    }
    Instance reopened;
    reopened.openEditor();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(QXVFonts::typeface(faces[i]).get(), shared[i]) << i;
        // The address alone could match by chance if a freed typeface's memory were reused. A
        // count still at 1 rules out a second construction.
        EXPECT_EQ(QXVFonts::constructionCount(faces[i]), 1) << i;
    }
    EXPECT_EQ(QXVFonts::inter14().getTypefacePtr().get(), shared[0]);
}
