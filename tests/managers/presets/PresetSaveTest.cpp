/*
 * Exercises saving, overwriting, resaving and reloading presets with a whole processor, its
 * database and its job threads on scratch folders. A save is requested on the message thread, a
 * taken name raises a confirmation issue there, and a pool job then writes the file, updates the
 * records and posts the saved message. The fixture counts those messages and the recorded
 * failures, and its helpers pump the message loop until either count grows or a question appears.
 * Test hooks with static setters inject failures, observe writes and stand in for a second host,
 * so they have to be cleared before the objects they capture are gone. Tests outside the fixture
 * set up and clear what they need themselves.
 */
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVDiskSpace.h"
#include "core/QXVSupportFolders.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/database_manager/DatabaseTestSupport.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/UserContentTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/library/QXVBackgroundJobs.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/presets/QXVPresetSave.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tessaly::test;

namespace
{
// Each test gets a new processor on empty folders. The sum savedCount + failures.size() grows when
// a save job ends either way, and the waiting helpers rely on it.
class PresetSave : public ::testing::Test
{
protected:
    // Installs the recorders and the message counter before any test body runs. GoogleTest's
    // ASSERT macros cannot be used in a constructor, so a rescan that takes over 10 seconds marks
    // the test as failed but its body still runs.
    PresetSave()
    {
        QXVPresetSaveTestHooks::setFailureRecorder(
            [this](const juce::String& path, const juce::String& reason)
            { failures.add(path + "|" + reason); });
        QXVPresetSaveTestHooks::setAlertRecorder([this](const juce::String& title, const juce::String& text)
                                                 { alerts.add(title + "|" + text); });
        saved.messageHandler = [this](const QXVMessage*) { ++savedCount; };
        saved.listenForMessage(QXVMessageNames::PRESET_SAVED);
        // The start-up rescan of the user folders indexes what it finds there;
        // a case that writes a file "from another host" begins once it is done.
        EXPECT_TRUE(dispatchUntil(
            [this]
            {
                return !processor.getThreadPoolManager()->anyJob(
                    [](const QXVThreadPoolJobBase& job)
                    { return dynamic_cast<const QXVRescanPresetFoldersJob*>(&job) != nullptr; });
            },
            10000));
    }
    // The hooks are set through static functions and hold lambdas that capture this fixture or a
    // test's locals. The destructor body runs before the members are destroyed, so the recorders
    // are detached while failures and alerts still exist.
    ~PresetSave() override
    {
        QXVPresetSaveTestHooks::setFailureRecorder(nullptr);
        QXVPresetSaveTestHooks::setAlertRecorder(nullptr);
        QXVPresetSaveTestHooks::setWriteFailure(false, false);
        QXVPresetSaveTestHooks::setFirstPlacementWay(0);
        QXVPresetSaveTestHooks::setWriteProbe(nullptr);
    }

    QXVPresetActions& actions() { return processor.getPresetManager()->getPresetActions(); }
    QXVPresetMeta& meta() { return processor.getPresetManager()->getPresetMeta(); }
    QXVDatabaseManager& database() { return *processor.getDatabaseManager(); }

    // Saves and waits for the job's end (the message or the failure).
    void save(const juce::String& name, juce::StringArray tags = {}, const juce::String& pack = {})
    {
        // Returns when the sum of saves and failures grows, or when a confirmation is pending. A
        // question left over from an earlier save therefore ends the wait at once, so clear old
        // issues before calling this again. A timeout is not reported here; the caller's own
        // checks have to notice it.
        const int before = savedCount + failures.size();
        actions().saveTessalyPreset(name, tags, false, true, pack);
        dispatchUntil(
            [&] { return savedCount + failures.size() > before || pendingConfirmation() != nullptr; }, 10000);
        // Gives messages posted just after the awaited one a chance to be delivered before the
        // test looks at the results.
        runMessageLoopFor(10);
    }
    // Returns the first confirmation among the current issues, or null if there is none. The
    // shared pointer keeps the issue usable after it has been removed from the manager, which
    // overwrite() depends on.
    std::shared_ptr<QXVIssues::CancelConfirm> pendingConfirmation()
    {
        for (const auto& issue : processor.getActionableIssueManager()->getIssues())
            if (auto confirm = std::dynamic_pointer_cast<QXVIssues::CancelConfirm>(issue))
                return confirm;
        return nullptr;
    }
    void clearIssues()
    {
        auto* issues = processor.getActionableIssueManager();
        for (const auto& issue : issues->getIssues())
            issues->removeIssue(issue);
    }
    // Returns every current issue with exactly this title, so a test can check that a notice
    // appeared once and not merely that it appeared.
    std::vector<std::shared_ptr<QXVIssues::IssueBase>> issuesTitled(const juce::String& title)
    {
        std::vector<std::shared_ptr<QXVIssues::IssueBase>> found;
        for (const auto& issue : processor.getActionableIssueManager()->getIssues())
            if (issue->getTitle() == title)
                found.push_back(issue);
        return found;
    }
    // Confirms the pending overwrite and waits for the job's end.
    void overwrite()
    {
        auto confirm = pendingConfirmation();
        ASSERT_NE(confirm, nullptr);
        // The count is taken before confirming, so a job that ends quickly is still seen as an
        // increase. The issues are cleared first so that a question raised by the confirmed save
        // itself would be a new one.
        const int before = savedCount + failures.size();
        clearIssues();
        confirm->confirmAction();
        ASSERT_TRUE(dispatchUntil([&] { return savedCount + failures.size() > before; }, 10000));
        runMessageLoopFor(10);
    }
    bool isFavorite(const QXVDBPreset& row) { return database().getFavorites()->isFavorite(row); }
    // The counter belongs to the processor's analytics session, so tests compare it with an
    // earlier reading instead of expecting a fixed number.
    int funnelSavedCount()
    {
        return processor.getAnalyticsManager()->getSessionCounters().presetsSavedCount.load();
    }
    static juce::File user(const juce::String& name)
    {
        return getPresetsFolder().getChildFile("User").getChildFile(name);
    }
    // Counts presets in the whole presets folder, not only under "User", so a file that lands in
    // the wrong pack is counted too.
    static int presetFiles() { return listPresetFiles(getPresetsFolder().getFullPathName()).size(); }
    // Gives a row only if exactly one record names this path. A failed query, no record and two
    // records all give nullopt, so has_value() also proves that a save left no duplicate.
    std::optional<QXVDBPreset> rowAt(const juce::File& file)
    {
        const auto rows =
            database().getRecords()->getPresetsAtPath(file.getFullPathName().toStdString(), false);
        if (!rows || rows->size() != 1)
            return std::nullopt;
        return rows->front();
    }

