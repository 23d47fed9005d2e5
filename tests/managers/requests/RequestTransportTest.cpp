/*
 * Runs real requests against a scripted HTTP server and compares what the caller gets back with
 * what the server, the log, the issue list and the disk show afterwards. A typical test sets a
 * route on `fake`, builds a request, lets performOffMessageThread carry it out and then checks the
 * status and the recorded exchanges. The fixtures build on BackendTest: one adds a download target
 * and its older "good" file, one a short deadline and a recorder of connection events, one a check
 * for certificates. Routes, limits and scoped overrides have to be in place before the request is
 * performed.
 */
#include "core/QXVHttpClient.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "support/BackendTest.h"
#include "support/ScopedAccessProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>

using namespace tessaly::test;

namespace
{
using Status = QXVRequestStatus;

// Retries whatever happened (shouldRetry "would say yes").
class AlwaysRetrying : public TestAuthenticatedRequest
{
public:
    using TestAuthenticatedRequest::TestAuthenticatedRequest;
    // The response is ignored, so even a Success would be repeated if the transport asked this
    // rule before looking at the status.
    bool shouldRetry(const QXVRequestResponse&) override { return true; }
};

// Keeps a response together with the wall time it took, for tests that check both how a request
// ended and how soon.
struct Timed
{
    QXVRequestResponse response;
    double milliseconds = 0.0;
};

// The request is taken by its own type, so the same helper serves authenticated, plain and
// download requests. The time covers everything performOffMessageThread does around the request,
// so the bounds checked against it need some slack. steady_clock is used because a change of the
// system time cannot disturb it.
template <typename Request> Timed timedPerform(Request& request)
{
    const auto start = std::chrono::steady_clock::now();
    Timed timed;
    timed.response = performOffMessageThread(request);
    timed.milliseconds = millisecondsSince(start);
    return timed;
}

// The prefix is one request's getLogPrefix(), which keeps retry lines of other requests in the
// same log out of the count.
int retryLines(const juce::String& prefix)
{
    return static_cast<int>(linesContaining(ScopedTestFolders::readLog(), prefix + "retrying after").size());
}

// The certificate store the client checks against while it lives.
struct ScopedCertificateAuthority
{
    // The setting lives in qxv::http and outlasts this object, so the destructor has to take it
    // back or later tests would check against this authority. It sets an empty file, not the value
    // found before, so two of these must not be nested.
    explicit ScopedCertificateAuthority(const juce::File& ca)
    {
        qxv::http::setCertificateAuthorityFileForTesting(ca);
    }
    ~ScopedCertificateAuthority() { qxv::http::setCertificateAuthorityFileForTesting({}); }
};
} // namespace

//==============================================================================
using WebStreamTransport = BackendTest;

// Here the retry rule says yes to everything, so a single exchange and an unset `retried` flag
// show that a success ends the request before the rule counts.
TEST_F(WebStreamTransport, ASuccessEndsAtOnceWhateverTheRetryRuleSays)
{
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    AlwaysRetrying request(pi());
    EXPECT_EQ(performOffMessageThread(request).status, Status::Success);
    EXPECT_EQ(fake.countExchanges("/api/test"), 1u);
    EXPECT_FALSE(request.retried);
}

TEST_F(WebStreamTransport, A401IsRetriedOnceWithARenewedToken)
{
    // The first exchange gets the 401 and the second the text. Between them the token is renewed
    // once, which is why the recorded headers go from tok-1 to tok-2; a retry that reused the old
    // header would show tok-1 twice.
    fake.routeSequence("GET", "/api/test", {FakeAnswer::withStatus(401), FakeAnswer::text("ok")});
    TestAuthenticatedRequest request(pi());
    EXPECT_EQ(performOffMessageThread(request).status, Status::Success);
    const auto seen = fake.exchangesTo("/api/test");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(seen[1].header("Authorization"), "Bearer tok-2");
    EXPECT_EQ(processor->account.renewals.load(), 1);
    const auto lines = linesContaining(ScopedTestFolders::readLog(), "retrying after");
    ASSERT_EQ(lines.size(), 1u);
    // Level, request prefix and message are matched as one piece, so the line must be a WARN and
    // must belong to this very request.
    EXPECT_TRUE(lines[0].contains("[WARN ] " + request.getLogPrefix() +
                                  "retrying after response status BadStatus code=401"))
        << lines[0];
}

