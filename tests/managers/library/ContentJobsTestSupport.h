#pragma once

// The harness of the background content jobs: the download processor with a
// real content database file, a request manager that counts (and can stop a
// job after) its additions, the fake's generated packs and small helpers.

#include "core/QXVSupportFolders.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/library/QXVBackgroundJobs.h"
#include "managers/library/QXVDownloadAllJob.h"
#include "managers/library/QXVInstallDefaultContentJob.h"
#include "support/FakeContentPacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace tessaly::test
{
// Stops a job once the given number of requests were added (from the job's thread).
class CountingRequestManager : public QXVRequestManager
{
public:
    using QXVRequestManager::QXVRequestManager;

    std::shared_ptr<QXVRequestBase> addRequest(std::shared_ptr<QXVRequestBase> request) override
    {
        const bool counted = !counts || counts(*request);
        auto queued = QXVRequestManager::addRequest(std::move(request));
        if (!counted)
            return queued;
        const int count = ++added;
        if (auto* job = stopJob.load(); job != nullptr && count >= stopAfter.load())
            job->signalJobShouldExit();
        return queued;
    }

    std::atomic<int> added{0};
    std::atomic<int> stopAfter{0};
    std::atomic<juce::ThreadPoolJob*> stopJob{nullptr};
    // Which additions count (all when empty); set before the job starts.
    std::function<bool(QXVRequestBase&)> counts;
};

class JobsProcessor : public DownloadProcessor
{
public:
    JobsProcessor(const juce::String& url, const juce::File& bundleCache, const juce::File& databaseFile)
        : DownloadProcessor(url, bundleCache)
    {
        database.reset();
        database = std::make_unique<QXVDatabaseManager>(this, databaseFile.getFullPathName());
        requests.reset();
        auto counting = std::make_unique<CountingRequestManager>(this);
        counter = counting.get();
        requests = std::move(counting);
    }

    CountingRequestManager* counter = nullptr;
};

class ContentJobsFixture : public ::testing::Test
{
protected:
    void SetUp() override { processor->setLogLevel(QXVLogLevel::DEBUG); }
    void TearDown() override
    {
        const auto log = ScopedTestFolders::readLog();
        EXPECT_FALSE(log.contains("tok-")) << "a token reached the log";
        EXPECT_FALSE(log.contains("abandoned"));
    }

    ScopedTestFolders folders;
    FakeBackend fake;
    FakeContentPacks packs{fake};
    std::unique_ptr<JobsProcessor> processor =
        std::make_unique<JobsProcessor>(fake.baseUrl(), folders.root().getChildFile("bundle cache"),
                                        folders.productFolder().getChildFile("brenvik.db"));
    MessageRecorder bus{processor.get(),
                        {QXVMessageNames::CONTENT_DOWNLOAD_STARTING,
                         QXVMessageNames::CONTENT_DOWNLOAD_SUCCESS, QXVMessageNames::CONTENT_DOWNLOAD_FAILED,
                         QXVMessageNames::STARTING_DOWNLOAD_ALL, QXVMessageNames::FINISHED_DOWNLOAD_ALL}};

    QXVProcessorInterface* pi() { return processor.get(); }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }
    QXVDatabaseStorage& storage() { return processor->database->getAccess().storage(); }
    QXVThreadPoolManager& pools() { return *processor->pools; }

    // Runs a job on its pool with the given messages; true when it ended in time.
    bool runJob(const std::shared_ptr<QXVThreadPoolJobBase>& job, int timeoutMs = 30000,
                const juce::String& start = {}, const juce::String& finish = {})
    {
        pools().addJob(job, start, finish);
        return dispatchUntil([&] { return !pools().containsJob(job); }, timeoutMs);
    }

    // Milliseconds until the job has left its pool after a stop request.
    int stopAndTime(const std::shared_ptr<QXVThreadPoolJobBase>& job)
    {
        const auto start = juce::Time::getMillisecondCounter();
        job->signalJobShouldExit();
        dispatchUntil([&] { return !pools().containsJob(job); }, 5000);
        return static_cast<int>(juce::Time::getMillisecondCounter() - start);
    }

    std::vector<MessageRecorder::Entry> messagesNamed(const juce::String& name, int asset = -1)
    {
        std::vector<MessageRecorder::Entry> found;
        for (const auto& entry : bus.entries)
            if (entry.name == name && (asset < 0 || static_cast<int>(entry.values[2]) == asset))
                found.push_back(entry);
        return found;
    }

    size_t countInLog(const juce::String& needle)
    {
        const auto log = ScopedTestFolders::readLog();
        size_t count = 0;
        for (int at = log.indexOf(needle); at >= 0; at = log.indexOf(at + needle.length(), needle))
            ++count;
        return count;
    }

    // The batch exchanges of a pack, in order.
    std::vector<FakeExchange> batchesOf(const std::string& packUuid)
    {
        std::vector<FakeExchange> found;
        for (const auto& exchange : fake.exchangesTo("/api/v2/graphql"))
            if (exchange.queryValue("variables").find("\"pack\":\"" + packUuid + "\"") != std::string::npos)
                found.push_back(exchange);
        return found;
    }

    // Whether every queued request has left the request manager.
    bool settleRequests(int timeoutMs = 30000)
    {
        return dispatchUntil([&] { return processor->requests->getQueuedRequests().empty(); }, timeoutMs);
    }
};
} // namespace tessaly::test
