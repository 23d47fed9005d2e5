// The local preset-pack search: the query over the content database (words
// matched literally, filters, selected tags, kinds kept apart), the drill-down
// chips, the shuffle and the job that publishes a search's results.

#include "LocalSearchTestSupport.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVLocalSearchJob.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace tessaly::test;

namespace
{
// uuids of the fixture packs, by index.
std::string packId(int index)
{
    // The index is zero-padded to twelve digits to fill the last group of a uuid: packId(2) gives
    // aaaaaaaa-0000-4000-8000-000000000002.
    return juce::String::formatted("aaaaaaaa-0000-4000-8000-%012d", index).toStdString();
}
std::string presetId(int pack, int index)
{
    // The pack number goes into the second group, so two packs can both have a preset 1:
    // presetId(8, 3) gives bbbbbbbb-0008-4000-8000-000000000003.
    return juce::String::formatted("bbbbbbbb-%04d-4000-8000-%012d", pack, index).toStdString();
}
std::string tagId(const std::string& name)
{
    // The id depends on nothing but the name, case included, so tagging two items with the same
    // name points both at one tag row.
    return "tag-" + name;
}

// Keeps the order of the packs, so a comparison with a list of names checks the sorting as well as
// the selection.
std::vector<std::string> namesOf(const std::vector<QXVDBPresetPack>& packs)
{
    std::vector<std::string> names;
    for (const auto& pack : packs)
        names.push_back(pack.name);
    return names;
}

// Fixture for searches run directly on the database. Its helpers write rows under predictable ids,
// and the find helpers turn a search into a list of names in a fixed order.
class LocalPackSearchTest : public LocalSearchDatabaseTest
{
protected:
    // Empties packs, presets, taggings and favourites so that a test can fill the database more
    // than once. Rows of the tag table stay, but with the taggings gone they are tied to no pack.
    void clearPacks()
    {
        execute("DELETE FROM {0}"_sql, {&tableOf<QXVDBPresetPack>()});
        execute("DELETE FROM {0}"_sql, {&tableOf<QXVDBPreset>()});
        execute("DELETE FROM tagging"_sql);
        execute("DELETE FROM favorite"_sql);
    }

    // Returns the row as written, so that a caller can change a field and put it again under the
    // same uuid. The job test sets author_id this way.
    QXVDBPresetPack addPack(int index, const std::string& name, bool factory = true, bool recent = false)
    {
        QXVDBPresetPack pack;
        pack.uuid = packId(index);
        pack.name = name;
        pack.factory = factory;
        pack.recently_published = recent;
        put(pack);
        return pack;
    }

    // Ties the preset to its pack through pack_id, which has to be built with the same packId as
    // the pack itself. The two flags are independent: a factory preset need not be downloaded.
    void addPreset(int pack, int index, bool downloaded, bool factory)
    {
        QXVDBPreset preset;
        preset.uuid = presetId(pack, index);
        preset.pack_id = packId(pack);
        preset.name = "P" + std::to_string(index);
        preset.downloaded = downloaded;
        preset.factory = factory;
        put(preset);
    }

    // Writes the tag and the tagging that links it to an item. The kind is part of the link
    // because uuids may repeat between kinds, as USER does in the fixture.
    void tag(const std::string& uuid, const std::string& name,
             const char* kind = QXVTaggableTypes::presetPack)
    {
        put(QXVDBTag{tagId(name), name, "Genre"});
        put(QXVDBTagging{tagId(name), uuid, kind});
    }