    // Members are built in this order and destroyed in reverse: the folders have to exist before
    // the processor starts and outlast it, and the listener, which is given the processor, has to
    // be built after it and go before it.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    juce::StringArray failures, alerts;
    int savedCount = 0;
    QXVMessageListener saved{&processor};
};
} // namespace

// The result follows the order of the checker's own list, not of the text: "a?b:c" has the
// question mark first but gives ":?". The two stars in "a*?*<" are reported once.
TEST(PresetNames, IllegalCharactersComeInListOrderOnceEach)
{
    EXPECT_EQ(findIllegalNameCharacters("a*?*<"), "<?*");
    EXPECT_EQ(findIllegalNameCharacters("a?b:c"), ":?");
    EXPECT_EQ(findIllegalNameCharacters("Lead.xml"), "");
}

// A name that is only the extension counts as empty, and a pack name may not be a relative folder
// such as ".." or contain a slash. Each refusal shows one issue and leaves no file and no saved
// message.
TEST_F(PresetSave, RefusedNamesAndPacksWriteNothing)
{
    struct Case
    {
        const char* name;
        const char* pack;
        const char* title;
        const char* description;
    };
    const Case cases[] = {
        {"", "", "Empty preset name", "Enter a name for your preset, and try again."},
        {".xml", "", "Empty preset name", "Enter a name for your preset, and try again."},
        {"a?b:c", "", "Invalid preset name", "Preset names cannot contain \":?\""},
        {"Lead", "..", "Invalid pack name", "Pack names cannot contain \"..\""},
        {"Lead", ".", "Invalid pack name", "Pack names cannot contain \".\""},
        {"Lead", "a/b", "Invalid pack name", "Pack names cannot contain \"/\""},
    };
    for (const auto& c : cases)
    {
        // Two cases share the title "Empty preset name", so an issue left from the first would
        // make the second find two.
        clearIssues();
        actions().saveTessalyPreset(c.name, {}, false, true, c.pack);
        runMessageLoopFor(20);
        const auto found = issuesTitled(c.title);
        ASSERT_EQ(found.size(), 1u) << c.name << " " << c.pack;
        EXPECT_EQ(found[0]->getDescription(), c.description);
    }
    EXPECT_EQ(presetFiles(), 0);
    // Looks outside the presets folder, where the pack ".." would have put the file and where
    // presetFiles() does not search.
    EXPECT_FALSE(getPresetsFolder().getParentDirectory().getChildFile("Lead.xml").exists());
    EXPECT_EQ(savedCount, 0);
}

TEST_F(PresetSave, ANewPresetIsOneWholeFileWithAFreshUuidItsRowAndTheMessage)
{
    save("Lead", {"lead", "Pad", "KEYS"});
    const auto file = user("Lead.xml");
    ASSERT_TRUE(file.existsAsFile());
    // "lead" and "Pad" are not upper case and are logged once each; "KEYS" passes without a
    // warning. All three reach the file in upper case, in the order given.
    EXPECT_EQ(logTextsAt("WARN", "Got tag with invalid casing").size(), 2u);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE(text.contains("<!DOCTYPE"));
    EXPECT_EQ(text.replace("\r\n", "").indexOfChar('\n'), -1) << "every line ends in CR LF";

    const auto tree = loadPresetFileTree(file);
    const auto fileMeta = tree.getChildWithName("Meta");
    // The attributes are read by index because their order is part of the layout being checked,
    // not just their presence.
    ASSERT_EQ(fileMeta.getNumProperties(), 4);
    EXPECT_EQ(fileMeta.getPropertyName(0).toString(), "UUID");
    EXPECT_EQ(fileMeta.getPropertyName(1).toString(), "PRODUCT_ID");
    EXPECT_EQ(fileMeta.getPropertyName(2).toString(), "VERSION");
    EXPECT_EQ(fileMeta.getPropertyName(3).toString(), "TAGS");
    EXPECT_EQ(fileMeta["TAGS"].toString(), "LEAD;PAD;KEYS");
    const auto uuid = fileMeta["UUID"].toString();
    // In the 8-4-4-4-12 layout, index 14 is the first digit of the third group, which is 4 for a
    // random UUID, and index 19 is the first digit of the fourth group, which holds the variant.
    ASSERT_EQ(uuid.length(), 36);
    EXPECT_EQ(uuid[14], '4');
    EXPECT_TRUE(juce::String("89ab").containsChar(uuid[19])) << uuid;
    EXPECT_EQ(tree.getChildWithName("App_State").getNumChildren(), 6);

    const auto row = rowAt(file);
    ASSERT_TRUE(row.has_value());
    // The file, its database row and the active metadata must all carry one UUID, since the later
    // tests use it to tell an old save from a new one.
    EXPECT_EQ(juce::String(row->uuid), uuid);
    EXPECT_FALSE(row->factory);
    EXPECT_TRUE(row->downloaded);
    // The row holds the pack in upper case, while the active metadata below keeps the folder's own
    // spelling, "User".
    EXPECT_EQ(row->pack_id, "USER");

    EXPECT_EQ(savedCount, 1);
    EXPECT_EQ(meta().path, file.getFullPathName());
    EXPECT_EQ(meta().name, "Lead");
    EXPECT_EQ(meta().uid, uuid);
    EXPECT_EQ(meta().pack, "User");
    EXPECT_EQ(meta().version, "2.2.1");
    EXPECT_TRUE(meta().loaded);
    // The first save fills the tag cache from the files, the new one among
    // them, and then appends the saved file's tags once more.
    EXPECT_EQ(processor.getPresetManager()->getPresetTagCache().getTags(file),
              juce::StringArray({"LEAD", "PAD", "KEYS", "LEAD", "PAD", "KEYS"}));

    // The extension is recognised in any case and kept as typed, so the file is neither
    // "Bass.XML.xml" nor "Bass.xml".
    save("Bass.XML");
    EXPECT_TRUE(user("Bass.XML").existsAsFile());
}

