#include "GalleryRender.h"
#include "PresetPopupSheets.h"
#include "support/MessageLoop.h"

#include <tuple>

// The preset popup: its strip on the Engine and Play pages, its open panel
// with packs, tags, rows and both cards (one with a picture, one without),
// hovered and not, and its search bar empty and holding text.
TEST(Gallery, PresetPopup)
{
    GalleryInstance instance;
    tessaly::gallery::seedPresetPopup(&instance.processor);
    tessaly::test::runMessageLoopFor(20);
    const std::tuple<int, bool, bool, const char*> sheets[] = {
        {0, false, false, "preset popup strip engine"},
        {3, false, false, "preset popup strip play"},
        {0, true, false, "preset popup panel"},
        {0, true, true, "preset popup panel hovered card"},
    };
    for (const auto& [page, open, hover, name] : sheets)
    {
        tessaly::gallery::PresetPopupSheet sheet(&instance.processor, page, open, hover);
        renderSheet(sheet, name);
    }
    tessaly::gallery::PresetSearchBarSheet bar(&instance.processor);
    renderSheet(bar, "preset popup search bar");
}
