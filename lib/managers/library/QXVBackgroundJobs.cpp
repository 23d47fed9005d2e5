/*
 * Three pool jobs do library upkeep off the caller's thread: one rescans the user's preset
 * folders, one indexes the factory library and tells the content manager, one syncs favorites.
 * Each reaches its managers through the processor interface and skips the work when one it needs
 * is null. Every path returns jobHasFinished, so the pool does not run a job again. The favorites
 * job selects the unsynced records kind by kind, and a record is marked synced either at once or
 * when its request succeeds.
 */
#include "QXVBackgroundJobs.h"

#include "managers/backend/QXVBackendContentManager.h"
#include "managers/content/QXVFactoryLibrary.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/requests/QXVBrowserFavoriteRequest.h"
#include "managers/requests/QXVRequestManager.h"
#include "services/QXVProcessorInterface.h"

#include <tuple>

juce::ThreadPoolJob::JobStatus QXVRescanPresetFoldersJob::runJob()
{
    if (processorInterface != nullptr)
        if (auto* presets = processorInterface->getPresetManager())
            presets->getPresetFolderActions().rescanUserPresetFolders(false);
    return jobHasFinished;
}

juce::ThreadPoolJob::JobStatus QXVIndexFactoryLibraryJob::runJob()
{
    if (processorInterface == nullptr)
        return jobHasFinished;
    const auto result = QXVFactoryLibrary::indexFactoryLibrary(processorInterface);
    if (auto* content = processorInterface->getBackendContentManager())
    {
        // With stored at 0 the queries stay as they are, but the call after this still runs.
        if (result.stored > 0)
            content->resetAllQueries();
        // Restored content that found its file but no record binds now.
        content->onFactoryLibraryIndexed();
    }
    return jobHasFinished;
}

juce::ThreadPoolJob::JobStatus QXVSyncCloudFavoritesJob::runJob()
{
    // Only the types of the tuple's elements matter; the comma fold syncs one kind after another,
    // in tuple order.
    std::apply([this](auto... kinds) { (syncFavorites<decltype(kinds)>(), ...); }, QXVFavoriteSyncKinds{});
    return jobHasFinished;
}

template <typename T> void QXVSyncCloudFavoritesJob::syncFavorites()
{
    if (processorInterface == nullptr)
        return;
    auto* database = processorInterface->getDatabaseManager();
    auto* favorites = database != nullptr ? database->getFavorites() : nullptr;
    if (favorites == nullptr)
        return;
    // The database lock is held for the selection only.
    const auto unsynced = favorites->template getUnsyncedFavorites<T>();
    if (!unsynced.has_value())
        return;
    auto* requests = processorInterface->getRequestManager();
    for (const auto& record : *unsynced)
    {
        // Checked before each record, so a stop leaves the remaining ones unmarked.
        if (shouldExit())
            return;
        auto request = std::make_shared<QXVBrowserFavoriteRequest<T>>(
            processorInterface, juce::String::fromUTF8(record.uuid.c_str()), true);
        // A record not from the factory is marked without sending a request.
        if (!record.factory)
        {
            _onFavoriteSynced(processorInterface, record);
            continue;
        }
        // Goes on instead of returning, so later non-factory records are still marked.
        if (requests == nullptr)
            continue;
        // Captures the record by copy and not the job, since the answer may come after both the
        // list and the job are gone.
        request->onSuccess = [processor = processorInterface, record](const QXVRequestResponse&)
        { _onFavoriteSynced(processor, record); };
        requests->addRequest(std::move(request));
    }
}

template <typename T>
void QXVSyncCloudFavoritesJob::_onFavoriteSynced(QXVProcessorInterface* processorInterface, const T& record)
{
    if (processorInterface == nullptr)
        return;
    if (auto* database = processorInterface->getDatabaseManager())
        if (auto* favorites = database->getFavorites())
            favorites->markFavoriteSynced(record);
}

// The template bodies live in this source file, so other files can link only against the kinds
// instantiated here.
#define QXV_SYNC_FAVORITES(T)                                                                                \
    template void QXVSyncCloudFavoritesJob::syncFavorites<T>();                                              \
    template void QXVSyncCloudFavoritesJob::_onFavoriteSynced<T>(QXVProcessorInterface*, const T&);
QXV_SYNC_FAVORITES(QXVDBSample)
QXV_SYNC_FAVORITES(QXVDBSamplePack)
QXV_SYNC_FAVORITES(QXVDBWavetable)
QXV_SYNC_FAVORITES(QXVDBWavetablePack)
QXV_SYNC_FAVORITES(QXVDBPreset)
QXV_SYNC_FAVORITES(QXVDBPresetPack)
#undef QXV_SYNC_FAVORITES
