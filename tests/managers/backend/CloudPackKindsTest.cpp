// The cloud answers of every pack kind: the pack rows and their counts, the
// pictures an answer asks for (addresses, closed ports, stale entity tags),
// the analytics report, malformed items, and every failed or unusable answer.

#include "CloudPackTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/notices/QXVIssues.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
// Runs the same test bodies once for each pack type. The helpers take a bool that picks the pack
// itself or its author, so one loop can check both pictures by swapping the flag. Members of the
// base are reached through this-> because the base depends on the template parameter.
template <typename Pack> class CloudPackKindsTest : public CloudPackFixture<Pack>
{
protected:
    using Author = typename CloudPackKind<Pack>::Author;

    // A picture request in the request manager's queue.
    struct Queued
    {
        int poolType;
        juce::String imageUrl;
        juce::String name;
    };
    // Keeps only the requests whose dynamic type downloads a picture of the given kind; the cast
    // yields null for any other request and skips it. The fields are copied out, so the result can
    // still be checked after the queue has been worked off.
    template <typename Picture> std::vector<Queued> queuedPictures()
    {
        std::vector<Queued> found;
        for (const auto& request : this->processor->requests->getQueuedRequests())
            if (auto picture = std::dynamic_pointer_cast<QXVBrowserImageDownloadRequest<Picture>>(request))
                found.push_back({picture->poolType, picture->imageUrl, picture->name});
        return found;
    }
    template <typename Picture> juce::File pictureOf(const std::string& uuid)
    {
        return this->manager().template getImageFile<Picture>(juce::String(uuid));
    }
    // The assertions return only from this helper, not from the calling test, and they need its
    // void return type. A caller that depends on the file has to check its content itself, as the
    // stale picture test does before going on.
    static void putOnDisk(const juce::File& file, const char* text)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
    }
    // The result selects which kind of detail answer is set on the fake and which asked ids are
    // read back, so it must be taken with the same flag as the uuid.
    static const char* detailKeyOf(bool author)
    {
        return author ? QXVImageKind<Author>::detailKey : QXVImageKind<Pack>::detailKey;
    }
    // The uuid of the pack or of its author.
    static std::string holderUuid(const std::string& pack, bool author)
    {
        return author ? CloudPackFixture<Pack>::authorOf(pack) : pack;
    }
    // The pack object itself or its author's object.
    static nlohmann::json& holder(nlohmann::json& object, bool author)
    {
        // Returns a reference, so assigning through it edits the object that is later processed or
        // sent. The non-const index would insert the author member if it were absent.
        return author ? object[CloudPackKind<Pack>::authorKey] : object;
    }
};

// Has to stand before the first typed test, since each one below is instantiated for every type in
// this list and sees it as TypeParam.
TYPED_TEST_SUITE(CloudPackKindsTest, AllPackKinds);
} // namespace

