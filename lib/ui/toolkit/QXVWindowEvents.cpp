// The framework's X11 declarations (its display and its symbol table) are
// wanted for the watch and the focus query.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QXVWindowEvents.h"

#include "core/QXVPrivateMember.h"

#include <algorithm>
#include <array>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The component a window hands the focus to as it gets the window system's
// focus back is a private member of the framework's window.
struct LastFocusedTag : qxv::PrivateMemberTag<LastFocusedTag>
{
};
} // namespace
template struct qxv::PrivateMember<LastFocusedTag, &juce::ComponentPeer::lastFocusedComponent>;

namespace
{
// The framework's X key press event type (its headers take X's name for it).
constexpr int keyPressType = 2;
// How long a key passed on to the host counts as coming back when it arrives again.
constexpr juce::uint32 comeBackMs = 1000;

// The keys passed on lately (keycode and window) and the key press the
// framework is handling. The framework reads its events on its message thread;
// the lock is for a host that passes keys from another.
struct KeyTraffic
{
    struct Passed
    {
        unsigned int keycode = 0;
        unsigned long window = 0;
        juce::uint32 until = 0;
    };
    std::mutex lock;
    std::array<Passed, 16> passed{};
    size_t next = 0;
    // The key press last taken from the framework's queue.
    bool handling = false, sent = false;
    unsigned int keycode = 0;

    bool cameBack(unsigned int code, unsigned long window)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const std::lock_guard<std::mutex> guard(lock);
        return std::any_of(passed.begin(), passed.end(),
                           [&](const Passed& p) {
                               return p.keycode == code && p.window == window &&
                                      static_cast<juce::int32>(p.until - now) > 0;
                           });
    }
};

KeyTraffic& traffic()
{
    static KeyTraffic keys;
    return keys;
}

// A window of the framework's getting the focus back keeps it with the
// component that holds it now (the framework would hand it to the one that
// held it when the window lost it).
void keepFocusedComponent(::Window window)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer(i);
            reinterpret_cast<::Window>(peer->getNativeHandle()) == window && focused->getPeer() == peer)
            peer->*privateMember(LastFocusedTag{}) = focused;
}

juce::X11Symbols::XNextEvent frameworkNextEvent = nullptr;
Atom xembedAtom = None;

// The framework's reading of its next event, with the watch's look at it
// before the framework handles it.
int nextEvent(::Display* d, XEvent* event)
{
    const int result = frameworkNextEvent(d, event);
    constexpr long xembedFocusIn = 4;
    if (event->type == FocusIn ||
        (event->type == ClientMessage && xembedAtom != None && event->xclient.message_type == xembedAtom &&
         event->xclient.format == 32 && event->xclient.data.l[1] == xembedFocusIn))
        keepFocusedComponent(event->xany.window);

    auto& keys = traffic();
    const bool isKey = event->type == keyPressType || event->type == KeyRelease;
    // One that came back has no window left, which the framework skips.
    if (isKey && event->xkey.send_event && keys.cameBack(event->xkey.keycode, event->xany.window))
        event->xany.window = None;
    const std::lock_guard<std::mutex> guard(keys.lock);
    keys.handling = event->type == keyPressType && event->xany.window != None;
    keys.sent = keys.handling && event->xkey.send_event;
    keys.keycode = keys.handling ? event->xkey.keycode : 0;
    return result;
}
} // namespace

void QXVWindowEvents::watch()
{
    // Only a display the framework already opened is watched.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    if (x11->xNextEvent == &nextEvent)
        return;
    xembedAtom = x11->xInternAtom(display, "_XEMBED", True);
    frameworkNextEvent = x11->xNextEvent;
    x11->xNextEvent = &nextEvent;
}

void QXVWindowEvents::notePassedOn(unsigned int keycode, void* nativeWindow)
{
    auto& keys = traffic();
    const std::lock_guard<std::mutex> guard(keys.lock);
    keys.passed[keys.next] = {keycode, reinterpret_cast<unsigned long>(nativeWindow),
                              juce::Time::getMillisecondCounter() + comeBackMs};
    keys.next = (keys.next + 1) % keys.passed.size();
}

bool QXVWindowEvents::isHandlingSentKey(unsigned int keycode)
{
    auto& keys = traffic();
    const std::lock_guard<std::mutex> guard(keys.lock);
    // Taken once: a press that a view used leaves no mark on the next.
    const bool sent = keys.handling && keys.sent && keys.keycode == keycode;
    keys.handling = false;
    return sent;
}

QXVWindowEvents::FocusPlace QXVWindowEvents::whereFocusIs(const juce::Component& component)
{
    auto* peer = component.getPeer();
    // Only a display the framework already opened is asked.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return FocusPlace::unknown;
    const auto own = reinterpret_cast<::Window>(peer->getNativeHandle());
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();

    // The window below the root that holds a window (the host's top-level
    // window or its frame), and whether the walk up passed the editor's own.
    struct Walk
    {
        ::Window topLevel = 0;
        bool passedOwn = false;
    };
    const auto walkUp = [&](::Window window)
    {
        Walk walk;
        for (int depth = 0; depth < 64 && window != 0; ++depth)
        {
            walk.passedOwn = walk.passedOwn || window == own;
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (x11->xQueryTree(display, window, &root, &parent, &children, &count) == 0)
                return Walk{};
            if (children != nullptr)
                x11->xFree(children);
            if (parent == 0 || parent == root)
            {
                walk.topLevel = window;
                return walk;
            }
            window = parent;
        }
        return Walk{};
    };

    ::Window focused = 0;
    int revert = 0;
    x11->xGetInputFocus(display, &focused, &revert);
    if (focused == None || focused == PointerRoot)
        return FocusPlace::elsewhere;
    const auto focus = walkUp(focused);
    if (focus.topLevel == 0)
        return FocusPlace::unknown; // gone while asked
    if (focus.passedOwn)
        return FocusPlace::thisWindow;
    const auto ownWalk = walkUp(own);
    if (ownWalk.topLevel == 0)
        return FocusPlace::unknown;
    return ownWalk.topLevel == focus.topLevel && ownWalk.topLevel != own ? FocusPlace::hostWindow
                                                                         : FocusPlace::elsewhere;
}
#else
void QXVWindowEvents::watch() {}

void QXVWindowEvents::notePassedOn(unsigned int, void*) {}

bool QXVWindowEvents::isHandlingSentKey(unsigned int)
{
    return false;
}

QXVWindowEvents::FocusPlace QXVWindowEvents::whereFocusIs(const juce::Component&)
{
    return FocusPlace::unknown;
}
#endif
