#pragma once

// What the request tests run against: a processor interface with the services
// a request reaches (settings, logger, issue queue, thread pools, bus, content
// manager, request manager and an account-service double), the fake back-end
// named by "BACKEND_URL", small request classes and a recorder of bus messages.

#include "constants/QXVSettingsKeys.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/requests/QXVRequestManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVLogger.h"
#include "services/QXVAccountServiceInterface.h"
#include "services/QXVJsonCheck.h"
#include "support/FakeBackend.h"
#include "support/FakeProcessorInterface.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "support/TestJobs.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaly::test
{
// Hands out "tok-1", then "tok-2" after the first renewal, and so on.
class TestAccountService : public QXVAccountServiceInterface
{
public:
    bool isSignedIn() override { return true; }
    juce::String getAccessToken() override { return "tok-" + juce::String(generation.load()); }
    bool renewAccessToken() override
    {
        ++renewals;
        ++generation;
        return true;
    }

    std::atomic<int> generation{1};
    std::atomic<int> renewals{0};
};

class BackendTestProcessor : public FakeProcessorInterface
{
public:
    // The settings live in the present support folder; "BACKEND_URL" names the
    // given address when there is one.
    explicit BackendTestProcessor(const juce::String& backendUrl = {})
    {
        globalInfo = std::make_unique<QXVGlobalInfo>(this);
        settings = globalInfo.get();
        if (backendUrl.isNotEmpty())
            globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, backendUrl);
        logger = std::make_unique<QXVLogger>(this);
        issues = std::make_unique<QXVActionableIssueManager>(this);
        pools = std::make_unique<QXVThreadPoolManager>(this);
        content = std::make_unique<QXVBackendContentManager>(this);
        requests = std::make_unique<QXVRequestManager>(this);
    }

    ~BackendTestProcessor() override
    {
        requests->beginShutdown();
        pools->stopAllJobs();
        requests.reset();
        content.reset();
        pools.reset();
        issues.reset();
        logger.reset();
        settings = nullptr;
        globalInfo.reset();
    }

    QXVActionableIssueManagerInterface* getActionableIssueManager() override { return issues.get(); }
    QXVBackendContentManagerInterface* getBackendContentManager() override { return content.get(); }
    QXVRequestManager* getRequestManager() override { return requests.get(); }
    QXVThreadPoolManager* getThreadPoolManager() override { return pools.get(); }
    QXVLogger* getLogger() override { return logger.get(); }
    QXVLogStream log() override
    {
        return logger != nullptr ? logger->stream() : QXVLogStream::detached("test", QXVLogLevel::TRACE);
    }
    QXVAccountServiceInterface* getAccountService() override { return accountInUse; }

    void setLogLevel(QXVLogLevel level) { logger->setThreshold(static_cast<int>(level)); }

    template <typename Issue> int countIssues() const
    {
        int count = 0;
        for (const auto& issue : issues->getIssues())
            count += dynamic_cast<Issue*>(issue.get()) != nullptr ? 1 : 0;
        return count;
    }

    template <typename Issue> std::shared_ptr<QXVIssues::IssueBase> findIssue() const
    {
        for (const auto& issue : issues->getIssues())
            if (dynamic_cast<Issue*>(issue.get()) != nullptr)
                return issue;
        return nullptr;
    }

    TestAccountService account;
    QXVAccountServiceInterface* accountInUse = &account;
    std::unique_ptr<QXVGlobalInfo> globalInfo;
    std::unique_ptr<QXVLogger> logger;
    std::unique_ptr<QXVActionableIssueManager> issues;
    std::unique_ptr<QXVThreadPoolManager> pools;
    std::unique_ptr<QXVBackendContentManager> content;
    std::unique_ptr<QXVRequestManager> requests;
};

// Counts the bus messages of the given names as the message thread delivers them.
class BusRecorder
{
public:
    BusRecorder(QXVProcessorInterface* processor, std::initializer_list<const char*> names)
        : listener(processor)
    {
        listener.messageHandler = [this](const QXVMessage* message)
        {
            const std::lock_guard<std::mutex> guard(lock);
            received.push_back(message->name);
        };
        for (auto* name : names)
            listener.listenForMessage(name);
    }

    int count(const juce::String& name) const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(std::count(received.begin(), received.end(), name));
    }

    std::vector<juce::String> names() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return received;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        received.clear();
    }

private:
    QXVMessageListener listener;
    mutable std::mutex lock;
    std::vector<juce::String> received;
};

// A plain request to a path of the back-end in force.
class TestRequest : public QXVRequestBase
{
public:
    explicit TestRequest(QXVProcessorInterface* processor, const juce::String& path = "/api/test",
                         const juce::String& requestName = "Test Request")
        : QXVRequestBase(requestName, processor)
    {
        url = backendHost + path;
    }
};

class TestAuthenticatedRequest : public QXVAuthenticatedRequestBase
{
public:
    explicit TestAuthenticatedRequest(QXVProcessorInterface* processor,
                                      const juce::String& path = "/api/test")
        : QXVAuthenticatedRequestBase("Test Authenticated", processor)
    {
        url = backendHost + path;
    }
};

// An image-style request: its duplicates (same content and name) are dropped.
class TestImageRequest : public QXVRequestBase
{
public:
    TestImageRequest(QXVProcessorInterface* processor, juce::String uuid, const juce::String& path = "/image",
                     bool folderBound = false)
        : QXVRequestBase("Test Image", processor), contentUuid(std::move(uuid)), needsFolder(folderBound)
    {
        url = backendHost + path;
    }

    std::string getDataString() override
    {
        return _buildDataString(
            poolType, {{"ContentUUID", contentUuid.toStdString()}, {"RequestName", name.toStdString()}});
    }
    bool needsContentFolder() override { return needsFolder; }
    bool isBackgroundRequest() override { return background; }

    juce::String contentUuid;
    bool needsFolder = false;
    bool background = false;
};

// Reads a JSON answer: an answer that is no JSON, or holds "errors", ends in
// JSONParseFailure (checked without an interface, so the text is not logged).
class TestJsonRequest : public QXVAuthenticatedRequestBase
{
public:
    explicit TestJsonRequest(QXVProcessorInterface* processor, const juce::String& path = "/api/json")
        : QXVAuthenticatedRequestBase("Test Json", processor)
    {
        url = backendHost + path;
        transport = static_cast<int>(QXVRequestTransport::Custom);
    }

    QXVRequestResponse processCustom() override
    {
        auto response = _performWebStreamRequest();
        if (response.isSuccessful() && !isValidJson(response.responseText.value_or(juce::String()), nullptr))
            return QXVRequestResponse(QXVRequestStatus::JSONParseFailure, response.httpCode,
                                      response.responseText);
        return response;
    }
};

// Runs performRequest on a thread of its own: requests never run on the message thread.
template <typename Request> QXVRequestResponse performOffMessageThread(Request& request)
{
    QXVRequestResponse response;
    std::thread worker([&] { response = request.performRequest(); });
    worker.join();
    return response;
}

// Waits, running the message loop, until every queued request has left the manager.
inline bool waitUntilQueueEmpty(QXVRequestManager& requests, int timeoutMs)
{
    return dispatchUntil([&] { return requests.getQueuedRequests().empty(); }, timeoutMs);
}

// The entries of a folder, hidden ones included.
inline juce::StringArray folderEntries(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        names.add(entry.getFileName());
    names.sort(false);
    return names;
}
} // namespace tessaly::test
