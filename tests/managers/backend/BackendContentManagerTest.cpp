/*
 * Drives a content manager through a processor opened on a database file and checks three things:
 * the messages it posts, the queries and rows it keeps, and the records it reads. A recorder is
 * created before the call under test, and the message loop then runs for a few milliseconds,
 * because posted messages arrive only while the loop turns. Counting the recorded entries before
 * that would prove nothing. A second fixture adds two sample packs and three samples, on which the
 * tests of the per-pack download counts rest.
 */
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/database_manager/DatabaseTestSupport.h"
#include "managers/session/QXVSessionInfo.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
namespace Names = QXVMessageNames;

// Both the processor and the raw connection that later renames a table take their path from here,
// so they work on the same file.
juce::File databaseFile()
{
    return getProductSupportFolder().getChildFile("test.db");
}

// The uuid doubles as the name, so a failed comparison shows which pack it was. The packs share
// one author id, for which no author record is stored here.
template <typename Pack> Pack packRecord(const std::string& uuid)
{
    Pack pack;
    pack.uuid = uuid;
    pack.name = uuid;
    pack.author_id = "author";
    return pack;
}
} // namespace

class BackendContentManagerTest : public ::testing::Test
{
protected:
    // Declared before the processor on purpose: members are destroyed in reverse order, so the
    // folders outlive the processor that has its database inside them.
    ScopedTestFolders folders;
    std::unique_ptr<ContentBackendProcessor> processor =
        std::make_unique<ContentBackendProcessor>(juce::String(), databaseFile().getFullPathName());
    QXVBackendContentManager& manager() { return *processor->content; }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }
};

namespace
{
// The day's shuffle value and its time, which every query change copies in.
void withDailyShuffleOf(QXVBackendSearchQueryData& query, const QXVBackendSearchQueryData& from)
{
    // Both fields must be copied before two queries are compared as a whole. They depend on the
    // day, so a freshly built query would differ from the manager's even when its other fields
    // match.
    query.exploreShuffleValue = from.exploreShuffleValue;
    query.exploreLastShuffleRefresh = from.exploreLastShuffleRefresh;
}
} // namespace

TEST_F(BackendContentManagerTest, TheSortTypeChangesOnlyTheSortOfAllSixQueriesInTheFixedOrder)
{
    auto& samples = *manager().samples().contentSearch;
    auto changed = samples.getQuery();
    changed.textSearch = "kick";
    changed.page = 3;
    changed.downloadedOnly = true;
    // This change and its messages are finished before the recorder exists, so the six entries
    // counted below come from the sort change alone.
    samples.setQuery(changed, false);
    runMessageLoopFor(30);

    // One recorder listens for both names, which keeps the order between content and pack messages
    // visible. Two recorders would lose it.
    MessageRecorder bus(processor.get(), {Names::CONTENT_QUERY_CHANGED, Names::PACK_QUERY_CHANGED});
    manager().setBrowserSortType(1);
    runMessageLoopFor(50);

    EXPECT_EQ(static_cast<int>(processor->session->tree.getProperty(browserSortTypeKey())), 1);
    ASSERT_EQ(bus.entries.size(), 6u);
    const char* expected[] = {Names::CONTENT_QUERY_CHANGED, Names::CONTENT_QUERY_CHANGED,
                              Names::CONTENT_QUERY_CHANGED, Names::PACK_QUERY_CHANGED,
                              Names::PACK_QUERY_CHANGED,    Names::PACK_QUERY_CHANGED};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(bus.entries[i].name, expected[i]);
        // The kind runs 0, 1, 2 for the content queries and again for the pack queries. Entry 4,
        // for example, is a pack message with 4 % 3 = 1, the wavetables.
        EXPECT_EQ(static_cast<int>(bus.entries[i].values[0]),
                  static_cast<int>(i % 3)); // sample, wavetable, preset
    }
    // Starting from the changed query proves that "kick" and the downloaded filter survive. Only
    // the sort becomes 1 and the page falls from 3 to 1.
    auto expectedSample = changed;
    expectedSample.sort = 1;
    expectedSample.page = 1; // every accepted query starts at page 1
    EXPECT_EQ(samples.getQuery(), expectedSample);
    EXPECT_EQ(manager().wavetables().packSearch->getQuery().sort, 1);
    EXPECT_TRUE(manager().wavetables().packSearch->getQuery().isPackSearch);
    // The search text belongs to the sample query alone and must not have spread to the presets.
    EXPECT_EQ(manager().presets().contentSearch->getQuery().textSearch, "");

    // Without this the six earlier entries would be counted again and the total would be 12.
    bus.entries.clear();
    manager().resetAllQueries();
    runMessageLoopFor(50);
    EXPECT_EQ(bus.entries.size(), 6u);
    // The reset drops the text and the downloaded filter but keeps the sort, so a default query
    // matches only after its sort is set to 1.
    QXVBackendSearchQueryData fresh;
    fresh.sort = 1; // the session's sort
    withDailyShuffleOf(fresh, samples.getQuery());
    EXPECT_EQ(samples.getQuery(), fresh);
}

