// The product's built-in content manager: the user content that the synth
// plays embedded into a written state, the per-instance cache of user
// wavetables, and the files it refuses to read.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"
#include "support/ScopedAccessProbe.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace tessaly::test;

namespace
{
struct Product
{
    Product() { runMessageLoopFor(20); }

    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor->getGraph()->getNode(52)); }
    QXVTessalyNode_ContentHandler& content() { return synth().getContentHandler(); }
    QXVBundledContentManager& bundler() { return *processor->getBundledContentManager(); }

    // What the state writer leaves: a root with its state, bundled as asked.
    juce::ValueTree writeState(bool bundle)
    {
        juce::ValueTree root("Tessaly");
        root.appendChild(juce::ValueTree("App_State"), nullptr);
        processor->getPresetManager()->bundleWrittenState(root, bundle);
        return root;
    }

    std::unique_ptr<TessalyAudioProcessor> processor = std::make_unique<TessalyAudioProcessor>();
};

// A user file in the support folder's wave-slicer folder.
juce::File userFile(const ScopedTestFolders& folders, const juce::String& name,
                    const juce::MemoryBlock& bytes)
{
    const auto file = folders.productFolder().getChildFile("WaveSlicer_Wavetables").getChildFile(name);
    EXPECT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    return file;
}

// Names an item as installed in a slot without reading its file: the bundler
// reads only the records.
void nameWavetable(QXVTessalyNode_ContentHandler& content, int oscillator, const QXVDBWavetable& record)
{
    auto records = content.getRecords();
    (oscillator == 1 ? records.wavetable1 : records.wavetable2) = record;
    content.setRecordsForTesting(records);
}

void nameSampler(QXVTessalyNode_ContentHandler& content, const QXVDBSample& record)
{
    auto records = content.getRecords();
    records.samplerSample = record;
    content.setRecordsForTesting(records);
}

void nameGranular(QXVTessalyNode_ContentHandler& content, const QXVDBSample& record)
{
    auto records = content.getRecords();
    records.granularSample = record;
    content.setRecordsForTesting(records);
}

juce::MemoryBlock bytesOf(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A user's record (not factory content) of a file.
template <typename Record> Record userRecord(const juce::String& uuid, const juce::File& file)
{
    Record record;
    record.uuid = uuid.toStdString();
    record.name = "User " + uuid.toStdString();
    record.factory = false;
    record.path = file.getFullPathName().toStdString();
    return record;
}

QXVDBWavetable userWavetable(const juce::String& uuid, const juce::File& file)
{
    return userRecord<QXVDBWavetable>(uuid, file);
}

QXVDBSample userSample(const juce::String& uuid, const juce::File& file)
{
    return userRecord<QXVDBSample>(uuid, file);
}

juce::ValueTree bundleOf(const juce::ValueTree& root)
{
    return root.getChildWithName("BinaryContent");
}

// An independent RFC 4648 decoder: padding required, standard alphabet only.
bool referenceDecode(const juce::String& text, std::vector<unsigned char>& out)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto s = text.toStdString();
    if (s.size() % 4 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 4)
    {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k)
        {
            const char c = s[i + static_cast<size_t>(k)];
            if (c == '=' && i + 4 == s.size() && k >= 2)
            {
                v[k] = 0;
                ++pad;
                continue;
            }
            const auto p = alphabet.find(c);
            if (p == std::string::npos || pad > 0)
                return false;
            v[k] = static_cast<int>(p);
        }
        const int triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<unsigned char>(triple >> 16));
        if (pad < 2)
            out.push_back(static_cast<unsigned char>((triple >> 8) & 0xff));
        if (pad < 1)
            out.push_back(static_cast<unsigned char>(triple & 0xff));
    }
    return true;
}

// An item's data decoded, as text.
juce::String embeddedText(const juce::ValueTree& item)
{
    std::vector<unsigned char> decoded;
    if (!referenceDecode(item.getProperty("data").toString(), decoded))
        return "(not Base64)";
    return juce::String::fromUTF8(reinterpret_cast<const char*>(decoded.data()),
                                  static_cast<int>(decoded.size()));
}

