// A full disk under the support folder is its own cause: one notice naming
// the folder, never "needs repair", the library untouched. The disk is made
// full by the injectable free-space probe, and writes fail by an injected
// failure or by a file-size limit on this process.

#include "DatabaseTestSupport.h"

#include "core/QXVDiskSpace.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/RebuildTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/library/QXVRebuildDatabaseJob.h"
#include "managers/notices/QXVIssues.h"
#include "support/BackendTest.h"
#include "support/MessageLoop.h"

#include <sys/resource.h>

#include <csignal>

using namespace tessaly::test;

namespace
{
// Every write of this process past the first byte of a file fails (EFBIG)
// while it lives; the signal the limit raises is ignored meanwhile.
class FileSizeLimit
{
public:
    FileSizeLimit()
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

class DiskFull : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QXVDiskSpace::setProbeForTesting([this](const juce::File&) { return freeBytes.load(); });
    }
    void TearDown() override { QXVDiskSpace::setProbeForTesting(nullptr); }

    juce::File folder() const { return folders.productFolder(); }
    juce::File databaseFile() const { return folder().getChildFile("brenvik.db"); }

    void writeLibrary(int count)
    {
        makeParentFolder(databaseFile());
        DatabaseTestProcessor writer;
        QXVDatabaseManager manager(&writer, databaseFile().getFullPathName());
        std::vector<QXVDBPreset> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(makePreset("lib-" + std::to_string(i)));
        ASSERT_TRUE(manager.getRecords()->upsertRecords(rows).value_or(false));
    }

    juce::MemoryBlock bytesOf(const juce::File& file) const
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    }

    template <typename Issue>
    static std::vector<std::shared_ptr<Issue>> issuesOf(QXVActionableIssueManager& queue)
    {
        std::vector<std::shared_ptr<Issue>> found;
        for (const auto& issue : queue.getIssues())
            if (auto typed = std::dynamic_pointer_cast<Issue>(issue))
                found.push_back(typed);
        return found;
    }

    // The disk-full notices of the queue; each must name the folder.
    int diskFullNotices(QXVActionableIssueManager& queue) const { return diskFullNotices(queue, folder()); }
    static int diskFullNotices(QXVActionableIssueManager& queue, const juce::File& named)
    {
        int n = 0;
        for (const auto& notice : issuesOf<QXVIssues::SupportFileNotice>(queue))
            if (notice->getTitle() == "Disk full")
            {
                ++n;
                EXPECT_EQ(notice->getDescription(), named.getFullPathName());
                EXPECT_TRUE(notice->getQuestion().contains("is full"));
            }
        return n;
    }

    static int linesContaining(const juce::String& text)
    {
        int n = 0;
        for (const auto& line : readLogLines())
            n += line.text.contains(text) ? 1 : 0;
        return n;
    }

    static constexpr juce::int64 plenty = juce::int64{100} * 1024 * 1024 * 1024;
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    std::atomic<juce::int64> freeBytes{plenty};
};
} // namespace

TEST_F(DiskFull, ALoadOnAFullDiskNamesTheFolderOffersNoRepairAndLeavesTheLibraryUntouched)
{
    writeLibrary(200);
    const auto before = bytesOf(databaseFile());
    freeBytes = 1024 * 1024;
    {
        DatabaseTestProcessor processor;
        QXVDatabaseManager manager(&processor, databaseFile().getFullPathName());
        EXPECT_TRUE(manager.isDiskFull());
        EXPECT_TRUE(manager.isHealthy());
        EXPECT_EQ(diskFullNotices(*processor.issues), 1);
        EXPECT_TRUE(issuesOf<QXVIssues::CorruptDatabase>(*processor.issues).empty());
        for (const auto& notice : issuesOf<QXVIssues::SupportFileNotice>(*processor.issues))
            for (const auto& button : notice->getButtonDescriptions())
                EXPECT_NE(button.label, "Repair");
        EXPECT_EQ(manager.getAccess().getCount<QXVDBPreset>("WHERE name LIKE 'name lib-%'"_sql).value_or(-1),
                  200)
            << "the library reads as before";
    }
    EXPECT_TRUE(bytesOf(databaseFile()) == before) << "nothing written";
    EXPECT_EQ(linesContaining("Disk full: " + folder().getFullPathName()), 1);
    EXPECT_TRUE(readErrorBlocks().empty());

    // Space freed: the next load is as before.
    freeBytes = plenty;
    DatabaseTestProcessor processor;
    QXVDatabaseManager manager(&processor, databaseFile().getFullPathName());
    EXPECT_FALSE(manager.isDiskFull());
    EXPECT_EQ(diskFullNotices(*processor.issues), 0);
    EXPECT_TRUE(manager.getRecords()->upsertRecord(makePreset("after")).value_or(false));
}

