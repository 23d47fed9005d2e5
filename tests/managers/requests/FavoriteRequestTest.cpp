/*
 * Sends favourite and un-favourite requests through the request queue to a fake back-end, then
 * checks the method, path, body and bearer token that arrived and the callbacks that ran. Each
 * test first scripts the answers of fake, then calls send, which returns once the queue is empty,
 * so the counters and the recorded exchanges can be read straight afterwards. Exchanges pile up
 * within a test: a count or list taken later covers the earlier sends too.
 */
#include "managers/requests/QXVBrowserFavoriteRequest.h"
#include "support/BackendTest.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
const std::string uuid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";

// Counts what reaches the creator: its onSuccess, and (when asked) onFailure.
struct Outcomes
{
    // The callbacks capture this, so the Outcomes must outlive the request's run; the tests
    // declare it before calling send, which waits for the queue. With setSuccess false only
    // onFailure is set, which is how the table test below gets a request with one callback.
    template <typename Request>
    void attach(Request& request, bool setSuccess = true, bool countFailures = true)
    {
        if (setSuccess)
            request.onSuccess = [this](const QXVRequestResponse&) { ++successes; };
        if (countFailures)
            request.onFailure = [this](const QXVRequestResponse&) { ++failures; };
    }
    // Atomic because the callbacks may run on a different thread from the one that reads the
    // counts.
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
};
} // namespace

class FavoriteRequests : public BackendTest
{
protected:
    // The callbacks are attached before addRequest, since the request may start as soon as it is
    // queued. The returned pointer keeps the finished request alive, so that a test can still look
    // at its lastResponse or job name. If the queue is not empty within five seconds the test is
    // marked failed but goes on.
    template <typename T>
    std::shared_ptr<QXVBrowserFavoriteRequest<T>> send(const juce::String& id, bool add,
                                                       Outcomes* outcomes = nullptr, bool setSuccess = true)
    {
        auto request = std::make_shared<QXVBrowserFavoriteRequest<T>>(pi(), id, add);
        if (outcomes != nullptr)
            outcomes->attach(*request, setSuccess);
        requests().addRequest(request);
        EXPECT_TRUE(waitUntilQueueEmpty(requests(), 5000));
        return request;
    }

    // The word is the content kind as the back-end spells it, which is not always the type's name:
    // QXVDBPreset goes out as HarlunePreset, QXVDBWavetable as Wavetable.
    static std::string addPath(const std::string& word)
    {
        return "/api/v2/favorites/Brenvikaudio::Content::" + word + "/" + uuid + "/add";
    }
    static std::string removePath() { return "/api/v2/favorites/" + uuid + "/remove"; }
};