int modeOf(const juce::File& item)
{
    struct stat info
    {
    };
    return ::stat(item.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int>(info.st_mode & 0777)
                                                                  : -1;
}
} // namespace

TEST(BundledContent, FactoryContentInEverySlotLeavesAnEmptyBundle)
{
    ScopedTestFolders folders;
    Product p;
    const auto root = p.writeState(true);
    ASSERT_TRUE(bundleOf(root).isValid());
    EXPECT_EQ(bundleOf(root).getNumChildren(), 0);
    EXPECT_EQ(root.getNumChildren(), 2);
    EXPECT_EQ(root.indexOf(bundleOf(root)), 1) << "appended after the state";
}

TEST(BundledContent, OneWavetableInBothOscillatorsIsEmbeddedOnce)
{
    ScopedTestFolders folders;
    Product p;
    const auto record = userWavetable("wt-1", userFile(folders, "Mine.rz_table", bytesOf("table bytes")));
    nameWavetable(p.content(), 1, record);
    nameWavetable(p.content(), 2, record);

    const auto bundle = bundleOf(p.writeState(true));
    ASSERT_EQ(bundle.getNumChildren(), 1);
    const auto item = bundle.getChild(0);
    EXPECT_TRUE(item.hasType("Wavetable"));
    EXPECT_EQ(item.getProperty("uuid").toString(), "wt-1");
    EXPECT_EQ(item.getProperty("name").toString(), "User wt-1");
    EXPECT_EQ(item.getProperty("filename").toString(), "Mine.rz_table");
}

TEST(BundledContent, ItemsGoInSlotOrderAndAKnownUuidAddsNothing)
{
    ScopedTestFolders folders;
    Product p;
    nameWavetable(p.content(), 1, userWavetable("a", userFile(folders, "a.rz_table", bytesOf("a"))));
    nameWavetable(p.content(), 2, userWavetable("b", userFile(folders, "b.rz_table", bytesOf("b"))));
    nameSampler(p.content(), userSample("c", userFile(folders, "c.rz_wav", bytesOf("c"))));
    nameGranular(p.content(), userSample("d", userFile(folders, "d.rz_wav", bytesOf("d"))));

    juce::ValueTree root("Tessaly");
    juce::ValueTree existing("BinaryContent");
    juce::ValueTree known("Sample");
    known.setProperty("uuid", "c", nullptr);
    existing.appendChild(known, nullptr);
    root.appendChild(existing, nullptr);

    p.bundler().bundleContent(root);
    p.bundler().bundleContent(root);
    ASSERT_EQ(root.getNumChildren(), 1) << "no second bundle";
    const auto bundle = bundleOf(root);
    ASSERT_EQ(bundle.getNumChildren(), 4);
    const char* expected[][2] = {{"Sample", "c"}, {"Wavetable", "a"}, {"Wavetable", "b"}, {"Sample", "d"}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(bundle.getChild(i).hasType(expected[i][0])) << i;
        EXPECT_EQ(bundle.getChild(i).getProperty("uuid").toString(), expected[i][1]) << i;
    }
    EXPECT_FALSE(bundle.getChild(0).hasProperty("data")) << "the item already there is left as it was";
}

