/*
 * Turns one module's state into a sub-preset file and back, and lists such files for stepping,
 * random choice and a menu. createSubPresetState builds a tree whose type is the module's class
 * name, with the children "Meta", "Node_Properties" and "Parameters"; saveSubPreset stamps the
 * first and writes the tree as XML. The next, random and menu choices all end in loadSubPreset,
 * which parses the file and hands the tree to a load function. The function from
 * getStandardSubPresetLoadFunction reads that same layout, so a change to one side needs the
 * other. Saving, loading, building a state and showing the menu expect the message manager to be
 * locked.
 */
#include "QXVSubPresetActions.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVNodeStateIds.h"
#include "constants/QXVOptionLists.h"
#include "constants/QXVVersion.h"
#include "core/QXVFileAccess.h"
#include "core/QXVMenus.h"
#include "core/QXVSafeXml.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVTextCase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/content/QXVDiskPermissions.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVMessageManager.h"
#include "managers/session/QXVSiteLinks.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <climits>
#include <cstdlib>

namespace
{
const juce::Identifier metaKey("Meta");
const juce::Identifier nodePropertiesKey("Node_Properties");
const juce::Identifier parametersKey("Parameters");

// Analytics activities of sub-presets (only the time of the activity is kept).
constexpr int subPresetSavedActivity = 6;
constexpr int subPresetLoadedActivity = 7;

// The path with its links and ".." resolved: the deepest existing folder on
// its way resolved by the system, the rest appended.
juce::String resolvedPath(const juce::File& file)
{
    juce::StringArray rest;
    auto existing = file;
    // The root folder is its own parent, which ends the climb. For /a/link/x/y, where link points
    // to /b and x does not exist, rest becomes x, y and the result is /b/x/y.
    while (!existing.exists() && existing.getParentDirectory() != existing)
    {
        rest.insert(0, existing.getFileName());
        existing = existing.getParentDirectory();
    }
    char buffer[PATH_MAX];
    // When the system cannot resolve the path, it is used as it stands, so the caller still gets a
    // full path.
    juce::String path = ::realpath(existing.getFullPathName().toRawUTF8(), buffer) != nullptr
                            ? juce::String::fromUTF8(buffer)
                            : existing.getFullPathName();
    for (const auto& part : rest)
        path = juce::File(path).getChildFile(part).getFullPathName();
    return path;
}

void addIssue(QXVProcessorInterface* processor, std::shared_ptr<QXVIssues::IssueBase> issue)
{
    if (auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr)
        issues->addIssue(std::move(issue), true, true);
}

void post(QXVProcessorInterface* processor, const char* name, const juce::String& kind)
{
    if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
        bus->postMessage(name, kind, {}, {}, {});
}

void recordActivity(QXVProcessorInterface* processor, int activity)
{
    if (auto* analytics = processor != nullptr ? processor->getAnalyticsManager() : nullptr)
        analytics->recordSessionActivity(activity);
}

bool byName(const juce::File& a, const juce::File& b)
{
    // Natural order compares digits as numbers: "Pad 2" comes before "Pad 10". Stepping through
    // the files and the order of the submenus both rest on it.
    return a.getFileName().compareNatural(b.getFileName()) < 0;
}

// Children of a folder: hidden ones and links left out, in name order;
// with presetFilesOnly only the ".xml" files (any case).
juce::Array<juce::File> childrenOf(const juce::File& folder, int whatToLookFor, bool recursive,
                                   bool presetFilesOnly = false)
{
    juce::Array<juce::File> found;
    // A folder that does not exist gives an empty list, not an error.
    if (!folder.isDirectory())
        return found;
    // FollowSymlinks::no only keeps the search from going down into links; a link itself is still
    // found, hence the extra test on each child.
    for (const auto& child : folder.findChildFiles(whatToLookFor | juce::File::ignoreHiddenFiles, recursive,
                                                   "*", juce::File::FollowSymlinks::no))
        if (!child.isSymbolicLink() && (!presetFilesOnly || hasPresetFileExtension(child)))
            found.add(child);
    std::sort(found.begin(), found.end(), byName);
    return found;
}

bool isUserFolderName(const juce::String& name)
{
    return name.equalsIgnoreCase("USER");
}

// The modulation settings of one modulatable parameter and source, by kind.
juce::Identifier settingOf(const QXVParameter& parameter, int kind, int k)
{
    return parameter.getModulationPropertyId(kind, k);
}
} // namespace

