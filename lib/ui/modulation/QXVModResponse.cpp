#include "ui/modulation/QXVModResponse.h"

#include "constants/QXVFonts.h"

QXVModResponse::QXVModResponse(QXVProcessorInterface* processorInterface) : QXVComponent(processorInterface)
{
    setInterceptsMouseClicks(false, false);
    setRepaintsOnMouseActivity(false);
}

QXVModResponse::~QXVModResponse() = default;

void QXVModResponse::setCaption(const juce::String& text)
{
    if (text == caption)
        return;
    caption = text;
    repaint();
}

void QXVModResponse::setCaptionColour(juce::Colour colour)
{
    if (colour == captionColour)
        return;
    captionColour = colour;
    repaint();
}

void QXVModResponse::setSource(int index, int nodeType)
{
    if (index == sourceIndex && nodeType == nodeKind)
        return;
    sourceIndex = index;
    nodeKind = nodeType;
    repaint();
}

void QXVModResponse::paint(juce::Graphics& g)
{
    if (caption.isEmpty())
        return;
    g.setFont(QXVFonts::inter10());
    g.setColour(captionColour);
    g.drawText(caption, getLocalBounds(), juce::Justification::centred, true);
}
