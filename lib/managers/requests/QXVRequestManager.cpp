#include "QXVRequestManager.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVMessageThread.h"
#include "core/QXVNetAddress.h"
#include "core/QXVStringHash.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/records/QXVBackendContentManagerInterface.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVProcessorInterface.h"

#include <algorithm>

QXVRequestManager::QXVRequestManager(QXVProcessorInterface* processorInterface)
    : QXVProcessorAccess(processorInterface)
{
}

QXVRequestManager::~QXVRequestManager()
{
    stopTimer();
    const juce::ScopedLock sl(queueLock);
    delayed.clear();
    queue.clear();
}

void QXVRequestManager::beginShutdown()
{
    shuttingDown = true;
}

void QXVRequestManager::_post(const char* messageName)
{
    if (processorInterface != nullptr)
        if (auto* bus = processorInterface->getMessageManager())
            bus->postMessage(messageName, {}, {}, {}, {});
}

void QXVRequestManager::_logQueueSize()
{
    if (processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::TRACE << "requests not yet processed: "
                                  << static_cast<int>(delayed.size() + queue.size());
}

bool QXVRequestManager::_isFactoryFolderMissing()
{
    auto* content = processorInterface != nullptr ? processorInterface->getBackendContentManager() : nullptr;
    return content != nullptr && content->isFactoryFolderMissing();
}

std::shared_ptr<QXVRequestBase> QXVRequestManager::addRequest(std::shared_ptr<QXVRequestBase> request)
{
    if (request == nullptr)
        return nullptr;
    if (shuttingDown)
    {
        if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::DEBUG << request->getLogPrefix() << "not started: the plug-in is closing";
        return request;
    }

    if (!request->serverSet)
    {
        // Made while no server was set: never queued or sent. A pool thread
        // ends it at once (its failure callback runs there, as for any failure).
        if (auto* pools =
                processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr)
            pools->addJob(request, {}, {});
        else
            juce::ignoreUnused(request->performRequest());
        return request;
    }

    const auto dataString = juce::String::fromUTF8(request->getDataString().c_str());
    const auto dropDuplicate = [&]() -> std::shared_ptr<QXVRequestBase>
    {
        const auto found = queue.find(dataString);
        if (found == queue.end())
            return nullptr;
        if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::DEBUG << "Request ignored due to matching data string: " << dataString;
        return found->second.request;
    };

    // Only a folder-bound request asks for the folder. The question is asked
    // without the queue lock, since a miss raises its issue (which may be
    // delivered at once). Should the parked requests be started meanwhile
    // (the folder was located), this one starts too instead of being parked.
    bool folderMissing = false;
    juce::uint64 startsBefore = 0;
    if (request->needsContentFolder())
    {
        {
            const juce::ScopedLock sl(queueLock);
            if (auto queued = dropDuplicate())
                return queued;
            startsBefore = delayedStarts;
        }
        folderMissing = _isFactoryFolderMissing();
    }

    bool announce = false;
    {
        const juce::ScopedLock sl(queueLock);
        if (auto queued = dropDuplicate())
            return queued;
        const bool parks = folderMissing && delayedStarts == startsBefore;

        auto& entry = queue[dataString];
        entry = Entry{request, nextOrder++, false};
        if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::TRACE << request->getLogPrefix() << "added to request manager queue";

        if (parks)
        {
            if (processorInterface != nullptr)
                processorInterface->log() << QXVLogLevel::DEBUG << request->getLogPrefix()
                                          << "delayed due to missing content folder";
            delayed[dataString] = request;
            _logQueueSize();
            return request;
        }
        entry.starting = true;
        announce = queue.size() == 1 && !request->isBackgroundRequest();
        _logQueueSize();
    }
    _startRequest(dataString, request, announce);
    return request;
}

void QXVRequestManager::_startRequest(const juce::String& dataString,
                                      const std::shared_ptr<QXVRequestBase>& request, bool announce)
{
    // The start is announced before the pool has the request (so it comes
    // before anything the request posts), but never under the queue lock: on
    // the message thread the bus delivers at once under its own lock, and a
    // receiver may ask for the queue. The entry is marked as starting until
    // then, so the tick does not take it for finished.
    if (announce)
        _post(QXVMessageNames::NETWORKING_REQUESTS_STARTED);

    {
        const juce::ScopedLock sl(queueLock);
        if (auto* pools =
                processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr)
            pools->addJob(request, {}, {});
        else if (processorInterface != nullptr)
            processorInterface->log()
                << QXVLogLevel::WARN << request->getLogPrefix() << "not started: no thread pools";
        if (const auto found = queue.find(dataString);
            found != queue.end() && found->second.request == request)
            found->second.starting = false;
    }
    _startTimer();
}

void QXVRequestManager::_startTimer()
{
    // The timer belongs to the message thread; from elsewhere it is started there.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && qxv::isMessageThreadOrLocked())
    {
        startTimer(100);
        return;
    }
    juce::WeakReference<QXVRequestManager> weak(this);
    juce::MessageManager::callAsync(
        [weak]
        {
            if (auto* self = weak.get())
                self->startTimer(100);
        });
}

void QXVRequestManager::startDelayedRequests()
{
    struct Start
    {
        juce::uint64 order = 0;
        juce::String dataString;
        std::shared_ptr<QXVRequestBase> request;
        bool announce = false;
    };
    std::vector<Start> waiting;
    {
        const juce::ScopedLock sl(queueLock);
        // In order of addition; a parked request keeps its place in the queue.
        for (const auto& [dataString, request] : delayed)
        {
            const auto found = queue.find(dataString);
            const bool queued = found != queue.end();
            if (queued)
                found->second.starting = true;
            waiting.push_back({queued ? found->second.order : 0, dataString, request,
                               queue.size() == 1 && !request->isBackgroundRequest()});
        }
        delayed.clear();
        ++delayedStarts;
    }
    std::sort(waiting.begin(), waiting.end(),
              [](const Start& a, const Start& b) { return a.order < b.order; });
    for (const auto& start : waiting)
        _startRequest(start.dataString, start.request, start.announce);
}

void QXVRequestManager::timerCallback()
{
    // The end of activity is posted once the queue lock is released (see _startRequest).
    bool allCompleted = false;
    {
        const juce::ScopedLock sl(queueLock);
        auto* pools = processorInterface != nullptr ? processorInterface->getThreadPoolManager() : nullptr;
        for (auto it = queue.begin(); it != queue.end();)
        {
            const auto& entry = it->second;
            if (entry.starting || delayed.count(it->first) != 0 ||
                (pools != nullptr && pools->containsJob(entry.request)))
            {
                ++it;
                continue;
            }
            const auto prefix = entry.request->getLogPrefix();
            it = queue.erase(it);
            if (processorInterface != nullptr)
                processorInterface->log()
                    << QXVLogLevel::TRACE << prefix << "removed from request manager queue\n";
            _logQueueSize();
        }
        if (queue.empty())
        {
            stopTimer();
            allCompleted = true;
        }
    }
    if (allCompleted)
        _post(QXVMessageNames::ALL_NETWORKING_REQUESTS_COMPLETED);
}

std::vector<std::shared_ptr<QXVRequestBase>> QXVRequestManager::getQueuedRequests() const
{
    std::vector<const Entry*> entries;
    const juce::ScopedLock sl(queueLock);
    for (const auto& [dataString, entry] : queue)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::vector<std::shared_ptr<QXVRequestBase>> requests;
    requests.reserve(entries.size());
    for (const auto* entry : entries)
        requests.push_back(entry->request);
    return requests;
}

int QXVRequestManager::getNumDelayedRequests() const
{
    const juce::ScopedLock sl(queueLock);
    return static_cast<int>(delayed.size());
}

bool QXVRequestManager::isDelayed(const QXVRequestBase& request) const
{
    const juce::ScopedLock sl(queueLock);
    for (const auto& [dataString, parked] : delayed)
        if (parked.get() == &request)
            return true;
    return false;
}

bool QXVRequestManager::_isOnBackendHost(const QXVRequestBase& request)
{
    const auto host = qxv::net::parseAddress(request.url).host;
    return host.isNotEmpty() && host.equalsIgnoreCase(qxv::net::parseAddress(request.backendHost).host);
}

bool QXVRequestManager::isConnected()
{
    const juce::ScopedLock sl(stateLock);
    return connected;
}

bool QXVRequestManager::isConnectionStateKnown()
{
    const juce::ScopedLock sl(stateLock);
    return connectionStateKnown;
}

void QXVRequestManager::onRequestFinished(QXVRequestBase& request, const QXVRequestResponse& response)
{
    if (!request.affectsConnectionState)
        return;

    // The back-end's own host refused before anything was sent: no request
    // reaches the back-end from this process, so the state settles offline
    // (else whatever waits for it waits for ever). A refused host elsewhere
    // (a picture, a file) says nothing about the back-end, and a refusal
    // never overrides an answer that showed the back-end online: the address
    // in force may have changed since the refused request was made.
    const bool backendRefused =
        response.status == QXVRequestStatus::Refused && response.hostUnreachable && _isOnBackendHost(request);
    bool reachable = false;
    switch (response.status)
    {
    case QXVRequestStatus::Success:
    case QXVRequestStatus::JSONParseFailure:
        reachable = true;
        break;
    case QXVRequestStatus::BadStatus:
        // The back-end answered, unless it answered that it is down.
        reachable = response.httpCode != 503;
        break;
    case QXVRequestStatus::NetworkFailure:
        reachable = false;
        break;
    default:
        // A local failure, a stop, our own cancellation or a refused answer
        // says nothing about the back-end.
        if (response.httpCode != 503 && !backendRefused)
            return;
        reachable = false;
        break;
    }

    auto* issues = processorInterface != nullptr ? processorInterface->getActionableIssueManager() : nullptr;
    // Outcomes are taken one at a time, so the issues and messages follow the
    // order in which the state changed; the state lock itself is released
    // before them, since on the message thread the issue queue and the bus
    // deliver at once and a receiver may ask for the state from any thread.
    const juce::ScopedLock order(outcomeLock);
    {
        const juce::ScopedLock sl(stateLock);
        if (connectionStateKnown && connected == reachable && !request.forceConnectionStateUpdate)
            return;
        if (backendRefused && connectionStateKnown && connected)
            return;
        connectionStateKnown = true;
        connected = reachable;
    }

    if (reachable)
    {
        if (issues != nullptr)
        {
            const auto queued = issues->getIssues();
            for (const auto& issue : queued)
                if (dynamic_cast<QXVIssues::ConnectionFailed*>(issue.get()) != nullptr)
                    issues->removeIssue(issue);
            for (const auto& issue : queued)
                if (dynamic_cast<QXVIssues::MaintenanceMode*>(issue.get()) != nullptr ||
                    dynamic_cast<QXVIssues::NoServerSet*>(issue.get()) != nullptr)
                    issues->removeIssue(issue);
        }
        _post(QXVMessageNames::NETWORK_CONNECTION_GAINED);
        return;
    }

    if (!request.suppressConnectionIssues && issues != nullptr)
    {
        if (response.httpCode == 503)
            issues->addIssue(std::make_shared<QXVIssues::MaintenanceMode>(processorInterface), true, true);
        else if (response.unsent)
            // Nothing was tried: no connection failed.
            issues->addIssue(std::make_shared<QXVIssues::NoServerSet>(processorInterface), true, true);
        else
            issues->addIssue(std::make_shared<QXVIssues::ConnectionFailed>(processorInterface), true, true);
    }
    _post(QXVMessageNames::NETWORK_CONNECTION_LOST);
}
