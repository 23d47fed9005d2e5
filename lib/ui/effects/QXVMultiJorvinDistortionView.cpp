#include "ui/effects/QXVMultiJorvinDistortionView.h"

#include "constants/QXVHelpTexts.h"
#include "constants/QXVModuleIds.h"
#include "managers/QXVGlobalInfo.h"
#include "services/QXVProcessorInterface.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVDropdown.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVTwoOptionRadioButton.h"

#include <QXVBinaryData.h>

void distortionTypeMenu(juce::ComboBox& box)
{
    constexpr int families = 5, perFamily = 6;
    for (int family = 0; family < families; ++family)
    {
        if (family > 0)
            box.addSeparator();
        for (int i = 0; i < perFamily; ++i)
        {
            const int type = family * perFamily + i;
            box.addItem("Type " + juce::String(type + 1), type + 1);
        }
    }
}

QXVMultiJorvinDistortionView::QXVMultiJorvinDistortionView(QXVProcessorInterface* p, QXVEffectPanelType)
    : QXVEffectPanelBase(p, QXVBinaryData::Jorvin_Distortion_Backplate_png,
                         QXVBinaryData::Jorvin_Distortion_Backplate_pngSize, 0x0000)
{
    const auto& texts = QXVHelpTexts::distortion();

    const auto makeTypeDropdown = [this, p](std::unique_ptr<QXVDropdown>& slot, const juce::String& tooltip)
    {
        auto& dropdown = addControl(slot, std::make_unique<QXVDropdown>(p), tooltip);
        distortionTypeMenu(dropdown.getDropdownBase());
        dropdown.getDropdownBase().onChange = [this] { refreshTypes(); };
    };
    makeTypeDropdown(positiveTypeDropdown, texts.positiveDistortionType);
    makeTypeDropdown(negativeTypeDropdown, texts.negativeDistortionType);
    addControl(positiveShapeKnob, makeKnob(0), texts.positiveDistortionShape);
    addControl(negativeShapeKnob, makeKnob(0), texts.negativeDistortionShape);

    // Two buttons show one link: either one toggles it and the other follows.
    auto& firstLink = addControl(firstShapeLinkButton, makeButton(10), texts.shapeLink);
    auto& secondLink = addControl(secondShapeLinkButton, makeButton(10), texts.shapeLink);
    for (auto* button : {&firstLink, &secondLink})
    {
        button->setClickingTogglesState(true);
        setButtonIcon(*button, QXVBinaryData::jorvin_distortion_link_icon_svg,
                      static_cast<size_t>(QXVBinaryData::jorvin_distortion_link_icon_svgSize));
        auto* other = button == &firstLink ? &secondLink : &firstLink;
        button->onClick = [button, other] { other->setToggleState(button->getToggleState(), juce::dontSendNotification); };
    }

    addControl(blendKnob, makeKnob(4), texts.blend);
    addControl(inputDriveKnob, makeKnob(5), texts.inputDrive);
    auto& autoGain = addControl(autoGainButton, makeButton(10), texts.autoGain);
    autoGain.setClickingTogglesState(true);
    setButtonIcon(autoGain, QXVBinaryData::auto_gain_icon_svg, static_cast<size_t>(QXVBinaryData::auto_gain_icon_svgSize));
    addControl(squashKnob, makeKnob(5), texts.squash);
    addControl(twoStageToggle, makeTextToggle("Two-Stage"), texts.twoStage);

    auto& blendMode = addControl(blendModeSwitch, std::make_unique<QXVTwoOptionRadioButton>(p), {});
    blendMode.setStyle(QXVTwoOptionRadioButton::Horizontal);
    blendMode.setOptionTexts("Hard", "Smooth");

    addControl(toneButton, makeButton(3), texts.tone).onClick = [this] { updateBypassState(); };
    addControl(resonanceTuneToggle, makeTextToggle("Tune"), texts.resonanceTune);
    addControl(resonanceKnob, makeKnob(5), texts.resonance);
    addControl(resonanceFrequencyKnob, makeKnob(5), texts.resonanceFrequency);
    addControl(dampingKnob, makeKnob(5), texts.dampingFilter);
    addControl(bassBoostKnob, makeKnob(5), texts.bassBoost);

    auto& single = addControl(singlePageTab, makeButton(27), "Multi-Jorvin View");
    setButtonIcon(single, QXVBinaryData::Sine_svg,
                  static_cast<size_t>(QXVBinaryData::Sine_svgSize));
    single.onClick = [this] { selectPage(0); };
    auto& multi = addControl(multiBandPageTab, makeButton(28), "Multi-Band View");
    setButtonIcon(multi, QXVBinaryData::MB_Icon_svg,
                  static_cast<size_t>(QXVBinaryData::MB_Icon_svgSize));
    multi.onClick = [this] { selectPage(1); };
    single.setToggleState(true, juce::dontSendNotification);

    listenForPresetLoads();
}

