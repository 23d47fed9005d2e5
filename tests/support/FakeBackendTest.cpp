// The fake back-end itself: what later request tests rely on.

#include "support/FakeBackend.h"
#include "core/QXVHttpClient.h"
#include "managers/backend/QXVBrowserDetailRequest.h"
#include "support/TestJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tessaly::test;

namespace
{
// Keeps the outcome and the received bytes together, so a test can compare both after the sink is
// gone.
struct Answer
{
    qxv::http::Result result;
    std::string body;
};

// Performs one request on the calling thread and returns when it is over. A test that needs an
// answer to stay pending must therefore call this from a thread of its own.
Answer fetch(const juce::String& url, bool post = false, std::string body = {})
{
    qxv::http::Exchange exchange;
    exchange.url = url;
    exchange.post = post;
    exchange.body.append(body.data(), body.size());
    // The first test looks this header up under another case, as "x-test".
    exchange.headers.add("X-Test: 1");
    exchange.deadlineMs = 5000;
    qxv::http::MemorySink sink;
    Answer answer;
    answer.result = qxv::http::perform(exchange, sink);
    // Copied by size, not up to a terminator, so a body holding zero bytes is compared whole.
    answer.body.assign(static_cast<const char*>(sink.body.getData()), sink.body.getSize());
    return answer;
}
} // namespace

TEST(FakeBackend, AnswersRoutesInSequenceAndRecordsEveryExchange)
{
    FakeBackend fake;
    ASSERT_TRUE(fake.isRunning());
    EXPECT_GT(fake.port(), 0);
    // Two answers serve three POSTs: 401, then "second", then "second" again.
    fake.routeSequence("POST", "/seq", {FakeAnswer::withStatus(401), FakeAnswer::text("second")});
    fake.route("GET", "/json", FakeAnswer::json({{"a", 1}}));

    // Routes match on the path alone: this request, sent with a query, takes the first answer of
    // "/seq". The recorded query value is the decoded one, so "a%20b" is read back below as "a b".
    EXPECT_EQ(fetch(fake.url("/seq?x=a%20b"), true, "payload").result.statusCode, 401);
    EXPECT_EQ(fetch(fake.url("/seq"), true).body, "second");
    EXPECT_EQ(fetch(fake.url("/seq"), true).body, "second") << "the last answer repeats";
    EXPECT_EQ(fetch(fake.url("/json")).body, "{\"a\":1}");
    EXPECT_EQ(fetch(fake.url("/other")).result.statusCode, 404);

    const auto seen = fake.exchanges();
    // Three exchanges to "/seq", one to "/json" and one to the unrouted "/other", which is
    // recorded too. The assert ends the test here on a wrong count, before seen[0] is read.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/seq");
    EXPECT_EQ(seen[0].queryValue("x"), "a b");
    EXPECT_EQ(seen[0].body, "payload");
    EXPECT_EQ(seen[0].header("x-test"), "1");
    EXPECT_EQ(fake.countExchanges("/seq"), 3u);
}

TEST(FakeBackend, GeneratedBodiesAreStreamedAndRecorded)
{
    FakeBackend fake;
    fake.route("GET", "/gen", FakeAnswer::generated(300000));
    fake.route("GET", "/chunked", FakeAnswer::generated(100000, true));
    const auto whole = fetch(fake.url("/gen"));
    EXPECT_EQ(whole.body, FakeBackend::pattern(300000));
    // The plain generated body announces its 300000 bytes up front. The chunked one below has no
    // length to announce, so the client reports none.
    EXPECT_EQ(whole.result.declaredLength, 300000);
    const auto chunked = fetch(fake.url("/chunked"));
    EXPECT_EQ(chunked.body, FakeBackend::pattern(100000));
    EXPECT_FALSE(chunked.result.declaredLength.has_value());
    // The fake's threads write the stream records, so their end is waited for and not assumed from
    // the client having the whole body.
    ASSERT_TRUE(fake.waitForStreamsEnded(2000));
    for (const auto& stream : fake.streams())
        EXPECT_FALSE(stream.closedEarly) << stream.path;
}

