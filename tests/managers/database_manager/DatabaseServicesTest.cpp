/*
 * Exercises the manager's record, tag, favourite and search services and checks the rows, log
 * lines, messages and requests they leave behind. The fixture opens a manager on an in-memory
 * database, hands it to the processor and keeps pointers to its services; tests then prepare rows
 * directly through the storage layer and call the service under test. Failures are forced by
 * injected faults chosen by statement text, and a statement trace counts the SQL that runs.
 * Favourites of user records are written at once, while those of factory records go as requests to
 * a fake back end and are stored after an accepting answer, so these tests also have to run the
 * message loop.
 */
#include "DatabaseTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/requests/QXVBrowserFavoriteRequest.h"
#include "managers/session/QXVMessageManager.h"
#include "support/FakeBackend.h"
#include "support/MessageLoop.h"

#include <set>
#include <unordered_set>

using namespace tessaly::test;

namespace
{
class ServicesTest : public ::testing::Test
{
protected:
    // SQLite's ":memory:" database belongs to a single connection and vanishes with it. Tests
    // therefore start with no rows of each other's, but a second raw connection cannot look
    // inside.
    void SetUp() override { open(":memory:"); }

    // Replaces the manager and then fetches the processor's pointer and the service pointers anew.
    // They have to change together: after a second call the old pointers lead to services of a
    // manager that no longer exists.
    void open(const juce::String& path)
    {
        manager = std::make_unique<QXVDatabaseManager>(&processor, path);
        processor.database = manager.get();
        records = manager->getRecords();
        tags = manager->getTags();
        favorites = manager->getFavorites();
    }

    // Goes past the services, so tests can plant rows the services would not write and check
    // results without the code under test.
    QXVDatabaseStorage& storage() { return manager->getAccess().storage(); }

    // Reads the first column of the first row. -1 stands for no row at all, which keeps it apart
    // from a count of 0.
    int64_t single(QXVSql sql, const QXVDbParams& params = {})
    {
        const auto values = storage().select<int64_t>(sql, {}, params);
        return values.empty() ? -1 : std::get<0>(values.front());
    }

    // Only fills the record; it reaches the table when a test hands it to the storage or to a
    // service.
    QXVDBTagging tagging(const std::string& tag, const std::string& uuid, const std::string& type)
    {
        QXVDBTagging t;
        t.tag_uuid = tag;
        t.taggable_uuid = uuid;
        t.taggable_type = type;
        return t;
    }

    // The type is a sample category for all tags made here. Tests in which the type matters build
    // their tags themselves.
    void addTag(const std::string& uuid, const std::string& name)
    {
        QXVDBTag tag;
        tag.uuid = uuid;
        tag.name = name;
        tag.type = "Brenvikaudio::Content::Tag::SampleCategory";
        storage().replace(tag);
    }

    // Turns each row into a text such as "t:s0:preset". Sorting by all three columns makes the
    // result independent of the order of writing, so tests can compare whole lists.
    std::vector<std::string> taggingKeys()
    {
        std::vector<std::string> keys;
        for (const auto& t : storage().selectAll<QXVDBTagging>("ORDER BY 1, 2, 3"_sql))
            keys.push_back(t.tag_uuid + ":" + t.taggable_uuid + ":" + t.taggable_type);
        return keys;
    }

    std::vector<QXVDBFavorite> favoriteRows() { return storage().selectAll<QXVDBFavorite>("ORDER BY 1"_sql); }

    // The fault is chosen by statement text, such as SELECT or DELETE FROM "sample", and it does
    // not end with the first hit: two lookups in a row fail below until clear() is called. Tests
    // that go on with normal work afterwards must clear it. The default code 10 is SQLite's I/O
    // error.
    static void failNext(const char* statement, int code = 10, int atStep = 1)
    {
        QXVDatabaseTestHooks::setFault(QXVInjectedFault{statement, atStep, -1, code});
    }

    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
    // Declared after the processor and so destroyed before it. The three pointers below own
    // nothing and are valid only as long as this manager.
    std::unique_ptr<QXVDatabaseManager> manager;
    QXVDatabaseRecords* records = nullptr;
    QXVDatabaseTags* tags = nullptr;
    QXVDatabaseFavorites* favorites = nullptr;
};

// Records FAVORITES_UPDATED messages.
struct FavoriteMessages : QXVMessageListener
{
    explicit FavoriteMessages(QXVProcessorInterface* p) : QXVMessageListener(p)
    {
        listenForMessage(QXVMessageNames::FAVORITES_UPDATED);
        // Stores a copy, so a test can look at the message after the handler has returned.
        messageHandler = [this](const QXVMessage* m) { received.push_back(*m); };
    }
    std::vector<QXVMessage> received;
};
} // namespace

TEST_F(ServicesTest, LookupsOfMissingRowsAndFailedLookupsLeaveTheTargetAlone)
{
    // Filled before the lookup so that any write to it by a failing call would show.
    QXVDBPreset target = makePreset("mine");
    target.name = "as filled";
    EXPECT_FALSE(records->getRecord("missing", target));
    EXPECT_EQ(target.name, "as filled");
    // findRecord tells two cases apart: a filled optional with a null pointer means there is no
    // such row, an empty optional means the lookup failed. getRecord answers false to both.
    const auto missing = records->findRecord<QXVDBPreset>("missing");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, nullptr);

    ASSERT_TRUE(records->upsertRecord(makePreset("there")).has_value());
    failNext("SELECT");
    EXPECT_FALSE(records->getRecord("there", target));
    EXPECT_EQ(target.name, "as filled");
    EXPECT_FALSE(records->findRecord<QXVDBPreset>("there").has_value());
    QXVDatabaseTestHooks::clear();
    // The same call succeeds once the fault is cleared, so the failures above came from the fault
    // and not from a missing row.
    EXPECT_TRUE(records->getRecord("there", target));
    EXPECT_EQ(target.name, "name there");
}

