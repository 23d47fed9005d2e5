// The smart sub oscillator panel: on with its partial bars and a gain badge,
// in the phase view, and off; and its display at three moments of a held
// note with the detune moving.

#include "GalleryRender.h"
#include "SmartOscSheets.h"

#include "support/MessageLoop.h"

TEST(Gallery, SmartOscPanels)
{
    GalleryInstance instance;
    TessalyAudioProcessor offProcessor;
    tessaly::gallery::SmartOscSheet sheet(&instance.processor, &offProcessor);
    tessaly::test::runMessageLoopFor(20);
    renderSheet(sheet, "smart oscillator panels");
    instance.processor.releaseResources();
}

TEST(Gallery, SmartOscDetuneMoving)
{
    GalleryInstance instance;
    tessaly::gallery::SmartOscDetuneSheet sheet(&instance.processor);
    tessaly::test::runMessageLoopFor(20);
    renderSheet(sheet, "smart oscillator detune moving");
    instance.processor.releaseResources();
}
