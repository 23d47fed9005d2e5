#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's tooltip window: not opaque, and offering tips only while they
// are switched on (off at construction).
class QXVTooltipWindow : public juce::TooltipWindow
{
public:
    QXVTooltipWindow(juce::Component* parent, int millisecondsBeforeTip);

    void setTipsEnabled(bool enabled);
    bool areTipsEnabled() const noexcept { return tipsEnabled; }
    int getMillisecondsBeforeTip() const noexcept { return delayMs; }

    // Nothing while tips are off; otherwise the framework's rule (this process
    // in the foreground or embedded in it, no mouse button down).
    juce::String getTipFor(juce::Component& component) override;

private:
    bool tipsEnabled = false;
    int delayMs;

    JUCE_DECLARE_NON_COPYABLE(QXVTooltipWindow)
};
