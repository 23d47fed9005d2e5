#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor's tooltip window: not opaque, and offering a tip only while tips
// are switched on (off at construction), this process owns the desktop's
// active window (or none is active), no mouse button is down and no modal
// component keeps events from the component under the pointer.
//
// Inside a parent (the editor) it polls the pointer only while the pointer is
// over the parent and has moved within the tip delay and a little more: the
// parent's own mouse events start the poll, leaving the parent stops it, and
// the desktop's pointer poll for global listeners is not used.
class QXVTooltipWindow : public juce::TooltipWindow
{
public:
    QXVTooltipWindow(juce::Component* parent, int millisecondsBeforeTip);
    ~QXVTooltipWindow() override;

    // Whether the window polls the pointer now.
    bool isPolling() const;
    // Ends the poll until the next pointer event over the parent (its window hidden).
    void stopPolling();
    // How long the poll goes on after the last pointer event.
    int getPollTailMs() const noexcept { return delayMs + pollTailExtraMs; }
    static constexpr int pollTailExtraMs = 600;

    void setTipsEnabled(bool enabled);
    bool areTipsEnabled() const noexcept { return tooltipsEnabled; }
    int getMillisecondsBeforeTip() const noexcept { return delayMs; }

    // The component's tip when every condition above holds, else nothing.
    juce::String getTipFor(juce::Component& component) override;

    // Whose window the desktop has active.
    enum class Foreground
    {
        none,         // no active window (no window manager, or nothing focused)
        thisProcess,  // a window of this process: the editor's or its host's
        otherProcess, // another program's window
    };

    // On X11: the root window's _NET_ACTIVE_WINDOW and that window's
    // _NET_WM_PID against getpid(); none without a display. A window without
    // a process id counts as another program's. Message thread.
    static Foreground readForeground();
    // Replaces readForeground for getTipFor (null restores it) and returns
    // the previous replacement.
    using ForegroundProbe = std::function<Foreground()>;
    static ForegroundProbe setForegroundProbeForTesting(ForegroundProbe probe);

    // Whether a modal component keeps events from the component: the topmost
    // active modal component exists, is not the component nor holds it, and
    // refuses its events.
    static bool isBlockedByModalComponent(const juce::Component& component);

private:
    class PointerWatcher;

    void startPolling();
    juce::Timer& pollTimer() noexcept;

    bool tooltipsEnabled = false;
    int delayMs;
    juce::Component::SafePointer<juce::Component> watchedParent;
    std::unique_ptr<PointerWatcher> watcher;
    juce::uint32 lastPointerEventMs = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVTooltipWindow)
};
