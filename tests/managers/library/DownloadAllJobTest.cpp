/*
 * Tests the job that downloads a whole content pack, run against a fake back-end that serves paged
 * batch answers and content files. Before a job starts, a test adds a pack to the fake and edits
 * its records, page answers or routes, since these decide what the job receives. The job stores
 * the records of a page in the database and queues their downloads, while the test pumps the
 * message loop until the pool has let the job go. The outcome is read from files, database rows,
 * bus messages, log lines and the HTTP exchanges the fake recorded.
 */
#include "ContentJobsTestSupport.h"
#include "managers/backend/BatchQueryTexts.h"

using namespace tessaly::test;

namespace
{
namespace Names = QXVMessageNames;

// Ties a record type to its fake pack kind, its batch query and the number that stands for it in
// download messages. The primary template has no body, so a type without a specialization fails to
// compile.
template <typename T> struct JobKind;
template <> struct JobKind<QXVDBPreset>
{
    static constexpr FakePackKind kind = FakePackKind::preset;
    static constexpr int number = 2;
    static constexpr const char* addressKey = "presetFileDownload";
    static const char* query() { return BatchQueryTexts::preset(); }
};
template <> struct JobKind<QXVDBWavetable>
{
    static constexpr FakePackKind kind = FakePackKind::wavetable;
    static constexpr int number = 1;
    static constexpr const char* addressKey = "wavDownload";
    static const char* query() { return BatchQueryTexts::wavetable(); }
};
template <> struct JobKind<QXVDBSample>
{
    static constexpr FakePackKind kind = FakePackKind::sample;
    static constexpr int number = 0;
    static constexpr const char* addressKey = "downloadUrlWav";
    static const char* query() { return BatchQueryTexts::sample(); }
};

// The App_State element is empty, so a preset served with this text names no wavetable or sample
// that would have to be fetched as well.
std::string presetXml(const std::string& uuid)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tessaly><Meta UUID=\"" + uuid +
           "\" PRODUCT_ID=\"tessaly\" VERSION=\"2.2.1\"/><App_State/></Tessaly>\n";
}

// Needs a record whose id is present and a string: get throws on any other JSON type, so tests
// that spoil an id must not pass that record here.
std::string idOf(const nlohmann::json& record)
{
    return record["id"].get<std::string>();
}
} // namespace

class DownloadAllJob : public ContentJobsFixture
{
protected:
    void SetUp() override
    {
        ContentJobsFixture::SetUp();
        packs.setContentFile(FakePackKind::sample, wavFixture(1000));
        packs.setContentFile(FakePackKind::wavetable, wavFixture(256));
        // Preset downloads all get this one file, whose embedded UUID is not that of the requested
        // record. Tests therefore find a preset file by the record's id, not by its text.
        packs.setContentFile(FakePackKind::preset, presetXml(FakeContentPacks::uuid(999, 1)));
        // Registers the query text the fake should see for each kind. A wrong text does not fail
        // the test on the spot; it is counted, and TearDown checks the count.
        for (auto kind : {FakePackKind::preset, FakePackKind::wavetable, FakePackKind::sample})
            packs.expectQuery(kind, kind == FakePackKind::preset      ? BatchQueryTexts::preset()
                                    : kind == FakePackKind::wavetable ? BatchQueryTexts::wavetable()
                                                                      : BatchQueryTexts::sample());
    }
    void TearDown() override
    {
        // Checked in each test of this fixture, so a job that sends an unexpected query fails even
        // where the test body never looks at queries.
        EXPECT_EQ(packs.queryMismatches(), 0);
        ContentJobsFixture::TearDown();
    }

    // Path of the main file, asset 0, of a record. The last branch takes every type that is
    // neither preset nor wavetable, so a new kind needs its own branch or it would get a sample
    // path.
    template <typename T> juce::File fileOf(const std::string& uuid)
    {
        auto& content = *processor->content;
        if constexpr (std::is_same_v<T, QXVDBPreset>)
            return content.getPresetAssetFile(uuid, 0);
        else if constexpr (std::is_same_v<T, QXVDBWavetable>)
            return content.getWavetableContentFile(uuid, 0);
        else
            return content.getSampleContentFile(uuid, 0);
    }

