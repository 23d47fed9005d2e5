/*
 * Checks the shadow drawing from the bottom up: the integer blur, the layers each style number
 * stands for, the pixels a renderer makes of them, and the shadow component that follows its
 * target. The blur tests turn number lists into one-channel images and back, and compare the
 * result with a slow convolution written out here. The component tests paint a small parent off
 * screen and read the renderer's render count, which tells a new render from a reuse of the cached
 * image. That count runs on through a test, so the order of the snapshots matters.
 */
#include "ui/UiTestSupport.h"

#include "support/FakeProcessorInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include "ui/toolkit/QXVStackBlur.h"

#include <cmath>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::FakeProcessorInterface;

namespace
{
// Makes a one-channel image from row-major values; there must be at least width * height of them,
// as the index is not checked.
juce::Image maskOf(int width, int height, const std::vector<juce::uint8>& values)
{
    juce::Image image(juce::Image::SingleChannel, width, height, true);
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *data.getPixelPointer(x, y) = values[static_cast<size_t>(y * width + x)];
    return image;
}

// Reads the pixels back in the same row-major order, as ints, so that a result compares directly
// with referenceBlur and with a plain list.
std::vector<int> valuesOf(const juce::Image& image)
{
    std::vector<int> values;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            values.push_back(*data.getPixelPointer(x, y));
    return values;
}

// The stack blur written as a direct convolution: per pass, every pixel is
// the triangle-weighted sum of its neighbours within the radius (edges
// repeated), times the table's multiplier and shifted, as integers.
std::vector<int> referenceBlur(std::vector<int> values, int width, int height, int radius)
{
    // The radius indexes the tables as it is, without the clamping of effectiveRadius, so a caller
    // must pass one that the blur uses unchanged.
    const auto mul = static_cast<std::uint64_t>(QXVStackBlur::multipliers[static_cast<size_t>(radius)]);
    const int shift = QXVStackBlur::shifts[static_cast<size_t>(radius)];
    const auto pass = [&](bool horizontal)
    {
        // A pass writes to its own buffer, because neighbours still to come must read the values
        // from before this pass.
        std::vector<int> out(values.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint64_t sum = 0;
                for (int i = -radius; i <= radius; ++i)
                {
                    // Clamping the index repeats the edge pixel: at x = 0 with radius 2, the
                    // offsets -2, -1 and 0 all read column 0, which then carries 1 + 2 + 3 of the
                    // total weight 9.
                    const int sx = horizontal ? juce::jlimit(0, width - 1, x + i) : x;
                    const int sy = horizontal ? y : juce::jlimit(0, height - 1, y + i);
                    sum += static_cast<std::uint64_t>(radius + 1 - std::abs(i)) *
                           static_cast<std::uint64_t>(values[static_cast<size_t>(sy * width + sx)]);
                }
                // The shift truncates. For radius 2 a flat 85 sums to 9 * 85 = 765, and 765 * 456
                // >> 12 is 85 again; with a multiplier of 455 it would drop to 84.
                out[static_cast<size_t>(y * width + x)] = static_cast<int>((sum * mul) >> shift);
            }
        values = out;
    };
    // Each pass truncates to whole numbers, so swapping the two could change single values and
    // break an exact comparison.
    pass(true);
    pass(false);
    return values;
}

// Takes the style as a plain int so that numbers outside the table can be tried too. The image
// starts out transparent, so whatever has alpha in it was drawn by the renderer.
juce::Image renderStyle(int style, juce::Rectangle<int> area, juce::Rectangle<float> outlineBounds,
                        int margin)
{
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g(image);
    QXVShadowRenderer renderer;
    renderer.setStyle(static_cast<QXVShadowLook::Look>(style));
    renderer.setMargin(margin, margin);
    juce::Path outline;
    outline.addRectangle(outlineBounds);
    renderer.render(g, area, outline);
    return image;
}

// Squared distance of two colours' red, green and blue.
int colourDistance(juce::Colour a, juce::Colour b)
{
    // Alpha is left out, so a faint pixel can still be matched to the layer colour it is nearest
    // to. The differences are ints and may be negative before they are squared.
    const int dr = a.getRed() - b.getRed(), dg = a.getGreen() - b.getGreen(), db = a.getBlue() - b.getBlue();
    return dr * dr + dg * dg + db * db;
}

// A parent with one shadowed target, drawn by snapshots of the parent.
struct ShadowScene
{
    // Declared before the target, which is given its address: members are built in this order and
    // destroyed in reverse, so the processor outlives the target.
    FakeProcessorInterface processor;
    juce::Component parent;
    QXVComponent target{&processor};

