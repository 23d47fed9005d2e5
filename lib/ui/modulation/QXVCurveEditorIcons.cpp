/*
 * Hands out the curve editor's icons as SVG text, each as a pointer and a byte count. Most come
 * from the embedded binary data, while the two chevrons are string literals assembled here by
 * macro. Both kinds have static storage, so a caller neither frees the data nor has to worry about
 * its lifetime.
 */
#include "ui/modulation/QXVCurveEditorIcons.h"

#include <QXVBinaryData.h>

#include <cstring>

namespace QXVCurveEditorIcons
{
namespace
{
Icon make(const char* text)
{
    // The length leaves out the terminating zero.
    return {text, std::strlen(text)};
}

Icon embedded(const char* data, int size)
{
    return {data, static_cast<size_t>(size)};
}
// Pastes Size onto the name, so each resource must come with a matching size constant.
#define QXV_EMBEDDED(name) embedded(QXVBinaryData::name, QXVBinaryData::name##Size)

// Width and height are turned into text, so they must be written as plain numbers: 20, 20 gives
// the viewBox 0 0 20 20. The body must be a string literal to join its neighbours.
#define QXV_SVG(w, h, body)                                                                                  \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" #w "\" height=\"" #h "\" viewBox=\"0 0 " #w " " #h  \
    "\">" body "</svg>"

constexpr const char* chevronLeftSvg =
    QXV_SVG(20, 20, "<path d=\"M12.5 4.5L7 10L12.5 15.5L11.2 16.8L4.4 10L11.2 3.2Z\" fill=\"#A6AEC0\"/>");
constexpr const char* chevronRightSvg =
    QXV_SVG(20, 20, "<path d=\"M7.5 4.5L13 10L7.5 15.5L8.8 16.8L15.6 10L8.8 3.2Z\" fill=\"#A6AEC0\"/>");

} // namespace

Icon undo()
{
    return QXV_EMBEDDED(Curve_Undo_Icon_24x24_svg);
}
Icon redo()
{
    return QXV_EMBEDDED(Curve_Redo_Icon_24x24_svg);
}
Icon eraser()
{
    return QXV_EMBEDDED(Curve_Eraser_Icon_24x24_svg);
}
Icon magnet()
{
    return QXV_EMBEDDED(Magnet_Icon_24x24_svg);
}
Icon die()
{
    return QXV_EMBEDDED(Curve_Dice_Icon_13x16_svg);
}
Icon arrow()
{
    return QXV_EMBEDDED(Arrow_svg);
}
Icon presetRandom()
{
    return QXV_EMBEDDED(Shuffle_svg);
}
Icon presetSave()
{
    return QXV_EMBEDDED(Save_Icon_24x24_svg);
}
Icon chevronLeft()
{
    return make(chevronLeftSvg);
}
Icon chevronRight()
{
    return make(chevronRightSvg);
}

// The numbers are the cursor modes that the stamps use. A mode without a case, such as 0, gives a
// null pointer and size 0, so a caller has to check before loading it.
Icon toolShape(int mode)
{
    switch (mode)
    {
    case 1:
        return QXV_EMBEDDED(Step_svg);
    case 2:
        return QXV_EMBEDDED(Saw_Up_svg);
    case 3:
        return QXV_EMBEDDED(Saw_Down_svg);
    case 4:
        return QXV_EMBEDDED(Half_Step_Left_svg);
    case 5:
        return QXV_EMBEDDED(Half_Step_Right_svg);
    case 6:
        return QXV_EMBEDDED(Half_Step_Smoothed_Left_svg);
    case 7:
        return QXV_EMBEDDED(Half_Step_Smoothed_Right_svg);
    case 8:
        return QXV_EMBEDDED(Sine_Tool_svg);
    case 9:
        return QXV_EMBEDDED(Inverted_Sine_svg);
    case 10:
        return QXV_EMBEDDED(Smooth_Step_Up_svg);
    case 11:
        return QXV_EMBEDDED(Smooth_Step_Down_svg);
    case 12:
        return QXV_EMBEDDED(Triangle_Up_svg);
    case 13:
        return QXV_EMBEDDED(Triangle_Down_svg);
    case 14:
        return QXV_EMBEDDED(Speed_Bump_Up_svg);
    case 15:
        return QXV_EMBEDDED(Speed_Bump_Down_svg);
    case 18:
        return QXV_EMBEDDED(Sharkfin_Up_svg);
    case 19:
        return QXV_EMBEDDED(Sharkfin_Down_svg);
    default:
        return {nullptr, 0};
    }
}
} // namespace QXVCurveEditorIcons
