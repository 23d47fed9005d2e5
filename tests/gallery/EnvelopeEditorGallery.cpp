#include "EnvelopeEditorSheets.h"
#include "GalleryRender.h"

// The modulator editors bound to real nodes: the amp and a slot envelope.
TEST(Gallery, EnvelopeEditors)
{
    GalleryInstance instance;
    tessaly::gallery::ModulatorEditorSheet sheet(&instance.processor,
                                                 tessaly::gallery::ModulatorEditorSheet::Content::envelopes);
    renderSheet(sheet, "envelope editors");
}

// The follower editor with a trace and the LFO display with a preview.
TEST(Gallery, FollowerAndLfoDisplay)
{
    GalleryInstance instance;
    tessaly::gallery::ModulatorEditorSheet sheet(
        &instance.processor, tessaly::gallery::ModulatorEditorSheet::Content::followerAndLfo);
    renderSheet(sheet, "follower editor and lfo display");
}
