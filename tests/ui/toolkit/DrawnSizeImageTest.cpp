// An image kept at the drawn pixel size: made once per scale and size, drawn
// where a stretched paint of its source would be.

#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVDrawnSizeImage.h"

using namespace tessaly::test::ui;

namespace
{
// A double-size source: left half red, right half blue, a green bottom row band.
juce::Image makeSource()
{
    juce::Image image(juce::Image::ARGB, 40, 60, true);
    juce::Graphics g(image);
    g.setColour(juce::Colour(0xffff0000u));
    g.fillRect(0, 0, 20, 60);
    g.setColour(juce::Colour(0xff0000ffu));
    g.fillRect(20, 0, 20, 60);
    g.setColour(juce::Colour(0xff00ff00u));
    // The band is filled last so that it covers both halves. Halved to 20 by 30, its source rows
    // 50 to 59 become rows 25 to 29.
    g.fillRect(0, 50, 40, 10);
    return image;
}

// The area is in units and the target is 64 units square, so scale 2 gives 128 by 128 pixels and
// the transform places the same area at twice the pixel position. What draw returns, whether it
// had to make the image, goes to built when a pointer is given.
juce::Image paint(QXVDrawnSizeImage& image, float scale, juce::Rectangle<float> area, bool* built = nullptr)
{
    juce::Image target(juce::Image::ARGB, juce::roundToInt(64 * scale), juce::roundToInt(64 * scale), true);
    juce::Graphics g(target);
    g.addTransform(juce::AffineTransform::scale(scale));
    g.setColour(juce::Colours::white.withAlpha(0.2f)); // the opacity a colour leaves does not dim the image
    const bool b = image.draw(g, area);
    if (built != nullptr)
        *built = b;
    return target;
}
} // namespace

TEST(DrawnSizeImage, IsMadeOncePerScaleAndSizeAndLandsWhereTheAreaIs)
{
    QXVDrawnSizeImage image(makeSource());
    bool built = false;
    const juce::Rectangle<float> area(10.0f, 4.0f, 20.0f, 30.0f);
    auto target = paint(image, 1.0f, area, &built);
    EXPECT_TRUE(built);
    EXPECT_EQ(image.getDrawnImage().getWidth(), 20);
    EXPECT_EQ(image.getDrawnImage().getHeight(), 30);
    // The area spans x 10 to 29 and y 4 to 33. Target x 12 is column 2 of the drawn image, source
    // column 4 and so red; x 27 is source column 34, blue; y 32 is row 28, source row 56, inside
    // the green band.
    EXPECT_TRUE(colourIs(pixelAt(target, 12, 10), 0xffff0000u));
    EXPECT_TRUE(colourIs(pixelAt(target, 27, 10), 0xff0000ffu));
    EXPECT_TRUE(colourIs(pixelAt(target, 20, 32), 0xff00ff00u));
    // The target starts clear, so the pixels just outside the four edges must still have alpha 0.
    EXPECT_EQ(target.getPixelAt(9, 10).getAlpha(), 0);
    EXPECT_EQ(target.getPixelAt(30, 10).getAlpha(), 0);
    EXPECT_EQ(target.getPixelAt(20, 3).getAlpha(), 0);
    EXPECT_EQ(target.getPixelAt(20, 34).getAlpha(), 0);

    paint(image, 1.0f, area.withPosition(30.0f, 20.0f), &built);
    EXPECT_FALSE(built) << "a move alone reuses it";
    EXPECT_EQ(image.getBuildCount(), 1);

    target = paint(image, 2.0f, area, &built);
    EXPECT_TRUE(built);
    EXPECT_EQ(image.getDrawnImage().getWidth(), 40);
    EXPECT_EQ(image.getDrawnImage().getHeight(), 60);
    EXPECT_EQ(image.getDrawnImage(), image.getSource()) << "at its own size the source is used as it is";
    // At scale 2 the area starts at pixel 20, 8 and ends before 60, 68, so these two points lie in
    // the second column from either side.
    EXPECT_TRUE(colourIs(pixelAt(target, 21, 8), 0xffff0000u));
    EXPECT_TRUE(colourIs(pixelAt(target, 58, 8), 0xff0000ffu));
    EXPECT_EQ(target.getPixelAt(19, 20).getAlpha(), 0);
    EXPECT_EQ(target.getPixelAt(60, 20).getAlpha(), 0);

    // A width of 24 units at scale 2 needs 48 pixels, which the 40-pixel image cannot serve.
    paint(image, 2.0f, area.withWidth(24.0f), &built);
    EXPECT_TRUE(built) << "another size";
    image.setSource(makeSource());
    // Scale and size repeat the paint before, which leaves the new source as the one reason to
    // build again.
    paint(image, 2.0f, area.withWidth(24.0f), &built);
    EXPECT_TRUE(built) << "another source";

    QXVDrawnSizeImage empty;
    EXPECT_FALSE(empty.draw(*std::make_unique<juce::Graphics>(target), area));
}

