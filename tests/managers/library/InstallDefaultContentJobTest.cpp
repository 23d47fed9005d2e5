/*
 * Runs the default-content install job against a fake backend and checks which requests it sends,
 * which pack downloads it starts and what the user is told. A test registers packs, routes the
 * factory list that names them, may fix the connection state with learnConnection, and then runs
 * the job. Results are read back from the exchanges the fake recorded, the messages on the bus,
 * the log, the processor's issues and the files on disk. Routes and connection state must be in
 * place before the job starts. Within one test all runs share a processor, so issues, log lines
 * and the connection state carry over from run to run.
 */
#include "ContentJobsTestSupport.h"

using namespace tessaly::test;

namespace
{
namespace Names = QXVMessageNames;
const std::string factoryPath = "/api/v2/products/tessaly/content/factory";
} // namespace

class InstallDefaultContentJob : public ContentJobsFixture
{
protected:
    void SetUp() override
    {
        ContentJobsFixture::SetUp();
        // Each pack kind gets a body that is not empty, because tests take a size above 0 as the
        // sign that a file was downloaded.
        packs.setContentFile(FakePackKind::sample, wavFixture(1000));
        packs.setContentFile(FakePackKind::wavetable, wavFixture(256));
        packs.setContentFile(FakePackKind::preset, "<?xml version=\"1.0\"?>\n<Tessaly><Meta/></Tessaly>\n");
    }

    // Counts the notices by title and checks the text and icon of each match on the way, so a
    // changed wording fails here even if the count is right. Returning a number lets callers tell
    // one notice from a repeated one.
    int noConnectionNotices()
    {
        int count = 0;
        // Issues of other types give a null cast and are passed over.
        for (const auto& issue : processor->issues->getIssues())
            if (auto* notice = dynamic_cast<QXVIssues::Notification*>(issue.get()))
                if (notice->title == "No connection")
                {
                    EXPECT_EQ(notice->description, "You must be online to download factory packs.");
                    EXPECT_EQ(notice->question,
                              "Please try again by switching to Cloud Mode inside Explore.");
                    EXPECT_EQ(notice->icon.svg, QXVIssues::warningTriangleIcon().svg);
                    ++count;
                }
        return count;
    }

    // Makes the request manager know the connection state: a request to the
    // fake (online) or to a closed port (offline).
    void learnConnection(bool online)
    {
        TestRequest probe(pi(), "/probe");
        if (online)
            fake.route("GET", "/probe", FakeAnswer::json({{"ok", true}}));
        else
            probe.url = "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()) + "/probe";
        // The request is performed to its end before the state is checked; its outcome is what
        // sets the connection state.
        performOffThread(probe);
        // ASSERT macros return without a value, so this helper has to stay void. A failure here
        // ends the helper only, and the calling test still continues.
        ASSERT_TRUE(processor->requests->isConnectionStateKnown());
        ASSERT_EQ(processor->requests->isConnected(), online);
    }

    bool install(const std::shared_ptr<QXVInstallDefaultContentJob>& job, int timeoutMs = 30000)
    {
        return runJob(job, timeoutMs);
    }

    // Pack contents are requested through this path, so 0 means that no pack was asked for.
    size_t batchExchanges() { return fake.countExchanges("/api/v2/graphql"); }
};

TEST_F(InstallDefaultContentJob, KnownOfflineItOnlyTellsTheUserOnce)
{
    learnConnection(false);
    // Taken after the probe, so that the comparison below covers the two job runs alone.
    const auto before = fake.countExchanges();
    ASSERT_TRUE(install(std::make_shared<QXVInstallDefaultContentJob>(pi())));
    // A second job object on the same processor: the notice from the first run is still there and
    // must not be doubled.
    ASSERT_TRUE(install(std::make_shared<QXVInstallDefaultContentJob>(pi())));
    EXPECT_EQ(fake.countExchanges(), before);
    EXPECT_EQ(noConnectionNotices(), 1);
    const auto issue = processor->findIssue<QXVIssues::Notification>();
    ASSERT_NE(issue, nullptr);
    std::vector<juce::String> labels;
    for (const auto& button : issue->getButtonDescriptions())
        labels.push_back(button.label);
    // Comparing the whole list also proves that the notice offers no other button, such as a
    // retry.
    EXPECT_EQ(labels, std::vector<juce::String>{"Dismiss"});
}

