/*
 * Puts one database file under several managers, threads and processes at once and checks that no
 * committed row is lost and no half-built state remains. Each test prepares the file, lets helper
 * processes started through DatabaseChild work on it, and exchanges signals with them through
 * marker files. Results are read back over a separate raw SQLite connection, so they do not rest
 * on what a manager believes about its own file. Managers are locals of the tests, often in a
 * block of their own, because the moment one closes the file matters as much as the moment it
 * opens it.
 */
#include "DatabaseTestSupport.h"

#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "support/TestJobs.h"

#include <set>
#include <thread>

using namespace tessaly::test;

namespace
{
using Child = DatabaseChild;

class ReliabilityTest : public ::testing::Test
{
protected:
    // Only builds the path. Nothing is created on disk, so the tests call makeParentFolder before
    // the first open.
    juce::File database() const { return folders.productFolder().getChildFile("shared.db"); }
    juce::File childFolder(const juce::String& name) const { return folders.root().getChildFile(name); }
    juce::File marker(const juce::String& name) const { return folders.root().getChildFile(name); }

    // Polls until the file exists and gives false when the time runs out, so callers assert on the
    // result. It says nothing about the content: a marker counts as soon as it is there.
    static bool waitForFile(const juce::File& file, int timeoutMs = 30000)
    {
        return waitFor([&] { return file.exists(); }, timeoutMs);
    }

    // Opens its own connection for each call and closes it on return, so it sees committed rows
    // only. The select has no ORDER BY: callers may count the result or put it in a set, but must
    // not rely on its order.
    std::vector<std::string> presetUuids()
    {
        auto db = openRaw(database());
        return columnTexts(*db, "SELECT uuid FROM preset");
    }

    std::string quickCheck() { return singleText(*openRaw(database()), "PRAGMA quick_check"); }

    // Declared first and therefore destroyed last, after the hooks and the processor. The managers
    // are locals of the test bodies, so they are gone before any of these members.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
};
} // namespace

TEST_F(ReliabilityTest, TwoManagersInOneProcessShareTheFileUnderLoad)
{
    makeParentFolder(database());
    QXVDatabaseManager first(&processor, database().getFullPathName());
    QXVDatabaseManager second(&processor, database().getFullPathName());
    // Shared by all eight threads, hence atomic. Failures are only counted inside the threads and
    // judged once after the join.
    std::atomic<int> emptyResults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Even threads use the first manager and odd ones the second, so four threads
                // share each manager while the two managers compete for the file.
                auto* records = (t % 2 == 0 ? first : second).getRecords();
                for (int i = 0; i < 500; ++i)
                {
                    // Thread and loop number together make the uuid unique, as in "m3-17". 8
                    // threads times 500 rows give the 4000 rows expected below; a repeated uuid
                    // would replace a row and lower that count.
                    const auto uuid = "m" + std::to_string(t) + "-" + std::to_string(i);
                    if (!records->upsertRecord(makePreset(uuid)).has_value())
                        ++emptyResults;
                    // Reads the row back at once through the same service, so a write that reports
                    // success without being visible to its own manager is counted too.
                    QXVDBPreset back;
                    if (!records->getRecord(uuid, back))
                        ++emptyResults;
                }
            });
    // The threads hold references to the managers and the counter, so they must end before either
    // is read or destroyed. Destroying a std::thread that was not joined would also terminate the
    // program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(emptyResults.load(), 0);
    EXPECT_EQ(first.getAccess().getErrorCount() + second.getAccess().getErrorCount(), 0u);
    EXPECT_EQ(presetUuids().size(), 4000u);
    EXPECT_EQ(quickCheck(), "ok");
}

