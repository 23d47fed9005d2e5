/*
 * Checks the request queue and the connection state that finished requests leave behind. The first
 * tests send requests through the queue to a fake server and compare exchanges, callbacks and bus
 * messages; the last one feeds made-up responses straight into the manager and follows its state
 * through a table. Messages are delivered on the message thread, which is the test's own, so a
 * test has to run the message loop before it can count them.
 */
#include "support/BackendTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

using namespace tessaly::test;

namespace
{
using Status = QXVRequestStatus;

constexpr const char* started = "NETWORKING_REQUESTS_STARTED";
constexpr const char* completed = "ALL_NETWORKING_REQUESTS_COMPLETED";
constexpr const char* gained = "NETWORK_CONNECTION_GAINED";
constexpr const char* lost = "NETWORK_CONNECTION_LOST";

// Counts the callbacks of a request.
struct Calls
{
    // Success and failure raise the same counter, so 1 means finished once, however it ended, and
    // 0 means never called. The callbacks keep a pointer to this object, so it must stay in place
    // for as long as they can run.
    void attach(QXVRequestBase& request)
    {
        request.onSuccess = [this](const QXVRequestResponse&) { ++count; };
        request.onFailure = [this](const QXVRequestResponse&) { ++count; };
    }
    // Atomic, so that a callback and the test may use it from different threads.
    std::atomic<int> count{0};
};
} // namespace

class RequestManagerQueue : public BackendTest
{
protected:
    // The base class is built first, so the processor exists when the recorder starts to listen;
    // the recorder is also destroyed before the base's members.
    RequestManagerQueue() : bus(processor.get(), {started, completed, gained, lost}) {}

    BusRecorder bus;
};

TEST_F(RequestManagerQueue, ADuplicateOfAQueuedRequestIsDroppedUntilTheFirstHasLeft)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    fake.route("GET", "/image", FakeAnswer::text("png"));
    auto first = std::make_shared<TestImageRequest>(pi(), "u-1");
    // The same id gives the same data string, which is what the queue compares.
    auto second = std::make_shared<TestImageRequest>(pi(), "u-1");
    Calls firstCalls, secondCalls;
    firstCalls.attach(*first);
    secondCalls.attach(*second);

    EXPECT_EQ(requests().addRequest(first), first);
    // For a duplicate the caller gets back the request that is already queued, not its own.
    EXPECT_EQ(requests().addRequest(second), first);
    ASSERT_TRUE(waitUntilQueueEmpty(requests(), 5000));
    EXPECT_EQ(fake.countExchanges("/image"), 1u);
    EXPECT_EQ(firstCalls.count.load(), 1);
    // A dropped request is told nothing: neither callback runs and its state stays NotStarted.
    // Whoever adds one has to go by the returned pointer.
    EXPECT_EQ(secondCalls.count.load(), 0);
    EXPECT_EQ(second->state.load(), static_cast<int>(QXVRequestState::NotStarted));
    const auto dropped = linesContaining(ScopedTestFolders::readLog(),
                                         "[DEBUG] Request ignored due to matching data string: " +
                                             juce::String(first->getDataString()));
    EXPECT_EQ(dropped.size(), 1u);

    // Gone from the queue: the same request again runs.
    auto third = std::make_shared<TestImageRequest>(pi(), "u-1");
    EXPECT_EQ(requests().addRequest(third), third);
    ASSERT_TRUE(waitUntilQueueEmpty(requests(), 5000));
    EXPECT_EQ(fake.countExchanges("/image"), 2u);
}