QXVMultiJorvinDistortionView::~QXVMultiJorvinDistortionView() = default;

juce::String QXVMultiJorvinDistortionView::getEffectName() const
{
    return "Jorvin Distortion";
}

void QXVMultiJorvinDistortionView::refreshTypes()
{
    positiveTypeName = positiveTypeDropdown->getDropdownBase().getText();
    negativeTypeName = negativeTypeDropdown->getDropdownBase().getText();
    positiveShapeKnob->repaint();
    negativeShapeKnob->repaint();
    repaint();
}

juce::Identifier QXVMultiJorvinDistortionView::pageSettingKey() const
{
    if (nodeId < 0)
        return {};
    const auto id = QXVModuleIds::moduleIdForNumber(nodeId);
    return id.isEmpty() ? juce::Identifier() : juce::Identifier("MB_VIEW_ACTIVE_" + id);
}

void QXVMultiJorvinDistortionView::selectPage(int newPage)
{
    page = newPage == 1 ? 1 : 0;
    singlePageTab->setToggleState(page == 0, juce::dontSendNotification);
    multiBandPageTab->setToggleState(page == 1, juce::dontSendNotification);
    auto* processor = getProcessorInterface();
    const auto key = pageSettingKey();
    if (processor != nullptr && key.isValid())
        if (auto* settings = processor->getGlobalInfo())
            settings->setProperty(key, page == 1);
    repaint();
}

void QXVMultiJorvinDistortionView::handleMessage(const QXVMessage*)
{
    refreshTypes();
    updateBypassState();
}

void QXVMultiJorvinDistortionView::resized()
{
    QXVEffectPanelBase::resized();
    layoutInGrid(getControls(), getControlArea(), 5);
}

void QXVMultiJorvinDistortionView::connectToNode()
{
    if (lookUpEffectNode() == nullptr)
        return;
    bindAll({property(*positiveTypeDropdown, "PositiveDistType"), property(*negativeTypeDropdown, "NegativeDistType"),
             parameter(*positiveShapeKnob, "PositiveShape"), parameter(*negativeShapeKnob, "NegativeShape"),
             property(*firstShapeLinkButton, "LinkDistShapes"), property(*secondShapeLinkButton, "LinkDistShapes"),
             parameter(*blendKnob, "BlendPosition"), parameter(*inputDriveKnob, "DriveGain"),
             property(*autoGainButton, "AutoGainCompActive"), parameter(*squashKnob, "Squash"),
             property(*twoStageToggle, "NumberOfStages"), property(*blendModeSwitch, "SmoothBlendModeActive"),
             property(*toneButton, "FiltersBypass"), property(*resonanceTuneToggle, "ResonanceFreqTessalyMapping"),
             parameter(*resonanceKnob, "ResonanceGain"), parameter(*resonanceFrequencyKnob, "ResonanceFreq"),
             parameter(*dampingKnob, "Damping"), parameter(*bassBoostKnob, "BassBoost")});
    // The page shown last for this module.
    auto* processor = getProcessorInterface();
    auto* settings = processor != nullptr ? processor->getGlobalInfo() : nullptr;
    const auto key = pageSettingKey();
    const bool multiBand = settings != nullptr && key.isValid() && static_cast<bool>(settings->getProperty(key, false));
    page = multiBand ? 1 : 0;
    singlePageTab->setToggleState(page == 0, juce::dontSendNotification);
    multiBandPageTab->setToggleState(page == 1, juce::dontSendNotification);
    refreshTypes();
    bindFooter();
}
