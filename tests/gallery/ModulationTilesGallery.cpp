#include "GalleryRender.h"
#include "ModulationTilesSheets.h"

// The modulator tiles in every state, their handles and the row of slot tiles.
TEST(Gallery, ModulationTiles)
{
    GalleryInstance instance;
    tessaly::gallery::ModulationTilesSheet sheet(&instance.processor);
    renderSheet(sheet, "modulation tiles");
}