TEST_F(ServicesTest, UpsertingManyRecordsWritesThemInStatementsUnderTheVariableLimitInOneTransaction)
{
    std::vector<QXVDBPreset> presets;
    for (int i = 0; i < 20000; ++i)
        presets.push_back(makePreset("p" + std::to_string(i)));
    EXPECT_EQ(records->upsertRecords(presets), std::optional<bool>(true));
    EXPECT_EQ(storage().count<QXVDBPreset>(), 20000);

    // Emptied so that the count after the second round can come only from that round's writes.
    storage().execute("DELETE FROM preset"_sql);
    // With 15 values per row, a limit of 99 allows 99 / 15 = 6 rows in a statement. 20000 rows
    // need 3333 full statements for 19998 rows and one more for the last two, 3334 in all.
    storage().setVariableLimit(99);
    {
        StatementTrace trace;
        EXPECT_EQ(records->upsertRecords(presets), std::optional<bool>(true));
        EXPECT_EQ(trace.matching("REPLACE INTO \"preset\"").size(),
                  20000u / 6 + 1); // 6 rows of 15 values each
        // One BEGIN and one COMMIT around all 3334 statements: a failure in the middle could
        // otherwise leave some of the records stored.
        EXPECT_EQ(trace.matching("BEGIN").size(), 1u);
        EXPECT_EQ(trace.matching("COMMIT").size(), 1u);
    }
    EXPECT_EQ(storage().count<QXVDBPreset>(), 20000);
    // The last record travels in the short final statement, the one a rounding mistake would lose.
    EXPECT_EQ(storage().get<QXVDBPreset>("p19999")->display_name, "Display p19999");
}

TEST_F(ServicesTest, RemovingRecordsTakesTheirTaggingsOfTheirKindOnlyAndAFailureUndoesAll)
{
    std::vector<QXVDBSample> samples(3);
    for (int i = 0; i < 3; ++i)
    {
        samples[static_cast<size_t>(i)].uuid = "s" + std::to_string(i);
        ASSERT_TRUE(records->upsertRecord(samples[static_cast<size_t>(i)]).has_value());
    }
    // The tagging of s0 as a preset has the same uuid as a sample but another kind, so it has to
    // survive the removal of that sample.
    storage().replaceRange(
        std::vector<QXVDBTagging>{tagging("t", "s0", "sample"), tagging("t", "s1", "sample"),
                                  tagging("t", "s0", "preset"), tagging("t", "s2", "sample")});

    failNext("DELETE FROM \"sample\"");
    EXPECT_FALSE(records->removeRecords(std::vector<QXVDBSample>{samples[0], samples[1]}).has_value());
    EXPECT_EQ(storage().count<QXVDBSample>(), 3);
    // All four taggings are still there although the removal covered two of them, so the taggings
    // and the records go in the same transaction.
    EXPECT_EQ(taggingKeys().size(), 4u);
    QXVDatabaseTestHooks::clear();

    EXPECT_TRUE(records->removeRecords(std::vector<QXVDBSample>{samples[0], samples[1]}).has_value());
    EXPECT_EQ(storage().count<QXVDBSample>(), 1);
    // Only the sample taggings of s0 and s1 are gone.
    EXPECT_EQ(taggingKeys(), (std::vector<std::string>{"t:s0:preset", "t:s2:sample"}));

    // A single removal leaves the taggings and the favourite.
    favorites->_writeFavoriteRecord(samples[2], true);
    // Differs from removeRecords above: the row of s2 goes, while its tagging stays behind without
    // a record.
    EXPECT_TRUE(records->removeRecord<QXVDBSample>("s2").has_value());
    EXPECT_EQ(storage().count<QXVDBSample>(), 0);
    EXPECT_EQ(taggingKeys(), (std::vector<std::string>{"t:s0:preset", "t:s2:sample"}));
    EXPECT_EQ(favoriteRows().size(), 1u);
}

TEST_F(ServicesTest, RecordHasTagComparesTheNameExactly)
{
    QXVDBSample sample;
    sample.uuid = "s";
    records->upsertRecord(sample);
    // No tag exists yet, so the answer is false without any failure.
    EXPECT_FALSE(tags->recordHasTag(sample, "drum"));
    addTag("t1", "drum");
    storage().replace(tagging("t1", "s", "sample"));
    // The stored name is "drum"; a difference in case alone is enough for a no.
    EXPECT_FALSE(tags->recordHasTag(sample, "Drum"));
    EXPECT_TRUE(tags->recordHasTag(sample, "drum"));
    const auto found = tags->getTagsForRecord(sample);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().name, "drum");
    failNext("SELECT");
    // A failed select answers false too, so callers cannot tell it from a missing tag.
    EXPECT_FALSE(tags->recordHasTag(sample, "drum"));
}

TEST_F(ServicesTest, ReplacingTaggingsIsAllOrNothing)
{
    storage().replaceRange(
        std::vector<QXVDBTagging>{tagging("a", "p", "preset"), tagging("b", "p", "preset")});
    // Hits the writing of the new rows. Whatever was already removed for the replacement has to
    // come back with the rollback.
    failNext("REPLACE INTO \"tagging\"");
    EXPECT_FALSE(tags->replaceRecordTaggings("p", {tagging("c", "p", "preset")}).has_value());
    EXPECT_EQ(taggingKeys(), (std::vector<std::string>{"a:p:preset", "b:p:preset"}));
    QXVDatabaseTestHooks::clear();
    EXPECT_TRUE(tags->replaceRecordTaggings("p", {tagging("c", "p", "preset")}).has_value());
    // The given list takes the place of the old one and is not added to it: a and b are gone.
    EXPECT_EQ(taggingKeys(), (std::vector<std::string>{"c:p:preset"}));
}

TEST_F(ServicesTest, PackDownloadedCountsCountPerListedPack)
{
    QXVDBSamplePack full, empty, unlisted;
    full.uuid = "full";
    empty.uuid = "empty";
    unlisted.uuid = "unlisted";
    for (auto* pack : {&full, &empty, &unlisted})
        records->upsertRecord(*pack);
    for (int i = 0; i < 5; ++i)
    {
        QXVDBSample sample;
        sample.uuid = "s" + std::to_string(i);
        // s0 to s3 go into "full" and s4 into "unlisted".
        sample.pack_id = i < 4 ? "full" : "unlisted";
        sample.downloaded = i != 1; // three of the four in "full"
        records->upsertRecord(sample);
    }
    // A listed pack without samples appears with 0 instead of being left out, and "unlisted" does
    // not appear although it holds a downloaded sample.
    EXPECT_EQ(records->getPackDownloadedCounts<QXVDBSample>({"full", "empty"}),
              (std::map<std::string, int>{{"full", 3}, {"empty", 0}}));
    EXPECT_TRUE(records->getPackDownloadedCounts<QXVDBSample>({}).empty());
    // With room for one value per statement, three packs cannot be asked for together, so the
    // counts have to be gathered from several statements.
    storage().setVariableLimit(1);
    EXPECT_EQ(records->getPackDownloadedCounts<QXVDBSample>({"full", "empty", "unlisted"}).size(), 3u);
}