    // Queues the job and returns at once, possibly with the job already running. The shared
    // pointer is what finished() and the stop tests use to follow this one job.
    template <typename T> std::shared_ptr<QXVDownloadAllJob<T>> startDownloadAll(const std::string& packUuid)
    {
        auto job = std::make_shared<QXVDownloadAllJob<T>>(pi(), juce::String(packUuid));
        pools().addJob(job, Names::STARTING_DOWNLOAD_ALL, Names::FINISHED_DOWNLOAD_ALL);
        return job;
    }

    // True once the pool no longer holds the job, which says nothing about success: a job that
    // gave up on a bad answer counts as finished too. Messages are dispatched during the wait, so
    // work that needs the message thread can go on.
    bool finished(const std::shared_ptr<QXVThreadPoolJobBase>& job, int timeoutMs = 30000)
    {
        return dispatchUntil([&] { return !pools().containsJob(job); }, timeoutMs);
    }

    // Counts start messages of one kind by comparing their second value with JobKind's number, so
    // a wavetable start (1) is not counted for samples (0).
    template <typename T> int startedDownloads()
    {
        int count = 0;
        for (const auto& entry : messagesNamed(Names::CONTENT_DOWNLOAD_STARTING, 0))
            count += static_cast<int>(entry.values[1]) == JobKind<T>::number ? 1 : 0;
        return count;
    }

    // Full run for one kind with 60 records. At 25 records a page this gives pages of 25, 25 and
    // 10, which covers full pages as well as a short last one.
    template <typename T> void checkWholePack(int group)
    {
        const auto& pack = packs.addPack(JobKind<T>::kind, group, 60);
        const auto packUuid = pack.uuid;
        const auto generated = pack.records;
        // Drops earlier messages, so that the exact counts further down (60 starts, one start and
        // one finish of the job) come from this job alone.
        bus.entries.clear();

        auto job = startDownloadAll<T>(packUuid);
        ASSERT_TRUE(finished(job));
        // Counted right after the job has left the pool and before any further waiting, because a
        // job that ended with downloads still running would show fewer than 60 files here.
        int filesThere = 0;
        for (const auto& record : generated)
            filesThere += fileOf<T>(idOf(record)).getSize() > 0 ? 1 : 0;
        EXPECT_EQ(filesThere, 60) << "the job ends after the last download has finished";
        // The closing message may be delivered a little after the pool has dropped the job, so it
        // gets a wait of its own of up to a second.
        ASSERT_TRUE(
            dispatchUntil([&] { return !messagesNamed(Names::FINISHED_DOWNLOAD_ALL).empty(); }, 1000));

        const auto batches = batchesOf(packUuid);
        ASSERT_EQ(batches.size(), 3u);
        for (int page = 1; page <= 3; ++page)
        {
            const auto& batch = batches[static_cast<size_t>(page - 1)];
            EXPECT_EQ(batch.method, "POST");
            // The request is a POST with nothing in its body: the query and its variables travel
            // as URL parameters, which the next checks read back.
            EXPECT_TRUE(batch.body.empty());
            EXPECT_EQ(batch.header("Authorization").rfind("Bearer tok-", 0), 0u);
            EXPECT_EQ(batch.queryValue("query"), JobKind<T>::query());
            // Compared as exact text, so member order and the lack of blanks matter. Page numbers
            // start at 1 and the limit stays 25 even for the last page, which holds only 10
            // records.
            EXPECT_EQ(batch.queryValue("variables"),
                      "{\"limit\":25,\"pack\":\"" + packUuid + "\",\"page\":" + std::to_string(page) + "}");
            EXPECT_EQ(countInLog("Batch download: pack_id=" + juce::String(packUuid)), 3u);
            EXPECT_EQ(countInLog("Downloading page " + juce::String(page) + " of 3"), 1u);
        }
        // The total is logged once for each of the three pages. The record counts follow the split
        // of 60: two pages with 25 and one with 10.
        EXPECT_EQ(countInLog("Total records: 60"), 3u);
        EXPECT_EQ(countInLog("Batch records found: 25"), 2u);
        EXPECT_EQ(countInLog("Batch records found: 10"), 1u);

        typename QXVContentKind<T>::Pack storedPack;
        EXPECT_TRUE(records().getRecord(packUuid, storedPack));
        for (const auto& record : generated)
        {
            T stored;
            ASSERT_TRUE(records().getRecord(idOf(record), stored)) << idOf(record);
            EXPECT_EQ(stored.pack_id, packUuid);
            EXPECT_TRUE(stored.downloaded);
        }
        // The job has to store more than the records and their pack: the tag with this uuid must
        // have its own row as well.
        QXVDBTag tag;
        EXPECT_TRUE(records().getRecord(FakeContentPacks::uuid(900, 1), tag));

        EXPECT_EQ(startedDownloads<T>(), 60);
        for (const auto& entry : messagesNamed(Names::CONTENT_DOWNLOAD_STARTING, 0))
            EXPECT_TRUE(entry.values[3].isVoid());
        EXPECT_EQ(messagesNamed(Names::STARTING_DOWNLOAD_ALL).size(), 1u);
        EXPECT_EQ(messagesNamed(Names::FINISHED_DOWNLOAD_ALL).size(), 1u);
        // One request per file, no repeats. The fake lists exchanges by path, so the base address
        // is cut off the full file URL before the lookup.
        for (const auto& record : generated)
            EXPECT_EQ(fake.exchangesTo(
                              packs.fileUrl(JobKind<T>::kind, idOf(record)).substr(fake.baseUrl().length()))
                          .size(),
                      1u);
    }
};