TEST(BundledContent, DataIsStandardBase64OfTheExactBytes)
{
    ScopedTestFolders folders;
    Product p;
    juce::Random random(15);
    for (const int size : {1, 2, 3, 1000})
    {
        SCOPED_TRACE(size);
        juce::MemoryBlock bytes(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            static_cast<unsigned char*>(bytes.getData())[i] = static_cast<unsigned char>(random.nextInt(256));
        const auto name = "t" + juce::String(size) + ".rz_table";
        nameWavetable(p.content(), 1,
                      userWavetable("u" + juce::String(size), userFile(folders, name, bytes)));

        const auto item = bundleOf(p.writeState(true)).getChild(0);
        const auto data = item.getProperty("data").toString();
        std::vector<unsigned char> decoded;
        ASSERT_TRUE(referenceDecode(data, decoded)) << data;
        ASSERT_EQ(decoded.size(), static_cast<size_t>(size));
        EXPECT_EQ(std::memcmp(decoded.data(), bytes.getData(), decoded.size()), 0);
        EXPECT_EQ(data.length() % 4, 0);
        const int padding = size % 3 == 0 ? 0 : 3 - size % 3;
        EXPECT_EQ(data.getLastCharacters(2).retainCharacters("=").length(), padding);
        EXPECT_EQ(item.getProperty("filename").toString(), name);
    }
}

TEST(BundledContent, NothingIsEmbeddedWhenTheWriterIsAskedNotTo)
{
    ScopedTestFolders folders;
    Product p;
    nameWavetable(p.content(), 1, userWavetable("w", userFile(folders, "w.rz_table", bytesOf("w"))));

    EXPECT_TRUE(p.processor->shouldBundleSessionContent()) << "true while unset";
    p.processor->getGlobalInfo()->setProperty(juce::Identifier("SHOULD_BUNDLE_SESSION_CONTENT"), false);
    EXPECT_FALSE(p.processor->shouldBundleSessionContent());
    EXPECT_TRUE(p.processor->shouldBundlePresetContent());
    const auto root = p.writeState(p.processor->shouldBundleSessionContent());
    EXPECT_FALSE(bundleOf(root).isValid());
    EXPECT_EQ(root.getNumChildren(), 1);

    p.processor->getGlobalInfo()->setProperty(juce::Identifier("SHOULD_BUNDLE_SESSION_CONTENT"), "1");
    EXPECT_EQ(bundleOf(p.writeState(p.processor->shouldBundleSessionContent())).getNumChildren(), 1);
}

TEST(BundledContent, ACachedWavetableOutlivesItsFileButNotTheProcessor)
{
    ScopedTestFolders folders;
    auto p = std::make_unique<Product>();
    const auto file = userFile(folders, "Gone.rz_table", bytesOf("cached bytes"));
    const auto record = userWavetable("wt-gone", file);
    ASSERT_TRUE(p->bundler().cacheContentFile(record));
    const auto copy = p->bundler().getCachedCopy("wt-gone");
    const auto instance = p->bundler().getInstanceFolder();
    EXPECT_TRUE(copy.isAChildOf(instance));
    EXPECT_EQ(copy.getFileName(), "wt-gone.rz_table");
    EXPECT_EQ(modeOf(instance), 0700);
    EXPECT_EQ(modeOf(copy), 0600);
    EXPECT_EQ(instance.getParentDirectory(), folders.bundleCacheFolder());

    ASSERT_TRUE(file.deleteFile());
    nameWavetable(p->content(), 1, record);
    const auto item = bundleOf(p->writeState(true)).getChild(0);
    EXPECT_EQ(embeddedText(item), "cached bytes");
    EXPECT_EQ(item.getProperty("filename").toString(), "Gone.rz_table") << "the original name";

    // A user sample has no copy: once its file is gone it is not embedded.
    const auto sampleFile = userFile(folders, "s.rz_wav", bytesOf("s"));
    nameSampler(p->content(), userSample("s", sampleFile));
    ASSERT_TRUE(sampleFile.deleteFile());
    EXPECT_EQ(bundleOf(p->writeState(true)).getNumChildren(), 1);

    p.reset();
    EXPECT_FALSE(copy.exists());
    EXPECT_FALSE(instance.exists());
    EXPECT_TRUE(folders.bundleCacheFolder().isDirectory()) << "the cache folder itself stays";
}

TEST(BundledContent, InstancesKeepTheirOwnCopies)
{
    ScopedTestFolders folders;
    auto first = std::make_unique<Product>();
    Product second;
    const auto folderA = folders.productFolder().getChildFile("WaveSlicer_Wavetables/A");
    const auto folderB = folders.productFolder().getChildFile("WaveSlicer_Wavetables/B");
    ASSERT_TRUE(folderA.createDirectory().wasOk() && folderB.createDirectory().wasOk());
    const auto fileA = folderA.getChildFile("Same.rz_table");
    const auto fileB = folderB.getChildFile("Same.rz_table");
    ASSERT_TRUE(fileA.replaceWithText("bytes of A") && fileB.replaceWithText("bytes of B"));
    const auto recordA = userWavetable("A", fileA);
    const auto recordB = userWavetable("B", fileB);
    ASSERT_TRUE(first->bundler().cacheContentFile(recordA));
    ASSERT_TRUE(second.bundler().cacheContentFile(recordB));
    EXPECT_NE(first->bundler().getInstanceFolder(), second.bundler().getInstanceFolder());
    ASSERT_TRUE(fileA.deleteFile() && fileB.deleteFile());

    const auto embedded = [](Product& p, const QXVDBWavetable& record)
    {
        nameWavetable(p.content(), 1, record);
        return embeddedText(bundleOf(p.writeState(true)).getChild(0));
    };
    EXPECT_EQ(embedded(*first, recordA), "bytes of A");
    EXPECT_EQ(embedded(second, recordB), "bytes of B");

    first.reset();
    EXPECT_EQ(second.bundler().getNumCachedCopies(), 1);
    EXPECT_TRUE(second.bundler().getCachedCopy("B").existsAsFile());
    EXPECT_EQ(embedded(second, recordB), "bytes of B");
}

TEST(BundledContent, FilesOutsideTheContentFoldersAreNotRead)
{
    ScopedTestFolders folders;
    Product p;
    const auto outside = folders.root().getChildFile("elsewhere/secret.rz_table");
    ASSERT_TRUE(outside.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(outside.replaceWithText("private"));
    // A link inside the content folders that leads out of them.
    const auto link = folders.productFolder().getChildFile("WaveSlicer_Wavetables/link.rz_table");
    ASSERT_TRUE(link.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(outside.createSymbolicLink(link, true));

    for (const auto& file : {outside, link})
    {
        SCOPED_TRACE(file.getFileName());
        nameWavetable(p.content(), 1, userWavetable("x", file));
        nameSampler(p.content(), userSample("y", file));
        EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 0);
        EXPECT_FALSE(p.bundler().cacheContentFile(userWavetable("x", file)));
        EXPECT_TRUE(ScopedTestFolders::readLog().contains("Not embedding " + file.getFullPathName() +
                                                          ": it lies outside the content folders"));
    }
    EXPECT_EQ(p.bundler().getNumCachedCopies(), 0);

    // The factory folder of the settings counts as a content folder.
    const auto factory = folders.root().getChildFile("Factory");
    ASSERT_TRUE(factory.createDirectory().wasOk());
    p.processor->getGlobalInfo()->setProperty(juce::Identifier("FACTORY_FOLDER_PATH"),
                                              factory.getFullPathName());
    const auto inFactory = factory.getChildFile("own.rz_wav");
    ASSERT_TRUE(inFactory.replaceWithText("own"));
    nameWavetable(p.content(), 1, {});
    nameSampler(p.content(), userSample("own", inFactory));
    EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 1);
}

TEST(BundledContent, AnUnreadableFileRaisesTheDiskPermissionsIssue)
{
    ScopedTestFolders folders;
    Product p;
    ScopedAccessProbe probe;
    const auto file = userFile(folders, "locked.rz_table", bytesOf("locked"));
    probe.unreadable.insert(file.getFullPathName());
    nameWavetable(p.content(), 1, userWavetable("locked", file));

    EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 0);
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Disk permissions issue dispatched: " +
                                                      file.getFullPathName()));
    int queued = 0;
    for (const auto& issue : p.processor->getActionableIssueManager()->getIssues())
        queued += dynamic_cast<QXVIssues::DiskPermissionsFailed*>(issue.get()) != nullptr ? 1 : 0;
    EXPECT_EQ(queued, 1);
}