TEST_F(InstallDefaultContentJob, OnTheFirstRunItTriesAndInstalls)
{
    {
        const auto& pack = packs.addPack(FakePackKind::sample, 1, 2);
        fake.route("GET", factoryPath, FakeAnswer::json({{"SamplePack", {pack.uuid}}}));
        // learnConnection is left out on purpose of this precondition: the job must treat an
        // unknown state as worth a try, not as offline.
        ASSERT_FALSE(processor->requests->isConnectionStateKnown());
        ASSERT_TRUE(install(std::make_shared<QXVInstallDefaultContentJob>(pi())));
        EXPECT_EQ(fake.countExchanges(factoryPath), 1u);
        EXPECT_EQ(batchesOf(pack.uuid).size(), 1u);
        EXPECT_EQ(noConnectionNotices(), 0);
    }
}

TEST_F(InstallDefaultContentJob, OnTheFirstRunAnUnreachableBackendGivesTheNotice)
{
    {
        processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL,
                                           "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
        ASSERT_FALSE(processor->requests->isConnectionStateKnown());
        ASSERT_TRUE(install(std::make_shared<QXVInstallDefaultContentJob>(pi())));
        EXPECT_EQ(noConnectionNotices(), 1);
        // The state stays unknown after the failure, so it is still not the known offline state in
        // which the job sends nothing.
        EXPECT_FALSE(processor->requests->isConnectionStateKnown())
            << "the factory request leaves the state alone";
    }
}

TEST_F(InstallDefaultContentJob, PresetPacksComeFirstThenSamplePacks)
{
    // The thread count is set before any job is added, because the check of the request order
    // below compares an exact sequence.
    pools().setPoolThreadCount(3, 1);
    const auto a = packs.addPack(FakePackKind::preset, 2, 2).uuid;
    const auto b = packs.addPack(FakePackKind::preset, 3, 2).uuid;
    const auto c = packs.addPack(FakePackKind::sample, 4, 2).uuid;
    fake.route("GET", factoryPath, FakeAnswer::json({{"HarlunePresetPack", {a, b}}, {"SamplePack", {c}}}));
    learnConnection(true);
    auto job = std::make_shared<QXVInstallDefaultContentJob>(pi());
    EXPECT_EQ(job->getJobName(), "Install Default Content");
    EXPECT_EQ(job->poolType, 0);
    ASSERT_TRUE(install(job));

    const auto asked = fake.exchangesTo(factoryPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "GET");
    // rfind with position 0 can match only at the start, so a result of 0 means that the header
    // begins with this prefix.
    EXPECT_EQ(asked[0].header("Authorization").rfind("Bearer tok-", 0), 0u);
    std::vector<std::string> order;
    for (const auto& exchange : fake.exchangesTo("/api/v2/graphql"))
    {
        // With exceptions turned off, text that does not parse gives a discarded value. It
        // contains no key, so such a request is skipped like one without a pack variable.
        const auto variables = nlohmann::json::parse(exchange.queryValue("variables"), nullptr, false);
        if (variables.contains("pack"))
            order.push_back(variables["pack"].get<std::string>());
    }
    // Both the order of the kinds and the order inside the preset list are fixed: a and b as
    // listed, then c.
    EXPECT_EQ(order, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(messagesNamed(Names::STARTING_DOWNLOAD_ALL).size(), 3u);
    EXPECT_TRUE(job->startedJobs.empty());
    // The install job ended after its three download-all jobs had ended.
    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_STARTING, 0).size(), 6u);
    for (const auto& pack : {a, b, c})
        for (int i = 1; i <= 2; ++i)
        {
            // The first argument repeats the number given to addPack and the second counts records
            // from 1: record 1 of pack b is uuid(3, 1).
            const auto uuid = FakeContentPacks::uuid(pack == a ? 2 : pack == b ? 3 : 4, i);
            const auto file = pack == c ? processor->content->getSampleContentFile(uuid, 0)
                                        : processor->content->getPresetAssetFile(uuid, 0);
            EXPECT_GT(file.getSize(), 0) << uuid;
        }

    // A second run of the same job object uses the answer it kept.
    ASSERT_TRUE(install(job));
    EXPECT_EQ(fake.countExchanges(factoryPath), 1u);
}

