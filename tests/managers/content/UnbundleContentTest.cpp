/*
 * Imports embedded content from preset trees into a test folder and an in-memory database, then
 * compares files, rows, log texts and bus messages. The fixtures are small WAV files whose uuid is
 * the hash of their own bytes, so an import can confirm what it wrote. A test wraps them in a
 * preset tree and passes it to unbundle, which also runs the message loop so that posted messages
 * are there to check. A damaged element is skipped and the next one goes on, but an element of
 * another kind ends the import.
 */
#include "managers/database_manager/UserContentTestSupport.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVSupportFolders.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "support/MessageLoop.h"
#include "support/ScopedAccessProbe.h"

#include <cmath>

using namespace tessaly::test;

namespace
{
// A bundled-content manager whose embedding side does nothing.
class ImportOnlyBundledContent : public QXVBundledContentManager
{
public:
    using QXVBundledContentManager::QXVBundledContentManager;
    void bundleContent(juce::ValueTree) override {}
};

class UnbundleProcessor : public UserContentTestProcessor
{
public:
    QXVBundledContentManager* getBundledContentManager() override { return bundled.get(); }
    bool hasBundledContentManager() override { return bundled != nullptr; }
    // Null until SetUp fills it and again after TearDown, which the two getters above reflect.
    std::unique_ptr<QXVBundledContentManager> bundled;
};

// The uuid is the hash of exactly these bytes. Changing the bytes without the uuid gives content
// that the import reports as a mismatch.
struct Fixture
{
    juce::String uuid, filename;
    juce::MemoryBlock bytes;
};

class UnbundleContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database lives in memory, so each test starts without rows from another. The fixture
        // owns it and the processor holds a plain pointer, which is set before the content manager
        // is made.
        manager = std::make_unique<QXVDatabaseManager>(&processor, ":memory:");
        processor.database = manager.get();
        processor.bundled =
            std::make_unique<ImportOnlyBundledContent>(&processor, folders.root().getChildFile("cache"));
        wavetable = makeFixture("w.wav", 1);
        sample = makeFixture("s.wav", 2);
    }
    // Jobs stop first, since they can use both the content manager and the database. The database
    // manager is declared after the processor and so destroyed before it; clearing the pointer
    // keeps the processor from holding a dead one.
    void TearDown() override
    {
        processor.pools->stopAllJobs();
        processor.bundled.reset();
        processor.database = nullptr;
    }

    // A small WAV file of its own bytes; the file itself is removed again.
    Fixture makeFixture(const juce::String& filename, int seed)
    {
        const auto file = folders.root().getChildFile("source").getChildFile(juce::String(seed) + filename);
        // The seed scales the angle: the first sample uses 0.02 for seed 1 and 0.04 for seed 2.
        // Different seeds therefore give different bytes and a different uuid, while equal seeds
        // would give the same content twice.
        writeWavFile(file, 1, 600, 44100.0,
                     [seed](int, juce::int64 i)
                     { return static_cast<float>(std::sin(0.02 * (i + 1) * seed)) * 0.5f; });
        Fixture fixture;
        fixture.filename = filename;
        file.loadFileAsData(fixture.bytes);
        fixture.uuid = juce::String(uuidFromFileHash(file));
        // The hash and the bytes are taken by now. With the file gone, the embedded data is the
        // one source the import can draw on.
        file.deleteFile();
        return fixture;
    }

    // Takes the fields as free text, so a test can combine a valid uuid with a bad name or damaged
    // data. The overload below builds a correct element from a fixture.
    static juce::ValueTree element(const char* type, const juce::String& uuid, const juce::String& filename,
                                   const juce::String& data)
    {
        juce::ValueTree item(type);
        item.setProperty("uuid", uuid, nullptr);
        item.setProperty("name", "Mine", nullptr);
        item.setProperty("filename", filename, nullptr);
        item.setProperty("data", data, nullptr);
        return item;
    }
    static juce::ValueTree element(const char* type, const Fixture& f)
    {
        return element(type, f.uuid, f.filename,
                       QXVEmbeddedContent::encode(f.bytes.getData(), f.bytes.getSize()));
    }

    // An empty list still adds the bundle node, just without children, which is a different case
    // from a preset that has no such node.
    static juce::ValueTree preset(std::initializer_list<juce::ValueTree> items)
    {
        juce::ValueTree root("Tessaly");
        root.appendChild(juce::ValueTree("Meta"), nullptr);
        juce::ValueTree bundle(QXVEmbeddedContent::binaryContentType);
        for (const auto& item : items)
            bundle.appendChild(item, nullptr);
        root.appendChild(bundle, nullptr);
        return root;
    }
    // The wavetable comes first. The order of the log lines and messages expected below follows
    // from this.
    juce::ValueTree both() { return preset({element("Wavetable", wavetable), element("Sample", sample)}); }

    bool unbundle(const juce::ValueTree& tree)
    {
        const bool result = processor.bundled->unbundleContent(tree);
        // The success messages are posted, not delivered during the call, so the loop has to run
        // before bus is read. The answer was taken earlier and does not depend on it.
        runMessageLoopFor(30);
        return result;
    }

    // The place an import should write to: a folder named by the uuid, with the plain file name
    // inside.
    static juce::File targetOf(const Fixture& f)
    {
        return getBundledContentFolder().getChildFile(f.uuid).getChildFile(f.filename);
    }
    // value2 tells the kind: 1 for a wavetable and 0 for a sample. The other values must be void,
    // and the order of arrival is kept.
    std::vector<int> unbundleKinds() const
    {
        std::vector<int> kinds;
        for (const auto& m : bus.named(QXVMessageNames::CONTENT_UNBUNDLE_SUCCESS))
        {
            EXPECT_TRUE(m.value1.isVoid() && m.value3.isVoid() && m.value4.isVoid());
            kinds.push_back(static_cast<int>(m.value2));
        }
        return kinds;
    }
    template <typename T> bool hasRow(const juce::String& uuid, T& row)
    {
        return manager->getRecords()->getRecord<T>(uuid.toStdString(), row);
    }
    // False for a missing file as well as for different bytes, so one check covers both existence
    // and content.
    static bool holds(const juce::File& file, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock read;
        return file.loadFileAsData(read) && read == bytes;
    }
    ScopedTestFolders folders;
    ScopedDatabaseHooks hooks;
    UnbundleProcessor processor;
    PostedBusMessages bus{&processor, {QXVMessageNames::CONTENT_UNBUNDLE_SUCCESS}};
    std::unique_ptr<QXVDatabaseManager> manager;
    Fixture wavetable, sample;
};
} // namespace

