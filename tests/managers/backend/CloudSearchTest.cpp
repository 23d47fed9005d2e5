// Cloud mode (the reachability check and the mode the browser searches in),
// the cloud preset-pack search against the fake back-end (wire format,
// answers, failures, stale answers, analytics) and the pack records that a
// search answer writes.

#include "CloudTestSupport.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/backend/QXVPackSearchRecords.h"
#include "managers/backend/QXVSearchDocuments.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/requests/QXVPingTestRequest.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
std::string packUuid(int index)
{
    // Pads the index to the twelve digits of a uuid's last group, so 2 ends in 000000000002.
    return juce::String::formatted("aaaaaaaa-0000-4000-8000-%012d", index).toStdString();
}

// A complete pack object of a search answer.
nlohmann::json packObject(int index, const nlohmann::json& overrides = nlohmann::json::object())
{
    auto pack = detailObject<QXVDBPreset>(uuid1)["harlunePresetPack"];
    pack["id"] = packUuid(index);
    pack["name"] = "Pack " + std::to_string(index);
    // The last digit is index % 10, so packs 1 and 11 share an author. The picture tests rely on
    // pack 1 having the author that ends in 1.
    pack["harlunePresetPackAuthor"]["id"] =
        "cccccccc-0000-4000-8000-00000000000" + std::to_string(index % 10);
    pack["tags"] = {{{"id", tagUuid1}, {"name", "Bass"}, {"type", "Genre"}}};
    // Replaces top-level members whole: overriding the author with "nobody" leaves a text where
    // the object was. It cannot remove a member; tests that need one missing erase it afterwards.
    pack.update(overrides);
    return pack;
}

// A list of one element (a braced single value would be the value itself).
nlohmann::json one(const nlohmann::json& element)
{
    return nlohmann::json::array({element});
}

// The id follows from the name, so the chip "Acid" is found again as "t-Acid".
nlohmann::json chip(const std::string& name, int count, bool selected = false)
{
    return {{"id", "t-" + name}, {"name", name}, {"type", "Genre"}, {"count", count}, {"selected", selected}};
}

class CloudModeTest : public ::testing::Test
{
protected:
    // The address is fixed when the processor is built, so reachability is a constructor argument.
    // With false the processor gets a loopback port where a connection is refused, while the fake
    // runs on unasked. Reading fake.baseUrl() here works because fake is declared before
    // processor.
    explicit CloudModeTest(bool reachable = true)
        : processor(std::make_unique<CloudProcessor>(
              reachable ? fake.baseUrl() : "http://127.0.0.1:" + juce::String(FakeBackend::closedPort())))
    {
        fake.setHealth(FakeBackend::Health::ok);
        fake.acceptEvents();
        processor->setLogLevel(QXVLogLevel::TRACE);
    }

    QXVBackendContentManager& manager() { return *processor->content; }
    QXVBrowserSearch<QXVDBPresetPack>& packSearch() { return *manager().presets().packSearch; }
    // Handed out by reference because JUCE keeps listeners in the ValueTree object itself; a
    // listener added to a temporary copy would vanish with it.
    juce::ValueTree& session() { return processor->session->tree; }
    juce::var wish() { return session().getProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE); }

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> list;
        for (const auto& entry : bus.entries)
            list.push_back(entry.name);
        return list;
    }
    // Covers what was recorded since bus.entries was last cleared. Messages arrive through the
    // message loop, so the tests let it run before they count.
    int count(const juce::String& name) const
    {
        const auto all = names();
        return static_cast<int>(std::count(all.begin(), all.end(), name));
    }
    void settle() { settleCloudRequests(*processor, settleMs); }
    static constexpr int settleMs = 10000;
    // Runs a health check without enterCloudMode(), so a change of mode afterwards is a reaction
    // to the connection's outcome and not to a choice of mode.
    void ping()
    {
        auto request = std::make_shared<QXVPingTestRequest>(processor.get());
        request->forceConnectionStateUpdate = true;
        processor->requests->addRequest(request);
        settle();
    }

    // Built from top to bottom and destroyed in reverse: the recorder goes before the processor it
    // listens to, and the processor before the fake server and the folders.
    ScopedTestFolders folders;
    FakeBackend fake;
    std::unique_ptr<CloudProcessor> processor;
    MessageRecorder bus{processor.get(),
                        {Names::NETWORK_CONNECTION_GAINED, Names::NETWORK_CONNECTION_LOST,
                         Names::BROWSER_ENTERED_CLOUD_MODE, Names::BROWSER_ENTERED_LOCAL_MODE,
                         Names::CONTENT_QUERY_CHANGED, Names::PACK_QUERY_CHANGED,
                         Names::PACK_SEARCH_RESULTS_CHANGED, Names::NEW_PACK_SEARCH_STARTING}};
};

// TEST_F builds its fixture without arguments, so the unreachable variant needs a class of its own
// to pass false.
class UnreachableCloudModeTest : public CloudModeTest
{
protected:
    UnreachableCloudModeTest() : CloudModeTest(false) {}
};

// Records on which thread the session tree's wish changed.
struct ThreadListener : juce::ValueTree::Listener
{
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        // The listener runs on the writing thread, which makes this a record of who wrote the wish
        // and not of who was told about it.
        if (property == graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE)
            onMessageThread.push_back(juce::MessageManager::existsAndIsCurrentThread());
    }
    std::vector<bool> onMessageThread;
};
} // namespace