TEST_F(WebStreamTransport, ASecond401IsTheResultAfterASecondRenewal)
{
    fake.route("GET", "/api/test", FakeAnswer::withStatus(401));
    TestAuthenticatedRequest request(pi());
    const auto response = performOffMessageThread(request);
    EXPECT_EQ(response.status, Status::BadStatus);
    EXPECT_EQ(response.httpCode, 401);
    EXPECT_EQ(fake.countExchanges("/api/test"), 2u);
    // The second 401 renews the token as well, although no third exchange follows to use it. So
    // two exchanges go with two renewals, while a 401 followed by a success needs only one.
    EXPECT_EQ(processor->account.renewals.load(), 2);
}

TEST_F(WebStreamTransport, NothingListeningIsANetworkFailureWithoutRetry)
{
    TestAuthenticatedRequest request(pi());
    // Nobody listens on this port, so the connection is turned down at once instead of running
    // into a deadline.
    request.url = "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/api/test";
    const auto timed = timedPerform(request);
    EXPECT_EQ(timed.response.status, Status::NetworkFailure);
    // Without an answer there is no status code, and the optional stays empty instead of holding
    // 0. Token renewal and retry are tied to what a server answered, so neither may happen here.
    EXPECT_FALSE(timed.response.httpCode.has_value());
    EXPECT_LT(timed.milliseconds, 1000.0);
    EXPECT_FALSE(request.retried);
    EXPECT_EQ(processor->account.renewals.load(), 0);
    EXPECT_EQ(retryLines(request.getLogPrefix()), 0);
}

//==============================================================================
class DownloadTransport : public BackendTest
{
protected:
    // Only names the folder and does not create it. Tests about missing folders rely on that; the
    // others call createDirectory or writeGoodFile first.
    juce::File folder() const { return folders.root().getChildFile("downloads"); }
    juce::File target() const { return folder().getChildFile("content.bin"); }

    // The request comes back initialized but not started, so a test can still change its limits
    // before performing it.
    std::shared_ptr<QXVDownloadRequest> download(const std::string& path, const juce::File& destination)
    {
        auto request = std::make_shared<QXVDownloadRequest>(pi());
        request->initialize("Test", fake.url(path), destination);
        return request;
    }

    // Puts an older, complete file at the target, which a failed download must leave as it was.
    // ASSERT_TRUE leaves only this helper when it fails; the calling test goes on.
    void writeGoodFile() const
    {
        folder().createDirectory();
        ASSERT_TRUE(target().replaceWithText("the good file"));
    }

    // Runs the download as a pool job, asks the job to stop once the answer is
    // flowing, and expects the request to end early within a second.
    void stopMidTransfer(const std::shared_ptr<QXVDownloadRequest>& request)
    {
        juce::ThreadPool pool(1);
        // The false tells the pool not to delete the job: the shared pointer owns it, and
        // lastResponse is read from it after the pool has let go.
        pool.addJob(request.get(), false);
        ASSERT_TRUE(waitFor(
            [&]
            {
                // Waiting for 3000 sent bytes makes sure that the stop arrives while the body is
                // on its way, not before the connection or the headers. Without it the test could
                // pass by stopping a request that had not begun.
                const auto streams = fake.streams();
                return !streams.empty() && streams.back().bytesSent >= 3000;
            },
            5000));
        const auto start = std::chrono::steady_clock::now();
        // The true asks the running job to stop, and the call then waits up to 5000 ms for it to
        // end. The wait is generous so that a slow stop is reported by the 1000 ms check below
        // with its real time. Only after removeJob has returned true is the worker done with the
        // request, so lastResponse must not be read earlier.
        ASSERT_TRUE(pool.removeJob(request.get(), true, 5000));
        EXPECT_LT(millisecondsSince(start), 1000.0);
        ASSERT_TRUE(request->lastResponse.has_value());
        EXPECT_EQ(request->lastResponse->status, Status::EarlyTermination);
    }

    // Checking the content alone would miss a partial file beside the target, so the whole folder
    // is listed and may hold one entry only.
    void expectGoodFileAlone() const
    {
        EXPECT_EQ(target().loadFileAsString(), "the good file");
        EXPECT_EQ(folderEntries(folder()), juce::StringArray("content.bin")) << "a temporary file was left";
    }
};