    ShadowScene()
    {
        parent.setBounds(0, 0, 300, 200);
        // With the shadow's margin of 20 this puts the shadow at (30, 30, 140, 80), the area the
        // tests below count on.
        target.setBounds(50, 50, 100, 40);
        parent.addAndMakeVisible(target);
        target.getShadow().setDrawingEnabled(true, false);
    }

    // The parent is not opaque, so the snapshot has a transparent ground and its painted bounds
    // are those of what was drawn, not of the parent.
    juce::Image snapshot() { return parent.createComponentSnapshot(parent.getLocalBounds(), true, 1.0f); }
    int renders() { return target.getShadow().getRenderer().getRenderCount(); }
};
} // namespace

TEST(StackBlur, PublishedTablesDivideBySquaredWindowSizes)
{
    // Each multiplier is 2^shift / (r + 1)^2 rounded up, kept between 256 and 512.
    for (int r = 0; r <= QXVStackBlur::maxRadius; ++r)
    {
        const double exact =
            std::ldexp(1.0, QXVStackBlur::shifts[static_cast<size_t>(r)]) / ((r + 1.0) * (r + 1.0));
        EXPECT_EQ(QXVStackBlur::multipliers[static_cast<size_t>(r)], static_cast<int>(std::ceil(exact))) << r;
        // Open below and closed above, the range leaves exactly one shift for each radius: for r =
        // 0 a shift of 9 gives 512 and passes, while 8 gives 256 and fails.
        EXPECT_GT(exact, 256.0) << r;
        EXPECT_LE(exact, 512.0) << r;
    }
    EXPECT_EQ(QXVStackBlur::multipliers[2], 456);
    EXPECT_EQ(QXVStackBlur::shifts[2], 12);
}

TEST(StackBlur, SinglePixelSpreadsIntoTheTriangleOfRadiusTwo)
{
    // The image is one row high, so the vertical pass sees the same pixel repeated and keeps its
    // value. Across, the weights 1, 2, 3, 2, 1 give the centre 3 * 255 * 456 >> 12 = 85, its
    // neighbours 56 and the next ones 28.
    std::vector<juce::uint8> values(11, 0);
    values[5] = 255;
    auto mask = maskOf(11, 1, values);
    QXVStackBlur::blurSingleChannel(mask, 2);
    EXPECT_EQ(valuesOf(mask), (std::vector<int>{0, 0, 0, 28, 56, 85, 56, 28, 0, 0, 0}));
}

TEST(StackBlur, MatchesTheDirectConvolutionWithRepeatedEdges)
{
    // Smaller than the larger windows on purpose: radius 30 reaches past both the top and the
    // bottom from every row, and 254 past all four edges from every pixel, so the edge repetition
    // is put to work.
    constexpr int width = 37, height = 23;
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random(17);
    std::vector<juce::uint8> values;
    for (int i = 0; i < width * height; ++i)
        values.push_back(static_cast<juce::uint8>(random.nextInt(256)));
    std::vector<int> original(values.begin(), values.end());

    for (const int radius : {2, 5, 11, 30, 254})
    {
        // The blur works in place, so each radius needs a fresh mask; otherwise it would blur the
        // result of the radius before.
        auto mask = maskOf(width, height, values);
        QXVStackBlur::blurSingleChannel(mask, radius);
        EXPECT_EQ(valuesOf(mask), referenceBlur(original, width, height, radius)) << "radius " << radius;
    }
}

