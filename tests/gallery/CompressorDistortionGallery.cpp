// The compressor and distortion views as sheets of the gallery.
#include "CompressorDistortionSheets.h"
#include "GalleryRender.h"

// Each test prepares its own instance at 48 kHz with blocks of 512 samples, passes one kind of
// sheet to renderSheet under its own name and then releases the resources. The inner block
// destroys the sheet, whose views were given the processor's address, before releaseResources runs
// and before the instance goes.
TEST(Gallery, CompressorBands)
{
    GalleryInstance instance;
    instance.processor.setRateAndBufferSizeDetails(48000.0, 512);
    instance.processor.prepareToPlay(48000.0, 512);
    {
        tessaly::gallery::CompressorDistortionSheet sheet(
            &instance.processor, tessaly::gallery::CompressorDistortionSheet::compressorBands);
        renderSheet(sheet, "compressor_bands");
    }
    instance.processor.releaseResources();
}

TEST(Gallery, DistortionPages)
{
    GalleryInstance instance;
    instance.processor.setRateAndBufferSizeDetails(48000.0, 512);
    instance.processor.prepareToPlay(48000.0, 512);
    {
        tessaly::gallery::CompressorDistortionSheet sheet(
            &instance.processor, tessaly::gallery::CompressorDistortionSheet::distortionPages);
        renderSheet(sheet, "distortion_pages");
    }
    instance.processor.releaseResources();
}
