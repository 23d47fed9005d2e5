// The wavetable-pack and sample-pack searches: the local query over the
// content database (filters judged on the pack's own content rows, kinds kept
// apart), the local job that publishes its rows, the author lookup, and the
// cloud answers of both kinds (pack records, favourites, paging, failures,
// bounds, stale answers and the locks while an answer is written).

#include "CloudPackTestSupport.h"
#include "LocalSearchTestSupport.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/backend/QXVLocalSearchJob.h"
#include "managers/backend/QXVPackSearchRecords.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
// What differs between the two pack kinds in these tests.
template <typename Pack> struct Kind;
// The traits hold what the typed tests must vary per kind: taggable types, GraphQL names, the
// analytics label and the path to the search object. A value added here is needed in the other
// specialisation too, because the test bodies are instantiated for both kinds.
template <> struct Kind<QXVDBWavetablePack>
{
    using Content = QXVDBWavetable;
    static constexpr const char* own = QXVTaggableTypes::wavetablePack;
    // The taggable type of the opposite kind. The fixture writes a tagging and a favourite under
    // it, which must not show up in this kind's results.
    static constexpr const char* other = QXVTaggableTypes::samplePack;
    static constexpr const char* authorType = QXVTaggableTypes::wavetablePackAuthor;
    static constexpr const char* root = "wavetablePacks";
    static constexpr const char* authorKey = "wavetablePackAuthor";
    static constexpr const char* analytics = "WAVETABLE_PACK";
    // The kind number expected as the first value of PACK_SEARCH_RESULTS_CHANGED and
    // FAVORITES_UPDATED: 1 for wavetable packs, 0 for sample packs.
    static constexpr int number = 1;
    static QXVBrowserSearch<QXVDBWavetablePack>& search(QXVBackendContentManager& m)
    {
        return *m.wavetables().packSearch;
    }
};
template <> struct Kind<QXVDBSamplePack>
{
    using Content = QXVDBSample;
    static constexpr const char* own = QXVTaggableTypes::samplePack;
    static constexpr const char* other = QXVTaggableTypes::wavetablePack;
    static constexpr const char* authorType = QXVTaggableTypes::samplePackAuthor;
    static constexpr const char* root = "samplePacks";
    static constexpr const char* authorKey = "samplePackAuthor";
    static constexpr const char* analytics = "SAMPLE_PACK";
    static constexpr int number = 0;
    static QXVBrowserSearch<QXVDBSamplePack>& search(QXVBackendContentManager& m)
    {
        return *m.samples().packSearch;
    }
};

using Names_t = std::vector<std::string>;

// Keeps the order of the packs, so a comparison with an expected list checks the sort as well as
// the selection.
template <typename Pack> Names_t namesOf(const std::vector<Pack>& packs)
{
    Names_t names;
    for (const auto& pack : packs)
        names.push_back(pack.name);
    return names;
}

// The local side: fixture F-W in the pack kind's tables (the sample-pack
// variant holds the same rows in "sample_pack" and "sample").
template <typename Pack> class LocalPackKindTest : public LocalSearchDatabaseTest
{
protected:
    using K = Kind<Pack>;
    using Content = typename K::Content;

    LocalPackKindTest()
    {
        enterLocalMode();
        addFixture();
    }

    QXVBrowserSearch<Pack>& packSearch() { return K::search(*processor->content); }

    // Every pack gets the same tagline and description on purpose. "tagline", "pads" and "warm"
    // therefore occur in all rows, and a text search that read those columns would return packs
    // the filter test does not expect.
    void addPack(const std::string& uuid, const std::string& name, bool factory, bool recent,
                 const std::string& author)
    {
        Pack pack;
        pack.uuid = uuid;
        pack.name = name;
        pack.factory = factory;
        pack.recently_published = recent;
        pack.author_id = author;
        pack.tagline = "warm tagline";
        pack.description = "Keys and warm pads";
        put(pack);
    }
    // The two flags are set independently because the downloaded and user filters look at
    // different ones: downloaded for the first, factory for the second.
    void addContent(const std::string& uuid, const std::string& pack, bool downloaded, bool factory)
    {
        Content content;
        content.uuid = uuid;
        content.pack_id = pack;
        content.name = uuid;
        content.downloaded = downloaded;
        content.factory = factory;
        put(content);
    }

    void addFixture()
    {
        writeTogether([&] { writeFixture(); });
    }
    // The packs cover the corner cases. W1 has one downloaded factory row and one user row that is
    // not downloaded, W2 one factory row that is not downloaded, and USER one user row that is not
    // downloaded. W3 and W4 have no content and differ in their factory flag. Changing a row here
    // shifts the expected lists, counts and chips of several tests.
    void writeFixture()
    {
        put(QXVDBTag{"g1", "Warm", "Mood"});
        put(QXVDBTag{"g2", "Bright", "Mood"});
        addPack("W1", "Analog Dreams", true, true, "AU1");
        addPack("W2", "bright Keys", true, false, "AU2");
        // W3 has no content, no tags and an empty author id. It is the row that shows how a pack
        // with nothing attached is listed and published.
        addPack("W3", "Chaos Lab", false, false, "");
        addPack("W4", "Dusty", true, true, "AU1");
        addPack("USER", "User", false, false, "");
        typename QXVContentKind<Pack>::Author author;
        author.uuid = "AU1";
        author.name = "Warm Author";
        put(author);
        addContent("w1", "W1", true, true);
        addContent("w2", "W1", false, false);
        addContent("w3", "W2", false, true);
        addContent("u1", "USER", false, false);
        put(QXVDBTagging{"g1", "W1", K::own});
        put(QXVDBTagging{"g1", "W2", K::own});
        put(QXVDBTagging{"g2", "W2", K::own});
        // USER is tagged Warm, but under the other kind's type. A tag lookup that matched the uuid
        // alone would add "User" to the result for Warm.
        put(QXVDBTagging{"g1", "USER", K::other});
        put(QXVDBFavorite{"W2", K::own, false});
        // The same trap for favourites: the favourites filter must return W2 and leave out USER,
        // whose favourite belongs to the other kind.
        put(QXVDBFavorite{"USER", K::other, false});
    }

    // Runs a default query with one change applied. Sort 1 orders by name without regard to case:
    // "bright Keys" comes between "Analog Dreams" and "Chaos Lab", while a plain byte comparison
    // would put the lower-case b after "User".
    Names_t find(const std::function<void(QXVBackendSearchQueryData&)>& change)
    {
        QXVBackendSearchQueryData query;
        query.sort = 1;
        change(query);
        return namesOf(search().template performLocalSearch<Pack>(query));
    }

    // Runs a job for the query (at the search's present generation) on a
    // pool-like thread and delivers the bus messages.
    void runJob(const QXVBackendSearchQueryData& query) { runLocalJob(packSearch(), query); }

    // This initialiser runs after the base class has set up the processor and before the
    // constructor body, so recording already covers the fixture. The tests that count entries from
    // zero depend on the setup posting no such message.
    MessageRecorder bus{processor.get(), {Names::PACK_SEARCH_RESULTS_CHANGED}};
};

