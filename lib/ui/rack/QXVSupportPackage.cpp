/*
 * Logs a warning and queues a notification in place of an archive; the sub-preset kind and module
 * number stay unnamed parameters because nothing here reads them.
 */
#include "QXVSupportPackage.h"

#include "managers/QXVActionableIssueManager.h"
#include "managers/QXVIssues.h"
#include "services/QXVProcessorInterface.h"

void collectSupportPackage(QXVProcessorInterface* processorInterface, const juce::String&, int)
{
    if (processorInterface == nullptr)
        return;
    processorInterface->log() << QXVLogLevel::WARN << "Failed to create support zip file";
    // The log line comes first, so the failure leaves a trace even when there is no issue manager.
    if (auto* issues = processorInterface->getActionableIssueManager())
        issues->addIssue(std::make_shared<QXVIssues::Notification>(
                             processorInterface, "Failed to create support zip file",
                             "This version cannot collect support info yet.",
                             "Please send the log from \"View logs\" with your report.",
                             QXVIssues::warningTriangleIcon()),
                         true, true);
}
