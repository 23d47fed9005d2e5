/*
 * Tests a manager from outside: which file it opens, what it leaves behind when closed, its
 * one-time repair of taggings and the replacement of its connection under load. A flag in the
 * global settings decides whether the repair runs at a start, so tests set it back to false
 * between two managers to get another run. Several results are read through a separate raw
 * connection once the manager is closed, so they show what is really in the file.
 */
#include "DatabaseTestSupport.h"

#include "constants/QXVSettingsKeys.h"
#include "managers/database_manager/services/QXVDatabaseAdmin.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseSearch.h"
#include "managers/database_manager/services/QXVDatabaseTags.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"

#include <thread>

using namespace tessaly::test;

namespace
{
class ManagerTest : public ::testing::Test
{
protected:
    juce::File defaultFile() const { return folders.productFolder().getChildFile("brenvik.db"); }

    // Reads the value held in memory. A flag that was never set counts as false.
    bool sanitizedFlag() const
    {
        return processor.globalInfo->getBool(globalSettingsKeys().PRESET_TAGGINGS_SANITIZED, false);
    }

    // Reads the settings file itself, so it shows that the flag was saved and not just changed in
    // memory. A missing or unreadable file gives false.
    bool settingsFileSaysSanitized() const
    {
        const auto xml = juce::parseXML(folders.productFolder().getChildFile("global.settings"));
        return xml != nullptr && xml->getStringAttribute("PRESET_TAGGINGS_SANITIZED") == "1";
    }

    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
};

// Three preset taggings on pack tags, the same tags on a pack, and a preset tag on a preset.
void writeTaggingFixture(QXVDatabaseStorage& storage)
{
    for (const auto& [uuid, type] : std::vector<std::pair<std::string, std::string>>{
             {"genre", "Brenvikaudio::Content::Tag::HarlunePresetPackGenre"},
             {"style", "Brenvikaudio::Content::Tag::HarlunePresetPackStyle"},
             {"instrument", "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory"}})
    {
        QXVDBTag tag;
        tag.uuid = uuid;
        tag.name = uuid;
        tag.type = type;
        storage.replace(tag);
    }
    storage.replace(makePreset("p1"));
    storage.replace(makePreset("p2"));
    QXVDBPresetPack pack;
    pack.uuid = "pack";
    storage.replace(pack);
    const auto tagging = [](const char* tag, const char* target, const char* type)
    {
        QXVDBTagging t;
        t.tag_uuid = tag;
        t.taggable_uuid = target;
        t.taggable_type = type;
        return t;
    };
    // Of these seven rows the first three are invalid: a pack tag on a preset. The next two carry
    // the same tags on a pack and must survive, so a repair that looked at the tag alone would
    // delete too much.
    storage.replaceRange(std::vector<QXVDBTagging>{
        tagging("genre", "p1", "preset"), tagging("style", "p1", "preset"), tagging("genre", "p2", "preset"),
        tagging("genre", "pack", "preset_pack"), tagging("style", "pack", "preset_pack"),
        tagging("instrument", "p1", "preset"), tagging("instrument", "p2", "preset")});
}
} // namespace

TEST_F(ManagerTest, AnEmptyPathUsesTheSupportFolderAndTheClosedFileLeavesNoSideFiles)
{
    {
        QXVDatabaseManager manager(&processor, {});
        EXPECT_EQ(manager.getDatabasePath(), defaultFile().getFullPathName());
        EXPECT_EQ(manager.getJournalMode(), QXVJournalMode::Delete);
        EXPECT_TRUE(manager.isHealthy());
        EXPECT_EQ(manager.getIntegrityCheckText(), "0_ok");
        EXPECT_TRUE(defaultFile().existsAsFile());
        // The services have unrelated types, and the casts to void* let one list hold them all.
        for (auto* service :
             {static_cast<void*>(manager.getAdmin()), static_cast<void*>(manager.getRecords()),
              static_cast<void*>(manager.getTags()), static_cast<void*>(manager.getSearch()),
              static_cast<void*>(manager.getFavorites()), static_cast<void*>(manager.getUserContent())})
            EXPECT_NE(service, nullptr);
    }
    EXPECT_FALSE(folders.productFolder().getChildFile("brenvik.db-wal").exists());
    EXPECT_FALSE(folders.productFolder().getChildFile("brenvik.db-shm").exists());
    EXPECT_FALSE(folders.productFolder().getChildFile("brenvik.db-journal").exists());
    auto db = openRaw(defaultFile());
    // With no waiting, a lock that is still held makes the next statement throw at once.
    db->setBusyTimeout(0);
    // An exclusive transaction can start only when no other connection holds a lock on the file,
    // so this proves the manager let go of it.
    EXPECT_NO_THROW(db->exec("BEGIN EXCLUSIVE"));
    db->exec("ROLLBACK");
}