juce::StringArray listSubPresetFolders(const juce::String& folderName)
{
    // One level deep only: these folders become the submenus, and the user folder is looked for
    // among them.
    juce::StringArray folders;
    for (const auto& folder :
         childrenOf(getSubPresetsSubfolder(folderName), juce::File::findDirectories, false))
        folders.add(folder.getFullPathName());
    return folders;
}

juce::StringArray listSubPresetFiles(const juce::String& folderName)
{
    juce::StringArray files;
    // The folders of all depths are sorted together by their own names, then each one adds its
    // files in name order. Files lying directly in the folder name's own folder are not in this
    // list, so stepping and random choice do not reach them, though the menu shows them.
    for (const auto& folder :
         childrenOf(getSubPresetsSubfolder(folderName), juce::File::findDirectories, true))
    {
        // A folder below a link is never reached: findChildFiles does not follow links.
        for (const auto& file : childrenOf(folder, juce::File::findFiles, false, true))
            files.add(file.getFullPathName());
    }
    return files;
}

//==============================================================================
QXVSubPresetActions::QXVSubPresetActions(QXVProcessorInterface* processor) : QXVProcessorAccess(processor)
{
    // The first WeakReference to an object creates the holder that later ones share. Making one
    // here means the holder exists before showSubPresetMenu takes its reference.
    juce::WeakReference<QXVSubPresetActions> anchor(this);
    juce::ignoreUnused(anchor);
}

QXVSubPresetActions::~QXVSubPresetActions()
{
    // From here on the weak references held by open menus give null, so a late answer does not
    // call into a destroyed object.
    masterReference.clear();
}

// The checks run in the order location, disk permission, empty name, illegal characters, and the
// first that fails ends the save with the tree unaltered. After them the caller's tree is stamped,
// and it keeps the stamp even when the write fails. True means that the file was written.
bool QXVSubPresetActions::saveSubPreset(juce::ValueTree& tree, const juce::File& file,
                                        const juce::String& kind)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto name = file.getFileName().trim();
    // Both sides of the comparison are resolved; otherwise a link in just one of the paths would
    // make a valid place look foreign.
    const auto root = resolvedPath(getSubPresetsFolder());
    const auto folder = juce::File(resolvedPath(file.getParentDirectory()));
    // The file must lie exactly two folders below the root. For root/X/User/A.xml the folder is
    // root/X/User, and two steps up give the root. root/X/A.xml ends above the root and
    // root/X/User/Mine/A.xml ends at root/X, so both are refused.
    if (folder.getParentDirectory().getParentDirectory().getFullPathName() != root)
    {
        addIssue(processorInterface, std::make_shared<QXVIssues::Notification>(
                                         processorInterface, "Invalid preset location",
                                         "Please select a valid location such as the \"User\" folder.",
                                         juce::String(), QXVIssues::warningTriangleIcon()));
        return false;
    }
    // Comes after the location check, so a refused place gets no new folders.
    folder.createDirectory();
    if (!dispatchDiskPermissionsIssue(processorInterface, file))
        return false;
    // The name still carries its extension, so an empty one is ".xml"; as it was trimmed, a name
    // of blanks alone ends here too.
    if (name == ".xml")
    {
        addIssue(processorInterface,
                 std::make_shared<QXVIssues::Notification>(processorInterface, "Empty preset name",
                                                           "Enter a name for your preset, and try again.",
                                                           juce::String(), QXVIssues::warningTriangleIcon()));
        return false;
    }
    if (const auto illegal = findIllegalNameCharacters(name); illegal.isNotEmpty())
    {
        addIssue(processorInterface,
                 makeInvalidPresetNameIssue(processorInterface,
                                            "Preset names cannot contain \"" + illegal + "\"", true));
        return false;
    }

    // A ValueTree is a handle on shared data, so the properties set on meta below land in the
    // caller's tree directly.
    auto meta = tree.getChildWithName(metaKey);
    if (!meta.isValid())
    {
        meta = juce::ValueTree(metaKey);
        tree.appendChild(meta, nullptr);
    }
    meta.setProperty("PRODUCT_ID", "tessaly", nullptr);
    meta.setProperty("VERSION", versionNumberText, nullptr);
    // Puts "Meta" ahead of the other children, wherever it stood in the caller's tree.
    tree.moveChild(tree.indexOf(meta), 0, nullptr);

    // The framework's default text format: a declaration, lines wrapped at 60, CR LF.
    const auto xml = tree.createXml();
    const auto text = xml != nullptr ? xml->toString() : juce::String();
    const auto target = folder.getChildFile(file.getFileName());
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the closing zero, which must not reach the file: "abc" has 4 bytes there
    // and 3 are written. The test for empty text comes first, so a tree that gave no XML never
    // replaces an existing file.
    const bool written =
        text.isNotEmpty() && replaceFileWithBytes(target, utf8.getAddress(), utf8.sizeInBytes() - 1);
    if (!written)
    {
        processorInterface->log() << QXVLogLevel::WARN << "Sub-preset not saved: could not write "
                                  << target.getFullPathName();
        addIssue(processorInterface, std::make_shared<QXVIssues::DiskPermissionsFailed>(
                                         processorInterface, target.getFullPathName()));
        return false;
    }
    // Posted only after the file is in place, so listeners that read the folder again on this
    // message find it.
    post(processorInterface, QXVMessageNames::SUB_PRESET_SAVED, kind);
    recordActivity(processorInterface, subPresetSavedActivity);
    return true;
}