TEST_F(ServicesTest, UserPresetPacksComeInByteOrder)
{
    // The names differ in case on purpose: in byte order capitals come before small letters, so
    // "Bass" and "bass" end up at opposite ends. The factory pack must not appear at all.
    for (const auto& [uuid, name, factory] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"1", "bass", false}, {"2", "Pad", false}, {"3", "Bass", false}, {"4", "Factory", true}})
    {
        QXVDBPresetPack pack;
        pack.uuid = uuid;
        pack.name = name;
        pack.factory = factory;
        records->upsertRecord(pack);
    }
    std::vector<std::string> names;
    // A failed query becomes an empty list here, which the comparison below then reports as a
    // mismatch.
    const auto packs = records->getUserPresetPacks().value_or(std::vector<QXVDBPresetPack>());
    for (const auto& pack : packs)
        names.push_back(pack.name);
    // The user pack "USER" ("User") is one of the start-up records.
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Pad", "User", "bass"}));
    // The second argument is the pack's uuid; only the preset in pack "1" may come back.
    records->upsertRecord(makePreset("in", "1"));
    records->upsertRecord(makePreset("out", "2"));
    ASSERT_EQ(records->getPresetsInPack("1").value().size(), 1u);
    EXPECT_EQ(records->getPresetsInPack("1").value().front().uuid, "in");
}

TEST_F(ServicesTest, WritingAFavouriteKeepsOneSyncedRowAndClearingItRemovesIt)
{
    QXVDBPreset preset = makePreset("fav");
    favorites->_writeFavoriteRecord(preset, true);
    // The repeated call must overwrite the row, not add a second one for the same uuid and kind.
    favorites->_writeFavoriteRecord(preset, true);
    auto rows = favoriteRows();
    ASSERT_EQ(rows.size(), 1u);
    // The service stores the row as already synced, unlike a plain insert, for which the column
    // default is 1.
    EXPECT_FALSE(rows[0].needs_sync);
    EXPECT_EQ(rows[0].taggable_type, "preset");
    favorites->_writeFavoriteRecord(preset, false);
    EXPECT_TRUE(favoriteRows().empty());
}

TEST_F(ServicesTest, SetFavoriteOfAUserRecordWritesAtOnceAndAnnouncesIt)
{
    FavoriteMessages messages(&processor);
    QXVDBWavetable wavetable;
    wavetable.uuid = "user-wt";
    // This flag decides the path: the third argument of setFavorite asks for sending, yet a user
    // record is stored locally and nothing is queued.
    wavetable.factory = false;
    favorites->setFavorite(wavetable, true, true);
    EXPECT_EQ(favoriteRows().size(), 1u);
    EXPECT_TRUE(processor.requests->getQueuedRequests().empty());
    // The row is there as soon as setFavorite returns, but the message arrives through the message
    // loop, which therefore has to run here.
    ASSERT_TRUE(dispatchUntil([&] { return !messages.received.empty(); }, 2000));
    const auto& m = messages.received.front();
    // value1 carries a number for the kind: 1 here for a wavetable, 0 for a sample and 2 for a
    // preset pack in the tests below.
    EXPECT_EQ(static_cast<int>(m.value1), 1);
    EXPECT_EQ(m.value2.toString(), "user-wt");
    EXPECT_TRUE(m.value3.isVoid());
    EXPECT_TRUE(m.value4.isVoid());
}

TEST_F(ServicesTest, SetFavoriteOfAFactoryRecordWaitsForTheBackEnd)
{
    FakeBackend fake;
    // Set before the first change, so that the request goes to the fake server.
    processor.globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    FavoriteMessages messages(&processor);
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case
    {
        bool favorite;
        int status;
        bool written;
    };
    // The cases build on each other: the refused mark leaves no row, the accepted mark adds one
    // and the accepted unmark takes it away again. Changing their order would change the expected
    // counts.
    for (const auto& c : {Case{true, 500, false}, Case{true, 200, true}, Case{false, 200, true}})
    {
        SCOPED_TRACE(c.status);
        // Marking names the record's type and uuid in the path, while unmarking needs only the
        // uuid.
        const auto path = c.favorite
                              ? "/api/v2/favorites/Brenvikaudio::Content::HarlunePresetPack/" + uuid + "/add"
                              : "/api/v2/favorites/" + uuid + "/remove";
        fake.route("POST", path, FakeAnswer::withStatus(c.status));
        const auto before = favoriteRows().size();
        // The first two cases use the same path, so exchanges add up and each case has to wait for
        // one more than it started with.
        const auto exchangesBefore = fake.countExchanges(path);
        messages.received.clear();

        QXVDBPresetPack pack;
        pack.uuid = uuid;
        pack.factory = true;
        favorites->setFavorite(pack, c.favorite, true);
        auto queued = processor.requests->getQueuedRequests();
        ASSERT_FALSE(queued.empty());
        // The cast also proves that the queued request was made for this kind of record.
        auto request = std::dynamic_pointer_cast<QXVBrowserFavoriteRequest<QXVDBPresetPack>>(queued.back());
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->getJobName(), "Content Favorite");

        ASSERT_TRUE(fake.waitForExchanges(exchangesBefore + 1, 5000, path));
        ASSERT_TRUE(dispatchUntil([&] { return processor.requests->getQueuedRequests().empty(); }, 5000));
        // Only an accepted change is stored.
        EXPECT_EQ(favoriteRows().size(), c.written ? (c.favorite ? 1u : 0u) : before);
        // Runs the loop a little longer, so that a message that should not be sent after a refusal
        // has time to turn up.
        tessaly::test::runMessageLoopFor(20);
        ASSERT_EQ(messages.received.size(), c.written ? 1u : 0u);
        if (c.written)
        {
            EXPECT_EQ(static_cast<int>(messages.received.front().value1), 2);
        }
    }
}

