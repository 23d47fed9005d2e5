/*
 * Keeps the queue, the present index and the present hash in step under one lock. addIssue,
 * removeIssue, selectIssue and stepIssue share one shape: take the lock, change the state through
 * _find, _step and _present, collect message names in a local Posts, and hand them to _send once
 * the lock's scope has ended. Those helpers and _postQueueChanged take no lock themselves and rely
 * on the caller holding it. The readers give back copies or plain values, so nothing they return
 * points into the queue.
 */
#include "QXVActionableIssueManager.h"

#include "constants/QXVMessageNames.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>

juce::uint64 QXVActionableIssueManager::hashIdentity(const std::string& identity)
{
    juce::uint64 hash = 14695981039346656037ull;
    // The loop variable is unsigned so that a byte such as 0xC3 enters as 195; sign-extended, it
    // would also flip the upper bits. The product wraps modulo 2^64, which is well defined for an
    // unsigned type.
    for (unsigned char c : identity)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

//==============================================================================
int QXVActionableIssueManager::_find(juce::uint64 hash) const
{
    for (size_t i = 0; i < queue.size(); ++i)
        if (queue[i].hash == hash)
            return static_cast<int>(i);
    return -1;
}

// Needs index < queue.size(). Index and hash are written together, because the hash is what finds
// the entry again after an erase has shifted the places.
void QXVActionableIssueManager::_present(size_t index)
{
    presentIndex = index;
    presentHash = queue[index].hash;
}

void QXVActionableIssueManager::_postQueueChanged(bool showPopup, Posts& posts)
{
    posts.add(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
    if (showPopup)
        posts.add(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
}

void QXVActionableIssueManager::_step(bool backwards, Posts& posts)
{
    if (queue.empty())
        return;
    const auto size = queue.size();
    // Adding size before subtracting keeps the unsigned index from underflowing. With three
    // issues, back from 0 gives (0 + 3 - 1) % 3 = 2, and forward from 2 gives 3 % 3 = 0.
    _present(backwards ? (presentIndex + size - 1) % size : (presentIndex + 1) % size);
    _postQueueChanged(false, posts);
}

void QXVActionableIssueManager::_send(const Posts& posts)
{
    if (posts.count == 0 || processorInterface == nullptr)
        return;
    if (auto* bus = processorInterface->getMessageManager())
        for (int i = 0; i < posts.count; ++i)
            bus->postMessage(posts.names[i], {}, {}, {}, {});
}

//==============================================================================
void QXVActionableIssueManager::addIssue(IssuePtr issue, bool showPopup, bool notify)
{
    if (issue == nullptr)
        return;
    // What is asked of the issue only reads it; asked before the lock is taken.
    const bool urgent = issue->shouldShowAsPopup();
    const auto hash = hashIdentity(issue->getUniqueIdentifier());
    const bool noDiskAccess = dynamic_cast<QXVIssues::NoDiskAccess*>(issue.get()) != nullptr;

    Posts posts;
    {
        const juce::ScopedLock sl(lock);
        // The entry already queued keeps its object and flags, and the popup is asked for whether
        // or not notify is set.
        if (_find(hash) >= 0)
        {
            // A duplicate only asks for the popup again.
            if (showPopup)
                posts.add(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        }
        else
        {
            const bool wasEmpty = queue.empty();
            // Taken before the insertion, so the new issue does not count as an urgent one already
            // waiting.
            const bool urgentQueued =
                std::any_of(queue.begin(), queue.end(), [](const Entry& e) { return e.urgent; });
            // Must be written before the pointer is moved into the entry; removeIssue and
            // selectIssue look the issue up by this value.
            issue->identityHash = hash;
            // Right after the present issue: the newest is the next in line.
            const size_t at = wasEmpty ? 0 : presentIndex + 1;
            queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(at),
                         Entry{std::move(issue), hash, urgent, noDiskAccess});

            // With [A, B] queued and A present, adding C with the popup gives [A, C, B] and C
            // becomes present. If B is urgent and C is not, A stays present, yet the popup message
            // still goes out when notify is set.
            if (showPopup && (urgent || !urgentQueued))
            {
                const auto noDisk =
                    std::find_if(queue.begin(), queue.end(), [](const Entry& e) { return e.noDiskAccess; });
                _present(noDisk != queue.end() ? static_cast<size_t>(noDisk - queue.begin()) : at);
            }
            else if (wasEmpty)
            {
                _present(0);
            }
            // Otherwise the present issue stays where it was: the insertion came after it.

            if (notify)
                _postQueueChanged(showPopup, posts);
        }
    }
    _send(posts);
}

void QXVActionableIssueManager::removeIssue(const IssuePtr& issue)
{
    if (issue == nullptr)
        return;
    Posts posts;
    {
        const juce::ScopedLock sl(lock);
        const int found = _find(issue->identityHash);
        if (found < 0)
            return;
        // Steps off the issue before it is erased, so that presentHash names its successor. From
        // [A, B, C] with B present, removing B steps to C at 2; after the erase C is found again
        // at 1.
        if (static_cast<size_t>(found) == presentIndex)
            _step(false, posts);
        const auto remembered = presentHash;

        queue.erase(queue.begin() + found);

        if (queue.empty())
        {
            presentIndex = 0;
            presentHash = 0;
        }
        else
        {
            // Searches from the back, then turns the reverse iterator into an index: in a queue of
            // four with the last urgent issue at 2, the distance to rend is 3, less 1 gives 2.
            const auto lastUrgent =
                std::find_if(queue.rbegin(), queue.rend(), [](const Entry& e) { return e.urgent; });
            if (lastUrgent != queue.rend())
                _present(static_cast<size_t>(std::distance(lastUrgent, queue.rend()) - 1));
            else
                _present(static_cast<size_t>(juce::jmax(0, _find(remembered))));
        }
        _postQueueChanged(false, posts);
    }
    _send(posts);
}

void QXVActionableIssueManager::selectIssue(const IssuePtr& issue)
{
    if (issue == nullptr)
        return;
    Posts posts;
    {
        const juce::ScopedLock sl(lock);
        const int found = _find(issue->identityHash);
        if (found < 0)
            return;
        _present(static_cast<size_t>(found));
        _postQueueChanged(false, posts);
    }
    _send(posts);
}

void QXVActionableIssueManager::stepIssue(bool backwards)
{
    Posts posts;
    {
        const juce::ScopedLock sl(lock);
        // With a single issue the step lands on the same one and still announces a change; an
        // empty queue announces nothing.
        _step(backwards, posts);
    }
    _send(posts);
}

QXVActionableIssueManager::IssuePtr QXVActionableIssueManager::getPresentIssue() const
{
    const juce::ScopedLock sl(lock);
    return queue.empty() ? nullptr : queue[presentIndex].issue;
}

bool QXVActionableIssueManager::containsIssue(const IssuePtr& issue) const
{
    const juce::ScopedLock sl(lock);
    return issue != nullptr &&
           std::any_of(queue.begin(), queue.end(), [&issue](const Entry& e) { return e.issue == issue; });
}

bool QXVActionableIssueManager::hasIssues() const
{
    const juce::ScopedLock sl(lock);
    return !queue.empty();
}

std::deque<QXVActionableIssueManager::IssuePtr> QXVActionableIssueManager::getIssues() const
{
    std::deque<IssuePtr> copy;
    const juce::ScopedLock sl(lock);
    for (const auto& entry : queue)
        copy.push_back(entry.issue);
    return copy;
}

int QXVActionableIssueManager::getNumIssues() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(queue.size());
}

int QXVActionableIssueManager::getPresentIssueNumber() const
{
    const juce::ScopedLock sl(lock);
    return queue.empty() ? 0 : static_cast<int>(presentIndex) + 1;
}

bool QXVActionableIssueManager::hasIssueToShowOnOpen() const
{
    // Asked outside the lock: an issue's answer may read the global settings.
    for (const auto& issue : getIssues())
        if (issue->shouldNotify() || issue->shouldShowAsPopup())
            return true;
    return false;
}

void QXVActionableIssueManager::removeConfirmationIssues()
{
    // Collected first and removed afterwards, because removeIssue erases from the deque and would
    // invalidate the iterators of the loop above it. The shared pointers keep the issues alive
    // meanwhile.
    std::vector<IssuePtr> confirmations;
    {
        const juce::ScopedLock sl(lock);
        for (const auto& entry : queue)
            if (dynamic_cast<QXVIssues::CancelConfirm*>(entry.issue.get()) != nullptr)
                confirmations.push_back(entry.issue);
    }
    for (const auto& issue : confirmations)
        removeIssue(issue);
}

bool QXVActionableIssueManager::hasUrgentIssue() const
{
    const juce::ScopedLock sl(lock);
    // Reads the flag stored when the issue was added, whereas hasIssueToShowOnOpen asks the issues
    // afresh.
    return std::any_of(queue.begin(), queue.end(), [](const Entry& e) { return e.urgent; });
}