TEST(BundledContent, TheCacheDeletesOnlyItsOwnRegularFiles)
{
    ScopedTestFolders folders;
    auto p = std::make_unique<Product>();
    const auto file = userFile(folders, "t.rz_table", bytesOf("t"));
    // A uuid from outside is reduced to a safe file name inside the instance's folder.
    ASSERT_TRUE(p->bundler().cacheContentFile(userWavetable("../../escape", file)));
    const auto instance = p->bundler().getInstanceFolder();
    const auto copy = p->bundler().getCachedCopy("../../escape");
    EXPECT_TRUE(copy.isAChildOf(instance));
    EXPECT_TRUE(copy.getFileName().startsWith("escape-"));

    // A link in the instance's folder to a user file, and a file of someone
    // else beside the instance's folder, both outlive the processor.
    const auto users = folders.root().getChildFile("users.wav");
    ASSERT_TRUE(users.replaceWithText("user's own"));
    ASSERT_TRUE(users.createSymbolicLink(instance.getChildFile("link.wav"), true));
    const auto other = folders.bundleCacheFolder().getChildFile("other-instance.rz_table");
    ASSERT_TRUE(other.replaceWithText("other"));

    p.reset();
    EXPECT_EQ(users.loadFileAsString(), "user's own");
    EXPECT_EQ(other.loadFileAsString(), "other");
    EXPECT_FALSE(copy.exists());
    EXPECT_TRUE(instance.isDirectory()) << "a folder still holding a link is not emptied through it";
    EXPECT_FALSE(instance.getChildFile(copy.getFileName()).exists());
}

