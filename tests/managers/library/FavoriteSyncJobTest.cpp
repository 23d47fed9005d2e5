/*
 * Tests the job that sends locally stored favourites to the cloud service. A test fills the
 * database with content records and favourite rows, routes answers for the add requests, runs the
 * job and then reads each row's needs_sync flag back. The flag is cleared when the service has
 * confirmed the add, or without any request for a user's own record; in other cases it stays set,
 * so that a later run can try again. The last test covers a different job, which rescans the
 * preset folders.
 */
#include "ContentJobsTestSupport.h"

using namespace tessaly::test;

namespace
{
// Start of an add address. A word for the kind, the uuid and "/add" follow, and the word differs
// from the type in the database: "SamplePack" here, "sample_pack" in the favourite row.
const std::string addPrefix = "/api/v2/favorites/Brenvikaudio::Content::";

// The smallest record the tests need. The factory flag decides the job's path: true leads to a
// request, false to marking the row directly.
template <typename T> T factoryRecord(const std::string& uuid, bool factory = true)
{
    T record;
    record.uuid = uuid;
    record.factory = factory;
    if constexpr (std::is_same_v<T, QXVDBPreset> || std::is_same_v<T, QXVDBSample> ||
                  std::is_same_v<T, QXVDBWavetable>)
        record.name = "Item";
    else
        record.name = "Pack";
    return record;
}
} // namespace

class FavoriteSyncJob : public ContentJobsFixture
{
protected:
    // A record of kind T and its favourite row with the column's default (needs_sync true).
    template <typename T> void addUnsynced(const T& record, const std::string& type = {})
    {
        // An empty result and false both count as failure. ASSERT leaves only this helper, so the
        // calling test goes on after a failure here.
        ASSERT_TRUE(records().upsertRecord(record).value_or(false));
        // A given type replaces the record's own, which lets a test file the favourite under a
        // kind that has no such record.
        addFavoriteRow(record.uuid, type.empty() ? record.taggable_type : type);
    }
    void addFavoriteRow(const std::string& uuid, const std::string& type)
    {
        storage().execute("INSERT INTO favorite(taggable_uuid, taggable_type) VALUES (?, ?)"_sql, {},
                          {uuid, type});
    }
    // Looks a row up by uuid and type together, as two kinds may share a uuid. A missing row gives
    // nullopt, which equals neither true nor false, so the checks also fail if the row was
    // deleted.
    std::optional<bool> needsSync(const std::string& uuid, const std::string& type)
    {
        for (const auto& row : storage().selectAll<QXVDBFavorite>("ORDER BY 1, 2"_sql))
            if (row.taggable_uuid == uuid && row.taggable_type == type)
                return row.needs_sync;
        return std::nullopt;
    }
    std::string addPath(const char* word, const std::string& uuid)
    {
        return addPrefix + word + "/" + uuid + "/add";
    }
    void answerAdds(const char* word, const std::string& uuid, FakeAnswer answer)
    {
        fake.route("POST", addPath(word, uuid), std::move(answer));
    }
    // Counts requests for any kind of favourite, so 0 means that the job sent none at all.
    size_t favoriteExchanges()
    {
        size_t count = 0;
        for (const auto& exchange : fake.exchanges())
            count += exchange.path.rfind("/api/v2/favorites/", 0) == 0 ? 1 : 0;
        return count;
    }
    // Runs the job and waits until the requests it queued have finished.
    void sync()
    {
        // The job only queues the adds, and a row is marked when its answer has come in. Reading
        // needs_sync straight after the job would therefore be too early.
        ASSERT_TRUE(runJob(std::make_shared<QXVSyncCloudFavoritesJob>(pi()), 10000));
        ASSERT_TRUE(settleRequests());
        runMessageLoopFor(20);
    }
};

TEST_F(FavoriteSyncJob, FactoryFavouritesAreAddedWithTheTokenAndMarkedOnceEach)
{
    std::vector<std::string> uuids;
    for (int i = 0; i < 3; ++i)
    {
        uuids.push_back(FakeContentPacks::uuid(1, i));
        addUnsynced(factoryRecord<QXVDBPreset>(uuids.back()));
        answerAdds("HarlunePreset", uuids.back(), FakeAnswer::json({{"ok", true}}));
    }
    sync();
    for (const auto& uuid : uuids)
    {
        SCOPED_TRACE(uuid);
        const auto sent = fake.exchangesTo(addPath("HarlunePreset", uuid));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].header("Authorization").rfind("Bearer tok-", 0), 0u);
        EXPECT_EQ(needsSync(uuid, "preset"), false);
        EXPECT_EQ(countInLog("Marked Favorite Synced: UUID=" + juce::String(uuid) + " FACTORY=1"), 1u);
    }
    // Together with one exchange per uuid, the total of three rules out requests for anything
    // else.
    EXPECT_EQ(favoriteExchanges(), 3u);
}

