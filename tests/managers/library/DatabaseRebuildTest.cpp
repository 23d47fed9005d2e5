// The repair of a damaged content database: the damaged files kept whole,
// the new database re-indexed from the disk and the back-end, and other
// instances on the same file following the new one.

#include "managers/database_manager/UserContentTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "core/QXVThreadProbe.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/QXVDatabaseFileLock.h"
#include "managers/database_manager/QXVDatabaseIssues.h"
#include "managers/database_manager/RebuildTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/library/QXVRebuildDatabaseJob.h"
#include "managers/presets/QXVPresetManager.h"
#include "support/BackendTest.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <map>
#include <mutex>
#include <set>

using namespace tessaly::test;

namespace
{
// The first two uuids name preset folders in the factory folder and the third a wavetable folder.
// The factory tests choose which of them have records, and expect the back-end to be asked for
// just the ones without.
constexpr const char* u1 = "1a1a1a1a-0000-4000-8000-000000000001";
constexpr const char* u2 = "2b2b2b2b-0000-4000-8000-000000000002";
constexpr const char* u3 = "3c3c3c3c-0000-4000-8000-000000000003";

juce::File supportFolder()
{
    return getProductSupportFolderPath();
}

// A processor made without a path opens this file, so a test that needs a damaged library must
// write and damage it before it makes the processor.
juce::File databaseFile()
{
    return supportFolder().getChildFile("brenvik.db");
}

juce::File factoryFolder()
{
    return QXVBackendContentManager::getDefaultFactoryFolder();
}

// A scrambled wavetable file of its own bytes.
void writeUserWavetable(const juce::File& file, int frames)
{
    // The frame count sets the file's length and so its bytes: 2048, 4096 and 1024 frames give
    // three files with different hashes, and thereby different uuids. A failing ASSERT ends only
    // this helper; the calling test runs on.
    ASSERT_TRUE(writeBytes(file, wavBytes(sineAudio(1, frames, 4.0), 48000.0, 16), true));
}

// The library of the tests: the user's presets and wavetables and a factory folder.
void writeLibrary()
{
    const auto presets = supportFolder().getChildFile("Presets");
    writePresetFile(presets.getChildFile("User/Default.xml"), "U-default");
    // Each pack gets six presets, spread over its top folder and one sub-folder: b0 to b2 lie in
    // "Bass Pack" and b3 to b5 in "Bass Pack/deep", while p0, p2 and p4 lie in "Pad Pack" and p1,
    // p3 and p5 in "Pad Pack/soft". Sub-folders make no pack of their own, so the tests count 6 +
    // 6 presets, and 13 with Default.
    for (int i = 0; i < 6; ++i)
    {
        writePresetFile(presets.getChildFile("Bass Pack/" + juce::String(i < 3 ? "" : "deep/") + "b" +
                                             juce::String(i) + ".xml"),
                        ("U-bass-" + std::to_string(i)).c_str());
        writePresetFile(presets.getChildFile("Pad Pack/" + juce::String(i % 2 == 0 ? "" : "soft/") + "p" +
                                             juce::String(i) + ".xml"),
                        ("U-pad-" + std::to_string(i)).c_str());
    }
    writeUserWavetable(getImportedWavetablesFolder().getChildFile("a.rz_table"), 2048);
    writeUserWavetable(getImportedWavetablesFolder().getChildFile("x/b.rz_table"), 4096);

    const auto factory = factoryFolder();
    for (const char* uuid : {u1, u2})
    {
        writePresetFile(factory.getChildFile("Presets").getChildFile(uuid).getChildFile("preset.xml"), uuid);
        ASSERT_TRUE(
            writeBytes(factory.getChildFile("Presets").getChildFile(uuid).getChildFile("preview.rz_mp3"),
                       juce::MemoryBlock("mp3", 3), false));
        ASSERT_TRUE(
            writeBytes(factory.getChildFile("Presets").getChildFile(uuid).getChildFile("primary_image.png"),
                       juce::MemoryBlock("png", 3), false));
    }
    // This wavetable lies below an extra folder "g". The factory verification still finds it and
    // takes the folder holding the file as its uuid, but the downloaded flag stays false, because
    // the content path for that uuid has no such extra level.
    ASSERT_TRUE(
        writeBytes(factory.getChildFile("Wavetables/g").getChildFile(u3).getChildFile("wavetable.rz_table"),
                   wavBytes(sineAudio(1, 2048, 2.0), 48000.0, 16), true));
    ASSERT_TRUE(
        writeBytes(factory.getChildFile("Wavetables/g").getChildFile(u3).getChildFile("preview.rz_mp3"),
                   juce::MemoryBlock("mp3", 3), false));
}

// A healthy, closed database file holding 2,000 presets besides the start-up records.
void writeHealthyDatabase()
{
    // The manager is declared after the processor it points to, so it is destroyed first. Both are
    // gone when the function returns, which leaves the file closed and free to be damaged.
    DatabaseTestProcessor writer;
    QXVDatabaseManager manager(&writer, databaseFile().getFullPathName());
    std::vector<QXVDBPreset> presets;
    for (int i = 0; i < 2000; ++i)
        presets.push_back(makePreset("preset-" + std::to_string(i)));
    ASSERT_TRUE(manager.getRecords()->upsertRecords(presets).has_value());
}

std::vector<juce::File> backupsIn(const juce::File& folder)
{
    std::vector<juce::File> found;
    // The pattern also matches the -journal, -wal and -shm files kept beside a backup. Callers
    // that want databases alone must look at the ending.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "brenvik_corrupt_backup*"))
        found.push_back(file);
    // Sorting by path puts "X.db" before "X.db-shm", since a name sorts before its own extensions.
    // With a single backup in the folder, front() is therefore the database itself and not one of
    // its journals.
    std::sort(found.begin(), found.end());
    return found;
}

// A file of 0 bytes (writing no bytes would remove it).
bool writeEmptyFile(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // create() reports success for a file that exists already and leaves its bytes alone, so an
    // older file has to go first for the new one to be empty.
    file.deleteFile();
    return file.create().wasOk() && file.existsAsFile() && file.getSize() == 0;
}

bool isBackupName(const juce::String& name)
{
    // brenvik_corrupt_backup-yyyymmddThhmmssZ[-n].db[-journal|-wal|-shm]
    const juce::String prefix = "brenvik_corrupt_backup-";
    // The stamp takes 16 characters: eight digits of date, a T, six digits of time and a Z. That
    // puts the T at index 8 and the Z at index 15, and a name too short for a whole stamp is
    // refused before it is indexed.
    if (!name.startsWith(prefix) || name.length() < prefix.length() + 16)
        return false;
    const auto stamp = name.substring(prefix.length(), prefix.length() + 16);
    for (int i = 0; i < 16; ++i)
    {
        const auto c = stamp[i];
        const bool ok = i == 8 ? c == 'T' : i == 15 ? c == 'Z' : juce::CharacterFunctions::isDigit(c);
        if (!ok)
            return false;
    }
    return name.fromFirstOccurrenceOf(".db", false, false).isEmpty() || name.endsWith(".db-journal") ||
           name.endsWith(".db-wal") || name.endsWith(".db-shm");
}

// The inode tells a file rewritten in place from another file moved to the same path: the first
// keeps its number, the second brings its own. The result is 0 when the file cannot be examined.
juce::uint64 inodeOf(const juce::File& file)
{
    // The word struct is needed here, because stat is also the name of the function called below.
    // The empty braces clear the structure.
    struct stat info
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<juce::uint64>(info.st_ino)
                                                                  : 0;
}

std::string quickCheck(const juce::File& file)
{
    // A reader waits out another connection's commit (the rollback journal locks readers out meanwhile).
    SQLite::Database db(file.getFullPathName().toStdString(), SQLite::OPEN_READONLY, 5000);
    // SQLite answers with the single row "ok" when it finds nothing wrong and with a description
    // of the problem otherwise, so comparing with "ok" also shows the reason in a failing test.
    return singleText(db, "PRAGMA quick_check");
}

// Waits, pumping the message loop, until the log holds the text.
bool waitForLog(const juce::String& text, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (ScopedTestFolders::readLog().contains(text))
            return true;
        runMessageLoopFor(20);
    }
    // One more look after the deadline catches a line that was written during the last 20 ms of
    // pumping.
    return ScopedTestFolders::readLog().contains(text);
}

