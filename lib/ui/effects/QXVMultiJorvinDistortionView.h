#pragma once

#include "ui/effects/QXVEffectPanelBase.h"

class QXVButton;
class QXVDropdown;
class QXVKnobContainer;
class QXVMultiJorvinMultiBandDisplay;
class QXVMultiJorvinSingleCycleDisplay;
class QXVTwoOptionRadioButton;

// Fills a distortion type dropdown's popup: five family submenus of six types
// each (item ID = type + 1, so the type is the item's position over all).
void populateDistortionTypeMenu(juce::ComboBox& box);
// The family of a type 0..29 ("Waveshape" .. "Sample Rate"); empty outside.
juce::String distortionFamilyName(int type);

// The distortion effect's view: the two type dropdowns and shape knobs with
// their link, blend, drive, auto gain, squash, two-stage, blend mode, the
// tone section (resonance, its frequency and tune, damping, bass boost) and
// the two page tabs: the single-cycle display or the multiband display,
// remembered per module in the global settings. The displays come with
// connectToNode.
class QXVMultiJorvinDistortionView : public QXVEffectPanelBase
{
public:
    QXVMultiJorvinDistortionView(QXVProcessorInterface* processorInterface, QXVEffectPanelType type);
    ~QXVMultiJorvinDistortionView() override;

    juce::String getEffectName() const override;
    void connectToNode() override;
    void resized() override;
    void handleMessage(const QXVMessage* message) override;
    void updateBypassState() override;
    void paintOverChildren(juce::Graphics& g) override;

    // The family names above the type dropdowns follow the chosen types; repaints when they changed.
    void refreshTypes();
    // The font of those names: the interface face at 14 with extra kerning 0.02.
    static const juce::Font& familyNameFont();
    // Shows page 0 (single cycle) or 1 (multiband): the tabs' toggle states,
    // the display, and the choice remembered in the global settings under
    // "MB_VIEW_ACTIVE_" and the module number (once the view has a module).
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
    std::unique_ptr<QXVMultiJorvinSingleCycleDisplay> singleCycleDisplay; // made by connectToNode
    std::unique_ptr<QXVMultiJorvinMultiBandDisplay> multiBandDisplay;     // made by connectToNode
    juce::String positiveTypeName, negativeTypeName;

private:
    int page = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVMultiJorvinDistortionView)
};
