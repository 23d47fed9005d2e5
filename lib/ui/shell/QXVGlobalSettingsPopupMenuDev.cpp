/*
 * Adds the developer-only entries of the global settings popup menu, which appear just while dev
 * features mode is on. The methods run as the menu is built and test that mode before adding an
 * item, while the lambdas they hand to _createItem do the work later: one acts on a click, the
 * other decides the tick. Those lambdas fetch the settings store again at that moment and check it
 * for null, so nothing depends on the store seen at build time. Resaving the sub-presets is the
 * longest path: click, confirmation, then a loop that loads each file into the module and writes
 * the module's state to an output folder.
 */
#include "QXVGlobalSettingsPopupMenu.h"

#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "constants/QXVVersion.h"
#include "core/QXVFileAccess.h"
#include "core/QXVFileChoosers.h"
#include "core/QXVLog.h"
#include "core/QXVSupportFolders.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVSubPresetActions.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVProcessorInterface.h"

#include <mutex>

void QXVGlobalSettingsPopupMenu::addDevProcessorProfilingItem()
{
    addDevFeatureItem(graphStateKeys().PROCESSOR_PROFILING, QXVMessageNames::PROCESSOR_PROFILING_CHANGED);
}

namespace
{
// The test sample's start folder: "audio" of the nearest "brenvik_core" above
// the program, else the documents folder (the home folder when there is none).
juce::File testSampleStartFolder()
{
    // The search starts at the folder holding the program, so that folder itself may be the match.
    // For a program in /work/brenvik_core/build the loop steps up once and the result is
    // /work/brenvik_core/audio, provided that folder exists.
    auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    // The root folder is its own parent, so the second test ends the loop when no folder has the
    // name.
    while (folder.getFileName() != "brenvik_core" && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    // The loop also stops at the root, so the name has to be tested again. An empty File is not a
    // directory, which sends that case on to the documents folder.
    const auto audio = folder.getFileName() == "brenvik_core" ? folder.getChildFile("audio") : juce::File();
    if (audio.isDirectory())
        return audio;
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents
                                   : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}
} // namespace

void QXVGlobalSettingsPopupMenu::addDevStandaloneTestSampleItem()
{
    // Adds two items, the switch for playing the sample and the chooser for its file. They are
    // left out altogether unless the plug-in runs standalone and dev features mode is on.
    auto* processor = processorInterface != nullptr ? processorInterface->getProcessor() : nullptr;
    auto* store = settings();
    if (processor == nullptr || processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone ||
        store == nullptr || !store->isDevFeaturesMode())
        return;
    const auto& keys = globalSettingsKeys();
    addDevFeatureItem(keys.PLAY_STANDALONE_TEST_SAMPLE, {});
    // Copied, so that the lambdas below hold a key of their own after this method has returned.
    const auto key = keys.STANDALONE_TEST_SAMPLE_PATH_ID;
    addItem(_createItem(
        "Dev | Choose standalone test sample",
        [this, key]
        {
            QXVFileChoosers::Request request{"Test Sample choice", testSampleStartFolder(), "*.wav",
                                             juce::FileBrowserComponent::openMode |
                                                 juce::FileBrowserComponent::canSelectFiles};
            // The chooser answers later, possibly after the menu is gone. The weak reference then
            // yields null and the choice is dropped. It is typed on the base class, hence the cast
            // back to reach this class.
            QXVFileChoosers::launchAsync(chooser, request, owner.getComponent(),
                                         [menu = juce::WeakReference<QXVGlobalSettingsPopupMenuBase>(this),
                                          key](const juce::File& chosen)
                                         {
                                             // The owner may outlive this menu.
                                             auto* self =
                                                 dynamic_cast<QXVGlobalSettingsPopupMenu*>(menu.get());
                                             // An empty file means nothing was chosen, and the
                                             // stored path stays as it was.
                                             if (self != nullptr && chosen != juce::File())
                                                 if (auto* s = self->settings())
                                                     s->setProperty(key, chosen.getFullPathName());
                                         });
        },
        [this, key]
        {
            // The tick shows that the stored path names an existing file, not merely that one was
            // set: delete the file and the tick goes while the setting stays. The absolute test
            // comes first because juce::File expects a full path and asserts on a relative one in
            // debug builds.
            const auto* s = settings();
            const auto path = s != nullptr ? s->getProperty(key, {}).toString() : juce::String();
            return juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
        }));
}

void QXVGlobalSettingsPopupMenu::addDevTakeScreenshotItem()
{
    const auto* store = settings();
    if (store == nullptr || !store->isDevFeaturesMode())
        return;
    addItem(_createItem("Dev | Take screenshot", [this] { post(QXVMessageNames::TAKE_UI_SCREENSHOT); }));
}

void QXVGlobalSettingsPopupMenu::addDevEnvironmentSubMenu()
{
    const auto* store = settings();
    if (store == nullptr || !store->isDevFeaturesMode())
        return;
    const auto key = globalSettingsKeys().POINT_TO_STAGING;
    juce::PopupMenu sub;
    // Two items share one boolean setting and act as a pair: true ticks "Staging", false or unset
    // ticks "Production".
    for (const bool staging : {true, false})
        sub.addItem(_createItem(
            staging ? "Staging" : "Production",
            [this, key, staging]
            {
                auto* s = settings();
                // Choosing the entry already in force writes nothing. With the setting unset,
                // "Production" compares false with false and leaves it unset.
                if (s != nullptr && s->getBool(key, false) != staging)
                    s->setProperty(key, staging);
            },
            [this, key, staging] { return readSetting(key, false) == staging; }));
    addSubMenu("Dev | Environment", sub, true);
}

namespace
{
std::mutex resaveFolderMutex;
// Hold resaveFolderMutex while using the returned reference, as both callers do. An empty File
// means that no override is set.
juce::File& resaveFolderOverride()
{
    static juce::File folder;
    return folder;
}

juce::File resaveParentFolder()
{
    {
        // The result is a copy made before the lock is released, so a later change of the override
        // cannot affect it.
        const std::lock_guard<std::mutex> lock(resaveFolderMutex);
        if (resaveFolderOverride() != juce::File())
            return resaveFolderOverride();
    }
    return juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
}

const juce::Identifier metaKey("Meta");

// The tree as the sub-preset files are written: "Meta" (appended when
// missing) names the product and version; the framework's XML text (a
// declaration, lines wrapped at 60, CR LF), UTF-8 without a byte-order mark,
// written to a temporary file renamed over the target.
bool writeResavedSubPreset(juce::ValueTree& tree, const juce::File& target)
{
    // A ValueTree is a handle to shared data, so the properties set on this child below show up in
    // the caller's tree and in the XML made from it.
    auto meta = tree.getChildWithName(metaKey);
    if (!meta.isValid())
    {
        meta = juce::ValueTree(metaKey);
        tree.appendChild(meta, nullptr);
    }
    // Both values are overwritten even when "Meta" was already there, so a resaved file carries
    // the current version. The null undo manager keeps the edits out of any undo history.
    meta.setProperty("PRODUCT_ID", "tessaly", nullptr);
    meta.setProperty("VERSION", versionNumberText, nullptr);
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;
    const auto text = xml->toString(); // holds the bytes that utf8 points into
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, which must not reach the file: a text of 100 bytes
    // reports 101 and 100 are written.
    return text.isNotEmpty() && replaceFileWithBytes(target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

// Uses the live module as the converter: a file is loaded into it and the tree is then created
// from what it holds. Loading and creating must therefore stay paired, file by file. A null
// processor or preset manager ends the run before anything is written.
void resaveAllSubPresets(QXVProcessorInterface* processor, const juce::String& kind, int moduleNumber)
{
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;
    if (presets == nullptr)
        return;
    auto& actions = presets->getSubPresetActions();
    const auto load = actions.getStandardSubPresetLoadFunction(moduleNumber);
    // The kind becomes part of a folder name, so characters that file names do not allow are
    // removed first.
    const auto output =
        resaveParentFolder().getChildFile(juce::File::createLegalFileName("Resaved SubPresets - " + kind));
    // Without the output folder no file could be written, so the run stops before it touches the
    // module.
    if (!output.createDirectory())
    {
        processor->log() << QXVLogLevel::WARN << "Resave all subpresets: cannot create "
                         << output.getFullPathName();
        return;
    }
    int written = 0, failed = 0;
    for (const auto& folderPath : listSubPresetFolders(kind))
    {
        const juce::File folder(folderPath);
        // The users' own sub-presets are left out, whatever the letter case of the folder's name.
        if (folder.getFileName().equalsIgnoreCase("User"))
            continue;
        const auto targetFolder = output.getChildFile(folder.getFileName());
        for (const auto& path : findPresetFilesIn(folder))
        {
            const juce::File file(path);
            // Without the fade: every file of the kind passes through the module.
            if (!actions.loadSubPreset(file, load, kind, false))
            {
                // A file that fails to load must not go on to the write below, which would save
                // the module's previous contents under this file's name.
                ++failed;
                continue;
            }
            auto tree = actions.createSubPresetTree(moduleNumber, file.getFileNameWithoutExtension());
            // Made for each file and not once per folder, so a source folder without loadable
            // files leaves no empty one behind. The call succeeds when the folder already exists.
            if (targetFolder.createDirectory() &&
                writeResavedSubPreset(tree, targetFolder.getChildFile(file.getFileName())))
                ++written;
            else
                ++failed;
        }
    }
    // "skipped" covers failed loads and failed writes alike: of 10 files, one that does not load
    // and one that cannot be written give "8 written, 2 skipped".
    processor->log() << QXVLogLevel::INFO << "Resave all subpresets: " << written << " written, " << failed
                     << " skipped, into " << output.getFullPathName();
    QXVSiteLinks::revealInFileBrowser(output);
}
} // namespace

// Returns the folder that was set before, so that a test can put it back. Passing an empty File
// restores the desktop as the parent folder.
juce::File QXVGlobalSettingsPopupMenu::setResaveFolderForTesting(const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock(resaveFolderMutex);
    return std::exchange(resaveFolderOverride(), folder);
}

void QXVGlobalSettingsPopupMenu::addDevResaveAllSubPresetsItem(const juce::String& subPresetKind,
                                                               int moduleNumber)
{
    if (!isDevMode())
        return;
    // A click only queues the confirmation; the resave starts from its "Resave" answer. Kind and
    // module number are copied into both lambdas, since the caller's string may be gone by then.
    addItem(_createItem("Dev | Resave all subpresets",
                        [processor = processorInterface, subPresetKind, moduleNumber]
                        {
                            // The confirmation holds only the processor interface: the menu
                            // may be gone when it is answered.
                            queueIssue(processor,
                                       std::make_shared<QXVIssues::CancelConfirm>(
                                           processor, "Resave all subpresets",
                                           "This will resave all non-User subpresets to the desktop.",
                                           "Are you sure you wish to continue?",
                                           [processor, subPresetKind, moduleNumber]
                                           { resaveAllSubPresets(processor, subPresetKind, moduleNumber); },
                                           nullptr, "Resave", "Cancel"));
                        }));
}