// Processes one item directly, without a search, to check the returned entry, the rows it writes
// and the message it posts. After that it checks that an item without usable tags clears the links
// instead of keeping earlier ones.
TYPED_TEST(CloudPackKindsTest, AnEntryIsCountedOnlyByTheRefreshAndAbsentTagsLeaveNoTaggings)
{
    using K = CloudPackKind<TypeParam>;
    const auto id = this->uuidOf(1);
    // This link exists before the item arrives. If processing only added links, three would be
    // found below instead of the two that the item names.
    this->put(QXVDBTag{"old", "Old", "Genre"});
    this->put(QXVDBTagging{"old", id, K::own()});

    // The fractional count tells truncation from rounding: 12.7 must be stored as 12, where
    // rounding would give 13.
    const auto entry = this->process(this->pack(id, {{"contentCount", 12.7}, {"favorited", true}}));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->packDownloadedCount, -1) << "counted once the page's packs are refreshed";
    EXPECT_EQ(entry->pack.content_count, 12);
    EXPECT_TRUE(entry->pack.factory);
    EXPECT_EQ(entry->author.uuid, this->authorOf(id));
    ASSERT_EQ(entry->tags.size(), 2u);
    std::vector<std::string> linked;
    for (const auto& link : this->taggingsOf(id))
    {
        EXPECT_EQ(link.taggable_type, K::own());
        linked.push_back(link.tag_uuid);
    }
    // The links are compared as a set, whatever order they are read in. The expected list is not
    // sorted, so it relies on tagUuid1 sorting before tagUuid2.
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ(linked, (std::vector<std::string>{tagUuid1, tagUuid2})) << "the old tagging is replaced";

    // The favourites message is looked for only after the message loop has run for a while,
    // because it does not have to be delivered by the time processing returns.
    runMessageLoopFor(30);
    const auto updated = this->named(Names::FAVORITES_UPDATED);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(static_cast<int>(updated[0].values[0]), K::number);
    EXPECT_EQ(updated[0].values[1].toString(), juce::String(id));
    EXPECT_TRUE(updated[0].values[2].isVoid());
    EXPECT_TRUE(updated[0].values[3].isVoid());

    struct Case
    {
        const char* what;
        std::function<void(nlohmann::json&)> change;
    };
    const Case cases[] = {
        {"tags absent", [](nlohmann::json& o) { o.erase("tags"); }},
        {"tags null", [](nlohmann::json& o) { o["tags"] = nullptr; }},
        {"no tags", [](nlohmann::json& o) { o["tags"] = nlohmann::json::array(); }},
    };
    // Each round ends by processing the full item again, which brings back two links. Without that
    // step the second and third cases would start with no links and would pass even if nothing
    // were removed.
    for (const auto& c : cases)
    {
        auto object = this->pack(id);
        c.change(object);
        const auto bare = this->process(object);
        ASSERT_TRUE(bare.has_value()) << c.what;
        EXPECT_TRUE(bare->tags.empty()) << c.what;
        EXPECT_TRUE(this->taggingsOf(id).empty()) << c.what;
        ASSERT_TRUE(this->process(this->pack(id)).has_value());
        EXPECT_EQ(this->taggingsOf(id).size(), 2u) << c.what;
    }
    // Pending work is finished first, so a late request would still be seen. A favourite that came
    // from the cloud must not be sent back to it.
    this->settle();
    for (const auto& exchange : this->fake.exchanges())
        EXPECT_EQ(exchange.path.find("/api/v2/favorites"), std::string::npos);
}

