// The local search of presets, wavetables and samples: the query (words
// matched literally, tags, pack and the three filters), its bounds, the sort
// orders, the drill-down chips, the job that publishes the results (a newer
// query always wins) and the pickers' off-thread entry.

#include "constants/QXVMessageNames.h"
#include "managers/QXVLocalSearchJob.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <future>
#include <limits>
#include <regex>
#include <thread>

using namespace tessaly::test;

namespace
{
using Names = std::vector<std::string>;

// Keeps the order of the records, so one comparison of the returned list checks both which records
// matched and how they were sorted.
template <typename T> Names uuidsOf(const std::vector<T>& records)
{
    Names uuids;
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    return uuids;
}

// Each test gets its own processor, and with it the database and search behind access() and
// search(). Derived fixtures add rows or a message recorder on top; the base constructor has
// already emptied the content tables by then.
class LocalContentSearchTest : public ::testing::Test
{
protected:
    LocalContentSearchTest() : processor(std::make_unique<ContentBackendProcessor>())
    {
        // Several tests read the log back and look for exact lines, so the level is set before any
        // search runs.
        processor->setLogLevel(QXVLogLevel::TRACE);
        // Only the fixtures' records: the database may start with bundled content.
        EXPECT_TRUE(access()
                        .safeOperation(
                            [&]
                            {
                                auto& storage = access().storage();
                                storage.execute("DELETE FROM {0}"_sql, {&tableOf<QXVDBPreset>()});
                                storage.execute("DELETE FROM {0}"_sql, {&tableOf<QXVDBWavetable>()});
                                storage.execute("DELETE FROM {0}"_sql, {&tableOf<QXVDBSample>()});
                                // Taggings and favourites refer to a record by uuid and kind word,
                                // not by table. Leftover rows could match a fixture's uuid and
                                // change its favourites or chip counts, so they are cleared along
                                // with the records.
                                storage.execute("DELETE FROM tagging"_sql);
                                storage.execute("DELETE FROM favorite"_sql);
                            })
                        .has_value());
    }
    // The hooks are set through static functions and so are not tied to this object, while their
    // lambdas capture locals of the test by reference. Clearing them here covers a test that
    // returned early from an ASSERT, and it happens before the processor member is destroyed.
    ~LocalContentSearchTest() override { QXVDatabaseTestHooks::clear(); }

    QXVDatabaseAccess& access() { return processor->database->getAccess(); }
    QXVDatabaseSearch& search() { return *processor->database->getSearch(); }

    // ASSERT_TRUE needs a function returning void and leaves this helper, not the test. A failed
    // write therefore marks the test as failed but lets its body run on.
    template <typename R> void put(const R& record)
    {
        ASSERT_TRUE(access().safeOperation([&] { access().storage().replace(record); }).has_value());
    }
    // Writes the whole list inside one safeOperation, which matters for the tests that store 3000
    // records.
    template <typename R> void putAll(const std::vector<R>& records)
    {
        ASSERT_TRUE(access().safeOperation([&] { access().storage().replaceRange(records); }).has_value());
    }

    // The three flags are positional and easy to swap. factory = false is what userOnly selects,
    // downloaded = false hides the record from a local() query, and recent moves it to the front
    // under sort 2.
    template <typename T>
    T makeRecord(const std::string& uuid, const std::string& pack, const std::string& name,
                 const std::string& displayName, bool factory, bool downloaded, bool recent)
    {
        T record;
        record.uuid = uuid;
        record.pack_id = pack;
        record.name = name;
        record.display_name = displayName;
        record.factory = factory;
        record.downloaded = downloaded;
        record.recently_published = recent;
        return record;
    }

    // The kind word is part of the link: the same uuid may be tagged once as a preset and once as
    // a sample, and a search must follow the tagging of its own kind.
    void tagRecord(const std::string& tagUuid, const std::string& taggable, const std::string& kind)
    {
        put(QXVDBTagging{tagUuid, taggable, kind});
    }

    // Fixture F-P (presets) or F-T (the same layout in wavetables or samples).
    void addPresetFixture()
    {
        QXVDBPresetPackAuthor a1;
        a1.uuid = "A1";
        a1.name = "Orla Venn";
        put(a1);
        QXVDBPresetPack k1;
        k1.uuid = "K1";
        k1.name = "Alpha Pack";
        k1.author_id = "A1";
        put(k1);
        QXVDBPresetPack k2;
        k2.uuid = "K2";
        k2.name = "beta pack";
        // No author A2 is stored, so rows from K2 show what the job publishes when a pack exists
        // but its author does not.
        k2.author_id = "A2";
        put(k2);
        addTags();
        put(makeRecord<QXVDBPreset>("p1", "K1", "Bass Pluck", "Bass Pluck", true, true, false));
        put(makeRecord<QXVDBPreset>("p2", "K1", "Wobble", "apple lead", true, true, true));
        put(makeRecord<QXVDBPreset>("p3", "K2", "Chord Stab", "Banana", false, true, false));
        // p4 is the one preset that is not downloaded. It is missing from every local() result and
        // appears when downloadedOnly is switched off.
        put(makeRecord<QXVDBPreset>("p4", "K2", "Pad", "cherry", true, false, true));
        // Pack KX has no row of its own. p5 must still be found, and the job must fill in a
        // default pack for it.
        put(makeRecord<QXVDBPreset>("p5", "KX", "Deep Bass", "Deep Bass", false, true, false));
        for (const auto& [tag, record] : std::vector<std::pair<std::string, std::string>>{
                 {"t1", "p1"}, {"t2", "p1"}, {"t1", "p2"}, {"t4", "p3"}, {"t2", "p5"}})
            tagRecord(tag, record, "preset");
        put(QXVDBFavorite{"p3", "preset", false});
        // Same uuid as a real preset but another kind: a favourites search for presets that
        // ignored the kind would return p1 as well as p3.
        put(QXVDBFavorite{"p1", "wavetable", false});
    }

    void addTags()
    {
        put(QXVDBTag{"t1", "Lead", "Genre"});
        put(QXVDBTag{"t2", "Bass", "Genre"});
        // Differs from t1 in case alone and is attached to no record. Selecting the tag "lead"
        // must therefore find nothing, although the typed word "lead" ignores case.
        put(QXVDBTag{"t3", "lead", "Genre"});
        put(QXVDBTag{"t4", "Dark", "Genre"});
    }

