/*
 * Fills the preset tag cache from database rows, or from the TAGS of the preset files when there
 * are no preset rows or no database, and checks which files get an entry and with which tags. The
 * fixture attaches an in-memory database to a test processor and empties its preset table, so a
 * case picks the source by what it writes before the first ensureBuilt(). Once built, the cache
 * ignores new rows, while append() still adds to it. The last case leaves the cache aside and
 * checks the order of the folder and file listings.
 */
#include "core/QXVSupportFolders.h"
#include "managers/database_manager/DatabaseTestSupport.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/presets/QXVPresetSave.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessaly::test;

namespace
{
// A preset file whose "Meta" carries the TAGS text (nullptr: no attribute);
// `meta` false writes no "Meta" at all.
void writePreset(const juce::File& file, const char* tags, bool meta = true)
{
    // The tags go into the XML unescaped, so they must not hold quotes, ampersands or angle
    // brackets.
    juce::String text = "<Tessaly>";
    if (meta)
        text << "<Meta UUID=\"u\""
             << (tags != nullptr ? juce::String(" TAGS=\"") + tags + "\"" : juce::String()) << "/>";
    text << "<App_State/></Tessaly>";
    // ASSERT_TRUE returns from this helper only, which must therefore be void; the calling test
    // carries on after the recorded failure.
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(file.replaceWithText(text));
}

class PresetTagCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<QXVDatabaseManager>(&processor, ":memory:");
        // The processor gets a plain pointer; the fixture's unique_ptr keeps ownership of the
        // manager.
        processor.database = manager.get();
        // The start-up records may hold presets; each case starts from none.
        auto& storage = manager->getAccess().storage();
        storage.removeWhere<QXVDBPreset>(""_sql, {});
        ASSERT_EQ(storage.count<QXVDBPreset>(), 0);
    }

    juce::File presets() { return getPresetsFolder(); }

    // Writes one preset row and, for each tag, a tag row plus a tagging row that joins the two by
    // uuid. The tag's uuid is built from both names: "p1" with "bass" gives "p1-bass". Presets
    // sharing a tag name such as "x" thus get separate tag rows, and none replaces another.
    void addPresetRow(const std::string& uuid, const std::string& path,
                      const std::vector<std::string>& tagNames)
    {
        auto& storage = manager->getAccess().storage();
        QXVDBPreset row;
        row.uuid = uuid;
        row.name = uuid;
        row.path = path;
        storage.replace(row);
        for (const auto& name : tagNames)
        {
            QXVDBTag tag;
            tag.uuid = uuid + "-" + name;
            tag.name = name;
            tag.type = "Brenvikaudio::Content::Tag::PresetCategory";
            storage.replace(tag);
            QXVDBTagging tagging;
            tagging.tag_uuid = tag.uuid;
            tagging.taggable_uuid = uuid;
            // Nothing here sets taggable_type on the row, so the tagging carries the default of
            // the preset record.
            tagging.taggable_type = row.taggable_type;
            storage.replace(tagging);
        }
    }

    // Members are destroyed in reverse order: the manager goes first, while the processor it was
    // given, the hooks and the folders still exist.
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    DatabaseTestProcessor processor;
    std::unique_ptr<QXVDatabaseManager> manager;
};
} // namespace