// Gives one of the two pictures a served, an unreachable or a non-web address while the other one
// stays reachable. A picture that cannot be fetched must not hold up the other, lead to a detail
// request or count as a lost connection.
TYPED_TEST(CloudPackKindsTest, AMissingPictureIsAskedForOnlyAtAWebAddressAndNeverTouchesTheConnection)
{
    using Author = typename TestFixture::Author;
    const auto closed = "http://127.0.0.1:" + std::to_string(FakeBackend::closedPort());
    enum class Address
    {
        served,
        closedPort,
        file
    };
    // Raised before use, so the six rounds work on uuids 11 to 16. A row or picture left by one
    // round can then never satisfy the checks of another.
    int index = 10;
    for (const bool author : {false, true})
        for (const auto address : {Address::served, Address::closedPort, Address::file})
        {
            const auto id = this->uuidOf(++index);
            const auto owner = this->holderUuid(id, author);
            const auto other = this->holderUuid(id, !author);
            SCOPED_TRACE((author ? "author, " : "pack, ") + std::to_string(static_cast<int>(address)));
            const auto path = "/img/" + owner + ".png";
            const auto otherPath = "/img/" + other + ".png";
            this->fake.route("GET", path, FakeAnswer::bytes("png"));
            this->fake.route("GET", otherPath, FakeAnswer::bytes("png"));
            auto object = this->pack(id);
            this->holder(object, !author)["primaryImageUrl"] = this->fake.url(otherPath).toStdString();
            // The closed port keeps the same path and changes only the host part, so a request
            // that wrongly reached the fake would show up under that path. The third address uses
            // a file scheme and must be refused before any download.
            const std::string url = address == Address::served       ? this->fake.url(path).toStdString()
                                    : address == Address::closedPort ? closed + path
                                                                     : "file:///etc/hostname";
            this->holder(object, author)["primaryImageUrl"] = url;
            // Exchanges, detail requests, log lines and issues add up over the rounds, so they are
            // compared with the values taken here. The bus entries are simply cleared.
            const auto exchangesBefore = this->fake.exchanges().size();
            const auto detailsBefore = this->fake.detailIdsAsked(this->detailKeyOf(author)).size();
            const auto warnings = this->logged("[WARN ]");
            const auto issues = this->processor->template countIssues<QXVIssues::ConnectionFailed>();
            this->bus.entries.clear();

            this->answerWith({FakeAnswer::json(this->answer({object}))});
            this->search([&](auto& q) { q.textSearch = juce::String(id); });
            ASSERT_EQ(this->rowUuids(), std::vector<std::string>{id});

            const auto file =
                author ? this->template pictureOf<Author>(owner) : this->template pictureOf<TypeParam>(owner);
            EXPECT_TRUE((author ? this->template pictureOf<TypeParam>(other)
                                : this->template pictureOf<Author>(other))
                            .existsAsFile())
                << "the other picture is fetched meanwhile";
            EXPECT_EQ(file.existsAsFile(), address == Address::served);
            // No earlier count is needed here, since the path contains the uuid of this round's
            // holder and can only have been asked for in this round.
            EXPECT_EQ(this->fake.exchangesTo(path).size(), address == Address::served ? 1u : 0u);
            EXPECT_EQ(this->fake.detailIdsAsked(this->detailKeyOf(author)).size(), detailsBefore)
                << "no detail is asked for an address given";
            std::vector<std::string> paths;
            const auto all = this->fake.exchanges();
            // Looks only at the exchanges added since this round began. Event reports are left out
            // because they belong neither to the search nor to the pictures.
            for (auto it = all.begin() + static_cast<std::ptrdiff_t>(exchangesBefore); it != all.end(); ++it)
                if (it->path != "/api/v2/events")
                    paths.push_back(it->path);
            // Both lists are sorted because the two pictures may be fetched in either order.
            std::sort(paths.begin(), paths.end());
            auto expected = address == Address::served
                                ? std::vector<std::string>{"/api/v2/graphql", path, otherPath}
                                : std::vector<std::string>{"/api/v2/graphql", otherPath};
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(paths, expected) << "the search and the pictures fetched, nothing else";
            if (address == Address::closedPort)
            {
                // The address is unique to this round, so a count of one also shows that the
                // failed download was not tried again.
                EXPECT_EQ(this->logged("Downloading file: " + juce::String(closed + path)), 1u)
                    << "the closed port was tried";
            }
            if (address == Address::file)
            {
                EXPECT_GT(this->logged("[WARN ]"), warnings) << "the refused address is reported";
            }
            // A refused connection during a search does raise this issue and ends cloud mode, as
            // the last test shows. The same failure on a picture must change neither.
            EXPECT_EQ(this->processor->template countIssues<QXVIssues::ConnectionFailed>(), issues);
            EXPECT_TRUE(this->named(Names::NETWORK_CONNECTION_LOST).empty());
            EXPECT_TRUE(this->manager().isCloudMode());
        }
}