    template <typename T> void addTableFixture()
    {
        addTags();
        std::vector<T> records{
            makeRecord<T>("a1", "K1", "Saw Stack", "b saw", true, true, false),
            makeRecord<T>("a2", "K1", "Formant", "A vox", true, true, true),
            makeRecord<T>("a3", "K2", "Grit", "C grit", false, true, false),
            makeRecord<T>("a4", "K2", "Air", "d air", true, false, false),
            makeRecord<T>("a5", "QX", "Bell", "E bell", false, true, false),
        };
        // These values play no part in the matching. The typed test reads them back to see that a
        // found sample arrives with its own columns filled.
        if constexpr (std::is_same_v<T, QXVDBSample>)
            for (auto& record : records)
            {
                record.key_root = 3;
                record.key_mode = 1;
                record.bpm = 120;
            }
        putAll(records);
        // A default-constructed record already carries the kind word of its type, so the same
        // fixture serves wavetables and samples.
        const std::string kind = T().taggable_type;
        for (const auto& [tag, record] : std::vector<std::pair<std::string, std::string>>{
                 {"t1", "a1"}, {"t2", "a1"}, {"t1", "a2"}, {"t4", "a3"}, {"t2", "a5"}})
            tagRecord(tag, record, kind);
        // A tagging of the wrong kind on an existing uuid. If kinds were mixed up, the Dark chip
        // would count 2 (a3 and a5) instead of 1.
        tagRecord("t4", "a5", "preset");
        put(QXVDBFavorite{"a3", kind, false});
        put(QXVDBFavorite{"a1", "preset", false});
    }

    // `count` downloaded user presets named "Mass NNNN" in pack K1.
    void addManyPresets(int count, bool recentEveryThird = false)
    {
        std::vector<QXVDBPreset> presets;
        for (int i = 0; i < count; ++i)
        {
            // The number is zero-padded so that text order equals numeric order, for ids and names
            // alike.
            const auto id = juce::String::formatted("m%05d", i).toStdString();
            // Names out of uuid order, so the name order is not the row order.
            const auto name = juce::String::formatted("Mass %05d", (i * 7919) % count).toStdString();
            // With count 3000, record 1 is named "Mass 01919" (7919 % 3000) and record 2 "Mass
            // 03838 % 3000", that is "Mass 00838". 7919 shares no factor with 3000, so the names
            // stay distinct and the name order has no ties. recentEveryThird marks records 0, 3, 6
            // and so on, 1000 of 3000.
            presets.push_back(
                makeRecord<QXVDBPreset>(id, "K1", name, name, false, true, recentEveryThird && i % 3 == 0));
        }
        putAll(presets);
    }

    // Takes the query by value, so the totals the search writes into it are lost to the caller.
    // Tests that check totalPages or totalCount call performLocalSearch directly.
    template <typename T = QXVDBPreset> Names find(QXVBackendSearchQueryData query)
    {
        // Forces downloadedOnly on unless cloudSearch is set. A case that wants records not yet
        // downloaded, such as p4, can't go through this helper.
        query.downloadedOnly = query.downloadedOnly || !query.cloudSearch;
        return uuidsOf(search().performLocalSearch<T>(query));
    }

    // A query of the local mode: downloaded only, alphabetical.
    static QXVBackendSearchQueryData local(const juce::String& text = {}, juce::StringArray tags = {})
    {
        QXVBackendSearchQueryData query;
        query.text = text;
        query.tags = std::move(tags);
        query.sort = 1;
        query.downloadedOnly = true;
        return query;
    }

    std::unique_ptr<ContentBackendProcessor> processor;
};
} // namespace

TEST_F(LocalContentSearchTest, PresetQueriesFollowTheWordsTagsPackAndFilters)
{
    addPresetFixture();
    struct Case
    {
        const char* what;
        QXVBackendSearchQueryData query;
        Names expected;
    };
    // The variants below are copies of local() with one setting changed, or of another variant
    // with one more change, so a failing case points at a single filter or sort.
    auto favourites = local();
    favourites.favoritesOnly = true;
    auto user = local();
    user.userOnly = true;
    auto pack = local();
    pack.pack = "K2";
    auto everyPack = pack;
    everyPack.downloadedOnly = false;
    auto recent = local();
    recent.sort = 2;
    auto unknownSort = local();
    unknownSort.sort = 7;
    auto shuffled = local();
    shuffled.sort = 0;
    auto shuffledHalf = shuffled;
    shuffledHalf.dailyShuffle = 0.5f;
    // The expected name order p2, p3, p1, p5 follows display_name without regard to case: apple
    // lead, Banana, Bass Pluck, Deep Bass. Sorting by name would put p2 (Wobble) last, and so
    // would a byte order, as "a" comes after the capitals. "Bass  LEAD" finds p1 because each word
    // may match in a different place: Bass in its name, Lead in a tag. p2 has no Bass and p5 no
    // Lead.
    const std::vector<Case> cases{
        {"empty text", local(), {"p2", "p3", "p1", "p5"}},
        {"blanks only", local(" \t\r\n "), {"p2", "p3", "p1", "p5"}},
        {"two words, two blanks", local("Bass  LEAD"), {"p1"}},
        {"a tag's name", local("DARK"), {"p3"}},
        {"a part of a word", local("bas"), {"p1", "p5"}},
        {"one tag", local({}, {"Lead"}), {"p2", "p1"}},
        {"two tags", local({}, {"Lead", "Bass"}), {"p1"}},
        {"a tag of another case", local({}, {"lead"}), {}},
        {"one tag twice", local({}, {"Lead", "Lead"}), {"p2", "p1"}},
        {"favourites of the record's own kind", favourites, {"p3"}},
        {"user only", user, {"p3", "p5"}},
        {"one pack", pack, {"p3"}},
        {"one pack, not downloaded too", everyPack, {"p3", "p4"}},
        {"recently published first", recent, {"p2", "p3", "p1", "p5"}},
        {"another sort keeps the name order", unknownSort, {"p2", "p3", "p1", "p5"}},
        {"shuffled, seed value 0", shuffled, {"p1", "p5", "p3", "p2"}},
        {"shuffled, seed value 0.5", shuffledHalf, {"p1", "p5", "p2", "p3"}},
    };
    for (const auto& c : cases)
    {
        // The search writes its totals into the query it is given, so each case runs on a copy.
        // totalPages is 1 even when nothing was found.
        auto query = c.query;
        EXPECT_EQ(uuidsOf(search().performLocalSearch<QXVDBPreset>(query)), c.expected) << c.what;
        EXPECT_EQ(query.totalPages, 1) << c.what;
        EXPECT_EQ(query.totalCount, static_cast<int>(c.expected.size())) << c.what;
    }
    const auto log = ScopedTestFolders::readLog();
    EXPECT_TRUE(log.contains("performLocalContentSearch: 4 results"));
    EXPECT_TRUE(log.contains("performLocalContentSearch: 0 results"));
}

