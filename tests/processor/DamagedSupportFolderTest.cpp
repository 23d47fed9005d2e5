// A plug-in instance made in a damaged support folder: it is made at once,
// names the cause in one notice and catches up once the cause is gone.

#include "TessalyAudioProcessor.h"
#include "managers/database_manager/DatabaseTestSupport.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/UserContentTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace tessaly::test;

namespace
{
// The match is on the exact title. With several matches, description ends up with the last one's
// text; with none it is left untouched, so callers check for a count of 1 before relying on it.
int noticesTitled(TessalyAudioProcessor& processor, const juce::String& title,
                  juce::String* description = nullptr)
{
    int count = 0;
    for (const auto& issue : processor.getActionableIssueManager()->getIssues())
        if (issue->getTitle() == title)
        {
            ++count;
            if (description != nullptr)
                *description = issue->getDescription();
        }
    return count;
}
} // namespace

TEST(DamagedSupportFolder, AFolderWhereTheSettingsBelongKeepsThemInMemoryWithOneNoticeAndOneWarning)
{
    ScopedTestFolders folders;
    const auto settings = folders.productFolder().getChildFile("global.settings");
    // The parent of global.settings/mine.txt is global.settings itself, so this makes a directory
    // at the path where the settings file belongs. It has to exist before the processor is
    // constructed, which then finds the path taken.
    ASSERT_TRUE(settings.getChildFile("mine.txt").getParentDirectory().createDirectory());
    ASSERT_TRUE(settings.getChildFile("mine.txt").replaceWithText("the user's"));
    {
        // The inner scope ends the processor before the user's file and the log are checked, so
        // both checks also cover what its destruction does.
        TessalyAudioProcessor processor;
        juce::String description;
        EXPECT_EQ(noticesTitled(processor, "Settings cannot be saved", &description), 1);
        EXPECT_EQ(description, settings.getFullPathName());
        // The start defaults are in force, though no file holds them.
        EXPECT_TRUE(static_cast<bool>(processor.getGlobalInfo()->getProperty("TOOLTIP_STATE", false)));
        // The fallback -1 differs from the expected 2, as false does from the tooltip state above,
        // so a property that was never set fails the test.
        EXPECT_EQ(static_cast<int>(processor.getGlobalInfo()->getProperty("FRAME_RATE_INDEX", -1)), 2);
    }
    EXPECT_EQ(settings.getChildFile("mine.txt").loadFileAsString(), "the user's");
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Failed to write global settings file").size(),
              1u);
}

TEST(DamagedSupportFolder, ADatabaseHeldByAnotherProgramIsFilledOnceItIsFree)
{
    ScopedTestFolders folders;
    {
        TessalyAudioProcessor healthy; // makes the database
    }
    // Written only after the first instance is gone, so a record for U-held can come only from the
    // instance made below.
    writePresetFile(folders.productFolder().getChildFile("Presets/User/held.xml"), "U-held");
    auto holder = openRaw(folders.productFolder().getChildFile("brenvik.db"));
    // The transaction stays open on this second connection until the ROLLBACK, and SQLite grants
    // no other connection a write lock meanwhile. The table created next belongs to it and
    // disappears with the rollback.
    holder->exec("BEGIN EXCLUSIVE");
    holder->exec("CREATE TABLE IF NOT EXISTS held_by_another (x)");

    TessalyAudioProcessor processor;
    auto* database = processor.getDatabaseManager();
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->isWaitingForLock());
    // A held database counts as waiting and healthy at once, which is why the repair notice must
    // stay absent below.
    EXPECT_TRUE(database->isHealthy());
    juce::String description;
    EXPECT_EQ(noticesTitled(processor, "Database locked by another program", &description), 1);
    EXPECT_EQ(description, folders.productFolder().getChildFile("brenvik.db").getFullPathName());
    EXPECT_EQ(noticesTitled(processor, "Library needs repair"), 0);
    // The wait spans three retry periods, so the failed lookup that follows is not merely a check
    // made before a retry was due.
    runMessageLoopFor(3 * QXVDatabaseManager::retryPeriodMs);
    QXVDBPreset record;
    EXPECT_FALSE(database->getRecords()->getRecord("U-held", record))
        << "nothing is written while it is held";

    holder->exec("ROLLBACK");
    holder.reset();
    // The lookup itself is the condition, so the test goes on as soon as the record can be read
    // and fails if the limit runs out first.
    EXPECT_TRUE(dispatchUntil([&] { return database->getRecords()->getRecord("U-held", record); }, 30000))
        << "the library fills once the lock goes";
    EXPECT_FALSE(database->isWaitingForLock());
    EXPECT_EQ(noticesTitled(processor, "Database locked by another program"), 0);
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "Database is locked by another program").size(),
              1u);
}