TEST_F(DownloadTransport, A404IsRetriedOnceAndLeavesNoFile)
{
    fake.route("GET", "/file", FakeAnswer::withStatus(404));
    auto request = download("/file", target());
    const auto response = performOffMessageThread(*request);
    EXPECT_EQ(response.status, Status::BadStatus);
    EXPECT_EQ(response.httpCode, 404);
    // Two exchanges are the first try and its one retry, which matches the single retry line in
    // the log.
    EXPECT_EQ(fake.exchangesTo("/file").size(), 2u);
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                              request->getLogPrefix() + "retrying after response status BadStatus code=404")
                  .size(),
              1u);
    EXPECT_FALSE(target().exists());
    // The listing also catches a temporary file under another name, which the check of the target
    // alone would not.
    EXPECT_TRUE(folderEntries(folder()).isEmpty());
}

TEST_F(DownloadTransport, AMissingFolderIsCreatedAndTheFileArrivesWhole)
{
    const auto data = FakeBackend::pattern(300000);
    fake.route("GET", "/file", FakeAnswer::bytes(data));
    // None of the folders "downloads", "a" and "b" exists yet, so the request has to create the
    // whole chain and not just the last level.
    const auto nested = folder().getChildFile("a/b/content.bin");
    ASSERT_FALSE(nested.getParentDirectory().exists());
    auto request = download("/file", nested);
    EXPECT_EQ(performOffMessageThread(*request).status, Status::Success);
    juce::MemoryBlock stored;
    ASSERT_TRUE(nested.loadFileAsData(stored));
    // The string is built from pointer and size, so a zero byte in the data would not cut the
    // comparison short. The size is compared along with the content.
    EXPECT_EQ(std::string(static_cast<const char*>(stored.getData()), stored.getSize()), data);
    EXPECT_EQ(folderEntries(nested.getParentDirectory()), juce::StringArray("content.bin"));
}

TEST_F(DownloadTransport, DownloadsStartedTogetherIntoOneNewFolderAllArrive)
{
    fake.route("GET", "/file", FakeAnswer::bytes("content"));
    // A clash between threads need not show on the first try, so the race is run five times, each
    // with a parent folder that does not exist yet.
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        // Every download makes its own folder below one new parent at the same moment.
        const auto parent = folder().getChildFile("round" + juce::String(round)).getChildFile("kind");
        std::vector<std::shared_ptr<QXVDownloadRequest>> requests;
        for (int i = 0; i < 12; ++i)
            requests.push_back(
                download("/file", parent.getChildFile("item" + juce::String(i)).getChildFile("f.bin")));
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        // Sized before the threads start and never resized, so each worker can write its own
        // element without a lock. The results are read only after all workers have been joined.
        std::vector<QXVRequestResponse> responses(requests.size());
        for (size_t i = 0; i < requests.size(); ++i)
            workers.emplace_back(
                [&, i]
                {
                    // Works as a starting gate: each of the 12 threads counts itself in and then
                    // yields until the counter has reached 12. They leave the loop nearly together
                    // and compete to create the same parent, and a thread that finds the folder
                    // just made by another must not take that for a failure. Without the gate the
                    // first download might be over before the last thread exists.
                    ++ready;
                    while (ready.load() < static_cast<int>(requests.size()))
                        std::this_thread::yield();
                    responses[i] = requests[i]->performRequest();
                });
        for (auto& worker : workers)
            worker.join();
        for (size_t i = 0; i < responses.size(); ++i)
            EXPECT_EQ(responses[i].status, Status::Success) << "download " << i;
    }
}

TEST_F(DownloadTransport, AFolderThatFailsTheAccessCheckIsNotDownloadedInto)
{
    folder().createDirectory();
    ScopedAccessProbe probe;
    // The probe goes by the full path, so it has to be given the same folder that the download
    // derives from its target.
    probe.unreadable.insert(folder().getFullPathName());
    fake.route("GET", "/file", FakeAnswer::bytes("abc"));
    auto request = download("/file", target());
    EXPECT_EQ(performOffMessageThread(*request).status, Status::PermissionsFailure);
    // No exchange at all shows that the folder is checked before the server is contacted, not
    // after the content has arrived.
    EXPECT_EQ(fake.countExchanges(), 0u);
    EXPECT_FALSE(target().exists());
}