using PackKinds = ::testing::Types<QXVDBWavetablePack, QXVDBSamplePack>;

TYPED_TEST_SUITE(LocalPackKindTest, PackKinds);

// Builds words that are all different, numbered from zero: a count of 33 gives "w0" to "w32".
// Being distinct matters, as repeated words count once towards the limit.
std::string manyWords(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "w" + std::to_string(i) + " ";
    return text;
}
} // namespace

TYPED_TEST(LocalPackKindTest, TheQueryFollowsTheFiltersTagsAndWordsOfTheKindOnly)
{
    using Q = QXVBackendSearchQueryData;
    struct Case
    {
        const char* what;
        std::function<void(Q&)> change;
        Names_t expected;
    };
    // W1 passes "downloaded" through w1 and "user" through w2, but no single row of it meets both,
    // so the combined filter leaves just Chaos Lab. W2 fails "user" because its one row is factory
    // content. Without content, W3 and W4 both pass "user", yet only the non-factory W3 passes
    // "downloaded". The underscore case matters because in SQL LIKE a bare "_" matches any
    // character and would return every pack.
    const Case cases[] = {
        {"downloaded", [](Q& q) { q.downloadedOnly = true; }, {"Analog Dreams", "Chaos Lab"}},
        {"downloaded and user", [](Q& q) { q.downloadedOnly = q.userOnly = true; }, {"Chaos Lab"}},
        {"user", [](Q& q) { q.userOnly = true; }, {"Analog Dreams", "Chaos Lab", "Dusty", "User"}},
        {"favourites", [](Q& q) { q.favoritesOnly = true; }, {"bright Keys"}},
        {"no filter", [](Q&) {}, {"Analog Dreams", "bright Keys", "Chaos Lab", "Dusty", "User"}},
        {"Warm, Bright",
         [](Q& q) {
             // Several tags narrow the result: a pack must carry all of them. W1 has Warm alone
             // and drops out, W2 has both links and stays.
             q.selectedTags = {"Warm", "Bright"};
         },
         {"bright Keys"}},
        {"Warm", [](Q& q) { q.selectedTags = {"Warm"}; }, {"Analog Dreams", "bright Keys"}},
        {"Warm, Warm",
         [](Q& q) {
             // A tag given twice counts once. If the number of matched tags were compared with the
             // list length of 2, both packs would be lost, since each has a single Warm link.
             q.selectedTags = {"Warm", "Warm"};
         },
         {"Analog Dreams", "bright Keys"}},
        {"WARM downloaded",
         [](Q& q)
         {
             // W1 is found through its tag Warm, whatever the case of the typed word. Chaos Lab is
             // downloaded as well and has "warm" in its description, so its absence shows that the
             // description plays no part.
             q.textSearch = "WARM";
             q.downloadedOnly = true;
         },
         {"Analog Dreams"}},
        {"keys", [](Q& q) { q.textSearch = "keys"; }, {"bright Keys"}},
        {"tagline, description and author are not searched", [](Q& q) { q.textSearch = "tagline"; }, {}},
        {"pads (description only)", [](Q& q) { q.textSearch = "pads"; }, {}},
        {"underscore", [](Q& q) { q.textSearch = "_"; }, {}},
        {"a pack", [](Q& q) { q.pack = "W4"; }, {"Dusty"}},
        {"32 distinct words are searched", [](Q& q) { q.textSearch = manyWords(32); }, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(this->find(c.change), c.expected) << c.what;

    // The case with 32 words returns an empty list, just as a refusal would. The missing warning
    // is what tells that the search was carried out, which places the limit above 32.
    const auto warnings = linesContaining(this->readLog(), "Local search refused").size();
    EXPECT_EQ(warnings, 0u);
    // Empties the trace so that the statements read below come from the next two calls, the
    // refused one and the one with repeated words.
    this->trace().clear();
    QXVBackendSearchQueryData refused;
    refused.textSearch = manyWords(33);
    EXPECT_TRUE(this->search().template performLocalSearch<TypeParam>(refused).empty());
    // The query is passed by reference and receives the totals. A refusal still fills them in, as
    // one page with zero results.
    EXPECT_EQ(refused.totalPages, 1);
    EXPECT_EQ(refused.totalCount, 0);
    QXVBackendSearchQueryData repeated;
    // Makes 99 spaces and turns each into "dusty ", giving 99 copies of one word. That is far
    // above the limit if copies are counted and just one word if they are merged.
    repeated.textSearch = juce::String(std::string(33 * 3, ' ')).replace(" ", "dusty ");
    EXPECT_EQ(namesOf(this->search().template performLocalSearch<TypeParam>(repeated)), Names_t{"Dusty"})
        << "copies of one word are one word";
    const auto statements = this->trace().expanded();
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements.front().rfind("BEGIN", 0), 0u) << "the refused query ran no statement";
    // Two searches were made but a single transaction was committed, and it belongs to the query
    // with the repeated word.
    EXPECT_EQ(std::count(statements.begin(), statements.end(), "COMMIT"), 1);
    const auto lines = linesContaining(this->readLog(), "Local search refused: too many words");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].contains("w32")) << "the text itself is not logged";
}

