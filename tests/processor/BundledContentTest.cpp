// The product's built-in content manager: the user content that the synth
// plays embedded into a written state, the per-instance cache of user
// wavetables, and the files it refuses to read.

#include "managers/content/ContentTestSupport.h"

#include "TessalyAudioProcessor.h"
#include "constants/QXVDefaultContent.h"
#include "constants/QXVMessageNames.h"
#include "core/QXVStateBlob.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/content/QXVBundledContentManager.h"
#include "managers/database_manager/services/QXVDatabaseUserContent.h"
#include "managers/files/QXVPresetFiles.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/notices/QXVIssues.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVTessalyNode.h"
#include "support/BackendAddressSetting.h"
#include "support/MessageLoop.h"
#include "support/ScopedAccessProbe.h"
#include "support/ScopedTestFolders.h"
#include "support/SpectrumMeasure.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace tessaly::test;

namespace
{
// The processor under test with shortcuts to the parts the tests drive. Each test creates its
// ScopedTestFolders before its first Product, so the processor is destroyed while those folders
// are still in place.
struct Product
{
    // The member initializer has already built the processor when this body runs, so messages
    // posted during construction get a chance to be delivered before the test touches anything.
    Product() { runMessageLoopFor(20); }

    // Node 52 of the graph has to be a QXVTessalyNode: the result of the cast is dereferenced
    // directly, so a change of node numbering has to be followed here.
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor->getGraph()->getNode(52)); }
    QXVTessalyNode_ContentHandler& content() { return synth().getContentHandler(); }
    QXVBundledContentManager& bundler() { return *processor->getBundledContentManager(); }

    // What the state writer leaves: a root with its state, bundled as asked.
    juce::ValueTree writeState(bool bundle)
    {
        // The root starts with one child, which lets the tests tell what bundling adds: two
        // children mean that a bundle node was appended, one means that none was.
        juce::ValueTree root("Tessaly");
        root.appendChild(juce::ValueTree("App_State"), nullptr);
        // A ValueTree is a handle to shared data, so what the preset manager appends through its
        // argument is also seen in the root returned here.
        processor->getPresetManager()->bundleWrittenState(root, bundle);
        return root;
    }

    // Some tests hold the Product itself in a unique_ptr and reset it midway, to look at what the
    // destruction of the processor leaves on disk.
    std::unique_ptr<TessalyAudioProcessor> processor = std::make_unique<TessalyAudioProcessor>();
};

// A user file in the support folder's wave-slicer folder.
juce::File userFile(const ScopedTestFolders& folders, const juce::String& name,
                    const juce::MemoryBlock& bytes)
{
    // The folder lies under the product folder, so files made here count as lying inside the
    // content folders and are embedded without having to be sounds. The checks below are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    const auto file = folders.productFolder().getChildFile("WaveSlicer_Wavetables").getChildFile(name);
    EXPECT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    return file;
}

// Names an item as installed in a slot without reading its file: the bundler
// reads only the records.
void nameWavetable(QXVTessalyNode_ContentHandler& content, int oscillator, const QXVDBWavetable& record)
{
    // The records are taken as a copy, one slot is changed and the whole set is put back, so the
    // other slots keep their content. Any oscillator number other than 1 means the second one.
    auto records = content.getRecords();
    (oscillator == 1 ? records.wavetable1 : records.wavetable2) = record;
    content.setRecordsForTesting(records);
}

void nameSampler(QXVTessalyNode_ContentHandler& content, const QXVDBSample& record)
{
    // Works on a copy of the whole set, as for the wavetables, so that naming the sampler's item
    // does not disturb the oscillators or the granular slot.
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
    // The byte count leaves out the terminating null, so a file made from "a" holds exactly one
    // byte. The size limit test relies on this when it computes the encoded lengths.
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A user's record (not factory content) of a file.
template <typename Record> Record userRecord(const juce::String& uuid, const juce::File& file)
{
    // Fills just the fields that wavetable and sample records share, which is why one template
    // serves both. The name is derived from the uuid: "wt-1" becomes "User wt-1", the text a test
    // expects in the written item.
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

// The bytes of a sound file of a framework format, at 44.1 kHz.
template <typename Format> juce::MemoryBlock soundBytes(const juce::AudioBuffer<float>& audio, int bits)
{
    juce::MemoryBlock block;
    {
        // The inner scope matters: the writer completes the file's header when it is destroyed,
        // and it owns the stream that writes into the block. Both have to be gone before the block
        // is returned. If the format offers no writer for these settings, the block stays empty.
        Format format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::MemoryOutputStream(block, false), 44100.0,
                                   static_cast<unsigned int>(audio.getNumChannels()), bits, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    return block;
}

// Forty frames of silent MPEG-1 Layer III at 128 kbit/s and 44.1 kHz.
juce::MemoryBlock mpegFrames()
{
    juce::MemoryBlock block;
    for (int frame = 0; frame < 40; ++frame)
    {
        // A frame at this rate takes 144 * 128000 / 44100 = 417.9 bytes, cut to 417 without
        // padding. The four header bytes are part of that, so 413 zero bytes follow and the next
        // header starts exactly where a reader looks for it. Forty frames make 16680 bytes.
        const unsigned char header[] = {0xff, 0xfb, 0x90, 0x00};
        block.append(header, sizeof(header));
        const std::vector<char> body(417 - sizeof(header), 0);
        block.append(body.data(), body.size());
    }
    return block;
}

// The bytes behind an ID3v2 tag of 100 bytes.
juce::MemoryBlock tagged(const juce::MemoryBlock& bytes)
{
    // The last four bytes give the tag's size without this ten-byte header, seven bits to a byte,
    // so 100 fits in the last one. The given bytes therefore start at offset 110, and a reader has
    // to skip the tag to reach them.
    const unsigned char header[] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 100};
    juce::MemoryBlock block(header, sizeof(header));
    const std::vector<char> tag(100, 0);
    block.append(tag.data(), tag.size());
    block.append(bytes.getData(), bytes.getSize());
    return block;
}

juce::ValueTree bundleOf(const juce::ValueTree& root)
{
    // Gives an invalid tree when the root has no bundle. An invalid tree also reports zero
    // children, so a count of zero alone does not show whether a bundle node was written.
    return root.getChildWithName("BinaryContent");
}

// An independent RFC 4648 decoder: padding required, standard alphabet only.
bool referenceDecode(const juce::String& text, std::vector<unsigned char>& out)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto s = text.toStdString();
    // Four characters stand for up to three bytes, so any other length cannot be padded Base64. An
    // empty text passes and decodes to no bytes.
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
            // Padding is accepted only as the third or fourth character of the last group. It
            // counts as zero bits and is tallied, so that the bytes it stands in for can be
            // dropped below.
            if (c == '=' && i + 4 == s.size() && k >= 2)
            {
                v[k] = 0;
                ++pad;
                continue;
            }
            const auto p = alphabet.find(c);
            // Besides characters outside the alphabet, this refuses a letter that follows padding,
            // as in "QQ=Q".
            if (p == std::string::npos || pad > 0)
                return false;
            v[k] = static_cast<int>(p);
        }
        // Joins four six-bit values into 24 bits. For "Zm8=" they are 25, 38, 60 and 0, which
        // gives 0x666F00: the bytes 0x66 and 0x6F are kept, and the third is dropped because there
        // is one padding character.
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
    // An item without data, or no item at all, gives an empty text, and undecodable data gives a
    // readable phrase. Either way a comparison with the expected content fails with a message that
    // shows what was there.
    std::vector<unsigned char> decoded;
    if (!referenceDecode(item.getProperty("data").toString(), decoded))
        return "(not Base64)";
    return juce::String::fromUTF8(reinterpret_cast<const char*>(decoded.data()),
                                  static_cast<int>(decoded.size()));
}

