// The local search of presets, wavetables and samples: the query (words
// matched literally, tags, pack and the three filters), its bounds, the sort
// orders, the drill-down chips, the job that publishes the results (a newer
// query always wins) and the pickers' off-thread entry.

#include "LocalSearchTestSupport.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVLocalSearchJob.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cwctype>
#include <future>
#include <limits>
#include <thread>

using namespace tessaly::test;

namespace
{
using Names = std::vector<std::string>;

// Keeps the order of the records, so a comparison with an expected list checks the sort order as
// well as which records were found.
template <typename T> Names uuidsOf(const std::vector<T>& records)
{
    Names uuids;
    for (const auto& record : records)
        uuids.push_back(record.uuid);
    return uuids;
}

// Fills the fields that presets, wavetables and samples have in common; all others keep the type's
// defaults. T appears in no parameter, so each call has to name it.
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

// "Lead" and "lead" are two tags that differ only in case, and no record of the fixtures carries
// "lead" (t3). Selecting the tag "lead" therefore finds nothing, while typing LEAD as text still
// reaches the tag "Lead".
void addTags(LocalSearchDatabase& db)
{
    db.put(QXVDBTag{"t1", "Lead", "Genre"});
    db.put(QXVDBTag{"t2", "Bass", "Genre"});
    db.put(QXVDBTag{"t3", "lead", "Genre"});
    db.put(QXVDBTag{"t4", "Dark", "Genre"});
}

// The records of fixture F-P (presets).
void writePresetFixture(LocalSearchDatabase& db)
{
    QXVDBPresetPackAuthor a1;
    a1.uuid = "A1";
    a1.name = "Orla Venn";
    db.put(a1);
    QXVDBPresetPack k1;
    k1.uuid = "K1";
    k1.name = "Alpha Pack";
    k1.author_id = "A1";
    db.put(k1);
    QXVDBPresetPack k2;
    k2.uuid = "K2";
    k2.name = "beta pack";
    // No author A2 is written, so a published row of pack K2 has a pack but a blank author.
    k2.author_id = "A2";
    db.put(k2);
    addTags(db);
    // Results sort by display name without regard to case: apple lead (p2), Banana (p3), Bass
    // Pluck (p1), cherry (p4), Deep Bass (p5). p4 is the one record not downloaded, so the usual
    // expected order is p2, p3, p1, p5. Pack KX of p5 has no record, which gives the tests a row
    // without a pack. Changing a display name here shifts the expected lists of most preset tests.
    db.putAll(std::vector<QXVDBPreset>{
        makeRecord<QXVDBPreset>("p1", "K1", "Bass Pluck", "Bass Pluck", true, true, false),
        makeRecord<QXVDBPreset>("p2", "K1", "Wobble", "apple lead", true, true, true),
        makeRecord<QXVDBPreset>("p3", "K2", "Chord Stab", "Banana", false, true, false),
        makeRecord<QXVDBPreset>("p4", "K2", "Pad", "cherry", true, false, true),
        makeRecord<QXVDBPreset>("p5", "KX", "Deep Bass", "Deep Bass", false, true, false),
    });
    for (const auto& [tag, record] : std::vector<std::pair<std::string, std::string>>{
             {"t1", "p1"}, {"t2", "p1"}, {"t1", "p2"}, {"t4", "p3"}, {"t2", "p5"}})
        db.put(QXVDBTagging{tag, record, "preset"});
    // The two favourites test the kind word: p3 is a favourite preset, while the entry for p1 is
    // of kind "wavetable" and must not make the preset p1 a favourite.
    db.put(QXVDBFavorite{"p3", "preset", false});
    db.put(QXVDBFavorite{"p1", "wavetable", false});
}

// Fixture F-P, written in one transaction.
void presetFixture(LocalSearchDatabase& db)
{
    db.writeTogether([&] { writePresetFixture(db); });
}

// 3,000 downloaded user presets "Mass NNNNN" in pack K1, every third one
// recently published; names out of uuid order, so the name order is not the
// row order.
void manyPresets(LocalSearchDatabase& db)
{
    constexpr int count = 3000;
    std::vector<QXVDBPreset> presets;
    for (int i = 0; i < count; ++i)
    {
        const auto id = juce::String::formatted("m%05d", i).toStdString();
        // 7919 shares no factor with 3000, so the product modulo 3000 takes each value from 0 to
        // 2999 once and no two names are equal. For example m00001 becomes "Mass 01919". The five
        // padded digits make the text order equal to the number order, and the largest product,
        // about 23.7 million, fits an int.
        const auto name = juce::String::formatted("Mass %05d", (i * 7919) % count).toStdString();
        presets.push_back(makeRecord<QXVDBPreset>(id, "K1", name, name, false, true, i % 3 == 0));
    }
    db.putAll(presets);
}

// Shared base of the search tests. A derived class hands a builder to the constructor to start
// from a database that is already filled; without one, each test writes its own records first.
class LocalContentSearchTest : public LocalSearchDatabaseTest
{
protected:
    explicit LocalContentSearchTest(Builder seed = nullptr) : LocalSearchDatabaseTest(seed) {}

    // The kind word belongs to the tagging because records of different kinds may share a uuid, as
    // the wavetable a1 and the sample a1 do.
    void tagRecord(const std::string& tagUuid, const std::string& taggable, const std::string& kind)
    {
        put(QXVDBTagging{tagUuid, taggable, kind});
    }

    void addPresetFixture() { presetFixture(*this); }

    // Fixture F-T: the layout of F-P in wavetables or samples.
    template <typename T> void addTableFixture()
    {
        writeTogether([&] { writeTableFixture<T>(); });
    }
    // The job test writes this fixture for wavetables and again for samples, with the same uuids
    // a1 to a5 in both tables, so only the kind word on taggings and favourites keeps the two
    // apart. The display names mix upper and lower case to show that the order ignores it: A vox
    // (a2), b saw (a1), C grit (a3), d air (a4, not downloaded), E bell (a5).
    template <typename T> void writeTableFixture()
    {
        addTags(*this);
        std::vector<T> records{
            makeRecord<T>("a1", "K1", "Saw Stack", "b saw", true, true, false),
            makeRecord<T>("a2", "K1", "Formant", "A vox", true, true, true),
            makeRecord<T>("a3", "K2", "Grit", "C grit", false, true, false),
            makeRecord<T>("a4", "K2", "Air", "d air", true, false, false),
            makeRecord<T>("a5", "QX", "Bell", "E bell", false, true, false),
        };
        // Only samples get these values, which a later test reads back from the search result. In
        // the wavetable instantiation the branch is discarded, so the type needs no such members.
        if constexpr (std::is_same_v<T, QXVDBSample>)
            for (auto& record : records)
            {
                record.key_root = 3;
                record.key_mode = 1;
                record.bpm = 120;
            }
        putAll(records);
        // A default-constructed record already carries the kind word of its type, so the fixture
        // needs no table of words.
        const std::string kind = T().taggable_type;
        for (const auto& [tag, record] : std::vector<std::pair<std::string, std::string>>{
                 {"t1", "a1"}, {"t2", "a1"}, {"t1", "a2"}, {"t4", "a3"}, {"t2", "a5"}})
            tagRecord(tag, record, kind);
        // A decoy: a5 carries "Dark" only as a preset. A wavetable or sample search for that tag
        // must return a3 alone, and the chip must count 1. The preset favourite of a1 below plays
        // the same part for the favourites filter.
        tagRecord("t4", "a5", "preset");
        put(QXVDBFavorite{"a3", kind, false});
        put(QXVDBFavorite{"a1", "preset", false});
    }

    // Takes the query by value because the search writes its totals into it. Callers that want to
    // look at totalPages or totalCount call performLocalSearch() themselves.
    template <typename T = QXVDBPreset> Names find(QXVBackendSearchQueryData query)
    {
        // Unless isCloudSearch is set, this forces the downloaded filter on, whatever the caller
        // chose. A test that wants records that are not downloaded must therefore go round find(),
        // as the case "one pack, not downloaded too" does.
        query.downloadedOnly = query.downloadedOnly || !query.isCloudSearch;
        return uuidsOf(search().performLocalSearch<T>(query));
    }

