#include "QXVHostWindow.h"

namespace
{
QXVHostWindow::Listener::Forward& forwardReplacement()
{
    static QXVHostWindow::Listener::Forward replacement;
    return replacement;
}

// The X side, below the framework code (X's headers define names the framework uses).
bool sendKeyToParent(void* nativeWindow, unsigned long keysym, bool shift, bool ctrl, bool alt);
int mapStateOf(void* nativeWindow); // 2 viewable, 1 not, 0 unknown
} // namespace

std::optional<bool> QXVHostWindow::isViewable(void* nativeWindow)
{
    const int state = nativeWindow != nullptr ? mapStateOf(nativeWindow) : 0;
    if (state == 0)
        return std::nullopt;
    return state == 2;
}

unsigned long QXVHostWindow::keysymOf(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Keys with an X keysym of the 0xff00 page: the framework keeps the low byte
    // (arrows, paging, Home/End, Insert/Delete and F-keys with its extended flag;
    // Tab, Return, Escape and Backspace as their control codes).
    constexpr int extended = 0x10000000;
    if ((code & extended) != 0)
        return 0xff00u | static_cast<unsigned long>(code & 0xff);
    switch (code)
    {
    case 0x08:
    case 0x09:
    case 0x0d:
    case 0x1b:
        return 0xff00u | static_cast<unsigned long>(code);
    default:
        break;
    }
    const auto character =
        key.getTextCharacter() != 0 ? key.getTextCharacter() : static_cast<juce::juce_wchar>(code);
    if (character >= 0x20 && character <= 0xff)
        return static_cast<unsigned long>(juce::CharacterFunctions::toLowerCase(character));
    if (character > 0xff)
        return 0x01000000u | static_cast<unsigned long>(character);
    return 0;
}

bool QXVHostWindow::forwardToParentWindow(void* nativeWindow, const juce::KeyPress& key)
{
    const auto keysym = keysymOf(key);
    if (nativeWindow == nullptr || keysym == 0)
        return false;
    const auto mods = key.getModifiers();
    const bool shift = mods.isShiftDown() ||
                       (keysym < 0x100 && juce::CharacterFunctions::isUpperCase(key.getTextCharacter()));
    return sendKeyToParent(nativeWindow, keysym, shift, mods.isCtrlDown(), mods.isAltDown());
}

QXVHostWindow::Listener::Forward QXVHostWindow::Listener::setForwardForTesting(Forward replacement)
{
    auto previous = std::move(forwardReplacement());
    forwardReplacement() = std::move(replacement);
    return previous;
}

bool QXVHostWindow::Listener::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == nullptr)
        return false;
    auto* topLevel = origin->getTopLevelComponent();
    if (const auto& replacement = forwardReplacement())
        return replacement(*topLevel, key);
    auto* peer = topLevel->getPeer();
    return peer != nullptr && forwardToParentWindow(peer->getNativeHandle(), key);
}

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>

namespace
{
// One connection of our own for the sends, opened on first use and kept for the
// process (the framework's is not reachable from here).
Display* display()
{
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}

bool sendKeyToParent(void* nativeWindow, unsigned long keysym, bool shift, bool ctrl, bool alt)
{
    auto* d = display();
    const auto window = reinterpret_cast<Window>(nativeWindow);
    if (d == nullptr || window == 0)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree(children);
    if (parent == 0 || parent == root)
        return false; // a window of its own, not inside a host's
    const auto keycode = XKeysymToKeycode(d, static_cast<KeySym>(keysym));
    if (keycode == 0)
        return false;

    XEvent event{};
    event.xkey.display = d;
    event.xkey.window = parent;
    event.xkey.root = root;
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    event.xkey.state = (shift ? ShiftMask : 0u) | (ctrl ? ControlMask : 0u) | (alt ? Mod1Mask : 0u);
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    Window pointerRoot = 0, pointerChild = 0;
    if (XQueryPointer(d, parent, &pointerRoot, &pointerChild, &rootX, &rootY, &x, &y, &buttons) != 0)
    {
        event.xkey.x = x;
        event.xkey.y = y;
        event.xkey.x_root = rootX;
        event.xkey.y_root = rootY;
    }
    // Up the tree to the nearest window that listens for the key.
    event.type = KeyPress;
    XSendEvent(d, parent, True, KeyPressMask, &event);
    event.type = KeyRelease;
    XSendEvent(d, parent, True, KeyReleaseMask, &event);
    XFlush(d);
    return true;
}

int mapStateOf(void* nativeWindow)
{
    auto* d = display();
    XWindowAttributes attributes{};
    if (d == nullptr || XGetWindowAttributes(d, reinterpret_cast<Window>(nativeWindow), &attributes) == 0)
        return 0;
    return attributes.map_state == IsViewable ? 2 : 1;
}
} // namespace
#else
namespace
{
bool sendKeyToParent(void*, unsigned long, bool, bool, bool)
{
    return false;
}
int mapStateOf(void*)
{
    return 0;
}
} // namespace
#endif
