#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVEmbeddedImages.h"
#include <QXVBinaryData.h>

using tessaly::test::ScopedTestFolders;

namespace
{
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

// Embedded pictures are decoded once and shared until the last editor closes;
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

    const auto folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("tessaly-images");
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
