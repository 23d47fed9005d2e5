/*
 * Renders the main view with the mod matrix open, once per mode and once with the filter bypass
 * toggled, and then the mod matrix button on its own. One editor serves all the mode pictures, so
 * each is taken between open() and close().
 */
#include "GalleryRender.h"
#include "ModMatrixSheets.h"

#include "ui/shell/QXVTessalyMainView.h"

// The mod matrix as the open editor shows it, in its three modes, and with
// the filter bypass on.
TEST(Gallery, ModMatrixModes)
{
    using Mode = tessaly::gallery::ModMatrixEditor::Mode;
    // Declared before the editor so that it is destroyed after it, as the editor uses its
    // processor.
    GalleryInstance instance;
    tessaly::gallery::ModMatrixEditor editor(instance.processor);
    const std::pair<Mode, const char*> modes[] = {{Mode::global, "mod matrix global"},
                                                  {Mode::modulator, "mod matrix modulator"},
                                                  {Mode::parameter, "mod matrix parameter"}};
    for (const auto& [mode, name] : modes)
    {
        SCOPED_TRACE(name);
        editor.open(mode);
        renderSheet(editor.getMainView(), name);
        editor.close();
    }
    editor.open(Mode::global);
    editor.toggleFilterBypass();
    renderSheet(editor.getMainView(), "mod matrix filter bypass");
    // Toggled a second time to undo the first before the editor closes.
    editor.toggleFilterBypass();
    editor.close();
}

TEST(Gallery, ModMatrixButton)
{
    GalleryInstance instance;
    tessaly::gallery::ModMatrixButtonSheet sheet(instance.processor);
    renderSheet(sheet, "mod matrix button");
}
