// The search state of the six browser searches: the query and its session
// mirror, the restore from a host's state, the daily shuffle, the search
// start (cloud request or local job), the tab action, the pack downloaded
// counts, the removal of records from the results and the threads that
// change queries.

#include "CloudTestSupport.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseStorage.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/BackendAddressSetting.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
// The order matters as well as the names, because the arrays are compared element by element. The
// page total and the daily shuffle are not among the saved properties.
const juce::StringArray savedKeys{
    "is_pack_search",    "sort",           "text_search",     "selected_tags",   "pack",     "page",
    "user_shuffle_seed", "favorites_only", "downloaded_only", "is_cloud_search", "user_only"};

juce::StringArray propertyNames(const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add(tree.getPropertyName(i).toString());
    return names;
}

// The injected clock and draw of the daily shuffle, while it lives.
class ScopedShuffleSources
{
public:
    // Both lambdas read this object's members, so it must be in place before a search asks for the
    // time or a draw, and the destructor takes them out again before the members go.
    ScopedShuffleSources()
    {
        QXVShuffleSources::setForTesting([this] { return now.load(); },
                                         [this]
                                         {
                                             ++draws;
                                             return next.load();
                                         });
    }
    ~ScopedShuffleSources() { QXVShuffleSources::setForTesting(nullptr, nullptr); }

    // The last argument selects UTC, which makes the starting time the same in every time zone.
    // The members are atomic so that a test can change them while another thread reads them.
    std::atomic<juce::int64> now{juce::Time(2026, 5, 3, 12, 0, 0, 0, false).toMilliseconds()};
    std::atomic<float> next{-0.5f};
    std::atomic<int> draws{0};
};

// 86,400,000 ms, kept as a 64-bit value because it is added to clock times in milliseconds.
constexpr juce::int64 dayMs = juce::int64(24) * 60 * 60 * 1000;

//==============================================================================
// A back-end processor (fake back-end, session tree, in-memory database)
// whose searches are read through the content manager.
class SearchStateTest : public ::testing::Test
{
protected:
    SearchStateTest()
    {
        fake.setHealth(FakeBackend::Health::ok);
        fake.acceptEvents();
        processor = std::make_unique<CloudProcessor>(fake.baseUrl());
        processor->setLogLevel(QXVLogLevel::TRACE);
        // This processor's session tree comes after its searches: their
        // children are written once it is there, as a real processor has them.
        manager().samples().contentSearch->resetQuery(false);
        manager().samples().packSearch->resetQuery(false);
        manager().wavetables().contentSearch->resetQuery(false);
        manager().wavetables().packSearch->resetQuery(false);
        presets().resetQuery(false);
        presetPacks().resetQuery(false);
        // Handles what the construction queued, so that a recorder registered by a test does not
        // pick up messages from the set-up.
        runMessageLoopFor(20);
    }

    QXVBackendContentManager& manager() { return *processor->content; }
    QXVBrowserSearch<QXVDBPreset>& presets() { return *manager().presets().contentSearch; }
    QXVBrowserSearch<QXVDBPresetPack>& presetPacks() { return *manager().presets().packSearch; }
    QXVBrowserSearch<QXVDBSample>& samples() { return *manager().samples().contentSearch; }
    juce::ValueTree session() { return processor->session->tree; }
    // A missing child is created empty rather than reported, so reading a property from it gives a
    // void value. Tests that expect text would then fail on the comparison.
    juce::ValueTree child(const juce::String& name)
    {
        return session().getOrCreateChildWithName(name, nullptr);
    }
    QXVGlobalInfo& settings() { return *processor->globalInfo; }

    // The fixture starts with the mode undecided, and a test that needs cloud or local searches
    // calls this first. The loop runs briefly so that work posted by the decision is done on
    // return.
    void decideCloud(bool cloud)
    {
        manager().setCloudMode(cloud, false);
        runMessageLoopFor(20);
    }
    void settle() { settleCloudRequests(*processor, 10000); }
    // The list grows for as long as the fixture lives, so tests that send several requests compare
    // its size with an earlier one or read the last element.
    std::vector<FakeExchange> searches() const { return fake.exchangesTo("/api/v2/graphql"); }

    ScopedTestFolders folders;
    FakeBackend fake;
    std::unique_ptr<CloudProcessor> processor;
};
} // namespace

//==============================================================================
TEST(BrowserSearchConstructionTest, TheSixSearchesMirrorTheirDefaultQueriesInConstructionOrder)
{
    // Declared before the processor and therefore destroyed after it, so the processor spends its
    // whole life inside the test folders.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto tree = processor.getSessionInfo()->tree;
    juce::StringArray queryChildren;
    // The fragment occurs in both the content names and the pack names, while other children of
    // the session tree are passed over.
    for (const auto& child : tree)
        if (child.getType().toString().contains("Search_Query_"))
            queryChildren.add(child.getType().toString());
    // The expected order is content search, then pack search, for kinds 0, 1 and 2. Child order in
    // the tree follows the order in which the searches are constructed.
    EXPECT_EQ(queryChildren, juce::StringArray({"Backend_Search_Query_0", "Backend_Pack_Search_Query_0",
                                                "Backend_Search_Query_1", "Backend_Pack_Search_Query_1",
                                                "Backend_Search_Query_2", "Backend_Pack_Search_Query_2"}));
    for (const auto& name : queryChildren)
    {
        SCOPED_TRACE(name);
        const auto child = tree.getChildWithName(name);
        EXPECT_EQ(propertyNames(child), savedKeys);
        EXPECT_EQ(static_cast<int>(child["page"]), 1);
        EXPECT_TRUE(static_cast<bool>(child["is_cloud_search"]));
        EXPECT_EQ(static_cast<int>(child["sort"]), 2) << "the new session's BROWSER_SORT_TYPE";
        EXPECT_EQ(static_cast<bool>(child["is_pack_search"]), name.contains("Pack"));
    }
    auto* content = processor.getBackendContentManager();
    // A new search has to be dirty, since searchIfDirty would otherwise have nothing to do when
    // the browser is first shown.
    EXPECT_TRUE(content->getBrowserSearch<QXVDBSample>()->isDirty.load());
    EXPECT_TRUE(content->getBrowserSearch<QXVDBSamplePack>()->isDirty.load());
    EXPECT_TRUE(content->getBrowserSearch<QXVDBWavetable>()->isDirty.load());
    EXPECT_TRUE(content->getBrowserSearch<QXVDBWavetablePack>()->isDirty.load());
    EXPECT_TRUE(content->getBrowserSearch<QXVDBPreset>()->isDirty.load());
    EXPECT_TRUE(content->getBrowserSearch<QXVDBPresetPack>()->isDirty.load());
}