TEST_F(FavoriteRequests, AddingPostsAnEmptyAuthorisedRequestToTheKindsPath)
{
    fake.setFallback(FakeAnswer::withStatus(200));
    Outcomes outcomes;
    const auto request = send<QXVDBPreset>(uuid, true, &outcomes);
    EXPECT_EQ(request->getJobName(), "Content Favorite");
    EXPECT_EQ(request->poolType, 0);

    const auto exchanges = fake.exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].method, "POST");
    EXPECT_EQ(exchanges[0].path, addPath("HarlunePreset"));
    EXPECT_EQ(exchanges[0].body, "");
    EXPECT_TRUE(exchanges[0].query.empty());
    EXPECT_EQ(exchanges[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(outcomes.successes.load(), 1);
    EXPECT_EQ(outcomes.failures.load(), 0);

    // These five carry no callbacks at all and must be sent all the same.
    send<QXVDBPresetPack>(uuid, true);
    send<QXVDBWavetable>(uuid, true);
    send<QXVDBWavetablePack>(uuid, true);
    send<QXVDBSample>(uuid, true);
    send<QXVDBSamplePack>(uuid, true);
    std::vector<std::string> paths;
    for (const auto& exchange : fake.exchanges())
        paths.push_back(exchange.path);
    // Six paths, not five, because the preset sent at the start of the test is still in the
    // record.
    EXPECT_EQ(paths, (std::vector<std::string>{addPath("HarlunePreset"), addPath("HarlunePresetPack"),
                                               addPath("Wavetable"), addPath("WavetablePack"),
                                               addPath("Sample"), addPath("SamplePack")}));
}

// The path for removal holds only the uuid, so two different kinds must give the same address.
TEST_F(FavoriteRequests, RemovingUsesOnePathForEveryKind)
{
    fake.setFallback(FakeAnswer::withStatus(200));
    send<QXVDBSamplePack>(uuid, false);
    send<QXVDBWavetable>(uuid, false);
    const auto exchanges = fake.exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    for (const auto& exchange : exchanges)
    {
        EXPECT_EQ(exchange.method, "POST");
        EXPECT_EQ(exchange.path, removePath());
        EXPECT_EQ(exchange.body, "");
    }
}

TEST_F(FavoriteRequests, TheStagingSwitchChangesOnlyTheHost)
{
    FakeBackend staging;
    // Both servers would accept the request, so the success count cannot tell where it went; only
    // the exchange counts of the two can.
    staging.setFallback(FakeAnswer::withStatus(200));
    fake.setFallback(FakeAnswer::withStatus(200));
    processor->globalInfo->setProperty(globalSettingsKeys().STAGING_BACKEND_URL, staging.baseUrl());
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
    Outcomes outcomes;
    send<QXVDBPreset>(uuid, true, &outcomes);
    EXPECT_EQ(fake.countExchanges(), 0u);
    ASSERT_EQ(staging.countExchanges(), 1u);
    EXPECT_EQ(staging.exchanges()[0].path, addPath("HarlunePreset"));
    EXPECT_EQ(outcomes.successes.load(), 1);
}

TEST_F(FavoriteRequests, OnlyAnAcceptedChangeRunsTheCreatorsFollowUp)
{
    struct Case
    {
        const char* name;
        bool closedPort;
        int status;
        bool setSuccess;
        int successes;
        int failures;
    };
    // In the last two rows onFailure is set but onSuccess is not, and neither may run: one missing
    // callback silences both, even for a 404.
    for (const auto& c :
         {Case{"200", false, 200, true, 1, 0}, Case{"404", false, 404, true, 0, 1},
          Case{"port closed", true, 0, true, 0, 1}, Case{"200 without onSuccess", false, 200, false, 0, 0},
          Case{"404 without onSuccess", false, 404, false, 0, 0}})
    {
        SCOPED_TRACE(c.name);
        // The closed-port row has status 0 and so routes a 200 here. Were the request to reach the
        // fake after all, it would show up as a success instead of the expected failure.
        fake.route("POST", removePath(), FakeAnswer::withStatus(c.status == 0 ? 200 : c.status));
        // Set anew in each round, because the rows after the closed port need the fake's address
        // back.
        processor->globalInfo->setProperty(
            globalSettingsKeys().BACKEND_URL,
            c.closedPort ? "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) : fake.baseUrl());
        Outcomes outcomes;
        send<QXVDBPreset>(uuid, false, &outcomes, c.setSuccess);
        EXPECT_EQ(outcomes.successes.load(), c.successes);
        EXPECT_EQ(outcomes.failures.load(), c.failures);
    }
}

TEST_F(FavoriteRequests, ARefusedTokenIsRenewedOnceBeforeTheChangeIsAccepted)
{
    // The first answer refuses tok-1 and the second accepts the renewed tok-2. The creator sees
    // one success and no failure, so the 401 in between stays hidden from it.
    fake.routeSequence("POST", addPath("Sample"), {FakeAnswer::withStatus(401), FakeAnswer::withStatus(200)});
    Outcomes outcomes;
    send<QXVDBSample>(uuid, true, &outcomes);
    EXPECT_EQ(processor->account.renewals.load(), 1);
    EXPECT_EQ(outcomes.successes.load(), 1);
    EXPECT_EQ(outcomes.failures.load(), 0);
    const auto exchanges = fake.exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(exchanges[1].header("Authorization"), "Bearer tok-2");
}

TEST_F(FavoriteRequests, AMalformedUuidSendsNothingAndNeverSucceeds)
{
    fake.setFallback(FakeAnswer::withStatus(200));
    // The last two strings have the 36 characters of a proper uuid, so checking the length alone
    // would let them through: one ends in g, the other has no hyphens and is padded with aaaa.
    for (const auto* bad : {"../x", "a/b", "", "3f2504e0-4f89-41d3-9a0c-0305e82c3301?x=1",
                            "3f2504e0-4f89-41d3-9a0c-0305e82c330g", "3f2504e04f8941d39a0c0305e82c3301aaaa"})
    {
        SCOPED_TRACE(bad);
        Outcomes outcomes;
        const auto request = send<QXVDBPreset>(bad, true, &outcomes);
        EXPECT_EQ(outcomes.successes.load(), 0);
        EXPECT_EQ(outcomes.failures.load(), 1);
        // The creator is told through onFailure, and the kept response says Refused, although no
        // exchange took place.
        ASSERT_TRUE(request->lastResponse.has_value());
        EXPECT_EQ(request->lastResponse->status, QXVRequestStatus::Refused);
    }
    EXPECT_EQ(fake.countExchanges(), 0u);
    // One warning for each of the six strings above; adding a string means raising this number.
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                              "[WARN ] Refused favourite request for a malformed uuid")
                  .size(),
              6u);
    // Upper-case hexadecimal digits are a uuid too.
    send<QXVDBPreset>("3F2504E0-4F89-41D3-9A0C-0305E82C3301", true);
    EXPECT_EQ(fake.countExchanges(), 1u);
}