int modeOf(const juce::File& item)
{
    // The structure starts zeroed. stat follows links, so the mode is that of the target. A path
    // that does not exist gives -1, which equals no permission value and makes the comparison
    // fail.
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
    // Asserted before the count because an invalid tree has no children either. With bundling on,
    // the node is written even if there is nothing to put in it.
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
    // The same record goes into both slots. Items are told apart by uuid, so the second oscillator
    // finds the first one's item and adds no other.
    nameWavetable(p.content(), 1, record);
    nameWavetable(p.content(), 2, record);

    const auto bundle = bundleOf(p.writeState(true));
    ASSERT_EQ(bundle.getNumChildren(), 1);
    const auto item = bundle.getChild(0);
    EXPECT_TRUE(item.hasType("Wavetable"));
    EXPECT_EQ(item.getProperty("uuid").toString(), "wt-1");
    EXPECT_EQ(item.getProperty("name").toString(), "User wt-1");
    // The file name keeps its extension and carries no folder, since the path means nothing on the
    // computer that opens the state.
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

    // The root is built by hand and given to the bundler directly, so that it already holds a
    // bundle when the bundler first sees it.
    juce::ValueTree root("Tessaly");
    juce::ValueTree existing("BinaryContent");
    juce::ValueTree known("Sample");
    // The known item has a uuid and nothing else. That shows that the uuid alone decides whether
    // an item is present, and lets the last check see whether data was added to it.
    known.setProperty("uuid", "c", nullptr);
    existing.appendChild(known, nullptr);
    root.appendChild(existing, nullptr);

    p.bundler().bundleContent(root);
    // The second call finds the four uuids in place and must change nothing, so bundling the same
    // tree repeatedly does not make it grow.
    p.bundler().bundleContent(root);
    ASSERT_EQ(root.getNumChildren(), 1) << "no second bundle";
    const auto bundle = bundleOf(root);
    ASSERT_EQ(bundle.getNumChildren(), 4);
    // The item that was there stays first. The new ones follow in the order oscillator 1,
    // oscillator 2, sampler, granular, with the sampler's "c" skipped: c, a, b, d.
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
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random(15);
    // The sizes cover the three possible remainders when divided by three: 1 and 1000 leave one
    // byte over, 2 leaves two and 3 leaves none.
    for (const int size : {1, 2, 3, 1000})
    {
        SCOPED_TRACE(size);
        juce::MemoryBlock bytes(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            static_cast<unsigned char*>(bytes.getData())[i] = static_cast<unsigned char>(random.nextInt(256));
        // Each size gets its own file name and uuid, so an item cannot be mistaken for the one of
        // the previous pass.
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
        // One byte left over needs two padding characters and two bytes need one: size 1000 leaves
        // 1, so 3 - 1 = 2. A multiple of three needs none, which the formula alone would turn into
        // 3, hence the separate case.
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
    // The setting concerns sessions alone: the check below on preset content shows that the two
    // choices are independent.
    p.processor->getGlobalInfo()->setProperty(juce::Identifier("SHOULD_BUNDLE_SESSION_CONTENT"), false);
    EXPECT_FALSE(p.processor->shouldBundleSessionContent());
    EXPECT_TRUE(p.processor->shouldBundlePresetContent());
    const auto root = p.writeState(p.processor->shouldBundleSessionContent());
    // Switched off, the writer leaves out the node itself, unlike the empty bundle that is written
    // when it is on and there is nothing to embed.
    EXPECT_FALSE(bundleOf(root).isValid());
    EXPECT_EQ(root.getNumChildren(), 1);

    // The setting is also understood as text: "1" turns embedding on again, and the same record is
    // then embedded.
    p.processor->getGlobalInfo()->setProperty(juce::Identifier("SHOULD_BUNDLE_SESSION_CONTENT"), "1");
    EXPECT_EQ(bundleOf(p.writeState(p.processor->shouldBundleSessionContent())).getNumChildren(), 1);
}

TEST(BundledContent, ACachedWavetableOutlivesItsFileButNotTheProcessor)
{
    ScopedTestFolders folders;
    // Held by pointer so that the processor can be destroyed within the test, while the paths
    // taken from it are still at hand.
    auto p = std::make_unique<Product>();
    const auto file = userFile(folders, "Gone.rz_table", bytesOf("cached bytes"));
    const auto record = userWavetable("wt-gone", file);
    ASSERT_TRUE(p->bundler().cacheContentFile(record));
    // Copies are looked up by uuid. The copy is named after the uuid with the extension of the
    // source, so two sources that share a file name do not collide.
    const auto copy = p->bundler().getCachedCopy("wt-gone");
    const auto instance = p->bundler().getInstanceFolder();
    EXPECT_TRUE(copy.isAChildOf(instance));
    EXPECT_EQ(copy.getFileName(), "wt-gone.rz_table");
    // The folder and the copy are open to their owner alone, since they hold a user's own content
    // in a place outside the user's folders.
    EXPECT_EQ(modeOf(instance), 0700);
    EXPECT_EQ(modeOf(copy), 0600);
    EXPECT_EQ(instance.getParentDirectory(), folders.bundleCacheFolder());

    // From here on the record points to a path that no longer exists, so the bytes embedded below
    // can only have come from the cached copy.
    ASSERT_TRUE(file.deleteFile());
    nameWavetable(p->content(), 1, record);
    const auto item = bundleOf(p->writeState(true)).getChild(0);
    EXPECT_EQ(embeddedText(item), "cached bytes");
    // The name is taken from the record's path and not from the copy, which is called
    // "wt-gone.rz_table".
    EXPECT_EQ(item.getProperty("filename").toString(), "Gone.rz_table") << "the original name";

    // A user sample has no copy: once its file is gone it is not embedded.
    const auto sampleFile = userFile(folders, "s.rz_wav", bytesOf("s"));
    nameSampler(p->content(), userSample("s", sampleFile));
    ASSERT_TRUE(sampleFile.deleteFile());
    // The single item is still the wavetable: the sampler's record is in its slot but has neither
    // a file nor a copy to read.
    EXPECT_EQ(bundleOf(p->writeState(true)).getNumChildren(), 1);

    p.reset();
    EXPECT_FALSE(copy.exists());
    EXPECT_FALSE(instance.exists());
    EXPECT_TRUE(folders.bundleCacheFolder().isDirectory()) << "the cache folder itself stays";
}

TEST(BundledContent, InstancesKeepTheirOwnCopies)
{
    ScopedTestFolders folders;
    // This one is held by pointer so that it can be destroyed while the second instance goes on
    // running.
    auto first = std::make_unique<Product>();
    Product second;
    const auto folderA = folders.productFolder().getChildFile("WaveSlicer_Wavetables/A");
    const auto folderB = folders.productFolder().getChildFile("WaveSlicer_Wavetables/B");
    ASSERT_TRUE(folderA.createDirectory().wasOk() && folderB.createDirectory().wasOk());
    // The two files share a name and differ in content, so a cache keyed by file name or shared
    // between instances would return the wrong bytes.
    const auto fileA = folderA.getChildFile("Same.rz_table");
    const auto fileB = folderB.getChildFile("Same.rz_table");
    ASSERT_TRUE(fileA.replaceWithText("bytes of A") && fileB.replaceWithText("bytes of B"));
    const auto recordA = userWavetable("A", fileA);
    const auto recordB = userWavetable("B", fileB);
    ASSERT_TRUE(first->bundler().cacheContentFile(recordA));
    ASSERT_TRUE(second.bundler().cacheContentFile(recordB));
    EXPECT_NE(first->bundler().getInstanceFolder(), second.bundler().getInstanceFolder());
    // Both sources go before anything is embedded, which forces each instance to rely on its own
    // copy.
    ASSERT_TRUE(fileA.deleteFile() && fileB.deleteFile());

    const auto embedded = [](Product& p, const QXVDBWavetable& record)
    {
        nameWavetable(p.content(), 1, record);
        return embeddedText(bundleOf(p.writeState(true)).getChild(0));
    };
    EXPECT_EQ(embedded(*first, recordA), "bytes of A");
    EXPECT_EQ(embedded(second, recordB), "bytes of B");

    // Destroying one instance must remove its own folder and nothing of the other's: the second
    // keeps its count, its file and the ability to embed from it.
    first.reset();
    EXPECT_EQ(second.bundler().getNumCachedCopies(), 1);
    EXPECT_TRUE(second.bundler().getCachedCopy("B").existsAsFile());
    EXPECT_EQ(embedded(second, recordB), "bytes of B");
}

// A user's own file outside the content folders is embedded (and cached) only
// when it is a regular file, links resolved, of a content audio format that
// opens as that format; every other file is refused with its WARN line.
TEST(BundledContent, FilesOutsideTheContentFoldersAreReadOnlyWhenTheyAreSounds)
{
    ScopedTestFolders folders;
    Product p;
    // This folder lies beside the product folder and not within it, so the stricter rules for
    // files outside the content folders apply to what the table below creates.
    const auto own = folders.root().getChildFile("My Sounds");
    ASSERT_TRUE(own.createDirectory().wasOk());
    // Four cycles over four frames of 2048 samples, so each frame holds one cycle. The same audio
    // serves as an acceptable wavetable and as an acceptable sample.
    const auto tone = sineAudio(1, 4 * 2048, 4.0);
    // Returns a function that creates the file later, once the case's path is known. The bytes are
    // captured by value, so the table can be filled from temporaries.
    const auto write = [](const juce::MemoryBlock& bytes)
    { return [bytes](const juce::File& file) { return writeBytes(file, bytes, false); }; };
    // The same idea for links: the target is fixed now and the link is created at the case's path.
    // It replaces an existing file of that name.
    const auto linkTo = [](const juce::File& target)
    { return [target](const juce::File& file) { return target.createSymbolicLink(file, true); }; };
    const auto realWav = own.getChildFile("real/take.wav");
    ASSERT_TRUE(writeBytes(realWav, wavBytes(tone, 44100.0), false));
    const auto textFile = folders.root().getChildFile("elsewhere/secret.rz_table");
    ASSERT_TRUE(writeBytes(textFile, bytesOf("private"), false));
    juce::Random random(7);
    juce::MemoryBlock noise(4096);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    // Begins like a database file and goes on with noise, so neither its name nor its content
    // makes it a sound.
    juce::MemoryBlock database = bytesOf("SQLite format 3");
    database.append(noise.getData(), noise.getSize());
    // A wavetable one frame longer than its import takes (8-bit mono).
    const auto longTable = wavBytes(sineAudio(1, 1050624, 512.0), 44100.0, 8);

    // The common start of the reasons that apply only outside the content folders. The table lists
    // just the part that differs.
    const auto outside = juce::String(": it lies outside the content folders and ");
    const struct
    {
        const char* name;
        // Creates the file, link, folder or pipe at the given path and reports success. The loop
        // asserts the result, so a case that could not be set up is not taken for a refusal.
        std::function<bool(const juce::File&)> make;
        const char* wavetableRefusal; // nullptr: embedded
        const char* sampleRefusal;
    } cases[] = {
        // Sounds of the content formats.
        {"Tone.wav", write(wavBytes(tone, 44100.0)), nullptr, nullptr},
        {"Tone 16.WAV", write(wavBytes(tone, 48000.0, 16)), nullptr, nullptr},
        {"Tone.aiff", write(soundBytes<juce::AiffAudioFormat>(tone, 16)), nullptr, nullptr},
        {"Tone.flac", write(soundBytes<juce::FlacAudioFormat>(tone, 24)), nullptr, nullptr},
        {"Tone.ogg", write(soundBytes<juce::OggVorbisAudioFormat>(tone, 16)), nullptr, nullptr},
        {"Scrambled.rz_wav",
         [&](const juce::File& f) { return writeBytes(f, wavBytes(tone, 44100.0), true); }, nullptr, nullptr},
        {"Link.wav", linkTo(realWav), nullptr, nullptr},
        {"Frames.mp3", write(mpegFrames()), nullptr, nullptr},
        {"Tagged.mp3", write(tagged(mpegFrames())), nullptr, nullptr},
        {"Scrambled.rz_mp3", [&](const juce::File& f) { return writeBytes(f, mpegFrames(), true); }, nullptr,
         nullptr},
        {"Long table.wav", write(longTable), "is longer than a wavetable may be", nullptr},
        // Files of other kinds.
        {"notes.txt", write(bytesOf("a user's notes")), "is no sound file of a content format",
         "is no sound file of a content format"},
        {"library.db", write(database), "is no sound file of a content format",
         "is no sound file of a content format"},
        {"No extension", write(wavBytes(tone, 44100.0)), "is no sound file of a content format",
         "is no sound file of a content format"},
        {"passwd.wav", write(bytesOf("root:x:0:0:root:/root:/bin/bash\n")), "does not open as WAV file audio",
         "does not open as WAV file audio"},
        {"passwd link.wav", linkTo(juce::File("/etc/passwd")), "does not open as WAV file audio",
         "does not open as WAV file audio"},
        {"noise.wav", write(noise), "does not open as WAV file audio", "does not open as WAV file audio"},
        {"noise.flac", write(noise), "does not open as FLAC file audio", "does not open as FLAC file audio"},
        {"noise.mp3", write(noise), "does not open as MP3 file audio", "does not open as MP3 file audio"},
        {"passwd.mp3", write(bytesOf("root:x:0:0:root:/root:/bin/bash\n")), "does not open as MP3 file audio",
         "does not open as MP3 file audio"},
        {"noise in a tag.mp3", write(tagged(noise)), "does not open as MP3 file audio",
         "does not open as MP3 file audio"},
        {"secret.rz_table", linkTo(textFile), "does not open as Brenvik Audio Wav audio",
         "does not open as Brenvik Audio Wav audio"},
        {"folder.wav", [](const juce::File& f) { return f.createDirectory().wasOk(); },
         "is not a regular file", "is not a regular file"},
        {"device.wav", linkTo(juce::File("/dev/null")), "is not a regular file", "is not a regular file"},
        {"pipe.wav", [](const juce::File& f) { return ::mkfifo(f.getFullPathName().toRawUTF8(), 0600) == 0; },
         "is not a regular file", "is not a regular file"},
        {"big.wav",
         [](const juce::File& f)
         {
             // Extending an empty file sets its size to one byte above the limit without writing
             // that much data, so the case is quick to set up.
             return f.create().wasOk() &&
                    ::truncate(f.getFullPathName().toRawUTF8(),
                               static_cast<off_t>(QXVEmbeddedContent::maxFileBytes + 1)) == 0;
         },
         "!it is larger than the embedding limit", "!it is larger than the embedding limit"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = own.getChildFile(c.name);
        ASSERT_TRUE(c.make(file));
        // The uuids come from the file name and are therefore new in each case. The prefixes keep
        // the two apart, as the same file is put in both slots and a shared uuid would be embedded
        // just once.
        const auto wavetableUuid = "w-" + file.getFileName(), sampleUuid = "s-" + file.getFileName();
        nameWavetable(p.content(), 1, userWavetable(wavetableUuid, file));
        nameSampler(p.content(), userSample(sampleUuid, file));
        // The state is written before a copy is requested for this uuid, so the item is judged on
        // the file itself.
        const auto bundle = bundleOf(p.writeState(true));
        const bool cached = p.bundler().cacheContentFile(userWavetable(wavetableUuid, file));
        // The log grows over the cases and is read after both attempts. The expected lines contain
        // the file's full path, so lines of earlier cases do not match.
        const auto log = ScopedTestFolders::readLog();

        // The file is read only where the case expects it to be embedded. The refused ones include
        // a pipe, and opening that for reading would wait for a writer. In this table a file
        // accepted as a wavetable is also accepted as a sample, so testing the sample's entry is
        // enough.
        juce::MemoryBlock bytes;
        if (c.sampleRefusal == nullptr)
            ASSERT_TRUE(file.loadFileAsData(bytes));
        for (const bool wavetable : {true, false})
        {
            SCOPED_TRACE(wavetable ? "wavetable" : "sample");
            const auto uuid = wavetable ? wavetableUuid : sampleUuid;
            // A null entry becomes an empty string, which means embedded. The two uses are judged
            // separately: "Long table.wav" has 1050624 = 513 * 2048 samples and is refused as a
            // wavetable, yet it is embedded as a sample.
            const juce::String refusal = wavetable ? c.wavetableRefusal : c.sampleRefusal;
            const auto item = bundle.getChildWithProperty("uuid", uuid);
            if (refusal.isEmpty())
            {
                ASSERT_TRUE(item.isValid()) << log;
                EXPECT_TRUE(item.hasType(wavetable ? "Wavetable" : "Sample"));
                // For a link this is the link's own name, while the bytes compared below are those
                // of the file it leads to.
                EXPECT_EQ(item.getProperty("filename").toString(), file.getFileName());
                std::vector<unsigned char> decoded;
                ASSERT_TRUE(referenceDecode(item.getProperty("data").toString(), decoded));
                // The embedded data equals the file as it lies on disk. The scrambled cases show
                // that the bytes are carried over unchanged and not unscrambled on the way.
                EXPECT_TRUE(decoded.size() == bytes.getSize() &&
                            std::memcmp(decoded.data(), bytes.getData(), bytes.getSize()) == 0);
                continue;
            }
            EXPECT_FALSE(item.isValid());
            // "!" marks a reason that holds wherever the file lies.
            const auto line = refusal.startsWithChar('!') ? ": " + refusal.substring(1) : outside + refusal;
            EXPECT_TRUE(log.contains("Not embedding " + file.getFullPathName() + line)) << log;
            // Only the wavetable was offered to the cache, so only it has a line about caching.
            // The reason is the same for both because both apply the same test.
            if (wavetable)
                EXPECT_TRUE(log.contains("Not caching " + file.getFullPathName() + line));
        }
        // Caching accepts exactly the wavetables that embedding accepts, so a refused file cannot
        // get into a state by way of its copy.
        EXPECT_EQ(cached, c.wavetableRefusal == nullptr);
        if (cached)
            EXPECT_EQ(p.bundler().getCachedCopy(wavetableUuid).getSize(),
                      static_cast<juce::int64>(bytes.getSize()));
    }
    EXPECT_TRUE(own.getChildFile("big.wav").deleteFile());

    // A link inside the content folders that leads out of them to a file of
    // another kind is refused as that file.
    const auto link = folders.productFolder().getChildFile("WaveSlicer_Wavetables/link.rz_table");
    ASSERT_TRUE(link.getParentDirectory().createDirectory().wasOk());
    // The link's own path is inside the content folders and its target is not. The target decides,
    // while the log line names the link, since that is the path in the record.
    ASSERT_TRUE(textFile.createSymbolicLink(link, true));
    nameWavetable(p.content(), 1, userWavetable("x", link));
    nameSampler(p.content(), userSample("y", link));
    EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 0);
    EXPECT_FALSE(p.bundler().cacheContentFile(userWavetable("x", link)));
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Not embedding " + link.getFullPathName() + outside +
                                                      "does not open as Brenvik Audio Wav audio"));

    // Inside the content folders (the factory folder of the settings counts)
    // a file is embedded as it is.
    const auto factory = folders.root().getChildFile("Factory");
    ASSERT_TRUE(factory.createDirectory().wasOk());
    p.processor->getGlobalInfo()->setProperty(juce::Identifier("FACTORY_FOLDER_PATH"),
                                              factory.getFullPathName());
    const auto inFactory = factory.getChildFile("own.rz_wav");
    // The content is plain text and would be refused outside the content folders, so embedding it
    // shows that the format test does not apply here.
    ASSERT_TRUE(inFactory.replaceWithText("own"));
    // An empty record clears the first oscillator, which still names the link from above. The
    // count then speaks for the sampler alone.
    nameWavetable(p.content(), 1, {});
    nameSampler(p.content(), userSample("own", inFactory));
    EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 1);
    // ... but never a folder or a device.
    const auto inFactoryFolder = factory.getChildFile("folder.rz_wav");
    ASSERT_TRUE(inFactoryFolder.createDirectory().wasOk());
    // Being a regular file is required wherever the path lies, so this reason appears in the log
    // without the words about the content folders.
    nameSampler(p.content(), userSample("folder", inFactoryFolder));
    EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 0);
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Not embedding " + inFactoryFolder.getFullPathName() +
                                                      ": it is not a regular file"));
}

