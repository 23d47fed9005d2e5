#include "GalleryRender.h"
#include "ReverbShifterSheets.h"

// The reverb view (predelay free and synced) and the shifter view (each
// frequency range) on prepared nodes after some blocks.
TEST(Gallery, ReverbShifterViews)
{
    GalleryInstance instance;
    instance.processor.setRateAndBufferSizeDetails(48000.0, 512);
    instance.processor.prepareToPlay(48000.0, 512);
    {
        tessaly::gallery::ReverbViewSheet sheet(&instance.processor);
        renderSheet(sheet, "reverb views");
    }
    {
        tessaly::gallery::ShifterViewSheet sheet(&instance.processor);
        renderSheet(sheet, "shifter views");
    }
    instance.processor.releaseResources();
}