TEST(StackBlur, SmallRadiiBlurWithTwoAndLargeOnesWith254)
{
    const struct
    {
        int radius, used;
    } cases[] = {{-3, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 3}, {254, 254}, {300, 254}};
    for (const auto& c : cases)
        EXPECT_EQ(QXVStackBlur::effectiveRadius(c.radius), c.used) << c.radius;

    // A bar 300 wide in a row of 600. At x = 300 the window of radius 254 covers 46 to 554, wider
    // than the bar but inside the image, so even the peak depends on the radius.
    std::vector<juce::uint8> values(600 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 150; x < 450; ++x)
            values[static_cast<size_t>(y * 600 + x)] = 255;
    const auto blurred = [&](int radius)
    {
        auto mask = maskOf(600, 3, values);
        QXVStackBlur::blurSingleChannel(mask, radius);
        return valuesOf(mask);
    };
    // The blur itself must apply the clamped radius; effectiveRadius returning the right number
    // does not show that.
    EXPECT_EQ(blurred(0), blurred(2));
    EXPECT_EQ(blurred(1), blurred(2));
    EXPECT_EQ(blurred(300), blurred(254));
    // Without this the equalities above would prove little: it shows that the image tells
    // neighbouring radii apart and that 254 is not already cut to 253.
    EXPECT_NE(blurred(253), blurred(254));
}

