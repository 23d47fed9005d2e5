/*
 * Supplies the editor's typefaces and fonts from font files embedded in the binary. A font
 * accessor keeps its font in a local static; building it asks a typeface accessor, which goes
 * through parsedOnce, so the first font of a face parses that face and later ones share it. The
 * four counters in parses, indexed by the Face value, let constructionCount report how often each
 * parse ran.
 */
#include "QXVFonts.h"

#include "constants/QXVNodeKindConstants.h"

#include <QXVBinaryData.h>

namespace QXVFonts
{
namespace
{
QXVConstructionCounter parses[4];

// Parses an embedded font once and counts the parse (the framework copies the data).
template <Face face> const juce::Typeface::Ptr& parsedOnce(const char* data, int size)
{
    // One static exists per Face argument, not per data pointer, so data and size count on the
    // first call alone. The comma operator counts before the parse.
    static const juce::Typeface::Ptr parsed =
        (parses[static_cast<int>(face)].count(),
         juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size)));
    return parsed;
}

juce::Font makeFont(const juce::Typeface::Ptr& face, float pointHeight, float kerning)
{
    return juce::Font(face).withPointHeight(pointHeight).withExtraKerningFactor(kerning);
}
} // namespace

const juce::Typeface::Ptr& textTypeface()
{
    return parsedOnce<Face::text>(QXVBinaryData::InterSemiBoldslnt0_ttf,
                                  QXVBinaryData::InterSemiBoldslnt0_ttfSize);
}

const juce::Typeface::Ptr& displayTypeface()
{
    return parsedOnce<Face::display>(QXVBinaryData::Shapiro95SuperExtd_ttf,
                                     QXVBinaryData::Shapiro95SuperExtd_ttfSize);
}

const juce::Typeface::Ptr& monoTypeface()
{
    return parsedOnce<Face::mono>(QXVBinaryData::A2RGMONOMedium_otf, QXVBinaryData::A2RGMONOMedium_otfSize);
}

const juce::Typeface::Ptr& roundedSymbolTypeface()
{
    return parsedOnce<Face::symbol>(QXVBinaryData::MPLUSRounded1cMedium_ttf,
                                    QXVBinaryData::MPLUSRounded1cMedium_ttfSize);
}

const juce::Typeface::Ptr& typeface(Face face)
{
    switch (face)
    {
    case Face::display:
        return displayTypeface();
    case Face::mono:
        return monoTypeface();
    case Face::symbol:
        return roundedSymbolTypeface();
    case Face::text:
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enum.
        break;
    }
    return textTypeface();
}

int constructionCount(Face face)
{
    const auto index = static_cast<int>(face);
    return index >= 0 && index < 4 ? parses[index].get() : 0;
}

// clang-format off
const juce::Font& inter8()    { static const juce::Font font = makeFont(textTypeface(), 8.0f, 0.025f);     return font; }
// The kerning factor is 0.2 over the height: 0.2 / 10 = 0.02 here, and 0.2 / 12 = 0.01667 gives
// 0.0167 for inter12.
const juce::Font& inter10()   { static const juce::Font font = makeFont(textTypeface(), 10.0f, 0.02f);     return font; }
const juce::Font& inter12()   { static const juce::Font font = makeFont(textTypeface(), 12.0f, 0.0167f);   return font; }
const juce::Font& inter14()   { static const juce::Font font = makeFont(textTypeface(), 14.0f, 0.0143f);   return font; }
const juce::Font& inter40()   { static const juce::Font font = makeFont(textTypeface(), 40.0f, 0.005f);    return font; }
const juce::Font& display16() { static const juce::Font font = makeFont(displayTypeface(), 16.0f, 0.0125f); return font; }
const juce::Font& display20() { static const juce::Font font = makeFont(displayTypeface(), 20.0f, 0.01f);   return font; }
const juce::Font& mono12()    { static const juce::Font font = makeFont(monoTypeface(), 12.0f, 0.0f);       return font; }
// clang-format on
} // namespace QXVFonts
