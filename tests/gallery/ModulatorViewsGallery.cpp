#include "GalleryRender.h"
#include "ModulatorViewsSheets.h"

// The four single modulator views on their own, and the modulator popup on
// every kind of source (key modulation only exists there).
TEST(Gallery, ModulatorViews)
{
    using Kind = tessaly::gallery::ModulatorViewSheet::Kind;
    const std::pair<Kind, const char*> kinds[] = {{Kind::envelope, "envelope"},
                                                  {Kind::lfo, "lfo"},
                                                  {Kind::curve, "curve"},
                                                  {Kind::follower, "follower"},
                                                  {Kind::keyMods, "key mods"}};
    for (const bool inPopup : {false, true})
        for (const auto& [kind, name] : kinds)
        {
            if (!inPopup && kind == Kind::keyMods)
                continue;
            const juce::String sheetName =
                juce::String(inPopup ? "modulator views popup " : "modulator views ") + name;
            SCOPED_TRACE(sheetName);
            GalleryInstance instance;
            tessaly::gallery::ModulatorViewSheet sheet(&instance.processor, kind, inPopup);
            renderSheet(sheet, sheetName);
        }
}
