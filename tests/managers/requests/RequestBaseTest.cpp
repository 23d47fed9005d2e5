/*
 * Checks what every request shares: how a response reconciles its status with its HTTP code, how
 * ids and log prefixes are formed, what goes over the wire, and how callbacks, logging and the
 * connection state follow from the result. The wire and dispatch tests use the same fixture under
 * two aliases. They route a path on fake, build a request from pi(), run it with
 * performOffMessageThread and compare the response with what fake recorded. Settings that choose
 * the host must be in place before a request is constructed, since that is when they are read.
 */
#include "core/QXVRealtime.h"
#include "managers/requests/QXVAccountService.h"
#include "managers/requests/QXVDownloadRequest.h"
#include "support/BackendTest.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tessaly::test;

namespace
{
using Status = QXVRequestStatus;

// The log lines of the present support folder that contain the needle.
std::vector<juce::String> logLines(const juce::String& needle)
{
    // The log is read afresh on each call, so call this only after the work whose lines are wanted
    // has ended.
    return linesContaining(ScopedTestFolders::readLog(), needle);
}

// Accepts lower-case digits only. The third group must start with 4 (the version) and the fourth
// with 8, 9, a or b (the variant): 3f2504e0-4f89-41d3-9a0c-0305e82c3301 passes through its 41d3
// and 9a0c.
bool isVersion4Uuid(const juce::String& id)
{
    static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(id.toStdString(), form);
}
} // namespace

// The constructor settles contradictions between its two arguments. Success forces the code to
// 200, even when given 404. A failure status given 200 loses the code. A NetworkFailure that does
// have a code, such as 503, becomes BadStatus, because a server evidently answered.
TEST(RequestResponse, ConstructionMakesStatusAndCodeAgree)
{
    const struct
    {
        Status status;
        std::optional<int> code;
        Status expectedStatus;
        std::optional<int> expectedCode;
    } cases[] = {
        {Status::Success, 404, Status::Success, 200},
        {Status::BadStatus, 200, Status::BadStatus, std::nullopt},
        {Status::NetworkFailure, 503, Status::BadStatus, 503},
        {Status::JSONParseFailure, std::nullopt, Status::JSONParseFailure, std::nullopt},
        {Status::Refused, 200, Status::Refused, std::nullopt},
    };
    for (const auto& c : cases)
    {
        const QXVRequestResponse response(c.status, c.code, juce::String("text"));
        SCOPED_TRACE(requestStatusName(c.status));
        EXPECT_EQ(response.status, c.expectedStatus);
        EXPECT_EQ(response.httpCode, c.expectedCode);
        // True for the first row only; an empty optional compared with 200 gives false.
        EXPECT_EQ(response.isSuccessful(), c.expectedCode == 200);
        EXPECT_EQ(response.responseText, juce::String("text"));
    }
}

