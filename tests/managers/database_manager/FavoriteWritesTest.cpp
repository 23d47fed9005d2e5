// Favourite marks of every content and pack kind: written at once and
// announced, or for factory content told to the back-end first and written
// only once it accepted.

#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
// Records of all kinds use this one uuid by default, so the tests also show that rows are told
// apart by kind.
const std::string uuid = "6d2f1e0a-3b4c-4d5e-8f60-718293a4b5c6";

template <typename T> T recordOf(bool factory, const std::string& id = uuid)
{
    T record;
    record.uuid = id;
    record.factory = factory;
    return record;
}

FakeAnswer slowly(int status)
{
    auto answer = FakeAnswer::withStatus(status);
    // The delay leaves time to look at the database after the request has arrived and before the
    // answer is sent.
    answer.delayBeforeHeadersMs = 400;
    return answer;
}

// Clears the database layer's injected faults when it ends.
struct ClearedDatabaseHooks
{
    // Clearing at both ends keeps faults of a neighbouring test out and those of this one in.
    ClearedDatabaseHooks() { QXVDatabaseTestHooks::clear(); }
    ~ClearedDatabaseHooks() { QXVDatabaseTestHooks::clear(); }
};
} // namespace

// Gives the tests the favourites service of the running database, a view of its rows and a
// recorder of the announcements. The fake back-end, called fake, comes from the base class. Tests
// act, wait with drained() where a request is involved, and then compare rows and messages.
class FavoriteWrites : public ContentDownloadFixture
{
protected:
    QXVDatabaseFavorites& favorites() { return *processor->database->getFavorites(); }
    QXVDatabaseStorage& storage() { return processor->database->getAccess().storage(); }
    std::vector<QXVDBFavorite> rowsOf(const std::string& id = uuid)
    {
        // Sorted by kind, so the order is fixed when one uuid has several rows.
        return storage().selectAll<QXVDBFavorite>("WHERE taggable_uuid = ? ORDER BY taggable_type"_sql, {id});
    }
    bool drained() { return waitUntilQueueEmpty(*processor->requests, 10000); }
    std::vector<MessageRecorder::Entry> announced()
    {
        // Lets pending messages arrive before the entries are copied. The recorder goes on
        // collecting, so a test clears the entries before a step it wants to look at alone.
        settle();
        return favourites.entries;
    }
    // Adding names the kind in the path, whereas removing needs the uuid alone.
    static std::string addPath(const std::string& word)
    {
        return "/api/v2/favorites/Brenvikaudio::Content::" + word + "/" + uuid + "/add";
    }
    static std::string removePath() { return "/api/v2/favorites/" + uuid + "/remove"; }

    ClearedDatabaseHooks hooks;
    MessageRecorder favourites{pi(), {Names::FAVORITES_UPDATED}};
};

TEST_F(FavoriteWrites, WithoutTheBackEndEveryKindIsWrittenSyncedAndAnnouncedBeforeTheCallReturns)
{
    // Any path is answered with 200, so a request sent by mistake would succeed and be found by
    // the count at the end.
    fake.setFallback(FakeAnswer::withStatus(200));
    // User records asking for the back-end, and factory records not asking (the detail and search roads).
    const auto check = [&](auto kind, const char* type, int number)
    {
        using T = decltype(kind);
        // Shows that neither being factory content nor asking to send is enough by itself. A
        // change goes to the back-end first only when both hold, as in the next test.
        for (const auto& [factory, send] : {std::pair{false, true}, std::pair{true, false}})
        {
            SCOPED_TRACE(std::string(type) + (factory ? " factory, not sent" : " user, sent"));
            favourites.entries.clear();
            favorites().setFavorite(recordOf<T>(factory), true, send);
            // Written before the call returned, with nothing queued.
            auto rows = rowsOf();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].taggable_type, type);
            EXPECT_FALSE(rows[0].needs_sync);
            EXPECT_TRUE(processor->requests->getQueuedRequests().empty());
            EXPECT_TRUE(favorites().isFavorite(recordOf<T>(factory)));

            const auto messages = announced();
            ASSERT_EQ(messages.size(), 1u);
            // The announcement carries the number of the content kind and the uuid. A pack has the
            // number of its content: 2 for presets, 0 for samples, 1 for wavetables.
            EXPECT_EQ(static_cast<int>(messages[0].values[0]), number);
            EXPECT_EQ(str(messages[0].values[1]), juce::String(uuid));
            EXPECT_TRUE(messages[0].values[2].isVoid());
            EXPECT_TRUE(messages[0].values[3].isVoid());

            // Cleared the same way: the row goes at once, the change is announced.
            favourites.entries.clear();
            favorites().setFavorite(recordOf<T>(factory), false, send);
            EXPECT_TRUE(rowsOf().empty());
            ASSERT_EQ(announced().size(), 1u);
        }
    };
    check(QXVDBPreset{}, "preset", 2);
    check(QXVDBSample{}, "sample", 0);
    check(QXVDBWavetable{}, "wavetable", 1);
    check(QXVDBPresetPack{}, "preset_pack", 2);
    check(QXVDBWavetablePack{}, "wavetable_pack", 1);
    check(QXVDBSamplePack{}, "sample_pack", 0);
    // The queue is emptied before counting, so a request still on its way would be noticed.
    ASSERT_TRUE(drained());
    EXPECT_EQ(fake.countExchanges(), 0u) << "no favourite reached the back-end";
}