namespace
{
// A plate with a see-through rim (alpha 128) around an opaque body, drawn
// stretched over a panel that holds opaque children, one inside a
// see-through child, and some that the framework does not leave out of the
// clip (turned, half faded, hidden).
struct PlatePanel : juce::Component
{
    // An opaque child fills its whole bounds, as setOpaque promises. A see-through one draws just
    // a 2-unit frame, so the plate has to show inside it.
    struct Child : juce::Component
    {
        Child(juce::uint32 colour, bool opaque) : colour(colour) { setOpaque(opaque); }
        void paint(juce::Graphics& g) override
        {
            g.setColour(juce::Colour(colour));
            if (isOpaque())
                g.fillAll();
            else
                g.drawRect(getLocalBounds(), 2);
        }
        juce::uint32 colour;
    };

    PlatePanel() : plate(makePlate())
    {
        setOpaque(false);
        for (auto* child : {&opaque, &holder, &turned, &faded, &hidden})
            addAndMakeVisible(child);
        // Inner lies within holder, so its bounds count from holder's corner: 5, 5 there is 55, 13
        // in the panel. A hole cut without that shift would miss it.
        holder.addAndMakeVisible(inner);
        opaque.setBounds(10, 10, 30, 20);
        holder.setBounds(50, 8, 40, 40);
        inner.setBounds(5, 5, 20, 25);
        turned.setBounds(12, 50, 20, 20);
        // The pivot 22, 60 is the centre of the bounds, so the child turns in place and its
        // upright bounding box is larger than what it covers.
        turned.setTransform(juce::AffineTransform::rotation(0.3f, 22.0f, 60.0f));
        faded.setBounds(60, 55, 25, 15);
        faded.setAlpha(0.5f);
        // Hidden would cover nearly the whole panel. If it were counted as a cover, most of the
        // plate would go missing and the comparison would fail.
        hidden.setBounds(2, 2, 90, 70);
        hidden.setVisible(false);
        // The plate is drawn into 96 by 76 units, which is 192 by 152 pixels at scale 2, so the
        // 190 by 150 source is resampled at all the tested scales.
        setSize(100, 80);
    }
    static juce::Image makePlate()
    {
        juce::Image image(juce::Image::ARGB, 190, 150, true);
        juce::Graphics g(image);
        g.setColour(juce::Colour(0x80ff8000u));
        g.fillAll();
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2040a0u), 0.0f, 0.0f,
                                               juce::Colour(0xffa04020u), 190.0f, 150.0f, false));
        g.fillRect(14, 12, 160, 126);
        return image;
    }
    void paint(juce::Graphics& g) override
    {
        if (!overChildren)
            plate.draw(g, getLocalBounds().toFloat().reduced(2.0f), withHoles ? this : nullptr);
    }
    void paintOverChildren(juce::Graphics& g) override
    {
        // Here the children are already painted, so a hole would let their colours through. The
        // same component is passed as in paint, yet nothing may be left out.
        if (overChildren)
            plate.draw(g, getLocalBounds().toFloat().reduced(2.0f), withHoles ? this : nullptr);
    }

    QXVDrawnSizeImage plate;
    Child opaque{0xff00c000u, true}, holder{0xffffffffu, false}, inner{0xffc000c0u, true},
        turned{0xff00c0c0u, true}, faded{0xffc0c000u, true}, hidden{0xff000000u, true};
    bool withHoles = false, overChildren = false;
};
} // namespace