TEST_F(RequestManagerQueue, ActivityIsAnnouncedOnceAndItsEndWhenTheQueueEmpties)
{
    FakeAnswer slow = FakeAnswer::text("ok");
    // Keeps the first request in flight while the second is added, so the queue does not run empty
    // in between and announce a second start. Two plain requests to one path are not duplicates,
    // so both reach the server.
    slow.delayBeforeHeadersMs = 300;
    fake.route("GET", "/slow", slow);
    requests().addRequest(std::make_shared<TestRequest>(pi(), "/slow"));
    requests().addRequest(std::make_shared<TestRequest>(pi(), "/slow"));
    ASSERT_TRUE(dispatchUntil([&] { return bus.count(completed) == 1; }, 5000));
    // By the time the end is announced, the queue has already let go of its requests.
    EXPECT_TRUE(requests().getQueuedRequests().empty());
    EXPECT_EQ(fake.countExchanges("/slow"), 2u);
    EXPECT_EQ(bus.count(started), 1);
    // Leaves time for a surplus message to show up before the count is checked again.
    runMessageLoopFor(250);
    EXPECT_EQ(bus.count(completed), 1);
    EXPECT_FALSE(requests().isTicking());

    // A background request alone announces no start, but still its end.
    bus.clear();
    auto background = std::make_shared<TestImageRequest>(pi(), "bg", "/slow");
    // Set before the request is added, since adding is what may announce the start.
    background->background = true;
    requests().addRequest(background);
    ASSERT_TRUE(dispatchUntil([&] { return bus.count(completed) == 1; }, 5000));
    EXPECT_EQ(bus.count(started), 0);
}

TEST_F(RequestManagerQueue, FolderBoundRequestsWaitForTheFactoryFolder)
{
    processor->setLogLevel(QXVLogLevel::DEBUG);
    BusRecorder popups(pi(), {"SHOW_ACTIONABLE_ISSUE_POPUP"});
    fake.route("GET", "/image", FakeAnswer::text("png"));
    // The test rests on this folder being absent; otherwise nothing would be parked.
    ASSERT_FALSE(QXVBackendContentManager::getDefaultFactoryFolder().exists());

    std::vector<std::shared_ptr<TestImageRequest>> parked;
    for (int i = 0; i < 10; ++i)
    {
        // Each gets an id of its own, or the queue would drop it as a duplicate; the last argument
        // binds it to the folder.
        parked.push_back(std::make_shared<TestImageRequest>(pi(), "c-" + juce::String(i), "/image", true));
        requests().addRequest(parked.back());
    }
    // An unbound request still runs.
    requests().addRequest(std::make_shared<TestImageRequest>(pi(), "free", "/image", false));

    EXPECT_EQ(requests().getNumDelayedRequests(), 10);
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                              parked.front()->getLogPrefix() + "delayed due to missing content folder")
                  .size(),
              1u);
    // Time enough for the unbound request to finish, so that the one exchange is its own and none
    // of the ten has slipped through.
    runMessageLoopFor(400);
    EXPECT_EQ(fake.countExchanges("/image"), 1u);
    EXPECT_EQ(bus.count(completed), 0) << "the parked requests keep the queue busy";
    // Ten parked requests raise one issue and one popup between them.
    EXPECT_EQ(processor->countIssues<QXVIssues::FactoryFolderNotFound>(), 1);
    EXPECT_EQ(popups.count("SHOW_ACTIONABLE_ISSUE_POPUP"), 1);

    // The test does not create the folder before this: the call itself releases the parked
    // requests.
    requests().startDelayedRequests();
    EXPECT_EQ(requests().getNumDelayedRequests(), 0);
    ASSERT_TRUE(dispatchUntil([&] { return bus.count(completed) == 1; }, 5000));
    // The unbound request plus the ten released ones.
    EXPECT_EQ(fake.countExchanges("/image"), 11u);
}

