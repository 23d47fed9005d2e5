/*
 * Works an X11 screen as a user would and reads back what it shows: it fakes pointer and key
 * events, walks the window tree and copies screen pixels into pictures. The constructor opens one
 * display connection that the other session calls share; if that fails, the display stays null and
 * they return false, zero or something empty, or do nothing. Pictures hold their own pixels and
 * need no connection. The X error counts are separate from any session, shared by the whole
 * process and guarded by a mutex.
 */
#include "XTestSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace tessaly::host::x11
{
namespace
{
// Guards counts, whose text member could otherwise be copied while another thread is replacing it.
std::mutex errorMutex;
ErrorCounts counts;
} // namespace

void noteError(const void* errorEvent)
{
    // The argument must be null or point to an XErrorEvent. A null still raises the total, but
    // nothing else.
    const auto* event = static_cast<const XErrorEvent*>(errorEvent);
    const std::lock_guard<std::mutex> lock(errorMutex);
    ++counts.total;
    if (event == nullptr)
        return;
    // Counted apart and kept out of lastOther, so these errors never hide the text of a different
    // one.
    if (event->error_code == BadAtom)
    {
        ++counts.badAtom;
        return;
    }
    char text[96];
    std::snprintf(text, sizeof(text), "error %d, request %d.%d", static_cast<int>(event->error_code),
                  static_cast<int>(event->request_code), static_cast<int>(event->minor_code));
    counts.lastOther = text;
}

ErrorCounts errorCounts()
{
    const std::lock_guard<std::mutex> lock(errorMutex);
    return counts;
}

//==============================================================================
double Picture::dominantShare() const
{
    // An empty picture counts as a single colour, so a grab that failed looks blank rather than
    // varied.
    if (pixels.empty())
        return 1.0;
    std::unordered_map<std::uint32_t, int> histogram;
    int most = 0;
    // The maximum follows each increment, so no second pass is needed. Four pixels A, A, B, A give
    // 3 of 4, or 0.75.
    for (const auto p : pixels)
        most = std::max(most, ++histogram[p]);
    return static_cast<double>(most) / static_cast<double>(pixels.size());
}

int Picture::distinctColours() const
{
    std::unordered_map<std::uint32_t, int> seen;
    for (const auto p : pixels)
    {
        // A colour already present is ignored. The count stops at 4096, so that result means "at
        // least 4096".
        seen.emplace(p, 0);
        if (seen.size() >= 4096)
            break;
    }
    return static_cast<int>(seen.size());
}

double Picture::differenceFrom(const Picture& other) const
{
    // Pictures that cannot be compared count as wholly different, and so do two empty ones.
    if (width != other.width || height != other.height || pixels.empty())
        return 1.0;
    size_t differing = 0;
    // The match is exact: a pixel one level off counts as much as an inverted one. One changed
    // pixel in four gives 0.25.
    for (size_t i = 0; i < pixels.size(); ++i)
        differing += pixels[i] != other.pixels[i] ? 1 : 0;
    return static_cast<double>(differing) / static_cast<double>(pixels.size());
}

bool Picture::writePpm(const std::string& path) const
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Binary PPM: a text header, then three bytes per pixel, top row first.
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto p =
                pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // The pixel is 0xRRGGBB: 0x123456 is written as 0x12, 0x34, 0x56. The casts drop the
            // higher bits.
            row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // fclose stands first so that the file is closed even after a failed write. Its result matters
    // too, since buffered data may only fail to reach the disk here.
    return std::fclose(file) == 0 && ok;
}

//==============================================================================
struct Session::Impl
{
    // Null means the session is closed; the public calls test this before they use Xlib.
    Display* display = nullptr;
    ::Window root = 0;
};

Session::Session() : impl(std::make_unique<Impl>())
{
    // A null name makes Xlib use the DISPLAY environment variable.
    impl->display = XOpenDisplay(nullptr);
    if (impl->display == nullptr)
    {
        why = "the display could not be opened";
        return;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(impl->display, &eventBase, &errorBase, &major, &minor))
    {
        why = "the X server has no XTest extension";
        XCloseDisplay(impl->display);
        // Back to null, so that isOpen reports false and the destructor does not close the
        // connection twice.
        impl->display = nullptr;
        return;
    }
    impl->root = DefaultRootWindow(impl->display);
}

Session::~Session()
{
    if (impl->display != nullptr)
        XCloseDisplay(impl->display);
}

bool Session::isOpen() const noexcept
{
    return impl->display != nullptr;
}

int Session::screenWidth() const
{
    return impl->display != nullptr ? DisplayWidth(impl->display, DefaultScreen(impl->display)) : 0;
}

int Session::screenHeight() const
{
    return impl->display != nullptr ? DisplayHeight(impl->display, DefaultScreen(impl->display)) : 0;
}

bool Session::windowOrigin(unsigned long window, int& x, int& y) const
{
    if (impl->display == nullptr || window == 0)
        return false;
    ::Window child = 0;
    // Maps the window's top left corner to root coordinates, the ones moveTo, click and grab take.
    // x and y mean something only when the result is true.
    const auto ok =
        XTranslateCoordinates(impl->display, static_cast<::Window>(window), impl->root, 0, 0, &x, &y, &child);
    return ok != 0;
}

