/*
 * Checks how rescanning the user preset folders brings a database into line with the files on
 * disk. The fixture writes two small packs into a test folder, opens an in-memory database and
 * runs the rescan, either directly or as a pool job; the tests then compare pack, preset and
 * tagging rows, log texts and posted messages with what they expect. Most fixture tests change
 * files or records between two runs, so the state under test is the pair of folder and database.
 * Posted messages are seen once the message loop has run. The two plain tests at the end cover
 * reading tags from a file and the order of the listings, without a database.
 */
#include "managers/database_manager/UserContentTestSupport.h"

#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/presets/QXVPresetFolderActions.h"
#include "support/MessageLoop.h"

#include <algorithm>
#include <atomic>
#include <unistd.h>

using namespace tessaly::test;

namespace
{
// The type tagUuid looks in unless told otherwise. A name alone does not pick out a tag: the
// re-tagging test stores a second "Bass" under another type.
constexpr char categoryType[] = "Brenvikaudio::Content::Tag::HarlunePresetInstrumentCategory";

// The set-up lives in SetUp and TearDown, not in a constructor, because table tests call the pair
// again for each case to get fresh folders and a fresh database. The bus, the processor and the
// folders are not rebuilt by that, so messages pile up until a test clears them.
class PresetFolderRescanTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // An in-memory database starts empty, so a second SetUp shares no rows with the first. The
        // new manager is built before the assignment destroys the former one.
        manager = std::make_unique<QXVDatabaseManager>(&processor, ":memory:");
        processor.database = manager.get();
        // Two packs, one with a preset in a subfolder: "Bass Pack/sub/b.xml" has to end up in the
        // pack of the top folder, not in one named after "sub".
        writePresetFile(presets().getChildFile("User/Default.xml"), "U-default");
        writePresetFile(presets().getChildFile("Bass Pack/a.xml"), "U-a");
        writePresetFile(presets().getChildFile("Bass Pack/sub/b.xml"), "U-b");
    }
    void TearDown() override
    {
        // Jobs are stopped first, since one still running could reach for the database pointer
        // that the next line clears.
        processor.pools->stopAllJobs();
        processor.database = nullptr;
    }

    juce::File presets() const { return getProductSupportFolderPath().getChildFile("Presets"); }
    QXVDatabaseStorage& storage() { return manager->getAccess().storage(); }

    // Runs the rescan on the calling thread, then lets the message loop turn briefly: the
    // completion message is posted, and without the loop the bus would not have it yet.
    void rescan(bool retag = false)
    {
        actions.rescanUserPresetFolders(retag);
        runMessageLoopFor(10);
    }

    // "uuid pack" of every preset, by uuid.
    std::vector<std::string> presetRows()
    {
        std::vector<std::string> rows;
        // Gives for example "U-b BASS PACK". Sorting in the query makes the result independent of
        // the order in which rows were written.
        for (const auto& p : storage().selectAll<QXVDBPreset>("ORDER BY uuid"_sql))
            rows.push_back(p.uuid + " " + p.pack_id);
        return rows;
    }
    std::vector<std::string> packRows()
    {
        std::vector<std::string> rows;
        // Gives uuid, name, description and tagline, so "BASS PACK|Bass Pack|d|t" has description
        // "d" and tagline "t", and "USER|User||" has neither.
        for (const auto& p : storage().selectAll<QXVDBPresetPack>("ORDER BY uuid"_sql))
            rows.push_back(p.uuid + "|" + p.name + "|" + p.description + "|" + p.tagline);
        return rows;
    }
    // Returns an empty string when no tag fits. Tests that compare against the result assert that
    // it is not empty where an empty one would hide a missing tag.
    std::string tagUuid(const char* name, const char* type = categoryType)
    {
        const auto tags = storage().selectAll<QXVDBTag>("WHERE name = ? AND type = ?"_sql, {name, type});
        return tags.empty() ? std::string() : tags.front().uuid;
    }
    // Sorted by tag uuid, so an expected list of more than one tag has to be sorted as well before
    // it is compared.
    std::vector<std::string> taggingsOf(const std::string& preset)
    {
        std::vector<std::string> tags;
        for (const auto& t :
             storage().selectAll<QXVDBTagging>("WHERE taggable_uuid = ? ORDER BY tag_uuid"_sql, {preset}))
            tags.push_back(t.tag_uuid);
        return tags;
    }
    // Counts since the bus was last cleared, not since the last rescan: two runs in one case give
    // 2.
    int completions() const
    {
        return static_cast<int>(bus.named(QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE).size());
    }

    // Members are built in this order and destroyed in reverse, so the folders and the processor
    // outlast the manager, the bus and the actions that work with them.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    UserContentTestProcessor processor;
    PostedBusMessages bus{
        &processor,
        {QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE, QXVMessageNames::USER_CONTENT_ADDED}};
    std::unique_ptr<QXVDatabaseManager> manager;
    QXVPresetFolderActions actions{&processor};
};
} // namespace