TEST_F(BackendContentManagerTest, ConstructionPostsNothingAndLeavesTheQueriesAtTheirDefaults)
{
    // The recorder is in place before the second manager is built, so a message posted from the
    // constructor would be caught.
    MessageRecorder bus(processor.get(), {Names::CONTENT_QUERY_CHANGED, Names::PACK_QUERY_CHANGED});
    QXVBackendContentManager fresh(processor.get());
    runMessageLoopFor(50);
    EXPECT_TRUE(bus.entries.empty());
    QXVBackendSearchQueryData defaults;
    withDailyShuffleOf(defaults, fresh.samples().contentSearch->getQuery());
    EXPECT_EQ(fresh.samples().contentSearch->getQuery(), defaults);
    EXPECT_FALSE(fresh.isCloudMode());
    EXPECT_FALSE(fresh.isCloudModeResolved());
}

TEST_F(BackendContentManagerTest, AnySearchIsBusyExactlyWhileOneFlagIsSet)
{
    // Atomics cannot be copied, so the list holds their addresses. Each flag is lowered again
    // before the next one is raised, which shows that any single one is enough.
    std::vector<std::atomic<bool>*> flags = {
        &manager().samples().contentSearch->isSearching, &manager().wavetables().contentSearch->isSearching,
        &manager().presets().contentSearch->isSearching, &manager().samples().packSearch->isSearching,
        &manager().wavetables().packSearch->isSearching, &manager().presets().packSearch->isSearching};
    EXPECT_FALSE(manager().isAnySearchBusy());
    for (auto* flag : flags)
    {
        *flag = true;
        EXPECT_TRUE(manager().isAnySearchBusy());
        *flag = false;
    }
    EXPECT_FALSE(manager().isAnySearchBusy());
}

TEST_F(BackendContentManagerTest, TheReservedUuidsNameTheUserPacksTheDefaultPresetAndTheDefaultWavetable)
{
    // A failed read counts as an empty pack here, and the test then stores its own preset.
    auto defaults =
        records().getPresetsInPack(QXVDefaultContent::USER_PACK_UUID).value_or(std::vector<QXVDBPreset>());
    // Keeps only the presets named "Default". The database may hold one already, so another is
    // stored only when none is left, and exactly one match exists before the first check.
    defaults.erase(
        std::remove_if(defaults.begin(), defaults.end(), [](auto& p) { return p.name != "Default"; }),
        defaults.end());
    if (defaults.empty())
    {
        QXVDBPreset preset;
        preset.uuid = "aaaaaaaa-0000-0000-0000-000000000001";
        preset.name = "Default";
        preset.pack_id = QXVDefaultContent::USER_PACK_UUID;
        ASSERT_TRUE(records().upsertRecord(preset).value_or(false));
        defaults.push_back(preset);
    }
    ASSERT_EQ(defaults.size(), 1u);
    {
        QXVBackendContentManager fresh(processor.get());
        fresh.initReservedContentUuids();
        // The vectors are compared element by element, so the user pack must come first and the
        // preset second.
        EXPECT_EQ(fresh.presets().reservedUuids, (std::vector<std::string>{"USER", defaults[0].uuid}));
        EXPECT_EQ(fresh.wavetables().reservedUuids,
                  std::vector<std::string>{"31731208-35fa-fce8-9d01-5be16dbc5df7"});
        EXPECT_EQ(fresh.samples().reservedUuids, std::vector<std::string>{"USER"});
    }
    // A second preset with the same name makes the lookup ambiguous. With two matches neither is
    // reserved, and only the user pack remains in the list.
    QXVDBPreset second;
    second.uuid = "aaaaaaaa-0000-0000-0000-000000000002";
    second.name = "Default";
    second.pack_id = QXVDefaultContent::USER_PACK_UUID;
    ASSERT_TRUE(records().upsertRecord(second).value_or(false));
    QXVBackendContentManager fresh(processor.get());
    fresh.initReservedContentUuids();
    EXPECT_EQ(fresh.presets().reservedUuids, std::vector<std::string>{"USER"});
}

