#include "ui/modulation/QXVClickableWavetablePresetBar.h"

#include "constants/QXVFonts.h"
#include "constants/QXVHelpTexts.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVPalette.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVMenus.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "managers/files/QXVPresetFiles.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/modulation/QXVCurveEditorIcons.h"
#include "ui/modulation/QXVFactoryCurvePresets.h"
#include "ui/toolkit/QXVLooks.h"

namespace
{
const juce::Identifier envelopeNameKey{"EnvelopeName"};
}

QXVClickableWavetablePresetBar_Synth::QXVClickableWavetablePresetBar_Synth(
    QXVProcessorInterface* pi, QXVClickableWavetableComponent* editor)
    : QXVClickableWavetableControlBarBase(pi, editor)
{
    auto makeButton = [&](QXVCurveEditorIcons::Icon icon, const juce::String& tooltip, int recolourMode)
    {
        auto button = std::make_unique<QXVButton>(pi);
        button->setStyle(QXVButtonLook::FlatSVGAlt);
        button->style->icon.setData(icon.data, icon.size);
        button->style->icon.recolourMode = recolourMode;
        button->setClickingTogglesState(false);
        button->setTooltip(tooltip);
        addAndMakeVisible(*button);
        return button;
    };
    randomButton = makeButton(QXVCurveEditorIcons::presetRandom(), "Random Curve Preset", QXVSvg::strokeOnly);
    randomButton->onClick = [this] { loadRandomPreset(); };
    previousButton = makeButton(QXVCurveEditorIcons::chevronLeft(), "Previous Preset", QXVSvg::fillOnly);
    previousButton->onClick = [this] { step(-1); };
    nextButton = makeButton(QXVCurveEditorIcons::chevronRight(), "Next Preset", QXVSvg::fillOnly);
    nextButton->onClick = [this] { step(1); };
    saveButton = makeButton(QXVCurveEditorIcons::presetSave(), QXVHelpTexts::curveModulator().saveCurvePreset,
                            QXVSvg::strokeOnly);
    saveButton->onClick = [this] { showSaveDialog(); };
    nameButton = std::make_unique<QXVButton>(pi);
    nameButton->setStyle(QXVButtonLook::TextOne);
    nameButton->style->font = QXVFonts::inter10();
    nameButton->setClickingTogglesState(false);
    nameButton->setTooltip("Curve Preset");
    nameButton->onClick = [this] { showPresetMenu(); };
    addAndMakeVisible(*nameButton);

    listenForMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
    listenForMessage(QXVMessageNames::SUB_PRESET_SAVED);
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVClickableWavetablePresetBar_Synth::~QXVClickableWavetablePresetBar_Synth() = default;

void QXVClickableWavetablePresetBar_Synth::modulatorChanged(int, int)
{
    showName();
}

void QXVClickableWavetablePresetBar_Synth::handleMessage(const QXVMessage* message)
{
    if (message != nullptr && (message->name == QXVMessageNames::SUB_PRESET_LOAD_FINISHED ||
                               message->name == QXVMessageNames::SUB_PRESET_SAVED ||
                               message->name == QXVMessageNames::PRESET_LOAD_FINISHED))
        showName();
}

void QXVClickableWavetablePresetBar_Synth::showName()
{
    auto* pi = getProcessorInterface();
    auto* graph = pi != nullptr ? pi->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return;
    auto state = graph->getNodeStateTree(moduleNumber);
    const auto name = toTitleCase(state.getProperty(envelopeNameKey).toString(), false, true);
    if (name != nameButton->getButtonText())
    {
        nameButton->setButtonText(name);
        nameButton->repaint();
    }
}

void QXVClickableWavetablePresetBar_Synth::loadRandomPreset()
{
    QXVFactoryCurvePresets::installMissing();
    if (auto* actions = getSubPresetActions())
        actions->loadRandomSubPreset(folderName, getSubPresetLoadFunction(), presetKind, moduleNumber);
}

void QXVClickableWavetablePresetBar_Synth::step(int direction)
{
    QXVFactoryCurvePresets::installMissing();
    if (auto* actions = getSubPresetActions())
        actions->loadAdjacentSubPreset(folderName, nameButton->getButtonText(), getSubPresetLoadFunction(),
                                       presetKind, direction);
}

juce::PopupMenu QXVClickableWavetablePresetBar_Synth::buildPresetMenu(std::map<int, juce::String>& filesById,
                                                                      int& showUserFolderId) const
{
    QXVFactoryCurvePresets::installMissing();
    juce::PopupMenu menu;
    filesById.clear();
    showUserFolderId = 0;
    const auto present = nameButton->getButtonText();
    int nextId = 1;
    const auto folders = listSubPresetFolders(folderName);
    for (const auto& folder : folders)
    {
        juce::PopupMenu sub;
        for (const auto& path : findPresetFilesIn(juce::File(folder)))
        {
            sub.addItem(QXVSubPresetActions::makeSubPresetEntry(nextId, path, present));
            filesById[nextId++] = path;
        }
        menu.addSubMenu(toTitleCase(juce::File(folder).getFileName(), false, true), sub, true);
    }
    if (QXVSubPresetActions::hasUserFolder(folders))
    {
        menu.addSeparator();
        showUserFolderId = nextId;
        menu.addItem(showUserFolderId, "Show user folder");
    }
    return menu;
}

void QXVClickableWavetablePresetBar_Synth::showPresetMenu()
{
    auto files = std::make_shared<std::map<int, juce::String>>();
    int showUserFolderId = 0;
    const auto menu = buildPresetMenu(*files, showUserFolderId);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(nameButton.get())
                             .withMinimumWidth(nameButton->getWidth());
    // The answer runs only while this bar lives (a closed editor ignores it).
    QXVMenus::showAsync(menu, options, this,
                        [safe = juce::Component::SafePointer<QXVClickableWavetablePresetBar_Synth>(this),
                         files, showUserFolderId](int id)
                        {
                            auto* self = safe.getComponent();
                            if (self == nullptr)
                                return;
                            if (id > 0 && id == showUserFolderId)
                                QXVSubPresetActions::revealUserFolder(listSubPresetFolders(folderName));
                            else if (const auto found = files->find(id); id > 0 && found != files->end())
                                if (auto* actions = self->getSubPresetActions())
                                    actions->loadSubPreset(juce::File(found->second),
                                                           self->getSubPresetLoadFunction(), presetKind,
                                                           true);
                            if (auto* me = safe.getComponent())
                            {
                                me->nameButton->setState(juce::Button::buttonNormal);
                                me->nameButton->repaint();
                            }
                        });
}

bool QXVClickableWavetablePresetBar_Synth::saveTo(const juce::File& chosen)
{
    auto* pi = getProcessorInterface();
    auto* graph = pi != nullptr ? pi->getAudioGraphManager() : nullptr;
    auto* node = graph != nullptr ? dynamic_cast<QXVSynthClickableEnvelopeNode*>(graph->getNode(moduleNumber))
                                  : nullptr;
    auto* actions = getSubPresetActions();
    if (node == nullptr || actions == nullptr || chosen == juce::File())
        return false;
    const auto file = chosen.hasFileExtension(".xml") ? chosen : chosen.withFileExtension(".xml");
    auto state = graph->getNodeStateTree(moduleNumber);
    const auto oldName = state.getProperty(envelopeNameKey);
    state.setProperty(envelopeNameKey, file.getFileNameWithoutExtension(), nullptr);
    juce::ValueTree preset("CurvePreset");
    node->saveCurveToTree(preset);
    if (actions->saveSubPreset(preset, file, presetKind))
        return true;
    state.setProperty(envelopeNameKey, oldName, nullptr); // a refused save names no preset
    showName();
    return false;
}

void QXVClickableWavetablePresetBar_Synth::showSaveDialog()
{
    const auto userFolder = getUserSubPresetsFolder(folderName);
    userFolder.createDirectory();
    QXVFileChoosers::Request request;
    request.title = "Save preset";
    request.start = userFolder;
    request.patterns = "*.xml";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;
    QXVFileChoosers::launchAsync(
        saveChooser, request, this,
        [safe = juce::Component::SafePointer<QXVClickableWavetablePresetBar_Synth>(this)](
            const juce::File& chosen)
        {
            if (auto* self = safe.getComponent(); self != nullptr && chosen != juce::File())
                self->saveTo(chosen);
        });
}

void QXVClickableWavetablePresetBar_Synth::paint(juce::Graphics& g)
{
    g.setColour(QXVPalette::grey5);
    g.fillRect(randomButton->getRight() + 4, 1, 1, 18);
    g.fillRect(saveButton->getX() - 5, 1, 1, 18);
}

void QXVClickableWavetablePresetBar_Synth::resized()
{
    const int w = getWidth(), h = getHeight();
    randomButton->setBounds(0, 0, h, h);
    saveButton->setBounds(w - h, 0, h, h);
    nameButton->setBounds(juce::Rectangle<int>(91, h).withCentre({w / 2, h / 2}));
    previousButton->setBounds(randomButton->getRight() + 8, 0, h, h);
    nextButton->setBounds(saveButton->getX() - h - 9, 0, h, h);
}