TEST_F(PresetSave, AnExistingFileIsConfirmedAndKeepLeavesItAsItWas)
{
    save("Lead");
    const auto file = user("Lead.xml");
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));
    // This is a copy, because the confirmed save below replaces the uid in the active metadata.
    const auto firstUuid = meta().uid;

    // The call is made directly, not through save(), because the question about an existing file
    // must be there as soon as it returns, before the message loop runs.
    actions().saveTessalyPreset("Lead", {}, false, true, {});
    auto confirm = pendingConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getTitle(), "Overwrite existing preset");
    EXPECT_EQ(confirm->getDescription(), "\"Lead\"");
    EXPECT_EQ(confirm->getQuestion(), "Would you like to continue?");
    EXPECT_EQ(confirm->confirmLabel, "Overwrite");
    EXPECT_EQ(confirm->cancelLabel, "Keep");
    // Keeping the file must not start a job. The loop runs for 50 ms so that a save queued by
    // mistake would have time to change the bytes compared next.
    confirm->cancelAction();
    runMessageLoopFor(50);
    juce::MemoryBlock after;
    ASSERT_TRUE(file.loadFileAsData(after));
    EXPECT_EQ(after, before);

    const int savedBefore = savedCount;
    // The test still holds the issue, so the same question can be answered again, this time with
    // yes. The overwrite gives the file a new UUID and removes the record under the old one.
    confirm->confirmAction();
    ASSERT_TRUE(dispatchUntil([&] { return savedCount > savedBefore; }, 10000));
    EXPECT_NE(meta().uid, firstUuid);
    EXPECT_EQ(readPresetFileUuid(file), meta().uid);
    QXVDBPreset old;
    EXPECT_FALSE(database().getRecords()->getRecord<QXVDBPreset>(firstUuid.toStdString(), old))
        << "the old row is gone";
}

TEST_F(PresetSave, OverwritingTheActiveFileKeepsItsFavouriteOnTheNewRow)
{
    // With true the mark has to be carried to the new row; with false the overwrite must not
    // invent one.
    for (const bool favourite : {true, false})
    {
        save("Lead");
        const auto file = user("Lead.xml");
        auto row = rowAt(file);
        ASSERT_TRUE(row.has_value());
        database().getFavorites()->setFavorite(*row, favourite, false);
        ASSERT_EQ(database().getFavorites()->isFavorite(*row), favourite);

        actions().saveTessalyPreset("Lead", {}, false, true, {});
        auto confirm = pendingConfirmation();
        ASSERT_NE(confirm, nullptr);
        const int before = savedCount;
        confirm->confirmAction();
        // Without this the answered question would still be pending and save() in the next round
        // would return before its job has ended.
        clearIssues();
        ASSERT_TRUE(dispatchUntil([&] { return savedCount > before; }, 10000));
        const auto fresh = rowAt(file);
        ASSERT_TRUE(fresh.has_value());
        EXPECT_NE(fresh->uuid, row->uuid);
        EXPECT_EQ(database().getFavorites()->isFavorite(*fresh), favourite);
        EXPECT_FALSE(database().getFavorites()->isFavorite(*row));
        // Removes the file so that the next round's first save meets a free name and does not stop
        // at a question.
        ASSERT_TRUE(file.deleteFile());
    }
}

// An overwrite may fail while writing the data or while renaming the finished file into place. In
// both cases the bytes on disk, the active uid and the database row have to stay those of the
// first save.
TEST_F(PresetSave, AFailedWriteOrRenameLeavesTheOldFileAndChangesNothing)
{
    save("Lead");
    const auto file = user("Lead.xml");
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));
    const auto uid = meta().uid;
    for (const auto& [failWrite, failRename] : {std::pair{true, false}, std::pair{false, true}})
    {
        QXVPresetSaveTestHooks::setWriteFailure(failWrite, failRename);
        // Both recorders are emptied so that each round sees exactly its own failure and alert.
        failures.clear();
        alerts.clear();
        const int savedBefore = savedCount;
        actions().saveTessalyPreset("Lead", {"X"}, false, true, {});
        auto confirm = pendingConfirmation();
        ASSERT_NE(confirm, nullptr);
        confirm->confirmAction();
        clearIssues();
        ASSERT_TRUE(dispatchUntil([&] { return alerts.size() > 0; }, 10000));
        runMessageLoopFor(50);
        const auto reason = failWrite ? juce::String("the write failed")
                                      : juce::String("the file could not be renamed into place");
        EXPECT_EQ(failures, juce::StringArray({file.getFullPathName() + "|" + reason}));
        // Any cause but a full disk is the system's alert; the log names the cause.
        EXPECT_EQ(alerts,
                  juce::StringArray({"Unable To Save Preset File|Please Check Folder Permissions or Contact "
                                     "Support \n\n File Path: " +
                                     file.getFullPathName()}));
        EXPECT_TRUE(issuesTitled("Disk full").empty());
        // The log is not emptied between the rounds, so the search includes the reason: each round
        // has a different one and must find exactly one line.
        EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                                  "Preset save failed: " + file.getFullPathName() + " (" + reason + ")")
                      .size(),
                  1u);
        juce::MemoryBlock after;
        ASSERT_TRUE(file.loadFileAsData(after));
        EXPECT_EQ(after, before);
        // The start-up folder rescan may add the pack's description file beside it.
        auto files = file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*");
        files.removeIf([](const juce::File& f) { return f.getFileName() == "pack.json"; });
        EXPECT_EQ(files.size(), 1) << "no temporary file";
        EXPECT_EQ(meta().uid, uid);
        EXPECT_EQ(savedCount, savedBefore);
        // The row must still hold the first save's UUID, which shows that the records are not
        // replaced when the file could not be.
        const auto row = rowAt(file);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(juce::String(row->uuid), uid);
    }
}

