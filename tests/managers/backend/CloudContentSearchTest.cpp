// The cloud searches of presets, wavetables and samples against the fake
// back-end: the rows, totals and drill-down tags of each page with the
// records every item writes, the number conversions, the selected tags, the
// analytics report, and the failures and refusals of every kind (unusable
// answers, lost connections, malformed and oversized answers, answers for a
// changed query), two kinds failing at once and the locks while a page is
// written.

#include "CloudPackTestSupport.h"
#include "CloudTestSupport.h"
#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVMessageNames.h"
#include "managers/backend/QXVBrowserSearchRequest.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/requests/QXVPingTestRequest.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

using namespace tessaly::test;
namespace Names = QXVMessageNames;

namespace
{
// What differs between the three content kinds in these tests.
template <typename T> struct Kind;
// The primary template above has no body, so using the fixture with a type that has no
// specialisation here fails to compile. The specialisations supply the same names, which lets the
// typed tests read K::root and the rest without branching on the kind.
template <> struct Kind<QXVDBPreset>
{
    // Serves twice: answerWith routes the fake's answers on this GraphQL field, and an answer
    // carries its collection and metadata under "data" and then this key.
    static constexpr const char* root = "harlunePresets";
    static constexpr const char* packKey = "harlunePresetPack";
    // The author object sits inside the pack object, so an item's author is found at
    // object[packKey][authorKey], not at the item's top level.
    static constexpr const char* authorKey = "harlunePresetPackAuthor";
    static constexpr const char* analytics = "PRESET";
    static constexpr const char* word = QXVTaggableTypes::preset;
    // Expected as the first argument of the results message. For presets, page 1 is therefore
    // announced as the message name followed by "|2|1|void|void".
    static constexpr int number = 2;
    static QXVBrowserSearch<QXVDBPreset>& search(QXVBackendContentManager& m)
    {
        return *m.presets().contentSearch;
    }
    // A test that writes content to this path before a search decides whether the item's record
    // comes out as downloaded.
    static juce::File file(QXVBackendContentManager& m, const std::string& uuid)
    {
        return m.getPresetAssetFile(juce::String(uuid), 0);
    }
};
template <> struct Kind<QXVDBWavetable>
{
    static constexpr const char* root = "wavetables";
    static constexpr const char* packKey = "wavetablePack";
    static constexpr const char* authorKey = "wavetablePackAuthor";
    static constexpr const char* analytics = "WAVETABLE";
    static constexpr const char* word = QXVTaggableTypes::wavetable;
    static constexpr int number = 1;
    static QXVBrowserSearch<QXVDBWavetable>& search(QXVBackendContentManager& m)
    {
        return *m.wavetables().contentSearch;
    }
    static juce::File file(QXVBackendContentManager& m, const std::string& uuid)
    {
        return m.getWavetableContentFile(juce::String(uuid), 0);
    }
};
template <> struct Kind<QXVDBSample>
{
    static constexpr const char* root = "samples";
    static constexpr const char* packKey = "samplePack";
    static constexpr const char* authorKey = "samplePackAuthor";
    static constexpr const char* analytics = "SAMPLE";
    static constexpr const char* word = QXVTaggableTypes::sample;
    static constexpr int number = 0;
    static QXVBrowserSearch<QXVDBSample>& search(QXVBackendContentManager& m)
    {
        return *m.samples().contentSearch;
    }
    static juce::File file(QXVBackendContentManager& m, const std::string& uuid)
    {
        return m.getSampleContentFile(juce::String(uuid), 0);
    }
};

using Uuids = std::vector<std::string>;

// The index is padded to twelve digits, so index 1 gives 0c000000-0000-4000-8000-000000000001. The
// leading 0c, 0d and 0e keep items, packs and authors apart when they share an index, as item 1,
// pack 1 and author 1 do.
std::string itemUuid(int index)
{
    return juce::String::formatted("0c000000-0000-4000-8000-%012d", index).toStdString();
}
std::string packUuidOf(int index)
{
    return juce::String::formatted("0d000000-0000-4000-8000-%012d", index).toStdString();
}
std::string authorUuidOf(int index)
{
    return juce::String::formatted("0e000000-0000-4000-8000-%012d", index).toStdString();
}

// Count and mark are taken as JSON, not as int and bool, so that a test can also send 3.9, true or
// the text "yes" in their place.
nlohmann::json chip(const std::string& id, const std::string& name, const nlohmann::json& count,
                    const nlohmann::json& selected = false)
{
    // Each inner list is a pair that starts with a string, so nlohmann::json builds an object from
    // it and not an array of arrays.
    return {{"id", id}, {"name", name}, {"type", "Genre"}, {"count", count}, {"selected", selected}};
}

// One content kind's search in cloud mode against the fake. The items'
// file and picture addresses point at a closed loopback port, so the
// previews and pictures they ask for fail at once without touching the
// connection state.
template <typename T> class CloudContentSearch : public ::testing::Test
{
protected:
    using K = Kind<T>;

    // Reads fake.baseUrl() in the initialiser list, which works only because fake is declared
    // before processor. The fake's health and event route are set up before cloud mode is entered,
    // so nothing the processor sends from then on meets an unprepared fake.
    CloudContentSearch() : processor(std::make_unique<CloudProcessor>(fake.baseUrl()))
    {
        fake.setHealth(FakeBackend::Health::ok);
        fake.acceptEvents();
        // Tests count log lines, and one of the lines they look for is written at DEBUG, so the
        // level has to be lower than that before the first search.
        processor->setLogLevel(QXVLogLevel::TRACE);
        enterCloud();
        // Drops whatever was recorded while cloud mode was entered, so that a test sees only the
        // messages its own searches cause.
        bus.entries.clear();
    }

    QXVBackendContentManager& manager() { return *processor->content; }
    QXVBrowserSearch<T>& contentSearch() { return K::search(manager()); }
    juce::ValueTree& session() { return processor->session->tree; }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }

    // Sets the stored wish and the manager's mode, then runs the message loop for a moment so that
    // work posted by the switch is done before the test goes on. Tests call it again after a
    // failure, because an unusable answer leaves the manager in local mode.
    void enterCloud()
    {
        session().setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
        manager().setCloudMode(true, false);
        runMessageLoopFor(30);
    }

