#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVEmbeddedImages.h"
#include "ui/toolkit/QXVShadowRenderer.h"
#include <QXVBinaryData.h>

#include <optional>

using tessaly::test::ScopedTestFolders;

namespace
{
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// A shadow of style 4 around a rounded outline, rendered into a 120 x 80 area.
juce::Image shadowOf(QXVShadowRenderer& renderer, float corner)
{
    juce::Path outline;
    outline.addRoundedRectangle(10.0f, 10.0f, 100.0f, 60.0f, corner);
    renderer.setStyle(static_cast<QXVShadowLook::Look>(4));
    renderer.setMargin(0, 0);
    juce::Image target(juce::Image::ARGB, 120, 80, true);
    juce::Graphics g(target);
    renderer.render(g, {0, 0, 120, 80}, outline);
    return target;
}

// The same shadow drawn at the device scale 2.
juce::Image shadowAtScale2(QXVShadowRenderer& renderer)
{
    juce::Path outline;
    outline.addRoundedRectangle(10.0f, 10.0f, 100.0f, 60.0f, 6.0f);
    renderer.setStyle(static_cast<QXVShadowLook::Look>(4));
    renderer.setMargin(0, 0);
    juce::Image target(juce::Image::ARGB, 240, 160, true);
    juce::Graphics g(target);
    g.addTransform(juce::AffineTransform::scale(2.0f));
    renderer.render(g, {0, 0, 120, 80}, outline);
    return target;
}

juce::Image drawnAt(QXVDrawnSizeImage& image, juce::Rectangle<float> area)
{
    juce::Image target(juce::Image::ARGB, 200, 200, true);
    juce::Graphics g(target);
    image.draw(g, area);
    return target;
}

juce::File writePng(const juce::File& file, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 4, 4, true);
    image.clear(image.getBounds(), colour);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file;
}
} // namespace

// Embedded pictures are decoded once and shared until they are let go;
// a file on disk is decoded again when it changed, and only the last requested
// files are kept.
TEST(EmbeddedImages, DecodeOnceKeepFilesByTheirChangeAndLetGoOnClear)
{
    ScopedTestFolders folders;
    QXVEmbeddedImages::clear();
    const auto a = QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                          QXVBinaryData::default_pack_cover_pngSize);
    ASSERT_TRUE(a.isValid());
    const auto b = QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                          QXVBinaryData::default_pack_cover_pngSize);
    EXPECT_EQ(a.getPixelData(), b.getPixelData()) << "decoded once";
    EXPECT_FALSE(QXVEmbeddedImages::get(nullptr, 10).isValid());
    const char notAnImage[] = "not an image";
    EXPECT_FALSE(QXVEmbeddedImages::get(notAnImage, sizeof(notAnImage)).isValid());

    // A folder of this run's own: copies of the suite running side by side write their own files.
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("tessaly-images", "", false);
    folder.createDirectory();
    const auto file = writePng(folder.getChildFile("cover.png"), juce::Colours::red);
    const auto red = QXVEmbeddedImages::getFromFile(file);
    ASSERT_TRUE(red.isValid());
    EXPECT_EQ(QXVEmbeddedImages::getFromFile(file).getPixelData(), red.getPixelData()) << "kept";
    writePng(file, juce::Colours::blue);
    file.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5));
    EXPECT_EQ(QXVEmbeddedImages::getFromFile(file).getPixelAt(1, 1), juce::Colours::blue) << "decoded again";

    // Past the limit the least recently requested file goes first.
    for (int i = 0; i < QXVEmbeddedImages::keptFiles + 3; ++i)
        QXVEmbeddedImages::getFromFile(
            writePng(folder.getChildFile(juce::String(i) + ".png"), juce::Colours::green));
    EXPECT_EQ(QXVEmbeddedImages::size(), 1 + QXVEmbeddedImages::keptFiles);

    QXVEmbeddedImages::clear();
    EXPECT_EQ(QXVEmbeddedImages::size(), 0);
    folder.deleteRecursively();
}