    // The packs of the search table.
    void addFixture()
    {
        writeTogether([&] { writeFixture(); });
    }
    void writeFixture()
    {
        // Packs 1 and 2 share the word Deep, and just the first carries the tag Bass. A search for
        // both words therefore has to join a name match with a tag match.
        addPack(1, "Deep Space");
        addPreset(1, 1, true, true);
        tag(packId(1), "Bass");
        addPack(2, "Deep Blue");
        addPreset(2, 1, true, true);
        // Would be found by a_c if the underscore acted as an SQL LIKE wildcard.
        addPack(3, "abc");
        addPreset(3, 1, true, true);
        // The one name with a percent sign. As a wildcard, % would bring back the whole fixture
        // instead of this pack.
        addPack(4, "100% Pads");
        addPreset(4, 1, true, true);
        addPack(5, "O'Brien Keys");
        addPreset(5, 1, true, true);
        // A pack without presets for either value of the factory flag; the downloaded filter
        // treats the two differently.
        addPack(6, "Factory Empty");
        addPack(7, "User Empty", false);
        addPack(8, "Partial");
        addPreset(8, 1, true, true);
        // With preset 1 above and preset 5 below, Partial has five presets: one downloaded, four
        // from the factory and one that is neither.
        for (int i = 2; i <= 4; ++i)
            addPreset(8, i, false, true);
        addPreset(8, 5, false, false);
        addPack(9, "Warm Pad Pack");
        addPreset(9, 1, true, true);
        tag(packId(9), "Warm");
        tag(packId(9), "Pad");
        // Every kind has a pack "USER": the sample pack's favourite and tagging
        // must not count for the preset pack.
        QXVDBPresetPack user;
        user.uuid = "USER";
        user.name = "User Pack";
        user.factory = false;
        put(user);
        QXVDBSamplePack samplePack;
        samplePack.uuid = "USER";
        samplePack.name = "User Samples";
        put(samplePack);
        put(QXVDBFavorite{"USER", QXVTaggableTypes::samplePack, false});
        tag("USER", "Warm", QXVTaggableTypes::samplePack);
    }

    // Works on a copy because the search writes totals into the query it is given, and forces sort
    // 1, by name. The expected lists rely on that order, which ignores case: abc stands before
    // Deep Blue, though in byte order it would come last.
    std::vector<std::string> find(const QXVBackendSearchQueryData& query)
    {
        auto copy = query;
        copy.sort = 1;
        return namesOf(search().performLocalSearch<QXVDBPresetPack>(copy));
    }
    std::vector<std::string> findText(const juce::String& text)
    {
        QXVBackendSearchQueryData query;
        query.textSearch = text;
        return find(query);
    }
    // Selected tags go in a field of their own and follow stricter rules than typed words: whole
    // names, case included.
    std::vector<std::string> findTags(const juce::StringArray& tags)
    {
        QXVBackendSearchQueryData query;
        query.selectedTags = tags;
        return find(query);
    }
};

using Names = std::vector<std::string>;
} // namespace

