/*
 * Checks how the outcome of a request moves the known connection state, the gained and lost
 * messages on the bus, and the count of ConnectionFailed issues. Requests run off the message
 * thread or through the queue, while the test thread dispatches messages until the expected one
 * arrives. The first tests start with an unknown state and a refused back-end; the fixture tests
 * first go online against the fake and then refuse, stop or lose a request.
 */
#include "support/BackendTest.h"

#include "managers/QXVPingTestRequest.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

// The test runs are loopback-only: an address that is no loopback literal is
// refused by the HTTP client before anything is sent, as on a host or machine
// that does not let the plug-in reach the back-end.
namespace
{
constexpr const char* gained = "NETWORK_CONNECTION_GAINED";
constexpr const char* lost = "NETWORK_CONNECTION_LOST";
const juce::String unreachableHost = "https://backend.invalid";

// A request to an address of its own.
class AddressRequest : public QXVRequestBase
{
public:
    // Without a file this is a plain web request; a file given as downloadTo switches the
    // transport to a download into it. The address is used as it stands, so it can point away from
    // the processor's back-end.
    AddressRequest(QXVProcessorInterface* processor, const juce::String& address,
                   const juce::File& downloadTo = {})
        : QXVRequestBase("Address Request", processor)
    {
        url = address;
        if (downloadTo != juce::File())
        {
            transport = static_cast<int>(QXVRequestTransport::DownloadToFile);
            destination = downloadTo;
        }
    }
};
} // namespace

TEST(ConnectionRefusal, ARefusedBackendSettlesTheStateOffline)
{
    struct Case
    {
        const char* name;
        bool download;
        bool suppressIssues;
        int connectionIssues;
    };
    // The suppressed case still expects the offline state and the lost message; suppression takes
    // away just the issue.
    const Case cases[] = {
        {"web request", false, false, 1},
        {"download", true, false, 1},
        {"start-up check (issues suppressed)", false, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders folders;
        BackendTestProcessor processor(unreachableHost);
        BusRecorder bus(&processor, {gained, lost});
        AddressRequest request(&processor, unreachableHost + "/api/v1/health",
                               c.download ? folders.root().getChildFile("file.bin") : juce::File());
        request.suppressConnectionIssues = c.suppressIssues;

        const auto response = performOffMessageThread(request);
        EXPECT_EQ(response.status, QXVRequestStatus::Refused);
        EXPECT_TRUE(response.addressRefused);
        // The lost message is delivered through the message loop, so it may come after the
        // response and has to be waited for.
        ASSERT_TRUE(dispatchUntil([&] { return bus.count(lost) == 1; }, 2000));
        EXPECT_TRUE(processor.requests->isConnectionStateKnown());
        EXPECT_FALSE(processor.requests->isConnected());
        EXPECT_EQ(processor.countIssues<QXVIssues::ConnectionFailed>(), c.connectionIssues);

        // Further refusals change nothing.
        AddressRequest again(&processor, unreachableHost + "/api/v2/graphql");
        // The state is already offline, so neither count may move. This holds in the suppressed
        // case too, where the count stays 0 although this second request does not set the
        // suppression itself.
        performOffMessageThread(again);
        runMessageLoopFor(20);
        EXPECT_EQ(bus.count(lost), 1);
        EXPECT_EQ(processor.countIssues<QXVIssues::ConnectionFailed>(), c.connectionIssues);
    }
}

// The same outcome by way of the request queue, where no response is returned to the test and the
// state has to be polled.
TEST(ConnectionRefusal, TheStartUpCheckOfARefusedBackendSettlesTheState)
{
    ScopedTestFolders folders;
    BackendTestProcessor processor(unreachableHost);
    BusRecorder bus(&processor, {lost});
    auto ping = std::make_shared<QXVPingTestRequest>(&processor);
    ping->suppressConnectionIssues = true;
    processor.requests->addRequest(ping);
    ASSERT_TRUE(dispatchUntil([&] { return processor.requests->isConnectionStateKnown(); }, 5000));
    EXPECT_FALSE(processor.requests->isConnected());
    // A second wait, because the state can be known before its message has been dispatched.
    ASSERT_TRUE(dispatchUntil([&] { return bus.count(lost) == 1; }, 2000));
    EXPECT_EQ(processor.countIssues<QXVIssues::ConnectionFailed>(), 0);
    // Lets the queue finish with the request before the processor goes out of scope.
    EXPECT_TRUE(waitUntilQueueEmpty(*processor.requests, 5000));
}

class ConnectionRefusalOnline : public BackendTest
{
protected:
    // The base class has created the processor by the time the recorder is built, and the
    // recorder, a member of the derived class, is destroyed before it.
    ConnectionRefusalOnline() : bus(processor.get(), {gained, lost}) {}

    // Call this once per test, since it waits for exactly one gained message. A failed ASSERT ends
    // this helper but not the test that called it.
    void goOnline()
    {
        fake.setHealth(FakeBackend::Health::ok);
        TestRequest health(pi(), "/api/v1/health");
        ASSERT_TRUE(performOffMessageThread(health).isSuccessful());
        ASSERT_TRUE(dispatchUntil([&] { return bus.count(gained) == 1; }, 2000));
        ASSERT_TRUE(requests().isConnected());
    }

    BusRecorder bus;
};

TEST_F(ConnectionRefusalOnline, ARefusedAddressDoesNotOverrideAnAnswerThatShowedTheBackendOnline)
{
    goOnline();
    // A picture address from an answer that this client does not contact.
    for (const auto* address : {"https://cdn.invalid/picture.png", "http://203.0.113.9/picture.png"})
    {
        SCOPED_TRACE(address);
        AddressRequest request(pi(), address);
        EXPECT_EQ(performOffMessageThread(request).status, QXVRequestStatus::Refused);
    }
    // Nothing is expected here, so the loop runs for a fixed time to let a wrongly sent lost
    // message show up in the count.
    runMessageLoopFor(30);
    EXPECT_TRUE(requests().isConnectionStateKnown());
    EXPECT_TRUE(requests().isConnected());
    EXPECT_EQ(bus.count(lost), 0);
    EXPECT_EQ(processor->countIssues<QXVIssues::ConnectionFailed>(), 0);
}

TEST_F(ConnectionRefusalOnline, AStoppedRequestKeepsAKnownStateAndAStoppedBackendIsOffline)
{
    goOnline();

    // A stop (teardown) says nothing about the back-end.
    fake.route("GET", "/slow", FakeAnswer::stalled());
    auto slow = std::make_shared<TestRequest>(pi(), "/slow");
    requests().addRequest(slow);
    // The stalled request must have reached the fake first; otherwise the shutdown could come
    // before it started, and no running request would be stopped.
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, "/slow"));
    requests().beginShutdown();
    ASSERT_TRUE(processor->pools->stopAllJobs());
    runMessageLoopFor(30);
    EXPECT_TRUE(requests().isConnected());
    EXPECT_EQ(bus.count(lost), 0);
}

TEST_F(ConnectionRefusalOnline, ABackendThatStopsAnsweringIsOffline)
{
    goOnline();
    fake.stop();
    TestRequest health(pi(), "/api/v1/health");
    // The fake's address is still one the client may contact, so the failure is NetworkFailure and
    // not Refused. Unlike a refusal once online, it does change the state.
    EXPECT_EQ(performOffMessageThread(health).status, QXVRequestStatus::NetworkFailure);
    ASSERT_TRUE(dispatchUntil([&] { return bus.count(lost) == 1; }, 2000));
    EXPECT_TRUE(requests().isConnectionStateKnown());
    EXPECT_FALSE(requests().isConnected());
}