TEST_F(ServicesTest, AFactoryFavouriteTheBackEndDoesNotAcceptChangesNothing)
{
    FakeBackend fake;
    processor.globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    FavoriteMessages messages(&processor);
    const std::string uuid = "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    const auto addPath = "/api/v2/favorites/Brenvikaudio::Content::Wavetable/" + uuid + "/add";
    QXVDBWavetable wavetable;
    wavetable.uuid = uuid;
    wavetable.factory = true;
    // 0 is no HTTP status but stands for a server that does not answer. It has to be the last
    // entry, because the fake is stopped for good at that point.
    for (const int status : {401, 500, 0})
    {
        SCOPED_TRACE(status);
        if (status == 0)
            fake.stop();
        else
            fake.route("POST", addPath, FakeAnswer::withStatus(status));
        const auto exchangesBefore = fake.countExchanges(addPath);
        favorites->setFavorite(wavetable, true, true);
        // A stopped server records no exchange, so waiting for one would only run into the
        // timeout.
        if (status != 0)
        {
            ASSERT_TRUE(fake.waitForExchanges(exchangesBefore + 1, 5000, addPath));
        }
        ASSERT_TRUE(dispatchUntil([&] { return processor.requests->getQueuedRequests().empty(); }, 10000));
        tessaly::test::runMessageLoopFor(20);
        EXPECT_TRUE(favoriteRows().empty());
        EXPECT_TRUE(messages.received.empty());
    }
    // Changes that were refused or never answered must also leave the tracking, otherwise their
    // entries would stay for as long as the service does.
    EXPECT_EQ(favorites->getChangeOrder().trackedRecords(), 0u);
}

