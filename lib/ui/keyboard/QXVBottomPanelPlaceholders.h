#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <memory>

// A plain stand-in for the bottom panel's child that is not built yet: it
// offers what the bottom panel uses of the real one and draws a quiet plate.
// Message thread.

// A keyboard panel's strip (the arpeggiator's) whose controls
// follow the generator's on/off state.
class QXVPlaceholderGeneratorPanel : public QXVComponent
{
public:
    QXVPlaceholderGeneratorPanel(QXVProcessorInterface* processorInterface, juce::String title);

    // Enables or disables every child and repaints.
    void setGeneratorActive(bool active);
    bool isGeneratorActive() const noexcept { return generatorActive; }
    const juce::String& getTitle() const noexcept { return title; }

    void paint(juce::Graphics& g) override;

private:
    juce::String title;
    bool generatorActive = false;

    JUCE_DECLARE_NON_COPYABLE(QXVPlaceholderGeneratorPanel)
};

class QXVPlaceholderArpeggiatorPanel : public QXVPlaceholderGeneratorPanel
{
public:
    explicit QXVPlaceholderArpeggiatorPanel(QXVProcessorInterface* processorInterface)
        : QXVPlaceholderGeneratorPanel(processorInterface, "Arpeggiator")
    {
    }
    void setArpeggiatorActive(bool active) { setGeneratorActive(active); }
};
