/*
 * Warps the X pointer over a display connection of its own; without one, moves do nothing.
 */
#include "support/UiDriver.h"

#include <X11/Xlib.h>

namespace tessaly::test
{
XPointer::XPointer() : display(XOpenDisplay(nullptr)) {}

XPointer::~XPointer()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

void XPointer::moveTo(juce::Point<int> screen)
{
    if (display == nullptr)
        return;
    auto* d = static_cast<Display*>(display);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, screen.x, screen.y);
    // Xlib buffers requests, so without this the warp could stay unsent.
    XSync(d, False);
}
} // namespace tessaly::test