TYPED_TEST(LocalPackKindTest, ADroppedTagTableRollsTheQueryBack)
{
    // Text search also looks at tag names, so without the tag table the query fails after its
    // transaction has been opened. That is the moment at which a forgotten rollback would leave
    // the connection inside a transaction.
    this->template dropTable<QXVDBTag>();
    // Clears what dropping the table has traced, so the BEGIN and COMMIT counts describe the
    // search alone.
    this->trace().clear();
    QXVBackendSearchQueryData query;
    query.textSearch = "warm";
    EXPECT_TRUE(this->search().template performLocalSearch<TypeParam>(query).empty());
    const auto statements = this->trace().expanded();
    EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                            [](const std::string& s) { return s.rfind("BEGIN", 0) == 0; }),
              1);
    EXPECT_EQ(std::count(statements.begin(), statements.end(), "COMMIT"), 0);
    // The rollback runs outside the traced statement path.
    this->access().safeOperation([&] { EXPECT_FALSE(this->access().storage().isInTransaction()); });
    const auto log = this->readLog();
    EXPECT_TRUE(log.contains("BEGIN ERROR LOG"));
    EXPECT_TRUE(log.contains("performLocalPackSearch: database operation failed, returning empty results"));
    // After a failure the total is 0, in line with the empty list that was returned.
    EXPECT_EQ(query.totalCount, 0);
}

TYPED_TEST(LocalPackKindTest, TheJobPublishesDownloadedPacksWithAuthorsCountsAndChipsAsPageOne)
{
    // Starts from the search's own query rather than a fresh one and stores the change back, so
    // the job is given the same query that the search holds as current.
    auto query = this->packSearch().getQuery();
    query.downloadedOnly = true;
    query.sort = 1;
    query.page = 3;
    this->packSearch().setQuery(query, false);
    // Set by hand because the job is run directly, without the search starting it. The test can
    // then see that publishing the answer clears the flag.
    this->packSearch().isSearching = true;
    this->runJob(query);

    const auto& rows = this->packSearch().results.entries;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pack.uuid, "W1");
    EXPECT_EQ(rows[0].author.name, "Warm Author");
    // W1 has two content rows, and w1 is the downloaded one, so the count is 1 and not 2.
    EXPECT_EQ(rows[0].packDownloadedCount, 1);
    EXPECT_EQ(rows[1].pack.uuid, "W3");
    // W3 names no author. The row then carries an author without a uuid, though its taggable type
    // is still the author type of this kind.
    EXPECT_EQ(rows[1].author.uuid, "");
    EXPECT_EQ(rows[1].author.taggable_type, Kind<TypeParam>::authorType);
    EXPECT_EQ(rows[1].packDownloadedCount, 0) << "a listed pack without content counts 0";
    // The local job leaves the tags of a row empty even for W1, which is tagged Warm. Tags reach
    // the results as drill-down chips instead.
    for (const auto& row : rows)
        EXPECT_TRUE(row.tags.empty());
    const auto& chips = this->packSearch().results.drilldownTags;
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips[0].tag.name, "Warm");
    // Chips are counted over the packs found, not over the whole table. W2 is tagged Warm too, but
    // it is not downloaded, so the count stays 1 and its tag Bright gives no chip.
    EXPECT_EQ(chips[0].count, 1);
    EXPECT_EQ(this->packSearch().getQuery().totalPages, 1);
    EXPECT_EQ(this->packSearch().getQuery().totalCount, 2);
    EXPECT_FALSE(this->packSearch().isSearching.load());
    EXPECT_TRUE(this->readLog().contains("performLocalPackSearch: 2 results"));
    ASSERT_EQ(this->bus.entries.size(), 1u);
    // The message carries the kind number first and the page second. The last two values stay void
    // for a local answer.
    EXPECT_EQ(static_cast<int>(this->bus.entries[0].values[0]), Kind<TypeParam>::number);
    EXPECT_EQ(static_cast<int>(this->bus.entries[0].values[1]), 1)
        << "page 3 in the query still posts page 1";
    EXPECT_TRUE(this->bus.entries[0].values[2].isVoid());
    EXPECT_TRUE(this->bus.entries[0].values[3].isVoid());
}