TEST_F(CloudModeTest, AReachableBackEndLeadsToCloudModeAndTheWishIsWrittenOnTheMessageThread)
{
    // Starts from false so that entering cloud mode is a real change; writing true over true would
    // call no listener and leave the list empty.
    session().setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, false, nullptr);
    ThreadListener listener;
    session().addListener(&listener);
    manager().enterCloudMode();
    settle();
    // The tree keeps a plain pointer to the listener, which is a local of this test, so it has to
    // be taken off before the scope ends.
    session().removeListener(&listener);

    const auto pings = fake.exchangesTo("/api/v1/health");
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0].method, "GET");
    // The health check carries no token, unlike the search requests, which send a bearer token.
    EXPECT_FALSE(pings[0].hasHeader("Authorization"));
    EXPECT_TRUE(static_cast<bool>(wish()));
    // One entry means the wish changed once, and true means that this happened on the message
    // thread.
    EXPECT_EQ(listener.onMessageThread, std::vector<bool>({true}));
    EXPECT_TRUE(manager().isCloudMode());
    EXPECT_TRUE(manager().isCloudModeResolved());
    EXPECT_EQ(count(Names::NETWORK_CONNECTION_GAINED), 1);
    EXPECT_EQ(count(Names::BROWSER_ENTERED_CLOUD_MODE), 1);
    // No query change and no starting search was among the recorded messages, although the mode
    // has just been decided for the first time.
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(UnreachableCloudModeTest, ARefusedConnectionLeadsToLocalModeWithOneIssueAndTheWishKept)
{
    session().setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
    manager().enterCloudMode();
    settle();
    EXPECT_FALSE(manager().isCloudMode());
    EXPECT_TRUE(manager().isCloudModeResolved());
    EXPECT_EQ(processor->countIssues<QXVIssues::ConnectionFailed>(), 1);
    EXPECT_EQ(count(Names::NETWORK_CONNECTION_LOST), 1);
    EXPECT_EQ(count(Names::BROWSER_ENTERED_LOCAL_MODE), 1);
    // Losing the connection changes the mode but not the wish. That is what lets a later
    // successful check bring cloud mode back.
    EXPECT_TRUE(static_cast<bool>(wish()));
}

TEST_F(CloudModeTest, AMaintenanceAnswerLeadsToLocalModeAndTheMaintenanceIssue)
{
    // The server can be reached here but reports itself unavailable, which must raise the
    // maintenance issue alone and not the one for a failed connection. Both outcomes end in a
    // decided local mode.
    fake.setHealth(FakeBackend::Health::unavailable);
    manager().enterCloudMode();
    settle();
    EXPECT_FALSE(manager().isCloudMode());
    EXPECT_TRUE(manager().isCloudModeResolved());
    EXPECT_EQ(processor->countIssues<QXVIssues::MaintenanceMode>(), 1);
    EXPECT_EQ(processor->countIssues<QXVIssues::ConnectionFailed>(), 0);
}

TEST_F(CloudModeTest, TheFirstLocalDecisionDropsTheRecentSortWithoutNoticesAndRunsTheDeferredSearches)
{
    // Stores a sort that local mode does not keep, so that the reset to 0 further down is visible
    // both in the session and in the queries.
    session().setProperty(browserSortTypeKey(), 2, nullptr);
    packSearch().resetQuery(false);
    // While the mode is undecided the call only marks the search as pending. setCloudMode() below
    // picks it up, which is why one start and one result notice follow without another
    // searchIfDirty().
    packSearch().searchIfDirty();
    EXPECT_TRUE(packSearch().isSearchPending.load()) << "no search before the mode is decided";
    runMessageLoopFor(30);
    EXPECT_EQ(count(Names::NEW_PACK_SEARCH_STARTING), 0);

    manager().setCloudMode(false, true);
    // The local search ends asynchronously, so the loop runs until its notice arrives, for at most
    // five seconds. The further 30 ms give surplus messages time to show up before the exact
    // counts are compared.
    ASSERT_TRUE(dispatchUntil([&] { return count(Names::PACK_SEARCH_RESULTS_CHANGED) == 1; }, 5000));
    runMessageLoopFor(30);
    EXPECT_EQ(static_cast<int>(session().getProperty(browserSortTypeKey())), 0);
    // The sort changes from 2 to 0 silently: the queries are corrected as part of the first
    // decision, not reported as changes made later.
    EXPECT_EQ(count(Names::CONTENT_QUERY_CHANGED) + count(Names::PACK_QUERY_CHANGED), 0);
    EXPECT_EQ(count(Names::BROWSER_ENTERED_LOCAL_MODE), 1);
    EXPECT_EQ(count(Names::NEW_PACK_SEARCH_STARTING), 1);
    EXPECT_FALSE(packSearch().isSearchPending.load());
    // Looks at the search that was waiting, a content search and the pack search of another kind,
    // so a reset confined to the waiting search would fail.
    EXPECT_EQ(packSearch().getQuery().sort, 0);
    EXPECT_EQ(manager().presets().contentSearch->getQuery().sort, 0);
    EXPECT_EQ(manager().samples().packSearch->getQuery().sort, 0);
}

TEST_F(CloudModeTest, ALaterSwitchResetsTheSixQueriesAndARepeatedModeOnlyPostsItsMessage)
{
    // This first decision posts no query notices, so it is made and cleared away beforehand. The
    // switch that follows is the one being measured.
    manager().setCloudMode(false, true);
    runMessageLoopFor(30);
    bus.entries.clear();
    manager().setCloudMode(true, true);
    runMessageLoopFor(30);
    const auto seen = names();
    // Three content kinds with a content search and a pack search each give six query notices, and
    // the mode message makes seven.
    ASSERT_EQ(seen.size(), 7u);
    // The order among the six is left open, but the mode message has to come after all of them.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(seen[i] == Names::CONTENT_QUERY_CHANGED || seen[i] == Names::PACK_QUERY_CHANGED);
    EXPECT_EQ(seen[6], Names::BROWSER_ENTERED_CLOUD_MODE);

    bus.entries.clear();
    // An unchanged generation shows that the repeated call did not touch the query.
    const auto generation = packSearch().getGeneration();
    manager().setCloudMode(true, true);
    runMessageLoopFor(30);
    EXPECT_EQ(names(), std::vector<juce::String>{Names::BROWSER_ENTERED_CLOUD_MODE});
    EXPECT_EQ(packSearch().getGeneration(), generation);
}

TEST_F(CloudModeTest, TheModeFollowsTheConnectionAndTheStoredWish)
{
    manager().enterCloudMode();
    settle();
    ASSERT_TRUE(manager().isCloudMode());

    // From here on only the health answer changes, and the wish stays true: unavailable leads to
    // local mode, and the next good answer leads back to cloud mode without another
    // enterCloudMode().
    fake.setHealth(FakeBackend::Health::unavailable);
    ping();
    EXPECT_FALSE(manager().isCloudMode()) << "a lost connection means local mode";
    EXPECT_TRUE(static_cast<bool>(wish())) << "without forgetting the wish";
    fake.setHealth(FakeBackend::Health::ok);
    ping();
    EXPECT_TRUE(manager().isCloudMode());

    // Choosing local mode clears the wish, which the lost connection did not. The server still
    // answers the next ping, so it is the wish alone that keeps the mode local.
    manager().enterLocalMode();
    EXPECT_FALSE(static_cast<bool>(wish()));
    ping();
    EXPECT_FALSE(manager().isCloudMode()) << "the wish is now local";
}

