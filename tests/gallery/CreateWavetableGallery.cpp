// The create-wavetable panel in its three states: the option cells, the note
// entry with a suggestion, and the slicing animation.

#include "CreateWavetableSheets.h"
#include "GalleryRender.h"

#include "support/MessageLoop.h"

TEST(Gallery, CreateWavetablePanels)
{
    GalleryInstance instance;
    tessaly::gallery::CreateWavetableSheet sheet(&instance.processor);
    tessaly::test::runMessageLoopFor(20);
    renderSheet(sheet, "create wavetable panel states");
}