// True only when the load function took the tree; only then are the message posted and the
// activity recorded. A missing file or an empty function is refused without a log line, while a
// file that cannot be parsed and a tree that is refused are logged.
bool QXVSubPresetActions::loadSubPreset(const juce::File& file, const LoadFunction& load,
                                        const juce::String& kind, bool withFade)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto path = file.getFullPathName();
    if (path.isEmpty() || !file.exists() || !load)
        return false;
    // Parsed before the fade: a file that is no sub-preset changes nothing at all.
    juce::String reason;
    const auto tree = QXVSafeXml::parseFileTree(file, QXVSafeXml::maxSubPresetBytes, &reason);
    if (!tree.isValid())
    {
        processorInterface->log() << QXVLogLevel::WARN << "Failed to parse sub-preset: " << path;
        processorInterface->log() << QXVLogLevel::INFO << "Sub-preset refused: " << reason;
        return false;
    }
    if (withFade)
        processorInterface->fadeOutOutput();
    const bool taken = load(tree);
    // The fade-in stands before the test of the result: a refused tree must not leave the output
    // faded out.
    if (withFade)
        processorInterface->fadeInOutput();
    if (!taken)
    {
        processorInterface->log() << QXVLogLevel::WARN << "Sub-preset of another kind: " << path;
        return false;
    }
    post(processorInterface, QXVMessageNames::SUB_PRESET_LOAD_FINISHED, kind);
    recordActivity(processorInterface, subPresetLoadedActivity);
    return true;
}

// Loads the file that lies step places from the held one in the list of listSubPresetFiles, going
// round at the ends. False when the list is empty or the load fails.
bool QXVSubPresetActions::loadAdjacentSubPreset(const juce::String& folderName, const juce::String& heldName,
                                                const LoadFunction& load, const juce::String& kind, int step)
{
    const auto files = listSubPresetFiles(folderName);
    const int n = files.size();
    if (n == 0)
        return false;
    // Stays 0 when no file has the held name, so the first file is loaded whatever the step.
    int target = 0;
    for (int i = 0; i < n; ++i)
    {
        // Compared without folder and extension and regardless of case; where several folders hold
        // the name, the first in the list counts.
        if (juce::File(files[i]).getFileNameWithoutExtension().equalsIgnoreCase(heldName))
        {
            target = i + step;
            break;
        }
    }
    // With 5 files, a step of 1 from index 4 gives 5 and goes to 0, and a step of -1 from index 0
    // gives -1 and goes to 4. A larger step is not carried over: 4 + 3 = 7 also goes to 0.
    if (target >= n)
        target = 0;
    else if (target < 0)
        target = n - 1;
    return loadSubPreset(juce::File(files[target]), load, kind, true);
}