    // A query of the local mode: downloaded only, alphabetical.
    static QXVBackendSearchQueryData local(const juce::String& text = {}, juce::StringArray tags = {})
    {
        return localModeQuery(text, std::move(tags));
    }
};

// The same on a copy of the 3,000 presets.
class ManyPresetsSearchTest : public LocalContentSearchTest
{
protected:
    ManyPresetsSearchTest() : LocalContentSearchTest(&manyPresets) {}
};
} // namespace

// Runs one table of queries and checks three things for each: the records in order, the totals
// written back into the query, and the shape of the transaction in the statement trace.
TEST_F(LocalContentSearchTest, PresetQueriesFollowTheWordsTagsPackAndFilters)
{
    addPresetFixture();
    struct Case
    {
        const char* what;
        QXVBackendSearchQueryData query;
        Names expected;
    };
    auto favourites = local();
    favourites.favoritesOnly = true;
    auto user = local();
    user.userOnly = true;
    auto pack = local();
    pack.pack = "K2";
    auto everyPack = pack;
    // With the filter off, p4 joins p3 from pack K2.
    everyPack.downloadedOnly = false;
    auto recent = local();
    // Sort 2 puts recently published records first and 0 shuffles. A number with no order of its
    // own, such as 7, falls back to the name order.
    recent.sort = 2;
    auto unknownSort = local();
    unknownSort.sort = 7;
    auto shuffled = local();
    shuffled.sort = 0;
    auto shuffledHalf = shuffled;
    shuffledHalf.exploreShuffleValue = 0.5f;
    // Each typed word has to match somewhere, in the name or in a tag, and the words may match in
    // different places. "Bass  LEAD" finds only p1, which has "Bass" in its name and the tag
    // "Lead"; p5 has no "lead" and p2 no "bass". Selected tags work differently: they are compared
    // as whole names with their case, so "lead" gives an empty list.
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
        trace().clear();
        // A copy, because the search writes totalPages and totalCount into the query it is given
        // and the table is const.
        auto query = c.query;
        EXPECT_EQ(uuidsOf(search().performLocalSearch<QXVDBPreset>(query)), c.expected) << c.what;
        // An empty result still counts as one page, as the case "a tag of another case" shows with
        // 0 records.
        EXPECT_EQ(query.totalPages, 1) << c.what;
        EXPECT_EQ(query.totalCount, static_cast<int>(c.expected.size())) << c.what;
        // Every call runs inside one transaction of its own.
        const auto statements = trace().expanded();
        // The least a search can leave is BEGIN, one statement and COMMIT. The test stops here
        // otherwise, since front() and back() below need a trace that is not empty.
        ASSERT_GE(statements.size(), 3u) << c.what;
        // rfind with position 0 tests the start of the string, so a BEGIN with a word after it
        // passes too.
        EXPECT_EQ(statements.front().rfind("BEGIN", 0), 0u) << c.what;
        EXPECT_EQ(statements.back(), "COMMIT") << c.what;
        // Exactly two markers mean that the call opened no second transaction between the first
        // BEGIN and the last COMMIT.
        EXPECT_EQ(std::count_if(statements.begin(), statements.end(),
                                [](const std::string& sql)
                                { return sql.rfind("BEGIN", 0) == 0 || sql == "COMMIT"; }),
                  2)
            << c.what;
    }
    EXPECT_EQ(find(local("bass")), (Names{"p1", "p5"}));
    // The number in the log line is the number of records returned. The first check also ties the
    // line to its DEBUG level, while the ones on the whole log below only look for the text.
    EXPECT_FALSE(logTextsAt("DEBUG", "performLocalContentSearch: 4 results").empty());
    EXPECT_FALSE(logTextsAt("DEBUG", "performLocalContentSearch: 0 results").empty());
    const auto log = readLog();
    EXPECT_TRUE(log.contains("performLocalContentSearch: 4 results"));
    EXPECT_TRUE(log.contains("performLocalContentSearch: 0 results"));
}

// Guards the way selected tags are counted. p2 now carries two taggings, t1 and t9, both named
// "Lead". Comparing the number of taggings with the number of selected names would give 2 of 2 and
// let p2 through without "Bass", so distinct names have to be counted. The second check shows that
// the doubled name neither hides p2 nor lists it twice.
TEST_F(LocalContentSearchTest, ARecordCarryingOneNameInTwoTagsDoesNotPassTwoSelectedNames)
{
    addPresetFixture();
    put(QXVDBTag{"t9", "Lead", "Mood"});
    tagRecord("t9", "p2", "preset");
    EXPECT_EQ(find(local({}, {"Lead", "Bass"})), Names{"p1"});
    EXPECT_EQ(find(local({}, {"Lead"})), (Names{"p2", "p1"}));
}

// Pins the exact permutation for each seed value, so a change to the shuffle or to the seed
// derivation shows up here. The table also gives the clamping: 1e20 acts as 1, -1e20 as -1, and
// NaN or infinity as 0. The values 0.5 and -0.5 give different orders, while 1 and -1 happen to
// give the same one.
TEST_F(LocalContentSearchTest, TheShuffleMatchesItsGoldenVectorsAndClampsItsSeedValue)
{
    struct Case
    {
        float value;
        const char* expected;
    };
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
        // The value is clamped first and only then turned into a seed, the same order a query's
        // values go through in the next test.
        const auto seed = QXVDatabaseSearch::shuffleSeed(QXVDatabaseSearch::clampShuffleValue(c.value));
        std::vector<char> items{'A', 'B', 'C', 'D', 'E'};
        QXVDatabaseSearch::shuffle(items, seed);
        EXPECT_EQ(std::string(items.begin(), items.end()), c.expected) << c.value;
        // A list of one element has nothing to swap and must come back as it was for each seed.
        std::vector<char> single{'A'};
        QXVDatabaseSearch::shuffle(single, seed);
        EXPECT_EQ(single, std::vector<char>{'A'});
    }

    addPresetFixture();
    for (const float seed : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto query = local();
        query.sort = 0;
        query.userShuffleSeed = seed;
        // This is the order that seed value 0 gave in the table of queries, so a value that is not
        // finite acts as 0 on the way through a query too.
        EXPECT_EQ(find(query), (Names{"p1", "p5", "p3", "p2"})) << seed;
    }
    auto huge = local();
    huge.sort = 0;
    huge.userShuffleSeed = 1e20f;
    auto one = huge;
    one.userShuffleSeed = 1.0f;
    // Compares two searches instead of naming an order: 1e20 has to be cut to 1 before it reaches
    // the shuffle.
    EXPECT_EQ(find(huge), find(one));
}

// Checks which of a query's two values drives the shuffle. The user's seed wins when it is not 0
// after clamping; otherwise the explore value is used.
TEST_F(LocalContentSearchTest, AQuerysSeedValuesAreClampedBeforeTheShuffle)
{
    // Five records A to E whose statement (name) order is A B C D E.
    std::vector<QXVDBPreset> five;
    // The names double as uuids, so the uuids found can be joined into a string and held against
    // the golden vectors. The records are written out of order, which means that A B C D E can
    // only come from the sort before the shuffle.
    for (const char* name : {"D", "B", "E", "A", "C"})
        five.push_back(makeRecord<QXVDBPreset>(name, "USER", name, name, false, true, false));
    putAll(five);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float user, explore;
        const char* expected;
    };
    // Read with the golden vectors: {-0.5, 0.3} gives EABCD, the order of -0.5, so the explore
    // value is ignored. {nan, 0.5} gives CDABE, the order of 0.5, because NaN becomes 0 and the
    // explore value takes over. {1e20, 0.5} gives EDBAC, since the user's seed is cut to 1 and
    // still counts as set.
    const Case cases[] = {
        {0.0f, 0.0f, "CDEAB"},  {0.0f, 0.5f, "CDABE"},   {1.0f, 0.0f, "EDBAC"}, {-1.0f, 0.0f, "EDBAC"},
        {-0.5f, 0.3f, "EABCD"}, {nan, 0.0f, "CDEAB"},    {inf, 0.0f, "CDEAB"},  {-inf, 0.0f, "CDEAB"},
        {1e20f, 0.0f, "EDBAC"}, {-1e20f, 0.0f, "EDBAC"}, {0.0f, nan, "CDEAB"},  {0.0f, inf, "CDEAB"},
        {0.0f, -inf, "CDEAB"},  {0.0f, 1e20f, "EDBAC"},  {nan, 0.5f, "CDABE"},  {1e20f, 0.5f, "EDBAC"},
    };
    for (const auto& c : cases)
    {
        auto query = local();
        query.sort = 0;
        query.userShuffleSeed = c.user;
        query.exploreShuffleValue = c.explore;
        std::string order;
        for (const auto& uuid : find(query))
            order += uuid;
        EXPECT_EQ(order, c.expected) << "user seed " << c.user << ", explore value " << c.explore;
    }

    // A single record is unchanged under every sort.
    for (const int sort : {0, 1, 2, 7})
        for (const float seed : {0.0f, 0.5f, -1.0f, nan})
        {
            // Of the five names only "C" contains a "c", with case ignored, so the search returns
            // exactly one record.
            auto query = local("c");
            query.sort = sort;
            query.userShuffleSeed = seed;
            EXPECT_EQ(find(query), Names{"C"}) << "sort " << sort << ", seed " << seed;
        }
}