TEST_F(DownloadAllJob, APresetPackIsPagedStoredAndDownloaded)
{
    checkWholePack<QXVDBPreset>(10);
}

TEST_F(DownloadAllJob, AWavetablePackIsPagedStoredAndDownloaded)
{
    checkWholePack<QXVDBWavetable>(11);
}

TEST_F(DownloadAllJob, ASamplePackIsPagedStoredAndDownloaded)
{
    checkWholePack<QXVDBSample>(12);
}

// Three records of one pack meet different starting states. A record with a file and a row is
// announced as downloaded without a request, one whose row was refused keeps its file and is not
// announced, and the third is fetched.
TEST_F(DownloadAllJob, PresentFilesAreAnnouncedEmptyOnesRedownloadedAndRowlessOnesLeftAlone)
{
    // Taken by reference, because erasing a member of pack.records must change what the fake
    // sends.
    auto& pack = packs.addPack(FakePackKind::sample, 20, 3);
    const auto present = idOf(pack.records[0]);
    const auto rowless = idOf(pack.records[1]);
    const auto empty = idOf(pack.records[2]);
    pack.records[1].erase("displayName"); // refused by the upsert: no row
    for (const auto& [uuid, bytes] :
         {std::pair{present, std::string("RIFF present")}, std::pair{rowless, std::string("RIFF rowless")},
          std::pair{empty, std::string()}})
    {
        const auto file = fileOf<QXVDBSample>(uuid);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    }
    QXVDBSample missing;
    missing.uuid = present;
    // An open issue for the present record. The count is asserted to be 1 first, since the 0
    // expected after the job would otherwise prove nothing.
    processor->issues->addIssue(
        std::make_shared<QXVIssues::MissingFactoryContent<QXVDBSample>>(pi(), missing), false, false);
    ASSERT_EQ(processor->countIssues<QXVIssues::MissingFactoryContent<QXVDBSample>>(), 1);

    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(pack.uuid)));
    // Success messages can still be on their way when the job is gone; pumping the loop briefly
    // lets them reach the bus before they are counted.
    runMessageLoopFor(50);

    const auto successes = messagesNamed(Names::CONTENT_DOWNLOAD_SUCCESS, 0);
    std::vector<std::string> announced;
    for (const auto& entry : successes)
        announced.push_back(str(entry.values[0]).toStdString());
    EXPECT_EQ(std::count(announced.begin(), announced.end(), present), 1);
    EXPECT_EQ(std::count(announced.begin(), announced.end(), rowless), 0);
    EXPECT_EQ(processor->countIssues<QXVIssues::MissingFactoryContent<QXVDBSample>>(), 0)
        << "the kind's downloaded hook ran";
    EXPECT_EQ(readAll(fileOf<QXVDBSample>(present)), "RIFF present");
    EXPECT_EQ(readAll(fileOf<QXVDBSample>(rowless)), "RIFF rowless");
    // Downloaded content is scrambled on disk, so it must be unscrambled before comparing. The two
    // files above are compared raw because the job must not have rewritten them.
    EXPECT_EQ(unscrambled(fileOf<QXVDBSample>(empty)), wavFixture(1000));
    EXPECT_EQ(startedDownloads<QXVDBSample>(), 1);
    EXPECT_EQ(fake.exchangesTo("/files/samples/" + present).size(), 0u);
    EXPECT_EQ(fake.exchangesTo("/files/samples/" + rowless).size(), 0u);
}

