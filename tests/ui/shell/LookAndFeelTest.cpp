/*
 * Checks how QXVLookAndFeel paints and measures controls by calling its methods directly and
 * reading the result back. Most drawing goes through drawn(), which paints on a transparent image,
 * so alpha tells painted pixels from untouched ones. Tests then probe single points that lie clear
 * of edges and text, or use the two pixel searches to get a glyph's full colour from among its
 * antialiased edge pixels. Measuring tests rebuild the expected size from the same fonts. The last
 * test instead opens a whole editor and compares its bottom right corner with the background.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVPalette.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// Packs the colour as 0xAARRGGBB, the form of the literal colours in these tests, so palette
// colours and literals can be compared alike.
juce::uint32 argb(juce::Colour colour)
{
    return colour.getARGB();
}

// Draws into a transparent image of the size at the scale.
juce::Image drawn(int width, int height, float scale, const std::function<void(juce::Graphics&)>& draw)
{
    // The final true clears the image; without it the pixels would start undefined and the alpha
    // checks would mean nothing.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(width) * scale),
                      juce::roundToInt(static_cast<float>(height) * scale), true);
    juce::Graphics g(image);
    // Callers draw in unscaled units but read device pixels: at scale 2, the point (170, 12) is
    // read at (340, 24).
    g.addTransform(juce::AffineTransform::scale(scale));
    draw(g);
    return image;
}

// The most opaque pixel of the area (the first on a tie): where a glyph is fully covered.
juce::Colour mostOpaqueIn(const juce::Image& image, juce::Rectangle<int> area)
{
    // Stays transparent black when the area is empty or nothing was painted in it, so a missing
    // glyph fails the colour check that follows.
    juce::Colour best = juce::Colours::transparentBlack;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt(x, y);
    return best;
}

// The pixel of the area that differs most from the colour (sum over channels).
juce::Colour furthestFrom(const juce::Image& image, juce::Rectangle<int> area, juce::Colour from)
{
    juce::Colour best = from;
    // Below any real distance, so the first pixel is always taken; only an empty area returns the
    // starting colour.
    int bestDistance = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Alpha is left out of the sum, so this suits images whose background is already
            // opaque, where mostOpaqueIn could not tell text from its backing.
            const int d = std::abs(c.getRed() - from.getRed()) + std::abs(c.getGreen() - from.getGreen()) +
                          std::abs(c.getBlue() - from.getBlue());
            if (d > bestDistance)
            {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

class LookAndFeelTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so changes to it do not carry over. As a
    // member it also outlives the components local to a test body.
    QXVLookAndFeel look;
};
} // namespace

TEST_F(LookAndFeelTest, RegistersItsColoursAndSizes)
{
    // Alpha is zero, so the area outside the rounded menu panel can stay see-through.
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0x00ffffffu);
    // This colour and the next are the ones the scroll bar test finds in the thumb and in the
    // track.
    EXPECT_EQ(look.findColour(0x1000400).getARGB(), 0xff8d7affu);
    EXPECT_EQ(look.findColour(0x1000300).getARGB(), 0xfff2f2f5u);
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 6);
    juce::ComboBox box;
    EXPECT_EQ(look.getComboBoxFont(box), QXVFonts::inter10());
}

TEST_F(LookAndFeelTest, MapsTheInterStylesToTheEmbeddedFace)
{
    // Compared by address: the styles must yield this very typeface object, not just one that
    // looks the same.
    const auto* embedded = QXVFonts::textTypeface().get();
    for (const char* style : {"SemiBold", "Medium", "Regular"})
        EXPECT_EQ(look.getTypefaceForFont(juce::Font("Inter", style, 12.0f)).get(), embedded) << style;
    // The match is exact: a lower-case family name or a style outside the three above must not get
    // the embedded face.
    EXPECT_NE(look.getTypefaceForFont(juce::Font("inter", "SemiBold", 12.0f)).get(), embedded);
    EXPECT_NE(look.getTypefaceForFont(juce::Font("Inter", "Bold", 12.0f)).get(), embedded);
}

TEST_F(LookAndFeelTest, ScrollBarsArePillsWithABrighterThumbUnderTheMouse)
{
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(&look);
    for (const bool over : {false, true})
    {
        // Adds the loop value to failure messages, since both passes run the same checks.
        SCOPED_TRACE(over);
        const auto image = drawn(6, 100, 1.0f,
                                 [&](juce::Graphics& g)
                                 { look.drawScrollbar(g, bar, 0, 0, 6, 100, true, 20, 30, over, false); });
        // The thumb starts at 20 and is 30 long, so it covers 20 to 50: 35 is its middle, and 80
        // further down is bare track.
        EXPECT_TRUE(colourIs(pixelAt(image, 3, 35), over ? 0xffa394ffu : 0xff8d7affu));
        EXPECT_TRUE(colourIs(pixelAt(image, 3, 80), 0xfff2f2f5u));
        // A little alpha is allowed, as antialiasing of the curve may touch the corner pixel.
        EXPECT_LE(image.getPixelAt(0, 0).getAlpha(), 0x10) << "a round end";
    }
    // The bar object is still a vertical one; the false argument alone must decide the direction
    // of drawing.
    const auto horizontal = drawn(100, 6, 1.0f,
                                  [&](juce::Graphics& g)
                                  { look.drawScrollbar(g, bar, 0, 0, 100, 6, false, 20, 30, false, false); });
    EXPECT_LE(horizontal.getPixelAt(0, 0).getAlpha(), 0x10) << "the corner is limited to half the height";
    EXPECT_TRUE(colourIs(pixelAt(horizontal, 35, 3), 0xff8d7affu));
    EXPECT_TRUE(colourIs(pixelAt(horizontal, 80, 3), 0xfff2f2f5u));
    // Detached while both objects are alive, so that no component still refers to the look when it
    // is destroyed.
    bar.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, TicksAreDotsAndTextFieldsArePillsWithoutOutline)
{
    const auto tick = look.getTickShape(12.0f);
    EXPECT_EQ(tick.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 12.0f, 12.0f));
    EXPECT_TRUE(tick.contains(6.0f, 6.0f));
    EXPECT_FALSE(tick.contains(0.5f, 0.5f)) << "a circle, not a square";
    // A height of zero falls back to a shape of size 10 instead of an empty path.
    EXPECT_EQ(look.getTickShape(0.0f).getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f));

    juce::TextEditor editor;
    // Fill and outline are drawn in the order the editor uses, so any outline would cover the fill
    // in row 0, which is checked below.
    const auto field = drawn(100, 20, 1.0f,
                             [&](juce::Graphics& g)
                             {
                                 look.fillTextEditorBackground(g, 100, 20, editor);
                                 look.drawTextEditorOutline(g, 100, 20, editor);
                             });
    EXPECT_TRUE(colourIs(pixelAt(field, 50, 10), argb(QXVPalette::grey1)));
    EXPECT_TRUE(colourIs(pixelAt(field, 50, 0), argb(QXVPalette::grey1))) << "no outline";
    EXPECT_EQ(field.getPixelAt(0, 0).getAlpha(), 0) << "round ends";

    // The look hands over a raw pointer that the caller owns, so it is wrapped at once.
    std::unique_ptr<juce::CaretComponent> caret(look.createCaretComponent(&editor));
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->findColour(juce::CaretComponent::caretColourId), QXVPalette::grey4);
}

TEST_F(LookAndFeelTest, PopupMenuBackgroundIsARoundedGradientPanel)
{
    const auto image =
        drawn(200, 120, 1.0f, [&](juce::Graphics& g) { look.drawPopupMenuBackground(g, 200, 120); });
    for (const auto& corner : {juce::Point<int>(0, 0), juce::Point<int>(199, 0), juce::Point<int>(0, 119),
                               juce::Point<int>(199, 119)})
        EXPECT_EQ(image.getPixelAt(corner.x, corner.y).getAlpha(), 0) << corner.toString();
    // Just inside the outline the fill runs from grey6 at the top to grey8 at the bottom.
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 1), argb(QXVPalette::grey6), 3));
    // In a height of 120 the last row is 119, so 118 is the first row inside the bottom outline.
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 118), argb(QXVPalette::grey8), 3));
    EXPECT_TRUE(colourIs(pixelAt(image, 100, 0), argb(QXVPalette::grey5), 3)) << "the outline's top";
}

TEST_F(LookAndFeelTest, PopupMenuItemsShowTheirState)
{
    // Drawn at scale 2, where the glyphs' strokes cover whole pixels.
    constexpr float scale = 2.0f;
    const juce::Rectangle<int> item(0, 0, 200, 24);
    // In device pixels, (80, 8, 200, 32). It starts right of the icon column, so a dot or icon
    // cannot be mistaken for text, and it ends left of the probe at 170.
    const auto textArea = juce::Rectangle<int>(40, 4, 100, 16) * 2;
    const auto drawItem = [&](bool active, bool highlighted, bool ticked,
                              const juce::Drawable* icon = nullptr, bool subMenu = false,
                              const juce::String& text = "Sine")
    {
        return drawn(200, 24, scale,
                     [&](juce::Graphics& g) {
                         // The fixed arguments are: not a separator, no shortcut text, and no text
                         // colour of the item's own, so the look has to choose the colour from the
                         // state.
                         look.drawPopupMenuItem(g, item, false, active, highlighted, ticked, subMenu, text,
                                                {}, icon, nullptr);
                     });
    };

    // Highlighted and active: a grey1 pill, its text in grey5.
    auto image = drawItem(true, true, false);
    EXPECT_TRUE(colourIs(pixelAt(image, 170 * 2, 12 * 2), argb(QXVPalette::grey1)));
    // One unit from the left edge at mid height, where a pill of full width would have left paint.
    EXPECT_EQ(image.getPixelAt(2, 24).getAlpha(), 0) << "the pill is inset";
    EXPECT_TRUE(
        colourIs(furthestFrom(image, textArea, QXVPalette::grey1).getARGB(), argb(QXVPalette::grey5)));

    // Plain active and inactive items: grey2 and grey4 text, no pill.
    image = drawItem(true, false, false);
    // The probe that hit the pill above must now find nothing. With no backing behind it, the
    // text's most opaque pixel shows its true colour.
    EXPECT_EQ(image.getPixelAt(170 * 2, 12 * 2).getAlpha(), 0);
    EXPECT_TRUE(colourIs(mostOpaqueIn(image, textArea).getARGB(), argb(QXVPalette::grey2)));
    image = drawItem(false, false, false);
    EXPECT_TRUE(colourIs(mostOpaqueIn(image, textArea).getARGB(), argb(QXVPalette::grey4)));

    // Ticked: a grey1 dot in the icon column (also when inactive), the text in grey1 too.
    const juce::Point<int> dot(23 * 2 + 1, 12 * 2);
    for (const bool active : {true, false})
    {
        SCOPED_TRACE(active);
        image = drawItem(active, false, true);
        EXPECT_TRUE(colourIs(pixelAt(image, dot.x, dot.y), argb(QXVPalette::grey1)));
        EXPECT_TRUE(colourIs(mostOpaqueIn(image, textArea).getARGB(), argb(QXVPalette::grey1)));
    }
    // Ticked on the pill: the dot in grey5.
    image = drawItem(true, true, true);
    EXPECT_TRUE(colourIs(pixelAt(image, dot.x, dot.y), argb(QXVPalette::grey5)));

    // An icon replaces the dot.
    juce::DrawableRectangle icon;
    icon.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill(juce::FillType(juce::Colour(0xffff0000)));
    // Ticked is set as well, to show that the icon wins when both apply.
    image = drawItem(true, false, true, &icon);
    EXPECT_TRUE(colourIs(pixelAt(image, dot.x, dot.y), 0xffff0000u));

    // A submenu's arrow sits at the right, beyond the text.
    image = drawItem(true, false, false, nullptr, true, "");
    const auto arrow = paintedBounds(image, 40);
    ASSERT_FALSE(arrow.isEmpty());
    EXPECT_GT(arrow.getX(), 160 * 2);
    EXPECT_LT(arrow.getRight(), 190 * 2);
    EXPECT_TRUE(colourIs(mostOpaqueIn(image, arrow).getARGB(), argb(QXVPalette::grey2)));
}

TEST_F(LookAndFeelTest, PopupMenuSeparatorFadesAtBothEnds)
{
    const auto image = drawn(200, 20, 1.0f,
                             [&](juce::Graphics& g) {
                                 // The first flag makes the item a separator.
                                 look.drawPopupMenuItem(g, {0, 0, 200, 20}, true, true, false, false, false,
                                                        {}, {}, nullptr, nullptr);
                             });
    const auto line = paintedBounds(image);
    ASSERT_FALSE(line.isEmpty());
    const int y = line.getY();
    EXPECT_LE(line.getHeight(), 2);
    const auto middle = image.getPixelAt(100, y);
    EXPECT_GT(middle.getAlpha(), 0x70);
    // The line is translucent even in its middle, so the alpha is forced to full to compare the
    // colour channels alone.
    EXPECT_TRUE(colourIs(middle.withAlpha(1.0f).getARGB(), argb(QXVPalette::grey5)));
    // This pixel and 189 mirror each other in a width of 200, each ten pixels in from its end.
    EXPECT_LT(image.getPixelAt(10, y).getAlpha(), 0x08);
    EXPECT_LT(image.getPixelAt(189, y).getAlpha(), 0x08);
}

TEST_F(LookAndFeelTest, SectionHeadersDropTheirMarker)
{
    const juce::Rectangle<int> area(10, 0, 300, 24);
    const auto image =
        drawn(320, 24, 1.0f,
              [&](juce::Graphics& g) { look.drawPopupMenuSectionHeader(g, area, "HEADER_Oscillators"); });
    const auto text = paintedBounds(image, 40);
    ASSERT_FALSE(text.isEmpty());
    // The area starts at 10, so the text is indented by about 28 from it; the range leaves room
    // for the first glyph's side bearing.
    EXPECT_GE(text.getX(), 38);
    EXPECT_LE(text.getX(), 41);
    // The expected width is that of the title alone; with the prefix drawn, the text would be far
    // wider than the margin of 3 allows.
    const float width = QXVFonts::inter12().getStringWidthFloat("Oscillators");
    EXPECT_NEAR(static_cast<float>(text.getWidth()), width, 3.0f) << "the marker is not drawn";
    EXPECT_TRUE(colourIs(mostOpaqueIn(image, text).getARGB(), argb(QXVPalette::grey1)));
}

TEST_F(LookAndFeelTest, IdealMenuItemSizes)
{
    int w = 0, h = 0;
    // With no standard height a separator is 10 high; given 25 it is 2, which matches a tenth cut
    // to a whole number.
    look.getIdealPopupMenuItemSize({}, true, 0, w, h);
    EXPECT_EQ(juce::Point<int>(w, h), juce::Point<int>(50, 10));
    look.getIdealPopupMenuItemSize({}, true, 25, w, h);
    EXPECT_EQ(juce::Point<int>(w, h), juce::Point<int>(50, 2));

    auto font = look.getPopupMenuFont();
    // The font may be at most the item height divided by 1.3. For 21 that is about 16.15, which
    // would make a header 20 high (16.15 * 1.25) and a normal item 24 (16.15 * 1.5). A smaller
    // menu font keeps its own height.
    const float f = juce::jmin(font.getHeight(), 21.0f / 1.3f);
    // Must come before the widths are measured below, as they depend on the capped height.
    font.setHeight(f);

    look.getIdealPopupMenuItemSize("HEADER_Mods", false, 21, w, h);
    EXPECT_EQ(h, static_cast<int>(f * 1.25f));
    // The prefix does not count towards the width, and the margin of twice the height uses the
    // height already cut to a whole number.
    EXPECT_EQ(w, static_cast<int>(std::ceil(font.getStringWidthFloat("Mods"))) + 2 * h);

    look.getIdealPopupMenuItemSize("Mods", false, 21, w, h);
    EXPECT_EQ(h, static_cast<int>(f * 1.5f));
    EXPECT_EQ(w, static_cast<int>(std::ceil(font.getStringWidthFloat("Mods"))) + 2 * h);
}

TEST_F(LookAndFeelTest, ComboBoxPopupOptions)
{
    juce::ComboBox box;
    box.setSize(200, 24);
    box.addItem("One", 1);
    // The id differs from the item's position, so the last check below can tell whether the
    // options carry the id or an index.
    box.addItem("Two", 7);
    box.setSelectedId(7, juce::dontSendNotification);
    juce::Label label;
    const auto options = look.getOptionsForComboBoxPopupMenu(box, label);
    EXPECT_EQ(options.getTargetComponent(), &box);
    EXPECT_EQ(options.getMinimumWidth(), 240);
    EXPECT_EQ(options.getMaximumNumColumns(), 1);
    EXPECT_EQ(options.getStandardItemHeight(), 21);
    EXPECT_EQ(options.getItemThatMustBeVisible(), 7);
}

TEST_F(LookAndFeelTest, TooltipsSitBesideThePointerInsideTheParent)
{
    // The text laid out as the tooltip lays it out, measured by the framework.
    const auto measure = [](const juce::String& text)
    {
        juce::AttributedString s;
        // Spacing, font and the wrap width of 350 must agree with the tooltip's own layout, or the
        // sizes derived from it drift apart.
        s.setLineSpacing(3.0f);
        s.setJustification(juce::Justification::topLeft);
        s.append(text, QXVFonts::inter10(), QXVPalette::grey2);
        juce::TextLayout layout;
        layout.createLayout(s, 350.0f);
        return std::make_pair(layout.getWidth(), layout.getHeight());
    };
    const juce::Rectangle<int> parent(0, 0, 1100, 720);
    const auto [lw, lh] = measure("Hello");
    // The padding is added before the fraction is cut: a text 24.6 wide gives 47, from 47.6.
    const int w = static_cast<int>(lw + 23.0f), h = static_cast<int>(lh + 15.0f);
    // Here the tip goes right of and below the pointer, by 24 and 6. Near the far corner it goes
    // left and above instead, with gaps of 12 and 6.
    EXPECT_EQ(look.getTooltipBounds("Hello", {100, 100}, parent), juce::Rectangle<int>(124, 106, w, h));
    EXPECT_EQ(look.getTooltipBounds("Hello", {1000, 700}, parent),
              juce::Rectangle<int>(1000 - (w + 12), 700 - (h + 6), w, h));

    // Wider than the parent: cut to its width, inside it.
    const juce::Rectangle<int> narrow(0, 0, 200, 720);
    // Long enough to fill lines up to the wrap width, so the tip would be wider than the parent's
    // 200.
    const auto wide =
        look.getTooltipBounds(juce::String::repeatedString("many words ", 20), {100, 100}, narrow);
    EXPECT_EQ(wide.getX(), 0);
    EXPECT_EQ(wide.getWidth(), 200);
    EXPECT_TRUE(narrow.contains(wide));
    // A long text wraps at 350.
    EXPECT_LE(
        look.getTooltipBounds(juce::String::repeatedString("word ", 200), {100, 100}, parent).getWidth(),
        350 + 23);
}

TEST_F(LookAndFeelTest, TooltipBoxAndLassoLooks)
{
    const auto tip = drawn(200, 40, 1.0f, [&](juce::Graphics& g) { look.drawTooltip(g, "Hello", 200, 40); });
    // The probes at x = 190 are well to the right of the short text, so they see only the box and
    // its outline.
    EXPECT_TRUE(colourIs(pixelAt(tip, 190, 2), argb(QXVPalette::grey7)));
    EXPECT_TRUE(colourIs(pixelAt(tip, 190, 37), argb(QXVPalette::grey8)));
    EXPECT_TRUE(colourIs(pixelAt(tip, 190, 0), argb(QXVPalette::grey5), 3)) << "outline, top";
    EXPECT_TRUE(colourIs(pixelAt(tip, 190, 39), argb(QXVPalette::grey7), 3)) << "outline, bottom";
    EXPECT_EQ(tip.getPixelAt(0, 0).getAlpha(), 255) << "square corners";
    // The text starts at (12, 7), in grey2.
    const auto text = paintedBounds(tip.getClippedImage({2, 2, 196, 36}), 0,
                                    [](juce::Colour c) {
                                        return c.getBrightness() > QXVPalette::grey5.getBrightness() + 0.1f;
                                    }) +
                      juce::Point<int>(2, 2);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.getX(), 12);
    EXPECT_LE(text.getX(), 14);
    EXPECT_GE(text.getY(), 7);

    juce::Component lasso;
    lasso.setSize(100, 50);
    juce::Image image(juce::Image::ARGB, 100, 50, true);
    {
        // The inner scope ends the drawing before any pixel is read.
        juce::Graphics g(image);
        // An opaque base, so that the translucent fill blends to a colour that can be computed.
        g.fillAll(juce::Colours::black);
        look.drawLasso(g, lasso);
    }
    // An alpha of 0x26 is 38 of 255, about 15 percent. The cast selects the 8-bit overload, since
    // a plain int would be ambiguous with the float one.
    const auto inside =
        juce::Colours::black.overlaidWith(QXVPalette::red1.withAlpha(static_cast<juce::uint8>(0x26)));
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 25), inside.getARGB()));
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 0), argb(QXVPalette::red1))) << "opaque outline";
    EXPECT_TRUE(colourIs(pixelAt(image, 0, 0), 0xff000000u)) << "rounded corner";
}

TEST(EditorLook, DrawsNoResizeGrip)
{
    // The order matters: the settings are written after the folders are set up and before the
    // instance starts. Destruction runs in reverse, so the folders outlast the instance.
    ScopedTestFolders folders;
    writeSettingsFile("");
    Instance instance;
    auto& editor = instance.openEditor();
    // Stops the test here on any other size, since the points below are fixed pixel positions.
    ASSERT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1100, 720));
    // Over the play view's backdrop (as it is beside the corner), and over the
    // main view's plate without it; the bottom panel, whose shadow reaches the
    // corner, set aside.
    editor.getMainView()->getBottomPanel().setVisible(false);
    editor.getMainView()->getActionableIssueView().setVisible(false); // a start-up notice dims the plate
    for (const bool playView : {true, false})
    {
        editor.getMainView()->getPlayView().setVisible(playView);
        const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        // Holds only what the main view's own paint() draws, without its child components, as a
        // reference for the pass with the play view hidden.
        juce::Image plate(juce::Image::ARGB, 1100, 720, true);
        {
            juce::Graphics g(plate);
            editor.getMainView()->paint(g);
        }
        // Three points on the diagonal towards the last pixel (1099, 719), the corner where JUCE
        // places a resize grip.
        for (const auto& p :
             {juce::Point<int>(1090, 710), juce::Point<int>(1094, 714), juce::Point<int>(1098, 718)})
        {
            // With the play view shown, one sample away from the corner stands for the backdrop;
            // without it, each point is compared with the same point of the plate.
            const auto background = playView ? pixelAt(image, 1040, 680) : pixelAt(plate, p.x, p.y);
            EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), background)) << p.toString();
        }
    }
}