TEST_F(CloudModeTest, ANetworkMessageBeforeAnyOutcomeAndDecisionChangesNothing)
{
    // Both messages are posted by hand, with no request behind them. The manager must not take
    // them for a decision, or deferred searches would start in a mode that nobody determined.
    processor->bus->postMessage(Names::NETWORK_CONNECTION_GAINED, {}, {}, {}, {});
    processor->bus->postMessage(Names::NETWORK_CONNECTION_LOST, {}, {}, {}, {});
    runMessageLoopFor(50);
    EXPECT_FALSE(manager().isCloudModeResolved());
    EXPECT_EQ(count(Names::BROWSER_ENTERED_CLOUD_MODE) + count(Names::BROWSER_ENTERED_LOCAL_MODE), 0);
}

//==============================================================================
namespace
{
class CloudSearchTest : public CloudModeTest
{
protected:
    CloudSearchTest()
    {
        session().setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
        manager().setCloudMode(true, false);
        // A fixed shuffle makes the variables comparable as text. 0.25 has an exact binary form,
        // so it is printed without rounding digits.
        packSearch().setDailyShuffle(0.25f);
        runMessageLoopFor(30);
        // Drops the messages of the mode change, so the counts in the tests start with their first
        // search.
        bus.entries.clear();
    }

    // The answers are used in order and the last one serves further requests too: two answers
    // cover three pages in the test of later pages, and one covers both searches of the request
    // test.
    void answerWith(std::vector<FakeAnswer> answers)
    {
        fake.routeGraphQLField("harlunePresetPacks", std::move(answers));
    }

    // Returns when the search has ended, so its results can be read on the next line. A test that
    // needs two searches under way at once has to set the query and call searchIfDirty() itself.
    void search(const std::function<void(QXVBackendSearchQueryData&)>& change = {})
    {
        runCloudSearch(*processor, packSearch(), change, settleMs);
    }
    void nextPage() { runNextCloudPage(*processor, packSearch(), settleMs); }

    std::vector<MessageRecorder::Entry> notices() const
    {
        return bus.named(Names::PACK_SEARCH_RESULTS_CHANGED);
    }

    // Keeps the order of the result list, so comparing the names also checks the order of the
    // rows.
    std::vector<std::string> rowNames()
    {
        std::vector<std::string> list;
        for (const auto& row : packSearch().results.entries)
            list.push_back(row.pack.name);
        return list;
    }

    std::vector<nlohmann::json> searchEvents() { return searchEventsOf(fake); }
};

// The field names of a document, in order (declarations and arguments left out).
std::vector<std::string> fieldsOf(const juce::String& document)
{
    std::vector<std::string> fields;
    juce::StringArray lines;
    lines.addLines(document);
    // The first two lines hold the query's declaration and the root field with its arguments, so
    // reading begins at the third.
    for (int i = 2; i < lines.size(); ++i)
    {
        // Cuts at the first blank, so "metadata {" gives "metadata", and a closing brace on its
        // own is left out. Nested fields end up in one flat list, which is why "id" and "name"
        // occur several times in it.
        const auto line = lines[i].trim().upToFirstOccurrenceOf(" ", false, false);
        if (line.isNotEmpty() && line != "}")
            fields.push_back(line.toStdString());
    }
    return fields;
}
} // namespace

TEST_F(CloudSearchTest, TheRequestIsAnEmptyAuthorizedPostWithTheEncodedDocumentAndVariables)
{
    answerWith({FakeAnswer::json(FakeBackend::searchAnswer(nlohmann::json::array(), 1, 0))});
    // The two sorts are the point of the pair: 0 goes out as an empty text with the daily shuffle
    // of 0.25, while 1 goes out as "alpha" with the shuffle set to 0.0.
    search([](auto& q) { q.sort = 0; });
    search([](auto& q) { q.sort = 1; });

    const auto exchanges = fake.exchangesTo("/api/v2/graphql");
    ASSERT_EQ(exchanges.size(), 2u);
    const auto& first = exchanges[0];
    EXPECT_EQ(first.method, "POST");
    // Document and variables travel in the address, so the POST has nothing in its body.
    EXPECT_TRUE(first.body.empty());
    EXPECT_EQ(first.header("Authorization"), "Bearer tok-1");
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(first.target.rfind("/api/v2/graphql?query=", 0), 0u) << first.target;
    EXPECT_NE(first.target.find("&variables=%7B"), std::string::npos);
    EXPECT_NE(first.target.find("query=query(%24text%3A%20String%21"), std::string::npos)
        << "a blank is %20, $ is %24, ( and ) stay: " << first.target.substr(0, 120);
    EXPECT_NE(first.target.find("harlunePresetPacks(text"), std::string::npos);
    EXPECT_NE(first.target.find("%20%7B%0A"), std::string::npos) << "{ and line feeds are encoded";

    // Compares the whole text, so a missing, extra or reordered variable fails. The names stand in
    // alphabetical order, and an empty tag list is sent as [] and not left out.
    EXPECT_EQ(
        first.queryValue("variables"),
        R"({"credited_only":false,"favorited_only":false,"page":1,"shuffle":0.25,"sort":"","tags":[],"text":""})");
    EXPECT_NE(exchanges[1].queryValue("variables").find(R"("shuffle":0.0,"sort":"alpha")"), std::string::npos)
        << exchanges[1].queryValue("variables");

    // Built only to read its fields and never handed to the request queue, so the fake sees no
    // third exchange.
    QXVBrowserSearchRequest<QXVDBPresetPack> request(processor.get(), packSearch().getQuery());
    EXPECT_TRUE(request.contentType.isEmpty());
    EXPECT_TRUE(request.postBody.isEmpty());
    EXPECT_EQ(request.name, "Content Search");
}

