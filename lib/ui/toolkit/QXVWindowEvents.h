#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the framework's windows get from the window system, watched where the
// framework gives no way in (its reading of the next event, wrapped once for
// the process by `watch`):
// - The keyboard focus coming back to a window. A window manager that
//   focuses the host's window for a click takes the focus from the editor's
//   window (to the host's frame) around the moment the click arrives; the
//   editor's window takes it back for the click, and the framework then
//   hands the focus to the component that held it when the window last lost
//   it, not to the one the click gave it to meanwhile. Watched, a window that
//   gets the focus back leaves it with the component that holds it.
// - Key events another program sent (a host passing its keys on to the
//   plug-in's window), told apart from those of the keyboard; and keys the
//   editor passed on that come back within a second, dropped before any view
//   sees them.
// Message thread (the thread that reads the framework's events).
namespace QXVWindowEvents
{
// Starts the watch once the framework has opened its display (later calls
// do nothing); a window that exists has it open.
void watch();

// Where the window system's keyboard focus is, seen from a component's window.
enum class FocusPlace
{
    unknown,    // no window, no display, or no answer
    thisWindow, // in the component's window or one inside it
    hostWindow, // in another window of the top-level window that holds it (the host's own)
    elsewhere   // in another top-level window, or in none
};
FocusPlace whereFocusIs(const juce::Component& component);

// Notes a key (by X keycode) that the editor passed on to the host from its
// native window: the key's events that another program sends to that window
// within a second count as come back.
void notePassedOn(unsigned int keycode, void* nativeWindow);

// Whether the key press the framework is handling now, of this keycode, is
// one that another program sent (false for one from the keyboard, and for a
// press that did not come from the window system). Asked once per press.
bool isHandlingSentKey(unsigned int keycode);
} // namespace QXVWindowEvents