TEST_F(UnbundleContentTest, NewContentIsWrittenUnderItsUuidAndRecordedInTheEmbeddedPacks)
{
    EXPECT_TRUE(unbundle(both()));

    EXPECT_TRUE(holds(targetOf(wavetable), wavetable.bytes));
    EXPECT_TRUE(holds(targetOf(sample), sample.bytes));
    QXVDBWavetable w;
    ASSERT_TRUE(hasRow(wavetable.uuid, w));
    EXPECT_EQ(w.pack_id, QXVDefaultContent::EMBEDDED_WAVETABLE_PACK_UUID);
    EXPECT_FALSE(w.factory);
    EXPECT_TRUE(w.downloaded);
    EXPECT_EQ(juce::String(w.path), targetOf(wavetable).getFullPathName());
    QXVDBSample s;
    ASSERT_TRUE(hasRow(sample.uuid, s));
    EXPECT_EQ(s.pack_id, QXVDefaultContent::EMBEDDED_SAMPLE_PACK_UUID);
    EXPECT_FALSE(s.factory);
    EXPECT_TRUE(s.downloaded);
    EXPECT_EQ(juce::String(s.path), targetOf(sample).getFullPathName());

    // There is one line for each element, in the order of the preset, with the file name followed
    // by the uuid.
    const auto infos = logTextsAt("INFO", "Unbundled content: ");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0], "Unbundled content: w.wav (" + wavetable.uuid + ")");
    EXPECT_EQ(infos[1], "Unbundled content: s.wav (" + sample.uuid + ")");
    EXPECT_EQ(unbundleKinds(), (std::vector<int>{1, 0}));
}

