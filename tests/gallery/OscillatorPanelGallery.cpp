// The wavetable oscillator panels, on and off, with the picker closed and
// open, and the display's four views with its overlays.

#include "GalleryRender.h"
#include "OscillatorPanelSheets.h"

#include "support/MessageLoop.h"

TEST(Gallery, OscillatorPanels)
{
    GalleryInstance instance;
    TessalyAudioProcessor offProcessor;
    tessaly::gallery::OscillatorPanelSheet sheet(&instance.processor, &offProcessor, false);
    tessaly::test::runMessageLoopFor(20);
    renderSheet(sheet, "oscillator panels");
}

TEST(Gallery, OscillatorPanelsWithThePickerOpen)
{
    GalleryInstance instance;
    TessalyAudioProcessor offProcessor;
    tessaly::gallery::OscillatorPanelSheet sheet(&instance.processor, &offProcessor, true);
    tessaly::test::runMessageLoopFor(20);
    renderSheet(sheet, "oscillator panels picker open");
}

TEST(Gallery, OscillatorPanelViews)
{
    GalleryInstance instance;
    {
        tessaly::gallery::OscillatorPanelViewsSheet sheet(&instance.processor);
        tessaly::test::runMessageLoopFor(20);
        renderSheet(sheet, "oscillator panel views");
    }
    instance.processor.releaseResources();
}