// A library that fails its check on a full disk is called damaged, with the
// room a repair needs (the damaged file, its backup and journal, and the
// margin), and the log says what the check found, also when the file is too
// damaged for the check to run.
TEST_F(DiskFull, ADamagedLibraryOnAFullDiskIsCalledDamagedWithTheRoomARepairNeeds)
{
    const struct
    {
        const char* name;
        bool garbage; // bytes written over the file, else a check that reports a bad row
        const char* reported;
    } cases[] = {
        {"a check that reports damage", false, "row 9 bad"},
        {"a file too damaged to check", true, "malformed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders caseFolders;
        ScopedDatabaseHooks caseHooks;
        freeBytes = plenty;
        for (const auto& file : folder().findChildFiles(juce::File::findFiles, false, "brenvik.db*"))
            file.deleteFile();
        writeLibrary(300);
        if (c.garbage)
        {
            juce::FileOutputStream out(databaseFile());
            ASSERT_TRUE(out.openedOk());
            out.setPosition(databaseFile().getSize() / 4);
            juce::Random random(7);
            for (int i = 0; i < 8192; ++i)
                out.writeByte(static_cast<char>(random.nextInt(256)));
        }
        else
            QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{c.reported});
        const auto size = databaseFile().getSize();
        freeBytes = 1024 * 1024;
        DatabaseTestProcessor processor;
        QXVDatabaseManager manager(&processor, databaseFile().getFullPathName());
        QXVDatabaseTestHooks::setQuickCheckResult(std::nullopt);
        EXPECT_FALSE(manager.isHealthy());
        EXPECT_TRUE(manager.isDiskFull());
        EXPECT_TRUE(issuesOf<QXVIssues::CorruptDatabase>(*processor.issues).empty()) << "no Repair offered";

        // A repair needs three times the file and the 4 MiB margin free: about that many MiB.
        const auto needed = 3 * size + 4 * 1024 * 1024;
        const auto room = juce::String(static_cast<double>(needed) / (1024.0 * 1024.0), 1) + " MiB";
        ASSERT_EQ(diskFullNotices(*processor.issues), 1);
        for (const auto& notice : issuesOf<QXVIssues::SupportFileNotice>(*processor.issues))
        {
            const auto text = notice->getQuestion();
            EXPECT_TRUE(text.contains("your library is damaged")) << text;
            EXPECT_FALSE(text.contains("not damaged")) << text;
            EXPECT_TRUE(text.contains("A repair needs about " + room + " free")) << text;
        }
        const auto checkLines = linesContaining("Database failed its check while the disk is full: ");
        ASSERT_EQ(checkLines, 1);
        for (const auto& line : readLogLines())
        {
            if (line.text.contains("Database failed its check while the disk is full: "))
            {
                EXPECT_TRUE(line.text.contains(c.reported)) << line.text;
                EXPECT_TRUE(line.text.contains("a repair needs " + juce::String(needed) + " bytes free"))
                    << line.text;
            }
            if (line.text.startsWith("Disk full: "))
                EXPECT_TRUE(line.text.contains("the library is damaged")) << line.text;
        }
    }
}

// How a write fails, and whether that is a full disk.
struct WriteFailure
{
    const char* name;
    int injectedCode; // 0: a real write refused by the file-size limit
    bool diskIsFull;  // what the free-space probe says
    bool countsAsDiskFull;
};

