#pragma once

#include "ui/toolkit/QXVComponent.h"

// A titled, rounded panel that holds the place of a view still to be built:
// the page around it is laid out, switched and tested as it will be.
class QXVPlaceholderPanel : public QXVComponent
{
public:
    QXVPlaceholderPanel(QXVProcessorInterface* processorInterface, const juce::String& title);

    void paint(juce::Graphics& g) override;
    const juce::String& getTitle() const noexcept { return title; }
    void setTitle(const juce::String& newTitle);
    int getPaintCount() const noexcept { return paintCount; }

private:
    juce::String title;
    int paintCount = 0;
};
