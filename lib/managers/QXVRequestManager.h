#pragma once

#include "managers/QXVThreadPoolManager.h"

#include <memory>
#include <vector>

// Base of every back-end request: a thread-pool job (pool type 0 by default).
class QXVRequestBase : public QXVThreadPoolJobBase, public QXVProcessorAccess
{
public:
    QXVRequestBase(QXVProcessorInterface* processorInterface, const juce::String& name)
        : QXVThreadPoolJobBase(name, 0), QXVProcessorAccess(processorInterface)
    {
    }

    // When set and the back-end is unreachable, only NETWORK_CONNECTION_LOST is posted.
    bool quiet = false;
};

// The reachability check of the back-end's health path.
class QXVPingTestRequest : public QXVRequestBase
{
public:
    explicit QXVPingTestRequest(QXVProcessorInterface* processorInterface)
        : QXVRequestBase(processorInterface, "Ping Test Request")
    {
    }
    JobStatus runJob() override { return jobHasFinished; }
};

// Queues requests. Requests are held until the transport layer runs them.
class QXVRequestManager : public QXVProcessorAccess
{
public:
    explicit QXVRequestManager(QXVProcessorInterface* processorInterface)
        : QXVProcessorAccess(processorInterface)
    {
    }

    void addRequest(std::shared_ptr<QXVRequestBase> request);
    std::vector<std::shared_ptr<QXVRequestBase>> getQueuedRequests() const;

private:
    juce::CriticalSection lock;
    std::vector<std::shared_ptr<QXVRequestBase>> queue;
};
