#include "DatabaseTestSupport.h"

#include "managers/database_manager/QXVDatabaseSchema.h"
#include "managers/records/QXVContentRecords.h"

#include <map>

using namespace tessaly::test;

namespace
{
// A database built by the manager in a fresh support folder, read back with SQLite itself.
class SchemaTest : public ::testing::Test
{
protected:
    // The manager has to come first: its constructor builds the schema that the raw connection
    // then reads.
    void SetUp() override
    {
        file = folders.productFolder().getChildFile("schema.db");
        manager = std::make_unique<QXVDatabaseManager>(&processor, file.getFullPathName());
        raw = openRaw(file);
    }

    // One row of SQLite's table description. defaultValue holds the SQL text of the default and is
    // empty when the column has none; pk is the column's place in the primary key, counted from 1,
    // with 0 for a column outside it.
    struct Column
    {
        std::string name;
        bool notNull = false;
        std::optional<std::string> defaultValue;
        int pk = 0;
    };

    std::vector<Column> columnsOf(const std::string& table)
    {
        std::vector<Column> columns;
        SQLite::Statement s(*raw, "SELECT name, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?)");
        s.bind(1, table);
        while (s.executeStep())
        {
            Column c;
            c.name = s.getColumn(0).getString();
            c.notNull = s.getColumn(1).getInt() != 0;
            // A NULL here means no default clause. A default of an empty string is different: it
            // arrives as the two-character text ''.
            if (!s.getColumn(2).isNull())
                c.defaultValue = s.getColumn(2).getString();
            c.pk = s.getColumn(3).getInt();
            columns.push_back(c);
        }
        return columns;
    }

    // The order of these members decides the teardown: the raw connection closes first, then the
    // manager, and the folders go last.
    ScopedTestFolders folders;
    DatabaseTestProcessor processor;
    juce::File file;
    std::unique_ptr<QXVDatabaseManager> manager;
    std::unique_ptr<SQLite::Database> raw;
};

// Shared by preset and sample. The order counts, since the names are compared as a list.
const std::vector<std::string> keyedContentColumns{"uuid",
                                                   "taggable_type",
                                                   "pack_id",
                                                   "name",
                                                   "display_name",
                                                   "key_root",
                                                   "key_mode",
                                                   "bpm",
                                                   "thumbnail_levels",
                                                   "factory",
                                                   "downloaded",
                                                   "path",
                                                   "primary_asset_etag",
                                                   "preview_asset_etag",
                                                   "recently_published"};
// The same list serves the preset, sample and wavetable packs, so a column added to only one of
// them needs a list of its own.
const std::vector<std::string> packColumns{"uuid",
                                           "author_id",
                                           "name",
                                           "tagline",
                                           "description",
                                           "taggable_type",
                                           "factory",
                                           "default_content",
                                           "primary_image_etag",
                                           "recently_published",
                                           "recently_updated",
                                           "content_count"};
const std::vector<std::string> authorColumns{"uuid", "name", "taggable_type", "primary_image_etag"};
// The values are SQL source text as SQLite reports it: the entry '' is two quote characters, not
// an empty C++ string.
const std::map<std::string, std::string> contentDefaults{
    {"primary_asset_etag", "''"}, {"preview_asset_etag", "''"}, {"recently_published", "0"}};
// The -1 for content_count matches the value a new pack record holds in C++.
const std::map<std::string, std::string> packDefaults{{"default_content", "0"},
                                                      {"primary_image_etag", "''"},
                                                      {"recently_published", "0"},
                                                      {"recently_updated", "0"},
                                                      {"content_count", "-1"}};
const std::map<std::string, std::string> authorDefaults{{"primary_image_etag", "''"}};

// A column missing from defaults is expected to have no default at all, so leaving one out is
// itself a check. hasUuidKey is false for the tables that link two things and have no primary key.
struct TableCase
{
    std::string table;
    std::vector<std::string> columns;
    std::map<std::string, std::string> defaults;
    bool hasUuidKey = true;
};
} // namespace

