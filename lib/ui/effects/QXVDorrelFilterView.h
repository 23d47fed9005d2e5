#pragma once

#include "ui/effects/QXVDorrelFilterResponseView.h"
#include "ui/effects/QXVEffectPanelBase.h"

#include <array>
#include <functional>

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The filter effect's view: the crossover block (low-crossover switch,
// crossover frequency, Mono Lows), the 59-type menu over the response display
// with its pad, the filter knobs (spread, morph, cutoff with Tune, resonance,
// amp mod) and the envelope follower (attack, release, cutoff and morph
// follow). A type choice moves the node's morph and resonance ranges when
// they change and asks the node to re-apply the values at its next block;
// nothing here takes the node's lock. Message thread.
class QXVDorrelFilterView : public QXVEffectPanelBase
{
public:
    QXVDorrelFilterView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVDorrelFilterView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void updateBypassState() override;
    void paintOverChildren(juce::Graphics& g) override;

    // Whether a filter type has a morph control.
    static bool hasMorph(int type) noexcept;
    static constexpr juce::uint32 coverColour = 0x401c1f24u;

    // The type dropdown's change: the bound type's ranges, then the refresh.
    void _onFilterTypeChanged();
    // The chosen filter type: the node's morph and resonance ranges follow it
    // (each written only when it changes), then the view refreshes.
    void filterTypeChanged(int type);
    // The type that the type dropdown holds (the stored property value).
    int getShownType() const;

    std::unique_ptr<QXVDropdown> typeDropdown;
    std::unique_ptr<QXVKnobContainer> cutoffKnob, morphKnob, resonanceKnob, spreadKnob, ampModKnob,
        crossoverKnob;
    std::unique_ptr<QXVButton> lowCrossoverButton, monoLowsToggle;
    std::unique_ptr<QXVKnobContainer> cutoffFollowKnob, morphFollowKnob;
    std::unique_ptr<QXVValueReadoutSlider> followAttackReadout, followReleaseReadout;
    std::unique_ptr<QXVButton> cutoffTuneToggle;
    std::unique_ptr<QXVDorrelFilterResponseView> response;

    JUCE_DECLARE_NON_COPYABLE(QXVDorrelFilterView)
};
