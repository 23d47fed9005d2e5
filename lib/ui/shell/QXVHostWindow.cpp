#include "QXVHostWindow.h"

#include "ui/toolkit/QXVWindowEvents.h"

// The key goes to the host's top-level window holding the editor (not only the
// direct parent): some hosts embed the editor in windows of theirs that take no keys.
//
// Only a key from the keyboard is passed on. A key event that another program
// sent is one a host already had: hosts pass the keys of their own window on
// to the plug-in's (a GTK socket does so for every key, a host's grab of the
// keyboard for the plug-in too), so sending it back would go round in a
// circle, each press doubled on the way. A key passed on that comes back is
// dropped before any view sees it (QXVWindowEvents).

namespace
{
QXVHostWindow::Listener::Forward& forwardReplacement()
{
    static QXVHostWindow::Listener::Forward replacement;
    return replacement;
}

// The X side, below the framework code (X's headers define names the framework uses).
bool sendKeyToParent(void* nativeWindow, unsigned long keysym, bool shift, bool ctrl, bool alt);
int mapStateOf(void* nativeWindow);           // 2 viewable, 1 not, 0 unknown
unsigned int keycodeOf(unsigned long keysym); // 0 for none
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
    QXVWindowEvents::watch();
    if (origin == nullptr || QXVWindowEvents::isHandlingSentKey(keycodeOf(keysymOf(key))))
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

unsigned int keycodeOf(unsigned long keysym)
{
    auto* d = display();
    return d != nullptr && keysym != 0 ? XKeysymToKeycode(d, static_cast<KeySym>(keysym)) : 0u;
}

// Whether a window carries WM_STATE: a client's top-level window under a window manager.
bool isClientTopLevel(Display* d, Window window)
{
    static const Atom wmState = XInternAtom(d, "WM_STATE", True);
    if (wmState == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(d, window, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                        &items, &after, &data) == Success &&
                     type != 0;
    if (data != nullptr)
        XFree(data);
    return has;
}

bool sendKeyToParent(void* nativeWindow, unsigned long keysym, bool shift, bool ctrl, bool alt)
{
    auto* d = display();
    const auto window = reinterpret_cast<Window>(nativeWindow);
    if (d == nullptr || window == 0)
        return false;
    // Up from the window the editor sits in to the host's top-level window (the
    // one with WM_STATE, else the last below the root): hosts take their keys
    // there, whatever window of theirs holds the editor.
    Window root = 0, parent = 0, target = 0, current = window;
    for (int depth = 0; depth < 64; ++depth)
    {
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, current, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        if (parent == 0 || parent == root)
            break;
        target = parent;
        if (isClientTopLevel(d, parent))
            break;
        current = parent;
    }
    if (target == 0)
        return false; // a window of its own, not inside a host's
    const auto keycode = XKeysymToKeycode(d, static_cast<KeySym>(keysym));
    if (keycode == 0)
        return false;

    XEvent event{};
    event.xkey.display = d;
    event.xkey.window = target;
    event.xkey.root = root;
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    event.xkey.state = (shift ? ShiftMask : 0u) | (ctrl ? ControlMask : 0u) | (alt ? Mod1Mask : 0u);
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    Window pointerRoot = 0, pointerChild = 0;
    if (XQueryPointer(d, target, &pointerRoot, &pointerChild, &rootX, &rootY, &x, &y, &buttons) != 0)
    {
        event.xkey.x = x;
        event.xkey.y = y;
        event.xkey.x_root = rootX;
        event.xkey.y_root = rootY;
    }
    QXVWindowEvents::notePassedOn(keycode, nativeWindow);
    event.type = KeyPress;
    XSendEvent(d, target, False, KeyPressMask, &event);
    event.type = KeyRelease;
    XSendEvent(d, target, False, KeyReleaseMask, &event);
    // Sent before the next event is read: one that comes back is known as such.
    XSync(d, False);
    return true;
}

// While it lives, the errors of our connection are dropped (the window asked
// about may be gone: a host destroys its window with the editor's in it);
// other connections' go to the handler there was. A request with a reply (as
// XGetWindowAttributes) has had its error handled by the time it returns.
// Message thread.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* d) : trapped(d)
    {
        previous = XSetErrorHandler(handle);
        active = this;
    }
    ~ErrorTrap()
    {
        XSetErrorHandler(previous);
        active = nullptr;
    }
    bool failed() const noexcept { return errors > 0; }

private:
    static int handle(Display* d, XErrorEvent* event)
    {
        if (active != nullptr && d == active->trapped)
        {
            ++active->errors;
            return 0;
        }
        return active != nullptr && active->previous != nullptr ? active->previous(d, event) : 0;
    }

    static inline ErrorTrap* active = nullptr;
    Display* trapped;
    XErrorHandler previous = nullptr;
    int errors = 0;
};

int mapStateOf(void* nativeWindow)
{
    auto* d = display();
    if (d == nullptr)
        return 0;
    XWindowAttributes attributes{};
    const ErrorTrap trap(d);
    if (XGetWindowAttributes(d, reinterpret_cast<Window>(nativeWindow), &attributes) == 0 || trap.failed())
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
unsigned int keycodeOf(unsigned long)
{
    return 0;
}
} // namespace
#endif