// The names are looked up by the enumerator's number, 0 to 8, so this also pins the order of the
// enumeration: a new status put in the middle would shift the names after it.
TEST(RequestResponse, StatusNamesAreTheLoggedNames)
{
    const char* names[] = {"Success",     "BadStatus",        "NetworkFailure",   "PermissionsFailure",
                           "FileFailure", "EarlyTermination", "JSONParseFailure", "Unknown",
                           "Refused"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(requestStatusName(static_cast<Status>(i)), names[i]);
}

// A name is padded with dashes to 22 characters and followed by at most eight characters of the
// id. Download Request has 16 characters and gets six dashes; a longer name is kept whole and gets
// none, and an id shorter than eight is used as it is.
TEST(RequestIdentity, PrefixPadsTheNameAndCutsTheId)
{
    EXPECT_EQ(requestLogPrefix("0123abcd-ffff-4fff-8fff-ffffffffffff", "Download Request"),
              "[Download Request------0123abcd] ");
    const juce::String thirty = "Thirty characters long name!!!";
    // Guards the sample itself: the expected prefix below has no dashes, which holds only while
    // the name is longer than the padded width.
    ASSERT_EQ(thirty.length(), 30);
    EXPECT_EQ(requestLogPrefix("0123abcd-0000", thirty), "[" + thirty + "0123abcd] ");
    EXPECT_EQ(requestLogPrefix("ab12c", "Short"), "[Short-----------------ab12c] ");
}

// A plain request's data string holds its own random id, so two requests never match. An image
// request's string is built from the content uuid, name and pool instead, so two requests for the
// same image compare equal until one of these differs.
TEST(RequestIdentity, IdsAreVersion4UuidsAndDataStringsFollowTheKeys)
{
    ScopedTestFolders folders;
    BackendTestProcessor processor;
    TestRequest a(&processor), b(&processor);
    EXPECT_TRUE(isVersion4Uuid(a.requestId)) << a.requestId;
    EXPECT_NE(a.requestId, b.requestId);
    EXPECT_NE(a.getDataString(), b.getDataString());
    EXPECT_EQ(a.getDataString(), "RequestID=" + a.requestId.toStdString() + "_ThreadPoolType=0");

    TestImageRequest image(&processor, "u-1");
    image.name = "n";
    EXPECT_EQ(image.getDataString(), "ContentUUID=u-1_RequestName=n_ThreadPoolType=0");
    TestImageRequest twin(&processor, "u-1");
    twin.name = "n";
    EXPECT_EQ(twin.getDataString(), image.getDataString());
    twin.poolType = 1;
    EXPECT_NE(twin.getDataString(), image.getDataString());
}

//==============================================================================
using RequestWire = BackendTest;

// The two requests run one after the other, so seen[0] belongs to the plain one and seen[1] to the
// authenticated one.
TEST_F(RequestWire, WebStreamRequestsCarryTheProductHeadersAndOnlyAuthenticatedOnesABearer)
{
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    TestRequest plain(pi());
    TestAuthenticatedRequest authenticated(pi());
    ASSERT_TRUE(performOffMessageThread(plain).isSuccessful());
    ASSERT_TRUE(performOffMessageThread(authenticated).isSuccessful());

    const auto seen = fake.exchangesTo("/api/test");
    ASSERT_EQ(seen.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The cast makes both branches a reference to the base class, so the loop reads the id of
        // the original object and not of a copy.
        const auto& request = i == 0 ? static_cast<QXVRequestBase&>(plain) : authenticated;
        EXPECT_EQ(seen[i].method, "GET");
        EXPECT_EQ(seen[i].header("User-Agent"), "Brenvik Audio Client/Tessaly/2.2.1");
        EXPECT_EQ(seen[i].header("X-Request-ID"), request.requestId.toStdString());
    }
    EXPECT_FALSE(seen[0].hasHeader("Authorization"));
    EXPECT_EQ(seen[1].header("Authorization"), "Bearer tok-1");
    // The bearer line is kept apart from extraHeaders, in authorizationHeader, so code that prints
    // or copies the extra headers does not carry the token along.
    EXPECT_FALSE(authenticated.extraHeaders.joinIntoString("\n").contains("Authorization"));
}

// Being signed out does not stop an authenticated request: the header is still sent, with nothing
// after the word Bearer.
TEST_F(RequestWire, WithNobodySignedInTheBearerLineIsSentEmpty)
{
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    QXVAccountService nobody;
    processor->accountInUse = &nobody;
    EXPECT_FALSE(nobody.isSignedIn());
    TestAuthenticatedRequest request(pi());
    ASSERT_TRUE(performOffMessageThread(request).isSuccessful());
    EXPECT_EQ(request.authorizationHeader, "Authorization: Bearer ");
    const auto seen = fake.exchangesTo("/api/test");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].hasHeader("Authorization"));
    // Trimmed because white space at the end of a header value has no meaning in HTTP and may not
    // survive the trip; the exact text is checked on the request itself above.
    EXPECT_EQ(juce::String(seen[0].header("Authorization")).trim(), "Bearer");
}