TEST_F(LocalContentSearchTest, ARecordCarryingOneNameInTwoTagsDoesNotPassTwoSelectedNames)
{
    addPresetFixture();
    // p2 now carries two tags both named Lead. A check that counted matching taggings would reach
    // 2 and take p2 as having Lead and Bass; names have to be counted once each. The second search
    // below also shows that p2 is not listed twice.
    put(QXVDBTag{"t9", "Lead", "Mood"});
    tagRecord("t9", "p2", "preset");
    EXPECT_EQ(find(local({}, {"Lead", "Bass"})), Names{"p1"});
    EXPECT_EQ(find(local({}, {"Lead"})), (Names{"p2", "p1"}));
}

TEST_F(LocalContentSearchTest, TheShuffleMatchesItsGoldenVectorsAndClampsItsSeedValue)
{
    struct Case
    {
        float value;
        const char* expected;
    };
    // The expected strings pin the exact permutation, so a change to the generator or to the order
    // of swaps shows up here. NaN and infinity give the order of 0, while the finite 1e20 gives
    // the order of 1. Infinity is thus treated as no value rather than as a very large one.
    for (const auto& c : std::vector<Case>{{0.0f, "CDEAB"},
                                           {0.5f, "CDABE"},
                                           {1.0f, "EDBAC"},
                                           {-1.0f, "EDBAC"},
                                           {-0.5f, "EABCD"},
                                           {std::numeric_limits<float>::quiet_NaN(), "CDEAB"},
                                           {std::numeric_limits<float>::infinity(), "CDEAB"},
                                           {1e20f, "EDBAC"},
                                           {-1e20f, "EDBAC"}})
    {
        // The value is clamped before the seed is made from it. The inputs include NaN and 1e20,
        // which have no meaningful integer conversion in C++.
        const auto seed = QXVDatabaseSearch::shuffleSeed(QXVDatabaseSearch::clampShuffleValue(c.value));
        std::vector<char> items{'A', 'B', 'C', 'D', 'E'};
        QXVDatabaseSearch::shuffle(items, seed);
        EXPECT_EQ(std::string(items.begin(), items.end()), c.expected) << c.value;
        // A list of one has nothing to swap and must come back unchanged for every seed.
        std::vector<char> single{'A'};
        QXVDatabaseSearch::shuffle(single, seed);
        EXPECT_EQ(single, std::vector<char>{'A'});
    }

    addPresetFixture();
    // The same odd values, now through a whole search by way of userShuffleSeed: the result must
    // equal the order for seed value 0 in the table of the first test.
    for (const float seed : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto query = local();
        query.sort = 0;
        query.userShuffleSeed = seed;
        EXPECT_EQ(find(query), (Names{"p1", "p5", "p3", "p2"})) << seed;
    }
    auto huge = local();
    huge.sort = 0;
    huge.userShuffleSeed = 1e20f;
    auto one = huge;
    one.userShuffleSeed = 1.0f;
    EXPECT_EQ(find(huge), find(one));
}

TEST_F(LocalContentSearchTest, EverySearchRunsInOneTransactionAndFailuresGiveAnEmptyResult)
{
    addPresetFixture();
    std::vector<std::string> statements;
    QXVDatabaseTestHooks::setStatementTrace([&](const std::string& sql) { statements.push_back(sql); });
    auto query = local("bass");
    EXPECT_EQ(find(query), (Names{"p1", "p5"}));
    // The least a search can run is an opening statement, one read and the commit. The front and
    // back checks that follow need a list that isn't empty.
    ASSERT_GE(statements.size(), 3u);
    // rfind with position 0 tests for a prefix, so a BEGIN with further words after it passes too.
    EXPECT_EQ(statements.front().rfind("BEGIN", 0), 0u);
    EXPECT_EQ(statements.back(), "COMMIT");

    // Five failing calls log five blocks and the notice once; a sixth only the search's line.
    for (int call = 1; call <= 6; ++call)
    {
        statements.clear();
        // The fault is set again in each round so that every one of the six calls fails. Each must
        // give an empty result with totals 1 and 0, and roll back exactly once instead of leaving
        // a transaction open for the next call.
        QXVDatabaseTestHooks::setFault(QXVInjectedFault{"SELECT", 1, 1, 1});
        auto failing = local("bass");
        EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(failing).empty());
        EXPECT_EQ(failing.totalPages, 1);
        EXPECT_EQ(failing.totalCount, 0);
        EXPECT_EQ(std::count(statements.begin(), statements.end(), "ROLLBACK"), 1) << call;
    }
    // Removes the fault before the log is examined, so nothing later in the test runs into it.
    QXVDatabaseTestHooks::setFault(std::nullopt);
    const auto log = ScopedTestFolders::readLog();
    const auto occurrences = [&](const char* text)
    {
        int count = 0;
        // Resumes one character after the last hit and stops when indexOf returns -1.
        for (int at = log.indexOf(text); at >= 0; at = log.indexOf(at + 1, text))
            ++count;
        return count;
    };
    EXPECT_EQ(occurrences("DATABASE ERROR:"), 5);
    EXPECT_EQ(occurrences("Exceeded maximum database error log count"), 1);
    EXPECT_EQ(occurrences("performLocalContentSearch: database operation failed, returning empty results"), 6);
    // Shows that the search's own line is still written after the database layer has stopped
    // logging its errors: the last failure line must come after the notice.
    EXPECT_GT(log.lastIndexOf("performLocalContentSearch: database operation failed"),
              log.indexOf("Exceeded maximum database error log count"));
}

TEST_F(LocalContentSearchTest, AMissingTableFailsAtOnceAndRollsBack)
{
    addPresetFixture();
    // The typed word is also looked up in tag names, so without this table the search statement
    // can't run. The trace is set after the drop, which keeps the counted ROLLBACK to the search
    // alone.
    ASSERT_TRUE(access().safeOperation([&] { access().storage().execute("DROP TABLE tag"_sql); }).has_value());
    std::vector<std::string> statements;
    QXVDatabaseTestHooks::setStatementTrace([&](const std::string& sql) { statements.push_back(sql); });
    auto query = local("bass");
    EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(query).empty());
    EXPECT_EQ(query.totalCount, 0);
    EXPECT_EQ(std::count(statements.begin(), statements.end(), "ROLLBACK"), 1);
    EXPECT_TRUE(ScopedTestFolders::readLog().contains(
        "performLocalContentSearch: database operation failed, returning empty results"));
}

//==============================================================================
template <typename T> class LocalTableSearchTest : public LocalContentSearchTest
{
};
using TableKinds = ::testing::Types<QXVDBWavetable, QXVDBSample>;
// Runs the suite once per type, so a test that passes for wavetables alone still shows up as a
// failure for samples.
TYPED_TEST_SUITE(LocalTableSearchTest, TableKinds);

