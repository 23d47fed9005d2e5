// Removing records and packs from the library: what the protection test
// keeps, what the database, the disk, the cached results and the bus show
// after the removal's jobs, and what outside input cannot reach.

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "core/LogTestSupport.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/DownloadTestSupport.h"
#include "managers/database_manager/DatabaseTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseFavorites.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tessaly::test;

namespace
{
// The mode the search's last start decided (kept in its query).
template <typename Search> void decideCloud(Search& search, bool cloud)
{
    // Copies the whole query, changes one field and writes it back, so the other settings of the
    // search stay as they were.
    auto query = search.getQuery();
    query.isCloudSearch = cloud;
    search.setQuery(query, false);
}

// These have the form of real content uuids. That matters because addRecord writes factory files
// just for uuids that pass isContentUuid.
constexpr const char* packA = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* packB = "aaaaaaaa-0000-4000-8000-000000000002";
constexpr const char* itemA = "bbbbbbbb-0000-4000-8000-000000000001";
constexpr const char* itemB = "bbbbbbbb-0000-4000-8000-000000000002";
constexpr const char* itemC = "bbbbbbbb-0000-4000-8000-000000000003";
constexpr const char* tagA = "cccccccc-0000-4000-8000-000000000001";

template <typename T> constexpr bool isPreset = std::is_same_v<T, QXVDBPreset>;
template <typename T> constexpr bool isWavetable = std::is_same_v<T, QXVDBWavetable>;

// Runs removals against a real database, real files and a real job pool. A test adds records and
// packs, lists them in the cached results by hand, starts a removal, calls finishJobs and then
// compares the rows, the files, the results and the recorded messages. The order of the members
// matters: the folders come first because the home path and the processor's cache lie in them, the
// fake back-end has to exist before its address is used, and the recorder needs the processor.
class LibraryRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Several tests count the "Removed from library" lines, which are logged at INFO.
        processor->setLogLevel(QXVLogLevel::INFO);
        // Registers the reserved uuids, among them the default wavetable, which the protection
        // test compares against.
        processor->content->initReservedContentUuids();
    }

    ScopedTestFolders folders;
    // The desktop trash of the tests lives in their own folder.
    ScopedEnvironmentVariable home{"HOME", folders.root().getChildFile("home").getFullPathName()};
    FakeBackend fake;
    std::unique_ptr<DownloadProcessor> processor =
        std::make_unique<DownloadProcessor>(fake.baseUrl(), folders.root().getChildFile("bundle cache"));
    // Records just these three messages, so messageLines can be compared as a whole list, order
    // included.
    MessageRecorder bus{processor.get(),
                        {QXVMessageNames::PACK_DOWNLOADED_COUNT_UPDATED,
                         QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY,
                         QXVMessageNames::PACK_REMOVED_FROM_LIBRARY}};

    QXVProcessorInterface* pi() { return processor.get(); }
    QXVDatabaseStorage& storage() { return processor->database->getAccess().storage(); }
    QXVDatabaseRecords& records() { return *processor->database->getRecords(); }
    juce::File factory() { return QXVBackendContentManager::getDefaultFactoryFolder(); }

    template <typename T> QXVBackendContent<T>& kind()
    {
        if constexpr (isPreset<T>)
            return processor->content->presets();
        else if constexpr (isWavetable<T>)
            return processor->content->wavetables();
        else
            return processor->content->samples();
    }

    // Asset 0 is the content itself and 1 its preview. The tests also pass a pack's uuid with
    // asset 2 or 3 to get the pack's pictures, which lie in a folder of the pack's own.
    template <typename T> juce::File factoryFile(const juce::String& uuid, int asset = 0)
    {
        auto& content = *processor->content;
        if constexpr (isPreset<T>)
            return content.getPresetAssetFile(uuid, asset);
        else if constexpr (isWavetable<T>)
            return content.getWavetableContentFile(uuid, asset);
        else
            return content.getSampleContentFile(uuid, asset);
    }

    // A record in the database; a downloaded factory record gets its file and preview.
    template <typename T>
    T addRecord(const std::string& uuid, const std::string& pack, bool factoryRecord, bool downloaded,
                const juce::File& userFile = {})
    {
        // Builds one of two shapes. A user record carries its path and its file is written there;
        // a factory record has no path, since its file is found from its uuid. A record marked as
        // not downloaded gets a row and no file.
        T record;
        record.uuid = uuid;
        record.pack_id = pack;
        record.name = "name " + uuid;
        record.factory = factoryRecord;
        record.downloaded = downloaded;
        if (!factoryRecord)
        {
            // The path is taken from userFile, so a user record has to be added with one.
            record.path = userFile.getFullPathName().toStdString();
            writeFile(userFile);
        }
        else if (downloaded && isContentUuid(uuid))
        {
            // Skipped for a malformed uuid such as "../..", so that this helper itself writes
            // nothing outside the factory folder.
            writeFile(factoryFile<T>(juce::String(uuid)));
            writeFile(factoryFile<T>(juce::String(uuid), 1));
        }
        // An upsert replaces a row with the same uuid. Loops rely on this: adding itemA again
        // marks it as downloaded once more after the previous pass cleared the flag.
        EXPECT_TRUE(records().upsertRecord(record).has_value());
        return record;
    }

    template <typename P> P addPack(const std::string& uuid, const std::string& name, bool factoryPack)
    {
        P pack;
        pack.uuid = uuid;
        pack.name = name;
        pack.factory = factoryPack;
        EXPECT_TRUE(records().upsertRecord(pack).has_value());
        return pack;
    }

    // An assertion that fails here leaves this helper and marks the test as failed, but the
    // calling test goes on.
    static void writeFile(const juce::File& file)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText("bytes"));
    }

    // The tag is tagA for all taggings; uuid and type together say what is tagged. One uuid can
    // thus carry a wavetable tagging and a sample tagging side by side.
    void addTagging(const std::string& uuid, const std::string& type)
    {
        QXVDBTagging tagging;
        tagging.tag_uuid = tagA;
        tagging.taggable_uuid = uuid;
        tagging.taggable_type = type;
        storage().replace(tagging);
    }
    int taggingsOf(const std::string& uuid, const std::string& type)
    {
        return storage().count<QXVDBTagging>("WHERE taggable_uuid = ? AND taggable_type = ?"_sql,
                                             {uuid, type});
    }

    // Gives null when the row is gone, which is how the tests tell a deleted user record from a
    // factory record that was merely marked.
    template <typename T> std::unique_ptr<T> row(const std::string& uuid) { return storage().get<T>(uuid); }

    // Waits for the removal job and its file jobs, then lets their messages arrive.
    void finishJobs()
    {
        // The message loop keeps running during the wait. The limit is generous because some tests
        // remove thousands of records.
        ASSERT_TRUE(dispatchUntil([&] { return processor->pools->getNumJobs() == 0; }, 20000));
        // A finished job may have posted messages that are not delivered yet, so an empty pool
        // alone is not enough before reading the recorder.
        runMessageLoopFor(50);
    }

    // Puts an entry into the cached results without running a search. The entry has no tags. The
    // lock is the one that guards the results, which a removal changes as well.
    template <typename T> void listInContentResults(const T& record)
    {
        QXVDBContentEntry<T> entry;
        entry.record = record;
        auto& results = kind<T>().contentSearch->results;
        const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
        results.entries.push_back(entry);
    }
    // The count is the number shown as downloaded for the pack. It is written as given and not
    // checked against the database.
    template <typename T> void listInPackResults(const typename QXVContentKind<T>::Pack& pack, int count)
    {
        QXVDBPackEntry<typename QXVContentKind<T>::Pack> entry;
        entry.pack = pack;
        entry.packDownloadedCount = count;
        auto& results = kind<T>().packSearch->results;
        const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
        results.entries.push_back(entry);
    }
    // Returns a copy made under the lock, so the caller can look at it without holding the lock.
    template <typename T> std::vector<QXVDBContentEntry<T>> contentRows()
    {
        auto& results = kind<T>().contentSearch->results;
        const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
        return results.entries;
    }
    template <typename T> size_t packRows()
    {
        auto& results = kind<T>().packSearch->results;
        const std::lock_guard<std::recursive_mutex> guard(results.resultsLock);
        return results.entries.size();
    }

    // Turns a message into one text, the name followed by its four values, so that a whole
    // sequence can be compared at once. The order in the list is the order of arrival.
    std::vector<std::string> messageLines()
    {
        std::vector<std::string> lines;
        for (const auto& entry : bus.entries)
            lines.push_back((entry.name + " " + entry.values[0].toString() + "," +
                             entry.values[1].toString() + "," + entry.values[2].toString() + "," +
                             (entry.values[3] ? "true" : "false"))
                                .toStdString());
        return lines;
    }
    // Must match the format of messageLines. Removing a user preset pack gives the name, then
    // "aaaaaaaa-0000-4000-8000-000000000001,2,0,false": uuid, kind 2, a fixed 0 and the factory
    // flag. The kinds are 0 for samples, 1 for wavetables and 2 for presets.
    static std::string line(const char* name, const std::string& uuid, int kindNumber, bool factoryFlag)
    {
        return std::string(name) + " " + uuid + "," + std::to_string(kindNumber) + ",0," +
               (factoryFlag ? "true" : "false");
    }
    // The count message differs from the removal messages in its third value, which prints as
    // nothing instead of 0, and its last value reads false even for a factory pack.
    static std::string countLine(const std::string& pack, int kindNumber)
    {
        return std::string(QXVMessageNames::PACK_DOWNLOADED_COUNT_UPDATED) + " " + pack + "," +
               std::to_string(kindNumber) + ",,false";
    }

    // The level has to match exactly and the text only in part. The log grows through the whole
    // test, so a test that loops compares with a count taken beforehand.
    static std::vector<juce::String> logTexts(const juce::String& level, const juce::String& needle)
    {
        std::vector<juce::String> texts;
        for (const auto& entry : readLogLines())
            if (entry.level == level && entry.text.contains(needle))
                texts.push_back(entry.text);
        return texts;
    }

    // A file that "goes to the trash" is in the trash or gone, never at its old path.
    juce::File trashFolder() { return folders.root().getChildFile("home/.local/share/Trash/files"); }
};