// A prefetched picture is the one a plain decode gives, and the same object
// on every request; the last keeper lets the pictures and the shadows go.
TEST(EmbeddedImages, PrefetchedPicturesAreThePlainDecodeAndTheLastKeeperLetsGo)
{
    QXVEmbeddedImages::clear();
    const auto plain = juce::ImageFileFormat::loadFrom(QXVBinaryData::default_pack_cover_png,
                                                       QXVBinaryData::default_pack_cover_pngSize);
    std::optional<QXVEmbeddedImages::Keeper> first, second;
    first.emplace();
    second.emplace();
    QXVEmbeddedImages::prefetch(
        {{QXVBinaryData::default_pack_cover_png, QXVBinaryData::default_pack_cover_pngSize}, {nullptr, 4}});
    const auto fetched = QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                                QXVBinaryData::default_pack_cover_pngSize);
    ASSERT_TRUE(fetched.isValid());
    EXPECT_TRUE(samePixels(fetched, plain));
    EXPECT_EQ(QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                     QXVBinaryData::default_pack_cover_pngSize)
                  .getPixelData(),
              fetched.getPixelData());
    QXVShadowRenderer renderer;
    shadowOf(renderer, 6.0f);
    EXPECT_GT(QXVShadowRenderer::numKept(), 0);

    first.reset();
    EXPECT_EQ(QXVEmbeddedImages::size(), 1) << "kept while a keeper lives";
    second.reset();
    EXPECT_EQ(QXVEmbeddedImages::size(), 0);
    EXPECT_EQ(QXVShadowRenderer::numKept(), 0);
}

// Renderers that ask for the same shadow share one render, which draws what a
// render of its own would; another shape is rendered anew, and a renderer that
// renders again leaves the shared image as it was.
TEST(EmbeddedImages, KeptShadowsAreSharedAndDrawAsARenderOfTheirOwn)
{
    QXVShadowRenderer::clearKept();
    QXVShadowRenderer fresh;
    const auto alone = shadowOf(fresh, 6.0f);
    const auto freshImage = fresh.getCachedImage().createCopy();
    QXVShadowRenderer::clearKept();
    const auto otherShape = []
    {
        QXVShadowRenderer r;
        return shadowOf(r, 20.0f);
    }();
    QXVShadowRenderer::clearKept();

    QXVShadowRenderer a, b;
    const auto drawnA = shadowOf(a, 6.0f);
    const auto drawnB = shadowOf(b, 6.0f);
    EXPECT_EQ(a.getCachedImage().getPixelData(), b.getCachedImage().getPixelData()) << "one render shared";
    EXPECT_EQ(b.getRenderCount(), 1);
    EXPECT_TRUE(samePixels(drawnA, alone));
    EXPECT_TRUE(samePixels(drawnB, alone));
    EXPECT_EQ(a.getInterior(), fresh.getInterior());

    a.markStale();
    EXPECT_TRUE(samePixels(shadowOf(a, 20.0f), otherShape)) << "another shape is its own render";
    EXPECT_NE(a.getCachedImage().getPixelData(), b.getCachedImage().getPixelData());
    EXPECT_TRUE(samePixels(b.getCachedImage(), freshImage)) << "the shared image is not drawn into again";
    QXVShadowRenderer::clearKept();
}