TEST_F(ServicesTest, TheLatestFavouriteChangeWinsWhateverOrderTheAnswersArriveIn)
{
    FakeBackend fake;
    processor.globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
    FavoriteMessages messages(&processor);
    const std::string uuid = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    const auto addPath = "/api/v2/favorites/Brenvikaudio::Content::Sample/" + uuid + "/add";
    const auto removePath = "/api/v2/favorites/" + uuid + "/remove";
    QXVDBSample sample;
    sample.uuid = uuid;
    sample.factory = true;
    // Holds the answer back for 700 ms, so that a request sent later gets its answer first.
    const auto slow = [](int status)
    {
        auto answer = FakeAnswer::withStatus(status);
        answer.delayBeforeHeadersMs = 700;
        return answer;
    };

    // send false makes a change that is only local and causes no request.
    struct Step
    {
        bool favorite;
        bool send;
    };
    // marked is the state that has to stand at the end, and exchanges is the number of requests
    // the steps send; a local step is not counted.
    struct Case
    {
        const char* name;
        FakeAnswer add;
        FakeAnswer remove;
        std::vector<Step> steps;
        bool marked;
        size_t exchanges;
    };
    const std::vector<Case> cases{
        // Mark, unmark, mark: the unmark's answer comes last.
        {"late unmark",
         FakeAnswer::withStatus(200),
         slow(200),
         {{true, true}, {false, true}, {true, true}},
         true,
         3},
        // Unmark, mark, unmark: the mark's answer comes last.
        {"late mark",
         slow(200),
         FakeAnswer::withStatus(200),
         {{false, true}, {true, true}, {false, true}},
         false,
         3},
        // A local unmark after a mark still on its way keeps the local change.
        {"local after request",
         slow(200),
         FakeAnswer::withStatus(200),
         {{true, true}, {false, false}},
         false,
         1},
        // The latest change refused: the one before it stands.
        {"latest refused", slow(200), FakeAnswer::withStatus(500), {{true, true}, {false, true}}, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected end state, so a case cannot pass when none of
        // its changes takes effect.
        favorites->_writeFavoriteRecord(sample, !c.marked);
        fake.route("POST", addPath, c.add);
        fake.route("POST", removePath, c.remove);
        const auto before = fake.countExchanges(addPath) + fake.countExchanges(removePath);
        // The loop does not run between the steps, so no answer can be handled before the last
        // change has been made.
        for (const auto& step : c.steps)
            favorites->setFavorite(sample, step.favorite, step.send);
        // A request leaves the queue before its answer's handler has run on the message thread.
        ASSERT_TRUE(dispatchUntil(
            [&]
            {
                return processor.requests->getQueuedRequests().empty() &&
                       favorites->getChangeOrder().trackedRecords() == 0u;
            },
            10000));
        // The server has seen a request for each sent step, including those whose effect was
        // overtaken. None was dropped in the queue.
        EXPECT_EQ(fake.countExchanges(addPath) + fake.countExchanges(removePath), before + c.exchanges);
        EXPECT_EQ(favorites->isFavorite(sample), c.marked);
        EXPECT_EQ(favoriteRows().size(), c.marked ? 1u : 0u);
        // Nothing may remain tracked, as a leftover from one case could decide the outcome of the
        // next, which uses the same record.
        EXPECT_EQ(favorites->getChangeOrder().trackedRecords(), 0u);
    }
    // Every stored change was announced with the sample kind.
    tessaly::test::runMessageLoopFor(20);
    ASSERT_FALSE(messages.received.empty());
    for (const auto& m : messages.received)
    {
        // 0 is the number for samples, whichever case the message came from.
        EXPECT_EQ(static_cast<int>(m.value1), 0);
        EXPECT_EQ(m.value2.toString(), juce::String(uuid));
    }
}

TEST_F(ServicesTest, MarkingAFavouriteSyncedClearsTheFlagAndAlwaysLogs)
{
    QXVDBSample sample;
    sample.uuid = "s-fav";
    sample.factory = false;
    // needs_sync is left to its default of 1, which gives the row a flag to clear.
    storage().execute("INSERT INTO favorite(taggable_uuid, taggable_type) VALUES (?, ?)"_sql, {},
                      {"s-fav", "sample"});
    failNext("UPDATE");
    favorites->markFavoriteSynced(sample);
    // The failed update leaves the flag set, though the log line is written all the same, as
    // checked below.
    EXPECT_TRUE(favoriteRows().front().needs_sync);
    QXVDatabaseTestHooks::clear();
    favorites->markFavoriteSynced(sample);
    EXPECT_FALSE(favoriteRows().front().needs_sync);
    // Two identical lines are expected: one from the failed call and one from the successful call.
    EXPECT_EQ(logTextsAt("INFO", "Marked Favorite Synced"),
              std::vector<juce::String>(2, "Marked Favorite Synced: UUID=s-fav FACTORY=0"));
    sample.factory = true;
    // The flag was already cleared; this call is there for its log line, which takes FACTORY from
    // the record passed in.
    favorites->markFavoriteSynced(sample);
    EXPECT_EQ(logTextsAt("INFO", "Marked Favorite Synced").back(),
              "Marked Favorite Synced: UUID=s-fav FACTORY=1");
}

namespace
{
// Two records of kind T: "match" has an unsynced favourite of its own kind; the
// favourite rows of "orphan" (no record) and of "other" (another kind word) do not count.
template <typename T>
std::vector<std::string> unsyncedOf(QXVDatabaseStorage& storage, QXVDatabaseRecords& records,
                                    QXVDatabaseFavorites& favorites)
{
    T match, synced;
    match.uuid = "match";
    synced.uuid = "synced";
    records.upsertRecord(match);
    records.upsertRecord(synced);
    const std::string word = match.taggable_type;
    // The kinds are tested one after another in the same database, so the favourites of the
    // previous kind have to go first.
    storage.execute("DELETE FROM favorite"_sql);
    // needs_sync is not named and becomes 1 for all three rows. The one for "synced" carries
    // another kind word, so a selection that compared only uuids would return that record by
    // mistake.
    storage.execute("INSERT INTO favorite(taggable_uuid, taggable_type) VALUES (?, ?), (?, ?), (?, ?)"_sql,
                    {}, {"match", word, "orphan", word, "synced", "other_kind"});
    // The second row for the same uuid is allowed because the unique index covers uuid and kind
    // together. This one has the right kind but is already synced.
    storage.execute("INSERT INTO favorite VALUES (?, ?, 0)"_sql, {}, {"synced", word});
    std::vector<std::string> uuids;
    // A failed query turns into an empty list and then differs from the expected one, so it cannot
    // pass unnoticed.
    const auto found = favorites.getUnsyncedFavorites<T>().value_or(std::vector<T>());
    for (const auto& record : found)
        uuids.push_back(record.uuid);
    return uuids;
}
} // namespace

TEST_F(ServicesTest, TheUnsyncedSelectionMatchesUuidAndKindWord)
{
    const std::vector<std::string> expected{"match"};
    EXPECT_EQ(unsyncedOf<QXVDBSample>(storage(), *records, *favorites), expected);
    EXPECT_EQ(unsyncedOf<QXVDBSamplePack>(storage(), *records, *favorites), expected);
    EXPECT_EQ(unsyncedOf<QXVDBWavetable>(storage(), *records, *favorites), expected);
    EXPECT_EQ(unsyncedOf<QXVDBWavetablePack>(storage(), *records, *favorites), expected);
    EXPECT_EQ(unsyncedOf<QXVDBPreset>(storage(), *records, *favorites), expected);
    EXPECT_EQ(unsyncedOf<QXVDBPresetPack>(storage(), *records, *favorites), expected);
    // Checked at compile time: a kind added to or removed from the tuple, or a different first or
    // last kind, stops the build.
    static_assert(std::tuple_size_v<QXVFavoriteSyncKinds> == 6);
    static_assert(std::is_same_v<std::tuple_element_t<0, QXVFavoriteSyncKinds>, QXVDBSample>);
    static_assert(std::is_same_v<std::tuple_element_t<5, QXVFavoriteSyncKinds>, QXVDBPresetPack>);
}

TEST_F(ServicesTest, TextsRoundTripByteForByteAndUnstorableTextIsRefused)
{
    std::string longText;
    // Two bytes for one character, so the text is 10000 characters long but 20000 bytes.
    for (int i = 0; i < 10000; ++i)
        longText += "\xC3\xA9";
    for (const std::string& text : std::vector<std::string>{"O'Brien", "a\"b", "x'); DROP TABLE preset; --",
                                                            "a;b", "100%_off", longText, "\xF0\x9F\x8E\xB9"})
    {
        // The same uuid each time: the texts overwrite each other in one row, and each is read
        // back before the next is written.
        auto preset = makePreset("t");
        preset.name = text;
        preset.display_name = text;
        ASSERT_TRUE(records->upsertRecord(preset).has_value());
        QXVDBPreset back;
        ASSERT_TRUE(records->getRecord("t", back));
        EXPECT_EQ(back.name, text);
        EXPECT_EQ(back.display_name, text);
    }
    // The text with DROP TABLE was stored as data; all 13 tables still exist.
    EXPECT_EQ(single("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"_sql), 13);

    // The length 10 is needed to keep the zero byte and what follows it in the string. The other
    // two are invalid UTF-8: a lead byte without its continuation byte, and an encoded surrogate.
    for (const std::string& bad :
         {std::string("nul\0inside", 10), std::string("\xC3\x28"), std::string("\xED\xA0\x80")})
    {
        // New folders for each round keep the warnings of the rounds apart, so each finds exactly
        // its own two.
        ScopedTestFolders caseFolders;
        auto preset = makePreset("bad");
        preset.display_name = bad;
        EXPECT_FALSE(records->upsertRecord(preset).has_value());
        // One unstorable record refuses the whole call; the acceptable one beside it is not stored
        // either, as the last lookup shows.
        EXPECT_FALSE(
            records->upsertRecords(std::vector<QXVDBPreset>{makePreset("fine"), preset}).has_value());
        // One warning for each refused call, naming the table and the column so that the bad value
        // can be found.
        const auto warnings = logTextsAt("WARN");
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_TRUE(warnings[0].contains("preset") && warnings[0].contains("display_name")) << warnings[0];
        EXPECT_EQ(storage().get<QXVDBPreset>("bad"), nullptr);
        EXPECT_EQ(storage().get<QXVDBPreset>("fine"), nullptr);
    }

    // Another program's invalid bytes read back and convert with replacements.
    storage().execute("UPDATE preset SET name = CAST(X'41FF42' AS TEXT) WHERE uuid = ?"_sql, {}, {"t"});
    QXVDBPreset back;
    ASSERT_TRUE(records->getRecord("t", back));
    // The literal is split because a hex escape takes all hex digits that follow: without the gap
    // the B would become part of the number.
    EXPECT_EQ(back.name, std::string("A\xFF"
                                     "B"));
    const auto shown = stringFromUntrustedUtf8(back.name);
    // The three bytes EF BF BD are U+FFFD, the replacement character, standing for the single
    // invalid byte between A and B.
    EXPECT_EQ(shown, juce::String::fromUTF8("A\xEF\xBF\xBD"
                                            "B"));
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(shown.toRawUTF8(), 100));
}