bool QXVSubPresetActions::loadRandomSubPreset(const juce::String& folderName, const LoadFunction& load,
                                              const juce::String& kind, int moduleNumber)
{
    const auto userFolder = getUserSubPresetsFolder(folderName);
    // Stays empty for a negative module number or without a graph; then no file is left out for
    // being the held one.
    juce::String held;
    if (moduleNumber >= 0)
        if (auto* graph = processorInterface->getAudioGraphManager())
            held = graph->getNodeStateTree(moduleNumber)
                       .getProperty(QXVNodeStateIds::subPresetName())
                       .toString();

    juce::StringArray candidates;
    for (const auto& path : listSubPresetFiles(folderName))
    {
        const juce::File file(path);
        const auto name = file.getFileNameWithoutExtension();
        // Only a "Default" lying directly in the user folder is left out; a file of that name in
        // another folder can still be drawn.
        const bool userDefault =
            file.getParentDirectory().getFullPathName().equalsIgnoreCase(userFolder.getFullPathName()) &&
            name.equalsIgnoreCase("Default");
        if (!userDefault && !(held.isNotEmpty() && name.equalsIgnoreCase(held)))
            candidates.add(path);
    }
    // Also reached when the held sub-preset is the only one, which is then not loaded again.
    // nextInt needs a range above 0, so this test has to come before the draw.
    if (candidates.isEmpty())
        return false;
    juce::Random random;
    random.setSeedRandomly();
    return loadSubPreset(juce::File(candidates[random.nextInt(candidates.size())]), load, kind, true);
}

//==============================================================================
QXVSubPresetActions::LoadFunction QXVSubPresetActions::getStandardSubPresetLoadFunction(int moduleNumber)
{
    // The function captures the processor and not this object, so it may outlive this object but
    // not the processor. The graph and the parameter manager are fetched anew on each call.
    auto* processor = processorInterface;
    return [processor, moduleNumber](const juce::ValueTree& tree)
    {
        auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
        auto* parameters = processor != nullptr ? processor->getParameterManager() : nullptr;
        const int nodeType = graph != nullptr ? graph->getNodeType(moduleNumber) : -1;
        // The tree's type must be the class name of the node the module has now, tested before
        // anything is touched, so a refusal leaves the module as it was. The test for a negative
        // type comes first, as it guards the index into the names.
        if (nodeType < 0 || !tree.isValid() ||
            tree.getType().toString() != QXVOptionLists::nodeClassNames()[nodeType])
            return false;

        const auto present = graph->getNodeStateTree(moduleNumber);
        // The properties are changed below, and the tree belongs to the caller, so the work is
        // done on a copy. When the child is missing the copy is invalid and the node part is
        // skipped, while the parameters are still applied.
        auto props = tree.getChildWithName(nodePropertiesKey).createCopy();
        const auto params = tree.getChildWithName(parametersKey);

        // Marks the module as loading until the last step. Nothing returns between the two calls;
        // an early return added here would have to clear the mark first.
        graph->setNodeStateLoading(moduleNumber, true);
        graph->prepareNodeForStateLoad(moduleNumber);
        if (props.isValid())
        {
            // A sub-preset never changes whether the module is bypassed, nor
            // its routings' amount, polarity and depth range.
            const auto& bypassed = QXVNodeStateIds::bypassed();
            if (present.hasProperty(bypassed))
                props.setProperty(bypassed, present[bypassed], nullptr);
            // For these three kinds the module's present values are laid over those of the file.
            // Kinds 1 and 3 are left as the file has them; files built by createSubPresetState
            // hold none of the five.
            if (parameters != nullptr)
                for (const auto* parameter : parameters->getModuleParameters(moduleNumber))
                    if (parameter != nullptr && parameter->isModulatable())
                        for (int k = 0; k < QXVModulationManager::numModulationSources; ++k)
                            for (const int kind : {0, 2, 4})
                                if (const auto id = settingOf(*parameter, kind, k); present.hasProperty(id))
                                    props.setProperty(id, present[id], nullptr);
            graph->loadNodeState(moduleNumber, props, false);
        }
        graph->finishNodeStateLoad(moduleNumber, false);
        if (params.isValid() && parameters != nullptr)
            parameters->setModuleState(params, moduleNumber);
        // Runs after both the node state and the parameter values are in place, with the module
        // still marked as loading.
        graph->resetNode(moduleNumber);
        graph->setNodeStateLoading(moduleNumber, false);
        return true;
    };
}

