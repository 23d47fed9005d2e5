#pragma once

// More of the reach into a framework window's frame timer that
// QXVJuceCompat.h's setWindowFrameRate gives, defined with it in
// cmake/framework/juce_gui_basics_frames.cpp. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace qxv::compat
{
// Sets the window's frame timer to tick every intervalMs (at least 1); false
// where it cannot be reached (other platforms).
bool setWindowFrameIntervalMs(juce::ComponentPeer& peer, int intervalMs);
// The interval the framework gives that timer for the display the window is
// on (the display's refresh rate, 100 Hz where the display tells none), in
// milliseconds; -1 where the timer cannot be reached.
int displayFrameIntervalMs(juce::ComponentPeer& peer);
} // namespace qxv::compat