// A save the full disk refuses says so in the editor's notice, naming the
// folder, and the log names the full disk; the old file stays.
TEST_F(PresetSave, ASaveRefusedByAFullDiskSaysSoInTheEditorsNoticeAndTheLog)
{
    save("Lead");
    const auto file = user("Lead.xml");
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));
    clearIssues();
    // The probe reports 1024 free bytes for whatever folder it is asked about. The injected write
    // failure is the same as in the test before, where it gave "the write failed"; here the low
    // free space turns the reason into a full disk.
    QXVDiskSpace::setProbeForTesting([](const juce::File&) { return juce::int64{1024}; });
    QXVPresetSaveTestHooks::setWriteFailure(true, false); // the write the full disk refuses
    actions().saveTessalyPreset("Lead", {}, false, true, {});
    auto confirm = pendingConfirmation();
    ASSERT_NE(confirm, nullptr);
    clearIssues();
    confirm->confirmAction();
    ASSERT_TRUE(dispatchUntil([&] { return failures.size() > 0; }, 10000));
    runMessageLoopFor(50);
    // The fixture's destructor does not clear this probe, so the test puts it back itself once the
    // save has ended.
    QXVDiskSpace::setProbeForTesting(nullptr);

    EXPECT_EQ(failures, juce::StringArray({file.getFullPathName() + "|" + QXVDiskSpace::fullReason}));
    // The notice shows the folder as its description and the explanation with the preset's name as
    // its question, so the two are checked separately.
    const auto notices = issuesTitled("Disk full");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->getDescription(), file.getParentDirectory().getFullPathName());
    EXPECT_TRUE(notices[0]->getQuestion().contains("is full")) << notices[0]->getQuestion();
    EXPECT_TRUE(notices[0]->getQuestion().contains("\"Lead\" was not saved")) << notices[0]->getQuestion();
    EXPECT_TRUE(alerts.isEmpty()) << "no system alert beside the notice";
    EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(),
                              "[ERROR] Preset save failed: " + file.getFullPathName() + " (the disk is full)")
                  .size(),
              1u);
    juce::MemoryBlock after;
    ASSERT_TRUE(file.loadFileAsData(after));
    EXPECT_EQ(after, before);
}

// Asking for "Lead" while "lead.xml" exists must not create a second file that differs only in
// case. The existing file is taken as the target and the question shows its spelling, "lead".
TEST_F(PresetSave, ACaseVariantBecomesTheTargetAndIsConfirmed)
{
    save("lead");
    const auto variant = user("lead.xml");
    ASSERT_TRUE(variant.existsAsFile());
    actions().saveTessalyPreset("Lead", {}, false, true, {});
    auto confirm = pendingConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getDescription(), "\"lead\"");
    EXPECT_EQ(
        logTextsAt("WARN", "Case-sensitive filesystem detected. The following presets are not equal:").size(),
        1u);
    const auto log = ScopedTestFolders::readLog();
    // The log gives both paths: the one the request would have produced and the existing file that
    // was chosen in its place.
    EXPECT_TRUE(log.contains("inPresetCandidate=" + user("Lead.xml").getFullPathName() + "\n"));
    EXPECT_TRUE(log.contains("sibling_preset=" + variant.getFullPathName() + "\n"));
}

TEST_F(PresetSave, PackFoldersFollowTheGivenPackOrTheActiveUserPack)
{
    save("One", {}, "My Pack");
    const auto mine = getPresetsFolder().getChildFile("My Pack").getChildFile("One.xml");
    ASSERT_TRUE(mine.existsAsFile());
    // As with "USER", the record's pack id is the folder name in upper case, so it cannot be used
    // directly as a folder name where case matters.
    EXPECT_EQ(rowAt(mine)->pack_id, "MY PACK");

    // The active preset now belongs to "MY PACK": the next save without a pack
    // goes into the pack's own folder, no upper-cased twin appears.
    save("Two");
    EXPECT_TRUE(getPresetsFolder().getChildFile("My Pack").getChildFile("Two.xml").existsAsFile());
    EXPECT_FALSE(getPresetsFolder().getChildFile("MY PACK").exists());
}

// The second save is requested before the first has ended. Both must finish, and the active
// metadata must end with the last one requested, "B".
TEST_F(PresetSave, SavesRunInTheOrderAsked)
{
    actions().saveTessalyPreset("A", {}, false, true, {});
    actions().saveTessalyPreset("B", {}, false, true, {});
    ASSERT_TRUE(dispatchUntil([&] { return savedCount == 2; }, 10000));
    EXPECT_TRUE(rowAt(user("A.xml")).has_value());
    EXPECT_TRUE(rowAt(user("B.xml")).has_value());
    EXPECT_EQ(meta().name, "B");
}

TEST_F(PresetSave, TheJobThreadWritesTheFile)
{
    // Starts as true so that the test also fails if the probe is never called. It is atomic
    // because the probe runs on the job's thread while the test waits on its own.
    std::atomic<bool> onMessageThread{true};
    QXVPresetSaveTestHooks::setWriteProbe(
        [&](const juce::File&) { onMessageThread = juce::MessageManager::existsAndIsCurrentThread(); });
    save("Lead");
    ASSERT_EQ(savedCount, 1);
    EXPECT_FALSE(onMessageThread.load());
}

// After a reset the uid is "NA" and no file is active. A resave then takes the default name and
// writes "Default.xml" into the user folder, with no tags and no embedded content.
TEST_F(PresetSave, ResavingWithoutAPresetWritesTheDefaultPreset)
{
    meta().resetToDefaults();
    ASSERT_EQ(meta().uid, "NA");
    actions().resaveActivePreset();
    // The test accepts a resave with or without a question; if one is asked, it has to be answered
    // or the wait below would time out.
    if (auto confirm = pendingConfirmation())
        confirm->confirmAction();
    ASSERT_TRUE(dispatchUntil([&] { return savedCount == 1; }, 10000));
    const auto tree = loadPresetFileTree(user("Default.xml"));
    ASSERT_TRUE(tree.isValid());
    EXPECT_EQ(tree.getChildWithName("Meta")["TAGS"].toString(), "");
    EXPECT_FALSE(tree.getChildWithName("BinaryContent").isValid());
}