TYPED_TEST(LocalTableSearchTest, WavetablesAndSamplesAreSearchedWithTheirOwnKindWord)
{
    using T = TypeParam;
    // The base class depends on the template parameter, so its members are reached through this->,
    // and member templates also need the word template.
    this->template addTableFixture<T>();
    auto favourites = this->local();
    favourites.favoritesOnly = true;
    auto user = this->local();
    user.userOnly = true;
    auto shuffled = this->local();
    shuffled.sort = 0;
    // userShuffleSeed is used here where the preset test used dailyShuffle. Value 0.5 puts the
    // name-ordered list in the order 3, 4, 1, 2 in both tests: there p1, p5, p2, p3 and here a3,
    // a5, a2, a1. Value 0 gives 3, 4, 2, 1 in both.
    auto shuffledUser = shuffled;
    shuffledUser.userShuffleSeed = 0.5f;
    auto recent = this->local();
    recent.sort = 2;
    // "bell  BASS" finds a5 through its name and its Bass tag. "saw vox" finds nothing, because
    // saw belongs to a1 and vox to a2, and one record must match every word.
    const std::vector<std::pair<QXVBackendSearchQueryData, Names>> cases{
        {this->local(), {"a2", "a1", "a3", "a5"}},
        {this->local("bell  BASS"), {"a5"}},
        {this->local("saw vox"), {}},
        {this->local({}, {"Dark"}), {"a3"}},
        {favourites, {"a3"}},
        {user, {"a3", "a5"}},
        {shuffled, {"a3", "a5", "a1", "a2"}},
        {shuffledUser, {"a3", "a5", "a2", "a1"}},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(this->template find<T>(query), expected) << query.text << " sort " << query.sort;
    EXPECT_EQ(this->template find<T>(recent).front(), "a2");

    std::vector<std::string> statements;
    QXVDatabaseTestHooks::setStatementTrace([&](const std::string& sql) { statements.push_back(sql); });
    auto query = this->local("bell");
    const auto records = this->search().template performLocalSearch<T>(query);
    // Cleared before the ASSERT, which could leave the test while the hook still refers to the
    // local list.
    QXVDatabaseTestHooks::clear();
    ASSERT_EQ(records.size(), 1u);
    if constexpr (std::is_same_v<T, QXVDBSample>)
    {
        EXPECT_EQ(records[0].key_root, 3);
        EXPECT_EQ(records[0].key_mode, 1);
        EXPECT_EQ(records[0].bpm, 120);
    }
    // This trace shows statements with their values filled in, which is why the quoted kind word
    // can be looked for. The text trace used by the literal text test shows them without values.
    const std::string kind = "'" + T().taggable_type + "'";
    EXPECT_TRUE(std::any_of(statements.begin(), statements.end(),
                            [&](const std::string& s) { return s.find("LIKE") != std::string::npos &&
                                                               s.find(kind) != std::string::npos; }));

    // performLocalSearch writes into its query and needs a variable. The assignment resets the
    // existing one to an unfiltered query and passes it on in the same expression.
    const auto chips = this->search().getDrilldownTags(this->search().template performLocalSearch<T>(query = this->local()),
                                                       {});
    const auto dark = std::find_if(chips.begin(), chips.end(), [](const auto& c) { return c.tag.name == "Dark"; });
    ASSERT_NE(dark, chips.end());
    EXPECT_EQ(dark->count, 1) << "the preset tagging of a5 is not counted";
}

//==============================================================================
namespace
{
// Holds six names with characters that mean something to LIKE, to SQL quoting or to UTF-8, and a
// table of typed texts that must match them as plain text.
class LiteralTextTest : public LocalContentSearchTest
{
protected:
    LiteralTextTest()
    {
        int index = 0;
        // The last name is split after \x89 because the "c" of "clair" is a hex digit and would
        // otherwise be read as part of the escape.
        for (const char* name : {"100% Pad", "abc", "a_c", "O'Brien Keys", "Back\\Slash", "\xc3\x89" "clair Pad"})
        {
            const auto uuid = "l" + std::to_string(++index);
            put(makeRecord<QXVDBPreset>(uuid, "USER", name, name, false, true, false));
            ids[name] = uuid;
        }
    }
    Names ofNames(std::initializer_list<const char*> names)
    {
        Names uuids;
        // A name missing from the map yields an empty uuid, which no stored record has, so a
        // typing error in the table shows up as a failed case.
        for (const char* name : names)
            uuids.push_back(ids[name]);
        return uuids;
    }
    void checkTable()
    {
        // As wildcards, "_" and "%" would match all six names; taken literally they match one
        // each. ASCII letters ignore case, so "CLAIR" after the capital accented letter matches.
        // The small accented letter (bytes C3 A9) does not match the capital one (C3 89), nor does
        // a plain E.
        const std::vector<std::pair<const char*, Names>> cases{
            {"a_c", ofNames({"a_c"})},
            {"_", ofNames({"a_c"})},
            {"%", ofNames({"100% Pad"})},
            {"100%", ofNames({"100% Pad"})},
            {"o'brien", ofNames({"O'Brien Keys"})},
            {"\\", ofNames({"Back\\Slash"})},
            {"\\%", {}},
            {"\"abc\"", {}},
            {"'; DROP TABLE preset; --", {}},
            {"\xc3\x89" "CLAIR", ofNames({"\xc3\x89" "clair Pad"})},
            {"\xc3\xa9" "clair", {}},
            {"ECLAIR", {}},
            {"pad", ofNames({"100% Pad", "\xc3\x89" "clair Pad"})},
        };
        for (const auto& [text, expected] : cases)
        {
            auto found = find(local(juce::String::fromUTF8(text)));
            // Both lists are sorted because the cases are about which names match. The order of
            // accented or symbol names is not checked here.
            std::sort(found.begin(), found.end());
            auto sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(found, sorted) << text;
        }
        // Run after the case that types a DROP TABLE statement, so all six rows still being found
        // shows that the text was not executed.
        EXPECT_EQ(find(local()).size(), 6u) << "the table and its rows are intact";
    }
    std::map<std::string, std::string> ids;
};
} // namespace

TEST_F(LiteralTextTest, TypedTextIsMatchedLiterallyInEveryLocaleAndNeverWrittenIntoAStatement)
{
    std::vector<std::string> texts;
    // Collects the statements as written, before values are bound. Text typed by a user must not
    // show up in them in any form.
    QXVDatabaseTestHooks::setStatementTextTrace([&](const std::string& sql) { texts.push_back(sql); });
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    checkTable();
    // setlocale returns null and changes nothing when the system lacks this locale; the second
    // pass is then skipped. Running both shows that matching does not depend on the C library's
    // idea of letters.
    if (std::setlocale(LC_ALL, "C.UTF-8") != nullptr)
        checkTable();
    std::setlocale(LC_ALL, before.c_str());
    QXVDatabaseTestHooks::clear();

    // With an empty list the loop below would pass without checking a single statement.
    ASSERT_FALSE(texts.empty());
    for (const auto& sql : texts)
    {
        // The layer quotes identifiers: what is left once they are removed holds no quote.
        const auto bare = std::regex_replace(sql, std::regex("\"[a-z_]+\""), "x");
        EXPECT_EQ(bare.find_first_of("'\""), std::string::npos) << sql;
        // A number literal: a digit that does not belong to an identifier.
        for (size_t i = 0; i < sql.size(); ++i)
            if (std::isdigit(static_cast<unsigned char>(sql[i])) != 0)
            {
                // In "x1" the digit follows a letter and belongs to a name; in "= 12" the 1
                // follows a blank and fails. The 2 after it would pass alone, but the first digit
                // has already reported the number.
                const char before = i > 0 ? sql[i - 1] : ' ';
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(before)) != 0 || before == '_') << sql;
            }
    }
}

