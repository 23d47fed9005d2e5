#include "GalleryRender.h"
#include "PhaserFlangerSheets.h"

// The phaser's view with its notch display, pad and blend lines.
TEST(Gallery, PhaserView)
{
    GalleryInstance instance;
    instance.processor.prepareToPlay(48000.0, 512);
    {
        tessaly::gallery::PhaserFlangerSheet sheet(&instance.processor, false);
        renderSheet(sheet, "phaser view");
    }
    instance.processor.releaseResources();
}

// The flanger's view in free mode and in scale mode in each style.
TEST(Gallery, FlangerViews)
{
    GalleryInstance instance;
    instance.processor.prepareToPlay(48000.0, 512);
    {
        tessaly::gallery::PhaserFlangerSheet sheet(&instance.processor, true);
        renderSheet(sheet, "flanger views");
    }
    instance.processor.releaseResources();
}