TEST_F(ReliabilityTest, TwoProcessesWritingAtOnceLoseNothing)
{
    makeParentFolder(database());
    {
        // The block closes this manager before the children start, so they compete over row writes
        // and not over building the tables.
        QXVDatabaseManager schema(&processor,
                                  database().getFullPathName()); // the schema exists before both start
    }
    const auto go = marker("go");
    Child a(childFolder("a"), database(), {"upsert", "a-", "1000", go.getFullPathName()});
    Child b(childFolder("b"), database(), {"upsert", "b-", "1000", go.getFullPathName()});
    ASSERT_TRUE(a.started && b.started);
    // Written only after both children are known to have started, which gives their writes the
    // chance to overlap.
    go.replaceWithText("go");
    EXPECT_TRUE(a.finishedWith(0));
    EXPECT_TRUE(b.finishedWith(0));
    // The prefixes "a-" and "b-" keep the two sets of uuids apart, so 1000 and 1000 rows add up to
    // 2000. A lost transaction would show here as a smaller number.
    EXPECT_EQ(presetUuids().size(), 2000u);
    EXPECT_EQ(quickCheck(), "ok");
    EXPECT_EQ(a.errorLines() + b.errorLines(), 0);
}

// Another process writes without pause, holding the write lock almost all the
// time: every write of this one still gets its turn, none gives up.
TEST_F(ReliabilityTest, AProcessWritingWithoutPauseLetsTheOtherOneWriteBetweenItsTransactions)
{
    makeParentFolder(database());
    {
        QXVDatabaseManager schema(&processor, database().getFullPathName());
    }
    const auto started = marker("hammering");
    const auto stop = marker("stop");
    Child hammer(childFolder("hammer"), database(),
                 {"hammer", "h-", started.getFullPathName(), stop.getFullPathName()});
    ASSERT_TRUE(hammer.started);
    // The manager below is opened only after this signal, so its writes meet a process that is
    // already at work.
    ASSERT_TRUE(waitForFile(started));

    std::vector<std::string> written;
    {
        // All twenty writes and the error count are done before the stop file is written further
        // down. Stopping the other process earlier would take away the competition the test is
        // about.
        QXVDatabaseManager manager(&processor, database().getFullPathName());
        for (int i = 0; i < 20; ++i)
        {
            const auto uuid = "p-" + std::to_string(i);
            EXPECT_TRUE(manager.getRecords()->upsertRecord(makePreset(uuid)).has_value()) << uuid;
            written.push_back(uuid);
        }
        EXPECT_EQ(manager.getAccess().getErrorCount(), 0u);
    }
    stop.replaceWithText("stop");
    EXPECT_TRUE(hammer.finishedWith(0));
    EXPECT_EQ(hammer.errorLines(), 0);

    // Read after the other process has ended, so the row set no longer changes while it is
    // compared.
    const auto uuids = presetUuids();
    const std::set<std::string> stored(uuids.begin(), uuids.end());
    for (const auto& uuid : written)
        EXPECT_EQ(stored.count(uuid), 1u) << uuid;
    EXPECT_GT(stored.size(), written.size()) << "the other process wrote meanwhile";
    EXPECT_EQ(quickCheck(), "ok");
}

TEST_F(ReliabilityTest, TwoProcessesBuildingANewFileAtOnceBothEndWithTheFullSchema)
{
    for (int run = 0; run < 10; ++run)
    {
        SCOPED_TRACE(run);
        // A new name for each run, because the race to build the schema exists only while the file
        // has none. Ten runs give the unlucky timings more chances to occur.
        const auto file = folders.productFolder().getChildFile("new-" + juce::String(run) + ".db");
        makeParentFolder(file);
        const auto go = marker("go-" + juce::String(run));
        Child a(childFolder("a" + juce::String(run)), file, {"construct", go.getFullPathName()});
        Child b(childFolder("b" + juce::String(run)), file, {"construct", go.getFullPathName()});
        ASSERT_TRUE(a.started && b.started);
        go.replaceWithText("go");
        EXPECT_TRUE(a.finishedWith(0));
        EXPECT_TRUE(b.finishedWith(0));
        EXPECT_EQ(a.errorLines() + b.errorLines(), 0);
        auto db = openRaw(file);
        // Whichever process came first, the file must end at version 2 with its 13 tables and a
        // unique index. Neither child may log an error for having lost the race.
        EXPECT_EQ(singleInt(*db, "PRAGMA user_version"), 2);
        EXPECT_EQ(tableCount(*db), 13);
        // The word unique is quoted because it is an SQL keyword. The column holds 1 for a unique
        // index and 0 for any other.
        EXPECT_EQ(
            singleInt(*db, "SELECT \"unique\" FROM pragma_index_list('favorite') WHERE name = 'favorites'"),
            1);
    }
}

