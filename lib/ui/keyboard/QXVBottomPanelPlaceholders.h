#pragma once

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <functional>
#include <memory>

// Plain stand-ins for the bottom panel's children that are not built yet:
// each offers what the bottom panel uses of the real one and draws a quiet
// plate. Message thread.

// A vertical tab with a power toggle at its top; a click calls onClick.
class QXVPlaceholderKeyboardTab : public QXVComponent, public juce::SettableTooltipClient
{
public:
    explicit QXVPlaceholderKeyboardTab(QXVProcessorInterface* processorInterface);
    ~QXVPlaceholderKeyboardTab() override;

    std::function<void()> onClick;
    juce::ColourGradient outlineFill;
    bool isSelected = false;
    bool curveTopLeft = false, curveTopRight = false, curveBottomLeft = false, curveBottomRight = false;
    // Off, off under the pointer, on, on under the pointer.
    std::array<juce::uint32, 4> normalIconColours{0xff6f788au, 0xffa6aec0u, 0xff8d7affu, 0xffa68bfau};
    std::array<juce::uint32, 4> selectedIconColours{0xffe4e4ebu, 0xffa6aec0u, 0xffe4e4ebu, 0xffa6aec0u};
    juce::String text;
    int tabKind = 0;
    std::unique_ptr<QXVButton> powerButton;

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE(QXVPlaceholderKeyboardTab)
};

// The wheels' column: a plate where the wheels and the range readout go.
class QXVPlaceholderWheelPanel : public QXVComponent
{
public:
    explicit QXVPlaceholderWheelPanel(QXVProcessorInterface* processorInterface);
    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE(QXVPlaceholderWheelPanel)
};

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
