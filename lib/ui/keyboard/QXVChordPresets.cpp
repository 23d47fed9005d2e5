// The chord generator panel's preset bar: sets of seven chords kept as
// sub-preset files in "SubPresets/Chord Bank", the user's own in its "User".

#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVMenus.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/presets/QXVPresetManager.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"
#include "ui/keyboard/QXVChordGenPanel.h"
#include "ui/toolkit/QXVButton.h"

namespace
{
// The name is kept in two places under this key: on the node's state tree, where the button text
// comes from, and on the root of each saved chord preset.
const juce::Identifier presetNameKey("ChordPresetName");
// Serves both as the type of a preset's root tree and as the type of the child that holds the
// chords in the node's state. A loaded preset can therefore be put into the state without
// conversion.
const juce::Identifier settingsKey("CHORD_GEN_SETTINGS");
const juce::Identifier metaKey("Meta");
} // namespace

// Gives the name in title case, as the button shows it, so it can differ from the stored spelling.
// It is static because the constructor needs it for the button text, and it falls back to
// "Default" without a graph or a valid state tree.
juce::String QXVChordGenPanel::getChordPresetName(QXVProcessorInterface* processorInterface)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (graph == nullptr)
        return "Default";
    auto state = graph->getNodeStateTree(manipulatorModule);
    if (!state.isValid())
        return "Default";
    // Reading also fills a blank: an empty or absent name is written to the state as "Default",
    // outside any undo history.
    if (state.getProperty(presetNameKey).toString().isEmpty())
        state.setProperty(presetNameKey, "Default", nullptr);
    return toTitleCase(state.getProperty(presetNameKey).toString(), false, true);
}

// The returned object belongs to the preset manager, so callers must not keep or delete it. Null
// means there is no processor or preset manager, and the preset bar then does nothing.
QXVSubPresetActions* QXVChordGenPanel::getSubPresetActions() const
{
    auto* processor = getProcessorInterface();
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    return presets != nullptr ? &presets->getSubPresetActions() : nullptr;
}

// The returned function captures the processor and not the panel, so it does not depend on the
// panel staying open; the processor must outlive it. It looks the node up when it runs. It returns
// false, with the state untouched, if the node is missing or the tree is not a chord settings
// tree.
QXVSubPresetActions::LoadFunction QXVChordGenPanel::loadPresetFunction()
{
    auto* processor = getProcessorInterface();
    return [processor](const juce::ValueTree& preset)
    {
        auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
        auto* node = graph != nullptr
                         ? dynamic_cast<QXVMidiManipulatorNode*>(graph->getNode(manipulatorModule))
                         : nullptr;
        if (node == nullptr || !preset.isValid() || preset.getType() != settingsKey)
            return false;
        auto state = graph->getNodeStateTree(manipulatorModule);
        state.setProperty(presetNameKey, preset.getProperty(presetNameKey).toString(), nullptr);
        // A ValueTree is a shared handle and can have only one parent. The copy keeps later
        // changes to the node's state out of the caller's tree and can be attached freely.
        const auto loaded = preset.createCopy();
        // The old chords go before the new ones come in, so the state holds a single settings
        // child and a lookup by type finds the loaded one.
        if (auto old = state.getChildWithName(settingsKey); old.isValid())
            state.removeChild(old, nullptr);
        state.addChild(loaded, 0, nullptr);
        // No suspend: the audio side reads only the settings handed over, and
        // a skipped block would pass raw MIDI past the node's note ledger.
        QXVChordGenSettings::fromValueTree(node->getChordGenerator(), loaded);
        // Both calls come after the state tree and the generator's settings have been replaced, so
        // the node is not reset while it still has the old chords.
        node->applyStateTree(false);
        graph->resetNode(manipulatorModule);
        return true;
    };
}

// Numbers the files continuously across all folders, and each item's ID is its index in filesById.
// With two files in the first folder and one in the second, the files get 1 to 3 and the vector
// has size 4.
juce::PopupMenu QXVChordGenPanel::buildChordPresetMenu(std::vector<juce::String>& filesById,
                                                       int& showUserFolderId) const
{
    juce::PopupMenu menu;
    filesById.assign(1, {}); // IDs count from 1
    const auto buttonText = presetNameButton->getButtonText();
    for (const auto& folder : listSubPresetFolders(presetFolderName))
    {
        juce::PopupMenu sub;
        for (const auto& path : findPresetFilesIn(juce::File(folder)))
        {
            // The size is read before push_back, which makes it the index that the path is about
            // to take. Swapping the two statements would shift every ID by one.
            sub.addItem(QXVSubPresetActions::makeSubPresetEntry(static_cast<int>(filesById.size()), path,
                                                                buttonText));
            filesById.push_back(path);
        }
        menu.addSubMenu(toTitleCase(juce::File(folder).getFileName(), true, true), sub, true);
    }
    menu.addSeparator();
    // The first number after the last file, 4 in the example above, so it cannot clash with a
    // preset.
    showUserFolderId = static_cast<int>(filesById.size());
    menu.addItem(showUserFolderId, "Show user folder");
    return menu;
}