TEST_F(SchemaTest, TablesHaveTheirColumnsInOrderNotNullWithTheirDefaultsAndUuidKeys)
{
    // The wavetable list is the shared content list without key_root, key_mode and bpm.
    const std::vector<TableCase> cases{
        {"preset", keyedContentColumns, contentDefaults},
        {"sample", keyedContentColumns, contentDefaults},
        {"wavetable",
         {"uuid", "taggable_type", "pack_id", "name", "display_name", "thumbnail_levels", "factory",
          "downloaded", "path", "primary_asset_etag", "preview_asset_etag", "recently_published"},
         contentDefaults},
        {"preset_pack", packColumns, packDefaults},
        {"sample_pack", packColumns, packDefaults},
        {"wavetable_pack", packColumns, packDefaults},
        {"preset_pack_author", authorColumns, authorDefaults},
        {"sample_pack_author", authorColumns, authorDefaults},
        {"wavetable_pack_author", authorColumns, authorDefaults},
        {"tag", {"uuid", "name", "type"}, {}},
        {"tagging", {"tag_uuid", "taggable_uuid", "taggable_type"}, {}, false},
        {"favorite", {"taggable_uuid", "taggable_type", "needs_sync"}, {{"needs_sync", "1"}}, false},
        {"preset_content", {"preset_uuid", "preset_type", "content_uuid", "content_type"}, {}, false},
    };
    // Catches a table that exists in the file but is not in the list above, which the loop alone
    // would never notice.
    EXPECT_EQ(tableCount(*raw), 13);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.table);
        const auto columns = columnsOf(c.table);
        std::vector<std::string> names;
        for (const auto& column : columns)
        {
            names.push_back(column.name);
            EXPECT_TRUE(column.notNull) << column.name;
            // The conditional operator binds last, so this expects 1 only for the uuid column of a
            // table with such a key and 0 for the remaining columns.
            EXPECT_EQ(column.pk, c.hasUuidKey && column.name == "uuid" ? 1 : 0) << column.name;
            // When a default is expected but missing, the comparison below uses the word "none",
            // so the failure names the column and no empty optional is read.
            const auto wanted = c.defaults.find(column.name);
            if (wanted == c.defaults.end())
            {
                EXPECT_FALSE(column.defaultValue.has_value()) << column.name;
            }
            else
                EXPECT_EQ(column.defaultValue.value_or("none"), wanted->second) << column.name;
        }
        // Comparing whole lists finds missing, additional and reordered columns. It also fails for
        // a table that does not exist, for which the loop above checks nothing.
        EXPECT_EQ(names, c.columns);
    }
}

