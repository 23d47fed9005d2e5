/*
 * Gives the toolkit's scroll bars, popup menus, text editors, tooltips and lasso their shapes and
 * colours. Menus and tooltips are handled in two passes that have to agree: one method reports a
 * size, and another later draws into the area that came of it. Menu headers therefore lose the
 * same marker in both passes, and tooltips build the same layout twice. The constructors and the
 * destructor keep two process-wide counts of living looks, and the default constructor also
 * empties the typeface cache.
 */
#include "QXVLookAndFeel.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVSplitPaintContext.h"

#include <cmath>

std::atomic<int> QXVLookAndFeel::numInstances{0};
std::atomic<int> QXVLookAndFeel::numEditorLooks{0};

namespace
{
int roundToInt(float value)
{
    return juce::roundToInt(value);
}

juce::Path roundedPanel(int width, int height, float corner)
{
    // Inset by half a pixel, so that a stroke 1 wide fills whole pixels: at a width of 100 the
    // path runs from 0.5 to 99.5 and its outline covers 0 to 100. Sizes below 1 give an empty
    // extent, not a negative one.
    juce::Path path;
    path.addRoundedRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(0, width - 1)),
                             static_cast<float>(juce::jmax(0, height - 1)), corner);
    return path;
}

// A vertical gradient through the middle column, from the top colour at 0 to the bottom one at the height.
juce::ColourGradient verticalGradient(juce::Colour top, juce::Colour bottom, int width, int height)
{
    const float x = static_cast<float>(width / 2);
    return juce::ColourGradient(top, x, 0.0f, bottom, x, static_cast<float>(height), false);
}

void fillAndOutline(juce::Graphics& g, const juce::Path& path, int width, int height, juce::Colour fillTop,
                    juce::Colour fillBottom)
{
    g.setGradientFill(verticalGradient(fillTop, fillBottom, width, height));
    g.fillPath(path);
    g.setGradientFill(verticalGradient(QXVPalette::grey5, QXVPalette::grey7, width, height));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

// Text that starts with this is measured as a section header, and the marker is cut out before
// measuring and drawing.
const juce::String headerMarker = "HEADER_";
} // namespace

QXVLookAndFeel::QXVLookAndFeel() : editorWide(true)
{
    ++numInstances;
    ++numEditorLooks;
    // Fonts resolved through the look that was the default before are looked up again.
    juce::Typeface::clearTypefaceCache();
    registerColours();
}

// Leaves the typeface cache as it is and does not raise the count of editor looks, so such a look
// can be made without fonts being looked up again.
QXVLookAndFeel::QXVLookAndFeel(KeepFontCaches)
{
    ++numInstances;
    registerColours();
}

QXVLookAndFeel::~QXVLookAndFeel()
{
    --numInstances;
    // Mirrors the default constructor, which sets editorWide when it raises this count.
    if (editorWide)
        --numEditorLooks;
}

void QXVLookAndFeel::registerColours()
{
    // Alpha 0 lets the menu window be see-through where the platform allows it, so the area
    // outside the panel's rounded corners is not filled.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0x00ffffffu));
    setColour(juce::ScrollBar::thumbColourId, QXVPalette::violet2);
    setColour(juce::ScrollBar::backgroundColourId, QXVPalette::grey1);
}

int QXVLookAndFeel::getNumInstances() noexcept
{
    return numInstances.load();
}

int QXVLookAndFeel::getNumEditorLooks() noexcept
{
    return numEditorLooks.load();
}

void QXVLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width,
                                   int height, bool isScrollbarVertical, int thumbStartPosition,
                                   int thumbSize, bool isMouseOver, bool)
{
    // Half the bar's thickness: track and thumb are pills either way round
    // (this framework limits a corner per axis, which would give a horizontal
    // bar lens-shaped ends).
    const float corner = 0.5f * static_cast<float>(juce::jmin(width, height));
    const juce::Rectangle<float> track(static_cast<float>(x), static_cast<float>(y),
                                       static_cast<float>(width), static_cast<float>(height));
    g.setColour(scrollBar.findColour(juce::ScrollBar::backgroundColourId));
    g.fillRoundedRectangle(track, corner);

    // The clip keeps the thumb inside the pill at both ends of its travel, also when it is too
    // short to have the same round ends. The saved state removes the clip again on return.
    const juce::Graphics::ScopedSaveState saved(g);
    juce::Path clip;
    clip.addRoundedRectangle(track, corner);
    g.reduceClipRegion(clip);

    const auto thumb = isScrollbarVertical ? juce::Rectangle<int>(x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int>(thumbStartPosition, y, thumbSize, height);
    auto colour = scrollBar.findColour(juce::ScrollBar::thumbColourId);
    if (isMouseOver)
        colour = colour.brighter(0.25f);
    g.setColour(colour);
    g.fillRoundedRectangle(thumb.toFloat(), corner);
}

int QXVLookAndFeel::getDefaultScrollbarWidth()
{
    return 6;
}

juce::Typeface::Ptr QXVLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // The three named styles share one typeface. Another Inter style, or another family, takes the
    // framework's own lookup.
    if (font.getTypefaceName() == "Inter")
    {
        const auto style = font.getTypefaceStyle();
        if (style == "SemiBold" || style == "Medium" || style == "Regular")
            return QXVFonts::textTypeface();
    }
    return juce::LookAndFeel::getTypefaceForFont(font);
}

juce::Path QXVLookAndFeel::getTickShape(float height)
{
    juce::Path path;
    // The tick is a filled circle. Its size of 10 matters only for a height of 0 or less;
    // otherwise it is scaled to the height asked for.
    path.addEllipse(0.0f, 0.0f, 10.0f, 10.0f);
    if (height > 0.0f)
        path.applyTransform(path.getTransformToScaleToFit(0.0f, 0.0f, height, height, true));
    return path;
}

void QXVLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour(QXVPalette::grey1);
    // A corner of half the height makes the background a pill.
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                           static_cast<float>(height) / 2.0f);
}

// Empty on purpose of the look: the framework's default outline would otherwise be drawn around
// the pill.
void QXVLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

juce::CaretComponent* QXVLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // Ownership passes to the caller; the text editor that asks for the caret deletes it.
    auto* caret = new juce::CaretComponent(keyFocusOwner);
    caret->setColour(juce::CaretComponent::caretColourId, QXVPalette::grey4);
    return caret;
}

void QXVLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    fillAndOutline(g, roundedPanel(width, height, 8.0f), width, height, QXVPalette::grey6, QXVPalette::grey8);
}

void QXVLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour*)
{
    // Trims 5 percent from every side: an area of 200 by 21 loses 10 at the left and right and 1
    // at the top and bottom.
    const int tx = roundToInt(0.05f * static_cast<float>(area.getWidth()));
    const int ty = roundToInt(0.05f * static_cast<float>(area.getHeight()));
    auto r = area.withTrimmedLeft(tx).withTrimmedRight(tx).withTrimmedTop(ty).withTrimmedBottom(ty);
    r.setSize(juce::jmax(0, r.getWidth()), juce::jmax(0, r.getHeight()));

    if (isSeparator)
    {
        const float y = static_cast<float>(r.getY() + r.getHeight() / 2);
        // The cast selects the overload that takes alpha as 0 to 255; a plain 0 would be ambiguous
        // between it and the float one.
        drawSeparatorLine(g, y, static_cast<float>(r.getX()), static_cast<float>(r.getRight()),
                          QXVPalette::grey5.withAlpha(static_cast<juce::uint8>(0)));
        return;
    }

    auto colour = isActive ? QXVPalette::grey2 : QXVPalette::grey4;
    // An inactive item is not lit even while the pointer is on it.
    const bool lit = isHighlighted && isActive;
    if (lit)
    {
        g.setColour(QXVPalette::grey1);
        g.fillRoundedRectangle(r.toFloat(), 8.0f);
        colour = QXVPalette::grey5;
    }

    // A twentieth of the width, at most 5: a width of 60 gives 3, and from 100 on it stays at 5.
    const int side = juce::jmin(5, area.getWidth() / 20);
    r = r.withTrimmedLeft(side).withTrimmedRight(side);

    auto font = getPopupMenuFont();
    // The text height may take up the row divided by 1.3. A row of 21 is 19 high after the trim,
    // so the limit is about 14.6.
    const float maxFontHeight = static_cast<float>(r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // The column is taken off whether or not there is an icon or a tick, so that the texts of
    // items without an icon start at the same x.
    auto iconArea = r.removeFromLeft(juce::jmin(r.getWidth(), roundToInt(maxFontHeight)));
    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea.toFloat(),
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
        r.removeFromLeft(juce::jmin(r.getWidth(), roundToInt(maxFontHeight * 0.5f)));
    }
    else if (isTicked)
    {
        // This changes the shared colour, so the text and the submenu arrow of an unlit ticked
        // item turn grey1 as well. An item with an icon does not get here and shows no tick.
        if (!lit)
            colour = QXVPalette::grey1;
        // For an icon area of 15 by 19 this leaves 7 by 11, then 4.2 by 11 after a fifth is taken
        // from each side. The circle keeps its proportions and is 4.2 across.
        auto tickArea = iconArea.toFloat().reduced(4.0f);
        tickArea = tickArea.reduced(tickArea.getWidth() / 5.0f, 0.0f);
        const auto tick = getTickShape(1.0f);
        g.setColour(colour);
        g.fillPath(tick, tick.getTransformToScaleToFit(tickArea, true));
    }

    if (hasSubMenu)
    {
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        r.removeFromRight(juce::jmin(r.getWidth(), static_cast<int>(arrowH)));
        // Read after the strip was removed, so the arrow starts at the new right edge and lies
        // within the strip, clear of the text.
        const float x = static_cast<float>(r.getRight());
        const float midY = static_cast<float>(r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        arrow.startNewSubPath(x, midY - arrowH / 2.0f);
        arrow.lineTo(x + arrowH / 2.0f, midY);
        arrow.lineTo(x, midY + arrowH / 2.0f);
        g.setColour(colour);
        g.strokePath(
            arrow, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }

    r.removeFromRight(juce::jmin(3, r.getWidth()));
    auto layout = buildLetterSpacedText(text, QXVFonts::inter10(), colour);
    layout.setJustification(juce::Justification::centredLeft);
    layout.setWordWrap(juce::AttributedString::none);
    layout.draw(g, r.toFloat());

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut is three quarters of the limited font height and slightly narrowed. It
        // shares the text's rectangle and is aligned to its right.
        auto small = font.withHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.setColour(QXVPalette::grey4);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void QXVLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    g.setFont(QXVFonts::inter12());
    g.setColour(QXVPalette::grey1);
    // The marker is removed wherever it occurs, in any letter case.
    g.drawText(sectionName.replace(headerMarker, "", true), area.withTrimmedLeft(28),
               juce::Justification::centredLeft, true);
}

void QXVLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                               int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Whole-number division: a standard height of 21 gives a separator 2 high. Without a
        // standard height it is 10.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    // The same 1.3 ratio as in drawPopupMenuItem, here against the full standard height: 21 limits
    // the font to about 16.2.
    if (standardMenuItemHeight > 0 && font.getHeight() > static_cast<float>(standardMenuItemHeight) / 1.3f)
        font.setHeight(static_cast<float>(standardMenuItemHeight) / 1.3f);

    const bool header = text.startsWith(headerMarker);
    idealHeight = static_cast<int>(font.getHeight() * (header ? 1.25f : 1.5f));
    const auto measured = header ? text.replace(headerMarker, "", true) : text;
    // The height is added twice as room at the sides. With a font height of 10 an item is 15 high,
    // so a text 47.3 wide asks for 48 + 30 = 78; a header is 12 high, as 12.5 is cut down.
    idealWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(measured))) + 2 * idealHeight;
}