TEST_F(FavoriteWrites, AFactoryWavetableIsStoredAndAnnouncedOnlyAfterTheBackEndAccepted)
{
    const auto wavetable = recordOf<QXVDBWavetable>(true);
    fake.route("POST", addPath("Wavetable"), slowly(200));
    fake.route("POST", removePath(), slowly(200));

    favorites().setFavorite(wavetable, true, true);
    // Returns once the request has reached the back-end. The answer is held back for 400 ms, and
    // the two checks below use that gap.
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, addPath("Wavetable")));
    EXPECT_TRUE(rowsOf().empty()) << "not before the answer";
    EXPECT_TRUE(announced().empty());
    // From here on the answer has been handled, so the row and the announcement must exist.
    ASSERT_TRUE(drained());
    const auto exchange = fake.exchangesTo(addPath("Wavetable")).at(0);
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.header("Authorization"), "Bearer tok-1");
    auto rows = rowsOf();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].taggable_type, "wavetable");
    EXPECT_FALSE(rows[0].needs_sync);
    auto messages = announced();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(static_cast<int>(messages[0].values[0]), 1);
    EXPECT_EQ(str(messages[0].values[1]), juce::String(uuid));
    EXPECT_TRUE(messages[0].values[2].isVoid());
    EXPECT_TRUE(messages[0].values[3].isVoid());

    // Unmarking goes to the one remove path; the row stays until the answer.
    favourites.entries.clear();
    favorites().setFavorite(wavetable, false, true);
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, removePath()));
    // Still one row, because the removal has been requested but not yet confirmed.
    EXPECT_EQ(rowsOf().size(), 1u);
    ASSERT_TRUE(drained());
    EXPECT_EQ(fake.exchangesTo(removePath()).at(0).header("Authorization"), "Bearer tok-1");
    EXPECT_TRUE(rowsOf().empty());
    EXPECT_EQ(announced().size(), 1u);
}

TEST_F(FavoriteWrites, ARefusedOrUnreachableBackEndChangesNoRowAndAnnouncesNothing)
{
    const auto wavetable = recordOf<QXVDBWavetable>(true);
    // Covers six cases: marking and unmarking, each refused with 401, refused with 500, and
    // without any connection.
    for (const bool marked : {false, true})
        for (const int status : {401, 500, 0})
        {
            SCOPED_TRACE(std::string(marked ? "unmarking" : "marking") + " " + std::to_string(status));
            // Sets the starting row directly, without a request, so a case does not depend on what
            // the previous one left.
            favorites()._writeFavoriteRecord(wavetable, marked);
            // Status 0 is the test's own sign for an unreachable back-end: the address is pointed
            // to a closed port and restored at the end of the round.
            if (status == 0)
                processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL,
                                                   "http://127.0.0.1:" +
                                                       juce::String(FakeBackend::closedPort()));
            else
                fake.route("POST", marked ? removePath() : addPath("Wavetable"),
                           FakeAnswer::withStatus(status));
            favourites.entries.clear();
            favorites().setFavorite(wavetable, !marked, true);
            ASSERT_TRUE(drained());
            // Asking for the opposite of marked has failed, so the row must be as it was: one if
            // the record was marked before, none if it was not.
            EXPECT_EQ(rowsOf().size(), marked ? 1u : 0u);
            EXPECT_TRUE(announced().empty());
            processor->globalInfo->setProperty(globalSettingsKeys().BACKEND_URL, fake.baseUrl());
        }
    // Requests that failed must not stay behind in the bookkeeping of pending changes.
    EXPECT_EQ(favorites().getChangeOrder().trackedRecords(), 0u);
}

TEST_F(FavoriteWrites, RowsAreKeptByUuidAndKindAndAnyRowMakesAFavourite)
{
    // Both are user records, so the changes below are written at once although sending is asked
    // for.
    const auto preset = recordOf<QXVDBPreset>(false);
    const auto pack = recordOf<QXVDBPresetPack>(false);

    // One uuid, two kinds: separate rows.
    favorites().setFavorite(preset, true, true);
    EXPECT_FALSE(favorites().isFavorite(pack));
    favorites().setFavorite(pack, true, true);
    EXPECT_EQ(rowsOf().size(), 2u);
    favorites().setFavorite(preset, false, true);
    EXPECT_FALSE(favorites().isFavorite(preset));
    EXPECT_TRUE(favorites().isFavorite(pack));

    // Marking twice, also over a row still waiting to be synced, leaves one synced row.
    storage().execute("UPDATE favorite SET needs_sync = 1"_sql);
    EXPECT_TRUE(favorites().isFavorite(pack)) << "a row waiting to be synced counts";
    // The first call replaces the waiting row and the second one the synced row; in both cases no
    // second row appears.
    favorites().setFavorite(pack, true, true);
    favorites().setFavorite(pack, true, true);
    auto rows = rowsOf();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].needs_sync);

    // Clearing a mark that is not there changes nothing and is announced.
    favourites.entries.clear();
    // The preset was already unmarked above, so the one row left is the pack's.
    favorites().setFavorite(preset, false, true);
    EXPECT_EQ(rowsOf().size(), 1u);
    EXPECT_EQ(announced().size(), 1u);

    // A failed read answers false; a failed write changes nothing and is announced all the same.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"SELECT", 1, -1, 10});
    // The pack's row is still there, so this false comes from the failed read and not from missing
    // data.
    EXPECT_FALSE(favorites().isFavorite(pack));
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"REPLACE", 1, -1, 10});
    favourites.entries.clear();
    favorites().setFavorite(preset, true, true);
    // Cleared before the next read, so that its false shows a missing row and not another injected
    // failure.
    QXVDatabaseTestHooks::clear();
    EXPECT_FALSE(favorites().isFavorite(preset));
    EXPECT_EQ(announced().size(), 1u);
}
