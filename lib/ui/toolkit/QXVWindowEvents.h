#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the framework's windows get from the window system, watched where the
// framework gives no way in (its reading of the next event, wrapped once for
// the process by `watch`): the keyboard focus coming back to a window. A
// window manager that focuses the host's window for a click takes the focus
// from the editor's window (to the host's frame) around the moment the click
// arrives; the editor's window takes it back for the click, and the framework
// then hands the focus to the component that held it when the window last
// lost it, not to the one the click gave it to meanwhile. Watched, a window
// that gets the focus back leaves it with the component that holds it.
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
} // namespace QXVWindowEvents
