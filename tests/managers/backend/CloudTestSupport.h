#pragma once

// The processor of the cloud search tests: the content back-end processor
// with a preset manager and the analytics manager; the steps that run a
// browser search against the fake to its end, and a latch that holds the
// writing of an answer.

#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBrowserSearch.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/QXVDatabaseStorage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace tessaly::test
{
class CloudProcessor : public ContentBackendProcessor
{
public:
    explicit CloudProcessor(const juce::String& url) : ContentBackendProcessor(url)
    {
        setSessionDefaults(*session);
        presets = std::make_unique<QXVPresetManager>(this);
        analytics = std::make_unique<QXVAnalyticsManager>(this);
    }
    ~CloudProcessor() override
    {
        requests->beginShutdown();
        pools->stopAllJobs();
        analytics.reset();
        presets.reset();
    }
    QXVPresetManager* getPresetManager() override { return presets.get(); }
    QXVAnalyticsManager* getAnalyticsManager() override { return analytics.get(); }

    std::unique_ptr<QXVPresetManager> presets;
    std::unique_ptr<QXVAnalyticsManager> analytics;
};

// Lets every queued request finish (within `timeoutMs`) and delivers the bus
// messages.
inline void settleCloudRequests(CloudProcessor& processor, int timeoutMs)
{
    EXPECT_TRUE(waitUntilQueueEmpty(*processor.requests, timeoutMs));
    runMessageLoopFor(60);
}

// Sets a search's query (page 1, then `change`) and runs the search to its end.
template <typename T>
void runCloudSearch(CloudProcessor& processor, QXVBrowserSearch<T>& search,
                    const std::function<void(QXVBackendSearchQueryData&)>& change, int timeoutMs)
{
    auto query = search.getQuery();
    query.page = 1;
    if (change)
        change(query);
    search.setQuery(query, false);
    search.searchIfDirty();
    settleCloudRequests(processor, timeoutMs);
}

// Asks a search for its next page and runs it to its end.
template <typename T>
void runNextCloudPage(CloudProcessor& processor, QXVBrowserSearch<T>& search, int timeoutMs)
{
    {
        const std::lock_guard<std::recursive_mutex> guard(search.queryLock);
        ASSERT_TRUE(search.requestNextPage());
    }
    settleCloudRequests(processor, timeoutMs);
}

// The "v3_search" analytics events the fake received, in order.
inline std::vector<nlohmann::json> searchEventsOf(const FakeBackend& fake)
{
    std::vector<nlohmann::json> list;
    for (auto& event : fake.events())
        if (event.is_object() && event.value("event_name", "") == "v3_search")
            list.push_back(event);
    return list;
}

// Whether this thread takes the search lock and then the results lock at once.
template <typename T> bool locksAreFree(QXVBrowserSearch<T>& search)
{
    std::unique_lock<std::recursive_mutex> searchLock(search.queryLock, std::try_to_lock);
    std::unique_lock<std::recursive_mutex> resultsLock(search.results.resultsLock, std::try_to_lock);
    return searchLock.owns_lock() && resultsLock.owns_lock();
}

// Holds the first statement that replaces a record's taggings (the first
// statement the detail road runs for an item or pack) on its thread until
// released. Installs the database's statement trace; the trace is removed
// when the latch ends, released or not.
class TaggingWriteLatch
{
public:
    TaggingWriteLatch()
    {
        QXVDatabaseTestHooks::setStatementTrace(
            [this](const std::string& sql)
            {
                if (sql.find("DELETE FROM") == std::string::npos || sql.find("tagging") == std::string::npos)
                    return;
                std::unique_lock<std::mutex> guard(lock);
                if (held)
                    return;
                held = true;
                changed.notify_all();
                changed.wait(guard, [&] { return released; });
            });
    }
    ~TaggingWriteLatch()
    {
        release();
        QXVDatabaseTestHooks::clear();
    }
    TaggingWriteLatch(const TaggingWriteLatch&) = delete;
    TaggingWriteLatch& operator=(const TaggingWriteLatch&) = delete;

    // Whether a statement is held within `timeout`.
    bool waitUntilHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, timeout, [&] { return held; });
    }
    // Lets the held statement, and every later one, run.
    void release()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            released = true;
        }
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false;
};

// Answers each search by its "text" variable, whatever order its requests
// reach the fake in (two searches started back to back can arrive either way
// round on a loaded machine).
inline void answerSearchesByText(FakeBackend& fake, std::map<std::string, FakeAnswer> answers)
{
    fake.addResponder(
        [answers = std::move(answers)](const FakeExchange& exchange) -> std::optional<FakeAnswer>
        {
            if (exchange.method != "POST" || exchange.path != "/api/v2/graphql")
                return std::nullopt;
            const auto variables = nlohmann::json::parse(exchange.queryValue("variables"), nullptr, false);
            if (!variables.is_object() || !variables.contains("text") || !variables["text"].is_string())
                return std::nullopt;
            const auto found = answers.find(variables["text"].get<std::string>());
            if (found == answers.end())
                return std::nullopt;
            return found->second;
        });
}
} // namespace tessaly::test
