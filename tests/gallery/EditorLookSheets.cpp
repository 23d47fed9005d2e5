/*
 * Draws the parts of the editor's look by calling the look-and-feel's drawing methods directly,
 * with no menu, tooltip or lasso ever opened. The constructor makes the few objects those methods
 * want as arguments, and paint passes states such as hovered or ticked as plain flags. Each sample
 * is drawn at its own origin inside a saved graphics state, so positions in one block don't affect
 * the next.
 */
#include "EditorLookSheets.h"

#include "GallerySheets.h"
#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVLookAndFeel.h"

namespace tessaly::gallery
{
namespace
{
// The text box is 300 x 14 and the last argument turns off the ellipsis, so a longer caption is
// cut.
void caption(juce::Graphics& g, const juce::String& text, int x, int y)
{
    g.setColour(QXVPalette::grey4);
    g.setFont(QXVFonts::inter10());
    g.drawText(text, x, y, 300, 14, juce::Justification::centredLeft, false);
}

// One line of the sample menu. It is filled by position, so the order of the fields matters:
// {item, "Granular", true, true} is active and highlighted, and whatever is left out keeps its
// default.
struct MenuRow
{
    enum Kind
    {
        header,
        item,
        separator
    } kind;
    juce::String text;
    bool active = true;
    bool highlighted = false;
    bool ticked = false;
    bool withIcon = false;
    bool subMenu = false;
    juce::String shortcut;
};
} // namespace

EditorLookSheet::EditorLookSheet()
    : look(std::make_unique<QXVLookAndFeel>()), scrollBar(std::make_unique<juce::ScrollBar>(true)),
      textEditor(std::make_unique<juce::TextEditor>()), lasso(std::make_unique<juce::Component>())
{
    scrollBar->setLookAndFeel(look.get());
    // Never added to the sheet; drawLasso is given no size of its own, so the component carries
    // it.
    lasso->setSize(160, 70);
    // Kept under its concrete type while it is shaped, then handed over as the juce::Drawable that
    // the menu item call takes.
    auto rectangle = std::make_unique<juce::DrawableRectangle>();
    rectangle->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f)));
    rectangle->setCornerSize({2.0f, 2.0f});
    rectangle->setFill(juce::FillType(QXVPalette::cyan2));
    icon = std::move(rectangle);
    setSize(760, 420);
}

EditorLookSheet::~EditorLookSheet()
{
    // Detaches the scroll bar while the look still exists. The look is the first member declared
    // and so the last destroyed, which keeps it alive for as long as the scroll bar.
    scrollBar->setLookAndFeel(nullptr);
}

void EditorLookSheet::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(sheetBackground));

    // The menu window, sized as the framework sizes its items.
    const MenuRow rows[] = {
        {MenuRow::header, "HEADER_Oscillators"},
        {MenuRow::item, "Wavetable"},
        {MenuRow::item, "Granular", true, true},
        {MenuRow::item, "Sampler", true, false, true},
        {MenuRow::item, "Sub (disabled)", false},
        {MenuRow::item, "Ticked, disabled", false, false, true},
        {MenuRow::separator, {}},
        {MenuRow::item, "With an icon", true, false, true, true},
        {MenuRow::item, "Copy", true, false, false, false, false, "Ctrl+C"},
        {MenuRow::item, "More", true, false, false, false, true},
        {MenuRow::item, "Highlighted, ticked", true, true, true},
    };
    caption(g, "popup menu", 20, 6);
    // Heights are measured in a pass of their own, because the background is drawn first and needs
    // the total. The width from the measurement is unused, as the menu has a fixed width.
    int height = 0;
    std::vector<int> heights;
    for (const auto& row : rows)
    {
        int w = 0, h = 0;
        look->getIdealPopupMenuItemSize(row.text, row.kind == MenuRow::separator, 21, w, h);
        heights.push_back(h);
        height += h;
    }
    const int menuWidth = 240, menuX = 20, menuY = 24;
    {
        // setOrigin adds to the current origin, so without the saved state everything after the
        // menu would be shifted by 20 and 24.
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(menuX, menuY);
        // The extra 8 is a border of 4 above the first row, where y starts, and 4 below the last.
        look->drawPopupMenuBackground(g, menuWidth, height + 8);
        int y = 4;
        for (size_t i = 0; i < std::size(rows); ++i)
        {
            const auto& row = rows[i];
            const juce::Rectangle<int> area(0, y, menuWidth, heights[i]);
            // Headers have a drawing method of their own, while separators go through the item
            // method with a flag.
            if (row.kind == MenuRow::header)
                look->drawPopupMenuSectionHeader(g, area, row.text);
            else
                look->drawPopupMenuItem(g, area, row.kind == MenuRow::separator, row.active, row.highlighted,
                                        row.ticked, row.subMenu, row.text, row.shortcut,
                                        row.withIcon ? icon.get() : nullptr, nullptr);
            y += heights[i];
        }
    }

    // Tooltips of one and of three lines.
    caption(g, "tooltips", 300, 6);
    const juce::String tips[] = {
        "Hello",
        "Filter Input\n\nChoose which sound sources will be sent through Filter 1.",
    };
    int tipY = 24;
    for (const auto& tip : tips)
    {
        // Only the size is used. The 2000 x 2000 area leaves ample room, so that its edges don't
        // restrict the tooltip.
        const auto bounds = look->getTooltipBounds(tip, {0, 0}, {0, 0, 2000, 2000});
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(300, tipY);
        look->drawTooltip(g, tip, bounds.getWidth(), bounds.getHeight());
        // The next tooltip starts 16 below this one, however tall it came out.
        tipY += bounds.getHeight() + 16;
    }

    // A help text with line breaks placed by hand, as the glide-and-scale column's pitch knob shows it.
    caption(g, "help text with its breaks", 550, 150);
    {
        const auto& tip = QXVHelpTexts::scaleAndVoice().globalPitch;
        const auto bounds = look->getTooltipBounds(tip, {0, 0}, {0, 0, 2000, 2000});
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(550, 170);
        look->drawTooltip(g, tip, bounds.getWidth(), bounds.getHeight());
    }

    // Scroll bars: vertical at rest and hovered, horizontal.
    caption(g, "scroll bars", 300, 150);
    for (const bool over : {false, true})
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(over ? 330 : 300, 170);
        // The thumb starts at 30 and is 40 long, so it covers 30 to 70 of the 120 pixel track. The
        // hover comes from the flag, not from the real mouse.
        look->drawScrollbar(g, *scrollBar, 0, 0, 6, 120, true, 30, 40, over, false);
    }
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(360, 170);
        // The same scroll bar object, made as a vertical one, serves here too: the direction is
        // the false after the size.
        look->drawScrollbar(g, *scrollBar, 0, 0, 160, 6, false, 40, 50, false, false);
    }

    // A text field's background and the lasso.
    caption(g, "text field, lasso", 360, 190);
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(360, 210);
        look->fillTextEditorBackground(g, 160, 24, *textEditor);
    }
    {
        const juce::Graphics::ScopedSaveState saved(g);
        g.setOrigin(360, 250);
        look->drawLasso(g, *lasso);
    }
}
} // namespace tessaly::gallery