TEST_F(SearchStateTest, SetQueryStoresPageOneMirrorsTheMembersAndRefusesTheOtherFamily)
{
    MessageRecorder bus{processor.get(), {Names::CONTENT_QUERY_CHANGED, Names::PACK_QUERY_CHANGED}};

    auto query = presets().getQuery();
    // The page is set to 7 to show that it is not kept: a changed query has a new result list,
    // which is read from page 1.
    query.page = 7;
    query.selectedTags = {"Bass", "Pad"};
    // 0.25 is exact in binary, so the float can be compared with the stored double without a
    // tolerance.
    query.userShuffleSeed = 0.25f;
    // The codes in use are 0, 1 and 2. Any value outside them, 7 here, is stored as 1 both in the
    // query and in its child.
    query.sort = 7;
    query.textSearch = "warm pad";
    presets().setQuery(query, false);
    auto saved = child("Backend_Search_Query_2");
    EXPECT_EQ(presets().getQuery().page, 1);
    EXPECT_EQ(static_cast<int>(saved["page"]), 1);
    EXPECT_EQ(saved["selected_tags"].toString(), "Bass,Pad");
    EXPECT_TRUE(saved["user_shuffle_seed"].isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(saved["user_shuffle_seed"]), 0.25);
    EXPECT_EQ(presets().getQuery().sort, 1) << "a sort code outside the table orders alphabetically";
    EXPECT_EQ(static_cast<int>(saved["sort"]), 1);
    EXPECT_EQ(saved["text_search"].toString(), "warm pad");

    // The other family: nothing changes, a clean search stays clean, nothing is posted.
    presets().isDirty = false;
    const auto before = presets().getQuery();
    // The generation is compared as well as the query, because a refused query must not count as a
    // change even when its values end up the same.
    const auto generation = presets().getGeneration();
    auto wrong = before;
    // A search belongs to one family for life. The flag is turned round in both directions here,
    // once for the content search and once for the pack search.
    wrong.isPackSearch = true;
    wrong.textSearch = "other";
    presets().setQuery(wrong, true);
    auto wrongPack = presetPacks().getQuery();
    const auto packBefore = wrongPack;
    wrongPack.isPackSearch = false;
    wrongPack.textSearch = "other";
    presetPacks().setQuery(wrongPack, true);
    // Gives a wrongly posted message the time to arrive. Without this wait the recorder would be
    // empty whether or not something had been posted.
    runMessageLoopFor(30);
    EXPECT_EQ(presets().getQuery(), before);
    EXPECT_EQ(presetPacks().getQuery(), packBefore);
    EXPECT_FALSE(presets().isDirty.load());
    EXPECT_EQ(presets().getGeneration(), generation);
    EXPECT_EQ(child("Backend_Search_Query_2")["text_search"].toString(), "warm pad");
    EXPECT_TRUE(bus.entries.empty());

    // Posting: the kind's message with the kind number and three voids.
    presets().setQuery(presets().getQuery(), true);
    auto packQuery = presetPacks().getQuery();
    presetPacks().setQuery(packQuery, true);
    auto sampleQuery = samples().getQuery();
    samples().setQuery(sampleQuery, true);
    runMessageLoopFor(30);
    // These are the first entries in the recorder, so the list also proves that the silent
    // setQuery and the two refused ones posted nothing.
    EXPECT_EQ(bus.lines(), (std::vector<std::string>{"CONTENT_QUERY_CHANGED|2|void|void|void",
                                                     "PACK_QUERY_CHANGED|2|void|void|void",
                                                     "CONTENT_QUERY_CHANGED|0|void|void|void"}));
    // The query set last for this search was its own unchanged one, and the flag was cleared
    // before. Setting an equal query therefore still asks for a new search.
    EXPECT_TRUE(presets().isDirty.load());
}