void QXVChordGenPanel::_showChordPresetMenu()
{
    // Shared because the menu answers after this method has returned; the callback keeps the paths
    // alive until then.
    auto files = std::make_shared<std::vector<juce::String>>();
    int showUserFolderId = 0;
    const auto menu = buildChordPresetMenu(*files, showUserFolderId);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(presetNameButton.get())
                             .withMinimumWidth(presetNameButton->getWidth());
    // The answer runs only while this panel lives (a closed editor ignores it).
    QXVMenus::showAsync(
        menu, options, this,
        [safe = juce::Component::SafePointer<QXVChordGenPanel>(this), files, showUserFolderId](int id)
        {
            // An ID of 0 means that the menu was closed without a choice.
            auto* self = safe.getComponent();
            if (self == nullptr || id <= 0)
                return;
            if (id == showUserFolderId)
            {
                QXVSubPresetActions::revealUserFolder(listSubPresetFolders(presetFolderName));
                return;
            }
            if (id >= static_cast<int>(files->size()))
                return;
            if (auto* actions = self->getSubPresetActions())
                actions->loadSubPreset(juce::File((*files)[static_cast<size_t>(id)]),
                                       self->loadPresetFunction(), presetKind, false);
        });
}

// The step of -1 goes back one preset, starting from the name as getChordPresetName gives it, in
// title case.
void QXVChordGenPanel::_loadPreviousChordPreset()
{
    if (auto* actions = getSubPresetActions())
        actions->loadAdjacentSubPreset(presetFolderName, getChordPresetName(getProcessorInterface()),
                                       loadPresetFunction(), presetKind, -1);
}

void QXVChordGenPanel::_loadNextChordPreset()
{
    if (auto* actions = getSubPresetActions())
        actions->loadAdjacentSubPreset(presetFolderName, getChordPresetName(getProcessorInterface()),
                                       loadPresetFunction(), presetKind, 1);
}

// The closing -1 stands in the module number's place here and is not a step, unlike in the
// previous-preset call.
void QXVChordGenPanel::_loadRandomChordPreset()
{
    // No module number: the present chord preset may come again.
    if (auto* actions = getSubPresetActions())
        actions->loadRandomSubPreset(presetFolderName, loadPresetFunction(), presetKind, -1);
}

// Opens the chooser and returns; the saving happens in the callback. That callback collects the
// chords, the name and the meta data into one tree, writes it, and takes the name changes back if
// the save fails.
void QXVChordGenPanel::_saveChordPreset()
{
    const auto userFolder = getUserSubPresetsFolder(presetFolderName);
    userFolder.createDirectory();
    QXVFileChoosers::Request request;
    request.title = "Save preset";
    request.start = userFolder;
    request.patterns = "*.xml";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                    juce::FileBrowserComponent::warnAboutOverwriting;
    // The chooser is kept in a member so that it outlives this call, and the destructor can drop
    // it while it is still open.
    QXVFileChoosers::launchAsync(
        saveChooser, request, this,
        [safe = juce::Component::SafePointer<QXVChordGenPanel>(this)](const juce::File& chosen)
        {
            auto* self = safe.getComponent();
            // An empty File means that the user cancelled.
            if (self == nullptr || chosen == juce::File())
                return;
            auto* processor = self->getProcessorInterface();
            auto* graph = processor->getAudioGraphManager();
            auto* node = graph != nullptr
                             ? dynamic_cast<QXVMidiManipulatorNode*>(graph->getNode(manipulatorModule))
                             : nullptr;
            auto* actions = self->getSubPresetActions();
            if (node == nullptr || actions == nullptr)
                return;
            // A name typed as "Warm" becomes "Warm.xml", and the preset's name is then "Warm"
            // without the extension.
            const auto file = chosen.hasFileExtension(".xml") ? chosen : chosen.withFileExtension(".xml");
            const auto name = file.getFileNameWithoutExtension();

            auto state = graph->getNodeStateTree(manipulatorModule);
            const auto oldPresetName = state.getProperty(presetNameKey);
            const auto oldSubPresetName = state.getProperty(QXVNodeStateIds::subPresetName());
            // Remembered apart from the value, because an absent property reads as an empty one
            // and the two need different handling on the way back.
            const bool hadSubPresetName = state.hasProperty(QXVNodeStateIds::subPresetName());
            state.setProperty(presetNameKey, name, nullptr);

            auto chords = QXVChordGenSettings::writeToValueTree(node->getChordGenerator());
            chords.setProperty(presetNameKey, name, nullptr);
            // Only the Meta child of this tree is used; the chords come from the generator itself.
            auto module = actions->createSubPresetTree(manipulatorModule, name);
            auto meta = module.getChildWithName(metaKey);
            // Meta has to leave its old parent before it can join the chords tree, since a
            // ValueTree cannot have two. Without one, an empty Meta keeps the saved layout the
            // same.
            if (meta.isValid())
                module.removeChild(meta, nullptr);
            else
                meta = juce::ValueTree(metaKey);
            chords.addChild(meta, 0, nullptr);

            if (!actions->saveSubPreset(chords, file, presetKind))
            {
                // A refused save names no preset that does not exist.
                state.setProperty(presetNameKey, oldPresetName, nullptr);
                // Writing the remembered value back to a node that never had the property would
                // create it with an empty value, so it is removed instead.
                if (hadSubPresetName)
                    state.setProperty(QXVNodeStateIds::subPresetName(), oldSubPresetName, nullptr);
                else
                    state.removeProperty(QXVNodeStateIds::subPresetName(), nullptr);
            }
        });
}
