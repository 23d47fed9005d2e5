/*
 * Tests access to a path and, on failure, logs a warning and queues an issue naming it; true means
 * only that the access check passed.
 */
#include "QXVDiskPermissions.h"

#include "core/QXVLog.h"
#include "managers/QXVActionableIssueManager.h"
#include "managers/QXVIssues.h"
#include "services/QXVProcessorInterface.h"

bool dispatchDiskPermissionsIssue(QXVProcessorInterface* processorInterface, const juce::File& target)
{
    // False here means the check was not made, so nothing is logged either.
    if (processorInterface == nullptr)
        return false;
    if (checkDirectoryAccess(target))
        return true;

    writeLogLineDirect("Disk permissions issue dispatched: " + target.getFullPathName(), QXVLogLevel::WARN);
    if (auto* issues = processorInterface->getActionableIssueManager())
        issues->addIssue(
            std::make_shared<QXVIssues::DiskPermissionsFailed>(processorInterface, target.getFullPathName()),
            true, true);
    return false;
}
