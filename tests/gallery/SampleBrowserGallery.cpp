// The browser's pack and record rows, rendered as sheets.

#include "GalleryRender.h"
#include "SampleBrowserSheets.h"

#include "support/MessageLoop.h"

TEST(Gallery, SampleBrowserRows)
{
    GalleryInstance instance;
    tessaly::gallery::SampleBrowserRowsSheet sheet(&instance.processor);
    // The pictures decode in a job; the rows draw them once it answers.
    EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return sheet.picturesShown(); }, 5000));
    renderSheet(sheet, "sample browser rows");
}
