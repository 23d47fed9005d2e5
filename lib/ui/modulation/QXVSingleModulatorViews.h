#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <memory>

class QXVADSRContainer;
class QXVButton;
class QXVClickableWavetableContainer_Synth;
class QXVDropdown;
class QXVKnobContainer;
class QXVSynthEnvelopeFollowerContainer;
class QXVValueReadoutSlider;
class QXVWaveformDisplay;

// The modulator popup's content for one modulator: its module number, its
// editor filling the view, and (except for the envelope) a background plate
// drawn at the view's size. Message thread.
class QXVSingleModulatorView : public QXVComponent
{
public:
    QXVSingleModulatorView(QXVProcessorInterface* processorInterface, const juce::String& name, int moduleNumber,
                           const void* backgroundData, size_t backgroundSize);
    ~QXVSingleModulatorView() override;

    int getModuleNumber() const noexcept { return moduleNumber; }
    juce::Component* getEditor() const noexcept { return editor.get(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

protected:
    // Takes the editor as a visible child filling the view.
    void setEditor(std::unique_ptr<juce::Component> newEditor);

private:
    const int moduleNumber;
    std::unique_ptr<juce::Component> editor;
    QXVDrawnSizeImage background;
    bool hasBackground = false;

    JUCE_DECLARE_NON_COPYABLE(QXVSingleModulatorView)
};

// An envelope (node type 15) with its envelope editor.
class QXVSingleADSRView : public QXVSingleModulatorView
{
public:
    QXVSingleADSRView(QXVProcessorInterface* processorInterface, int moduleNumber);
    QXVADSRContainer& getContainer() noexcept { return *container; }

private:
    QXVADSRContainer* container = nullptr;
};

// A drawn curve (node type 13) with the curve editor, bound to modulator k.
class QXVSingleCurveView : public QXVSingleModulatorView
{
public:
    QXVSingleCurveView(QXVProcessorInterface* processorInterface, int modulatorIndex, int moduleNumber);
    QXVClickableWavetableContainer_Synth& getContainer() noexcept { return *container; }

private:
    QXVClickableWavetableContainer_Synth* container = nullptr;
};

// An envelope follower (node type 14) with its editor.
class QXVSingleEnvFollowView : public QXVSingleModulatorView
{
public:
    QXVSingleEnvFollowView(QXVProcessorInterface* processorInterface, int moduleNumber);
    QXVSynthEnvelopeFollowerContainer& getContainer() noexcept { return *container; }

private:
    QXVSynthEnvelopeFollowerContainer* container = nullptr;
};

// A morphing LFO (node type 17): rate, shape, randomise and level knobs, the
// rate mode, trigger, snap, phase and fade controls and the shape display.
class QXVSingleMorphLFOView : public QXVSingleModulatorView
{
public:
    class Controls;

    QXVSingleMorphLFOView(QXVProcessorInterface* processorInterface, int moduleNumber);
    Controls& getControls() noexcept { return *controls; }

private:
    Controls* controls = nullptr;
};

class QXVSingleMorphLFOView::Controls : public QXVComponent
{
public:
    Controls(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~Controls() override;

    // Enables the fade readout unless the trigger shows "Free", and names it
    // "Fade In" from 31 up, else "Fade Out".
    void refreshFadeReadout();

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    std::unique_ptr<QXVKnobContainer> rateKnob, shapeKnob, randomiseKnob, levelKnob;
    std::unique_ptr<QXVDropdown> rateModeDropdown, triggerDropdown;
    std::unique_ptr<QXVButton> snapButton;
    std::unique_ptr<QXVWaveformDisplay> display;
    std::unique_ptr<QXVValueReadoutSlider> phaseReadout, fadeReadout;

private:
    void updatePreview(bool active);
};
