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
