/*
 * Checks access to a file or folder before it is used and, when access is refused, logs the path
 * and queues an issue for the user. The write and read checks share reportDiskPermissions, which
 * still logs when the processor has no issue manager.
 */
#include "QXVDiskPermissions.h"

#include "core/QXVLog.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "services/QXVProcessorInterface.h"

#include <sys/stat.h>

namespace
{
void reportDiskPermissions(QXVProcessorInterface* processorInterface, const juce::File& target)
{
    writeLogLineDirect("Disk permissions issue dispatched: " + target.getFullPathName(), QXVLogLevel::WARN);
    if (auto* issues = processorInterface->getActionableIssueManager())
        issues->addIssue(
            std::make_shared<QXVIssues::DiskPermissionsFailed>(processorInterface, target.getFullPathName()),
            true, true);
}

bool isRegularFile(const juce::File& file)
{
    struct stat info
    {
    };
    // stat follows links, so a link to a regular file counts as one.
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

bool dispatchDiskPermissionsIssue(QXVProcessorInterface* processorInterface, const juce::File& target)
{
    if (processorInterface == nullptr)
        return false;
    if (checkDirectoryAccess(target))
        return true;

    reportDiskPermissions(processorInterface, target);
    return false;
}

bool dispatchDiskReadPermissionsIssue(QXVProcessorInterface* processorInterface, const juce::File& file)
{
    // The type is tested first because a folder can pass a plain read-access probe although it
    // cannot be read as a file.
    if (isRegularFile(file) && getFileAccessProbe().canRead(file))
        return true;
    if (processorInterface != nullptr)
        reportDiskPermissions(processorInterface, file);
    return false;
}
