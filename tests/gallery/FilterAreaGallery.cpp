#include "FilterAreaSheets.h"
#include "GalleryRender.h"

// The Engine page's filters, FM and AM, and mixer pages, on and off.
TEST(Gallery, FilterArea)
{
    for (const bool off : {false, true})
    {
        SCOPED_TRACE(off);
        GalleryInstance instance;
        {
            tessaly::gallery::FilterAreaSheet sheet(instance.processor, off);
            renderSheet(sheet, off ? "filter area off looks" : "filter area pages");
        }
        instance.processor.releaseResources();
    }
}
