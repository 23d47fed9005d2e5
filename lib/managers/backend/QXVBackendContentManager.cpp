/*
 * Holds what the three content kinds share: cloud or local mode, the browser's sort, the reserved
 * uuids and the factory folder. A mode change starts from a connection message or a direct call
 * and ends in setCloudMode, which updates the session tree, then the six searches, then posts the
 * new mode. The file getters build their paths on getFactoryFolder, which reads the settings and
 * raises an issue when the folder is not there; setFactoryFolder stores a new folder and takes
 * that issue away. Work posted to the message thread carries a weak token, because it can run
 * after the manager is gone.
 */
#include "QXVBackendContentManager.h"

#include "constants/QXVContentFileNames.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVContentFiles.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "services/QXVProcessorInterface.h"

#include <mutex>

QXVBackendContentManager::QXVBackendContentManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface), QXVMessageListener(processorInterface),
      sampleContent(std::make_unique<QXVBackendContent<QXVDBSample>>(processorInterface)),
      wavetableContent(std::make_unique<QXVBackendContent<QXVDBWavetable>>(processorInterface)),
      presetContent(std::make_unique<QXVBackendContent<QXVDBPreset>>(processorInterface))
{
    // The wish for cloud mode starts as true, but a value the session already holds stays, so a
    // stored choice of local mode survives construction.
    if (processorInterface != nullptr)
        if (auto* session = processorInterface->getSessionInfo())
            setSessionValueIfAbsent(*session, graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true);
    // The handler is set before listening starts, so no connection message can arrive while it is
    // unset. No mode is decided here: cloudModeResolved stays false until setCloudMode first runs.
    messageHandler = [this](const QXVMessage* message) { _refreshCloudMode(message); };
    listenForMessage(QXVMessageNames::NETWORK_CONNECTION_GAINED);
    listenForMessage(QXVMessageNames::NETWORK_CONNECTION_LOST);
}

QXVBackendContentManager::~QXVBackendContentManager()
{
    // The token goes first: a posted callback that runs from here on finds it expired and returns
    // before it touches the content objects released below.
    alive.reset();
    presetContent.reset();
    wavetableContent.reset();
    sampleContent.reset();
}

// The searches have different types, so the visitor must be generic, such as a lambda taking
// auto&. The content searches come before the pack searches.
template <typename Visit> void QXVBackendContentManager::_forEachSearch(Visit&& visit)
{
    visit(*sampleContent->contentSearch);
    visit(*wavetableContent->contentSearch);
    visit(*presetContent->contentSearch);
    visit(*sampleContent->packSearch);
    visit(*wavetableContent->packSearch);
    visit(*presetContent->packSearch);
}

void QXVBackendContentManager::resetAllQueries()
{
    _forEachSearch([](auto& search) { search.resetQuery(true); });
}

void QXVBackendContentManager::setBrowserSortType(int sortType)
{
    // The session keeps the sort so that getBrowserSortType can read it back later, as
    // setCloudMode does; the searches then get the same value.
    if (processorInterface != nullptr)
        if (auto* session = processorInterface->getSessionInfo())
            session->tree.setProperty(browserSortTypeKey(), sortType, nullptr);
    _forEachSearch(
        [sortType](auto& search)
        {
            // Works on a copy of the current query, so the other fields of each search's query
            // keep their values.
            auto query = search.getQuery();
            query.sort = sortType;
            search.setQuery(query, true);
        });
}

// Answers whether the user wants cloud mode, whatever the connection is. Without a session or a
// valid tree the answer is true, the same default the constructor stores.
bool QXVBackendContentManager::_cloudWish()
{
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    if (session == nullptr || !session->tree.isValid())
        return true;
    const auto value = session->tree.getProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true);
    // The value can come from a restored state, so its type is tested: a bool or a number converts
    // (0 is false), while text or another type counts as true.
    return value.isBool() || value.isInt() || value.isInt64() || value.isDouble() ? static_cast<bool>(value)
                                                                                  : true;
}