    static std::string deadBase() { return "http://127.0.0.1:" + std::to_string(FakeBackend::closedPort()); }

    // A complete item of the kind in pack `pack` (author `pack` too) with
    // the tags Bass and Dark.
    static nlohmann::json item(int index, int pack = 1,
                               const nlohmann::json& overrides = nlohmann::json::object())
    {
        // Starts from a complete item and then replaces the name and the pack and author ids.
        // Names that are not replaced here, such as the author's, remain those of detailObject.
        auto object = detailObject<T>(itemUuid(index), {}, deadBase());
        object["name"] = "Item " + std::to_string(index);
        auto& packObject = object[K::packKey];
        packObject["id"] = packUuidOf(pack);
        packObject["name"] = "Pack " + std::to_string(pack);
        packObject[K::authorKey]["id"] = authorUuidOf(pack);
        // Goes last so that a test's values win. update replaces whole top-level members and does
        // not merge nested objects: {"tags", []} leaves no tags, and an override of the pack
        // member would discard the ids set above. packObject must not be used after this line,
        // since such an override replaces what it refers to.
        object.update(overrides);
        return object;
    }
    // A search answer of the kind (a list of items, never one item read as
    // the list; the same for the tags).
    static nlohmann::json answer(const std::vector<nlohmann::json>& items,
                                 const nlohmann::json& totalPages = 1, const nlohmann::json& totalCount = 1,
                                 const std::vector<nlohmann::json>& chips = {})
    {
        // The explicit conversion turns an empty vector into an empty JSON array and not into
        // null, so answer({}) is a well-formed page without items.
        return FakeBackend::searchAnswer(nlohmann::json(items), totalPages, totalCount, nlohmann::json(chips),
                                         K::root);
    }

    // Tests depend on the answers being used in order, one per request: the paging test lists page
    // 1 and page 2. They also depend on a single listed answer serving several searches in a row,
    // as the analytics test does.
    void answerWith(std::vector<FakeAnswer> answers) { fake.routeGraphQLField(K::root, std::move(answers)); }

    void settle() { settleCloudRequests(*processor, settleMs); }
    // The change is applied to the search's present query, so text, tags and filters set by an
    // earlier call stay set unless the callback overwrites them.
    void search(const std::function<void(QXVBackendSearchQueryData&)>& change = {})
    {
        runCloudSearch(*processor, contentSearch(), change, settleMs);
    }
    void nextPage() { runNextCloudPage(*processor, contentSearch(), settleMs); }
    static constexpr int settleMs = 20000;