//==============================================================================
TEST_F(LocalContentSearchTest, SearchesPastTheirBoundsAreRefusedBeforeAnyStatement)
{
    addPresetFixture();
    const auto repeated = [](const juce::String& piece, int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << piece;
        return text;
    };
    juce::StringArray manyTags;
    // 65 different tags, and 33 different words below. The joined words are far shorter than 1024
    // characters, so that case is refused for its number of words and not for its length.
    for (int i = 0; i < 65; ++i)
        manyTags.add("T" + juce::String(i));
    juce::StringArray manyWords;
    for (int i = 0; i < 33; ++i)
        manyWords.add("w" + juce::String(i));
    // The bytes FF and FE can't occur anywhere in valid UTF-8.
    const juce::String invalid(juce::CharPointer_UTF8("ab\xff\xfe"));
    struct Case
    {
        QXVBackendSearchQueryData query;
        const char* reason; // nullptr: searched
    };
    // Length is measured after trimming: 1024 characters with blanks around them are searched,
    // 1025 are refused. Repeated words count once, so 33 times "same" is a single word and passes.
    const std::vector<Case> cases{
        {local(repeated("x", 1025)), "text too long"},
        {local(repeated("x", 10000)), "text too long"},
        {local("  " + repeated("x", 1024) + "\t "), nullptr},
        {local(manyWords.joinIntoString(" ")), "too many words"},
        {local(repeated("same ", 33)), nullptr},
        {local({}, manyTags), "too many tags"},
        {local(invalid), "text is not UTF-8"},
        {local({}, {invalid}), "text is not UTF-8"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> statements;
        QXVDatabaseTestHooks::setStatementTrace([&](const std::string& sql) { statements.push_back(sql); });
        auto query = c.query;
        // Starts from a wrong count, so the 0 checked below must have been written by the search,
        // also when it was refused.
        query.totalCount = 5;
        EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(query).empty());
        QXVDatabaseTestHooks::clear();
        EXPECT_EQ(query.totalPages, 1);
        EXPECT_EQ(query.totalCount, 0);
        if (c.reason != nullptr)
        {
            // Not even a BEGIN may have run: the bounds are checked before the database is
            // touched.
            EXPECT_TRUE(statements.empty()) << c.reason;
            // The log line gives the reason and the trimmed length, such as 1025, in place of the
            // text. A query refused for its tags reports 0 characters.
            const auto expected = juce::String("Local search refused: ") + c.reason + " (" +
                                  juce::String(c.query.text.trim().length()) + " characters)";
            EXPECT_TRUE(ScopedTestFolders::readLog().contains(expected)) << expected;
        }
        else
            EXPECT_FALSE(statements.empty());
    }
    EXPECT_FALSE(ScopedTestFolders::readLog().contains(repeated("x", 40))) << "the text never reaches the log";
}

TEST_F(LocalContentSearchTest, AResultPastTheCapKeepsTheFirstRecordsOfTheFullOrder)
{
    addManyPresets(3000, true);
    for (const int sort : {1, 0, 2})
    {
        auto full = local();
        full.sort = sort;
        // A fixed value, used by the shuffled order. Both runs share it, since the capped list can
        // only be compared with the full one if the permutation is the same.
        full.dailyShuffle = 0.25f;
        const auto all = find(full);
        ASSERT_EQ(all.size(), 3000u);
        // Lowered after the full list has been read and put back right after the capped search,
        // because the next round needs all 3000 records again.
        search().setMaxResultsForTesting(1000);
        auto capped = full;
        const auto kept = uuidsOf(search().performLocalSearch<QXVDBPreset>(capped));
        search().setMaxResultsForTesting(QXVDatabaseSearch::maxLocalSearchResults);
        // The cap must be applied after sorting or shuffling. Limiting the rows first and ordering
        // them afterwards would give 1000 records that are not the first 1000 of the full order.
        EXPECT_EQ(kept, Names(all.begin(), all.begin() + 1000)) << "sort " << sort;
        // totalCount tells how many records matched, not how many were kept; the log line checked
        // below gives the kept number, 1000.
        EXPECT_EQ(capped.totalCount, 3000);
        EXPECT_EQ(capped.totalPages, 1);
    }
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("performLocalContentSearch: 1000 results"));
}

