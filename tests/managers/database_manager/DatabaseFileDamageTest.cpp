// What another program can do to the database's files while instances have
// them open: truncate, overwrite or delete the database, its journal, a
// write-ahead log or its shared-memory index. No process ends; the next load
// works or offers the repair. And a file left in write-ahead-log mode (its
// log beside it, its index cut off) is converted at open.

#include "DatabaseTestSupport.h"

#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

using namespace tessaly::test;

namespace
{
enum class Target
{
    database,
    journal,
    writeAheadLog,
    sharedMemoryIndex
};

// The numeric value appears in the trace of a failing case, so "harm 0" is truncate, "harm 1" is
// overwrite and "harm 2" is remove.
enum class Harm
{
    truncate,
    overwrite,
    remove
};

// SQLite names a side file by appending to the full database name, so brenvik.db has its log in
// brenvik.db-wal and not in brenvik-wal.
const char* suffixOf(Target target)
{
    switch (target)
    {
    case Target::database:
        return "";
    case Target::journal:
        return "-journal";
    case Target::writeAheadLog:
        return "-wal";
    case Target::sharedMemoryIndex:
        return "-shm";
    }
    // Reached only by a value outside the enumeration, since the switch returns for the four
    // targets.
    return "";
}

// Done to the file in place, as another program would: a file that is not
// there is made (empty, or of random bytes).
void harm(const juce::File& file, Harm what)
{
    // The pointer refers to the path string held by the File, so it stays valid while the caller's
    // object lives.
    const auto path = file.getFullPathName().toRawUTF8();
    switch (what)
    {
    case Harm::truncate:
    {
        // There is no O_TRUNC here because the old size is needed for the halving below. A missing
        // file is created with size 0 and stays at 0.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        struct stat info
        {
        };
        ASSERT_EQ(::fstat(fd, &info), 0);
        // Cuts the same inode that open connections hold, so they see the loss at once. A file of
        // 8192 bytes keeps its first 4096.
        ASSERT_EQ(::ftruncate(fd, info.st_size / 2), 0);
        ::close(fd);
        break;
    }
    case Harm::overwrite:
    {
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        std::mt19937 random(7);
        std::vector<char> bytes(64 * 1024);
        for (auto& b : bytes)
            b = static_cast<char>(random());
        // Without O_TRUNC a file longer than 64 KiB keeps its tail and loses just its first 65536
        // bytes, while a shorter one grows to that size.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        break;
    }
    // Unlike the other two harms this creates nothing, and a missing file is no failure.
    // Connections that have the file open keep the unlinked inode.
    case Harm::remove:
        ::unlink(path);
        break;
    }
}

// The cast also matches types derived from Issue.
template <typename Issue> int countIssues(DatabaseTestProcessor& processor)
{
    int n = 0;
    for (const auto& issue : processor.issues->getIssues())
        n += dynamic_cast<Issue*>(issue.get()) != nullptr ? 1 : 0;
    return n;
}

// The 400-byte thumbnails spread the rows over many pages, so cutting or overwriting part of the
// file hits real data. The fill byte repeats after 128 rows: row 130 is filled with 2.
std::vector<QXVDBPreset> presets(const std::string& prefix, int count)
{
    std::vector<QXVDBPreset> rows;
    for (int i = 0; i < count; ++i)
    {
        auto preset = makePreset(prefix + std::to_string(i));
        preset.thumbnail_levels.assign(400, static_cast<char>(i & 0x7f));
        rows.push_back(std::move(preset));
    }
    return rows;
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int linesContaining(const juce::String& text)
{
    int n = 0;
    for (const auto& line : readLogLines())
        n += line.text.contains(text) ? 1 : 0;
    return n;
}

// Both locals are gone on return, the manager before the processor it points to, so callers get a
// closed file that they can damage or reopen.
void writeLibrary(const juce::File& database, int count)
{
    makeParentFolder(database);
    DatabaseTestProcessor writer;
    QXVDatabaseManager manager(&writer, database.getFullPathName());
    ASSERT_TRUE(manager.getRecords()->upsertRecords(presets("lib-", count)).value_or(false));
}
} // namespace

TEST(FileDamage, DamageToAnyFileWhileInstancesRunEndsNoProcessAndTheNextLoadWorksOrOffersRepair)
{
    for (const auto target :
         {Target::database, Target::journal, Target::writeAheadLog, Target::sharedMemoryIndex})
        for (const auto what : {Harm::truncate, Harm::overwrite, Harm::remove})
        {
            SCOPED_TRACE(juce::String(suffixOf(target)) + " harm " + juce::String(static_cast<int>(what)));
            ScopedTestFolders folders;
            ScopedDatabaseHooks hooks;
            const auto database = folders.productFolder().getChildFile("brenvik.db");
            writeLibrary(database, 300);

            // Two instances in other processes and one in this one.
            const auto root = folders.root();
            // The appearance of this file is the signal between processes. It is written after the
            // harm is done, so children that wait for it carry on with a damaged file.
            const auto go = root.getChildFile("go");
            std::vector<std::unique_ptr<DatabaseChild>> children;
            for (int i = 0; i < 2; ++i)
            {
                const auto n = juce::String(i);
                // The prefixes "c0-" and "c1-" keep the two children apart from each other and
                // from the "lib-" rows counted at the end.
                children.push_back(std::make_unique<DatabaseChild>(
                    root.getChildFile("child" + n), database,
                    juce::StringArray{"instance", "c" + n + "-",
                                      root.getChildFile("ready" + n).getFullPathName(), go.getFullPathName(),
                                      root.getChildFile("closed" + n).getFullPathName()}));
                ASSERT_TRUE(children.back()->started);
            }
            // The harm has to wait for both ready files, or a child might open the file after the
            // damage and test a load instead of a running instance.
            ASSERT_TRUE(waitFor(
                [&] { return root.getChildFile("ready0").exists() && root.getChildFile("ready1").exists(); },
                60000));
            {
                // This scope closes the local instance before the children are judged and before
                // the next load opens the file.
                DatabaseTestProcessor here;
                QXVDatabaseManager running(&here, database.getFullPathName());
                // A successful read first, so the harm meets a connection that has really used the
                // file.
                ASSERT_TRUE(running.getAccess().getCount<QXVDBPreset>().has_value());

                harm(juce::File(database.getFullPathName() + suffixOf(target)), what);
                ASSERT_TRUE(go.replaceWithText("go"));

                // This instance goes on reading and writing, then closes.
                for (int i = 0; i < 20; ++i)
                {
                    // The results of both calls are dropped on purpose: on a damaged file they may
                    // fail, and what matters here is that the process survives them.
                    running.getAccess().getAll<QXVDBPreset>("WHERE {T}.name LIKE 'name lib-1%'"_sql);
                    running.getRecords()->upsertRecord(makePreset("here-" + std::to_string(i)));
                }
            }
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_TRUE(children[static_cast<size_t>(i)]->finishedWith(0)) << "child " << i;
                EXPECT_TRUE(root.getChildFile("closed" + juce::String(i)).exists())
                    << "child " << i << " ended before its manager closed";
            }

            // The next load works, or says the library needs repair.
            DatabaseTestProcessor next;
            QXVDatabaseManager loaded(&next, database.getFullPathName());
            // The chain stops at the first failure: the check passes, a count is readable, a write
            // succeeds and the written row is found exactly once.
            const bool works =
                loaded.isHealthy() && loaded.getAccess().getCount<QXVDBPreset>().has_value() &&
                loaded.getRecords()->upsertRecord(makePreset("next")).value_or(false) &&
                loaded.getAccess().getCount<QXVDBPreset>("WHERE name = ?"_sql, {"name next"}).value_or(0) ==
                    1;
            const bool offered = countIssues<QXVIssues::CorruptDatabase>(next) == 1;
            EXPECT_TRUE(works || offered);
            // Together with the line above this asks for exactly one outcome: a library that works
            // must not also raise the repair issue.
            EXPECT_FALSE(works && offered);
            // Harm to a side file this build never uses leaves the library as it was.
            if (target != Target::database && works)
                EXPECT_EQ(
                    loaded.getAccess().getCount<QXVDBPreset>("WHERE name LIKE 'name lib-%'"_sql).value_or(-1),
                    300);
            // An empty one is no log to SQLite either.
            EXPECT_EQ(juce::File(database.getFullPathName() + "-wal").getSize(), 0)
                << "a log that appeared is rolled in and removed";
        }
}