TEST_F(ReliabilityTest, AProcessKilledInsideATransactionLeavesTheEarlierRowsOnly)
{
    makeParentFolder(database());
    {
        // The hundred rows are committed and this manager is closed before the child starts, so
        // they form the state that the kill must not touch.
        QXVDatabaseManager manager(&processor, database().getFullPathName());
        std::vector<QXVDBPreset> earlier;
        for (int i = 0; i < 100; ++i)
            earlier.push_back(makePreset("early-" + std::to_string(i)));
        ASSERT_TRUE(manager.getRecords()->upsertRecords(earlier).has_value());
    }
    const auto reached = marker("held");
    Child child(childFolder("holder"), database(), {"hold", "1000", reached.getFullPathName()});
    ASSERT_TRUE(waitForFile(reached));
    child.kill();

    // This open is the first after the kill and has to cope with whatever the dead process left
    // beside the file. SQLite drops a transaction that never reached its commit.
    QXVDatabaseManager manager(&processor, database().getFullPathName());
    EXPECT_TRUE(manager.isHealthy());
    const auto uuids = presetUuids();
    EXPECT_EQ(uuids.size(), 100u);
    // A search with rfind from position 0 can match only at the start of the text: it gives 0 for
    // "early-7" and npos for a uuid of the killed process.
    for (const auto& uuid : uuids)
        EXPECT_EQ(uuid.rfind("early-", 0), 0u) << uuid;
}

TEST_F(ReliabilityTest, AProcessKilledAmidOneRowCommitsLeavesAPrefixOfThem)
{
    // The fixed seed repeats the same series of pauses in each execution, though the moment a kill
    // hits still depends on the system.
    juce::Random random(17);
    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE(run);
        const auto file = folders.productFolder().getChildFile("seq-" + juce::String(run) + ".db");
        makeParentFolder(file);
        const auto started = marker("started-" + juce::String(run));
        {
            Child child(childFolder("seq" + juce::String(run)), file,
                        {"commits", "1000", started.getFullPathName()});
            ASSERT_TRUE(waitForFile(started));
            // A pause of 0 to 59 ms moves the kill to a different point among the commits from run
            // to run.
            std::this_thread::sleep_for(std::chrono::milliseconds(random.nextInt(60)));
            child.kill();
        }
        auto db = openRaw(file);
        EXPECT_EQ(singleText(*db, "PRAGMA quick_check"), "ok");
        std::set<int> numbers;
        // The first four characters of each uuid are dropped and the rest is read as the row's
        // number.
        for (const auto& uuid : columnTexts(*db, "SELECT uuid FROM preset"))
            numbers.insert(std::stoi(uuid.substr(4)));
        // Must stop the test here: begin and rbegin of an empty set may not be dereferenced.
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(*numbers.begin(), 0);
        // Distinct numbers that start at 0 have no gap exactly when the largest is one less than
        // their count. For {0, 1, 2} that is 2 = 3 - 1, while {0, 1, 3} gives 3 against 2.
        EXPECT_EQ(*numbers.rbegin(), static_cast<int>(numbers.size()) - 1) << "the rows are a prefix";
    }
}