TYPED_TEST(LocalPackKindTest, TheSortsUseRecentFirstAndTheSharedShuffle)
{
    QXVBackendSearchQueryData query;
    // Sort 2 puts the recently published packs W1 and W4 first, then the rest, with each group
    // ordered by name regardless of case.
    query.sort = 2;
    EXPECT_EQ(namesOf(this->search().template performLocalSearch<TypeParam>(query)),
              (Names_t{"Analog Dreams", "Dusty", "bright Keys", "Chaos Lab", "User"}));

    // The golden order of the shared shuffle over ten packs A..J, seed 0.25.
    this->execute("DELETE FROM {0}"_sql, {&tableOf<TypeParam>()});
    this->writeTogether(
        [&]
        {
            // One-letter names let the result be joined into a single string below, where each
            // letter stands for one pack.
            for (int i = 0; i < 10; ++i)
                this->addPack("P" + std::to_string(i), std::string(1, static_cast<char>('A' + i)), false,
                              false, "");
        });
    query.sort = 0;
    // With the user seed at zero, the value 0.25 set on the next line is what decides the order.
    query.userShuffleSeed = 0.0f;
    query.exploreShuffleValue = 0.25f;
    std::string order;
    for (const auto& name : namesOf(this->search().template performLocalSearch<TypeParam>(query)))
        order += name;
    // Both kinds must give this same order, since the test runs once per kind with equal uuids and
    // names. A change to the shuffle or to what it is computed from shows up here.
    EXPECT_EQ(order, "FBEACJDHIG");
}

TYPED_TEST(LocalPackKindTest, TheAuthorLookupTellsAMissingRowFromAFailure)
{
    using Author = typename QXVContentKind<TypeParam>::Author;
    auto& records = *this->processor->database->getRecords();
    // The result has three states: an empty optional means the database failed, an optional
    // holding a null pointer means there is no such row, and otherwise the pointer leads to the
    // record. A caller has to test both levels before it reads the record.
    const auto found = records.template findRecord<Author>("AU1");
    ASSERT_TRUE(found.has_value());
    ASSERT_NE(*found, nullptr);
    EXPECT_EQ((*found)->name, "Warm Author");
    const auto missing = records.template findRecord<Author>("nope");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, nullptr);
    // Dropped last because the two lookups above need the table. The same uuid that was found
    // before now yields an empty optional instead of a null pointer.
    this->template dropTable<Author>();
    EXPECT_FALSE(records.template findRecord<Author>("AU1").has_value());
}

TYPED_TEST(LocalPackKindTest, ADatabaseFailureStillPublishesAnEmptyPageOne)
{
    auto query = this->packSearch().getQuery();
    query.downloadedOnly = true;
    this->packSearch().setQuery(query, false);
    this->runJob(query);
    // The first run has to leave rows behind. Otherwise the empty lists after the second run would
    // not prove that a failed job replaces the older results.
    ASSERT_EQ(this->packSearch().results.entries.size(), 2u);
    this->template dropTable<TypeParam>();
    this->runJob(query);
    EXPECT_TRUE(this->packSearch().results.entries.empty());
    EXPECT_TRUE(this->packSearch().results.drilldownTags.empty());
    EXPECT_EQ(this->packSearch().getQuery().totalPages, 1);
    EXPECT_EQ(this->packSearch().getQuery().totalCount, 0);
    // One message per run: the failed job announces its empty page just as the successful one
    // announced its rows.
    EXPECT_EQ(this->bus.entries.size(), 2u);
    EXPECT_EQ(
        linesContaining(this->readLog(),
                        "[ERROR] performLocalPackSearch: database operation failed, returning empty results")
            .size(),
        1u);
}

TYPED_TEST(LocalPackKindTest, AJobHoldsNoSearchLockWhileItQueriesAndDropsItsAnswerForANewerQuery)
{
    auto query = this->packSearch().getQuery();
    query.downloadedOnly = true;
    this->packSearch().setQuery(query, false);
    // The generation is noted before the query changes. The job is given this value, and it no
    // longer matches once the newer query has been set.
    const auto asked = this->packSearch().getGeneration();

    std::mutex latchLock;
    std::condition_variable latch;
    bool inQuery = false, release = false;
    // The callback runs on the worker thread while it is about to execute a statement, so blocking
    // here holds the job in the middle of its database work.
    this->trace().onExpanded(
        [&](const std::string& sql)
        {
            // Statements other than the opening of a transaction pass straight through. Since the
            // release flag stays set, a later BEGIN would not block either.
            if (sql.rfind("BEGIN", 0) != 0)
                return;
            std::unique_lock<std::mutex> guard(latchLock);
            inQuery = true;
            latch.notify_all();
            // Waiting gives up the mutex, which lets the test thread take it to read or set the
            // flags. The predicate covers spurious wake-ups and a release that came before the
            // wait.
            latch.wait(guard, [&] { return release; });
        });
    QXVLocalSearchJob<TypeParam> job(this->processor.get(), query, asked, 0);
    std::thread worker([&] { job.runJob(); });
    {
        std::unique_lock<std::mutex> guard(latchLock);
        // The time limit turns a job that never reaches the database into a failed assertion
        // instead of an endless wait.
        ASSERT_TRUE(latch.wait_for(guard, std::chrono::seconds(10), [&] { return inQuery; }));
    }
    // Must be asked while the worker is parked inside its query. After the release the answer
    // would say nothing about the locks held during the query.
    const bool free = locksAreFree(this->packSearch());
    query.textSearch = "newer";
    // Setting a different text makes the running job's answer outdated before that answer exists.
    this->packSearch().setQuery(query, false);
    {
        const std::lock_guard<std::mutex> guard(latchLock);
        release = true;
    }
    latch.notify_all();
    // The worker uses the mutex, the condition variable and the flags of this stack frame, so it
    // has to finish before they go out of scope.
    worker.join();
    this->trace().clear();
    // Lets the message loop run for a moment, so that a wrongly posted result would arrive before
    // the checks for emptiness.
    runMessageLoopFor(30);
    EXPECT_TRUE(free) << "another thread takes the search lock and the results lock at once";
    EXPECT_TRUE(this->bus.entries.empty()) << "the answer of the older query is dropped";
    EXPECT_TRUE(this->packSearch().results.entries.empty());
}

