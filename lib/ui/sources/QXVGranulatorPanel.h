#pragma once

#include "constants/QXVViewColours.h"
#include "ui/sources/QXVSamplePickers.h"
#include "ui/sources/QXVSampleSourcePanel.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVButton;
class QXVDropdown;
class QXVGrainShapeDisplay;
class QXVGranularWaveformControls;
class QXVKnobContainer;
class QXVRandomizationSlider;
class QXVTessalyNode;
class QXVValueReadoutSlider;

// The panel of the synth node's granular engine (module 52): power button,
// sample picker, the waveform strip, and the grain settings (position or the
// Start and End readouts, speed, rate, layer span, spray, stereo offset,
// filter, grain size, shape and skew with the grain shape display, pitch,
// fine tune, pan and level), most with a randomisation bar, and the overlay
// while the engine is off. 687 x 406. Message thread.
class QXVGranulatorPanel : public QXVSampleSourcePanel
{
public:
    static constexpr int panelWidth = 687;
    static constexpr int panelHeight = 406;
    static constexpr juce::uint32 readoutTextColour = QXVPalette::granulatorPanel::readoutText;

    // The Start and End readouts that stand in for the Position knob in the
    // playback modes. 81 x 82.
    class SampleSelectionPanel : public QXVComponent
    {
    public:
        explicit SampleSelectionPanel(QXVProcessorInterface* processorInterface);
        ~SampleSelectionPanel() override;
        void paint(juce::Graphics& g) override;
        void resized() override;

        QXVValueReadoutSlider& getStartReadout() noexcept { return *start; }
        QXVValueReadoutSlider& getEndReadout() noexcept { return *end; }

    private:
        void readoutChanged(bool isStart);
        std::unique_ptr<QXVValueReadoutSlider> start, end;
        QXVDrawnSizeImage backplate; // resampled once per scale, copied on each paint
    };

    explicit QXVGranulatorPanel(QXVProcessorInterface* processorInterface);
    ~QXVGranulatorPanel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // Enablement, visibility and the icon colour from the power state, the
    // picker, the filter mode and the number of grain layers.
    void _refreshControls() override;
    // The Position knob in "Free", the Start and End readouts otherwise.
    void _updatePositionControls();
    bool isEngineOn() const { return isPoweredOn(); }

    QXVGranularWaveformControls& getWaveformControls() noexcept { return *waveformControls; }
    QXVGranularSamplerContentPopup& getSamplePicker() noexcept
    {
        return static_cast<QXVGranularSamplerContentPopup&>(getPicker());
    }
    QXVKnobContainer& getPositionKnob() noexcept { return *position; }
    QXVKnobContainer& getSpeedKnob() noexcept { return *speed; }
    QXVButton& getSpeedSyncButton() noexcept { return *speedSync; }
    QXVKnobContainer& getStereoOffsetKnob() noexcept { return *stereoOffset; }
    QXVButton& getOffsetSyncButton() noexcept { return *offsetSync; }
    QXVRandomizationSlider& getStereoOffsetBar() noexcept { return *stereoOffsetBar; }
    QXVKnobContainer& getRateKnob() noexcept { return *rate; }
    QXVRandomizationSlider& getRateBar() noexcept { return *rateBar; }
    QXVDropdown& getRateModeDropdown() noexcept { return *rateMode; }
    QXVKnobContainer& getSpanKnob() noexcept { return *span; }
    QXVRandomizationSlider& getSpanBar() noexcept { return *spanBar; }
    QXVButton& getBipolarButton() noexcept { return *bipolar; }
    QXVKnobContainer& getSprayKnob() noexcept { return *spray; }
    QXVKnobContainer& getCutoffKnob() noexcept { return *cutoff; }
    QXVDropdown& getFilterModeDropdown() noexcept { return *filterMode; }
    QXVKnobContainer& getSizeKnob() noexcept { return *size; }
    QXVRandomizationSlider& getSizeBar() noexcept { return *sizeBar; }
    QXVGrainShapeDisplay& getShapeDisplay() noexcept { return *shapeDisplay; }
    QXVKnobContainer& getShapeKnob() noexcept { return *shape; }
    QXVRandomizationSlider& getShapeBar() noexcept { return *shapeBar; }
    QXVKnobContainer& getSkewKnob() noexcept { return *skew; }
    QXVRandomizationSlider& getSkewBar() noexcept { return *skewBar; }
    QXVKnobContainer& getPitchKnob() noexcept { return *pitch; }
    QXVRandomizationSlider& getPitchBar() noexcept { return *pitchBar; }
    QXVKnobContainer& getFineTuneKnob() noexcept { return *fineTune; }
    QXVRandomizationSlider& getFineTuneBar() noexcept { return *fineTuneBar; }
    QXVKnobContainer& getPanKnob() noexcept { return *pan; }
    QXVRandomizationSlider& getPanBar() noexcept { return *panBar; }
    QXVKnobContainer& getLevelKnob() noexcept { return *level; }
    QXVRandomizationSlider& getLevelBar() noexcept { return *levelBar; }
    SampleSelectionPanel& getSampleSelectionPanel() noexcept { return *selection; }

private:
    // A Start or End readout moves its marker as a drag without a gesture.
    void moveMarkerTo(bool isStart, double value);

    std::unique_ptr<QXVGranularWaveformControls> waveformControls;
    std::unique_ptr<QXVKnobContainer> position, speed;
    std::unique_ptr<QXVButton> speedSync;
    std::unique_ptr<QXVKnobContainer> stereoOffset;
    std::unique_ptr<QXVButton> offsetSync;
    std::unique_ptr<QXVRandomizationSlider> stereoOffsetBar;
    std::unique_ptr<QXVKnobContainer> rate;
    std::unique_ptr<QXVRandomizationSlider> rateBar;
    std::unique_ptr<QXVDropdown> rateMode;
    std::unique_ptr<QXVKnobContainer> span;
    std::unique_ptr<QXVRandomizationSlider> spanBar;
    std::unique_ptr<QXVButton> bipolar;
    std::unique_ptr<QXVKnobContainer> spray, cutoff;
    std::unique_ptr<QXVDropdown> filterMode;
    std::unique_ptr<QXVKnobContainer> size;
    std::unique_ptr<QXVRandomizationSlider> sizeBar;
    std::unique_ptr<QXVGrainShapeDisplay> shapeDisplay;
    std::unique_ptr<QXVKnobContainer> shape;
    std::unique_ptr<QXVRandomizationSlider> shapeBar;
    std::unique_ptr<QXVKnobContainer> skew;
    std::unique_ptr<QXVRandomizationSlider> skewBar;
    std::unique_ptr<QXVKnobContainer> pitch;
    std::unique_ptr<QXVRandomizationSlider> pitchBar;
    std::unique_ptr<QXVKnobContainer> fineTune;
    std::unique_ptr<QXVRandomizationSlider> fineTuneBar;
    std::unique_ptr<QXVKnobContainer> pan;
    std::unique_ptr<QXVRandomizationSlider> panBar;
    std::unique_ptr<QXVKnobContainer> level;
    std::unique_ptr<QXVRandomizationSlider> levelBar;
    std::unique_ptr<SampleSelectionPanel> selection;

    QXVTessalyNode* synthNode = nullptr;
    QXVDrawnSizeImage backplate; // resampled once per scale, copied on each paint

    JUCE_DECLARE_NON_COPYABLE(QXVGranulatorPanel)
};
