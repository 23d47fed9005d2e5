// With no server set, nothing is sent: a request made then is not queued,
// reaches no address (not even the fake back-end it names) and leaves no line
// in the log; it still ends, so that whatever waits for it goes on.

#include "managers/analytics/QXVEventRequest.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "managers/requests/QXVUpdateCheck.h"
#include "managers/requests/QXVUpdateIssues.h"
#include "support/BackendTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace tessaly::test;

namespace
{
constexpr const char* started = "NETWORKING_REQUESTS_STARTED";
constexpr const char* lost = "NETWORK_CONNECTION_LOST";

// The ways of having no server set, each from a processor pointed at the fake.
struct NoServerCase
{
    const char* name;
    std::function<void(QXVGlobalInfo&)> arrange;
};

const NoServerCase noServerCases[] = {
    {"no address", [](QXVGlobalInfo& s) { s.setProperty(globalSettingsKeys().BACKEND_URL, ""); }},
    {"an address that may not be contacted", [](QXVGlobalInfo& s)
     { s.setProperty(globalSettingsKeys().BACKEND_URL, "http://api.elsewhere.example"); }},
    {"staging on, no staging address",
     [](QXVGlobalInfo& s) { s.setProperty(globalSettingsKeys().POINT_TO_STAGING, true); }},
};

// A request to the fake back-end itself, whatever the settings say.
class FakeAddressedRequest : public QXVRequestBase
{
public:
    FakeAddressedRequest(QXVProcessorInterface* processor, const juce::String& address)
        : QXVRequestBase("Addressed Request", processor)
    {
        url = address + "/api/test";
        onSuccess = [this](const QXVRequestResponse&) { ++successes; };
        onFailure = [this](const QXVRequestResponse&) { ++failures; };
    }
    std::atomic<int> successes{0}, failures{0};
};
} // namespace

// Runs a job on a thread of its own, as a pool does.
template <typename Job> void runOffMessageThread(Job& job)
{
    std::thread worker([&] { job.runJob(); });
    worker.join();
}

// Each case has a processor of its own, pointed at the fake, then given no server.
class NoServer : public BackendTest
{
protected:
    std::unique_ptr<BackendTestProcessor> caseProcessor(const NoServerCase& c)
    {
        auto p = std::make_unique<BackendTestProcessor>(fake.baseUrl());
        p->setLogLevel(QXVLogLevel::TRACE);
        c.arrange(*p->globalInfo);
        return p;
    }

    // The log's lines that name the request.
    static std::vector<juce::String> linesOf(const QXVRequestBase& request)
    {
        return linesContaining(ScopedTestFolders::readLog(), request.getLogPrefix());
    }
};

TEST_F(NoServer, ARequestIsNeitherQueuedNorSentAndStillEnds)
{
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    for (const auto& c : noServerCases)
    {
        SCOPED_TRACE(c.name);
        const auto p = caseProcessor(c);
        BusRecorder caseBus(p.get(), {started, lost});

        // Handed to the request manager: not queued, ended on a pool thread.
        auto queued = std::make_shared<FakeAddressedRequest>(p.get(), fake.baseUrl());
        EXPECT_EQ(p->requests->addRequest(queued), queued);
        EXPECT_TRUE(p->requests->getQueuedRequests().empty());
        ASSERT_TRUE(dispatchUntil(
            [&] { return queued->state.load() == static_cast<int>(QXVRequestState::Finished); }, 5000));
        // Performed directly, as the jobs do.
        FakeAddressedRequest direct(p.get(), fake.baseUrl());
        const auto response = performOffMessageThread(direct);

        for (auto* request : {queued.get(), &direct})
        {
            ASSERT_TRUE(request->lastResponse.has_value());
            const auto& r = *request->lastResponse;
            EXPECT_TRUE(r.unsent);
            EXPECT_EQ(r.status, QXVRequestStatus::Refused);
            EXPECT_TRUE(r.hostUnreachable);
            EXPECT_FALSE(r.httpCode.has_value());
            EXPECT_EQ(request->failures.load(), 1);
            EXPECT_EQ(request->successes.load(), 0);
            const auto lines = linesOf(*request);
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
        EXPECT_TRUE(response.unsent);
        EXPECT_EQ(fake.countExchanges("/api/test"), 0u) << "nothing reached the address";

        // No activity was announced; an address not the back-end's says nothing of it.
        runMessageLoopFor(150);
        EXPECT_EQ(caseBus.count(started), 0);
        EXPECT_EQ(caseBus.count(lost), 0);
        EXPECT_FALSE(p->requests->isConnectionStateKnown());
        EXPECT_TRUE(p->requests->getQueuedRequests().empty());
    }

    // With the server set again (the settings are the process's), the same
    // request is queued and sent.
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, false);
    processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    auto sent = std::make_shared<FakeAddressedRequest>(pi(), fake.baseUrl());
    requests().addRequest(sent);
    EXPECT_EQ(requests().getQueuedRequests().size(), 1u);
    ASSERT_TRUE(waitUntilQueueEmpty(requests(), 5000));
    EXPECT_EQ(sent->successes.load(), 1);
    EXPECT_EQ(fake.countExchanges("/api/test"), 1u);
}

// The instance's own requests: the reachability check, the update check (and
// its download), an analytics event. None is sent or logged; the update check
// records that nothing was asked, and the connection settles offline (the
// browser then searches the library on disk) without a notice.
TEST_F(NoServer, TheInstancesOwnRequestsAreNeitherSentNorLogged)
{
    for (const auto& c : noServerCases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders caseFolders;
        const auto p = caseProcessor(c);
        BusRecorder caseBus(p.get(), {started, lost});

        auto ping = std::make_shared<QXVPingTestRequest>(p.get());
        ping->suppressConnectionIssues = true; // as the instance's start-up check
        p->requests->addRequest(ping);
        p->requests->addRequest(
            std::make_shared<QXVEventRequest>(p.get(), "v3_test", nlohmann::json::object()));
        EXPECT_TRUE(p->requests->getQueuedRequests().empty());
        QXVCheckForUpdateJob check(p.get());
        runOffMessageThread(check);
        EXPECT_EQ(p->requests->getUpdateCheckState(), QXVUpdateCheckState::noServer);
        QXVDownloadUpdateJob download(p.get());
        runOffMessageThread(download);
        const auto destination = caseFolders.root().getChildFile("x.exe");
        QXVDownloadRequest file(p.get());
        file.initialize("Installer", fake.baseUrl() + "/installer", destination);
        EXPECT_TRUE(performOffMessageThread(file).unsent);
        ASSERT_TRUE(waitUntilNoJobs(*p->pools, 10000));
        runMessageLoopFor(30);

        EXPECT_EQ(fake.countExchanges(), 0u);
        EXPECT_FALSE(destination.exists());
        const auto log = ScopedTestFolders::readLog();
        for (const char* line : {"[Ping Test", "[Update Request", "[Event Request", "[Download Request",
                                 "request manager queue", "request failed", "event post"})
            EXPECT_TRUE(linesContaining(log, line).empty()) << line;
        EXPECT_EQ(p->issues->getNumIssues(), 0);
        EXPECT_TRUE(p->requests->isConnectionStateKnown());
        EXPECT_FALSE(p->requests->isConnected());
        EXPECT_EQ(caseBus.count(lost), 1);
        EXPECT_EQ(caseBus.count(started), 0);
    }
}
