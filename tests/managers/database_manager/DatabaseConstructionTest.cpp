/*
 * Opens a QXVDatabaseManager on a database file in a given state and checks what its constructor
 * leaves behind: tables, indexes, user_version, surviving rows and log lines. A typical test
 * prepares the file through a raw SQLite connection, constructs the manager with open(), and then
 * judges the result through a fresh raw connection and the log. Connections are mostly kept in
 * inner scopes or temporaries, so that one side has closed the file before the other opens it. Log
 * lines add up over the opens of a test, so an expected count covers every open made so far.
 */
#include "DatabaseTestSupport.h"

#include <SQLiteCpp/Transaction.h>

using namespace tessaly::test;

namespace
{
// Kept in name order, because the first test compares the logged tables with this list element by
// element. A table added to the schema needs an entry at its sorted place, and the literal 13 and
// 14 in the tests below must grow with it.
const std::vector<juce::String> allTableNames{
    "favorite",  "preset",         "preset_content",       "preset_pack", "preset_pack_author",
    "sample",    "sample_pack",    "sample_pack_author",   "tag",         "tagging",
    "wavetable", "wavetable_pack", "wavetable_pack_author"};

const juce::String modified = "Database was modified to synchronize schema. Reason: ";

class ConstructionTest : public ::testing::Test
{
protected:
    juce::File databaseFile() const { return folders.productFolder().getChildFile("content.db"); }

    // An empty path selects the fixture's own content.db. The manager is given the address of the
    // fixture's processor, so it must be destroyed before the fixture is; tests hold it in a local
    // or drop it at once with open().reset(), which also closes the file for the raw checks that
    // follow.
    std::unique_ptr<QXVDatabaseManager> open(const juce::String& path = {})
    {
        return std::make_unique<QXVDatabaseManager>(&processor,
                                                    path.isEmpty() ? databaseFile().getFullPathName() : path);
    }

    std::vector<juce::String> syncLines() { return logTextsAt("INFO", modified); }

    std::vector<std::string> columnsOf(SQLite::Database& db, const std::string& table)
    {
        return columnTexts(db, "SELECT name FROM pragma_table_xinfo('" + table + "')");
    }

    // Members are destroyed in reverse order, so the processor goes first and the folders last.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
};

// The v1 layout of the favourites: no needs_sync, an index "favorites" that is not unique.
void writeVersionOneFile(const juce::File& file,
                         const std::vector<std::pair<std::string, std::string>>& favorites)
{
    // SQLite can create a missing file but not a missing folder.
    makeParentFolder(file);
    auto db = openRaw(file);
    db->exec("CREATE TABLE favorite (taggable_uuid TEXT NOT NULL, taggable_type TEXT NOT NULL)");
    db->exec("CREATE INDEX favorites ON favorite (taggable_uuid)");
    for (const auto& [uuid, type] : favorites)
    {
        SQLite::Statement insert(*db, "INSERT INTO favorite VALUES (?, ?)");
        insert.bind(1, uuid);
        insert.bind(2, type);
        insert.exec();
    }
    // A fresh SQLite file reads 0 here, so this line is what makes the file version 1.
    db->exec("PRAGMA user_version = 1");
}
} // namespace

TEST_F(ConstructionTest, AMissingFileGetsItsPragmasThirteenTablesAndOneLineEachInNameOrder)
{
    {
        auto manager = open();
        auto& storage = manager->getAccess().storage();
        // The busy timeout and the mmap size belong to a connection, not to the file, so they have
        // to be read through the manager while it is open.
        EXPECT_EQ(storage.getBusyTimeout(), 100);
        EXPECT_EQ(storage.getJournalMode(), QXVJournalMode::Delete);
        EXPECT_EQ(storage.getMmapSize(), 0);
        EXPECT_EQ(storage.getUserVersion(), 2);
    }
    auto db = openRaw(databaseFile());
    EXPECT_EQ(tableCount(*db), 13);
    // Of the journal modes only WAL is remembered in the file, so "delete" on a new connection
    // shows that the file was not left in WAL.
    EXPECT_EQ(singleText(*db, "PRAGMA journal_mode"), "delete");
    // The NOT LIKE leaves out the indexes SQLite makes by itself for primary keys and unique
    // constraints.
    EXPECT_EQ(
        columnTexts(*db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
                         "ORDER BY name"),
        (std::vector<std::string>{"favorites", "idx_preset_content", "idx_preset_pack", "idx_sample_pack",
                                  "idx_tagging", "idx_tagging_taggable", "idx_wavetable_pack"}));

    std::vector<juce::String> expected;
    for (const auto& name : allTableNames)
        expected.push_back(modified + "new table created; Table: " + name);
    EXPECT_EQ(syncLines(), expected);
    EXPECT_TRUE(readErrorBlocks().empty());
}