// A file that an earlier build kept in the write-ahead log, left as a crash
// leaves it: changes only in the log, the index beside it, which another
// program then truncates, overwrites or deletes.
TEST(FileDamage, AFileLeftInTheWriteAheadLogIsConvertedAtOpenWithItsLogRolledIn)
{
    for (const auto what : {Harm::truncate, Harm::overwrite, Harm::remove})
    {
        SCOPED_TRACE(static_cast<int>(what));
        ScopedTestFolders folders;
        ScopedDatabaseHooks hooks;
        const auto database = folders.productFolder().getChildFile("brenvik.db");
        const auto crashed = folders.productFolder().getChildFile("crashed.db");
        writeLibrary(database, 100);
        {
            // This connection must stay open until the copies are made, because closing the last
            // connection to a write-ahead-log database normally checkpoints the log and deletes
            // it.
            auto raw = openRaw(database);
            ASSERT_EQ(singleText(*raw, "PRAGMA journal_mode = WAL"), "wal");
            // Turns off automatic checkpoints, so the changes below stay in the log and are
            // missing from the main file.
            raw->exec("PRAGMA wal_autocheckpoint = 0");
            raw->exec("UPDATE preset SET display_name = 'from the log' WHERE name LIKE 'name lib-1%'");
            // Matches lib-2 and lib-20 to lib-29, which is 11 of the 100 rows and none of those
            // updated above.
            raw->exec("DELETE FROM preset WHERE name LIKE 'name lib-2%'");
            // The files as the connection leaves them when its process dies now.
            for (const char* suffix : {"", "-wal", "-shm"})
                ASSERT_TRUE(juce::File(database.getFullPathName() + suffix)
                                .copyFileTo(juce::File(crashed.getFullPathName() + suffix)));
        }
        // With an empty log the main file would already be complete and the rest of the test would
        // prove nothing.
        ASSERT_GT(juce::File(crashed.getFullPathName() + "-wal").getSize(), 0);
        // SQLite can rebuild the index from the log, so harm to it need not cost any rows.
        harm(juce::File(crashed.getFullPathName() + "-shm"), what);

        DatabaseTestProcessor processor;
        {
            QXVDatabaseManager manager(&processor, crashed.getFullPathName());
            EXPECT_TRUE(manager.isHealthy());
            EXPECT_EQ(manager.getAccess().storage().getJournalMode(), QXVJournalMode::Delete);
            const auto changed =
                manager.getAccess().getCount<QXVDBPreset>("WHERE display_name = ?"_sql, {"from the log"});
            EXPECT_EQ(changed.value_or(-1), 11) << "lib-1 and lib-10 .. lib-19";
            EXPECT_EQ(
                manager.getAccess().getCount<QXVDBPreset>("WHERE name LIKE 'name lib-%'"_sql).value_or(-1),
                100 - 11);
            EXPECT_TRUE(manager.getRecords()->upsertRecord(makePreset("after")).value_or(false));
            // Looked at while the manager is still open, so its closing cannot be what removed the
            // side files.
            EXPECT_FALSE(juce::File(crashed.getFullPathName() + "-wal").exists());
            EXPECT_FALSE(juce::File(crashed.getFullPathName() + "-shm").exists());
        }
        EXPECT_EQ(linesContaining("its log is rolled in and it now uses the rollback journal"), 1);
        EXPECT_TRUE(readErrorBlocks().empty());
    }
}

TEST(FileDamage, ALogThatAppearsBesideAnOpenFileIsRolledInBeforeTheNextRead)
{
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    const auto database = folders.productFolder().getChildFile("brenvik.db");
    writeLibrary(database, 20);
    DatabaseTestProcessor processor;
    QXVDatabaseManager manager(&processor, database.getFullPathName());
    ASSERT_EQ(manager.getAccess().getCount<QXVDBPreset>("WHERE name LIKE 'name lib-%'"_sql).value_or(-1), 20);

    // No log exists in rollback-journal mode, so this creates one of 64 KiB. Its random bytes form
    // no valid log header, so there are no changes to roll in and the count stays at 20.
    harm(juce::File(database.getFullPathName() + "-wal"), Harm::overwrite);
    EXPECT_EQ(manager.getAccess().getCount<QXVDBPreset>("WHERE name LIKE 'name lib-%'"_sql).value_or(-1), 20);
    // The read above is what removed the log, since the manager has not been closed in between.
    EXPECT_FALSE(juce::File(database.getFullPathName() + "-wal").exists());
    EXPECT_TRUE(manager.getRecords()->upsertRecord(makePreset("after")).value_or(false));
    EXPECT_TRUE(readErrorBlocks().empty());
}