juce::ValueTree QXVSubPresetActions::asModuleSubPresetTree(const juce::ValueTree& kept,
                                                           int moduleNumber) const
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    const int nodeType = graph != nullptr ? graph->getNodeType(moduleNumber) : -1;
    const auto& classNames = QXVOptionLists::nodeClassNames();
    // The upper bound is checked as well, so a node type without a class name gives an invalid
    // tree.
    if (!kept.isValid() || nodeType < 0 || nodeType >= classNames.size())
        return {};
    // A ValueTree's type is fixed when it is made, so a new tree takes the class name and a deep
    // copy of the content. That name lets it pass the type test of the standard load function; the
    // type of the kept tree is not looked at.
    juce::ValueTree tree{juce::Identifier(classNames[nodeType])};
    tree.copyPropertiesAndChildrenFrom(kept, nullptr);
    return tree;
}

// Replaces output with the module's sub-preset tree, or with an invalid one when there is no such
// node. It also changes the module: its state holds the new sub-preset name afterwards, whether or
// not the tree is ever written to a file.
void QXVSubPresetActions::createSubPresetState(juce::ValueTree& output, int moduleNumber,
                                               const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    const int nodeType = graph != nullptr ? graph->getNodeType(moduleNumber) : -1;
    if (nodeType < 0)
    {
        output = {};
        return;
    }
    auto state = graph->getNodeStateTree(moduleNumber);
    // Set before the state is copied, so the name is found both in the module and in the tree that
    // is saved.
    state.setProperty(QXVNodeStateIds::subPresetName(), name, nullptr);

    output = juce::ValueTree(juce::Identifier(QXVOptionLists::nodeClassNames()[nodeType]));
    output.appendChild(juce::ValueTree(metaKey), nullptr);
    juce::ValueTree props(nodePropertiesKey);
    // Must come before the copy, which takes the state as it is at that moment.
    graph->prepareNodeStateForSave(moduleNumber);
    props.copyPropertiesAndChildrenFrom(state, nullptr);
    // Taken out of the copy only; the module's own state keeps its bypass and modulation settings.
    // Loading takes the bypass setting from the module in its turn.
    props.removeProperty(QXVNodeStateIds::bypassed(), nullptr);
    juce::ValueTree values(parametersKey);
    if (auto* parameters = processorInterface->getParameterManager())
    {
        // Drops all five kinds of setting for each modulation source of each modulatable
        // parameter, so a sub-preset carries no routings of the module it was made from.
        for (const auto* parameter : parameters->getModuleParameters(moduleNumber))
            if (parameter != nullptr && parameter->isModulatable())
                for (int k = 0; k < QXVModulationManager::numModulationSources; ++k)
                    for (int kind = 0; kind < 5; ++kind)
                        props.removeProperty(settingOf(*parameter, kind, k), nullptr);
        values.copyPropertiesAndChildrenFrom(parameters->getModuleState(moduleNumber), nullptr);
    }
    output.appendChild(props, nullptr);
    // Appended even when there is no parameter manager: "Parameters" is then empty, but the tree
    // keeps its three children.
    output.appendChild(values, nullptr);
}

juce::ValueTree QXVSubPresetActions::createSubPresetTree(int moduleNumber, const juce::String& name)
{
    juce::ValueTree tree;
    createSubPresetState(tree, moduleNumber, name);
    return tree;
}

//==============================================================================
juce::PopupMenu::Item QXVSubPresetActions::makeSubPresetEntry(int itemId, const juce::String& filePath,
                                                              const juce::String& buttonText)
{
    juce::PopupMenu::Item item(toTitleCase(juce::File(filePath).getFileNameWithoutExtension(), true, true));
    item.itemID = itemId;
    item.isEnabled = true;
    // The button's text is compared with the title-cased text of the entry, not with the file
    // name, regardless of case. An empty button text ticks nothing.
    item.isTicked = buttonText.isNotEmpty() && buttonText.equalsIgnoreCase(item.text);
    return item;
}

bool QXVSubPresetActions::hasUserFolder(const juce::StringArray& folders)
{
    for (const auto& folder : folders)
        if (isUserFolderName(juce::File(folder).getFileName()))
            return true;
    return false;
}

void QXVSubPresetActions::revealUserFolder(const juce::StringArray& folders)
{
    // The path is tested before a juce::File is made from it, as that class expects an absolute
    // path. The loop does not stop at the first match.
    for (const auto& folder : folders)
        if (isPlainAbsolutePath(folder) && isUserFolderName(juce::File(folder).getFileName()))
            QXVSiteLinks::revealInFileBrowser(juce::File(folder));
}

