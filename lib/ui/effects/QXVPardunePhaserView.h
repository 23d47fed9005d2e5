#pragma once

#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVXYPad.h"

#include <array>

class QXVButton;
class QXVCoreEffectLfoPanel;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The phaser's notch display: the notches drawn over the frequency axis with
// a pad (kind 2) for centre frequency and feedback. For now the pad alone.
class QXVPardunePhaserNotchDisplay : public QXVComponent
{
public:
    class XYPad : public QXVXYPad
    {
    public:
        using QXVXYPad::QXVXYPad;
    };

    explicit QXVPardunePhaserNotchDisplay(QXVProcessorInterface* processorInterface);
    ~QXVPardunePhaserNotchDisplay() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    bool drawsNotches = false;
    std::unique_ptr<XYPad> pad;
};

// The phaser effect's view: the notch display, centre frequency, bend,
// centre spread, mod balance, stereo, feedback, cross-feedback, notches,
// mode and the LFO block, with the blend lines drawn over them (they take no
// clicks).
class QXVPardunePhaserView : public QXVEffectPanelBase
{
public:
    // Lines from the mod balance slider to the two sides it blends.
    class BlendLines : public QXVBlendLines
    {
    public:
        struct Line
        {
            juce::Point<float> start, end;
            bool enabled = false;
        };
        BlendLines(QXVProcessorInterface* processorInterface, float value);
        std::array<Line, 3> lines;
    };

    QXVPardunePhaserView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVPardunePhaserView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    static juce::String lfoDepthTooltip();

    std::unique_ptr<QXVPardunePhaserNotchDisplay> notchDisplay;
    std::unique_ptr<QXVKnobContainer> centerFrequencyKnob, bendKnob, centerSpreadKnob, modBalanceSlider, stereoKnob,
        feedbackKnob;
    std::unique_ptr<QXVButton> crossFeedbackButton;
    std::unique_ptr<QXVValueReadoutSlider> notchesReadout;
    std::unique_ptr<QXVDropdown> modeDropdown;
    std::unique_ptr<QXVCoreEffectLfoPanel> lfoPanel;
    std::unique_ptr<BlendLines> blendLines;

    JUCE_DECLARE_NON_COPYABLE(QXVPardunePhaserView)
};