TEST_F(UnbundleContentTest, PresentContentIsLeftAloneAndMissingFilesAreWrittenAgain)
{
    ASSERT_TRUE(unbundle(both()));
    // Drops the messages of the first import, so the last check sees just those of the second.
    bus.received.clear();
    // An unchanged modification time is the sign that the present file was not written again,
    // which equal bytes alone would not show.
    const auto wavetableTime = targetOf(wavetable).getLastModificationTime();
    // The row stays while its file goes, so the second import cannot rely on the database alone to
    // decide what is present.
    ASSERT_TRUE(targetOf(sample).deleteFile());

    EXPECT_TRUE(unbundle(both()));
    EXPECT_EQ(targetOf(wavetable).getLastModificationTime(), wavetableTime);
    EXPECT_TRUE(holds(targetOf(sample), sample.bytes));
    QXVDBSample s;
    ASSERT_TRUE(hasRow(sample.uuid, s));
    EXPECT_EQ(juce::String(s.path), targetOf(sample).getFullPathName());
    EXPECT_EQ(unbundleKinds(), (std::vector<int>{0})) << "nothing for the wavetable that was present";
}

TEST_F(UnbundleContentTest, AlteredBytesKeepTheirFileAndRowButReportTheMismatch)
{
    auto altered = wavetable;
    // Flips four bits of the last byte in the copy; the fixture itself stays as it was. The data
    // still decodes and keeps its size, but its hash no longer matches the uuid in the element.
    static_cast<char*>(altered.bytes.getData())[altered.bytes.getSize() - 1] ^= 0x55;
    const auto tree =
        preset({element("Wavetable", wavetable.uuid, "w.wav",
                        QXVEmbeddedContent::encode(altered.bytes.getData(), altered.bytes.getSize()))});
    EXPECT_TRUE(unbundle(tree));

    // The file lies in the folder of the uuid the preset claimed, while the row is stored under
    // the hash of the bytes actually written. A lookup by the claimed uuid would not lead to that
    // row, and no success message is sent.
    const auto actual = targetOf(wavetable);
    ASSERT_TRUE(holds(actual, altered.bytes));
    const auto other = juce::String(uuidFromFileHash(actual));
    EXPECT_NE(other, wavetable.uuid);
    EXPECT_EQ(logTextsAt("ERROR", "UUID mismatch"),
              (std::vector<juce::String>{"Unbundled content UUID mismatch: expected " + wavetable.uuid +
                                         ", got " + other}));
    QXVDBWavetable w;
    EXPECT_TRUE(hasRow(other, w));
    EXPECT_TRUE(unbundleKinds().empty());
}

TEST_F(UnbundleContentTest, AnElementOfAnotherKindStopsTheImport)
{
    const auto tree = preset({element("Wavetable", wavetable), element("Image", sample.uuid, "i.wav", "AAAA"),
                              element("Sample", sample)});
    // What was imported before the foreign element stays: the wavetable has its row, and the
    // answer is false all the same.
    EXPECT_FALSE(unbundle(tree));
    QXVDBWavetable w;
    EXPECT_TRUE(hasRow(wavetable.uuid, w));
    QXVDBSample s;
    EXPECT_FALSE(hasRow(sample.uuid, s)) << "later children are not read";
    EXPECT_EQ(logTextsAt("ERROR", "Invalid content type"),
              (std::vector<juce::String>{"Invalid content type in bundled content section: Image"}));
    // No success is announced, not even for the wavetable that was recorded.
    EXPECT_TRUE(bus.received.empty());
}

TEST_F(UnbundleContentTest, BadBase64LeavesNoFileAndTheNextElementGoesOn)
{
    // The answer is true although one element failed; a damaged element is reported in the log,
    // not by the return value.
    EXPECT_TRUE(
        unbundle(preset({element("Wavetable", wavetable.uuid, "w.wav", "!"), element("Sample", sample)})));
    EXPECT_EQ(logTextsAt("ERROR", "base64"),
              (std::vector<juce::String>{"Failed to decode base64 data for bundled content: w.wav"}));
    // The search is recursive and counts files, so an empty folder left under the uuid would still
    // pass.
    const auto folder = targetOf(wavetable).getParentDirectory();
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true, "*").size(), 0)
        << "no file, no temporary file";
    EXPECT_TRUE(holds(targetOf(sample), sample.bytes));
    EXPECT_EQ(unbundleKinds(), (std::vector<int>{0}));
}