TEST_F(ConstructionTest, ASecondOpenLogsNothingAndWritesNothing)
{
    open().reset();
    // Counted after the first open, which logs its new tables; an equal count later means that the
    // second open added no line at any level.
    const auto before = readLogLines().size();
    auto manager = open();
    // Counts the rows this connection has inserted, updated or deleted, so it must be asked of the
    // manager that is still open.
    EXPECT_EQ(manager->getAccess().storage().totalChanges(), 0);
    EXPECT_EQ(readLogLines().size(), before);
}

TEST_F(ConstructionTest, AVersionOneFileIsMigratedOnceAndKeepsItsFavourites)
{
    writeVersionOneFile(databaseFile(), {{"a", "preset"}, {"b", "sample"}});
    open().reset();

    auto db = openRaw(databaseFile());
    EXPECT_EQ(singleInt(*db, "PRAGMA user_version"), 2);
    // The column name is quoted because UNIQUE is an SQL keyword.
    EXPECT_EQ(singleInt(*db, "SELECT \"unique\" FROM pragma_index_list('favorite') WHERE name = 'favorites'"),
              1);
    EXPECT_EQ(columnTexts(*db, "SELECT name FROM pragma_index_info('favorites') ORDER BY seqno"),
              (std::vector<std::string>{"taggable_uuid", "taggable_type"}));
    // Joins each id with its flag: "a" with needs_sync 1 reads "a1". A NULL flag would turn the
    // whole value into NULL, so this also shows that old rows were given a value.
    EXPECT_EQ(columnTexts(*db, "SELECT taggable_uuid || needs_sync FROM favorite ORDER BY 1"),
              (std::vector<std::string>{"a1", "b1"}));
    // The text is matched inside the line, and no other table name starts with "favorite". The
    // same search for "sample" would also find sample_pack and sample_pack_author.
    const auto favoriteLines = logTextsAt("INFO", "; Table: favorite");
    ASSERT_EQ(favoriteLines.size(), 1u);
    EXPECT_TRUE(favoriteLines[0].endsWith("Reason: new columns added; Table: favorite"));
}

