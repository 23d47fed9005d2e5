#pragma once

// The one place where differences between the framework version we build
// against (7.0.5) and the one the product targets (8.x) are absorbed.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <limits>

#if JUCE_MAJOR_VERSION >= 8
#define QXV_JUCE8_OVERRIDE override
#else
#define QXV_JUCE8_OVERRIDE
#endif

namespace qxv::compat
{
// Name of the framework version, as printed in the session log banner.
inline juce::String frameworkVersionText()
{
    return juce::SystemStats::getJUCEVersion();
}

// Equality within JUCE 8's default tolerance (7.0.5's approximatelyEqual
// differs): the difference is at most the smallest normal value, or at most
// epsilon times the larger magnitude. Values that are not finite compare exactly.
template <typename Type> bool approximatelyEqual(Type a, Type b) noexcept
{
    if (!(std::isfinite(a) && std::isfinite(b)))
        return a == b;
    const Type difference = std::abs(a - b);
    return difference <= std::numeric_limits<Type>::min() ||
           difference <= std::numeric_limits<Type>::epsilon() * std::max(std::abs(a), std::abs(b));
}

// Sets the frame timer of a framework window (the clock of its frame
// listeners and of all its painting, exposes included, which otherwise runs
// at the display's rate as long as the window exists, shown or not) to hz
// ticks a second, or back to the display's rate with 0. False where the
// timer cannot be reached (other platforms): the window runs as the
// framework runs it. The framework sets the display's rate again itself when
// the window moves or the displays change. Message thread only. Defined with
// the framework's module (cmake/framework/juce_gui_basics_frames.cpp).
bool setWindowFrameRate(juce::ComponentPeer& peer, int hz);
// That timer's interval in milliseconds (0 while stopped; -1 where it cannot be reached).
int windowFrameIntervalMs(juce::ComponentPeer& peer);
} // namespace qxv::compat