TEST_F(UnbundleContentTest, WithoutItemsTheAnswerIsFalseAndNothingIsLogged)
{
    const auto before = ScopedTestFolders::readLog();
    juce::ValueTree bare("Tessaly");
    bare.appendChild(juce::ValueTree("Meta"), nullptr);
    // A preset without a bundle node and one with an empty node are treated alike: there is
    // nothing to import, which is no error.
    EXPECT_FALSE(unbundle(bare));
    EXPECT_FALSE(unbundle(preset({})));
    EXPECT_EQ(ScopedTestFolders::readLog(), before);
    EXPECT_TRUE(bus.received.empty());
}

TEST_F(UnbundleContentTest, ARefusedFolderRaisesTheDiskIssueAndTheNextElementGoesOn)
{
    ScopedAccessProbe probe;
    const auto folder = targetOf(wavetable).getParentDirectory();
    ASSERT_TRUE(folder.createDirectory());
    // A read-only folder that may not be made writable.
    ASSERT_TRUE(folder.setReadOnly(true));
    // The probe is given the exact folder of the wavetable. The sample goes to a folder of its own
    // uuid and is not affected, which is why it can still be written.
    probe.unwritable.insert(folder.getFullPathName());
    probe.unchangeable.insert(folder.getFullPathName());

    EXPECT_TRUE(unbundle(both()));
    EXPECT_EQ(logTextsAt("ERROR", "Disk permissions check failed"),
              (std::vector<juce::String>{"Disk permissions check failed for bundled content: " +
                                         targetOf(wavetable).getFullPathName()}));
    int diskIssues = 0;
    for (const auto& issue : processor.issues->getIssues())
        diskIssues += issue->getTitle().contains("permissions") ? 1 : 0;
    // Exactly one issue: the refused element raises it and the sample that follows adds none.
    EXPECT_EQ(diskIssues, 1);
    EXPECT_FALSE(targetOf(wavetable).exists());
    EXPECT_TRUE(holds(targetOf(sample), sample.bytes));
}

TEST_F(UnbundleContentTest, NamesFromOutsideCannotWriteElsewhere)
{
    // Sentinels where the unsafe names would lead.
    const auto bundled = getBundledContentFolder();
    bundled.createDirectory();
    // From the uuid's folder, ../../x.wav leads to the parent of the bundled folder, which is the
    // second path. The first lies one level higher, and the last is where the absolute name
    // points.
    const auto sentinels = {bundled.getParentDirectory().getParentDirectory().getChildFile("x.wav"),
                            bundled.getParentDirectory().getChildFile("x.wav"), juce::File("/abs/x.wav")};
    for (const auto& s : sentinels)
        if (s.getParentDirectory().isDirectory())
            s.replaceWithText("sentinel");

    const auto data = QXVEmbeddedContent::encode(wavetable.bytes.getData(), wavetable.bytes.getSize());
    const std::pair<juce::String, juce::String> cases[] = {
        {wavetable.uuid, "../../x.wav"},
        {wavetable.uuid, "/abs/x.wav"},
        {wavetable.uuid, "a/b.wav"},
        {wavetable.uuid, ""},
        {wavetable.uuid, "x.sh"},
        {"../x", "x.wav"},
        {"", "x.wav"},
        {"not-a-uuid", "x.wav"},
    };
    for (const auto& [uuid, filename] : cases)
    {
        // The log keeps earlier errors, so the count is taken anew for each case. A refused name
        // or uuid must add exactly one, and the import still answers true.
        const auto errorsBefore = logTextsAt("ERROR").size();
        EXPECT_TRUE(unbundle(preset({element("Wavetable", uuid, filename, data)}))) << filename;
        EXPECT_EQ(logTextsAt("ERROR").size(), errorsBefore + 1) << uuid << " " << filename;
    }
    for (const auto& s : sentinels)
        if (s.getParentDirectory().isDirectory())
        {
            EXPECT_EQ(s.loadFileAsString(), "sentinel") << s.getFullPathName();
        }
    // Folders are counted too. Some cases have a valid uuid, so this also shows that the file name
    // is refused before a folder for that uuid is created.
    EXPECT_EQ(bundled.findChildFiles(juce::File::findFilesAndDirectories, true, "*").size(), 0);
    EXPECT_TRUE(bus.received.empty());
}

