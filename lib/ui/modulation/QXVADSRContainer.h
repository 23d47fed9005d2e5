#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"

#include <memory>

class QXVADSRControl;
class QXVADSRNode;
class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVValueReadoutSlider;

// The complete editor of one envelope node: the mode menu, the Sync button
// that turns the four segment times between seconds and tempo rates, nine
// knobs, the graphical editor, the time-scale readouts and the Auto button
// that lets the shown time follow the envelope. The amp envelope shows its
// icon where the level knob would be. Message thread.
class QXVADSRContainer : public QXVComponent
{
public:
    static constexpr float ampIconCentreX = 946.5f, ampIconCentreY = 53.5f;
    static const juce::Colour captionColour;

    explicit QXVADSRContainer(QXVProcessorInterface* processorInterface);
    ~QXVADSRContainer() override;

    // Binds every control to the envelope node of a module number (7 the amp
    // envelope); a module without an envelope node leaves the editor unbound.
    void bindToModule(int moduleNumber);
    QXVADSRNode* getNode() const noexcept { return node; }

    void refreshFromState();
    void updateSyncButton();

    void handleMessage(const QXVMessage* message) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    QXVDropdown& getModeDropdown() noexcept { return *modeDropdown; }
    QXVButton& getSyncButton() noexcept { return *syncButton; }
    QXVKnobContainer& getKnob(int index) noexcept;
    QXVADSRControl& getControl() noexcept { return *control; }
    QXVKnobContainer& getLevelKnob() noexcept { return *levelKnob; }
    QXVValueReadoutSlider& getTimeScaleReadout() noexcept { return *timeScaleReadout; }
    QXVValueReadoutSlider& getSyncedTimeScaleReadout() noexcept { return *syncedTimeScaleReadout; }
    QXVButton& getAutoScaleButton() noexcept { return *autoScaleButton; }
    bool isLevelKnobShown() const noexcept { return showLevelKnob; }

    // The Sync button's work, after its toggle flipped.
    void syncClicked();

private:
    void applyModeRules();

    QXVADSRNode* node = nullptr;
    std::unique_ptr<QXVDropdown> modeDropdown;
    std::unique_ptr<QXVButton> syncButton;
    std::unique_ptr<QXVKnobContainer> attackKnob, attackCurveKnob, holdKnob, decayKnob, decayCurveKnob,
        sustainKnob, releaseKnob, releaseCurveKnob;
    std::unique_ptr<QXVADSRControl> control;
    std::unique_ptr<QXVKnobContainer> levelKnob;
    std::unique_ptr<QXVValueReadoutSlider> timeScaleReadout, syncedTimeScaleReadout;
    std::unique_ptr<QXVButton> autoScaleButton;
    bool showLevelKnob = true;
    QXVSvg ampIcon;

    JUCE_DECLARE_NON_COPYABLE(QXVADSRContainer)
};