TEST_F(DownloadTransport, AFailedOrStoppedRedownloadKeepsTheGoodFile)
{
    // Three ways to lose a download: /500 fails by its status, /short breaks off within the body,
    // and /slow lasts long enough to be stopped by its job.
    fake.route("GET", "/500", FakeAnswer::withStatus(500));
    fake.route("GET", "/short", FakeAnswer::truncated(1000, 10));
    fake.route("GET", "/slow", FakeAnswer::drip(1000000, 1000, 50));

    for (const char* path : {"/500", "/short"})
    {
        SCOPED_TRACE(path);
        writeGoodFile();
        auto request = download(path, target());
        // The two paths end with different statuses, BadStatus and NetworkFailure, so the loop
        // only asks that neither is a Success.
        EXPECT_NE(performOffMessageThread(*request).status, Status::Success);
        expectGoodFileAlone();
    }

    // Stopped by its job mid-transfer.
    writeGoodFile();
    stopMidTransfer(download("/slow", target()));
    expectGoodFileAlone();
}

TEST_F(DownloadTransport, AStopMidTransferLeavesNoPartialFile)
{
    fake.route("GET", "/slow", FakeAnswer::drip(1000000, 1000, 50));
    // No good file is written first, unlike in the test above, so the folder must be entirely
    // empty after the stop.
    stopMidTransfer(download("/slow", target()));
    EXPECT_TRUE(folderEntries(folder()).isEmpty());
}

TEST_F(DownloadTransport, AFailedRenameIsAFileFailure)
{
    fake.route("GET", "/file", FakeAnswer::bytes("abc"));
    // A folder with a file in it sits at the target path, and a file cannot be renamed over that.
    // The answer itself arrives without trouble, so the failure belongs to the file step and not
    // to the network. The obstacle must keep its content, and the temporary file must be gone from
    // the folder.
    ASSERT_TRUE(target().createDirectory());
    ASSERT_TRUE(target().getChildFile("inside.txt").replaceWithText("keep"));
    auto request = download("/file", target());
    EXPECT_EQ(performOffMessageThread(*request).status, Status::FileFailure);
    EXPECT_EQ(target().getChildFile("inside.txt").loadFileAsString(), "keep");
    EXPECT_EQ(folderEntries(folder()), juce::StringArray("content.bin"));
}

