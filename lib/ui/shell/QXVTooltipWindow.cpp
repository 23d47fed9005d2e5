#include "QXVTooltipWindow.h"

QXVTooltipWindow::QXVTooltipWindow(juce::Component* parent, int millisecondsBeforeTip)
    : juce::TooltipWindow(parent, millisecondsBeforeTip), delayMs(millisecondsBeforeTip)
{
    setOpaque(false);
}

void QXVTooltipWindow::setTipsEnabled(bool enabled)
{
    tipsEnabled = enabled;
    if (!enabled)
        hideTip();
}

juce::String QXVTooltipWindow::getTipFor(juce::Component& component)
{
    if (!tipsEnabled)
        return {};
    return juce::TooltipWindow::getTipFor(component);
}
