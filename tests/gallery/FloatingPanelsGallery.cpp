#include "FloatingPanelsSheets.h"
#include "GalleryRender.h"

// The floating panels over the Engine page: the base's card, the preset view
// with its save view and with its picker, the create-pack dialog empty and
// with a name.
TEST(Gallery, FloatingPanels)
{
    GalleryInstance instance;
    tessaly::gallery::seedSaveViewContent(&instance.processor);
    using Panel = tessaly::gallery::FloatingPanelsSheet::Panel;
    const std::pair<Panel, const char*> sheets[] = {
        {Panel::baseCard, "floating panel base card"},
        {Panel::presetSaveView, "floating preset view save view"},
        {Panel::presetPicker, "floating preset view picker"},
        {Panel::createPack, "create pack dialog"},
        {Panel::createPackNamed, "create pack dialog named"},
    };
    for (const auto& [panel, name] : sheets)
    {
        SCOPED_TRACE(name);
        tessaly::gallery::FloatingPanelsSheet sheet(&instance.processor, panel);
        renderSheet(sheet, name);
    }
}