TEST_F(SearchStateTest, APresetLoadFinishedFromTheHostRestoresEachSearchFromItsOwnChild)
{
    MessageRecorder bus{processor.get(), {Names::CONTENT_QUERY_CHANGED, Names::PACK_QUERY_CHANGED}};
    auto presetChild = child("Backend_Search_Query_2");
    // Starts from an empty child, so what is not set below is really missing. The text is left out
    // on purpose to check what a missing property restores to.
    presetChild.removeAllProperties(nullptr);
    presetChild.setProperty("selected_tags", "a,,b", nullptr);
    presetChild.setProperty("pack", "pack-1", nullptr);
    presetChild.setProperty("sort", 7, nullptr);
    presetChild.setProperty("page", 4, nullptr);
    presetChild.setProperty("user_shuffle_seed", 0.5, nullptr);
    presetChild.setProperty("favorites_only", true, nullptr);
    presetChild.setProperty("is_cloud_search", false, nullptr);
    auto packChild = child("Backend_Pack_Search_Query_2");
    // The pack child keeps its other default properties. Only the family flag is falsified, the
    // text set and the tags removed.
    packChild.setProperty("is_pack_search", false, nullptr);
    packChild.setProperty("text_search", "bright", nullptr);
    packChild.removeProperty("selected_tags", nullptr);
    auto sampleChild = child("Backend_Search_Query_0");
    // 1500 characters exceed the limit of 1024 and the 70 tags built next exceed the limit of 64.
    // Both values come from the host, so the restore cuts them instead of taking them whole.
    sampleChild.setProperty("text_search", juce::String::repeatedString("x", 1500), nullptr);
    juce::StringArray many;
    for (int i = 0; i < 70; ++i)
        many.add("t" + juce::String(i));
    sampleChild.setProperty("selected_tags", many.joinIntoString(","), nullptr);

    // A preset the user loads posts false: nothing is read.
    const auto untouched = presets().getQuery();
    // Cleared so that a dirty flag seen later can only come from the restore.
    presets().isDirty = false;
    processor->bus->postMessage(Names::PRESET_LOAD_FINISHED, false, {}, {}, {});
    runMessageLoopFor(30);
    EXPECT_EQ(presets().getQuery(), untouched);
    EXPECT_FALSE(presets().isDirty.load());
    EXPECT_FALSE(presets().isRestoredFromSession.load());

    // The same children are read now: the first value of the message is what separates a host
    // restore from a preset load by the user.
    processor->bus->postMessage(Names::PRESET_LOAD_FINISHED, true, {}, {}, {});
    runMessageLoopFor(30);
    const auto restored = presets().getQuery();
    // The empty piece between the two commas is kept as a tag of its own, so three tags come back
    // from "a,,b".
    EXPECT_EQ(restored.selectedTags, juce::StringArray({"a", "", "b"}));
    EXPECT_TRUE(restored.textSearch.isEmpty()) << "no text_search restores an empty text";
    EXPECT_EQ(restored.pack, "pack-1");
    EXPECT_EQ(restored.sort, 1);
    EXPECT_EQ(restored.page, 1);
    EXPECT_FLOAT_EQ(restored.userShuffleSeed, 0.5f);
    EXPECT_TRUE(restored.favoritesOnly);
    EXPECT_FALSE(restored.isCloudSearch);
    EXPECT_FALSE(restored.isPackSearch);
    EXPECT_TRUE(presets().isDirty.load());
    EXPECT_TRUE(presets().isRestoredFromSession.load());

    const auto pack = presetPacks().getQuery();
    // The family comes from the search and not from the child. A content query in a pack search
    // would be refused by setQuery from then on.
    EXPECT_TRUE(pack.isPackSearch) << "a pack child saying false still restores a pack query";
    EXPECT_EQ(pack.textSearch, "bright");
    EXPECT_TRUE(pack.selectedTags.isEmpty());
    EXPECT_EQ(pack.sort, 2) << "the saved sort of the pack child";

    const auto sample = samples().getQuery();
    EXPECT_EQ(sample.textSearch.length(), 1024);
    EXPECT_EQ(sample.selectedTags.size(), 64);
    // Two lines match the two values of this child that were over their limits, the text and the
    // tags.
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Backend_Search_Query_0: the saved").size(), 2u);
    EXPECT_TRUE(bus.entries.empty()) << "a restore posts no query message";

    // The next answer (here a local one) clears the restored flag.
    MessageRecorder results{processor.get(), {Names::CONTENT_SEARCH_RESULTS_CHANGED}};
    // Local mode lets the search answer without a route on the fake. The restored query asks for
    // no cloud search either.
    decideCloud(false);
    presets().searchIfDirty();
    ASSERT_TRUE(
        dispatchUntil([&] { return !results.named(Names::CONTENT_SEARCH_RESULTS_CHANGED).empty(); }, 5000));
    EXPECT_FALSE(presets().isRestoredFromSession.load());
    EXPECT_FALSE(presets().isSearching.load());
}

TEST(BrowserSearchStateRestoreTest, AHostStateBringsBackTheSixQueriesOfAnotherProcessor)
{
    ScopedTestFolders folders;
    // No answer to what the processors send decides the connection, so the
    // browser stays undecided: going local would reset the cloud-only sort, as
    // it does in an offline session.
    tessaly::test::FakeBackend undecided;
    // Set before either processor is constructed, and destroyed after both because locals go in
    // reverse order.
    tessaly::test::BackendAddressSetting address(tessaly::test::redirectingInALoop(undecided).baseUrl());
    juce::MemoryBlock state;
    {
        TessalyAudioProcessor first;
        auto* content = first.getBackendContentManager();
        int index = 0;
        // Gives each search a query of its own, derived from a running index. Index 3, the sample
        // packs, gets "text 3", the tags tag3 and Bass, sort 0, seed 0.375, downloaded only and
        // user only. A mix-up between two children then shows in the comparison.
        const auto change = [&index](auto* search)
        {
            auto query = search->getQuery();
            query.textSearch = "text " + juce::String(index);
            query.selectedTags =
                juce::StringArray::fromTokens("tag" + juce::String(index) + ",Bass", ",", "");
            query.pack = "pack-" + juce::String(index);
            // The remainder stays within 0 to 2, since any other code would be stored as 1 and not
            // come back as written.
            query.sort = index % 3;
            // Multiples of 0.125 are exact in binary, so a difference after the round trip is not
            // a matter of rounding.
            query.userShuffleSeed = 0.125f * static_cast<float>(index);
            query.favoritesOnly = index % 2 == 0;
            query.downloadedOnly = index % 2 == 1;
            query.userOnly = index == 3;
            query.isCloudSearch = index != 4;
            search->setQuery(query, false);
            ++index;
        };
        change(content->getBrowserSearch<QXVDBSample>());
        change(content->getBrowserSearch<QXVDBWavetable>());
        change(content->getBrowserSearch<QXVDBPreset>());
        change(content->getBrowserSearch<QXVDBSamplePack>());
        change(content->getBrowserSearch<QXVDBWavetablePack>());
        change(content->getBrowserSearch<QXVDBPresetPack>());
        // The block is declared outside this scope, so the saved state outlives the first
        // processor and the second one has nothing else to read from.
        first.getStateInformation(state);
    }
    TessalyAudioProcessor second;
    second.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // The searches take up their children when the message that ends the load is delivered, so the
    // loop must run before the queries are compared.
    runMessageLoopFor(100);
    auto* content = second.getBackendContentManager();
    int index = 0;
    // The index is the only link between a search and its expected values, so the calls below must
    // keep the same order as the calls to change.
    const auto check = [&index](auto* search)
    {
        SCOPED_TRACE(search->getStateTreeName());
        const auto query = search->getQuery();
        EXPECT_EQ(query.textSearch, "text " + juce::String(index));
        EXPECT_EQ(query.selectedTags.joinIntoString(","), "tag" + juce::String(index) + ",Bass");
        EXPECT_EQ(query.pack, "pack-" + juce::String(index));
        EXPECT_EQ(query.sort, index % 3);
        EXPECT_EQ(query.page, 1);
        EXPECT_FLOAT_EQ(query.userShuffleSeed, 0.125f * static_cast<float>(index));
        EXPECT_EQ(query.favoritesOnly, index % 2 == 0);
        EXPECT_EQ(query.downloadedOnly, index % 2 == 1);
        EXPECT_EQ(query.userOnly, index == 3);
        EXPECT_EQ(query.isCloudSearch, index != 4);
        EXPECT_TRUE(search->isRestoredFromSession.load());
        ++index;
    };
    check(content->getBrowserSearch<QXVDBSample>());
    check(content->getBrowserSearch<QXVDBWavetable>());
    check(content->getBrowserSearch<QXVDBPreset>());
    check(content->getBrowserSearch<QXVDBSamplePack>());
    check(content->getBrowserSearch<QXVDBWavetablePack>());
    check(content->getBrowserSearch<QXVDBPresetPack>());
}

