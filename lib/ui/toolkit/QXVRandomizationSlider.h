#pragma once

#include "managers/modulation/QXVModulationStates.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVParameterControlBase.h"
#include "ui/toolkit/QXVValueTreeControlBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QXVKnobContainer;

// The small bar under a knob that sets a sound source's randomisation amount
// (a 0..1 parameter). It shows where modulation moved the amount and, for
// the modulator the editor displays for the parameter, that modulator's
// amount as a second bar; a plain drag then edits that amount, a shift drag
// the randomisation amount. It accepts dropped modulation sources, opens the
// parameter context menu and toggles the mod matrix. The bar is 30 pixels
// long whatever the width. Message thread.
class QXVRandomizationSlider : public QXVComponent,
                               public juce::DragAndDropTarget,
                               private juce::Slider::Listener,
                               public QXVValueTreeControlBase,
                               public QXVParameterControlBase,
                               private QXVModulationHighlightState::Listener
{
public:
    static constexpr int barLength = 30;
    using QXVComponent::getProcessorInterface;

    // The drawn and dragged bar.
    class SliderInternal : public juce::Slider
    {
    public:
        explicit SliderInternal(QXVRandomizationSlider& owner);

        juce::Rectangle<int> valueTrack, modulationBar;
        bool dragging = false;
        QXVRandomizationSlider& owner;

        // Recomputes the two rectangles for the hover, modulator and shift state.
        void updateGeometry();
        bool isHovered() const;

        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;
        void startedDragging() override;
        void stoppedDragging() override;
        void paint(juce::Graphics& g) override;
    };

    explicit QXVRandomizationSlider(QXVProcessorInterface* processorInterface);
    ~QXVRandomizationSlider() override;

    static int getNumInstances() noexcept;

    // The bound parameter's normalised value; 0 while unbound.
    float getAmount() const;

    SliderInternal slider;
    float dragStartValue = 0.0f;
    float modulationStartAmount = 0.0f;
    int displayedModulator = -1;
    juce::Component::SafePointer<QXVKnobContainer> knobContainer;

    void resized() override;
    void vBlankCallback(double timestampSeconds) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    // What the inner bar forwards.
    void forwardedMouseEnter(const juce::MouseEvent& e);
    void forwardedMouseDown(const juce::MouseEvent& e);
    void forwardedMouseDrag(const juce::MouseEvent& e);
    void forwardedMouseDoubleClick(const juce::MouseEvent& e);

protected:
    using QXVComponent::processorInterface;
    void onParameterAttached() override;
    void onParameterValueChanged(float normalisedValue, float plainValue) override;
    void onModulatorConnectionChanged() override;
    void onPropertyValueChanged(const juce::Identifier&) override { repaint(); }

private:
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;
    void modulationHighlightChanged() override;
};