//==============================================================================
TEST_F(LocalContentSearchTest, TheDrillDownCountsTheResultsTagsAndPutsTheSelectedOnesFirst)
{
    addPresetFixture();
    auto query = local();
    const auto records = search().performLocalSearch<QXVDBPreset>(query);
    ASSERT_EQ(uuidsOf(records), (Names{"p2", "p3", "p1", "p5"}));
    using Chip = std::tuple<std::string, int, bool, std::string>;
    const auto chipsOf = [&](const std::vector<QXVDBPreset>& list, const std::vector<std::string>& selected)
    {
        std::vector<Chip> chips;
        for (const auto& chip : search().getDrilldownTags(list, selected))
            chips.emplace_back(chip.tag.name, chip.count, chip.selected, chip.tag.uuid);
        return chips;
    };
    // Bass is carried by p1 and p5, Lead by p1 and p2, Dark by p3. Equal counts are ordered by
    // name, so Bass comes before Lead.
    EXPECT_EQ(chipsOf(records, {}),
              (std::vector<Chip>{{"Bass", 2, false, "t2"}, {"Lead", 2, false, "t1"}, {"Dark", 1, false, "t4"}}));
    EXPECT_EQ(chipsOf(records, {"Dark", "Missing"}),
              (std::vector<Chip>{{"Dark", 1, true, "t4"},
                                 {"Missing", 0, true, ""},
                                 {"Bass", 2, false, "t2"},
                                 {"Lead", 2, false, "t1"}}));
    // A tag named "lead" exists as t3, yet the chip has no uuid: chips are made from the tags the
    // results carry, and a selected name not among them is added with count 0.
    EXPECT_EQ(chipsOf(records, {"lead"}).front(), (Chip{"lead", 0, true, ""}));
    // A name selected twice gives one chip: Dark, then Bass and Lead.
    EXPECT_EQ(chipsOf(records, {"Dark", "Dark"}).size(), 3u);
    // Without records there are no chips at all, not even for a selected name.
    EXPECT_TRUE(chipsOf({}, {"Dark"}).empty());

    auto twice = records;
    twice.push_back(records[2]); // p1 again
    EXPECT_EQ(std::get<1>(chipsOf(twice, {}).front()), 3) << "a record listed twice counts twice";

    // When the taggings can't be read, the selected names must still be offered so that they can
    // be deselected. Each appears once, with count 0 and no uuid, ordered by name; the unselected
    // tags are missing.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"tagging", 1, -1, 1});
    EXPECT_EQ(chipsOf(records, {"Dark", "Bass", "Dark"}),
              (std::vector<Chip>{{"Bass", 0, true, ""}, {"Dark", 0, true, ""}}));
}

TEST_F(LocalContentSearchTest, ASearchAskedForItsDrillDownCountsItInTheSameRead)
{
    addPresetFixture();
    using Chip = std::pair<std::string, int>;
    const auto named = [](const std::vector<QXVDrilldownTag>& chips)
    {
        std::vector<Chip> out;
        for (const auto& chip : chips)
            out.emplace_back(chip.tag.name, chip.count);
        return out;
    };
    auto query = local();
    // The taggings vanish right after the search's read: chips counted in a
    // later read of their own would miss them.
    search().setAfterQueryHookForTesting(
        [&] { access().safeOperation([&] { access().storage().execute("DELETE FROM tagging"_sql); }); });
    // Starts with one default entry, so a search that appended to the list instead of replacing it
    // would fail the comparison below.
    std::vector<QXVDrilldownTag> chips{QXVDrilldownTag()};
    const auto records = search().performLocalSearch<QXVDBPreset>(query, {}, &chips);
    // Removed before the next searches so that the delete runs once.
    search().setAfterQueryHookForTesting({});
    EXPECT_EQ(uuidsOf(records), (Names{"p2", "p3", "p1", "p5"}));
    EXPECT_EQ(named(chips), (std::vector<Chip>{{"Bass", 2}, {"Lead", 2}, {"Dark", 1}}));
    EXPECT_TRUE(search().getDrilldownTags(records, {}).empty()) << "the taggings are gone now";

    // A search that finds nothing, or is stopped, leaves no chip.
    auto none = local("nothing-matches-this");
    // chips still holds the three entries of the first search here, so the search has to empty the
    // list itself when it finds nothing.
    EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(none, {}, &chips).empty());
    EXPECT_TRUE(chips.empty());
    auto stopped = local();
    EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(stopped, [] { return true; }, &chips).empty());
    EXPECT_TRUE(chips.empty());
}

TEST_F(LocalContentSearchTest, ChipsOfEqualCountsAreOrderedByNameBytesThenUuid)
{
    // The uuids deliberately disagree with the name order, and the two tags named Same differ in
    // uuid alone. Each tag is on the single record r1, so every count is 1 and the tie rules
    // decide the whole order.
    for (const auto& [uuid, name] : std::vector<std::pair<std::string, std::string>>{
             {"u3", "arp"}, {"u1", "Bass"}, {"u5", "Leads"}, {"u4", "Lead"}, {"u7", "Same"}, {"u6", "Same"}})
    {
        put(QXVDBTag{uuid, name, "Genre"});
        tagRecord(uuid, "r1", "preset");
    }
    put(makeRecord<QXVDBPreset>("r1", "K1", "One", "One", true, true, false));
    auto query = local();
    std::vector<std::pair<std::string, std::string>> order;
    for (const auto& chip : search().getDrilldownTags(search().performLocalSearch<QXVDBPreset>(query), {}))
        order.emplace_back(chip.tag.name, chip.tag.uuid);
    // Names are compared byte by byte: capitals come before small letters, which puts arp last,
    // and Lead comes before Leads as its prefix. u6 precedes u7 where the names are equal.
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::string>>{
                         {"Bass", "u1"}, {"Lead", "u4"}, {"Leads", "u5"}, {"Same", "u6"}, {"Same", "u7"}, {"arp", "u3"}}));
}

//==============================================================================
namespace
{
// Runs search jobs by hand against the browser's state for one kind of record and records the
// message each finished job posts.
class LocalContentJobTest : public LocalContentSearchTest
{
protected:
    LocalContentJobTest()
    {
        processor->content->setCloudMode(false, false);
        // Lets messages caused by the mode change be delivered before a test starts its own job.
        runMessageLoopFor(20);
    }

    template <typename T = QXVDBPreset> QXVBrowserSearch<T>& state()
    {
        return *processor->content->template getBrowserSearch<T>();
    }

    template <typename T = QXVDBPreset> void runJob(const QXVBackendSearchQueryData& query)
    {
        // The job remembers the generation it was started with. A test that calls setQuery must do
        // so before this line, or the job counts as outdated and its result is dropped.
        QXVLocalSearchJob<T> job(processor.get(), query, state<T>().getGeneration(), 0);
        std::thread worker([&] { job.runJob(); });
        // Blocks the message thread until the job is done, so runJob must not wait for that
        // thread. Publishing happens through messages, which the loop on the next line then
        // delivers.
        worker.join();
        runMessageLoopFor(30);
    }

    // Declared in the derived class, so it is destroyed before the processor it points to, which
    // the base class owns.
    MessageRecorder bus{processor.get(), {QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED}};
};
} // namespace

