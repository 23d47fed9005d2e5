/*
 * Paints a veil over the component's bounds with the current outline left clear and ringed;
 * setting a new outline triggers the repaint.
 */
#include "ui/shell/QXVHighlightOverlay.h"

QXVHighlightOverlay::QXVHighlightOverlay()
{
    highlightOutline.setUsingNonZeroWinding(true);
    setInterceptsMouseClicks(false, false);
}

QXVHighlightOverlay::~QXVHighlightOverlay() = default;

void QXVHighlightOverlay::setHighlightOutline(const juce::Path& outline)
{
    highlightOutline = outline;
    repaint();
}

void QXVHighlightOverlay::paint(juce::Graphics& g)
{
    // The veil with the outline cut out of it (even-odd: the inside stays clear).
    juce::Path veil;
    veil.addRectangle(getLocalBounds().toFloat());
    // Even-odd fills points enclosed an odd number of times: 1 (rectangle) is veiled, 2 (rectangle
    // and outline) stays clear.
    veil.setUsingNonZeroWinding(false);
    veil.addPath(highlightOutline);
    g.setColour(juce::Colour(veilColour));
    g.fillPath(veil);
    if (!highlightOutline.isEmpty())
    {
        g.setColour(juce::Colour(ringColour));
        g.strokePath(highlightOutline, juce::PathStrokeType(ringThickness, juce::PathStrokeType::mitered,
                                                            juce::PathStrokeType::butt));
    }
}