TEST(BundledContent, AnUnreadableFileRaisesTheDiskPermissionsIssue)
{
    ScopedTestFolders folders;
    Product p;
    ScopedAccessProbe probe;
    const auto file = userFile(folders, "locked.rz_table", bytesOf("locked"));
    // The probe declares the path unreadable while the file exists with its normal content, so the
    // failure is one of access and not of a missing file.
    probe.unreadable.insert(file.getFullPathName());
    nameWavetable(p.content(), 1, userWavetable("locked", file));

    EXPECT_EQ(bundleOf(p.writeState(true)).getNumChildren(), 0);
    // An access failure is reported to the user through an issue and leaves this line in the log,
    // unlike the refusals above, which are only logged.
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Disk permissions issue dispatched: " +
                                                      file.getFullPathName()));
    int queued = 0;
    // Counts the issues of this type and passes over others the processor may have queued. One
    // unreadable file in one written state must give exactly one.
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
    // Asked for after the first copy was made, because the folder does not exist until something
    // is cached.
    const auto instance = p->bundler().getInstanceFolder();
    // The lookup takes the uuid as it was given and applies the same reduction, so callers need
    // not know the file name that results.
    const auto copy = p->bundler().getCachedCopy("../../escape");
    EXPECT_TRUE(copy.isAChildOf(instance));
    EXPECT_TRUE(copy.getFileName().startsWith("escape-"));

    // A link in the instance's folder to a user file, and a file of someone
    // else beside the instance's folder, both outlive the processor.
    const auto users = folders.root().getChildFile("users.wav");
    ASSERT_TRUE(users.replaceWithText("user's own"));
    // The link is put where the cleanup looks, so that following it or deleting its target would
    // destroy the user's file. The check after the reset reads that file's content.
    ASSERT_TRUE(users.createSymbolicLink(instance.getChildFile("link.wav"), true));
    const auto other = folders.bundleCacheFolder().getChildFile("other-instance.rz_table");
    ASSERT_TRUE(other.replaceWithText("other"));

    p.reset();
    EXPECT_EQ(users.loadFileAsString(), "user's own");
    EXPECT_EQ(other.loadFileAsString(), "other");
    EXPECT_FALSE(copy.exists());
    EXPECT_TRUE(instance.isDirectory()) << "a folder still holding a link is not emptied through it";
    // The cleanup still removes the copy it made itself. The folder stays because the link is left
    // in it, not because the cleanup gave up.
    EXPECT_FALSE(instance.getChildFile(copy.getFileName()).exists());
}