TEST_F(FavoriteSyncJob, AUserRecordIsMarkedAtOnceWithoutARequest)
{
    const auto uuid = FakeContentPacks::uuid(2, 1);
    addUnsynced(factoryRecord<QXVDBPreset>(uuid, false));
    sync();
    EXPECT_EQ(favoriteExchanges(), 0u);
    EXPECT_EQ(needsSync(uuid, "preset"), false);
    EXPECT_EQ(countInLog("Marked Favorite Synced: UUID=" + juce::String(uuid) + " FACTORY=0"), 1u);
}

// A 401 leads to a token renewal and one more try. When that is refused too, the row keeps its
// flag and the next run sends the add again.
TEST_F(FavoriteSyncJob, ARefusedAddKeepsTheRowForTheNextStart)
{
    const auto uuid = FakeContentPacks::uuid(3, 1);
    addUnsynced(factoryRecord<QXVDBSamplePack>(uuid));
    answerAdds("SamplePack", uuid, FakeAnswer::withStatus(401));
    sync();
    EXPECT_EQ(fake.exchangesTo(addPath("SamplePack", uuid)).size(), 2u) << "one add, retried once";
    EXPECT_GE(processor->account.renewals.load(), 1);
    EXPECT_EQ(needsSync(uuid, "sample_pack"), true);
    EXPECT_EQ(countInLog("Marked Favorite Synced"), 0u);

    // From here the same address accepts the add. Exchanges add up over both runs: two refused
    // ones and this one make three.
    answerAdds("SamplePack", uuid, FakeAnswer::json({{"ok", true}}));
    sync();
    EXPECT_EQ(fake.exchangesTo(addPath("SamplePack", uuid)).size(), 3u);
    EXPECT_EQ(needsSync(uuid, "sample_pack"), false);
}

// Four rows that must cause no request: one without a record, one whose record is of another kind,
// one already synced and one whose uuid is not well formed.
TEST_F(FavoriteSyncJob, RowsWithoutTheirRecordOrAlreadySyncedAreLeftAlone)
{
    const auto orphan = FakeContentPacks::uuid(4, 1);
    const auto otherType = FakeContentPacks::uuid(4, 2);
    const auto synced = FakeContentPacks::uuid(4, 3);
    const auto malformed = std::string("../x");
    addFavoriteRow(orphan, "wavetable");
    addUnsynced(factoryRecord<QXVDBWavetable>(otherType), "sample");
    ASSERT_TRUE(records().upsertRecord(factoryRecord<QXVDBSample>(synced)).value_or(false));
    storage().execute("INSERT INTO favorite(taggable_uuid, taggable_type, needs_sync) VALUES (?, ?, ?)"_sql,
                      {}, {synced, "sample", false});
    // The result is kept and checked below, because the row would otherwise be passed over merely
    // for lacking a record, and the uuid itself would not be tested.
    const bool malformedStored =
        records().upsertRecord(factoryRecord<QXVDBSample>(malformed)).value_or(false);
    addFavoriteRow(malformed, "sample");
    // Any request would be answered with success and its row marked, so a wrongly sent add shows
    // up in the flags as well as in the count.
    fake.setFallback(FakeAnswer::json({{"ok", true}}));
    sync();

    EXPECT_EQ(favoriteExchanges(), 0u);
    EXPECT_EQ(needsSync(orphan, "wavetable"), true);
    EXPECT_EQ(needsSync(otherType, "sample"), true);
    EXPECT_EQ(needsSync(synced, "sample"), false);
    EXPECT_TRUE(malformedStored);
    EXPECT_EQ(needsSync(malformed, "sample"), true);
    EXPECT_EQ(countInLog("Marked Favorite Synced"), 0u);
}

