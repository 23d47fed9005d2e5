/*
 * Draws a titled rounded box and hands one on/off flag to its child components, with the title's
 * colour showing the flag.
 */
#include "ui/keyboard/QXVBottomPanelPlaceholders.h"

#include "constants/QXVFonts.h"

//==============================================================================
QXVPlaceholderGeneratorPanel::QXVPlaceholderGeneratorPanel(QXVProcessorInterface* processorInterface,
                                                           juce::String panelTitle)
    : QXVComponent(processorInterface), title(std::move(panelTitle))
{
}

void QXVPlaceholderGeneratorPanel::setGeneratorActive(bool active)
{
    // Stored before the repaint, since paint picks the title colour from it. Children added later
    // keep their own enabled state until the next call.
    generatorActive = active;
    for (auto* child : getChildren())
        child->setEnabled(active);
    repaint();
}

void QXVPlaceholderGeneratorPanel::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff1c1f24u));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
    g.setColour(juce::Colour(generatorActive ? 0xffe4e4ebu : 0xff6f788au));
    g.setFont(QXVFonts::inter14());
    g.drawText(title, getLocalBounds(), juce::Justification::centred, true);
}