TEST(BundledContent, FactoryRecordsAndBadPathsAreNotCached)
{
    ScopedTestFolders folders;
    Product p;
    const auto file = userFile(folders, "f.rz_table", bytesOf("f"));
    // The record is valid except for the factory flag, so the flag alone has to cause the refusal.
    // The next two cases likewise change one thing each: a path that is not absolute, and an empty
    // uuid.
    auto factory = userWavetable("f", file);
    factory.factory = true;
    EXPECT_FALSE(p.bundler().cacheContentFile(factory));
    auto relative = userWavetable("r", file);
    relative.path = "content_folder";
    EXPECT_FALSE(p.bundler().cacheContentFile(relative));
    EXPECT_FALSE(p.bundler().cacheContentFile(userWavetable("", file)));
    // An empty File means that no folder was chosen, so refused records leave no trace on disk.
    EXPECT_EQ(p.bundler().getInstanceFolder(), juce::File()) << "no folder made for nothing";
}

TEST(BundledContent, AnUnusableCacheFolderCachesNothing)
{
    ScopedTestFolders folders;
    ASSERT_TRUE(folders.bundleCacheFolder().getParentDirectory().createDirectory().wasOk());
    // A regular file takes the place of the cache folder before the processor exists, so the
    // folder cannot be created when the first copy is wanted.
    ASSERT_TRUE(folders.bundleCacheFolder().replaceWithText("in the way"));
    Product p;
    EXPECT_FALSE(
        p.bundler().cacheContentFile(userWavetable("w", userFile(folders, "w.rz_table", bytesOf("w")))));
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Bundle cache not used"));
    // The obstacle is left as it was: the cache goes unused instead of replacing a file that it
    // did not make.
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
    // Thirty bytes encode to 30 / 3 * 4 = 40 characters. The budget counts these characters and
    // not the bytes of the files.
    const auto a = userFile(folders, "a.rz_table", bytesOf(juce::String::repeatedString("a", 30)));
    const auto b = userFile(folders, "b.rz_table", bytesOf(juce::String::repeatedString("b", 30)));
    nameWavetable(p.content(), 1, userWavetable("a", a));
    nameWavetable(p.content(), 2, userWavetable("b", b));
    const struct
    {
        // With 79, the first item leaves 39 characters and the second needs 40. With 39, neither
        // fits, so each is left out with its own warning, and a bundle without items is written.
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
        // The log is not cleared between cases, so the warnings are counted as the difference from
        // the number found before writing.
        const auto before = linesContaining(ScopedTestFolders::readLog(), "would pass its size limit").size();
        const auto root = p.writeState(true);
        juce::StringArray uuids;
        for (const auto& item : bundleOf(root))
            uuids.add(item.getProperty("uuid").toString());
        EXPECT_EQ(uuids, c.embedded);
        EXPECT_EQ(linesContaining(ScopedTestFolders::readLog(), "would pass its size limit").size() - before,
                  static_cast<size_t>(c.warnings));

        // Writes the tree as XML and loads it with the product's own reader, which shows that the
        // file is accepted with the budget exactly full as well as with items left out.
        const auto written = folders.root().getChildFile("state.xml");
        ASSERT_TRUE(root.createXml()->writeTo(written));
        const auto back = loadPresetFileTree(written);
        ASSERT_TRUE(back.isValid());
        EXPECT_EQ(bundleOf(back).getNumChildren(), c.embedded.size());
    }
}

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

