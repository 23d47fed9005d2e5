/*
 * Builds a linear gradient in one violet where only the alpha changes; the stops at 0.33 and 0.54
 * make it fade sooner than a plain ramp between its ends.
 */
#include "ui/modulation/QXVDisplayFillGradient.h"

#include "constants/QXVPalette.h"

juce::ColourGradient makeDisplayFillGradient(juce::Point<int> top, juce::Point<int> bottom)
{
    const auto colour = QXVPalette::violet2;
    juce::ColourGradient gradient(colour.withAlpha(static_cast<juce::uint8>(0x8c)), top.toFloat(),
                                  colour.withAlpha(static_cast<juce::uint8>(0)), bottom.toFloat(), false);
    gradient.addColour(0.33, colour.withAlpha(static_cast<juce::uint8>(0x26)));
    gradient.addColour(0.54, colour.withAlpha(static_cast<juce::uint8>(0)));
    return gradient;
}