TEST(DrawnSizeImage, LeavingOutWhatOpaqueChildrenCoverKeepsEveryPixel)
{
    for (const bool overChildren : {false, true})
        for (const float scale : {1.0f, 2.0f, 1.5f})
        {
            SCOPED_TRACE(juce::String("scale ") + juce::String(scale) +
                         (overChildren ? ", over the children" : ""));
            PlatePanel panel;
            panel.overChildren = overChildren;
            // The reference is painted without holes by the same panel, so the flag is the one
            // thing that changes between the two snapshots.
            const auto whole = snapshotOf(panel, scale);
            panel.withHoles = true;
            EXPECT_EQ(countDifferingPixels(snapshotOf(panel, scale), whole), 0);
            // A clip that is not only the children's holes: a part of the panel repainted.
            const juce::Rectangle<int> part(20, 15, 45, 40);
            // The part covers x 20 to 64 and y 15 to 54, so its edges cut through opaque, inner
            // and turned.
            const auto partWith = panel.createComponentSnapshot(part, true, scale);
            panel.withHoles = false;
            EXPECT_EQ(countDifferingPixels(panel.createComponentSnapshot(part, true, scale), partWith), 0);
        }
}

TEST(DrawnSizeImage, TheOpaqueBoundsAreTheWholeUnitsItsOpaquePartCovers)
{
    juce::Image source(juce::Image::ARGB, 400, 200, true);
    {
        juce::Graphics g(source);
        g.setColour(juce::Colour(0xff102030u));
        g.fillRect(40, 20, 320, 160);
    }
    QXVDrawnSizeImage image(source);
    EXPECT_TRUE(image.getOpaqueBoundsIn({0.0f, 0.0f, 100.0f, 50.0f}).isEmpty()) << "none before a paint";
    for (const float scale : {1.0f, 2.0f})
    {
        juce::Image target(juce::Image::ARGB, 512, 512, true);
        juce::Graphics g(target);
        g.addTransform(juce::AffineTransform::scale(scale));
        const juce::Rectangle<float> area(6.0f, 4.0f, 200.0f, 100.0f);
        image.draw(g, area);
        // The source halved at scale 1 (its edge pixels blended with the
        // clear ones), as it is at scale 2.
        const auto bounds = image.getOpaqueBoundsIn(area);
        // At scale 1 the opaque block's x 40 to 360 halves to 20 to 180 and moves by 6, giving 26
        // to 186; y 20 to 180 becomes 14 to 94. No reported unit may lie outside that.
        EXPECT_TRUE(juce::Rectangle<int>(26, 14, 160, 80).contains(bounds)) << bounds.toString();
        // One unit may be lost on each side to the blended edge, but no more.
        EXPECT_TRUE(bounds.contains(juce::Rectangle<int>(27, 15, 158, 78))) << bounds.toString();
        for (int y = bounds.getY(); y < bounds.getBottom(); y += 7)
            for (int x = bounds.getX(); x < bounds.getRight(); x += 7)
                EXPECT_EQ(target
                              .getPixelAt(juce::roundToInt(static_cast<float>(x) * scale),
                                          juce::roundToInt(static_cast<float>(y) * scale))
                              .getAlpha(),
                          255);
    }
}