TEST_F(InstallDefaultContentJob, MembersOfTheWrongShapeAreSkipped)
{
    const auto wavetables = packs.addPack(FakePackKind::wavetable, 5, 1).uuid;
    const auto samples = packs.addPack(FakePackKind::sample, 6, 1).uuid;
    struct Case
    {
        const char* label;
        nlohmann::json answer;
        size_t jobs;
        size_t warnings;
    };
    // A member that is not a list is passed over silently, even when it holds a valid uuid. Inside
    // a list, a bad element costs one warning and its neighbours are still installed: {7,
    // wavetables} gives one warning and one job.
    const std::vector<Case> cases = {
        {"an object", {{"WavetablePack", {{"x", wavetables}}}, {"SamplePack", {samples}}}, 1, 0},
        {"a string", {{"WavetablePack", wavetables}, {"SamplePack", {samples}}}, 1, 0},
        {"an element that is no text",
         {{"WavetablePack", {7, wavetables}}, {"SamplePack", nlohmann::json::array()}},
         1,
         1},
        {"every list empty",
         {{"HarlunePresetPack", nlohmann::json::array()},
          {"WavetablePack", nlohmann::json::array()},
          {"SamplePack", nlohmann::json::array()}},
         0,
         0},
    };
    learnConnection(true);
    // The bus is cleared for each case but the log is not, so the expected warnings are a running
    // total: 0, 0, 1, 1.
    size_t warnings = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        bus.entries.clear();
        fake.route("GET", factoryPath, FakeAnswer::json(c.answer));
        const auto start = juce::Time::getMillisecondCounter();
        ASSERT_TRUE(install(std::make_shared<QXVInstallDefaultContentJob>(pi())));
        if (c.jobs == 0)
        {
            // With nothing to install the job must end promptly instead of waiting for downloads
            // that never start.
            EXPECT_LT(juce::Time::getMillisecondCounter() - start, 1000u);
        }
        runMessageLoopFor(20);
        EXPECT_EQ(messagesNamed(Names::STARTING_DOWNLOAD_ALL).size(), c.jobs);
        warnings += c.warnings;
        EXPECT_EQ(countInLog("Factory pack entry is not a uuid text"), warnings);
        // Lets the downloads of this case finish before the next one clears the bus and replaces
        // the route.
        settleRequests();
    }
}

TEST_F(InstallDefaultContentJob, TheStagingSwitchSendsTheRequestToStaging)
{
    // A second backend beside the fixture's, so the two counts at the end show where the request
    // went and also where it did not go.
    FakeBackend staging;
    staging.route("GET", factoryPath, FakeAnswer::json({{"SamplePack", nlohmann::json::array()}}));
    processor->globalInfo->setProperty(globalSettingsKeys().STAGING_BACKEND_URL, staging.baseUrl());
    processor->globalInfo->setProperty(globalSettingsKeys().POINT_TO_STAGING, true);
    ASSERT_TRUE(install(std::make_shared<QXVInstallDefaultContentJob>(pi())));
    EXPECT_EQ(staging.countExchanges(factoryPath), 1u);
    EXPECT_EQ(fake.countExchanges(factoryPath), 0u);
}

TEST_F(InstallDefaultContentJob, AFailedListInstallsNothingAndLeavesTheConnectionState)
{
    const auto pack = packs.addPack(FakePackKind::sample, 7, 1).uuid;
    learnConnection(true);
    struct Case
    {
        const char* label;
        std::optional<FakeAnswer> answer; // none: the port closed
    };
    // The 500 answer carries a usable list, so it shows that the status is respected and not just
    // the body. The closed port has to come last: it changes the backend URL, and nothing sets it
    // back.
    const std::vector<Case> cases = {
        {"500", FakeAnswer::json({{"SamplePack", {pack}}}, 500)},
        {"not JSON", FakeAnswer::text("<html>maintenance</html>")},
        {"port closed", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.answer.has_value())
            fake.route("GET", factoryPath, *c.answer);
        else
            processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL,
                                               "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
        ASSERT_TRUE(install(std::make_shared<QXVInstallDefaultContentJob>(pi())));
        // One failed list does not turn a known online state into offline.
        EXPECT_TRUE(processor->requests->isConnected());
        EXPECT_EQ(batchExchanges(), 0u);
        // The state is known to be online here, so even the closed port gives no notice, unlike on
        // a first run.
        EXPECT_EQ(noConnectionNotices(), 0);
    }
}

