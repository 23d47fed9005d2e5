#include "DelayChorusFilterSheets.h"
#include "GalleryRender.h"

using Sheet = tessaly::gallery::DelayChorusFilterSheet;

// The delay, chorus and filter views with live pictures, and the delay with
// each stage type in free and in synced time.
TEST(Gallery, DelayChorusFilterViews)
{
    GalleryInstance instance;
    {
        Sheet sheet(&instance.processor, Sheet::Kind::threeViews);
        renderSheet(sheet, "delay chorus filter views");
    }
    {
        Sheet sheet(&instance.processor, Sheet::Kind::delayTypesFree);
        renderSheet(sheet, "delay stage types free");
    }
    {
        Sheet sheet(&instance.processor, Sheet::Kind::delayTypesSynced);
        renderSheet(sheet, "delay stage types synced");
    }
}
