// The granulator panel on and off, in each playback mode, with a held note's
// grains and with its sample picker open; the grain shape display at three shapes.

#include "GalleryRender.h"
#include "GranularSheets.h"

#include "support/MessageLoop.h"

TEST(Gallery, GranularPanels)
{
    GalleryInstance instance;
    TessalyAudioProcessor oneShot, loop, pingPong, off, picker;
    tessaly::gallery::GranularSheet sheet({&instance.processor, &oneShot, &loop, &pingPong, &off, &picker});
    tessaly::test::runMessageLoopFor(30);
    renderSheet(sheet, "granular panels");
}

TEST(Gallery, GrainShapeDisplays)
{
    GalleryInstance instance;
    TessalyAudioProcessor flat, square;
    tessaly::gallery::GrainShapeSheet sheet({&instance.processor, &flat, &square});
    tessaly::test::runMessageLoopFor(10);
    renderSheet(sheet, "grain shape displays");
}
