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
    g.fillRect(0, 50, 40, 10);
    return image;
}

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
    EXPECT_TRUE(colourIs(pixelAt(target, 12, 10), 0xffff0000u));
    EXPECT_TRUE(colourIs(pixelAt(target, 27, 10), 0xff0000ffu));
    EXPECT_TRUE(colourIs(pixelAt(target, 20, 32), 0xff00ff00u));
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
    EXPECT_TRUE(colourIs(pixelAt(target, 21, 8), 0xffff0000u));
    EXPECT_TRUE(colourIs(pixelAt(target, 58, 8), 0xff0000ffu));
    EXPECT_EQ(target.getPixelAt(19, 20).getAlpha(), 0);
    EXPECT_EQ(target.getPixelAt(60, 20).getAlpha(), 0);

    paint(image, 2.0f, area.withWidth(24.0f), &built);
    EXPECT_TRUE(built) << "another size";
    image.setSource(makeSource());
    paint(image, 2.0f, area.withWidth(24.0f), &built);
    EXPECT_TRUE(built) << "another source";

    QXVDrawnSizeImage empty;
    EXPECT_FALSE(empty.draw(*std::make_unique<juce::Graphics>(target), area));
}
