#pragma once

#include "managers/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>

// The narrow button that opens the global mod matrix: its caption "Matrix"
// reads upwards, it lights while the matrix is open (from its click until
// the matrix closes) and it is listed among the matrix state's listeners.
// Message thread.
class QXVModMatrixButton : public QXVComponent,
                           public juce::SettableTooltipClient,
                           private QXVModulationMatrixState::Listener
{
public:
    static constexpr float cornerSize = 6.0f;
    static constexpr juce::uint32 fillColour = 0xff353d47u;
    static constexpr juce::uint32 fillOverColour = 0xff4e5765u;
    static constexpr juce::uint32 highlightFillColour = 0xff8d7affu;
    static constexpr juce::uint32 captionColour = 0xffa6aec0u;
    static constexpr juce::uint32 highlightCaptionColour = 0xfff2f2f5u;

    explicit QXVModMatrixButton(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixButton() override;

    bool verticalCaption = true;
    // Rounded corners: top-left, top-right, bottom-left, bottom-right.
    std::array<bool, 4> corners{true, true, true, true};
    bool customColour = false;
    juce::Colour customFill{fillColour};

    bool isHighlighted() const noexcept { return highlighted; }
    const juce::String& getCaption() const noexcept { return caption; }
    // The caption's outline as it is filled (empty before the first layout).
    const juce::Path& getCaptionPath() const noexcept { return captionPath; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;
    void handleMessage(const QXVMessage* message) override;

private:
    void selectedModulatorChanged() override {}
    void selectedParameterChanged() override {}
    void setHighlighted(bool on);

    juce::String caption{"Matrix"};
    juce::Path captionPath, shape;
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixButton)
};
