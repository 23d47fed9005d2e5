#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"

#include <array>
#include <memory>

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVMidiManipulatorNode;
class QXVValueReadoutSlider;

// The strip of arpeggiator controls above the shortened keyboard. Every
// control is bound to a host parameter or to a state property of the MIDI
// manipulator node (module 51); the panel keeps only the on/off flag its owner
// gives it. The three rhythm modifiers (swing, start, curve) share one place
// and the one that fits the chosen rhythm shows. A rhythm choice asks the
// node's arpeggiator to start the rhythm from its first step at its next step,
// without the node's lock. Message thread.
class QXVArpeggiatorPanel : public QXVComponent
{
public:
    static constexpr int manipulatorModule = 51;
    static constexpr int rateParameter = 177;
    static constexpr int stepLengthParameter = 178;
    static constexpr int stepsParameter = 179;
    static constexpr int shiftParameter = 180;
    static constexpr int skipParameter = 181;
    static constexpr int numTooltips = 14;

    explicit QXVArpeggiatorPanel(QXVProcessorInterface* processorInterface);
    ~QXVArpeggiatorPanel() override;

    // The arpeggiator's on/off state from the owner: every control enabled
    // exactly while on (shift and alternate also need more than one step), and
    // the rhythm modifier of the selected rhythm shown.
    void setArpeggiatorActive(bool active);
    bool isArpeggiatorActive() const noexcept { return arpActive; }

    // Menu ids of the rhythm menu's exponential group: [first, end).
    int getFirstExponentialId() const noexcept { return firstExponentialId; }
    int getEndExponentialId() const noexcept { return endExponentialId; }

    QXVDropdown& getRhythmDropdown() noexcept { return *rhythmDropdown; }
    QXVButton& getOneShotButton() noexcept { return *oneShotButton; }
    QXVKnobContainer& getStepsKnob() noexcept { return *stepsKnob; }
    QXVKnobContainer& getShiftKnob() noexcept { return *shiftKnob; }
    QXVButton& getAlternateButton() noexcept { return *alternateButton; }
    QXVValueReadoutSlider& getOffsetReadout() noexcept { return *offsetReadout; }
    QXVDropdown& getNotePatternDropdown() noexcept { return *notePatternDropdown; }
    QXVKnobContainer& getStepLengthKnob() noexcept { return *stepLengthKnob; }
    QXVKnobContainer& getRateKnob() noexcept { return *rateKnob; }
    QXVButton& getSyncButton() noexcept { return *syncButton; }
    QXVKnobContainer& getSkipKnob() noexcept { return *skipKnob; }
    QXVValueReadoutSlider& getSwingReadout() noexcept { return *swingReadout; }
    QXVValueReadoutSlider& getStartReadout() noexcept { return *startReadout; }
    QXVValueReadoutSlider& getCurveReadout() noexcept { return *curveReadout; }

    // The components that carry the fourteen tooltips, in the help texts' order.
    std::array<juce::Component*, numTooltips> getTooltipCarriers();

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    class RhythmFollower;

    void buildNotePatternMenu();
    void buildRhythmMenu();
    void showRhythmModifier(int rhythmMenuId);
    void rhythmChanged();
    QXVMidiManipulatorNode* findManipulator() const;

    bool arpActive = false;
    int firstExponentialId = 26;
    int endExponentialId = 30;
    // Kept at the device pixel size it is drawn at, so a paint only copies it.
    QXVDrawnSizeImage backplate;

    // Destroyed in the reverse order of declaration.
    std::unique_ptr<QXVDropdown> rhythmDropdown;
    std::unique_ptr<QXVButton> oneShotButton;
    std::unique_ptr<QXVKnobContainer> stepsKnob, shiftKnob;
    std::unique_ptr<QXVButton> alternateButton;
    std::unique_ptr<QXVValueReadoutSlider> offsetReadout;
    std::unique_ptr<QXVDropdown> notePatternDropdown;
    std::unique_ptr<QXVKnobContainer> stepLengthKnob, rateKnob;
    std::unique_ptr<QXVButton> syncButton;
    std::unique_ptr<QXVKnobContainer> skipKnob;
    std::unique_ptr<QXVValueReadoutSlider> swingReadout, startReadout, curveReadout;
    // Shows the stored rhythm's modifier whenever the rhythm changes (a preset, the host's undo).
    std::unique_ptr<RhythmFollower> rhythmFollower;

    JUCE_DECLARE_NON_COPYABLE(QXVArpeggiatorPanel)
};