TEST_F(SchemaTest, IndexesAreUniqueOnTheLinkColumnsAndOneIndexServesTheTagReadsOfARecord)
{
    struct IndexCase
    {
        std::string table, name;
        bool unique;
        std::vector<std::string> columns;
    };
    // The link tables have no primary key, so their unique indexes are what keeps a pair from
    // being stored twice. idx_tagging begins with tag_uuid and cannot serve a search by record
    // alone, which is what the second index on tagging, led by taggable_uuid, is for.
    const std::vector<IndexCase> cases{
        {"favorite", "favorites", true, {"taggable_uuid", "taggable_type"}},
        {"preset_content", "idx_preset_content", true, {"preset_uuid", "content_uuid", "content_type"}},
        {"tagging", "idx_tagging", true, {"tag_uuid", "taggable_uuid", "taggable_type"}},
        {"tagging", "idx_tagging_taggable", false, {"taggable_uuid", "taggable_type"}},
        {"preset", "idx_preset_pack", false, {"pack_id", "downloaded", "factory"}},
        {"wavetable", "idx_wavetable_pack", false, {"pack_id", "downloaded", "factory"}},
        {"sample", "idx_sample_pack", false, {"pack_id", "downloaded", "factory"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SQLite::Statement list(*raw, "SELECT \"unique\" FROM pragma_index_list(?) WHERE name = ?");
        list.bind(1, c.table);
        list.bind(2, c.name);
        // A missing index gives no row, and a column may be read only after a step that found one,
        // so the test stops here.
        ASSERT_TRUE(list.executeStep());
        EXPECT_EQ(list.getColumn(0).getInt() != 0, c.unique);
        // The order by seqno gives the columns as they stand in the index. Their order is part of
        // the check, because an index helps only searches that begin with its leading columns.
        EXPECT_EQ(columnTexts(*raw, "SELECT name FROM pragma_index_info('" + c.name + "') ORDER BY seqno"),
                  c.columns);
    }
}

TEST_F(SchemaTest, DefaultsApplyToRowsThatNameOnlyTheColumnsWithoutDefault)
{
    // Leaves out needs_sync, so the row gets 1 and a favourite written this way counts as not yet
    // synced.
    raw->exec("INSERT INTO favorite(taggable_uuid, taggable_type) VALUES ('f', 'preset')");
    EXPECT_EQ(singleInt(*raw, "SELECT needs_sync FROM favorite"), 1);

    raw->exec("INSERT INTO preset_pack(uuid, author_id, name, tagline, description, taggable_type, factory) "
              "VALUES ('p', 'a', 'n', 't', 'd', 'preset_pack', 1)");
    EXPECT_EQ(singleInt(*raw, "SELECT content_count FROM preset_pack"), -1);
    EXPECT_EQ(singleText(*raw, "SELECT primary_image_etag FROM preset_pack"), "");
    // The sum is 0 when all three flags took their default. A NULL in any of them would make the
    // whole sum NULL.
    EXPECT_EQ(
        singleInt(*raw, "SELECT default_content + recently_published + recently_updated FROM preset_pack"),
        0);

    // thumbnail_levels is NOT NULL and has no default, so the row has to supply a value; X'' is a
    // blob of no bytes.
    raw->exec(
        "INSERT INTO sample(uuid, taggable_type, pack_id, name, display_name, key_root, key_mode, bpm, "
        "thumbnail_levels, factory, downloaded, path) VALUES ('s', 'sample', 'p', 'n', 'd', 1, 2, 3, X'', 1, "
        "0, 'x')");
    // Two empty texts around the bar give "|". Were one of them NULL, the whole expression would
    // be NULL.
    EXPECT_EQ(singleText(*raw, "SELECT primary_asset_etag || '|' || preview_asset_etag FROM sample"), "|");
    EXPECT_EQ(singleInt(*raw, "SELECT recently_published FROM sample"), 0);
}

TEST_F(SchemaTest, EmptyThumbnailIsAZeroLengthBlobAndANullFromAnotherProgramReadsBackEmpty)
{
    auto& storage = manager->getAccess().storage();
    auto preset = makePreset("p1");
    storage.replace(preset);
    // Type and length are checked apart, because a NULL would also hold no bytes but report the
    // type "null".
    EXPECT_EQ(singleText(*raw, "SELECT typeof(thumbnail_levels) FROM preset WHERE uuid = 'p1'"), "blob");
    EXPECT_EQ(singleInt(*raw, "SELECT length(thumbnail_levels) FROM preset WHERE uuid = 'p1'"), 0);

    // Another program's row without NOT NULL: a copy of the table with NULLs.
    raw->exec("CREATE TABLE loose AS SELECT * FROM preset");
    // Possible only in the copy: CREATE TABLE AS takes over names and values but not the NOT NULL
    // constraints.
    raw->exec("UPDATE loose SET thumbnail_levels = NULL, name = NULL");
    raw->exec("DELETE FROM preset");
    raw->exec("DROP TABLE preset");
    // The copy now stands under the name the storage layer uses, so the next read meets NULLs
    // where its record type has plain members.
    raw->exec("ALTER TABLE loose RENAME TO preset");
    auto back = storage.get<QXVDBPreset>("p1");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->thumbnail_levels.empty());
    EXPECT_EQ(back->name, "");
}

TEST(ContentRecords, NewRecordsHoldTheirKindWordAndInitialValues)
{
    // Generic, because the three content kinds are separate types that share these fields.
    const auto checkContent = [](const auto& r, const char* word)
    {
        SCOPED_TRACE(word);
        EXPECT_EQ(r.taggable_type, word);
        EXPECT_TRUE(r.factory);
        EXPECT_FALSE(r.downloaded);
        EXPECT_EQ(r.path, "content_folder");
        EXPECT_TRUE(r.thumbnail_levels.empty());
    };
    checkContent(QXVDBPreset(), "preset");
    checkContent(QXVDBSample(), "sample");
    checkContent(QXVDBWavetable(), "wavetable");
    // An initializer list needs a single type, so both records are cut down to the base that holds
    // the key and tempo fields.
    for (const auto& r : {static_cast<QXVDBKeyedContentRecord>(QXVDBPreset()),
                          static_cast<QXVDBKeyedContentRecord>(QXVDBSample())})
        EXPECT_EQ(std::vector<int>({r.key_root, r.key_mode, r.bpm}), std::vector<int>({-1, -1, -1}));

    // Packs start with factory false, the opposite of the content records above. Code that stores
    // a factory pack has to set the flag itself.
    const auto checkPack = [](const QXVDBPackRecord& p, const char* word)
    {
        SCOPED_TRACE(word);
        EXPECT_EQ(p.taggable_type, word);
        EXPECT_FALSE(p.factory);
        EXPECT_EQ(p.content_count, -1);
    };
    checkPack(QXVDBPresetPack(), "preset_pack");
    checkPack(QXVDBSamplePack(), "sample_pack");
    checkPack(QXVDBWavetablePack(), "wavetable_pack");
    EXPECT_EQ(QXVDBPresetPackAuthor().taggable_type, "preset_pack_author");
    EXPECT_EQ(QXVDBSamplePackAuthor().taggable_type, "sample_pack_author");
    EXPECT_EQ(QXVDBWavetablePackAuthor().taggable_type, "wavetable_pack_author");
    // Agrees with the column default of 1, so a favourite is unsynced whether it starts as a
    // record or as a row.
    EXPECT_TRUE(QXVDBFavorite().needs_sync);
    EXPECT_EQ(QXVDBContentEntry<QXVDBSample>().packDownloadedCount, -1);
    EXPECT_TRUE(QXVDBContentEntry<QXVDBPreset>().presetContent.empty());
    // An entry's place in a shown list: none by default, and it travels with a copy.
    EXPECT_EQ(QXVDBContentEntry<QXVDBPreset>().listIndex, -1);
    EXPECT_EQ(QXVDBContentEntry<QXVDBSample>().listIndex, -1);
    EXPECT_EQ(QXVDBContentEntry<QXVDBWavetable>().listIndex, -1);
    QXVDBContentEntry<QXVDBPreset> placed;
    placed.listIndex = 7;
    const auto copy = placed;
    EXPECT_EQ(copy.listIndex, 7);
}

TEST_F(SchemaTest, PlainInsertOfAnExistingUuidFailsWithConstraintAndReplaceOverwrites)
{
    auto& storage = manager->getAccess().storage();
    auto first = makePreset("dup");
    storage.insert(first);
    auto second = makePreset("dup");
    second.name = "second";
    // Caught by hand because the code, its category and the text are all checked, not just the
    // type of the exception.
    try
    {
        storage.insert(second);
        FAIL() << "insert of an existing uuid succeeded";
    }
    catch (const std::system_error& e)
    {
        // 19 is SQLite's general constraint error. The extended code 1555 in the text narrows it
        // to the primary key: 19 + 6 * 256 = 1555.
        EXPECT_EQ(e.code().value(), 19);
        EXPECT_STREQ(e.code().category().name(), "SQLite error");
        EXPECT_NE(std::string(e.what()).find("extended code 1555"), std::string::npos) << e.what();
    }
    // The refused insert must not have changed the row that was already there.
    EXPECT_EQ(storage.get<QXVDBPreset>("dup")->name, first.name);
    storage.replace(second);
    EXPECT_EQ(storage.get<QXVDBPreset>("dup")->name, "second");
    EXPECT_EQ(storage.count<QXVDBPreset>(), 1);
}

TEST_F(SchemaTest, ListsExpandToOnePlaceholderEachAndAnEmptyListMatchesNothing)
{
    auto& storage = manager->getAccess().storage();
    std::vector<QXVDBPreset> presets;
    for (int i = 0; i < 5; ++i)
        presets.push_back(makePreset("u" + std::to_string(i)));
    storage.replaceRange(presets);

    // The single question mark stands for the whole list and becomes one placeholder per element,
    // two in this call.
    EXPECT_EQ(storage.selectAll<QXVDBPreset>("WHERE uuid IN (?)"_sql, {std::vector<std::string>{"u1", "u3"}})
                  .size(),
              2u);
    // An empty list must neither break the statement nor drop the condition, which would return
    // all five rows.
    EXPECT_TRUE(
        storage.selectAll<QXVDBPreset>("WHERE uuid IN (?)"_sql, {std::vector<std::string>{}}).empty());
    // Beyond the variable limit only a statement that may be split runs.
    storage.setVariableLimit(3);
    const std::vector<std::string> all{"u0", "u1", "u2", "u3", "u4"};
    // Five values do not fit under a limit of three, so at least two statements run and their rows
    // are put together.
    EXPECT_EQ(storage.selectAll<QXVDBPreset>("WHERE uuid IN (?)"_sql, {all}, QXVChunking::byList).size(), 5u);
    // Without permission to split, the call throws. Parts sorted each for themselves would not add
    // up to one sorted result, so such a statement must not be cut silently.
    EXPECT_THROW(storage.selectAll<QXVDBPreset>("WHERE uuid IN (?) ORDER BY name"_sql, {all}),
                 std::system_error);
    // The removal is under the same limit of three but takes no splitting argument, and it still
    // returns the total of all five rows.
    EXPECT_EQ(storage.removeWhere<QXVDBPreset>("WHERE uuid IN (?)"_sql, {all}), 5);
}