//==============================================================================
namespace
{
// The cloud side runs on the shared fixture of the pack kinds' cloud searches.
template <typename Pack> class CloudPackKindTest : public CloudPackFixture<Pack>
{
};

TYPED_TEST_SUITE(CloudPackKindTest, PackKinds);
} // namespace

TYPED_TEST(CloudPackKindTest, EachPackOfAnAnswerIsStoredWithItsAuthorTagsAndFavourite)
{
    using Pack = TypeParam;
    using Author = typename QXVContentKind<Pack>::Author;
    const auto id = this->uuidOf(1);
    // Gives the first pack a tagging from before the search. The answer does not contain this tag,
    // so the link must be gone afterwards.
    this->put(QXVDBTag{"old", "Old", "Genre"});
    this->put(QXVDBTagging{"old", id, Kind<Pack>::own});
    // The second pack is already a favourite locally while the answer says false, which sets up
    // the conflict checked further down.
    this->put(QXVDBFavorite{this->uuidOf(2), Kind<Pack>::own, false});

    this->answerWith(
        {FakeAnswer::json(this->answer({this->pack(id, {{"contentCount", 12.7}, {"favorited", true}}),
                                        this->pack(this->uuidOf(2), {{"favorited", false}}),
                                        [&]
                                        {
                                            // Removes the key altogether, which differs from
                                            // sending an empty array: an answer without "tags"
                                            // must be accepted and give a pack without tags.
                                            auto noTags = this->pack(this->uuidOf(3));
                                            noTags.erase("tags");
                                            return noTags;
                                        }()},
                                       1, 3))});
    this->search([](auto& q) { q.textSearch = "pack"; });

    Pack stored;
    ASSERT_TRUE(this->records().getRecord(id, stored));
    EXPECT_TRUE(stored.factory);
    // A fractional number is cut off, not rounded: 12.7 is stored as 12.
    EXPECT_EQ(stored.content_count, 12);
    EXPECT_EQ(stored.taggable_type, Kind<Pack>::own);
    EXPECT_EQ(stored.author_id, this->authorOf(id));
    Author author;
    ASSERT_TRUE(this->records().getRecord(this->authorOf(id), author));
    EXPECT_EQ(author.name, "Orla Venn");
    EXPECT_EQ(author.taggable_type, Kind<Pack>::authorType);
    const auto links = this->taggingsOf(id);
    ASSERT_EQ(links.size(), 2u) << "the old tagging is replaced";
    for (const auto& link : links)
        EXPECT_EQ(link.taggable_type, Kind<Pack>::own);
    EXPECT_TRUE(this->taggingsOf(this->uuidOf(3)).empty());

    const auto& rows = this->packSearch().results.entries;
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].tags.size(), 2u);
    EXPECT_EQ(rows[0].tags[1].name, "Dark");
    EXPECT_TRUE(rows[2].tags.empty());
    // The count of downloaded items comes from the local content table and not from the answer's
    // contentCount, which is why the first row shows 0 although 12 was stored for its pack.
    for (const auto& row : rows)
        EXPECT_EQ(row.packDownloadedCount, 0) << "refreshed: the packs hold no content rows";

    auto* favorites = this->processor->database->getFavorites();
    EXPECT_TRUE(favorites->isFavorite(stored));
    const auto rowsOf = this->processor->database->getAccess()
                            .template getAll<QXVDBFavorite>("WHERE taggable_uuid = ?"_sql, {id})
                            .value_or(std::vector<QXVDBFavorite>());
    ASSERT_EQ(rowsOf.size(), 1u);
    // The favourite came from the cloud, so it is not marked for sending back. The loop at the end
    // of the test confirms that no request went to the favourites endpoint.
    EXPECT_FALSE(rowsOf[0].needs_sync);
    Pack second;
    ASSERT_TRUE(this->records().getRecord(this->uuidOf(2), second));
    EXPECT_TRUE(favorites->isFavorite(second)) << "false keeps a stored favourite";
    const auto updated = this->named(Names::FAVORITES_UPDATED);
    // Only the first pack changes state. The second was a favourite already and remains one, and
    // the third says nothing about it.
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(static_cast<int>(updated[0].values[0]), Kind<Pack>::number);
    EXPECT_EQ(updated[0].values[1].toString(), juce::String(id));
    for (const auto& exchange : this->fake.exchanges())
        EXPECT_EQ(exchange.path.find("/api/v2/favorites"), std::string::npos);
}