TEST_F(DownloadTransport, AStalledDownloadWaitsWithoutSpinning)
{
    fake.route("GET", "/stall", FakeAnswer::stalled());
    auto request = download("/stall", target());
    // Ends after 2 s below 1 kB/s.
    request->limits.downloadLowSpeedBytesPerSecond = 1024;
    request->limits.downloadLowSpeedSeconds = 2;

    // RUSAGE_THREAD reports the CPU time of the calling thread only, so both readings have to be
    // taken inside the worker, right around performRequest. Read from the test's own thread they
    // would say nothing about the download.
    rusage before{}, after{};
    std::thread worker(
        [&]
        {
            getrusage(RUSAGE_THREAD, &before);
            request->performRequest();
            getrusage(RUSAGE_THREAD, &after);
        });
    worker.join();
    const auto cpuMs = [](const rusage& u)
    {
        // Adds user and system time and turns both parts into milliseconds: 1 s and 250000 µs give
        // 1000 + 250 = 1250.
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    EXPECT_EQ(request->lastResponse->status, Status::NetworkFailure);
    // The request waits for about 2 s of wall time. A loop that polled without sleeping would use
    // close to 2000 ms of CPU in that time, so 100 ms separates waiting from spinning clearly.
    EXPECT_LT(cpuMs(after) - cpuMs(before), 100.0);
    EXPECT_FALSE(target().exists());
}

TEST_F(DownloadTransport, DownloadCapsRefuseTheAnswerAndKeepTheOlderFile)
{
    // Both answers are larger than the cap, but only the first states its size up front. The
    // chunked one can be refused only by counting the bytes as they come in, so the cap has to
    // hold in both places.
    fake.route("GET", "/declared", FakeAnswer::generated(2 * 1024 * 1024));
    fake.route("GET", "/chunked", FakeAnswer::generated(4 * 1024 * 1024, true));
    for (const char* path : {"/declared", "/chunked"})
    {
        SCOPED_TRACE(path);
        writeGoodFile();
        auto request = download(path, target());
        // 1024 * 1024 is 1048576, the number the failure reason has to name.
        request->limits.maxDownloadBytes = 1024 * 1024;
        const auto response = performOffMessageThread(*request);
        EXPECT_EQ(response.status, Status::Refused);
        EXPECT_TRUE(response.failureReason.contains("1048576")) << response.failureReason;
        expectGoodFileAlone();
    }
}

TEST_F(DownloadTransport, AddressesOtherThanHttpsOrLoopbackHttpAreNeverContacted)
{
    // Each address breaks a different rule: a file scheme, an ftp scheme, plain http to a host
    // that is not loopback, and a user name and password inside an otherwise acceptable https
    // loopback address.
    for (const char* address :
         {"file:///etc/hostname", "ftp://127.0.0.1/x", "http://192.0.2.1/x", "https://user:pw@127.0.0.1/x"})
    {
        SCOPED_TRACE(address);
        auto request = std::make_shared<QXVDownloadRequest>(pi());
        request->initialize("Test", address, target());
        const auto timed = timedPerform(*request);
        EXPECT_EQ(timed.response.status, Status::Refused);
        EXPECT_TRUE(timed.response.failureReason.startsWith("refused address "))
            << timed.response.failureReason;
        EXPECT_FALSE(target().exists());
    }
    EXPECT_EQ(fake.countExchanges(), 0u);
    const auto log = ScopedTestFolders::readLog();
    EXPECT_TRUE(log.contains("refused address https://127.0.0.1/x")) << log;
    EXPECT_FALSE(log.contains("pw@"));
    EXPECT_FALSE(log.contains("user:pw"));
}

//==============================================================================
class NetworkFaults : public BackendTest
{
protected:
    // Base classes are built before members, so `processor` already exists when the recorder is
    // given it. Only the two named events are recorded.
    NetworkFaults() : recorder(processor.get(), {"NETWORK_CONNECTION_LOST", "NETWORK_CONNECTION_GAINED"}) {}

    std::shared_ptr<TestRequest> request(const std::string& path)
    {
        auto r = std::make_shared<TestRequest>(pi(), juce::String(path));
        // Keeps the tests with stalled answers short. A test whose answer may take longer has to
        // raise this limit itself.
        r->limits.webStreamDeadlineMs = 1000;
        return r;
    }

    // Returns the request's one failure line. With any other number of lines it returns a text
    // such as "(0 lines)", which fails the caller's endsWith check and shows the count in the
    // message.
    juce::String failureLine(const QXVRequestBase& r) const
    {
        const auto lines =
            linesContaining(ScopedTestFolders::readLog(), r.getLogPrefix() + "request failed.");
        return lines.size() == 1 ? lines[0] : juce::String("(" + juce::String(lines.size()) + " lines)");
    }

    BusRecorder recorder;
};

TEST_F(NetworkFaults, LostConnectionsEndInTimeAndRaiseTheConnectionIssue)
{
    fake.route("GET", "/silent", FakeAnswer::stalled());
    fake.route("GET", "/drip", FakeAnswer::drip(100000, 10, 100));
    fake.route("GET", "/short", FakeAnswer::truncated(1000, 10));
    // With a deadline of 1000 ms the two timed-out cases must last at least 900 ms and end well
    // before 5000. /drip keeps sending all the while, so the deadline has to cover the whole
    // exchange and not just the silence between bytes. "closed" is no route but a marker for which
    // the loop puts in an unused port. It has to stay first, because only the first failure is
    // expected in the log.
    const struct
    {
        std::string path;
        double atLeastMs, atMostMs;
        const char* reasonWord;
    } cases[] = {
        {"closed", 0.0, 1000.0, "connect"},
        {"/silent", 900.0, 5000.0, "timed out"},
        {"/drip", 900.0, 5000.0, "timed out"},
        {"/short", 0.0, 1000.0, "remaining"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto r = request(c.path);
        if (c.path == "closed")
            r->url = "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/x";
        const auto timed = timedPerform(*r);
        EXPECT_EQ(timed.response.status, Status::NetworkFailure);
        EXPECT_GE(timed.milliseconds, c.atLeastMs);
        EXPECT_LT(timed.milliseconds, c.atMostMs);
        EXPECT_TRUE(timed.response.failureReason.containsIgnoreCase(c.reasonWord))
            << timed.response.failureReason;
        // The first failure is a WARN; once the connection is known lost they go to DEBUG.
        const auto lines =
            linesContaining(ScopedTestFolders::readLog(), r->getLogPrefix() + "request failed.");
        if (c.path == "closed")
        {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].endsWith(
                "[WARN ] " + r->getLogPrefix() +
                "request failed. status=NetworkFailure reason=" + timed.response.failureReason))
                << lines[0];
        }
        else
        {
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
    // Four requests failed, yet there is one issue and one event: they mark the change from
    // connected to lost, not the single failure.
    ASSERT_EQ(processor->countIssues<QXVIssues::ConnectionFailed>(), 1);
    auto issue = processor->findIssue<QXVIssues::ConnectionFailed>();
    EXPECT_EQ(issue->getTitle(), "Connection failed");
    EXPECT_EQ(issue->getDescription(), "Please check your internet connection.");
    EXPECT_EQ(issue->getQuestion(), "Once online, reconnect in Explore.");
    // The event is waited for with the message loop running, since it need not have been delivered
    // when the request returns.
    ASSERT_TRUE(dispatchUntil([&] { return recorder.count("NETWORK_CONNECTION_LOST") == 1; }, 2000));
    EXPECT_EQ(recorder.count("NETWORK_CONNECTION_GAINED"), 0);
}

TEST_F(NetworkFaults, AShortDownloadLeavesNoFile)
{
    fake.route("GET", "/short", FakeAnswer::truncated(1000, 10));
    // The folder "d" does not exist beforehand, and after the failure it must hold nothing,
    // neither the file nor a partial one.
    const auto destination = folders.root().getChildFile("d/file.bin");
    QXVDownloadRequest download(pi());
    download.initialize("Test", fake.url("/short"), destination);
    EXPECT_EQ(performOffMessageThread(download).status, Status::NetworkFailure);
    EXPECT_TRUE(folderEntries(destination.getParentDirectory()).isEmpty());
}

TEST_F(NetworkFaults, A503IsMaintenanceAndA500LeavesTheStateConnected)
{
    fake.route("GET", "/500", FakeAnswer::withStatus(500));
    fake.route("GET", "/503", FakeAnswer::withStatus(503));

    auto first = request("/500");
    auto response = performOffMessageThread(*first);
    EXPECT_EQ(response.status, Status::BadStatus);
    EXPECT_EQ(response.httpCode, 500);
    EXPECT_TRUE(failureLine(*first).endsWith("request failed. status=BadStatus code=500"))
        << failureLine(*first);
    // A 500 still proves that the server was reached, so the connection counts as up and no issue
    // is raised. This request has to come before the 503, which turns the state to not connected.
    EXPECT_TRUE(requests().isConnected());
    EXPECT_FALSE(processor->issues->hasIssues());

    auto second = request("/503");
    response = performOffMessageThread(*second);
    EXPECT_EQ(response.httpCode, 503);
    EXPECT_TRUE(failureLine(*second).endsWith("code=503")) << failureLine(*second);
    ASSERT_EQ(processor->countIssues<QXVIssues::MaintenanceMode>(), 1);
    auto issue = processor->findIssue<QXVIssues::MaintenanceMode>();
    EXPECT_EQ(issue->getTitle(), "Maintenance mode");
    EXPECT_EQ(issue->getDescription(), "Please try again later.");
    EXPECT_FALSE(requests().isConnected());
}

TEST_F(NetworkFaults, RedirectsAreBoundedAndDropTheBearerOffTheOrigin)
{
    fake.route("GET", "/loop", FakeAnswer::redirect("/loop"));
    auto looping = std::make_shared<TestAuthenticatedRequest>(pi(), "/loop");
    const auto refused = performOffMessageThread(*looping);
    EXPECT_EQ(refused.status, Status::Refused);
    EXPECT_TRUE(refused.failureReason.contains("redirect limit")) << refused.failureReason;
    // Four exchanges are the first request and three redirects followed; the next redirect is
    // refused. The refusal is a decision of the client, so it tells nothing about the connection:
    // its state stays unknown and no issue appears.
    EXPECT_EQ(fake.countExchanges("/loop"), 4u);
    EXPECT_FALSE(requests().isConnectionStateKnown());
    EXPECT_FALSE(processor->issues->hasIssues());

    // Within the origin the bearer stays; to another port it is dropped.
    FakeBackend other;
    // A second server has its own port and is therefore another origin, even though both run on
    // the same machine.
    other.route("GET", "/target", FakeAnswer::text("there"));
    fake.route("GET", "/same", FakeAnswer::redirect("/here"));
    fake.route("GET", "/here", FakeAnswer::text("here"));
    fake.route("GET", "/away", FakeAnswer::redirect(other.url("/target").toStdString()));
    auto same = std::make_shared<TestAuthenticatedRequest>(pi(), "/same");
    auto away = std::make_shared<TestAuthenticatedRequest>(pi(), "/away");
    EXPECT_EQ(performOffMessageThread(*same).responseText, juce::String("here"));
    EXPECT_EQ(performOffMessageThread(*away).responseText, juce::String("there"));
    ASSERT_EQ(fake.exchangesTo("/here").size(), 1u);
    EXPECT_EQ(fake.exchangesTo("/here")[0].header("Authorization"), "Bearer tok-1");
    ASSERT_EQ(other.exchangesTo("/target").size(), 1u);
    EXPECT_FALSE(other.exchangesTo("/target")[0].hasHeader("Authorization"));
}

TEST_F(NetworkFaults, AnAnswerOverTheCapIsRefusedWithoutReadingIt)
{
    fake.route("GET", "/huge", FakeAnswer::generated(100 * 1024 * 1024));
    auto huge = request("/huge");
    // The usual 1000 ms might end the transfer before the size does, so the deadline is moved out
    // of the way.
    huge->limits.webStreamDeadlineMs = 30000;
    const auto response = performOffMessageThread(*huge);
    EXPECT_EQ(response.status, Status::Refused);
    EXPECT_FALSE(response.responseText.has_value());
    // 16777216 is 16 * 1024 * 1024, far below the 100 MiB on offer.
    EXPECT_EQ(response.failureReason, "answer exceeds 16777216 bytes");
    EXPECT_TRUE(failureLine(*huge).endsWith("status=Refused reason=answer exceeds 16777216 bytes"));
    // The server may still be writing when the client has already returned, so its record is final
    // only once the stream has ended.
    ASSERT_TRUE(fake.waitForStreamsEnded(5000));
    const auto streams = fake.streams();
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0].closedEarly);
    // The server may have pushed data that the client never read, so the bound lies at 20 MiB,
    // somewhat above the cap and far below the full answer.
    EXPECT_LT(streams[0].bytesSent, 20u * 1024u * 1024u);
    EXPECT_FALSE(processor->issues->hasIssues());
    EXPECT_FALSE(requests().isConnectionStateKnown());
}