// The condition is tested before the deadline, so one that already holds succeeds whatever the
// timeout. Between tests the message loop runs instead of a plain sleep; otherwise messages posted
// to this thread would stay undelivered and a condition that depends on them could not come true.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;
        runMessageLoopFor(20);
    }
    return true;
}

// The log's texts from the first line holding `from` on.
std::vector<juce::String> logTextsFrom(const juce::String& from)
{
    std::vector<juce::String> texts;
    bool in = false;
    for (const auto& line : readLogLines())
    {
        in = in || line.text.contains(from);
        // Each text is given its level in front, as in "INFO Beginning database rebuild.", so one
        // comparison checks both. Lines without text are dropped and cannot become the first or
        // last entry.
        if (in && line.text.isNotEmpty())
            texts.push_back(line.level + " " + line.text);
    }
    return texts;
}

int countLines(const juce::String& text)
{
    // The whole text must be equal, at whatever level. A longer line that merely contains the
    // words is not counted, unlike in waitForLog.
    int n = 0;
    for (const auto& line : readLogLines())
        n += line.text == text ? 1 : 0;
    return n;
}

// How often each file's bytes were hashed while it is in place.
class HashCounter : public QXVThreadProbe
{
public:
    // The probe installed before is remembered and put back on destruction, so counters that
    // overlap must be destroyed in the reverse order of their making.
    HashCounter() { previous = setThreadProbeForTesting(this); }
    ~HashCounter() override { setThreadProbeForTesting(previous); }

    void stepRan(const char*) override {}
    void stepRanOn(const char* step, const juce::File& subject) override
    {
        // Other steps report a file as well; counting them would make a file that was hashed once
        // look as if it had been hashed more often.
        if (std::string(step) != "file hash")
            return;
        // Hashing happens on pool threads while the test thread reads or clears the map, so each
        // access takes the lock. For the same reason taken() hands out a copy and not a reference.
        const std::lock_guard<std::mutex> guard(lock);
        ++counts[subject.getFullPathName().toStdString()];
    }
    std::map<std::string, int> taken()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return counts;
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        counts.clear();
    }

private:
    std::mutex lock;
    std::map<std::string, int> counts;
    QXVThreadProbe* previous = nullptr;
};

// The expected value for HashCounter::taken(). The maps are compared whole, so a file that was not
// hashed, a file hashed twice and an unexpected extra file each make the test fail.
std::map<std::string, int> eachOnce(std::initializer_list<juce::File> files)
{
    std::map<std::string, int> counts;
    for (const auto& file : files)
        counts[file.getFullPathName().toStdString()] = 1;
    return counts;
}

// The fixture makes no processor by itself, because most of its tests first have to write, damage
// or replace the database file that the processor opens. A test calls makeProcessor() when the
// disk and the back-end are as it needs them, then either presses the button with repair() or runs
// the job itself with runJob().
class DatabaseRebuild : public ::testing::Test
{
protected:
    // The copy hook is static and would outlive a test that stopped at a failed ASSERT, making
    // backups fail in the tests after it.
    void TearDown() override { QXVDatabaseManager::setBackupCopyForTesting(nullptr); }

    // An empty path stands for the library file in the support folder and ":memory:" for a
    // database without a file. To replace a processor, reset the bus first and then the processor:
    // the recorder was given a pointer to it and must not outlive it.
    void makeProcessor(const juce::String& path = {})
    {
        processor = std::make_unique<RebuildProcessor>(fake.baseUrl(), path);
        bus = std::make_unique<MessageRecorder>(
            processor.get(), std::initializer_list<const char*>{QXVMessageNames::CONTENT_QUERY_CHANGED,
                                                                QXVMessageNames::PACK_QUERY_CHANGED});
    }

    QXVDatabaseManager& database() { return *processor->database; }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }

    // Presses "Repair" on the queued issue and waits for the job's last line.
    void repair(const juce::String& lastLine = "Database rebuild complete.")
    {
        // The issue is there only if the processor found its database damaged, so this helper
        // needs an unhealthy one. Tests that rebuild a healthy database run the job directly. A
        // failed ASSERT here returns to the test, which then goes on.
        auto issue = processor->findIssue<QXVIssues::CorruptDatabase>();
        ASSERT_NE(issue, nullptr) << "no \"Library needs repair\" queued";
        // The line of this repair, not one an earlier repair left in the log.
        const auto before = countOccurrences(ScopedTestFolders::readLog(), lastLine);
        EXPECT_TRUE(pressIssueButton(*processor->issues, issue, "Repair"));
        ASSERT_TRUE(
            waitFor([&] { return countOccurrences(ScopedTestFolders::readLog(), lastLine) > before; }, 30000))
            << lastLine;
        // The log line can be seen before messages posted near the job's end have been delivered.
        // This short run of the loop lets them reach the recorder before the caller counts them.
        runMessageLoopFor(50);
    }

    // Runs a job of the processor to its end on a pool thread.
    void runJob(const std::shared_ptr<QXVRebuildDatabaseJob>& job)
    {
        // The two empty strings mean no start or finish message. The job counts as ended once the
        // pool no longer holds it, so what it started for later, such as an import, may still be
        // under way when this returns.
        processor->pools->addJob(job, {}, {});
        ASSERT_TRUE(waitFor([&] { return !processor->pools->containsJob(job); }));
    }

    size_t messagesNamed(const char* name) const
    {
        return static_cast<size_t>(std::count_if(bus->entries.begin(), bus->entries.end(),
                                                 [name](const auto& e) { return e.name == name; }));
    }

    template <typename T> int countRows(QXVSql tail = ""_sql, const QXVDbParams& params = {})
    {
        // A failed query gives -1, which no test expects, so an error is never taken for an empty
        // table.
        return records().getAccess()->getCount<T>(tail, params).value_or(-1);
    }

    // Members are destroyed from the last to the first: the recorder goes before the processor it
    // listens to, and the processor before the back-end, the hooks and the folders it works with.
    // Keep this order when adding members.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    FakeBackend fake;
    std::unique_ptr<RebuildProcessor> processor;
    std::unique_ptr<MessageRecorder> bus;
};
} // namespace