TEST_F(ManagerTest, TheTaggingRepairRemovesPresetTaggingsOfPackTagsOnce)
{
    {
        QXVDatabaseManager manager(&processor, {});
        writeTaggingFixture(manager.getAccess().storage());
    }
    // The first manager set the flag at its start, before the fixture was written, so without this
    // reset the next one would skip the repair.
    processor.globalInfo->setProperty(globalSettingsKeys().PRESET_TAGGINGS_SANITIZED, false);

    {
        QXVDatabaseManager manager(&processor, {});
        EXPECT_EQ(logTextsAt("WARN", "invalid preset taggings"),
                  std::vector<juce::String>{"Found 3 invalid preset taggings."});
    }
    auto db = openRaw(defaultFile());
    // Four of the seven rows remain: genre:p1, style:p1 and genre:p2 are gone.
    EXPECT_EQ(columnTexts(*db, "SELECT tag_uuid || ':' || taggable_uuid FROM tagging ORDER BY 1"),
              (std::vector<std::string>{"genre:pack", "instrument:p1", "instrument:p2", "style:pack"}));
    EXPECT_TRUE(sanitizedFlag());
    EXPECT_TRUE(settingsFileSaysSanitized());

    // Recording starts before the manager is constructed, so the statements of its start are
    // included.
    StatementTrace trace;
    QXVDatabaseManager again(&processor, {});
    // Only the schema check names the table (as a bound value); no statement reads or deletes taggings.
    EXPECT_TRUE(trace.matching("\"tagging\"").empty()) << trace.matching("\"tagging\"").front();
    // Guards the check above, which would also pass if the trace had recorded nothing.
    EXPECT_FALSE(trace.statements.empty());
}

TEST_F(ManagerTest, WithoutInvalidTaggingsOrWithAFailingSelectTheFlagIsStillSet)
{
    {
        QXVDatabaseManager manager(&processor, {});
        // The database is new and has no taggings, so there is nothing to warn about and the flag
        // is set all the same.
        EXPECT_TRUE(logTextsAt("WARN").empty());
        EXPECT_TRUE(sanitizedFlag());
        writeTaggingFixture(manager.getAccess().storage());
    }
    processor.globalInfo->setProperty(globalSettingsKeys().PRESET_TAGGINGS_SANITIZED, false);

    // Aimed at the select of the repair by a piece of its text. It has to be set before the
    // constructor, where the repair runs.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"LIKE", 1, -1, 10});
    {
        QXVDatabaseManager manager(&processor, {});
        EXPECT_EQ(readErrorBlocks().size(), 1u);
        EXPECT_TRUE(blockMessage(readErrorBlocks().front()).front().startsWith("DATABASE ERROR: "));
    }
    // A failed repair still counts as done, so it is not tried again at the next start.
    EXPECT_TRUE(sanitizedFlag());
    // All seven rows are still there, because a select that fails names no rows to delete.
    EXPECT_EQ(singleInt(*openRaw(defaultFile()), "SELECT COUNT(*) FROM tagging"), 7);
}

TEST_F(ManagerTest, ReinitializingUnderLoadServesEveryCallerAValueOrNothing)
{
    QXVDatabaseManager manager(&processor, {});
    processor.database = &manager;
    auto* records = manager.getRecords();
    ASSERT_TRUE(records->upsertRecord(makePreset("before")).has_value());

    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; !stop; ++i)
                {
                    // Thread and round make the uuid unique, as in "t2-17", so no two threads
                    // write the same row.
                    const auto uuid = "t" + std::to_string(t) + "-" + std::to_string(i);
                    // Results are ignored inside the loop, since a call that meets the rebuild may
                    // come back with nothing.
                    records->upsertRecord(makePreset(uuid));
                    QXVDBPreset target;
                    records->getRecord(uuid, target);
                    manager.getTags()->getTagsForRecord(target);
                    ++calls;
                }
            });
    // Makes sure the threads are well under way, so the rebuild happens in the middle of their
    // calls.
    while (calls < 40)
        std::this_thread::yield();

    // The tagging repair belongs to the start only.
    processor.globalInfo->setProperty(globalSettingsKeys().PRESET_TAGGINGS_SANITIZED, false);
    manager.getAdmin()->reinitializeDatabase();
    EXPECT_FALSE(sanitizedFlag());
    // Taken after the rebuild has returned. The 40 further rounds show that the threads go on
    // working through the same service pointers.
    const int callsAtRebuild = calls;
    while (calls < callsAtRebuild + 40)
        std::this_thread::yield();
    stop = true;
    // After the joins the number of calls is final and no thread still writes, so the two counts
    // below can be compared.
    for (auto& thread : threads)
        thread.join();

    // A new connection counts only the changes made since the rebuild.
    const int changesOfNewConnection = manager.getAccess().storage().totalChanges();
    EXPECT_GT(changesOfNewConnection, 0);
    // With one change per round, 40 rounds before the rebuild and 45 after it give about 45
    // changes against 85 calls. A connection kept from before would have counted the earlier
    // rounds as well.
    EXPECT_LT(changesOfNewConnection, calls.load());
    QXVDBPreset found;
    // The row written before the rebuild is still found, so the rebuild replaced the connection
    // and kept the data.
    EXPECT_TRUE(records->getRecord("before", found));
    EXPECT_TRUE(records->upsertRecord(makePreset("after")).value_or(false));
    EXPECT_TRUE(records->getRecord("after", found));
    EXPECT_TRUE(manager.getAdmin()->isDatabaseHealthy());
    EXPECT_EQ(manager.getAdmin()->getIntegrityCheckText(), "0_ok");
    EXPECT_TRUE(readErrorBlocks().empty());
}
