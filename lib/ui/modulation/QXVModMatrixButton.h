#pragma once

#include "managers/modulation/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"

// The tall pill in the modulation toolbar labelled "Matrix": a click opens
// the global mod matrix (handing it the button's area and outline for its
// highlight), the next click closes it. The matrix closing elsewhere, or
// leaving its global mode, makes the next click open it again. Message thread.
class QXVModMatrixButton : public QXVComponent,
                           public QXVModulationMatrixState::Listener,
                           public juce::SettableTooltipClient
{
public:
    static constexpr juce::uint32 fillColour = 0xff1c1f24;
    static constexpr juce::uint32 captionColour = 0xffe4e4eb;
    static constexpr juce::uint32 hoverOutlineColour = 0xff8d7aff;
    static constexpr juce::uint32 openOutlineColour = 0xff4e5765;
    static constexpr juce::uint32 gradientTopColour = 0xff6f788a;
    static constexpr juce::uint32 gradientBottomColour = 0xff434c5a;

    explicit QXVModMatrixButton(QXVProcessorInterface* processorInterface);
    ~QXVModMatrixButton() override;

    // The pill for an area: shrunk by half a pixel, corners of the width
    // (vertical) or the height, halved when both corners of a side are curved.
    juce::Path makeOutline(juce::Rectangle<float> area) const;
    // The button's area in the editor's space (its size times the editor's
    // scale); empty outside an editor.
    juce::Rectangle<float> getAreaInEditor() const;
    const juce::Path& getOutline() const noexcept { return outline; }
    const juce::String& getCaption() const noexcept { return caption; }
    // The colour the outline is stroked with now.
    juce::Colour getOutlineColour() const;

    bool isOpen = false;
    juce::Colour customOutlineColour;
    bool hasCustomOutlineColour = false;
    bool isVertical = true;
    bool curveTopLeft = true, curveTopRight = true, curveBottomLeft = true, curveBottomRight = true;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void handleMessage(const QXVMessage* message) override;

    // QXVModulationMatrixState::Listener
    void selectedModulatorChanged() override { globalModeMayHaveEnded(); }
    void selectedParameterChanged() override { globalModeMayHaveEnded(); }

private:
    void globalModeMayHaveEnded();
    void post(const char* name);

    juce::Path outline;
    const juce::String caption{"Matrix"};

    JUCE_DECLARE_NON_COPYABLE(QXVModMatrixButton)
};