// An embedded picture resampled for one view is the copy another view of the
// same size draws; a picture of the caller's own is never kept.
TEST(EmbeddedImages, ResampledCopiesOfKeptPicturesAreShared)
{
    QXVEmbeddedImages::clear();
    const auto picture = QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                                QXVBinaryData::default_pack_cover_pngSize);
    ASSERT_TRUE(picture.isValid());
    const juce::Rectangle<float> area(5.0f, 5.0f, 137.0f, 141.0f);
    QXVDrawnSizeImage own(picture.createCopy());
    const auto reference = drawnAt(own, area);

    QXVDrawnSizeImage first(picture), second(picture);
    const auto a = drawnAt(first, area);
    const auto b = drawnAt(second, area);
    EXPECT_EQ(first.getDrawnImage().getPixelData(), second.getDrawnImage().getPixelData());
    EXPECT_EQ(first.getOpaqueArea(), own.getOpaqueArea());
    EXPECT_TRUE(samePixels(a, reference));
    EXPECT_TRUE(samePixels(b, reference));

    QXVDrawnSizeImage otherOwn(own.getSource());
    drawnAt(otherOwn, area);
    EXPECT_NE(otherOwn.getDrawnImage().getPixelData(), own.getDrawnImage().getPixelData())
        << "a picture that is not kept is resampled by each";
    QXVEmbeddedImages::clear();
}

// A picture prefetched with a pixel size is resampled on the thread that
// decodes it: a view that draws it at that size draws that very copy, which
// is what its own resample gives; no other size is made ahead.
TEST(EmbeddedImages, APictureResampledWithItsDecodeIsTheCopyAViewOfThatSizeDraws)
{
    QXVEmbeddedImages::clear();
    const juce::Rectangle<float> area(5.0f, 5.0f, 137.0f, 141.0f);
    QXVDrawnSizeImage own(juce::ImageFileFormat::loadFrom(QXVBinaryData::default_pack_cover_png,
                                                          QXVBinaryData::default_pack_cover_pngSize));
    const auto reference = drawnAt(own, area);

    QXVEmbeddedImages::prefetch(
        {{QXVBinaryData::default_pack_cover_png, QXVBinaryData::default_pack_cover_pngSize, 137, 141}});
    const auto picture = QXVEmbeddedImages::get(QXVBinaryData::default_pack_cover_png,
                                                QXVBinaryData::default_pack_cover_pngSize);
    ASSERT_TRUE(picture.isValid());
    QXVEmbeddedImages::Resampled made;
    ASSERT_TRUE(QXVEmbeddedImages::findResampled(picture, 137, 141, made)) << "made with the decode";
    EXPECT_FALSE(QXVEmbeddedImages::findResampled(picture, 138, 141, made)) << "only the size asked for";
    ASSERT_TRUE(QXVEmbeddedImages::findResampled(picture, 137, 141, made));

    QXVDrawnSizeImage view(picture);
    const auto drawn = drawnAt(view, area);
    EXPECT_EQ(view.getDrawnImage().getPixelData(), made.drawn.getPixelData()) << "not resampled again";
    EXPECT_EQ(view.getOpaqueArea(), own.getOpaqueArea());
    EXPECT_TRUE(samePixels(drawn, reference));
    QXVEmbeddedImages::clear();
}

// Renderers of one shadow drawn at another device scale share its copy at
// that scale as well, which draws what a copy of its own does.
TEST(EmbeddedImages, ShadowsDrawnAtAnotherScaleShareOneScaledCopy)
{
    QXVEmbeddedImages::clear();
    QXVShadowRenderer::clearKept();
    const auto alone = []
    {
        QXVShadowRenderer r;
        return shadowAtScale2(r);
    }();
    QXVEmbeddedImages::clear();
    QXVShadowRenderer::clearKept();

    QXVShadowRenderer a, b;
    const auto drawnA = shadowAtScale2(a);
    const auto drawnB = shadowAtScale2(b);
    ASSERT_EQ(a.getCachedImage().getPixelData(), b.getCachedImage().getPixelData());
    EXPECT_EQ(a.getScaledCopy().getDrawnImage().getWidth(), 240);
    EXPECT_EQ(a.getScaledCopy().getDrawnImage().getPixelData(),
              b.getScaledCopy().getDrawnImage().getPixelData())
        << "one copy at scale 2";
    EXPECT_TRUE(samePixels(drawnA, alone));
    EXPECT_TRUE(samePixels(drawnB, alone));
    QXVEmbeddedImages::clear();
    QXVShadowRenderer::clearKept();
}
