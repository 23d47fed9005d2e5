// The keyboard paints its keys from images at the drawn pixel size, made once
// per scale, height and compact flag, and draws the same as from the
// double-size images.

#include "ui/UiTestSupport.h"

#include "ui/keyboard/QXVTessalyKeyboard.h"

using namespace tessaly::test::ui;

namespace
{
juce::Image paintAt(QXVTessalyKeyboard& keyboard, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(keyboard.getWidth()) * scale),
                      juce::roundToInt(static_cast<float>(keyboard.getHeight()) * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    keyboard.paintEntireComponent(g, true);
    return image;
}
} // namespace

TEST(KeyboardPaintCache, DrawnSizeImagesAreMadeOncePerScaleHeightAndLook)
{
    tessaly::test::ScopedTestFolders folders;
    Instance instance;
    QXVTessalyKeyboard keyboard(instance.processor.get());
    keyboard.setSize(720, 144);

    paintAt(keyboard, 1.0f);
    const int firstBuilds = keyboard.getDrawnKeyImageBuildCount();
    EXPECT_GT(firstBuilds, 0);
    EXPECT_LE(keyboard.getNumDrawnKeyImages(), keyboard.getNumKeyImages());
    EXPECT_EQ(keyboard.getDrawnKeyImageScale(), 1.0f);
    paintAt(keyboard, 1.0f);
    EXPECT_EQ(keyboard.getDrawnKeyImageBuildCount(), firstBuilds) << "a second paint makes nothing";

    keyboard.setSize(600, 144); // width alone
    paintAt(keyboard, 1.0f);
    EXPECT_EQ(keyboard.getDrawnKeyImageBuildCount(), firstBuilds);

    paintAt(keyboard, 2.0f); // another scale
    EXPECT_EQ(keyboard.getDrawnKeyImageScale(), 2.0f);
    const int secondBuilds = keyboard.getDrawnKeyImageBuildCount();
    EXPECT_GT(secondBuilds, firstBuilds);
    paintAt(keyboard, 2.0f);
    EXPECT_EQ(keyboard.getDrawnKeyImageBuildCount(), secondBuilds);

    keyboard.setSize(600, 120); // the height: the key images and their drawn forms again
    const int keyBuilds = keyboard.getKeyImageBuildCount();
    paintAt(keyboard, 2.0f);
    EXPECT_EQ(keyboard.getKeyImageBuildCount(), keyBuilds);
    EXPECT_GT(keyboard.getDrawnKeyImageBuildCount(), secondBuilds);

    const int beforeCompact = keyboard.getDrawnKeyImageBuildCount();
    keyboard.compact = 1;
    keyboard.setSize(600, 60);
    paintAt(keyboard, 2.0f);
    EXPECT_GT(keyboard.getDrawnKeyImageBuildCount(), beforeCompact);
}

// The cached paint matches a paint that stretches the double-size images
// each time (the reference here), key by key, at both scales.
TEST(KeyboardPaintCache, TheCachedPaintLooksLikeTheStretchedImages)
{
    tessaly::test::ScopedTestFolders folders;
    Instance instance;
    QXVTessalyKeyboard keyboard(instance.processor.get());
    keyboard.setSize(720, 144);
    keyboard.getKeyboardState().noteOn(1, 62, 1.0f);
    keyboard.pollHeldNotes();
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto cached = paintAt(keyboard, scale);
        for (const int note : {53, 62, 64, 65})
        {
            SCOPED_TRACE(note);
            // The double-size white key image stretched onto the key, as the paint did before.
            const auto area = keyboard.getRectangleForKey(note);
            const auto source =
                keyboard.getKeyImage({QXVTessalyKeyboard::imageBaseKey, note == 62, false, false});
            ASSERT_TRUE(source.isValid());
            juce::Image reference(juce::Image::ARGB, cached.getWidth(), cached.getHeight(), true);
            {
                juce::Graphics g(reference);
                g.addTransform(juce::AffineTransform::scale(scale));
                g.drawImageTransformed(source,
                                       juce::AffineTransform::scale(area.getWidth() / source.getWidth(),
                                                                    area.getHeight() / source.getHeight())
                                           .translated(area.getX(), area.getY()));
            }
            int differing = 0, compared = 0;
            // Below the black keys' strip, where only the white key is drawn.
            const auto box = (area.withTrimmedTop(44.0f) * scale).toNearestInt().reduced(2);
            for (int y = box.getY(); y < box.getBottom(); y += 3)
                for (int x = box.getX(); x < box.getRight(); x += 3)
                {
                    ++compared;
                    differing += !coloursMatch(pixelAt(reference, x, y), pixelAt(cached, x, y), 12);
                }
            EXPECT_LT(differing, compared / 50) << differing << " of " << compared;
        }
    }
    keyboard.getKeyboardState().noteOff(1, 62, 0.0f);
}