TEST_F(RequestWire, NothingIsSentFromTheAudioThread)
{
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    TestRequest request(pi());
    // The violation count is static and so shared with other tests. It is cleared before the call
    // to start from zero, and again after the check so that the deliberate violation is not left
    // behind.
    QXVRealtimeScope::resetViolationCount();
    {
        // Marks the current thread as the audio thread until the block ends. performRequest then
        // counts one violation and returns without sending anything or storing a response.
        QXVRealtimeScope audioThread;
        request.performRequest();
    }
    EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 1);
    QXVRealtimeScope::resetViolationCount();
    EXPECT_EQ(fake.countExchanges(), 0u);
    EXPECT_FALSE(request.lastResponse.has_value());
}

TEST_F(RequestWire, TheStagingSwitchIsReadWhenARequestIsMade)
{
    FakeBackend staging;
    staging.route("GET", "/api/test", FakeAnswer::text("staging"));
    fake.route("GET", "/api/test", FakeAnswer::text("production"));
    processor->globalInfo->setProperty(globalSettingsKeys().STAGING_BACKEND_URL, staging.baseUrl());

    // Built before the switch is turned on but performed after it, so it must still reach the
    // production fake: the host is fixed at construction, not at sending.
    TestRequest before(pi());
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
    TestRequest after(pi());
    EXPECT_EQ(performOffMessageThread(before).responseText, juce::String("production"));
    EXPECT_EQ(performOffMessageThread(after).responseText, juce::String("staging"));
    EXPECT_EQ(after.backendHost, staging.baseUrl());
}

// A download's address need not belong to the back-end, so neither the token nor the request id
// may go with it, and the User-Agent must not name the product.
TEST_F(RequestWire, ADownloadSendsNoHeadersOfItsOwn)
{
    fake.route("GET", "/file.bin", FakeAnswer::bytes("abc"));
    QXVDownloadRequest download(pi());
    download.initialize("Label", fake.url("/file.bin"), folders.root().getChildFile("file.bin"));
    ASSERT_TRUE(performOffMessageThread(download).isSuccessful());
    const auto seen = fake.exchangesTo("/file.bin");
    ASSERT_EQ(seen.size(), 1u);
    for (const char* header : {"Authorization", "X-Request-ID", "Content-Type"})
        EXPECT_FALSE(seen[0].hasHeader(header)) << header;
    EXPECT_FALSE(juce::String(seen[0].header("User-Agent")).contains("Brenvik"))
        << seen[0].header("User-Agent");
}

TEST_F(RequestWire, UsePostChoosesTheMethodAndTheQueryStaysInTheAddress)
{
    fake.route("POST", "/api/test", FakeAnswer::text("ok"));
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));

    TestRequest empty(pi());
    empty.usePost = true;
    // The value holds a space, an ampersand and an equals sign. Unless they are escaped in the
    // address, the fake would read a query of "a b" and a separate parameter c.
    empty.queryParameters.set("query", "a b&c=d");
    empty.queryParameters.set("variables", "{\"x\":1}");
    TestRequest withBody(pi());
    withBody.usePost = true;
    // The escapes are the UTF-8 bytes of two non-ASCII letters. The body is compared byte for byte
    // further down, so sending it in another encoding would fail.
    withBody.postBody = juce::String::fromUTF8("{\"name\":\"Gr\xc3\xbc\xc3\x9f\"}");
    withBody.contentType = "application/json";
    TestRequest get(pi());
    get.queryParameters.set("q", "1");
    // The order of this list fixes the indices used below: 0 is the empty POST, 1 the one with a
    // body, 2 the GET.
    for (auto* request : {&empty, &withBody, &get})
        ASSERT_TRUE(performOffMessageThread(*request).isSuccessful());

    const auto seen = fake.exchangesTo("/api/test");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].queryValue("query"), "a b&c=d");
    EXPECT_EQ(seen[0].queryValue("variables"), "{\"x\":1}");
    // A POST without a body still states a length of zero and falls back to the form content type,
    // as no contentType was set.
    EXPECT_EQ(seen[0].header("Content-Length"), "0");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(seen[0].body.empty());

    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].body, "{\"name\":\"Gr\xc3\xbc\xc3\x9f\"}");
    EXPECT_EQ(seen[1].header("Content-Type"), "application/json");

    EXPECT_EQ(seen[2].method, "GET");
    EXPECT_EQ(seen[2].queryValue("q"), "1");
}