// The new row at the target takes its mark from the preset that was active, not from the one it
// replaces. An unmarked active preset saved over a marked "Other" therefore leaves an unmarked
// "Other".
TEST_F(PresetSave, SavingOntoAnotherPresetsFileMovesTheActiveFavourite)
{
    struct Case
    {
        bool activeFavourite, otherFavourite;
    };
    for (const auto c : {Case{true, false}, Case{false, true}})
    {
        save("Other");
        const auto other = rowAt(user("Other.xml"));
        // "Lead" is saved last so that it is the active preset when its state is saved over
        // "Other.xml".
        save("Lead");
        const auto active = rowAt(user("Lead.xml"));
        ASSERT_TRUE(other && active);
        database().getFavorites()->setFavorite(*other, c.otherFavourite, false);
        database().getFavorites()->setFavorite(*active, c.activeFavourite, false);

        actions().saveTessalyPreset("Other", {}, false, true, {});
        overwrite();
        const auto fresh = rowAt(user("Other.xml"));
        ASSERT_TRUE(fresh.has_value());
        EXPECT_NE(fresh->uuid, other->uuid);
        QXVDBPreset gone;
        EXPECT_FALSE(database().getRecords()->getRecord<QXVDBPreset>(other->uuid, gone));
        EXPECT_EQ(isFavorite(*fresh), c.activeFavourite) << "the new row takes the active row's mark";
        // The mark is moved, not copied: the active preset's own row stays but is no longer a
        // favourite in either case.
        EXPECT_FALSE(isFavorite(*active));
        EXPECT_TRUE(rowAt(user("Lead.xml")).has_value()) << "the active preset's own row stays";
        // Both files go, so that the next round's saves find free names again and raise no
        // question.
        ASSERT_TRUE(user("Other.xml").deleteFile() && user("Lead.xml").deleteFile());
    }
}

// Favourites move only when a file is overwritten. Saving the marked preset under a free name
// leaves its mark in place and starts the new row without one.
TEST_F(PresetSave, SavingIntoANewFileChangesNoFavourite)
{
    save("Lead");
    const auto active = rowAt(user("Lead.xml"));
    ASSERT_TRUE(active.has_value());
    database().getFavorites()->setFavorite(*active, true, false);
    save("Fresh");
    ASSERT_EQ(savedCount, 2);
    EXPECT_TRUE(isFavorite(*active));
    const auto fresh = rowAt(user("Fresh.xml"));
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(isFavorite(*fresh));
}

TEST_F(PresetSave, ASubfolderFileOfTheSameNameBecomesTheTarget)
{
    save("Lead");
    const auto nested = user("Sub").getChildFile("Lead.xml");
    ASSERT_TRUE(nested.getParentDirectory().createDirectory());
    // The file is moved without telling the manager, so the next save has to look through the
    // subfolders of the pack to find the name. The preset is then overwritten where it lies, and
    // no second file appears at the top.
    ASSERT_TRUE(user("Lead.xml").moveFileTo(nested));

    actions().saveTessalyPreset("Lead", {}, false, true, {});
    auto confirm = pendingConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getDescription(), "\"Lead\"");
    overwrite();
    EXPECT_FALSE(user("Lead.xml").exists());
    EXPECT_EQ(meta().path, nested.getFullPathName());
    EXPECT_EQ(readPresetFileUuid(nested), meta().uid);
    EXPECT_TRUE(rowAt(nested).has_value());
}

TEST_F(PresetSave, ResavingAnEmbeddingPresetDropsTheFavouritesTagAndEmbedsAgain)
{
    save("Lead", {"PAD"});
    const auto file = user("Lead.xml");
    auto tree = loadPresetFileTree(file);
    ASSERT_TRUE(tree.isValid());
    // The file is changed behind the manager's back: only the copy on disk has the Favorites tag
    // and the bundle. The resave must keep "PAD", drop "Favorites" and write a BinaryContent
    // section again because the file had one.
    tree.getChildWithName("Meta").setProperty("TAGS", "PAD;Favorites", nullptr);
    juce::ValueTree bundle("BinaryContent");
    juce::ValueTree item("Wavetable");
    item.setProperty("uuid", "0cc175b9-c0f1-b6a8-31c3-99e269772661", nullptr);
    item.setProperty("name", "w", nullptr);
    item.setProperty("filename", "w.wav", nullptr);
    item.setProperty("data", "YQ==", nullptr);
    bundle.appendChild(item, nullptr);
    tree.appendChild(bundle, nullptr);
    ASSERT_TRUE(writePresetXmlFile(*tree.createXml(), file));

    actions().resaveActivePreset();
    ASSERT_NE(pendingConfirmation(), nullptr) << "the active file is confirmed first";
    overwrite();
    ASSERT_EQ(savedCount, 2);
    const auto saved = loadPresetFileTree(file);
    EXPECT_EQ(saved.getChildWithName("Meta")["TAGS"].toString(), "PAD");
    EXPECT_TRUE(saved.getChildWithName("BinaryContent").isValid());
}

TEST_F(PresetSave, ANewSaveRaisesTheFunnelsSavedCountByOne)
{
    const int before = funnelSavedCount();
    save("Lead");
    ASSERT_EQ(savedCount, 1);
    EXPECT_EQ(funnelSavedCount(), before + 1);
}

// Here the file write succeeds but the database commit fails. The preset counts as written, so the
// metadata moves to the new UUID and no failure is recorded, yet the saved message and the
// analytics count are left out and the old row keeps its favourite.
TEST_F(PresetSave, AFailedAdditionKeepsTheFileButPostsNothingAndKeepsTheFavourite)
{
    save("Lead");
    const auto file = user("Lead.xml");
    const auto active = rowAt(file);
    ASSERT_TRUE(active.has_value());
    database().getFavorites()->setFavorite(*active, true, false);
    const int funnel = funnelSavedCount();
    const auto firstUid = meta().uid;

    ScopedDatabaseHooks hooks;
    actions().saveTessalyPreset("Lead", {}, false, true, {});
    auto confirm = pendingConfirmation();
    ASSERT_NE(confirm, nullptr);
    clearIssues();
    // The fault is set after the question has appeared and just before it is answered, so it meets
    // the job's commit and not the setup above.
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"COMMIT", 1, -1, 10});
    confirm->confirmAction();
    // Neither the saved message nor a failure comes in this case, so the changed uid is the only
    // sign that the job has got this far.
    ASSERT_TRUE(dispatchUntil([&] { return meta().uid != firstUid; }, 10000));
    runMessageLoopFor(50);
    // The fault is lifted before the checks below run their own queries.
    QXVDatabaseTestHooks::setFault(std::nullopt);

    EXPECT_EQ(readPresetFileUuid(file), meta().uid) << "the file is written and the meta names it";
    EXPECT_EQ(meta().path, file.getFullPathName());
    EXPECT_EQ(savedCount, 1) << "no PRESET_SAVED for the failed addition";
    EXPECT_EQ(funnelSavedCount(), funnel);
    EXPECT_TRUE(failures.isEmpty()) << "the file was saved";
    QXVDBPreset row;
    QXVDBPreset fresh;
    EXPECT_FALSE(database().getRecords()->getRecord<QXVDBPreset>(meta().uid.toStdString(), fresh));
    ASSERT_TRUE(database().getRecords()->getRecord<QXVDBPreset>(active->uuid, row))
        << "the failed removal restored the old row";
    EXPECT_TRUE(isFavorite(row)) << "a row that stays keeps its mark";
}