TEST_F(RequestManagerQueue, RequestsAddedFromManyThreadsEachRunOnce)
{
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    // 200 requests in all, enough for the adding threads to overlap.
    constexpr int threads = 8, perThread = 25;
    std::vector<std::shared_ptr<TestRequest>> all;
    // Held by pointer because the callbacks keep each object's address, which a growing vector of
    // plain objects would change.
    std::vector<std::unique_ptr<Calls>> calls;
    // Everything is built before the first thread starts, so the threads only read the vector.
    for (int i = 0; i < threads * perThread; ++i)
    {
        all.push_back(std::make_shared<TestRequest>(pi()));
        calls.push_back(std::make_unique<Calls>());
        calls.back()->attach(*all.back());
    }
    juce::ThreadPool adders(threads);
    for (int t = 0; t < threads; ++t)
        adders.addJob(
            [this, t, &all]
            {
                // Each thread adds its own slice: with t = 3 the indexes run from 75 to 99, so no
                // request is added twice.
                for (int i = 0; i < perThread; ++i)
                    requests().addRequest(all[static_cast<size_t>(t * perThread + i)]);
            });
    // The queue may run empty between two bursts and announce its end more than once, hence at
    // least one message together with an empty queue, not exactly one.
    ASSERT_TRUE(dispatchUntil(
        [&] { return bus.count(completed) >= 1 && requests().getQueuedRequests().empty(); }, 20000));
    // Lets running jobs finish, waiting up to a second, without asking them to stop.
    adders.removeAllJobs(false, 1000);
    EXPECT_EQ(fake.countExchanges("/api/test"), static_cast<size_t>(threads * perThread));
    for (const auto& c : calls)
        EXPECT_EQ(c->count.load(), 1);
}

TEST_F(RequestManagerQueue, MessagesAreDeliveredWithoutTheQueueOrStateLockHeld)
{
    // A receiver asks for the queue and the connection state from another
    // thread while each message is delivered on the message thread (inside
    // addRequest, startDelayedRequests, the tick and an outcome): with a lock
    // held it would wait for the delivery to end. (A question that waits is
    // kept until the delivery has ended, so a held lock costs time, not a hang.)
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    fake.route("GET", "/image", FakeAnswer::text("png"));
    // Together these cover the delivery points named above; the steps below have to bring about
    // each of them.
    const juce::StringArray names{
        started, completed, gained, lost, "SHOW_ACTIONABLE_ISSUE_POPUP", "ACTIONABLE_ISSUE_QUEUE_CHANGED"};
    QXVMessageListener listener(pi());
    for (const auto& name : names)
        listener.listenForMessage(name);
    juce::StringArray delivered, answeredAtOnce;
    // A future from std::async waits for its thread when it is destroyed, so the futures are kept
    // here: dropped inside the handler, a blocked question would hold up the very delivery it
    // waits for.
    std::vector<std::future<void>> questions;
    listener.messageHandler = [&](const QXVMessage* m)
    {
        delivered.add(m->name);
        // The launch policy forces a real second thread. Asked on the delivering thread, a lock
        // that may be taken again by its owner would go unnoticed.
        questions.push_back(std::async(std::launch::async,
                                       [this]
                                       {
                                           juce::ignoreUnused(requests().getQueuedRequests(),
                                                              requests().getNumDelayedRequests(),
                                                              requests().isConnected(),
                                                              requests().isConnectionStateKnown());
                                       }));
        // Only a question answered while the delivery is still going on counts; the limit keeps a
        // held lock from blocking the test for good.
        if (questions.back().wait_for(std::chrono::milliseconds(1000)) == std::future_status::ready)
            answeredAtOnce.add(m->name);
    };

    // The plain request brings the start and the end, the folder-bound one the issue messages.
    requests().addRequest(std::make_shared<TestRequest>(pi()));
    requests().addRequest(std::make_shared<TestImageRequest>(pi(), "c-1", "/image", true));
    ASSERT_EQ(requests().getNumDelayedRequests(), 1);
    requests().startDelayedRequests();
    ASSERT_TRUE(dispatchUntil([&] { return delivered.contains(completed); }, 5000));

    // A network failure and then a success, passed in by hand, make the connection go lost and
    // come back.
    for (const auto status : {Status::NetworkFailure, Status::Success})
    {
        TestRequest request(pi());
        QXVRequestResponse response(
            status, status == Status::Success ? std::optional<int>(200) : std::nullopt, std::nullopt);
        response.status = status;
        requests().onRequestFinished(request, response);
    }
    runMessageLoopFor(50);
    // The handler refers to locals of this test, so it is taken off first; the questions still use
    // the fixture and are waited for after that.
    listener.messageHandler = nullptr;
    for (auto& question : questions)
        question.wait();

    // Without this check a message that never came would go unnoticed, as it would be missing from
    // both lists below.
    for (const auto& name : names)
        EXPECT_TRUE(delivered.contains(name)) << name;
    // Both lists are filled in delivery order, so they are equal only if each question was
    // answered in time; the joined text shows which one was not.
    EXPECT_EQ(answeredAtOnce.joinIntoString(", "), delivered.joinIntoString(", "));
}