    std::vector<MessageRecorder::Entry> named(const juce::String& name) const { return bus.named(name); }
    // The recorder also collects mode and connection messages. rfind with position 0 can match
    // only at the start of the line, so this is a prefix test that keeps the results messages with
    // their arguments.
    std::vector<std::string> resultLines() const
    {
        std::vector<std::string> lines;
        for (const auto& line : bus.lines())
            if (line.rfind(Names::CONTENT_SEARCH_RESULTS_CHANGED, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    std::string resultLine(int page) const
    {
        return std::string(Names::CONTENT_SEARCH_RESULTS_CHANGED) + "|" + std::to_string(K::number) + "|" +
               std::to_string(page) + "|void|void";
    }
    // Keeps the order of the rows, so comparing with an expected list checks the order and
    // duplicates as well as the membership.
    Uuids rowUuids()
    {
        Uuids list;
        for (const auto& row : contentSearch().results.entries)
            list.push_back(row.record.uuid);
        return list;
    }
    std::vector<std::string> chipNames()
    {
        std::vector<std::string> list;
        for (const auto& entry : contentSearch().results.drilldownTags)
            list.push_back(entry.tag.name);
        return list;
    }
    // Only the return value matters here; the record that is read is thrown away.
    bool stored(const std::string& uuid)
    {
        T record;
        return records().getRecord(uuid, record);
    }
    // Filters by the item's uuid alone, so a link written with the wrong kind is still returned
    // and the caller can check taggable_type. A failed query reads as an empty list, which makes
    // the caller's size check fail instead of dereferencing an empty optional.
    std::vector<QXVDBTagging> taggingsOf(const std::string& uuid)
    {
        return processor->database->getAccess()
            .getAll<QXVDBTagging>("WHERE taggable_uuid = ?"_sql, {uuid})
            .value_or(std::vector<QXVDBTagging>());
    }
    std::vector<nlohmann::json> searchEvents() { return searchEventsOf(fake); }
    // Counts over the whole log so far. A test that causes the same line more than once has to
    // take the count beforehand and compare the difference.
    size_t logLines(const juce::String& needle)
    {
        return linesContaining(ScopedTestFolders::readLog(), needle).size();
    }

    // Returns void because the ASSERT macros need that. A failure here leaves only this helper;
    // the calling test is marked as failed but carries on.
    static void writeFile(const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse: the processor needs the address of the running fake, and the recorder holds a
    // pointer to the processor, so it must be created after it and go before it.
    ScopedTestFolders folders;
    FakeBackend fake;
    std::unique_ptr<CloudProcessor> processor;
    MessageRecorder bus{processor.get(),
                        {Names::CONTENT_SEARCH_RESULTS_CHANGED, Names::BROWSER_ENTERED_LOCAL_MODE,
                         Names::NETWORK_CONNECTION_LOST}};
};

using ContentKinds = ::testing::Types<QXVDBPreset, QXVDBWavetable, QXVDBSample>;
// Each TYPED_TEST below runs once per listed type. The fixture is then a dependent base class,
// which is why those tests have to write this-> before its members.
TYPED_TEST_SUITE(CloudContentSearch, ContentKinds);

// For checks that are made on one kind only. The base is a concrete type here, so TEST_F bodies
// can use the fixture's members without this->.
class CloudPresetSearch : public CloudContentSearch<QXVDBPreset>
{
};
} // namespace

//==============================================================================
// Cloud content results.

TYPED_TEST(CloudContentSearch, PagesFillTheRowsAndTheDatabaseAndRefreshThePackCounts)
{
    using T = TypeParam;
    using K = Kind<T>;
    using Pack = typename QXVContentKind<T>::Pack;
    using Author = typename QXVContentKind<T>::Author;
    // Item 1's file is on disk, item 2's is empty (deleted by the detail road).
    this->writeFile(K::file(this->manager(), itemUuid(1)), "content");
    this->writeFile(K::file(this->manager(), itemUuid(2)), "");
    this->answerWith(
        {FakeAnswer::json(this->answer({this->item(1), this->item(2)}, 3, 57, {chip("t-lead", "Lead", 12)})),
         FakeAnswer::json(
             this->answer({this->item(3), this->item(4, 2)}, 4, 60, {chip("t-other", "Other", 1)}))});
    this->search([](auto& q) { q.textSearch = "bass"; });

    // The rows follow the order of the answer.
    EXPECT_EQ(this->rowUuids(), (Uuids{itemUuid(1), itemUuid(2)}));
    // Both totals are taken from the answer's metadata: 57 matches neither the two rows received
    // nor the three pages.
    EXPECT_EQ(this->contentSearch().getQuery().totalPages, 3);
    EXPECT_EQ(this->contentSearch().getQuery().totalCount, 57);
    ASSERT_EQ(this->contentSearch().results.drilldownTags.size(), 1u);
    const auto& lead = this->contentSearch().results.drilldownTags[0];
    EXPECT_EQ(lead.tag.uuid, "t-lead");
    EXPECT_EQ(lead.tag.name, "Lead");
    EXPECT_EQ(lead.count, 12);
    EXPECT_FALSE(lead.selected);
    EXPECT_EQ(this->resultLines(), std::vector<std::string>{this->resultLine(1)});
    EXPECT_FALSE(this->contentSearch().isSearching.load());

    // Both items must have full records whether or not they are downloaded: the pack link, the
    // kind, and one tagging for each of the two tags item() gives them.
    for (int index : {1, 2})
    {
        SCOPED_TRACE(index);
        T record;
        ASSERT_TRUE(this->records().getRecord(itemUuid(index), record));
        EXPECT_TRUE(record.factory);
        EXPECT_EQ(record.pack_id, packUuidOf(1));
        EXPECT_EQ(record.taggable_type, K::word);
        const auto links = this->taggingsOf(itemUuid(index));
        ASSERT_EQ(links.size(), 2u);
        for (const auto& link : links)
            EXPECT_EQ(link.taggable_type, K::word);
    }
    T first, second;
    ASSERT_TRUE(this->records().getRecord(itemUuid(1), first));
    ASSERT_TRUE(this->records().getRecord(itemUuid(2), second));
    EXPECT_TRUE(first.downloaded) << "its file is on disk";
    EXPECT_FALSE(second.downloaded) << "an empty file is no download";
    EXPECT_FALSE(K::file(this->manager(), itemUuid(2)).exists()) << "and is deleted";
    Pack pack;
    ASSERT_TRUE(this->records().getRecord(packUuidOf(1), pack));
    EXPECT_EQ(pack.name, "Pack 1");
    Author author;
    ASSERT_TRUE(this->records().getRecord(authorUuidOf(1), author));
    EXPECT_EQ(author.name, "Orla Venn");
    QXVDBTag tag;
    ASSERT_TRUE(this->records().getRecord(tagUuid1, tag));
    EXPECT_EQ(tag.name, "Bass");
    // The count belongs to the pack, not to the row. Item 1 is the one downloaded item of pack 1,
    // so the row of item 2 shows 1 as well.
    for (const auto& row : this->contentSearch().results.entries)
    {
        EXPECT_EQ(row.pack.uuid, packUuidOf(1));
        EXPECT_EQ(row.author.uuid, authorUuidOf(1));
        EXPECT_EQ(row.tags.size(), 2u);
        EXPECT_EQ(row.packDownloadedCount, 1) << "refreshed: one downloaded item in the pack";
    }
    const auto events = this->searchEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_json"]["content_type"], K::analytics);
    EXPECT_EQ(events[0]["event_json"]["num_results"], 57);

    // Page 2: item 3 of pack 1 is on disk now, so pack 1 counts two; the
    // page-1 rows of pack 1 take that count too.
    this->writeFile(K::file(this->manager(), itemUuid(3)), "content");
    // Without this the list of results messages checked below would still contain the one for page
    // 1.
    this->bus.entries.clear();
    this->nextPage();
    // A later page is appended to the rows already there, while the totals are replaced by those
    // of the newer answer, from 3 and 57 to 4 and 60.
    EXPECT_EQ(this->rowUuids(), (Uuids{itemUuid(1), itemUuid(2), itemUuid(3), itemUuid(4)}));
    EXPECT_EQ(this->chipNames(), std::vector<std::string>{"Lead"}) << "later pages keep the tags";
    EXPECT_EQ(this->contentSearch().getQuery().totalPages, 4);
    EXPECT_EQ(this->contentSearch().getQuery().totalCount, 60);
    EXPECT_EQ(this->resultLines(), std::vector<std::string>{this->resultLine(2)});
    EXPECT_EQ(this->searchEvents().size(), 1u) << "later pages are not reported";
    const auto& rows = this->contentSearch().results.entries;
    ASSERT_EQ(rows.size(), 4u);
    // Pack 1 now has items 1 and 3 on disk, so the rows of items 1, 2 and 3 show 2. Item 4 belongs
    // to pack 2, which has no downloaded item, so its row shows 0.
    const std::vector<int> counts{rows[0].packDownloadedCount, rows[1].packDownloadedCount,
                                  rows[2].packDownloadedCount, rows[3].packDownloadedCount};
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 2, 0}));
    EXPECT_TRUE(this->stored(itemUuid(4)));
}