TEST(BrowserSearchStateRestoreTest, TheSessionRestoreKeepsOnlyTheSixQueryChildrenWithoutChildren)
{
    ScopedTestFolders folders;
    QXVSessionInfo session(nullptr);
    juce::ValueTree stored("SessionInfo");
    // Each child carries its own name as text, which later shows that the content came along and
    // landed in the right child.
    for (const char* name :
         {"Backend_Search_Query_0", "Backend_Search_Query_2", "Backend_Pack_Search_Query_1"})
        stored.appendChild(juce::ValueTree(name).setProperty("text_search", name, nullptr), nullptr);
    // Three children that must be dropped, each for a different reason: a kind number beyond 2, a
    // name in the wrong case, and a right name with a child of its own.
    stored.appendChild(juce::ValueTree("Backend_Search_Query_3"), nullptr);
    stored.appendChild(juce::ValueTree("backend_search_query_1"), nullptr);
    juce::ValueTree nested("Backend_Pack_Search_Query_0");
    nested.appendChild(juce::ValueTree("Inner"), nullptr);
    stored.appendChild(nested, nullptr);
    const auto restoresBefore = session.getRestoreCount();
    restoreSession(session, stored);
    juce::StringArray kept;
    for (const auto& child : session.tree)
        kept.add(child.getType().toString());
    EXPECT_EQ(kept, juce::StringArray(
                        {"Backend_Search_Query_0", "Backend_Search_Query_2", "Backend_Pack_Search_Query_1"}));
    EXPECT_EQ(session.tree.getChildWithName("Backend_Search_Query_2")["text_search"].toString(),
              "Backend_Search_Query_2");
    // The skipped children are reported together in one line with their count, not one line each.
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "skipped 3 children").size(), 1u);
    // The restore counts once as a whole, whether or not some of its children were refused.
    EXPECT_EQ(session.getRestoreCount(), restoresBefore + 1);
}

//==============================================================================
TEST(BrowserSearchShuffleTest, TheDailyValueIsKeptForADayAndDrawnAnewAfterIt)
{
    ScopedTestFolders folders;
    // Must come before the processor, because constructing the searches already reads the clock
    // and draws the first value.
    ScopedShuffleSources sources;
    const auto start = sources.now.load();
    auto processor = std::make_unique<CloudProcessor>("");
    auto& settings = *processor->globalInfo;
    // Reads the settings anew on each call, so the checks see what is stored and not only what the
    // query holds.
    const auto storedValue = [&settings]
    { return static_cast<double>(settings.getProperty("explore_last_shuffle_value", {})); };
    const auto storedText = [&settings]
    { return settings.getProperty("explore_last_shuffle_refresh", {}).toString(); };

    EXPECT_DOUBLE_EQ(storedValue(), -0.5) << "the first construction draws and stores";
    EXPECT_EQ(storedText(), juce::Time(start).toISO8601(false));
    auto& search = *processor->content->presets().contentSearch;
    EXPECT_FLOAT_EQ(search.getQuery().exploreShuffleValue, -0.5f);
    // The same moment is held twice: as milliseconds in the query and as ISO 8601 text in the
    // settings.
    EXPECT_EQ(search.getQuery().exploreLastShuffleRefresh, start);

    // The steps build on each other: the value and time stored by one are what the next one starts
    // from, so they cannot be reordered or left out singly.
    struct Step
    {
        const char* what;
        juce::int64 now;
        float drawn;
        float expected;
        juce::int64 expectedRefresh;
    };
    // A new value is drawn only when more than 86,400,000 ms have passed since the stored time.
    // The second step stores start + dayMs + 1. The fourth is exactly one day after that and keeps
    // the value, the fifth is one millisecond later and draws. In the third the clock lies before
    // the stored time, the difference is negative and the value stays.
    const Step steps[] = {
        {"exactly a day old keeps it", start + dayMs, 0.75f, -0.5f, start},
        {"one millisecond more draws", start + dayMs + 1, 0.75f, 0.75f, start + dayMs + 1},
        {"a clock set back keeps it", start, 0.1f, 0.75f, start + dayMs + 1},
        {"until a day after the stored time", start + 2 * dayMs + 1, 0.1f, 0.75f, start + dayMs + 1},
        {"and then draws", start + 2 * dayMs + 2, 0.1f, 0.1f, start + 2 * dayMs + 2},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        sources.now = step.now;
        // In the steps that keep the value the offered draw differs from the expected one, so an
        // unwanted draw would show.
        sources.next = step.drawn;
        auto query = search.getQuery();
        query.textSearch = step.what;
        // Setting a query is what makes the search check the age of the daily value; no timer is
        // involved here.
        search.setQuery(query, false);
        EXPECT_FLOAT_EQ(search.getQuery().exploreShuffleValue, step.expected);
        EXPECT_EQ(search.getQuery().exploreLastShuffleRefresh, step.expectedRefresh);
        EXPECT_DOUBLE_EQ(storedValue(), step.expected);
        EXPECT_EQ(storedText(), juce::Time(step.expectedRefresh).toISO8601(false));
    }

    // An unreadable time counts as 0: a new value at once.
    settings.setProperty("explore_last_shuffle_refresh", "yesterday-ish");
    // The clock still stands at the last step, where the stored value was fresh. Only the
    // unreadable text can cause this draw.
    sources.next = -0.25f;
    search.setQuery(search.getQuery(), false);
    EXPECT_FLOAT_EQ(search.getQuery().exploreShuffleValue, -0.25f);
    EXPECT_EQ(storedText(), juce::Time(sources.now.load()).toISO8601(false));

    // The test setter stores the value with the present time.
    sources.now = sources.now.load() + 1000;
    // The value offered for drawing is still -0.25, so finding 0.5 below shows that the setter
    // does not draw.
    search.setDailyShuffle(0.5f);
    EXPECT_DOUBLE_EQ(storedValue(), 0.5);
    EXPECT_EQ(storedText(), juce::Time(sources.now.load()).toISO8601(false));
    EXPECT_FLOAT_EQ(search.getQuery().exploreShuffleValue, 0.5f);
}