TEST_F(RequestManagerQueue, TheStartIsAnnouncedBeforeWhatTheRequestPostsFromAnyThread)
{
    fake.route("GET", "/api/test", FakeAnswer::text("ok"));
    // The fixture's recorder does not listen for the request's own message, so a second one notes
    // all three in order.
    BusRecorder order(pi(), {started, "REQUEST_POSTED", completed});
    for (const bool fromWorker : {false, true})
    {
        SCOPED_TRACE(fromWorker ? "added from a worker" : "added on the message thread");
        order.clear();
        auto request = std::make_shared<TestRequest>(pi());
        // Set for both outcomes, so the message is posted however the request ends.
        const auto post = [this](const QXVRequestResponse&)
        { processor->getMessageManager()->postMessage("REQUEST_POSTED", {}, {}, {}, {}); };
        request->onSuccess = post;
        request->onFailure = post;
        // The thread is joined before the message loop runs again, so the start has to come first
        // even though it was announced from elsewhere.
        if (fromWorker)
            std::thread([&] { requests().addRequest(request); }).join();
        else
            requests().addRequest(request);
        ASSERT_TRUE(dispatchUntil([&] { return order.count(completed) == 1; }, 5000));
        EXPECT_EQ(order.names(), (std::vector<juce::String>{started, "REQUEST_POSTED", completed}));
    }
}

//==============================================================================
namespace
{
// One finished request and what must hold after it. The two post counts are totals since the
// sequence began, while the issue counts are those present at that moment: after going offline and
// back, lostPosts is still 1 but connectionIssues is 0.
struct Outcome
{
    Status status;
    std::optional<int> code;
    // A null function leaves the request with its default settings.
    std::function<void(QXVRequestBase&)> configure = nullptr;
    // What the bus and the queue show after this outcome.
    int lostPosts, gainedPosts, connectionIssues, maintenanceIssues;
    std::optional<bool> connected; // nothing: the state is not known
};

// Steps that build on each other: each starts from the state the one before it left.
struct Sequence
{
    const char* name;
    std::vector<Outcome> outcomes;
};

// Silences the issue alone: the loss is still posted and the state still changes.
void suppress(QXVRequestBase& r)
{
    r.suppressConnectionIssues = true;
}
// The outcome is ignored altogether, so an unknown state stays unknown.
void ignoreState(QXVRequestBase& r)
{
    r.affectsConnectionState = false;
}
// Posts the state again even if it has not changed: the third success in a row raises the gained
// count from 1 to 2, where the second left it at 1.
void force(QXVRequestBase& r)
{
    r.forceConnectionStateUpdate = true;
}
} // namespace

