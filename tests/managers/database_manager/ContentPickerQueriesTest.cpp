/*
 * Checks how packs are ordered for display, how a record's tags of one type are found, and how
 * records are grouped by tag. The ordering tests need no database and run the comparator directly
 * on packs built by a helper. The other tests use a manager over an in-memory database that the
 * fixture sets up for each test: they write rows through the storage and read them back through
 * the manager's services. Statement traces show which SQL ran, and injected faults show what a
 * caller still gets when a lookup fails.
 */
#include "DatabaseTestSupport.h"

#include "constants/QXVDefaultContent.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVPackDisplayOrder.h"

#include <algorithm>
#include <random>

using namespace tessaly::test;

namespace
{
constexpr char coreAuthor[] = "72726a5a-ed38-0000-0000-000000000000";
constexpr char categoryType[] = "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";

QXVDBWavetablePack pack(const std::string& uuid, const std::string& name, const std::string& author = "a",
                        bool factory = true, bool defaultContent = false)
{
    QXVDBWavetablePack p;
    p.uuid = uuid;
    p.name = name;
    p.author_id = author;
    p.factory = factory;
    p.default_content = defaultContent;
    return p;
}

std::vector<std::string> namesOf(const std::vector<QXVDBWavetablePack>& packs)
{
    std::vector<std::string> names;
    for (const auto& p : packs)
        names.push_back(p.name);
    return names;
}

// Both arguments are copies. The comparator keeps the address of the map and can add entries to it
// during the sort, so the caller's map stays as it was.
std::vector<std::string> sorted(std::vector<QXVDBWavetablePack> packs,
                                std::map<std::string, std::string> authors)
{
    std::sort(packs.begin(), packs.end(), QXVPackDisplayOrder{coreAuthor, &authors});
    return namesOf(packs);
}

class PickerQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<QXVDatabaseManager>(&processor, ":memory:");
        // The processor gets a plain pointer; ownership stays with the fixture's manager.
        processor.database = manager.get();
    }
    QXVDatabaseStorage& storage() { return manager->getAccess().storage(); }

    // Writes one record of type T. Without a display name the uuid serves as one, so tests that
    // don't care about names can leave it out.
    template <typename T>
    void addRecord(const std::string& uuid, const std::string& packUuid, bool downloaded,
                   const std::string& displayName = {})
    {
        T record;
        record.uuid = uuid;
        record.pack_id = packUuid;
        record.downloaded = downloaded;
        record.display_name = displayName.empty() ? uuid : displayName;
        storage().replace(record);
    }
    void tag(const std::string& uuid, const std::string& name, const std::string& type = categoryType)
    {
        storage().replace(QXVDBTag{uuid, name, type});
    }
    // The third field is the kind of record the tag is attached to. Lookups filter by it, since
    // records of different kinds may share a uuid.
    void link(const std::string& tagUuid, const std::string& record, const std::string& kind = "preset")
    {
        storage().replace(QXVDBTagging{tagUuid, record, kind});
    }

    // Members are destroyed in reverse order, so the manager goes first, while the processor,
    // hooks and folders still exist. Keep it last.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
    std::unique_ptr<QXVDatabaseManager> manager;
};
} // namespace

