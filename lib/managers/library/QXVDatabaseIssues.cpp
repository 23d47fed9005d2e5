#include "managers/database_manager/QXVDatabaseIssues.h"

#include "QXVRebuildDatabaseJob.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "services/QXVProcessorInterface.h"

namespace QXVIssues
{
std::vector<IssueBase::ButtonDescription> CorruptDatabase::getButtonDescriptions()
{
    return {{"Repair", [this] { return repair(); }}};
}

bool CorruptDatabase::repair()
{
    if (processorInterface != nullptr)
        if (auto* pools = processorInterface->getThreadPoolManager())
            pools->addJob(std::make_shared<QXVRebuildDatabaseJob>(processorInterface), {}, {});
    return true;
}
} // namespace QXVIssues