//==============================================================================
namespace
{
// Records what the callbacks saw.
struct CallbackLog
{
    // Both lambdas keep bare pointers to this log and to the request, so the two must live until
    // the request has been performed. Each also notes the request's state at the moment of the
    // call, which cannot be seen from outside afterwards.
    void attach(QXVRequestBase& request, bool success, bool failure)
    {
        auto* target = &request;
        if (success)
            request.onSuccess = [this, target](const QXVRequestResponse&)
            {
                ++successes;
                stateInside = target->state.load();
            };
        if (failure)
            request.onFailure = [this, target](const QXVRequestResponse& response)
            {
                ++failures;
                stateInside = target->state.load();
                failureStatus = response.status;
            };
    }
    // Plain integers, unlike the atomics used with queued requests, so they may be read only once
    // the performing thread is known to be done with the request.
    int successes = 0, failures = 0;
    // Stays at -1 as long as no callback has run.
    int stateInside = -1;
    Status failureStatus = Status::Success;
};
} // namespace

using RequestDispatch = BackendTest;

// The state is still Running inside the callback and becomes Finished only afterwards, so whoever
// waits for Finished knows that the callback has returned.
TEST_F(RequestDispatch, BothCallbacksSetGivesOneOfThem)
{
    fake.route("GET", "/ok", FakeAnswer::text("fine"));
    fake.route("GET", "/missing", FakeAnswer::withStatus(404));
    for (const bool success : {true, false})
    {
        SCOPED_TRACE(success ? "200" : "404");
        TestRequest request(pi(), success ? "/ok" : "/missing");
        CallbackLog calls;
        calls.attach(request, true, true);
        EXPECT_EQ(request.state.load(), static_cast<int>(QXVRequestState::NotStarted));
        const auto response = performOffMessageThread(request);
        EXPECT_EQ(calls.successes, success ? 1 : 0);
        EXPECT_EQ(calls.failures, success ? 0 : 1);
        EXPECT_EQ(calls.stateInside, static_cast<int>(QXVRequestState::Running));
        EXPECT_EQ(request.state.load(), static_cast<int>(QXVRequestState::Finished));
        ASSERT_TRUE(request.lastResponse.has_value());
        EXPECT_EQ(request.lastResponse->httpCode, response.httpCode);
        EXPECT_EQ(response.httpCode, success ? 200 : 404);
        if (success)
        {
            EXPECT_EQ(response.responseText, juce::String("fine"));
        }
    }
}

// Callbacks run only when both are set. With onSuccess alone even a 200 calls nothing, and the
// result has to be read from the returned response or lastResponse.
TEST_F(RequestDispatch, OneMissingCallbackDisablesBothButTheResponseIsKept)
{
    fake.route("GET", "/ok", FakeAnswer::text("fine"));
    TestRequest request(pi(), "/ok");
    CallbackLog calls;
    calls.attach(request, true, false);
    const auto response = performOffMessageThread(request);
    EXPECT_EQ(calls.successes, 0);
    EXPECT_TRUE(response.isSuccessful());
    ASSERT_TRUE(request.lastResponse.has_value());
    EXPECT_EQ(request.lastResponse->responseText, juce::String("fine"));
}

// With the Custom transport the routed path is not contacted, and the Unknown result goes to
// onFailure. A request whose transport was never set goes out over the web as usual.
TEST_F(RequestDispatch, TheTransportDecidesTheWork)
{
    fake.route("GET", "/ok", FakeAnswer::text("fine"));
    TestRequest custom(pi(), "/ok");
    custom.transport = static_cast<int>(QXVRequestTransport::Custom);
    CallbackLog calls;
    calls.attach(custom, true, true);
    const auto response = performOffMessageThread(custom);
    EXPECT_EQ(response.status, Status::Unknown);
    EXPECT_EQ(calls.failures, 1);
    EXPECT_EQ(calls.failureStatus, Status::Unknown);
    EXPECT_EQ(fake.countExchanges("/ok"), 0u);

    TestRequest unset(pi(), "/ok");
    ASSERT_FALSE(unset.transport.has_value());
    EXPECT_TRUE(performOffMessageThread(unset).isSuccessful());
    EXPECT_EQ(fake.countExchanges("/ok"), 1u);
}