TEST_F(CloudSearchTest, TheSixDocumentsDeclareTheirVariablesAndSelectTheirFieldsInOrder)
{
    const auto& packDocument = QXVSearchDocuments::document<QXVDBPresetPack>();
    EXPECT_TRUE(packDocument.startsWith(
        "query($text: String!, $tags: [String!], $credited_only: Boolean!, $page: Int!, $shuffle: Float!, "
        "$favorited_only: Boolean!, $sort: String!) {\n    harlunePresetPacks(text: $text, tags: $tags, "
        "creditedOnly: $credited_only, page: $page, shuffle: $shuffle, favoritedOnly: $favorited_only, sort: "
        "$sort) {"))
        << packDocument;
    // A content search also takes $pack and declares credited_only after shuffle, while the pack
    // search has it before page. The two texts therefore differ in more than the root field.
    EXPECT_TRUE(QXVSearchDocuments::document<QXVDBSample>().startsWith(
        "query($text: String!, $tags: [String!], $pack: String!, $page: Int!, $shuffle: Float!, "
        "$credited_only: Boolean!, $favorited_only: Boolean!, $sort: String!) {\n    samples(text: $text, "
        "tags: "
        "$tags, pack: $pack, page: $page, shuffle: $shuffle, creditedOnly: $credited_only, favoritedOnly: "
        "$favorited_only, sort: $sort) {"));

    using L = std::vector<std::string>;
    // The list is flat: id, name and type after "tags" belong to a tag, and the last four names
    // belong to the author. Only the name of the author field differs between the pack kinds.
    const auto packFields = [](const std::string& author)
    {
        return L{"id",
                 "name",
                 "tagline",
                 "description",
                 "primaryImageUrl",
                 "primaryImageEtag",
                 "credited",
                 "favorited",
                 "contentCount",
                 "recentlyPublished",
                 "recentlyUpdated",
                 "defaultContent",
                 "tags",
                 "id",
                 "name",
                 "type",
                 author,
                 "id",
                 "name",
                 "primaryImageUrl",
                 "primaryImageEtag"};
    };
    // The tail shared by all six documents. The five names after drillDownTags, from id to
    // selected, are those of a chip.
    const L metadata{"metadata", "currentPage", "drillDownTags", "id",         "name",      "type",
                     "count",    "selected",    "limitValue",    "totalCount", "totalPages"};
    const auto packSearch = [&](const std::string& author)
    {
        L fields{"collection"};
        for (const auto& f : packFields(author))
            fields.push_back(f);
        fields.insert(fields.end(), metadata.begin(), metadata.end());
        return fields;
    };
    // A content document repeats the complete pack selection below its pack field, so a field
    // added to the pack search has to appear here as well. Only the content's own leading fields
    // are passed in.
    const auto contentSearch = [&](L own, const std::string& pack, const std::string& author)
    {
        L fields{"collection"};
        fields.insert(fields.end(), own.begin(), own.end());
        fields.insert(fields.end(),
                      {"credited", "favorited", "recentlyPublished", "tags", "id", "name", "type", pack});
        for (const auto& f : packFields(author))
            fields.push_back(f);
        fields.insert(fields.end(), metadata.begin(), metadata.end());
        return fields;
    };
    EXPECT_EQ(fieldsOf(packDocument), packSearch("harlunePresetPackAuthor"));
    EXPECT_EQ(fieldsOf(QXVSearchDocuments::document<QXVDBWavetablePack>()),
              packSearch("wavetablePackAuthor"));
    EXPECT_EQ(fieldsOf(QXVSearchDocuments::document<QXVDBSamplePack>()), packSearch("samplePackAuthor"));
    EXPECT_EQ(fieldsOf(QXVSearchDocuments::document<QXVDBPreset>()),
              contentSearch({"id", "name", "displayName", "bpm", "keyRoot", "keyMode", "thumbnailLevels",
                             "presetFileDownload", "demoDownload", "fileEtag", "demoEtag"},
                            "harlunePresetPack", "harlunePresetPackAuthor"));
    EXPECT_EQ(fieldsOf(QXVSearchDocuments::document<QXVDBSample>()),
              contentSearch({"id", "name", "displayName", "bpm", "keyRoot", "keyMode", "thumbnailLevels",
                             "downloadUrlWav", "downloadUrlMp3", "wavEtag", "mp3Etag"},
                            "samplePack", "samplePackAuthor"));
    // Wavetables have no bpm, keyRoot or keyMode, and the names of their download and etag fields
    // differ from those of presets and samples.
    EXPECT_EQ(fieldsOf(QXVSearchDocuments::document<QXVDBWavetable>()),
              contentSearch({"id", "name", "displayName", "thumbnailLevels", "wavDownload", "demoDownload",
                             "wavEtag", "demoEtag"},
                            "wavetablePack", "wavetablePackAuthor"));
    // The four blanks before the name tie it to the start of the root field's line, so a longer
    // name that merely ends the same way would not match.
    EXPECT_TRUE(QXVSearchDocuments::document<QXVDBWavetable>().contains("    wavetables(text: $text"));
    EXPECT_TRUE(QXVSearchDocuments::document<QXVDBPreset>().contains("    harlunePresets(text: $text"));
}