TEST(ShadowStyles, EveryStyleHasTheTableLayers)
{
    struct Row
    {
        juce::uint32 colour;
        int x, y, blur;
        bool inner;
    };
    // Colour 0 marks a layer that is not there; the loop below skips it, so such a style is
    // expected to have one layer.
    const Row none{0, 0, 0, 0, false};
    const auto d = [](juce::uint32 c, int x, int y, int b) { return Row{c, x, y, b, false}; };
    const auto i = [](juce::uint32 c, int x, int y, int b) { return Row{c, x, y, b, true}; };
    // The position in this list is the style number, and the two layers of a row stand in the
    // order in which the renderer must return them.
    const std::vector<std::pair<Row, Row>> table = {
        {d(0x40606170, 3, 3, 6), d(0xFFFFFFFF, -3, -3, 4)},
        {d(0x40606170, 2, 2, 4), d(0xFFFFFFFF, -2, -2, 4)},
        {i(0x52606170, 0, 1, 4), none},
        {d(0x29606170, 0, 1, 2), d(0x1428293D, 0, 0, 1)},
        {d(0x29606170, 0, 2, 4), d(0x0A28293D, 0, 0, 1)},
        {d(0x29606170, 0, 4, 8), d(0x0A28293D, 0, 0, 2)},
        {d(0x29606170, 0, 8, 16), d(0x0A28293D, 0, 2, 4)},
        {d(0x29606170, 0, 16, 24), d(0x0A28293D, 0, 2, 8)},
        {d(0x29606170, 0, 20, 32), d(0x0A28293D, 0, 2, 8)},
        {d(0xBF434B55, -2, -2, 10), d(0x45060809, 3, 3, 10)},
        {d(0xCC434B55, -4, -4, 11), d(0x40060809, 4, 5, 11)},
        {d(0x75060809, 5, 8, 20), d(0x0AFFFFFF, -8, -6, 24)},
        {d(0xFF535B69, -2, -2, 10), d(0x4C060809, 3, 3, 10)},
        {d(0xCC535B69, -5, -5, 11), d(0x42060809, 5, 6, 11)},
        {d(0xFF535B69, -8, -6, 24), d(0x7A060809, 5, 8, 20)},
        {d(0x876C788C, -2, -2, 4), d(0x59272C33, 2, 2, 4)},
        {i(0x52000000, 0, 1, 4), none},
        {i(0x52000000, 0, 1, 1), none},
        {d(0x52000000, 0, 1, 2), d(0x1428293D, 0, 0, 1)},
        {d(0x52000000, 0, 2, 4), d(0x0A000000, 0, 0, 1)},
        {d(0x52000000, 0, 4, 8), d(0x0A000000, 0, 0, 2)},
        {d(0x52000000, 0, 8, 16), d(0x0A000000, 0, 2, 4)},
        {d(0x52000000, 0, 16, 24), d(0x0A000000, 0, 2, 8)},
        {d(0x52000000, 0, 20, 32), d(0x0A000000, 0, 2, 8)},
        {d(0x29000000, 0, 2, 4), d(0x29000000, 0, -2, 4)},
        {d(0x33000000, 1, 0, 4), none},
        {i(0x52000000, 0, -2, 2), i(0x52000000, 0, 2, 2)},
        {d(0xBF535B69, -1, -1, 4), d(0x540A0B0D, 2, 2, 4)},
        {d(0xBF535B69, -1, -1, 4), d(0x540A0B0D, 1, 1, 5)},
        {d(0x66535B69, -2, -2, 3), d(0x5C090A0C, 3, 3, 4)},
        {d(0x66535B69, -1, -1, 4), d(0x5C090A0C, 2, 2, 5)},
        {d(0xA1000000, 0, 1, 2), none},
    };
    // Stops the test here if a row was added or lost, since the loop below indexes 32 rows without
    // a check.
    ASSERT_EQ(table.size(), 32u);

    for (int style = 0; style < 32; ++style)
    {
        juce::Array<QXVShadowLayer> expected;
        for (const auto& row :
             {table[static_cast<size_t>(style)].first, table[static_cast<size_t>(style)].second})
            if (row.colour != 0)
                expected.add({juce::Colour(row.colour), row.x, row.y, row.blur, 0, row.inner});
        EXPECT_EQ(QXVShadowRenderer::layersOfStyle(style), expected) << "style " << style;
    }

    QXVShadowRenderer renderer;
    // A new renderer starts one past the last style, 31, and so has nothing to draw until a style
    // is set.
    EXPECT_EQ(renderer.getStyle(), 32);
    renderer.setStyle(QXVShadowLook::SteelRaisedLarge);
    ASSERT_EQ(renderer.getLayers().size(), 2);
    EXPECT_EQ(renderer.getLayers()[0], (QXVShadowLayer{juce::Colour(0xCC434B55), -4, -4, 11, 0, false}));
    EXPECT_EQ(renderer.getLayers()[1], (QXVShadowLayer{juce::Colour(0x40060809), 4, 5, 11, 0, false}));
}

TEST(ShadowStyles, StylesOutsideTheTableRenderNothing)
{
    // The first number past either end of the table.
    for (const int style : {32, -1})
    {
        EXPECT_TRUE(QXVShadowRenderer::layersOfStyle(style).isEmpty()) << style;
        const auto image = renderStyle(style, {0, 0, 140, 80}, {0, 0, 100, 40}, 20);
        EXPECT_TRUE(paintedBounds(image).isEmpty()) << style;
    }
}

TEST(ShadowStyles, StyleTenIsLightAboveLeftAndDarkBelowRight)
{
    // The margin of 20 leaves room for the shift and blur: on the left the light layer starts at
    // 20 - 4 = 16 and its blur of 11 reaches 5, still inside the image.
    const auto image = renderStyle(10, {0, 0, 140, 80}, {0, 0, 100, 40}, 20);
    const auto light = juce::Colour(0xff434b55), dark = juce::Colour(0xff060809);
    // Just outside the outline's corners (which span 20 .. 120 by 20 .. 60).
    const auto topLeft = image.getPixelAt(17, 17);
    // Three pixels out from the corner at (120, 60), on the side the second layer is shifted to by
    // (4, 5). The two layers can overlap, so the checks ask which colour is nearer, not for an
    // exact one.
    const auto bottomRight = image.getPixelAt(123, 63);
    EXPECT_GT(topLeft.getAlpha(), 0x40);
    EXPECT_GT(bottomRight.getAlpha(), 0x08);
    EXPECT_LT(colourDistance(topLeft, light), colourDistance(topLeft, dark));
    EXPECT_LT(colourDistance(bottomRight, dark), colourDistance(bottomRight, light));
    // The blur fades out before the image's edge.
    EXPECT_EQ(image.getPixelAt(0, 79).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(139, 0).getAlpha(), 0);
}

