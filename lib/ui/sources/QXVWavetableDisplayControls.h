#pragma once

#include "ui/sources/QXVCreateWavetablePanel.h"
#include "ui/sources/QXVWavetableDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>

class QXVButton;
class QXVDropdown;
class QXVValueReadoutSlider;

// A wavetable oscillator's display with its tuning and phase controls and the
// create-wavetable view. For now the controls stand in a plain strip under the
// display; their final drawing and places are still to come. Message thread.
class QXVWavetableDisplayControls : public QXVComponent
{
public:
    // The tuning modes, in the dropdown's order.
    enum TuningMode
    {
        semitoneMode = 0,
        freeNoteMode = 1,
        ratioMode = 2,
        scaleOffsetMode = 3
    };

    explicit QXVWavetableDisplayControls(QXVProcessorInterface* processorInterface);
    ~QXVWavetableDisplayControls() override;

    // Binds the eleven controls to oscillator 1 or 2 (its parameters and the
    // synth node's properties); any other number binds nothing.
    void bindControls(int n);
    // Adds the controls and the display as visible children and the
    // create-wavetable panel as a hidden one, then shows the tuning readout
    // of the stored mode.
    void addChildViews();
    // Shows the one tuning readout that the tuning mode selects.
    void updateTuningControls();

    void paint(juce::Graphics& g) override;
    void resized() override;

    int oscillatorIndex = -1;
    bool inactive = false;
    // Whether the create-wavetable panel was shown by a file dragged over it.
    bool panelShownByDrag = false;

    QXVWavetableDisplay& getDisplay() noexcept { return *display; }
    QXVCreateWavetablePanel& getCreateWavetablePanel() noexcept { return *createPanel; }
    QXVValueReadoutSlider& getOctaveReadout() noexcept { return *octaveReadout; }
    QXVValueReadoutSlider& getSemitoneReadout() noexcept { return *semitoneReadout; }
    QXVValueReadoutSlider& getFreeNoteReadout() noexcept { return *freeNoteReadout; }
    QXVValueReadoutSlider& getRatioReadout() noexcept { return *ratioReadout; }
    QXVValueReadoutSlider& getScaleOffsetReadout() noexcept { return *scaleOffsetReadout; }
    QXVDropdown& getTuningModeDropdown() noexcept { return *tuningModeDropdown; }
    QXVValueReadoutSlider& getStartPhaseReadout() noexcept { return *startPhaseReadout; }
    QXVValueReadoutSlider& getPhaseRandomReadout() noexcept { return *phaseRandomReadout; }
    QXVValueReadoutSlider& getWindowShapeReadout() noexcept { return *windowShapeReadout; }
    QXVButton& getInterpolateFramesButton() noexcept { return *interpolateFramesButton; }
    QXVButton& getFundamentalButton() noexcept { return *fundamentalButton; }

    // The eleven controls in the order of binding.
    std::array<juce::Component*, 11> getControls() noexcept;
    // The stored tuning mode, 0 .. 3 (0 while unbound or out of range).
    int getTuningMode() const;

private:
    class TuningFollower;

    std::unique_ptr<QXVWavetableDisplay> display;
    std::unique_ptr<QXVValueReadoutSlider> octaveReadout, semitoneReadout, freeNoteReadout, ratioReadout,
        scaleOffsetReadout;
    std::unique_ptr<QXVDropdown> tuningModeDropdown;
    std::unique_ptr<QXVValueReadoutSlider> startPhaseReadout, phaseRandomReadout, windowShapeReadout;
    std::unique_ptr<QXVButton> interpolateFramesButton, fundamentalButton;
    std::unique_ptr<QXVCreateWavetablePanel> createPanel;
    std::unique_ptr<TuningFollower> tuningFollower;

    JUCE_DECLARE_NON_COPYABLE(QXVWavetableDisplayControls)
};