//==============================================================================
TEST_F(SearchStateTest, AnUndecidedModeParksTheSearchUntilTheDecisionRunsIt)
{
    MessageRecorder bus{processor.get(),
                        {Names::NEW_CONTENT_SEARCH_STARTING, Names::CONTENT_SEARCH_RESULTS_CHANGED}};
    ASSERT_FALSE(manager().isCloudModeResolved());
    // The route is ready before the mode is decided, because the decision itself sends the
    // request.
    fake.routeGraphQLField("harlunePresets",
                           {FakeAnswer::json(FakeBackend::searchAnswer(
                               nlohmann::json::array(), 1, 0, nlohmann::json::array(), "harlunePresets"))});
    // Cleared so that a running search seen after the next call could only come from that call.
    presets().isSearching = false;
    presets().searchIfDirty();
    EXPECT_TRUE(presets().isSearchPending.load());
    // The search stays dirty while it is parked. Clearing the flag here would lose the query, as
    // nothing would be left to run later.
    EXPECT_TRUE(presets().isDirty.load());
    EXPECT_FALSE(presets().isSearching.load());
    runMessageLoopFor(30);
    EXPECT_TRUE(bus.entries.empty());
    EXPECT_TRUE(searches().empty());

    // Nobody calls searchIfDirty again after this. The pending flag alone makes the decision start
    // the search, and exactly one request must follow.
    decideCloud(true);
    settle();
    EXPECT_FALSE(presets().isSearchPending.load());
    EXPECT_FALSE(presets().isDirty.load());
    EXPECT_EQ(searches().size(), 1u);
    EXPECT_EQ(bus.named(Names::NEW_CONTENT_SEARCH_STARTING).size(), 1u);
}

TEST_F(SearchStateTest, TheSearchStartStoresItsDecisionAndQueuesOneRequestOrOneLocalJob)
{
    fake.routeGraphQLField("harlunePresets",
                           {FakeAnswer::json(FakeBackend::searchAnswer(
                               nlohmann::json::array(), 1, 0, nlohmann::json::array(), "harlunePresets"))});
    // cloudMode is the mode decided for the browser, change edits a default query, and cloud tells
    // whether a request is expected.
    struct Case
    {
        const char* what;
        bool cloudMode;
        std::function<void(QXVBackendSearchQueryData&)> change;
        bool cloud;
    };
    // A request goes out only if the query asks for the cloud, the mode is cloud and neither
    // downloaded only nor user only is set. In each other case one local job runs, so the fourth
    // case stays local although cloud was asked for in cloud mode.
    const Case cases[] = {
        {"cloud asked, cloud mode, no filters", true, [](auto&) {}, true},
        {"cloud asked, local mode", false, [](auto&) {}, false},
        {"downloaded only, cloud mode", true, [](auto& q) { q.downloadedOnly = true; }, false},
        {"user only, cloud mode", true, [](auto& q) { q.userOnly = true; }, false},
        {"user only, local mode", false, [](auto& q) { q.userOnly = true; }, false},
        {"cloud not asked, cloud mode", true, [](auto& q) { q.isCloudSearch = false; }, false},
    };
    bool first = true;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The first case has to decide in any event, because the mode is still open. Later cases
        // decide only on a change.
        if (first || manager().isCloudMode() != c.cloudMode)
            decideCloud(c.cloudMode);
        first = false;
        // Made anew for each case and after the mode change, so the counts start at zero and leave
        // out what the decision itself may have posted.
        MessageRecorder bus{processor.get(),
                            {Names::NEW_CONTENT_SEARCH_STARTING, Names::CONTENT_SEARCH_RESULTS_CHANGED}};
        const auto asked = searches().size();
        auto query = presets().defaultQuery();
        c.change(query);
        presets().setQuery(query, false);
        presets().searchIfDirty();
        // The first call has cleared the dirty flag, so this one finds nothing to do.
        presets().searchIfDirty();
        // Read before waiting for the answer: the decision is written back into the query by the
        // call itself.
        const auto stored = presets().getQuery();
        EXPECT_EQ(stored.isCloudSearch, c.cloud);
        // A local search can only show what is on this machine, so it is stored as downloaded only
        // even if the query did not say so. For the user only cases this gives true, and for the
        // cloud case the false of the query remains.
        EXPECT_EQ(stored.downloadedOnly, !c.cloud || query.downloadedOnly);
        EXPECT_FALSE(presets().isDirty.load());
        settle();
        // settle waits for requests to the back-end. The local cases send none, so their end is
        // seen by the results message.
        ASSERT_TRUE(
            dispatchUntil([&] { return !bus.named(Names::CONTENT_SEARCH_RESULTS_CHANGED).empty(); }, 5000));
        // Leaves time for a second start or results message, which the exact counts below would
        // catch.
        runMessageLoopFor(30);
        EXPECT_EQ(searches().size() - asked, c.cloud ? 1u : 0u);
        EXPECT_EQ(bus.named(Names::NEW_CONTENT_SEARCH_STARTING).size(), 1u) << "one start for two calls";
        EXPECT_EQ(bus.named(Names::CONTENT_SEARCH_RESULTS_CHANGED).size(), 1u);
        EXPECT_FALSE(presets().isSearching.load());
    }

    // A later page posts no start but still marks the search as running and clean.
    decideCloud(true);
    // The answer now reports three pages, since a next page can only be asked for when the query
    // knows of one.
    fake.routeGraphQLField("harlunePresets",
                           {FakeAnswer::json(FakeBackend::searchAnswer(
                               nlohmann::json::array(), 3, 0, nlohmann::json::array(), "harlunePresets"))});
    presets().setQuery(presets().defaultQuery(), false);
    presets().searchIfDirty();
    settle();
    ASSERT_EQ(presets().getQuery().totalPages, 3);
    MessageRecorder bus{processor.get(),
                        {Names::NEW_CONTENT_SEARCH_STARTING, Names::CONTENT_SEARCH_RESULTS_CHANGED}};
    const auto asked = searches().size();
    // Set by hand so that the check after the page request has something to see cleared.
    presets().isDirty = true;
    ASSERT_TRUE(presets().requestNextPage());
    EXPECT_TRUE(presets().isSearching.load());
    EXPECT_FALSE(presets().isDirty.load());
    settle();
    EXPECT_EQ(searches().size(), asked + 1);
    // The query starts at page 1, so the next page asked for is 2.
    EXPECT_EQ(nlohmann::json::parse(searches().back().queryValue("variables"))["page"], 2);
    EXPECT_EQ(bus.lines(), (std::vector<std::string>{"CONTENT_SEARCH_RESULTS_CHANGED|2|2|void|void"}));
}

