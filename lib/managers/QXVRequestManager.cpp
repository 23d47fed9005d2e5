#include "QXVRequestManager.h"

void QXVRequestManager::addRequest(std::shared_ptr<QXVRequestBase> request)
{
    if (request == nullptr)
        return;
    const juce::ScopedLock sl(lock);
    queue.push_back(std::move(request));
}

int QXVRequestManager::getNumQueuedRequests() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(queue.size());
}
