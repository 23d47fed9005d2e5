#include "QXVActionableIssueManager.h"

#include "constants/QXVMessageNames.h"
#include "managers/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

juce::uint64 QXVActionableIssueManager::hashIdentity(const std::string& identity)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (unsigned char c : identity)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void QXVActionableIssueManager::post(const char* name)
{
    if (processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(name, {}, {}, {}, {});
}

void QXVActionableIssueManager::addIssue(std::shared_ptr<QXVIssues::IssueBase> issue, bool showPopup,
                                         bool announce)
{
    if (issue == nullptr)
        return;
    bool added = false;
    {
        const juce::ScopedLock sl(lock);
        issue->identityHash = hashIdentity(issue->getUniqueIdentifier());
        bool present = false;
        for (auto& queued : queue)
            present = present || queued->identityHash == issue->identityHash;
        if (!present)
        {
            queue.push_back(std::move(issue));
            added = true;
        }
    }
    if (added && announce)
        post(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
    if (showPopup)
        post(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
}

void QXVActionableIssueManager::removeIssue(const std::shared_ptr<QXVIssues::IssueBase>& issue)
{
    if (issue == nullptr)
        return;
    {
        const juce::ScopedLock sl(lock);
        const auto hash = hashIdentity(issue->getUniqueIdentifier());
        queue.erase(std::remove_if(queue.begin(), queue.end(),
                                   [hash](const auto& queued) { return queued->identityHash == hash; }),
                    queue.end());
    }
    post(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
}

std::vector<std::shared_ptr<QXVIssues::IssueBase>> QXVActionableIssueManager::getIssues() const
{
    const juce::ScopedLock sl(lock);
    return queue;
}

int QXVActionableIssueManager::getNumIssues() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(queue.size());
}