TEST_F(LocalPackSearchTest, WordsAreMatchedLiterallyInNamesAndTagsAndEveryWordMustMatch)
{
    addFixture();
    // The ten fixture packs in the order of sort 1, the result when a text holds no words.
    const Names everything{"100% Pads",    "abc",     "Deep Blue",  "Deep Space", "Factory Empty",
                           "O'Brien Keys", "Partial", "User Empty", "User Pack",  "Warm Pad Pack"};
    struct Case
    {
        const char* text;
        Names expected;
    };
    // In "  Deep   Bass " the extra spaces yield no empty words: deep finds packs 1 and 2 by name,
    // bass finds pack 1 by its tag, and the intersection is Deep Space. Quotation marks do not
    // group words but belong to the word, so "deep" in quotes finds nothing.
    const Case cases[] = {
        {"", everything},
        {" \t \r\n ", everything},
        {"  Deep   Bass ", {"Deep Space"}},
        {"DEEP", {"Deep Blue", "Deep Space"}},
        {"a_c", {}},
        {"%", {"100% Pads"}},
        {"_", {}},
        {"\\", {}},
        {"o'brien", {"O'Brien Keys"}},
        {"\"deep\"", {}},
        {"deep nothingmatches", {}},
        {"pad", {"100% Pads", "Warm Pad Pack"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findText(c.text), c.expected) << "text [" << c.text << "]";
}

TEST_F(LocalPackSearchTest, SelectedTagsMustAllBeCarriedExactlyAndByThePackItself)
{
    addFixture();
    EXPECT_EQ(findTags({"Warm", "Pad"}), Names{"Warm Pad Pack"});
    // Typed text ignores case, but a selected tag does not: the tag is stored as Warm.
    EXPECT_EQ(findTags({"warm"}), Names{});
    // Comparing the number of matching tags with the length of the list would ask for two here and
    // find one, so repeated names have to be merged first.
    EXPECT_EQ(findTags({"Warm", "Warm"}), Names{"Warm Pad Pack"}) << "a name given twice counts once";
    EXPECT_EQ(findTags({"Warm"}), Names{"Warm Pad Pack"})
        << "the sample pack USER's tagging is not the preset pack's";
    // Warm belongs to pack 9 and Bass to pack 1, so no single pack carries both.
    EXPECT_EQ(findTags({"Warm", "Bass"}), Names{});
}

TEST_F(LocalPackSearchTest, TheFiltersFollowTheDownloadedUserFavouriteAndPackRules)
{
    addFixture();
    // Of the ten packs just Factory Empty drops out. One downloaded preset of five is enough for
    // Partial, and User Empty stays without presets because it is not a factory pack.
    QXVBackendSearchQueryData downloaded;
    downloaded.downloadedOnly = true;
    EXPECT_EQ(find(downloaded), (Names{"100% Pads", "abc", "Deep Blue", "Deep Space", "O'Brien Keys",
                                       "Partial", "User Empty", "User Pack", "Warm Pad Pack"}));

    // The pack's own factory flag does not decide this. Partial is listed for its one preset that
    // is not from the factory, and Factory Empty is listed because it has no presets at all.
    QXVBackendSearchQueryData user;
    user.userOnly = true;
    EXPECT_EQ(find(user), (Names{"Factory Empty", "Partial", "User Empty", "User Pack"}));

    QXVBackendSearchQueryData favourites;
    favourites.favoritesOnly = true;
    EXPECT_EQ(find(favourites), Names{}) << "the sample pack's favourite row is not the preset pack's";
    // The same search is repeated after a favourite of the preset pack kind is added, so the
    // change from no result to Deep Blue comes from this row alone.
    put(QXVDBFavorite{packId(2), QXVTaggableTypes::presetPack, false});
    EXPECT_EQ(find(favourites), Names{"Deep Blue"});

    QXVBackendSearchQueryData pack;
    // A well-formed uuid that no pack has must give an empty result rather than switch the filter
    // off.
    pack.pack = "ffffffff-0000-4000-8000-000000000000";
    EXPECT_EQ(find(pack), Names{});
    pack.pack = juce::String(packId(2));
    EXPECT_EQ(find(pack), Names{"Deep Blue"});
    // The pack filter and the text apply together: Deep Blue is the chosen pack but lacks the word
    // space.
    pack.textSearch = "space";
    EXPECT_EQ(find(pack), Names{});
}

TEST_F(LocalPackSearchTest, OneTransactionHoldsALookupPerWordUntilTheFirstEmptyIntersection)
{
    addFixture();
    // Drops the statements of the fixture's own writes, so that the count below covers the search
    // alone.
    trace().clear();
    QXVBackendSearchQueryData query;
    // The word without a match stands in the middle: the lookup for deep leaves two packs, the
    // second word leaves none, and space must not be looked up although Deep Space would match it.
    query.textSearch = "deep nothingmatches space";
    query.sort = 1;
    auto packs = search().performLocalSearch<QXVDBPresetPack>(query);
    const auto statements = trace().expanded();
    EXPECT_TRUE(packs.empty());
    // The four are the begin, two word lookups and the commit; the list of statements is printed
    // on failure.
    ASSERT_EQ(statements.size(), 4u) << juce::StringArray(
                                            [&]
                                            {
                                                juce::StringArray lines;
                                                for (const auto& s : statements)
                                                    lines.add(s);
                                                return lines;
                                            }())
                                            .joinIntoString("\n");
    // A prefix test: rfind with position 0 can match only at the start, so words after BEGIN do
    // not matter.
    EXPECT_EQ(statements.front().rfind("BEGIN", 0), 0u);
    EXPECT_NE(statements[1].find("'%deep%'"), std::string::npos);
    EXPECT_NE(statements[2].find("'%nothingmatches%'"), std::string::npos);
    EXPECT_EQ(statements[3], "COMMIT") << "an empty intersection ends the query: no pack can match";
    for (const auto& s : statements)
        EXPECT_EQ(s.find("space"), std::string::npos) << "no lookup after the empty intersection: " << s;
}

TEST_F(LocalPackSearchTest, TheDrillDownChipsCountResultsPutSelectedTagsFirstAndKeepKindsApart)
{
    // The taggings give Bass on three packs, Dark on two, Airy and Zen on one each. The sample
    // pack tagging of packId(3) would raise Zen to two if kinds were mixed.
    std::vector<QXVDBPresetPack> packs;
    writeTogether(
        [&]
        {
            for (int i = 1; i <= 4; ++i)
                packs.push_back(addPack(i, "Pack " + std::to_string(i)));
            for (int i = 1; i <= 3; ++i)
                tag(packId(i), "Bass");
            tag(packId(1), "Dark");
            tag(packId(2), "Dark");
            tag(packId(4), "Airy");
            tag(packId(4), "Zen");
            put(QXVDBTagging{tagId("Zen"), packId(3),
                             QXVTaggableTypes::samplePack}); // another kind's tagging
        });

    // Zen matches a tag of the results and is marked; bass differs in case from Bass, so it is
    // added as a separate chip with count 0.
    const auto chips = search().getDrilldownTags(packs, {"bass", "Zen"});
    std::vector<std::tuple<std::string, int, bool>> seen;
    for (const auto& chip : chips)
        seen.emplace_back(chip.tag.name, chip.count, chip.selected);
    // Selected chips come first, then higher counts, so Zen with 1 precedes bass with 0, and Bass,
    // Dark and Airy follow with 3, 2 and 1.
    const std::vector<std::tuple<std::string, int, bool>> expected{
        {"Zen", 1, true}, {"bass", 0, true}, {"Bass", 3, false}, {"Dark", 2, false}, {"Airy", 1, false}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(chips[1].tag.uuid, "") << "an appended selected name has no uuid";
    EXPECT_EQ(chips[2].tag.uuid, tagId("Bass"));
    EXPECT_EQ(chips[2].tag.type, "Genre");

    // Without packs there are no chips, not even for a selected name.
    EXPECT_TRUE(search().getDrilldownTags(std::vector<QXVDBPresetPack>{}, {"Bass"}).empty());
}

TEST_F(LocalPackSearchTest, ChipsOfEqualSelectionCountAndNameAreOrderedByUuid)
{
    // The name outranks the uuid, so Other with u2 leads. The two chips named Same then go by
    // uuid; ordering them by type would put u3 before u1.
    std::vector<QXVDrilldownTag> chips(3);
    chips[0].tag = {"u3", "Same", "A"};
    chips[1].tag = {"u1", "Same", "B"};
    chips[2].tag = {"u2", "Other", "C"};
    for (auto& chip : chips)
        chip.count = 2;
    QXVDrilldownTags::sort(chips);
    EXPECT_EQ(chips[0].tag.uuid, "u2");
    EXPECT_EQ(chips[1].tag.uuid, "u1");
    EXPECT_EQ(chips[2].tag.uuid, "u3");
}

TEST(DrilldownMergeTest, ASelectedNameMarksEveryChipOfThatNameAndAddsOnlyMissingNames)
{
    std::vector<QXVDrilldownTag> chips(3);
    chips[0].tag = {"u1", "Warm", "Mood"};
    chips[1].tag = {"u2", "Warm", "Genre"};
    chips[2].tag = {"u3", "warm", "Genre"};
    // The return value tells whether a chip was added. Both Warm chips are merely marked here, so
    // it is false and the size stays three.
    EXPECT_FALSE(QXVDrilldownTags::mergeSelected(chips, {"Warm", "Warm"}));
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_TRUE(chips[0].selected);
    EXPECT_TRUE(chips[1].selected);
    EXPECT_FALSE(chips[2].selected) << "names match exactly";
    // Cold is given twice but added once, which takes the list from three chips to four.
    EXPECT_TRUE(QXVDrilldownTags::mergeSelected(chips, {"Cold", "Warm", "Cold"}));
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(chips[3].tag.name, "Cold");
    EXPECT_EQ(chips[3].tag.uuid, "");
    EXPECT_EQ(chips[3].count, 0);
    EXPECT_TRUE(chips[3].selected);
}

TEST_F(LocalPackSearchTest, TheShuffleIsTheSameForOneSeedOnEveryPlatform)
{
    std::mt19937 reference;
    EXPECT_EQ(reference(), 3499211612u) << "the standard fixes MT19937's output";

    writeTogether(
        [&]
        {
            // One-letter names from A to J let the resulting order be written as a single string.
            for (int i = 0; i < 10; ++i)
                addPack(i + 1, std::string(1, static_cast<char>('A' + i)));
        });
    struct Case
    {
        float seed;
        float daily;
        uint32_t expectedSeed;
        const char* order;
    };
    // The expected seeds fit (value + 1) / 2 * 2^32, wrapped to 32 bits: 0.25 gives 0.625 * 2^32 =
    // 2684354560, and 1.0 gives exactly 2^32, which wraps to 0. The orders are tied to these
    // seeds, so a change to the shuffle's steps changes the strings.
    const Case cases[] = {{0.25f, 0.9f, 2684354560u, "FBEACJDHIG"},
                          {-0.5f, 0.9f, 1073741824u, "IGBJHDAFEC"},
                          {1.0f, 0.9f, 0u, "EIGHCDBJFA"},
                          {0.0f, 0.0f, 2147483648u, "CDEAHFJGBI"}};
    for (const auto& c : cases)
    {
        // A user seed of 0 counts as not set and the daily value takes its place; the first three
        // cases have a user seed, which wins over 0.9.
        EXPECT_EQ(QXVDatabaseSearch::shuffleSeed(c.seed != 0.0f ? c.seed : c.daily), c.expectedSeed);
        QXVBackendSearchQueryData query;
        query.sort = 0;
        query.userShuffleSeed = c.seed;
        query.exploreShuffleValue = c.daily;
        std::string order;
        for (const auto& name : namesOf(search().performLocalSearch<QXVDBPresetPack>(query)))
            order += name;
        EXPECT_EQ(order, c.order) << "seed " << c.seed;
    }
}

TEST_F(LocalPackSearchTest, RecentSortPutsRecentlyPublishedPacksFirstKeepingTheQueryOrder)
{
    for (const int count : {10, 100})
    {
        std::vector<std::string> recent, rest;
        writeTogether(
            [&]
            {
                // Empties the tables before the second round, so that its hundred packs do not mix
                // with the ten of the first.
                clearPacks();
                for (int i = 0; i < count; ++i)
                {
                    // Three digits make the order by name equal the order of the numbers: Pack 009
                    // sorts before Pack 010.
                    const auto name = juce::String::formatted("Pack %03d", i).toStdString();
                    // Spreads the recent packs among the others. For ten packs these are 1, 4 and
                    // 7, so the sort has to move them forward.
                    const bool isRecent = i % 3 == 1;
                    addPack(i + 1, name, true, isRecent);
                    (isRecent ? recent : rest).push_back(name);
                }
            });
        QXVBackendSearchQueryData query;
        query.sort = 2;
        // Within both groups the packs keep the order in which they were written; the sort may
        // split the list but not reorder either part.
        auto expected = recent;
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(namesOf(search().performLocalSearch<QXVDBPresetPack>(query)), expected)
            << count << " packs";
        query.sort = 1;
        std::vector<std::string> byName = expected;
        std::sort(byName.begin(), byName.end());
        EXPECT_EQ(namesOf(search().performLocalSearch<QXVDBPresetPack>(query)), byName);
        // The search has stored these totals in the query passed to it. A hundred packs still make
        // one page.
        EXPECT_EQ(query.totalPages, 1);
        EXPECT_EQ(query.totalCount, count);
    }
}

TEST_F(LocalPackSearchTest, ADatabaseFailureThrowsAndRollsTheTransactionBack)
{
    addFixture();
    // With the table gone, the lookup fails after the transaction has begun, which is the case
    // that needs a rollback.
    dropTable<QXVDBPresetPack>();
    QXVBackendSearchQueryData query;
    query.textSearch = "deep";
    access().safeOperation(
        [&]
        {
            // Calls the inner query directly, where the error still reaches the caller; the job
            // further down turns such a failure into an empty result.
            EXPECT_THROW(search()._selectPackRecords<QXVDBPresetPack>(query, {}), std::system_error);
            EXPECT_FALSE(access().storage().isInTransaction());
        });
    // A second connection of the test's own finds the file unlocked.
    const SearchStatementTrace::Pause pause;
    QXVDatabaseStorage second(access().storage().getPath());
    second.open();
    // An immediate transaction asks for the write lock at its start, so a lock left behind by the
    // failed search would show here or in the write and commit that follow.
    EXPECT_NO_THROW(second.begin(QXVTransactionMode::immediate));
    EXPECT_NO_THROW(second.execute("CREATE TABLE probe (x INTEGER)"_sql));
    EXPECT_NO_THROW(second.commit());
}

//==============================================================================
namespace
{
// Runs searches through the processor's own pack search instead of the database alone, so the
// tests can check the published results, the search's flags and the notices.
class LocalSearchJobTest : public LocalPackSearchTest
{
protected:
    LocalSearchJobTest() { enterLocalMode(); }

    // Returns a reference to the live search, so a change made through it is what the job sees.
    QXVBrowserSearch<QXVDBPresetPack>& packSearch() { return *processor->content->presets().packSearch; }

    // Runs a job for the search's present query on a pool-like thread and
    // delivers the bus messages.
    void runJob(const QXVBackendSearchQueryData& query) { runLocalJob(packSearch(), query); }

    // As a member it is set up before the constructor's body runs, so it is already listening when
    // enterLocalMode is called.
    MessageRecorder bus{processor.get(), {QXVMessageNames::PACK_SEARCH_RESULTS_CHANGED}};
};
} // namespace

TEST_F(LocalSearchJobTest, TheJobPublishesEntriesAuthorsCountsChipsAndTotalsAndPostsPageOne)
{
    addFixture();
    QXVDBPresetPackAuthor author;
    author.uuid = "cccccccc-0000-4000-8000-000000000001";
    author.name = "Orla Venn";
    put(author);
    // Writes pack 1 again under its uuid, so the fixture's preset and Bass tag still belong to it;
    // they supply the download count and the chip checked below.
    auto withAuthor = addPack(1, "Deep Space");
    withAuthor.author_id = author.uuid;
    put(withAuthor);
    auto missingAuthor = addPack(2, "Deep Blue");
    // Points to an author that has no row, to show that the pack is still listed.
    missingAuthor.author_id = "cccccccc-0000-4000-8000-000000000099";
    put(missingAuthor);

    auto query = packSearch().getQuery();
    query.textSearch = "deep";
    query.sort = 1;
    query.page = 3; // the search's own page does not reach the notice
    // The search must hold the query before the job starts, because a job whose query has since
    // changed is dropped.
    packSearch().setQuery(query, false);
    // Both flags are raised by hand, since this test skips the normal search start; the job has to
    // clear them.
    packSearch().isSearching = true;
    packSearch().isRestoredFromSession = true;
    runJob(query);

    ASSERT_EQ(bus.entries.size(), 1u);
    // The notice carries the result count and then the page, which is 1 although the query asked
    // for 3.
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[0]), 2);
    EXPECT_EQ(static_cast<int>(bus.entries[0].values[1]), 1);
    EXPECT_TRUE(bus.entries[0].values[2].isVoid());
    EXPECT_FALSE(packSearch().isSearching.load());
    EXPECT_FALSE(packSearch().isRestoredFromSession.load());
    EXPECT_EQ(packSearch().getQuery().totalPages, 1);
    EXPECT_EQ(packSearch().getQuery().totalCount, 2);
    const auto& rows = packSearch().results.entries;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pack.name, "Deep Blue");
    EXPECT_EQ(rows[0].author.taggable_type, "preset_pack_author") << "a fresh author for a missing row";
    EXPECT_EQ(rows[0].author.name, "");
    EXPECT_EQ(rows[1].author.name, "Orla Venn");
    EXPECT_EQ(rows[1].packDownloadedCount, 1);
    ASSERT_EQ(packSearch().results.drilldownTags.size(), 1u);
    EXPECT_EQ(packSearch().results.drilldownTags[0].tag.name, "Bass");
    EXPECT_TRUE(readLog().contains("performLocalPackSearch: 2 results"));
}