TEST_F(CloudSearchTest, APageOneAnswerReplacesTheEntriesAndChipsAndCountsTheDownloads)
{
    // The answer says nothing about local downloads. This record gives pack 2 one downloaded
    // preset, so the rows must show 0 for pack 1 and 1 for pack 2.
    QXVDBPreset downloaded;
    downloaded.uuid = uuid2;
    downloaded.pack_id = packUuid(2);
    downloaded.downloaded = true;
    ASSERT_TRUE(processor->database->getRecords()->upsertRecord(downloaded).value_or(false));
    // Five leftover rows make the difference between replacing and appending visible: two rows
    // must remain, not seven.
    packSearch().results.entries.resize(5);

    // The page counts are deliberately no plain integers: 3.9 is cut to 3, and true in the second
    // answer is read as 1.
    answerWith(
        {FakeAnswer::json(FakeBackend::searchAnswer({packObject(1), packObject(2)}, 3.9, 2,
                                                    {chip("Bass", 2), chip("Acid", 5, true)})),
         FakeAnswer::json(FakeBackend::searchAnswer(one(packObject(1)), true, 1, one(chip("Bass", 1))))});
    search([](auto& q) { q.selectedTags = {"Acid"}; });
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Pack 1", "Pack 2"}));
    EXPECT_EQ(packSearch().results.entries[0].packDownloadedCount, 0);
    EXPECT_EQ(packSearch().results.entries[1].packDownloadedCount, 1);
    EXPECT_EQ(packSearch().getQuery().totalPages, 3);
    EXPECT_EQ(packSearch().getQuery().totalCount, 2);
    const auto& chips = packSearch().results.drilldownTags;
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0].tag.name, "Bass") << "the back-end's order while every selected tag is there";
    EXPECT_EQ(chips[1].tag.uuid, "t-Acid");
    EXPECT_TRUE(chips[1].selected);
    EXPECT_FALSE(packSearch().isSearching.load());
    const auto first = notices();
    ASSERT_EQ(first.size(), 1u);
    // The notice carries the count of 2 first and the page second; the test of later pages sees 3
    // in that second place.
    EXPECT_EQ(static_cast<int>(first[0].values[0]), 2);
    EXPECT_EQ(static_cast<int>(first[0].values[1]), 1);

    // Names are compared with their case, so the chip "Bass" does not stand for the selected
    // "bass". The missing tag is added as a selected chip with count 0 and moved to the front,
    // which keeps it available for deselecting.
    search([](auto& q) { q.selectedTags = {"bass"}; });
    EXPECT_EQ(packSearch().getQuery().totalPages, 1) << "true reads as 1";
    ASSERT_EQ(packSearch().results.drilldownTags.size(), 2u);
    EXPECT_EQ(packSearch().results.drilldownTags[0].tag.name, "bass") << "appended, selected, sorted first";
    EXPECT_EQ(packSearch().results.drilldownTags[0].count, 0);
    EXPECT_EQ(packSearch().results.drilldownTags[1].tag.name, "Bass");
    EXPECT_FALSE(packSearch().results.drilldownTags[1].selected);
}

TEST_F(CloudSearchTest, ALaterPageAppendsKeepsTheChipsAndReportsNothing)
{
    answerWith(
        {FakeAnswer::json(FakeBackend::searchAnswer(one(packObject(1)), 5, 9, one(chip("Bass", 3)))),
         FakeAnswer::json(FakeBackend::searchAnswer(one(packObject(3)), 5, 9, one(chip("Other", 1))))});
    // A text makes this a chosen query, for which page 1 may send an event. Without it, an
    // unchanged number of events after the later pages would prove nothing.
    search([](auto& q) { q.textSearch = "pad"; });
    const auto eventsAfterFirst = searchEvents().size();
    const auto searchesAfterFirst = processor->analytics->getSessionCounters().searchCount.load();
    bus.entries.clear();
    // A fatal failure inside the helper would end only the helper; the wrapper ends this test as
    // well.
    ASSERT_NO_FATAL_FAILURE(nextPage());
    // Page 3 as the pack list asks for it after page 2.
    ASSERT_NO_FATAL_FAILURE(nextPage());
    // The second answer serves pages 2 and 3, so Pack 3 is listed twice: appending does not filter
    // duplicates.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Pack 1", "Pack 3", "Pack 3"}));
    ASSERT_EQ(packSearch().results.drilldownTags.size(), 1u);
    // The later pages brought the chip "Other", which must not get into the list, because chips
    // are taken from page 1 alone.
    EXPECT_EQ(packSearch().results.drilldownTags[0].tag.name, "Bass");
    const auto posted = notices();
    ASSERT_EQ(posted.size(), 2u);
    // The second notice belongs to page 3, and its second value is that page number.
    EXPECT_EQ(static_cast<int>(posted[1].values[1]), 3);
    EXPECT_EQ(count(Names::NEW_PACK_SEARCH_STARTING), 0) << "only page 1 announces a new search";
    EXPECT_EQ(searchEvents().size(), eventsAfterFirst);
    EXPECT_EQ(processor->analytics->getSessionCounters().searchCount.load(), searchesAfterFirst);
}

TEST_F(CloudSearchTest, AnUnusableAnswerEndsTheSearchInLocalModeAndLeavesTheResults)
{
    struct Case
    {
        const char* what;
        FakeAnswer answer;
    };
    // The broken answers are made from a good one by changing one thing each, so that a case fails
    // for the reason it names.
    auto lacking = FakeBackend::searchAnswer(one(packObject(1)), 1, 1);
    lacking["data"]["harlunePresetPacks"].erase("metadata");
    auto textCount = FakeBackend::searchAnswer(one(packObject(1)), 1, "one");
    auto nullData = nlohmann::json{{"data", nullptr}};
    // This chip has a number for a name and no type. One such chip makes the whole answer
    // unusable, whereas a malformed pack is only skipped.
    auto badChip = FakeBackend::searchAnswer(one(packObject(1)), 1, 1, one({{"id", "t"}, {"name", 3}}));
    const Case cases[] = {
        {"HTTP 500", FakeAnswer::withStatus(500)},
        {"an errors member", FakeAnswer::json({{"errors", {{{"message", "bad"}}}}, {"data", nullptr}})},
        {"no JSON", FakeAnswer::text("<html>", 200)},
        {"no metadata", FakeAnswer::json(lacking)},
        {"a text count", FakeAnswer::json(textCount)},
        {"null data", FakeAnswer::json(nullData)},
        {"a malformed chip", FakeAnswer::json(badChip)},
    };
    for (const auto& c : cases)
    {
        // The case before ended in local mode, so cloud mode has to be set again for each one.
        manager().setCloudMode(true, false);
        // Provides the state that must survive: one row, one chip and a total of 7. The broken
        // answer's own pack or count would show up as a difference.
        answerWith(
            {FakeAnswer::json(FakeBackend::searchAnswer(one(packObject(7)), 4, 7, one(chip("Kept", 7))))});
        search([](auto& q) { q.textSearch = "first"; });
        ASSERT_EQ(rowNames(), std::vector<std::string>{"Pack 7"});
        bus.entries.clear();
        // The log grows from case to case, so the warnings are counted before and compared
        // afterwards instead of being expected as a fixed number.
        const auto warnings = linesContaining(ScopedTestFolders::readLog(), "[WARN ]").size();

        answerWith({c.answer});
        search([](auto& q) { q.textSearch = "second"; });
        EXPECT_FALSE(packSearch().isSearching.load()) << c.what;
        EXPECT_FALSE(manager().isCloudMode()) << c.what;
        EXPECT_EQ(count(Names::BROWSER_ENTERED_LOCAL_MODE), 1) << c.what;
        EXPECT_EQ(notices().size(), 0u) << c.what;
        // Rows, chips and total are checked separately, since an answer that fails half way, say
        // at its chips, could already have replaced one of them.
        EXPECT_EQ(rowNames(), std::vector<std::string>{"Pack 7"}) << c.what;
        EXPECT_EQ(packSearch().results.drilldownTags.size(), 1u) << c.what;
        EXPECT_EQ(packSearch().getQuery().totalCount, 7) << c.what;
        EXPECT_GT(linesContaining(ScopedTestFolders::readLog(), "[WARN ]").size(), warnings) << c.what;
    }
}

