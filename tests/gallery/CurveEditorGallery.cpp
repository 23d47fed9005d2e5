#include "CurveEditorSheets.h"
#include "GalleryRender.h"

// The curve editor of slot 1's drawn curve: the default curve, and a curve
// stamped with several shapes with a hovered segment and a selection.
TEST(Gallery, CurveEditor)
{
    GalleryInstance instance;
    using Content = tessaly::gallery::CurveEditorSheet::Content;
    const std::pair<Content, const char*> sheets[] = {{Content::defaultCurve, "curve editor default"},
                                                      {Content::stamped, "curve editor stamped"}};
    for (const auto& [content, name] : sheets)
    {
        SCOPED_TRACE(name);
        tessaly::gallery::CurveEditorSheet sheet(&instance.processor, content);
        renderSheet(sheet, name);
    }
}

// The whole curve container in the mouse tool and in the sine tool over a stamped curve.
TEST(Gallery, CurveContainer)
{
    GalleryInstance instance;
    using Content = tessaly::gallery::CurveContainerSheet::Content;
    const std::pair<Content, const char*> sheets[] = {{Content::mouseTool, "curve container mouse tool"},
                                                      {Content::shapeTool, "curve container shape tool"}};
    for (const auto& [content, name] : sheets)
    {
        SCOPED_TRACE(name);
        tessaly::gallery::CurveContainerSheet sheet(&instance.processor, content);
        renderSheet(sheet, name);
    }
}