TYPED_TEST(CloudPackKindTest, PagesAppendKeepTheChipsAndOnlyPageOneIsReported)
{
    // One answer per exchange in order: page 1, then page 2 (the page asked
    // for is checked below).
    this->fake.routeGraphQLField(
        Kind<TypeParam>::root,
        {FakeAnswer::json(this->answer(
             {this->pack(this->uuidOf(1)), this->pack(this->uuidOf(2))}, 2, 31,
             nlohmann::json::array(
                 {{{"id", "t1"}, {"name", "Lead"}, {"type", "G"}, {"count", 3.9}, {"selected", false}}}))),
         FakeAnswer::json(this->answer(
             {this->pack(this->uuidOf(3))}, 2.9, 32,
             nlohmann::json::array(
                 {{{"id", "t2"}, {"name", "Other"}, {"type", "G"}, {"count", 1}, {"selected", false}}})))});
    this->search([](auto& q) { q.textSearch = "bass"; });
    EXPECT_EQ(this->rowUuids(), (Names_t{this->uuidOf(1), this->uuidOf(2)}));
    ASSERT_EQ(this->packSearch().results.drilldownTags.size(), 1u);
    // Chip counts are cut off like the other numbers, so 3.9 becomes 3.
    EXPECT_EQ(this->packSearch().results.drilldownTags[0].count, 3);
    auto events = this->searchEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_json"]["content_type"], Kind<TypeParam>::analytics);
    EXPECT_EQ(events[0]["event_json"]["text_search"], "bass");
    // The event reports the total the backend gave, 31, and not the two rows on the page.
    EXPECT_EQ(events[0]["event_json"]["num_results"], 31);
    EXPECT_EQ(events[0]["event_json"]["credited_only"], false);

    this->nextPage();
    EXPECT_EQ(this->rowUuids(), (Names_t{this->uuidOf(1), this->uuidOf(2), this->uuidOf(3)}));
    ASSERT_EQ(this->packSearch().results.drilldownTags.size(), 1u);
    // The second page brings a chip named Other, but the chips of page one stay. The totals, in
    // contrast, are taken from the newest answer.
    EXPECT_EQ(this->packSearch().results.drilldownTags[0].tag.name, "Lead");
    EXPECT_EQ(this->packSearch().getQuery().totalPages, 2) << "2.9 reads as 2";
    EXPECT_EQ(this->packSearch().getQuery().totalCount, 32);
    EXPECT_EQ(this->searchEvents().size(), 1u);
    std::vector<int> pagesAsked;
    for (const auto& exchange : this->fake.exchanges())
        if (exchange.path == "/api/v2/graphql")
        {
            // Parsing with exceptions turned off gives a discarded value for bad input. The type
            // checks that follow skip it, along with requests that carry no page number.
            const nlohmann::json variables =
                nlohmann::json::parse(exchange.queryValue("variables"), nullptr, false);
            if (variables.is_object() && variables.contains("page") && variables["page"].is_number_integer())
                pagesAsked.push_back(variables["page"].get<int>());
        }
    EXPECT_EQ(pagesAsked, (std::vector<int>{1, 2}));
    const auto posted = this->named(Names::PACK_SEARCH_RESULTS_CHANGED);
    ASSERT_EQ(posted.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(static_cast<int>(posted[i].values[0]), Kind<TypeParam>::number);
        EXPECT_EQ(static_cast<int>(posted[i].values[1]), i + 1);
    }
}

TYPED_TEST(CloudPackKindTest, ATextThatIsNotUtf8IsSentAndReportedWithReplacementCharacters)
{
    this->answerWith({FakeAnswer::json(this->answer({this->pack(this->uuidOf(1))}, 1, 4))});
    // The byte 0xff can never occur in UTF-8. The closing zero is required because the pointer
    // type reads up to a terminator.
    const char bytes[] = {'b', 'a', '\xff', 's', 's', 0};
    // The JSON library throws by default when it writes out a string that is not valid UTF-8, so
    // the text has to be repaired before it goes into the request or the event.
    EXPECT_NO_THROW(
        this->search([&](auto& q) { q.textSearch = juce::String(juce::CharPointer_UTF8(bytes)); }));
    EXPECT_EQ(this->rowUuids(), Names_t{this->uuidOf(1)});
    const auto sent = this->fake.exchangesTo("/api/v2/graphql");
    ASSERT_EQ(sent.size(), 1u);
    const auto variables = nlohmann::json::parse(sent[0].queryValue("variables"), nullptr, false);
    ASSERT_TRUE(variables.is_object());
    // The three bytes are the UTF-8 form of U+FFFD, one for the single bad byte. The last escape
    // ends before the s because that is not a hexadecimal digit.
    EXPECT_EQ(variables["text"], "ba\xef\xbf\xbdss");
    const auto events = this->searchEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_json"]["text_search"], "ba\xef\xbf\xbdss");
}

