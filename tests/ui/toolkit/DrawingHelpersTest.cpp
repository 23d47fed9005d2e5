/*
 * Checks the drawing helpers mostly without a window: they paint into small transparent images
 * whose pixels are read back, or return paths, text and component lists that are measured
 * directly. Sample points are chosen away from edges where blending would blur the result. The
 * last test starts real mouse drags inside an editor, inside a plain container and with no
 * container, and compares the floating image with the place where the source was grabbed. It is
 * skipped when there is no display.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVFonts.h"
#include "constants/QXVGlyphs.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVDrawingHelpers.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The image starts cleared, so a pixel that still reads 0 was not drawn on; several checks below
// rely on that.
juce::Image canvas(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true);
}

// The area and the centroid of a path's outline (flattened, shoelace rule).
struct Shape
{
    double area = 0.0;
    juce::Point<double> centroid;
};

// Sums the cross products of the flattened segments. For the unit square they are 0, 1, 1, 0: the
// area is 1, and the weighted x sum is 3, which divided by 6 gives the centroid's 0.5. The outline
// must be closed, or the missing edge's share is lost.
Shape measure(const juce::Path& path)
{
    Shape s;
    double cx = 0.0, cy = 0.0;
    juce::PathFlatteningIterator it(path, {}, 0.01f);
    while (it.next())
    {
        const double cross = static_cast<double>(it.x1) * it.y2 - static_cast<double>(it.x2) * it.y1;
        s.area += cross / 2.0;
        cx += (it.x1 + it.x2) * cross;
        cy += (it.y1 + it.y2) * cross;
    }
    // A path with almost no area would divide by nearly zero; its centroid is left at the origin.
    if (std::abs(s.area) > 1e-9)
        s.centroid = {cx / (6.0 * s.area), cy / (6.0 * s.area)};
    // The sign depends on the direction of the outline. It cancels in the centroid, so it must
    // still be present there and is dropped only now.
    s.area = std::abs(s.area);
    return s;
}

// Picks one byte out of 0xAARRGGBB: shift 24 is alpha, 16 red, 8 green and 0 blue.
juce::uint32 channel(juce::uint32 argb, int shift)
{
    return (argb >> shift) & 0xffu;
}
} // namespace

TEST(DrawingHelpers, GradientPanelFillsAndOutlinesWithItsGradients)
{
    auto image = canvas(100, 50);
    {
        juce::Graphics g(image);
        drawGradientPanel(g, {0, 0, 100, 50}, 6.0f);
    }
    // The outline takes up rows 0 and 49, so the fill is read one row further in, at 1 and 48.
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 1), 0xff4e5765)) << "fill at the top row inside";
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 48), 0xff353d47)) << "fill at the bottom row inside";
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 0), 0xff6f788a)) << "outline at the top";
    EXPECT_TRUE(colourIs(pixelAt(image, 50, 49), 0xff434c5a)) << "outline at the bottom";
    EXPECT_EQ(pixelAt(image, 0, 0) >> 24, 0u) << "the corner is round";
}

TEST(DrawingHelpers, InnerShadowDarkensJustInsideTheTopEdgeOnly)
{
    auto image = canvas(60, 60);
    juce::Path square;
    square.addRectangle(10.0f, 10.0f, 40.0f, 40.0f);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.fillPath(square);
        drawShadowForShape(g, square, juce::Colour(0x40000000), 3, {0, 1});
    }
    // The square's first row inside is 10. The shadow is offset down by one pixel, which moves it
    // in from the top edge; a quarter-opaque black takes the white there below 0xf8.
    EXPECT_LT(channel(pixelAt(image, 30, 10), 16), 0xf8u) << "darker just inside the top edge";
    // The centre is 20 pixels from the edges, well beyond the shadow's radius of 3.
    EXPECT_EQ(pixelAt(image, 30, 30), 0xffffffffu) << "the centre is unchanged";
    EXPECT_EQ(pixelAt(image, 30, 5), 0u) << "outside the shape nothing is drawn";
    EXPECT_EQ(pixelAt(image, 5, 30), 0u);
}

TEST(DrawingHelpers, SweepGradientStartsLeftAndGrowsClockwise)
{
    const juce::ColourGradient redToBlue(juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 100.0f, 0.0f,
                                         false);
    const auto render = [&](const juce::ColourGradient& gradient, float rotation)
    {
        auto image = canvas(66, 66);
        juce::Graphics g(image);
        renderConicGradientImage(g, gradient, {0, 0, 66, 66}, rotation);
        return image;
    };
    const auto image = render(redToBlue, 0.0f);
    // The centre is (33, 33) and the samples lie about 13 pixels from it, a quarter turn apart.
    // The left one is taken in row 32, just above the seam where the sweep starts in red; just
    // below it the sweep ends in blue. The blue values should come near 0, 0x40, 0x80 and 0xbf.
    const auto left = pixelAt(image, 20, 32), top = pixelAt(image, 33, 20), right = pixelAt(image, 46, 33),
               bottom = pixelAt(image, 33, 46);
    EXPECT_GT(channel(left, 16), 0xf0u) << "red just left of the centre";
    EXPECT_LT(channel(left, 0), 0x10u);
    EXPECT_LT(channel(left, 0), channel(top, 0)) << "then blue grows clockwise: top";
    EXPECT_LT(channel(top, 0), channel(right, 0)) << "right";
    EXPECT_LT(channel(right, 0), channel(bottom, 0)) << "bottom";
    EXPECT_NEAR(static_cast<int>(channel(right, 0)), 0x80, 3) << "halfway round at the right";

    // A rotation of 1.25 turns it once round.
    const auto turned = render(redToBlue, 1.25f);
    // Keeps the largest difference found in any channel of any pixel, so one limit covers the
    // whole image. A step of 1 is allowed for rounding in the turned angles.
    int worst = 0;
    for (int y = 0; y < 66; ++y)
        for (int x = 0; x < 66; ++x)
            for (int shift : {0, 8, 16, 24})
                worst = juce::jmax(worst, std::abs(static_cast<int>(channel(pixelAt(image, x, y), shift)) -
                                                   static_cast<int>(channel(pixelAt(turned, x, y), shift))));
    EXPECT_LE(worst, 1);

    // Points less than a third of a pixel apart: a one-entry table, one colour.
    const juce::ColourGradient close(juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, 0.3f, 0.0f, false);
    const auto solid = render(close, 0.0f);
    // The points lie in different directions from the centre, where a real sweep would differ in
    // colour.
    for (const auto& p : {juce::Point<int>(5, 5), juce::Point<int>(60, 33), juce::Point<int>(33, 60)})
        EXPECT_EQ(pixelAt(solid, p.x, p.y), pixelAt(solid, 20, 32));

    // Nothing over an empty area.
    auto untouched = canvas(10, 10);
    {
        juce::Graphics g(untouched);
        renderConicGradientImage(g, redToBlue, {}, 0.0f);
    }
    EXPECT_EQ(paintedBounds(untouched), juce::Rectangle<int>());
}

TEST(DrawingHelpers, SweepGradientTableSize)
{
    // The sizes fit three entries per pixel of distance without the fraction, held between 1 and
    // 256 for each step between colours. So 10.2 px gives 30, 1000 px is capped at 256 for two
    // colours and 512 for three, and a distance of 0 still gives one entry.
    const struct
    {
        float distance;
        int colours;
        int entries;
    } cases[] = {{0.3f, 2, 1},      {10.0f, 2, 30},    {10.2f, 2, 30},
                 {1000.0f, 2, 256}, {1000.0f, 3, 512}, {0.0f, 3, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.distance) + " px, " + juce::String(c.colours) + " colours");
        juce::ColourGradient gradient(juce::Colours::red, 0.0f, 0.0f, juce::Colours::blue, c.distance, 0.0f,
                                      false);
        if (c.colours == 3)
            gradient.addColour(0.5, juce::Colours::green);
        EXPECT_EQ(conicGradientTableSize(gradient), c.entries);
    }
}

TEST(DrawingHelpers, SeparatorLineFadesToItsEndColour)
{
    auto image = canvas(100, 10);
    {
        juce::Graphics g(image);
        // 5.5 is the centre of pixel row 5, so a line one pixel thick fills that row alone and
        // does not spread over two.
        drawSeparatorLine(g, 5.5f, 0.0f, 100.0f, juce::Colours::transparentBlack);
    }
    // The outermost pixels may keep a trace of alpha, since their centres lie half a pixel into
    // the fade.
    EXPECT_LE(pixelAt(image, 0, 5) >> 24, 3u);
    EXPECT_LE(pixelAt(image, 99, 5) >> 24, 3u);
    for (int x = 40; x <= 60; x += 5)
        EXPECT_TRUE(colourIs(pixelAt(image, x, 5), 0xff6f788a)) << x;
    EXPECT_EQ(pixelAt(image, 50, 2), 0u) << "one pixel high";
}

TEST(DrawingHelpers, AccidentalsTakeTheSymbolFace)
{
    const juce::Colour colour(0xffa68bfa);
    const auto& font = QXVFonts::inter10();
    const auto sharp = makeTextWithAccidentals("F" + QXVGlyphs::sharp(), font, colour);
    // The text is split into one run for the letter and one for the sign. The ranges exclude their
    // end, so they meet at 1 without overlapping.
    ASSERT_EQ(sharp.getNumAttributes(), 2);
    const auto& letter = sharp.getAttribute(0);
    const auto& sign = sharp.getAttribute(1);
    EXPECT_EQ(letter.range, juce::Range<int>(0, 1));
    EXPECT_EQ(letter.font, font);
    EXPECT_EQ(sign.range, juce::Range<int>(1, 2));
    EXPECT_EQ(sign.font.getTypefacePtr(), QXVFonts::roundedSymbolTypeface());
    // The sign is set at two thirds of the font's size: 10 points become 6.67.
    EXPECT_NEAR(sign.font.getHeightInPoints(), 10.0f * 2.0f / 3.0f, 0.01f);
    EXPECT_EQ(letter.colour, colour);
    EXPECT_EQ(sign.colour, colour);

    // Double sharps and flats stay in the given font; so does plain text.
    for (const auto& text :
         {"C" + QXVGlyphs::doubleSharp(), "B" + QXVGlyphs::doubleFlat(), juce::String("Cutoff")})
    {
        const auto plain = makeTextWithAccidentals(text, font, colour);
        ASSERT_EQ(plain.getNumAttributes(), 1) << text;
        EXPECT_EQ(plain.getAttribute(0).font, font);
        EXPECT_EQ(plain.getText(), text);
    }
    // Empty text gives no run at all, so code that reads the first attribute has to check the
    // count.
    EXPECT_EQ(makeTextWithAccidentals("", font, colour).getNumAttributes(), 0);
}

TEST(DrawingHelpers, NormalisedAccidentalsArePlainLetters)
{
    using QXVGlyphs::doubleFlat, QXVGlyphs::doubleSharp, QXVGlyphs::flat, QXVGlyphs::sharp;
    // A double sign turns into two characters, so the result can be longer than the input and
    // positions in the two strings need not match.
    EXPECT_EQ(
        normaliseAccidentals("G" + sharp() + " E" + doubleFlat() + " A" + flat() + " B" + doubleSharp()),
        "G# Ebb Ab B##");
    // Minus signs, digits and punctuation pass through unchanged.
    EXPECT_EQ(normaliseAccidentals("C-2 to G8, 100 %"), "C-2 to G8, 100 %");
    EXPECT_EQ(normaliseAccidentals(""), "");
}

TEST(DrawingHelpers, CrescentsAndHalfDiscs)
{
    // With equal radii the two arcs coincide and enclose nothing; the limit of 0.5 leaves room for
    // slivers from flattening the curves.
    const auto none = measure(makeCrescentPath(0.0f, 0.0f, 10.0f, 10.0f, 0.0f));
    EXPECT_LT(none.area, 0.5);

    // An inner radius of 0 straightens the inner edge and leaves half a disc: pi x 10 x 10 / 2,
    // about 157, within 1 %.
    const auto halfPath = makeCrescentPath(0.0f, 0.0f, 0.0f, 10.0f, 0.0f);
    const auto half = measure(halfPath);
    EXPECT_NEAR(half.area, 50.0 * juce::MathConstants<double>::pi,
                0.01 * 50.0 * juce::MathConstants<double>::pi);
    EXPECT_NEAR(halfPath.getBounds().getX(), 0.0f, 1e-3f) << "the right half";
    EXPECT_NEAR(halfPath.getBounds().getRight(), 10.0f, 1e-2f);

    const auto rim =
        measure(makeCrescentPath(50.0f, 40.0f, 9.0f, 10.0f, juce::MathConstants<float>::pi / 4.0f));
    // The y axis points down, so a positive angle of pi/4 turns the bulge clockwise, from the
    // right towards the lower right.
    EXPECT_GT(rim.centroid.x, 50.0) << "bulges to the right";
    EXPECT_GT(rim.centroid.y, 40.0) << "and down";
}

TEST(DrawingHelpers, PointsOnAPathAtAFractionOfItsWidth)
{
    juce::Path rising;
    rising.startNewSubPath(10.0f, 20.0f);
    rising.lineTo(50.0f, 40.0f);
    rising.lineTo(90.0f, 10.0f);
    EXPECT_EQ(pointOnPathAtXFraction(0.0f, rising), juce::Point<float>(10.0f, 20.0f));
    EXPECT_EQ(pointOnPathAtXFraction(0.5f, rising), juce::Point<float>(50.0f, 40.0f));
    // The path spans x = 10 to 90, so 0.75 of its width is x = 70. That is halfway along the
    // second segment, between y = 40 and y = 10, which gives 25.
    const auto threeQuarters = pointOnPathAtXFraction(0.75f, rising);
    EXPECT_NEAR(threeQuarters.x, 70.0f, 1e-3f);
    EXPECT_NEAR(threeQuarters.y, 25.0f, 1e-3f);

    // An empty path has no point to return, and the origin comes back.
    EXPECT_EQ(pointOnPathAtXFraction(0.5f, juce::Path()), juce::Point<float>());

    // Segments running right to left never qualify: the path's end comes back.
    juce::Path falling;
    falling.startNewSubPath(90.0f, 10.0f);
    falling.lineTo(10.0f, 20.0f);
    EXPECT_EQ(pointOnPathAtXFraction(0.5f, falling), juce::Point<float>(10.0f, 20.0f));
}

TEST(DrawingHelpers, DescendantsComeBeforeTheirParents)
{
    juce::Component root, a, a1, a2, b;
    root.addChildComponent(a);
    a.addChildComponent(a1);
    a.addChildComponent(a2);
    root.addChildComponent(b);
    // Siblings keep their order and the root itself is left out, so a component without children
    // gives an empty list.
    EXPECT_EQ(collectDescendants(root), (std::vector<juce::Component*>{&a1, &a2, &a, &b}));
    EXPECT_TRUE(collectDescendants(b).empty());
}

namespace
{
// Starts a snapshot drag on each drag of the mouse over it.
struct DragSource : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff8d7aff)); }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (!started)
            startSnapshotDrag(*this, description, e);
        // A drag sends many move events, and the flag lets only the first one start a snapshot
        // drag. It is set even if no drag came about, which lets the last block tell a refused
        // start from a handler that did not run.
        started = true;
    }
    juce::var description{"modulation source"};
    bool started = false;
};

struct ContainerWindow : juce::Component, juce::DragAndDropContainer
{
    ContainerWindow() { setSize(300, 200); }
};

} // namespace

TEST(DrawingHelpersOnScreen, SnapshotDragsStartFromTheContainerAtTheEditorsScale)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    {
        // Inside the editor (the drag-and-drop container), whose stored scale is 1.5.
        Instance instance;
        auto& editor = instance.openEditor();
        DragSource source;
        source.setBounds(100, 100, 40, 20);
        editor.addAndMakeVisible(source);
        // The drag image is added to the container as its last child, so the count before the drag
        // shows that exactly one came.
        const int childrenBefore = editor.getNumChildComponents();
        UiDriver driver(editor);
        ASSERT_TRUE(driver.isReady());
        instance.settings().setProperty("EDITOR_SCALE_FACTOR", 1.5);
        // Asserted, not merely expected, because the sizes and positions below all rest on 1.5.
        ASSERT_FLOAT_EQ(snapshotDragScale(source), 1.5f);

        driver.press(source, {10.0f, 6.0f});
        driver.drag(source, {14.0f, 8.0f});
        ASSERT_TRUE(source.started);
        EXPECT_TRUE(editor.isDragAndDropActive());
        EXPECT_EQ(editor.getCurrentDragDescription(), juce::var("modulation source"));
        ASSERT_EQ(editor.getNumChildComponents(), childrenBefore + 1);
        auto* image = editor.getChildComponent(editor.getNumChildComponents() - 1);
        // A snapshot at scale 3 shown at scale 2: 1.5 times the source's size.
        EXPECT_EQ(image->getWidth(), 60);
        EXPECT_EQ(image->getHeight(), 30);
        // At scale 2 the 60 x 30 image gives 120 x 60 pixels, so (60, 30) is its middle. An alpha
        // of 170 out of 255 is two thirds.
        const auto pixels = snapshotOf(*image, 2.0f);
        EXPECT_NEAR(static_cast<int>(pixelAt(pixels, 60, 30) >> 24), 170, 2) << "two thirds opaque";
        // The grabbed point (10, 6) stays under the mouse, now at (14, 8) of the
        // source: the image starts 1.5 x (10, 6) before it.
        EXPECT_EQ(image->getPosition(), juce::Point<int>(114 - 15, 108 - 9));
        driver.release(source, {14.0f, 8.0f});
        // The drag may end some time after the button is released, so the state is polled up to a
        // limit and not checked once.
        EXPECT_TRUE(UiDriver::settleUntil([&] { return !editor.isDragAndDropActive(); }, 2000));
        editor.removeChildComponent(&source);
    }
    {
        // A container outside an editor: scale 1.
        ContainerWindow window;
        DragSource source;
        source.setBounds(50, 50, 40, 20);
        window.addAndMakeVisible(source);
        UiDriver driver(window);
        ASSERT_TRUE(driver.isReady());
        EXPECT_FLOAT_EQ(snapshotDragScale(source), 1.0f);
        driver.press(source, {20.0f, 10.0f});
        driver.drag(source, {24.0f, 12.0f});
        ASSERT_TRUE(window.isDragAndDropActive());
        auto* image = window.getChildComponent(window.getNumChildComponents() - 1);
        // The mouse is at (50 + 24, 50 + 12) in the window; less the grabbed point (20, 10) that
        // is (54, 52). At scale 1 the size stays 40 x 20.
        EXPECT_EQ(image->getBounds(), juce::Rectangle<int>(54, 52, 40, 20))
            << "the source's size, grabbed at (20, 10)";
        driver.release(source, {24.0f, 12.0f});
        EXPECT_TRUE(UiDriver::settleUntil([&] { return !window.isDragAndDropActive(); }, 2000));
    }
    {
        // No container: nothing starts.
        juce::Component window;
        window.setSize(200, 100);
        DragSource source;
        source.setBounds(20, 20, 40, 20);
        window.addAndMakeVisible(source);
        UiDriver driver(window);
        ASSERT_TRUE(driver.isReady());
        driver.press(source, {5.0f, 5.0f});
        driver.drag(source, {9.0f, 7.0f});
        // The handler did run, yet the source remains the only child: no drag image was added.
        EXPECT_TRUE(source.started);
        EXPECT_EQ(window.getNumChildComponents(), 1);
        driver.release(source, {9.0f, 7.0f});
    }
}
