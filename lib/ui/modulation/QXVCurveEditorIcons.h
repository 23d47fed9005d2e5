#pragma once

#include <cstddef>

// The curve editor's own icons: embedded resources of resources/icons/ (the
// chevrons are small inline texts), flat shapes on a transparent ground,
// recoloured by the buttons that show them.
namespace QXVCurveEditorIcons
{
struct Icon
{
    const char* data;
    size_t size;
};

// Undo and redo arrows, eraser, magnet (24 x 24), die (13 x 16).
Icon undo();
Icon redo();
Icon eraser();
Icon magnet();
Icon die();
// The mouse-pointer arrow of the select tool (15 x 19).
Icon arrow();
// The cursor tools' shapes, by cursor mode 1..15 and 18, 19 (empty for others).
Icon toolShape(int mode);
// The curve preset bar's random (14 x 14) and save (24 x 24) icons and its chevrons (20 x 20).
Icon presetRandom();
Icon presetSave();
Icon chevronLeft();
Icon chevronRight();
} // namespace QXVCurveEditorIcons