TEST(RequestManagerConnection, OutcomesDriveTheConnectionStateAndItsIssues)
{
    using S = Status;
    // A 404 or a JSON failure counts as connected, since the server did answer. A 503 counts as
    // lost even beside a FileFailure, so the code weighs more than the status there. Local
    // failures without a code leave the state as it was, known or not. Repeating a state posts
    // nothing new, and a 503 that comes while already offline keeps the connection issue and adds
    // no maintenance issue.
    const Sequence sequences[] = {
        {"offline start",
         {{S::NetworkFailure, {}, nullptr, 1, 0, 1, 0, false},
          {S::NetworkFailure, {}, nullptr, 1, 0, 1, 0, false},
          {S::Success, 200, nullptr, 1, 1, 0, 0, true}}},
        {"maintenance",
         {{S::BadStatus, 503, nullptr, 1, 0, 0, 1, false}, {S::BadStatus, 404, nullptr, 1, 1, 0, 0, true}}},
        {"maintenance while offline",
         {{S::NetworkFailure, {}, nullptr, 1, 0, 1, 0, false},
          {S::BadStatus, 503, nullptr, 1, 0, 1, 0, false}}},
        {"suppressed", {{S::NetworkFailure, {}, suppress, 1, 0, 0, 0, false}}},
        {"local failures say nothing",
         {{S::FileFailure, {}, nullptr, 0, 0, 0, 0, std::nullopt},
          {S::PermissionsFailure, {}, nullptr, 0, 0, 0, 0, std::nullopt},
          {S::Refused, {}, nullptr, 0, 0, 0, 0, std::nullopt},
          {S::EarlyTermination, {}, nullptr, 0, 0, 0, 0, std::nullopt},
          {S::Success, 200, nullptr, 0, 1, 0, 0, true},
          {S::FileFailure, {}, nullptr, 0, 1, 0, 0, true},
          {S::EarlyTermination, {}, nullptr, 0, 1, 0, 0, true}}},
        {"a local failure with 503", {{S::FileFailure, 503, nullptr, 1, 0, 0, 1, false}}},
        {"not affecting the state", {{S::NetworkFailure, {}, ignoreState, 0, 0, 0, 0, std::nullopt}}},
        {"json failure counts as connected",
         {{S::NetworkFailure, {}, nullptr, 1, 0, 1, 0, false},
          {S::JSONParseFailure, {}, nullptr, 1, 1, 0, 0, true}}},
        {"forced update",
         {{S::Success, 200, nullptr, 0, 1, 0, 0, true},
          {S::Success, 200, nullptr, 0, 1, 0, 0, true},
          {S::Success, 200, force, 0, 2, 0, 0, true}}},
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE(sequence.name);
        // Declared before the processor, so the folders are still there while it shuts down. Both
        // are new for each sequence, which therefore begins with an unknown state.
        ScopedTestFolders folders;
        BackendTestProcessor processor;
        BusRecorder bus(&processor, {gained, lost});
        int step = 0;
        for (const auto& outcome : sequence.outcomes)
        {
            // Names the step in a failure message, counted from 0.
            SCOPED_TRACE(step++);
            TestRequest request(&processor);
            if (outcome.configure)
                outcome.configure(request);
            QXVRequestResponse response(outcome.status, outcome.code, std::nullopt);
            response.status = outcome.status; // as a transport sets it
            // Called directly, without queue or network, so the table can hold any mix of status
            // and code.
            processor.requests->onRequestFinished(request, response);
            // The result is not checked here: on a timeout the comparisons below report the actual
            // counts.
            dispatchUntil(
                [&]
                { return bus.count(lost) == outcome.lostPosts && bus.count(gained) == outcome.gainedPosts; },
                1000);
            // Where no new message is expected the wait above ends at once, so this is what gives
            // an unwanted one the chance to arrive.
            runMessageLoopFor(10);
            EXPECT_EQ(bus.count(lost), outcome.lostPosts);
            EXPECT_EQ(bus.count(gained), outcome.gainedPosts);
            EXPECT_EQ(processor.countIssues<QXVIssues::ConnectionFailed>(), outcome.connectionIssues);
            EXPECT_EQ(processor.countIssues<QXVIssues::MaintenanceMode>(), outcome.maintenanceIssues);
            EXPECT_EQ(processor.requests->isConnectionStateKnown(), outcome.connected.has_value());
            // Without a known state there is no expected answer, so isConnected is left unchecked.
            if (outcome.connected.has_value())
            {
                EXPECT_EQ(processor.requests->isConnected(), *outcome.connected);
            }
        }
    }
}