namespace
{
// The waits of the database layer for another connection (microseconds), on
// the message thread and on every other thread, from construction on.
class DatabaseWaits
{
public:
    // The hook captures this, so the object must stay in place while installed; the destructor
    // removes the hook before the counters go.
    DatabaseWaits()
    {
        QXVDatabaseTestHooks::setWaitTrace(
            [this](int microseconds)
            {
                // The total is chosen by the thread that runs the hook. Without a message manager
                // the wait counts as elsewhere.
                auto& total = juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : elsewhere;
                total += microseconds;
            });
    }
    ~DatabaseWaits() { QXVDatabaseTestHooks::setWaitTrace(nullptr); }

    // The waits since the last call, of the message thread alone and of all threads.
    long long takeMessageThreads() { return onMessageThread.exchange(0); }
    // Each exchange reads and clears in one step, so a wait added concurrently is kept for the
    // next call. The two totals are taken one after the other, not as one snapshot.
    long long takeAll() { return onMessageThread.exchange(0) + elsewhere.exchange(0); }

    std::atomic<long long> onMessageThread{0}, elsewhere{0};
};
} // namespace

TEST(DamagedSupportFolder, BesideADatabaseAnotherProgramHoldsOnlyTheConstructionsShortProbeWaits)
{
    ScopedTestFolders folders;
    {
        TessalyAudioProcessor healthy; // makes the database
    }
    const auto file = folders.productFolder().getChildFile("brenvik.db");
    auto holder = openRaw(file);
    holder->exec("BEGIN EXCLUSIVE");
    holder->exec("CREATE TABLE IF NOT EXISTS held_by_another (x)");

    DatabaseWaits waits;
    // Held by pointer so that the deletion can be measured on its own while the counters live on.
    auto processor = std::make_unique<TessalyAudioProcessor>();
    auto* database = processor->getDatabaseManager();
    ASSERT_NE(database, nullptr);
    ASSERT_TRUE(database->isWaitingForLock());
    // The factor 1000 turns the budget's milliseconds into the hook's microseconds. Taking the
    // total also clears it, so the next check sees the library read alone.
    EXPECT_LE(waits.takeMessageThreads(), QXVDatabaseManager::constructionBudgetMs * 1000LL)
        << "the construction gives the lock its short probe, and nothing after it waits";

    // A library read on the host's thread meanwhile answers at once.
    QXVDBPreset record;
    EXPECT_FALSE(database->getRecords()->getRecord("U-anything", record));
    EXPECT_EQ(waits.takeMessageThreads(), 0);

    // The start-up jobs meet the held file, and so does the background opening.
    ASSERT_TRUE(dispatchUntil([&] { return waits.elsewhere.load() > 0; }, 30000));
    // Drops what has been counted so far, leaving the deletion to be measured from zero on all
    // threads.
    waits.takeAll();
    processor.reset();
    EXPECT_LE(waits.takeAll(), QXVDatabaseManager::constructionBudgetMs * 1000LL / 2)
        << "the deletion waits for no job that waits for the lock, nor for more than the background "
           "opening's try under way";

    // The log is read after the deletion because the line is written while the instance closes.
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                              "Database is still locked by another program as the instance closes")
                  .size(),
              1u)
        << "what it left to the next start is said once";

    // Nothing the held file kept from being written is left half-done.
    holder->exec("ROLLBACK");
    holder.reset();
    // Declared after the counters and so destroyed before them, which keeps the hook valid for
    // this instance's whole life.
    TessalyAudioProcessor next;
    EXPECT_FALSE(next.getDatabaseManager()->isWaitingForLock());
    EXPECT_TRUE(next.getDatabaseManager()->isHealthy());
    EXPECT_EQ(noticesTitled(next, "Library needs repair"), 0);
}
