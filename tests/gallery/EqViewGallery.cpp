#include "EqViewSheets.h"
#include "GalleryRender.h"

// The EQ view of slot A: empty, with three filters and one selected, and
// with a right-clicked morph point (the point menu's target) selected.
TEST(Gallery, EqView)
{
    GalleryInstance instance;
    using Content = tessaly::gallery::EqViewSheet::Content;
    const std::pair<Content, const char*> sheets[] = {
        {Content::empty, "eq view empty"},
        {Content::threeFilters, "eq view three filters"},
        {Content::pointMenuTarget, "eq view point menu target"}};
    for (const auto& [content, name] : sheets)
    {
        SCOPED_TRACE(name);
        tessaly::gallery::EqViewSheet sheet(&instance.processor, content);
        renderSheet(sheet, name);
    }
}
