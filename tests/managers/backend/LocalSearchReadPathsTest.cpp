// The local content search over a library large enough for every read path:
// words, tags, favourites and packs in one statement, records read whole as
// they are found or again by rowid past the cap, the name order, and the
// drill-down of a long result list. Expected results are worked out here from
// the fixture's own description.

#include "managers/content/ContentTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace tessaly::test;

namespace
{
using Names = std::vector<std::string>;

// Folds A to Z and leaves other bytes as they are, whatever the locale. "\xc3\x89CLAIR" becomes
// "\xc3\x89clair", so it finds the accented stem, while a lower-case accented letter would not.
std::string lowerAscii(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An empty word is found in any text, so it filters nothing out.
bool holds(const std::string& text, const std::string& word)
{
    return lowerAscii(text).find(lowerAscii(word)) != std::string::npos;
}

// ASCII letters folded, then bytes (unsigned), then the shorter first; ties by uuid.
bool before(const QXVDBPreset& a, const QXVDBPreset& b)
{
    // Digits compare as characters, not as numbers: "Zebra Bass 18" comes before "Zebra Bass 8".
    // Records 1 and 971 are both shown as "glass pad 1", so their uuids r00719 and r00949 decide.
    // As uuids are unique, no two records tie and the unstable std::sort still gives one fixed
    // order.
    const auto x = lowerAscii(a.display_name), y = lowerAscii(b.display_name);
    const auto bytes = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
    if (x != y)
        return bytes(x) < bytes(y);
    return a.uuid < b.uuid;
}

// GoogleTest constructs this fixture anew for each test, so the vectors and the set below describe
// what that test's database holds until the test itself writes more.
class LocalSearchReadPathsTest : public ::testing::Test
{
protected:
    // Must share no factor with 7919, or the uuids made from it would repeat and replaceRange
    // would overwrite records. It must also stay within the search's default cap, because the
    // tests compare whole result lists.
    static constexpr int count = 1200;

    LocalSearchReadPathsTest() : processor(std::make_unique<ContentBackendProcessor>())
    {
        run(
            [&](QXVDatabaseStorage& storage)
            {
                // Rows already in the new database would show up in the results and counts, which
                // are compared exactly with the fixture's own.
                storage.execute("DELETE FROM {0}"_sql, {&tableOf<QXVDBPreset>()});
                storage.execute("DELETE FROM tagging"_sql);
                storage.execute("DELETE FROM favorite"_sql);
                storage.execute("DELETE FROM tag"_sql);
            });
        // Names whose first eight bytes tie, differ only in case, are short
        // or hold bytes past ASCII, so the name order is tried at its edges.
        const char* const stems[] = {"Glass Pad",
                                     "glass pad",
                                     "GLASS PAD",
                                     "Glass",
                                     "gl",
                                     "G",
                                     "Glass Pa",
                                     "\xc3\x89"
                                     "clair",
                                     "Zebra Bass",
                                     "acid Lead"};
        for (int i = 0; i < count; ++i)
        {
            QXVDBPreset preset;
            // Multiplying by 7919 modulo 1200 visits each number once in scattered order: record 0
            // gets r00000, record 1 gets r00719. Uuid order therefore differs from insertion
            // order, and neither can pass for the name order.
            preset.uuid = juce::String::formatted("r%05d", (i * 7919) % count).toStdString();
            preset.pack_id = "K" + std::to_string(i % 6);
            preset.name = std::string(stems[i % 10]) + (i % 13 == 0 ? " Rare" : "");
            preset.display_name = preset.name + " " + std::to_string(i % 97);
            // User presets are those with i % 4 == 0 and favourites those with i % 4 == 1, so no
            // favourite is a user preset.
            preset.factory = i % 4 != 0;
            preset.downloaded = i % 5 != 4;
            preset.recently_published = i % 9 == 0;
            presets.push_back(preset);
        }
        tags = {{"t-warm", "Warmth", "Mood"}, {"t-dark", "Dark", "Mood"}, {"t-rare", "Rarely", "Mood"}};
        // The periods overlap on purpose of coverage: record 21 is both warm and dark, record 0
        // has every tagging below, and record 11 has just the wavetable one, so it must not count
        // as dark.
        for (int i = 0; i < count; ++i)
        {
            const auto& uuid = presets[static_cast<size_t>(i)].uuid;
            if (i % 3 == 0)
                taggings.push_back({"t-warm", uuid, "preset"});
            if (i % 7 == 0)
                taggings.push_back({"t-dark", uuid, "preset"});
            if (i % 50 == 0)
                taggings.push_back({"t-rare", uuid, "preset"});
            if (i % 11 == 0)
                taggings.push_back({"t-dark", uuid, "wavetable"}); // another kind: never counts
            if (i % 17 == 0)
                taggings.push_back({"t-gone", uuid, "preset"}); // no tag row: left out
            if (i % 4 == 1)
                favourites.insert(uuid);
        }
        run(
            [&](QXVDatabaseStorage& storage)
            {
                storage.replaceRange(presets);
                storage.replaceRange(tags);
                storage.replaceRange(taggings);
                for (const auto& uuid : favourites)
                    storage.replace(QXVDBFavorite{uuid, "preset", false});
                // A favourite of another kind does not make the preset one.
                storage.replace(QXVDBFavorite{presets[2].uuid, "wavetable", false});
            });
    }

    // ASSERT_TRUE needs a function returning void, so the constructor can use it only through a
    // helper like this. A failure leaves run() alone; the caller carries on.
    template <typename F> void run(F&& work)
    {
        auto& access = processor->database->getAccess();
        ASSERT_TRUE(access.safeOperation([&] { work(access.storage()); }).has_value());
    }

    QXVDatabaseSearch& search() { return *processor->database->getSearch(); }

    // Follows a tagging to its tag row by uuid, then compares the exact name. "t-gone" has no row
    // in tags and so never matches.
    bool taggedWith(const std::string& uuid, const std::string& tagName) const
    {
        for (const auto& tagging : taggings)
            if (tagging.taggable_uuid == uuid && tagging.taggable_type == "preset")
                for (const auto& tag : tags)
                    if (tag.uuid == tagging.tag_uuid && tag.name == tagName)
                        return true;
        return false;
    }

    // A word may match through the name or through a tag. Record 50, "Glass Pad 50", matches
    // "rare" only by its tag "Rarely".
    bool wordMatches(const QXVDBPreset& preset, const std::string& word) const
    {
        if (holds(preset.name, word) || holds(preset.display_name, word))
            return true;
        for (const auto& tag : tags)
            if (holds(tag.name, word) && taggedWith(preset.uuid, tag.name))
                return true;
        return false;
    }

    // The records the query asks for, in name order, worked out from the fixture.
    Names expected(const QXVBackendSearchQueryData& query) const
    {
        // Neither the cap nor query.sort is applied here, so for other sorts just the size of this
        // list is meaningful.
        std::vector<QXVDBPreset> kept;
        for (const auto& preset : presets)
        {
            // A filter that is switched off, or an empty pack, lets each record pass. Selected
            // tags and words then narrow the result further, since a record has to satisfy all of
            // them.
            bool pass = (!query.downloadedOnly || preset.downloaded) &&
                        (!query.userOnly || !preset.factory) &&
                        (!query.favoritesOnly || favourites.count(preset.uuid) != 0) &&
                        (query.pack.isEmpty() || preset.pack_id == query.pack.toStdString());
            for (const auto& tag : query.selectedTags)
                pass = pass && taggedWith(preset.uuid, tag.toStdString());
            for (const auto& word : juce::StringArray::fromTokens(query.textSearch, " ", ""))
                pass = pass && wordMatches(preset, word.toStdString());
            if (pass)
                kept.push_back(preset);
        }
        std::sort(kept.begin(), kept.end(), before);
        Names uuids;
        for (const auto& preset : kept)
            uuids.push_back(preset.uuid);
        return uuids;
    }

    // The query is taken by reference because the search writes totalCount into it, which the
    // tests read afterwards.
    Names found(QXVBackendSearchQueryData& query)
    {
        Names uuids;
        for (const auto& record : search().performLocalSearch<QXVDBPreset>(query))
            uuids.push_back(record.uuid);
        return uuids;
    }

    static QXVBackendSearchQueryData local(const juce::String& text = {}, juce::StringArray selected = {})
    {
        return localModeQuery(text, std::move(selected));
    }

    // Declared before the processor so that it is constructed first and destroyed last: the
    // database opens and closes while the test folders exist.
    ScopedTestFolders folders;
    std::unique_ptr<ContentBackendProcessor> processor;
    std::vector<QXVDBPreset> presets;
    std::vector<QXVDBTag> tags;
    std::vector<QXVDBTagging> taggings;
    std::set<std::string> favourites;
};

TEST_F(LocalSearchReadPathsTest, EveryCombinationOfWordsTagsFavouritesAndPackFindsTheDescribedRecords)
{
    auto favouritesOnly = local();
    favouritesOnly.favoritesOnly = true;
    auto favouritesInPack = favouritesOnly;
    favouritesInPack.pack = "K2";
    auto favouriteWords = local("glass RARE");
    favouriteWords.favoritesOnly = true;
    auto userInPack = local("pad");
    userInPack.userOnly = true;
    userInPack.pack = "K3";
    auto everything = local();
    everything.downloadedOnly = false;
    // "dark zebra rare" leaves one record, 728: it is divisible by 7 and by 13 and its last digit
    // picks the "Zebra Bass" stem. Its uuid is r00232.
    const std::vector<QXVBackendSearchQueryData> queries{
        local(),
        everything,
        local("rare"),       // in names, and in the tag name "Rarely"
        local("warm"),       // only through the tag "Warmth"
        local("glass warm"), // one word by name, one by tag
        local("dark zebra rare"),
        local(juce::String::fromUTF8("\xc3\x89"
                                     "CLAIR")),
        local("nothing-like-this"),
        local({}, {"Dark"}),
        local("glass", {"Dark", "Warmth"}),
        favouritesOnly,
        favouritesInPack,
        favouriteWords,
        userInPack,
    };
    for (const auto& query : queries)
    {
        auto copy = query;
        const auto want = expected(query);
        EXPECT_EQ(found(copy), want) << query.textSearch << " favourites " << query.favoritesOnly << " pack "
                                     << query.pack;
        EXPECT_EQ(copy.totalCount, static_cast<int>(want.size())) << query.textSearch;
    }
    // Guards against comparing near-empty lists. 400 records carry "Warmth", 320 of them
    // downloaded; 300 are favourites, 240 of them downloaded.
    EXPECT_GT(expected(local("warm")).size(), 100u);
    EXPECT_GT(expected(favouritesOnly).size(), 100u);
}

TEST_F(LocalSearchReadPathsTest, AFavouriteRowRepeatedInAFileWithoutItsIndexListsTheRecordOnce)
{
    run(
        [&](QXVDatabaseStorage& storage)
        {
            // The index has to go first, as it would not let a second row for the same favourite
            // in.
            storage.dropIndex("favorites");
            // The smallest favourite uuid is r00003, record 237, which is downloaded and so stays
            // in the expected list. A search that yields one result per favourite row would list
            // it twice.
            storage.insert(QXVDBFavorite{*favourites.begin(), "preset", true});
        });
    auto query = local();
    query.favoritesOnly = true;
    EXPECT_EQ(found(query), expected(query));
}

TEST_F(LocalSearchReadPathsTest, ResultsPastTheCapAreTheFirstOfTheFullOrderForEverySort)
{
    search().setMaxResultsForTesting(40);
    for (const int sort : {1, 2, 0})
    {
        auto query = local("glass");
        query.sort = sort;
        // The seed is copied into the second query too, so both runs order the records from the
        // same value.
        query.userShuffleSeed = 0.25f;
        const auto capped = found(query);
        // The total counts matches before the cap: half of the stems contain "glass", which makes
        // 600, although 40 are returned.
        EXPECT_EQ(query.totalCount, static_cast<int>(expected(local("glass")).size()));
        // The cap is lifted for the full run and put back before the next sort is tried.
        search().setMaxResultsForTesting(QXVDatabaseSearch::maxLocalSearchResults);
        auto full = query;
        const auto all = found(full);
        search().setMaxResultsForTesting(40);
        ASSERT_EQ(capped.size(), 40u) << sort;
        EXPECT_EQ(capped, Names(all.begin(), all.begin() + 40)) << sort;
    }
}

TEST_F(LocalSearchReadPathsTest, TheDrillDownOfALongListCountsEachListingOfTheKindsTaggings)
{
    auto query = local();
    query.downloadedOnly = false;
    auto records = search().performLocalSearch<QXVDBPreset>(query);
    ASSERT_EQ(records.size(), static_cast<size_t>(count));
    // One record listed a second time counts twice.
    const auto twice = std::find_if(records.begin(), records.end(),
                                    [&](const QXVDBPreset& p) { return taggedWith(p.uuid, "Dark"); });
    // Stops the test before an end iterator is dereferenced. The push_back after it may
    // reallocate, so the iterator must not be used again.
    ASSERT_NE(twice, records.end());
    records.push_back(*twice);

    // Counts listings, not distinct uuids: 172 records are tagged "Dark", and the repeated one
    // makes it 173.
    std::map<std::string, int> want;
    for (const auto& record : records)
        for (const auto& tag : tags)
            if (taggedWith(record.uuid, tag.name))
                ++want[tag.name];
    std::map<std::string, int> got;
    for (const auto& chip : search().getDrilldownTags(records, {"Rarely"}))
    {
        EXPECT_EQ(chip.selected, chip.tag.name == "Rarely") << chip.tag.name;
        got[chip.tag.name] = chip.count;
    }
    // Comparing whole maps also fails on a chip for a tag that no listed record has.
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.count(""), 0u) << "a tagging without its tag row is left out";
}
} // namespace