// All files exist beforehand, so no download starts and the SQL traced on the job's thread shows
// the cost of storing one page of 200 records.
TEST_F(DownloadAllJob, APageOfTwoHundredRecordsIsStoredInOneTransactionWithOneCountRefresh)
{
    auto& pack = packs.addPack(FakePackKind::sample, 21, 200);
    // Both assets of each sample get a file. With only asset 0 in place, asset 1 would still be
    // missing for every record.
    for (const auto& record : pack.records)
        for (const int asset : {0, 1})
        {
            const auto file = processor->content->getSampleContentFile(idOf(record), asset);
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText("RIFF present"));
        }

    // Guards both the statement list and jobThread, since the trace callback may be called from
    // other threads while the worker runs.
    std::mutex lock;
    std::vector<std::string> statements;
    std::thread::id jobThread;
    QXVDatabaseTestHooks::setStatementTextTrace(
        [&](const std::string& sql)
        {
            const std::lock_guard<std::mutex> guard(lock);
            // Keeps only the job's own SQL. Until the worker has stored its id, jobThread is a
            // default id that equals no running thread, so nothing is recorded.
            if (std::this_thread::get_id() == jobThread)
                statements.push_back(sql);
        });
    // The job runs on a thread of the test instead of a pool, so that its id is known before the
    // first statement. The page size is raised to 200 before runJob, which puts the whole pack on
    // one page.
    std::thread worker(
        [&]
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                jobThread = std::this_thread::get_id();
            }
            QXVDownloadAllJob<QXVDBSample> job(pi(), juce::String(pack.uuid));
            job.pageSize = 200;
            job.runJob();
        });
    worker.join();
    // The callback holds references to locals of this test, so it has to be removed before they go
    // away. With the worker joined, the list can be read without the lock.
    QXVDatabaseTestHooks::setStatementTextTrace(nullptr);
    runMessageLoopFor(50);

    const auto counted = [&](const char* needle, bool atStart)
    {
        return std::count_if(statements.begin(), statements.end(),
                             [&](const std::string& sql) {
                                 // Searching backwards from position 0 can only match at the very
                                 // start, so this is a prefix test; the other branch finds the
                                 // text anywhere in the statement.
                                 return atStart ? sql.rfind(needle, 0) == 0
                                                : sql.find(needle) != std::string::npos;
                             });
    };
    ASSERT_EQ(batchesOf(pack.uuid).size(), 1u);
    EXPECT_EQ(counted("BEGIN", true), 1) << "one transaction for the page";
    EXPECT_EQ(counted("COMMIT", true), 1);
    // One refresh: the content search's read and the pack search's read.
    EXPECT_EQ(counted("SUM(", false), 2);
    for (const auto& record : pack.records)
    {
        QXVDBSample stored;
        ASSERT_TRUE(records().getRecord(idOf(record), stored));
        EXPECT_TRUE(stored.downloaded);
    }
    // Files that were already there are still announced, one success message per record, although
    // no download was started.
    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_SUCCESS, 0).size(), 200u);
    EXPECT_EQ(startedDownloads<QXVDBSample>(), 0);
}

// A missing download address must cost only its own record: the record is logged in full, gets no
// file, and the one after it still arrives.
TEST_F(DownloadAllJob, ARecordWithoutItsAddressIsLoggedAndSkipped)
{
    auto& pack = packs.addPack(FakePackKind::sample, 21, 3);
    const auto bare = idOf(pack.records[1]);
    pack.records[1].erase("downloadUrlWav");
    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(pack.uuid)));
    runMessageLoopFor(50);
    EXPECT_EQ(startedDownloads<QXVDBSample>(), 3) << "the bare record's start is announced too";
    // The record, written with four-blank indentation (the log writes each line of an entry on its own).
    EXPECT_EQ(countInLog("Failed to process download request. object={"), 1u);
    EXPECT_EQ(countInLog("[WARN ]     \"id\": \"" + juce::String(bare) + "\","), 1u);
    // The deeper indentation shows that this member sits one level inside the record, so nested
    // objects are logged too.
    EXPECT_EQ(countInLog("[WARN ]         \"contentCount\": 1,"), 1u);
    EXPECT_FALSE(fileOf<QXVDBSample>(bare).exists());
    EXPECT_GT(fileOf<QXVDBSample>(idOf(pack.records[2])).getSize(), 0);
}