// A wavetable and a sample share one uuid and only the wavetable's add succeeds. Marking by uuid
// alone would clear the sample's flag too.
TEST_F(FavoriteSyncJob, OnlyTheConfirmedKindOfASharedUuidIsMarked)
{
    const auto uuid = FakeContentPacks::uuid(5, 1);
    addUnsynced(factoryRecord<QXVDBWavetable>(uuid));
    addUnsynced(factoryRecord<QXVDBSample>(uuid));
    answerAdds("Wavetable", uuid, FakeAnswer::json({{"ok", true}}));
    answerAdds("Sample", uuid, FakeAnswer::withStatus(500));
    sync();
    EXPECT_EQ(fake.exchangesTo(addPath("Wavetable", uuid)).size(), 1u);
    // At least one, since a failed add may be tried more than once.
    EXPECT_GE(fake.exchangesTo(addPath("Sample", uuid)).size(), 1u);
    EXPECT_EQ(needsSync(uuid, "wavetable"), false);
    EXPECT_EQ(needsSync(uuid, "sample"), true);
}

TEST_F(FavoriteSyncJob, NothingUnsyncedSendsNothingAndLogsNothing)
{
    for (int i = 0; i < 3; ++i)
    {
        const auto uuid = FakeContentPacks::uuid(6, i);
        ASSERT_TRUE(records().upsertRecord(factoryRecord<QXVDBPreset>(uuid)).value_or(false));
        storage().execute(
            "INSERT INTO favorite(taggable_uuid, taggable_type, needs_sync) VALUES (?, ?, ?)"_sql, {},
            {uuid, "preset", false});
    }
    sync();
    EXPECT_EQ(favoriteExchanges(), 0u);
    EXPECT_EQ(countInLog("Marked Favorite Synced"), 0u);
}

// The job is stopped once three requests have been added. The run starts with the samples, so no
// other kind may be reached.
TEST_F(FavoriteSyncJob, AStopDuringTheSamplesEndsTheRunBeforeTheOtherKinds)
{
    std::vector<std::string> samples;
    for (int i = 0; i < 30; ++i)
    {
        samples.push_back(FakeContentPacks::uuid(7, i));
        addUnsynced(factoryRecord<QXVDBSample>(samples.back()));
    }
    addUnsynced(factoryRecord<QXVDBSamplePack>(FakeContentPacks::uuid(8, 1)));
    addUnsynced(factoryRecord<QXVDBWavetable>(FakeContentPacks::uuid(8, 2)));
    addUnsynced(factoryRecord<QXVDBPreset>(FakeContentPacks::uuid(8, 3)));
    // A user pack would be marked without a request, so its flag is the only sign that the job got
    // as far as this kind.
    addUnsynced(factoryRecord<QXVDBPresetPack>(FakeContentPacks::uuid(8, 4), false));
    fake.setFallback(FakeAnswer::json({{"ok", true}}));

    auto job = std::make_shared<QXVSyncCloudFavoritesJob>(pi());
    processor->counter->stopAfter = 3;
    processor->counter->stopJob = job.get();
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(runJob(job, 5000));
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 1000u);
    processor->counter->stopJob = nullptr;
    ASSERT_TRUE(settleRequests());
    runMessageLoopFor(20);

    size_t sampleAdds = 0;
    for (const auto& exchange : fake.exchanges())
    {
        EXPECT_EQ(exchange.path.rfind(addPrefix + "Sample/", 0), 0u) << exchange.path;
        sampleAdds += exchange.path.rfind(addPrefix + "Sample/", 0) == 0 ? 1 : 0;
    }
    EXPECT_LE(sampleAdds, 3u);
    int stillUnsynced = 0;
    for (const auto& uuid : samples)
        stillUnsynced += needsSync(uuid, "sample").value_or(false) ? 1 : 0;
    // Sent and unsent must add up to 30: with three adds, 27 samples still wait for the next run.
    EXPECT_EQ(stillUnsynced, 30 - static_cast<int>(sampleAdds));
    EXPECT_EQ(needsSync(FakeContentPacks::uuid(8, 4), "preset_pack"), true)
        << "a user pack is not marked either";
}

TEST_F(FavoriteSyncJob, TheRescanJobImportsTheUserPresetFolders)
{
    // The new folder lies beside the user presets folder. After the scan its pack is found under
    // the folder's name in capitals.
    auto folder = getUserPresetsFolder().getParentDirectory().getChildFile("Rescanned");
    ASSERT_TRUE(folder.createDirectory());
    auto job = std::make_shared<QXVRescanPresetFoldersJob>(pi());
    EXPECT_EQ(job->getJobName(), "Rescan Preset Folders");
    EXPECT_EQ(job->poolType, 2);
    ASSERT_TRUE(runJob(job, 10000));
    QXVDBPresetPack pack;
    EXPECT_TRUE(records().getRecord(std::string("RESCANNED"), pack));
}
