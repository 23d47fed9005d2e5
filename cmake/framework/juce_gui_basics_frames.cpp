// The framework's gui_basics module, compiled as its own unity file is, with
// one addition: a way to slow the frame timer of a window.
//
// The framework's Linux window runs a timer at the display's refresh rate from
// the window's creation to its destruction, to drive its frame listeners and
// deferred repaints. A plug-in window that a host hides (unmaps) keeps it
// running: a hundred wake-ups of the message thread a second that draw
// nothing. (It cannot simply stop: the window paints only at its ticks, also
// what an expose asks for, so a window shown again would stay blank until
// someone noticed.) The window class lives only in this translation unit and
// its timer is private (reached as QXVPrivateMember.h says).

#include <juce_gui_basics/juce_gui_basics.cpp>

#include "../../lib/core/QXVPrivateMember.h"
#include "../../lib/core/QXVWindowFrameClock.h"

#if JUCE_LINUX || JUCE_BSD
namespace
{
struct FrameTimerTag : qxv::PrivateMemberTag<FrameTimerTag>
{
};
struct FrameTimerUpdateTag : qxv::PrivateMemberTag<FrameTimerUpdateTag>
{
};
} // namespace
template struct qxv::PrivateMember<FrameTimerTag, &juce::LinuxComponentPeer::vBlankManager>;
template struct qxv::PrivateMember<FrameTimerUpdateTag, &juce::LinuxComponentPeer::updateVBlankTimer>;
#endif

namespace qxv::compat
{
bool setWindowFrameRate(juce::ComponentPeer& peer, int hz)
{
#if JUCE_LINUX || JUCE_BSD
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* window = dynamic_cast<juce::LinuxComponentPeer*>(&peer);
    if (window == nullptr)
        return false;
    auto& timer = window->*privateMember(FrameTimerTag{});
    if (hz > 0)
    {
        timer.startTimerHz(hz);
        return true;
    }
    // The framework's own update restarts the timer only when its interval in
    // milliseconds differs from the display's rate in hertz: stopped, it does.
    timer.stopTimer();
    (window->*privateMember(FrameTimerUpdateTag{}))();
    return true;
#else
    juce::ignoreUnused(peer, hz);
    return false;
#endif
}

bool setWindowFrameIntervalMs(juce::ComponentPeer& peer, int intervalMs)
{
#if JUCE_LINUX || JUCE_BSD
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* window = dynamic_cast<juce::LinuxComponentPeer*>(&peer);
    if (window == nullptr)
        return false;
    (window->*privateMember(FrameTimerTag{})).startTimer(juce::jmax(1, intervalMs));
    return true;
#else
    juce::ignoreUnused(peer, intervalMs);
    return false;
#endif
}

int displayFrameIntervalMs(juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    if (dynamic_cast<juce::LinuxComponentPeer*>(&peer) == nullptr)
        return -1;
    // As LinuxComponentPeer::updateVBlankTimer chooses it.
    int hz = 0;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(peer.getBounds()))
        hz = juce::roundToInt(display->verticalFrequencyHz.value_or(0.0));
    return 1000 / (hz > 0 ? hz : 100);
#else
    juce::ignoreUnused(peer);
    return -1;
#endif
}

int windowFrameIntervalMs(juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* window = dynamic_cast<juce::LinuxComponentPeer*>(&peer))
        return (window->*privateMember(FrameTimerTag{})).getTimerInterval();
#else
    juce::ignoreUnused(peer);
#endif
    return -1;
}
} // namespace qxv::compat