TEST_F(LocalContentJobTest, TheJobPublishesRowsWithPacksAuthorsCountsAndChips)
{
    addPresetFixture();
    auto query = local();
    query.page = 3;
    state().setQuery(query, false);
    // Normally set when a search is started; the job is run directly here, so the flag is set by
    // hand to see that publishing clears it.
    state().busy = true;
    runJob(query);

    ASSERT_EQ(bus.entries.size(), 1u);
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[0]), 2);
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[1]), 1);
    EXPECT_TRUE(bus.entries[0].values[2].isVoid());
    EXPECT_TRUE(bus.entries[0].values[3].isVoid());
    EXPECT_FALSE(state().busy.load());
    EXPECT_FALSE(state().skipNextSearchEvent.load());
    EXPECT_EQ(state().getQuery().totalPages, 1);
    EXPECT_EQ(state().getQuery().totalCount, 4);

    const auto& rows = state().results.rows;
    ASSERT_EQ(rows.size(), 4u);
    Names order;
    for (const auto& row : rows)
        order.push_back(row.record.uuid);
    EXPECT_EQ(order, (Names{"p2", "p3", "p1", "p5"}));
    EXPECT_EQ(rows[0].pack.name, "Alpha Pack");
    EXPECT_EQ(rows[0].author.name, "Orla Venn");
    EXPECT_EQ(rows[1].pack.uuid, "K2");
    // K2 names author A2, who has no row. The row gets a default author: empty uuid, but still the
    // right kind word, as the pack of p5 does below.
    EXPECT_EQ(rows[1].author.uuid, "");
    EXPECT_EQ(rows[1].author.taggable_type, "preset_pack_author");
    EXPECT_EQ(rows[3].pack.uuid, "");
    EXPECT_EQ(rows[3].pack.taggable_type, "preset_pack");
    EXPECT_EQ(rows[3].pack.content_count, -1);
    for (const auto& row : rows)
    {
        EXPECT_TRUE(row.tags.empty());
        EXPECT_TRUE(row.presetContent.empty());
    }
    // Counts the downloaded presets of the row's pack: p1 and p2 for K1, p3 alone for K2 because
    // p4 is not downloaded, and -1 for KX, which has no pack record.
    EXPECT_EQ(rows[0].packDownloadedCount, 2);
    EXPECT_EQ(rows[2].packDownloadedCount, 2);
    EXPECT_EQ(rows[1].packDownloadedCount, 1);
    EXPECT_EQ(rows[3].packDownloadedCount, -1);
    std::vector<std::pair<std::string, int>> chips;
    for (const auto& chip : state().results.drillDownTags)
        chips.emplace_back(chip.tag.name, chip.count);
    EXPECT_EQ(chips, (std::vector<std::pair<std::string, int>>{{"Bass", 2}, {"Lead", 2}, {"Dark", 1}}));

    // A second run replaces the rows and chips; a failure empties them and still posts.
    query.text = "bass lead";
    state().setQuery(query, false);
    runJob(query);
    ASSERT_EQ(state().results.rows.size(), 1u);
    EXPECT_EQ(state().results.drillDownTags.size(), 2u);
    // The words in the query need the tag table, so the same job now fails. The rows of the run
    // before must disappear, and a message must still go out, the third in all.
    ASSERT_TRUE(access().safeOperation([&] { access().storage().execute("DROP TABLE tag"_sql); }).has_value());
    runJob(query);
    EXPECT_EQ(bus.entries.size(), 3u);
    EXPECT_TRUE(state().results.rows.empty());
    EXPECT_TRUE(state().results.drillDownTags.empty());
    EXPECT_EQ(state().getQuery().totalPages, 1);
    EXPECT_EQ(state().getQuery().totalCount, 0);
}

TEST_F(LocalContentJobTest, WavetableAndSampleJobsPostTheirKindNumbers)
{
    // Both tables hold the same uuids a1 to a5, so the two searches are told apart by type and
    // kind word alone.
    addTableFixture<QXVDBWavetable>();
    addTableFixture<QXVDBSample>();
    runJob<QXVDBWavetable>(local());
    runJob<QXVDBSample>(local());
    ASSERT_EQ(bus.entries.size(), 2u);
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[0]), 1);
    EXPECT_EQ(static_cast<int>(bus.entries[1].values[0]), 0);
    EXPECT_EQ(static_cast<int>(bus.entries[1].values[1]), 1);
    const auto& wavetables = state<QXVDBWavetable>().results.rows;
    ASSERT_EQ(wavetables.size(), 4u);
    // The last row is a5 in pack QX, which is not stored, so these are default records and must
    // carry the kind words of their own type.
    EXPECT_EQ(wavetables.back().pack.taggable_type, "wavetable_pack");
    EXPECT_EQ(wavetables.back().author.taggable_type, "wavetable_pack_author");
    EXPECT_EQ(state<QXVDBSample>().results.rows.back().pack.taggable_type, "sample_pack");
    EXPECT_EQ(state<QXVDBSample>().results.rows.back().author.taggable_type, "sample_pack_author");
}

TEST_F(LocalContentJobTest, ARefusedSearchPublishesAnEmptyResult)
{
    addPresetFixture();
    auto query = local(juce::String::repeatedString("x", 2000));
    state().setQuery(query, false);
    // A refused search must end like any other: one message and an empty result, so that the
    // browser does not wait for an answer or keep older rows.
    runJob(query);
    ASSERT_EQ(bus.entries.size(), 1u);
    EXPECT_TRUE(state().results.rows.empty());
    EXPECT_TRUE(state().results.drillDownTags.empty());
    EXPECT_EQ(state().getQuery().totalCount, 0);
}

TEST_F(LocalContentJobTest, NoBrowserLockIsHeldWhileTheJobReadsItsPacks)
{
    addPresetFixture();
    std::promise<void> entered, release;
    // A shared future can be waited on by the hook through a captured copy or reference, and its
    // state stays readable after the first wait.
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    std::atomic<int> packReads{0};
    // The latch sits in the job's first read of a pack record, inside the
    // database's own lock.
    QXVDatabaseTestHooks::setStatementTrace(
        [&](const std::string& sql)
        {
            // Matches statements that begin by selecting the pack's uuid, so the search itself and
            // the author reads pass without being counted or held.
            if (sql.rfind("SELECT \"preset_pack\".\"uuid\"", 0) != 0)
                return;
            ++packReads;
            // True for the first pack read alone. Later reads must not reach set_value again,
            // because setting a promise twice throws.
            if (first.exchange(false))
            {
                entered.set_value();
                released.wait();
            }
        });
    const auto query = local();
    state().setQuery(query, false);
    QXVLocalSearchJob<QXVDBPreset> job(processor.get(), query, state().getGeneration(), 0);
    std::thread worker([&] { job.runJob(); });
    // Bounded, so that a job which never reads a pack fails the test instead of hanging it.
    const bool reached = entered.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(reached);
    if (reached)
    {
        // The failed attempt proves that the job really is stopped inside its read; otherwise the
        // two free locks below would show nothing.
        EXPECT_FALSE(access().getLock().tryEnter()) << "the job is inside its database read";
        std::unique_lock<std::recursive_mutex> resultsLock(state().results.lock, std::try_to_lock);
        std::unique_lock<std::recursive_mutex> searchLock(state().getSearchLock(), std::try_to_lock);
        EXPECT_TRUE(resultsLock.owns_lock());
        EXPECT_TRUE(searchLock.owns_lock());
    }
    // Released whether or not the latch was reached, since the worker may be waiting for it and
    // the join would not return.
    release.set_value();
    worker.join();
    QXVDatabaseTestHooks::clear();
    ASSERT_TRUE(dispatchUntil([&] { return bus.entries.size() == 1; }, 10000));
    std::set<std::string> packs;
    for (const auto& row : state().results.rows)
        packs.insert(row.record.pack_id);
    EXPECT_EQ(state().results.rows.size(), 4u);
    // Four rows but three packs: K1 serves p1 and p2, K2 serves p3, and KX is looked up once
    // although it has no record.
    EXPECT_EQ(packReads.load(), static_cast<int>(packs.size())) << "each distinct pack is read once";
}