TEST_F(ReliabilityTest, AProcessKilledInsideTheMigrationOrTheSyncLeavesTheFileAsItWas)
{
    // Inside the migration's transaction, after the old index was dropped.
    {
        makeParentFolder(database());
        {
            auto db = openRaw(database());
            // Builds a version 1 file by hand: the favourite table without needs_sync and with an
            // index that is not unique.
            db->exec("CREATE TABLE favorite (taggable_uuid TEXT NOT NULL, taggable_type TEXT NOT NULL)");
            db->exec("CREATE INDEX favorites ON favorite (taggable_uuid)");
            db->exec("INSERT INTO favorite VALUES ('a', 'preset')");
            db->exec("PRAGMA user_version = 1");
        }
        const auto reached = marker("migration");
        Child child(childFolder("migration"), database(),
                    {"stop-at", "PRAGMA user_version = 2", reached.getFullPathName()});
        ASSERT_TRUE(waitForFile(reached));
        child.kill();

        auto db = openRaw(database());
        EXPECT_EQ(singleInt(*db, "PRAGMA user_version"), 1);
        EXPECT_EQ(
            singleInt(*db, "SELECT \"unique\" FROM pragma_index_list('favorite') WHERE name = 'favorites'"),
            0);
        EXPECT_EQ(tableCount(*db), 1);
        // Closes the raw connection first, so that it cannot stand in the way of the manager's own
        // changes to the file.
        db.reset();

        QXVDatabaseManager manager(&processor, database().getFullPathName());
        db = openRaw(database());
        EXPECT_EQ(singleInt(*db, "PRAGMA user_version"), 2);
        EXPECT_EQ(
            singleInt(*db, "SELECT \"unique\" FROM pragma_index_list('favorite') WHERE name = 'favorites'"),
            1);
        // The uuid 'a' joined with needs_sync 1 reads "a1": the old row survived the migration and
        // its new column took the value 1.
        EXPECT_EQ(singleText(*db, "SELECT taggable_uuid || needs_sync FROM favorite"), "a1");
    }
    // Inside the sync's transaction, with part of the tables made.
    {
        const auto file = folders.productFolder().getChildFile("sync.db");
        // The file already claims version 2 but has no tables, so creating the tables is what
        // remains to be done.
        openRaw(file)->exec("PRAGMA user_version = 2");
        const auto reached = marker("sync");
        Child child(childFolder("sync"), file,
                    {"stop-at", "CREATE TABLE \"sample\"", reached.getFullPathName()});
        ASSERT_TRUE(waitForFile(reached));
        child.kill();

        EXPECT_EQ(tableCount(*openRaw(file)), 0);
        QXVDatabaseManager manager(&processor, file.getFullPathName());
        auto db = openRaw(file);
        // Starting from no tables, one ordinary open is enough to reach the full set.
        EXPECT_EQ(tableCount(*db), 13);
        EXPECT_EQ(singleText(*db, "PRAGMA quick_check"), "ok");
    }
}

