// How a back-end that cannot be reached settles the connection state: nothing
// listening at its address, a back-end that went away, a host this process may
// not contact; and what leaves the state alone: a stop of our own, a teardown,
// a refused address that is not the back-end's.

#include "core/QXVHttpClient.h"
#include "managers/requests/QXVPingTestRequest.h"
#include "support/BackendTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace tessaly::test;

namespace
{
using Status = QXVRequestStatus;

constexpr const char* gained = "NETWORK_CONNECTION_GAINED";
constexpr const char* lost = "NETWORK_CONNECTION_LOST";

// The loopback address keeps the attempt on this machine, so it fails at connecting and is not
// refused as a foreign host.
juce::String closedAddress()
{
    return "http://127.0.0.1:" + juce::String(FakeBackend::closedPort());
}

// Call this before building the request that should use the address: a request already built keeps
// the earlier one, which the `refusedLater` test depends on.
void pointAt(BackendTestProcessor& processor, const juce::String& address)
{
    processor.globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, address);
}
} // namespace

// Gives the tests a back-end that answers health checks and a recorder for both announcements. The
// recorder exists before a test body sends anything, so its counts start from zero.
class ConnectionRefusal : public BackendTest
{
protected:
    ConnectionRefusal() : bus(processor.get(), {gained, lost}) { fake.setHealth(FakeBackend::Health::ok); }

    // One health check, performed as the pools do, and its outcome.
    QXVRequestResponse ping()
    {
        QXVPingTestRequest request(pi());
        return performOffMessageThread(request);
    }

    // Waits until the bus has delivered what the outcomes posted.
    void settleBus(int lostPosts, int gainedPosts)
    {
        // The result of the wait is dropped, so a timeout does not fail here and callers check the
        // counts themselves. The further 10 ms lets a surplus announcement arrive before they do.
        dispatchUntil([&] { return bus.count(lost) == lostPosts && bus.count(gained) == gainedPosts; }, 2000);
        runMessageLoopFor(10);
    }

    BusRecorder bus;
};

