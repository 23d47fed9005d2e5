/*
 * Checks that a manager tests its file when it opens and that a failed check reaches the log, the
 * issue queue and the analytics events. Some tests damage a closed file on disk, while others have
 * a hook supply the messages of the check, which must be set before the manager is constructed
 * because the check runs there. The manager keeps the outcome as a health flag and as numbered
 * text. A failure queues one issue, and the action of its button queues the rebuild job.
 */
#include "DatabaseTestSupport.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/session/QXVMessageManager.h"
#include "support/EventRecorder.h"
#include "support/MessageLoop.h"

#include <nlohmann/json.hpp>

using namespace tessaly::test;

namespace
{
// A healthy database of 2,000 presets, closed (nothing left in a side file).
void writeHealthyFile(QXVProcessorInterface* processor, const juce::File& file)
{
    makeParentFolder(file);
    // The manager is destroyed on return, which closes the file before a caller damages it.
    QXVDatabaseManager manager(processor, file.getFullPathName());
    std::vector<QXVDBPreset> presets;
    for (int i = 0; i < 2000; ++i)
        presets.push_back(makePreset("preset-" + std::to_string(i)));
    ASSERT_TRUE(manager.getRecords()->upsertRecords(presets).has_value());
}

// Messages of the issue queue.
struct IssueMessages : QXVMessageListener
{
    // Construct this before the manager under test, because the issue is raised while that manager
    // is being constructed. The handler captures this, so the object has to stay where it was
    // made.
    explicit IssueMessages(QXVProcessorInterface* p) : QXVMessageListener(p)
    {
        listenForMessage(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED);
        listenForMessage(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP);
        messageHandler = [this](const QXVMessage* m) { names.add(m->name); };
    }
    juce::StringArray names;
};

// Members are destroyed in reverse order, so the processor goes first and the folders it may still
// use go last.
class IntegrityTest : public ::testing::Test
{
protected:
    juce::File file() const { return folders.productFolder().getChildFile("brenvik.db"); }

    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
};
} // namespace

TEST_F(IntegrityTest, AHealthyFilePassesQuietly)
{
    writeHealthyFile(&processor, file());
    QXVDatabaseManager manager(&processor, {});
    EXPECT_TRUE(manager.isHealthy());
    // The text joins the index of a message to the message itself. SQLite reports a sound file
    // with the single row "ok", hence "0_ok".
    EXPECT_EQ(manager.getAdmin()->getIntegrityCheckText(), "0_ok");
    EXPECT_TRUE(manager.getAdmin()->isDatabaseHealthy());
    EXPECT_TRUE(readErrorBlocks().empty());
    EXPECT_EQ(processor.issues->getNumIssues(), 0);
}