TEST_F(DatabaseRebuild, DamagedFilesAreKeptWholeAndTheLibraryIsIndexedAgainInTheSameFile)
{
    for (const auto kind : {Damage::randomPage4, Damage::zeroFilled, Damage::cutTo20000})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Each kind of damage gets its own folders and back-end in place of the fixture's. The log
        // starts empty as well, which is why the line counts below can expect exactly one for each
        // round.
        ScopedTestFolders caseFolders;
        FakeBackend caseFake;
        caseFake.setHealth(FakeBackend::Health::unavailable);
        writeLibrary();
        writeHealthyDatabase();
        damage(databaseFile(), kind);
        juce::MemoryBlock written;
        // The bytes are read after the damage and before any processor opens the file, so they are
        // what the backup has to preserve.
        ASSERT_TRUE(databaseFile().loadFileAsData(written));

        processor = std::make_unique<RebuildProcessor>(caseFake.baseUrl());
        bus = std::make_unique<MessageRecorder>(
            processor.get(), std::initializer_list<const char*>{QXVMessageNames::CONTENT_QUERY_CHANGED,
                                                                QXVMessageNames::PACK_QUERY_CHANGED});
        ASSERT_FALSE(database().isHealthy());
        // The inode is taken before the repair. The new database is built in a separate file at
        // the rebuild path and its content then written into the old file, so the inode must be
        // the same afterwards and the separate file must be gone. Connections that other instances
        // hold on the file depend on this.
        const auto inodeBefore = inodeOf(databaseFile());
        HashCounter hashes;
        repair();
        EXPECT_EQ(inodeOf(databaseFile()), inodeBefore) << "written in place, never moved";
        EXPECT_FALSE(juce::File(database().getRebuildPath()).exists());

        // The damaged file is kept under a time-stamped name, nothing of it under the old one.
        const auto backups = backupsIn(supportFolder());
        ASSERT_FALSE(backups.empty());
        for (const auto& file : backups)
            EXPECT_TRUE(isBackupName(file.getFileName())) << file.getFileName();
        const auto backup = backups.front();
        EXPECT_TRUE(backup.getFileName().endsWith(".db"));
        juce::MemoryBlock kept;
        ASSERT_TRUE(backup.loadFileAsData(kept));
        // Pages have 4096 bytes and are numbered from 1, so page 4 starts at byte 3 * 4096 = 12288
        // and ends at 16384, the least size the backup may have. For this kind only the damaged
        // page is compared; the two others must match from the first byte to the last.
        if (kind == Damage::randomPage4)
        {
            ASSERT_GE(kept.getSize(), 4u * 4096u);
            EXPECT_EQ(std::memcmp(static_cast<const char*>(kept.getData()) + 3 * 4096,
                                  static_cast<const char*>(written.getData()) + 3 * 4096, 4096),
                      0)
                << "page 4 is kept as damaged";
        }
        else
        {
            EXPECT_TRUE(kept == written) << "kept byte for byte";
        }

        // A healthy new database with the start-up records and the user's content.
        EXPECT_EQ(quickCheck(databaseFile()), "ok");
        EXPECT_TRUE(database().isHealthy());
        EXPECT_EQ(countRows<QXVDBPreset>("WHERE name LIKE 'name preset-%'"_sql), 0)
            << "the old rows are not back";
        // 242 is the number of tags that the start-up records bring. Each newly made database in
        // these tests has exactly that many, so a different set of start-up tags changes this
        // number in several tests.
        EXPECT_EQ(countRows<QXVDBTag>(), 242);
        EXPECT_EQ(countRows<QXVDBWavetable>("WHERE name = ?"_sql, {"Saw Square Sine"}), 1);
        // The presets are counted by way of their packs, so a preset that was indexed but belongs
        // to no user pack would be missing from the total of 6 + 6 + 1 = 13.
        const auto packs = records().getUserPresetPacks().value_or(std::vector<QXVDBPresetPack>());
        std::set<std::string> packNames;
        int userPresets = 0;
        for (const auto& pack : packs)
        {
            packNames.insert(pack.name);
            for (const auto& preset :
                 records().getPresetsInPack(pack.uuid).value_or(std::vector<QXVDBPreset>()))
            {
                ++userPresets;
                EXPECT_TRUE(juce::File(preset.path).existsAsFile()) << preset.path;
            }
        }
        EXPECT_TRUE(packNames.count("Bass Pack") == 1 && packNames.count("Pad Pack") == 1);
        EXPECT_EQ(userPresets, 13) << "twelve presets in two packs and Default";
        // The import of the user's wavetables may finish after the line that ends the rebuild, so
        // the two records are waited for and not read at once.
        ASSERT_TRUE(waitFor([&] { return countRows<QXVDBWavetable>("WHERE factory = ?"_sql, {false}) == 2; }))
            << "the two user wavetables are records again";
        EXPECT_EQ(hashes.taken(), eachOnce({getImportedWavetablesFolder().getChildFile("a.rz_table"),
                                            getImportedWavetablesFolder().getChildFile("x/b.rz_table")}))
            << "each user wavetable is hashed once, by the rebuild and its import together; no other file";

        // An injected BUSY failure is retried again.
        QXVDatabaseTestHooks::setFault(QXVInjectedFault{"SELECT COUNT", 1, 1, 5});
        EXPECT_EQ(countRows<QXVDBTag>(), 242);
        EXPECT_EQ(QXVDatabaseTestHooks::getInjectedFailureCount(), 1);
        QXVDatabaseTestHooks::setFault(std::nullopt);

        const auto lines = logTextsFrom("Beginning database rebuild.");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "INFO Beginning database rebuild.");
        EXPECT_EQ(countLines("Database rebuild complete."), 1);
        EXPECT_EQ(countLines("Database rebuild proceeding with no network connection."), 1);
        EXPECT_EQ(countLines("User wavetables: 2 on disk, 2 unindexed."), 1);
        EXPECT_EQ(messagesNamed(QXVMessageNames::CONTENT_QUERY_CHANGED), 3u);
        EXPECT_EQ(messagesNamed(QXVMessageNames::PACK_QUERY_CHANGED), 3u);
        EXPECT_EQ(caseFake.countExchanges("/api/v2/graphql"), 0u) << "unreachable: no detail asked";

        // The processor is a fixture member and would outlive this round, whereas the folders and
        // the back-end it uses end with the loop body. Hence it is closed here, after the recorder
        // that points to it.
        bus.reset();
        processor.reset();
    }
}

TEST_F(DatabaseRebuild, EveryCommittedRowIsInTheBackup)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeProcessor();
    std::vector<QXVDBPreset> presets;
    for (int i = 0; i < 50; ++i)
        presets.push_back(makePreset("kept-" + std::to_string(i)));
    ASSERT_TRUE(records().upsertRecords(presets).value_or(false));
    // The check fails with two rows.
    QXVDatabaseTestHooks::setQuickCheckResult(std::vector<std::string>{"row 1 bad", "row 2 bad"});
    processor->database->getAdmin()->reinitializeDatabase();
    // The replaced result must be gone before the repair, or the check of the rebuilt database
    // would report the two bad rows as well.
    QXVDatabaseTestHooks::setQuickCheckResult(std::nullopt);
    ASSERT_FALSE(database().isHealthy());
    repair();

    const auto backups = backupsIn(supportFolder());
    ASSERT_FALSE(backups.empty());
    SQLite::Database kept(backups.front().getFullPathName().toStdString(), SQLite::OPEN_READONLY);
    // The same rows are counted on both sides: all 50 are in the backup and none in the new
    // database, whose content comes from the disk and not from the old tables.
    EXPECT_EQ(singleInt(kept, "SELECT COUNT(*) FROM preset WHERE name LIKE 'name kept-%'"), 50);
    EXPECT_EQ(countRows<QXVDBPreset>("WHERE name LIKE 'name kept-%'"_sql), 0);
}

