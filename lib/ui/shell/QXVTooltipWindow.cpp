// The X11 declarations of the framework (its display and its symbol table)
// are wanted here for the active-window test.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "QXVTooltipWindow.h"

#include "ui/toolkit/QXVCachedComponent.h"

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

// Hears the pointer events of the parent and everything in it.
class QXVTooltipWindow::PointerWatcher : public juce::MouseListener
{
public:
    explicit PointerWatcher(QXVTooltipWindow& w) : window(w) {}

    void mouseEnter(const juce::MouseEvent&) override { window.startPolling(); }
    void mouseMove(const juce::MouseEvent&) override { window.startPolling(); }
    void mouseDrag(const juce::MouseEvent&) override { window.startPolling(); }
    void mouseUp(const juce::MouseEvent&) override { window.startPolling(); }
    void mouseDown(const juce::MouseEvent& e) override
    {
        window.startPolling();
        // The framework's window dismisses a tip on a press or a wheel turn.
        static_cast<juce::MouseListener&>(window).mouseDown(e);
    }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        window.startPolling();
        static_cast<juce::MouseListener&>(window).mouseWheelMove(e, wheel);
    }
    void mouseExit(const juce::MouseEvent& e) override
    {
        // Moving between the parent's children exits one and enters the next.
        auto* parent = window.watchedParent.getComponent();
        if (parent != nullptr && parent->getScreenBounds().contains(e.getScreenPosition()))
            return;
        window.hideTip();
        window.stopPolling();
    }

private:
    QXVTooltipWindow& window;
};

QXVTooltipWindow::QXVTooltipWindow(juce::Component* parent, int millisecondsBeforeTip)
    : juce::TooltipWindow(parent, millisecondsBeforeTip), delayMs(millisecondsBeforeTip)
{
    // The look fills the whole window with its box: nothing behind it needs painting.
    setOpaque(true);
    // The tip over an animated part (a preview, a meter) repaints with it on
    // every frame: from a buffer, not its text laid out and drawn anew.
    setCachedComponentImage(new QXVCachedComponent(*this));
    if (parent == nullptr)
        return;
    // The parent's own events stand in for the desktop's global pointer poll
    // (an X round trip ten to fifty times a second for as long as the window
    // lives) and for the window's poll while the pointer is elsewhere.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    stopPolling();
    watchedParent = parent;
    watcher = std::make_unique<PointerWatcher>(*this);
    parent->addMouseListener(watcher.get(), true);
}

QXVTooltipWindow::~QXVTooltipWindow()
{
    if (auto* parent = watchedParent.getComponent(); parent != nullptr && watcher != nullptr)
        parent->removeMouseListener(watcher.get());
}

juce::Timer& QXVTooltipWindow::pollTimer() noexcept
{
    // The framework's window keeps its pointer poll (a timer it derives from)
    // to itself; an explicit conversion reaches that base.
    return *(juce::Timer*)this; // NOLINT: a private base is reachable only so
}

bool QXVTooltipWindow::isPolling() const
{
    return const_cast<QXVTooltipWindow*>(this)->pollTimer().isTimerRunning();
}

void QXVTooltipWindow::startPolling()
{
    lastPointerEventMs = juce::Time::getMillisecondCounter();
    auto& timer = pollTimer();
    if (!timer.isTimerRunning())
        timer.startTimer(123); // the framework window's own interval
}

void QXVTooltipWindow::stopPolling()
{
    pollTimer().stopTimer();
}

void QXVTooltipWindow::setTipsEnabled(bool enabled)
{
    tooltipsEnabled = enabled;
    if (!enabled)
        hideTip();
}

juce::String QXVTooltipWindow::getTipFor(juce::Component& component)
{
    // The poll (which asks for this) ends once the pointer has rested past the
    // tip's delay: a tip due has shown by then, and the next pointer event
    // starts the poll again.
    if (watcher != nullptr && isPolling() &&
        juce::Time::getMillisecondCounter() - lastPointerEventMs > static_cast<juce::uint32>(getPollTailMs()))
        stopPolling();
    if (!tooltipsEnabled)
        return {};
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};
    auto* client = dynamic_cast<juce::TooltipClient*>(&component);
    if (client == nullptr || isBlockedByModalComponent(component))
        return {};
    auto tip = client->getTooltip();
    // The window system is asked last, and only when there is a tip to show.
    if (tip.isEmpty() || currentForeground() == Foreground::otherProcess)
        return {};
    return tip;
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
    if (!active.success || active.actualType != XA_WINDOW || active.actualFormat != 32 ||
        active.numItems < 1 || active.data == nullptr)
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
