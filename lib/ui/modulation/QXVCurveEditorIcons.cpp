#include "ui/modulation/QXVCurveEditorIcons.h"

#include <cstring>

namespace QXVCurveEditorIcons
{
namespace
{
Icon make(const char* text)
{
    return {text, std::strlen(text)};
}

#define QXV_SVG(w, h, body)                                                                                            \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" #w "\" height=\"" #h "\" viewBox=\"0 0 " #w " " #h "\">" body \
    "</svg>"

constexpr const char* undoSvg = QXV_SVG(24, 24,
    "<path d=\"M9 5L4 10L9 15\" fill=\"none\" stroke=\"#E4E4EB\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
    "<path d=\"M4 10H14C17.3 10 20 12.7 20 16C20 17.5 19.5 18.8 18.6 19.8\" fill=\"none\" stroke=\"#E4E4EB\" stroke-width=\"2\" stroke-linecap=\"round\"/>");
constexpr const char* redoSvg = QXV_SVG(24, 24,
    "<path d=\"M15 5L20 10L15 15\" fill=\"none\" stroke=\"#E4E4EB\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
    "<path d=\"M20 10H10C6.7 10 4 12.7 4 16C4 17.5 4.5 18.8 5.4 19.8\" fill=\"none\" stroke=\"#E4E4EB\" stroke-width=\"2\" stroke-linecap=\"round\"/>");
constexpr const char* eraserSvg = QXV_SVG(24, 24,
    "<path d=\"M14.5 4.5L20 10L11 19H6.5L4 16.5Z\" fill=\"none\" stroke=\"#E4E4EB\" stroke-width=\"1.8\" stroke-linejoin=\"round\"/>"
    "<path d=\"M9.5 9.5L15 15\" stroke=\"#E4E4EB\" stroke-width=\"1.8\"/>"
    "<path d=\"M11 19H20\" stroke=\"#E4E4EB\" stroke-width=\"1.8\" stroke-linecap=\"round\"/>");
constexpr const char* magnetSvg = QXV_SVG(24, 24,
    "<path d=\"M6 4V12A6 6 0 0 0 18 12V4\" fill=\"none\" stroke=\"#E4E4EB\" stroke-width=\"3\"/>"
    "<path d=\"M4.5 5.5H7.5M16.5 5.5H19.5\" fill=\"none\" stroke=\"#E4E4EB\" stroke-width=\"3\"/>");
constexpr const char* dieSvg = QXV_SVG(13, 16,
    "<path d=\"M6.5 1L12 4V11.5L6.5 15L1 11.5V4Z\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1.2\" stroke-linejoin=\"round\"/>"
    "<path d=\"M1 4L6.5 7L12 4M6.5 7V15\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1\"/>"
    "<circle cx=\"6.5\" cy=\"4\" r=\"0.5\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1.1\"/><circle cx=\"3.5\" cy=\"9\" r=\"0.45\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1\"/>"
    "<circle cx=\"9.5\" cy=\"8\" r=\"0.45\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1\"/><circle cx=\"9.5\" cy=\"11.5\" r=\"0.45\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1\"/>");
constexpr const char* arrowSvg = QXV_SVG(15, 19,
    "<path d=\"M1 1L1 16L5 12.5L8 18.5L10.5 17.3L7.6 11.4H13Z\" fill=\"#FFFFFF\"/>");
constexpr const char* presetRandomSvg = QXV_SVG(14, 14,
    "<path d=\"M1 3.5H3.5C7 3.5 7 10.5 10.5 10.5H13M1 10.5H3.5C7 10.5 7 3.5 10.5 3.5H13\" fill=\"none\" stroke=\"#A6AEC0\" stroke-width=\"1.3\"/>"
    "<path d=\"M11 1.5L13 3.5L11 5.5M11 8.5L13 10.5L11 12.5\" fill=\"none\" stroke=\"#A6AEC0\" stroke-width=\"1.3\"/>");
constexpr const char* presetSaveSvg = QXV_SVG(24, 24,
    "<path d=\"M5 4H16L20 8V19A1 1 0 0 1 19 20H5A1 1 0 0 1 4 19V5A1 1 0 0 1 5 4Z\" fill=\"none\" stroke=\"#A6AEC0\" stroke-width=\"1.5\"/>"
    "<path d=\"M8 4V9H15V4M7 20V14H17V20\" fill=\"none\" stroke=\"#A6AEC0\" stroke-width=\"1.5\"/>");
constexpr const char* chevronLeftSvg = QXV_SVG(20, 20, "<path d=\"M12.5 4.5L7 10L12.5 15.5L11.2 16.8L4.4 10L11.2 3.2Z\" fill=\"#A6AEC0\"/>");
constexpr const char* chevronRightSvg = QXV_SVG(20, 20, "<path d=\"M7.5 4.5L13 10L7.5 15.5L8.8 16.8L15.6 10L8.8 3.2Z\" fill=\"#A6AEC0\"/>");

#define QXV_TOOL(w, h, d) QXV_SVG(w, h, "<path d=\"" d "\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"1.6\"/>")
constexpr const char* toolSvgs[20] = {
    nullptr,
    QXV_SVG(13, 2, "<path d=\"M0 1H13\" fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"2\"/>"),
    QXV_TOOL(15, 15, "M1 14L14 1"),
    QXV_TOOL(14, 14, "M1 1L13 13"),
    QXV_TOOL(14, 14, "M1 1H7V13H13"),
    QXV_TOOL(14, 14, "M1 13H7V1H13"),
    QXV_TOOL(17, 13, "M1 1H8Q8 12 16 12"),
    QXV_TOOL(17, 13, "M16 1H9Q9 12 1 12"),
    QXV_TOOL(19, 15, "M1 7.5C3 -2 7.5 -2 9.5 7.5S16 17 18 7.5"),
    QXV_TOOL(19, 15, "M1 7.5C3 17 7.5 17 9.5 7.5S16 -2 18 7.5"),
    QXV_TOOL(14, 14, "M1 13Q7 13 7 7T13 1"),
    QXV_TOOL(14, 14, "M1 1Q7 1 7 7T13 13"),
    QXV_TOOL(14, 11, "M1 10L7 1L13 10"),
    QXV_TOOL(14, 12, "M1 1L7 11L13 1"),
    QXV_TOOL(17, 14, "M1 13Q3 13 4.5 7T8.5 1T12.5 7T16 13"),
    QXV_TOOL(17, 15, "M1 1Q3 1 4.5 7T8.5 14T12.5 8T16 1"),
    nullptr,
    nullptr,
    QXV_TOOL(18, 12, "M1 11Q3 1 9 1Q9 11 17 11"),
    QXV_TOOL(18, 12, "M1 1Q3 11 9 11Q9 1 17 1"),
};
} // namespace

Icon undo() { return make(undoSvg); }
Icon redo() { return make(redoSvg); }
Icon eraser() { return make(eraserSvg); }
Icon magnet() { return make(magnetSvg); }
Icon die() { return make(dieSvg); }
Icon arrow() { return make(arrowSvg); }
Icon presetRandom() { return make(presetRandomSvg); }
Icon presetSave() { return make(presetSaveSvg); }
Icon chevronLeft() { return make(chevronLeftSvg); }
Icon chevronRight() { return make(chevronRightSvg); }

Icon toolShape(int mode)
{
    if (mode < 0 || mode >= 20 || toolSvgs[mode] == nullptr)
        return {nullptr, 0};
    return make(toolSvgs[mode]);
}
} // namespace QXVCurveEditorIcons