// The request may read at most one record on the message thread to decide whether to ask; all
// further SQL has to run on the job's thread, or a slow database would stall the interface.
TEST_F(PresetSave, NoStatementRunsOnTheMessageThreadAfterTheDecision)
{
    save("Other");
    std::mutex mutex;
    std::vector<std::string> onMessageThread;
    std::atomic<int> onJob{0};
    ScopedDatabaseHooks hooks;
    QXVDatabaseTestHooks::setStatementTrace(
        [&](const std::string& sql)
        {
            if (!juce::MessageManager::existsAndIsCurrentThread())
            {
                ++onJob;
                return;
            }
            const std::lock_guard<std::mutex> guard(mutex);
            onMessageThread.push_back(sql);
        });
    // No question is expected, as "Lead" is a free name. The statements seen up to the call's
    // return are checked and cleared, so whatever is in the list later was run while the message
    // loop was being pumped.
    actions().saveTessalyPreset("Lead", {"PAD"}, false, true, {});
    {
        const std::lock_guard<std::mutex> guard(mutex);
        EXPECT_LE(onMessageThread.size(), 1u) << "the decision's one record read";
        onMessageThread.clear();
    }
    ASSERT_TRUE(dispatchUntil([&] { return savedCount == 2; }, 10000));
    runMessageLoopFor(50);
    QXVDatabaseTestHooks::setStatementTrace(nullptr);
    const std::lock_guard<std::mutex> guard(mutex);
    EXPECT_TRUE(onMessageThread.empty()) << (onMessageThread.empty() ? "" : onMessageThread.front());
    // Shows that the trace did see the job's statements; without this an inactive trace would pass
    // as an empty list.
    EXPECT_GT(onJob.load(), 0);
}