juce::PopupMenu QXVSubPresetActions::buildSubPresetMenu(const juce::String& folderName,
                                                        const juce::String& buttonText,
                                                        std::map<int, juce::String>& filesById,
                                                        int& showUserFolderId)
{
    juce::PopupMenu menu;
    // JUCE reports 0 for a menu closed without a choice, so IDs start at 1, and 0 in
    // showUserFolderId means that there is no such entry. With 2 top files and folders of 3 and 1
    // files, the files get 1 to 6 and the user folder entry 7.
    int nextId = 1;
    filesById.clear();
    showUserFolderId = 0;

    // Top level: the folder name's own files, as the file system lists them.
    const auto top = getSubPresetsSubfolder(folderName);
    for (const auto& file : top.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                               "*", juce::File::FollowSymlinks::no))
    {
        if (file.isSymbolicLink() || !hasPresetFileExtension(file))
            continue;
        // The ID is raised only in the next statement, so the map and the entry share one number;
        // handleSubPresetMenuResult finds the file by it.
        filesById[nextId] = file.getFullPathName();
        menu.addItem(makeSubPresetEntry(nextId++, file.getFullPathName(), buttonText));
    }

    const auto folders = listSubPresetFolders(folderName);
    for (const auto& folder : folders)
    {
        juce::PopupMenu sub;
        bool ticked = false;
        for (const auto& path : findPresetFilesIn(juce::File(folder)))
        {
            auto item = makeSubPresetEntry(nextId, path, buttonText);
            // Once an entry is ticked the flag stays set, and the folder's own line in the menu is
            // ticked as well.
            ticked = ticked || item.isTicked;
            filesById[nextId++] = path;
            sub.addItem(std::move(item));
        }
        menu.addSubMenu(toTitleCase(juce::File(folder).getFileNameWithoutExtension(), true, true), sub, true,
                        nullptr, ticked);
    }

    if (hasUserFolder(folders))
    {
        menu.addSeparator();
        showUserFolderId = nextId++;
        menu.addItem(showUserFolderId, "Show user folder", true, false);
    }
    return menu;
}

void QXVSubPresetActions::handleSubPresetMenuResult(int result, const juce::String& folderName,
                                                    const LoadFunction& load,
                                                    const std::map<int, juce::String>& filesById,
                                                    int showUserFolderId)
{
    // Must come before the next test: without a user folder showUserFolderId is 0 too, and closing
    // the menu would be taken for that entry.
    if (result == 0)
        return;
    if (result == showUserFolderId)
    {
        // The folders are listed again now, as they may have changed while the menu was open.
        revealUserFolder(listSubPresetFolders(folderName));
        return;
    }
    // An ID without a file does nothing. The folder name also serves as the kind that is posted
    // once the load is finished.
    if (const auto found = filesById.find(result); found != filesById.end())
        loadSubPreset(juce::File(found->second), load, folderName, true);
}

void QXVSubPresetActions::showSubPresetMenu(const juce::String& folderName, LoadFunction load,
                                            juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (button == nullptr)
        return;
    // Shared because this method returns before the user answers: the callback keeps the map alive
    // until then.
    auto filesById = std::make_shared<std::map<int, juce::String>>();
    int showUserFolderId = 0;
    auto menu = buildSubPresetMenu(folderName, button->getButtonText(), *filesById, showUserFolderId);
    const auto options =
        juce::PopupMenu::Options().withTargetComponent(button).withMinimumWidth(button->getWidth());
    // Answered only while the button lives: a menu left open when its editor
    // closed loads nothing when it is answered late.
    QXVMenus::showAsync(menu, options, button,
                        [weak = juce::WeakReference<QXVSubPresetActions>(this),
                         safeButton = juce::Component::SafePointer<juce::Button>(button), folderName,
                         load = std::move(load), filesById, showUserFolderId](int result)
                        {
                            if (auto* self = weak.get())
                                self->handleSubPresetMenuResult(result, folderName, load, *filesById,
                                                                showUserFolderId);
                            // Tested apart from the weak reference: the button goes back to its
                            // normal look after any answer, also when the menu was closed without
                            // a choice or this object is gone.
                            if (auto* b = safeButton.getComponent())
                            {
                                b->setState(juce::Button::buttonNormal);
                                b->repaint();
                            }
                        });
}
