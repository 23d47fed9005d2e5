#pragma once

#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/toolkit/QXVXYPad.h"

#include <array>
#include <functional>

class QXVButton;
class QXVDorrelFilterResponseView;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The crossover handle over the filter's response: passes its value on to
// the crossover control that the response is bound to.
class QXVDorrelFilterResponse_XOverHandle : public QXVComponent
{
public:
    QXVDorrelFilterResponse_XOverHandle(QXVProcessorInterface* processorInterface, QXVDorrelFilterResponseView* response);

    QXVDorrelFilterResponseView* response;
    std::function<void(float value)> onValueChange;
};

// The filter's response display: four response lines, a pad (kind 2) over
// 6 Hz to 22 kHz and the crossover handle. For now the pad and the handle
// without drawing of their own.
class QXVDorrelFilterResponseView : public QXVComponent
{
public:
    class XYPad : public QXVXYPad
    {
    public:
        using QXVXYPad::QXVXYPad;
    };

    struct Line
    {
        bool enabled = false;
    };

    explicit QXVDorrelFilterResponseView(QXVProcessorInterface* processorInterface);
    ~QXVDorrelFilterResponseView() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    std::array<Line, 4> lines;
    bool fillsUnderLines = true;
    std::unique_ptr<XYPad> pad;
    std::unique_ptr<QXVDorrelFilterResponse_XOverHandle> crossoverHandle;
    // The crossover control that the handle moves; set by the view's connectToNode.
    std::function<void(float value)> crossoverBinding;
};

// The filter effect's view: type, cutoff, morph, resonance, spread, amp mod,
// crossover, low crossover, mono lows, the envelope follower's amounts and
// times, cutoff tune and the response display.
class QXVDorrelFilterView : public QXVEffectPanelBase
{
public:
    QXVDorrelFilterView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVDorrelFilterView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // The chosen filter type: the node's morph and resonance ranges follow it
    // (each written only when it changes), then the view refreshes.
    void filterTypeChanged(int type);
    // The type that the type dropdown holds (the stored property value).
    int getShownType() const;

    std::unique_ptr<QXVDropdown> typeDropdown;
    std::unique_ptr<QXVKnobContainer> cutoffKnob, morphKnob, resonanceKnob, spreadKnob, ampModKnob, crossoverKnob;
    std::unique_ptr<QXVButton> lowCrossoverButton, monoLowsToggle;
    std::unique_ptr<QXVKnobContainer> cutoffFollowKnob, morphFollowKnob;
    std::unique_ptr<QXVValueReadoutSlider> followAttackReadout, followReleaseReadout;
    std::unique_ptr<QXVButton> cutoffTuneToggle;
    std::unique_ptr<QXVDorrelFilterResponseView> response;

    JUCE_DECLARE_NON_COPYABLE(QXVDorrelFilterView)
};