TEST_F(ServicesTest, RemovingPresetsKeepsTheTaggingsOfOtherPresetsAndOtherKinds)
{
    for (const char* uuid : {"A", "B", "C"})
        ASSERT_TRUE(records->upsertRecord(makePreset(uuid)).has_value());
    // The uuid A is also tagged as a sample, and that tagging belongs to a different record.
    storage().replaceRange(std::vector<QXVDBTagging>{tagging("T", "A", "preset"), tagging("T", "B", "preset"),
                                                     tagging("T", "C", "preset"),
                                                     tagging("T", "A", "sample")});

    // An empty list succeeds and must remove nothing; it may not turn into a removal without a
    // condition.
    EXPECT_TRUE(records->removeRecords(std::vector<QXVDBPreset>{}).has_value());
    EXPECT_EQ(storage().count<QXVDBPreset>(), 3);
    EXPECT_EQ(taggingKeys().size(), 4u);

    EXPECT_TRUE(
        records->removeRecords(std::vector<QXVDBPreset>{makePreset("A"), makePreset("B")}).has_value());
    EXPECT_EQ(storage().count<QXVDBPreset>(), 1);
    // Only the preset taggings of A and B are gone. The list is sorted by uuid before kind, so the
    // sample tagging of A comes first.
    EXPECT_EQ(taggingKeys(), (std::vector<std::string>{"T:A:sample", "T:C:preset"}));
}

TEST_F(ServicesTest, PresetsAreFoundByPathAndFavouritesByRow)
{
    auto upper = makePreset("u");
    upper.path = "/p/Bass.xml";
    auto lower = makePreset("l");
    lower.path = "/p/bass.xml";
    ASSERT_TRUE(records->upsertRecord(upper).has_value());
    ASSERT_TRUE(records->upsertRecord(lower).has_value());

    // The second argument chooses whether case is ignored. With false only the identical path is
    // found.
    const auto exact = records->getPresetsAtPath("/p/Bass.xml", false);
    ASSERT_TRUE(exact.has_value());
    ASSERT_EQ(exact->size(), 1u);
    EXPECT_EQ(exact->front().uuid, "u");
    // This spelling equals neither stored path, so both rows can be found only by ignoring case.
    const auto folded = records->getPresetsAtPath("/p/BASS.xml", true);
    ASSERT_TRUE(folded.has_value());
    EXPECT_EQ(folded->size(), 2u);

    EXPECT_FALSE(favorites->isFavorite(upper));
    favorites->_writeFavoriteRecord(upper, true);
    EXPECT_TRUE(favorites->isFavorite(upper));
    // The two presets differ in uuid, and marking one must not carry over to the other.
    EXPECT_FALSE(favorites->isFavorite(lower));
}

namespace
{
// Sorts the uuids, because the selects promise no order and the tests compare whole lists.
template <typename T> std::vector<std::string> uuidsOf(std::vector<T> records)
{
    std::vector<std::string> uuids;
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    std::sort(uuids.begin(), uuids.end());
    return uuids;
}

// Serves packs and authors alike, since both have a uuid, a name and a picture tag.
template <typename T> T packLike(const std::string& uuid, const std::string& etag)
{
    T record;
    record.uuid = uuid;
    record.name = "name " + uuid;
    record.primary_image_etag = etag;
    return record;
}
} // namespace

TEST_F(ServicesTest, AStaleSelectReturnsStoredRowsWhoseTagEqualsNoneOfTheReceivedTags)
{
    auto* search = manager->getSearch();
    const auto preset = [](const std::string& uuid, const std::string& primary, const std::string& preview)
    {
        auto p = makePreset(uuid);
        p.primary_asset_etag = primary;
        p.preview_asset_etag = preview;
        return p;
    };
    // value_or(false) makes an empty result and a stored false fail the same way.
    for (const auto& p :
         {preset("P1", "\"1\"", "\"p\""), preset("P2", "", "\"p\""), preset("P3", "\"x\"", "\"p\""),
          preset("P4", "\"q\"", "\"p\""), preset("P5", "\"1\"", "\"p\"")})
        ASSERT_TRUE(records->upsertRecord(p).value_or(false));

    // "" -> x and x -> "", each alone.
    const auto primaryStale = [&](const QXVDBPreset& one)
    {
        return uuidsOf(
            search->getRecordsWithStaleEtag<QXVEtagColumn::primaryAsset>(std::vector<QXVDBPreset>{one}));
    };
    EXPECT_EQ(primaryStale(preset("P2", "x", "\"p\"")), std::vector<std::string>{"P2"});
    EXPECT_EQ(primaryStale(preset("P3", "", "\"p\"")), std::vector<std::string>{"P3"});

    // a -> b, a -> a, quotes compared byte for byte, and a uuid with no row; P2's stored "" is
    // among the received tags, so P2 counts as current in this list.
    const std::vector<QXVDBPreset> received{preset("P1", "\"2\"", "\"p\""), preset("P2", "x", "\"p\""),
                                            preset("P3", "", "\"p\""),      preset("P4", "\"q\"", "\"p\""),
                                            preset("P5", "1", "\"p\""),     preset("P9", "\"z\"", "\"p\"")};
    const auto stale = search->getRecordsWithStaleEtag<QXVEtagColumn::primaryAsset>(received);
    EXPECT_EQ(uuidsOf(stale), (std::vector<std::string>{"P1", "P3", "P5"}));
    for (const auto& row : stale)
        if (row.uuid == "P1")
        {
            EXPECT_EQ(row.primary_asset_etag, "\"1\"") << "rows come as stored";
            EXPECT_EQ(row.name, "name P1");
        }
    // The same list judged by the other column: all stored preview tags are "p", which is among
    // the received ones, so nothing is stale.
    EXPECT_TRUE(search->getRecordsWithStaleEtag<QXVEtagColumn::previewAsset>(received).empty());
    EXPECT_EQ(uuidsOf(search->getRecordsWithStaleEtag<QXVEtagColumn::previewAsset>(
                  std::vector<QXVDBPreset>{preset("P4", "\"q\"", "\"p2\"")})),
              (std::vector<std::string>{"P4"}));
    // After the received rows are written nothing is stale any more.
    for (const auto& p : received)
        ASSERT_TRUE(records->upsertRecord(p).value_or(false));
    // P9 has a row by now as well, so the select covers all six records.
    EXPECT_TRUE(search->getRecordsWithStaleEtag<QXVEtagColumn::primaryAsset>(received).empty());

    // Packs A and B in one call: A's stored tag is B's new one, so A is not reported.
    storage().replace(packLike<QXVDBSamplePack>("A", "\"2\""));
    storage().replace(packLike<QXVDBSamplePack>("B", "\"1\""));
    const std::vector<QXVDBSamplePack> packs{packLike<QXVDBSamplePack>("A", "\"3\""),
                                             packLike<QXVDBSamplePack>("B", "\"2\"")};
    // The received tags are "3" and "2". B's stored "1" is not among them and is reported. A did
    // change from "2" to "3", but its stored "2" came in with B, so this call passes over it;
    // callers have to reckon with that.
    EXPECT_EQ(uuidsOf(search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(packs)),
              (std::vector<std::string>{"B"}));

    // Authors by their picture tag.
    storage().replace(packLike<QXVDBWavetablePackAuthor>("W", "\"w\""));
    EXPECT_TRUE(
        search
            ->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(
                std::vector<QXVDBWavetablePackAuthor>{packLike<QXVDBWavetablePackAuthor>("W", "\"w\"")})
            .empty());
    EXPECT_EQ(uuidsOf(search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(
                  std::vector<QXVDBWavetablePackAuthor>{packLike<QXVDBWavetablePackAuthor>("W", "\"v\"")})),
              (std::vector<std::string>{"W"}));

    // One statement for a list, none for an empty one.
    {
        // Tracing starts after the rows are stored, so only statements of the two searches are
        // counted.
        StatementTrace trace;
        EXPECT_TRUE(
            search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(std::vector<QXVDBSamplePack>{})
                .empty());
        EXPECT_TRUE(trace.matching("").empty());
        search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(packs);
        // Matching the empty text selects all traced statements. One in total, containing NOT IN,
        // means the comparison happens in the database and not row by row.
        ASSERT_EQ(trace.matching("").size(), 1u);
        EXPECT_NE(trace.matching("NOT IN").size(), 0u);
    }
}

