#include "GalleryRender.h"
#include "ModMatrixRowsSheets.h"

// The mod matrix's amount sliders and skew curves.
TEST(Gallery, ModMatrixControls)
{
    GalleryInstance instance;
    tessaly::gallery::ModMatrixControlsSheet sheet(&instance.processor);
    renderSheet(sheet, "mod matrix controls");
}

// The routing list with its kinds of rows: routings, a bypassed one, a depth
// source, and the blank line.
TEST(Gallery, ModMatrixRows)
{
    GalleryInstance instance;
    tessaly::gallery::ModMatrixListSheet sheet(&instance.processor);
    renderSheet(sheet, "mod matrix rows");
}