TEST_F(DiskFull, AWriteThatFailsForAFullDiskGivesOneNoticeAndNoErrorBlock)
{
    const WriteFailure cases[] = {
        {"SQLITE_FULL with room on the disk", 13, false, true},
        {"an I/O failure on a full disk", 10, true, true},
        {"a write refused by the file-size limit on a full disk", 0, true, true},
        {"an I/O failure with room on the disk", 10, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedTestFolders caseFolders;
        ScopedDatabaseHooks caseHooks;
        freeBytes = plenty;
        const auto database = caseFolders.productFolder().getChildFile("brenvik.db");
        makeParentFolder(database);
        DatabaseTestProcessor processor;
        QXVDatabaseManager manager(&processor, database.getFullPathName());
        ASSERT_TRUE(manager.getRecords()->upsertRecord(makePreset("first")).value_or(false));

        freeBytes = c.diskIsFull ? 1024 : plenty;
        bool written = true;
        if (c.injectedCode != 0)
        {
            QXVDatabaseTestHooks::setFault(QXVInjectedFault{"REPLACE INTO", 1, -1, c.injectedCode});
            written = manager.getRecords()->upsertRecord(makePreset("second")).value_or(false);
            written = manager.getRecords()->upsertRecord(makePreset("third")).value_or(false) || written;
            QXVDatabaseTestHooks::setFault(std::nullopt);
        }
        else
        {
            std::vector<QXVDBPreset> rows;
            for (int i = 0; i < 400; ++i)
                rows.push_back(makePreset("big-" + std::to_string(i)));
            const FileSizeLimit limit;
            written = manager.getRecords()->upsertRecords(rows).value_or(false);
            written = manager.getRecords()->upsertRecord(makePreset("third")).value_or(false) || written;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(manager.isDiskFull(), c.countsAsDiskFull);
        EXPECT_EQ(diskFullNotices(*processor.issues, caseFolders.productFolder()),
                  c.countsAsDiskFull ? 1 : 0);
        EXPECT_TRUE(issuesOf<QXVIssues::CorruptDatabase>(*processor.issues).empty());
        EXPECT_EQ(readErrorBlocks().empty(), c.countsAsDiskFull);
        // The line is written when the log itself can still be written.
        EXPECT_EQ(linesContaining("Disk full: "), c.countsAsDiskFull && c.injectedCode != 0 ? 1 : 0);
        EXPECT_TRUE(ScopedTestFolders::readLog().endsWith("\n")) << "the log ends in a whole line";

        // Once writes land again the library takes them; nothing was lost.
        freeBytes = plenty;
        EXPECT_TRUE(manager.getRecords()->upsertRecord(makePreset("fourth")).value_or(false));
        EXPECT_EQ(manager.getAccess()
                      .getCount<QXVDBPreset>("WHERE name IN (?)"_sql,
                                             {std::vector<std::string>{"name first", "name fourth"}})
                      .value_or(-1),
                  2);
        EXPECT_EQ(manager.getAccess().storage().quickCheck(), std::vector<std::string>{"ok"});
    }
}

//==============================================================================
// Repair on a disk without room for the new library.
namespace
{
class RepairOnAFullDisk : public DiskFull
{
protected:
    // A library whose check fails (the file itself is whole), with its notice.
    void makeDamagedProcessor()
    {
        writeLibrary(300);
        QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"row 9 bad"});
        processor = std::make_unique<RebuildProcessor>(fake.baseUrl());
        QXVDatabaseTestHooks::setQuickCheckResult(std::nullopt);
        ASSERT_FALSE(processor->database->isHealthy());
        ASSERT_EQ(processor->countIssues<QXVIssues::CorruptDatabase>(), 1);
    }

    void pressRepairAndWaitFor(const juce::String& line)
    {
        auto issue = processor->findIssue<QXVIssues::CorruptDatabase>();
        ASSERT_NE(issue, nullptr);
        EXPECT_TRUE(pressIssueButton(*processor->issues, issue, "Repair"));
        const auto end = juce::Time::getMillisecondCounterHiRes() + 30000;
        while (linesContaining(line) == 0 && juce::Time::getMillisecondCounterHiRes() < end)
            runMessageLoopFor(20);
        ASSERT_EQ(linesContaining(line), 1) << line;
        runMessageLoopFor(50);
    }

    // The old library in place, byte for byte, and nothing of a new one beside it.
    void expectTheOldLibraryAlone(const juce::MemoryBlock& before)
    {
        EXPECT_TRUE(bytesOf(databaseFile()) == before) << "the old library stays in place";
        EXPECT_FALSE(juce::File(processor->database->getRebuildPath()).exists());
        EXPECT_FALSE(juce::File(processor->database->getRebuildPath() + "-journal").exists());
        EXPECT_TRUE(
            folder().findChildFiles(juce::File::findFiles, false, "brenvik_corrupt_backup*").isEmpty());
        EXPECT_EQ(processor->countIssues<QXVIssues::CorruptDatabase>(), 0) << "Repair is not offered again";
        EXPECT_EQ(diskFullNotices(*processor->issues), 1);
        EXPECT_EQ(linesContaining("Database rebuild complete."), 0);
        EXPECT_EQ(processor->database->getAccess()
                      .getCount<QXVDBPreset>("WHERE name LIKE 'name lib-%'"_sql)
                      .value_or(-1),
                  300)
            << "and serves on";
    }

    FakeBackend fake;
    std::unique_ptr<RebuildProcessor> processor;
};
} // namespace