TEST_F(IntegrityTest, DamagedFilesFailTheCheckWithoutRetriesAndOfferARepair)
{
    for (const auto kind : {Damage::randomPage4, Damage::zeroFilled, Damage::cutTo20000, Damage::randomBytes})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Folders and processor are new for each kind of damage, so the single issue expected
        // below cannot be left over from the kind before.
        ScopedTestFolders caseFolders;
        DatabaseTestProcessor caseProcessor;
        IssueMessages messages(&caseProcessor);
        writeHealthyFile(&caseProcessor, caseFolders.productFolder().getChildFile("brenvik.db"));
        damage(caseFolders.productFolder().getChildFile("brenvik.db"), kind);
        // Drops what was logged while the file was written, so the blocks read below come from
        // opening the damaged file.
        caseFolders.productFolder().getChildFile("Logs/Tessaly.log").deleteFile();

        // The counter is a running total shared by the whole process, so only its difference
        // across the construction has a meaning.
        const int waitsBefore = QXVDatabaseRetryRule::getTotalWaits();
        QXVDatabaseManager manager(&caseProcessor, {});
        EXPECT_EQ(QXVDatabaseRetryRule::getTotalWaits(), waitsBefore) << "no retry in the start";
        EXPECT_FALSE(manager.isHealthy());

        std::vector<juce::String> integrityBlock;
        // Other error blocks may be present, so the block is found by its first line. The size
        // test protects the read of the second line.
        for (const auto& block : readErrorBlocks())
            if (blockMessage(block).size() >= 2 &&
                blockMessage(block)[0] == "Database integrity check failed")
                integrityBlock = block;
        // The lines below index into the block, so the test has to stop here when none was found.
        ASSERT_FALSE(integrityBlock.empty());
        EXPECT_EQ(blockMessage(integrityBlock)[1], "Integrity check messages:");
        EXPECT_EQ(integrityBlock[2], "CALLING OBJECT TYPE: QXVDatabaseManager");
        EXPECT_TRUE(integrityBlock[1].contains("_checkDatabaseIntegrity")) << integrityBlock[1];

        const auto issues = caseProcessor.issues->getIssues();
        ASSERT_EQ(issues.size(), 1u);
        auto& issue = *issues.front();
        EXPECT_NE(dynamic_cast<QXVIssues::CorruptDatabase*>(&issue), nullptr);
        EXPECT_EQ(issue.getTitle(), "Library needs repair");
        EXPECT_EQ(issue.getDescription(), "Your library is safe and will be re-indexed.");
        EXPECT_EQ(issue.getQuestion(), "An internet connection is recommended.");
        EXPECT_TRUE(issue.shouldShowAsPopup());
        const auto buttons = issue.getButtonDescriptions();
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].label, "Repair");
        // The messages arrive through the message loop, so it has to be run before the names can
        // be checked.
        ASSERT_TRUE(dispatchUntil([&] { return messages.names.size() >= 2; }, 2000));
        EXPECT_TRUE(messages.names.contains(QXVMessageNames::ACTIONABLE_ISSUE_QUEUE_CHANGED));
        EXPECT_TRUE(messages.names.contains(QXVMessageNames::SHOW_ACTIONABLE_ISSUE_POPUP));

        // Failures are final now.
        int runs = 0;
        QXVDatabaseTestHooks::setFault(QXVInjectedFault{"SELECT 1", 1, -1, 5});
        manager.getAccess().safeOperation(
            [&]
            {
                // A retry would call the lambda again, so the count of runs is the number of
                // attempts.
                ++runs;
                manager.getAccess().storage().execute("SELECT 1"_sql);
            });
        // The fault is static state and would otherwise still be set when the next kind of damage
        // is tried.
        QXVDatabaseTestHooks::clear();
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(IntegrityTest, EachMessageOfTheCheckIsNumberedInTheReportAndListedInTheBlock)
{
    QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"a", "b"});
    // The hook is cleared as soon as the constructor returns, which shows that the text read below
    // was stored and not asked for again.
    QXVDatabaseManager manager(&processor, ":memory:");
    QXVDatabaseTestHooks::clear();
    EXPECT_FALSE(manager.isHealthy());
    EXPECT_EQ(manager.getIntegrityCheckText(), "0_a 1_b");
    const auto blocks = readErrorBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    const auto message = blockMessage(blocks[0]);
    // Two heading lines come before the messages of the check, so two messages need at least four
    // lines.
    ASSERT_GE(message.size(), 4u);
    EXPECT_EQ(message[2], "a");
    EXPECT_EQ(message[3], "b");
}

TEST_F(IntegrityTest, RepairQueuesOneRebuildJobWithoutMessagesAndSettlesTheIssue)
{
    QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"*** in database main ***"});
    QXVDatabaseManager manager(&processor, ":memory:");
    QXVDatabaseTestHooks::clear();
    auto issues = processor.issues->getIssues();
    ASSERT_EQ(issues.size(), 1u);

    const auto buttons = issues.front()->getButtonDescriptions();
    // The action queues the job and returns true but leaves the issue in the queue, which is why
    // the test removes it by hand further down.
    EXPECT_TRUE(buttons.front().action());
    const auto jobs = processor.pools->getJobInfos();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].name, "Rebuild Database");
    EXPECT_EQ(jobs[0].poolType, 3);
    // What the issue view does when an action returns true.
    processor.issues->removeIssue(issues.front());
    EXPECT_EQ(processor.issues->getNumIssues(), 0);
}

TEST(ProcessorIntegrity, ADamagedDatabaseIsReportedWhenTheBackgroundJobsStart)
{
    for (const bool damaged : {true, false})
    {
        SCOPED_TRACE(damaged);
        ScopedTestFolders folders;
        // The file has to be in place before the processor is constructed, since that already
        // opens the database and reports the first event.
        if (damaged)
            writeRandomBytes(folders.productFolder().getChildFile("brenvik.db"), 4096, 3);
        // Created ahead of the processor, or the event sent during construction would be missed
        // and the count would be 1.
        EventRecorder events;
        TessalyAudioProcessor processor;
        processor.startBackgroundJobs();
        EXPECT_EQ(events.count("v3_corrupt_database"), damaged ? 2 : 0) << "construction and the call";
        if (damaged)
        {
            // The last event is the one from startBackgroundJobs, and its text must be the one the
            // manager still holds.
            const auto properties = events.named("v3_corrupt_database").back().properties();
            EXPECT_EQ(properties.at("integrity_check").get<std::string>(),
                      processor.getDatabaseManager()->getIntegrityCheckText().toStdString());
        }
    }
}
