#pragma once

#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/requests/QXVRequestBase.h"

#include <functional>
#include <memory>
#include <vector>

// Repairs a damaged content database (the "Repair" of "Library needs
// repair"): under a lock shared by every instance on the file, moves the
// damaged file with its journals aside (never deleted), builds a new
// database with its start-up records, indexes the user's presets again,
// stores the records of the installed factory library, asks the back-end for
// the records of the factory items on disk that have none yet, brings
// the records' downloaded flags in line with the files, checks the session's
// preset, imports the user wavetables that have no record, and resets the
// six browser searches. Log lines report how it went; it returns finished on
// every path and can be stopped while it waits, between kinds and between files.
class QXVRebuildDatabaseJob : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    static constexpr QXVThreadPoolType poolTypeOfRebuild = 3;
    // The pool of the detail requests.
    static constexpr QXVThreadPoolType poolTypeOfDetails = 2;
    // How long the job waits for another instance's repair to finish.
    static constexpr int rebuildLockTimeoutMs = 10000;

    explicit QXVRebuildDatabaseJob(QXVProcessorInterface* processorInterface)
        : QXVThreadPoolJobBase("Rebuild Database", poolTypeOfRebuild), QXVProcessorAccess(processorInterface)
    {
    }
    JobStatus runJob() override;

    // The requests the last factory verification waits for (what the request
    // manager answered for each), in start order.
    const std::vector<std::shared_ptr<QXVRequestBase>>& getRequests() const noexcept { return _requests; }

    // Counts the factory items of kind T (QXVDBPreset, QXVDBWavetable,
    // QXVDBSample) on disk and those without a record, and asks the back-end
    // for the detail of each of the latter. Runs on the job's thread; public
    // for tests.
    template <typename T> void _verifyFactoryRecords();
    // The success callback of kind T's detail requests: stores the item's
    // records (no download is queued). Holds only the processor interface.
    template <typename T> std::function<void(const QXVRequestResponse&)> _detailRequestOnSuccess() const;

    // The later steps, each on its own for tests. The factory records of
    // kind T take `downloaded` from their files (empty files in the factory
    // folder are deleted), in one write. The session's preset file is checked
    // on the message thread without loading it. The user wavetables without a
    // record are imported by one job; false when a stop came first.
    template <typename T> void _syncDownloadedFlags();
    void _checkSessionPreset();
    bool _importUserWavetables();

private:
    // False when the job was asked to stop before every request finished.
    bool _waitForRequests();
    void _logCancelled();

    std::vector<std::shared_ptr<QXVRequestBase>> _requests;
};