// Does not switch the mode itself. A successful ping stores the wish, the connection message then
// reaches _refreshCloudMode, and that calls setCloudMode. If the wish were still false from an
// earlier enterLocalMode, the same message would lead back to local mode. A failed ping leaves the
// wish as it was.
void QXVBackendContentManager::enterCloudMode()
{
    auto* requests = processorInterface != nullptr ? processorInterface->getRequestManager() : nullptr;
    if (requests == nullptr)
        return;
    auto ping = std::make_shared<QXVPingTestRequest>(processorInterface);
    // Forced so that the outcome is announced even when the connection state stays the same;
    // otherwise a user who chose local mode while online would get no message to switch on.
    if (ping->affectsConnectionState && !ping->suppressConnectionIssues)
        ping->forceConnectionStateUpdate = true;
    // The session tree belongs to the message thread: the wish is written
    // there, before the connection message that the outcome posts arrives.
    ping->onSuccess = [this, token = std::weak_ptr<bool>(alive)](const QXVRequestResponse&)
    {
        juce::MessageManager::callAsync(
            [this, token]
            {
                // The token is tested before processorInterface, because that member is read
                // through `this`, which is no longer valid once the manager is gone.
                if (token.expired() || processorInterface == nullptr)
                    return;
                if (auto* session = processorInterface->getSessionInfo())
                    session->tree.setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
            });
    };
    // Queued last, since the flag and the callback must be in place before the request can run.
    requests->addRequest(ping);
}

// Returns at once; the mode changes later, on the message thread. enterLocalMode also stores the
// wish as false, so a later reconnection computes connected && false and stays local.
void QXVBackendContentManager::postEnterLocalMode()
{
    juce::MessageManager::callAsync(
        [this, token = std::weak_ptr<bool>(alive)]
        {
            if (!token.expired())
                enterLocalMode();
        });
}

void QXVBackendContentManager::onFactoryLibraryIndexed()
{
    // Set before the callback is posted, so the waiting dispatches already see an indexed library
    // when they run again.
    factoryLibraryIndexed = true;
    juce::MessageManager::callAsync(
        [this, token = std::weak_ptr<bool>(alive)]
        {
            if (token.expired())
                return;
            wavetableContent->runWaitingDispatches();
            sampleContent->runWaitingDispatches();
            presetContent->runWaitingDispatches();
        });
}

void QXVBackendContentManager::_refreshCloudMode(const QXVMessage* message)
{
    if (message == nullptr || (message->name != QXVMessageNames::NETWORK_CONNECTION_GAINED &&
                               message->name != QXVMessageNames::NETWORK_CONNECTION_LOST))
        return;
    auto* requests = processorInterface != nullptr ? processorInterface->getRequestManager() : nullptr;
    if (requests == nullptr)
        return;
    // The message is only a trigger: the state is asked from the request manager, as it may have
    // changed since the message was posted.
    const bool connected = requests->isConnected();
    const bool known = requests->isConnectionStateKnown();
    // Until an outcome is known or a mode was decided, the message is ignored and the searches
    // stay deferred. Passing `connected` as persist protects the wish: with wish true, a lost
    // connection gives setCloudMode(false, false), and the next gain reads true again and gives
    // setCloudMode(true, true).
    if (known || cloudModeResolved)
        setCloudMode(connected && _cloudWish(), connected);
}

void QXVBackendContentManager::setCloudMode(bool cloud, bool persist)
{
    // The exchange returns the old mode, which is needed below to tell a real change from a
    // repeated call.
    const bool previous = cloudMode.exchange(cloud);
    auto* session = processorInterface != nullptr ? processorInterface->getSessionInfo() : nullptr;
    if (persist && session != nullptr)
        session->tree.setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, cloud, nullptr);
    // cloudMode starts as false, so a first decision for local mode changes nothing in it; the
    // second test makes that decision count all the same.
    if (cloud != previous || !cloudModeResolved)
    {
        const bool wasResolved = cloudModeResolved.exchange(true);
        // A sort that a host's state brought before the first decision stands,
        // as it does when the state comes after it: the start-up connection
        // check never changes the state the host set.
        const bool restoredBeforeDecision =
            !wasResolved && session != nullptr && session->getRestoreCount() > 0;
        // Sort 2 is replaced by 0 only when entering local mode. For example, a first decision
        // with cloud false, sort 2 and a restore count of 0 gives sort 0; with a restore count of
        // 1 the 2 stays. On a later change to local mode the restore count no longer matters and 2
        // becomes 0.
        const bool keepSort = getBrowserSortType(processorInterface) != 2 || cloud || restoredBeforeDecision;
        if (!keepSort && session != nullptr)
            session->tree.setProperty(browserSortTypeKey(), 0, nullptr);
        // The session's sort is already corrected at this point, before any query is reset. A
        // first decision keeps the queries as they are, apart from the sort, and only starts what
        // was waiting.
        if (wasResolved)
            resetAllQueries();
        else
            _forEachSearch(
                [keepSort](auto& search)
                {
                    // Held from reading the query to starting the search, so that no other holder
                    // of queryLock can change the query in between.
                    const std::lock_guard<std::recursive_mutex> guard(search.queryLock);
                    if (!keepSort)
                    {
                        // The sort is changed before runPendingSearch, so the deferred search
                        // starts with the new sort and not with 2.
                        auto query = search.getQuery();
                        query.sort = 0;
                        search.setQuery(query, false);
                    }
                    search.runPendingSearch();
                });
    }
    // Posted even when nothing changed, and last, so that listeners find the mode, the session and
    // the queries already updated.
    if (auto* bus = processorInterface != nullptr ? processorInterface->getMessageManager() : nullptr)
        bus->postMessage(cloud ? QXVMessageNames::BROWSER_ENTERED_CLOUD_MODE
                               : QXVMessageNames::BROWSER_ENTERED_LOCAL_MODE,
                         {}, {}, {}, {});
}

