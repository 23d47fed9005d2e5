/*
 * Answers colour requests from the palette, with fallbacks when it is short, and repaints the
 * interested components when the active pad changes.
 */
#include "ui/play/QXVPlayViewInterface.h"

// The reference may point into the palette, so it must not be kept across a change of the palette.
const juce::Colour& QXVPlayViewState::getPrimaryColour() const
{
    return palette.empty() ? defaultAccentColour : palette.front().colour;
}

juce::Colour QXVPlayViewState::getSecondaryColour() const
{
    return palette.size() < 2 ? getPrimaryColour() : palette[1].colour;
}

void QXVPlayViewState::setActiveXYPad(int number)
{
    if (number == activeXYPad)
        return;
    activeXYPad = number;
    for (auto* c : {macroGroups[0], macroGroups[1], xyPadGroup})
        if (c != nullptr)
            c->repaint();
}
