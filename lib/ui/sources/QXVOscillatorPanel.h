#pragma once

#include "constants/QXVViewColours.h"
#include "ui/sources/QXVWavetableContentPopup.h"
#include "ui/sources/QXVWavetableDisplayControls.h"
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
class QXVValueReadoutSlider;

// The panel of one wavetable oscillator of the synth node (module 52): its
// display with the tuning and phase controls, the power button, position,
// wave and warp effects, unison, pitch, fine tune, level and pan, the
// wavetable picker and the overlay that covers the panel while the oscillator
// is off. Built unbound; setOscillatorIndex (once, 1 or 2) binds every control.
// Its size is 340 x 406. Message thread.
// The category of the dropdown's selected item: the text of the top-level
// item whose sub-menu holds it; empty for a top-level item or no selection.
juce::String getSelectedItemCategory(QXVDropdown& dropdown);

class QXVOscillatorPanel : public QXVComponent
{
public:
    static constexpr int panelWidth = 340;
    static constexpr int panelHeight = 406;
    static constexpr int synthModule = 52;
    // The header strip that the overlay's button covers, and the picker's closed height.
    static constexpr int headerStripHeight = 23;
    static constexpr int pickerClosedHeight = 21;
    static constexpr juce::uint32 iconOnColour = QXVPalette::oscillatorPanel::iconOn;
    static constexpr juce::uint32 iconOffColour = QXVPalette::oscillatorPanel::iconOff;
    static constexpr juce::uint32 unisonLowColour = QXVPalette::oscillatorPanel::unisonLow;
    static constexpr juce::uint32 unisonHighColour = QXVPalette::oscillatorPanel::unisonHigh;

    explicit QXVOscillatorPanel(QXVProcessorInterface* processorInterface);
    ~QXVOscillatorPanel() override;

    // Makes this the panel of oscillator 1 or 2: binds every control, names the
    // state keys and messages of its parts, sets its icons and texts. Any other
    // number binds nothing and leaves the button's text empty.
    void setOscillatorIndex(int n);
    int getOscillatorIndex() const noexcept { return oscillatorIndex; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Whether the oscillator is switched on (its power button's state).
    bool isOscillatorOn() const;

    QXVKnobContainer& getPositionKnob() noexcept { return *positionKnob; }
    QXVDropdown& getWaveEffectDropdown() noexcept { return *waveEffectDropdown; }
    QXVKnobContainer& getWaveEffectAmountKnob() noexcept { return *waveEffectAmountKnob; }
    QXVDropdown& getWarpEffectDropdown() noexcept { return *warpEffectDropdown; }
    QXVKnobContainer& getWarpEffectAmountKnob() noexcept { return *warpEffectAmountKnob; }
    QXVValueReadoutSlider& getUnisonVoicesReadout() noexcept { return *unisonVoicesReadout; }
    QXVKnobContainer& getUnisonDetuneKnob() noexcept { return *unisonDetuneKnob; }
    QXVKnobContainer& getUnisonWidthKnob() noexcept { return *unisonWidthKnob; }
    QXVKnobContainer& getPitchKnob() noexcept { return *pitchKnob; }
    QXVKnobContainer& getFineTuneKnob() noexcept { return *fineTuneKnob; }
    QXVKnobContainer& getLevelKnob() noexcept { return *levelKnob; }
    QXVKnobContainer& getPanKnob() noexcept { return *panKnob; }
    QXVWavetableDisplayControls& getDisplayControls() noexcept { return *displayControls; }
    QXVButton& getActiveButton() noexcept { return *activeButton; }
    QXVBypassOverlay& getBypassOverlay() noexcept { return *bypassOverlay; }
    QXVWavetableContentPopup& getContentPopup() noexcept { return *contentPopup; }
    QXVSvg& getHeaderIcon() noexcept { return headerIcon; }

    // The captions over the two mode dropdowns: their selections' categories.
    const juce::String& getWaveEffectName() const noexcept { return waveEffectName; }
    const juce::String& getWarpEffectName() const noexcept { return warpEffectName; }
    // The colour the unison rule gave the voices readout last.
    juce::Colour getUnisonColour() const noexcept { return unisonColour; }
    int getPaintCount() const noexcept { return paintCount; }

    // The twelve controls that carry a help text, in the order of the texts,
    // and the component under the pointer of each (a knob's knob, a
    // dropdown's combo box, the readout's slider).
    std::array<juce::Component*, 12> getTooltipCarriers();

    // The colour of the unison voices for p = value / the range's maximum.
    static juce::Colour unisonColourFor(float proportion);
    // The text of the item with that id anywhere in the menu and its submenus; empty when none.
    static juce::String findItemText(const juce::PopupMenu& menu, int itemId);

private:
    void _updateActiveState();
    void _updateEffectNames();
    class UnisonFollower;

    void applyUnisonColour();
    void applyUnisonColourFor(double voices);
    void markDisplayForRedraw();
    void setDisplayAdjusting(bool adjusting);
    void switchOn();
    void buildWaveEffectMenu();
    void buildWarpEffectMenu();

    juce::String waveEffectName;
    juce::String warpEffectName;
    int oscillatorIndex = -1;
    std::unique_ptr<QXVKnobContainer> positionKnob;
    std::unique_ptr<QXVDropdown> waveEffectDropdown;
    std::unique_ptr<QXVKnobContainer> waveEffectAmountKnob;
    std::unique_ptr<QXVDropdown> warpEffectDropdown;
    std::unique_ptr<QXVKnobContainer> warpEffectAmountKnob;
    std::unique_ptr<QXVValueReadoutSlider> unisonVoicesReadout;
    std::unique_ptr<QXVKnobContainer> unisonDetuneKnob;
    std::unique_ptr<QXVKnobContainer> unisonWidthKnob;
    std::unique_ptr<QXVKnobContainer> pitchKnob;
    std::unique_ptr<QXVKnobContainer> fineTuneKnob;
    std::unique_ptr<QXVKnobContainer> levelKnob;
    std::unique_ptr<QXVKnobContainer> panKnob;
    std::unique_ptr<QXVWavetableDisplayControls> displayControls;
    std::unique_ptr<QXVButton> activeButton;
    std::unique_ptr<QXVBypassOverlay> bypassOverlay;
    std::unique_ptr<QXVWavetableContentPopup> contentPopup;
    QXVSvg headerIcon;

    std::unique_ptr<UnisonFollower> unisonFollower;
    QXVDrawnSizeImage backplate; // resampled once per scale, copied on each paint
    juce::Colour unisonColour{unisonLowColour};
    // The on/off state the panel was last drawn for (-1 before the first refresh).
    int shownActiveState = -1;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVOscillatorPanel)
};