//==============================================================================
// Protection.

TEST_F(LibraryRemoval, TheProtectionTestKeepsReservedUuidsAndPacksOfReservedRecordsOnly)
{
    // Sets up three packs: packA holds just the reserved wavetable, downloaded; packB holds a
    // record that is not downloaded; and the user pack holds a downloaded wavetable that is not
    // reserved. The cases below depend on these differences.
    const std::string defaultTable = QXVDefaultContent::defaultWavetableUuid().toStdString();
    addPack<QXVDBWavetablePack>(packA, "Defaults", true);
    addRecord<QXVDBWavetable>(defaultTable, packA, true, true);
    addPack<QXVDBWavetablePack>(packB, "Empty", true);
    addRecord<QXVDBWavetable>(itemB, packB, true, false);
    addPack<QXVDBWavetablePack>("USER", "User", false);
    addRecord<QXVDBWavetable>(itemC, "USER", false, true, folders.root().getChildFile("own/c.rz_table"));

    auto& presets = kind<QXVDBPreset>();
    auto& samples = kind<QXVDBSample>();
    auto& tables = kind<QXVDBWavetable>();
    // The test is a function because presets, samples and wavetables are different types and can't
    // share one pointer here. The same id can give different answers: "USER" is protected for
    // presets and samples, but its wavetable pack is judged by its records.
    const struct
    {
        const char* what;
        std::function<bool()> test;
        bool isProtected;
    } cases[] = {
        {"USER for presets", [&] { return presets.isProtectedFromRemoval("USER"); }, true},
        {"USER for samples", [&] { return samples.isProtectedFromRemoval("USER"); }, true},
        {"the default wavetable", [&] { return tables.isProtectedFromRemoval(defaultTable); }, true},
        {"a pack whose only downloaded wavetable is the default",
         [&] { return tables.isProtectedFromRemoval(packA); }, true},
        {"a pack with no downloaded record", [&] { return tables.isProtectedFromRemoval(packB); }, false},
        {"user", [&] { return presets.isProtectedFromRemoval("user"); }, false},
        {"empty", [&] { return samples.isProtectedFromRemoval(""); }, false},
        {"unknown", [&] { return tables.isProtectedFromRemoval(itemA); }, false},
        {"a wavetable pack USER holding a wavetable that is not reserved",
         [&] { return tables.isProtectedFromRemoval("USER"); }, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.test(), c.isProtected) << c.what;

    // The pack now has two downloaded wavetables and one of them may go, so the pack as a whole is
    // no longer protected.
    addRecord<QXVDBWavetable>(itemA, packA, true, true);
    EXPECT_FALSE(tables.isProtectedFromRemoval(packA)) << "the same pack with one more downloaded wavetable";

    // Any pack while the pack read fails.
    const std::string oneTable = itemA;
    // Takes the extra wavetable away again. The assertion that follows proves the pack is back to
    // being protected, so the changed answer after it can come only from the injected fault.
    storage().execute("DELETE FROM wavetable WHERE uuid = ?"_sql, {}, {oneTable});
    ASSERT_TRUE(tables.isProtectedFromRemoval(packA));
    QXVDatabaseTestHooks::setFault(QXVInjectedFault{"FROM \"wavetable_pack\"", 1, -1, 10});
    EXPECT_FALSE(tables.isProtectedFromRemoval(packA));
    // The fault belongs to the database hooks and not to this fixture, so it is cleared here
    // before it can hit statements run later.
    QXVDatabaseTestHooks::clear();
}

//==============================================================================
// Single records.

TEST_F(LibraryRemoval, AFactoryWavetableStaysKnownNotDownloadedAndItsResultEntryFollowsTheSearchMode)
{
    for (const bool cloud : {true, false})
    {
        SCOPED_TRACE(cloud ? "cloud search" : "local search");
        // Both passes share one database and one recorder, so messages, taggings and favorites
        // from the first pass are cleared before the second adds its own.
        bus.entries.clear();
        storage().execute("DELETE FROM tagging"_sql);
        storage().execute("DELETE FROM favorite"_sql);
        const auto pack = addPack<QXVDBWavetablePack>(packA, "Pads", true);
        const auto record = addRecord<QXVDBWavetable>(itemA, packA, true, true);
        addTagging(itemA, "wavetable");
        processor->database->getFavorites()->_writeFavoriteRecord(record, true);
        // A picture of the pack, stored under the pack's uuid. Removing a record of the pack must
        // not touch it.
        writeFile(factoryFile<QXVDBWavetable>(packA, 2));
        auto& tables = kind<QXVDBWavetable>();
        decideCloud(*tables.contentSearch, cloud);
        tables.contentSearch->results.entries.clear();
        tables.packSearch->results.entries.clear();
        listInContentResults(record);
        // The pack needs an entry in the results, or there would be no count to update and the
        // first expected message would not come.
        listInPackResults<QXVDBWavetable>(pack, 1);

        tables.removeFromLibrary(record);
        finishJobs();

        const auto stored = row<QXVDBWavetable>(itemA);
        ASSERT_NE(stored, nullptr);
        // The row stays with its tagging and favorite and loses just the downloaded flag, so the
        // record remains known and can be downloaded again.
        EXPECT_FALSE(stored->downloaded);
        EXPECT_EQ(taggingsOf(itemA, "wavetable"), 1);
        EXPECT_EQ(storage().count<QXVDBFavorite>(), 1);
        EXPECT_FALSE(factory().getChildFile("Wavetables").getChildFile(itemA).exists());
        EXPECT_TRUE(factoryFile<QXVDBWavetable>(packA, 2).existsAsFile()) << "pack pictures stay";
        const auto rows = contentRows<QXVDBWavetable>();
        // A cloud search also lists content that is not downloaded, so the entry stays with its
        // flag cleared. A local search lists what is on the disk, so the entry goes.
        if (cloud)
        {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_FALSE(rows.front().record.downloaded);
        }
        else
            EXPECT_TRUE(rows.empty());
        // The order is part of the check: the pack's new count is announced before the removal of
        // the record.
        EXPECT_EQ(messageLines(), (std::vector<std::string>{
                                      countLine(packA, 1),
                                      line(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, itemA, 1, true)}));
    }
    EXPECT_EQ(logTexts("INFO", "Removed from library: kind=1 uuid=" + juce::String(itemA) +
                                   " records=1 factory=1 pack=0")
                  .size(),
              2u);
}

// The record goes in all eight cases; just the file's fate differs. A wavetable file goes from the
// imported folder if it ends in lower-case .rz_table, and from Bundled Content with any of the
// endings tried. A sample file goes from Bundled Content alone. A file in the user's own folders
// stays.
TEST_F(LibraryRemoval, UserFilesGoOnlyFromTheContentFoldersAndByTheirKindsRule)
{
    const auto imported = getImportedWavetablesFolder();
    const auto bundled = getBundledContentFolder();
    const auto own = folders.root().getChildFile("Music");
    const struct
    {
        const char* what;
        bool wavetable;
        juce::File file;
        bool fileGoes;
    } cases[] = {
        {"imported .rz_table", true, imported.getChildFile("deep/a.rz_table"), true},
        {"imported .RZ_TABLE", true, imported.getChildFile("b.RZ_TABLE"), false},
        {"imported .wav", true, imported.getChildFile("c.wav"), false},
        {"wavetable in Bundled Content", true, bundled.getChildFile("d.wav"), true},
        {"wavetable elsewhere", true, own.getChildFile("e.rz_table"), false},
        {"sample in Bundled Content", false, bundled.getChildFile("f.wav"), true},
        {"sample elsewhere", false, own.getChildFile("g.wav"), false},
        {"sample in the imported wavetables", false, imported.getChildFile("h.rz_table"), false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        bus.entries.clear();
        // A fresh uuid for each case keeps rows, taggings and messages of earlier cases out of the
        // checks. With eight cases n has one digit, so the uuid keeps its proper length.
        const std::string uuid = "dddddddd-0000-4000-8000-00000000000" + std::to_string(n++);
        if (c.wavetable)
        {
            const auto record = addRecord<QXVDBWavetable>(uuid, "USER", false, true, c.file);
            addTagging(uuid, "wavetable");
            // A second tagging with the same uuid but another kind. Deleting by uuid alone would
            // take it along, which the check further down would show.
            addTagging(uuid, "sample");
            kind<QXVDBWavetable>().removeFromLibrary(record);
        }
        else
        {
            const auto record = addRecord<QXVDBSample>(uuid, "USER", false, true, c.file);
            addTagging(uuid, "sample");
            kind<QXVDBSample>().removeFromLibrary(record);
        }
        finishJobs();
        EXPECT_TRUE(c.wavetable ? row<QXVDBWavetable>(uuid) == nullptr : row<QXVDBSample>(uuid) == nullptr);
        EXPECT_EQ(taggingsOf(uuid, c.wavetable ? "wavetable" : "sample"), 0);
        if (c.wavetable)
        {
            EXPECT_EQ(taggingsOf(uuid, "sample"), 1) << "a tagging of another kind stays";
        }
        // Where the file has to stay, this also proves that the removal of its row did not delete
        // it.
        EXPECT_EQ(c.file.existsAsFile(), !c.fileGoes);
        // A single message: no pack entry is listed in the results, so no count message comes
        // before it.
        EXPECT_EQ(messageLines(),
                  (std::vector<std::string>{line(QXVMessageNames::CONTENT_REMOVED_FROM_LIBRARY, uuid,
                                                 c.wavetable ? 1 : 0, false)}));
    }
}

TEST_F(LibraryRemoval, AFileThatGoesToTheTrashIsInTheTrashWhetherOrNotThereWasOne)
{
    for (const bool withTrash : {true, false})
    {
        SCOPED_TRACE(withTrash ? "with a trash" : "without a trash: it is made");
        if (withTrash)
        {
            ASSERT_TRUE(trashFolder().createDirectory());
        }
        else
            ASSERT_TRUE(trashFolder().getParentDirectory().deleteRecursively());
        // The two passes use different names, so a file trashed in the first pass can't be taken
        // for the one of the second.
        const auto name = juce::String(withTrash ? "t1" : "t2") + ".rz_table";
        const auto file = getImportedWavetablesFolder().getChildFile(name);
        const auto record = addRecord<QXVDBWavetable>(withTrash ? itemA : itemB, "USER", false, true, file);
        kind<QXVDBWavetable>().removeFromLibrary(record);
        finishJobs();
        EXPECT_FALSE(file.exists());
        // Being gone from the old path is not enough here; the file has to be found in the trash,
        // so that the user can get it back.
        EXPECT_TRUE(trashFolder().getChildFile(name).existsAsFile());
        EXPECT_EQ(row<QXVDBWavetable>(record.uuid), nullptr);
    }
}

// The file move decides over the database step: if the trash refuses the file, the row, the
// tagging and the result entry all stay, and neither a bus message nor an INFO line reports a
// removal.
TEST_F(LibraryRemoval, AUserFileThatWillNotGoToTheTrashStaysWithItsRecordAndTheUserIsTold)
{
    std::vector<juce::File> asked;
    // Stands in for the move to the trash, notes what it was asked to move and refuses. The list
    // is read after finishJobs, when no job can still be adding to it.
    processor->content->setTrashMoveForTesting(
        [&asked](const juce::File& item)
        {
            asked.push_back(item);
            return false;
        });
    const auto issuesBefore = processor->issues->getNumIssues();
    const auto file = getImportedWavetablesFolder().getChildFile("kept table.rz_table");
    const auto record = addRecord<QXVDBWavetable>(itemA, "USER", false, true, file);
    addTagging(itemA, "wavetable");
    listInContentResults(record);
    kind<QXVDBWavetable>().removeFromLibrary(record);
    finishJobs();

    // The move is asked for once, with no second try.
    EXPECT_EQ(asked, std::vector<juce::File>{file});
    EXPECT_TRUE(file.existsAsFile()) << "never deleted";
    EXPECT_NE(row<QXVDBWavetable>(itemA), nullptr);
    EXPECT_EQ(taggingsOf(itemA, "wavetable"), 1);
    EXPECT_EQ(contentRows<QXVDBWavetable>().size(), 1u);
    EXPECT_TRUE(messageLines().empty());
    EXPECT_TRUE(logTexts("INFO", "Removed from library").empty());
    EXPECT_EQ(logTexts("WARN", "could not be moved to the trash").size(), 1u);
    ASSERT_EQ(processor->issues->getNumIssues(), issuesBefore + 1);
    const auto notice = processor->issues->getIssues().back();
    EXPECT_TRUE(notice->getDescription().contains(file.getFullPathName())) << notice->getDescription();

    // A pack of two user samples, one of which will not go: that one stays with its record and the pack.
    processor->content->setTrashMoveForTesting(
        [&](const juce::File& item)
        { return !item.getFileName().startsWith("stays") && item.moveToTrash(); });
    // From here on files that may go are really moved, so the trash is made beforehand and the
    // outcome depends on the names alone.
    ASSERT_TRUE(trashFolder().createDirectory());
    addPack<QXVDBSamplePack>(packA, "Mine", false);
    const auto bundled = getBundledContentFolder();
    addRecord<QXVDBSample>(itemB, packA, false, true, bundled.getChildFile("goes.wav"));
    addRecord<QXVDBSample>(itemC, packA, false, true, bundled.getChildFile("stays.wav"));
    // One record of the pack goes and one stays, so the pack's row has to stay as well; otherwise
    // the remaining sample would point to a pack that no longer exists.
    kind<QXVDBSample>().removePackFromLibrary(packA);
    finishJobs();
    EXPECT_FALSE(bundled.getChildFile("goes.wav").exists());
    EXPECT_EQ(row<QXVDBSample>(itemB), nullptr);
    EXPECT_TRUE(bundled.getChildFile("stays.wav").existsAsFile());
    EXPECT_NE(row<QXVDBSample>(itemC), nullptr);
    EXPECT_NE(row<QXVDBSamplePack>(packA), nullptr) << "a pack that keeps a record stays";
    // One notice from the single wavetable above and one for the sample that stayed make 2 more
    // than at the start.
    EXPECT_EQ(processor->issues->getNumIssues(), issuesBefore + 2);
    EXPECT_TRUE(processor->issues->getIssues().back()->getDescription().contains("stays.wav"));
    // Drops the replacement, which refers to variables of this test.
    processor->content->setTrashMoveForTesting(nullptr);
}

TEST_F(LibraryRemoval, RemovingTheLoadedPresetResetsItsMetaAndAnotherPresetLeavesIt)
{
    // A reference to the live data, so the checks below see changes made by the removal without
    // fetching it again.
    auto& meta = processor->presets->getPresetMeta();
    const auto loaded =
        addRecord<QXVDBPreset>(itemA, "USER", false, true, getPresetsFolder().getChildFile("User/A.xml"));
    const auto other =
        addRecord<QXVDBPreset>(itemB, "USER", false, true, getPresetsFolder().getChildFile("User/B.xml"));
    // Marks itemA as the loaded preset by hand, without loading anything. The removal goes by this
    // data when it decides whether to reset it.
    meta.uid = itemA;
    meta.name = "A";
    meta.path = juce::String(loaded.path);
    meta.loaded = true;

    kind<QXVDBPreset>().removeFromLibrary(other);
    finishJobs();
    // Checked before the loaded preset is removed, to show that the reset depends on which preset
    // goes and not on any preset going.
    EXPECT_EQ(meta.uid, itemA);
    EXPECT_FALSE(juce::File(juce::String(other.path)).exists());

    kind<QXVDBPreset>().removeFromLibrary(loaded);
    finishJobs();
    EXPECT_EQ(meta.uid, "NA");
    EXPECT_EQ(meta.name, "Default");
    EXPECT_FALSE(meta.loaded);
    EXPECT_EQ(row<QXVDBPreset>(itemA), nullptr);
}

// The counts are lowered from the tags that the removed entry carries. Bass starts at 2 and Warm
// at 1; removing the entry tagged with both leaves Bass at 1 and Warm at 0, and a tag that reaches
// 0 is dropped from the list.
TEST_F(LibraryRemoval, AUserPresetLeavesTheResultsAndLowersTheDrillDownCounts)
{
    const auto preset =
        addRecord<QXVDBPreset>(itemA, "USER", false, true, getPresetsFolder().getChildFile("User/A.xml"));
    auto& search = *kind<QXVDBPreset>().contentSearch;
    QXVDBTag bass, warm;
    bass.name = "Bass";
    warm.name = "Warm";
    {
        QXVDBContentEntry<QXVDBPreset> entry;
        entry.record = preset;
        entry.tags = {bass, warm};
        search.results.entries.push_back(entry);
        // The same entry object is used again. The list already holds its own copy of the first
        // version, so changing the uuid and tags here does not alter it.
        entry.record.uuid = itemB;
        entry.tags = {bass};
        search.results.entries.push_back(entry);
        search.results.drilldownTags = {{bass, 2, false}, {warm, 1, false}};
    }
    kind<QXVDBPreset>().removeFromLibrary(preset);
    finishJobs();
    ASSERT_EQ(search.results.entries.size(), 1u);
    EXPECT_EQ(search.results.entries.front().record.uuid, itemB);
    ASSERT_EQ(search.results.drilldownTags.size(), 1u);
    EXPECT_EQ(search.results.drilldownTags.front().tag.name, "Bass");
    EXPECT_EQ(search.results.drilldownTags.front().count, 1);
}

TEST_F(LibraryRemoval, ALocalUserPresetLowersTheCountsOfTheTagsTheJobDeletesWithIt)
{
    // A local entry carries no tags: the job reads them before its database step.
    const auto preset =
        addRecord<QXVDBPreset>(itemA, "USER", false, true, getPresetsFolder().getChildFile("User/A.xml"));
    // The tag needs its own row here, with the uuid that addTagging uses, since the job finds the
    // record's tags through the database.
    QXVDBTag tag;
    tag.uuid = tagA;
    tag.name = "Bass";
    tag.type = "Genre";
    storage().replace(tag);
    // The type comes from the record itself, so the tagging matches what the removal looks for.
    addTagging(itemA, preset.taggable_type);
    auto& search = *kind<QXVDBPreset>().contentSearch;
    decideCloud(search, false);
    listInContentResults(preset);
    QXVDBTag warm;
    warm.name = "Warm";
    // Bass starts at 3 and must drop to 2. Warm is not a tag of the record, so it keeps its 1 and
    // stays in the list.
    search.results.drilldownTags = {{tag, 3, false}, {warm, 1, false}};
    kind<QXVDBPreset>().removeFromLibrary(preset);
    finishJobs();
    EXPECT_EQ(taggingsOf(itemA, preset.taggable_type), 0) << "the job deleted the taggings";
    EXPECT_TRUE(search.results.entries.empty());
    ASSERT_EQ(search.results.drilldownTags.size(), 2u);
    EXPECT_EQ(search.results.drilldownTags[0].tag.name, "Bass");
    EXPECT_EQ(search.results.drilldownTags[0].count, 2);
    EXPECT_EQ(search.results.drilldownTags[1].count, 1) << "a tag the record did not carry is left";
}

//==============================================================================
// Packs.

TEST_F(LibraryRemoval, AUserPresetPackGoesAsItsFolderWithItsRowsAndTaggings)
{
    const auto pack = addPack<QXVDBPresetPack>(packA, "Bass Pack", false);
    // The folder carries the pack's name, not its uuid; this is how the removal finds it. The
    // second preset lies in a subfolder and goes with the folder as a whole.
    const auto folder = getPresetsFolder().getChildFile("Bass Pack");
    addRecord<QXVDBPreset>(itemA, packA, false, true, folder.getChildFile("a.xml"));
    addRecord<QXVDBPreset>(itemB, packA, false, true, folder.getChildFile("sub/b.xml"));
    // A preset of the pack whose file lies elsewhere: no single preset file is queued.
    const auto elsewhere = getBundledContentFolder().getChildFile("c.xml");
    addRecord<QXVDBPreset>(itemC, packA, false, true, elsewhere);
    addTagging(itemA, "preset");
    listInPackResults<QXVDBPreset>(pack, 3);

    kind<QXVDBPreset>().removePackFromLibrary(packA);
    finishJobs();

    // All three rows are gone, including the one whose file lies elsewhere and stays on the disk.
    EXPECT_EQ(storage().count<QXVDBPreset>("WHERE pack_id = ?"_sql, {std::string(packA)}), 0);
    EXPECT_EQ(taggingsOf(itemA, "preset"), 0);
    EXPECT_EQ(row<QXVDBPresetPack>(packA), nullptr);
    EXPECT_FALSE(folder.exists());
    EXPECT_TRUE(elsewhere.existsAsFile());
    // The pack's entry leaves the results completely, so there is no count to report and the
    // removal message stands alone.
    EXPECT_EQ(packRows<QXVDBPreset>(), 0u);
    EXPECT_EQ(messageLines(),
              (std::vector<std::string>{line(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY, packA, 2, false)}));
}

// With no records there is no file that could refuse to go, so the pack's row is deleted and the
// message is sent as usual.
TEST_F(LibraryRemoval, AUserPackWithoutRecordsIsRemovedLikeOneWhoseRecordsAreAllGone)
{
    addPack<QXVDBSamplePack>(packA, "Empty", false);
    kind<QXVDBSample>().removePackFromLibrary(packA);
    finishJobs();
    EXPECT_EQ(row<QXVDBSamplePack>(packA), nullptr);
    EXPECT_EQ(messageLines(),
              (std::vector<std::string>{line(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY, packA, 0, false)}));
}

// Adds one templated check, so that the three kinds go through exactly the same steps and
// expectations.
class FactoryPackRemoval : public LibraryRemoval
{
public:
    // Every record (downloaded or not) marked, each uuid folder gone, the
    // pack's entry dropped in a local search, counts, then the message.
    template <typename T> void run(bool cloud)
    {
        using Pack = typename QXVContentKind<T>::Pack;
        // The number of the kind that the messages carry as their second value.
        constexpr int number = QXVContentKind<T>::family;
        SCOPED_TRACE(testing::Message() << "kind " << number << (cloud ? " cloud" : " local"));
        bus.entries.clear();
        const auto pack = addPack<Pack>(packA, "Factory Pack", true);
        const auto a = addRecord<T>(itemA, packA, true, true);
        addRecord<T>(itemB, packA, true, true);
        // Has never been downloaded, so it has a row but no folder. The entry listed below
        // therefore counts 2, not 3, and the removal has to cope with a missing folder.
        addRecord<T>(itemC, packA, true, false);
        writeFile(factoryFile<T>(packA, 2));
        writeFile(factoryFile<T>(packA, 3));
        processor->database->getFavorites()->_writeFavoriteRecord(a, true);
        auto& content = kind<T>();
        decideCloud(*content.packSearch, cloud);
        // This runs twice for a kind. The cloud pass leaves its entry in the list, so the list is
        // emptied before a new one is added.
        content.packSearch->results.entries.clear();
        listInPackResults<T>(pack, 2);

        content.removePackFromLibrary(packA);
        finishJobs();

        for (const auto* uuid : {itemA, itemB, itemC})
        {
            const auto stored = row<T>(uuid);
            ASSERT_NE(stored, nullptr);
            EXPECT_FALSE(stored->downloaded);
            // The asset lies in a folder named after the record's uuid. The whole folder has to
            // go, preview included, not just the one file.
            EXPECT_FALSE(factoryFile<T>(uuid).getParentDirectory().exists());
        }
        EXPECT_NE(row<Pack>(packA), nullptr) << "a factory pack keeps its row";
        EXPECT_TRUE(factoryFile<T>(packA, 2).existsAsFile());
        EXPECT_TRUE(factoryFile<T>(packA, 3).existsAsFile());
        // The favorite stays too, as it belongs to the record and not to the downloaded file.
        EXPECT_EQ(storage().count<QXVDBFavorite>("WHERE taggable_uuid = ? AND taggable_type = ?"_sql,
                                                 {std::string(itemA), a.taggable_type}),
                  1);
        // A local search drops the pack's entry before the counts are read
        // again, so only a cloud search's entry changes its count.
        EXPECT_EQ(packRows<T>(), cloud ? 1u : 0u);
        // In the cloud case the count message comes first and the removal message last; in the
        // local case the removal message is alone.
        std::vector<std::string> expected;
        if (cloud)
            expected.push_back(countLine(packA, number));
        expected.push_back(line(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY, packA, number, true));
        EXPECT_EQ(messageLines(), expected);
    }
};

// The kinds share packA and the three item uuids. That works because they live in separate tables,
// folders and results, and run adds its rows again on each call.
TEST_F(FactoryPackRemoval, EveryKindMarksItsRecordsAndRemovesTheirFolders)
{
    for (const bool cloud : {false, true})
    {
        run<QXVDBWavetable>(cloud);
        run<QXVDBSample>(cloud);
        run<QXVDBPreset>(cloud);
    }
}

// Removing this pack is allowed because it has downloaded wavetables that are not reserved. The
// reserved one is passed over, so the pack is still partly downloaded afterwards and must not
// vanish from the results.
TEST_F(LibraryRemoval, AWavetablePackWithTheDefaultWavetableKeepsItItsRowAndItsEntry)
{
    const std::string defaultTable = QXVDefaultContent::defaultWavetableUuid().toStdString();
    const auto pack = addPack<QXVDBWavetablePack>(packA, "Basics", true);
    addRecord<QXVDBWavetable>(defaultTable, packA, true, true);
    addRecord<QXVDBWavetable>(itemA, packA, true, true);
    addRecord<QXVDBWavetable>(itemB, packA, true, true);
    listInPackResults<QXVDBWavetable>(pack, 3);

    kind<QXVDBWavetable>().removePackFromLibrary(packA);
    finishJobs();

    EXPECT_TRUE(row<QXVDBWavetable>(defaultTable)->downloaded);
    EXPECT_TRUE(factoryFile<QXVDBWavetable>(juce::String(defaultTable)).existsAsFile());
    // The other two records are treated as in a full removal: flag cleared and folder deleted.
    for (const auto* uuid : {itemA, itemB})
    {
        EXPECT_FALSE(row<QXVDBWavetable>(uuid)->downloaded);
        EXPECT_FALSE(factoryFile<QXVDBWavetable>(uuid).getParentDirectory().exists());
    }
    EXPECT_NE(row<QXVDBWavetablePack>(packA), nullptr);
    EXPECT_EQ(packRows<QXVDBWavetable>(), 1u);
    // A count message but no removal message, since the pack is still in the library with the
    // default wavetable.
    EXPECT_EQ(messageLines(), (std::vector<std::string>{countLine(packA, 1)}));
}

TEST_F(LibraryRemoval, ProtectedAndUnknownUuidsChangeNothingPostNothingAndLogNothing)
{
    addPack<QXVDBPresetPack>("USER", "User", false);
    const auto userPreset =
        addRecord<QXVDBPreset>(itemA, "USER", false, true, getPresetsFolder().getChildFile("User/A.xml"));
    // Exists just in memory; the removal has to turn it away by its uuid alone.
    QXVDBWavetable defaultTable;
    defaultTable.uuid = QXVDefaultContent::defaultWavetableUuid().toStdString();
    defaultTable.downloaded = true;
    // Log and change counter are read after the set-up, so its own writes don't count. Comparing
    // the complete log and the total number of changes catches any write or line, not just an
    // expected kind.
    const auto logBefore = ScopedTestFolders::readLog();
    const auto changesBefore = storage().totalChanges();

    kind<QXVDBPreset>().removePackFromLibrary("USER");
    kind<QXVDBWavetable>().removeFromLibrary(defaultTable);
    // No pack with this uuid was added, so there is nothing to remove.
    kind<QXVDBSample>().removePackFromLibrary(packB);
    kind<QXVDBWavetable>().removePackFromLibrary("");
    finishJobs();

    EXPECT_EQ(storage().totalChanges(), changesBefore);
    EXPECT_NE(row<QXVDBPreset>(itemA), nullptr);
    EXPECT_TRUE(juce::File(juce::String(userPreset.path)).existsAsFile());
    EXPECT_TRUE(bus.entries.empty());
    EXPECT_EQ(ScopedTestFolders::readLog(), logBefore);
}

// Shows that the caller is not held up by the writes: it does the protection test itself and
// leaves the rest to a job. The lock makes this visible, since the job can't write while this
// thread holds it.
TEST_F(LibraryRemoval, TheCallReturnsBeforeAnyWriteAndTheJobsStepsRunInOrder)
{
    const int count = 3000;
    const auto pack = addPack<QXVDBSamplePack>(packA, "Big", true);
    std::vector<QXVDBSample> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        auto& sample = samples[static_cast<size_t>(i)];
        // The number is padded to twelve digits, so 7 gives a uuid ending in 000000000007 and each
        // one has the full length.
        sample.uuid = juce::String::formatted("eeeeeeee-0000-4000-8000-%012d", i).toStdString();
        sample.pack_id = packA;
        sample.factory = true;
        sample.downloaded = true;
    }
    ASSERT_EQ(records().upsertRecords(samples), std::optional<bool>(true));
    listInPackResults<QXVDBSample>(pack, count);
    decideCloud(*kind<QXVDBSample>().packSearch, true);

    {
        // The job waits for the database lock while this thread holds it.
        const juce::ScopedLock held(processor->database->getAccess().getLock());
        // Made before the call, so that the statements run by the call itself are caught too.
        StatementTrace trace;
        kind<QXVDBSample>().removePackFromLibrary(packA);
        // Gives the job time to start and reach the lock. Without the pause, finding no write
        // could just mean that the job had not begun.
        juce::Thread::sleep(50);
        EXPECT_TRUE(trace.matching("REPLACE").empty());
        EXPECT_TRUE(trace.matching("DELETE").empty());
        EXPECT_FALSE(trace.matching("SELECT").empty()) << "the protection test reads here";
    }
    // Has to come after the block that holds the lock. Inside it the job could not go on, and the
    // wait would run into its time limit.
    finishJobs();
    EXPECT_EQ(storage().count<QXVDBSample>("WHERE downloaded = ?"_sql, {true}), 0);
    EXPECT_EQ(messageLines(),
              (std::vector<std::string>{countLine(packA, 0),
                                        line(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY, packA, 0, true)}));
}

TEST_F(LibraryRemoval, AFactoryPackOfMoreValuesThanOneStatementBindsIsMarkedWhole)
{
    const size_t count = 25000;
    // Makes sure the test is worth running: if the values fitted into one statement, marking the
    // pack would not need to be split, and the checks below would prove nothing about it.
    ASSERT_GT(count * tableOf<QXVDBWavetable>().columns.size(),
              static_cast<size_t>(storage().getVariableLimit()));
    addPack<QXVDBWavetablePack>(packA, "Huge", true);
    std::vector<QXVDBWavetable> tables(count);
    for (size_t i = 0; i < count; ++i)
    {
        tables[i].uuid =
            juce::String::formatted("eeeeeeee-0000-4000-8000-%012d", static_cast<int>(i)).toStdString();
        tables[i].pack_id = packA;
        tables[i].downloaded = true;
    }
    ASSERT_EQ(records().upsertRecords(tables), std::optional<bool>(true));

    kind<QXVDBWavetable>().removePackFromLibrary(packA);
    finishJobs();
    // No record is still marked as downloaded, and the next check finds all 25000 rows. Together
    // they rule out both a part left unmarked and rows deleted instead of marked.
    EXPECT_EQ(storage().count<QXVDBWavetable>("WHERE pack_id = ? AND downloaded = ?"_sql,
                                              {std::string(packA), true}),
              0);
    EXPECT_EQ(storage().count<QXVDBWavetable>("WHERE pack_id = ?"_sql, {std::string(packA)}),
              static_cast<int>(count));
    // The pack is not listed in the results, so no count message comes before this one.
    EXPECT_EQ(messageLines(),
              (std::vector<std::string>{line(QXVMessageNames::PACK_REMOVED_FROM_LIBRARY, packA, 1, true)}));
}

TEST_F(LibraryRemoval, AFactoryRecordComesBackOnDemandAndAForgottenUserSampleIsUnknown)
{
    // The back-end answers that it knows no such sample, which the last part of the test needs.
    fake.route("POST", "/api/v2/graphql", FakeAnswer::json({{"data", {{"sample", nullptr}}}}));
    addPack<QXVDBWavetablePack>(packA, "Pads", true);
    addRecord<QXVDBWavetable>(itemA, packA, true, true);
    const auto sample = addRecord<QXVDBSample>(itemB, "USER", false, true,
                                               getBundledContentFolder().getChildFile("Kick.wav"));

    kind<QXVDBWavetable>().removePackFromLibrary(packA);
    kind<QXVDBSample>().removeFromLibrary(sample);
    finishJobs();
    // The log names the pack by its own uuid and the sample by its record's uuid, with one line
    // for each removal.
    EXPECT_EQ(logTexts("INFO", "Removed from library: kind=1 uuid=" + juce::String(packA)).size(), 1u);
    EXPECT_EQ(logTexts("INFO", "Removed from library: kind=0 uuid=" + juce::String(itemB)).size(), 1u);
    EXPECT_FALSE(juce::File(juce::String(sample.path)).exists());

    // As reloading the project does: the factory wavetable is downloaded again.
    const auto request = kind<QXVDBWavetable>().dispatchContent(
        "name", itemA, 0, QXVMessageNames::BROWSER_DISPATCH_WAVETABLE_TO_WAVETABLE_1);
    // The row is still there, merely marked as not downloaded, so asking for the content starts a
    // download instead of failing.
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->name, "Content Download");

    // The user sample's record is gone, the back-end does not know it and no
    // loaded preset carries it.
    EXPECT_NE(kind<QXVDBSample>().dispatchContent("Kick", itemB, 0,
                                                  QXVMessageNames::BROWSER_DISPATCH_SAMPLE_TO_GRANULAR),
              nullptr);
    // The question to the back-end is answered later, so the issue has to be waited for; it is not
    // there when the call returns.
    ASSERT_TRUE(dispatchUntil(
        [&] { return processor->findIssue<QXVIssues::UnknownContent<QXVDBSample>>() != nullptr; }, 10000));
    EXPECT_EQ(processor->findIssue<QXVIssues::UnknownContent<QXVDBSample>>()->getTitle(), "Sample not found");
}

