/*
 * Declares a fixed-size settings panel that owns its controls through unique_ptr and lends them
 * out by reference. It builds on a sample-source base panel that supplies the picker and the power
 * state, and adds the waveform strip, the readouts for the marker positions and a kept backplate
 * image. Control enters through handleMessage, resized, paint and _refreshControls. The waveform
 * strip calls _refreshControls when its playback mode changes.
 */
#pragma once

#include "ui/sources/QXVSamplePickers.h"
#include "ui/sources/QXVSampleSourcePanel.h"
#include "ui/sources/QXVSamplerWaveform.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The panel of the synth node's sampler (module 52): power button, sample
// picker, the waveform strip, warp mode, fades, start/end/loop readouts
// coupled to the waveform's markers, unison (Repitch) or the Flex settings,
// filter, pitch, fine tune, pan and level, and the overlay while it is off.
// 340 x 406. Message thread.
class QXVSamplerPanel : public QXVSampleSourcePanel
{
public:
    static constexpr int panelWidth = 340;
    static constexpr int panelHeight = 406;
    // Opaque ARGB values, the leading ff being the alpha.
    static constexpr juce::uint32 voicesLowColour = 0xfffbcb15;
    static constexpr juce::uint32 voicesHighColour = 0xffff4647;

    explicit QXVSamplerPanel(QXVProcessorInterface* processorInterface);
    // Defined out of line because the unique_ptr members hold types that are forward-declared
    // above, and deleting them needs the complete types.
    ~QXVSamplerPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Public because QXVSamplerWaveformControls calls it from its playback mode dropdown.
    void _refreshControls() override;
    bool isSamplerOn() const { return isPoweredOn(); }

    // Which backplate the last paint drew: 0 Repitch, 1 Flex, -1 none.
    int getDrawnBackplate() const noexcept { return drawnBackplate; }
    juce::Colour getVoicesColour() const noexcept { return voicesColour; }
    static juce::Colour voicesColourFor(float proportion);

    // The cast is unchecked and relies on the base panel's picker having been created as a
    // QXVSamplerContentPopup. Another picker type there would make this undefined behaviour.
    QXVSamplerContentPopup& getSamplePicker() noexcept
    {
        return static_cast<QXVSamplerContentPopup&>(getPicker());
    }
    // These accessors dereference their unique_ptr without a test, so the control must exist by
    // the time of the call. The panel keeps ownership, and a reference must not outlive it.
    QXVSamplerWaveformControls& getWaveformControls() noexcept { return *waveformControls; }
    QXVDropdown& getWarpDropdown() noexcept { return *warpMode; }
    QXVKnobContainer& getUnisonDetuneKnob() noexcept { return *unisonDetune; }
    QXVKnobContainer& getUnisonWidthKnob() noexcept { return *unisonWidth; }
    QXVValueReadoutSlider& getVoicesReadout() noexcept { return *voices; }
    QXVKnobContainer& getPitchKnob() noexcept { return *pitch; }
    QXVKnobContainer& getFineTuneKnob() noexcept { return *fineTune; }
    QXVKnobContainer& getLevelKnob() noexcept { return *level; }
    QXVKnobContainer& getPanKnob() noexcept { return *pan; }
    QXVDropdown& getFilterModeDropdown() noexcept { return *filterMode; }
    QXVKnobContainer& getCutoffKnob() noexcept { return *cutoff; }
    QXVValueReadoutSlider& getFadeInReadout() noexcept { return *fadeIn; }
    QXVValueReadoutSlider& getFadeOutReadout() noexcept { return *fadeOut; }
    QXVValueReadoutSlider& getCrossfadeReadout() noexcept { return *crossfade; }
    QXVValueReadoutSlider& getStartReadout() noexcept { return *start; }
    QXVValueReadoutSlider& getEndReadout() noexcept { return *end; }
    QXVValueReadoutSlider& getLoopStartReadout() noexcept { return *loopStart; }
    QXVButton& getStartLinkButton() noexcept { return *startLink; }
    QXVKnobContainer& getFlexSpeedKnob() noexcept { return *flexSpeed; }
    QXVDropdown& getSpeedModeDropdown() noexcept { return *speedMode; }
    QXVDropdown& getMaterialDropdown() noexcept { return *material; }
    QXVValueReadoutSlider& getBpmReadout() noexcept { return *bpm; }

private:
    void _setupBindedDragUX();
    void _applyBindedDrag(QXVValueReadoutSlider* changed);
    void applyVoicesColour();
    void startUnisonPreview();
    void endUnisonPreview();

    // The strip can hold a plain pointer back to its panel. Owning the strip here keeps that
    // pointer from outliving the panel.
    std::unique_ptr<QXVSamplerWaveformControls> waveformControls;
    std::unique_ptr<QXVDropdown> warpMode;
    std::unique_ptr<QXVKnobContainer> unisonDetune, unisonWidth;
    std::unique_ptr<QXVValueReadoutSlider> voices;
    std::unique_ptr<QXVKnobContainer> pitch, fineTune, level, pan;
    std::unique_ptr<QXVDropdown> filterMode;
    std::unique_ptr<QXVKnobContainer> cutoff;
    std::unique_ptr<QXVValueReadoutSlider> fadeIn, fadeOut, crossfade, start, end, loopStart;
    std::unique_ptr<QXVButton> startLink;
    std::unique_ptr<QXVKnobContainer> flexSpeed;
    std::unique_ptr<QXVDropdown> speedMode, material;
    std::unique_ptr<QXVValueReadoutSlider> bpm;

    // Starts at the low end of the range, so the getter has a defined answer before a voice count
    // is applied.
    juce::Colour voicesColour{voicesLowColour};
    // Stays at the none value until a paint records a plate.
    int drawnBackplate = -1;
    QXVDrawnSizeImage backplate; // the shown mode's plate, resampled once per scale

    JUCE_DECLARE_NON_COPYABLE(QXVSamplerPanel)
};