void prepare(Product& p)
{
    // Numbers without a node are skipped. The synth is node 52, outside this range, and is
    // prepared last, after the modules.
    for (int module = 3; module <= 49; ++module)
        if (auto* node = p.processor->getGraph()->getNode(module))
            node->prepareToPlay(rate, blockSize);
    p.synth().prepareToPlay(rate, blockSize);
}

// The synth's first output channel while `note` is held, after the first
// 4096 samples, then the note released and rung out.
std::vector<double> heldNote(Product& p, int note, int length)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
    std::vector<double> out;
    juce::AudioBuffer<float> buffer(p.synth().getTotalNumOutputChannels(), blockSize);
    // The first 4096 samples are 16 blocks and are played but not kept, so the attack does not
    // disturb the measurement. A length of 32768 adds 128 blocks. The length should be a multiple
    // of 256, as whole blocks are returned.
    for (int done = 0; done < 4096 + length; done += blockSize)
    {
        buffer.clear();
        p.synth().processBlock(buffer, midi);
        // The note-on must reach the synth once. Left in the buffer, it would start the note again
        // in each block.
        midi.clear();
        if (done >= 4096)
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
    // Lets the released note fade over 64 * 256 = 16384 samples, about 0.37 seconds, so that the
    // next call does not record its tail.
    for (int b = 0; b < 64; ++b)
    {
        buffer.clear();
        p.synth().processBlock(buffer, midi);
        midi.clear();
    }
    return out;
}

