#pragma once

#include "managers/notices/QXVIssues.h"

namespace QXVIssues
{
// Raised when the content database fails its integrity check; "Repair" starts
// the rebuild job. Given the room a repair needs (when its disk has less free,
// though not so little that it counts as full), the question names it.
class CorruptDatabase : public IssueBase
{
public:
    explicit CorruptDatabase(QXVProcessorInterface* processorInterface, juce::int64 repairNeedsBytes = 0)
        : IssueBase(processorInterface), roomNeeded(repairNeedsBytes)
    {
    }

    std::vector<ButtonDescription> getButtonDescriptions() override;
    juce::String getTitle() override { return "Library needs repair"; }
    juce::String getDescription() override { return "Your library is safe and will be re-indexed."; }
    juce::String getQuestion() override;
    // Takes precedence in the issue queue.
    bool shouldShowAsPopup() override { return true; }

    // Queues the rebuild job; true, so the issue leaves the queue.
    bool repair();

    // The room named (0: none).
    const juce::int64 roomNeeded;
};
} // namespace QXVIssues