TEST(BundledContent, FactoryRecordsAndBadPathsAreNotCached)
{
    ScopedTestFolders folders;
    Product p;
    const auto file = userFile(folders, "f.rz_table", bytesOf("f"));
    auto factory = userWavetable("f", file);
    factory.factory = true;
    EXPECT_FALSE(p.bundler().cacheContentFile(factory));
    auto relative = userWavetable("r", file);
    relative.path = "content_folder";
    EXPECT_FALSE(p.bundler().cacheContentFile(relative));
    EXPECT_FALSE(p.bundler().cacheContentFile(userWavetable("", file)));
    EXPECT_EQ(p.bundler().getInstanceFolder(), juce::File()) << "no folder made for nothing";
}

TEST(BundledContent, AnUnusableCacheFolderCachesNothing)
{
    ScopedTestFolders folders;
    ASSERT_TRUE(folders.bundleCacheFolder().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(folders.bundleCacheFolder().replaceWithText("in the way"));
    Product p;
    EXPECT_FALSE(
        p.bundler().cacheContentFile(userWavetable("w", userFile(folders, "w.rz_table", bytesOf("w")))));
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Bundle cache not used"));
    EXPECT_EQ(folders.bundleCacheFolder().loadFileAsString(), "in the way");
    // Embedding from the file itself still works.
    nameWavetable(
        p.content(), 1,
        userWavetable("w", folders.productFolder().getChildFile("WaveSlicer_Wavetables/w.rz_table")));
    EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 1);
}

// The embedded texts stay within the budget that keeps the state readable: a
// file that would take them past it is left out with a WARN, the rest is
// embedded, and the written state reads back.
TEST(BundledContent, AFileThatWouldPassTheSizeLimitIsLeftOutAndTheStateReadsBack)
{
    ScopedTestFolders folders;
    Product p;
    const auto a = userFile(folders, "a.rz_table", bytesOf(juce::String::repeatedString("a", 30)));
    const auto b = userFile(folders, "b.rz_table", bytesOf(juce::String::repeatedString("b", 30)));
    nameWavetable(p.content(), 1, userWavetable("a", a));
    nameWavetable(p.content(), 2, userWavetable("b", b));
    const struct
    {
        size_t budget;
        juce::StringArray embedded;
        int warnings;
    } cases[] = {
        {80, {"a", "b"}, 0}, // 40 characters each: exactly full
        {79, {"a"}, 1},
        {39, {}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.budget));
        p.bundler().bundleTextBudget = c.budget;
        const auto before = linesContaining(ScopedTestFolders::readLog(), "would pass its size limit").size();
        const auto root = p.writeState(true);
        juce::StringArray uuids;
        for (const auto& item : bundleOf(root))
            uuids.add(item.getProperty("uuid").toString());
        EXPECT_EQ(uuids, c.embedded);
        EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "would pass its size limit").size() - before,
                  static_cast<size_t>(c.warnings));

        const auto written = folders.root().getChildFile("state.xml");
        ASSERT_TRUE(root.createXml()->writeTo(written));
        const auto back = loadPresetFileTree(written);
        ASSERT_TRUE(back.isValid());
        EXPECT_EQ(bundleOf(back).getNumChildren(), c.embedded.size());
    }
}
