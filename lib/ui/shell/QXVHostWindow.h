#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The editor's native window inside the host's. Message thread only.
//
// Keys: hands a key press that no view of the editor used to the host's window that
// holds the editor's native window, so that the host's own keys (the space bar
// starting its transport, its shortcuts) work while the editor has the keyboard
// focus. The framework's wrappers pass unused keys on only on macOS; on X11 the
// editor's window keeps the focus after a click, so the press (and its release)
// is sent to the host's top-level window that holds the editor (the one with
// WM_STATE, else the last window below the root), where hosts listen for keys.
// Only keys from the keyboard are passed on, each once: a key event another
// program sent (a host passing its keys on to the plug-in) is not, and one
// passed on that comes back is dropped before the views see it.
namespace QXVHostWindow
{
// Whether the native window is viewable: mapped, with every ancestor mapped (a
// host that unmaps or hides its window, or minimises it, makes it not);
// nothing when the window system cannot tell.
std::optional<bool> isViewable(void* nativeWindow);

// The X keysym of a framework key press (0 for one without).
unsigned long keysymOf(const juce::KeyPress& key);

// Sends the press and release of the key to the host's top-level window above
// the native window; false when there is no such window or no display.
bool forwardToParentWindow(void* nativeWindow, const juce::KeyPress& key);

// A key listener for the editor's outermost component: whatever reaches it
// unused goes to the host. The forwarding itself can be replaced (tests).
class Listener : public juce::KeyListener
{
public:
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

    using Forward = std::function<bool(juce::Component& topLevel, const juce::KeyPress& key)>;
    static Forward setForwardForTesting(Forward replacement);
};
} // namespace QXVHostWindow