namespace
{
// The two ways a search's read fails: the layer's fault injector fails its
// first statement with SQLite code 1 (retry flag off), or table "tag" is gone
// from a copy of F-P.
struct FailureForm
{
    // Also the suffix of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool dropTagTable;
};

// Starts each form from the filled preset database, so a table dropped in one form is there again
// for the next.
class SearchFailureTest : public LocalContentSearchTest, public ::testing::WithParamInterface<FailureForm>
{
protected:
    SearchFailureTest() : LocalContentSearchTest(&presetFixture) {}
};
} // namespace

// Both forms must look the same from outside: an empty list, totals reset, one ROLLBACK and no
// COMMIT. Six calls are needed because the detailed error blocks stop after five, and the sixth
// call shows what is still logged then.
TEST_P(SearchFailureTest, EachFailureRollsBackLogsItsBlockAndGivesAnEmptyResult)
{
    const auto& form = GetParam();
    if (form.dropTagTable)
        dropTable<QXVDBTag>();
    // Five failing calls log five blocks and the notice once; a sixth only the search's line.
    for (int call = 1; call <= 6; ++call)
    {
        trace().clear();
        // Set again in each round: the failure count is expected to be 1 after each call, not to
        // grow from 1 to 6. The dropped table needs no such step, as it stays gone.
        if (!form.dropTagTable)
            QXVDatabaseTestHooks::setFault(QXVInjectedFault{"SELECT", 1, 1, 1});
        auto failing = local("bass");
        // A leftover total from an earlier search; the check for 0 below shows that a failed
        // search overwrites it.
        failing.totalCount = 7;
        EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(failing).empty()) << call;
        EXPECT_EQ(failing.totalPages, 1) << call;
        EXPECT_EQ(failing.totalCount, 0) << call;
        const auto statements = trace().expanded();
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements.front().rfind("BEGIN", 0), 0u) << call;
        EXPECT_EQ(std::count(statements.begin(), statements.end(), "ROLLBACK"), 1) << call;
        EXPECT_EQ(std::count(statements.begin(), statements.end(), "COMMIT"), 0) << call;
        if (!form.dropTagTable)
        {
            EXPECT_EQ(QXVDatabaseTestHooks::getInjectedFailureCount(), 1) << "not retried";
            ASSERT_EQ(statements.size(), 3u) << "BEGIN, the failed first statement, ROLLBACK";
        }
    }
    // The fault is set through a static function and not on this fixture's database object, so it
    // is taken away as soon as the calls are done.
    QXVDatabaseTestHooks::setFault(std::nullopt);

    // The log in order: B for a failure's block, N for the notice's block, L
    // for the search's own ERROR line.
    std::string order;
    // Gives one letter for each error block, in log order. A block holding the notice text becomes
    // N and the others B, so the expected string is BBBBBN.
    for (const auto& block : readErrorBlocks())
        order += block.size() > 1 && juce::StringArray(block.data(), static_cast<int>(block.size()))
                                         .joinIntoString("\n")
                                         .contains("Exceeded maximum database error log count")
                     ? "N"
                     : "B";
    std::string sequence;
    size_t nextBlock = 0;
    // Walks through the log a second time to place the search's own lines between the blocks. Each
    // opening line of a block takes the next letter from the string above, and each line of the
    // search adds an L. Other lines, at ERROR level or not, add nothing.
    for (const auto& line : readLogLines())
    {
        if (line.level.trim() != "ERROR")
            continue;
        if (line.text == "====================   BEGIN ERROR LOG   ====================" &&
            nextBlock < order.size())
            sequence += order[nextBlock++];
        else if (line.text == "performLocalContentSearch: database operation failed, returning empty results")
            sequence += "L";
    }
    // Calls one to four each give a block and the search's line (BL). The fifth gives its block,
    // then the notice, then the line (BNL). The sixth leaves only L. That makes five B, one N and
    // six L.
    EXPECT_EQ(sequence, "BLBLBLBLBNLL") << form.name;
    const auto log = readLog();
    EXPECT_EQ(countOccurrences(log, "DATABASE ERROR:"), 5);
    EXPECT_EQ(countOccurrences(log, "Exceeded maximum database error log count"), 1);
    EXPECT_EQ(countOccurrences(
                  log, "performLocalContentSearch: database operation failed, returning empty results"),
              6);
    // The last line of the search stands after the notice, so reaching the block limit does not
    // silence the search's own message.
    EXPECT_GT(log.lastIndexOf("performLocalContentSearch: database operation failed"),
              log.indexOf("Exceeded maximum database error log count"));
}

// The generator turns the form's name into the test suffix, so a failure reads "injected" or
// "dropped" instead of an index.
INSTANTIATE_TEST_SUITE_P(Forms, SearchFailureTest,
                         ::testing::Values(FailureForm{"injected", false}, FailureForm{"dropped", true}),
                         [](const auto& instance) { return std::string(instance.param.name); });

//==============================================================================
template <typename T> class LocalTableSearchTest : public LocalContentSearchTest
{
};
using TableKinds = ::testing::Types<QXVDBWavetable, QXVDBSample>;
TYPED_TEST_SUITE(LocalTableSearchTest, TableKinds);

// Repeats the main search checks for the two other kinds, then makes sure that each kind uses its
// own word for taggings and favourites and that the word reaches SQLite as a bound value.
TYPED_TEST(LocalTableSearchTest, WavetablesAndSamplesAreSearchedWithTheirOwnKindWord)
{
    using T = TypeParam;
    // The base class depends on the type parameter, so inherited members need "this->" and their
    // member templates the extra "template" keyword. Without them the compiler does not look into
    // the base.
    this->template addTableFixture<T>();
    auto favourites = this->local();
    favourites.favoritesOnly = true;
    auto user = this->local();
    user.userOnly = true;
    auto shuffled = this->local();
    shuffled.sort = 0;
    auto shuffledUser = shuffled;
    shuffledUser.userShuffleSeed = 0.5f;
    auto recent = this->local();
    recent.sort = 2;
    // "saw vox" is empty because a1 has the one word and a2 the other, and no record has both. The
    // shuffles repeat the preset results by position: seed 0 turns a2, a1, a3, a5 into places 3,
    // 4, 2, 1, just as it turned p2, p3, p1, p5 into p1, p5, p3, p2. The user's seed 0.5 gives
    // places 3, 4, 1, 2, the same as the explore value 0.5 did for presets.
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
        EXPECT_EQ(this->template find<T>(query), expected) << query.textSearch << " sort " << query.sort;
    // a2 is the only recently published record of the fixture.
    EXPECT_EQ(this->template find<T>(recent).front(), "a2");

    this->trace().clear();
    auto query = this->local("bell");
    const auto records = this->search().template performLocalSearch<T>(query);
    // The expanded statements show the bound values in place, while the texts still hold the
    // question marks. Comparing the two tells a bound value from one written into the SQL.
    const auto statements = this->trace().expanded();
    const auto texts = this->trace().texts();
    ASSERT_EQ(records.size(), 1u);
    // These values were set only in the sample fixture. Reading them back shows that the search
    // fills the columns particular to samples, not just the common ones.
    if constexpr (std::is_same_v<T, QXVDBSample>)
    {
        EXPECT_EQ(records[0].key_root, 3);
        EXPECT_EQ(records[0].key_mode, 1);
        EXPECT_EQ(records[0].bpm, 120);
    }
    const std::string kind = "'" + T().taggable_type + "'";
    EXPECT_TRUE(std::any_of(statements.begin(), statements.end(),
                            [&](const std::string& s) {
                                return s.find("LIKE") != std::string::npos &&
                                       s.find(kind) != std::string::npos;
                            }));
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [&](const std::string& s) { return s.find(kind) != std::string::npos; }))
        << "the kind word is bound, never written into the statement";

    // The search needs a query variable it can write its totals to, so the old one is assigned a
    // new query inside the call.
    const auto chips = this->search().getDrilldownTags(
        this->search().template performLocalSearch<T>(query = this->local()), {});
    const auto dark =
        std::find_if(chips.begin(), chips.end(), [](const auto& c) { return c.tag.name == "Dark"; });
    ASSERT_NE(dark, chips.end());
    EXPECT_EQ(dark->count, 1) << "the preset tagging of a5 is not counted";
}