TEST_F(SearchStateTest, TheShuffleSentIsTheSeedOrTheDayValueForSortZeroOnly)
{
    decideCloud(true);
    fake.routeGraphQLField("harlunePresets",
                           {FakeAnswer::json(FakeBackend::searchAnswer(
                               nlohmann::json::array(), 1, 0, nlohmann::json::array(), "harlunePresets"))});
    // Fixes the day value, so the second case has a known number to expect instead of a draw.
    presets().setDailyShuffle(-0.5f);
    struct Case
    {
        int sort;
        float seed;
        double shuffle;
        const char* word;
    };
    // With sort 0 a seed other than 0 is sent as it is, and a seed of 0 means none, so the day
    // value -0.5 goes out. The other sorts send 0 whatever the seed: the third case has 0.25 and
    // still sends 0.
    const Case cases[] = {
        {0, 0.25f, 0.25, ""}, {0, 0.0f, -0.5, ""}, {1, 0.25f, 0.0, "alpha"}, {2, 0.0f, 0.0, "recent"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sort);
        auto query = presets().defaultQuery();
        query.sort = c.sort;
        query.userShuffleSeed = c.seed;
        presets().setQuery(query, false);
        presets().searchIfDirty();
        // The last exchange belongs to this case only once the request has been answered, so the
        // wait comes before reading it.
        settle();
        const auto variables = nlohmann::json::parse(searches().back().queryValue("variables"));
        EXPECT_DOUBLE_EQ(variables["shuffle"].get<double>(), c.shuffle);
        EXPECT_EQ(variables["sort"], c.word);
        EXPECT_EQ(variables["credited_only"], false);
    }
    // A restored sort outside the table asks for the alphabetical order.
    child("Backend_Search_Query_2").setProperty("sort", 7, nullptr);
    processor->bus->postMessage(Names::PRESET_LOAD_FINISHED, true, {}, {}, {});
    runMessageLoopFor(30);
    // The restore has marked the search dirty, so this call sends a request without setQuery
    // having been called.
    presets().searchIfDirty();
    settle();
    const auto variables = nlohmann::json::parse(searches().back().queryValue("variables"));
    EXPECT_EQ(variables["sort"], "alpha");
}

TEST_F(SearchStateTest, TheTabActionDropsThePackAndTellsWhetherThePackListOpenedIt)
{
    MessageRecorder bus{processor.get(), {Names::CONTENT_QUERY_CHANGED, Names::BROWSER_VIEW_TAB_CLICKED}};
    // Cleared so that the flag checked below must come from the tab action.
    presets().isDirty = false;
    presets().onBrowserTabClicked();
    runMessageLoopFor(30);
    // The query message comes first, so a listener to the tab message finds the new query already
    // announced. The second value of the tab message is 1 if the pack list opened the pack and 0
    // if not.
    EXPECT_EQ(bus.lines(), (std::vector<std::string>{"CONTENT_QUERY_CHANGED|2|void|void|void",
                                                     "BROWSER_VIEW_TAB_CLICKED|2|0|void|void"}));
    EXPECT_TRUE(presets().isDirty.load());

    bus.entries.clear();
    auto query = samples().getQuery();
    query.pack = "pack-1";
    query.openedFromPackList = true;
    // Stored silently, so both messages recorded next come from the tab action.
    samples().setQuery(query, false);
    samples().onBrowserTabClicked();
    runMessageLoopFor(30);
    EXPECT_EQ(bus.lines(), (std::vector<std::string>{"CONTENT_QUERY_CHANGED|0|void|void|void",
                                                     "BROWSER_VIEW_TAB_CLICKED|0|1|void|void"}));
    // The pack is dropped by the same call that reports 1, so the message carries how the pack was
    // opened before the reset.
    EXPECT_TRUE(samples().getQuery().pack.isEmpty());
}

TEST_F(SearchStateTest, PackDownloadedCountsComeFromTheResultsThenThePackSearchThenTheDatabase)
{
    {
        // The results are shared between threads, and the lock is held for as long as the entries
        // are changed.
        const std::lock_guard<std::recursive_mutex> guard(presets().results.resultsLock);
        auto& entries = presets().results.entries;
        // Two entries name the same pack with different counts, 3 and 9, to show which one is
        // used.
        entries.resize(2);
        entries[0].pack.uuid = "pack-a";
        entries[0].packDownloadedCount = 3;
        entries[1].pack.uuid = "pack-a";
        entries[1].packDownloadedCount = 9;
    }
    presetPacks().results.entries.resize(1);
    // This pack is missing from the content results, so its count can only be found by going on to
    // the pack search.
    presetPacks().results.entries[0].pack.uuid = "pack-b";
    presetPacks().results.entries[0].packDownloadedCount = 5;
    QXVDBPresetPack known;
    known.uuid = "pack-c";
    known.name = "Known";
    // Known to the database alone, with no downloaded record, which is the case that must give 0.
    processor->database->getAccess().storage().replace(known);

    const auto logBefore = ScopedTestFolders::readLog().length();
    EXPECT_EQ(presets().getPackDownloadedCount("pack-a"), 3) << "the first entry wins";
    EXPECT_EQ(presets().getPackDownloadedCount("pack-b"), 5);
    EXPECT_EQ(ScopedTestFolders::readLog().length(), logBefore) << "the pack search's answer logs nothing";
    EXPECT_EQ(presets().getPackDownloadedCount("pack-c"), 0) << "a known pack without downloads";
    // -1 means that no source knows the pack. It has to stay distinct from 0, which is a valid
    // count for a known pack.
    EXPECT_EQ(presets().getPackDownloadedCount("pack-unknown"), -1);
    const auto log = ScopedTestFolders::readLog();
    EXPECT_EQ(linesContaining(
                  log, "Failed to retrieve pack downloaded count from search results. UUID: pack-unknown")
                  .size(),
              1u);
    // An unknown pack passes through both stages and logs one line for the results and one for the
    // database. The known pack must not log the second one, although its count is 0.
    EXPECT_EQ(
        linesContaining(log, "Failed to retrieve downloaded count from database. UUID: pack-unknown").size(),
        1u);
    EXPECT_EQ(linesContaining(log, "Failed to retrieve downloaded count from database. UUID: pack-c").size(),
              0u);
}