// An empty preset table: the cache is filled from the files' TAGS.
TEST_F(PresetTagCacheTest, AnEmptyTableFillsItFromTheTagsOfThePresetFiles)
{
    // "a;;b;" splits at each semicolon into a, an empty piece, b and another empty piece, so four
    // tags are expected. A Meta without TAGS gives the single tag ERROR, whereas a file without
    // Meta gets an entry with no tags.
    const struct
    {
        const char* label;
        const char* tags;
        bool meta;
        juce::StringArray expected;
    } cases[] = {
        {"favourites dropped", "Pads;Favorites;Warm", true, {"PADS", "WARM"}},
        {"favourites in any case", "Favorites;favorites;Keys", true, {"KEYS"}},
        {"empty pieces kept", "a;;b;", true, {"A", "", "B", ""}},
        {"no TAGS attribute", nullptr, true, {"ERROR"}},
        {"no Meta element", "", false, {}},
    };
    std::vector<juce::File> files;
    for (const auto& c : cases)
    {
        // The label is also the file name, so labels must be unique and valid as file names.
        files.push_back(presets().getChildFile("Pack").getChildFile(juce::String(c.label) + ".xml"));
        writePreset(files.back(), c.tags, c.meta);
    }
    const auto notXml = presets().getChildFile("Other").getChildFile("broken.XML");
    ASSERT_TRUE(notXml.getParentDirectory().createDirectory().wasOk() && notXml.replaceWithText("not xml"));

    QXVPresetTagCache cache(&processor);
    // Constructing the cache reads nothing; the work is left to ensureBuilt().
    EXPECT_FALSE(cache.isBuilt());
    cache.ensureBuilt();
    EXPECT_TRUE(cache.isBuilt());
    for (size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(cases[i].label);
        EXPECT_TRUE(cache.hasEntry(files[i]));
        EXPECT_EQ(cache.getTags(files[i]), cases[i].expected);
    }
    EXPECT_TRUE(cache.hasEntry(notXml)) << "\".XML\" counts, and an unreadable file gets an empty entry";
    EXPECT_TRUE(cache.getTags(notXml).isEmpty());
    // Five case files and broken.XML make 5 + 1 = 6 entries.
    EXPECT_EQ(cache.getNumEntries(), static_cast<int>(files.size()) + 1);
}

// With preset rows the files are not read: only rows whose path is an
// absolute path to an existing file give an entry, with their tag names
// upper-cased in their order.
TEST_F(PresetTagCacheTest, PresetRowsFillItFromTheirTaggingsAndOnlyForFilesOnDisk)
{
    // The files carry tags of their own, so reading them would show up as IGNORED or LOOSE.
    const auto tagged = presets().getChildFile("Pack").getChildFile("Tagged.xml");
    writePreset(tagged, "Ignored");
    const auto untaggedFile = presets().getChildFile("Pack").getChildFile("Untagged.xml");
    writePreset(untaggedFile, "Ignored");
    const auto notInTable = presets().getChildFile("Pack").getChildFile("Loose.xml");
    writePreset(notInTable, "Loose");
    const auto folder = presets().getChildFile("Pack");

    // Only p1 and p2 qualify. The paths of p3 and p4 are not absolute, although p4 names a file
    // that exists below the presets folder; p5 is a folder, p6 does not exist and p7 has no path.
    // Hence two entries below.
    const struct
    {
        const char* uuid;
        std::string path;
        std::vector<std::string> tags;
    } rows[] = {
        {"p1", tagged.getFullPathName().toStdString(), {"bass", "Dark", "lead"}},
        {"p2", untaggedFile.getFullPathName().toStdString(), {}},
        {"p3", "content_folder", {"x"}},
        {"p4", "Pack/Tagged.xml", {"x"}},
        {"p5", folder.getFullPathName().toStdString(), {"x"}},
        {"p6", presets().getChildFile("Gone.xml").getFullPathName().toStdString(), {"x"}},
        {"p7", "", {"x"}},
    };
    for (const auto& row : rows)
        addPresetRow(row.uuid, row.path, row.tags);

    QXVPresetTagCache cache(&processor);
    cache.ensureBuilt();
    const auto tags = cache.getTags(tagged);
    // Three tags that include these three different names can only be exactly these; their order
    // is not checked here.
    ASSERT_EQ(tags.size(), 3);
    for (const auto& name : {"BASS", "DARK", "LEAD"})
        EXPECT_TRUE(tags.contains(name)) << name;
    EXPECT_TRUE(cache.hasEntry(untaggedFile)) << "an entry even without tags";
    EXPECT_FALSE(cache.hasEntry(notInTable)) << "the files are not scanned";
    EXPECT_FALSE(cache.hasEntry(folder));
    EXPECT_EQ(cache.getNumEntries(), 2);

    // Filled once: new rows change nothing.
    addPresetRow("p8", notInTable.getFullPathName().toStdString(), {"new"});
    cache.ensureBuilt();
    // Loose.xml now has both a row and a file on disk, so only the earlier build keeps it out.
    EXPECT_FALSE(cache.hasEntry(notInTable));
    EXPECT_EQ(cache.getNumEntries(), 2);
}

