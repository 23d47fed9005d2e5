#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <cstdint>
#include <functional>
#include <memory>

class QXVButton;
class QXVEffectMorphingLFODisplay;
class QXVKnobContainer;

// The LFO block of the phaser, flanger and shifter views: the scrolling LFO
// picture, five knobs (depth, rate, shape, randomize, stereo offset) and four
// toggles (LFO bypass, rate sync, shape snap, stereo randomize). The owning
// view binds it from its own connectToNode with its node's parameter indexes
// and state properties; the block knows no parameter names. While the LFO is
// bypassed every control but the bypass button is disabled and the block is
// dimmed. The owner may replace a child's tooltip (the phaser replaces the
// depth knob's). Message thread.
class QXVCoreEffectLfoPanel : public QXVComponent
{
public:
    // Global parameter indexes, -1 for none.
    struct ParameterIndexes
    {
        std::int32_t depth = -1, rate = -1, shape = -1, randomize = -1, phaseOffset = -1;
    };

    // The block's tooltips.
    struct HelpTexts
    {
        juce::String depth, rate, shape, randomize, stereoOffset, bypass, rateSync, shapeSnap,
            stereoRandomize;
    };
    static const HelpTexts& helpTexts();

    static constexpr juce::uint32 coverColour = 0x401c1f24u;

    explicit QXVCoreEffectLfoPanel(QXVProcessorInterface* processorInterface);
    ~QXVCoreEffectLfoPanel() override;

    // The indexes of node nodeId's ModDepth, ModRate, ModShape, ModRandomize
    // and ModPhaseOffset, as the three views bind them.
    static ParameterIndexes findModulationIndexes(QXVProcessorInterface* processorInterface, int nodeId);

    // Binds the picture, the knobs (the rate's parameter then converts its
    // value when its mapping switches) and the toggles to node nodeId, then
    // applies the bypass. A second call rebinds: one binding per control.
    void connectToNode(int nodeId, const ParameterIndexes& indexes, const juce::Identifier& bypassProperty,
                       const juce::Identifier& rateMappingProperty,
                       const juce::Identifier& shapeMappingProperty,
                       const juce::Identifier& stereoRandomizeProperty);

    // Enables the children unless the LFO is bypassed (the bypass button
    // always), turns the bypass icon, repaints, then runs onBypassChanged.
    void _updateEnabledState();
    // Run after every _updateEnabledState, so that an owner whose own rules
    // follow the LFO bypass can re-run them.
    std::function<void()> onBypassChanged;

    bool isBypassed() const;
    // The dark cover drawn over the block while bypassed (only its bottom
    // corners rounded).
    static juce::Path coverOutline();

    void handleMessage(const QXVMessage* message) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    QXVKnobContainer& getDepthKnob() noexcept { return *depthKnob; }
    QXVKnobContainer& getRateKnob() noexcept { return *rateKnob; }
    QXVButton& getRateSyncToggle() noexcept { return *rateSyncButton; }
    QXVButton& getModulationBypassButton() noexcept { return *lfoBypassButton; }

    // Declared in the order the block deletes them last to first.
    std::unique_ptr<QXVEffectMorphingLFODisplay> lfoDisplay;
    std::unique_ptr<QXVKnobContainer> depthKnob, rateKnob, shapeKnob, randomizeKnob, stereoOffsetKnob;
    std::unique_ptr<QXVButton> lfoBypassButton, rateSyncButton, shapeSnapButton, stereoRandomizeButton;

private:
    JUCE_DECLARE_NON_COPYABLE(QXVCoreEffectLfoPanel)
};
