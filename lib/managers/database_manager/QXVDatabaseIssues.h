#pragma once

#include "managers/notices/QXVIssues.h"

namespace QXVIssues
{
// Raised when the content database fails its integrity check; "Repair" starts
// the rebuild job.
class CorruptDatabase : public IssueBase
{
public:
    explicit CorruptDatabase(QXVProcessorInterface* processorInterface) : IssueBase(processorInterface) {}

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Library needs repair"; }
    juce::String getDescription() override { return "Your library is safe and will be re-indexed."; }
    juce::String getQuestion() override { return "An internet connection is recommended."; }
    // Takes precedence in the issue queue.
    bool shouldShowAsPopup() override { return true; }

    // Queues the rebuild job; true, so the issue leaves the queue.
    bool repair();
};
} // namespace QXVIssues