//==============================================================================
// Outside input.

TEST_F(LibraryRemoval, OutsideInputReachesNothingOutsideTheKindsFolderAndTheDatabaseStepsStillRun)
{
    // Places four marker files: outside the factory folder, in the kind's folder, in the user
    // presets and one level above the presets. A deletion that took a whole folder or climbed out
    // of its own would remove at least one of them.
    const auto outside = folders.root().getChildFile("outside");
    const auto sentinel = outside.getChildFile("sentinel.txt");
    writeFile(sentinel);
    const auto tablesFolder = factory().getChildFile("Wavetables");
    const auto tablesSentinel = tablesFolder.getChildFile("sentinel.txt");
    writeFile(tablesSentinel);
    const auto presetsSentinel = getPresetsFolder().getChildFile("User/sentinel.xml");
    writeFile(presetsSentinel);
    const auto rootSentinel = getPresetsFolder().getParentDirectory().getChildFile("sentinel.txt");
    writeFile(rootSentinel);
    // Called after the attempts, so damage is reported under the input that caused it.
    const auto survivors = [&]
    {
        return sentinel.existsAsFile() && tablesSentinel.existsAsFile() && presetsSentinel.existsAsFile() &&
               rootSentinel.existsAsFile();
    };

    // Factory records with an empty or a malformed uuid.
    for (const char* uuid : {"", "../..", "not-a-uuid"})
    {
        SCOPED_TRACE(uuid);
        const auto before = logTexts("WARN", "no content uuid").size();
        const auto record = addRecord<QXVDBWavetable>(uuid, packB, true, true);
        kind<QXVDBWavetable>().removeFromLibrary(record);
        finishJobs();
        // The bad uuid stops the file deletion but not the database step, so the record still
        // loses its downloaded flag.
        EXPECT_FALSE(row<QXVDBWavetable>(uuid)->downloaded);
        // Exactly one more warning than before; the log keeps the lines of earlier passes.
        EXPECT_EQ(logTexts("WARN", "no content uuid").size(), before + 1);
        EXPECT_TRUE(survivors());
    }

    // User preset packs whose names are no folder name.
    int n = 0;
    for (const char* name : {"", "..", "a/b", "/abs"})
    {
        SCOPED_TRACE(name);
        const std::string packUuid = "ffffffff-0000-4000-8000-00000000000" + std::to_string(n++);
        const auto before = logTexts("WARN", "no folder name").size();
        addPack<QXVDBPresetPack>(packUuid, name, false);
        kind<QXVDBPreset>().removePackFromLibrary(packUuid);
        finishJobs();
        // The pack's row goes although its name can't be used as a folder. Joined to the presets
        // folder, ".." or "/abs" would lead out of it, so no folder is deleted and a warning is
        // logged.
        EXPECT_EQ(row<QXVDBPresetPack>(packUuid), nullptr);
        EXPECT_EQ(logTexts("WARN", "no folder name").size(), before + 1);
        EXPECT_TRUE(survivors());
        EXPECT_TRUE(getPresetsFolder().isDirectory());
    }

    // A uuid folder that is a link to a folder outside.
    const auto linked = tablesFolder.getChildFile(itemA);
    // The uuid is well formed, so the check of the uuid lets it pass. What has to stop the
    // deletion is where the folder really lies once the link is followed.
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);
    {
        // Written straight to the database, because addRecord would also create the record's files
        // and write them through the link into the outside folder.
        QXVDBWavetable record;
        record.uuid = itemA;
        record.pack_id = packB;
        record.downloaded = true;
        ASSERT_TRUE(records().upsertRecord(record).has_value());
        const auto before = logTexts("WARN", "does not lie inside").size();
        kind<QXVDBWavetable>().removeFromLibrary(record);
        finishJobs();
        EXPECT_FALSE(row<QXVDBWavetable>(itemA)->downloaded);
        EXPECT_EQ(logTexts("WARN", "does not lie inside").size(), before + 1);
        EXPECT_TRUE(survivors());
    }

    // The factory folder missing.
    const auto moved = folders.root().getChildFile("Factory moved");
    // The folder is moved and not deleted, so the marker inside it can still be checked at its new
    // place.
    ASSERT_TRUE(factory().moveFileTo(moved));
    {
        // addRecord is avoided here as well: writing the record's files would create the missing
        // factory folder again.
        QXVDBSample record;
        record.uuid = itemB;
        record.pack_id = packB;
        record.downloaded = true;
        ASSERT_TRUE(records().upsertRecord(record).has_value());
        const auto before = logTexts("WARN", "factory folder is missing").size();
        kind<QXVDBSample>().removeFromLibrary(record);
        finishJobs();
        EXPECT_FALSE(row<QXVDBSample>(itemB)->downloaded);
        EXPECT_EQ(logTexts("WARN", "factory folder is missing").size(), before + 1);
        // The removal must not bring the folder back while it looks for files to delete.
        EXPECT_FALSE(factory().exists());
        EXPECT_TRUE(sentinel.existsAsFile());
        EXPECT_TRUE(moved.getChildFile("Wavetables/sentinel.txt").existsAsFile());
    }
}