TEST_F(DatabaseRebuild, EveryRepairKeepsItsOwnBackupAndATakenNameGetsANumber)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    writeHealthyDatabase();
    damage(databaseFile(), Damage::zeroFilled);
    makeProcessor();
    repair();
    const auto first = backupsIn(supportFolder());
    ASSERT_EQ(first.size(), 1u);
    juce::MemoryBlock firstBytes;
    ASSERT_TRUE(first.front().loadFileAsData(firstBytes));

    // The recorder and the processor are closed before the file is damaged a second time, so that
    // no open connection can write to it or bring its journals back.
    bus.reset();
    processor.reset();
    damage(databaseFile(), Damage::cutTo20000);
    juce::File(databaseFile().getFullPathName() + "-wal").deleteFile();
    juce::File(databaseFile().getFullPathName() + "-shm").deleteFile();
    // Every name of the next ten seconds is taken (by a journal alone).
    std::set<juce::String> placeholders;
    // Ten names are taken in advance because the second in which the repair makes its stamp is not
    // known. The repair must reach its backup within ten seconds, or it would find a free name and
    // the test would fail.
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < 10; ++s)
    {
        const std::time_t at = now + s;
        std::tm utc{};
        gmtime_r(&at, &utc);
        char stamp[32] = {};
        std::strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%SZ", &utc);
        // Only the -shm name of each stamp is taken, never the .db itself. The repair must
        // therefore treat a stamp as used as soon as one file of its group exists, and not look
        // for the database alone.
        const auto name = "brenvik_corrupt_backup-" + juce::String(stamp) + ".db-shm";
        ASSERT_TRUE(supportFolder().getChildFile(name).replaceWithText("taken"));
        placeholders.insert(name);
    }
    makeProcessor();
    repair();

    juce::MemoryBlock stillFirst;
    ASSERT_TRUE(juce::File(first.front()).loadFileAsData(stillFirst));
    EXPECT_TRUE(stillFirst == firstBytes) << "the first backup is kept";
    std::vector<juce::File> added;
    // Taking away the first backup and the ten placeholders leaves just what the second repair
    // wrote.
    for (const auto& file : backupsIn(supportFolder()))
        if (file != first.front() && placeholders.count(file.getFileName()) == 0)
            added.push_back(file);
    ASSERT_EQ(added.size(), 1u) << "the second database, without journals";
    // Numbering starts at 2: the name without a number counts as the first.
    EXPECT_TRUE(added.front().getFileName().endsWith("Z-2.db")) << added.front().getFileName();
    EXPECT_TRUE(isBackupName(added.front().getFileName().replace("Z-2.db", "Z.db")));
    for (const auto& name : placeholders)
        EXPECT_EQ(supportFolder().getChildFile(name).loadFileAsString(), "taken");
}

TEST_F(DatabaseRebuild, ADatabaseInMemoryIsBuiltAnewWithoutABackup)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeProcessor(":memory:");
    // The job is run directly, as a new database in memory is healthy and so has no issue whose
    // button could be pressed.
    runJob(std::make_shared<QXVRebuildDatabaseJob>(processor.get()));
    EXPECT_EQ(countLines("Database rebuild complete."), 1);
    EXPECT_TRUE(backupsIn(supportFolder()).empty());
    EXPECT_EQ(countRows<QXVDBTag>(), 242);
}

TEST_F(DatabaseRebuild, AFailedBackupLeavesTheOldFileServingAndTheRepairOfferedAgain)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeProcessor();
    ASSERT_TRUE(records().upsertRecord(makePreset("kept-1")).value_or(false));
    juce::MemoryBlock before;
    ASSERT_TRUE(databaseFile().loadFileAsData(before));
    std::vector<juce::String> tried;
    // The replaced copy step notes which file it was asked for and then fails. It holds a
    // reference to a local variable, so it must be removed before the test ends, which the line
    // after the job does.
    QXVDatabaseManager::setBackupCopyForTesting(
        [&tried](const juce::File& from, const juce::File&)
        {
            tried.push_back(from.getFileName());
            return false;
        });
    runJob(std::make_shared<QXVRebuildDatabaseJob>(processor.get()));
    QXVDatabaseManager::setBackupCopyForTesting(nullptr);

    // One entry means that the rebuild stopped at the first failed copy: it neither tried again
    // nor went on to another file.
    EXPECT_EQ(tried, std::vector<juce::String>{"brenvik.db"});
    EXPECT_EQ(logTextsAt("ERROR", "Database rebuild failed: the new library could not be built; the library "
                                  "stays as it was.")
                  .size(),
              1u);
    EXPECT_EQ(countLines("Database rebuild complete."), 0);
    EXPECT_EQ(processor->countIssues<QXVIssues::CorruptDatabase>(), 1);
    EXPECT_TRUE(backupsIn(supportFolder()).empty());
    EXPECT_FALSE(juce::File(database().getRebuildPath()).exists()) << "the new file is gone";
    juce::MemoryBlock after;
    ASSERT_TRUE(databaseFile().loadFileAsData(after));
    EXPECT_TRUE(after == before) << "the old file is untouched";
    EXPECT_EQ(countRows<QXVDBPreset>("WHERE name = ?"_sql, {"name kept-1"}), 1) << "the old file serves on";
    // The old database must still accept writes after the failed repair, and not only answer
    // queries.
    ASSERT_TRUE(records().upsertRecord(makePreset("kept-2")).value_or(false));
    EXPECT_EQ(countRows<QXVDBPreset>("WHERE name LIKE 'name kept-%'"_sql), 2);
}

TEST_F(DatabaseRebuild, AnotherInstanceOnTheFileFollowsTheRepairOnce)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    writeLibrary();
    makeProcessor();
    // A second processor with its own connection to the same file. It writes a row that the
    // rebuild cannot find on disk, so the row's absence later shows that this instance reads the
    // new content.
    RebuildProcessor other(fake.baseUrl());
    ASSERT_TRUE(other.database->getRecords()->upsertRecord(makePreset("before")).value_or(false));

    // The database is healthy here and offers no repair, so the job is started directly; it
    // rebuilds all the same.
    runJob(std::make_shared<QXVRebuildDatabaseJob>(processor.get()));
    ASSERT_EQ(countLines("Database rebuild complete."), 1);
    ASSERT_FALSE(backupsIn(supportFolder()).empty());

    // The other instance's next operation runs on the new file.
    const auto packs =
        other.database->getRecords()->getUserPresetPacks().value_or(std::vector<QXVDBPresetPack>());
    std::set<std::string> names;
    for (const auto& pack : packs)
        names.insert(pack.name);
    EXPECT_EQ(names.count("Bass Pack") + names.count("Pad Pack"), 2u) << "the packs of the new file";
    EXPECT_EQ(countLines("Database file was repaired by another instance; reopened."), 1);
    EXPECT_EQ(
        other.database->getAccess().getCount<QXVDBPreset>("WHERE name = ?"_sql, {"name before"}).value_or(-1),
        0);

    // Its own repair afterwards moves nothing.
    const auto backups = backupsIn(supportFolder());
    // This job meets a file that was repaired since its instance first opened it. It must stop
    // there: a second rebuild would add a backup of the good library and a second "complete" line.
    auto job = std::make_shared<QXVRebuildDatabaseJob>(&other);
    other.pools->addJob(job, {}, {});
    ASSERT_TRUE(waitFor([&] { return !other.pools->containsJob(job); }));
    EXPECT_EQ(countLines("Library was already repaired; reopened."), 1);
    EXPECT_EQ(backupsIn(supportFolder()), backups);
    EXPECT_EQ(countLines("Database rebuild complete."), 1);
}

//==============================================================================
// Factory verification.
namespace
{
// The verification runs against a reachable back-end and a database in memory, with the library on
// disk and none of u1, u2 and u3 indexed. Each test then adds the records and answers it needs.
class FactoryVerification : public DatabaseRebuild
{
protected:
    void SetUp() override
    {
        fake.setHealth(FakeBackend::Health::ok);
        writeLibrary();
        makeProcessor(":memory:");
    }