bool QXVBackendContentManager::isAnySearchBusy()
{
    // Reads the flags one after another, so the answer is a snapshot: a search may start or end
    // while the others are being read.
    bool busy = false;
    _forEachSearch([&busy](auto& search) { busy = busy || search.isSearching.load(); });
    return busy;
}

// Each call appends to the reserved lists without looking for duplicates.
void QXVBackendContentManager::initReservedContentUuids()
{
    presetContent->addReservedUuid(QXVDefaultContent::USER_PACK_UUID);
    auto* database = processorInterface != nullptr ? processorInterface->getDatabaseManager() : nullptr;
    auto* records = database != nullptr ? database->getRecords() : nullptr;
    if (records != nullptr)
    {
        // A failed read counts as an empty pack. The name must match "Default" exactly, and the
        // uuid is reserved only when one preset has that name: with two of them it is unclear
        // which is meant, and neither is reserved.
        std::vector<std::string> defaults;
        for (const auto& preset : records->getPresetsInPack(QXVDefaultContent::USER_PACK_UUID)
                                      .value_or(std::vector<QXVDBPreset>()))
            if (preset.name == "Default")
                defaults.push_back(preset.uuid);
        if (defaults.size() == 1)
            presetContent->addReservedUuid(defaults.front());
    }
    wavetableContent->addReservedUuid(QXVDefaultContent::defaultWavetableUuid().toStdString());
    sampleContent->addReservedUuid(QXVDefaultContent::USER_PACK_UUID);
}

juce::File QXVBackendContentManager::getDefaultFactoryFolder()
{
    return getProductSupportFolder().getChildFile("Factory");
}

// Returns the folder from the settings, or the default one when none is stored. The result may not
// exist, or may be an empty file when the stored text is no absolute path, so callers must check
// it. Each miss also queues an issue.
juce::File QXVBackendContentManager::getFactoryFolder()
{
    const auto fallback = getDefaultFactoryFolder().getFullPathName();
    auto* settings = processorInterface != nullptr ? processorInterface->getGlobalInfo() : nullptr;
    const auto text =
        settings != nullptr
            ? settings->getProperty(globalSettingsKeys().FACTORY_FOLDER_PATH, fallback).toString()
            : fallback;
    // The stored text comes from the settings file: only an absolute path names a folder.
    const auto folder = juce::File::isAbsolutePath(text) ? juce::File(text) : juce::File();
    if (folder != juce::File() && folder.exists())
    {
        // Ends the run of misses, so that the next time the folder disappears the popup is asked
        // for again.
        missReported = false;
        return folder;
    }

    // exchange returns the old flag: the first miss gets false and passes true, asking for the
    // popup; the second gets true and passes false.
    if (processorInterface != nullptr)
        if (auto* issues = processorInterface->getActionableIssueManager())
            issues->addIssue(std::make_shared<QXVIssues::FactoryFolderNotFound>(processorInterface),
                             !missReported.exchange(true), true);
    return folder;
}

juce::File QXVBackendContentManagerInterface::getWavetableContentFile(const juce::String& uuid, int assetType)
{
    // Tested before getFactoryFolder, so an unknown asset type gives an empty file without raising
    // a missing-folder issue.
    if (assetType < QXVContentAssetType::content || assetType > QXVContentAssetType::authorImage)
        return {};
    return QXVContentFiles::buildFactoryFile(getFactoryFolder(), true, uuid, assetType);
}

juce::File QXVBackendContentManagerInterface::getSampleContentFile(const juce::String& uuid, int assetType)
{
    if (assetType < QXVContentAssetType::content || assetType > QXVContentAssetType::authorImage)
        return {};
    return QXVContentFiles::buildFactoryFile(getFactoryFolder(), false, uuid, assetType);
}