TEST(ComponentShadow, FollowsTheTargetsBoundsVisibilityAndParent)
{
    FakeProcessorInterface processor;
    juce::Component first, second;
    QXVComponent target(&processor);
    auto& shadow = target.getShadow();

    target.setBounds(10, 10, 100, 40);
    // The target's bounds grown by the margin of 20 on each side; they hold even before the target
    // has a parent.
    EXPECT_EQ(shadow.getBounds(), juce::Rectangle<int>(-10, -10, 140, 80));
    EXPECT_EQ(shadow.getMargin(), 20);
    EXPECT_EQ(shadow.getStyle(), 10);

    // Both start as true, so a false afterwards must have been written by the call.
    bool clicks = true, childClicks = true;
    shadow.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    EXPECT_FALSE(childClicks);

    // With a sibling already at the back, the shadow must go in directly below the target and not
    // simply at index 0: the order is sibling, shadow, target.
    juce::Component sibling;
    first.addAndMakeVisible(sibling);
    // Added without being shown, so that the shadow's joining the parent is checked apart from its
    // becoming visible.
    first.addChildComponent(target);
    EXPECT_EQ(shadow.getParentComponent(), &first);
    EXPECT_EQ(first.getIndexOfChildComponent(&shadow), first.getIndexOfChildComponent(&target) - 1);
    EXPECT_FALSE(shadow.isVisible());
    target.setVisible(true);
    EXPECT_TRUE(shadow.isVisible());

    // The sibling moves over as well, so the first parent's child count reaches 0 only if the
    // shadow has left it too.
    second.addAndMakeVisible(sibling);
    second.addAndMakeVisible(target);
    EXPECT_EQ(shadow.getParentComponent(), &second);
    EXPECT_EQ(second.getIndexOfChildComponent(&shadow), second.getIndexOfChildComponent(&target) - 1);
    EXPECT_EQ(first.getNumChildComponents(), 0);

    target.setVisible(false);
    EXPECT_FALSE(shadow.isVisible());
    second.removeChildComponent(&target);
    EXPECT_EQ(shadow.getParentComponent(), nullptr) << "no shadow stays behind without its target";
    second.removeChildComponent(&sibling);
}

TEST(ComponentShadow, RendersOnceUntilTheStyleOrOutlineChanges)
{
    ShadowScene scene;
    auto& shadow = scene.target.getShadow();
    scene.snapshot();
    EXPECT_EQ(scene.renders(), 1);
    scene.snapshot();
    EXPECT_EQ(scene.renders(), 1);

    // This is style 10, which a component's shadow has from the start, so setting it must not
    // discard the cached image.
    shadow.setStyle(QXVShadowLook::SteelRaisedLarge);
    scene.snapshot();
    EXPECT_EQ(scene.renders(), 1) << "the loaded style again";

    juce::Path rounded;
    rounded.addRoundedRectangle(0.0f, 0.0f, 100.0f, 40.0f, 6.0f);
    shadow.setShadowPath(rounded);
    scene.snapshot();
    EXPECT_EQ(scene.renders(), 2);

    // A separate path with equal contents: outlines must be compared by value, not by identity.
    juce::Path same;
    same.addRoundedRectangle(0.0f, 0.0f, 100.0f, 40.0f, 6.0f);
    shadow.setShadowPath(same);
    scene.snapshot();
    EXPECT_EQ(scene.renders(), 2) << "an equal outline";

    juce::Path other;
    other.addEllipse(0.0f, 0.0f, 100.0f, 40.0f);
    shadow.setShadowPath(other);
    scene.snapshot();
    EXPECT_EQ(scene.renders(), 3);

    // Only the size changes, not the outline set above, so the cached image stays valid and is
    // stretched over the new bounds.
    scene.target.setSize(160, 60);
    EXPECT_EQ(shadow.getBounds(), juce::Rectangle<int>(30, 30, 200, 100));
    const auto image = scene.snapshot();
    EXPECT_EQ(scene.renders(), 3) << "a resize draws the cached image scaled";
    // The old shadow area ended at x = 30 + 140 = 170, so a pixel beyond it shows that the image
    // was stretched.
    EXPECT_GT(paintedBounds(image).getRight(), 170) << "drawn over the shadow's new bounds";

    shadow.setStyle(QXVShadowLook::SlateFloating);
    scene.snapshot();
    EXPECT_EQ(scene.renders(), 4);
}

