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

// The modulator popup's content for one modulator: its module number and a
// panel plate drawn stretched over the whole view. The plate is decoded once
// and kept resampled at the view's device-pixel size: it is made again only
// when the size or the display scale changes, never per paint, and a view
// without area draws none. Message thread.
class QXVSingleModulatorView : public QXVComponent
{
public:
    QXVSingleModulatorView(QXVProcessorInterface* processorInterface, const juce::String& componentId,
                           int moduleNumber, const void* backplateData, size_t backplateSize);
    ~QXVSingleModulatorView() override;

    int getModuleNumber() const noexcept { return moduleNumber; }
    // How often the resampled plate has been made so far.
    int getBackplateBuildCount() const noexcept { return background.getBuildCount(); }
    const QXVDrawnSizeImage& getBackplate() const noexcept { return background; }

    void paint(juce::Graphics& g) override;

protected:
    const int moduleNumber;

private:
    QXVDrawnSizeImage background;

    JUCE_DECLARE_NON_COPYABLE(QXVSingleModulatorView)
};

// An envelope (node type 15): the envelope editor over the plate.
class QXVSingleADSRView : public QXVSingleModulatorView
{
public:
    QXVSingleADSRView(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVSingleADSRView() override;

    QXVADSRContainer& getContainer() noexcept { return *container; }
    void resized() override;

private:
    std::unique_ptr<QXVADSRContainer> container;
};

// A drawn curve (node type 13): the curve editor, bound to modulator k.
class QXVSingleCurveView : public QXVSingleModulatorView
{
public:
    QXVSingleCurveView(QXVProcessorInterface* processorInterface, int modulatorIndex, int moduleNumber);
    ~QXVSingleCurveView() override;

    QXVClickableWavetableContainer_Synth& getContainer() noexcept { return *container; }
    void resized() override;

private:
    std::unique_ptr<QXVClickableWavetableContainer_Synth> container;
};

// An envelope follower (node type 14): the follower editor.
class QXVSingleEnvFollowView : public QXVSingleModulatorView
{
public:
    QXVSingleEnvFollowView(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVSingleEnvFollowView() override;

    QXVSynthEnvelopeFollowerContainer& getContainer() noexcept { return *container; }
    void resized() override;

private:
    std::unique_ptr<QXVSynthEnvelopeFollowerContainer> container;
};

// A morphing LFO (node type 17): rate, randomise, level and shape knobs, the
// rate mode and trigger menus, the snap switch, the shape display and the
// phase and fade readouts, all bound to the node. Dragging the phase or fade
// readout previews the phase start and the fade ramp on the display.
class QXVSingleMorphLFOView : public QXVSingleModulatorView
{
public:
    // The fade entry that stands for no fade; lower entries fade out.
    static constexpr int noFadeEntry = 31;

    QXVSingleMorphLFOView(QXVProcessorInterface* processorInterface, int moduleNumber);
    ~QXVSingleMorphLFOView() override;

    // Enables the fade readout unless the trigger is "Free", and names it
    // "Fade In" from entry 31 up, else "Fade Out".
    void updateFadeControl();
    // The fade's signed length (negative: a fade out) as a fraction of one
    // cycle at the present rate and tempo; 0 without fade or node.
    float fadeRatio() const;

    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    std::unique_ptr<QXVDropdown> rateModeMenu, triggerMenu;
    std::unique_ptr<QXVKnobContainer> rateKnob, shapeKnob;
    std::unique_ptr<QXVButton> snapButton;
    std::unique_ptr<QXVKnobContainer> randomizeKnob, levelKnob;
    std::unique_ptr<QXVWaveformDisplay> waveformDisplay;
    std::unique_ptr<QXVValueReadoutSlider> phaseSlider, fadeSlider;

private:
    void previewPhase(bool dragging);
    void previewFade(bool dragging);
    bool previewDragging = false;
};