// A request for the same content is put into the queue before the job starts. The job must neither
// send a second one nor end before the first has finished.
TEST_F(DownloadAllJob, ADownloadAlreadyQueuedIsWaitedForNotRepeated)
{
    auto& pack = packs.addPack(FakePackKind::sample, 22, 2);
    const auto slow = idOf(pack.records[0]);
    pack.records[0]["downloadUrlWav"] = fake.url("/slow/" + slow).toStdString();
    auto answer = FakeAnswer::bytes(wavFixture(1000));
    // The delay keeps the first request unfinished while the job fetches its page and comes to
    // this record.
    answer.delayBeforeHeadersMs = 700;
    fake.route("GET", "/slow/" + slow, answer);

    auto first = std::make_shared<QXVContentDownloadRequest<QXVDBSample>>(pi());
    first->initialize(0, "Item", slow, {});
    first->poolType = 2;
    first->downloadUrl = fake.url("/slow/" + slow);
    processor->requests->addRequest(first);

    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(pack.uuid)));
    // Read directly after the job has ended, without settling requests, so a finished state shows
    // that the job waited for a request it had not created.
    EXPECT_EQ(first->state.load(), static_cast<int>(QXVRequestState::Finished));
    EXPECT_EQ(fake.exchangesTo("/slow/" + slow).size(), 1u);
    EXPECT_GT(fileOf<QXVDBSample>(slow).getSize(), 0);
}

// Each case spoils one page of a 60-record pack. The job must ask for no page after it: a bad page
// 1 leaves no rows, a bad page 2 leaves the 25 rows of page 1.
TEST_F(DownloadAllJob, BadOrFailedAnswersEndTheJobAtOnceKeepingStoredPages)
{
    struct Case
    {
        const char* label;
        int failingPage;
        FakeAnswer answer;
    };
    const nlohmann::json errorPage = {{"data",
                                       {{"samples",
                                         {{"collection", nlohmann::json::array()},
                                          {"metadata", {{"totalPages", 3}, {"totalCount", 60}}}}}}}};
    const std::vector<Case> cases = {
        {"not JSON", 1, FakeAnswer::text("<html>busy</html>")},
        {"truncated JSON", 1, FakeAnswer::text("{\"data\": {\"samples\": {\"collection\": [")},
        {"errors", 1, FakeAnswer::json({{"errors", {{{"message", "nope"}}}}})},
        {"no metadata", 1,
         FakeAnswer::json({{"data", {{"samples", {{"collection", nlohmann::json::array()}}}}}})},
        {"page 2 is a 500 with a JSON body", 2, FakeAnswer::json(errorPage, 500)},
        {"page 2 is a 503", 2, FakeAnswer::withStatus(503)},
    };
    int group = 30;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The group is raised after use, so uuid(group, 500) below belongs to no generated record.
        // The first pack uses group 30 and the extra uuid is built from 31.
        auto& pack = packs.addPack(FakePackKind::sample, group++, 60);
        const auto generated = pack.records;
        pack.pageAnswers[c.failingPage] = c.answer;
        if (c.failingPage == 2)
        {
            auto body = FakeAnswer::json(
                {{"data",
                  {{"samples",
                    {{"collection",
                      {packs.record(FakePackKind::sample, FakeContentPacks::uuid(group, 500), pack.uuid)}},
                     {"metadata", {{"totalPages", 3}, {"totalCount", 60}}}}}}}},
                500);
            // For the 500 case the empty collection is replaced by one with a sample in it.
            // Looking that sample up later shows whether the body of a failed answer was stored.
            if (c.answer.status == 500)
                pack.pageAnswers[2] = body;
        }
        const auto packUuid = pack.uuid;
        const auto start = juce::Time::getMillisecondCounter();
        ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(packUuid), 10000));
        EXPECT_EQ(batchesOf(packUuid).size(), static_cast<size_t>(c.failingPage));
        int stored = 0;
        for (const auto& record : generated)
        {
            QXVDBSample row;
            stored += records().getRecord(idOf(record), row) ? 1 : 0;
        }
        EXPECT_EQ(stored, c.failingPage == 1 ? 0 : 25);
        QXVDBSample fromError;
        EXPECT_FALSE(records().getRecord(FakeContentPacks::uuid(group, 500), fromError));
        // Only page 1 failures are timed, because no record was stored and so no content download
        // can add to the duration.
        if (c.failingPage == 1)
        {
            EXPECT_LT(juce::Time::getMillisecondCounter() - start, 3000u);
        }
        // Lets downloads queued by this case end before the next one starts.
        settleRequests();
    }
    // Counted over all six cases, so exactly one of them may end in this log line.
    EXPECT_EQ(countInLog("Batch answer is not usable"), 1u);
}