double rmsDecibels(const std::vector<double>& signal)
{
    // The tiny starting value keeps the logarithm finite: an empty signal gives -200 dB. The
    // maximum below avoids a division by zero in the same case.
    double sum = 1e-20;
    for (const auto v : signal)
        sum += v * v;
    return 10.0 * std::log10(sum / static_cast<double>(std::max<size_t>(1, signal.size())));
}

// The strongest partial of a steady tone.
double pitchOf(const std::vector<double>& signal)
{
    const auto m = spectrum::magnitudes(signal, false, 4);
    // The spectrum runs from zero to half the sample rate inclusive, so m.size() bins come from a
    // transform of 2 * m.size() - 2 points. With 1025 bins that is 2048 points, or 21.5 Hz to a
    // bin.
    const double binHz = rate / static_cast<double>(m.size() * 2 - 2);
    return spectrum::peakBetween(m, binHz, 20.0, rate / 2.0 - 100.0);
}

juce::ValueTree stateTree(const juce::MemoryBlock& state)
{
    const auto xml = QXVStateBlob::toXml(state);
    // A state that cannot be read gives an invalid tree, which reports no children. Tests that
    // expect items therefore assert their number first.
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}
} // namespace

// A project whose sampler plays a user's sample and whose first oscillator a
// user's wavetable, both imported from a folder of the user's own (where
// imports leave them), saved with embedding on as it is by default, plays both
// on another computer: a fresh support folder, the files moved away. Once
// moved, the instance's copy of the wavetable is still embedded; the same
// paths holding files of another kind embed nothing.
TEST(BundledContent, AUsersOwnSampleAndWavetablePlayOnAnotherComputer)
{
    ScopedTestFolders folders;
    constexpr double middleC = 261.6255653005986;
    const auto own = folders.root().getChildFile("home/Music/My Sounds");
    // The sample is written as 88200 samples with twice middle C's frequency in cycles. At 44.1
    // kHz that is two seconds of a 261.6 Hz tone.
    const auto sampleFile = own.getChildFile("Middle C.wav");
    const auto tableFile = own.getChildFile("Third Harmonic.wav");
    ASSERT_TRUE(writeBytes(sampleFile, wavBytes(sineAudio(1, 88200, middleC * 2.0), rate, 24), false));
    // Four frames of three cycles each: the oscillator sounds three times the key.
    ASSERT_TRUE(writeBytes(tableFile, wavBytes(sineAudio(1, 4 * 2048, 12.0), rate), false));

    QXVDBSample sample;
    QXVDBWavetable table;
    // Two saves are compared: the first is made with the sounds in place, the second with text
    // files at the same paths.
    juce::MemoryBlock project, projectOfOtherKinds;
    {
        // The scope ends the first instance, along with its cached copies, before the second
        // starts. What plays there has to come from the saved project.
        Product first;
        EXPECT_TRUE(first.processor->shouldBundleSessionContent()) << "embedding is on by default";
        auto* user = first.processor->getDatabaseManager()->getUserContent();
        ASSERT_TRUE(user->addUserContentToDatabase(sampleFile, sample, QXVDefaultContent::USER_PACK_UUID));
        ASSERT_TRUE(user->addUserContentToDatabase(tableFile, table, QXVDefaultContent::USER_PACK_UUID));
        ASSERT_EQ(juce::String(sample.path), sampleFile.getFullPathName()) << "imports leave files in place";
        ASSERT_TRUE(first.content().setDBSamplerSample(sample, true));
        ASSERT_TRUE(first.content().setDBWavetable(table, 1, true));
        // Saved while both sounds are still at their paths, so this project has to carry the two
        // of them.
        first.processor->getStateInformation(project);

        // The user moves the sounds away and leaves files of another kind at
        // their paths.
        const auto moved = folders.root().getChildFile("home/Moved");
        ASSERT_TRUE(moved.createDirectory().wasOk());
        ASSERT_TRUE(sampleFile.moveFileTo(moved.getChildFile(sampleFile.getFileName())));
        ASSERT_TRUE(tableFile.moveFileTo(moved.getChildFile(tableFile.getFileName())));
        // The instance's copy of the wavetable still goes into what it saves
        // (a sample has no copy).
        juce::MemoryBlock projectAfterMove;
        first.processor->getStateInformation(projectAfterMove);
        const auto copied = stateTree(projectAfterMove).getChildWithName("BinaryContent");
        // One item of two: the wavetable comes from the instance's copy, and the sample is left
        // out because its file is gone.
        ASSERT_EQ(copied.getNumChildren(), 1);
        EXPECT_EQ(copied.getChild(0).getProperty("uuid").toString(), juce::String(table.uuid));
        EXPECT_EQ(copied.getChild(0).getProperty("filename").toString(), tableFile.getFileName());
        ASSERT_TRUE(sampleFile.replaceWithText("a user's notes"));
        ASSERT_TRUE(tableFile.replaceWithText("a user's notes"));
        // The copy of the wavetable still exists at this point, yet it is not used. It stands in
        // for a file that is gone, not for one whose content has become something else.
        first.processor->getStateInformation(projectOfOtherKinds);
        // Removes the text files as well, so that the second instance finds nothing at the paths
        // stored in the records.
        ASSERT_TRUE(sampleFile.deleteFile() && tableFile.deleteFile());
    }

    const auto bundle = stateTree(project).getChildWithName("BinaryContent");
    ASSERT_EQ(bundle.getNumChildren(), 2) << ScopedTestFolders::readLog();
    EXPECT_TRUE(bundle.getChildWithProperty("uuid", juce::String(sample.uuid)).hasType("Sample"));
    EXPECT_TRUE(bundle.getChildWithProperty("uuid", juce::String(table.uuid)).hasType("Wavetable"));
    EXPECT_EQ(stateTree(projectOfOtherKinds).getChildWithName("BinaryContent").getNumChildren(), 0);
    const auto log = ScopedTestFolders::readLog();
    for (const auto& file : {sampleFile, tableFile})
        EXPECT_TRUE(log.contains("Not embedding " + file.getFullPathName() +
                                 ": it lies outside the content folders and does not open as WAV file audio"))
            << file.getFileName();

    // Another computer.
    const auto otherProduct = folders.root().getChildFile("other computer/Brenvik/Tessaly");
    // The product folder has to be changed before the second processor is created, so that it
    // starts with a folder that knows neither sound.
    folders.setProductFolder(otherProduct);
    Product second;
    second.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    // Restoring is completed by messages delivered after the call returns, so the loop is run
    // until both slots show the project's uuids or the time runs out.
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            const auto records = second.content().getRecords();
            return records.samplerSample.uuid == sample.uuid && records.wavetable1.uuid == table.uuid;
        },
        10000))
        << ScopedTestFolders::readLog();
    const auto records = second.content().getRecords();
    // The records now point into the folder where embedded content is unpacked, not to the paths
    // of the first computer.
    for (const auto& path : {records.samplerSample.path, records.wavetable1.path})
        EXPECT_TRUE(juce::File(juce::String(path)).isAChildOf(otherProduct.getChildFile("Bundled Content")))
            << path;
    for (const auto& issue : second.processor->getActionableIssueManager()->getIssues())
        EXPECT_FALSE(issue->getTitle().startsWith("Missing")) << issue->getTitle();

    prepare(second);
    auto& state = second.synth().nodeState;
    // Silences the other sources so that the strongest partial belongs to the one being tested.
    for (const char* source : {"GranularActive", "Wavetable2Active", "SmartSubActive"})
        state.setProperty(source, false, nullptr);
    constexpr int note = 67;
    // Note 67 is two semitones below 440 Hz, so the key is 440 * 2^(-2/12) = 392 Hz. The sample
    // has to be transposed up from its 261.6 Hz to match, and the wavetable with three cycles to a
    // frame has to sound at 1176 Hz.
    const double key = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    const struct
    {
        const char* source;
        double expectedHz;
    } sources[] = {{"SamplerActive", key}, {"Wavetable1Active", 3.0 * key}};
    for (const auto& s : sources)
    {
        SCOPED_TRACE(s.source);
        // Each pass turns one source on and the other off, so a sound that failed to load cannot
        // be hidden by the other.
        state.setProperty("SamplerActive", juce::String(s.source) == "SamplerActive", nullptr);
        state.setProperty("Wavetable1Active", juce::String(s.source) == "Wavetable1Active", nullptr);
        const auto held = heldNote(second, note, 32768);
        // The level comes first because the strongest partial of near silence says nothing about
        // pitch.
        EXPECT_GT(rmsDecibels(held), -30.0);
        const double found = pitchOf(held);
        // Twenty cents is about 1.2 percent, or 4.5 Hz at 392 Hz: wide enough for the resolution
        // of the spectrum and far less than a semitone.
        EXPECT_NEAR(spectrum::cents(found, s.expectedHz), 0.0, 20.0) << found << " Hz";
    }
}