juce::File QXVBackendContentManagerInterface::getPresetAssetFile(const juce::String& uuid, int assetType)
{
    if (assetType < QXVContentAssetType::content || assetType > QXVContentAssetType::authorImage)
        return {};
    // Checked before the folder is looked up. The warning gives only the length, so the refused
    // text itself does not reach the log.
    if (!QXVContentFiles::isFactoryFolderName(uuid))
    {
        // Never a path part: it could lead out of the factory folder.
        logWarning("Preset asset refused: the uuid is no folder name (" + juce::String(uuid.length()) +
                   " characters)");
        return {};
    }
    return QXVContentFiles::buildPresetFactoryFile(getFactoryFolder(), uuid, assetType);
}

juce::File QXVBackendContentManagerInterface::getPresetPackImageFile(const juce::String& packUuid)
{
    // The pack's uuid takes the place of a preset's, so the folder-name check in
    // getPresetAssetFile covers it too.
    return getPresetAssetFile(packUuid, QXVContentAssetType::packImage);
}

juce::File QXVBackendContentManagerInterface::getPresetPackAuthorImageFile(const juce::String& authorUuid)
{
    return getPresetAssetFile(authorUuid, QXVContentAssetType::authorImage);
}

// Shared by the sample and wavetable picture getters. They pass fixed asset types, so only the
// uuid needs a check here.
juce::File QXVBackendContentManagerInterface::_pictureFile(bool wavetable, const juce::String& uuid,
                                                           int assetType)
{
    if (!QXVContentFiles::isFactoryFolderName(uuid))
    {
        logWarning("Picture refused: the uuid is no folder name (" + juce::String(uuid.length()) +
                   " characters)");
        return {};
    }
    return QXVContentFiles::buildFactoryFile(getFactoryFolder(), wavetable, uuid, assetType);
}

juce::File QXVBackendContentManagerInterface::getSamplePackImageFile(const juce::String& packUuid)
{
    return _pictureFile(false, packUuid, QXVContentAssetType::packImage);
}

juce::File QXVBackendContentManagerInterface::getSamplePackAuthorImageFile(const juce::String& authorUuid)
{
    return _pictureFile(false, authorUuid, QXVContentAssetType::authorImage);
}

juce::File QXVBackendContentManagerInterface::getWavetablePackImageFile(const juce::String& packUuid)
{
    return _pictureFile(true, packUuid, QXVContentAssetType::packImage);
}

juce::File QXVBackendContentManagerInterface::getWavetablePackAuthorImageFile(const juce::String& authorUuid)
{
    return _pictureFile(true, authorUuid, QXVContentAssetType::authorImage);
}

void QXVBackendContentManager::logWarning(const juce::String& text)
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << text;
}

// Not a pure query: it goes through getFactoryFolder, so a true answer has also queued the
// missing-folder issue.
bool QXVBackendContentManager::isFactoryFolderMissing()
{
    const auto folder = getFactoryFolder();
    return folder == juce::File() || !folder.exists();
}

bool QXVBackendContentManager::moveUserFileToTrash(const juce::File& item)
{
    return trashMove != nullptr ? trashMove(item) : moveToDesktopTrash(item);
}

// Accepts an existing directory whose name is exactly "Factory"; anything else raises a notice and
// leaves the stored path unchanged.
bool QXVBackendContentManager::setFactoryFolder(const juce::File& folder)
{
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    const bool valid = folder != juce::File() && folder.isDirectory() && folder.getFileName() == "Factory";
    if (!valid)
    {
        if (issues != nullptr)
            issues->addIssue(
                std::make_shared<QXVIssues::Notification>(
                    processorInterface, "Factory folder invalid",
                    "The folder must be named \"Factory\" and it should contain any Explore content "
                    "that you have already downloaded.",
                    "Please try again or recreate the folder.", QXVIssues::warningTriangleIcon()),
                true, true);
        return false;
    }

    if (processorInterface != nullptr)
    {
        // Stored before the delayed requests start and the message is posted, so that whoever asks
        // for the folder in response gets the new one.
        if (auto* settings = processorInterface->getGlobalInfo())
            settings->setProperty(globalSettingsKeys().FACTORY_FOLDER_PATH, folder.getFullPathName());
        missReported = false;
        if (auto* requests = processorInterface->getRequestManager())
            requests->startDelayedRequests();
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(QXVMessageNames::FACTORY_CONTENT_FOLDER_LOCATED, {}, {}, {}, {});
    }
    // Clears the earlier missing-folder issues before the notice of success is added.
    _removeFactoryFolderIssues();
    if (issues != nullptr)
        issues->addIssue(std::make_shared<QXVIssues::Notification>(
                             processorInterface, "Factory folder located",
                             "Restart your DAW for changes to take effect.",
                             "Please save and reload your project.", QXVIssues::bellIcon()),
                         true, true);
    return true;
}