    // Runs the verification of one kind alone and waits for its requests.
    template <typename T> std::vector<std::shared_ptr<QXVRequestBase>> verify()
    {
        // The step is called on the job directly, on this thread and without a pool, so no other
        // part of the rebuild takes place. The job only sends the requests; their answers arrive
        // later, so the list is copied and waited for. With no requests all_of is true at once and
        // the wait ends immediately.
        QXVRebuildDatabaseJob job(processor.get());
        job._verifyFactoryRecords<T>();
        const auto requests = job.getRequests();
        // EXPECT is used because an ASSERT returns without a value, which a function with a result
        // does not allow.
        EXPECT_TRUE(waitFor(
            [&]
            {
                return std::all_of(requests.begin(), requests.end(),
                                   [](const auto& r) {
                                       return r->state.load() == static_cast<int>(QXVRequestState::Finished);
                                   });
            }));
        return requests;
    }
};
} // namespace

TEST_F(FactoryVerification, CountsTheItemsOnDiskAndAsksForTheUnindexedOnesOnly)
{
    auto record = contentRecord<QXVDBPreset>(u2, "Two", true, "content_folder");
    ASSERT_TRUE(records().upsertRecord(record).value_or(false));
    // This folder's name is not a uuid. It counts as on disk but is neither reported as unindexed
    // nor asked for: u1, u2 and "notes" make 3 on disk, u2 has its record, and so only u1 is left.
    writePresetFile(factoryFolder().getChildFile("Presets/notes/preset.xml"), "notes");
    // The null answer ends the request without writing a record, so the counts below are not
    // changed by the answers.
    fake.setDetailDefault("harlunePreset", FakeBackend::detailNull("harlunePreset"));

    const auto presets = verify<QXVDBPreset>();
    verify<QXVDBWavetable>();
    verify<QXVDBSample>();

    EXPECT_EQ(logTextsAt("INFO", "Presets: 3 on disk, 1 unindexed.").size(), 1u);
    // The second wavetable on disk is the default one that belongs to the start-up records. It is
    // indexed already, which leaves u3 as the only unindexed one.
    EXPECT_EQ(logTextsAt("INFO", "Wavetables: 2 on disk, 1 unindexed.").size(), 1u) << "with the default one";
    EXPECT_EQ(logTextsAt("INFO", "Samples: 0 on disk, 0 unindexed.").size(), 1u);
    EXPECT_EQ(fake.detailIdsAsked("harlunePreset"), std::vector<std::string>{u1});
    EXPECT_EQ(fake.detailIdsAsked("wavetable"), std::vector<std::string>{u3})
        << "the folder holding the file";
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets.front()->poolType, 2);
    EXPECT_FALSE(presets.front()->affectsConnectionState);
    const auto sent = fake.exchangesTo("/api/v2/graphql");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().method, "POST");
    // The first exchange belongs to u1, since the presets were verified and waited for before the
    // wavetables were started. The id travels in the query string although the request is a POST.
    EXPECT_EQ(sent.front().queryValue("variables"), "{\"id\":\"" + std::string(u1) + "\"}");
}

TEST_F(FactoryVerification, EachDetailAnswerEndsInItsRecordOrItsWarning)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeBackend&)> answer;
        juce::String warning; // empty: the record is written
        // A second warning, which the parsing of the answer logs by itself. Both lines are
        // expected in these cases: an answer with errors logs "Parsed JSON string contained
        // errors" and the rebuild's own "Invalid JSON in detail response".
        juce::String ownWarning;
    };
    const auto item = detailObject<QXVDBPreset>(u1);
    // The answers fall into four groups: a failed request (404, 503), a body that is no JSON or
    // reports errors, an answer without a usable item (data null or empty, item null or an array),
    // and the item itself. Only the last may write a record; each of the others must end in
    // exactly one rebuild warning.
    const std::vector<Case> cases = {
        {"404",
         [](FakeBackend& f) { f.setDetail("harlunePreset", u1, FakeBackend::detailNotFound()); },
         "Detail request failed during database rebuild.",
         {}},
        {"not json", [](FakeBackend& f) { f.setDetail("harlunePreset", u1, FakeBackend::detailNotJson()); },
         "Invalid JSON in detail response during database rebuild.", "Attempted to parse malformed JSON"},
        {"errors", [](FakeBackend& f) { f.setDetail("harlunePreset", u1, FakeBackend::detailErrors()); },
         "Invalid JSON in detail response during database rebuild.", "Parsed JSON string contained errors"},
        {"data null",
         [](FakeBackend& f) {
             f.setDetail("harlunePreset", u1, FakeAnswer::json({{"data", nullptr}}));
         },
         "Null detail data in response during database rebuild.",
         {}},
        {"data empty",
         [](FakeBackend& f) {
             f.setDetail("harlunePreset", u1, FakeAnswer::json({{"data", nlohmann::json::object()}}));
         },
         "Null detail data in response during database rebuild.",
         {}},
        {"item null",
         [](FakeBackend& f) { f.setDetail("harlunePreset", u1, FakeBackend::detailNull("harlunePreset")); },
         "Null detail data in response during database rebuild.",
         {}},
        {"item array",
         [](FakeBackend& f) {
             f.setDetail("harlunePreset", u1,
                         FakeBackend::detailFound("harlunePreset", nlohmann::json::array()));
         },
         "Null detail data in response during database rebuild.",
         {}},
        {"503",
         [](FakeBackend& f) { f.setDetail("harlunePreset", u1, FakeAnswer::withStatus(503)); },
         "Detail request failed during database rebuild.",
         {}},
        {"the item",
         [item](FakeBackend& f)
         { f.setDetail("harlunePreset", u1, FakeBackend::detailFound("harlunePreset", item)); },
         {},
         {}},
    };
    // Only u1 is unindexed.
    ASSERT_TRUE(records()
                    .upsertRecord(contentRecord<QXVDBPreset>(u2, "Two", true, "content_folder"))
                    .value_or(false));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The record is removed before each case, because the verification asks for nothing when
        // u1 is already indexed. The log is deleted too, so that the counts of one warning belong
        // to this case alone.
        records().removeRecord<QXVDBPreset>(u1);
        folders.productFolder().getChildFile("Logs/Tessaly.log").deleteFile();
        c.answer(fake);
        const auto before = fake.countExchanges();
        verify<QXVDBPreset>();
        const auto found = records().findRecord<QXVDBPreset>(u1);
        if (c.warning.isEmpty())
        {
            ASSERT_TRUE(found.has_value() && *found != nullptr);
            EXPECT_EQ((*found)->pack_id, packUuid1);
            // The tags of the item are written together with its record.
            EXPECT_EQ(countRows<QXVDBTagging>("WHERE taggable_uuid = ?"_sql, {u1}), 2);
        }
        else
        {
            // The outer value says that the query worked and the null pointer that it found
            // nothing. An empty outer value would mean a failed query and must not pass for a
            // missing record.
            EXPECT_TRUE(found.has_value() && *found == nullptr);
            EXPECT_EQ(logTextsAt("WARN", c.warning).size(), 1u);
        }
        if (c.ownWarning.isNotEmpty())
        {
            EXPECT_EQ(logTextsAt("WARN", c.ownWarning).size(), 1u);
        }
        EXPECT_EQ(fake.countExchanges(), before + 1) << "one detail POST and no download";
        // Not even the 503 may raise the maintenance issue or settle the connection state: these
        // requests are made not to affect it, so a missing item cannot make the whole back-end
        // look down.
        EXPECT_EQ(processor->countIssues<QXVIssues::MaintenanceMode>(), 0);
        EXPECT_FALSE(processor->requests->isConnectionStateKnown());
    }
}