TEST_F(LocalSearchJobTest, AnEmptyResultAndAFailedDatabaseStillPostTheNotice)
{
    addFixture();
    auto query = packSearch().getQuery();
    query.textSearch = "nothingmatches";
    // Bass would be kept as a selected chip if the results were not empty.
    query.selectedTags = {"Bass"};
    packSearch().setQuery(query, false);
    runJob(query);
    ASSERT_EQ(bus.entries.size(), 1u);
    EXPECT_TRUE(packSearch().results.entries.empty());
    EXPECT_TRUE(packSearch().results.drilldownTags.empty()) << "no result, no chip, selected or not";
    EXPECT_EQ(packSearch().getQuery().totalCount, 0);

    // The tag Bass stays selected, so this search finds Deep Space. Filled results are needed
    // first: only then does the empty list after the failure prove that the job cleared the old
    // entries.
    query.textSearch = "";
    packSearch().setQuery(query, false);
    runJob(query);
    ASSERT_FALSE(packSearch().results.entries.empty());
    dropTable<QXVDBPresetPack>();
    // The query is unchanged, so the job is not dropped as outdated but runs into the missing
    // table, and its notice is the third.
    runJob(query);
    EXPECT_EQ(bus.entries.size(), 3u);
    EXPECT_TRUE(packSearch().results.entries.empty());
    EXPECT_TRUE(packSearch().results.drilldownTags.empty());
    EXPECT_TRUE(
        readLog().contains("performLocalPackSearch: database operation failed, returning empty results"));
}