TEST_F(PresetFolderRescanTest, OneRunIndexesEveryPackFolderAndItsPresets)
{
    rescan();
    // The pack uuid is the folder name in upper case, while the name keeps the spelling on disk.
    // The empty fields are the description and the tagline.
    EXPECT_EQ(packRows(), (std::vector<std::string>{"BASS PACK|Bass Pack||", "USER|User||"}));
    EXPECT_EQ(presetRows(), (std::vector<std::string>{"U-a BASS PACK", "U-b BASS PACK", "U-default USER"}));
    EXPECT_EQ(storage().get<QXVDBPreset>("U-b")->path,
              presets().getChildFile("Bass Pack/sub/b.xml").getFullPathName().toStdString());
    ASSERT_EQ(completions(), 1);
    // The message carries no values; its arrival is all a listener learns.
    const auto done = bus.named(QXVMessageNames::RESCAN_USER_PRESET_FOLDERS_COMPLETE).front();
    EXPECT_TRUE(done.value1.isVoid() && done.value2.isVoid() && done.value3.isVoid() && done.value4.isVoid());

    juce::MemoryBlock bytes;
    // The fixture wrote no pack.json, so the run itself created it. It is read as raw bytes
    // because the check covers the CRLF line ends and the indentation too.
    ASSERT_TRUE(presets().getChildFile("Bass Pack/pack.json").loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), "{\r\n    \"description\": \"\",\r\n    \"tagline\": \"\"\r\n}");
    // The upper-case uuid must not be used as a folder name when the pack file is written. The
    // check needs a file system that tells "BASS PACK" from "Bass Pack".
    EXPECT_FALSE(presets().getChildFile("BASS PACK").exists());
}

TEST_F(PresetFolderRescanTest, PackFilesRoundTripThroughAHiddenTemporaryFile)
{
    const auto folder = presets().getChildFile("Texts");
    // The tagline comes before the description here. Quotes need escaping in the JSON, and the two
    // bytes c3 a9 are one UTF-8 character that has to survive both writing and reading.
    ASSERT_TRUE(QXVPresetFolderActions::writeUserPackFile(folder, "tag \"line\"",
                                                          juce::String::fromUTF8("a \"b\" \xc3\xa9")));
    rescan();
    EXPECT_EQ(storage().get<QXVDBPresetPack>("TEXTS")->description, "a \"b\" \xc3\xa9");
    EXPECT_EQ(storage().get<QXVDBPresetPack>("TEXTS")->tagline, "tag \"line\"");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
    juce::MemoryBlock bytes;
    folder.getChildFile("pack.json").loadFileAsData(bytes);
    // 0xef is the first byte of a UTF-8 byte-order mark; the file should start with its JSON at
    // once.
    EXPECT_NE(static_cast<const unsigned char*>(bytes.getData())[0], 0xef); // no byte-order mark
}