TEST_F(FactoryVerification, AFullRebuildWaitsForTheRecordsAndQueuesNoDownload)
{
    // u1's answer comes late; the downloaded flags already see its record.
    auto item = detailObject<QXVDBPreset>(u1);
    // The delayed answers make the order matter: a rebuild that went on without waiting would
    // reach its last line before these records exist, and the lookups right after the job would
    // find nothing.
    fake.setDetail("harlunePreset", u1, FakeBackend::detailFound("harlunePreset", item, 300));
    fake.setDetail("harlunePreset", u2,
                   FakeBackend::detailFound("harlunePreset", detailObject<QXVDBPreset>(u2), 300));
    fake.setDetail("wavetable", u3,
                   FakeBackend::detailFound("wavetable", detailObject<QXVDBWavetable>(u3), 300));
    runJob(std::make_shared<QXVRebuildDatabaseJob>(processor.get()));

    EXPECT_EQ(countLines("Database rebuild complete."), 1);
    const auto one = records().findRecord<QXVDBPreset>(u1);
    ASSERT_TRUE(one.has_value() && *one != nullptr);
    EXPECT_TRUE((*one)->downloaded) << "its file is there";
    const auto three = records().findRecord<QXVDBWavetable>(u3);
    ASSERT_TRUE(three.has_value() && *three != nullptr);
    EXPECT_FALSE((*three)->downloaded) << "its file is one folder deeper than the factory layout";
    // A file download would go to some other path, so allowing only the health check and the
    // detail query proves that none was queued. The three detail queries are those for u1, u2 and
    // u3.
    for (const auto& exchange : fake.exchanges())
        EXPECT_TRUE(exchange.path == "/api/v1/health" || exchange.path == "/api/v2/graphql") << exchange.path;
    EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), 3u);
}

TEST_F(FactoryVerification, ADuplicateFolderIsAskedForOnceAndTheWaitEnds)
{
    // A second copy of u1 in another sub-folder. The log counts folders and not uuids, so u1 twice
    // and u2 once give 3 on disk and 3 unindexed.
    writePresetFile(factoryFolder().getChildFile("Presets/old").getChildFile(u1).getChildFile("preset.xml"),
                    u1);
    // The delay keeps the first request for u1 open while the second one is made, which is the
    // situation in which the two can meet.
    fake.setDetailDefault("harlunePreset", FakeBackend::detailNull("harlunePreset", 200));
    QXVRebuildDatabaseJob job(processor.get());
    job._verifyFactoryRecords<QXVDBPreset>();
    EXPECT_EQ(logTextsAt("INFO", "Presets: 3 on disk, 3 unindexed.").size(), 1u);
    const auto requests = job.getRequests();
    // The list has an entry for each folder. The entry for the repeated uuid must reach Finished
    // as well, or a rebuild that waits on this list would be held up.
    ASSERT_EQ(requests.size(), 3u) << "the twice-present uuid is waited for twice";
    EXPECT_TRUE(waitFor(
        [&]
        {
            return std::all_of(requests.begin(), requests.end(),
                               [](const auto& r)
                               { return r->state.load() == static_cast<int>(QXVRequestState::Finished); });
        }));
    const auto asked = fake.detailIdsAsked("harlunePreset");
    EXPECT_EQ(std::count(asked.begin(), asked.end(), std::string(u2)), 1);
    EXPECT_GE(std::count(asked.begin(), asked.end(), std::string(u1)), 1);
}

TEST_F(FactoryVerification, EverythingIndexedAsksNothing)
{
    for (const char* uuid : {u1, u2})
        ASSERT_TRUE(records()
                        .upsertRecord(contentRecord<QXVDBPreset>(uuid, "P", true, "content_folder"))
                        .value_or(false));
    QXVRebuildDatabaseJob job(processor.get());
    job._verifyFactoryRecords<QXVDBPreset>();
    // With an empty list the rebuild has nothing to wait for and can go straight on to its next
    // step.
    EXPECT_TRUE(job.getRequests().empty());
    EXPECT_EQ(logTextsAt("INFO", "Presets: 2 on disk, 0 unindexed.").size(), 1u);
}

TEST_F(FactoryVerification, AnUnreachableBackEndSkipsTheVerification)
{
    // The first round reaches a back-end that reports itself unavailable, the second a port where
    // nothing listens. Both must lead to the same rebuild without a network.
    for (const bool closed : {false, true})
    {
        SCOPED_TRACE(closed);
        folders.productFolder().getChildFile("Logs/Tessaly.log").deleteFile();
        fake.setHealth(FakeBackend::Health::unavailable);
        if (closed)
        {
            bus.reset();
            processor.reset();
            processor = std::make_unique<RebuildProcessor>(
                "http://127.0.0.1:" + juce::String(FakeBackend::closedPort()), ":memory:");
        }
        // The back-end is the same in both rounds, so the count is compared with its value before
        // the job and not with zero.
        const auto before = fake.countExchanges("/api/v2/graphql");
        runJob(std::make_shared<QXVRebuildDatabaseJob>(processor.get()));
        EXPECT_EQ(countLines("Database rebuild proceeding with no network connection."), 1);
        EXPECT_EQ(countLines("Database rebuild complete."), 1);
        EXPECT_EQ(logTextsAt("INFO", " on disk, ").size(), 1u) << "only the user wavetables' line";
        EXPECT_EQ(fake.countExchanges("/api/v2/graphql"), before);
        EXPECT_EQ(processor->countIssues<QXVIssues::MaintenanceMode>(), 0);
    }
}

TEST_F(FactoryVerification, AStopWhileTheAnswersStallEndsTheJobUntouched)
{
    // u1 is answered at once, the others never. Once u1's record is in,
    // its file goes: the downloaded-flag step would clear its flag.
    fake.setDetail("harlunePreset", u1,
                   FakeBackend::detailFound("harlunePreset", detailObject<QXVDBPreset>(u1)));
    // The default applies to ids without an answer of their own, so u1 is still answered while u2
    // and u3 hang.
    fake.setDetailDefault("harlunePreset", FakeAnswer::stalled());
    fake.setDetailDefault("wavetable", FakeAnswer::stalled());
    auto job = std::make_shared<QXVRebuildDatabaseJob>(processor.get());
    processor->pools->addJob(job, {}, {});
    // Two detail queries have arrived, but at most one of them, u1's, gets an answer. From here on
    // the job can only be waiting, and the stop below is sure to hit that wait.
    ASSERT_TRUE(fake.waitForExchanges(2, 10000, "/api/v2/graphql"));
    ASSERT_TRUE(waitFor([&] { return records().findRecord<QXVDBPreset>(u1).value_or(nullptr) != nullptr; }));
    ASSERT_TRUE(records().findRecord<QXVDBPreset>(u1).value_or(nullptr)->downloaded);
    // Deleting the file is the trap for the step that must not run: if it ran, it would find no
    // file and set the flag to false. The flag has to be true beforehand, which the line above
    // makes certain.
    ASSERT_TRUE(processor->content->getPresetAssetFile(u1, 0).deleteFile());
    job->signalJobShouldExit();
    // The stalled answers never come, so leaving the pool within 5 seconds shows that the stop
    // itself ended the wait.
    ASSERT_TRUE(waitFor([&] { return !processor->pools->containsJob(job); }, 5000));

    const auto lines = logTextsFrom("Beginning database rebuild.");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "WARN Database rebuild cancelled before completion.");
    EXPECT_EQ(countLines("Database rebuild complete."), 0);
    EXPECT_TRUE(records().findRecord<QXVDBPreset>(u1).value_or(nullptr)->downloaded)
        << "the downloaded-flag step did not run";
    EXPECT_EQ(countRows<QXVDBWavetable>("WHERE factory = ?"_sql, {false}), 0) << "no user wavetable imported";
}