// Changes the entity tag of one holder while its picture is already on disk. With a stored record
// the old picture is replaced by way of the detail request; without one there is no earlier tag to
// compare, so the file stays as it is.
TYPED_TEST(CloudPackKindsTest, AStalePictureOnDiskIsFetchedAgainOnPoolTwoThroughItsDetailOnlyForAStoredRecord)
{
    using Author = typename TestFixture::Author;
    // The redownload line is written at DEBUG level, so the checks on the log below need that
    // level switched on.
    this->processor->setLogLevel(QXVLogLevel::DEBUG);
    this->fake.route("GET", "/img/old.png", FakeAnswer::bytes("old"));
    this->fake.route("GET", "/img/new.png", FakeAnswer::bytes("new"));
    const auto line = [](bool author, const std::string& uuid)
    {
        return juce::String("Stale etag redownload issued. record_type=") + (author ? "AUTHOR" : "PACK") +
               " asset_type=" + (author ? "AUTHOR IMAGE" : "PACK IMAGE") + " uuid=" + juce::String(uuid);
    };
    int index = 30;
    for (const bool author : {false, true})
        for (const bool known : {true, false})
        {
            SCOPED_TRACE(std::string(author ? "author" : "pack") + (known ? ", stored" : ", not stored yet"));
            const auto id = this->uuidOf(++index);
            const auto owner = this->holderUuid(id, author);
            const auto other = this->holderUuid(id, !author);
            auto object = this->pack(id);
            for (const bool who : {false, true})
                this->holder(object, who)["primaryImageUrl"] = this->fake.url("/img/old.png").toStdString();
            // In the stored case the first processing writes the record and settling downloads the
            // old picture. In the other case only the two files are placed on disk, so neither
            // picture is missing and yet no record exists.
            if (known)
            {
                ASSERT_TRUE(this->process(object).has_value());
                this->settle();
            }
            else
            {
                this->putOnDisk(this->template pictureOf<TypeParam>(id), "old");
                this->putOnDisk(this->template pictureOf<Author>(this->authorOf(id)), "old");
            }
            const auto file =
                author ? this->template pictureOf<Author>(owner) : this->template pictureOf<TypeParam>(owner);
            ASSERT_EQ(readAll(file), "old");
            const char* detailKey = this->detailKeyOf(author);
            const auto detailsBefore = this->fake.detailIdsAsked(detailKey);
            // The detail names a different address from the item, which still points to old.png.
            // Reading "new" at the end therefore proves that the address came from the detail and
            // not from the item.
            this->fake.setDetailDefault(
                detailKey,
                FakeBackend::detailFound(
                    detailKey,
                    {{"id", owner}, {"primaryImageUrl", this->fake.url("/img/new.png").toStdString()}}, 300));
            const auto fetchedBefore = this->fake.countExchanges("/img/new.png");

            // The inner quotes are part of the value, as in an HTTP entity tag. Only the chosen
            // holder gets the new tag, so a request for the other one would be an error.
            this->holder(object, author)["primaryImageEtag"] = "\"e2\"";
            ASSERT_TRUE(this->process(object).has_value());
            // Both queues are read before settling, because the requests are run there and would
            // no longer be waiting.
            const auto queuedPacks = this->template queuedPictures<TypeParam>();
            const auto queuedAuthors = this->template queuedPictures<Author>();
            const auto& queued = author ? queuedAuthors : queuedPacks;
            EXPECT_TRUE((author ? queuedPacks : queuedAuthors).empty()) << "the other tag did not change";
            this->settle();

            const auto lines = linesContaining(ScopedTestFolders::readLog(), line(author, owner));
            EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), line(!author, other)).size(), 0u);
            if (!known)
            {
                EXPECT_TRUE(queued.empty()) << "nothing stored is stale";
                EXPECT_TRUE(lines.empty());
                EXPECT_EQ(this->fake.detailIdsAsked(detailKey), detailsBefore);
                EXPECT_EQ(readAll(file), "old");
                continue;
            }
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0].poolType, 2);
            EXPECT_TRUE(queued[0].imageUrl.isEmpty()) << "the stale picture asks its detail for the address";
            EXPECT_EQ(queued[0].name, author ? "Author Image" : "Pack Image");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].contains("DEBUG"));
            // Comparing the whole list, with this owner added at the end, checks that exactly one
            // detail was asked and that it was asked for the right uuid.
            auto asked = detailsBefore;
            asked.push_back(owner);
            EXPECT_EQ(this->fake.detailIdsAsked(detailKey), asked);
            // All rounds share this picture path, so the count is compared with the one taken
            // before the tag changed.
            EXPECT_EQ(this->fake.countExchanges("/img/new.png"), fetchedBefore + 1);
            EXPECT_EQ(readAll(file), "new");
            this->fake.setDetailDefault(detailKey, FakeAnswer::withStatus(404));
        }
}