TEST_F(ServicesTest, AStaleSelectPastTheVariableLimitAndAFailedOneKeepTheirMeaning)
{
    auto* search = manager->getSearch();
    std::vector<QXVDBPresetPack> received;
    for (int i = 0; i < 9; ++i)
    {
        const auto uuid = "K" + std::to_string(i);
        storage().replace(packLike<QXVDBPresetPack>(uuid, "\"old" + std::to_string(i) + "\""));
        // Every third pack unchanged; pack 1's stored tag is pack 0's old one given to another pack.
        received.push_back(packLike<QXVDBPresetPack>(uuid, i % 3 == 0 ? "\"old" + std::to_string(i) + "\""
                                                                      : "\"new" + std::to_string(i) + "\""));
    }
    // K2 now arrives with the tag stored for K1. That makes K1 count as current although its own
    // received tag is new, while K2's stored "old2" is in no received record and is stale.
    received[2].primary_image_etag = "\"old1\"";
    const std::vector<std::string> expected{"K2", "K4", "K5", "K7", "K8"};
    EXPECT_EQ(uuidsOf(search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(received)), expected);
    // 9 uuids and 9 tags make 18 values. However the list is split, each stored tag still has to
    // be compared with all received tags: K1 is current only because of the tag that came with K2,
    // so checking parts on their own could report it.
    storage().setVariableLimit(4);
    EXPECT_EQ(uuidsOf(search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(received)), expected)
        << "eighteen values past a limit of four";

    // A failing select gives an empty list.
    failNext("SELECT");
    // The failure looks like a result with nothing stale, so callers cannot tell the two apart
    // from the list alone.
    EXPECT_TRUE(search->getRecordsWithStaleEtag<QXVEtagColumn::primaryImage>(received).empty());
}

