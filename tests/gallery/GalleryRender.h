#pragma once

// What every gallery test uses: the renderer and a plug-in instance with its own
// support folder. Each sheet's test may live in a file of its own.
#include "GallerySheets.h"
#include "TessalyAudioProcessor.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// Renders each sheet at scale 1 and 2 into <build>/gallery/<sheet>@1x.png and
// @2x.png; a sheet that throws, asserts (the harness fails the test) or comes
// out blank fails.
namespace
{
inline juce::File galleryFolder()
{
    return juce::File(juce::String::fromUTF8(TESSALY_GALLERY_DIR));
}

inline void renderSheet(juce::Component& sheet, const juce::String& name)
{
    ASSERT_TRUE(galleryFolder().createDirectory());
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        const auto image =
            sheet.createComponentSnapshot(sheet.getLocalBounds(), true, static_cast<float>(scale));
        ASSERT_EQ(image.getWidth(), sheet.getWidth() * scale);
        ASSERT_EQ(image.getHeight(), sheet.getHeight() * scale);
        int drawn = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                drawn += image.getPixelAt(x, y).getARGB() != tessaly::gallery::sheetBackground;
        EXPECT_GT(drawn, 0) << "the sheet is blank";

        const auto file = galleryFolder().getChildFile(name + "@" + juce::String(scale) + "x.png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat png;
        ASSERT_TRUE(png.writeImageToStream(image, stream));
    }
}

// A plug-in instance for the widgets, with its own support folder.
struct GalleryInstance
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};
} // namespace
