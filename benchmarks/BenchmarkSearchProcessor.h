/*
 * Builds a small set of real managers around a fake processor, so that database searches run
 * without the full audio processor. Each manager is given `this` and can reach the others through
 * the overridden getters, which lend pointers that the members here own. The database is built
 * last, and teardown stops the jobs before it destroys anything.
 */
#pragma once

#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/FakeProcessorInterface.h"

#include <memory>

namespace tessaly::bench
{
// A processor with what the browser searches reach: settings, issues, thread
// pools, the back-end content manager in local mode and a content database,
// in memory unless a file is given.
class SearchBenchProcessor : public tessaly::test::FakeProcessorInterface
{
public:
    // The initialisers run in the order the members are declared, so a manager's constructor must
    // not rely on the getter of a later one.
    explicit SearchBenchProcessor(const juce::String& databasePath = ":memory:")
        : globalInfo(std::make_unique<QXVGlobalInfo>(this)),
          issues(std::make_unique<QXVActionableIssueManager>(this)),
          pools(std::make_unique<QXVThreadPoolManager>(this)),
          backend(std::make_unique<QXVBackendContentManager>(this))
    {
        QXVBackendContentManager::getDefaultFactoryFolder().createDirectory();
        database = std::make_unique<QXVDatabaseManager>(this, databasePath);
        backend->setCloudMode(false, false);
    }
    ~SearchBenchProcessor() override
    {
        pools->stopAllJobs();
        // Reverse order of construction: reset() empties the pointer before deleting, so a getter
        // called from that manager's destructor returns null for it, while those built earlier are
        // still there.
        database.reset();
        backend.reset();
        pools.reset();
        issues.reset();
        globalInfo.reset();
    }
    QXVGlobalInfo* getGlobalInfo() override { return globalInfo.get(); }
    QXVActionableIssueManager* getActionableIssueManager() override { return issues.get(); }
    QXVThreadPoolManager* getThreadPoolManager() override { return pools.get(); }
    QXVBackendContentManagerInterface* getBackendContentManager() override { return backend.get(); }
    QXVDatabaseManager* getDatabaseManager() override { return database.get(); }

    QXVDatabaseAccess& access() { return database->getAccess(); }
    QXVDatabaseSearch& search() { return *database->getSearch(); }

    std::unique_ptr<QXVGlobalInfo> globalInfo;
    std::unique_ptr<QXVActionableIssueManager> issues;
    std::unique_ptr<QXVThreadPoolManager> pools;
    std::unique_ptr<QXVBackendContentManager> backend;
    std::unique_ptr<QXVDatabaseManager> database;
};
} // namespace tessaly::bench