TEST_F(NetworkFaults, OtherHostsAreRefusedAtOnceInTheLoopbackOnlyMode)
{
    ASSERT_TRUE(qxv::http::isLoopbackOnlyMode()) << "the test process runs isolated";
    for (const char* address :
         {"https://api.brenvik.example/api/v1/health", "https://192.0.2.1/x", "https://localhost:1/x"})
    {
        SCOPED_TRACE(address);
        qxv::http::Exchange exchange;
        exchange.url = address;
        qxv::http::MemorySink sink;
        const auto start = std::chrono::steady_clock::now();
        const auto result = qxv::http::perform(exchange, sink);
        EXPECT_LT(millisecondsSince(start), 50.0);
        EXPECT_EQ(result.outcome, qxv::http::Outcome::Refused);
        EXPECT_EQ(result.exchanges, 0);

        TestRequest r(pi());
        r.url = address;
        EXPECT_EQ(performOffMessageThread(r).status, Status::Refused);
    }
    EXPECT_FALSE(requests().isConnectionStateKnown());
    EXPECT_FALSE(processor->issues->hasIssues());
}

TEST_F(NetworkFaults, MalformedOrErrorJsonIsAParseFailureThatCountsAsConnected)
{
    fake.route("GET", "/bad", FakeAnswer::text("{\"a\": [1, 2"));
    fake.route("GET", "/junk", FakeAnswer::text("<html>oops</html>"));
    // This one is well-formed JSON, but an answer that carries "errors" is treated like one that
    // cannot be parsed.
    fake.route("GET", "/errors", FakeAnswer::json({{"errors", {{{"message", "no"}}}}}));
    fake.route("GET", "/good", FakeAnswer::json({{"data", 1}}));
    for (const char* path : {"/bad", "/junk", "/errors"})
    {
        SCOPED_TRACE(path);
        TestJsonRequest r(pi(), path);
        EXPECT_EQ(performOffMessageThread(r).status, Status::JSONParseFailure);
        // The server did answer, so a body that cannot be used must not make the connection count
        // as lost.
        EXPECT_TRUE(requests().isConnected());
    }
    TestJsonRequest good(pi(), "/good");
    EXPECT_EQ(performOffMessageThread(good).status, Status::Success);
    // "oops" is part of the /junk body, so this shows that the content of a bad answer is not
    // copied into the log.
    EXPECT_FALSE(ScopedTestFolders::readLog().contains("oops"));
}

