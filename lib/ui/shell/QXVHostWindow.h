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
namespace QXVHostWindow
{
// Whether the native window is viewable: mapped, with every ancestor mapped (a
// host that unmaps or hides its window, or minimises it, makes it not);
// nothing when the window system cannot tell.
std::optional<bool> isViewable(void* nativeWindow);

// The size of the window that directly holds the native window, in the window
// system's pixels; nothing when the native window's parent is the root (a
// window of its own) or the window system cannot tell.
std::optional<juce::Point<int>> parentSizeOf(void* nativeWindow);

// Follows the size of the host's window that holds the editor's, for hosts that
// resize only their own window and never tell the plug-in (VST2 on X11). Fed at
// each poll with the parent's size and that of the editor's outermost component
// (both in the component's units), it tells when to give the component the
// parent's size: when the parent changed by itself. The first change of the
// parent within two polls after the component changed size (a resize of ours,
// one that followed included) is the host's answer: it becomes the new
// baseline unfollowed; once it has settled for a poll it is followed, but not
// after the host answered two resizes in a row alike (its window the same
// amount bigger or smaller than ours), until it changes its window by itself
// again, so that a host that answers each resize by changing its window again
// cannot make the editor grow without bound (nor beyond the size limits).
class ParentFollower
{
public:
    using Size = juce::Point<int>;
    // The size to give the component, or nothing.
    std::optional<Size> next(std::optional<Size> parent, Size own);
    // Forgets the parent (the component moved to another window, or none).
    void reset();

private:
    std::optional<Size> baseline;
    std::optional<Size> ownSeen;
    static constexpr int answerWaitPolls = 2;
    static constexpr int maxSameAnswers = 2;
    int answerPolls = 0;            // polls left in which a change of the parent is an answer
    std::optional<Size> lastAnswer; // the parent's size less the component's
    int sameAnswers = 0;            // answers in a row with that difference
    void forgetAnswers();
};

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