TEST_F(RequestDispatch, PerformRequestLogsItsSteps)
{
    // The line about dispatching callbacks is logged at TRACE, so a higher level would leave fewer
    // than the four lines expected.
    processor->setLogLevel(QXVLogLevel::TRACE);
    fake.route("GET", "/ok", FakeAnswer::text("fine"));
    TestRequest request(pi(), "/ok");
    ASSERT_TRUE(performOffMessageThread(request).isSuccessful());

    const auto prefix = request.getLogPrefix();
    // The prefix holds part of the request's id, which keeps lines of other requests out of the
    // count.
    const auto lines = logLines(prefix);
    ASSERT_EQ(lines.size(), 4u) << ScopedTestFolders::readLog();
    EXPECT_TRUE(lines[0].endsWith("[DEBUG] " + prefix + "starting")) << lines[0];
    // The time taken varies, so this line is matched by form. The ten dashes come from the
    // padding: Test Request has 12 characters, and 12 + 10 = 22.
    static const std::regex processed(
        R"(\[DEBUG\] \[Test Request-{10}[0-9a-f]{8}\] processed in \d+\.\dms$)");
    EXPECT_TRUE(std::regex_search(lines[1].toStdString(), processed)) << lines[1];
    EXPECT_TRUE(
        lines[2].endsWith("[TRACE] " + prefix + "completed with status Success; dispatching callbacks"))
        << lines[2];
    EXPECT_TRUE(lines[3].endsWith("[DEBUG] " + prefix + "finished")) << lines[3];
}

namespace
{
// Reports a lost connection without any exchange.
class OfflineRequest : public TestRequest
{
public:
    using TestRequest::TestRequest;
    // Used only when the transport is Custom, which the test sets. Having no HTTP code matters:
    // with one, the response would turn into BadStatus and no longer stand for a lost connection.
    QXVRequestResponse processCustom() override
    {
        return QXVRequestResponse(Status::NetworkFailure, std::nullopt, std::nullopt);
    }
};

// Runs the request inside a pool job, first asking that job to stop when told to.
struct OuterJob : juce::ThreadPoolJob
{
    OuterJob(OfflineRequest& r, bool stop) : juce::ThreadPoolJob("outer"), request(r), stopFirst(stop) {}
    JobStatus runJob() override
    {
        // Only raises the job's exit flag. The job carries on, so the request below runs inside a
        // job that has already been told to stop.
        if (stopFirst)
            signalJobShouldExit();
        request.performRequest();
        // Set last, so that a thread that sees it true also sees everything the callbacks wrote.
        finished = true;
        return jobHasFinished;
    }
    OfflineRequest& request;
    bool stopFirst;
    std::atomic<bool> finished{false};
};
} // namespace

// A stopped job's failure may come from the stopping itself, so it says nothing about the network:
// the creator's callback still runs, but the connection state stays unknown.
TEST_F(RequestDispatch, ARequestInsideAStoppedJobCallsBackButDoesNotReport)
{
    juce::ThreadPool pool(1);
    // The stopped job has to come first. Both rounds share one request manager, and once the
    // running job has reported, the connection state is known and could no longer show that the
    // stopped one kept quiet.
    for (const bool stopped : {true, false})
    {
        SCOPED_TRACE(stopped ? "stopped job" : "running job");
        OfflineRequest request(pi());
        request.transport = static_cast<int>(QXVRequestTransport::Custom);
        CallbackLog calls;
        calls.attach(request, true, true);
        OuterJob job(request, stopped);
        // False tells the pool not to delete the job, which lives on this stack.
        pool.addJob(&job, false);
        ASSERT_TRUE(waitFor([&] { return job.finished.load(); }, 5000));
        // finished is set before runJob returns, so the pool may still be using the job at this
        // point. Waiting for its removal keeps the job and request from being destroyed under it.
        pool.removeAllJobs(true, 1000);
        EXPECT_EQ(calls.failures, 1);
        EXPECT_TRUE(request.lastResponse.has_value());
        EXPECT_EQ(requests().isConnectionStateKnown(), !stopped);
    }
}