TEST(FakeBackend, StopsWithinASecondWhileAnswersStall)
{
    auto fake = std::make_unique<FakeBackend>();
    fake->setFallback(FakeAnswer::stalled());
    // At 10 bytes per 100 ms this body would need 10,000 seconds, so it is certain to be still
    // going out when the fake stops.
    fake->route("GET", "/drip", FakeAnswer::drip(1000000, 10, 100));
    std::vector<std::thread> clients;
    // "/stall" has no route and gets the stalled fallback. The address is worked out in the
    // capture, on this thread, so the clients never touch the fake while it is being destroyed.
    for (const char* path : {"/stall", "/stall", "/drip"})
        clients.emplace_back([url = fake->url(path)] { fetch(url); });
    // The clock may start only when all three requests are in the fake's hands, otherwise the stop
    // would be timed with nothing to let go of.
    ASSERT_TRUE(fake->waitForExchanges(3, 5000));
    const auto start = std::chrono::steady_clock::now();
    // The destructor does the stopping. The clients are joined after the timing, so their own
    // wind-down is not measured.
    fake.reset();
    EXPECT_LT(millisecondsSince(start), 1000.0);
    for (auto& client : clients)
        client.join();
}

TEST(FakeBackend, AnAnswerHeldByAGateGoesOutWhenTheGateOpensAndEndsWhenTheFakeStops)
{
    auto fake = std::make_unique<FakeBackend>();
    auto held = FakeAnswer::text("late");
    held.heldByGate = "first";
    fake->route("GET", "/held", held);
    auto other = FakeAnswer::text("never");
    other.heldByGate = "second";
    fake->route("GET", "/other", other);

    std::atomic<bool> answered{false};
    // Written by the client threads without a lock, so each is read only after its thread has been
    // joined.
    Answer late, stopped;
    std::thread client(
        [&]
        {
            late = fetch(fake->url("/held"));
            answered = true;
        });
    // This client is still waiting when the fake is destroyed, so it takes a copy of the address,
    // while the first one uses the fake directly and is joined before the reset.
    std::thread second([&, url = fake->url("/other")] { stopped = fetch(url); });
    // Both answers must be known to be held before going on. Without this wait, "not answered"
    // could just mean that the request had not arrived yet.
    ASSERT_TRUE(fake->waitForHeldAt("first", 1, 5000));
    ASSERT_TRUE(fake->waitForHeldAt("second", 1, 5000));
    EXPECT_FALSE(answered.load()) << "held while the gate is shut";
    fake->openGate("first");
    client.join();
    EXPECT_EQ(late.body, "late");
    EXPECT_EQ(fake->countHeldAt("first"), 0);
    EXPECT_EQ(fetch(fake->url("/held")).body, "late") << "an open gate stays open";
    // Opening "first" leaves the answer behind "second" where it was.
    EXPECT_EQ(fake->countHeldAt("second"), 1);
    fake.reset();
    second.join();
    EXPECT_NE(stopped.body, "never") << "a fake that stops lets go of what its gates hold";
}

TEST(FakeBackend, AClosedPortHasNothingListening)
{
    const auto answer = fetch("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/");
    EXPECT_EQ(answer.result.outcome, qxv::http::Outcome::NetworkFailure);
}

// The health check and the content detail answers.
namespace
{
// A plain GET like fetch, but with the caller's deadline, so a stalled answer costs the test 300
// ms and not five seconds.
Answer fetchWithin(const juce::String& url, int deadlineMs)
{
    qxv::http::Exchange exchange;
    exchange.url = url;
    exchange.deadlineMs = deadlineMs;
    qxv::http::MemorySink sink;
    Answer answer;
    answer.result = qxv::http::perform(exchange, sink);
    answer.body.assign(static_cast<const char*>(sink.body.getData()), sink.body.getSize());
    return answer;
}

// The detail POST the content requests send: query and variables as parameters.
Answer askDetail(const FakeBackend& fake, const juce::String& query, const juce::String& id)
{
    const auto url = juce::URL(fake.url("/api/v2/graphql"))
                         .withParameter("query", query)
                         .withParameter("variables", QXVContentDetailQueries::variablesFor(id));
    // The first true keeps the parameters in the address, the second makes it a POST. Query and
    // variables thus arrive as query values, and the request body is empty.
    return fetch(url.toString(true), true);
}
} // namespace

TEST(FakeBackend, AnswersTheHealthCheckAsSet)
{
    FakeBackend fake;
    EXPECT_EQ(fetch(fake.url("/api/v1/health")).result.statusCode, 404) << "unset: the fallback";
    fake.setHealth(FakeBackend::Health::ok);
    const auto ok = fetch(fake.url("/api/v1/health"));
    EXPECT_EQ(ok.result.statusCode, 200);
    EXPECT_EQ(nlohmann::json::parse(ok.body), nlohmann::json({{"status", "ok"}}));
    fake.setHealth(FakeBackend::Health::unavailable);
    EXPECT_EQ(fetch(fake.url("/api/v1/health")).result.statusCode, 503);
    fake.setHealth(FakeBackend::Health::stalled);
    const auto stalled = fetchWithin(fake.url("/api/v1/health"), 300);
    // No status line ever came, so the code stays 0.
    EXPECT_EQ(stalled.result.statusCode, 0);
    EXPECT_EQ(stalled.result.outcome, qxv::http::Outcome::NetworkFailure);
    // The 404, the 200, the 503 and the stalled request: an exchange counts even when it is never
    // answered.
    EXPECT_EQ(fake.countExchanges("/api/v1/health"), 4u);
}