//==============================================================================
namespace
{
// Holds six names with characters that mean something to LIKE, to SQL strings or to UTF-8. "abc"
// is there as the counterpart of "a_c": an underscore read as a wildcard would find both.
class LiteralTextTest : public LocalContentSearchTest
{
protected:
    LiteralTextTest()
    {
        int index = 0;
        std::vector<QXVDBPreset> presets;
        // The last name is split into two literals because a hex escape takes in all hex digits
        // that follow it. Written as one, the "c" of "clair" would become part of the escape.
        for (const char* name : {"100% Pad", "abc", "a_c", "O'Brien Keys", "Back\\Slash",
                                 "\xc3\x89"
                                 "clair Pad"})
        {
            const auto uuid = "l" + std::to_string(++index);
            presets.push_back(makeRecord<QXVDBPreset>(uuid, "USER", name, name, false, true, false));
            ids[name] = uuid;
        }
        putAll(presets);
    }
    // Turns names into the uuids given out by the constructor. A name that is not in the map gives
    // an empty uuid, so a misspelt name makes the comparison fail instead of passing unseen.
    Names ofNames(std::initializer_list<const char*> names)
    {
        Names uuids;
        for (const char* name : names)
            uuids.push_back(ids[name]);
        return uuids;
    }
    // Run once for each locale with the same expected results, so any dependence on the C
    // library's case rules shows up as a difference.
    void checkTable()
    {
        // Case is ignored for ASCII letters alone. The capital E with acute (bytes c3 89) followed
        // by "CLAIR" finds the record, while the small one (c3 a9) does not, and neither does a
        // plain E. Quotes and backslashes are ordinary characters too: a quoted "abc" looks for
        // the quotes themselves, and a backslash with a percent sign finds nothing, as no name
        // holds the two together.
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
            {"\xc3\x89"
             "CLAIR",
             ofNames({"\xc3\x89"
                      "clair Pad"})},
            {"\xc3\xa9"
             "clair",
             {}},
            {"ECLAIR", {}},
            {"pad", ofNames({"100% Pad", "\xc3\x89"
                                         "clair Pad"})},
        };
        for (const auto& [text, expected] : cases)
        {
            // The texts are UTF-8 bytes and have to be decoded as such, or the accented letters
            // would not reach the search as one character.
            auto found = find(local(juce::String::fromUTF8(text)));
            // Both sides are sorted because this table is about which records match and not about
            // their order.
            std::sort(found.begin(), found.end());
            auto sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(found, sorted) << text;
        }
        EXPECT_EQ(find(local()).size(), 6u) << "the table and its rows are intact";
    }
    // Maps each name to its uuid, l1 to l6 in the order of the list in the constructor.
    std::map<std::string, std::string> ids;
};
} // namespace

// Joins two checks: the literal matching gives the same results under two locales, and no
// statement run on the way contains a typed value.
TEST_F(LiteralTextTest, TypedTextIsMatchedLiterallyInEveryLocaleAndNeverWrittenIntoAStatement)
{
    // Drops the statements that wrote the records, so that the rule below is applied to the
    // searches alone.
    trace().clear();
    // Copied into a string at once, because the C library may overwrite the returned buffer on the
    // next setlocale() call. The locale belongs to the whole process and has to be put back for
    // the tests that follow.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    struct Locale
    {
        const char* name;
        bool foldsBeyondAscii; // what the C library's own lower-casing does there
    };
    for (const auto& locale : {Locale{"C", false}, Locale{"C.UTF-8", true}})
    {
        // On a system without C.UTF-8 the test fails here, rather than running the table twice
        // under the same rules and proving nothing.
        ASSERT_NE(std::setlocale(LC_ALL, locale.name), nullptr) << locale.name;
        // The locale really changes the C library's case rules, which the search must not follow.
        EXPECT_EQ(std::towlower(L'\u00C9') == L'\u00E9', locale.foldsBeyondAscii) << locale.name;
        SCOPED_TRACE(locale.name);
        checkTable();
    }
    std::setlocale(LC_ALL, before.c_str());

    const auto texts = trace().texts();
    ASSERT_FALSE(texts.empty());
    // An empty answer means that the statement holds only names and placeholders. The test after
    // this one pins down what the rule reports.
    for (const auto& sql : texts)
        EXPECT_EQ(boundStatementFault(sql), "") << sql;
    // The escape character is a bound value: the expanded statement shows it where the text holds "?".
    const auto expanded = trace().expanded();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& sql)
                            { return sql.find("LIKE ? ESCAPE ?") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(expanded.begin(), expanded.end(),
                            [](const std::string& sql)
                            { return sql.find("ESCAPE '\\'") != std::string::npos; }));
}

// Tests the helper that the literal text test relies on; if it missed something, an empty answer
// there would mean nothing. Quoted table and column names and the digit in an alias like t1 are
// allowed. A quoted text, a bare number, or a LIKE without a bound escape character is reported.
TEST(BoundStatementRuleTest, TheRuleFindsEveryValueWrittenIntoAStatement)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"SELECT \"preset\".\"uuid\" FROM \"preset\" WHERE \"name\" LIKE ? ESCAPE ? AND x = ?", ""},
        {"SELECT \"t1\".\"a\" FROM tag AS t1 WHERE uuid IN (?, ?) LIMIT ?", ""},
        {"SELECT uuid FROM preset WHERE taggable_type = 'preset'", "a quote character"},
        {"SELECT uuid FROM preset WHERE name = \"Lead Pad\"", "a quote character"},
        {"SELECT uuid FROM preset LIMIT 1000", "a number literal"},
        {"SELECT uuid FROM preset WHERE downloaded = 1", "a number literal"},
        {"SELECT uuid FROM preset WHERE name LIKE ?", "a LIKE without a bound pattern and escape character"},
        {"SELECT uuid FROM preset WHERE name LIKE ? ESCAPE '\\'", "a quote character"},
    };
    for (const auto& [sql, fault] : cases)
        EXPECT_EQ(boundStatementFault(sql), fault) << sql;
}

//==============================================================================
TEST_F(LocalContentSearchTest, SearchesPastTheirBoundsAreRefusedBeforeAnyStatement)
{
    // Each refused query has to return empty and leave no statement at all in the trace, not even
    // a BEGIN. The totals are still written, so a caller never sees those of an earlier search.
    addPresetFixture();
    const auto repeated = [](const juce::String& piece, int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << piece;
        return text;
    };
    // 65 tags and 33 different words are each refused, as the table below expects.
    juce::StringArray manyTags;
    for (int i = 0; i < 65; ++i)
        manyTags.add("T" + juce::String(i));
    juce::StringArray manyWords;
    for (int i = 0; i < 33; ++i)
        manyWords.add("w" + juce::String(i));
    // The bytes ff and fe occur in no valid UTF-8 text. They are tried both as the search text and
    // as a tag name, since both end up as bound text.
    const juce::String invalid(juce::CharPointer_UTF8("ab\xff\xfe"));
    struct Case
    {
        QXVBackendSearchQueryData query;
        const char* reason; // nullptr: searched
    };
    // The two cases without a reason mark the edges. 1024 characters with blanks around them are
    // searched, so the length is measured after trimming. 33 times the word "same" is searched
    // although 33 different words are refused, so repeated words count once.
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
        trace().clear();
        auto query = c.query;
        query.totalCount = 5;
        EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(query).empty());
        const auto statements = trace().expanded();
        EXPECT_EQ(query.totalPages, 1);
        EXPECT_EQ(query.totalCount, 0);
        if (c.reason != nullptr)
        {
            EXPECT_TRUE(statements.empty()) << c.reason;
            // The logged length is that of the trimmed text, so the refusals for tags alone report
            // 0 characters. The length also keeps the expected lines of cases with the same reason
            // apart, which lets the check below ask for exactly one line.
            const auto expected = juce::String("Local search refused: ") + c.reason + " (" +
                                  juce::String(c.query.textSearch.trim().length()) + " characters)";
            EXPECT_TRUE(readLog().contains(expected)) << expected;
            EXPECT_EQ(logTextsAt("WARN", expected).size(), 1u) << expected;
        }
        else
            EXPECT_FALSE(statements.empty());
    }
    // A run of 40 is enough to find a shortened copy of the long texts as well.
    EXPECT_FALSE(readLog().contains(repeated("x", 40))) << "the text never reaches the log";
}