TEST_F(InstallDefaultContentJob, AStopWhileItWaitsLeavesTheDownloadsRunning)
{
    auto& pack = packs.addPack(FakePackKind::sample, 8, 2);
    const auto records = pack.records;
    fake.route("GET", factoryPath, FakeAnswer::json({{"SamplePack", {pack.uuid}}}));
    // Long enough that both files are still on their way when the job is stopped.
    packs.setFileLatencyMs(1500);
    learnConnection(true);
    auto job = std::make_shared<QXVInstallDefaultContentJob>(pi());
    pools().addJob(job, {}, {});
    ASSERT_TRUE(
        dispatchUntil([&] { return messagesNamed(Names::CONTENT_DOWNLOAD_STARTING, 0).size() == 2; }, 10000));
    // The limit of 1000 ms is below the file latency of 1500 ms, so the job cannot have waited for
    // its files.
    EXPECT_LT(stopAndTime(job), 1000);
    ASSERT_TRUE(settleRequests());
    // Both files arrive after the stop, which shows that stopping the install job does not cancel
    // the downloads it started.
    for (const auto& record : records)
        EXPECT_GT(processor->content->getSampleContentFile(record["id"].get<std::string>(), 0).getSize(), 0);
}

TEST_F(InstallDefaultContentJob, ClosingThePluginWhileAllThreeJobsRunEndsInTime)
{
    // A processor of its own: the fixture's recorder listens on the fixture's.
    auto closing =
        std::make_unique<JobsProcessor>(fake.baseUrl(), folders.root().getChildFile("bundle cache 2"),
                                        folders.productFolder().getChildFile("closing.db"));
    // Valid only until closing is reset; nothing after that may use it.
    auto* p = closing.get();
    auto& pack = packs.addPack(FakePackKind::sample, 9, 200);
    const auto records = pack.records;
    fake.route("GET", factoryPath, FakeAnswer::json({{"SamplePack", {pack.uuid}}}));
    fake.setFallback(FakeAnswer::json({{"ok", true}}));
    // Longer than the 3000 ms allowed for closing, so waiting for a single file to finish would
    // already fail the test.
    packs.setFileLatencyMs(5000);
    // Gives the favourites job 20 marked samples to work on.
    for (int i = 0; i < 20; ++i)
    {
        QXVDBSample sample;
        sample.uuid = FakeContentPacks::uuid(10, i);
        sample.name = "Fav";
        ASSERT_TRUE(p->database->getRecords()->upsertRecord(sample).value_or(false));
        p->database->getAccess().storage().execute(
            "INSERT INTO favorite(taggable_uuid, taggable_type) VALUES (?, ?)"_sql, {},
            {sample.uuid, "sample"});
    }
    // Set before the jobs are added so that no request is missed. Requests of another type give a
    // null cast and are not counted.
    p->counter->counts = [](QXVRequestBase& request)
    {
        auto* download = dynamic_cast<QXVContentDownloadRequest<QXVDBSample>*>(&request);
        return download != nullptr && download->assetKind == 0;
    };
    p->pools->addJob(std::make_shared<QXVInstallDefaultContentJob>(p), {}, {});
    p->pools->addJob(std::make_shared<QXVRescanPresetFoldersJob>(p), {}, {});
    p->pools->addJob(std::make_shared<QXVSyncCloudFavoritesJob>(p), {}, {});
    // Waits for one counted download per record, 200 in all, so that closing starts under full
    // load.
    ASSERT_TRUE(dispatchUntil([&] { return p->counter->added.load() >= 200; }, 30000));

    const auto start = juce::Time::getMillisecondCounter();
    closing.reset();
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 3000u);
    int partial = 0;
    // The paths come from the fixture's processor, because the closed one no longer exists.
    for (const auto& record : records)
        partial += partFilesIn(processor->content->getSampleContentFile(record["id"].get<std::string>(), 0)
                                   .getParentDirectory());
    EXPECT_EQ(partial, 0);
}