TYPED_TEST(CloudPackKindTest, PicturesOfThePackAndItsAuthorAreFetchedWhenMissingAndAgainWhenStale)
{
    using Author = typename QXVContentKind<TypeParam>::Author;
    const auto id = this->uuidOf(1);
    const auto author = this->authorOf(id);
    const auto base = this->fake.baseUrl().toStdString();
    this->fake.route("GET", "/img/pack.png", FakeAnswer::bytes("png"));
    this->fake.route("GET", "/img/author.png", FakeAnswer::bytes("png"));
    auto object = this->pack(id, {{"primaryImageUrl", base + "/img/pack.png"}});
    object[Kind<TypeParam>::authorKey]["primaryImageUrl"] = base + "/img/author.png";
    this->answerWith({FakeAnswer::json(this->answer({object}))});
    this->search([](auto& q) { q.textSearch = "first"; });
    // Neither picture exists on disk yet, so the first search fetches each exactly once.
    EXPECT_EQ(this->fake.exchangesTo("/img/pack.png").size(), 1u);
    EXPECT_EQ(this->fake.exchangesTo("/img/author.png").size(), 1u);
    ASSERT_TRUE(this->manager().template getImageFile<TypeParam>(juce::String(id)).existsAsFile());
    ASSERT_TRUE(this->manager().template getImageFile<Author>(juce::String(author)).existsAsFile());

    // The picture addresses stay the same and the files now exist, so the changed etags are the
    // reason for a second download.
    object["primaryImageEtag"] = "\"pack-2\"";
    object[Kind<TypeParam>::authorKey]["primaryImageEtag"] = "\"author-2\"";
    this->answerWith({FakeAnswer::json(this->answer({object}))});
    this->search([](auto& q) { q.textSearch = "second"; });
    const auto log = ScopedTestFolders::readLog();
    EXPECT_EQ(linesContaining(
                  log, "Stale etag redownload issued. record_type=PACK asset_type=PACK IMAGE uuid=" + id)
                  .size(),
              1u);
    EXPECT_EQ(
        linesContaining(
            log, "Stale etag redownload issued. record_type=AUTHOR asset_type=AUTHOR IMAGE uuid=" + author)
            .size(),
        1u);
}

TYPED_TEST(CloudPackKindTest, FailuresEndTheSearchAndOnlyRealOnesSwitchToLocalMode)
{
    struct Case
    {
        const char* what;
        FakeAnswer answer;
        bool local;
    };
    auto badShape = this->answer({this->pack(this->uuidOf(9))});
    // Valid JSON with a good status but a number where the list belongs, so the failure has to be
    // noticed while the answer is read.
    badShape["data"][Kind<TypeParam>::root]["collection"] = 5;
    const Case cases[] = {
        {"HTTP 500", FakeAnswer::withStatus(500), true},
        {"not json", FakeAnswer::text("not json", 200), true},
        {"errors",
         FakeAnswer::json(
             nlohmann::json::object({{"errors", nlohmann::json::array({{{"message", "bad"}}})}})),
         true},
        {"collection a number", FakeAnswer::json(badShape), true},
        {"HTTP 503", FakeAnswer::withStatus(503), false},
    };
    for (const auto& c : cases)
    {
        // The previous case ended in local mode, so each pass first restores both the stored wish
        // and the manager's mode.
        this->session().setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
        this->manager().setCloudMode(true, false);
        // A successful search first puts one row and a total of 7 in place. The failed search must
        // leave both untouched.
        this->answerWith({FakeAnswer::json(this->answer({this->pack(this->uuidOf(1))}, 1, 7))});
        this->search([](auto& q) { q.textSearch = "first"; });
        ASSERT_EQ(this->rowUuids(), Names_t{this->uuidOf(1)}) << c.what;
        // Drops the messages of the successful search, so the counts below belong to the failure
        // alone.
        this->bus.entries.clear();
        CloudWishThreads listener;
        this->session().addListener(&listener);

        this->answerWith({c.answer});
        this->search([](auto& q) { q.textSearch = "second"; });
        // The listener lives on this loop's stack and has to be detached before the pass ends.
        this->session().removeListener(&listener);
        EXPECT_FALSE(this->manager().isAnySearchBusy()) << c.what;
        EXPECT_EQ(this->named(Names::PACK_SEARCH_RESULTS_CHANGED).size(), 0u) << c.what;
        EXPECT_EQ(this->rowUuids(), Names_t{this->uuidOf(1)}) << c.what;
        EXPECT_EQ(this->packSearch().getQuery().totalCount, 7) << c.what;
        // Local mode is entered once in all five cases. They differ in how: a 503 is announced as
        // a lost connection, while the others change the stored wish, once and on the message
        // thread.
        EXPECT_EQ(this->named(Names::BROWSER_ENTERED_LOCAL_MODE).size(), 1u) << c.what;
        if (c.local)
        {
            EXPECT_EQ(this->named(Names::NETWORK_CONNECTION_LOST).size(), 0u) << c.what;
            EXPECT_EQ(listener.onMessageThread, std::vector<bool>({true}))
                << c.what << ": the wish is written there";
        }
        else
            EXPECT_EQ(this->named(Names::NETWORK_CONNECTION_LOST).size(), 1u)
                << c.what << ": the connection decides";
        this->fake.setHealth(FakeBackend::Health::ok);
    }
}