// The reported page count is not trusted in either direction. With two billion pages but 50
// records, the job stops at the empty third page; with zero pages it still asks for page 1 and
// uses what it finds there.
TEST_F(DownloadAllJob, PagingEndsAtAnEmptyPageOrWithAnEmptyPack)
{
    auto& endless = packs.addPack(FakePackKind::sample, 40, 50);
    endless.totalPages = 2000000000;
    const auto endlessUuid = endless.uuid;
    auto& empty = packs.addPack(FakePackKind::sample, 41, 0);
    empty.totalPages = 0;
    const auto emptyUuid = empty.uuid;
    auto& single = packs.addPack(FakePackKind::sample, 42, 4);
    single.totalPages = 0;
    const auto singleUuid = single.uuid;
    const auto singleRecords = single.records;

    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(endlessUuid)));
    EXPECT_EQ(batchesOf(endlessUuid).size(), 3u);
    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(emptyUuid)));
    EXPECT_EQ(batchesOf(emptyUuid).size(), 1u);
    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(singleUuid)));
    EXPECT_EQ(batchesOf(singleUuid).size(), 1u);
    for (const auto& record : singleRecords)
        EXPECT_GT(fileOf<QXVDBSample>(idOf(record)).getSize(), 0);
}

// Five records get an id that must not become part of a path and a sixth gets a name that is not a
// string. Each is logged and skipped, and the seventh downloads normally, hence 6 log lines and 1
// start.
TEST_F(DownloadAllJob, RecordsWithoutAUuidOrNameBuildNoPath)
{
    auto& pack = packs.addPack(FakePackKind::sample, 50, 7);
    const std::vector<nlohmann::json> badIds = {"../../x", "/abs", "a/b", "", 7};
    for (size_t i = 0; i < badIds.size(); ++i)
        pack.records[i]["id"] = badIds[i];
    pack.records[5]["name"] = 5;
    const auto good = idOf(pack.records[6]);
    // An empty file where "../../x" would lead.
    const auto outside = processor->content->getFactoryFolder().getChildFile("Samples/../../x/sample.rz_wav");
    ASSERT_TRUE(outside.getParentDirectory().createDirectory());
    ASSERT_TRUE(outside.replaceWithText(""));

    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(pack.uuid)));
    runMessageLoopFor(50);
    EXPECT_TRUE(outside.existsAsFile());
    EXPECT_EQ(outside.getSize(), 0);
    EXPECT_EQ(countInLog("Failed to process download request. object="), 6u);
    EXPECT_EQ(startedDownloads<QXVDBSample>(), 1);
    EXPECT_GT(fileOf<QXVDBSample>(good).getSize(), 0);
    // This folder would appear if the id "a/b" were used as a path.
    EXPECT_FALSE(processor->content->getFactoryFolder().getChildFile("Samples").getChildFile("a").exists());
}

// Without the factory folder the downloads are set aside as delayed requests. The job must end
// anyway, and the files must arrive once the folder is back.
TEST_F(DownloadAllJob, DownloadsParkedForTheMissingFactoryFolderDoNotHoldTheJob)
{
    auto& pack = packs.addPack(FakePackKind::sample, 60, 5);
    // This copy hides the fixture's records() inside the test, so the database accessor cannot be
    // called by that name here.
    const auto records = pack.records;
    const auto factory = processor->content->getFactoryFolder();
    ASSERT_TRUE(factory.deleteRecursively());

    ASSERT_TRUE(finished(startDownloadAll<QXVDBSample>(pack.uuid), 10000));
    EXPECT_GE(processor->requests->getNumDelayedRequests(), 5)
        << "the contents and the previews their records imply";
    EXPECT_EQ(fake.countExchanges("/files/samples/" + idOf(records[0])), 0u);

    // The order matters: the folder has to exist before it is set again, and the requests are
    // settled only after that, when the delayed ones can run.
    ASSERT_TRUE(factory.createDirectory());
    ASSERT_TRUE(processor->content->setFactoryFolder(factory));
    ASSERT_TRUE(settleRequests());
    for (const auto& record : records)
        EXPECT_GT(fileOf<QXVDBSample>(idOf(record)).getSize(), 0);
}