// Works without the fixture because the processor has to be destroyed in the middle of a save. The
// first write must be completed, the second save may be dropped, and nothing may touch the disk
// afterwards.
TEST(PresetSaveTeardown, DestroyingTheProcessorDuringASaveEndsTheJobAndWritesNothingAfterwards)
{
    ScopedTestFolders folders;
    std::atomic<int> writes{0};
    std::atomic<bool> started{false};
    // The probe counts the write, reports that it has started and then holds the job for 200 ms,
    // long enough for the test to destroy the processor while the save is under way.
    QXVPresetSaveTestHooks::setWriteProbe(
        [&](const juce::File&)
        {
            ++writes;
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
    const auto folder = getPresetsFolder().getChildFile("User");
    {
        auto processor = std::make_unique<TessalyAudioProcessor>();
        auto& actions = processor->getPresetManager()->getPresetActions();
        actions.saveTessalyPreset("A", {}, false, true, {});
        actions.saveTessalyPreset("B", {}, false, true, {});
        ASSERT_TRUE(dispatchUntil([&] { return started.load(); }, 10000));
        processor.reset();
    }
    const int writesAtTeardown = writes.load();
    // Waits longer than the probe's 200 ms delay, so a job that outlived the processor would have
    // time to raise the count.
    runMessageLoopFor(300);
    QXVPresetSaveTestHooks::setWriteProbe(nullptr);

    EXPECT_EQ(writes.load(), writesAtTeardown) << "no write after the processor is gone";
    EXPECT_TRUE(logTextsAt("ERROR", "Job did not stop in time").empty());
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
    {
        EXPECT_FALSE(file.isHidden()) << "temporary file left: " << file.getFullPathName();
        // The folder rescan at start-up may add the pack's description file.
        if (file.getFileName() == "pack.json")
            continue;
        // Every preset left in the folder has to be readable and have a UUID. Whether "B.xml" is
        // among them is left open, as its save may not have started.
        EXPECT_TRUE(loadPresetFileTree(file).getChildWithName("Meta")["UUID"].toString().isNotEmpty())
            << "a partial preset: " << file.getFullPathName();
    }
    EXPECT_TRUE(folder.getChildFile("A.xml").existsAsFile()) << "a started save runs to its end";
}

// Builds a preset file by hand from the current state plus an embedded wavetable, loads it and
// saves it again. The second file must have the same sections and child counts and the same
// parameter value and tags, but a new UUID.
TEST_F(PresetSave, AFixturePresetLoadsAndSavesAgainInTheSameLayout)
{
    // A continuous parameter takes 0.25 as it is.
    juce::AudioProcessorParameterWithID* parameter = nullptr;
    for (auto* p : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p);
        if (withId == nullptr)
            continue;
        const float before = withId->getValue();
        withId->setValueNotifyingHost(0.25f);
        // Accepts a parameter only if it stores 0.25 unchanged and its earlier value was more than
        // 0.05 away. A two-state switch would snap to 0 or 1 and be passed over, and a value
        // already near 0.25 could not show that the load did anything.
        if (std::abs(withId->getValue() - 0.25f) < 1.0e-6f && std::abs(before - 0.25f) > 0.05f)
        {
            parameter = withId;
            break;
        }
        // A parameter that was tried and rejected gets its old value back, so that the fixture
        // differs from the initial state in one parameter only.
        withId->setValueNotifyingHost(before);
    }
    ASSERT_NE(parameter, nullptr);
    juce::ValueTree fixture;
    actions().createPresetState(fixture, false);
    // The state has been captured with 0.25, so the parameter is set back to its default; the
    // value seen after the load must then come from the file.
    parameter->setValueNotifyingHost(parameter->getDefaultValue());

    const auto wav = folders.root().getChildFile("source").getChildFile("w.wav");
    ASSERT_TRUE(writeWavFile(wav, 1, 600, 44100.0,
                             [](int, juce::int64 i)
                             { return static_cast<float>(std::sin(0.03 * static_cast<double>(i))) * 0.5f; }));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(wav.loadFileAsData(bytes));
    juce::ValueTree item("Wavetable");
    // The wavetable's uuid is derived from the file's content, and the check after the load looks
    // the record up under the same hash.
    item.setProperty("uuid", juce::String(uuidFromFileHash(wav)), nullptr);
    item.setProperty("name", "w", nullptr);
    item.setProperty("filename", "w.wav", nullptr);
    item.setProperty("data", QXVEmbeddedContent::encode(bytes.getData(), bytes.getSize()), nullptr);
    juce::ValueTree bundle("BinaryContent");
    bundle.appendChild(item, nullptr);
    fixture.appendChild(bundle, nullptr);
    auto fixtureMeta = fixture.getChildWithName("Meta");
    fixtureMeta.setProperty("UUID", "11111111-2222-4333-8444-555555555555", nullptr);
    fixtureMeta.setProperty("TAGS", "PAD", nullptr);
    const auto file = user("Fixture.xml");
    ASSERT_TRUE(writePresetXmlFile(*fixture.createXml(), file));

    actions().loadDiskBasedPresetFile(file, "User");
    runMessageLoopFor(100);
    EXPECT_NEAR(parameter->getValue(), 0.25f, 1.0e-6f);
    EXPECT_EQ(meta().uid, "11111111-2222-4333-8444-555555555555");
    QXVDBWavetable imported;
    EXPECT_TRUE(database().getRecords()->getRecord<QXVDBWavetable>(uuidFromFileHash(wav), imported))
        << "the embedded wavetable is recorded by the load";

    actions().resaveActivePreset();
    overwrite();
    // The fixture file was written directly and not through a save, so the resave is the first one
    // to be counted.
    ASSERT_EQ(savedCount, 1);
    const auto saved = loadPresetFileTree(file);
    const auto names = [](const juce::ValueTree& tree)
    {
        juce::StringArray list;
        for (const auto& child : tree)
            list.add(child.getType().toString());
        return list;
    };
    EXPECT_EQ(names(saved), juce::StringArray({"Meta", "App_State", "BinaryContent"}));
    const auto savedState = saved.getChildWithName("App_State");
    const auto fixtureState = fixture.getChildWithName("App_State");
    EXPECT_EQ(names(savedState), names(fixtureState));
    // Compares the number of entries in each section by position, which is valid because the
    // section names and their order were found equal just above.
    for (int i = 0; i < fixtureState.getNumChildren(); ++i)
        EXPECT_EQ(savedState.getChild(i).getNumChildren(), fixtureState.getChild(i).getNumChildren())
            << fixtureState.getChild(i).getType().toString();
    const auto savedValue = savedState.getChildWithName("Parameters").getChildWithName(parameter->paramID);
    EXPECT_NEAR(static_cast<double>(savedValue["unmapped_value"]), 0.25, 1.0e-6);
    const auto savedMeta = saved.getChildWithName("Meta");
    EXPECT_EQ(savedMeta["TAGS"].toString(), "PAD");
    EXPECT_NE(savedMeta["UUID"].toString(), "11111111-2222-4333-8444-555555555555");
}

// The saved state has to be enough to rebuild a user sample that is gone from both the database
// and the disk. The test assigns the sample, takes the state, deletes row and file, and then
// restores the state.
TEST_F(PresetSave, ARestoredStateBringsBackADeletedUserSample)
{
    auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
    ASSERT_NE(synth, nullptr);
    const auto file = folders.productFolder().getChildFile("WaveSlicer_Wavetables").getChildFile("mine.wav");
    ASSERT_TRUE(writeWavFile(file, 1, 800, 44100.0,
                             [](int, juce::int64 i)
                             { return static_cast<float>(std::sin(0.05 * static_cast<double>(i))) * 0.5f; }));
    QXVDBSample record;
    ASSERT_TRUE(database().getUserContent()->addUserContentToDatabase(file, record, "USER"));
    ASSERT_TRUE(synth->getContentHandler().setDBSamplerSample(record, true));
    runMessageLoopFor(50);

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    // The result is optional, and value_or(false) treats a failed removal like one that removed
    // nothing. The row has to be gone, or finding it later would prove nothing.
    ASSERT_TRUE(database().getRecords()->removeRecords(std::vector<QXVDBSample>{record}).value_or(false));
    ASSERT_TRUE(file.deleteFile());
    clearIssues();

    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    runMessageLoopFor(200);

    QXVDBSample back;
    ASSERT_TRUE(database().getRecords()->getRecord<QXVDBSample>(record.uuid, back)) << "the row is back";
    const juce::File restored(juce::String::fromUTF8(back.path.c_str()));
    EXPECT_TRUE(restored.existsAsFile());
    // The sample comes back as a file in the bundled content folder, not at its old place. The
    // row's path must point there, and the content hash must still equal the original uuid.
    EXPECT_TRUE(restored.isAChildOf(getBundledContentFolder())) << restored.getFullPathName();
    EXPECT_EQ(juce::String(uuidFromFileHash(restored)), juce::String(record.uuid));
    EXPECT_EQ(synth->getContentHandler().getRecords().samplerSample.uuid, record.uuid)
        << "the sampler has it";
    EXPECT_TRUE(issuesTitled("Missing user sample").empty());
}

// A file that takes the name after the save's check (another host's save)
// is found by the write: nothing is written over it and the overwrite
// question is asked; confirming it replaces the file and its one record.
// A name another host takes between the check and the write is asked about,
// whether or not a rescan indexed that host's file in between; the overwrite
// leaves one record, ours.
TEST_F(PresetSave, ANameTakenAfterTheCheckIsAskedAboutAtTheWrite)
{
    for (const bool indexedMeanwhile : {false, true})
    {
        SCOPED_TRACE(indexedMeanwhile ? "indexed by a rescan meanwhile" : "not indexed");
        const auto file = user(indexedMeanwhile ? "Clash indexed.xml" : "Clash.xml");
        const auto name = file.getFileNameWithoutExtension();
        // Each round uses its own file name and UUID, so the second round cannot match a file or
        // record left by the first.
        const juce::String other = "<Tessaly><Meta UUID=\"other-host-" + name + "\"/></Tessaly>";
        // The probe runs on the job's thread after the name was found free and plays the other
        // host by creating the file at that moment. The exists() check keeps it from writing
        // twice.
        QXVPresetSaveTestHooks::setWriteProbe(
            [&](const juce::File& target)
            {
                if (target == file && !file.exists())
                {
                    file.replaceWithText(other);
                    if (indexedMeanwhile)
                        processor.getPresetManager()->getPresetFolderActions().rescanUserPresetFolders(false);
                }
            });
        // Starting from zero lets each round check exact counts: 0 while the question is open and
        // 1 after the overwrite. The save() below returns because a question appears, not because
        // a job succeeded.
        savedCount = 0;
        save(name);
        QXVPresetSaveTestHooks::setWriteProbe(nullptr);
        auto confirm = pendingConfirmation();
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->getTitle(), "Overwrite existing preset");
        EXPECT_EQ(confirm->getDescription(), "\"" + name + "\"");
        EXPECT_EQ(savedCount, 0);
        EXPECT_EQ(file.loadFileAsString(), other);
        const auto before = rowAt(file);
        // Only the rescan can have recorded the other host's file, so a row is expected in that
        // round alone. Either way the refused save must not have added its own.
        EXPECT_EQ(before.has_value(), indexedMeanwhile);
        EXPECT_TRUE(!before.has_value() || juce::String(before->uuid) != meta().uid) << "no record of ours";

        overwrite();
        EXPECT_EQ(savedCount, 1);
        EXPECT_EQ(readPresetFileUuid(file), meta().uid);
        const auto row = rowAt(file);
        ASSERT_TRUE(row.has_value()) << "one record for the file";
        EXPECT_EQ(juce::String(row->uuid), meta().uid);
        clearIssues();
    }
}

