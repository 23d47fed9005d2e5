#pragma once

#include "QXVIssues.h"

#include <deque>
#include <memory>

// The queue of user-facing issues of one plug-in instance.
class QXVActionableIssueManagerInterface
{
public:
    using IssuePtr = std::shared_ptr<QXVIssues::IssueBase>;

    QXVActionableIssueManagerInterface()
    {
        // Made here, so that any thread may take a weak reference later on.
        juce::WeakReference<QXVActionableIssueManagerInterface> anchor(this);
        juce::ignoreUnused(anchor);
    }
    virtual ~QXVActionableIssueManagerInterface() = default;

    virtual void addIssue(IssuePtr issue, bool showPopup, bool notify) = 0;
    virtual void removeIssue(const IssuePtr& issue) = 0;
    virtual void selectIssue(const IssuePtr& issue) = 0;
    virtual void stepIssue(bool backwards) = 0;
    virtual IssuePtr getPresentIssue() const = 0;
    virtual bool containsIssue(const IssuePtr& issue) const = 0;
    virtual bool hasIssues() const = 0;
    virtual std::deque<IssuePtr> getIssues() const = 0;
    virtual int getNumIssues() const = 0;
    virtual int getPresentIssueNumber() const = 0;
    virtual bool hasIssueToShowOnOpen() const = 0;
    virtual void removeConfirmationIssues() = 0;
    virtual bool hasUrgentIssue() const = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(QXVActionableIssueManagerInterface)
};

// One issue per identity (the FNV-1a hash of its unique identifier), kept in
// order with one present issue. A new issue goes right after the present one.
// With the popup it becomes present unless an urgent issue is queued (urgent:
// shouldShowAsPopup); a queued "no disk access" issue always takes that place
// first. After a removal the last urgent issue, else the present one (or its
// successor when it was the one removed), is present.
//
// Any thread. One re-entrant lock guards the queue; issues' read-only
// operations may run under it. Messages go out on the bus after the lock is
// released, so no listener runs under it; the bus delivers on the message thread.
class QXVActionableIssueManager : public QXVActionableIssueManagerInterface, public QXVProcessorAccess
{
public:
    explicit QXVActionableIssueManager(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface)
    {
    }
    ~QXVActionableIssueManager() override = default;

    void addIssue(IssuePtr issue, bool showPopup, bool notify) override;
    // Removes the queued issue whose hash equals the one stored in the given
    // issue (only a queued issue, or a copy of it, has one).
    void removeIssue(const IssuePtr& issue) override;
    void selectIssue(const IssuePtr& issue) override;
    void stepIssue(bool backwards) override;
    IssuePtr getPresentIssue() const override;
    // Whether this very object is queued.
    bool containsIssue(const IssuePtr& issue) const override;
    bool hasIssues() const override;
    std::deque<IssuePtr> getIssues() const override;
    int getNumIssues() const override;
    // 1-based; 0 when the queue is empty.
    int getPresentIssueNumber() const override;
    bool hasIssueToShowOnOpen() const override;
    void removeConfirmationIssues() override;
    bool hasUrgentIssue() const override;

    // 64-bit FNV-1a of the identity text's bytes.
    static juce::uint64 hashIdentity(const std::string& identity);

private:
    struct Entry
    {
        IssuePtr issue;
        juce::uint64 hash = 0;
        bool urgent = false;
        bool noDiskAccess = false;
    };

    // The messages of one operation, posted once the lock is released.
    struct Posts
    {
        const char* names[4] = {};
        int count = 0;
        void add(const char* name)
        {
            if (count < 4)
                names[count++] = name;
        }
    };

    void _postQueueChanged(bool showPopup, Posts& posts);
    void _step(bool backwards, Posts& posts);
    void _present(size_t index);
    int _find(juce::uint64 hash) const;
    void _send(const Posts& posts);

    mutable juce::CriticalSection lock;
    std::deque<Entry> queue;
    // The present issue, by hash, with its place found again after each change.
    juce::uint64 presentHash = 0;
    size_t presentIndex = 0;
};