TEST_F(BackendContentManagerTest, TenFolderBoundLookupsWhileTheFolderIsMissingPopUpOnce)
{
    QXVBackendContentManager::getDefaultFactoryFolder().deleteRecursively();
    MessageRecorder bus(processor.get(), {Names::SHOW_ACTIONABLE_ISSUE_POPUP});
    // Each lookup still reports the missing folder, but ten of them in a row leave one issue and
    // one popup message, not ten.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(manager().isFactoryFolderMissing());
    runMessageLoopFor(50);
    EXPECT_EQ(processor->countIssues<QXVIssues::FactoryFolderNotFound>(), 1);
    EXPECT_EQ(bus.entries.size(), 1u);
}

//==============================================================================
class PackCounts : public BackendContentManagerTest
{
protected:
    // Leaves P1 with s0 and s1 downloaded and s2 not, so its count is 2 of 3. P2 is stored without
    // samples and P3 is not stored at all.
    void SetUp() override
    {
        for (const auto* pack : {"P1", "P2"})
            ASSERT_TRUE(records().upsertRecord(packRecord<QXVDBSamplePack>(pack)).value_or(false));
        for (int i = 0; i < 3; ++i)
        {
            auto sample = sampleRecord("s" + std::to_string(i), "s", true);
            sample.pack_id = "P1";
            sample.downloaded = i < 2;
            ASSERT_TRUE(records().upsertRecord(sample).value_or(false));
        }
    }

    // Fits content rows and pack rows alike, since both have a pack and a count. Callers pass -1
    // when the refresh must see a change, because no real count can equal it.
    template <typename Row> static Row rowOf(const std::string& pack, int count)
    {
        Row row;
        row.pack.uuid = pack;
        row.packDownloadedCount = count;
        return row;
    }
};

TEST_F(PackCounts, CountsArePerPackAndAbsentPacksGetNone)
{
    // A stored pack without samples is counted as 0, while an unknown pack has no key. The refresh
    // relies on that difference to leave unknown packs alone.
    const auto counts = records().getPackDownloadedCounts<QXVDBSample>({"P1", "P2", "P3"});
    EXPECT_EQ(counts, (std::map<std::string, int>{{"P1", 2}, {"P2", 0}}));
    EXPECT_TRUE(records().getPackDownloadedCounts<QXVDBSample>({}).empty());
}