// A project saved while files of another kind sat at its user sample's and
// user wavetable's paths (nothing embedded) names both when it is reopened:
// on the same computer the files that do not open, on a fresh support folder
// (with its factory folder) the sounds no one here has, whether no server is
// set or the one set cannot be reached.
TEST(BundledContent, AProjectsSoundsThatDoNotOpenAreNamedWhereverItIsReopened)
{
    const struct
    {
        const char* label;
        bool fresh;
        bool unreachableServer;
    } cases[] = {{"the same computer", false, false},
                 {"a fresh support folder, no server set", true, false},
                 {"a fresh support folder, the server unreachable", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case gets new folders, so neither the database nor the log of one case can
        // influence the next.
        ScopedTestFolders folders;
        const auto own = folders.root().getChildFile("home/Music/My Sounds");
        const auto sampleFile = own.getChildFile("Middle C.wav");
        const auto tableFile = own.getChildFile("Third Harmonic.wav");
        ASSERT_TRUE(writeBytes(sampleFile, wavBytes(sineAudio(1, 88200, 500.0), rate, 24), false));
        ASSERT_TRUE(writeBytes(tableFile, wavBytes(sineAudio(1, 4 * 2048, 12.0), rate), false));
        juce::MemoryBlock project;
        {
            Product first;
            QXVDBSample sample;
            QXVDBWavetable table;
            auto* user = first.processor->getDatabaseManager()->getUserContent();
            ASSERT_TRUE(
                user->addUserContentToDatabase(sampleFile, sample, QXVDefaultContent::USER_PACK_UUID));
            ASSERT_TRUE(user->addUserContentToDatabase(tableFile, table, QXVDefaultContent::USER_PACK_UUID));
            ASSERT_TRUE(first.content().setDBSamplerSample(sample, true));
            ASSERT_TRUE(first.content().setDBWavetable(table, 1, true));
            // The files are replaced after both sounds were loaded into their slots and before the
            // save. The project therefore names two sounds and embeds neither.
            ASSERT_TRUE(sampleFile.replaceWithText("a user's notes"));
            ASSERT_TRUE(tableFile.replaceWithText("a user's notes"));
            first.processor->getStateInformation(project);
        }
        ASSERT_EQ(stateTree(project).getChildWithName("BinaryContent").getNumChildren(), 0);

        // Optional because only one case sets an address. Declared before the second processor, it
        // is destroyed after it, so the setting holds for as long as that processor runs.
        std::optional<BackendAddressSetting> address;
        if (c.fresh)
        {
            const auto otherProduct = folders.root().getChildFile("other computer/Brenvik/Tessaly");
            folders.setProductFolder(otherProduct);
            ASSERT_TRUE(otherProduct.getChildFile("Factory").createDirectory().wasOk());
            // Nothing listens on a closed local port, so a connection is refused instead of
            // reaching a real server.
            if (c.unreachableServer)
                address.emplace("http://127.0.0.1:" + juce::String(FakeBackend::closedPort()));
        }
        Product second;
        second.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));

        // Each sound's notice, by the words it shows.
        const struct
        {
            // The wording depends on what is known. On the same computer the path exists and the
            // notice names the file with its extension. In the fresh folder it can give only the
            // name of the sound.
            const char* title;
            const char* names;
            const char* dispatch;
        } expected[] = {
            {c.fresh ? "Sample not found" : "Unable to load sample", c.fresh ? "Middle C" : "Middle C.wav",
             QXVMessageNames::PRESET_DISPATCH_SAMPLE_TO_SAMPLER},
            {c.fresh ? "Wavetable not found" : "Unable to load wavetable",
             c.fresh ? "Third Harmonic" : "Third Harmonic.wav",
             QXVMessageNames::PRESET_DISPATCH_WAVETABLE_TO_WAVETABLE_1},
        };
        auto* issues = second.processor->getActionableIssueManager();
        // Both return statements have to give the same type, so the fallback is an empty shared
        // pointer to the base class. It counts as false in the wait below.
        const auto find = [issues](const char* title)
        {
            for (const auto& issue : issues->getIssues())
                if (issue->getTitle() == title)
                    return issue;
            return std::shared_ptr<QXVIssues::IssueBase>();
        };
        // Both notices have to arrive within the time allowed. Otherwise this case is recorded as
        // failed and the loop moves on, so the pointers below are not used while empty and the
        // other cases still run.
        if (!dispatchUntil([&] { return find(expected[0].title) && find(expected[1].title); }, 10000))
        {
            ADD_FAILURE() << "no notice names both sounds";
            continue;
        }
        const auto log = ScopedTestFolders::readLog();
        for (const auto& e : expected)
        {
            SCOPED_TRACE(e.title);
            const auto issue = find(e.title);
            EXPECT_TRUE(issue->getDescription().contains(e.names)) << issue->getDescription();
            // These checks concern sounds that cannot be found. Their notice carries the message
            // for the slot the sound was in, so the sampler's and the first oscillator's must
            // differ.
            if (c.fresh)
            {
                EXPECT_EQ(issue->dispatchMessage, juce::String(e.dispatch))
                    << "a located file goes where it played";
                EXPECT_TRUE(log.contains(juce::String("\"") + e.names + "\"")) << "a log line names it";
            }
        }
    }
}