TEST_F(UnbundleContentTest, TwoFilesOfOneNameKeepTheirOwnBytes)
{
    // Both have the same name but different seeds. The uuid folder keeps them apart; with one
    // shared folder the second import would meet the first file.
    auto first = makeFixture("Kick.wav", 3);
    auto second = makeFixture("Kick.wav", 4);
    ASSERT_NE(first.uuid, second.uuid);
    ASSERT_TRUE(unbundle(preset({element("Sample", first)})));
    ASSERT_TRUE(unbundle(preset({element("Sample", second)})));

    for (const auto* f : {&first, &second})
    {
        QXVDBSample row;
        ASSERT_TRUE(hasRow(f->uuid, row));
        // Takes the path from the row and not from targetOf, so the check follows what the
        // database would hand to a reader.
        const juce::File file(juce::String(row.path));
        EXPECT_TRUE(holds(file, f->bytes));
        EXPECT_EQ(juce::String(uuidFromFileHash(file)), f->uuid);
    }
}

TEST_F(UnbundleContentTest, OversizedDataAndItemsPastTheEighthAreSkipped)
{
    // Text that would decode to just over the limit: refused on its length.
    const auto over = (QXVEmbeddedContent::maxFileBytes + 3) / 3 * 4 + 4;
    // The length is a multiple of four, so the repeats give it exactly and the text is valid
    // Base64. With a limit of 999 the formula gives 1340 characters, which decode to 1005 bytes.
    auto big = element("Sample", sample.uuid, "big.wav", juce::String::repeatedString("AAAA", int(over / 4)));
    EXPECT_TRUE(unbundle(preset({big})));
    EXPECT_EQ(logTextsAt("WARN", "big.wav").size(), 1u);
    EXPECT_FALSE(targetOf(sample).getParentDirectory().getChildFile("big.wav").exists());
    // Lets go of the large text before the next nine items are built.
    big = {};

    juce::ValueTree root = preset({});
    std::vector<Fixture> nine;
    for (int i = 0; i < 9; ++i)
    {
        // Seeds 10 to 18 give nine different contents. Equal ones would share a uuid, and the row
        // check below could not tell them apart.
        nine.push_back(makeFixture("n" + juce::String(i) + ".wav", 10 + i));
        // The child found is a handle to the node inside root, so what is appended here becomes
        // part of the preset.
        root.getChildWithName(QXVEmbeddedContent::binaryContentType)
            .appendChild(element("Sample", nine.back()), nullptr);
    }
    EXPECT_TRUE(unbundle(root));
    for (int i = 0; i < 9; ++i)
    {
        QXVDBSample row;
        // Items 0 to 7 get a row and item 8 gets none. What lies past the limit is reported once,
        // not item by item.
        EXPECT_EQ(hasRow(nine[size_t(i)].uuid, row), i < 8) << i;
    }
    EXPECT_EQ(logTextsAt("WARN", "past the first 8").size(), 1u);
}

TEST_F(UnbundleContentTest, PresetFilesThatGiveNoTreeAnswerFalse)
{
    const auto missing = folders.root().getChildFile("missing.xml");
    const auto broken = folders.root().getChildFile("broken.xml");
    broken.replaceWithText("<Tessaly><Meta");
    const auto doctype = folders.root().getChildFile("doctype.xml");
    doctype.replaceWithText("<?xml version=\"1.0\"?>\n<!DOCTYPE Tessaly [<!ENTITY x \"y\">]>\n<Tessaly/>");
    const auto good = folders.root().getChildFile("good.xml");
    ASSERT_TRUE(both().createXml()->writeTo(good));

    // Five ways to get no tree: no path, no file, XML that breaks off, a file with a document type
    // declaration, and a path that is not absolute. The third document is well formed, so it is
    // the declaration that is refused.
    for (const auto& path : {juce::String(), missing.getFullPathName(), broken.getFullPathName(),
                             doctype.getFullPathName(), juce::String("relative.xml")})
    {
        // The loader is asked directly as well, which ties the false answer of the import to the
        // missing tree and not to a later step.
        EXPECT_FALSE(loadPresetFileTree(path).isValid()) << path;
        EXPECT_FALSE(processor.bundled->unbundleContentFromPreset(path)) << path;
    }
    // The same call with a sound file succeeds, so the answers above come from the files. The
    // message loop is not run here because just the written file is checked.
    EXPECT_TRUE(processor.bundled->unbundleContentFromPreset(good.getFullPathName()));
    EXPECT_TRUE(holds(targetOf(sample), sample.bytes));
}