TEST_F(CloudSearchTest, ARefusedConnectionOrMaintenanceEndsTheSearchAndLeavesTheModeToTheConnection)
{
    // Unlike the 500 in the test above, a 503 counts as maintenance. The connection is reported
    // lost, and the change to local mode follows from that report.
    answerWith({FakeAnswer::withStatus(503)});
    search([](auto& q) { q.textSearch = "x"; });
    EXPECT_FALSE(manager().isAnySearchBusy());
    EXPECT_EQ(count(Names::NETWORK_CONNECTION_LOST), 1);
    EXPECT_EQ(processor->countIssues<QXVIssues::MaintenanceMode>(), 1);
    EXPECT_FALSE(manager().isCloudMode()) << "the lost connection meant local mode";
    EXPECT_TRUE(static_cast<bool>(wish())) << "not the search: the wish stays";
    EXPECT_EQ(notices().size(), 0u);

    // The health answer is still the good one set by the fixture, so the check succeeds and the
    // kept wish brings cloud mode back.
    ping();
    ASSERT_TRUE(manager().isCloudMode()) << "the regained connection brings cloud mode back";
    // With the server stopped the next search meets a refused connection, the other way to lose
    // it. Nothing restarts the server, so this has to remain the last step.
    fake.stop();
    search([](auto& q) { q.textSearch = "y"; });
    EXPECT_FALSE(manager().isAnySearchBusy());
    EXPECT_FALSE(manager().isCloudMode());
    // The messages are not cleared in between: one loss came from the 503 and one from the stopped
    // server.
    EXPECT_EQ(count(Names::NETWORK_CONNECTION_LOST), 2);
    EXPECT_EQ(processor->countIssues<QXVIssues::ConnectionFailed>(), 1);
    EXPECT_TRUE(static_cast<bool>(wish()));
}

TEST_F(CloudSearchTest, AnAnswerForAChangedQueryIsDroppedAndTheNewerResultsStand)
{
    auto slow = FakeAnswer::json(FakeBackend::searchAnswer(one(packObject(1)), 1, 1));
    // Holds back the answer for "a" by 300 ms, so that it arrives when the query is already "b".
    slow.delayBeforeHeadersMs = 300;
    // Answers are chosen by the search text, not by their order, so each request gets its own
    // answer whichever arrives first.
    answerSearchesByText(
        fake, {{"a", slow}, {"b", FakeAnswer::json(FakeBackend::searchAnswer(one(packObject(2)), 1, 1))}});
    auto query = packSearch().getQuery();
    query.textSearch = "a";
    packSearch().setQuery(query, false);
    packSearch().searchIfDirty();
    // The first request must have reached the server before the query changes. Otherwise it might
    // never be sent, and there would be no stale answer to drop.
    ASSERT_TRUE(fake.waitForExchanges(1, 5000, "/api/v2/graphql"));
    query.textSearch = "b";
    packSearch().setQuery(query, false);
    packSearch().searchIfDirty();
    settle();
    EXPECT_EQ(rowNames(), std::vector<std::string>{"Pack 2"});
    // The dropped answer posts no notice, so the only one belongs to "b".
    EXPECT_EQ(notices().size(), 1u);
    EXPECT_FALSE(packSearch().isSearching.load());
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Search answer dropped"));
}

TEST_F(CloudSearchTest, AnalyticsCountsPageOneSearchesAndReportsThoseOfAChosenQuery)
{
    answerWith({FakeAnswer::json(FakeBackend::searchAnswer(one(packObject(1)), 1, 42))});
    auto& counters = processor->analytics->getSessionCounters();
    // The counter is compared with its value from before, so searches made earlier do not matter.
    const auto before = counters.searchCount.load();
    search();
    EXPECT_EQ(counters.searchCount.load(), before + 1);
    EXPECT_TRUE(searchEvents().empty()) << "a default query sends no event";

    // One selected tag is enough to make the query a chosen one, which is reported as well as
    // counted.
    search([](auto& q) { q.selectedTags = {"Bass"}; });
    settle();
    auto events = searchEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_name"], "v3_search");
    EXPECT_EQ(events[0]["event_json"]["content_type"], "PRESET_PACK");
    // Reports the total of 42 from the answer's metadata, not the single row that was listed.
    EXPECT_EQ(events[0]["event_json"]["num_results"], 42);
    EXPECT_EQ(events[0]["event_json"]["tags"], nlohmann::json::array({"Bass"}));
    EXPECT_EQ(events[0]["event_json"]["is_cloud_search"], true);

    auto restored = packSearch().getQuery();
    restored.textSearch = "restored";
    // The restored query has a text and would normally be reported. Restoring marks the search so
    // that its first answer stays silent, and that answer takes the mark away again.
    packSearch().restoreQuery(restored);
    packSearch().searchIfDirty();
    settle();
    EXPECT_EQ(searchEvents().size(), 1u) << "a restored query's first answer reports nothing";
    EXPECT_FALSE(packSearch().isRestoredFromSession.load());
    // With the mark gone the next chosen query is reported, which makes the second event.
    search([](auto& q) { q.textSearch = "again"; });
    settle();
    EXPECT_EQ(searchEvents().size(), 2u);
}

