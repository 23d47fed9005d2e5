// The fake back-end itself: what later request tests rely on.

#include "support/FakeBackend.h"
#include "core/QXVHttpClient.h"
#include "support/TestJobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessaly::test;

namespace
{
struct Answer
{
    qxv::http::Result result;
    std::string body;
};

Answer fetch(const juce::String& url, bool post = false, std::string body = {})
{
    qxv::http::Exchange exchange;
    exchange.url = url;
    exchange.post = post;
    exchange.body.append(body.data(), body.size());
    exchange.headers.add("X-Test: 1");
    exchange.deadlineMs = 5000;
    qxv::http::MemorySink sink;
    Answer answer;
    answer.result = qxv::http::perform(exchange, sink);
    answer.body.assign(static_cast<const char*>(sink.body.getData()), sink.body.getSize());
    return answer;
}
} // namespace

TEST(FakeBackend, AnswersRoutesInSequenceAndRecordsEveryExchange)
{
    FakeBackend fake;
    ASSERT_TRUE(fake.isRunning());
    EXPECT_GT(fake.port(), 0);
    fake.routeSequence("POST", "/seq", {FakeAnswer::withStatus(401), FakeAnswer::text("second")});
    fake.route("GET", "/json", FakeAnswer::json({{"a", 1}}));

    EXPECT_EQ(fetch(fake.url("/seq?x=a%20b"), true, "payload").result.statusCode, 401);
    EXPECT_EQ(fetch(fake.url("/seq"), true).body, "second");
    EXPECT_EQ(fetch(fake.url("/seq"), true).body, "second") << "the last answer repeats";
    EXPECT_EQ(fetch(fake.url("/json")).body, "{\"a\":1}");
    EXPECT_EQ(fetch(fake.url("/other")).result.statusCode, 404);

    const auto seen = fake.exchanges();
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
    EXPECT_EQ(whole.result.declaredLength, 300000);
    const auto chunked = fetch(fake.url("/chunked"));
    EXPECT_EQ(chunked.body, FakeBackend::pattern(100000));
    EXPECT_FALSE(chunked.result.declaredLength.has_value());
    ASSERT_TRUE(fake.waitForStreamsEnded(2000));
    for (const auto& stream : fake.streams())
        EXPECT_FALSE(stream.closedEarly) << stream.path;
}

TEST(FakeBackend, StopsWithinASecondWhileAnswersStall)
{
    auto fake = std::make_unique<FakeBackend>();
    fake->setFallback(FakeAnswer::stalled());
    fake->route("GET", "/drip", FakeAnswer::drip(1000000, 10, 100));
    std::vector<std::thread> clients;
    for (const char* path : {"/stall", "/stall", "/drip"})
        clients.emplace_back([url = fake->url(path)] { fetch(url); });
    ASSERT_TRUE(fake->waitForExchanges(3, 5000));
    const auto start = std::chrono::steady_clock::now();
    fake.reset();
    EXPECT_LT(millisecondsSince(start), 1000.0);
    for (auto& client : clients)
        client.join();
}

TEST(FakeBackend, AClosedPortHasNothingListening)
{
    const auto answer = fetch("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/");
    EXPECT_EQ(answer.result.outcome, qxv::http::Outcome::NetworkFailure);
}