// The cap has to be applied after sorting or shuffling. Cutting the 3,000 matches to 1,000 first
// and ordering them afterwards would give another set of records, and the comparison with the
// uncapped result would fail.
TEST_F(ManyPresetsSearchTest, AResultPastTheCapKeepsTheFirstRecordsOfTheFullOrder)
{
    for (const int sort : {1, 0, 2})
    {
        auto full = local();
        full.sort = sort;
        // Only the shuffle (sort 0) uses this value. It is the same in both searches, so the full
        // and the capped run shuffle alike.
        full.exploreShuffleValue = 0.25f;
        const auto all = find(full);
        // Stops the test on a shorter list, since taking the first 1000 elements below would run
        // past its end.
        ASSERT_EQ(all.size(), 3000u);
        search().setMaxResultsForTesting(1000);
        auto capped = full;
        const auto kept = uuidsOf(search().performLocalSearch<QXVDBPreset>(capped));
        // Put back before the checks, because the next round again needs a full result of 3,000 to
        // compare with.
        search().setMaxResultsForTesting(QXVDatabaseSearch::maxLocalSearchResults);
        EXPECT_EQ(kept, Names(all.begin(), all.begin() + 1000)) << "sort " << sort;
        // The total counts all matches, not the 1,000 that were kept.
        EXPECT_EQ(capped.totalCount, 3000);
        EXPECT_EQ(capped.totalPages, 1);
    }
    EXPECT_TRUE(readLog().contains("performLocalContentSearch: 1000 results"));
}

//==============================================================================
TEST_F(LocalContentSearchTest, TheDrillDownCountsTheResultsTagsAndPutsTheSelectedOnesFirst)
{
    // Covers the chips of a given list: how they are counted, how selected names are treated, and
    // what is left when the tagging read fails.
    addPresetFixture();
    auto query = local();
    const auto records = search().performLocalSearch<QXVDBPreset>(query);
    // Fixes the positions, as records[2] is used further down as p1.
    ASSERT_EQ(uuidsOf(records), (Names{"p2", "p3", "p1", "p5"}));
    using Chip = std::tuple<std::string, int, bool, std::string>;
    // Reduces the chips to comparable tuples. The uuid is kept because an empty one marks a
    // selected name that matched no tag in the results.
    const auto chipsOf = [&](const std::vector<QXVDBPreset>& list, const std::vector<std::string>& selected)
    {
        std::vector<Chip> chips;
        for (const auto& chip : search().getDrilldownTags(list, selected))
            chips.emplace_back(chip.tag.name, chip.count, chip.selected, chip.tag.uuid);
        return chips;
    };
    // Of the four results p1 has Lead and Bass, p2 Lead, p3 Dark and p5 Bass, which gives 2, 2 and
    // 1. Bass stands before Lead because equal counts go by name.
    EXPECT_EQ(
        chipsOf(records, {}),
        (std::vector<Chip>{{"Bass", 2, false, "t2"}, {"Lead", 2, false, "t1"}, {"Dark", 1, false, "t4"}}));
    // Selected names come first even when nothing in the list carries them. "Missing" stays as a
    // chip with count 0, so a selection that has stopped matching remains visible.
    EXPECT_EQ(chipsOf(records, {"Dark", "Missing"}), (std::vector<Chip>{{"Dark", 1, true, "t4"},
                                                                        {"Missing", 0, true, ""},
                                                                        {"Bass", 2, false, "t2"},
                                                                        {"Lead", 2, false, "t1"}}));
    // A tag "lead" does exist in the database, but no record of the list carries it, so the chip
    // has count 0 and no uuid. The comparison keeps case, which is why "Lead" is not marked as
    // selected.
    EXPECT_EQ(chipsOf(records, {"lead"}).front(), (Chip{"lead", 0, true, ""}));
    EXPECT_EQ(chipsOf(records, {"lead"}), (std::vector<Chip>{{"lead", 0, true, ""},
                                                             {"Bass", 2, false, "t2"},
                                                             {"Lead", 2, false, "t1"},
                                                             {"Dark", 1, false, "t4"}}))
        << "\"Lead\" stays unselected";
    EXPECT_EQ(chipsOf(records, {"Dark", "Dark"}).size(), 3u);
    EXPECT_EQ(chipsOf(records, {"Dark", "Dark"}).front(), (Chip{"Dark", 1, true, "t4"}))
        << "listed once, selected";
    for (const auto& chip : search().getDrilldownTags(records, {"Dark", "Missing"}))
        if (chip.tag.name == "Missing")
        {
            EXPECT_EQ(chip.tag.type, "");
        }
    // An empty list of records gives no chips at all, not even for a selected name. That differs
    // from a failed read, where the selected names stay.
    EXPECT_TRUE(chipsOf({}, {"Dark"}).empty());

    auto twice = records;
    twice.push_back(records[2]); // p1 again
    // p1 twice and p5 once give 3 for Bass. Lead also reaches 3, from p1 twice and p2, and Bass
    // leads by name.
    EXPECT_EQ(std::get<1>(chipsOf(twice, {}).front()), 3) << "a record listed twice counts twice";

    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"tagging", 1, -1, 1});
    // With the counts unavailable, the selected names are all that is left: listed once, sorted by
    // name and not in the order given, each with count 0.
    EXPECT_EQ(chipsOf(records, {"Dark", "Bass", "Dark"}),
              (std::vector<Chip>{{"Bass", 0, true, ""}, {"Dark", 0, true, ""}}));
}

TEST_F(LocalContentSearchTest, ASearchAskedForItsDrillDownCountsItInTheSameRead)
{
    // Shows that the records and their chips come from one read. The proof is to change the
    // database between that read and any later one.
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
    search().setAfterQueryHookForTesting([&] { execute("DELETE FROM tagging"_sql); });
    // Starts with one blank chip, so the check of the names also shows that the search replaces
    // the list and does not append to it.
    std::vector<QXVDrilldownTag> chips{QXVDrilldownTag()};
    // The second argument is the question whether to stop; an empty function means that it is
    // never asked.
    const auto records = search().performLocalSearch<QXVDBPreset>(query, {}, &chips);
    search().setAfterQueryHookForTesting({});
    EXPECT_EQ(uuidsOf(records), (Names{"p2", "p3", "p1", "p5"}));
    EXPECT_EQ(named(chips), (std::vector<Chip>{{"Bass", 2}, {"Lead", 2}, {"Dark", 1}}));
    // The counterpart of the check above: a separate count for the same records now finds nothing,
    // so the hook did run and the earlier counts were taken before the deletion.
    EXPECT_TRUE(search().getDrilldownTags(records, {}).empty()) << "the taggings are gone now";

    // A search that finds nothing, or is stopped, leaves no chip.
    auto none = local("nothing-matches-this");
    // The list still holds three chips from the search before, so an empty result has to clear it.
    EXPECT_TRUE(search().performLocalSearch<QXVDBPreset>(none, {}, &chips).empty());
    EXPECT_TRUE(chips.empty());
    auto stopped = local();
    EXPECT_TRUE(search()
                    .performLocalSearch<QXVDBPreset>(
                        stopped, [] { return true; }, &chips)
                    .empty());
    EXPECT_TRUE(chips.empty());
}

