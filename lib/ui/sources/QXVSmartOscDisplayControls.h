#pragma once

#include "constants/QXVViewColours.h"
#include "ui/sources/QXVSmartOscDisplay.h"
#include "ui/toolkit/QXVComponent.h"

#include <array>
#include <memory>

class QXVButton;
class QXVDropdown;
class QXVValueReadoutSlider;

// The smart sub oscillator's strip, 328 x 141 in its panel: the tuning row
// (octave, one of four tuning readouts, tuning mode, mono), the display and
// the bottom row (start phase, sub lock with its range, partial count). Its
// controls edit parameters and properties of the synth node. Message thread.
class QXVSmartOscDisplayControls : public QXVComponent
{
public:
    static constexpr int synthModule = 52;
    static constexpr juce::uint32 captionColour = QXVPalette::smartOscDisplayControls::caption;
    static constexpr juce::uint32 buttonOnColour = QXVPalette::smartOscDisplayControls::buttonOn;
    static constexpr juce::uint32 buttonOnOverColour = QXVPalette::smartOscDisplayControls::buttonOnOver;

    explicit QXVSmartOscDisplayControls(QXVProcessorInterface* processorInterface);
    ~QXVSmartOscDisplayControls() override;

    void resized() override;

    // Shows the tuning readout of the selected mode (none without a
    // selection) and brings both buttons' "On"/"Off" texts up to date.
    void updateTuningControls();

    // Set by the panel while the sub oscillator is off.
    bool inactive = false;

    QXVSmartOscDisplay& getDisplay() noexcept { return *display; }
    QXVButton& getSubLockButton() noexcept { return *subLockButton; }
    QXVValueReadoutSlider& getSubLockRangeReadout() noexcept { return *subLockRangeReadout; }
    QXVValueReadoutSlider& getPhaseReadout() noexcept { return *phaseReadout; }
    QXVValueReadoutSlider& getOctaveReadout() noexcept { return *octaveReadout; }
    QXVValueReadoutSlider& getSemitoneReadout() noexcept { return *semitoneReadout; }
    QXVValueReadoutSlider& getFixedNoteReadout() noexcept { return *fixedNoteReadout; }
    QXVValueReadoutSlider& getRatioReadout() noexcept { return *ratioReadout; }
    QXVValueReadoutSlider& getScaleOffsetReadout() noexcept { return *scaleOffsetReadout; }
    QXVDropdown& getTuningModeDropdown() noexcept { return *tuningModeDropdown; }
    QXVValueReadoutSlider& getPartialsReadout() noexcept { return *partialsReadout; }
    QXVButton& getMonoButton() noexcept { return *monoButton; }

    // The eleven controls with a help text, in the order the texts are set,
    // and the components that carry them (a readout's slider, the
    // dropdown's combo box, the button itself).
    std::array<juce::Component*, 11> getTooltipCarriers() noexcept;

private:
    class TuningFollower;
    static void updateOnOffText(QXVButton& button);

    std::unique_ptr<QXVButton> subLockButton;
    std::unique_ptr<QXVValueReadoutSlider> subLockRangeReadout;
    std::unique_ptr<QXVValueReadoutSlider> phaseReadout;
    std::unique_ptr<QXVValueReadoutSlider> octaveReadout;
    std::unique_ptr<QXVValueReadoutSlider> semitoneReadout;
    std::unique_ptr<QXVValueReadoutSlider> fixedNoteReadout;
    std::unique_ptr<QXVValueReadoutSlider> ratioReadout;
    std::unique_ptr<QXVValueReadoutSlider> scaleOffsetReadout;
    std::unique_ptr<QXVDropdown> tuningModeDropdown;
    std::unique_ptr<QXVValueReadoutSlider> partialsReadout;
    std::unique_ptr<QXVButton> monoButton;
    std::unique_ptr<TuningFollower> tuningFollower;
    // Declared last, so destroyed first.
    std::unique_ptr<QXVSmartOscDisplay> display;

    JUCE_DECLARE_NON_COPYABLE(QXVSmartOscDisplayControls)
};
