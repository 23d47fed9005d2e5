/*
 * Calls dispatchDiskPermissionsIssue on paths in a test folder and checks its result together with
 * its side effects: queued issues, log lines and bus messages. The fixture's listener and issue
 * queue share one processor, so what the queue announces ends up in the recorded messages. Read
 * failures are simulated with an access probe, while the missing folder is a real one.
 */
#include "core/LogTestSupport.h"
#include "managers/content/QXVDiskPermissions.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "support/ScopedAccessProbe.h"

#include <gtest/gtest.h>

using tessaly::test::linesContaining;
using tessaly::test::ScopedAccessProbe;
using tessaly::test::ScopedTestFolders;
using tessaly::test::SettingsProcessorInterface;

namespace
{
// A processor interface with the bus, the settings, a logger at the highest
// threshold (ERROR) and an issue queue; queue messages are recorded.
class DiskPermissionsTest : public ::testing::Test
{
protected:
    class Processor : public SettingsProcessorInterface
    {
    public:
        QXVActionableIssueManagerInterface* getActionableIssueManager() override { return &issues; }
        // Built with the processor itself, so its messages go out on the bus the fixture listens
        // to.
        QXVActionableIssueManager issues{this};
    };

    DiskPermissionsTest()
    {
        processor.setSetting("LOG_LEVEL", 4);
        processor.makeLogger();
        // Set before listening starts, so no message can arrive without a handler.
        listener.messageHandler = [this](const QXVMessage* m) { messages.add(m->name); };
        listener.listenForMessage("ACTIONABLE_ISSUE_QUEUE_CHANGED");
        listener.listenForMessage("SHOW_ACTIONABLE_ISSUE_POPUP");
    }

    // Creates the folder on demand, so a target directly in it has an existing parent even when
    // the target itself is absent.
    juce::File items() const
    {
        const auto folder = folders.root().getChildFile("items");
        folder.createDirectory();
        return folder;
    }

    ScopedTestFolders folders;
    Processor processor;
    QXVMessageListener listener{&processor};
    juce::StringArray messages;
};
} // namespace

// The preset file is never created: an absent file in a writable folder counts as a writable
// target.
TEST_F(DiskPermissionsTest, AWritableTargetPassesQuietly)
{
    EXPECT_TRUE(dispatchDiskPermissionsIssue(&processor, items().getChildFile("preset.tessaly")));
    EXPECT_EQ(processor.issues.getNumIssues(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

// The target's folder is missing, which would raise an issue if there were a processor. The result
// is still false, so callers cannot take a null processor for success.
TEST_F(DiskPermissionsTest, WithoutAProcessorNothingIsCheckedLoggedOrQueued)
{
    const auto before = ScopedTestFolders::readLog();
    EXPECT_FALSE(dispatchDiskPermissionsIssue(nullptr, items().getChildFile("absent/preset.tessaly")));
    EXPECT_EQ(ScopedTestFolders::readLog(), before);
    EXPECT_EQ(processor.issues.getNumIssues(), 0);
}

// The file really exists and only its read access is made to fail, by full path. Two attempts
// separate what happens each time, the logging, from what happens once, the queueing.
TEST_F(DiskPermissionsTest, AFailingTargetIsLoggedPastTheThresholdAndQueuedOnce)
{
    ScopedAccessProbe probe;
    const auto target = items().getChildFile("preset.tessaly");
    ASSERT_TRUE(target.replaceWithText("x"));
    probe.unreadable.insert(target.getFullPathName());

    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(dispatchDiskPermissionsIssue(&processor, target));

    const auto log = ScopedTestFolders::readLog();
    // WARN and ERROR lines reach the file although the logger's threshold is ERROR.
    const auto dispatched =
        linesContaining(log, "Disk permissions issue dispatched: " + target.getFullPathName());
    // Asserted, not just expected, because the next line reads the first entry.
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_TRUE(dispatched[0].contains("[WARN ]"));
    EXPECT_EQ(linesContaining(log, "[ERROR] Missing read access: " + target.getFullPathName()).size(), 2u);

    const auto queued = processor.issues.getIssues();
    ASSERT_EQ(queued.size(), 1u) << "the second issue is a duplicate";
    auto* issue = dynamic_cast<QXVIssues::DiskPermissionsFailed*>(queued[0].get());
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->path, target.getFullPathName());
    EXPECT_EQ(issue->getTitle(), "Incorrect file permissions");
    // Queued with popup and notify; the duplicate asks for the popup again.
    EXPECT_EQ(messages, juce::StringArray({"ACTIONABLE_ISSUE_QUEUE_CHANGED", "SHOW_ACTIONABLE_ISSUE_POPUP",
                                           "SHOW_ACTIONABLE_ISSUE_POPUP"}));
}

// The issue names the missing parent folder and not the file asked about, and the check must not
// create that folder as a side effect.
TEST_F(DiskPermissionsTest, AMissingFolderIsNamedInTheIssue)
{
    const auto folder = items().getChildFile("SubPresets");
    EXPECT_FALSE(dispatchDiskPermissionsIssue(&processor, folder.getChildFile("Rack.tessaly")));
    const auto queued = processor.issues.getIssues();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->getDescription(), "Please grant write access to:\n" + folder.getFullPathName());
    EXPECT_FALSE(folder.exists());
}