// Additions append (a tag saved twice is listed twice) and keys compare
// exactly; eight saves at once on their own threads all stay.
TEST_F(PresetTagCacheTest, AdditionsAppendAndConcurrentSavesAllStay)
{
    QXVPresetTagCache cache(&processor);
    const auto file = presets().getChildFile("Pack").getChildFile("Bass.xml");
    cache.ensureBuilt();
    // Both spellings are stored upper-cased, which is why the list reads BASS twice.
    cache.append(file, {"Bass"});
    cache.append(file, {"bass"});
    EXPECT_EQ(cache.getTags(file), juce::StringArray({"BASS", "BASS"}));
    EXPECT_FALSE(cache.hasEntry(presets().getChildFile("Pack").getChildFile("BASS.xml")));

    // This cache is not built yet, so the threads race on the first build as well as on append().
    // A build that finished late and replaced the entries would leave fewer than eight.
    QXVPresetTagCache fresh(&processor);
    std::vector<std::thread> savers;
    // The index is captured by value because the loop changes it while threads run. The references
    // stay valid since every thread is joined before the test ends.
    for (int i = 0; i < 8; ++i)
        savers.emplace_back(
            [&, i]
            {
                fresh.ensureBuilt();
                fresh.append(presets().getChildFile("Pack").getChildFile("s" + juce::String(i) + ".xml"),
                             {"T" + juce::String(i)});
            });
    for (auto& saver : savers)
        saver.join();
    EXPECT_EQ(fresh.getNumEntries(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fresh.getTags(presets().getChildFile("Pack").getChildFile("s" + juce::String(i) + ".xml")),
                  juce::StringArray{"T" + juce::String(i)});
}

// Without a database the files are read.
TEST(PresetTagCacheWithoutDatabase, ReadsThePresetFiles)
{
    ScopedTestFolders folders;
    FakeProcessorInterface processor;
    const auto file = getPresetsFolder().getChildFile("Pack").getChildFile("p.xml");
    writePreset(file, "Keys");
    QXVPresetTagCache cache(&processor);
    cache.ensureBuilt();
    EXPECT_EQ(cache.getTags(file), juce::StringArray{"KEYS"});
}

// The listings the fill walks: folders and files by name in natural order
// ignoring case, files of several subfolders interleaved by name, ".xml" in
// any case.
TEST(PresetListings, FoldersAndFilesComeInNaturalOrderOfTheirNames)
{
    ScopedTestFolders folders;
    const auto presets = getPresetsFolder();
    // Created out of order on purpose. Plain text order would put "Pack 10" before "pack 2";
    // natural order compares 2 with 10.
    for (const char* name : {"Pack 10", "pack 2", "Pack 1"})
        ASSERT_TRUE(presets.getChildFile(name).createDirectory().wasOk());
    juce::StringArray names;
    for (const auto& path : listUserPresetPackFolders())
        names.add(juce::File(path).getFileName());
    EXPECT_EQ(names, (juce::StringArray{"Pack 1", "pack 2", "Pack 10"}));

    const auto pack = presets.getChildFile("Pack 1");
    // Only the file name decides the order, not its folder: b/a.xml comes before everything in
    // folder a, and B2 comes before b10 because 2 is less than 10. The text file is left out.
    for (const char* name : {"b/c.xml", "a/d.xml", "b/a.xml", "x.XML", "a/b10.xml", "b/B2.xml", "z.txt"})
    {
        ASSERT_TRUE(pack.getChildFile(name).getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(pack.getChildFile(name).replaceWithText("<Tessaly/>"));
    }
    names.clear();
    for (const auto& path : listPresetFiles(pack.getFullPathName()))
        names.add(juce::File(path).getRelativePathFrom(pack));
    EXPECT_EQ(names, (juce::StringArray{"b/a.xml", "b/B2.xml", "a/b10.xml", "b/c.xml", "a/d.xml", "x.XML"}));
}
