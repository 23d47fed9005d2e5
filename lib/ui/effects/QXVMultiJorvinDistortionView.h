#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVTwoOptionRadioButton;

// Fills a distortion type dropdown's popup: the 30 types in their five
// families (item ID = type + 1). For now plain numbered entries.
void distortionTypeMenu(juce::ComboBox& box);

// The distortion effect's view: the two type dropdowns and shape knobs with
// their link, blend, drive, auto gain, squash, two-stage, blend mode, the
// tone section (resonance, its frequency and tune, damping, bass boost) and
// the two page tabs (single band, multi-band). The multi-band widget and the
// displays come with connectToNode.
class QXVMultiJorvinDistortionView : public QXVEffectPanelBase
{
public:
    QXVMultiJorvinDistortionView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVMultiJorvinDistortionView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;

    // The shape controls follow the chosen types; repaints.
    void refreshTypes();
    // Shows page 0 (single band) or 1 (multi-band): the tabs' toggle states,
    // and the choice remembered in the global settings under
    // "MB_VIEW_ACTIVE_" and the module's ID (once the view has a module).
    void selectPage(int page);
    int getPage() const noexcept { return page; }
    juce::Identifier pageSettingKey() const;

    std::unique_ptr<QXVDropdown> positiveTypeDropdown, negativeTypeDropdown;
    std::unique_ptr<QXVKnobContainer> positiveShapeKnob, negativeShapeKnob;
    std::unique_ptr<QXVButton> firstShapeLinkButton, secondShapeLinkButton;
    std::unique_ptr<QXVKnobContainer> blendKnob, inputDriveKnob;
    std::unique_ptr<QXVButton> autoGainButton;
    std::unique_ptr<QXVKnobContainer> squashKnob;
    std::unique_ptr<QXVButton> twoStageToggle;
    std::unique_ptr<QXVTwoOptionRadioButton> blendModeSwitch;
    std::unique_ptr<QXVButton> toneButton, resonanceTuneToggle;
    std::unique_ptr<QXVKnobContainer> resonanceKnob, resonanceFrequencyKnob, dampingKnob, bassBoostKnob;
    std::unique_ptr<QXVButton> singlePageTab, multiBandPageTab;
    std::unique_ptr<juce::Component> multiBandWidget, waveDisplay, bandDisplay; // made by connectToNode
    juce::String positiveTypeName, negativeTypeName;

private:
    int page = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVMultiJorvinDistortionView)
};
