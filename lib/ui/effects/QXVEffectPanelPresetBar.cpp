/*
 * Wires five buttons to the preset manager's sub-preset actions for one effect view. Save and
 * random get the module number and effect kind once, at construction, while the menu and step
 * handlers ask the view for them on each click. Neither handler changes the shown name itself: a
 * finished load or save arrives as a message, and the name is then reread from the node's state.
 * That text is also where the next step starts from, so it has to follow the node.
 */
#include "ui/effects/QXVEffectPanelPresetBar.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVTextCase.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVControlFactories.h"
#include "ui/toolkit/QXVLooks.h"
#include "ui/toolkit/QXVTopBarButtons.h"
#include "ui/toolkit/button_styles/QXVButtonStyleBase.h"

#include <QXVBinaryData.h>

namespace
{
// Writes into the style object the button holds at this moment, so a button that picks its look
// here calls setStyle() first. Without a style nothing is set.
void setBarColours(QXVButton& button)
{
    if (button.style == nullptr)
        return;
    button.style->colourOff = QXVPalette::grey4;
    button.style->colourOffOver = QXVPalette::grey2;
    button.style->colourOn = QXVPalette::yellow1;
    button.style->colourOnOver = QXVPalette::yellow2;
}
} // namespace

QXVEffectPanelPresetBar::QXVEffectPanelPresetBar(QXVProcessorInterface* processorInterface,
                                                 QXVEffectPanelBase* owner, QXVFXGlobalOptionsConfig options)
    : QXVComponent(processorInterface), optionsConfig(options), view(owner)
{
    // Without a view the save and random buttons get module -1 and an empty kind.
    const int module = view != nullptr ? view->nodeId : -1;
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
    nameButton->setStyle(QXVButtonLook::TextOne);
    if (nameButton->style != nullptr)
        nameButton->style->font = QXVFonts::inter12();
    setBarColours(*nameButton);
    nameButton->setTooltip("Tessaly Preset");
    nameButton->onClick = [this] { showSubPresetMenu(); };
    addAndMakeVisible(*nameButton);

    randomButton = std::make_unique<QXVTopBarRandomPresetButton>(processorInterface);
    randomButton->moduleNumber = module;
    randomButton->subPresetKind = kind;
    setBarColours(*randomButton);
    randomButton->setTooltip(help.randomSubpreset);
    addAndMakeVisible(*randomButton);

    previousButton = std::make_unique<QXVButton>(processorInterface);
    previousButton->setStyle(QXVButtonLook::FlatSVG);
    setButtonIcon(*previousButton, QXVBinaryData::Arrow_Icon_Left_svg,
                  static_cast<size_t>(QXVBinaryData::Arrow_Icon_Left_svgSize));
    setBarColours(*previousButton);
    previousButton->setTooltip("Previous Preset");
    previousButton->onClick = [this] { _stepSubPreset(-1); };
    addAndMakeVisible(*previousButton);

    nextButton = std::make_unique<QXVButton>(processorInterface);
    nextButton->setStyle(QXVButtonLook::FlatSVG);
    setButtonIcon(*nextButton, QXVBinaryData::Arrow_Icon_Right_svg,
                  static_cast<size_t>(QXVBinaryData::Arrow_Icon_Right_svgSize));
    setBarColours(*nextButton);
    nextButton->setTooltip("Next Preset");
    nextButton->onClick = [this] { _stepSubPreset(1); };
    addAndMakeVisible(*nextButton);

    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_SAVED);
    // The node may already hold a name that no later message will announce, so the first text is
    // read here.
    refreshName();
}

QXVEffectPanelPresetBar::~QXVEffectPanelPresetBar()
{
    unlistenAll();
}

juce::String QXVEffectPanelPresetBar::getSubPresetName() const
{
    auto* processor = getProcessorInterface();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    // The view's number may match no node in the graph; that gives an empty name, as a missing
    // processor, graph or view does.
    if (graph == nullptr || view == nullptr || graph->getNode(view->nodeId) == nullptr)
        return {};
    return toTitleCase(graph->getNodeStateTree(view->nodeId).getProperty("SubPresetName").toString(), true,
                       true);
}

void QXVEffectPanelPresetBar::refreshName()
{
    const auto name = getSubPresetName();
    if (nameButton->getButtonText() == name)
        return;
    nameButton->setButtonText(name);
    nameButton->repaint();
}

// The search starts from the button's text, which is the title-cased name and not the raw
// property. With an empty text the action gets an empty name as its starting point.
void QXVEffectPanelPresetBar::_stepSubPreset(int step)
{
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr || view == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    const auto kind = view->getEffectName();
    actions.loadAdjacentSubPreset(kind, nameButton->getButtonText(),
                                  actions.getStandardSubPresetLoadFunction(view->nodeId), kind, step);
}

void QXVEffectPanelPresetBar::showSubPresetMenu()
{
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr || view == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    actions.showSubPresetMenu(view->getEffectName(), actions.getStandardSubPresetLoadFunction(view->nodeId),
                              nameButton.get());
}

void QXVEffectPanelPresetBar::handleMessage(const QXVMessage* message)
{
    if (message == nullptr)
        return;
    // These are the three names the constructor listens for; a further one has to be added in both
    // places.
    if (message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::PRESET_LOAD_FINISHED ||
        message->name == QXVMessageNames::SUB_PRESET_SAVED)
        refreshName();
}

// The left group is fixed and the right group follows the width. At 800 x 32, c is 4 and the
// buttons span 230-254 (random), 258-282 (previous), 282-518 (name), 518-542 (next) and 546-570
// (save). Below a width of 564 the name's width stays at 0 instead of going negative.
void QXVEffectPanelPresetBar::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = (h - 24) / 2;
    randomButton->setBounds(230, c, 24, 24);
    saveButton->setBounds(w - 254, c, 24, 24);
    previousButton->setBounds(258, c, 24, 24);
    nextButton->setBounds(w - 282, c, 24, 24);
    nameButton->setBounds(282, c, juce::jmax(0, (w - 282) - 282), 24);
}

void QXVEffectPanelPresetBar::paint(juce::Graphics& g)
{
    const int h = getHeight();
    // Taking the same margin off both ends keeps the line centred for odd heights too: 32 gives 8
    // to 24, 33 gives 8 to 25.
    const int top = (h - 16) / 2, bottom = h - (h - 16) / 2;
    g.setColour(juce::Colour(separatorColour));
    // The positions come from the buttons' bounds, so they follow resized(). Two pixels past the
    // random button is the middle of the four-pixel gap before the previous button.
    for (int x : {randomButton->getX() - 2, randomButton->getRight() + 2, saveButton->getX() - 2,
                  saveButton->getRight() + 2})
        g.fillRect(x, top, 1, bottom - top);
}