//==============================================================================
class HttpsTransport : public BackendTest
{
protected:
    // Skipping in SetUp keeps the test body from running at all, so the tests below can use the
    // certificates without asking again whether they were made.
    void SetUp() override
    {
        if (!TestCertificates::get().made)
            GTEST_SKIP() << "no test certificates: " << TestCertificates::get().problem;
    }
};

TEST_F(HttpsTransport, CertificatesAndHostNamesAreChecked)
{
    const auto& certificates = TestCertificates::get();
    // Has to be set before the first request and to live until the last one, since the good
    // server's certificate is accepted only on the strength of this authority.
    ScopedCertificateAuthority authority(certificates.caCertificate);

    FakeBackend good(certificates.server);
    ASSERT_TRUE(good.isRunning());
    good.route("GET", "/ok", FakeAnswer::text("secure"));
    TestRequest trusted(pi());
    trusted.url = good.url("/ok");
    const auto response = performOffMessageThread(trusted);
    EXPECT_EQ(response.status, Status::Success) << response.failureReason;
    EXPECT_EQ(response.responseText, juce::String("secure"));

    // Both servers run and would answer, so only the certificate can be the cause of the failure:
    // one is self-signed, the other made out for localhost only.
    for (const auto* https : {&certificates.selfSigned, &certificates.localhostOnly})
    {
        FakeBackend doubtful(*https);
        ASSERT_TRUE(doubtful.isRunning());
        doubtful.route("GET", "/ok", FakeAnswer::text("never"));
        TestRequest r(pi());
        r.url = doubtful.url("/ok");
        const auto refused = performOffMessageThread(r);
        EXPECT_EQ(refused.status, Status::NetworkFailure);
        EXPECT_TRUE(refused.failureReason.containsIgnoreCase("certificate")) << refused.failureReason;
        // The connection is given up during the TLS handshake, before any HTTP request is sent, so
        // the server has no exchange to record.
        EXPECT_EQ(doubtful.countExchanges(), 0u);
    }
}

TEST_F(HttpsTransport, ARedirectToPlainHttpIsRefused)
{
    const auto& certificates = TestCertificates::get();
    ScopedCertificateAuthority authority(certificates.caCertificate);
    FakeBackend secure(certificates.server);
    fake.route("GET", "/x", FakeAnswer::text("plain"));
    // Plain http to this loopback server is accepted when asked for directly, as the other tests
    // do. What is refused here is the step down from https to http, and the count below shows that
    // it is refused before the second server is contacted.
    secure.route("GET", "/r", FakeAnswer::redirect(fake.url("/x").toStdString()));
    TestRequest r(pi());
    r.url = secure.url("/r");
    const auto response = performOffMessageThread(r);
    EXPECT_EQ(response.status, Status::Refused);
    EXPECT_TRUE(response.failureReason.startsWith("refused address " + fake.url("/x")))
        << response.failureReason;
    EXPECT_EQ(fake.countExchanges(), 0u);
    EXPECT_FALSE(processor->issues->hasIssues());
}