//==============================================================================
TEST_F(DatabaseRebuild, DownloadedFlagsFollowTheFiles)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeProcessor(":memory:");
    struct Case
    {
        const char* uuid;
        bool downloaded;
        int file; // 0 missing, 1 present, 2 empty, 3 a folder
        bool expected;
    };
    // Four of the six records change: the missing file, the empty file and the folder clear a set
    // flag, and the present file sets a cleared one. The empty file whose flag is already false
    // changes nothing in the record, yet it is still deleted from the disk.
    const std::vector<Case> cases = {
        {"a0000000-0000-4000-8000-000000000001", true, 0, false},
        {"a0000000-0000-4000-8000-000000000002", false, 1, true},
        {"a0000000-0000-4000-8000-000000000003", true, 2, false},
        {"a0000000-0000-4000-8000-000000000004", false, 2, false},
        {"a0000000-0000-4000-8000-000000000005", true, 3, false},
        {"a0000000-0000-4000-8000-000000000006", true, 1, true},
    };
    for (const auto& c : cases)
    {
        auto record = contentRecord<QXVDBSample>(c.uuid, "S", true, "content_folder");
        record.downloaded = c.downloaded;
        ASSERT_TRUE(records().upsertRecord(record).value_or(false));
        const auto file = processor->content->getSampleContentFile(c.uuid, 0);
        if (c.file == 1)
        {
            ASSERT_TRUE(writeBytes(file, juce::MemoryBlock("abc", 3), false));
        }
        else if (c.file == 2)
        {
            ASSERT_TRUE(writeEmptyFile(file));
        }
        else if (c.file == 3)
        {
            // A folder at the path of the content file does not count as the content. The flag is
            // cleared, but the folder stays, unlike an empty file.
            ASSERT_TRUE(file.createDirectory());
        }
    }
    // The trace starts after the records were written, so it sees the statements of the sync
    // alone.
    StatementTrace trace;
    QXVRebuildDatabaseJob job(processor.get());
    job._syncDownloadedFlags<QXVDBSample>();
    job._syncDownloadedFlags<QXVDBWavetable>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uuid);
        const auto found = records().findRecord<QXVDBSample>(c.uuid);
        ASSERT_TRUE(found.has_value() && *found != nullptr);
        EXPECT_EQ((*found)->downloaded, c.expected);
        if (c.file == 2)
        {
            EXPECT_FALSE(processor->content->getSampleContentFile(c.uuid, 0).exists())
                << "the empty file is deleted";
        }
        if (c.file == 3)
        {
            EXPECT_TRUE(processor->content->getSampleContentFile(c.uuid, 0).isDirectory());
        }
    }
    // Four changed samples go into a single statement. One write for each record would give four
    // matches here.
    EXPECT_EQ(trace.matching("REPLACE INTO \"sample\"").size(), 1u) << "one write for the kind";
    EXPECT_EQ(trace.matching("REPLACE INTO \"wavetable\"").size(), 0u) << "none where nothing changed";
}

TEST_F(DatabaseRebuild, TheSessionPresetIsCheckedWithoutBeingLoaded)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeProcessor(":memory:");
    const std::string userUuid = "b0000000-0000-4000-8000-000000000001";
    // A user preset whose file does not exist. The back-end cannot supply it again, so this is the
    // one case that must raise an issue.
    auto user = contentRecord<QXVDBPreset>(userUuid, "Mine", false, "/nowhere/Mine.xml");
    ASSERT_TRUE(records().upsertRecord(user).value_or(false));
    ASSERT_TRUE(records()
                    .upsertRecord(contentRecord<QXVDBPreset>(u1, "One", true, "content_folder"))
                    .value_or(false));
    writePresetFile(processor->content->getPresetAssetFile(u1, 0), u1);

    struct Case
    {
        juce::String uid;
        int missingUserIssues;
    };
    // In order: no preset loaded, a preset without a record, a factory preset whose file is
    // present, and the user preset whose file is missing.
    for (const auto& c : std::vector<Case>{{"", 0},
                                           {"c0000000-0000-4000-8000-00000000000c", 0},
                                           {juce::String(u1), 0},
                                           {juce::String(userUuid), 1}})
    {
        SCOPED_TRACE(c.uid);
        // Issues left by the case before are removed, so that the count belongs to this case.
        for (const auto& issue : processor->issues->getIssues())
            processor->issues->removeIssue(issue);
        auto& meta = processor->presets->getPresetMeta();
        // Only the description of the session's preset is set. No preset is actually loaded, and
        // the check has to work from the uid alone.
        meta.uid = c.uid;
        meta.name = "Loaded";
        QXVRebuildDatabaseJob job(processor.get());
        job._checkSessionPreset();
        runMessageLoopFor(50);
        EXPECT_EQ(processor->countIssues<QXVIssues::MissingUserContent<QXVDBPreset>>(), c.missingUserIssues);
        EXPECT_EQ(fake.countExchanges(), 0u) << "nothing downloaded";
        EXPECT_TRUE(processor->requests->getQueuedRequests().empty());
    }
}

TEST_F(DatabaseRebuild, UserWavetablesAreImportedOnceAndOnlyWhenNew)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeProcessor(":memory:");
    HashCounter hashes;
    const auto run = [&]
    {
        folders.productFolder().getChildFile("Logs/Tessaly.log").deleteFile();
        // The hashes are cleared with the log before each run, so the later expectations are for
        // one run and not a running total.
        hashes.clear();
        QXVRebuildDatabaseJob job(processor.get());
        EXPECT_TRUE(job._importUserWavetables());
        runMessageLoopFor(50);
    };
    const auto a = getImportedWavetablesFolder().getChildFile("a.rz_table");
    const auto b = getImportedWavetablesFolder().getChildFile("x/b.rz_table");
    run();
    EXPECT_EQ(logTextsAt("INFO", "User wavetables").size(), 0u) << "no folder: no line";
    getImportedWavetablesFolder().createDirectory();
    run();
    EXPECT_EQ(logTextsAt("INFO", "User wavetables").size(), 0u) << "no file: no line";

    writeUserWavetable(a, 2048);
    writeUserWavetable(b, 4096);
    run();
    EXPECT_EQ(logTextsAt("INFO", "User wavetables: 2 on disk, 2 unindexed.").size(), 1u);
    ASSERT_TRUE(waitFor([&] { return countRows<QXVDBWavetable>("WHERE factory = ?"_sql, {false}) == 2; }));
    EXPECT_EQ(hashes.taken(), eachOnce({a, b})) << "the import takes the uuids along";
    run();
    EXPECT_EQ(logTextsAt("INFO", "User wavetables: 2 on disk, all indexed.").size(), 1u);
    runMessageLoopFor(100);
    EXPECT_EQ(countRows<QXVDBWavetable>("WHERE factory = ?"_sql, {false}), 2);
    // Files that are already indexed are hashed once again in each run, since the uuid that is
    // compared with the records comes from the file's bytes. What must not happen is a second hash
    // of the same file by the import.
    EXPECT_EQ(hashes.taken(), eachOnce({a, b}));

    // One new beside two indexed: the new one is imported, each file still hashed once.
    const auto c = getImportedWavetablesFolder().getChildFile("c.rz_table");
    writeUserWavetable(c, 1024);
    run();
    EXPECT_EQ(logTextsAt("INFO", "User wavetables: 3 on disk, 1 unindexed.").size(), 1u);
    ASSERT_TRUE(waitFor([&] { return countRows<QXVDBWavetable>("WHERE factory = ?"_sql, {false}) == 3; }));
    EXPECT_EQ(hashes.taken(), eachOnce({a, b, c}));
    // Uuid and path are asked for together, so the new record must belong to exactly this file and
    // not just raise the total to three.
    EXPECT_EQ(countRows<QXVDBWavetable>("WHERE uuid = ? AND path = ?"_sql,
                                        {uuidFromFileHash(c), c.getFullPathName().toStdString()}),
              1)
        << "the record carries the uuid of the file's bytes";
}

