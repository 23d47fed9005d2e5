/*
 * Describes the damaged-database issue to the user, with its question text and a single Repair
 * button whose press queues a rebuild job on the thread pool.
 */
#include "managers/database_manager/QXVDatabaseIssues.h"

#include "QXVRebuildDatabaseJob.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "services/QXVProcessorInterface.h"

namespace QXVIssues
{
std::vector<IssueBase::ButtonDescription> CorruptDatabase::getButtonDescriptions()
{
    // The callback keeps a bare this, so the button must not be pressed once this issue is
    // destroyed.
    return {{"Repair", [this] { return repair(); }}};
}

juce::String CorruptDatabase::getQuestion()
{
    const juce::String online = "An internet connection is recommended.";
    if (roomNeeded <= 0)
        return online;
    return "A repair needs about " + describeMebibytes(roomNeeded) +
           " free on the disk that holds your library, more than it has now. Make room there, then "
           "choose Repair. " +
           online;
}

bool CorruptDatabase::repair()
{
    if (processorInterface != nullptr)
        if (auto* pools = processorInterface->getThreadPoolManager())
            pools->addJob(std::make_shared<QXVRebuildDatabaseJob>(processorInterface), {}, {});
    return true;
}
} // namespace QXVIssues