//==============================================================================
namespace
{
// The id is the name with "t-" in front. The tagging rows written further down rely on this to
// point at the right tags.
QXVDBTag tagNamed(const std::string& name)
{
    return QXVDBTag{"t-" + name, name, "Genre"};
}

QXVDrilldownTag chipOf(const std::string& name, int count)
{
    return QXVDrilldownTag{tagNamed(name), count, false};
}

// Counts the statements run, and checks from another thread whether the
// results lock is free while the tag read runs.
class TagReadProbe
{
public:
    // The trace is called for each statement, on the thread that runs it, and keeps a reference to
    // the mutex, so the mutex must outlive the probe.
    explicit TagReadProbe(std::recursive_mutex& resultsLock)
    {
        QXVDatabaseTestHooks::setStatementTrace(
            [this, &resultsLock](const std::string& sql)
            {
                ++statements;
                // The tag read is recognised by the table name in its text. Other statements are
                // counted above but not examined.
                if (sql.find("tagging") == std::string::npos)
                    return;
                // The check needs a thread of its own. The mutex is recursive, so the thread
                // running the statement could lock it again even while holding it, and the answer
                // would be yes in both cases.
                std::thread other(
                    [&]
                    {
                        // Only tries the lock. Waiting for it would hang the test, because a
                        // holder of the lock would itself be waiting in the join below.
                        std::unique_lock<std::recursive_mutex> held(resultsLock, std::try_to_lock);
                        lockFreeDuringRead = held.owns_lock();
                    });
                // Joined before the callback returns, so the result belongs to the moment of the
                // read and the captured references are still valid.
                other.join();
                ++tagReads;
            });
    }
    // Removes the trace, which captures this object, before the counters are destroyed.
    ~TagReadProbe() { QXVDatabaseTestHooks::clear(); }

    std::atomic<int> statements{0};
    std::atomic<int> tagReads{0};
    std::atomic<bool> lockFreeDuringRead{false};
};
} // namespace

