// The sampler panel on and off, in both warp modes, with and without a
// sample, and with the sample pickers open.

#include "GalleryRender.h"
#include "SamplerSheets.h"

#include "support/MessageLoop.h"

namespace
{
void renderSamplers(bool pickersOpen, const juce::String& name)
{
    GalleryInstance instance;
    TessalyAudioProcessor flex, empty, off;
    tessaly::gallery::SamplerSheet sheet({&instance.processor, &flex, &empty, &off}, pickersOpen);
    tessaly::test::runMessageLoopFor(30);
    renderSheet(sheet, name);
}
} // namespace

TEST(Gallery, SamplerPanels)
{
    renderSamplers(false, "sampler panels");
}

TEST(Gallery, SamplerPanelsWithThePickersOpen)
{
    renderSamplers(true, "sampler panels pickers open");
}