// Each block stops the job in another phase, using a pack of its own. A stop concerns the job
// only: downloads it has already queued still run to their end.
TEST_F(DownloadAllJob, AStopEndsTheJobWithinASecondWhereverItIs)
{
    {
        SCOPED_TRACE("during a page");
        auto& pack = packs.addPack(FakePackKind::sample, 70, 60);
        auto slowPage =
            FakeAnswer::json({{"data", {{"samples", {{"collection", nlohmann::json::array()}}}}}});
        // Ten seconds is far longer than the allowed second, so a stop that waited for the answer
        // would be noticed.
        slowPage.delayBeforeHeadersMs = 10000;
        pack.pageAnswers[1] = slowPage;
        const auto packUuid = pack.uuid;
        auto job = startDownloadAll<QXVDBSample>(packUuid);
        ASSERT_TRUE(fake.waitForExchanges(1, 5000, "/api/v2/graphql"));
        EXPECT_LT(stopAndTime(job), 1000);
        runMessageLoopFor(200);
        EXPECT_EQ(batchesOf(packUuid).size(), 1u);
    }
    {
        SCOPED_TRACE("during the record loop");
        auto& pack = packs.addPack(FakePackKind::sample, 71, 60);
        const auto packUuid = pack.uuid;
        auto job = std::make_shared<QXVDownloadAllJob<QXVDBSample>>(pi(), juce::String(packUuid));
        processor->counter->added = 0;
        // Counts sample requests for asset 0 only. Preview requests that come with the records
        // would otherwise use up the three and stop the job too early.
        processor->counter->counts = [](QXVRequestBase& request)
        {
            auto* download = dynamic_cast<QXVContentDownloadRequest<QXVDBSample>*>(&request);
            return download != nullptr && download->assetKind == 0;
        };
        processor->counter->stopAfter = 3;
        processor->counter->stopJob = job.get();
        // Added by hand, because the counter needs the job's pointer before the job can start and
        // startDownloadAll would have queued it already.
        pools().addJob(job, {}, {});
        ASSERT_TRUE(finished(job, 5000));
        // The counter holds a plain pointer, so it is cleared before the job goes out of scope.
        processor->counter->stopJob = nullptr;
        ASSERT_TRUE(settleRequests());
        EXPECT_EQ(batchesOf(packUuid).size(), 1u);
        EXPECT_EQ(processor->counter->added.load(), 3);
        int arrived = 0;
        for (int i = 1; i <= 60; ++i)
            arrived += fileOf<QXVDBSample>(FakeContentPacks::uuid(71, i)).getSize() > 0 ? 1 : 0;
        EXPECT_EQ(arrived, 3) << "the queued downloads kept running";
        processor->counter->counts = nullptr;
    }
    {
        SCOPED_TRACE("during the final wait");
        auto& pack = packs.addPack(FakePackKind::sample, 72, 2);
        for (auto& record : pack.records)
        {
            // The same path goes into the record's address and the route, so the job's download
            // meets the delayed answer.
            const auto path = "/slow/" + idOf(record);
            record["downloadUrlWav"] = fake.url(path).toStdString();
            auto answer = FakeAnswer::bytes(wavFixture(1000));
            answer.delayBeforeHeadersMs = 1500;
            fake.route("GET", path, answer);
        }
        const auto records = pack.records;
        auto job = startDownloadAll<QXVDBSample>(pack.uuid);
        ASSERT_TRUE(fake.waitForExchanges(2, 5000, "/slow/" + idOf(records[1])) ||
                    fake.waitForExchanges(1, 5000, "/slow/" + idOf(records[1])));
        EXPECT_LT(stopAndTime(job), 1000);
        ASSERT_TRUE(settleRequests());
        for (const auto& record : records)
            EXPECT_GT(fileOf<QXVDBSample>(idOf(record)).getSize(), 0) << "queued downloads keep running";
    }
}