TEST_F(ConnectionRefusal, AnUnreachableBackEndSettlesOfflineOnceAndAnAnswerBringsItBack)
{
    // The refused-host case needs this mode, since without it the request could go out to the
    // network and end with another status.
    ASSERT_TRUE(qxv::http::isLoopbackOnlyMode()) << "the test process runs isolated";
    struct Case
    {
        const char* name;
        Status status;
        // Points the processor at the unreachable back-end (and keeps what it needs alive).
        std::function<std::shared_ptr<void>(BackendTestProcessor&)> unreachable;
    };
    const Case cases[] = {
        {"nothing listening at the address", Status::NetworkFailure,
         [](BackendTestProcessor& p)
         {
             pointAt(p, closedAddress());
             return std::shared_ptr<void>();
         }},
        {"a back-end that went away", Status::NetworkFailure,
         [](BackendTestProcessor& p)
         {
             auto gone = std::make_shared<FakeBackend>();
             pointAt(p, gone->baseUrl());
             // The address is taken while the back-end still runs, and stopping it afterwards
             // leaves the processor pointing at a port that used to answer.
             gone->stop();
             return std::static_pointer_cast<void>(gone);
         }},
        {"a host this process may not contact", Status::Refused,
         [](BackendTestProcessor& p)
         {
             // This attempt ends as `Refused`, not `NetworkFailure`, yet the loop expects the same
             // offline state, issue and announcement from it.
             pointAt(p, "https://api.brenvik.example");
             return std::shared_ptr<void>();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh folders and a fresh processor let every case start with an unknown state and zero
        // counts. The folders are declared first so that they outlive the processor.
        ScopedTestFolders caseFolders;
        BackendTestProcessor p;
        BusRecorder caseBus(&p, {gained, lost});
        const auto keep = c.unreachable(p);

        QXVPingTestRequest first(&p);
        const auto response = performOffMessageThread(first);
        EXPECT_EQ(response.status, c.status) << response.failureReason;
        // No answer arrived, so there is no HTTP code, and the failure must count as a lost
        // connection and not as maintenance.
        EXPECT_FALSE(response.httpCode.has_value());
        EXPECT_TRUE(p.requests->isConnectionStateKnown());
        EXPECT_FALSE(p.requests->isConnected());
        EXPECT_EQ(p.countIssues<QXVIssues::ConnectionFailed>(), 1);
        EXPECT_EQ(p.countIssues<QXVIssues::MaintenanceMode>(), 0);

        // More of the same: still one issue, one announcement.
        QXVPingTestRequest second(&p);
        EXPECT_EQ(performOffMessageThread(second).status, c.status);
        ASSERT_TRUE(dispatchUntil([&] { return caseBus.count(lost) == 1; }, 2000));
        // The wait above ends as soon as the count reaches 1, so the loop runs on for 20 ms to
        // give a second announcement time to show up.
        runMessageLoopFor(20);
        EXPECT_EQ(caseBus.count(lost), 1);
        EXPECT_EQ(p.countIssues<QXVIssues::ConnectionFailed>(), 1);

        // The back-end answers again: online, the issue gone.
        pointAt(p, fake.baseUrl());
        // Built after the address change so that it goes to the answering back-end. The same
        // processor thus moves from offline to online, and `lost` must stay at 1 while `gained`
        // reaches 1.
        QXVPingTestRequest answered(&p);
        EXPECT_EQ(performOffMessageThread(answered).status, Status::Success);
        EXPECT_TRUE(p.requests->isConnected());
        EXPECT_EQ(p.countIssues<QXVIssues::ConnectionFailed>(), 0);
        ASSERT_TRUE(dispatchUntil([&] { return caseBus.count(gained) == 1; }, 2000));
        EXPECT_EQ(caseBus.count(lost), 1);
    }
}

TEST_F(ConnectionRefusal, ARefusedBackEndHostLeavesAKnownOnlineStateAlone)
{
    // An answer showed the back-end online; a request made for another address
    // in force before it (its host refused here) does not turn that around.
    pointAt(*processor, "https://api.brenvik.example");
    // Built while the refused host is the configured address, but performed only after another
    // check has shown the back-end online.
    QXVPingTestRequest refusedLater(pi());
    pointAt(*processor, fake.baseUrl());

    EXPECT_EQ(ping().status, Status::Success);
    ASSERT_TRUE(requests().isConnected());
    const auto refused = performOffMessageThread(refusedLater);
    EXPECT_EQ(refused.status, Status::Refused);
    // The outcome is marked unreachable just the same, so this flag alone must not be enough to
    // turn a known online state to offline.
    EXPECT_TRUE(refused.hostUnreachable);
    // Waits for the single `gained` from the successful ping; a `lost` caused by the refusal would
    // show in the count below.
    settleBus(0, 1);
    EXPECT_TRUE(requests().isConnected());
    EXPECT_FALSE(processor->issues->hasIssues());
    EXPECT_EQ(bus.count(lost), 0);
}

TEST_F(ConnectionRefusal, StopsTeardownsAndRefusalsOfOtherAddressesSettleNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(BackendTestProcessor&, FakeBackend&)> run;
    };
    const Case cases[] = {
        {"a check of our own cancelled while it waits",
         [](BackendTestProcessor& p, FakeBackend& backend)
         {
             // Shared ownership keeps the request alive after the pools drop it, so its state can
             // still be read.
             auto check = std::make_shared<QXVPingTestRequest>(&p);
             p.requests->addRequest(check);
             // The cancel has to hit a check that is already waiting for its answer, not one still
             // queued, so the test first waits for the exchange to reach the back-end.
             ASSERT_TRUE(backend.waitForExchanges(1, 5000, "/api/v1/health"));
             p.pools->removeAllJobs();
             // There is no wait before this line: the request must already be finished when
             // `removeAllJobs` returns.
             EXPECT_EQ(check->state.load(), static_cast<int>(QXVRequestState::Finished));
         }},
        {"a teardown while a check waits",
         [](BackendTestProcessor& p, FakeBackend& backend)
         {
             QXVPingTestRequest check(&p);
             QXVRequestResponse response;
             // `performRequest` blocks while the back-end stalls, so it runs on its own thread and
             // leaves this one free to begin the shutdown. `response` is read only after the join,
             // which keeps the two threads from touching it at once.
             std::thread worker([&] { response = check.performRequest(); });
             ASSERT_TRUE(backend.waitForExchanges(1, 5000, "/api/v1/health"));
             p.requests->beginShutdown();
             worker.join();
             EXPECT_EQ(response.status, Status::EarlyTermination);
         }},
        {"a refused address that is not the back-end's",
         [](BackendTestProcessor& p, FakeBackend&)
         {
             TestRequest picture(&p);
             // This refusal is flagged unreachable like that of a back-end host, but the address
             // is not the configured one, so the connection state must stay unknown.
             picture.url = "https://images.brenvik.example/cover.png";
             const auto response = performOffMessageThread(picture);
             EXPECT_EQ(response.status, Status::Refused);
             EXPECT_TRUE(response.hostUnreachable);
             TestRequest file(&p);
             file.url = "file:///etc/hostname";
             EXPECT_EQ(performOffMessageThread(file).status, Status::Refused);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders caseFolders;
        // Declared before the processor so that it outlives it, and set to stall before a check
        // can reach it.
        FakeBackend stalled;
        stalled.setHealth(FakeBackend::Health::stalled);
        BackendTestProcessor p(stalled.baseUrl());
        BusRecorder caseBus(&p, {gained, lost});
        c.run(p, stalled);
        // No announcement is expected, so there is no count to wait for; a fixed 50 ms gives an
        // unexpected one the chance to arrive.
        runMessageLoopFor(50);
        // The state must remain unknown, which is stricter than not being offline: these outcomes
        // say nothing about the back-end either way.
        EXPECT_FALSE(p.requests->isConnectionStateKnown());
        EXPECT_FALSE(p.issues->hasIssues());
        EXPECT_EQ(caseBus.count(lost), 0);
        EXPECT_EQ(caseBus.count(gained), 0);
    }
}