TEST(PackDisplayOrder, PutsUserFirstEmbeddedLastAndGroupsByOriginAndAuthor)
{
    const auto user = pack("USER", "User", "", false);
    const auto embedded = pack(QXVDefaultContent::EMBEDDED_WAVETABLE_PACK_UUID, "Embedded", "", false);
    struct Case
    {
        const char* name;
        std::vector<QXVDBWavetablePack> packs;
        std::map<std::string, std::string> authors;
        std::vector<std::string> expected;
    };
    // Names compare by character code, so "Bass" and "Pads" come before "bass", and "Pad" before
    // "Pads". Authors compare by their name from the map, not by id; "nobody" is not in the map,
    // counts as an empty name and so precedes "Ann". Packs with factory false come before factory
    // ones whatever their names, and within each of the two groups default content comes first.
    const std::vector<Case> cases = {
        {"reserved packs", {embedded, pack("f", "Factory"), user}, {}, {"User", "Factory", "Embedded"}},
        {"samples' reserved packs", {embedded, user}, {}, {"User", "Embedded"}},
        {"one author's names",
         {pack("1", "bass"), pack("2", "Pad"), pack("3", "Pads"), pack("4", "Bass")},
         {},
         {"Bass", "Pad", "Pads", "bass"}},
        {"authors",
         {pack("c", "core", coreAuthor), pack("b", "bob's", "bob"), pack("m", "missing's", "nobody"),
          pack("a", "ann's", "ann")},
         {{"ann", "Ann"}, {"bob", "Bob"}, {coreAuthor, "Core"}},
         {"missing's", "ann's", "bob's", "core"}},
        {"origin and default content",
         {pack("1", "factory"), pack("2", "user default", "a", false, true),
          pack("3", "factory default", "a", true, true), pack("4", "user", "a", false)},
         {},
         {"user default", "user", "factory default", "factory"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(c.packs, c.authors), c.expected) << c.name;

    // An author id absent from the map is added to it with an empty name during the sort.
    std::map<std::string, std::string> authors{{"ann", "Ann"}};
    std::vector<QXVDBWavetablePack> packs{pack("a", "x", "ann"), pack("m", "y", "nobody")};
    std::sort(packs.begin(), packs.end(), QXVPackDisplayOrder{coreAuthor, &authors});
    // The count must be read before the next line, because operator[] would insert the key itself
    // and hide a missing entry.
    EXPECT_EQ(authors.count("nobody"), 1u);
    EXPECT_EQ(authors["nobody"], "");
}

// std::sort has undefined behaviour with a comparator that breaks these rules, so they are tested
// on all combinations of a fixture built from near ties.
TEST(PackDisplayOrder, IsAStrictWeakOrderingOverEveryPairAndTriple)
{
    // The packs differ in as little as one field: p1 and p2 share pack name and author name but
    // not author id, p3 and p4 differ only in uuid, and p5 has an author missing from the map.
    const std::vector<QXVDBWavetablePack> fixture = {
        pack("USER", "User", "", false),
        pack(QXVDefaultContent::EMBEDDED_WAVETABLE_PACK_UUID, "Embedded", "", false),
        pack("p1", "Same", "twin-1"),
        pack("p2", "Same", "twin-2"), // another author of the same name
        pack("p3", "Twice", "solo"),
        pack("p4", "Twice", "solo"), // one author, one name
        pack("p5", "Lost", "missing"),
        pack("p6", "Core", coreAuthor),
        pack("p7", "Mine", "solo", false),
        pack("p8", "Mine default", "solo", false, true),
        pack("p9", "Default", "twin-1", true, true),
        pack("p10", "bass", "solo"),
    };
    std::map<std::string, std::string> authors{
        {"twin-1", "Twin"}, {"twin-2", "Twin"}, {"solo", "Solo"}, {coreAuthor, "Core"}};
    const QXVPackDisplayOrder less{coreAuthor, &authors};
    // Two packs are equivalent when neither sorts before the other. This relation has to be
    // transitive too, which is checked apart from the transitivity of less itself.
    const auto equivalent = [&](const auto& a, const auto& b) { return !less(a, b) && !less(b, a); };
    for (const auto& a : fixture)
    {
        EXPECT_FALSE(less(a, a)) << a.uuid;
        for (const auto& b : fixture)
        {
            if (less(a, b))
            {
                EXPECT_FALSE(less(b, a)) << a.uuid << " " << b.uuid;
            }
            for (const auto& c : fixture)
            {
                if (less(a, b) && less(b, c))
                {
                    EXPECT_TRUE(less(a, c)) << a.uuid << " " << b.uuid << " " << c.uuid;
                }
                if (equivalent(a, b) && equivalent(b, c))
                {
                    EXPECT_TRUE(equivalent(a, c)) << a.uuid << " " << b.uuid << " " << c.uuid;
                }
            }
        }
    }

    // std::sort is not stable, so tied packs could come out in either order. Getting the same
    // uuids from 100 shuffles means that even p3 and p4 must be told apart. The fixed seed repeats
    // the same shuffles on each run.
    std::vector<std::string> first;
    std::mt19937 random(7);
    for (int run = 0; run < 100; ++run)
    {
        auto shuffled = fixture;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::sort(shuffled.begin(), shuffled.end(), less);
        std::vector<std::string> uuids;
        for (const auto& p : shuffled)
            uuids.push_back(p.uuid);
        // The first run supplies the order that the later ones are compared with.
        if (run == 0)
            first = uuids;
        EXPECT_EQ(uuids, first);
    }
    EXPECT_EQ(first.front(), "USER");
    EXPECT_EQ(first.back(), QXVDefaultContent::EMBEDDED_WAVETABLE_PACK_UUID);
}

TEST_F(PickerQueriesTest, DownloadedPacksAreListedOnceInDisplayOrder)
{
    // The start-up records' wavetable packs hold nothing downloaded without a factory folder.
    {
        StatementTrace trace;
        EXPECT_TRUE(manager->getRecords()->getDownloadedPacks<QXVDBWavetable>().empty());
        // The author lookup runs even when there are no packs, with an empty list, which SQLite
        // accepts and matches to no row.
        const auto lookups = trace.matching("FROM \"wavetable_pack_author\"");
        ASSERT_EQ(lookups.size(), 1u);
        EXPECT_NE(lookups[0].find("IN ()"), std::string::npos) << lookups[0];
    }

    storage().replace(pack("empty", "Nothing downloaded", "ann"));
    storage().replace(pack("one", "One of five", "bob"));
    storage().replace(pack("first", "First", "ann"));
    storage().replace(QXVDBWavetablePackAuthor{});
    // The author names run against the ids: "ann" is Zed and "bob" is Abe. Sorting by name and
    // sorting by id therefore give opposite results, and the two expectations below can tell them
    // apart.
    QXVDBWavetablePackAuthor ann, bob;
    ann.uuid = "ann";
    ann.name = "Zed";
    bob.uuid = "bob";
    bob.name = "Abe";
    storage().replace(ann);
    storage().replace(bob);
    addRecord<QXVDBWavetable>("e1", "empty", false);
    // Only o2 is downloaded. One such record is enough to list the pack, while "empty", whose
    // single record is not downloaded, stays out.
    for (int i = 0; i < 5; ++i)
        addRecord<QXVDBWavetable>("o" + std::to_string(i), "one", i == 2);
    addRecord<QXVDBWavetable>("f1", "first", true);

    EXPECT_EQ(namesOf(manager->getRecords()->getDownloadedPacks<QXVDBWavetable>()),
              (std::vector<std::string>{"One of five", "First"}));

    // Without the author names every author counts as "": ann's pack, then bob's, by author id.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"FROM \"wavetable_pack_author\"", 1, 1, 10});
    // A failed author lookup costs the order by name but not the list: both packs are still
    // returned.
    EXPECT_EQ(namesOf(manager->getRecords()->getDownloadedPacks<QXVDBWavetable>()),
              (std::vector<std::string>{"First", "One of five"}));
    // Proves that the fault really struck, so the changed order comes from the failed lookup.
    EXPECT_EQ(QXVDatabaseTestHooks::getInjectedFailureCount(), 1);
}

TEST_F(PickerQueriesTest, RecordTagsOfATypeAreThoseLinkedWithTheRecordsKind)
{
    tag("bass", "Bass");
    tag("lead", "Lead");
    tag("genre", "House", "Brenvikaudio::Content::Tag::HarlunePresetGenre");
    addRecord<QXVDBPreset>("p", "USER", true);
    link("bass", "p");
    link("lead", "p");
    link("genre", "p");
    link("lead", "other");
    link("bass", "p", "sample"); // another kind's record of the same uuid

    // The preset is not read back from the database; its uuid and its C++ type are all the lookup
    // gets to work with here.
    QXVDBPreset preset;
    preset.uuid = "p";
    auto tags = manager->getTags()->getRecordTagsOfType(preset, categoryType);
    std::vector<std::string> names;
    for (const auto& t : tags)
        names.push_back(t.name);
    // Sorted here so that the test doesn't depend on the order in which the tags are returned.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Lead"}));

    // The same uuid asked for as a sample finds just the one link of kind "sample", although no
    // sample record was stored.
    QXVDBSample sample;
    sample.uuid = "p";
    EXPECT_EQ(manager->getTags()->getRecordTagsOfType(sample, categoryType).size(), 1u);

    // Without a type the answer is empty and no statement touches the tagging table.
    StatementTrace trace;
    EXPECT_TRUE(manager->getTags()->getRecordTagsOfType(preset, "").empty());
    EXPECT_TRUE(trace.matching("tagging").empty());
}

TEST_F(PickerQueriesTest, GroupedOrderPutsUngroupedRecordsFirstThenEachRecordOnceUnderItsTag)
{
    tag("bass", "Bass");
    tag("lead", "Lead");
    tag("genre", "House", "Brenvikaudio::Content::Tag::HarlunePresetGenre");
    addRecord<QXVDBPreset>("A", "USER", true, "A");
    addRecord<QXVDBPreset>("B", "USER", true, "B");
    addRecord<QXVDBPreset>("C", "USER", true, "Zeta");
    addRecord<QXVDBPreset>("D", "USER", true, "alpha");
    addRecord<QXVDBPreset>("E", "USER", true, "b lower");
    addRecord<QXVDBPreset>("F", "USER", true, "Other types");
    // B has two tags of the grouping type and must still appear once, under Bass. F has only a tag
    // of another type, so it counts as ungrouped.
    link("bass", "A");
    link("bass", "B");
    link("lead", "B");
    link("bass", "E");
    link("genre", "F");

    auto* search = manager->getSearch();
    // Read in descending uuid order, F to A, so the input doesn't already have the expected order.
    const auto records = storage().selectAll<QXVDBPreset>("ORDER BY uuid DESC"_sql);
    const auto names = [](const std::vector<QXVDBPreset>& list)
    {
        std::vector<std::string> n;
        for (const auto& r : list)
            n.push_back(r.display_name);
        return n;
    };
    // The ungrouped F, C and D come first by display name, capitals before lower case. Then follow
    // the Bass records A, B and E. Lead adds nothing, as B is already placed.
    EXPECT_EQ(names(search->orderByGroupingTag(records, categoryType)),
              (std::vector<std::string>{"Other types", "Zeta", "alpha", "A", "B", "b lower"}));

    {
        StatementTrace trace;
        // Without a grouping type the records keep the order they came in, and the database is not
        // asked.
        EXPECT_EQ(names(search->orderByGroupingTag(records, "")), names(records));
        EXPECT_TRUE(trace.statements.empty());
    }
    {
        StatementTrace trace;
        EXPECT_TRUE(search->orderByGroupingTag(std::vector<QXVDBPreset>(), categoryType).empty());
        ASSERT_EQ(trace.matching("IN ()").size(), 1u);
    }
    // When the grouping statement fails, the records are still all returned, ordered by display
    // name alone, as if none had a tag.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"LEFT JOIN tagging", 1, 1, 10});
    EXPECT_EQ(names(search->orderByGroupingTag(records, categoryType)),
              (std::vector<std::string>{"A", "B", "Other types", "Zeta", "alpha", "b lower"}));
}

TEST_F(PickerQueriesTest, GroupedRecordsOverTheVariableLimitMatchOneStatement)
{
    for (const auto& [uuid, name] : {std::pair{"t1", "Bass"}, {"t2", "Lead"}, {"t3", "Pad"}})
        tag(uuid, name);
    std::vector<std::string> uuids;
    // A fixed seed gives the same names on each run. They are unrelated to the uuids, so the order
    // of insertion can't pass for the sorted one.
    std::mt19937 random(3);
    for (int i = 0; i < 500; ++i)
    {
        const auto uuid = "r" + std::to_string(i);
        addRecord<QXVDBPreset>(uuid, "USER", true, "name " + std::to_string(random() % 100000));
        link("t" + std::to_string(1 + i % 3), uuid);
        // Each seventh record gets a second tag, for example r0 has t1 and t2. That makes 72 of
        // the 500 records, which is why more than 500 rows are expected: a record can come back
        // more than once here.
        if (i % 7 == 0)
            link("t" + std::to_string(1 + (i + 1) % 3), uuid);
        uuids.push_back(uuid);
    }
    auto* search = manager->getSearch();
    const auto whole = search->getRecordsGroupedByTag<QXVDBPreset>(uuids, categoryType);
    ASSERT_TRUE(whole.has_value());
    const int limit = storage().getVariableLimit();
    // With 99 variables per statement the 500 uuids no longer fit in one, so the query has to be
    // split.
    storage().setVariableLimit(99);
    const auto pieces = search->getRecordsGroupedByTag<QXVDBPreset>(uuids, categoryType);
    // Put back before the assertions, since a failed ASSERT leaves the test at once.
    storage().setVariableLimit(limit);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), whole->size());
    EXPECT_GT(whole->size(), 500u);
    // Compared position by position: the pieces must be merged into the overall order, not just
    // joined end to end.
    for (size_t i = 0; i < whole->size(); ++i)
        EXPECT_EQ((*pieces)[i].uuid, (*whole)[i].uuid) << i;
}
