/*
 * Draws two reference sheets that take their size from their content: a grid with every embedded
 * SVG, and a list of the fonts with sample text. Each constructor works out the size and paint
 * walks the same entries with the same measures, so a change to a cell or line height reaches
 * both. The icons are parsed once and kept, while the font list is rebuilt on each use.
 */
#include "GallerySheets.h"

#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVSvg.h"

#include <QXVBinaryData.h>

namespace tessaly::gallery
{
namespace
{
constexpr int columns = 4;
constexpr int cellWidth = 260;
constexpr int cellHeight = 72;
constexpr int margin = 16;
} // namespace

// Holds the same drawing parsed twice, because recolouring changes the object and the original
// colours are shown beside it.
struct IconSheet::Cell
{
    juce::String identifier;
    QXVSvg own, recoloured;
};

IconSheet::IconSheet()
{
    for (int i = 0; i < QXVBinaryData::namedResourceListSize; ++i)
    {
        const char* name = QXVBinaryData::namedResourceList[i];
        // JUCE's binary data replaces the dot of a file name with an underscore, so icon.svg is
        // listed as icon_svg; other resources are passed over.
        if (!juce::String(name).endsWith("_svg"))
            continue;
        int size = 0;
        const char* data = QXVBinaryData::getNamedResource(name, size);
        auto cell = std::make_unique<Cell>();
        cell->identifier = name;
        cell->own = QXVSvg(data, static_cast<size_t>(size));
        cell->recoloured = QXVSvg(data, static_cast<size_t>(size));
        cell->recoloured.setColour(juce::Colour(recolouredIcons));
        cells.push_back(std::move(cell));
    }
    // Rounds up to whole rows: 8 icons give 11 / 4 = 2 rows, 9 give 12 / 4 = 3. With no icons the
    // sheet still gets the height of one row.
    const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    setSize(2 * margin + columns * cellWidth, 2 * margin + juce::jmax(1, rows) * cellHeight);
}

IconSheet::~IconSheet() = default;

void IconSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    for (size_t i = 0; i < cells.size(); ++i)
    {
        auto& cell = *cells[i];
        // Fills row by row: index 6 is column 2, row 1, so its cell starts at x = 16 + 520 = 536
        // and y = 16 + 72 = 88.
        const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const juce::Rectangle<int> area(margin + column * cellWidth, margin + row * cellHeight, cellWidth,
                                        cellHeight);
        g.setColour(QXVPalette::grey9);
        g.drawRect(area.reduced(2), 1);
        // The icon in its own colours on the left half, recoloured on the right.
        const auto icons = area.reduced(8).removeFromTop(cellHeight - 30).toFloat();
        // Each half is 122 wide: the 260 of the cell less 8 at either side, divided by two.
        cell.own.drawAt(g, icons.withWidth(icons.getWidth() * 0.5f),
                        juce::Justification::horizontallyCentred);
        cell.recoloured.drawAt(g, icons.withTrimmedLeft(icons.getWidth() * 0.5f),
                               juce::Justification::horizontallyCentred);
        g.setColour(QXVPalette::grey4);
        g.setFont(QXVFonts::inter8());
        // reduced() returns a copy, so cutting the icon strip off above left area whole for the
        // label.
        g.drawFittedText(cell.identifier, area.reduced(8).removeFromBottom(18), juce::Justification::centred,
                         1);
    }
}

namespace
{
// Keeps a reference, not a copy, because paint recognises particular fonts by their address.
struct SampleFont
{
    const char* name;
    const juce::Font& font;
};

// Both the height calculation and the painting read this list, so a font added here gets its line
// and its space together.
std::vector<SampleFont> sampleFonts()
{
    return {{"inter8", QXVFonts::inter8()},       {"inter10", QXVFonts::inter10()},
            {"inter12", QXVFonts::inter12()},     {"inter14", QXVFonts::inter14()},
            {"inter40", QXVFonts::inter40()},     {"display16", QXVFonts::display16()},
            {"display20", QXVFonts::display20()}, {"mono12", QXVFonts::mono12()}};
}

// A font 12.2 high is rounded to 12 and gets a line of 22.
int lineHeightOf(const juce::Font& font)
{
    return juce::roundToInt(font.getHeight()) + 10;
}

constexpr int symbolLineHeight = 32;
} // namespace

FontSheet::FontSheet()
{
    // Starts with the margins and the symbol line, which is drawn last and is not in the font
    // list.
    int height = 2 * margin + symbolLineHeight;
    for (const auto& entry : sampleFonts())
        height += lineHeightOf(entry.font);
    setSize(1120, height);
}

void FontSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));
    const juce::String sample = "Tessaly Preset Browser 0123456789 " + QXVGlyphs::bullet() + " Wavetable " +
                                QXVGlyphs::arrowRight() + " Filter " + QXVGlyphs::plusMinus() + "12 dB";
    // Text starts at 116, which leaves 10 after the 90-wide label, and is 1120 - 116 - 16 = 988
    // wide.
    const int textLeft = margin + 100, textWidth = getWidth() - textLeft - margin;
    int y = margin;
    for (const auto& entry : sampleFonts())
    {
        const int lineHeight = lineHeightOf(entry.font);
        g.setColour(QXVPalette::grey5);
        g.setFont(QXVFonts::inter10());
        g.drawText(entry.name, margin, y, 90, lineHeight, juce::Justification::centredLeft);
        g.setColour(QXVPalette::grey2);
        g.setFont(entry.font);
        // The mono face covers ASCII (its users' texts); the others the sample's signs too.
        const auto& text = &entry.font == &QXVFonts::inter40() ? juce::String("Tessaly 0123")
                           : &entry.font == &QXVFonts::mono12()
                               ? juce::String("TESSALY 0123456789 {}[]<>=+-*/")
                               : sample;
        g.drawText(text, textLeft, y, textWidth, lineHeight, juce::Justification::centredLeft);
        // Advances by the height the constructor added for this font, so after the loop y is where
        // the symbol line begins and the bottom margin stays free.
        y += lineHeight;
    }
    // Accidentals exist only in the symbol face.
    const auto& sharp = QXVGlyphs::sharp();
    const auto& flat = QXVGlyphs::flat();
    g.setColour(QXVPalette::grey5);
    g.setFont(QXVFonts::inter10());
    g.drawText("symbol", margin, y, 90, symbolLineHeight, juce::Justification::centredLeft);
    g.setColour(QXVPalette::violet1);
    // Built from the typeface on the spot, with its height given in points, so this line has a
    // fixed height instead of one from lineHeightOf.
    g.setFont(juce::Font(QXVFonts::roundedSymbolTypeface()).withPointHeight(16.0f));
    g.drawText("C" + sharp + "  D" + flat + "  F" + sharp + "  G" + flat + "  A" + sharp + "  B" + flat,
               textLeft, y, textWidth, symbolLineHeight, juce::Justification::centredLeft);
}
} // namespace tessaly::gallery
