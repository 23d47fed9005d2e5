#pragma once

#include "constants/QXVViewColours.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVGraddoShifterDisplays.h"
#include "ui/toolkit/QXVBypassOverlay.h"

#include <memory>

class QXVButton;
class QXVCoreEffectLfoPanel;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The shifter effect's view: the shift display with the two invert buttons
// over its lanes, the shift style and stereo mode, the frequency with its
// range, spread, soft sync and stereo width, the FM source with its ratio or
// filter (one place) and amount, the feedback with its band-pass display,
// time and sync, and the LFO block; a small line lights with the FM amount.
//
// The button texts and the FM knob choice follow a click, a change of the
// range or FM source, a connect, a finished preset or sub-preset load and
// every bypass change. Message thread.
class QXVGraddoShifterView : public QXVEffectPanelBase
{
public:
    // A line under the FM amount knob whose colour follows the FM amount's
    // modulated value: unlit grey blended towards lilac by 0.5 v, then
    // towards violet by v.
    class FMAmountLine : public QXVBlendLines
    {
    public:
        explicit FMAmountLine(QXVProcessorInterface* processorInterface);
        ~FMAmountLine() override;

        void paint(juce::Graphics& g) override;
        void resized() override;

        // Stores the parameter and takes its present modulated value.
        void bindParameter(QXVParameter* amount);
        juce::Colour colourFor(float value) const noexcept;
        const juce::Path& getOutline() const noexcept { return outline; }

        static constexpr juce::uint32 unlitColour = QXVPalette::shifter::amountUnlit;
        static constexpr juce::uint32 halfColour = QXVPalette::shifter::amountHalf;
        static constexpr juce::uint32 litColour = QXVPalette::shifter::amountLit;

    private:
        juce::Path outline;
    };

    QXVGraddoShifterView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVGraddoShifterView() override;

    void resized() override;
    void connectToNode() override;
    juce::String getEffectName() const override;
    void updateBypassState() override;
    void handleMessage(const QXVMessage* message) override;

    // The LFO depth's help text on this view.
    static juce::String lfoDepthTooltip();

    // Declared in this order, deleted in the reverse one.
    std::unique_ptr<QXVGraddoShifterDisplay> shifterDisplay;
    std::unique_ptr<QXVCoreEffectLfoPanel> lfoPanel;
    std::unique_ptr<FMAmountLine> fmAmountLine;
    std::unique_ptr<QXVKnobContainer> frequencyKnob;
    std::unique_ptr<QXVKnobContainer> frequencySpreadKnob;
    std::unique_ptr<QXVKnobContainer> fmAmountKnob;
    std::unique_ptr<QXVKnobContainer> fmRatioKnob;
    std::unique_ptr<QXVKnobContainer> fmFilterKnob;
    std::unique_ptr<QXVValueReadoutSlider> stereoWidthReadout;
    std::unique_ptr<QXVButton> stereoModeButton;
    std::unique_ptr<QXVButton> softSyncButton;
    std::unique_ptr<QXVButton> invertLeftButton;
    std::unique_ptr<QXVButton> invertRightButton;
    std::unique_ptr<QXVDropdown> fmSourceDropdown;
    std::unique_ptr<QXVDropdown> shiftStyleDropdown;
    std::unique_ptr<QXVDropdown> frequencyRangeDropdown;
    std::unique_ptr<QXVGraddoShifterFilterDisplay> filterDisplay;
    std::unique_ptr<QXVKnobContainer> feedbackKnob;
    std::unique_ptr<QXVKnobContainer> feedbackTimeKnob;
    std::unique_ptr<QXVValueReadoutSlider> filterFrequencyReadout;
    std::unique_ptr<QXVValueReadoutSlider> filterBandwidthReadout;
    std::unique_ptr<QXVButton> timeSyncButton;
    std::unique_ptr<QXVButton> crossFeedbackButton;

    JUCE_DECLARE_NON_COPYABLE(QXVGraddoShifterView)
};
