#include "GalleryRender.h"
#include "InstrumentViewSheets.h"

// The Engine page on each of its six tabs (three sheets, one tab of each
// group selected in each) and the tab bar's states: solo colours, sources
// off, meters.
TEST(Gallery, InstrumentView)
{
    GalleryInstance instance;
    using Sheet = tessaly::gallery::InstrumentPageSheet;
    Sheet::Sources allOn;
    Sheet::Sources samplerSoloed;
    samplerSoloed.soloed = 4;
    samplerSoloed.on[2] = false;
    const struct
    {
        int engine, processing;
        Sheet::Sources sources;
        const char* caption;
        const char* name;
    } pages[] = {
        {0, 3, allOn, "Wavetables and Filters", "instrument view wavetables and filters"},
        {1, 4, allOn, "Granular and FM | AM", "instrument view granular and fm am"},
        {2, 5, samplerSoloed, "Sub | Sampler and Mix, the sampler soloed, the granulator off",
         "instrument view sub and sampler and mix"},
    };
    for (const auto& p : pages)
    {
        SCOPED_TRACE(p.name);
        Sheet sheet(&instance.processor, p.engine, p.processing, p.sources, p.caption);
        renderSheet(sheet, p.name);
    }
    TessalyAudioProcessor soloedProcessor;
    tessaly::gallery::InstrumentTabStatesSheet states(&instance.processor, &soloedProcessor);
    renderSheet(states, "instrument tab states");
}