std::vector<unsigned long> Session::peerWindowsBelow(unsigned long window, int* viewable) const
{
    std::vector<unsigned long> found;
    if (viewable != nullptr)
        *viewable = 0;
    if (impl->display == nullptr || window == 0)
        return found;
    // Windows whose children are still to be listed. The starting window is only expanded, never
    // tested itself.
    std::vector<::Window> pending{static_cast<::Window>(window)};
    while (!pending.empty())
    {
        const auto current = pending.back();
        pending.pop_back();
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        // A window can vanish while the tree is being walked; its branch is then skipped and the
        // rest still searched.
        if (XQueryTree(impl->display, current, &root, &parent, &children, &count) == 0)
            continue;
        for (unsigned int i = 0; i < count; ++i)
        {
            // Queued whether or not it has hints, so a match nested inside a plain window is still
            // found.
            pending.push_back(children[i]);
            // Only the presence of the hints matters, not their content, so they are freed at
            // once.
            if (XWMHints* hints = XGetWMHints(impl->display, children[i]))
            {
                XFree(hints);
                found.push_back(children[i]);
                XWindowAttributes attributes{};
                // IsViewable requires all ancestors to be mapped as well, so a mapped child of a
                // hidden window is not counted. Without a counter the server is not asked.
                if (viewable != nullptr &&
                    XGetWindowAttributes(impl->display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable)
                    ++*viewable;
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

bool Session::isFocusBelow(unsigned long window) const
{
    if (impl->display == nullptr || window == 0)
        return false;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(impl->display, &focus, &revert);
    // None and PointerRoot are special values, not windows whose parents could be followed. Focus
    // on the given window itself does not count as below it.
    if (focus == None || focus == PointerRoot || focus == static_cast<::Window>(window))
        return false;
    // Climbs from the focus towards the root, which visits one chain of parents instead of the
    // whole tree below the window.
    for (::Window current = focus; current != 0;)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(impl->display, current, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        // Tested before the root check, so the answer is also right when the given window is the
        // root.
        if (parent == static_cast<::Window>(window))
            return true;
        if (parent == root)
            return false;
        current = parent;
    }
    return false;
}

void Session::moveTo(int x, int y)
{
    if (impl->display == nullptr)
        return;
    XTestFakeMotionEvent(impl->display, DefaultScreen(impl->display), x, y, CurrentTime);
    // Waits until the server has processed the event, so a later grab or click comes after the
    // move. False keeps events already queued.
    XSync(impl->display, False);
}

void Session::click(int x, int y, int button)
{
    if (impl->display == nullptr)
        return;
    // A faked button event carries no position; it lands wherever the pointer is.
    moveTo(x, y);
    XTestFakeButtonEvent(impl->display, static_cast<unsigned int>(button), True, CurrentTime);
    XSync(impl->display, False);
    XTestFakeButtonEvent(impl->display, static_cast<unsigned int>(button), False, CurrentTime);
    XSync(impl->display, False);
}

void Session::pressEscape()
{
    if (impl->display == nullptr)
        return;
    const auto code = XKeysymToKeycode(impl->display, XK_Escape);
    XTestFakeKeyEvent(impl->display, code, True, CurrentTime);
    XSync(impl->display, False);
    XTestFakeKeyEvent(impl->display, code, False, CurrentTime);
    XSync(impl->display, False);
}

void Session::pressKey(unsigned long keysym)
{
    if (impl->display == nullptr)
        return;
    // Keycodes depend on the keyboard mapping, so the code is looked up at each call. No modifier
    // is held: a keysym that sits on a shifted level gives the bare key.
    const auto code = XKeysymToKeycode(impl->display, static_cast<KeySym>(keysym));
    XTestFakeKeyEvent(impl->display, code, True, CurrentTime);
    XSync(impl->display, False);
    XTestFakeKeyEvent(impl->display, code, False, CurrentTime);
    XSync(impl->display, False);
}

Picture Session::grab(int x, int y, int width, int height) const
{
    Picture picture;
    if (impl->display == nullptr)
        return picture;
    const int left = std::max(0, x), top = std::max(0, y);
    // XGetImage rejects an area reaching outside the screen, so it is clipped first. With x = -10
    // and width = 100 the picture covers columns 0 to 89 and is 90 wide; callers must go by the
    // picture's own size.
    const int right = std::min(screenWidth(), x + width), bottom = std::min(screenHeight(), y + height);
    if (right <= left || bottom <= top)
        return picture;
    XImage* image = XGetImage(impl->display, impl->root, left, top, static_cast<unsigned int>(right - left),
                              static_cast<unsigned int>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;
    picture.width = right - left;
    picture.height = bottom - top;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    // Only this layout lets the rows be read directly as 32-bit words; any other goes through the
    // slower XGetPixel.
    const bool plain32 = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                         image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                         image->byte_order == LSBFirst;
    for (int row = 0; row < picture.height; ++row)
    {
        auto* out = picture.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(picture.width);
        if (plain32)
        {
            // Rows may be padded, so each one starts at a multiple of bytes_per_line rather than
            // of the width.
            const auto* in =
                reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
            // The top byte carries no colour; clearing it keeps stray bits from making equal
            // colours compare as different.
            for (int column = 0; column < picture.width; ++column)
                out[column] = in[column] & 0xffffffu;
        }
        else
        {
            for (int column = 0; column < picture.width; ++column)
                out[column] = static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xffffffu;
        }
    }
    // Frees the pixel data together with the image, so everything needed has to be copied by now.
    XDestroyImage(image);
    return picture;
}
} // namespace tessaly::host::x11