// Checks when a first page is counted and when it is also reported: a default query is only
// counted, a chosen one is reported in full, and a restored one does neither for its first answer.
TYPED_TEST(CloudPackKindsTest, PageOneOfAChosenQueryIsReportedWithEveryPropertyAndARestoredQuerySkipsOnce)
{
    using K = CloudPackKind<TypeParam>;
    // Two packs are returned with 3 pages and a total of 57. The report must carry 57 as its
    // number of results, so using the number of rows, 2, would fail.
    this->answerWith(
        {FakeAnswer::json(this->answer({this->pack(this->uuidOf(1)), this->pack(this->uuidOf(2))}, 3, 57,
                                       nlohmann::json::array({this->chip("Lead", 12)})))});
    auto& counters = this->processor->analytics->getSessionCounters();
    const auto before = counters.searchCount.load();
    this->search();
    EXPECT_EQ(counters.searchCount.load(), before + 1);
    EXPECT_TRUE(this->searchEvents().empty()) << "a default query is counted, not reported";

    struct Case
    {
        const char* what;
        std::function<void(QXVBackendSearchQueryData&)> change;
        nlohmann::json expected; // merged over the defaults
    };
    // The second case sets the text back to empty because the first one put "bass" there, and the
    // default expected for text_search is an empty string.
    const Case cases[] = {
        {"text", [](auto& q) { q.textSearch = "bass"; }, {{"text_search", "bass"}}},
        {"tags and two filters",
         [](auto& q)
         {
             q.textSearch = "";
             q.selectedTags = {"Bass", "Dark"};
             q.favoritesOnly = true;
             q.creditedOnly = true;
         },
         {{"tags", {"Bass", "Dark"}}, {"favorites_only", true}, {"credited_only", true}}},
    };
    for (const auto& c : cases)
    {
        const auto events = this->searchEvents().size();
        this->search(c.change);
        const auto all = this->searchEvents();
        ASSERT_EQ(all.size(), events + 1) << c.what;
        nlohmann::json expected = {{"content_type", K::analytics},
                                   {"is_pack_search", true},
                                   {"is_cloud_search", true},
                                   {"pack", ""},
                                   {"text_search", ""},
                                   {"tags", nlohmann::json::array()},
                                   {"user_only", false},
                                   {"favorites_only", false},
                                   {"downloaded_only", false},
                                   {"credited_only", false},
                                   {"num_results", 57}};
        // Replaces whole top-level members: in the second case the empty tag list becomes Bass and
        // Dark, while user_only, which the case does not name, stays false.
        expected.update(c.expected);
        const auto& properties = all.back()["event_json"];
        // A property missing from the report is read as null, so it fails the comparison with its
        // name instead of throwing. Further properties in the report are not looked at.
        for (const auto& [key, value] : expected.items())
            EXPECT_EQ(properties.value(key, nlohmann::json()), value) << c.what << ": " << key;
    }

    const auto counted = counters.searchCount.load();
    const auto reported = this->searchEvents().size();
    this->bus.entries.clear();
    // Works on a copy of the current query with a new text, so the restored search differs from
    // the last one that was run.
    auto restored = this->packSearch().getQuery();
    restored.textSearch = "restored";
    this->packSearch().restoreQuery(restored);
    this->packSearch().searchIfDirty();
    this->settle();
    EXPECT_EQ(this->searchEvents().size(), reported) << "a restored query's first answer reports nothing";
    EXPECT_EQ(counters.searchCount.load(), counted);
    // The flag is cleared by the first answer, which limits the silence to one search; the search
    // for "again" below is then counted and reported as usual.
    EXPECT_FALSE(this->packSearch().isRestoredFromSession.load());
    const auto posted = this->named(Names::PACK_SEARCH_RESULTS_CHANGED);
    ASSERT_EQ(posted.size(), 1u) << "its rows are still announced";
    EXPECT_EQ(static_cast<int>(posted[0].values[0]), K::number);
    EXPECT_EQ(static_cast<int>(posted[0].values[1]), 1);
    EXPECT_TRUE(posted[0].values[2].isVoid());
    EXPECT_TRUE(posted[0].values[3].isVoid());

    this->search([](auto& q) { q.textSearch = "again"; });
    EXPECT_EQ(this->searchEvents().size(), reported + 1) << "the next page-1 answer reports again";
    EXPECT_EQ(counters.searchCount.load(), counted + 1);
}