TEST(FakeBackend, AnswersContentDetailsByKindAndId)
{
    const std::string u1 = "11111111-2222-3333-4444-555555555555";
    const std::string u2 = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";
    FakeBackend fake;
    // The route behind the detail answers; only the last case below gets through to it.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"routed", true}}));
    fake.setDetail("wavetable", u1, FakeBackend::detailFound("wavetable", {{"id", u1}}));
    fake.setDetail("wavetable", u2, FakeBackend::detailNotFound());
    fake.setDetailDefault("sample", FakeBackend::detailNull("sample"));
    fake.setDetail("harlunePreset", u1, FakeBackend::detailErrors());
    fake.setDetail("harlunePreset", u2, FakeBackend::detailNotJson(150));
    fake.setDetail("samplePackAuthor", u2, FakeBackend::detailFound("samplePackAuthor", {{"id", u2}}));

    struct Case
    {
        // Held by reference, so the string a query function returns must outlive the table.
        const juce::String& query;
        std::string id;
        int status;
        std::string body;
    };
    // The order of the rows matters: the checks after the loop expect the ids in order of arrival
    // and the pack query last.
    const std::vector<Case> cases = {
        {QXVContentDetailQueries::wavetableQuery(), u1, 200,
         R"({"data":{"wavetable":{"id":")" + u1 + R"("}}})"},
        {QXVContentDetailQueries::wavetableQuery(), u2, 404, ""},
        {QXVContentDetailQueries::sampleQuery(), u2, 200, R"({"data":{"sample":null}})"},
        {QXVContentDetailQueries::presetQuery(), u1, 200, R"({"errors":[]})"},
        {QXVContentDetailQueries::presetQuery(), u2, 200, "<html>upstream error</html>"},
        // Pack and author details are asked under their own fields.
        {QXVContentDetailQueries::samplePackAuthorQuery(), u2, 200,
         R"({"data":{"samplePackAuthor":{"id":")" + u2 + R"("}}})"},
        // No answer set for this id nor a default: the route answers.
        {QXVContentDetailQueries::presetPackQuery(), u1, 200, R"({"routed":true})"},
    };
    for (const auto& c : cases)
    {
        // Names the query and the id of the row in any failure message.
        SCOPED_TRACE(c.query.substring(0, 40) + " " + c.id);
        const auto answer = askDetail(fake, c.query, c.id);
        EXPECT_EQ(answer.result.statusCode, c.status);
        EXPECT_EQ(answer.body, c.body);
    }
    EXPECT_EQ(fake.detailIdsAsked("wavetable"), (std::vector<std::string>{u1, u2}));
    EXPECT_EQ(fake.detailIdsAsked("sample"), (std::vector<std::string>{u2}));
    EXPECT_EQ(fake.detailIdsAsked("harlunePreset"), (std::vector<std::string>{u1, u2}));
    // The pack query had no detail answer set, yet its field and id are still read from the
    // exchange itself.
    const auto last = fake.exchangesTo("/api/v2/graphql").back();
    EXPECT_EQ(FakeBackend::detailAskedBy(last), std::make_pair(std::string("harlunePresetPack"), u1));
    EXPECT_EQ(fake.detailIdsAsked("samplePackAuthor"), (std::vector<std::string>{u2}));
    EXPECT_TRUE(fake.detailIdsAsked("samplePack").empty()) << "an author is not its pack";
}

TEST(FakeBackend, AStalledDetailEndsWhenTheFakeStops)
{
    const std::string u1 = "11111111-2222-3333-4444-555555555555";
    auto fake = std::make_unique<FakeBackend>();
    fake->setDetail("sample", u1, FakeAnswer::stalled());
    // The fake is used here only to build the address. Once the exchange has arrived that is done,
    // so the reset below does not race with this thread.
    std::thread client([&] { askDetail(*fake, QXVContentDetailQueries::sampleQuery(), u1); });
    EXPECT_TRUE(fake->waitForExchanges(1, 5000));
    fake.reset();
    client.join();
    SUCCEED() << "the stalled detail ended with the fake";
}
