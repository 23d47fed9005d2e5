/*
 * Implements the notices shown when a user's own file or a factory file cannot be found, for
 * wavetables, samples and presets alike. For user content the user picks a file, its name is
 * checked against the record, the new path is stored, the content is dispatched again and the
 * notice removes itself. For factory content the notice offers a download instead, provided a
 * server is set. The file dialog can be replaced by a hook, which is shared by the whole process
 * and guarded by a mutex.
 */
#include "constants/QXVContentFileNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>
#include <type_traits>

namespace QXVIssues
{
namespace
{
std::mutex chooserHookMutex;

// Returns a reference to the one shared hook, so callers must hold chooserHookMutex for as long as
// they use it.
FileChooserHook& chooserHook()
{
    static FileChooserHook hook;
    return hook;
}

juce::String text(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

// The word is lower-cased because it is put at the end of a title, as in "Missing user tessaly
// preset".
template <typename T> juce::String kindWord()
{
    const char* word = std::is_same_v<T, QXVDBWavetable> ? "Wavetable"
                       : std::is_same_v<T, QXVDBPreset>  ? "Tessaly Preset"
                                                         : "Sample";
    return juce::String(word).toLowerCase();
}

// Removes this very issue from its queue.
void removeFromQueue(QXVProcessorInterface* processor, const IssueBase* issue)
{
    // The issue knows itself only by its raw address, while the queue removes by the pointer it
    // holds, so the matching entry is looked up first. The loop is left right after the removal
    // and does not go on over a list that may have changed.
    auto* queue = processor != nullptr ? processor->getActionableIssueManager() : nullptr;
    if (queue == nullptr)
        return;
    for (const auto& queued : queue->getIssues())
        if (queued.get() == issue)
        {
            queue->removeIssue(queued);
            return;
        }
}
} // namespace

// Hands out a copy, so the caller runs the hook after the lock is released and a hook may itself
// call these functions.
FileChooserHook currentFileChooser()
{
    const std::lock_guard<std::mutex> lock(chooserHookMutex);
    return chooserHook();
}

// The former hook is returned so that a test can put it back when it ends.
FileChooserHook setFileChooserForTesting(FileChooserHook hook)
{
    const std::lock_guard<std::mutex> lock(chooserHookMutex);
    auto previous = std::move(chooserHook());
    chooserHook() = std::move(hook);
    return previous;
}

//==============================================================================
template <typename T>
MissingUserContent<T>::MissingUserContent(QXVProcessorInterface* processor, T missingRecord)
    : IssueBase(processor), record(std::move(missingRecord))
{
}

template <typename T> MissingUserContent<T>::~MissingUserContent() = default;

template <typename T> juce::String MissingUserContent<T>::getTitle()
{
    return "Missing user " + kindWord<T>();
}

template <typename T> juce::String MissingUserContent<T>::getDescription()
{
    return text(record.path);
}

template <typename T> juce::String MissingUserContent<T>::getQuestion()
{
    // Shortens the path to the part that starts with the record's name, and the match is
    // case-sensitive: for "/music/Kick.wav" and the name "Kick" the text reads "Please locate
    // Kick.wav."
    return "Please locate " + text(record.path).fromFirstOccurrenceOf(text(record.name), true, false) + ".";
}

template <typename T> std::string MissingUserContent<T>::getUniqueIdentifier()
{
    return "MISSING_USER_CONTENT_" + record.name + "_" + record.uuid;
}

template <typename T> std::vector<IssueBase::ButtonDescription> MissingUserContent<T>::getButtonDescriptions()
{
    // The dialog is asynchronous: the issue stays until a usable file comes
    // back, and then removes itself.
    return {{"Ignore", [] { return true; }},
            {"Locate file", [this]
             {
                 locate();
                 return false;
             }}};
}

// The caller owns the dialog through `chooser` and must keep it alive until the user answers,
// since launchAsync returns at once. A second call replaces the dialog. With a hook set, no dialog
// is made and `chooser` stays as it was.
void launchLocateFileChooser(std::unique_ptr<juce::FileChooser>& chooser,
                             std::function<void(const juce::File&)> onChosen)
{
    if (const auto hook = currentFileChooser())
    {
        hook(std::move(onChosen));
        return;
    }
    chooser = std::make_unique<juce::FileChooser>("Locate file", juce::File(), juce::String());
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [onChosen](const juce::FileChooser& dialog) { onChosen(dialog.getResult()); });
}

template <typename T> void MissingUserContent<T>::locate()
{
    launchLocateFileChooser(chooser, [this](const juce::File& chosen) { fileChosen(chosen); });
}

template <typename T> void MissingUserContent<T>::fileChosen(const juce::File& chosen)
{
    // A cancelled dialog gives an empty File, which ends here like a folder or a vanished file;
    // the issue stays in the queue.
    if (chosen == juce::File() || !chosen.exists() || chosen.isDirectory())
        return;

    auto* processor = processorInterface;
    // A record is named after its file without the extension; a sample or
    // wavetable of an older import may carry the extension in its name.
    const bool sameName =
        chosen.getFileNameWithoutExtension().toStdString() == record.name ||
        (!std::is_same_v<T, QXVDBPreset> && chosen.getFileName().toStdString() == record.name);
    if (!sameName)
    {
        // The chosen file is copied into the action, because the confirmation outlives this call.
        // The notice about the missing file stays, so the user can try again.
        if (auto* queue = processor != nullptr ? processor->getActionableIssueManager() : nullptr)
            queue->addIssue(
                std::make_shared<CancelConfirm>(
                    processor, "File names do not match", "Please try again and rename the file if needed.",
                    "Would you like to reveal the file?",
                    [chosen] { QXVSiteLinks::revealInFileBrowser(chosen); }, nullptr, "Reveal", "Dismiss"),
                true, true);
        return;
    }

    record.path = chosen.getFullPathName().toStdString();
    auto* database = processor != nullptr ? processor->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    // A failed query and a refused write are treated alike: nothing is dispatched and the issue
    // remains.
    if (records == nullptr || !records->upsertRecord(record).value_or(false))
        return;

    auto* content = processor->getBackendContentManager();
    // The dispatch comes after the store, so that a lookup of the record by then finds the new
    // path.
    if (auto* kind = content != nullptr ? content->getBackendContent<T>() : nullptr)
        kind->dispatchContent(text(record.name), text(record.uuid), QXVContentAssetType::content,
                              dispatchMessage);
    // This has to be the last step: the queue may hold the last owner of this object, and no
    // member may be touched after that.
    removeFromQueue(processor, this);
}

//==============================================================================
template <typename T>
MissingFactoryContent<T>::MissingFactoryContent(QXVProcessorInterface* processor, T missingRecord)
    : IssueBase(processor), record(std::move(missingRecord))
{
}

template <typename T> juce::String MissingFactoryContent<T>::getTitle()
{
    return "Unable to locate " + kindWord<T>();
}

template <typename T> juce::String MissingFactoryContent<T>::getDescription()
{
    return text(record.name);
}

template <typename T> std::string MissingFactoryContent<T>::getUniqueIdentifier()
{
    // The same prefix serves all three kinds, presets included; the name and uuid tell the issues
    // apart.
    return "MISSING_FACTORY_AUDIO_" + record.name + "_" + record.uuid;
}

template <typename T>
std::vector<IssueBase::ButtonDescription> MissingFactoryContent<T>::getButtonDescriptions()
{
    std::vector<ButtonDescription> buttons{{"Ignore", [] { return true; }}};
    // Nothing can be downloaded while no server is set.
    if (processorInterface == nullptr || !QXVSiteLinks::isServerSet(processorInterface->getGlobalInfo()))
        return buttons;
    buttons.push_back({"Download", [this]
                       {
                           auto* content = processorInterface != nullptr
                                               ? processorInterface->getBackendContentManager()
                                               : nullptr;
                           auto* kind = content != nullptr ? content->getBackendContent<T>() : nullptr;
                           // The issue counts as dealt with only if the dispatch returned a
                           // request; otherwise false keeps it, and the button can be pressed
                           // again.
                           return kind != nullptr &&
                                  kind->dispatchContent(text(record.name), text(record.uuid),
                                                        QXVContentAssetType::content,
                                                        dispatchMessage) != nullptr;
                       }});
    return buttons;
}

// The member templates are defined in this source file, so other units can link only against the
// kinds instantiated here. A new content kind needs its own lines.
template class MissingUserContent<QXVDBWavetable>;
template class MissingUserContent<QXVDBSample>;
template class MissingUserContent<QXVDBPreset>;
template class MissingFactoryContent<QXVDBWavetable>;
template class MissingFactoryContent<QXVDBSample>;
template class MissingFactoryContent<QXVDBPreset>;
} // namespace QXVIssues