// Mixes four broken items into a page of eight. Each broken one must be left out completely and
// named in one warning, without stopping the items after it or failing the search.
TYPED_TEST(CloudPackKindsTest, AMalformedItemIsSkippedWithAWarningAndTheOthersAreStoredAndListed)
{
    using K = CloudPackKind<TypeParam>;
    struct Bad
    {
        int index;
        nlohmann::json overrides;
        std::string key;
    };
    // Each entry breaks one member by its type. A number as tags is rejected here, whereas null or
    // absent tags are accepted as no tags in the first test.
    const Bad bad[] = {{2, {{K::authorKey, "nobody"}}, K::authorKey},
                       {4, {{"tagline", nullptr}}, "tagline"},
                       {5, {{"favorited", "yes"}}, "favorited"},
                       {7, {{"tags", 3}}, "tags"}};
    std::vector<nlohmann::json> items;
    // The bad items sit at 2, 4, 5 and 7, so good ones come before, between and after them, and 4
    // and 5 also cover two failures in a row.
    for (int i = 1; i <= 8; ++i)
    {
        const auto found =
            std::find_if(std::begin(bad), std::end(bad), [&](const Bad& b) { return b.index == i; });
        items.push_back(this->pack(this->uuidOf(i),
                                   found != std::end(bad) ? found->overrides : nlohmann::json::object()));
    }
    this->answerWith({FakeAnswer::json(this->answer(items, 1, 8))});
    this->search([](auto& q) { q.textSearch = "mixed"; });

    // The rows are not sorted before the comparison, so this also checks that the good items keep
    // the order of the answer.
    EXPECT_EQ(this->rowUuids(),
              (std::vector<std::string>{this->uuidOf(1), this->uuidOf(3), this->uuidOf(6), this->uuidOf(8)}));
    for (const int good : {1, 3, 6, 8})
    {
        EXPECT_TRUE(this->stored(this->uuidOf(good))) << good;
        EXPECT_EQ(this->taggingsOf(this->uuidOf(good)).size(), 2u) << good;
    }
    for (const auto& b : bad)
    {
        EXPECT_FALSE(this->stored(this->uuidOf(b.index))) << b.key;
        EXPECT_EQ(this->logged("[WARN ] Search pack skipped: uuid=" + juce::String(this->uuidOf(b.index)) +
                               " key=" + juce::String(b.key)),
                  1u)
            << b.key;
    }
    // The total is taken from the answer and is not lowered for skipped items: it stays 8 although
    // only four rows are listed.
    EXPECT_EQ(this->packSearch().getQuery().totalCount, 8);
    EXPECT_EQ(this->named(Names::PACK_SEARCH_RESULTS_CHANGED).size(), 1u);
    EXPECT_TRUE(this->named(Names::BROWSER_ENTERED_LOCAL_MODE).empty());
}