TEST_F(ConstructionTest, EqualFavouritesOfAnOldFileAreFoldedBeforeTheUniqueIndex)
{
    // Two of the three rows agree in both columns of the new index, so a unique index could not be
    // built over them. One is removed: 3 rows become 2, and the warning below says 1.
    writeVersionOneFile(databaseFile(), {{"a", "preset"}, {"a", "preset"}, {"b", "preset"}});
    open().reset();

    auto db = openRaw(databaseFile());
    EXPECT_EQ(singleInt(*db, "SELECT COUNT(*) FROM favorite"), 2);
    EXPECT_EQ(singleInt(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'favorites'"), 1);
    EXPECT_EQ(tableCount(*db), 13);
    EXPECT_TRUE(logTextsAt("INFO", "duplicate rows").empty());

    // The file was copied before the rows went, and the warning names the count and the copy.
    const auto backups = databaseFile().getParentDirectory().findChildFiles(juce::File::findFiles, false,
                                                                            "brenvik_corrupt_backup-*.db");
    // An ASSERT, because backups[0] is read next.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(columnTexts(*openRaw(backups[0]), "SELECT taggable_uuid FROM favorite ORDER BY 1"),
              (std::vector<std::string>{"a", "a", "b"}));
    const auto warned =
        logTextsAt("WARN", "Removed 1 duplicate rows before creating index favorites; Table: favorite");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(warned[0].contains("kept in " + backups[0].getFullPathName())) << warned[0];
    EXPECT_TRUE(readErrorBlocks().empty());
}

TEST_F(ConstructionTest, ANewerFileKeepsItsVersionAndIsStillSynced)
{
    makeParentFolder(databaseFile());
    // The temporary connection closes at the end of the statement, before the manager opens the
    // file.
    openRaw(databaseFile())->exec("PRAGMA user_version = 5");
    open().reset();
    auto db = openRaw(databaseFile());
    EXPECT_EQ(singleInt(*db, "PRAGMA user_version"), 5);
    EXPECT_EQ(tableCount(*db), 13);
}

TEST_F(ConstructionTest, AnInMemoryDatabaseUsesTheMemoryJournalAndLeavesNoFile)
{
    const auto filesBefore = folders.productFolder().findChildFiles(juce::File::findFiles, true).size();
    auto manager = open(":memory:");
    auto& storage = manager->getAccess().storage();
    EXPECT_EQ(manager->getJournalMode(), QXVJournalMode::Memory);
    EXPECT_EQ(storage.getJournalMode(), QXVJournalMode::Memory);
    EXPECT_EQ(storage.getBusyTimeout(), 100);
    // An in-memory database is visible only to its own connection, so no raw connection could
    // count the tables; the log lines stand in for them.
    EXPECT_EQ(syncLines().size(), 13u);
    EXPECT_FALSE(folders.productFolder().getChildFile(":memory:").exists());
    // Only the log may have been added.
    EXPECT_LE(folders.productFolder().findChildFiles(juce::File::findFiles, true).size(), filesBefore + 1);
}

TEST_F(ConstructionTest, AFileOfRandomBytesLogsEachPhaseAndReturnsWithTheLockFree)
{
    makeParentFolder(databaseFile());
    writeRandomBytes(databaseFile(), 4096, 7);

    auto manager = open();
    std::vector<juce::String> prefixes;
    for (const auto& block : readErrorBlocks())
        prefixes.push_back(blockMessage(block).front());
    // More blocks may follow, but the first three are fixed in order: a phase that fails is logged
    // and the constructor still goes on to the next.
    ASSERT_GE(prefixes.size(), 3u);
    EXPECT_TRUE(prefixes[0].startsWith("DATABASE CONSTRUCTION ERROR (pragma setup): ")) << prefixes[0];
    EXPECT_TRUE(prefixes[1].startsWith("DATABASE MIGRATION ERROR: ")) << prefixes[1];
    EXPECT_TRUE(prefixes[2].startsWith("DATABASE CONSTRUCTION ERROR (schema sync): ")) << prefixes[2];
    EXPECT_TRUE(prefixes[2].contains("(extended code 26)")) << prefixes[2];

    // Tried from another thread, since a re-entrant lock would let the constructing thread in even
    // if it still held it.
    bool taken = false;
    std::thread(
        [&] {
            // If tryEnter fails, && stops there and exit is not called on a lock this thread does
            // not hold; if it succeeds, the comma expression releases the lock and yields true.
            taken =
                manager->getAccess().getLock().tryEnter() && (manager->getAccess().getLock().exit(), true);
        })
        .join();
    EXPECT_TRUE(taken);
}

TEST_F(ConstructionTest, AFailedSyncIsRolledBackAtOnceAndTheNextStartCompletesIt)
{
    makeParentFolder(databaseFile());
    openRaw(databaseFile())->exec("PRAGMA user_version = 2"); // so the only commit is the sync's
    // Set before open(), because the sync runs inside the constructor.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"COMMIT", 1, 1, 10});
    {
        auto manager = open();
        QXVDatabaseTestHooks::clear();
        int syncBlocks = 0;
        for (const auto& block : readErrorBlocks())
            syncBlocks +=
                blockMessage(block).front().startsWith("DATABASE CONSTRUCTION ERROR (schema sync): ") ? 1 : 0;
        EXPECT_EQ(syncBlocks, 1);
        EXPECT_FALSE(manager->getAccess().storage().isInTransaction());

        auto other = openRaw(databaseFile());
        // With no waiting, BEGIN IMMEDIATE fails at once if the manager still holds a write
        // transaction. The manager must be alive here, as closing it would end the transaction
        // anyway and hide a missing rollback.
        other->setBusyTimeout(0);
        EXPECT_NO_THROW(other->exec("BEGIN IMMEDIATE"));
        EXPECT_EQ(tableCount(*other), 0);
        other->exec("ROLLBACK");
    }
    // Tables that were rolled back must not be logged as created. Checked before the next open,
    // which adds its 13 lines to the same log.
    EXPECT_TRUE(syncLines().empty());
    open().reset();
    EXPECT_EQ(syncLines().size(), 13u);
    EXPECT_EQ(tableCount(*openRaw(databaseFile())), 13);
}

TEST_F(ConstructionTest, TablesThatDifferFromTheSchemaKeepEveryRow)
{
    makeParentFolder(databaseFile());
    {
        auto db = openRaw(databaseFile());
        // Already at the current version, so the differences below are left to the schema sync.
        db->exec("PRAGMA user_version = 2");
        // A sample table with one extra column and without display_name.
        db->exec(
            "CREATE TABLE sample (uuid TEXT PRIMARY KEY NOT NULL, taggable_type TEXT NOT NULL, pack_id TEXT "
            "NOT NULL, name TEXT NOT NULL, key_root INTEGER NOT NULL, key_mode INTEGER NOT NULL, bpm INTEGER "
            "NOT "
            "NULL, thumbnail_levels BLOB NOT NULL, factory INTEGER NOT NULL, downloaded INTEGER NOT NULL, "
            "path "
            "TEXT NOT NULL, primary_asset_etag TEXT NOT NULL DEFAULT '', preview_asset_etag TEXT NOT NULL "
            "DEFAULT '', recently_published INTEGER NOT NULL DEFAULT 0, legacy TEXT)");
        // A preset table whose bpm lacks NOT NULL.
        db->exec(
            "CREATE TABLE preset (uuid TEXT PRIMARY KEY NOT NULL, taggable_type TEXT NOT NULL, pack_id TEXT "
            "NOT NULL, name TEXT NOT NULL, display_name TEXT NOT NULL, key_root INTEGER NOT NULL, key_mode "
            "INTEGER NOT NULL, bpm INTEGER, thumbnail_levels BLOB NOT NULL, factory INTEGER NOT NULL, "
            "downloaded "
            "INTEGER NOT NULL, path TEXT NOT NULL, primary_asset_etag TEXT NOT NULL DEFAULT '', "
            "preview_asset_etag TEXT NOT NULL DEFAULT '', recently_published INTEGER NOT NULL DEFAULT 0)");
        // Rolls back on destruction unless committed, so the commit below is what keeps the 100
        // rows.
        SQLite::Transaction transaction(*db);
        for (int i = 0; i < 50; ++i)
        {
            const auto n = std::to_string(i);
            db->exec("INSERT INTO sample VALUES ('s" + n + "', 'sample', 'p', 'n" + n +
                     "', 1, 2, 3, X'01', 1, 1, '/x', 'e', 'f', 1, 'old')");
            // Even rows get a NULL bpm and odd rows 120. The schema wants NOT NULL, so after the
            // sync p3 still reads 120 while p4 reads 0.
            db->exec("INSERT INTO preset VALUES ('p" + n + "', 'preset', 'p', 'n" + n + "', 'd" + n +
                     "', 1, 2, " + (i % 2 == 0 ? "NULL" : "120") +
                     ", X'', 1, 0, 'content_folder', '', '', 0)");
        }
        transaction.commit();
    }

    {
        auto manager = open();
        QXVDBSample sample;
        ASSERT_NE(manager->getAccess().storage().get<QXVDBSample>("s7"), nullptr);
        sample = *manager->getAccess().storage().get<QXVDBSample>("s7");
        EXPECT_EQ(sample.name, "n7");
        // The old table had no display_name, so the added column reads as empty text.
        EXPECT_EQ(sample.display_name, "");
        EXPECT_EQ(sample.primary_asset_etag, "e");
        EXPECT_EQ(sample.thumbnail_levels, std::vector<char>{1});
        EXPECT_EQ(manager->getAccess().storage().get<QXVDBPreset>("p3")->bpm, 120);
        EXPECT_EQ(manager->getAccess().storage().get<QXVDBPreset>("p4")->bpm, 0);
    }

    auto db = openRaw(databaseFile());
    EXPECT_EQ(singleInt(*db, "SELECT COUNT(*) FROM sample"), 50);
    EXPECT_EQ(singleInt(*db, "SELECT COUNT(*) FROM preset"), 50);
    const auto sampleColumns = columnsOf(*db, "sample");
    EXPECT_EQ(std::count(sampleColumns.begin(), sampleColumns.end(), "legacy"), 0);
    EXPECT_EQ(std::count(sampleColumns.begin(), sampleColumns.end(), "display_name"), 1);
    EXPECT_EQ(singleInt(*db, "SELECT \"notnull\" FROM pragma_table_xinfo('preset') WHERE name = 'bpm'"), 1);
    EXPECT_EQ(logTextsAt("INFO", modified + "old excess columns removed and new columns added; Table: sample")
                  .size(),
              1u);
    // Logged as an error although all 50 preset rows came through, as the count above shows.
    EXPECT_EQ(logTextsAt("ERROR",
                         "Database schema failed to sync. Reason: old table dropped and recreated; Table: "
                         "preset")
                  .size(),
              1u);
}

TEST_F(ConstructionTest, TablesAndIndexesTheSchemaDoesNotKnowAreLeftAlone)
{
    makeParentFolder(databaseFile());
    {
        auto db = openRaw(databaseFile());
        db->exec("CREATE TABLE notes (text TEXT)");
        db->exec("INSERT INTO notes VALUES ('kept')");
        db->exec("CREATE INDEX notes_text ON notes (text)");
    }
    open().reset();
    auto db = openRaw(databaseFile());
    EXPECT_EQ(singleText(*db, "SELECT text FROM notes"), "kept");
    EXPECT_EQ(singleInt(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'notes_text'"), 1);
    // The 13 tables of the schema plus notes.
    EXPECT_EQ(tableCount(*db), 14);
}

// A foreign or older file is copied aside whole before anything converts it,
// with a WARN naming the copy; a new file and a file in step are not.
TEST_F(ConstructionTest, AForeignOrOlderFileIsKeptAsABackupBeforeItIsConverted)
{
    const struct
    {
        const char* name;
        std::function<void(SQLite::Database&)> write; // null: no file before the open
        const char* originalRows;                     // a query the backup answers as the original did
        std::vector<std::string> rows;
    } cases[] = {
        {"a table of our name with a column of its own",
         [](SQLite::Database& db)
         {
             // The current version, so only the additional column sets this file apart.
             db.exec("PRAGMA user_version = 2");
             db.exec("CREATE TABLE tag (uuid TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, mine TEXT)");
             db.exec("INSERT INTO tag VALUES ('t1', 'warm', 'my own value')");
         },
         "SELECT mine FROM tag",
         {"my own value"}},
        {"an older file of ours",
         [](SQLite::Database& db)
         {
             db.exec("CREATE TABLE favorite (taggable_uuid TEXT NOT NULL, taggable_type TEXT NOT NULL)");
             db.exec("INSERT INTO favorite VALUES ('a', 'preset')");
             db.exec("PRAGMA user_version = 1");
         },
         "SELECT taggable_uuid FROM favorite",
         {"a"}},
        {"a foreign file",
         [](SQLite::Database& db)
         {
             db.exec("CREATE TABLE notes (text TEXT)");
             db.exec("INSERT INTO notes VALUES ('kept')");
         },
         "SELECT text FROM notes",
         {"kept"}},
        {"no file", nullptr, nullptr, {}},
        {"an empty file", [](SQLite::Database&) {}, nullptr, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Folders for each case, so that the backups and warnings of one are not counted in the
        // next. The path is then passed to open() explicitly, since its default lies in the
        // fixture's folders.
        ScopedTestFolders own;
        const auto file = own.productFolder().getChildFile("content.db");
        makeParentFolder(file);
        if (c.write != nullptr)
            c.write(*openRaw(file));
        open(file.getFullPathName()).reset();
        open(file.getFullPathName()).reset(); // a second start finds the file in step: no second copy

        const auto backups = file.getParentDirectory().findChildFiles(juce::File::findFiles, false,
                                                                      "brenvik_corrupt_backup-*.db");
        const auto warned = logTextsAt("WARN", "before it is converted");
        if (c.originalRows == nullptr)
        {
            EXPECT_TRUE(backups.isEmpty());
            EXPECT_TRUE(warned.empty());
            continue;
        }
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(columnTexts(*openRaw(backups[0]), c.originalRows), c.rows);
        ASSERT_EQ(warned.size(), 1u);
        EXPECT_TRUE(warned[0].contains("kept as " + backups[0].getFullPathName())) << warned[0];
        EXPECT_TRUE(readErrorBlocks().empty());
        // At least 13, because the foreign file keeps its notes table and ends with 14.
        EXPECT_GE(tableCount(*openRaw(file)), 13);
    }
}
