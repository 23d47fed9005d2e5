#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QXVButton;
class QXVLabel;
class QXVProcessorInterface;
class QXVRandomizationSlider;
class QXVTextEditor;

namespace tessaly::gallery
{
// Every button style (rows, 0 to 35) in the six states (columns): off, off
// and highlighted, on, on and highlighted, pressed, disabled. Each button has
// a sample text and the icons its style draws.
class ButtonSheet : public juce::Component
{
public:
    static constexpr int numStates = 6; // the states of tests/support/ButtonStates.h
    // Gives a button of a style its sample text, icons and size.
    static void configure(QXVButton& button, int style);

    explicit ButtonSheet(QXVProcessorInterface* processor);
    ~ButtonSheet() override;
    void paint(juce::Graphics& g) override;

    QXVButton& buttonAt(int style, int state) const;
    int getNumButtons() const noexcept { return static_cast<int>(buttons.size()); }

private:
    std::vector<std::unique_ptr<QXVButton>> buttons;
};

// Labels: a parameter label in each display mode, prefixes, upper case,
// dimming while hovered, lock brackets, accidentals and the in-place editor's look.
class LabelSheet : public juce::Component
{
public:
    // The processor must be a full plug-in processor (parameters, graph, modulation).
    explicit LabelSheet(QXVProcessorInterface* processor);
    ~LabelSheet() override;
    void paint(juce::Graphics& g) override;

    int getNumLabels() const noexcept { return static_cast<int>(labels.size()); }

private:
    struct Cell
    {
        juce::String caption;
        juce::Rectangle<int> area;
    };
    QXVLabel& add(std::unique_ptr<QXVLabel> label, const juce::String& caption,
                  juce::Component* parent = nullptr);

    std::vector<std::unique_ptr<juce::Component>> holders;
    std::vector<std::unique_ptr<QXVLabel>> labels;
    std::unique_ptr<QXVRandomizationSlider> randomisation;
    std::vector<Cell> cells;
};

// The text field idle, with a placeholder, and focused with its text selected.
class TextFieldSheet : public juce::Component
{
public:
    explicit TextFieldSheet(QXVProcessorInterface* processor);
    ~TextFieldSheet() override;
    void paint(juce::Graphics& g) override;

private:
    std::vector<std::unique_ptr<QXVTextEditor>> fields;
    std::vector<juce::String> captions;
};
} // namespace tessaly::gallery