//==============================================================================
TEST_F(ServicesTest, ARecordGetsExactlyItsOwnTagsAndAPackOfTheSameUuidOnlyItsOwn)
{
    for (int i = 0; i < 10; ++i)
        addTag("t" + std::to_string(i), "Tag " + std::to_string(i));
    QXVDBPreset preset;
    preset.uuid = "same";
    QXVDBPresetPack pack;
    pack.uuid = "same";
    QXVDBPreset bare;
    bare.uuid = "bare";
    // The whole test rests on the two kind words being different; if they were equal, the preset
    // and the pack would share their taggings.
    ASSERT_FALSE(preset.taggable_type == pack.taggable_type);
    // The preset gets t3 and t7 and the pack of the same uuid t5. t1 belongs to another uuid, so a
    // search by kind alone would show up as well.
    storage().replace(tagging("t3", "same", preset.taggable_type));
    storage().replace(tagging("t7", "same", preset.taggable_type));
    storage().replace(tagging("t5", "same", pack.taggable_type));
    storage().replace(tagging("t1", "other", preset.taggable_type));

    // The set makes the comparison independent of order but would hide a tag returned twice, which
    // is why the table below carries a count as well.
    const auto names = [](const std::optional<std::vector<QXVDBTag>>& found)
    {
        std::set<std::string> set;
        for (const auto& tag : found.value_or(std::vector<QXVDBTag>()))
            set.insert(tag.name);
        return set;
    };
    // The three lookups run while this table is being filled, before the fault is set further
    // down.
    const struct
    {
        const char* label;
        std::optional<std::vector<QXVDBTag>> found;
        std::set<std::string> expected;
        size_t count;
    } cases[] = {
        {"preset", tags->getTagsForRecord(preset), {"Tag 3", "Tag 7"}, 2},
        {"pack", tags->getTagsForRecord(pack), {"Tag 5"}, 1},
        {"untagged", tags->getTagsForRecord(bare), {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A record without tags gives a filled optional holding an empty list; only a failed
        // select gives an empty optional.
        ASSERT_TRUE(c.found.has_value());
        EXPECT_EQ(c.found->size(), c.count);
        EXPECT_EQ(names(c.found), c.expected);
    }
    failNext("SELECT");
    EXPECT_FALSE(tags->getTagsForRecord(preset).has_value()) << "a failed select gives nothing";
}

TEST_F(ServicesTest, PresetTagsAreTypesContainingPresetInAnyCaseButNotPresetPack)
{
    // The word preset has to occur in any case, as in case b, but presetpack rules a type out, as
    // in d and e. A sample type and an empty type contain neither.
    const struct
    {
        const char* uuid;
        const char* type;
        bool taken;
    } cases[] = {
        {"a", "Brenvikaudio::Content::Tag::PresetCategory", true},
        {"b", "brenvikaudio::content::tag::presetgenre", true},
        {"c", "SOME::PRESET", true},
        {"d", "Brenvikaudio::Content::Tag::PresetPackCategory", false},
        {"e", "x::presetpack", false},
        {"f", "Brenvikaudio::Content::Tag::SampleCategory", false},
        {"g", "", false},
    };
    // The schema's own tags are there too; only this table's are looked at.
    std::set<std::string> expected, ours;
    for (const auto& c : cases)
    {
        ours.insert(c.uuid);
        QXVDBTag tag;
        tag.uuid = c.uuid;
        tag.name = c.uuid;
        tag.type = c.type;
        storage().replace(tag);
        if (c.taken)
            expected.insert(c.uuid);
    }
    std::set<std::string> found;
    // Only tags planted by this test are compared, so preset tags the schema brings along cannot
    // disturb the result.
    for (const auto& tag : tags->getPresetTags())
        if (ours.count(tag.uuid) != 0)
            found.insert(tag.uuid);
    EXPECT_EQ(found, expected);
    failNext("SELECT");
    // Unlike the lookup for one record, this one has no way to report a failure: it gives an empty
    // list.
    EXPECT_TRUE(tags->getPresetTags().empty());
}

TEST(TagNames, TheFirstTagOfEachNameIgnoringCaseStays)
{
    const struct
    {
        std::vector<std::string> names;
        std::vector<std::string> kept;
    } cases[] = {
        {{"Bass", "BASS", "Lead"}, {"Bass", "Lead"}},
        {{"lead", "Lead", "LEAD", "lead"}, {"lead"}},
        {{"Pad", "Keys"}, {"Pad", "Keys"}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        // A fresh set per case. The loop never adds to it, so isDuplicateTagName has to note each
        // new name itself.
        std::unordered_set<std::string> seen;
        std::vector<std::string> kept;
        for (const auto& name : c.names)
        {
            QXVDBTag tag;
            tag.name = name;
            // For Bass, BASS, Lead the first is new, the second counts as a repeat and the third
            // is new, leaving Bass and Lead. The spelling that came first is the one that stays.
            if (!isDuplicateTagName(seen, tag))
                kept.push_back(name);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(ServicesTest, RecordWritesKeepLinksAndAnswerTrueForWhatIsNotThere)
{
    // An empty list makes no statement.
    {
        StatementTrace trace;
        // True and not an empty optional: having nothing to write is a success, and not even a
        // transaction is opened for it.
        EXPECT_EQ(records->upsertRecords(std::vector<QXVDBWavetable>{}), std::optional<bool>(true));
        EXPECT_TRUE(trace.statements.empty());
    }

    // Two records of one uuid leave the second's values.
    QXVDBWavetable first, second;
    // One uuid for both records, so they meet within a single call and the later one in the list
    // has to win.
    first.uuid = second.uuid = "w";
    first.name = "first";
    second.name = "second";
    second.downloaded = true;
    EXPECT_EQ(records->upsertRecords(std::vector<QXVDBWavetable>{first, second}), std::optional<bool>(true));
    // Stops the test when the row is missing, since the next line goes through the pointer.
    ASSERT_NE(storage().get<QXVDBWavetable>("w"), nullptr);
    EXPECT_EQ(storage().get<QXVDBWavetable>("w")->name, "second");

    // A factory record written back as not downloaded keeps its taggings and favourite.
    storage().replaceRange(std::vector<QXVDBTagging>{tagging("t", "w", "wavetable")});
    favorites->_writeFavoriteRecord(second, true);
    second.downloaded = false;
    EXPECT_EQ(records->upsertRecords(std::vector<QXVDBWavetable>{second}), std::optional<bool>(true));
    EXPECT_FALSE(storage().get<QXVDBWavetable>("w")->downloaded);
    EXPECT_EQ(taggingKeys(), std::vector<std::string>{"t:w:wavetable"});
    // A write that removed the row together with its links would leave no favourite here.
    EXPECT_EQ(favoriteRows().size(), 1u);

    // Removing a pack row that does not exist succeeds.
    EXPECT_EQ(records->removeRecord<QXVDBWavetablePack>("no such pack"), std::optional<bool>(true));
    EXPECT_EQ(records->removeRecord<QXVDBPresetPack>("no such pack"), std::optional<bool>(true));
}

TEST_F(ServicesTest, RemovingUserSamplesKeepsTheirFavouritesAndALockedDatabaseRemovesNothing)
{
    // A file is needed here because a second connection has to lock the same database, which an
    // in-memory one does not allow. Opening it also replaces the manager made in SetUp.
    open(folders.root().getChildFile("locked.db").getFullPathName());
    std::vector<QXVDBSample> samples(2);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i].uuid = "s" + std::to_string(i);
        // New content records start as factory ones, so the flag has to be cleared for user
        // samples.
        samples[i].factory = false;
        ASSERT_TRUE(records->upsertRecord(samples[i]).has_value());
        favorites->_writeFavoriteRecord(samples[i], true);
    }
    storage().replaceRange(std::vector<QXVDBTagging>{
        tagging("t", "s0", "sample"), tagging("t", "s1", "sample"), tagging("t", "s0", "wavetable")});

    // Another connection holds the write lock: the retries run out and nothing goes.
    std::atomic<juce::int64> now{0};
    // The retries measure time with this counter, and their pauses only move it forward. The time
    // for retrying runs out without the test really waiting.
    manager->getAccess().setRetryClockForTesting([&] { return now.load(); }, [&](int ms) { now += ms; });
    // Without this SQLite itself would wait in real time for the lock before reporting it as busy,
    // and the replaced clock has no influence on that.
    storage().setBusyTimeout(0);
    auto other = openRaw(folders.root().getChildFile("locked.db"));
    other->setBusyTimeout(0);
    other->exec("BEGIN EXCLUSIVE");
    EXPECT_FALSE(records->removeRecords(samples).has_value());
    // The lock has to go before the rows are counted and before the removal is tried again.
    other->exec("ROLLBACK");
    EXPECT_EQ(storage().count<QXVDBSample>(), 2);
    EXPECT_EQ(taggingKeys().size(), 3u);

    // The same call now succeeds, so the refusal left the manager usable and the lock was its only
    // cause.
    EXPECT_EQ(records->removeRecords(samples), std::optional<bool>(true));
    EXPECT_EQ(storage().count<QXVDBSample>(), 0);
    // The wavetable tagging shares the uuid s0 but not the kind, so it stays.
    EXPECT_EQ(taggingKeys(), std::vector<std::string>{"t:s0:wavetable"});
    // Both favourites outlive their samples: removeRecords takes the taggings along but leaves the
    // favourite rows alone.
    EXPECT_EQ(favoriteRows().size(), 2u);
}
