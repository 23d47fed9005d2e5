// The X11 declarations of the framework (its display and its symbol table)
// are wanted here for the active-window test.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QXVTooltipWindow.h"

#include <mutex>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace
{
std::mutex probeLock;
QXVTooltipWindow::ForegroundProbe& probeSlot()
{
    static QXVTooltipWindow::ForegroundProbe probe;
    return probe;
}

QXVTooltipWindow::Foreground currentForeground()
{
    QXVTooltipWindow::ForegroundProbe probe;
    {
        const std::lock_guard<std::mutex> guard(probeLock);
        probe = probeSlot();
    }
    return probe ? probe() : QXVTooltipWindow::readForeground();
}
} // namespace

QXVTooltipWindow::QXVTooltipWindow(juce::Component* parent, int millisecondsBeforeTip)
    : juce::TooltipWindow(parent, millisecondsBeforeTip), delayMs(millisecondsBeforeTip)
{
    setOpaque(false);
}

void QXVTooltipWindow::setTipsEnabled(bool enabled)
{
    tooltipsEnabled = enabled;
    if (!enabled)
        hideTip();
}

juce::String QXVTooltipWindow::getTipFor(juce::Component& component)
{
    if (!tooltipsEnabled)
        return {};
    if (currentForeground() == Foreground::otherProcess)
        return {};
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};
    auto* client = dynamic_cast<juce::TooltipClient*>(&component);
    if (client == nullptr || isBlockedByModalComponent(component))
        return {};
    return client->getTooltip();
}

bool QXVTooltipWindow::isBlockedByModalComponent(const juce::Component& component)
{
    auto* modal = juce::Component::getCurrentlyModalComponent(0);
    if (modal == nullptr || modal == &component || modal->isParentOf(&component))
        return false;
    return !modal->canModalEventBeSentToComponent(&component);
}

QXVTooltipWindow::ForegroundProbe QXVTooltipWindow::setForegroundProbeForTesting(ForegroundProbe probe)
{
    const std::lock_guard<std::mutex> guard(probeLock);
    auto previous = std::move(probeSlot());
    probeSlot() = std::move(probe);
    return previous;
}

QXVTooltipWindow::Foreground QXVTooltipWindow::readForeground()
{
#if JUCE_LINUX || JUCE_BSD
    // Only a display the framework already opened is asked: asking must not
    // open one.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return Foreground::none;

    using juce::XWindowSystemUtilities::Atoms;
    using juce::XWindowSystemUtilities::GetXProperty;
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto activeAtom = Atoms::getIfExists(display, "_NET_ACTIVE_WINDOW");
    if (activeAtom == None)
        return Foreground::none;
    const GetXProperty active(display, x11->xDefaultRootWindow(display), activeAtom, 0, 1, false, XA_WINDOW);
    if (!active.success || active.actualType != XA_WINDOW || active.actualFormat != 32 || active.numItems < 1 ||
        active.data == nullptr)
        return Foreground::none;
    const auto window = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(active.data));
    if (window == None)
        return Foreground::none;

    const auto pidAtom = Atoms::getIfExists(display, "_NET_WM_PID");
    if (pidAtom == None)
        return Foreground::otherProcess;
    const GetXProperty pid(display, window, pidAtom, 0, 1, false, XA_CARDINAL);
    if (!pid.success || pid.actualType != XA_CARDINAL || pid.actualFormat != 32 || pid.numItems < 1 ||
        pid.data == nullptr)
        return Foreground::otherProcess;
    // Format-32 properties arrive as longs.
    const auto owner = *reinterpret_cast<const unsigned long*>(pid.data);
    return owner == static_cast<unsigned long>(getpid()) ? Foreground::thisProcess : Foreground::otherProcess;
#else
    return juce::Process::isForegroundProcess() ? Foreground::thisProcess : Foreground::otherProcess;
#endif
}
