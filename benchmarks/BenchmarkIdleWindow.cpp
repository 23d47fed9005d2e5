/*
 * Replaces Xlib's default error handler, which exits the process, with one that ignores errors.
 */
#include "BenchmarkIdleWindow.h"

#include <X11/Xlib.h>

namespace tessaly::bench
{
namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void ignoreXErrors()
{
    XSetErrorHandler(ignoreXError);
}
} // namespace tessaly::bench