void QXVBackendContentManager::_removeFactoryFolderIssues()
{
    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    if (issues == nullptr)
        return;
    for (const auto& issue : issues->getIssues())
        if (dynamic_cast<QXVIssues::FactoryFolderNotFound*>(issue.get()) != nullptr)
            issues->removeIssue(issue);
}

// Works on the default folder, not on the one in the settings. False means that nothing was
// recreated by this call: a deletion or creation failed, or the user is being asked first.
bool QXVBackendContentManager::recreateFactoryFolder(bool confirmed)
{
    const auto folder = getDefaultFactoryFolder();
    // A link is removed on its own: what it points at is never touched.
    if (folder.isSymbolicLink())
    {
        if (!folder.deleteFile())
            return false;
    }
    else if (folder.exists())
    {
        // A plain file at this path counts as not empty, so it too is deleted only after the user
        // confirms.
        const bool empty =
            folder.isDirectory() && folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 0;
        if (!empty && !confirmed)
        {
            // The folder may hold the user's downloads: ask before deleting them.
            auto* processor = processorInterface;
            if (auto* issues = processor != nullptr ? processor->getActionableIssueManager() : nullptr)
                issues->addIssue(std::make_shared<QXVIssues::CancelConfirm>(
                                     processor, "Delete factory folder contents?",
                                     folder.getFullPathName() +
                                         " holds downloaded content. Recreating the folder deletes it.",
                                     "Would you like to recreate it?",
                                     [processor]
                                     {
                                         // Looks the manager up through the processor when the
                                         // user answers, instead of keeping `this`, because the
                                         // question can stay open for a long time. The second call
                                         // passes true and skips the question.
                                         if (auto* content = processor->getBackendContentManager())
                                             content->recreateFactoryFolder(true);
                                     },
                                     nullptr, "Recreate", "Cancel"),
                                 true, true);
            return false;
        }
        // The false means that links inside the folder are not followed: their targets stay.
        if (!folder.deleteRecursively(false))
            return false;
    }
    if (!folder.createDirectory())
        return false;
    // Also makes the default folder the stored one, so a different path set earlier is replaced.
    return setFactoryFolder(folder);
}

namespace
{
// Guards the replacement chooser, which is shared by all managers in the process.
std::mutex chooserMutex;

QXVBackendContentManager::FolderChooser& chooserOverride()
{
    static QXVBackendContentManager::FolderChooser chooser;
    return chooser;
}
} // namespace

QXVBackendContentManager::FolderChooser
QXVBackendContentManager::setFolderChooserForTesting(FolderChooser replacement)
{
    const std::lock_guard<std::mutex> lock(chooserMutex);
    auto previous = std::move(chooserOverride());
    chooserOverride() = std::move(replacement);
    return previous;
}

void QXVBackendContentManager::locateFactoryFolder(const juce::String& title)
{
    // A cancelled dialog gives an empty file, which is ignored here; passing it on would raise the
    // "Factory folder invalid" notice.
    const auto onChosen = [this](const juce::File& chosen)
    {
        if (chosen != juce::File())
            setFactoryFolder(chosen);
    };

    // Copied under the lock and called after it is released, so a chooser that calls
    // setFolderChooserForTesting does not deadlock on the mutex.
    FolderChooser replacement;
    {
        const std::lock_guard<std::mutex> lock(chooserMutex);
        replacement = chooserOverride();
    }
    if (replacement)
    {
        replacement(onChosen);
        return;
    }

    // No file pattern: the desktop's own choosers (zenity) grey every folder
    // out under one, so none could be chosen.
    chooser = std::make_unique<juce::FileChooser>(
        title, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory), juce::String());
    // Returns while the dialog is still open, which is why the chooser is a member: a local one
    // would be destroyed at the end of this method and take the dialog with it.
    chooser->launchAsync(juce::FileBrowserComponent::openMode |
                             juce::FileBrowserComponent::canSelectDirectories,
                         [onChosen](const juce::FileChooser& dialog) { onChosen(dialog.getResult()); });
}