// Each way a new file can take its name (as different file systems offer
// them) writes a free name whole and refuses a taken one, leaving the file
// there as it was and no temporary file.
TEST(PresetNewFile, EveryPlacementWayWritesAFreeNameAndRefusesATakenOne)
{
    ScopedTestFolders folders;
    const auto folder = folders.root().getChildFile("placement");
    ASSERT_TRUE(folder.createDirectory());
    juce::XmlElement xml("Tessaly");
    xml.createNewChildElement("Meta")->setAttribute("UUID", "new-file");
    for (const int way : {0, 1, 2})
    {
        SCOPED_TRACE(way);
        QXVPresetSaveTestHooks::setFirstPlacementWay(way);
        const auto freeName = folder.getChildFile("Free " + juce::String(way) + ".xml");
        EXPECT_EQ(writeNewPresetXmlFile(xml, freeName), QXVNewPresetFileResult::written);
        EXPECT_EQ(readPresetFileUuid(freeName), "new-file");

        const auto taken = folder.getChildFile("Taken " + juce::String(way) + ".xml");
        ASSERT_TRUE(taken.replaceWithText("<Tessaly><Meta UUID=\"first\"/></Tessaly>"));
        // A taken name is reported as a result of its own and not as a write error, which lets the
        // caller ask before overwriting.
        EXPECT_EQ(writeNewPresetXmlFile(xml, taken), QXVNewPresetFileResult::nameTaken);
        EXPECT_EQ(taken.loadFileAsString(), "<Tessaly><Meta UUID=\"first\"/></Tessaly>");
    }
    QXVPresetSaveTestHooks::setFirstPlacementWay(0);
    // Three ways with one free and one taken name each give 6 files; a seventh would be a
    // leftover. Names beginning with a dot are searched for separately.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 6);
    EXPECT_TRUE(folder.findChildFiles(juce::File::findFiles, false, ".*").isEmpty());
}

// A load that finishes while the overwrite question waits: the confirmed save
// writes the sound it was asked for, the one its tags belong to, not the one
// loaded since.
TEST_F(PresetSave, AConfirmationAfterAnotherLoadWritesTheSoundTheSaveWasAskedFor)
{
    // Two gain values tell the sounds apart: -20 goes into "Other" and -6 into "Lead". Loading
    // "Other" while the question for "Lead" is open puts the live gain at -20, so a save that read
    // the state only on confirmation would write the wrong sound.
    auto* gain = processor.getParameterManager()->getParameter("QXVTessalyNode_Main_EngineOutputGain");
    ASSERT_NE(gain, nullptr);
    const auto writtenGain = [](const juce::File& file)
    {
        // A lambda cannot call itself by name, so the recursive search goes through a
        // std::function captured by reference. It walks the tree depth first and returns the first
        // matching element, or null.
        std::function<const juce::XmlElement*(const juce::XmlElement&)> find =
            [&](const juce::XmlElement& e) -> const juce::XmlElement*
        {
            if (e.hasTagName("QXVTessalyNode_Main_EngineOutputGain"))
                return &e;
            for (const auto* child : e.getChildIterator())
                if (const auto* found = find(*child))
                    return found;
            return nullptr;
        };
        const auto xml = juce::parseXML(file);
        const auto* element = xml != nullptr ? find(*xml) : nullptr;
        // A missing file, element or attribute gives 99, far from both gains used here, so it
        // fails the comparison and is not mistaken for a real value. The attribute is read while
        // xml still owns the element.
        return element != nullptr ? element->getDoubleAttribute("mapped_value", 99.0) : 99.0;
    };
    gain->setPlainValue(-20.0f);
    save("Other");
    gain->setPlainValue(-6.0f);
    save("Lead");
    ASSERT_NEAR(writtenGain(user("Other.xml")), -20.0, 0.01);

    // A question left over from the saves above would otherwise be taken for the one raised by the
    // next request.
    clearIssues();
    actions().saveTessalyPreset("Lead", {"PAD"}, false, true, {});
    ASSERT_NE(pendingConfirmation(), nullptr);
    actions().loadDiskBasedPresetFile(user("Other.xml"), "User");
    // Confirms that the load really changed the live gain; otherwise finding -6 in the file would
    // prove nothing.
    ASSERT_NEAR(gain->getPlainValue(), -20.0f, 0.01f);
    overwrite();
    EXPECT_NEAR(writtenGain(user("Lead.xml")), -6.0, 0.01);
    // The file held -6 before the overwrite as well, so the new tag is what shows that it was
    // written again, with the tags of the request and not those of the loaded preset.
    EXPECT_EQ(readPresetFileTags(user("Lead.xml")).joinIntoString(";"), "PAD");
}