// Calls the deletion step directly, without a job or a database. It takes a target, a way of
// deleting and the folder the target has to lie in.
TEST_F(LibraryRemoval, ADeletionActsOnlyOnAPresentTargetInsideItsFolderByItsType)
{
    using Content = QXVBackendContent<QXVDBWavetable>;
    using Type = Content::FileDeletionType;
    const auto base = folders.root().getChildFile("base");
    const auto inner = base.getChildFile("uuid/wavetable.rz_table");
    writeFile(inner);
    writeFile(base.getChildFile("uuid/preview.rz_mp3"));
    writeFile(base.getChildFile("pack/sub/x.xml"));
    writeFile(base.getChildFile("file.rz_table"));
    writeFile(folders.root().getChildFile("beside.txt"));

    // The target is the file, but the folder around it is what goes, so the preview beside it is
    // deleted as well. That folder, base/uuid, lies strictly inside base, as it must.
    Content::performFileDeletion(pi(), {inner, Type::ContainingFolder, base});
    EXPECT_FALSE(base.getChildFile("uuid").exists());
    // Here the target is itself the folder, and it goes with its subfolder.
    Content::performFileDeletion(pi(), {base.getChildFile("pack"), Type::Recursive, base});
    EXPECT_FALSE(base.getChildFile("pack").exists());
    Content::performFileDeletion(pi(), {base.getChildFile("file.rz_table"), Type::MoveToTrash, base});
    EXPECT_FALSE(base.getChildFile("file.rz_table").exists());
    // The folder itself is no strict child of itself; a file beside it is outside.
    Content::performFileDeletion(pi(), {base, Type::Recursive, base});
    Content::performFileDeletion(pi(), {folders.root().getChildFile("beside.txt"), Type::MoveToTrash, base});
    Content::performFileDeletion(pi(), {base.getChildFile("x"), static_cast<Type>(7), base});
    // Checked after the three calls that must do nothing: base as its own target, a file outside
    // it, and a type other than those used above.
    EXPECT_TRUE(base.isDirectory());
    EXPECT_TRUE(folders.root().getChildFile("beside.txt").existsAsFile());
    // A missing target counts as deleted: nothing logged.
    const auto before = logTexts("WARN", "does not lie inside").size();
    // The target was not there to begin with, so the deletion has nothing left to do and the
    // number of warnings stays the same.
    Content::performFileDeletion(pi(), {base.getChildFile("gone"), Type::Recursive, base});
    EXPECT_EQ(logTexts("WARN", "does not lie inside").size(), before);
}
} // namespace
