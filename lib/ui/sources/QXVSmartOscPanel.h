/*
 * Holds the panel as a set of owned child controls, with one private refresh that brings them all
 * in step with the power button. The controls are made in the constructor and live as long as the
 * panel, so the references handed out by the getters stay valid until it is destroyed. The toolkit
 * types are only declared here, so the destructor has to be defined in the .cpp, where they are
 * complete.
 */
#pragma once

#include "constants/QXVViewColours.h"
#include "ui/sources/QXVSmartOscDisplayControls.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVSvg.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class QXVBypassOverlay;
class QXVButton;
class QXVDropdown;
class QXVKnobContainer;

// The panel of the synth node's smart sub oscillator (module 52): its power
// button, waveform, spectra and drive choices, knock, detune, pitch, fine
// tune, width and level knobs, the direct-out switch, the partial display
// strip and the overlay that covers the panel while the sub is off.
// Its size is 340 x 406. Message thread.
class QXVSmartOscPanel : public QXVComponent
{
public:
    static constexpr int panelWidth = 340;
    static constexpr int panelHeight = 406;
    static constexpr int synthModule = 52;
    // The part of the bypass overlay that takes clicks: its button covers this strip and not the
    // rest of the panel.
    static constexpr int headerStripHeight = 23;
    // Also colours the bypass overlay's icon.
    static constexpr juce::uint32 iconOnColour = QXVPalette::smartOscPanel::iconOn;
    static constexpr juce::uint32 iconOffColour = QXVPalette::smartOscPanel::iconOff;
    static constexpr juce::uint32 labelColour = QXVPalette::smartOscPanel::label;
    // An alpha value itself, 191 of 255 or about 0.75, whereas the next constant is an amount
    // taken away from full opacity.
    static constexpr juce::uint8 offLabelAlpha = 0xbf;
    static constexpr juce::uint8 offChildTransparency = 178; // of 255: alpha about 0.30

    explicit QXVSmartOscPanel(QXVProcessorInterface* processorInterface);
    ~QXVSmartOscPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    bool isSubOn() const;

    QXVButton& getPowerButton() noexcept { return *powerButton; }
    QXVBypassOverlay& getBypassOverlay() noexcept { return *bypassOverlay; }
    QXVDropdown& getSubWaveformDropdown() noexcept { return *subWaveformDropdown; }
    QXVKnobContainer& getPitchKnob() noexcept { return *pitchKnob; }
    QXVKnobContainer& getFineTuneKnob() noexcept { return *fineTuneKnob; }
    QXVKnobContainer& getLevelKnob() noexcept { return *levelKnob; }
    QXVKnobContainer& getWidthKnob() noexcept { return *widthKnob; }
    QXVDropdown& getSpectraModeDropdown() noexcept { return *spectraModeDropdown; }
    QXVKnobContainer& getSpectraKnob() noexcept { return *spectraKnob; }
    QXVDropdown& getDriveTypeDropdown() noexcept { return *driveTypeDropdown; }
    QXVKnobContainer& getDriveAmountKnob() noexcept { return *driveAmountKnob; }
    QXVKnobContainer& getKnockAmountKnob() noexcept { return *knockAmountKnob; }
    QXVKnobContainer& getKnockDecayKnob() noexcept { return *knockDecayKnob; }
    QXVKnobContainer& getDetuneKnob() noexcept { return *detuneKnob; }
    QXVKnobContainer& getDetuneModulationKnob() noexcept { return *detuneModulationKnob; }
    QXVButton& getDirectOutButton() noexcept { return *directOutButton; }
    QXVSmartOscDisplayControls& getDisplayControls() noexcept { return *displayControls; }
    QXVSvg& getHeaderIcon() noexcept { return headerIcon; }

    // The fourteen controls with a help text and the components that carry them.
    std::array<juce::Component*, 14> getTooltipCarriers();
    // Both counters start at zero and only grow. A refresh that returns early during construction
    // is not counted.
    int getPaintCount() const noexcept { return paintCount; }
    int getRefreshCount() const noexcept { return refreshCount; }

private:
    // Being nested, it can reach the panel's private refresh and its drive dropdown.
    class DriveFollower;
    void _updateActiveState();
    void switchOn();

    std::unique_ptr<QXVButton> powerButton;
    // Also serves as the sign that construction has come far enough: while it is null,
    // _updateActiveState returns at once.
    std::unique_ptr<QXVBypassOverlay> bypassOverlay;
    std::unique_ptr<QXVDropdown> subWaveformDropdown;
    std::unique_ptr<QXVKnobContainer> pitchKnob;
    std::unique_ptr<QXVKnobContainer> fineTuneKnob;
    std::unique_ptr<QXVKnobContainer> levelKnob;
    std::unique_ptr<QXVKnobContainer> widthKnob;
    std::unique_ptr<QXVDropdown> spectraModeDropdown;
    std::unique_ptr<QXVKnobContainer> spectraKnob;
    std::unique_ptr<QXVDropdown> driveTypeDropdown;
    std::unique_ptr<QXVKnobContainer> driveAmountKnob;
    std::unique_ptr<QXVKnobContainer> knockAmountKnob;
    std::unique_ptr<QXVKnobContainer> knockDecayKnob;
    std::unique_ptr<QXVKnobContainer> detuneKnob;
    std::unique_ptr<QXVKnobContainer> detuneModulationKnob;
    std::unique_ptr<QXVButton> directOutButton;
    std::unique_ptr<QXVSmartOscDisplayControls> displayControls;
    // Drawn in paint and not a child component, so it is recoloured in each refresh instead of
    // being enabled or disabled.
    QXVSvg headerIcon;
    // Keeps a reference to the panel, so the destructor drops it before anything else.
    std::unique_ptr<DriveFollower> driveFollower;

    QXVDrawnSizeImage backplate; // resampled once per scale, copied on each paint
    int paintCount = 0;
    int refreshCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVSmartOscPanel)
};