// Twelve presets share two download threads, and their files name further content to fetch.
// Downloads that held their threads while waiting for such content could block the pool for good.
TEST_F(DownloadAllJob, PresetDownloadsFinishWithATwoThreadDownloadPool)
{
    pools().setPoolThreadCount(2, 2);
    // Every preset file names one wavetable and one sample that the back-end knows.
    const auto wavetable = idOf(packs.addPack(FakePackKind::wavetable, 81, 1).records[0]);
    const auto sample = idOf(packs.addPack(FakePackKind::sample, 82, 1).records[0]);
    juce::ValueTree root("Tessaly");
    root.appendChild(juce::ValueTree("Meta"), nullptr);
    juce::ValueTree synth("QXVTessalyNode_Main");
    synth.setProperty("Wavetable2UUID", juce::String(wavetable), nullptr);
    synth.setProperty("Wavetable2Name", "Named table", nullptr);
    synth.setProperty("SamplerSampleUUID", juce::String(sample), nullptr);
    synth.setProperty("SamplerSampleName", "Named sample", nullptr);
    juce::ValueTree nodes("Node_Properties");
    nodes.appendChild(synth, nullptr);
    juce::ValueTree app("App_State");
    app.appendChild(nodes, nullptr);
    root.appendChild(app, nullptr);
    // Replaces the plain preset from SetUp and has to come before the job starts.
    packs.setContentFile(FakePackKind::preset, root.createXml()->toString().toStdString());

    auto& presets = packs.addPack(FakePackKind::preset, 80, 12);
    const auto records = presets.records;
    auto job = startDownloadAll<QXVDBPreset>(presets.uuid);
    int threads = 0;
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            // Keeps the highest thread count seen while polling, since a single reading could fall
            // before the pool has reached both threads.
            threads = std::max(threads, pools().getNumThreadsOfPool(2));
            return !pools().containsJob(job);
        },
        30000));
    ASSERT_TRUE(settleRequests(30000));
    for (const auto& record : records)
        EXPECT_GT(fileOf<QXVDBPreset>(idOf(record)).getSize(), 0);
    EXPECT_GT(fileOf<QXVDBWavetable>(wavetable).getSize(), 0);
    EXPECT_GT(fileOf<QXVDBSample>(sample).getSize(), 0);
    EXPECT_EQ(threads, 2);
    // At least 12, because the named wavetable and sample can add successes to those of the
    // presets.
    EXPECT_EQ(messagesNamed(Names::CONTENT_DOWNLOAD_SUCCESS, 0).size() >= 12, true);
}

TEST_F(DownloadAllJob, UpsertRecordsFromJsonStoresEveryElementOfAnyShape)
{
    const auto pack = FakeContentPacks::uuid(90, 0xffff);
    auto record = [&](int i)
    {
        auto object = packs.record(FakePackKind::sample, FakeContentPacks::uuid(90, i), pack);
        object["credited"] = false;
        object["samplePack"]["credited"] = false;
        return object;
    };
    struct Case
    {
        const char* label;
        nlohmann::json records;
        std::vector<int> stored; // record numbers, in the order of the results
    };
    auto refused = record(6);
    refused.erase("wavEtag");
    // Two elements that are records make an array, while pairs that begin with a string make an
    // object. nlohmann::json sorts object members by key, so "a" (record 3) comes before "b"
    // (record 4) although it is written second.
    const std::vector<Case> cases = {
        {"an array", {record(1), record(2)}, {1, 2}},
        {"an object, in member order", {{"b", record(4)}, {"a", record(3)}}, {3, 4}},
        {"a lone value, taken as one record", "text", {}},
        {"null", nullptr, {}},
        {"a refused element", {refused, record(7)}, {7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Starts with three blank entries, so the size check also shows that old results are
        // dropped instead of being added to.
        std::vector<QXVDBContentEntry<QXVDBSample>> results(3);
        QXVDatabaseRecords::upsertRecordsFromJson<QXVDBSample>(results, pi(), c.records);
        ASSERT_EQ(results.size(), c.stored.size());
        for (size_t i = 0; i < results.size(); ++i)
        {
            const auto uuid = FakeContentPacks::uuid(90, c.stored[i]);
            EXPECT_EQ(results[i].record.uuid, uuid);
            EXPECT_EQ(results[i].pack.uuid, pack);
            QXVDBSample row;
            EXPECT_TRUE(records().getRecord(uuid, row));
        }
    }
    QXVDBSample none;
    EXPECT_FALSE(records().getRecord(FakeContentPacks::uuid(90, 6), none));
    settleRequests();
}
