#pragma once

#include "managers/jobs/QXVThreadPoolManager.h"

// The background jobs that every instance starts.

// Re-indexes the user preset folders into the content database (without
// retagging the presets it knows); stops early when asked to.
class QXVRescanPresetFoldersJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    explicit QXVRescanPresetFoldersJob(QXVProcessorInterface* processorInterface)
        : QXVThreadPoolJobBase("Rescan Preset Folders", 2), QXVProcessorAccess(processorInterface)
    {
    }
    JobStatus runJob() override;
};

// Indexes the factory library installed in the factory folder (its record
// file; see QXVFactoryLibrary) and, when any record was written, resets the
// browser searches so that the lists show it; then tells the content manager
// that the indexing has ended (the dispatches waiting for it run again).
class QXVIndexFactoryLibraryJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    explicit QXVIndexFactoryLibraryJob(QXVProcessorInterface* processorInterface)
        : QXVThreadPoolJobBase("Index Factory Library", 2), QXVProcessorAccess(processorInterface)
    {
    }
    JobStatus runJob() override;
};

// Pushes the favourites that were never confirmed to the back-end: for each
// kind (samples, sample packs, wavetables, wavetable packs, presets, preset
// packs) the rows whose needs_sync is still set. A factory record's favourite
// is sent as an add and marked synced once the back-end accepted it; a user
// record's is marked at once. It does not wait for its requests. A stop
// request ends the handling of rows; the later kinds' selections still run
// and handle nothing.
class QXVSyncCloudFavoritesJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    explicit QXVSyncCloudFavoritesJob(QXVProcessorInterface* processorInterface)
        : QXVThreadPoolJobBase("Sync Cloud Favorites", 2), QXVProcessorAccess(processorInterface)
    {
    }
    JobStatus runJob() override;

    template <typename T> void syncFavorites();
    // Clears the record's unsynced mark (the favourites service logs it).
    template <typename T>
    static void _onFavoriteSynced(QXVProcessorInterface* processorInterface, const T& record);
};