TEST_F(LocalContentSearchTest, ChipsOfEqualCountsAreOrderedByNameBytesThenUuid)
{
    // All six tags sit on the single record r1. Each count is therefore 1, and only the name and
    // the uuid can decide the order.
    writeTogether(
        [&]
        {
            // Two tags "Same" of different types.
            for (const auto& [uuid, name] : std::vector<std::pair<std::string, std::string>>{{"u3", "arp"},
                                                                                             {"u1", "Bass"},
                                                                                             {"u5", "Leads"},
                                                                                             {"u4", "Lead"},
                                                                                             {"u7", "Same"},
                                                                                             {"u6", "Same"}})
            {
                put(QXVDBTag{uuid, name, uuid == "u7" ? "Mood" : "Genre"});
                tagRecord(uuid, "r1", "preset");
            }
            put(makeRecord<QXVDBPreset>("r1", "K1", "One", "One", true, true, false));
        });
    auto query = local();
    std::vector<std::pair<std::string, std::string>> order;
    for (const auto& chip : search().getDrilldownTags(search().performLocalSearch<QXVDBPreset>(query), {}))
        order.emplace_back(chip.tag.name, chip.tag.uuid);
    // Names are compared byte by byte: capitals come before small letters, which puts "arp" last,
    // and "Lead" comes before the longer "Leads". The two tags "Same" fall back to the uuid, u6
    // before u7, although u7 was written first.
    EXPECT_EQ(
        order,
        (std::vector<std::pair<std::string, std::string>>{
            {"Bass", "u1"}, {"Lead", "u4"}, {"Leads", "u5"}, {"Same", "u6"}, {"Same", "u7"}, {"arp", "u3"}}));

    // A higher count comes before any name, and selected chips before both.
    writeTogether(
        [&]
        {
            // "zz" would be last by name, but it is on both records and its count of 2 moves it
            // ahead of the others.
            put(QXVDBTag{"u9", "zz", "Genre"});
            put(makeRecord<QXVDBPreset>("r2", "K1", "Two", "Two", true, true, false));
            tagRecord("u9", "r1", "preset");
            tagRecord("u9", "r2", "preset");
        });
    using Chip = std::tuple<std::string, int, bool>;
    struct Case
    {
        std::vector<std::string> selected;
        std::vector<Chip> expected;
    };
    // In the second case one selected name marks both tags called "Same". Selected chips follow
    // the same order among themselves: the three with count 1 by name, then "Missing" with 0. "zz"
    // has the highest count and still comes after all of them.
    const std::vector<Case> cases{
        {{},
         {{"zz", 2, false},
          {"Bass", 1, false},
          {"Lead", 1, false},
          {"Leads", 1, false},
          {"Same", 1, false},
          {"Same", 1, false},
          {"arp", 1, false}}},
        {{"arp", "Missing", "Same"},
         {{"Same", 1, true},
          {"Same", 1, true},
          {"arp", 1, true},
          {"Missing", 0, true},
          {"zz", 2, false},
          {"Bass", 1, false},
          {"Lead", 1, false},
          {"Leads", 1, false}}},
    };
    auto both = local();
    const auto records = search().performLocalSearch<QXVDBPreset>(both);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& c : cases)
    {
        std::vector<Chip> chips;
        std::vector<std::string> uuids;
        for (const auto& chip : search().getDrilldownTags(records, c.selected))
        {
            chips.emplace_back(chip.tag.name, chip.count, chip.selected);
            // The tuples of the two "Same" chips are equal, so their order can only be seen from
            // the uuids gathered here.
            if (chip.tag.name == "Same")
                uuids.push_back(chip.tag.uuid);
        }
        EXPECT_EQ(chips, c.expected) << c.selected.size() << " selected";
        EXPECT_EQ(uuids, (std::vector<std::string>{"u6", "u7"})) << "equal names and counts by uuid";
    }
}

// A failed tagging read must not lose the user's selection: the selected names come back without
// counts, and nothing else does.
TEST_F(LocalContentSearchTest, WithTheTaggingSelectFailingTheChipsAreTheSelectedNamesAlone)
{
    addPresetFixture();
    auto query = local();
    // Read before the fault is set, so that only the count fails and not the search it is based
    // on.
    const auto records = search().performLocalSearch<QXVDBPreset>(query);
    ASSERT_EQ(records.size(), 4u);
    struct Case
    {
        std::vector<std::string> selected;
        std::vector<std::string> expected; // each with count 0, selected, no uuid
    };
    // The names come back once each and in byte order, so "lead" follows "Missing" because small
    // letters sort after capitals.
    const std::vector<Case> cases{
        {{}, {}},
        {{"Dark"}, {"Dark"}},
        {{"Dark", "Bass", "Dark"}, {"Bass", "Dark"}},
        {{"lead", "Lead", "Missing"}, {"Lead", "Missing", "lead"}},
    };
    for (const auto& c : cases)
    {
        QXVDatabaseTestHooks::setFault(QXVInjectedFault{"tagging", 1, -1, 1});
        trace().clear();
        std::vector<std::string> names;
        for (const auto& chip : search().getDrilldownTags(records, c.selected))
        {
            names.push_back(chip.tag.name);
            EXPECT_EQ(chip.count, 0) << chip.tag.name;
            EXPECT_TRUE(chip.selected) << chip.tag.name;
            EXPECT_EQ(chip.tag.uuid, "") << chip.tag.name;
            EXPECT_EQ(chip.tag.type, "") << chip.tag.name;
        }
        EXPECT_EQ(names, c.expected);
        // Needed above all for the case without a selection. Its empty list would look the same if
        // the count had been skipped, and this shows that the select was tried and failed.
        EXPECT_GE(QXVDatabaseTestHooks::getInjectedFailureCount(), 1) << "the select failed";
        const auto statements = trace().expanded();
        EXPECT_TRUE(std::any_of(statements.begin(), statements.end(),
                                [](const std::string& sql)
                                { return sql.find("tagging") != std::string::npos; }));
    }
    QXVDatabaseTestHooks::setFault(std::nullopt);
    // The failure leaves nothing behind: the chips are Dark, Bass and Lead again.
    EXPECT_EQ(search().getDrilldownTags(records, {"Dark"}).size(), 3u) << "the next select counts again";
}

//==============================================================================
namespace
{
// Base of the job tests. It switches to the local mode, gives access to the browser's search state
// and records the message that the job posts when its results are in place.
class LocalContentJobTest : public LocalContentSearchTest
{
protected:
    explicit LocalContentJobTest(Builder seed = nullptr) : LocalContentSearchTest(seed) { enterLocalMode(); }

    template <typename T = QXVDBPreset> QXVBrowserSearch<T>& state()
    {
        return *processor->content->template getBrowserSearch<T>();
    }

    // The tests read the results and the recorded messages right after this call, so it has to
    // return only once the result has been published.
    template <typename T = QXVDBPreset> void runJob(const QXVBackendSearchQueryData& query)
    {
        runLocalJob(state<T>(), query);
    }

    // The base class is built before this member, so the processor exists by the time the recorder
    // takes its pointer.
    MessageRecorder bus{processor.get(), {QXVMessageNames::CONTENT_SEARCH_RESULTS_CHANGED}};
};

// The same on a copy of the 3,000 presets.
class ManyPresetsJobTest : public LocalContentJobTest
{
protected:
    ManyPresetsJobTest() : LocalContentJobTest(&manyPresets) {}
};
} // namespace

