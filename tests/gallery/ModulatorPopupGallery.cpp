/*
 * Renders the modulator popup for five kinds of content, the key-modulation popup in two modes,
 * and a single curve view. Each sheet gets its own GalleryInstance, so properties, active slots
 * and sounding notes set up for one picture do not carry over to the next.
 */
#include "GalleryRender.h"
#include "ModulatorPopupSheets.h"

// The modulator popup on each kind of content.
TEST(Gallery, ModulatorPopup)
{
    using Content = tessaly::gallery::ModulatorPopupSheet::Content;
    const std::pair<Content, const char*> sheets[] = {{Content::envelope, "modulator popup envelope"},
                                                      {Content::lfo, "modulator popup lfo"},
                                                      {Content::curve, "modulator popup curve"},
                                                      {Content::follower, "modulator popup follower"},
                                                      {Content::keyMods, "modulator popup key mods"}};
    for (const auto& [content, name] : sheets)
    {
        // Adds the sheet's name to a failure message, which would otherwise not tell the loop
        // passes apart.
        SCOPED_TRACE(name);
        GalleryInstance instance;
        tessaly::gallery::ModulatorPopupSheet sheet(&instance.processor, content);
        renderSheet(sheet, name);
    }
}

// The key-modulation popup in both modes with two live voices, and one falling bent curve.
TEST(Gallery, KeyModPopup)
{
    for (const bool mpe : {true, false})
    {
        // Declared before the sheet, so it is destroyed after it: the sheet's views hold on to a
        // processor that is still alive.
        GalleryInstance instance;
        tessaly::gallery::KeyModPopupSheet sheet(&instance.processor, mpe);
        renderSheet(sheet, mpe ? "key mod popup mpe voices" : "key mod popup standard voices");
    }
    GalleryInstance instance;
    tessaly::gallery::FallingKeyModCurveSheet sheet(&instance.processor);
    renderSheet(sheet, "key mod curve falling bend");
}