TEST_F(RepairOnAFullDisk, ARepairTheDiskCannotHoldStopsWithANoticeBeforeWritingAnything)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    // Room enough to load (not full), too little for a second library and its journal.
    freeBytes = QXVDiskSpace::fullBelowBytes + 4096;
    makeDamagedProcessor();
    const auto before = bytesOf(databaseFile());
    EXPECT_EQ(diskFullNotices(*processor->issues), 0);

    pressRepairAndWaitFor("Database rebuild stopped: the disk that holds " + folder().getFullPathName() +
                          " is full; the library stays as it was.");
    expectTheOldLibraryAlone(before);
}

// A write that found the disk full reported a whole library (the check had
// found the damage with room on the disk); a Repair stopped for room then
// says the library is damaged, with the room, in a line and the notice.
TEST_F(RepairOnAFullDisk, ARepairStoppedForRoomCallsTheLibraryDamagedAfterAWriteReportedItWhole)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    freeBytes = QXVDiskSpace::fullBelowBytes + 4096;
    makeDamagedProcessor();
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"REPLACE INTO", 1, -1, 13});
    EXPECT_FALSE(processor->database->getRecords()->upsertRecord(makePreset("refused")).value_or(false));
    QXVDatabaseTestHooks::setFault(std::nullopt);
    ASSERT_EQ(diskFullNotices(*processor->issues), 1);
    ASSERT_EQ(linesContaining("the library is not damaged"), 1);

    pressRepairAndWaitFor("Database rebuild stopped: the disk that holds ");
    const auto need = 3 * databaseFile().getSize() + QXVDiskSpace::fullBelowBytes;
    ASSERT_EQ(diskFullNotices(*processor->issues), 1);
    for (const auto& notice : issuesOf<QXVIssues::SupportFileNotice>(*processor->issues))
    {
        const auto text = notice->getQuestion();
        EXPECT_TRUE(text.contains("your library is damaged")) << text;
        EXPECT_TRUE(text.contains("A repair needs about " + QXVIssues::describeMebibytes(need) + " free"))
            << text;
    }
    EXPECT_EQ(
        linesContaining("the library is damaged and a repair needs " + juce::String(need) + " bytes free"),
        1);
}

TEST_F(RepairOnAFullDisk, ARepairWhoseWritesFindTheDiskFullPartWayKeepsTheOldLibrary)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeDamagedProcessor();
    const auto before = bytesOf(databaseFile());

    // The disk fills while the new library is written (the start-up records go first).
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"INTO \"tag\"", 1, -1, 13});
    pressRepairAndWaitFor("is full; the library stays as it was.");
    EXPECT_GT(QXVDatabaseTestHooks::getInjectedFailureCount(), 0);
    QXVDatabaseTestHooks::setFault(std::nullopt);
    expectTheOldLibraryAlone(before);

    // With room again, Repair (offered anew by a new check) completes in the same file.
    processor.reset();
    QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"row 9 bad"});
    processor = std::make_unique<RebuildProcessor>(fake.baseUrl());
    QXVDatabaseTestHooks::setQuickCheckResult(std::nullopt);
    pressRepairAndWaitFor("Database rebuild complete.");
    EXPECT_TRUE(processor->database->isHealthy());
    EXPECT_FALSE(juce::File(processor->database->getRebuildPath()).exists());
    EXPECT_EQ(folder().findChildFiles(juce::File::findFiles, false, "brenvik_corrupt_backup*.db").size(), 1);
}