// Follows one job from the query to the published state: message, flags, totals, rows and chips.
// It then runs a narrower search and a failing one on the same state.
TEST_F(LocalContentJobTest, TheJobPublishesRowsWithPacksAuthorsCountsAndChips)
{
    addPresetFixture();
    auto query = local();
    // A local result is always a single page, so a leftover page number must change neither the
    // rows nor the value 1 in the message.
    query.page = 3;
    // The job publishes only while its query is the current one, so the query is set before each
    // run.
    state().setQuery(query, false);
    state().isSearching = true;
    runJob(query);

    ASSERT_EQ(bus.entries.size(), 1u);
    // The first value is the kind: 2 for presets, while wavetables post 1 and samples 0 in the
    // test below.
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[0]), 2);
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[1]), 1);
    EXPECT_TRUE(bus.entries[0].values[2].isVoid());
    EXPECT_TRUE(bus.entries[0].values[3].isVoid());
    EXPECT_FALSE(state().isSearching.load());
    EXPECT_FALSE(state().isRestoredFromSession.load());
    EXPECT_EQ(state().getQuery().totalPages, 1);
    EXPECT_EQ(state().getQuery().totalCount, 4);

    const auto& rows = state().results.entries;
    ASSERT_EQ(rows.size(), 4u);
    Names order;
    for (const auto& row : rows)
        order.push_back(row.record.uuid);
    EXPECT_EQ(order, (Names{"p2", "p3", "p1", "p5"}));
    // The author is reached through the pack: p2 belongs to K1, and K1 names A1.
    EXPECT_EQ(rows[0].pack.name, "Alpha Pack");
    EXPECT_EQ(rows[0].author.name, "Orla Venn");
    // Pack K2 exists but its author A2 does not. The row gets a blank author that still carries
    // the kind word for its type.
    EXPECT_EQ(rows[1].pack.uuid, "K2");
    EXPECT_EQ(rows[1].author.uuid, "");
    EXPECT_EQ(rows[1].author.taggable_type, "preset_pack_author");
    // p5 names a pack without a record. The blank pack has a content count of -1, which tells "not
    // known" from an empty pack.
    EXPECT_EQ(rows[3].pack.uuid, "");
    EXPECT_EQ(rows[3].pack.taggable_type, "preset_pack");
    EXPECT_EQ(rows[3].pack.content_count, -1);
    for (const auto& row : rows)
    {
        EXPECT_TRUE(row.tags.empty());
        EXPECT_TRUE(row.presetContent.empty());
    }
    // Counts the downloaded records of the pack: p1 and p2 for K1, so two rows share the value 2.
    // K2 gives 1 because p4 is not downloaded, and the missing pack gives -1.
    EXPECT_EQ(rows[0].packDownloadedCount, 2);
    EXPECT_EQ(rows[2].packDownloadedCount, 2);
    EXPECT_EQ(rows[1].packDownloadedCount, 1);
    EXPECT_EQ(rows[3].packDownloadedCount, -1);
    std::vector<std::pair<std::string, int>> chips;
    for (const auto& chip : state().results.drilldownTags)
    {
        chips.emplace_back(chip.tag.name, chip.count);
        EXPECT_FALSE(chip.selected) << chip.tag.name;
    }
    EXPECT_EQ(chips, (std::vector<std::pair<std::string, int>>{{"Bass", 2}, {"Lead", 2}, {"Dark", 1}}));

    // A second run replaces the rows and chips; a failure empties them and still posts.
    query.textSearch = "bass lead";
    state().setQuery(query, false);
    runJob(query);
    // Only p1 has both words, and its two tags make up the two chips.
    ASSERT_EQ(state().results.entries.size(), 1u);
    EXPECT_EQ(state().results.drilldownTags.size(), 2u);
    // Removes the table of tag names, so that running the same query again fails inside the
    // database.
    dropTable<QXVDBTag>();
    runJob(query);
    // Three runs, three messages. A failed search is published like any other, or the browser
    // would go on showing the rows of the run before.
    EXPECT_EQ(bus.entries.size(), 3u);
    EXPECT_TRUE(state().results.entries.empty());
    EXPECT_TRUE(state().results.drilldownTags.empty());
    EXPECT_EQ(state().getQuery().totalPages, 1);
    EXPECT_EQ(state().getQuery().totalCount, 0);
}

// Runs both kinds against tables with equal uuids. Each job has to fill the state of its own kind
// and post its own number.
TEST_F(LocalContentJobTest, WavetableAndSampleJobsPostTheirKindNumbers)
{
    addTableFixture<QXVDBWavetable>();
    addTableFixture<QXVDBSample>();
    runJob<QXVDBWavetable>(local());
    runJob<QXVDBSample>(local());
    ASSERT_EQ(bus.entries.size(), 2u);
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[0]), 1);
    EXPECT_EQ(static_cast<int>(bus.entries[1].values[0]), 0);
    EXPECT_EQ(static_cast<int>(bus.entries[1].values[1]), 1);
    EXPECT_EQ(bus.lines(), (std::vector<std::string>{"CONTENT_SEARCH_RESULTS_CHANGED|1|1|void|void",
                                                     "CONTENT_SEARCH_RESULTS_CHANGED|0|1|void|void"}));
    const auto& wavetables = state<QXVDBWavetable>().results.entries;
    ASSERT_EQ(wavetables.size(), 4u);
    // The last row is a5, whose pack QX has no record. Even the blank pack and author carry the
    // words of their own kind.
    EXPECT_EQ(wavetables.back().pack.taggable_type, "wavetable_pack");
    EXPECT_EQ(wavetables.back().author.taggable_type, "wavetable_pack_author");
    EXPECT_EQ(state<QXVDBSample>().results.entries.back().pack.taggable_type, "sample_pack");
    EXPECT_EQ(state<QXVDBSample>().results.entries.back().author.taggable_type, "sample_pack_author");
}

// 2000 characters are past the length limit, so no statement runs, yet the job still posts its
// message.
TEST_F(LocalContentJobTest, ARefusedSearchPublishesAnEmptyResult)
{
    addPresetFixture();
    auto query = local(juce::String::repeatedString("x", 2000));
    state().setQuery(query, false);
    runJob(query);
    ASSERT_EQ(bus.entries.size(), 1u);
    EXPECT_TRUE(state().results.entries.empty());
    EXPECT_TRUE(state().results.drilldownTags.empty());
    EXPECT_EQ(state().getQuery().totalCount, 0);
}

// Goes through each reason for a refusal and starts each time from a filled result, so that the
// emptying itself is seen.
TEST_F(LocalContentJobTest, EveryRefusedSearchReplacesTheResultsWithAnEmptyOneAndPostsIt)
{
    addPresetFixture();
    juce::StringArray manyTags, manyWords;
    for (int i = 0; i < 65; ++i)
        manyTags.add("T" + juce::String(i));
    for (int i = 0; i < 33; ++i)
        manyWords.add("w" + juce::String(i));
    const juce::String invalid(juce::CharPointer_UTF8("ab\xff\xfe"));
    struct Case
    {
        const char* reason;
        QXVBackendSearchQueryData query;
    };
    const std::vector<Case> cases{
        {"text too long", local(juce::String::repeatedString("x", 1025))},
        {"too many words", local(manyWords.joinIntoString(" "))},
        {"too many tags", local({}, manyTags)},
        {"text is not UTF-8", local(invalid)},
        {"text is not UTF-8", local({}, {invalid})},
    };
    for (const auto& c : cases)
    {
        state().setQuery(local(), false);
        // An ordinary search first, to have four rows that the refused one must remove. Its
        // message is cleared afterwards, so exactly one is expected from the refusal.
        runJob(local());
        ASSERT_EQ(state().results.entries.size(), 4u) << c.reason;
        bus.entries.clear();
        state().setQuery(c.query, false);
        state().isSearching = true;
        runJob(c.query);
        // The message is the same as after a successful search; the refusal can only be seen from
        // the empty result and the log.
        EXPECT_EQ(bus.lines(), std::vector<std::string>{"CONTENT_SEARCH_RESULTS_CHANGED|2|1|void|void"})
            << c.reason;
        EXPECT_TRUE(state().results.entries.empty()) << c.reason;
        EXPECT_TRUE(state().results.drilldownTags.empty()) << c.reason;
        EXPECT_EQ(state().getQuery().totalPages, 1) << c.reason;
        EXPECT_EQ(state().getQuery().totalCount, 0) << c.reason;
        EXPECT_FALSE(state().isSearching.load()) << c.reason;
        EXPECT_FALSE(logTextsAt("WARN", juce::String("Local search refused: ") + c.reason).empty())
            << c.reason;
    }
}

// Tries all four combinations of the two flags. Both must be false after the run, whether or not
// the job found them set.
TEST_F(LocalContentJobTest, TheJobClearsTheSearchingAndRestoredQueryFlagsWhetherTheyWereSetOrNot)
{
    addPresetFixture();
    for (const bool restored : {true, false})
        for (const bool searching : {true, false})
        {
            state().setQuery(local(), false);
            // The flags are set after the query, so the job starts with the values under test
            // whatever setQuery() does to them.
            state().isSearching = searching;
            state().isRestoredFromSession = restored;
            runJob(local());
            EXPECT_FALSE(state().isSearching.load()) << restored << searching;
            EXPECT_FALSE(state().isRestoredFromSession.load()) << restored << searching;
            EXPECT_EQ(state().results.entries.size(), 4u);
        }
}

