#include "ui/effects/QXVEffectPanelPresetBar.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "managers/QXVPresetManager.h"
#include "managers/QXVSubPresetActions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/shell/QXVTopBarButtons.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

namespace
{
void setBarColours(QXVButton& button)
{
    if (button.style == nullptr)
        return;
    button.style->colourOff = juce::Colour(0xffa6aec0u);
    button.style->colourOffOver = juce::Colour(0xffe4e4ebu);
    button.style->colourOn = juce::Colour(0xfffbcb15u);
    button.style->colourOnOver = juce::Colour(0xffa78500u);
}
} // namespace

QXVEffectPanelPresetBar::QXVEffectPanelPresetBar(QXVProcessorInterface* processorInterface,
                                                 QXVEffectPanelBase* owner)
    : QXVComponent(processorInterface), view(owner)
{
    const int module = view != nullptr ? view->moduleNumber : -1;
    const auto kind = view != nullptr ? view->getEffectName() : juce::String();
    const auto& help = QXVHelpTexts::topBar();

    saveButton = std::make_unique<QXVTopBarSaveButton>(processorInterface, 0);
    saveButton->savesSubPreset = true;
    saveButton->moduleNumber = module;
    saveButton->subPresetKind = kind;
    setBarColours(*saveButton);
    saveButton->setTooltip(help.saveSubpreset);
    addAndMakeVisible(*saveButton);

    nameButton = std::make_unique<QXVButton>(processorInterface);
    nameButton->setStyle(12);
    if (nameButton->style != nullptr)
        nameButton->style->font = QXVFonts::inter14();
    setBarColours(*nameButton);
    nameButton->setTooltip("Tessaly Preset");
    nameButton->onClick = [this]
    {
        auto* processor = getProcessorInterface();
        auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
        if (presets == nullptr || view == nullptr)
            return;
        auto& actions = presets->getSubPresetActions();
        actions.showSubPresetMenu(view->getEffectName(), actions.getStandardSubPresetLoadFunction(view->moduleNumber),
                                  nameButton.get());
    };
    addAndMakeVisible(*nameButton);

    randomButton = std::make_unique<QXVTopBarRandomPresetButton>(processorInterface);
    randomButton->moduleNumber = module;
    randomButton->subPresetKind = kind;
    setBarColours(*randomButton);
    randomButton->setTooltip(help.randomSubpreset);
    addAndMakeVisible(*randomButton);

    previousButton = std::make_unique<QXVButton>(processorInterface);
    previousButton->setStyle(3);
    setButtonIcon(*previousButton, QXVBinaryData::Arrow_Icon_Left_svg,
                  static_cast<size_t>(QXVBinaryData::Arrow_Icon_Left_svgSize));
    setBarColours(*previousButton);
    previousButton->setTooltip("Previous Preset");
    previousButton->onClick = [this] { loadAdjacent(-1); };
    addAndMakeVisible(*previousButton);

    nextButton = std::make_unique<QXVButton>(processorInterface);
    nextButton->setStyle(3);
    setButtonIcon(*nextButton, QXVBinaryData::Arrow_Icon_Right_svg,
                  static_cast<size_t>(QXVBinaryData::Arrow_Icon_Right_svgSize));
    setBarColours(*nextButton);
    nextButton->setTooltip("Next Preset");
    nextButton->onClick = [this] { loadAdjacent(1); };
    addAndMakeVisible(*nextButton);

    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_SAVED);
    refreshName();
}

QXVEffectPanelPresetBar::~QXVEffectPanelPresetBar()
{
    unlistenAll();
}

juce::String QXVEffectPanelPresetBar::lookUpSubPresetName() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (graph == nullptr || view == nullptr || view->moduleNumber < 0)
        return {};
    return graph->getNodeStateTree(view->moduleNumber).getProperty("SubPresetName").toString();
}

void QXVEffectPanelPresetBar::refreshName()
{
    const auto name = lookUpSubPresetName();
    if (nameButton->getButtonText() != name)
        nameButton->setButtonText(name);
}

void QXVEffectPanelPresetBar::loadAdjacent(int step)
{
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr || view == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    const auto kind = view->getEffectName();
    actions.loadAdjacentSubPreset(kind, lookUpSubPresetName(), actions.getStandardSubPresetLoadFunction(view->moduleNumber),
                                  kind, step);
}

void QXVEffectPanelPresetBar::handleMessage(const QXVMessage*)
{
    refreshName();
}

void QXVEffectPanelPresetBar::resized()
{
    auto area = getLocalBounds().reduced(8, 6);
    const int h = area.getHeight();
    saveButton->setBounds(area.removeFromLeft(h));
    nextButton->setBounds(area.removeFromRight(h));
    previousButton->setBounds(area.removeFromRight(h));
    randomButton->setBounds(area.removeFromRight(h));
    nameButton->setBounds(area.reduced(6, 0));
}
