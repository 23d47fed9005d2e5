// What an editor's first paint finds made ahead: the background plate's copy
// at the editor's pixel size is made on the thread that decodes the plate,
// while the views are built, and the first paint draws that very copy, at
// every scale the editor may open at.
#include "ui/UiTestSupport.h"

#include "support/ScopedTestFolders.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/toolkit/QXVEmbeddedImages.h"

#include <QXVBinaryData.h>

using namespace tessaly::test::ui;

TEST(EditorFirstPaint, DrawsThePlateCopyMadeWithItsDecodeAtTheScaleItOpensAt)
{
    struct Case
    {
        const char* what;
        juce::var stored; // void: none stored
    };
    const Case cases[] = {
        {"no scale stored", {}},
        {"1.25", 1.25},
        {"0.75", 0.75},
        {"2 (made smaller on a display it does not fit)", 2.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        tessaly::test::ScopedTestFolders folders;
        QXVEmbeddedImages::clear(); // decoded anew by the editor below
        Instance instance;
        if (!c.stored.isVoid())
            instance.settings().setProperty("EDITOR_SCALE_FACTOR", c.stored);
        auto& editor = instance.openEditor();
        auto& main = *editor.getMainView();
        const int width = editor.getWidth(), height = editor.getHeight();

        // Before any paint: the copy at the editor's size is there (or being made).
        const auto plate =
            QXVEmbeddedImages::get(QXVBinaryData::backplate_dark_png, QXVBinaryData::backplate_dark_pngSize);
        ASSERT_TRUE(plate.isValid());
        QXVEmbeddedImages::Resampled ahead;
        ASSERT_TRUE(QXVEmbeddedImages::findResampled(plate, width, height, ahead))
            << width << " x " << height;
        EXPECT_EQ(main.getBackground().getBuildCount(), 0) << "nothing painted yet";

        // The Engine page (where the plate shows) painted at the device scale 1.
        const auto image = snapshotOf(editor, 1.0f);
        EXPECT_EQ(image.getWidth(), width);
        EXPECT_EQ(main.getBackground().getDrawnImage().getWidth(), width);
        EXPECT_EQ(main.getBackground().getDrawnImage().getHeight(), height);
        EXPECT_EQ(main.getBackground().getDrawnImage().getPixelData(), ahead.drawn.getPixelData())
            << "the first paint resampled the plate again";
        instance.closeEditor();
    }
}