// Runs a good search and then a failing one in each round, and checks that the rows, tags and page
// counts of the good one survive. The cases differ in who switches to local mode, and so in which
// messages, issues and session writes follow.
TYPED_TEST(CloudPackKindsTest, EveryFailedOrUnusableAnswerEndsTheSearchAndLeavesTheResults)
{
    using K = CloudPackKind<TypeParam>;
    enum class Then
    {
        localMode,  // posted to the message thread by the search
        connection, // left to the request manager's connection messages
    };
    struct Case
    {
        const char* what;
        std::optional<FakeAnswer> answer; // none: the fake is stopped (a refused connection)
        Then then;
        std::vector<juce::String> lines; // logged once each
        const char* key = nullptr;       // a shape row: exactly one WARN, naming it
    };
    // Builds a valid answer around pack 9 and a tag named Other, then lets the case break one part
    // of it. Neither belongs to the good search, so anything taken from the broken answer would be
    // noticed.
    const auto withPack = [&](const std::function<void(nlohmann::json&)>& change)
    {
        auto document = this->answer({this->pack(this->uuidOf(9))}, 1, 1,
                                     nlohmann::json::array({this->chip("Other", 1)}));
        change(document);
        return FakeAnswer::json(document);
    };
    // Kept in a named string because a case below stores only a pointer to its characters, which
    // must stay valid for the whole loop.
    const std::string dataKey = std::string("data.") + K::root;
    const Case cases[] = {
        {"HTTP 500", FakeAnswer::withStatus(500), Then::localMode, {}},
        {"not json",
         FakeAnswer::text("not json", 200),
         Then::localMode,
         {"[WARN ] Attempted to parse malformed JSON string:"}},
        {"empty",
         FakeAnswer::text("", 200),
         Then::localMode,
         {"[WARN ] Attempted to parse malformed JSON string:"}},
        {"errors",
         FakeAnswer::json({{"errors", nlohmann::json::array({{{"message", "bad"}}})}, {"data", nullptr}}),
         Then::localMode,
         {"[WARN ] Parsed JSON string contained errors:", "[TRACE] Full JSON String:"}},
        {"no metadata",
         withPack([&](auto& d) { d["data"][K::root].erase("metadata"); }),
         Then::localMode,
         {},
         "metadata"},
        {"data a text", withPack([](auto& d) { d["data"] = "text"; }), Then::localMode, {}, dataKey.c_str()},
        {"collection a number",
         withPack([&](auto& d) { d["data"][K::root]["collection"] = 5; }),
         Then::localMode,
         {},
         "collection"},
        {"selected a text",
         withPack([&](auto& d) { d["data"][K::root]["metadata"]["drillDownTags"][0]["selected"] = "no"; }),
         Then::localMode,
         {},
         "selected"},
        {"HTTP 503", FakeAnswer::withStatus(503), Then::connection, {}},
        {"refused (last: the fake stops)", std::nullopt, Then::connection, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The round before has ended in local mode, so the session property and the mode are both
        // set again. Otherwise the next case would not start from a cloud search.
        this->session().setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
        this->manager().setCloudMode(true, false);
        this->answerWith({FakeAnswer::json(this->answer({this->pack(this->uuidOf(1))}, 4, 7,
                                                        nlohmann::json::array({this->chip("Kept", 7)})))});
        this->search([](auto& q) { q.textSearch = "first"; });
        ASSERT_EQ(this->rowUuids(), std::vector<std::string>{this->uuidOf(1)});
        ASSERT_TRUE(this->manager().isCloudMode());
        // Cleared after the good search, so its own results message is not mistaken for one posted
        // by the failed search.
        this->bus.entries.clear();
        const auto log = ScopedTestFolders::readLog();
        const auto warnings = linesContaining(log, "[WARN ]");
        // Several cases expect the same text, for example both unparsable bodies, so each line has
        // to appear once more than it did before this round.
        std::vector<size_t> before;
        for (const auto& text : c.lines)
            before.push_back(linesContaining(log, text).size());
        const auto refusals = this->processor->template countIssues<QXVIssues::ConnectionFailed>();
        const auto maintenance = this->processor->template countIssues<QXVIssues::MaintenanceMode>();
        // Attached only after the property has been set above, so it records just the writes made
        // during the failing search. It is removed straight after that search, before it goes out
        // of scope at the end of the round.
        CloudWishThreads listener;
        this->session().addListener(&listener);

        if (c.answer.has_value())
            this->answerWith({*c.answer});
        else
            this->fake.stop();
        this->search([](auto& q) { q.textSearch = "second"; });
        this->session().removeListener(&listener);

        EXPECT_FALSE(this->manager().isAnySearchBusy());
        EXPECT_TRUE(this->named(Names::PACK_SEARCH_RESULTS_CHANGED).empty());
        EXPECT_EQ(this->rowUuids(), std::vector<std::string>{this->uuidOf(1)});
        ASSERT_EQ(this->packSearch().results.drilldownTags.size(), 1u);
        EXPECT_EQ(this->packSearch().results.drilldownTags[0].tag.name, "Kept");
        EXPECT_EQ(this->packSearch().getQuery().totalPages, 4);
        EXPECT_EQ(this->packSearch().getQuery().totalCount, 7);
        EXPECT_FALSE(this->stored(this->uuidOf(9))) << "nothing of the answer is written";
        EXPECT_TRUE(this->taggingsOf(this->uuidOf(9)).empty());
        EXPECT_FALSE(this->manager().isCloudMode());
        EXPECT_EQ(this->named(Names::BROWSER_ENTERED_LOCAL_MODE).size(), 1u);
        if (c.then == Then::localMode)
        {
            EXPECT_TRUE(this->named(Names::NETWORK_CONNECTION_LOST).empty());
            // Compares the whole list: there must be exactly one write of the property, and it
            // must happen on the message thread.
            EXPECT_EQ(listener.onMessageThread, std::vector<bool>({true})) << "the wish is written there";
        }
        else
        {
            EXPECT_EQ(this->named(Names::NETWORK_CONNECTION_LOST).size(), 1u);
            EXPECT_TRUE(listener.onMessageThread.empty()) << "the connection decides; the wish stays";
            // The two connection cases raise different issues. A stopped fake adds one
            // ConnectionFailed and no MaintenanceMode; a 503 answer does the reverse.
            EXPECT_EQ(this->processor->template countIssues<QXVIssues::ConnectionFailed>(),
                      refusals + (c.answer.has_value() ? 0 : 1));
            EXPECT_EQ(this->processor->template countIssues<QXVIssues::MaintenanceMode>(),
                      maintenance + (c.answer.has_value() ? 1 : 0));
        }
        const auto after = ScopedTestFolders::readLog();
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(linesContaining(after, c.lines[i]).size(), before[i] + 1) << c.lines[i];
        if (c.key != nullptr)
        {
            const auto now = linesContaining(after, "[WARN ]");
            // The count must match before the last line is read, so the line checked for the key
            // is the one warning this case added and not one from an earlier round.
            ASSERT_EQ(now.size(), warnings.size() + 1);
            EXPECT_TRUE(now.back().contains(c.key)) << now.back();
        }
    }
}