juce::Font QXVLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return QXVFonts::inter10();
}

juce::PopupMenu::Options QXVLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label&)
{
    const int width = box.getWidth();
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withMinimumWidth(static_cast<int>(0.2 * width + width))
        .withMaximumNumColumns(1)
        .withStandardItemHeight(21);
}

// The resizer still works under the mouse but has no drawn grip.
void QXVLookAndFeel::drawCornerResizer(juce::Graphics&, int, int, bool, bool) {}

juce::TextLayout QXVLookAndFeel::createTooltipLayout(const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.setLineSpacing(3.0f);
    attributed.setJustification(juce::Justification::topLeft);
    attributed.setWordWrap(juce::AttributedString::byWord);
    attributed.setReadingDirection(juce::AttributedString::natural);
    attributed.append(text, QXVFonts::inter10(), QXVPalette::grey2);
    juce::TextLayout layout;
    // Wraps at the maximum width; the layout then reports its real size, so short tips give narrow
    // windows.
    layout.createLayout(attributed, tooltipMaxWidth);
    return layout;
}

juce::Rectangle<int> QXVLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    const auto layout = createTooltipLayout(tipText);
    // The margins match drawTooltip, which puts the text at 12, 7: that leaves 11 at the right and
    // 8 at the bottom. A layout of 100 by 12 becomes 123 by 27.
    const int w = static_cast<int>(layout.getWidth() + 23.0f);
    const int h = static_cast<int>(layout.getHeight() + 15.0f);
    const int centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const int centreY = parentArea.getY() + parentArea.getHeight() / 2;
    // The tip opens toward the middle of the parent area. In an area 1000 wide with the pointer at
    // 800, a tip 123 wide starts at 665 and ends 12 before the pointer; at 300 it would start at
    // 324.
    const int x = screenPos.x > centreX ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > centreY ? screenPos.y - (h + 6) : screenPos.y + 6;
    // A tip that would still cross an edge is moved back inside the area.
    return juce::Rectangle<int>(x, y, w, h).constrainedWithin(parentArea);
}

void QXVLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The tooltip window is opaque: every pixel is covered in full, also the
    // edge ones that the outline's antialiasing leaves a shade short.
    g.setColour(QXVPalette::grey8);
    g.fillRect(0, 0, width, height);
    juce::Path box;
    box.addRectangle(0.5f, 0.5f, static_cast<float>(juce::jmax(0, width - 1)),
                     static_cast<float>(juce::jmax(0, height - 1)));
    fillAndOutline(g, box, width, height, QXVPalette::grey7, QXVPalette::grey8);
    g.setColour(QXVPalette::grey2);
    // Uses the same layout as getTooltipBounds, so the lines break where they were measured.
    createTooltipLayout(text).draw(
        g, juce::Rectangle<float>(12.0f, 7.0f, static_cast<float>(width), static_cast<float>(height)));
}

std::unique_ptr<juce::LowLevelGraphicsContext>
QXVLookAndFeel::createGraphicsContext(const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                      const juce::RectangleList<int>& initialClip)
{
    return QXVSplitPaintContext::create(imageToRenderOn, origin, initialClip);
}

void QXVLookAndFeel::drawLasso(juce::Graphics& g, juce::Component& lassoComponent)
{
    const auto path = roundedPanel(lassoComponent.getWidth(), lassoComponent.getHeight(), 4.0f);
    // 0x26 of 255 is about 15 percent, so what lies under the lasso stays visible; the outline has
    // the full colour.
    g.setColour(QXVPalette::red1.withAlpha(static_cast<juce::uint8>(0x26)));
    g.fillPath(path);
    g.setColour(QXVPalette::red1);
    g.strokePath(path, juce::PathStrokeType(1.0f));
}