TEST_F(PackCounts, CachedRowsTakeTheNewCountsAndEachChangedPackIsAnnouncedOnceInOrder)
{
    auto& content = manager().samples();
    // The rows are planted directly, with no search run. P2 already has the right count in this
    // list but not in the pack list below, so it still counts as changed.
    content.contentSearch->results.entries = {rowOf<QXVDBContentEntry<QXVDBSample>>("P2", 0),
                                              rowOf<QXVDBContentEntry<QXVDBSample>>("P1", -1),
                                              rowOf<QXVDBContentEntry<QXVDBSample>>("P3", 7)};
    content.packSearch->results.entries = {rowOf<QXVDBPackEntry<QXVDBSamplePack>>("P1", -1),
                                           rowOf<QXVDBPackEntry<QXVDBSamplePack>>("P2", -1)};
    MessageRecorder bus(processor.get(), {Names::PACK_DOWNLOADED_COUNT_UPDATED});
    // Asked for as P3, P2, P1, yet the messages come as P1, P2. P1 is out of date in both lists
    // and is still announced once.
    content.refreshPackDownloadedCounts({"P3", "P2", "P1"});
    runMessageLoopFor(50);

    ASSERT_EQ(bus.entries.size(), 2u);
    EXPECT_EQ(bus.entries[0].values[0].toString(), "P1");
    EXPECT_EQ(bus.entries[1].values[0].toString(), "P2");
    for (const auto& entry : bus.entries)
    {
        EXPECT_EQ(static_cast<int>(entry.values[1]), 0);
        EXPECT_TRUE(entry.values[2].isVoid());
        EXPECT_TRUE(entry.values[3].isVoid());
    }
    EXPECT_EQ(content.contentSearch->results.entries[0].packDownloadedCount, 0);
    EXPECT_EQ(content.contentSearch->results.entries[1].packDownloadedCount, 2);
    // P3 got no count from the database, so its cached 7 stays and is not overwritten with 0.
    EXPECT_EQ(content.contentSearch->results.entries[2].packDownloadedCount, 7);
    EXPECT_EQ(content.packSearch->results.entries[0].packDownloadedCount, 2);
    EXPECT_EQ(content.packSearch->results.entries[1].packDownloadedCount, 0);

    // Equal counts are not announced again.
    bus.entries.clear();
    content.refreshPackDownloadedCounts({"P1", "P2"});
    runMessageLoopFor(50);
    EXPECT_TRUE(bus.entries.empty());

    // The wavetable instance announces kind 1.
    ASSERT_TRUE(records().upsertRecord(packRecord<QXVDBWavetablePack>("W1")).value_or(false));
    // No wavetable is stored for W1, so its count is 0 and the cached -1 has to change.
    manager().wavetables().packSearch->results.entries = {
        rowOf<QXVDBPackEntry<QXVDBWavetablePack>>("W1", -1)};
    manager().wavetables().refreshPackDownloadedCounts({"W1"});
    runMessageLoopFor(50);
    ASSERT_EQ(bus.entries.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[1]), 1);
}

TEST_F(PackCounts, AFailingDatabaseChangesNothingAndPostsNothing)
{
    auto& content = manager().samples();
    content.contentSearch->results.entries = {rowOf<QXVDBContentEntry<QXVDBSample>>("P1", -1)};
    {
        // The raw connection lives only in this block. With the table renamed, the count query
        // fails.
        auto raw = openRaw(databaseFile());
        raw->exec("ALTER TABLE sample RENAME TO sample_elsewhere");
    }
    MessageRecorder bus(processor.get(), {Names::PACK_DOWNLOADED_COUNT_UPDATED});
    content.refreshPackDownloadedCounts({"P1"});
    runMessageLoopFor(50);
    EXPECT_TRUE(bus.entries.empty());
    // A failed read must not be taken for a count of 0, so the cached value stays exactly as it
    // was.
    EXPECT_EQ(content.contentSearch->results.entries[0].packDownloadedCount, -1);
}

TEST_F(PackCounts, AStoredDownloadRefreshesItsPacksCounts)
{
    auto& content = manager().samples();
    // SetUp already stored two downloaded samples in P1, so this cached 1 is one behind. The
    // refresh brings it to 2 and posts a single message.
    content.contentSearch->results.entries = {rowOf<QXVDBContentEntry<QXVDBSample>>("P1", 1)};
    MessageRecorder bus(processor.get(), {Names::PACK_DOWNLOADED_COUNT_UPDATED});
    QXVDBSample record;
    ASSERT_TRUE(records().getRecord("s0", record));
    content.onContentDownloaded(record);
    runMessageLoopFor(50);
    ASSERT_EQ(bus.entries.size(), 1u);
    EXPECT_EQ(content.contentSearch->results.entries[0].packDownloadedCount, 2);
}