TYPED_TEST(CloudPackKindTest, AnAnswerIsBoundedInItemsAndChips)
{
    // One item and one chip more than is accepted. The uuids are numbered from zero, so number 500
    // belongs to the 501st item.
    std::vector<nlohmann::json> items;
    for (int i = 0; i < 501; ++i)
        items.push_back(this->pack(this->uuidOf(i), {{"tags", nlohmann::json::array()}}));
    nlohmann::json chips = nlohmann::json::array();
    for (int i = 0; i < 1001; ++i)
        chips.push_back({{"id", "t" + std::to_string(i)},
                         {"name", "T" + std::to_string(i)},
                         {"type", "G"},
                         {"count", 1},
                         {"selected", false}});
    this->answerWith({FakeAnswer::json(this->answer(items, 1, 501, chips))});
    this->search([](auto& q) { q.textSearch = "many"; });
    EXPECT_EQ(this->packSearch().results.entries.size(), 500u);
    EXPECT_EQ(this->packSearch().results.drilldownTags.size(), 1000u);
    TypeParam last;
    EXPECT_FALSE(this->records().getRecord(this->uuidOf(500), last)) << "the 501st item is not written";
    const auto log = ScopedTestFolders::readLog();
    EXPECT_EQ(linesContaining(log, "Search answer holds 501 items; the first 500 are used").size(), 1u);
    EXPECT_EQ(
        linesContaining(log, "Search answer holds 1001 drill-down tags; the first 1000 are used").size(), 1u);
}

TYPED_TEST(CloudPackKindTest, AnAnswerForAChangedQueryWritesNothing)
{
    auto slow = FakeAnswer::json(this->answer({this->pack(this->uuidOf(1))}));
    slow.delayBeforeHeadersMs = 300;
    // Answers are picked by the search text and not by arrival, so the delayed answer belongs to
    // "a" however the two requests overlap.
    answerSearchesByText(this->fake,
                         {{"a", slow}, {"b", FakeAnswer::json(this->answer({this->pack(this->uuidOf(2))}))}});
    auto query = this->packSearch().getQuery();
    query.textSearch = "a";
    this->packSearch().setQuery(query, false);
    this->packSearch().searchIfDirty();
    // Waits until the first request has reached the backend. If the text changed earlier, "a"
    // might never be sent and there would be no late answer to drop.
    ASSERT_TRUE(this->fake.waitForExchanges(1, 5000, "/api/v2/graphql"));
    query.textSearch = "b";
    this->packSearch().setQuery(query, false);
    this->packSearch().searchIfDirty();
    this->settle();
    EXPECT_EQ(this->rowUuids(), Names_t{this->uuidOf(2)});
    EXPECT_EQ(this->named(Names::PACK_SEARCH_RESULTS_CHANGED).size(), 1u);
    TypeParam dropped;
    EXPECT_FALSE(this->records().getRecord(this->uuidOf(1), dropped))
        << "nothing of the dropped answer is written";
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Search answer dropped"));
    EXPECT_FALSE(this->packSearch().isSearching.load());
}

TYPED_TEST(CloudPackKindTest, TheSearchAndResultsLocksAreFreeWhileAnAnswerIsWritten)
{
    // Has to exist before the search starts, so that it can stop the thread writing the answer at
    // its tagging write.
    TaggingWriteLatch latch;
    this->answerWith({FakeAnswer::json(this->answer({this->pack(this->uuidOf(1))}))});
    auto query = this->packSearch().getQuery();
    query.textSearch = "latched";
    this->packSearch().setQuery(query, false);
    this->packSearch().searchIfDirty();
    ASSERT_TRUE(latch.waitUntilHeld());
    const bool free = locksAreFree(this->packSearch());
    // The held write must go on before the test settles, as the search cannot finish while it is
    // blocked.
    latch.release();
    this->settle();
    EXPECT_TRUE(free) << "another thread takes the search lock and the results lock at once";
    EXPECT_EQ(this->rowUuids(), Names_t{this->uuidOf(1)});
}

// Not a typed test, because both kinds have to run side by side in one processor.
TEST(CloudPackKindsTogetherTest, TwoKindsFailingAtOnceBothEndWithoutADeadlock)
{
    // Locals are destroyed in reverse order, so the processor goes first and the backend and
    // folders it uses outlive it.
    ScopedTestFolders folders;
    FakeBackend fake;
    fake.setHealth(FakeBackend::Health::ok);
    CloudProcessor processor(fake.baseUrl());
    processor.content->setCloudMode(true, false);
    runMessageLoopFor(30);
    auto slow = FakeAnswer::withStatus(500);
    // The delay keeps both requests open together, so the two failures arrive close to each other
    // and both try to leave cloud mode.
    slow.delayBeforeHeadersMs = 100;
    fake.routeGraphQLField("wavetablePacks", {slow});
    fake.routeGraphQLField("samplePacks", {slow});
    auto& wavetables = *processor.content->wavetables().packSearch;
    auto& samples = *processor.content->samples().packSearch;
    auto q1 = wavetables.getQuery();
    q1.textSearch = "x";
    wavetables.setQuery(q1, false);
    auto q2 = samples.getQuery();
    q2.textSearch = "x";
    samples.setQuery(q2, false);
    wavetables.searchIfDirty();
    samples.searchIfDirty();
    // Both conditions are needed: no search may remain busy, and the switch to local mode must
    // have happened. On a timeout the four printed flags show which part is stuck.
    EXPECT_TRUE(dispatchUntil(
        [&] { return !processor.content->isAnySearchBusy() && !processor.content->isCloudMode(); }, 5000))
        << processor.content->isAnySearchBusy() << processor.content->isCloudMode()
        << wavetables.isSearching.load() << samples.isSearching.load();
    EXPECT_EQ(fake.exchangesTo("/api/v2/graphql").size(), 2u)
        << "two kinds' searches with one ticket and text are two requests";
    EXPECT_TRUE(waitUntilQueueEmpty(*processor.requests, 5000));
}
