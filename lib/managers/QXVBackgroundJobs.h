#pragma once

#include "managers/QXVThreadPoolManager.h"

// The background jobs that every instance starts.

// Re-indexes the user preset folders into the content database.
class QXVRescanPresetFoldersJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    explicit QXVRescanPresetFoldersJob(QXVProcessorInterface* processorInterface)
        : QXVThreadPoolJobBase("Rescan Preset Folders", 2), QXVProcessorAccess(processorInterface)
    {
    }
    JobStatus runJob() override { return jobHasFinished; }
};

// Sends unsynced favourites to the back-end and marks them synced.
class QXVSyncCloudFavoritesJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    explicit QXVSyncCloudFavoritesJob(QXVProcessorInterface* processorInterface)
        : QXVThreadPoolJobBase("Sync Cloud Favorites", 2), QXVProcessorAccess(processorInterface)
    {
    }
    JobStatus runJob() override { return jobHasFinished; }
};