TEST_F(CloudPresetSearch, AFirstPageWithoutItemsEmptiesTheRowsAndTagsAndTheNumbersAreConverted)
{
    struct Case
    {
        const char* what;
        nlohmann::json totalPages, totalCount, count;
        int pages, total, chipCount;
    };
    // Fractions are cut off, not rounded: 3.9 becomes 3 and 2.9 becomes 2. A JSON true counts as
    // 1. None of these makes the answer unusable, unlike a text in the same place.
    const Case cases[] = {
        {"integers", 5, 40, 7, 5, 40, 7},
        {"count 3.9", 1, 2, 3.9, 1, 2, 3},
        {"totalPages true", true, 2, 1, 1, 2, 1},
        {"totalPages 2.9, totalCount true", 2.9, true, 0, 2, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fills one row and one tag first, so that the empty page has something to remove.
        answerWith({FakeAnswer::json(answer({item(1)}, 1, 1, {chip("t-old", "Old", 1)}))});
        search([](auto& q) { q.textSearch = "first"; });
        ASSERT_EQ(rowUuids().size(), 1u);
        bus.entries.clear();

        answerWith({FakeAnswer::json(answer({}, c.totalPages, c.totalCount, {chip("t-x", "X", c.count)}))});
        search([](auto& q) { q.textSearch = "second"; });
        EXPECT_TRUE(rowUuids().empty());
        EXPECT_EQ(contentSearch().getQuery().totalPages, c.pages);
        EXPECT_EQ(contentSearch().getQuery().totalCount, c.total);
        // The tag "Old" of the first search must be gone. An empty collection still brings its own
        // tags, and these replace the earlier list.
        ASSERT_EQ(contentSearch().results.drilldownTags.size(), 1u);
        EXPECT_EQ(contentSearch().results.drilldownTags[0].count, c.chipCount);
        EXPECT_EQ(resultLines(), std::vector<std::string>{resultLine(1)});
    }
}

TEST_F(CloudPresetSearch, SelectedTagsAreMarkedOrAddedAndOnlyAnAddedTagSortsTheList)
{
    // Compares every field, because a tag added for the selection differs from one in the answer
    // by its empty uuid and type and its count of 0.
    struct Chip
    {
        std::string uuid, name, type;
        int count;
        bool selected;
        bool operator==(const Chip& o) const
        {
            return uuid == o.uuid && name == o.name && type == o.type && count == o.count &&
                   selected == o.selected;
        }
    };
    struct Case
    {
        const char* what;
        juce::StringArray selected;
        std::vector<nlohmann::json> answerChips;
        std::vector<Chip> expected;
    };
    // Names are matched exactly, so "bass" does not mark "Bass" but is added as a new entry. In
    // the second case nothing is added and the order 9, 1, 5 stays, although sorting would have
    // moved the marked Bass to the front. In the last case Apple and Zed are added: Bass leads the
    // selected ones with count 2, the two zeros follow by name, and Cello comes last despite its 7
    // because it is not selected.
    const Case cases[] = {
        {"a case-different name is added and the list sorted",
         {"bass"},
         {chip("t-a", "Alpha", 9), chip("t-b", "Bass", 5)},
         {{"", "bass", "", 0, true},
          {"t-a", "Alpha", "Genre", 9, false},
          {"t-b", "Bass", "Genre", 5, false}}},
        {"every selected tag in the answer: its order stays, only the marks are set",
         {"Bass"},
         {chip("t-a", "Alpha", 9), chip("t-b", "Bass", 1), chip("t-c", "Cello", 5)},
         {{"t-a", "Alpha", "Genre", 9, false},
          {"t-b", "Bass", "Genre", 1, true},
          {"t-c", "Cello", "Genre", 5, false}}},
        {"of two answer tags of one name only the first is marked",
         {"Dup"},
         {chip("t-1", "Dup", 4), chip("t-2", "Dup", 2)},
         {{"t-1", "Dup", "Genre", 4, true}, {"t-2", "Dup", "Genre", 2, false}}},
        {"the answer's own selected mark stays",
         {},
         {chip("t-a", "Alpha", 1, true), chip("t-b", "Bass", 3)},
         {{"t-a", "Alpha", "Genre", 1, true}, {"t-b", "Bass", "Genre", 3, false}}},
        {"added tags sort selected first, then count, then name by bytes",
         {"Zed", "Bass", "Apple"},
         {chip("t-b", "Bass", 2), chip("t-c", "Cello", 7)},
         {{"t-b", "Bass", "Genre", 2, true},
          {"", "Apple", "", 0, true},
          {"", "Zed", "", 0, true},
          {"t-c", "Cello", "Genre", 7, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        answerWith({FakeAnswer::json(answer({item(1)}, 1, 1, c.answerChips))});
        // Assigns the whole list, so the selection of the case before does not carry over.
        search([&](auto& q) { q.selectedTags = c.selected; });
        std::vector<Chip> got;
        for (const auto& entry : contentSearch().results.drilldownTags)
            got.push_back({entry.tag.uuid, entry.tag.name, entry.tag.type, entry.count, entry.selected});
        // Chip has no printer for the test framework, so the names, counts and marks received are
        // put into a readable line for the failure message.
        std::string listed;
        for (const auto& entry : got)
            listed += entry.name + "/" + std::to_string(entry.count) + (entry.selected ? "/selected " : " ");
        EXPECT_TRUE(got == c.expected) << listed;
    }
}

//==============================================================================
// Analytics.

TEST_F(CloudPresetSearch, PageOneIsCountedAndAFilteredSearchReportsItsQueryAndTotal)
{
    auto& counters = processor->analytics->getSessionCounters();
    answerWith({FakeAnswer::json(answer({item(1), item(2)}, 3, 57))});
    // The counter covers the whole session, so the checks compare against its value at this point
    // and not against fixed numbers.
    const auto before = counters.searchCount.load();
    search();
    EXPECT_EQ(counters.searchCount.load(), before + 1)
        << "a search without text, tags, pack or filter is counted";
    EXPECT_TRUE(searchEvents().empty()) << "and sends no event";

    search([](auto& q) { q.textSearch = "bass"; });
    EXPECT_EQ(counters.searchCount.load(), before + 2);
    const auto events = searchEvents();
    ASSERT_EQ(events.size(), 1u);
    // Counts requests, where the check above counts events. Only a POST whose body names v3_search
    // is counted, so another event sent to the same address does not disturb the result.
    size_t posts = 0;
    for (const auto& exchange : fake.exchangesTo("/api/v2/events"))
        posts += exchange.method == "POST" && exchange.body.find("v3_search") != std::string::npos ? 1 : 0;
    EXPECT_EQ(posts, 1u);
    EXPECT_EQ(events[0]["event_name"], "v3_search");
    // Filters that are not set must still be present with their empty values: an empty pack, an
    // empty tag array and false for the flags.
    const nlohmann::json expected = {{"content_type", "PRESET"}, {"is_pack_search", false},
                                     {"is_cloud_search", true},  {"pack", ""},
                                     {"text_search", "bass"},    {"tags", nlohmann::json::array()},
                                     {"user_only", false},       {"favorites_only", false},
                                     {"downloaded_only", false}, {"credited_only", false},
                                     {"num_results", 57}};
    // Copies just the expected keys out of the event. Additional members therefore do not fail the
    // comparison, while a missing one does, because it is then absent from own.
    nlohmann::json own = nlohmann::json::object();
    for (const auto& [key, value] : expected.items())
        if (events[0]["event_json"].contains(key))
            own[key] = events[0]["event_json"][key];
    EXPECT_EQ(own, expected) << "num_results is the total count, not the two rows";

    // Each filter alone makes a reported search; credited_only too.
    struct Filter
    {
        const char* what;
        std::function<void(QXVBackendSearchQueryData&)> change;
        const char* key;
        nlohmann::json value;
    };
    const Filter filters[] = {
        {"a tag", [](auto& q) { q.selectedTags = {"Lead"}; }, "tags", nlohmann::json::array({"Lead"})},
        {"a pack", [](auto& q) { q.pack = "Night Drive"; }, "pack", "Night Drive"},
        {"favourites", [](auto& q) { q.favoritesOnly = true; }, "favorites_only", true},
        {"credited", [](auto& q) { q.creditedOnly = true; }, "credited_only", true},
    };
    for (const auto& f : filters)
    {
        SCOPED_TRACE(f.what);
        // Events pile up at the fake, so each filter is checked by the growth of the list and by
        // its last entry.
        const auto sent = searchEvents().size();
        search(
            [&](auto& q)
            {
                // Goes back to the default query first. Otherwise the text "bass" and the filters
                // of earlier rounds would still be set, and the test could not show that this one
                // filter is enough for a report.
                q = contentSearch().defaultQuery();
                f.change(q);
            });
        const auto now = searchEvents();
        ASSERT_EQ(now.size(), sent + 1);
        EXPECT_EQ(now.back()["event_json"][f.key], f.value);
    }
}

TEST_F(CloudPresetSearch, TheFirstAnswerOfARestoredQueryReportsNothingAndTheNextOneReportsAgain)
{
    auto& counters = processor->analytics->getSessionCounters();
    answerWith({FakeAnswer::json(answer({item(1)}, 1, 9))});
    auto restored = contentSearch().getQuery();
    restored.textSearch = "restored";
    const auto searches = counters.searchCount.load();
    // Goes through restoreQuery and searchIfDirty directly, as the fixture's search would set the
    // query in the ordinary way and the restored case would not be reached.
    contentSearch().restoreQuery(restored);
    contentSearch().searchIfDirty();
    settle();
    EXPECT_TRUE(searchEvents().empty());
    EXPECT_EQ(counters.searchCount.load(), searches) << "not even counted";
    // The mark lasts for one answer only. It is down again here, and the search that follows is
    // counted and reported.
    EXPECT_FALSE(contentSearch().isRestoredFromSession.load());
    EXPECT_EQ(resultLines(), std::vector<std::string>{resultLine(1)}) << "the results are announced as usual";
    EXPECT_EQ(rowUuids(), Uuids{itemUuid(1)});

    search([](auto& q) { q.textSearch = "again"; });
    EXPECT_EQ(searchEvents().size(), 1u);
    EXPECT_EQ(counters.searchCount.load(), searches + 1);
}

TEST_F(CloudPresetSearch, ATextThatIsNotUtf8IsReportedWithReplacementCharacters)
{
    answerWith({FakeAnswer::json(answer({item(1)}, 1, 4))});
    // The byte 0xff never occurs in valid UTF-8. By default nlohmann::json throws when it
    // serialises such a string, which is why the search is wrapped in EXPECT_NO_THROW.
    const char bytes[] = {'b', 'a', '\xff', 's', 's', 0};
    EXPECT_NO_THROW(search([&](auto& q) { q.textSearch = juce::String(juce::CharPointer_UTF8(bytes)); }));
    EXPECT_EQ(rowUuids(), Uuids{itemUuid(1)});
    const auto events = searchEvents();
    ASSERT_EQ(events.size(), 1u);
    // The bad byte becomes U+FFFD, written as the three bytes ef bf bd, and the letters around it
    // stay: five bytes go in and seven come out. The hex escape ends before the "s" because that
    // is no hex digit.
    EXPECT_EQ(events[0]["event_json"]["text_search"], "ba\xef\xbf\xbdss");
}

//==============================================================================
// Failures and refusals, for every kind.

TYPED_TEST(CloudContentSearch, AnUnusableAnswerEndsTheSearchInLocalModeAndLeavesTheResults)
{
    using K = Kind<TypeParam>;
    struct Case
    {
        const char* what;
        FakeAnswer answer;
        std::vector<juce::String> logged; // lines expected in the log, each once more than before
    };
    // Most answers below carry this well-formed item and have a single defect elsewhere. Code that
    // stored items before it had checked the rest of the answer would leave item 90 in the
    // database.
    const auto fresh = this->item(90); // an item of the refused answers: never written
    auto noMetadata = this->answer({fresh});
    noMetadata["data"][K::root].erase("metadata");
    auto textData = nlohmann::json{{"data", "text"}};
    auto numberCollection = this->answer({fresh});
    numberCollection["data"][K::root]["collection"] = 5;
    // The defect is in the tag alone: its mark is the text "yes" where a boolean is expected, and
    // this is enough to refuse the whole answer, item included.
    auto textSelected = this->answer({fresh}, 1, 1, {chip("t-a", "A", 1, "yes")});
    auto textCount = this->answer({fresh}, 1, "many");
    // The statuses 500 and 404 count as unusable answers and lead to local mode. A 503 is handled
    // differently, as a lost connection, and has its own test.
    const Case cases[] = {
        {"HTTP 500", FakeAnswer::withStatus(500), {"search answer unusable: status BadStatus code 500"}},
        {"HTTP 404", FakeAnswer::withStatus(404), {"search answer unusable: status BadStatus code 404"}},
        {"not json",
         FakeAnswer::text("not json", 200),
         {"Attempted to parse malformed JSON string:", "not json", "search answer unusable"}},
        {"an empty body", FakeAnswer::text("", 200), {"Attempted to parse malformed JSON string:"}},
        {"an errors member",
         FakeAnswer::json({{"errors", {{{"message", "bad"}}}}, {"data", nullptr}}),
         {"Parsed JSON string contained errors:", "Full JSON String:", "search answer unusable"}},
        {"no metadata", FakeAnswer::json(noMetadata), {"search answer unusable: no metadata"}},
        {"data a text",
         FakeAnswer::json(textData),
         {juce::String("search answer unusable: no data.") + K::root}},
        {"collection a number",
         FakeAnswer::json(numberCollection),
         {"search answer unusable: collection is no list"}},
        {"a selected mark that is a text",
         FakeAnswer::json(textSelected),
         {"search answer unusable: a malformed drill-down tag, key selected"}},
        {"a total that is a text",
         FakeAnswer::json(textCount),
         {"search answer unusable: totalCount is no number"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case before ended in local mode, so cloud mode has to be entered again.
        this->enterCloud();
        // Totals 4 and 7, one row and the tag "Kept" are the state that must survive the failure.
        // They differ from what the refused answers carry, so a partial takeover would show.
        this->answerWith({FakeAnswer::json(this->answer({this->item(1)}, 4, 7, {chip("t-k", "Kept", 7)}))});
        this->search([](auto& q) { q.textSearch = "first"; });
        ASSERT_EQ(this->rowUuids(), Uuids{itemUuid(1)});
        this->bus.entries.clear();
        // Runs parallel to c.logged: entry i is the count of line i before the failing search. The
        // log keeps growing over the cases, so only the difference of one can be checked.
        std::vector<size_t> before;
        for (const auto& line : c.logged)
            before.push_back(this->logLines(line));
        const auto unusable = this->logLines("search answer unusable");
        // Added after enterCloud, so it sees the write made by the failure and not the one that
        // switched cloud mode on.
        CloudWishThreads listener;
        this->session().addListener(&listener);

        this->answerWith({c.answer});
        this->search([](auto& q) { q.textSearch = "second"; });
        // The listener is a local of this round and the session outlives it, so it is removed
        // before it is destroyed and before the next round's enterCloud writes the property again.
        this->session().removeListener(&listener);

        EXPECT_FALSE(this->contentSearch().isSearching.load());
        EXPECT_FALSE(this->manager().isAnySearchBusy());
        EXPECT_FALSE(this->manager().isCloudMode());
        EXPECT_EQ(this->named(Names::BROWSER_ENTERED_LOCAL_MODE).size(), 1u);
        // A list with a single true means two things: the property was written exactly once, and
        // on the message thread.
        EXPECT_EQ(listener.onMessageThread, std::vector<bool>({true}))
            << "the mode is written on the message thread";
        EXPECT_TRUE(this->named(Names::NETWORK_CONNECTION_LOST).empty());
        EXPECT_TRUE(this->resultLines().empty()) << "no results message";
        EXPECT_EQ(this->rowUuids(), Uuids{itemUuid(1)});
        EXPECT_EQ(this->chipNames(), std::vector<std::string>{"Kept"});
        EXPECT_EQ(this->contentSearch().getQuery().totalCount, 7);
        EXPECT_EQ(this->contentSearch().getQuery().totalPages, 4);
        EXPECT_FALSE(this->stored(itemUuid(90))) << "nothing of a refused answer is written";
        for (size_t i = 0; i < c.logged.size(); ++i)
            EXPECT_EQ(this->logLines(c.logged[i]), before[i] + 1) << c.logged[i];
        // Several of the lines above contain this same phrase. Counting it separately shows that
        // one refusal does not log it twice.
        EXPECT_EQ(this->logLines("search answer unusable"), unusable + 1) << "one WARN";
    }
}

TYPED_TEST(CloudContentSearch, ALostConnectionEndsTheSearchAndLeavesTheModeToTheConnectionMessages)
{
    struct Case
    {
        const char* what;
        bool refused; // else HTTP 503
    };
    for (const auto& c : {Case{"HTTP 503", false}, Case{"a refused connection", true}})
    {
        SCOPED_TRACE(c.what);
        this->fake.setHealth(FakeBackend::Health::ok);
        {
            // The earlier case left the connection lost. A ping that forces the state update, sent
            // while the fake is healthy, restores it so that the next case starts from a working
            // connection.
            auto ping = std::make_shared<QXVPingTestRequest>(this->processor.get());
            ping->forceConnectionStateUpdate = true;
            this->processor->requests->addRequest(ping);
            this->settle();
        }
        this->enterCloud();
        this->answerWith({FakeAnswer::json(this->answer({this->item(1)}, 2, 7))});
        this->search([](auto& q) { q.textSearch = "first"; });
        ASSERT_EQ(this->rowUuids(), Uuids{itemUuid(1)});
        this->bus.entries.clear();

        const auto backend = globalSettingsKeys().BACKEND_URL;
        // A refusal cannot come from the running fake, so the back-end address is pointed at a
        // closed port for this one search. The 503 does come from the fake.
        if (c.refused)
            this->processor->globalInfo->setProperty(backend, juce::String("http://127.0.0.1:") +
                                                                  juce::String(FakeBackend::closedPort()));
        else
            this->answerWith({FakeAnswer::withStatus(503)});
        this->search([](auto& q) { q.textSearch = "second"; });
        // Put back straight after the search, since the ping and the first search of a following
        // case need the fake again.
        this->processor->globalInfo->setProperty(backend, this->fake.baseUrl());

        EXPECT_FALSE(this->contentSearch().isSearching.load()) << "the search is over";
        EXPECT_FALSE(this->manager().isAnySearchBusy());
        EXPECT_EQ(this->named(Names::NETWORK_CONNECTION_LOST).size(), 1u) << "the request manager reports it";
        // The two losses raise different issues: a refused connection counts as ConnectionFailed,
        // a 503 as MaintenanceMode.
        if (c.refused)
        {
            EXPECT_EQ(this->processor->template countIssues<QXVIssues::ConnectionFailed>(), 1);
        }
        else
            EXPECT_EQ(this->processor->template countIssues<QXVIssues::MaintenanceMode>(), 1);
        // Here the stored property stays true, in contrast to an unusable answer, where the search
        // itself switches to local mode.
        EXPECT_TRUE(static_cast<bool>(this->session().getProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE)))
            << "the search leaves the stored wish alone";
        EXPECT_TRUE(this->resultLines().empty());
        EXPECT_EQ(this->rowUuids(), Uuids{itemUuid(1)});
        EXPECT_EQ(this->contentSearch().getQuery().totalCount, 7);
    }
}

TYPED_TEST(CloudContentSearch, AMalformedItemIsSkippedAndTheOthersAreStoredAndListed)
{
    using K = Kind<TypeParam>;
    // Has the same uuid as the item with the numeric name but fails on its pack, so neither of the
    // two may create a record for item 2.
    auto badPack = this->item(2);
    badPack[K::packKey] = "no pack";
    const std::vector<nlohmann::json> items = {this->item(1), this->item(2, 1, {{"name", 5}}),
                                               this->item(3), this->item(4, 1, {{"favorited", "yes"}}),
                                               badPack,       this->item(5)};
    this->answerWith({FakeAnswer::json(this->answer(items, 1, 6))});
    const auto refused = this->logLines("Content detail refused");
    this->search([](auto& q) { q.textSearch = "x"; });
    // Six items arrive and three are refused: item 2 for its name, item 4 for its favorited text,
    // and item 2 again for its pack. Items 1, 3 and 5 keep their order, and the log gains three
    // lines.
    EXPECT_EQ(this->rowUuids(), (Uuids{itemUuid(1), itemUuid(3), itemUuid(5)}));
    EXPECT_EQ(this->logLines("Content detail refused"), refused + 3);
    // Exactly one line, although two refused items have this uuid, because the other one fails on
    // a different key.
    EXPECT_EQ(this->logLines(juce::String("Content detail refused: kind=") + K::word +
                             " uuid=" + itemUuid(2) + " key=name"),
              1u);
    EXPECT_FALSE(this->stored(itemUuid(2)));
    EXPECT_FALSE(this->stored(itemUuid(4)));
    EXPECT_TRUE(this->stored(itemUuid(5)));
    // Unlike a malformed tag or total, a malformed item does not refuse the page: the results are
    // announced and cloud mode stays on.
    EXPECT_EQ(this->resultLines(), std::vector<std::string>{this->resultLine(1)});
    EXPECT_TRUE(this->manager().isCloudMode());
}

TYPED_TEST(CloudContentSearch, AnAnswerIsReadForAtMost500ItemsAnd1000Tags)
{
    std::vector<nlohmann::json> items;
    // Indices run from 0 to 500, so itemUuid(499) is the 500th item and itemUuid(500) the first
    // beyond the limit. The empty tag lists spare the test two taggings per item.
    for (int i = 0; i < 501; ++i)
        items.push_back(this->item(i, 1, {{"tags", nlohmann::json::array()}}));
    std::vector<nlohmann::json> chips;
    for (int i = 0; i < 1001; ++i)
        chips.push_back(chip("t" + std::to_string(i), "T" + std::to_string(i), 1));
    this->answerWith({FakeAnswer::json(this->answer(items, 1, 501, chips))});
    this->search([](auto& q) { q.textSearch = "many"; });
    EXPECT_EQ(this->contentSearch().results.entries.size(), 500u);
    EXPECT_EQ(this->contentSearch().results.drilldownTags.size(), 1000u);
    EXPECT_TRUE(this->stored(itemUuid(499)));
    EXPECT_FALSE(this->stored(itemUuid(500))) << "the 501st item is not written";
    EXPECT_EQ(this->logLines("Search answer holds 501 items; the first 500 are used"), 1u);
    EXPECT_EQ(this->logLines("Search answer holds 1001 drill-down tags; the first 1000 are used"), 1u);
    EXPECT_EQ(this->resultLines(), std::vector<std::string>{this->resultLine(1)});
}

TYPED_TEST(CloudContentSearch, AnAnswerForAChangedQueryIsDroppedBeforeAnythingIsWritten)
{
    auto held = FakeAnswer::json(this->answer({this->item(1)}, 1, 1, {chip("t-a", "A", 1)}));
    // Holds back the answer for "a" long enough for the query to change and the answer for "b" to
    // overtake it.
    held.delayBeforeHeadersMs = 300;
    // Answers are chosen by the search text and not by arrival, so each query gets its own item
    // and tag whatever the order.
    answerSearchesByText(
        this->fake,
        {{"a", held}, {"b", FakeAnswer::json(this->answer({this->item(2)}, 1, 1, {chip("t-b", "B", 1)}))}});
    // The fixture's search waits until everything has settled. The second query has to be set
    // while the first request is still open, so the steps are done by hand.
    auto query = this->contentSearch().getQuery();
    query.textSearch = "a";
    this->contentSearch().setQuery(query, false);
    this->contentSearch().searchIfDirty();
    // Makes sure the request for "a" has reached the fake before the text changes. Without the
    // wait the first query might be replaced before it was sent, and no answer would have to be
    // dropped.
    ASSERT_TRUE(this->fake.waitForExchanges(1, 5000, "/api/v2/graphql"));
    query.textSearch = "b";
    this->contentSearch().setQuery(query, false);
    this->contentSearch().searchIfDirty();
    this->settle();
    EXPECT_EQ(this->rowUuids(), Uuids{itemUuid(2)});
    EXPECT_EQ(this->chipNames(), std::vector<std::string>{"B"});
    EXPECT_EQ(this->resultLines(), std::vector<std::string>{this->resultLine(1)})
        << "one message, the newer one's";
    EXPECT_FALSE(this->stored(itemUuid(1))) << "nothing of the dropped answer is written";
    // Both requests went out, so the older search was really answered and then dropped, not merely
    // skipped.
    EXPECT_EQ(this->fake.exchangesTo("/api/v2/graphql").size(), 2u);
    const auto dropped = linesContaining(ScopedTestFolders::readLog(), "Search answer dropped");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(dropped[0].contains("DEBUG"));
    EXPECT_FALSE(this->contentSearch().isSearching.load());
}

TYPED_TEST(CloudContentSearch, TheBrowserLocksAreFreeWhileTheFirstItemIsWritten)
{
    // Stops the page's writing at a tagging, which gives the test a moment in the middle of the
    // page to look at the locks.
    TaggingWriteLatch latch;
    this->answerWith({FakeAnswer::json(this->answer({this->item(1), this->item(2)}, 1, 2))});
    auto query = this->contentSearch().getQuery();
    query.textSearch = "latched";
    this->contentSearch().setQuery(query, false);
    this->contentSearch().searchIfDirty();
    // The three observations are kept in variables and checked only after the release. An ASSERT
    // that returned from the test here would skip release and settle while the write is still
    // held.
    const bool reached = latch.waitUntilHeld();
    // The lock check below speaks for the thread it is made on, so the test also proves that this
    // is the message thread.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    const bool free = locksAreFree(this->contentSearch());
    latch.release();
    this->settle();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(onMessageThread);
    EXPECT_TRUE(free) << "the message thread takes the search lock and the results lock at once";
    EXPECT_EQ(this->rowUuids(), (Uuids{itemUuid(1), itemUuid(2)}));
}

// Uses no fixture, because that is bound to one kind. The fake, the processor and cloud mode are
// therefore set up here, in the same order as there.
TEST(CloudContentKindsTogether, TwoKindsFailingAtOnceBothSwitchToLocalModeOnTheMessageThread)
{
    ScopedTestFolders folders;
    FakeBackend fake;
    fake.setHealth(FakeBackend::Health::ok);
    CloudProcessor processor(fake.baseUrl());
    processor.session->tree.setProperty(graphStateKeys().CLOUD_SEARCH_MODE_ACTIVE, true, nullptr);
    processor.content->setCloudMode(true, false);
    runMessageLoopFor(30);
    MessageRecorder bus{&processor, {Names::BROWSER_ENTERED_LOCAL_MODE}};
    auto failing = FakeAnswer::withStatus(500);
    // The delay keeps both requests open together, so that the two failures arrive close to each
    // other and not one after the other has been dealt with.
    failing.delayBeforeHeadersMs = 100;
    fake.routeGraphQLField("harlunePresets", {failing});
    fake.routeGraphQLField("wavetables", {failing});
    CloudWishThreads listener;
    processor.session->tree.addListener(&listener);
    auto& presets = *processor.content->presets().contentSearch;
    auto& wavetables = *processor.content->wavetables().contentSearch;
    // Both queries are set before either search is started, which keeps the two starts next to
    // each other.
    auto q1 = presets.getQuery();
    q1.textSearch = "x";
    presets.setQuery(q1, false);
    auto q2 = wavetables.getQuery();
    q2.textSearch = "x";
    wavetables.setQuery(q2, false);
    presets.searchIfDirty();
    wavetables.searchIfDirty();
    // Waits for both conditions, as the end of the searches and the arrival of the two messages
    // need not coincide. After 5000 ms it gives up, and the flags printed below tell which search
    // is still running.
    const bool ended =
        dispatchUntil([&] { return !processor.content->isAnySearchBusy() && bus.entries.size() >= 2; }, 5000);
    // The listener is declared after the processor and so is destroyed first; it must be out of
    // the tree by then.
    processor.session->tree.removeListener(&listener);
    EXPECT_TRUE(ended) << "both searches end within 5 s: " << presets.isSearching.load()
                       << wavetables.isSearching.load();
    EXPECT_FALSE(processor.content->isCloudMode());
    EXPECT_GE(bus.entries.size(), 2u) << "each failure switches to local mode";
    EXPECT_EQ(fake.exchangesTo("/api/v2/graphql").size(), 2u);
    // Without this check the loop below would pass on an empty list and prove nothing about the
    // thread.
    ASSERT_FALSE(listener.onMessageThread.empty());
    for (const bool onMessageThread : listener.onMessageThread)
        EXPECT_TRUE(onMessageThread) << "the mode is written on the message thread";
    // Lets the request queue run empty before the processor and the fake are destroyed at the end
    // of the test.
    EXPECT_TRUE(waitUntilQueueEmpty(*processor.requests, 5000));
}

TYPED_TEST(CloudContentSearch, UnreachablePreviewsAndPicturesOfAPageLeaveTheConnectionAndTheModeAlone)
{
    // The connection is known and up before the page arrives.
    this->answerWith({FakeAnswer::json(this->answer({}, 1, 0))});
    // The warm-up page holds no items, so it establishes the connection state without asking for a
    // preview or picture.
    this->search([](auto& q) { q.textSearch = "warm up"; });
    ASSERT_TRUE(this->processor->requests->isConnectionStateKnown());
    ASSERT_TRUE(this->processor->requests->isConnected());
    this->bus.entries.clear();

    // Every item asks for its missing preview and pictures on a closed port.
    this->answerWith({FakeAnswer::json(this->answer({this->item(1), this->item(2, 2)}, 1, 2))});
    this->search([](auto& q) { q.textSearch = "page"; });
    EXPECT_EQ(this->rowUuids(), (Uuids{itemUuid(1), itemUuid(2)}));
    // Proves that a download did fail. Otherwise the checks below would also pass if nothing had
    // been requested. More than one such line is accepted.
    EXPECT_GE(this->logLines("Content download failed: uuid=" + itemUuid(1) + " asset=PREVIEW ASSET"), 1u);
    EXPECT_TRUE(this->processor->requests->isConnected());
    EXPECT_TRUE(this->named(Names::NETWORK_CONNECTION_LOST).empty());
    EXPECT_TRUE(this->named(Names::BROWSER_ENTERED_LOCAL_MODE).empty());
    EXPECT_TRUE(this->manager().isCloudMode());
    // A failed preview on the dead port must not raise the issue that a refused search raises in
    // the lost-connection test.
    EXPECT_EQ(this->processor->template countIssues<QXVIssues::ConnectionFailed>(), 0);
}