TEST_F(SearchStateTest, RemovingARecordFromTheResultsLowersItsTagsAndKeepsTheOtherEntries)
{
    // Refills entries and tag counts for each part of the test, so no part depends on what an
    // earlier one removed. Without tags the entries look like those of a local search.
    const auto fill = [this](std::vector<std::string> uuids, bool withTags)
    {
        const std::lock_guard<std::recursive_mutex> guard(presets().results.resultsLock);
        auto& entries = presets().results.entries;
        entries.clear();
        for (const auto& uuid : uuids)
        {
            auto& entry = entries.emplace_back();
            entry.record.uuid = uuid;
            entry.record.downloaded = true;
            if (withTags)
                entry.tags = {tagNamed("Bass"), tagNamed("Rare")};
        }
        presets().results.drilldownTags = {chipOf("Bass", 3), chipOf("Rare", 1), chipOf("Pad", 4)};
    };
    // Writes the entries in order as text, with a "-" after the uuid of one no longer marked as
    // downloaded: "a-" is still listed but not on this machine.
    const auto order = [this]
    {
        std::vector<std::string> uuids;
        for (const auto& entry : presets().results.entries)
            uuids.push_back(entry.record.uuid + (entry.record.downloaded ? "" : "-"));
        return uuids;
    };
    const auto chips = [this]
    {
        std::vector<std::string> list;
        for (const auto& chip : presets().results.drilldownTags)
            list.push_back(chip.tag.name + ":" + std::to_string(chip.count));
        return list;
    };
    const auto setCloud = [this](bool cloud)
    {
        auto query = presets().getQuery();
        query.isCloudSearch = cloud;
        presets().setQuery(query, false);
    };

    // Kept in the database while the query is a cloud search: the first entry is marked only.
    setCloud(true);
    // The uuid occurs twice, so the checks can tell whether one entry or both are affected.
    fill({"a", "x", "a"}, true);
    presets().removeRecordFromResults("a", true);
    EXPECT_EQ(order(), (std::vector<std::string>{"a-", "x", "a"}));
    // The record is still listed, so the counts must not go down.
    EXPECT_EQ(chips(), (std::vector<std::string>{"Bass:3", "Rare:1", "Pad:4"}));

    // Local, or not kept: every entry of the uuid goes; the entry's own tags lower the counts.
    for (const bool keep : {true, false})
    {
        SCOPED_TRACE(keep);
        // Pairs kept with a local query, then not kept with a cloud query. Either condition alone
        // is enough to take the entries out.
        setCloud(!keep);
        fill({"a", "x", "a", "y"}, true);
        presets().removeRecordFromResults("a", keep);
        EXPECT_EQ(order(), (std::vector<std::string>{"x", "y"}));
        // Two entries went but the counts fall by one only, since both stand for the same record.
        // Bass goes from 3 to 2, Rare from 1 to 0 and is dropped from the list, and Pad is not a
        // tag of the record and stays at 4.
        EXPECT_EQ(chips(), (std::vector<std::string>{"Bass:2", "Pad:4"}));
    }

    // A local entry carries no tags: they are read from the database, with the results lock free.
    QXVDBPreset record;
    record.uuid = "bbbbbbbb-0000-4000-8000-000000000001";
    record.name = "Tagged";
    // An empty result counts as false, so a failed write ends the test here and not as a puzzling
    // tag count later.
    ASSERT_TRUE(processor->database->getRecords()->upsertRecord(record).value_or(false));
    QXVDBTagging bass, rare;
    bass.tag_uuid = "t-Bass";
    bass.taggable_uuid = record.uuid;
    // The type is taken from the record itself, so the link matches whatever the record class uses
    // to mark its kind.
    bass.taggable_type = record.taggable_type;
    rare.tag_uuid = "t-Rare";
    rare.taggable_uuid = record.uuid;
    rare.taggable_type = record.taggable_type;
    {
        auto& storage = processor->database->getAccess().storage();
        storage.replace(tagNamed("Bass"));
        storage.replace(tagNamed("Rare"));
        storage.replace(bass);
        storage.replace(rare);
    }
    fill({record.uuid, "x"}, false);
    {
        // Limited to this block, so the trace sees the statements of the removal only and is gone
        // before the next part.
        TagReadProbe probe(presets().results.resultsLock);
        presets().removeRecordFromResults(record.uuid, false);
        EXPECT_EQ(probe.tagReads.load(), 1);
        // A database read under the results lock would hold up every thread that wants the
        // results, so the removal has to let go of the lock first.
        EXPECT_TRUE(probe.lockFreeDuringRead.load());
    }
    EXPECT_EQ(order(), (std::vector<std::string>{"x"}));
    // The same result as with tags carried by the entry: where the tags come from must not matter.
    EXPECT_EQ(chips(), (std::vector<std::string>{"Bass:2", "Pad:4"}));

    // A uuid no entry carries: nothing changes and no statement runs.
    fill({"x", "y"}, false);
    {
        TagReadProbe probe(presets().results.resultsLock);
        presets().removeRecordFromResults("nobody", false);
        // No statement at all, not just no tag read: the entries are searched first, and the
        // database is asked only on a match.
        EXPECT_EQ(probe.statements.load(), 0);
    }
    EXPECT_EQ(order(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(chips(), (std::vector<std::string>{"Bass:3", "Rare:1", "Pad:4"}));
}

//==============================================================================
namespace
{
// Records on which thread a child of the session tree changed.
struct ChildThreadListener : juce::ValueTree::Listener
{
    // The tree calls its listeners on the thread that makes the change, so the current thread here
    // is the one that wrote the property. Changes to other children are ignored.
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier&) override
    {
        if (tree.getType().toString() == "Backend_Search_Query_2")
            onMessageThread.push_back(juce::MessageManager::existsAndIsCurrentThread());
    }
    std::vector<bool> onMessageThread;
};
} // namespace

TEST_F(SearchStateTest, AQueryChangedOnAPoolThreadIsMirroredOnTheMessageThread)
{
    ChildThreadListener listener;
    // A listener belongs to the ValueTree object it was added to, not to the shared data. A
    // temporary from session() would take it along when it goes, so this copy is kept until the
    // end.
    auto tree = session();
    tree.addListener(&listener);
    std::thread worker(
        [this]
        {
            auto query = presets().getQuery();
            query.textSearch = "from a pool thread";
            presets().setQuery(query, false);
            // The query itself changes at once on the calling thread. Only its copy in the session
            // tree waits for the message thread.
            EXPECT_EQ(presets().getQuery().textSearch, "from a pool thread") << "read back at once";
        });
    worker.join();
    // The loop has not run since the worker started, so a write recorded by now would have been
    // made on the worker's own thread.
    EXPECT_TRUE(listener.onMessageThread.empty()) << "nothing written off the message thread";
    runMessageLoopFor(30);
    // Stops here if nothing was written, because the loop below would pass on an empty list.
    ASSERT_FALSE(listener.onMessageThread.empty());
    for (const bool onMessage : listener.onMessageThread)
        EXPECT_TRUE(onMessage);
    EXPECT_EQ(child("Backend_Search_Query_2")["text_search"].toString(), "from a pool thread");
    tree.removeListener(&listener);
}

TEST_F(SearchStateTest, EightThreadsChangingTheQueryLeaveTheChildEqualToTheFinalQuery)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back(
            [this, t]
            {
                // 500 changes on each of 8 threads make 4000 queries, all competing with the
                // message thread that mirrors them.
                for (int i = 0; i < 500; ++i)
                {
                    // Reading and setting are two steps, so threads may overwrite each other's
                    // changes. That is allowed: the test asks only that child and query agree at
                    // the end.
                    auto query = presets().getQuery();
                    // The fields are derived from the same two numbers, so a child put together
                    // from two queries is likely to show. Thread 3 at step 8 sets "t3 8", tag1 and
                    // no favorites filter.
                    query.textSearch = "t" + juce::String(t) + " " + juce::String(i);
                    query.selectedTags = juce::StringArray(juce::String("tag") + juce::String(i % 7));
                    query.favoritesOnly = (i + t) % 2 == 0;
                    presets().setQuery(query, false);
                }
            });
    // The joining is done on a separate thread, because the message thread has to keep delivering
    // the posted writes while the workers run.
    std::thread joiner(
        [&]
        {
            for (auto& worker : workers)
                worker.join();
            done = true;
        });
    while (!done)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        // Reads the child between the writes, as the message thread would do in normal use. The
        // value is of no interest.
        juce::ignoreUnused(child("Backend_Search_Query_2")["text_search"].toString());
    }
    joiner.join();
    // Delivers writes that were still queued when the last worker ended. Comparing before that
    // could find an older query in the child.
    runMessageLoopFor(50);
    const auto final = presets().getQuery();
    const auto saved = child("Backend_Search_Query_2");
    EXPECT_EQ(saved["text_search"].toString(), final.textSearch);
    EXPECT_EQ(saved["selected_tags"].toString(), final.selectedTags.joinIntoString(","));
    EXPECT_EQ(static_cast<bool>(saved["favorites_only"]), final.favoritesOnly);
}

TEST_F(SearchStateTest, AWritePostedBeforeAStateRestoreLeavesTheRestoredChild)
{
    std::thread worker(
        [this]
        {
            auto query = presets().getQuery();
            query.textSearch = "posted before the restore";
            presets().setQuery(query, false);
        });
    // After the join the write is certain to be queued, and it cannot have run, because the loop
    // has not been entered. This fixes the order the test needs.
    worker.join();
    // The host's state arrives before the posted write runs.
    juce::ValueTree stored("SessionInfo");
    stored.appendChild(
        juce::ValueTree("Backend_Search_Query_2").setProperty("text_search", "restored", nullptr), nullptr);
    // Runs directly on this thread, so the restored child is in place before the older write gets
    // its turn.
    restoreSession(*processor->session, stored);
    // The older write is delivered now. It must leave the child alone, or the host's state would
    // be lost to a query from before it.
    runMessageLoopFor(30);
    EXPECT_EQ(child("Backend_Search_Query_2")["text_search"].toString(), "restored");
    processor->bus->postMessage(Names::PRESET_LOAD_FINISHED, true, {}, {}, {});
    runMessageLoopFor(30);
    // Until the message the query still held the worker's text. Taking up the child replaces it,
    // and the child is checked once more because the restore sets a query, which could write back
    // an old value.
    EXPECT_EQ(presets().getQuery().textSearch, "restored");
    EXPECT_EQ(child("Backend_Search_Query_2")["text_search"].toString(), "restored");
}
