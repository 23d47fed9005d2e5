#pragma once

#include "constants/QXVViewColours.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/effects/QXVPlenthReverbDisplays.h"
#include "ui/toolkit/QXVBypassOverlay.h"

#include <memory>

class QXVButton;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The reverb effect's view: the predelay (a time or a tempo-synced rate in
// one place, its sync switch and feedback), the ducker, the early and late
// reflection knobs with width and diffusion send, modulation and input
// filters, the diffusion field and the high shelf with its handle, and the
// two blend lines that show the early/late balance.
//
// The predelay's mode (which readout shows, the switch's text, whether the
// feedback can be set) is re-evaluated on a click of the switch, a reset of
// either readout, a connect, a finished preset or sub-preset load and every
// bypass change; dragging or typing a predelay value does not. Message thread.
class QXVPlenthReverbView : public QXVEffectPanelBase
{
public:
    // The lines from the balance knob towards the size knob (early) and the
    // decay knob (late), lit by the balance's modulated value.
    class BlendLines : public QXVBlendLines
    {
    public:
        explicit BlendLines(QXVProcessorInterface* processorInterface);
        ~BlendLines() override;

        void paint(juce::Graphics& g) override;
        void resized() override;

        // Stores the balance parameter and its present modulated value.
        void bindParameter(QXVParameter* balance);

        const juce::Path& getEarlyPath() const noexcept { return earlyPath; }
        const juce::Path& getLatePath() const noexcept { return latePath; }

        static constexpr juce::uint32 unlitColour = QXVPalette::reverb::balanceUnlit;
        static constexpr juce::uint32 litColour = QXVPalette::reverb::balanceLit;
        static constexpr juce::Point<float> earlyStart{420.5f, 268.5f}, earlyEnd{331.5f, 250.5f};
        static constexpr juce::Point<float> lateStart{500.0f, 268.5f}, lateEnd{589.0f, 250.5f};

    private:
        juce::Path earlyPath, latePath;
    };

    QXVPlenthReverbView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVPlenthReverbView() override;

    void resized() override;
    void connectToNode() override;
    juce::String getEffectName() const override;
    void updateBypassState() override;
    void handleMessage(const QXVMessage* message) override;

    // Declared in this order, deleted in the reverse one.
    std::unique_ptr<BlendLines> blendLines;
    std::unique_ptr<QXVValueReadoutSlider> predelayTimeReadout;
    std::unique_ptr<QXVValueReadoutSlider> predelaySyncRateReadout;
    std::unique_ptr<QXVButton> predelaySyncButton;
    std::unique_ptr<QXVValueReadoutSlider> predelayFeedbackReadout;
    std::unique_ptr<QXVValueReadoutSlider> widthReadout;
    std::unique_ptr<QXVValueReadoutSlider> diffusionSendReadout;
    std::unique_ptr<QXVKnobContainer> attackKnob;
    std::unique_ptr<QXVKnobContainer> sizeKnob;
    std::unique_ptr<QXVKnobContainer> balanceKnob;
    std::unique_ptr<QXVKnobContainer> decayKnob;
    std::unique_ptr<QXVKnobContainer> dampingKnob;
    std::unique_ptr<QXVValueReadoutSlider> duckAmountReadout;
    std::unique_ptr<QXVValueReadoutSlider> duckTimeReadout;
    std::unique_ptr<QXVKnobContainer> modDepthKnob;
    std::unique_ptr<QXVKnobContainer> modRateKnob;
    std::unique_ptr<QXVKnobContainer> inputHighpassKnob;
    std::unique_ptr<QXVKnobContainer> inputLowpassKnob;
    std::unique_ptr<QXVPlenthReverbDisplay> reverbDisplay;
    std::unique_ptr<QXVPlenthReverbShelfDisplay> shelfDisplay;
    std::unique_ptr<QXVValueReadoutSlider> shelfFreqReadout;
    std::unique_ptr<QXVValueReadoutSlider> shelfGainReadout;

    JUCE_DECLARE_NON_COPYABLE(QXVPlenthReverbView)
};