TEST(ComponentShadow, HideWhenDisabledDrawsNothingUnderADisabledParent)
{
    ShadowScene scene;
    // The parent is disabled and not the target: a JUCE component counts as enabled only if its
    // parents are too, so the shadow must notice a state its target inherits.
    scene.parent.setEnabled(false);
    scene.target.getShadow().setDrawingEnabled(true, true);
    EXPECT_TRUE(paintedBounds(scene.snapshot()).isEmpty());

    scene.target.getShadow().setDrawingEnabled(true, false);
    const auto painted = paintedBounds(scene.snapshot());
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_TRUE(juce::Rectangle<int>(30, 30, 140, 80).contains(painted)) << painted.toString();

    scene.target.getShadow().setDrawingEnabled(false, false);
    EXPECT_TRUE(paintedBounds(scene.snapshot()).isEmpty()) << "drawing off";
}

TEST(ShadowStyles, DrawingAroundWhatTheClipLeavesOutKeepsEveryPixel)
{
    // On a grey ground, the clip leaving out two rectangles (as opaque
    // parts in front do); the renderer told of them, of one the clip keeps
    // and of one outside the area, or of none.
    const juce::Rectangle<int> area(10, 6, 140, 80);
    // Both runs have the same clip and differ only in the list passed to the renderer, so the list
    // may save work but must not change a pixel.
    const auto render = [&](bool told, bool interior)
    {
        juce::Image image(juce::Image::ARGB, 170, 100, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff505860u));
        g.excludeClipRegion({40, 20, 60, 30});
        g.excludeClipRegion({120, 0, 20, 50});
        QXVShadowRenderer renderer;
        renderer.setStyle(QXVShadowLook::SteelRaisedLarge);
        renderer.setMargin(20, 20);
        renderer.setExcludesInterior(interior);
        juce::Path outline;
        outline.addRoundedRectangle(20.0f, 20.0f, 100.0f, 40.0f, 6.0f);
        juce::RectangleList<int> leftOut;
        // The third rectangle lies across the outline's lower left edge, where the clip still lets
        // pixels through; leaving it out on the word of the list alone would make a hole in the
        // shadow. The fourth lies beyond the area, which ends at (150, 86).
        if (told)
            for (const auto& r : {juce::Rectangle<int>(40, 20, 60, 30), juce::Rectangle<int>(120, 0, 20, 50),
                                  juce::Rectangle<int>(20, 60, 30, 10), juce::Rectangle<int>(160, 90, 5, 5)})
                leftOut.add(r);
        renderer.render(g, area, outline, leftOut);
        renderer.render(g, area, outline, leftOut); // the second from its cached image
        return image;
    };
    // Leaving out the interior also cuts away part of the drawing, so the list is tried with and
    // without it.
    for (const bool interior : {false, true})
    {
        const auto plain = render(false, interior);
        EXPECT_FALSE(paintedBounds(plain).isEmpty());
        EXPECT_EQ(countDifferingPixels(render(true, interior), plain), 0) << "interior left out " << interior;
    }
}