// Another program holds the write lock when the manager starts: the start does
// not wait for it, reads serve what the file holds, writes give up without an
// error block, one WARN and one notice say so; once the lock goes, a write
// opens it at once, the background finishes the opening and the notice goes.
TEST_F(ReliabilityTest, ADatabaseHeldByAnotherProgramIsOpenedInTheBackgroundOnceItIsFree)
{
    makeParentFolder(database());
    {
        QXVDatabaseManager schema(&processor, database().getFullPathName());
        // Committed before the lock is taken, so that the reads during the lock have a row to
        // find.
        ASSERT_TRUE(schema.getRecords()->upsertRecord(makePreset("before")).has_value());
    }
    const auto reached = marker("held");
    Child holder(childFolder("holder"), database(), {"hold", "10", reached.getFullPathName()});
    ASSERT_TRUE(holder.started);
    ASSERT_TRUE(waitForFile(reached));

    QXVDatabaseManager manager(&processor, database().getFullPathName());
    processor.database = &manager;
    // Outlives no more than this test body, so the callback that refers to it may run only while
    // the test waits below.
    std::atomic<int> openedCalls{0};
    EXPECT_TRUE(manager.isWaitingForLock());
    EXPECT_TRUE(manager.isHealthy()) << "a held file is no damaged file";
    // True means the callback was taken and will run later; once the database is open the same
    // call gives false, as checked further down.
    EXPECT_TRUE(manager.whenOpened([&] { ++openedCalls; }));

    QXVDBPreset before;
    EXPECT_TRUE(manager.getRecords()->getRecord("before", before)) << "reads serve what the file holds";
    EXPECT_FALSE(manager.getRecords()->upsertRecord(makePreset("while held")).has_value());
    EXPECT_EQ(manager.getAccess().getErrorCount(), 0u);

    // Counts afresh from the processor's issue list on each call, so the same lambda can show the
    // notice first present and later gone.
    const auto notices = [&]
    {
        int count = 0;
        for (const auto& issue : processor.issues->getIssues())
            if (issue->getTitle() == "Database locked by another program")
            {
                EXPECT_EQ(issue->getDescription(), database().getFullPathName());
                ++count;
            }
        return count;
    };
    EXPECT_EQ(notices(), 1);
    // The background keeps trying while the lock lasts, without a line per try.
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * QXVDatabaseManager::retryPeriodMs));
    EXPECT_TRUE(manager.isWaitingForLock());
    // Several retry periods have passed by now, yet the log still holds the one line for this
    // path.
    EXPECT_EQ(
        logTextsAt("WARN", "Database is locked by another program: " + database().getFullPathName()).size(),
        1u);

    // Ending the process also ends its hold on the lock; its open transaction is never committed.
    holder.kill();
    // A write once the lock is gone does not wait for the background's next try.
    EXPECT_TRUE(manager.getRecords()->upsertRecord(makePreset("at once")).has_value());
    // The write above may succeed before the background has finished, so the callback is waited
    // for and not expected at once.
    EXPECT_TRUE(waitFor([&] { return openedCalls.load() == 1; }, 30000));
    EXPECT_FALSE(manager.isWaitingForLock());
    EXPECT_FALSE(manager.whenOpened([] {})) << "nothing waits any more";
    EXPECT_EQ(notices(), 0);
    EXPECT_TRUE(manager.getRecords()->upsertRecord(makePreset("after")).has_value());
    EXPECT_TRUE(manager.isHealthy());
    EXPECT_TRUE(readErrorBlocks().empty());
    EXPECT_EQ(logTextsAt("INFO", "Database is free again").size(), 1u);
    // The processor belongs to the fixture and outlives the local manager, so it must not keep a
    // pointer to it.
    processor.database = nullptr;
}

// A manager that goes while it still waits stops waiting and never calls back.
TEST_F(ReliabilityTest, AManagerGoneWhileItWaitsForTheLockStopsWaiting)
{
    makeParentFolder(database());
    {
        QXVDatabaseManager schema(&processor, database().getFullPathName());
    }
    const auto reached = marker("held");
    Child holder(childFolder("holder"), database(), {"hold", "1", reached.getFullPathName()});
    ASSERT_TRUE(waitForFile(reached));
    // Declared outside the block because the callback refers to it and it is read after the
    // manager is gone.
    std::atomic<int> openedCalls{0};
    {
        // The block ends while the other process still holds the lock, so the manager is destroyed
        // in the middle of its wait.
        QXVDatabaseManager manager(&processor, database().getFullPathName());
        EXPECT_TRUE(manager.isWaitingForLock());
        manager.whenOpened([&] { ++openedCalls; });
    }
    holder.kill();
    // Two retry periods with the lock gone: a retry left over from the destroyed manager would
    // have had time to succeed and raise the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * QXVDatabaseManager::retryPeriodMs));
    EXPECT_EQ(openedCalls.load(), 0);
}