//==============================================================================
namespace
{
// Builds on the plain mode fixture, so no cloud mode is set at the start. Most tests here hand
// single objects to the reader and need no search; the one that does search sets the mode itself.
class PackRecordsTest : public CloudModeTest
{
protected:
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }
    // Gives an empty optional when the object was refused. The reader runs on a thread of its own,
    // which is joined before the result is returned.
    std::optional<QXVDBPackEntry<QXVDBPresetPack>> process(const nlohmann::json& object)
    {
        std::optional<QXVDBPackEntry<QXVDBPresetPack>> entry;
        std::thread worker([&] { entry = processPackJson<QXVDBPresetPack>(processor.get(), object); });
        worker.join();
        return entry;
    }
    std::vector<QXVDBTagging> taggingsOf(const std::string& uuid)
    {
        return processor->database->getAccess()
            .getAll<QXVDBTagging>("WHERE taggable_uuid = ?"_sql, {uuid})
            .value_or(std::vector<QXVDBTagging>());
    }
};
} // namespace

TEST_F(PackRecordsTest, EachPackStoresItsRowsAndTheFavouriteWithoutAFavouriteRequest)
{
    // The fractional count is cut to 12, and the favourite has to end up in the local database
    // alone.
    auto first = process(packObject(1, {{"contentCount", 12.7}, {"favorited", true}}));
    ASSERT_TRUE(first.has_value());
    // The reader leaves the number of downloads at -1, meaning not counted yet. The rows of a
    // finished search show 0 or more, so it is filled in after this step.
    EXPECT_EQ(first->packDownloadedCount, -1);
    QXVDBPresetPack stored;
    ASSERT_TRUE(records().getRecord(packUuid(1), stored));
    EXPECT_TRUE(stored.factory);
    EXPECT_EQ(stored.content_count, 12);
    EXPECT_EQ(stored.taggable_type, "preset_pack");
    QXVDBPresetPackAuthor author;
    EXPECT_TRUE(records().getRecord(stored.author_id, author));
    EXPECT_EQ(author.name, "Orla Venn");
    const auto links = taggingsOf(packUuid(1));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].taggable_type, "preset_pack");
    EXPECT_TRUE(processor->database->getFavorites()->isFavorite(stored));

    // A null tag list and a missing one mean the same: the pack has no tags, and links stored
    // earlier are removed.
    for (const auto& noTags : {nlohmann::json{{"tags", nullptr}}, nlohmann::json::object()})
    {
        auto object = packObject(1, noTags);
        // An override can set a member but not remove it, so the empty object stands for the case
        // in which "tags" is erased.
        if (noTags.empty())
            object.erase("tags");
        ASSERT_TRUE(process(object).has_value());
        EXPECT_TRUE(taggingsOf(packUuid(1)).empty());
        // Stores the tag link again, so that the second pass has something to remove as well.
        ASSERT_TRUE(process(packObject(1)).has_value());
    }
    settle();
    EXPECT_TRUE(fake.exchangesTo("/api/v2/favorites/").empty());
    // Looks at every exchange for the path without its closing slash, so a favourites request with
    // any other ending would be found too.
    for (const auto& exchange : fake.exchanges())
        EXPECT_EQ(exchange.path.find("/api/v2/favorites"), std::string::npos);
}

TEST_F(PackRecordsTest, AChangedPictureTagOfAPictureOnDiskIsFetchedOnce)
{
    // Stores the pack with its first etag. The stale check needs this record, since a change can
    // only be seen against a stored value.
    ASSERT_TRUE(process(packObject(1)).has_value());
    settle(); // the missing picture's request has ended before the picture is put there
    const auto picture = manager().getPresetPackImageFile(juce::String(packUuid(1)));
    picture.getParentDirectory().createDirectory();
    ASSERT_TRUE(picture.replaceWithText("png"));
    const auto line =
        "Stale etag redownload issued. record_type=PACK asset_type=PACK IMAGE uuid=" + packUuid(1);
    // So far the picture was missing, not outdated, so this line must not be in the log yet.
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), line).size(), 0u);

    // The quotes are part of the etag, hence the escaped ones.
    const auto changed = packObject(1, {{"primaryImageEtag", "\"pack-2\""}});
    ASSERT_TRUE(process(changed).has_value());
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), line).size(), 1u);
    // The first pass stored the new etag, so the same answer now matches the record and the count
    // stays at 1.
    ASSERT_TRUE(process(changed).has_value());
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), line).size(), 1u)
        << "the same answer queues nothing";
    settle();
}

TEST_F(PackRecordsTest, AMissingAuthorPictureIsFetchedFromItsAddressOrThroughItsDetail)
{
    // This is the author that packObject(1) gets, since 1 % 10 is 1.
    const std::string author = "cccccccc-0000-4000-8000-000000000001";
    const auto picture = manager().getPresetPackAuthorImageFile(juce::String(author));
    const auto packPicture = manager().getPresetPackImageFile(juce::String(packUuid(1)));
    fake.route("GET", "/author.png", FakeAnswer::bytes("AUTHOR"));
    // Answers the detail query that is needed when the search answer has no address; the picture's
    // address is then taken from here.
    fake.setDetailDefault("harlunePresetPackAuthor",
                          FakeBackend::detailFound(
                              "harlunePresetPackAuthor",
                              {{"id", author}, {"primaryImageUrl", fake.url("/author.png").toStdString()}}));
    for (const bool addressGiven : {true, false})
    {
        SCOPED_TRACE(addressGiven ? "address in the answer" : "no address in the answer");
        ASSERT_TRUE(packPicture.getParentDirectory().createDirectory());
        ASSERT_TRUE(packPicture.replaceWithText("png")); // only the author's picture is missing
        auto object = packObject(1);
        auto& authorObject = object["harlunePresetPackAuthor"];
        if (addressGiven)
            authorObject["primaryImageUrl"] = fake.url("/author.png").toStdString();
        else
            authorObject.erase("primaryImageUrl");
        // The fake keeps all exchanges of the test, so each pass looks only at those after this
        // point.
        const auto before = fake.exchanges().size();
        ASSERT_TRUE(process(object).has_value());
        settle();

        std::vector<FakeExchange> sent;
        const auto all = fake.exchanges();
        // Keeps requests for the author's picture and detail queries, and leaves out whatever else
        // was sent meanwhile.
        for (auto it = all.begin() + static_cast<std::ptrdiff_t>(before); it != all.end(); ++it)
            if (it->path == "/author.png" || !FakeBackend::detailAskedBy(*it).first.empty())
                sent.push_back(*it);
        // With an address there is just the GET; without one, a detail query comes first and the
        // GET follows it.
        ASSERT_EQ(sent.size(), addressGiven ? 1u : 2u);
        if (!addressGiven)
        {
            EXPECT_EQ(sent[0].method, "POST");
            EXPECT_EQ(FakeBackend::detailAskedBy(sent[0]),
                      (std::pair<std::string, std::string>{"harlunePresetPackAuthor", author}));
            EXPECT_NE(sent[0].queryValue("query").find("harlunePresetPackAuthor(id: $id)"),
                      std::string::npos);
        }
        EXPECT_EQ(sent.back().method, "GET");
        EXPECT_EQ(sent.back().path, "/author.png");
        EXPECT_EQ(readAll(picture), "AUTHOR");

        // On disk now: the same answer asks for nothing.
        const auto after = fake.exchanges().size();
        ASSERT_TRUE(process(object).has_value());
        settle();
        EXPECT_EQ(fake.exchanges().size(), after);
        // Takes the picture away so that the next pass finds it missing again. Otherwise the
        // second case would ask for nothing, as was just checked.
        ASSERT_TRUE(picture.getParentDirectory().deleteRecursively());
    }
}