TEST_F(LocalContentJobTest, ANewerQueryWinsOverASlowerOlderJobWhoseLocksStayFree)
{
    addManyPresets(3000);
    addPresetFixture();
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    search().setAfterQueryHookForTesting(
        [&]
        {
            // Holds the first search, that of job A. The second search, started below, passes
            // straight through and can finish first.
            if (first.exchange(false))
            {
                entered.set_value();
                released.wait();
            }
        });
    const auto queryA = local();
    state().setQuery(queryA, false);
    QXVLocalSearchJob<QXVDBPreset> jobA(processor.get(), queryA, state().getGeneration(), 0);
    std::thread workerA([&] { jobA.runJob(); });
    entered.get_future().wait();
    {
        // Job A holds its matches; the browser's locks are free meanwhile.
        std::unique_lock<std::recursive_mutex> searchLock(state().getSearchLock(), std::try_to_lock);
        std::unique_lock<std::recursive_mutex> resultsLock(state().results.lock, std::try_to_lock);
        EXPECT_TRUE(searchLock.owns_lock());
        EXPECT_TRUE(resultsLock.owns_lock());
    }

    // From here on job A's generation is outdated. searchIfDirty starts the newer search by
    // itself, and its message is the one awaited next.
    state().setQuery(local("bass"), false);
    state().searchIfDirty();
    ASSERT_TRUE(dispatchUntil([&] { return bus.entries.size() == 1; }, 10000));
    EXPECT_FALSE(state().busy.load());
    state().busy = true; // only the latest search start may clear it
    release.set_value();
    workerA.join();
    // Gives a late message from job A time to arrive; the count of entries checked next must still
    // be 1.
    runMessageLoopFor(30);
    search().setAfterQueryHookForTesting({});

    EXPECT_EQ(bus.entries.size(), 1u);
    Names order;
    for (const auto& row : state().results.rows)
        order.push_back(row.record.uuid);
    // The rows, chips and count are those of "bass": p1 and p5 with the tags Bass and Lead. Job
    // A's match of more than 3000 records has left no trace.
    EXPECT_EQ(order, (Names{"p1", "p5"}));
    EXPECT_EQ(state().results.drillDownTags.size(), 2u);
    EXPECT_EQ(state().getQuery().totalCount, 2);
    EXPECT_TRUE(state().busy.load());
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Local search result dropped: query changed"));
}

TEST_F(LocalContentJobTest, AQueryChangedDuringTheFirstStatementStopsTheJobThere)
{
    addManyPresets(3000);
    // Three words that many of the 3000 names match, so without the change below there would be a
    // result to publish.
    auto query = local("mass 0 1");
    state().setQuery(query, false);
    const auto generation = state().getGeneration();
    std::vector<std::string> after;
    std::atomic<bool> changed{false};
    QXVDatabaseTestHooks::setStatementTextTrace(
        [&](const std::string& sql)
        {
            if (changed)
                after.push_back(sql);
            else if (sql.find("LIKE") != std::string::npos)
            {
                changed = true;
                auto newer = query;
                newer.text = "other";
                // Called on the worker thread from inside the traced statement, so the query
                // changes at the same point of the job in each run, without relying on timing.
                state().setQuery(newer, false);
            }
        });
    QXVLocalSearchJob<QXVDBPreset> job(processor.get(), query, generation, 0);
    std::thread worker([&] { job.runJob(); });
    // After the join the plain vector can be read here without a lock, as the worker that filled
    // it has ended.
    worker.join();
    QXVDatabaseTestHooks::clear();
    runMessageLoopFor(30);
    ASSERT_TRUE(changed.load());
    // Statements that end the transaction may still follow. A further SELECT would mean that the
    // job went on reading for a query nobody is waiting for.
    for (const auto& sql : after)
        EXPECT_EQ(sql.find("SELECT"), std::string::npos) << sql;
    EXPECT_TRUE(bus.entries.empty());
    EXPECT_TRUE(state().results.rows.empty());
}

TEST_F(LocalContentJobTest, ThePickersEntryReturnsAtOnceAndCallsBackOnlyWhileItsOwnerLives)
{
    addPresetFixture();
    std::promise<void> held, done;
    auto finished = done.get_future().share();
    // The lock is held on another thread because a JUCE critical section can be entered again by
    // the thread that owns it. Held here, it would not stop a search running on this thread.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock lock(access().getLock());
            held.set_value();
            finished.wait();
        });
    held.get_future().wait();

    // The owner's value is unused; what counts is whether the shared pointer is still alive when
    // the result is delivered.
    auto owner = std::make_shared<int>(0);
    bool called = false;
    Names found;
    std::vector<QXVDrilldownTag> chips;
    search().searchLocallyAsync<QXVDBPreset>(
        local(),
        [&](std::vector<QXVDBPreset> records, std::vector<QXVDrilldownTag> tags)
        {
            EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
            called = true;
            found = uuidsOf(records);
            chips = std::move(tags);
        },
        owner);
    auto gone = std::make_shared<int>(0);
    bool goneCalled = false;
    search().searchLocallyAsync<QXVDBPreset>(
        local(), [&](std::vector<QXVDBPreset>, std::vector<QXVDrilldownTag>) { goneCalled = true; }, gone);
    EXPECT_FALSE(called) << "the call returned while the database lock was held elsewhere";
    // The owner goes before the database lock is released, so neither search can have finished yet
    // and the second callback is sure to find its owner gone.
    gone.reset();
    done.set_value();
    holder.join();

    ASSERT_TRUE(dispatchUntil([&] { return called; }, 10000));
    // Runs on after the first callback, to give the second one the chance to arrive if it were
    // wrongly posted.
    runMessageLoopFor(50);
    EXPECT_EQ(found, (Names{"p2", "p3", "p1", "p5"}));
    EXPECT_EQ(chips.size(), 3u);
    EXPECT_FALSE(goneCalled);
}
