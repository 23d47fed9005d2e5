#pragma once

#include "managers/QXVThreadPoolManager.h"

// Backs up a damaged content database and builds it anew. For now it only
// finishes: the rebuild itself is not written yet.
class QXVRebuildDatabaseJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    static constexpr QXVThreadPoolType poolTypeOfRebuild = 3;

    explicit QXVRebuildDatabaseJob(QXVProcessorInterface* processorInterface)
        : QXVThreadPoolJobBase("Rebuild Database", poolTypeOfRebuild), QXVProcessorAccess(processorInterface)
    {
    }
    JobStatus runJob() override { return jobHasFinished; }
};