TEST_F(PackRecordsTest, AChangedAuthorPictureTagOfAPictureOnDiskIsFetchedOnce)
{
    const std::string author = "cccccccc-0000-4000-8000-000000000001";
    // Stores both records with their first etags and lets the requests for the missing pictures
    // end, so that none of them can overwrite the files written below.
    ASSERT_TRUE(process(packObject(1)).has_value());
    settle(); // the missing pictures' requests have ended before the pictures are put there
    // Both pictures exist, so neither counts as missing, and only a changed etag can lead to a
    // request.
    for (const auto& file : {manager().getPresetPackImageFile(juce::String(packUuid(1))),
                             manager().getPresetPackAuthorImageFile(juce::String(author))})
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText("old"));
    }
    fake.route("GET", "/author2.png", FakeAnswer::bytes("AUTHOR2"));
    fake.setDetailDefault("harlunePresetPackAuthor",
                          FakeBackend::detailFound(
                              "harlunePresetPackAuthor",
                              {{"id", author}, {"primaryImageUrl", fake.url("/author2.png").toStdString()}}));
    const auto authorLine =
        "Stale etag redownload issued. record_type=AUTHOR asset_type=AUTHOR IMAGE uuid=" + author;
    const auto packLine =
        "Stale etag redownload issued. record_type=PACK asset_type=PACK IMAGE uuid=" + packUuid(1);

    // Only the author's etag changes. The pack keeps its own, so its picture must stay as it is.
    auto changed = packObject(1);
    changed["harlunePresetPackAuthor"]["primaryImageEtag"] = "\"author-2\"";
    // The first pass fetches the picture, and the second sends the same object. All counts are
    // totals for the whole test, so they must read the same after both passes.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(process(changed).has_value());
        settle();
        const auto log = ScopedTestFolders::readLog();
        EXPECT_EQ(linesContaining(log, authorLine).size(), 1u)
            << "once, and the same answer again queues nothing";
        EXPECT_EQ(linesContaining(log, packLine).size(), 0u) << "the pack's tag did not change";
        // The renewed picture goes through the author's detail: one query for its address and one
        // GET, also after the second pass.
        EXPECT_EQ(fake.detailIdsAsked("harlunePresetPackAuthor"), std::vector<std::string>{author});
        EXPECT_EQ(fake.countExchanges("/author2.png"), 1u);
    }
    EXPECT_EQ(readAll(manager().getPresetPackAuthorImageFile(juce::String(author))), "AUTHOR2");
    // The pack's file still holds the text written above, which shows that it was not replaced.
    EXPECT_EQ(readAll(manager().getPresetPackImageFile(juce::String(packUuid(1)))), "old");
    QXVDBPresetPackAuthor stored;
    ASSERT_TRUE(records().getRecord(author, stored));
    EXPECT_EQ(stored.primary_image_etag, "\"author-2\"");
}

TEST_F(PackRecordsTest, AMalformedElementIsSkippedWithAWarningAndTheOthersAreListed)
{
    // Each element has one value of the wrong type: a text as author, a null text, a text as flag,
    // a number as address, and finally an element that is no object at all.
    const nlohmann::json bad[] = {packObject(2, {{"harlunePresetPackAuthor", "nobody"}}),
                                  packObject(3, {{"tagline", nullptr}}),
                                  packObject(4, {{"favorited", "yes"}}),
                                  packObject(5, {{"primaryImageUrl", 5}}), nlohmann::json("text")};
    for (const auto& object : bad)
    {
        const auto warnings = linesContaining(ScopedTestFolders::readLog(), "Search pack skipped").size();
        EXPECT_FALSE(process(object).has_value()) << object.dump();
        EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Search pack skipped").size(), warnings + 1);
    }
    QXVDBPresetPack stored;
    // Pack 3 has a valid id and fails only at its tagline, so the object must be checked
    // completely before the first row is written.
    EXPECT_FALSE(records().getRecord(packUuid(3), stored)) << "a skipped element writes nothing";

    // The fixture decides no mode, and without a decision the search would only be marked as
    // pending.
    manager().setCloudMode(true, false);
    // The broken elements stand second and fourth, between good ones, so reading has to go on
    // after each of them and keep the order of the rest.
    fake.routeGraphQLField("harlunePresetPacks",
                           {FakeAnswer::json(FakeBackend::searchAnswer(
                               {packObject(1), bad[0], packObject(6), bad[1], packObject(7)}, 1, 5))});
    auto query = packSearch().getQuery();
    query.textSearch = "x";
    packSearch().setQuery(query, false);
    packSearch().searchIfDirty();
    settle();
    std::vector<std::string> listed;
    for (const auto& row : packSearch().results.entries)
        listed.push_back(row.pack.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Pack 1", "Pack 6", "Pack 7"}));
}
