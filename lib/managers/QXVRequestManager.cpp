/*
 * Keeps requests in arrival order under a lock, ignores null ones and hands out copies of the
 * list.
 */
#include "QXVRequestManager.h"

void QXVRequestManager::addRequest(std::shared_ptr<QXVRequestBase> request)
{
    if (request == nullptr)
        return;
    const juce::ScopedLock sl(lock);
    queue.push_back(std::move(request));
}

std::vector<std::shared_ptr<QXVRequestBase>> QXVRequestManager::getQueuedRequests() const
{
    const juce::ScopedLock sl(lock);
    return queue;
}
