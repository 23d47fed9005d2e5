#pragma once

#include "managers/QXVIssues.h"

#include <memory>
#include <vector>

// The queue of user-facing issues, one per identity.
class QXVActionableIssueManager : public QXVProcessorAccess
{
public:
    explicit QXVActionableIssueManager(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface)
    {
    }

    void addIssue(std::shared_ptr<QXVIssues::IssueBase> issue, bool showPopup, bool announce);
    void removeIssue(const std::shared_ptr<QXVIssues::IssueBase>& issue);

    std::vector<std::shared_ptr<QXVIssues::IssueBase>> getIssues() const;
    int getNumIssues() const;

    // 64-bit FNV-1a of the identity text.
    static juce::uint64 hashIdentity(const std::string& identity);

private:
    void post(const char* name);

    juce::CriticalSection lock;
    std::vector<std::shared_ptr<QXVIssues::IssueBase>> queue;
};