TEST_F(PresetFolderRescanTest, ChangesOnDiskAreFollowedByTheNextRun)
{
    // One change on disk, made between two rescans, and the rows expected after the second. Packs
    // must be listed in uuid order; presets are sorted later, because a "copy of" row is a
    // placeholder whose real uuid depends on the folder of the running case.
    struct Case
    {
        const char* name;
        std::function<void(PresetFolderRescanTest&)> change;
        std::vector<std::string> presets;
        std::vector<std::string> packs;
    };
    const std::vector<Case> cases = {
        {"pack deleted",
         [](PresetFolderRescanTest& t) { t.presets().getChildFile("Bass Pack").deleteRecursively(); },
         {"U-default USER"},
         {"USER|User||"}},
        {"uuid edited",
         [](PresetFolderRescanTest& t)
         { writePresetFile(t.presets().getChildFile("Bass Pack/a.xml"), "U-a2"); },
         {"U-a2 BASS PACK", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|Bass Pack||", "USER|User||"}},
        {"moved to User",
         [](PresetFolderRescanTest& t)
         { t.presets().getChildFile("Bass Pack/a.xml").moveFileTo(t.presets().getChildFile("User/a.xml")); },
         {"U-a USER", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|Bass Pack||", "USER|User||"}},
        // The copy is a preset of its own; the one it was copied from keeps its record.
        {"copied into an earlier pack",
         [](PresetFolderRescanTest& t)
         {
             // "Alpha" sorts before "Bass Pack", so a scan in that order meets the copy before the
             // original. U-a must still stay with Bass Pack, where its record already points.
             t.presets().getChildFile("Alpha").createDirectory();
             t.presets().getChildFile("Bass Pack/a.xml").copyFileTo(t.presets().getChildFile("Alpha/a.xml"));
         },
         {"U-a BASS PACK", "U-b BASS PACK", "U-default USER", "copy of U-a at Alpha/a.xml ALPHA"},
         {"ALPHA|Alpha||", "BASS PACK|Bass Pack||", "USER|User||"}},
        {"only a tagline",
         [](PresetFolderRescanTest& t)
         { t.presets().getChildFile("Bass Pack/pack.json").replaceWithText("{\"tagline\": \"x\"}"); },
         {"U-a BASS PACK", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|Bass Pack||", "USER|User||"}},
        {"malformed pack file",
         [](PresetFolderRescanTest& t)
         { t.presets().getChildFile("Bass Pack/pack.json").replaceWithText("{\"tagline\": "); },
         {"U-a BASS PACK", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|Bass Pack||", "USER|User||"}},
        {"both texts",
         [](PresetFolderRescanTest& t)
         {
             // Both texts are present, so both are taken, and the unknown key does no harm. In the
             // two cases above, a file with one text or with broken JSON leaves both fields as
             // they were.
             t.presets()
                 .getChildFile("Bass Pack/pack.json")
                 .replaceWithText("{\"tagline\": \"t\", \"description\": \"d\", \"other\": 1}");
         },
         {"U-a BASS PACK", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|Bass Pack|d|t", "USER|User||"}},
        {"texts from another editor (a byte-order mark, a Latin-1 byte)",
         [](PresetFolderRescanTest& t)
         {
             // The mark at the start is skipped. The lone byte E9 is not valid UTF-8 and is read
             // as the replacement character EF BF BD, so one odd byte does not cost the pack its
             // texts.
             const char bytes[] = "\xEF\xBB\xBF{\"tagline\": \"t\xE9\", \"description\": \"d\"}";
             // One less than the array size, to keep the terminating null of the literal out of
             // the file.
             t.presets().getChildFile("Bass Pack/pack.json").replaceWithData(bytes, sizeof(bytes) - 1);
         },
         {"U-a BASS PACK", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|Bass Pack|d|t\xEF\xBF\xBD", "USER|User||"}},
        {"case-only rename",
         [](PresetFolderRescanTest& t)
         { t.presets().getChildFile("Bass Pack").moveFileTo(t.presets().getChildFile("BASS pack")); },
         {"U-a BASS PACK", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|Bass Pack||", "USER|User||"}},
        {"case-only rename and a new text",
         [](PresetFolderRescanTest& t)
         {
             // The uuid "BASS PACK" is the same for both spellings, so the pack stays one record.
             // In the case above the rename alone keeps the old name "Bass Pack"; here the new
             // tagline makes the record change, and the new spelling comes in with it.
             t.presets().getChildFile("Bass Pack").moveFileTo(t.presets().getChildFile("BASS pack"));
             QXVPresetFolderActions::writeUserPackFile(t.presets().getChildFile("BASS pack"), "new", "");
         },
         {"U-a BASS PACK", "U-b BASS PACK", "U-default USER"},
         {"BASS PACK|BASS pack||new", "USER|User||"}},
        {"presets folder emptied",
         [](PresetFolderRescanTest& t)
         {
             // The folder is made again at once, so the run meets an empty presets folder and not
             // a missing one. Even the User pack goes from the database.
             t.presets().deleteRecursively();
             t.presets().createDirectory();
         },
         {},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The order matters: the old manager's jobs are stopped, then the product folder changes,
        // then SetUp writes its files below the new one. The calls still pair up, since the
        // framework made the first SetUp and makes the last TearDown.
        TearDown();
        folders.setProductFolder(folders.root().getChildFile(juce::String("case ") + c.name));
        SetUp();
        rescan();
        // U-a gets a tagging and a favourite before the change. Some cases remove or replace U-a,
        // and the counts further down show that both outlive its record.
        QXVDBTagging tagging{tagUuid("Bass"), "U-a", "preset"};
        storage().replace(tagging);
        storage().replace(QXVDBFavorite{"U-a", "preset", false});
        c.change(*this);
        rescan();
        // "copy of <uuid> at <file> <pack>": the record a copy made outside the plug-in gets.
        std::vector<std::string> expected;
        for (const auto& row : c.presets)
        {
            const juce::String text(row);
            if (!text.startsWith("copy of "))
            {
                expected.push_back(row);
                continue;
            }
            // Takes "copy of U-a at Alpha/a.xml ALPHA" apart into uuid "U-a", file "Alpha/a.xml"
            // and pack "ALPHA". Each part ends at a space, so none of them may contain one in this
            // table.
            const auto uuid =
                text.fromFirstOccurrenceOf("copy of ", false, false).upToFirstOccurrenceOf(" ", false, false);
            const auto file =
                text.fromFirstOccurrenceOf(" at ", false, false).upToFirstOccurrenceOf(" ", false, false);
            // The uuid of a copy is derived from its full path and the uuid it holds, so it can be
            // worked out only now that the case has its folder.
            expected.push_back(userPresetCopyUuid(presets().getChildFile(file).getFullPathName(), uuid) +
                               " " + text.fromLastOccurrenceOf(" ", false, false).toStdString());
        }
        // The place of a derived uuid among the others is not known beforehand; sorting puts the
        // list into the order of presetRows.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(presetRows(), expected);
        EXPECT_EQ(packRows(), c.packs);
        // One message for each of the two rescans in this case. The bus is cleared at the end of
        // the loop to keep this count right for the next case.
        EXPECT_EQ(completions(), 2);
        // Removed presets keep their taggings and favourites.
        EXPECT_EQ(storage().count<QXVDBTagging>("WHERE taggable_uuid = ?"_sql, {"U-a"}), 1);
        EXPECT_EQ(storage().count<QXVDBFavorite>(), 1);
        bus.received.clear();
    }
}

TEST_F(PresetFolderRescanTest, FilesWithoutAUuidAreSkippedWithOneWarningEach)
{
    const auto pack = presets().getChildFile("Odd");
    ASSERT_TRUE(pack.createDirectory());
    // Cut off inside the tag: the UUID can be seen in the text, but the file is not well-formed
    // XML and counts as having none.
    pack.getChildFile("broken.xml").replaceWithText("<Preset><Meta UUID=\"U-broken\"");
    pack.getChildFile("empty.xml").replaceWithText("");
    writePresetFile(pack.getChildFile("nouuid.xml"), nullptr);
    // The UUID is given through an entity declared in the file. It is not taken as a uuid, so the
    // file is handled like one without any.
    pack.getChildFile("entity.xml")
        .replaceWithText("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY e \"U-evil\">]>"
                         "<Preset><Meta UUID=\"&e;\"/></Preset>");
    // A hidden file is left out by the listing itself, so it gets neither a record nor a warning.
    // UPPER.XML below shows that the extension counts in any case.
    writePresetFile(pack.getChildFile(".hidden.xml"), "U-hidden");
    writePresetFile(pack.getChildFile("UPPER.XML"), "U-upper");
    // A link from the folder to itself; a scan that followed it without remembering where it had
    // been would not end.
    ASSERT_EQ(::symlink(pack.getFullPathName().toRawUTF8(),
                        pack.getChildFile("loop").getFullPathName().toRawUTF8()),
              0);

    rescan();
    EXPECT_EQ(presetRows(),
              (std::vector<std::string>{"U-a BASS PACK", "U-b BASS PACK", "U-default USER", "U-upper ODD"}));
    // A file without a uuid must not leave a record under the empty one, which all such files
    // would share.
    EXPECT_EQ(storage().get<QXVDBPreset>(""), nullptr);
    // Four files: broken, empty, nouuid and entity. The loop below checks that each is named once,
    // so the link does not lead to a second warning.
    EXPECT_EQ(logTextsAt("WARN", "Skipped preset file without a UUID").size(), 4u);
    for (const char* name : {"broken.xml", "empty.xml", "nouuid.xml", "entity.xml"})
        EXPECT_EQ(logTextsAt("WARN", pack.getChildFile(name).getFullPathName()).size(), 1u) << name;
    // The four files without a UUID plus UPPER.XML make 5.
    EXPECT_EQ(listPresetFiles(pack.getFullPathName()).size(), 5); // through the link once, hidden left out
}

TEST_F(PresetFolderRescanTest, AStopRequestInTheRunEndsItWithoutTheMessage)
{
    // Two points at which the stop arrives: while the packs are being read in name order, and
    // while a pack record is being written.
    for (const char* statement : {"ORDER BY \"preset_pack\".name", "REPLACE INTO \"preset_pack\""})
    {
        SCOPED_TRACE(statement);
        const std::string needle = statement;
        // The trace sees the statement on the thread that runs it, so the current pool job is the
        // rescan itself. On a thread without a job the pointer is null and nothing is signalled.
        QXVDatabaseTestHooks::setStatementTrace(
            [needle](const std::string& sql)
            {
                if (sql.find(needle) != std::string::npos)
                    if (auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob())
                        job->signalJobShouldExit();
            });
        // The run has to be a pool job here, because the stop flag belongs to the job; a direct
        // call as in rescan() would have nothing to signal.
        processor.pools->addJob(std::make_shared<QXVThreadPoolJobLambda>(
                                    "rescan", [this] { actions.rescanUserPresetFolders(false); }, 2),
                                {}, {});
        ASSERT_TRUE(dispatchUntil([this] { return processor.pools->getNumJobs() == 0; }, 10000));
        QXVDatabaseTestHooks::setStatementTrace(nullptr);
        // Gives a message that was posted after all the time to arrive; without this the zero
        // below would prove little.
        runMessageLoopFor(20);
        EXPECT_EQ(completions(), 0);
    }
    // A run that is not stopped finishes with it.
    rescan();
    // The count was never cleared, so 1 also confirms that the stopped runs posted nothing late.
    EXPECT_EQ(completions(), 1);
}

TEST_F(PresetFolderRescanTest, TheQueuedRescanRunsOnPoolTwoOffTheMessageThread)
{
    // Atomic because the trace callback counts on the pool thread while the test waits on its own.
    std::atomic<int> statements{0}, onMessageThread{0};
    QXVDatabaseTestHooks::setStatementTrace(
        [&](const std::string&)
        {
            ++statements;
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++onMessageThread;
        });
    actions.rescanUserPresetFoldersInJob(true);
    const auto jobs = processor.pools->getJobInfos();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].poolType, 2);
    ASSERT_TRUE(dispatchUntil([this] { return completions() == 1; }, 10000));
    // The callback holds references to the two local counters, so it is removed before they go out
    // of scope.
    QXVDatabaseTestHooks::setStatementTrace(nullptr);
    // Shows that the trace saw statements at all; otherwise the zero in the next check would hold
    // for a run that did nothing.
    EXPECT_GT(statements.load(), 0);
    EXPECT_EQ(onMessageThread.load(), 0);
    EXPECT_EQ(presetRows().size(), 3u);
}

TEST_F(PresetFolderRescanTest, RetaggingRebuildsTheTaggingsOfKnownPresetsFromTheirFiles)
{
    // A second tag named "Bass", but of the pack type. The preset's tag must resolve to the
    // instrument tag and not to this one.
    QXVDBTag packTag{"pack-bass", "Bass", "Brenvikaudio::Content::Tag::HarlunePresetPackCategory"};
    storage().replace(packTag);
    rescan();
    const auto bass = tagUuid("Bass"), lead = tagUuid("Lead");
    ASSERT_FALSE(bass.empty());
    ASSERT_FALSE(lead.empty());

    struct Case
    {
        const char* tags;
        std::vector<std::string> expected;
    };
    // Names match in any case. "Factory Presets" gives no tagging, "Favorites" is dropped while
    // the name beside it stays, and an unknown name is passed over without a tag being made for
    // it.
    const Case cases[] = {{"bass;LEAD", {bass, lead}},
                          {"Factory Presets", {}},
                          {"Favorites;bass", {bass}},
                          {"Nothing Like It", {}}};
    const auto file = presets().getChildFile("Bass Pack/a.xml");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tags);
        writePresetFile(file, "U-a", c.tags);
        // A tagging the file does not back. It must be gone afterwards, which shows that
        // re-tagging replaces the old set and does not just add to it.
        storage().replace(QXVDBTagging{"stale", "U-a", "preset"});
        rescan(true);
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(taggingsOf("U-a"), expected);
    }

    // With re-tagging off a known preset's taggings stay as they are.
    writePresetFile(file, "U-a", "Lead");
    // The last case left U-a without taggings and the file now says "Lead", so finding just
    // "stale" shows that the file's tags were neither added nor used to clear the old ones.
    storage().replace(QXVDBTagging{"stale", "U-a", "preset"});
    rescan(false);
    EXPECT_EQ(taggingsOf("U-a"), std::vector<std::string>{"stale"});
}

TEST_F(PresetFolderRescanTest, AddingAUserPresetWritesItsRecordAndTaggingsOnce)
{
    auto* userContent = manager->getUserContent();
    const auto shimmer = tagUuid("Shimmer", "Brenvikaudio::Content::Tag::HarlunePresetFeel");
    ASSERT_FALSE(shimmer.empty());
    // The same word in another type and in upper case. The names passed below must still lead to
    // the one tag in the Feel type.
    storage().replace(
        QXVDBTag{"shimmer-upper", "SHIMMER", "Brenvikaudio::Content::Tag::HarlunePresetMiscellaneous"});

    const auto file = presets().getChildFile("Bass Pack/c.xml");
    writePresetFile(file, "U-c");
    // The second round adds the same file again: the record is replaced, not doubled, and the two
    // spellings of the tag name give one tagging.
    for (int run = 0; run < 2; ++run)
    {
        QXVDBPreset record;
        ASSERT_TRUE(userContent->addUserPresetToDatabase(file, record, "BASS PACK", {"shimmer", "SHIMMER"}));
        EXPECT_EQ(record.uuid, "U-c");
        EXPECT_EQ(record.name, "c");
        EXPECT_EQ(record.pack_id, "BASS PACK");
    }
    EXPECT_EQ(storage().count<QXVDBPreset>("WHERE uuid = ?"_sql, {"U-c"}), 1);
    EXPECT_EQ(taggingsOf("U-c"), std::vector<std::string>{shimmer});

    // A call that fails for a missing file must leave the caller's record as it was, so it is
    // filled with recognisable values first.
    QXVDBPreset untouched = makePreset("keep");
    EXPECT_FALSE(
        userContent->addUserPresetToDatabase(presets().getChildFile("missing.xml"), untouched, "USER", {}));
    EXPECT_EQ(untouched.uuid, "keep");
    EXPECT_EQ(untouched.name, "name keep");

    runMessageLoopFor(20);
    const auto added = bus.named(QXVMessageNames::USER_CONTENT_ADDED);
    // One message for each successful call, so adding a known preset is announced again, while the
    // failed call posts nothing. The first value is the preset's uuid.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].value1.toString(), "U-c");
    EXPECT_EQ(static_cast<int>(added[0].value2), 2);
    EXPECT_TRUE(added[0].value3.isVoid() && added[0].value4.isVoid());
}

// A preset file copied outside the plug-in (a file manager's copy of a factory preset's file, or
// of a user preset's) holds the uuid of the preset it was copied from: it is recorded as a preset
// of its own beside that one, under a uuid kept in the database, without its file being touched;
// once per file (the next run knows it), and its deletion removes only its own record.
TEST_F(PresetFolderRescanTest, ACopyOfAnotherPresetsFileIsRecordedBesideIt)
{
    struct Case
    {
        const char* name;
        const char* copy;   // below the presets folder
        const char* source; // the file copied, below the presets folder; none: a factory preset's
        const char* holder; // the uuid the copy holds
    };
    const Case cases[] = {
        {"a factory preset's file", "User/My Horizon.xml", nullptr, "F-horizon"},
        {"a preset of another pack", "User/a copy.xml", "Bass Pack/a.xml", "U-a"},
        {"a preset of the same pack", "Bass Pack/sub/a again.xml", "Bass Pack/a.xml", "U-a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        folders.setProductFolder(folders.root().getChildFile(juce::String("copy ") + c.name));
        SetUp();
        // The factory preset exists only as a record put in by hand. Its one tag and its favourite
        // let the checks below tell whether the copy has touched them.
        QXVDBPreset factory = makePreset("F-horizon", "FACTORY PACK");
        factory.name = "Glass Horizon";
        factory.factory = true;
        storage().replace(factory);
        storage().replace(QXVDBTagging{tagUuid("Pad"), "F-horizon", "preset"});
        storage().replace(QXVDBFavorite{"F-horizon", "preset", false});
        rescan();
        // The holder as it stands before the copy exists; later runs are measured against this
        // snapshot.
        QXVDBPreset before;
        ASSERT_TRUE(manager->getRecords()->getRecord(c.holder, before));

        const auto copy = presets().getChildFile(c.copy);
        // Without a source the file is written with the factory uuid and the tags Pad and Bass.
        // The factory record has Pad alone, so the two sets of taggings can be told apart.
        if (c.source != nullptr)
            ASSERT_TRUE(presets().getChildFile(c.source).copyFileTo(copy));
        else
            writePresetFile(copy, "F-horizon", "Pad;Bass");
        const auto bytes = copy.loadFileAsString();
        const auto time = copy.getLastModificationTime();
        const auto own = userPresetCopyUuid(copy.getFullPathName(), c.holder);
        // The pack comes from the top folder alone: "Bass Pack/sub/a again.xml" gives "BASS PACK".
        const auto packOfCopy = juce::String(c.copy).upToFirstOccurrenceOf("/", false, false).toUpperCase();

        // Checks that the holder is unchanged, that the copy has exactly one record under its own
        // uuid, and that the file kept its bytes and its time. An ASSERT that fails in here leaves
        // the lambda, not the test.
        const auto expectBoth = [&](const char* when)
        {
            SCOPED_TRACE(when);
            QXVDBPreset holder, mine;
            ASSERT_TRUE(manager->getRecords()->getRecord(c.holder, holder));
            EXPECT_EQ(holder.path, before.path);
            EXPECT_EQ(holder.pack_id, before.pack_id);
            EXPECT_EQ(holder.factory, before.factory);
            EXPECT_EQ(holder.name, before.name);
            ASSERT_TRUE(manager->getRecords()->getRecord(own, mine));
            EXPECT_EQ(juce::String(mine.path), copy.getFullPathName());
            EXPECT_EQ(juce::String(mine.pack_id), packOfCopy);
            EXPECT_EQ(juce::String(mine.name), copy.getFileNameWithoutExtension());
            EXPECT_FALSE(mine.factory);
            EXPECT_EQ(
                storage().count<QXVDBPreset>("WHERE path = ?"_sql, {copy.getFullPathName().toStdString()}),
                1);
            EXPECT_EQ(copy.loadFileAsString(), bytes);
            EXPECT_EQ(copy.getLastModificationTime(), time);
        };
        rescan();
        expectBoth("first run");
        if (c.source == nullptr)
        {
            EXPECT_EQ(taggingsOf("F-horizon"), std::vector<std::string>{tagUuid("Pad")});
            auto tags = std::vector<std::string>{tagUuid("Pad"), tagUuid("Bass")};
            std::sort(tags.begin(), tags.end());
            EXPECT_EQ(taggingsOf(own), tags);
            EXPECT_EQ(storage().count<QXVDBFavorite>("WHERE taggable_uuid = ?"_sql, {"F-horizon"}), 1);
        }
        // The copy is logged once, in a line that names both uuids, so that a user can see which
        // preset it came from.
        const auto said = logTextsAt("INFO", copy.getFullPathName());
        ASSERT_EQ(said.size(), 1u);
        EXPECT_TRUE(said[0].contains(juce::String(c.holder)) && said[0].contains(juce::String(own)) &&
                    said[0].contains("left as it is"))
            << said[0];

        {
            // The next runs know it: nothing is written for it, nothing said.
            const StatementTrace trace;
            // Once plain and once with re-tagging: neither may rewrite a preset row, though the
            // uuid in the file differs from the one in the database.
            rescan();
            rescan(true);
            expectBoth("later runs");
            EXPECT_TRUE(trace.matching("REPLACE INTO \"preset\"").empty());
            EXPECT_EQ(logTextsAt("INFO", copy.getFullPathName()).size(), 1u);
        }

        // Gone: only its own record goes.
        ASSERT_TRUE(copy.deleteFile());
        // The deleted file still shares its uuid with the holder. Removal has to go by the copy's
        // own record, or the original would vanish with it.
        rescan();
        QXVDBPreset holder, mine;
        ASSERT_TRUE(manager->getRecords()->getRecord(c.holder, holder));
        EXPECT_EQ(holder.path, before.path);
        EXPECT_EQ(holder.pack_id, before.pack_id);
        EXPECT_FALSE(manager->getRecords()->getRecord(own, mine));
        EXPECT_EQ(storage().count<QXVDBPreset>("WHERE path = ?"_sql, {copy.getFullPathName().toStdString()}),
                  0);
        bus.received.clear();
    }
}

// A record whose file is gone, or holds another uuid by now, is no preset the file copies: a file
// found holding its uuid (a located preset, a file put back) takes the record over.
TEST_F(PresetFolderRescanTest, AFileTakesOverTheUuidOfAStaleRecord)
{
    rescan();
    const auto moved = presets().getChildFile("User/found.xml");
    // Written after the rescan, so the file is not yet in the database and reaches it through the
    // direct call below.
    writePresetFile(moved, "U-gone");
    // gone.xml does not exist, and a.xml holds U-a. In both cases the path in the record no longer
    // leads to a file holding U-gone.
    for (const auto& [what, path] : std::vector<std::pair<const char*, juce::File>>{
             {"a missing file", presets().getChildFile("Bass Pack/gone.xml")},
             {"a file holding another uuid", presets().getChildFile("Bass Pack/a.xml")}})
    {
        SCOPED_TRACE(what);
        QXVDBPreset stale = makePreset("U-gone", "BASS PACK");
        stale.factory = false;
        stale.path = path.getFullPathName().toStdString();
        // Puts the stale record back for the second round, as the first round has pointed it at
        // the found file.
        storage().replace(stale);
        QXVDBPreset record;
        ASSERT_TRUE(manager->getUserContent()->addUserPresetToDatabase(moved, record, "USER", {}));
        EXPECT_EQ(record.uuid, "U-gone");
        EXPECT_EQ(juce::String(storage().get<QXVDBPreset>("U-gone")->path), moved.getFullPathName());
        // No log line about a copy: the file keeps its uuid instead of getting a derived one.
        EXPECT_TRUE(logTextsAt("INFO", moved.getFullPathName()).empty());
    }
}

// The factory record stored after a copy of it took its uuid (the start-up's folder rescan ran
// before the factory index): the copy moves with its taggings to a uuid of its own, the one the
// next rescan finds it under, so that it is neither lost nor recorded again.
TEST_F(PresetFolderRescanTest, AFactoryRecordStoredOverACopyMovesTheCopyAside)
{
    const auto copy = presets().getChildFile("User/My Horizon.xml");
    writePresetFile(copy, "F-horizon", "Pad");
    rescan();
    // With no factory record in the database yet, nothing else holds the uuid, so the copy is
    // recorded under it directly.
    ASSERT_EQ(juce::String(storage().get<QXVDBPreset>("F-horizon")->path), copy.getFullPathName());
    storage().replace(QXVDBFavorite{"F-horizon", "preset", false});

    QXVDBPreset factory = makePreset("F-horizon", "FACTORY PACK");
    factory.name = "Glass Horizon";
    auto* userContent = manager->getUserContent();
    // Has to come before the factory record is stored. Both have the same uuid, so storing first
    // would overwrite the row that holds the path of the user's copy.
    ASSERT_TRUE(userContent->moveUserCopyAside(factory));
    storage().replace(factory);
    const auto own = userPresetCopyUuid(copy.getFullPathName(), "F-horizon");
    const auto mine = storage().get<QXVDBPreset>(own);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(juce::String(mine->path), copy.getFullPathName());
    EXPECT_EQ(mine->pack_id, "USER");
    EXPECT_EQ(mine->name, "My Horizon");
    // The taggings came from the copy's file and go with it. The favourite stays with the original
    // uuid and so now belongs to the factory preset.
    EXPECT_EQ(taggingsOf(own), std::vector<std::string>{tagUuid("Pad")});
    EXPECT_TRUE(taggingsOf("F-horizon").empty());
    EXPECT_EQ(storage().count<QXVDBFavorite>("WHERE taggable_uuid = ?"_sql, {"F-horizon"}), 1);
    const auto said = logTextsAt("INFO", copy.getFullPathName());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains("Glass Horizon") && said[0].contains(juce::String(own))) << said[0];

    // Nothing more to move: the factory record itself, a record that names no file.
    EXPECT_FALSE(userContent->moveUserCopyAside(factory));
    QXVDBPreset pathless = makePreset("U-pathless", "USER");
    // makePreset gives a factory record unless told otherwise, so the flag is cleared here. That
    // way it is the path, which names no file, that makes the call return false.
    pathless.factory = false;
    pathless.path = "content_folder";
    storage().replace(pathless);
    EXPECT_FALSE(userContent->moveUserCopyAside(pathless));

    {
        const StatementTrace trace;
        // The rescan derives the same uuid for the copy as the move did, finds it known and writes
        // no preset row.
        rescan();
        EXPECT_TRUE(trace.matching("REPLACE INTO \"preset\"").empty());
    }
    EXPECT_TRUE(storage().get<QXVDBPreset>("F-horizon")->factory);
    EXPECT_NE(storage().get<QXVDBPreset>(own), nullptr);
    EXPECT_EQ(logTextsAt("INFO", copy.getFullPathName()).size(), 1u);
}

TEST(PresetFileTags, AreSplitUpperCasedAndLoseFavorites)
{
    ScopedTestFolders folders;
    struct Case
    {
        const char* tags;
        juce::StringArray expected;
    };
    // Items are not trimmed, so "b " becomes "B ", and empty ones between separators stay. An
    // empty text gives no items but ";" gives two empty ones, and a missing attribute gives the
    // single item "ERROR".
    const Case cases[] = {{"Bass;lead", {"BASS", "LEAD"}},
                          {"a;;b ", {"A", "", "B "}},
                          {"a;;b;", {"A", "", "B", ""}},
                          {"favorites;Pad;FAVORITES", {"PAD"}},
                          {"", {}},
                          {";", {"", ""}},
                          {nullptr, {"ERROR"}}};
    for (const auto& c : cases)
    {
        const auto file = folders.root().getChildFile("p.xml");
        writePresetFile(file, "U", c.tags);
        const juce::String what = c.tags != nullptr ? "\"" + juce::String(c.tags) + "\"" : "no TAGS";
        // Two readers parse the same attribute; both are checked so that they cannot drift apart.
        EXPECT_EQ(readPresetFileTags(file), c.expected) << what;
        EXPECT_EQ(readPresetFileMeta(file).tags, c.expected) << what << " (meta reader)";
    }
    // With no Meta element at all the list is empty, unlike the "ERROR" for an element that lacks
    // the attribute.
    folders.root().getChildFile("q.xml").replaceWithText("<Preset/>");
    EXPECT_TRUE(readPresetFileTags(folders.root().getChildFile("q.xml")).isEmpty());
    // The element is also found when its name is written in lower case.
    folders.root().getChildFile("r.xml").replaceWithText("<Preset><meta UUID=\"lower\"/></Preset>");
    EXPECT_EQ(readPresetFileUuid(folders.root().getChildFile("r.xml")), "lower");
}

TEST(PresetFolderListing, SortsNaturallyIgnoringCaseAndMatchesXmlInAnyCase)
{
    ScopedTestFolders folders;
    const auto presets = getPresetsFolder();
    for (const char* name : {"Pack 10", "pack 2", "B", "a"})
        presets.getChildFile(name).createDirectory();
    juce::StringArray names;
    for (const auto& path : listUserPresetPackFolders())
        names.add(juce::File(path).getFileName());
    // Numbers compare by value, so "pack 2" comes before "Pack 10", and case plays no part in the
    // order.
    EXPECT_EQ(names, (juce::StringArray{"a", "B", "pack 2", "Pack 10"}));

    const auto pack = presets.getChildFile("a");
    for (const char* name : {"x10.xml", "X2.XML", "sub/x3.Xml", "notes.txt", ".x.xml"})
    {
        // Creates "sub" for the nested file before it is written; for the other names the parent
        // is the pack, which is there already.
        pack.getChildFile(name).getParentDirectory().createDirectory();
        pack.getChildFile(name).replaceWithText("<Preset/>");
    }
    names.clear();
    for (const auto& path : listPresetFiles(pack.getFullPathName()))
        names.add(juce::File(path).getFileName());
    // The order goes by file name, not by path: x3 from the subfolder stands between X2 and x10.
    // The text file and the hidden file are left out.
    EXPECT_EQ(names, (juce::StringArray{"X2.XML", "x3.Xml", "x10.xml"}));
}

TEST_F(PresetFolderRescanTest, FoldersDifferingOnlyInCaseShareOnePackWithTheFirstFoldersTexts)
{
    // The fixture already made "Bass Pack", so this adds a second folder that differs only in
    // case. It needs a file system that keeps the two apart.
    QXVPresetFolderActions::writeUserPackFile(presets().getChildFile("BASS PACK"), "upper", "");
    QXVPresetFolderActions::writeUserPackFile(presets().getChildFile("Bass Pack"), "mixed", "");
    writePresetFile(presets().getChildFile("BASS PACK/c.xml"), "U-c");
    // The listing puts "BASS PACK" first, and that decides whose name and tagline the shared
    // record takes.
    EXPECT_EQ(listUserPresetPackFolders()[0], presets().getChildFile("BASS PACK").getFullPathName());
    rescan();
    EXPECT_EQ(packRows(), (std::vector<std::string>{"BASS PACK|BASS PACK||upper", "USER|User||"}));
    EXPECT_EQ(presetRows(), (std::vector<std::string>{"U-a BASS PACK", "U-b BASS PACK", "U-c BASS PACK",
                                                      "U-default USER"}));
    // A second run finds nothing to change.
    rescan();
    // The second folder's "mixed" must not win on the next run, or the record would change back
    // and forth with each rescan.
    EXPECT_EQ(packRows(), (std::vector<std::string>{"BASS PACK|BASS PACK||upper", "USER|User||"}));
}

// A pack folder reached through links (two of them) and holding a link loop:
// its preset is recorded once, under its real path, and the scan ends.
TEST_F(PresetFolderRescanTest, ContentReachedThroughLinksIsRecordedOnceUnderItsRealPath)
{
    // A real folder outside the presets folder, so its content can be reached from there through
    // links alone.
    const auto elsewhere =
        getProductSupportFolderPath().getParentDirectory().getParentDirectory().getChildFile(
            "elsewhere/Linked Pack");
    ASSERT_TRUE(elsewhere.createDirectory());
    writePresetFile(elsewhere.getChildFile("l.xml"), "U-linked");
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(),
                        presets().getChildFile("Linked").getFullPathName().toRawUTF8()),
              0);
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(),
                        presets().getChildFile("Zlinked again").getFullPathName().toRawUTF8()),
              0);
    // This link leads to the parent of the pack, so following it comes back to the same pack one
    // level deeper each time.
    ASSERT_EQ(::symlink(elsewhere.getParentDirectory().getFullPathName().toRawUTF8(),
                        elsewhere.getChildFile("loop").getFullPathName().toRawUTF8()),
              0);
    // A link inside a pack to a preset of the same pack names one file.
    ASSERT_EQ(::symlink(presets().getChildFile("Bass Pack/a.xml").getFullPathName().toRawUTF8(),
                        presets().getChildFile("Bass Pack/also a.xml").getFullPathName().toRawUTF8()),
              0);

    rescan();
    // Both links lead to one folder; "Linked" sorts before "Zlinked again" and gives the pack its
    // uuid.
    EXPECT_EQ(presetRows(), (std::vector<std::string>{"U-a BASS PACK", "U-b BASS PACK", "U-default USER",
                                                      "U-linked LINKED"}));
    const auto linked = storage().get<QXVDBPreset>("U-linked");
    ASSERT_NE(linked, nullptr);
    // The stored path is the real one, which stays the same whichever link the scan came through.
    EXPECT_EQ(juce::String(linked->path), elsewhere.getChildFile("l.xml").getFullPathName());
    EXPECT_EQ(juce::String(storage().get<QXVDBPreset>("U-a")->path),
              presets().getChildFile("Bass Pack/a.xml").getFullPathName());
    // The three are Bass Pack, Linked and User.
    EXPECT_EQ(listUserPresetPackFolders().size(), 3) << "two links to one folder make one pack";
}