TEST_F(LocalSearchJobTest, AJobForAQueryThatChangedSinceIsDropped)
{
    addFixture();
    auto query = packSearch().getQuery();
    query.textSearch = "deep";
    packSearch().setQuery(query, false);
    // Taken between the two changes, so it belongs to deep and is outdated once abc is set.
    const auto asked = packSearch().getGeneration();
    query.textSearch = "abc";
    packSearch().setQuery(query, false);
    // The job gets the present query with the old generation, so it is the generation, not a
    // comparison of the queries, that must cause the drop.
    QXVLocalSearchJob<QXVDBPresetPack> stale(processor.get(), query, asked, 0);
    std::thread worker([&] { stale.runJob(); });
    worker.join();
    // Notices arrive through the message loop. Running it for a while gives a wrongly posted one
    // the chance to show up before the check for none.
    runMessageLoopFor(30);
    EXPECT_TRUE(bus.entries.empty());
    EXPECT_TRUE(packSearch().results.entries.empty());
}

TEST_F(LocalSearchJobTest, TheSearchStartRunsOneLocalJobOnPoolZeroAndAnnouncesPageOne)
{
    addFixture();
    // Has to exist before the search starts, or the starting notice would be missed.
    MessageRecorder starts{processor.get(), {QXVMessageNames::NEW_PACK_SEARCH_STARTING}};
    auto query = packSearch().getQuery();
    query.textSearch = "deep";
    query.sort = 1;
    packSearch().setQuery(query, false);
    packSearch().searchIfDirty();
    EXPECT_FALSE(packSearch().getQuery().isCloudSearch);
    // The job runs on its own thread here, so the test keeps delivering messages until the results
    // notice arrives or the time is up; the checks below need the published results.
    ASSERT_TRUE(dispatchUntil([&] { return !bus.entries.empty(); }, 5000));
    ASSERT_EQ(starts.entries.size(), 1u);
    EXPECT_EQ(static_cast<int>(starts.entries[0].values[0]), 2);
    EXPECT_FALSE(packSearch().isSearching.load());
    EXPECT_FALSE(packSearch().isDirty.load());
    EXPECT_EQ(packSearch().results.entries.size(), 2u);
    EXPECT_TRUE(packSearch().getQuery().downloadedOnly)
        << "a local search keeps its downloaded-only decision";
    EXPECT_FALSE(packSearch().getQuery().isCloudSearch);
}
