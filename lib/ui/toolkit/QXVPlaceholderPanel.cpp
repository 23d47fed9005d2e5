/*
 * Paints a rounded, outlined panel with its title in a row at the top, and counts its paints so a
 * caller can tell whether it has been drawn.
 */
#include "QXVPlaceholderPanel.h"

#include "constants/QXVFonts.h"

QXVPlaceholderPanel::QXVPlaceholderPanel(QXVProcessorInterface* processorInterface, const juce::String& t)
    : QXVComponent(processorInterface), title(t)
{
    setName(title);
}

void QXVPlaceholderPanel::paint(juce::Graphics& g)
{
    ++paintCount;
    // The half-pixel inset puts the one-pixel outline on whole pixels inside the bounds.
    const auto area = getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(juce::Colour(0xff22262d));
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(juce::Colour(0xff353d47));
    g.drawRoundedRectangle(area, 6.0f, 1.0f);
    g.setColour(juce::Colour(0xffa6aec0));
    g.setFont(QXVFonts::inter12());
    g.drawText(title, getLocalBounds().reduced(12, 8).removeFromTop(20), juce::Justification::centredLeft,
               true);
}

void QXVPlaceholderPanel::setTitle(const juce::String& newTitle)
{
    // An equal title returns early and causes no repaint.
    if (newTitle == title)
        return;
    title = newTitle;
    setName(title);
    repaint();
}