// The job's database reads can be slow, and the user interface needs the browser's locks
// meanwhile. The test stops the job in the middle of a pack read and tries those locks from its
// own thread.
TEST_F(LocalContentJobTest, NoBrowserLockIsHeldWhileTheJobReadsItsPacks)
{
    addPresetFixture();
    std::promise<void> entered, release;
    // "entered" tells the test that the job has arrived, and "release" lets it go on.
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    std::atomic<int> packReads{0};
    // The latch sits in the job's first read of a pack record, inside the
    // database's own lock.
    trace().onExpanded(
        [&](const std::string& sql)
        {
            if (sql.rfind("SELECT \"preset_pack\".\"uuid\"", 0) != 0)
                return;
            ++packReads;
            // Only the first pack read waits. Later ones pass straight through, since setting the
            // promise a second time would throw.
            if (first.exchange(false))
            {
                entered.set_value();
                released.wait();
            }
        });
    const auto query = local();
    state().setQuery(query, false);
    QXVLocalSearchJob<QXVDBPreset> job(processor.get(), query, state().getGeneration(), 0);
    // The job needs a thread of its own, because the callback blocks it until this test has looked
    // at the locks.
    std::thread worker([&] { job.runJob(); });
    // Waits with a limit, so a job that never reads a pack gives a failed check and not a test
    // that hangs. The release and the join below run in either case.
    const bool reached = entered.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(reached);
    if (reached)
    {
        EXPECT_FALSE(access().getLock().tryEnter()) << "the job is inside its database read";
        // try_to_lock reports at once whether another thread holds the mutex, so a held lock fails
        // the check and does not block the test.
        std::unique_lock<std::recursive_mutex> resultsLock(state().results.resultsLock, std::try_to_lock);
        std::unique_lock<std::recursive_mutex> searchLock(state().queryLock, std::try_to_lock);
        EXPECT_TRUE(resultsLock.owns_lock());
        EXPECT_TRUE(searchLock.owns_lock());
    }
    // Has to come before the join, as the worker is still waiting on this promise.
    release.set_value();
    worker.join();
    trace().clear();
    // The result is published through the message loop, so the test has to run that loop before it
    // looks at the rows.
    ASSERT_TRUE(dispatchUntil([&] { return bus.entries.size() == 1; }, 10000));
    std::set<std::string> packs;
    for (const auto& row : state().results.entries)
        packs.insert(row.record.pack_id);
    EXPECT_EQ(state().results.entries.size(), 4u);
    // The four rows use three packs: K1 twice, K2 and KX. KX has no record, but looking for it
    // counts as a read as well.
    EXPECT_EQ(packReads.load(), static_cast<int>(packs.size())) << "each distinct pack is read once";
}

// Starts job A, holds it after its query, lets a newer query run to its end and then releases A.
// A's late result must be dropped without touching rows, totals, flag or messages.
TEST_F(ManyPresetsJobTest, ANewerQueryWinsOverASlowerOlderJobWhoseLocksStayFree)
{
    addPresetFixture();
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    search().setAfterQueryHookForTesting(
        [&]
        {
            // The hook also runs for the newer search, on another thread. The exchange lets only
            // job A wait, so the second search can finish while A is held.
            if (first.exchange(false))
            {
                entered.set_value();
                released.wait();
            }
        });
    const auto queryA = local();
    state().setQuery(queryA, false);
    // The job takes the generation of query A with it. The newer setQuery() below makes that
    // number out of date, which is how the job later finds that its result is no longer wanted.
    QXVLocalSearchJob<QXVDBPreset> jobA(processor.get(), queryA, state().getGeneration(), 0);
    std::thread workerA([&] { jobA.runJob(); });
    entered.get_future().wait();
    {
        // Job A holds its matches; the browser's locks are free meanwhile.
        std::unique_lock<std::recursive_mutex> searchLock(state().queryLock, std::try_to_lock);
        std::unique_lock<std::recursive_mutex> resultsLock(state().results.resultsLock, std::try_to_lock);
        EXPECT_TRUE(searchLock.owns_lock());
        EXPECT_TRUE(resultsLock.owns_lock());
    }

    state().setQuery(local("bass"), false);
    // The newer search goes through the browser's normal start and not through a job built by
    // hand.
    state().searchIfDirty();
    ASSERT_TRUE(dispatchUntil([&] { return bus.entries.size() == 1; }, 10000));
    EXPECT_FALSE(state().isSearching.load());
    state().isSearching = true; // only the latest search start may clear it
    release.set_value();
    workerA.join();
    // Runs the message loop a little longer, so that a message wrongly posted by job A would
    // arrive before the count is checked.
    runMessageLoopFor(30);
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    search().setAfterQueryHookForTesting({});

    EXPECT_EQ(bus.entries.size(), 1u);
    Names order;
    for (const auto& row : state().results.entries)
        order.push_back(row.record.uuid);
    // The results of "bass". Job A searched with empty text and would have brought thousands of
    // rows.
    EXPECT_EQ(order, (Names{"p1", "p5"}));
    EXPECT_EQ(state().results.drilldownTags.size(), 2u);
    EXPECT_EQ(state().getQuery().totalCount, 2);
    EXPECT_TRUE(state().isSearching.load());
    EXPECT_TRUE(readLog().contains("Local search result dropped: query changed"));
    EXPECT_EQ(logTextsAt("DEBUG", "Local search result dropped: query changed").size(), 1u);
}

// A job whose query has been replaced should give up between statements. The test changes the
// query during the first search statement and records what the job still sends to the database.
TEST_F(ManyPresetsJobTest, AQueryChangedDuringTheFirstStatementStopsTheJobThere)
{
    auto query = local("mass 0 1");
    state().setQuery(query, false);
    // Taken before the change, so the job runs with the number that the callback is about to make
    // out of date.
    const auto generation = state().getGeneration();
    std::vector<std::string> after;
    std::atomic<bool> changed{false};
    // Called on the job's thread while it runs its statement, so the change falls within the
    // search on each run and depends on no timing. The list is written by that thread alone and
    // read after the join.
    trace().onText(
        [&](const std::string& sql)
        {
            if (changed)
                after.push_back(sql);
            else if (sql.find("LIKE") != std::string::npos)
            {
                changed = true;
                auto newer = query;
                newer.textSearch = "other";
                state().setQuery(newer, false);
            }
        });
    QXVLocalSearchJob<QXVDBPreset> job(processor.get(), query, generation, 0);
    std::thread worker([&] { job.runJob(); });
    worker.join();
    trace().clear();
    runMessageLoopFor(30);
    ASSERT_TRUE(changed.load());
    // Closing the transaction is still allowed; only a further SELECT would mean that the job went
    // on searching.
    for (const auto& sql : after)
        EXPECT_EQ(sql.find("SELECT"), std::string::npos) << sql;
    // The abandoned job posts nothing and publishes no empty result either, as that would wipe
    // what the newer query is about to show.
    EXPECT_TRUE(bus.entries.empty());
    EXPECT_TRUE(state().results.entries.empty());
}

// Covers the entry used by the pickers: it must not wait for the database, it calls back on the
// message thread, and it stays silent if its owner has gone by then.
TEST_F(LocalContentJobTest, ThePickersEntryReturnsAtOnceAndCallsBackOnlyWhileItsOwnerLives)
{
    addPresetFixture();
    std::promise<void> held, done;
    auto finished = done.get_future().share();
    // The lock may be entered again by the thread that holds it, so another thread has to hold it
    // for the calls below to meet a busy database.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock lock(access().getLock());
            held.set_value();
            finished.wait();
        });
    // Without this wait the searches might start before the lock is taken, and the test would no
    // longer show that the call does not block.
    held.get_future().wait();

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
    // The owner goes away while the lock still holds up the search, so it is certainly gone before
    // a result can be delivered.
    gone.reset();
    done.set_value();
    holder.join();

    ASSERT_TRUE(dispatchUntil([&] { return called; }, 10000));
    // Leaves time for the second callback to arrive if it were going to; the first one alone would
    // end the wait above.
    runMessageLoopFor(50);
    EXPECT_EQ(found, (Names{"p2", "p3", "p1", "p5"}));
    EXPECT_EQ(chips.size(), 3u);
    EXPECT_FALSE(goneCalled);
}