//==============================================================================
// Other processes on the same file.
TEST_F(DatabaseRebuild, AnotherProcessStillWritingDuringTheRepairWritesIntoTheNewLibrary)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    writeLibrary();
    makeProcessor();
    const auto childFolder = folders.root().getChildFile("child");
    const auto written = folders.root().getChildFile("written");
    const auto go = folders.root().getChildFile("go");
    const auto closed = folders.root().getChildFile("closed");
    // The processes signal each other through files. The child writes 20 "child-pre" rows, creates
    // "written" and waits with its connection open; once "go" exists it writes 100 "child-post"
    // rows, closes the database and creates "closed". The repair runs between the two halves.
    DatabaseChild child(childFolder, databaseFile(),
                        {"raw-writes", "20", written.getFullPathName(), go.getFullPathName(), "100",
                         closed.getFullPathName()});
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(waitFor([&] { return written.exists(); }));

    runJob(std::make_shared<QXVRebuildDatabaseJob>(processor.get()));
    ASSERT_EQ(countLines("Database rebuild complete."), 1);
    ASSERT_TRUE(go.replaceWithText("go"));
    ASSERT_TRUE(child.finishedWith(0));
    ASSERT_TRUE(closed.exists());

    // The file keeps every row of the rebuild and, after them, the child's
    // later writes: its connection is on the same file, under the same lock.
    EXPECT_EQ(quickCheck(databaseFile()), "ok");
    EXPECT_FALSE(juce::File(databaseFile().getFullPathName() + "-journal").exists());
    EXPECT_FALSE(juce::File(databaseFile().getFullPathName() + "-wal").exists());
    EXPECT_EQ(countRows<QXVDBTag>(), 242);
    // The pack id is the folder's name in capitals. Its six presets come from the rebuild, so they
    // show that the child's later writes did not overwrite the new content.
    EXPECT_EQ(countRows<QXVDBPreset>("WHERE pack_id = ?"_sql, {"BASS PACK"}), 6);
    EXPECT_EQ(countRows<QXVDBPreset>("WHERE name LIKE 'child-pre-%'"_sql), 0);
    EXPECT_EQ(countRows<QXVDBPreset>("WHERE name LIKE 'child-post-%'"_sql), 100);
    // The backup holds the file as it was before the repair.
    const auto backups = backupsIn(supportFolder());
    ASSERT_FALSE(backups.empty());
    SQLite::Database kept(backups.front().getFullPathName().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(singleInt(kept, "SELECT COUNT(*) FROM preset WHERE name LIKE 'child-post-%'"), 0);
    // The 20 early rows were committed before the repair and so are in the backup but not in the
    // new library. For the 100 later ones it is the other way round.
    EXPECT_EQ(singleInt(kept, "SELECT COUNT(*) FROM preset WHERE name LIKE 'child-pre-%'"), 20);
}

TEST_F(DatabaseRebuild, TwoProcessesRepairingAtOnceMakeOneBackupAndOneRebuild)
{
    using Outcome = QXVDatabaseReplaceResult::Outcome;
    // Which child gets to the file first is a matter of chance, so the race is run ten times, each
    // with fresh folders and a freshly damaged file.
    for (int run = 0; run < 10; ++run)
    {
        SCOPED_TRACE(run);
        ScopedTestFolders caseFolders;
        writeHealthyDatabase();
        damage(databaseFile(), Damage::zeroFilled);
        const auto root = caseFolders.root();
        const auto go = root.getChildFile("go");
        std::vector<std::unique_ptr<DatabaseChild>> children;
        for (int i = 0; i < 2; ++i)
        {
            const auto name = juce::String(i);
            children.push_back(std::make_unique<DatabaseChild>(
                root.getChildFile("child" + name), databaseFile(),
                juce::StringArray{"repair", root.getChildFile("ready" + name).getFullPathName(),
                                  go.getFullPathName(),
                                  root.getChildFile("result" + name).getFullPathName()}));
            ASSERT_TRUE(children.back()->started);
        }
        // Both have opened the damaged file before either repairs.
        ASSERT_TRUE(waitFor(
            [&] { return root.getChildFile("ready0").exists() && root.getChildFile("ready1").exists(); }));
        ASSERT_TRUE(go.replaceWithText("go"));
        // A multiset ignores the order: either child may do the rebuild, but one must report
        // "rebuilt" and the other "alreadyRepaired". Two equal outcomes fail.
        std::multiset<int> outcomes;
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(children[static_cast<size_t>(i)]->finishedWith(0));
            outcomes.insert(root.getChildFile("result" + juce::String(i)).loadFileAsString().getIntValue());
        }
        EXPECT_EQ(outcomes, (std::multiset<int>{static_cast<int>(Outcome::rebuilt),
                                                static_cast<int>(Outcome::alreadyRepaired)}));
        int databases = 0;
        // Only names ending in .db are counted, since journals kept with a backup would otherwise
        // look like further backups.
        for (const auto& file : backupsIn(supportFolder()))
            databases += file.getFileName().endsWith(".db") ? 1 : 0;
        EXPECT_EQ(databases, 1);
        EXPECT_EQ(quickCheck(databaseFile()), "ok");
    }
}

TEST_F(DatabaseRebuild, ALibraryBusyInAnotherInstanceIsLeftAloneAndTheIssueQueuedAgain)
{
    fake.setHealth(FakeBackend::Health::unavailable);
    makeProcessor();
    QXVDatabaseFileLock other;
    // The test itself holds the lock file beside the database, in place of another instance. It
    // keeps it until the test ends, so the job never gets the lock.
    ASSERT_TRUE(other.acquire(juce::File(databaseFile().getFullPathName() + ".lock"), 0, {}));
    auto job = std::make_shared<QXVRebuildDatabaseJob>(processor.get());
    processor->pools->addJob(job, {}, {});
    // The stop must come after the job has begun; a job stopped earlier might not log the line
    // that the test expects.
    ASSERT_TRUE(waitForLog("Beginning database rebuild."));
    // A stop ends the wait for the lock early, as its 10 s would.
    job->signalJobShouldExit();
    ASSERT_TRUE(waitFor([&] { return !processor->pools->containsJob(job); }));
    EXPECT_EQ(countLines("Database rebuild failed: the library is busy in another instance."), 1);
    EXPECT_EQ(processor->countIssues<QXVIssues::CorruptDatabase>(), 1);
    EXPECT_TRUE(backupsIn(supportFolder()).empty());
    // The lock is still held at this point, so ordinary queries must not depend on it.
    EXPECT_EQ(countRows<QXVDBTag>(), 242) << "the library serves on";
}
