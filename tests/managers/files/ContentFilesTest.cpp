/*
 * Checks how content files are named, located, opened and read, and how sample and wavetable
 * records behave as plain values. A record goes through findItemFile to become a path,
 * openAudioReader turns a path into a reader or a status, and readSampleFile turns it into audio
 * and a rate. The fixture works on test folders on disk, so paths are compared with the
 * processor's own factory folder and audio is written out and read back. Warnings are checked by
 * reading the log, which keeps growing during a test, so loops compare counts before and after a
 * call.
 */
#include "constants/QXVContentFileNames.h"
#include "managers/content/ContentTestSupport.h"
#include "managers/files/QXVContentFiles.h"
#include "support/ScopedAccessProbe.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessaly::test;
using QXVIOHelpers::Status;

namespace
{
// Has the 8-4-4-4-12 form. Factory records need it because findItemFile refuses other uuids, while
// the content file getters also take a short name such as "abc".
const std::string padUuid = "0f8b7c2e-4a1d-4c3b-9e2f-1a2b3c4d5e6f";

// The order of the members matters: the folders are made before the processor and outlive it, and
// factory is initialised from the processor, so it has to stay below it.
class ContentFilesTest : public ::testing::Test
{
protected:
    // Counts the lines of the whole log so far that hold the text, not just those of the last
    // call.
    int warnLines(const juce::String& needle) const
    {
        return static_cast<int>(linesContaining(ScopedTestFolders::readLog(), needle).size());
    }

    ScopedTestFolders folders;
    ContentTestProcessor processor;
    juce::File factory = processor.factoryFolder();
};
} // namespace

TEST(ContentFileNames, NameTheFilesOfAContentItem)
{
    EXPECT_EQ(wavetableContentFileName(), "wavetable.rz_table");
    EXPECT_EQ(sampleContentFileName(), "sample.rz_wav");
    EXPECT_EQ(previewFileName(), "preview.rz_mp3");
    EXPECT_EQ(packImageFileName(), "primary_image.png");
}

TEST(ContentFileNames, AContentUuidIsEightFourFourFourTwelveHexDigits)
{
    // The first two rows show that letter case does not matter. The bad rows are one digit short,
    // one digit long, an underscore for a hyphen, and a "g" among the hex digits. The form has
    // 8+4+4+4+12 = 32 digits and 4 hyphens, 36 characters in total.
    const struct
    {
        const char* text;
        bool uuid;
    } cases[] = {
        {"31731208-35fa-fce8-9d01-5be16dbc5df7", true},
        {"31731208-35FA-FCE8-9D01-5BE16DBC5DF7", true},
        {"31731208-35fa-fce8-9d01-5be16dbc5df", false},
        {"31731208-35fa-fce8-9d01-5be16dbc5df7a", false},
        {"31731208_35fa-fce8-9d01-5be16dbc5df7", false},
        {"3173120g-35fa-fce8-9d01-5be16dbc5df7", false},
        {"../../etc/passwd/aaaaaaaaaaaaaaaaaaa", false},
        {"", false},
        {"abc", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The check exists for both string types, and each row has to get the same answer from the
        // two.
        EXPECT_EQ(isContentUuid(juce::String(c.text)), c.uuid);
        EXPECT_EQ(isContentUuid(std::string(c.text)), c.uuid);
    }
}

TEST_F(ContentFilesTest, ContentFilesLieInTheKindFoldersByUuidAndAssetType)
{
    auto& content = *processor.getBackendContentManager();
    const auto F = factory.getFullPathName();
    const struct
    {
        // Picks the getter: getWavetableContentFile when true, getSampleContentFile when false.
        bool wavetable;
        const char* uuid;
        // 0 is the content itself, 1 the preview, 2 the pack image and 3 the author image. The
        // uuid is the folder name below the kind folder, so with 2 and 3 it stands in a pack or
        // author folder instead of the item's own. Numbers outside 0 to 3 give the empty file.
        int assetType;
        const char* path; // below F; null: the empty file
    } cases[] = {
        {true, "abc", 0, "/Wavetables/abc/wavetable.rz_table"},
        {true, "abc", 1, "/Wavetables/abc/preview.rz_mp3"},
        {true, "abc", 2, "/Wavetable Packs/abc/primary_image.png"},
        {true, "abc", 3, "/Wavetable Pack Authors/abc/primary_image.png"},
        {true, "abc", 5, nullptr},
        {true, "abc", -1, nullptr},
        {false, "abc", 0, "/Samples/abc/sample.rz_wav"},
        {false, "abc", 1, "/Samples/abc/preview.rz_mp3"},
        {false, "abc", 2, "/Sample Packs/abc/primary_image.png"},
        {false, "uuid", 3, "/Sample Pack Authors/uuid/primary_image.png"},
        {false, "abc", 4, nullptr},
        // A uuid is one folder name, never a way out of the factory folder.
        {false, "..", 0, nullptr},
        {true, "../../etc", 0, nullptr},
        {true, "/abs", 0, nullptr},
        {false, "a/b", 0, nullptr},
        {false, "a\\b", 0, nullptr},
        {true, "", 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.uuid) + " " + juce::String(c.assetType));
        // "abc" passes here, so these getters do not ask for the full uuid form. What they refuse
        // is a name that is empty, is ".." or holds a slash or backslash.
        const auto file = c.wavetable ? content.getWavetableContentFile(c.uuid, c.assetType)
                                      : content.getSampleContentFile(c.uuid, c.assetType);
        // An empty juce::File has an empty full path name, so the null rows are compared with an
        // empty string.
        EXPECT_EQ(file.getFullPathName(), c.path != nullptr ? F + c.path : juce::String());
        EXPECT_FALSE(file.exists()) << "nothing is created";
    }
}

TEST_F(ContentFilesTest, AnAssetTypeOutsideTheTableDoesNotAskForTheFactoryFolder)
{
    // With the folder gone, any request for it is reported as an issue, which makes the request
    // countable.
    ASSERT_TRUE(factory.deleteRecursively());
    auto& content = *processor.getBackendContentManager();
    // Type 7 has to be refused before the factory folder is looked up. Looking it up first would
    // raise the count below to 1.
    EXPECT_EQ(content.getSampleContentFile("abc", 7), juce::File());
    EXPECT_EQ(processor.countIssues<QXVIssues::FactoryFolderNotFound>(), 0);
    // A content file's path is built all the same, and the missing folder reported.
    EXPECT_NE(content.getSampleContentFile("abc", 0), juce::File());
    EXPECT_EQ(processor.countIssues<QXVIssues::FactoryFolderNotFound>(), 1);
}

TEST_F(ContentFilesTest, AnItemsFileIsItsFactoryContentFileOrTheUsersPath)
{
    juce::File file;
    // The result comes back through the last argument; the return value only tells whether the
    // record could be used.
    ASSERT_TRUE(QXVContentFiles::findItemFile(&processor, wavetableRecord(padUuid, "Pad", true), file));
    EXPECT_EQ(file,
              factory.getChildFile("Wavetables").getChildFile(padUuid).getChildFile("wavetable.rz_table"));
    ASSERT_TRUE(QXVContentFiles::findItemFile(&processor, sampleRecord(padUuid, "Pad", true), file));
    EXPECT_EQ(file, factory.getChildFile("Samples").getChildFile(padUuid).getChildFile("sample.rz_wav"));

    const auto user = folders.root().getChildFile("My Samples/Pad.wav");
    // For a user record the path alone counts: the uuid "x" has no valid form and is still
    // accepted. Pad.wav is never written in this test, so the lookup does not require the file to
    // exist.
    ASSERT_TRUE(QXVContentFiles::findItemFile(
        &processor, sampleRecord("x", "Pad.wav", false, user.getFullPathName().toStdString()), file));
    EXPECT_EQ(file, user);
    // Paths that name nothing on this system: the file is not found.
    for (const char* path : {"C:\\Users\\me\\Pad.wav", "Pad.wav", "~/Pad.wav", "", "content_folder"})
    {
        SCOPED_TRACE(path);
        // Still returns true, because a bad user path is a missing file and not a bad record. The
        // file variable holds the user's path before the first round, so the empty result also
        // shows that it is overwritten.
        ASSERT_TRUE(
            QXVContentFiles::findItemFile(&processor, wavetableRecord("x", "Pad.wav", false, path), file));
        EXPECT_EQ(file, juce::File());
    }
}

TEST_F(ContentFilesTest, AFactoryRecordWhoseUuidIsNoContentUuidBuildsNoPathWithOneWarning)
{
    // 10 MiB of letters. Logged in full, this one uuid would take the log far past the 100000
    // characters allowed at the end.
    const std::string huge(10 * 1024 * 1024, 'a');
    for (const std::string& uuid :
         {std::string("../../etc"), std::string("/abs"), std::string("a/b"), std::string(""), huge})
    {
        // Cut to 20 characters so that a failure in the huge case does not print megabytes.
        SCOPED_TRACE(uuid.substr(0, 20));
        const int before = warnLines("uuid is no content uuid");
        // Starts as a real path, so finding it empty afterwards proves that a refusal clears the
        // output.
        juce::File file = folders.root();
        EXPECT_FALSE(QXVContentFiles::findItemFile(&processor, sampleRecord(uuid, "Pad", true), file));
        EXPECT_EQ(file, juce::File());
        EXPECT_EQ(warnLines("uuid is no content uuid"), before + 1);
    }
    // The log shows the start of the text, not all of it.
    EXPECT_LT(ScopedTestFolders::readLog().length(), 100000);
}

TEST_F(ContentFilesTest, WriteAccessIsThatOfTheFileOrOfItsFolderWhenItIsMissing)
{
    // Refusals come from path names put into the probe, not from changed file permissions, which
    // would not stop a test that runs as root.
    ScopedAccessProbe probe;
    const auto folder = folders.root().getChildFile("content");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("a.rz_wav");
    ASSERT_TRUE(file.replaceWithText("x"));
    EXPECT_TRUE(QXVContentFiles::isWritable(file));
    probe.unwritable.insert(file.getFullPathName());
    EXPECT_FALSE(QXVContentFiles::isWritable(file));
    // The file is marked by now but its folder is not, so a missing neighbour still counts as
    // writable.
    EXPECT_TRUE(QXVContentFiles::isWritable(folder.getChildFile("missing.rz_wav")));
    probe.unwritable.insert(folder.getFullPathName());
    EXPECT_FALSE(QXVContentFiles::isWritable(folder.getChildFile("missing.rz_wav")));
}

TEST_F(ContentFilesTest, OpeningTellsMissingUnsupportedUnreadableAndRefusedFilesApart)
{
    ScopedAccessProbe probe;
    const auto folder = folders.root().getChildFile("open");
    ASSERT_TRUE(folder.createDirectory());
    const auto good = wavBytes(sineAudio(1, 2048, 1.0), 44100.0);
    // The length of 34 leaves out the terminating zero of the literal.
    juce::MemoryBlock garbage("not audio at all, not audio at all", 34);

    // Write access matters only once opening has failed: the read-only good.rz_table still
    // succeeds. The two rule sets then differ in order. Sample rules report an unknown extension
    // first, then missing write access, then Unreadable. Wavetable rules report missing write
    // access first and call the other failures UnsupportedFormat, so unknown-ro.xyz gives
    // UnsupportedFormat for one and NoWriteAccess for the other.
    const struct
    {
        const char* name;               // null: the empty path
        const juce::MemoryBlock* bytes; // null: nothing written
        // Handed to writeBytes, and true for the rows that write a file with an .rz_ extension.
        bool scrambled;
        bool readOnly;
        Status sample;
        Status wavetable;
    } cases[] = {
        {nullptr, nullptr, false, false, Status::NotFound, Status::NotFound},
        {"missing.rz_wav", nullptr, false, false, Status::NotFound, Status::NotFound},
        {"unknown.xyz", &good, false, false, Status::UnsupportedFormat, Status::UnsupportedFormat},
        {"unknown-ro.xyz", &good, false, true, Status::UnsupportedFormat, Status::NoWriteAccess},
        {"broken.rz_table", &garbage, true, false, Status::Unreadable, Status::UnsupportedFormat},
        {"broken.wav", &garbage, false, false, Status::Unreadable, Status::UnsupportedFormat},
        {"broken-ro.rz_wav", &garbage, true, true, Status::NoWriteAccess, Status::NoWriteAccess},
        {"good.rz_table", &good, true, true, Status::Success, Status::Success},
        {"good.wav", &good, false, false, Status::Success, Status::Success},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(empty path)");
        const auto file = c.name != nullptr ? folder.getChildFile(c.name) : juce::File();
        if (c.bytes != nullptr)
        {
            ASSERT_TRUE(writeBytes(file, *c.bytes, c.scrambled));
        }
        // The mark stays for the rest of the test. No two rows share a file name, so it does not
        // affect later rows.
        if (c.readOnly)
            probe.unwritable.insert(file.getFullPathName());
        for (const auto rules : {QXVContentFiles::ReadRules::sample, QXVContentFiles::ReadRules::wavetable})
        {
            // Declared inside the loop, so the reader of the first rule set is gone before the
            // same file is opened again.
            std::unique_ptr<juce::AudioFormatReader> reader;
            const auto status = QXVContentFiles::openAudioReader(processor.formats, file, rules, reader);
            EXPECT_EQ(status, rules == QXVContentFiles::ReadRules::sample ? c.sample : c.wavetable);
            EXPECT_EQ(reader != nullptr, status == Status::Success);
        }
    }
    // A folder is no file.
    std::unique_ptr<juce::AudioFormatReader> reader;
    EXPECT_EQ(QXVContentFiles::openAudioReader(processor.formats, folder, QXVContentFiles::ReadRules::sample,
                                               reader),
              Status::NotFound);
}

TEST_F(ContentFilesTest, ASampleIsReadWholeAtItsOwnRate)
{
    const auto folder = folders.root().getChildFile("samples");
    auto four = sineAudio(4, 1000, 2.0);
    const struct
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        double rate;
        int channelsRead;
    } cases[] = {
        {"stereo.rz_wav", sineAudio(2, 44100, 441.0), 44100.0, 2},
        {"mono.wav", sineAudio(1, 3000, 7.0), 48000.0, 1},
        // More than two channels: the first one alone, as both sides read it.
        {"quad.rz_wav", four, 96000.0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = folder.getChildFile(c.name);
        // The file name decides the form on disk: names with .rz_ are written scrambled, the
        // others as plain WAV bytes.
        ASSERT_TRUE(writeBytes(file, wavBytes(c.audio, c.rate), juce::String(c.name).contains(".rz_")));
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        ASSERT_EQ(QXVContentFiles::readSampleFile(processor.formats, file, audio, rate), Status::Success);
        // No resampling takes place: a 48000 Hz file comes back as 48000 Hz with its 3000 samples.
        EXPECT_EQ(rate, c.rate);
        ASSERT_EQ(audio.getNumChannels(), c.channelsRead);
        ASSERT_EQ(audio.getNumSamples(), c.audio.getNumSamples());
        // Compares every 97th sample exactly, without a tolerance, so any gain or conversion loss
        // shows. For the stereo row that is 455 positions in each channel.
        for (int channel = 0; channel < c.channelsRead; ++channel)
            for (int i = 0; i < audio.getNumSamples(); i += 97)
                ASSERT_EQ(audio.getSample(channel, i), c.audio.getSample(channel, i)) << channel << " " << i;
    }

    // A failed read leaves the output as it was.
    juce::AudioBuffer<float> audio(1, 5);
    double rate = 1.0;
    EXPECT_EQ(
        QXVContentFiles::readSampleFile(processor.formats, folder.getChildFile("none.wav"), audio, rate),
        Status::NotFound);
    EXPECT_EQ(audio.getNumSamples(), 5);
    EXPECT_EQ(rate, 1.0);
}

TEST_F(ContentFilesTest, SamplesThatAreNotFiniteAreReadAsSilenceWithOneWarning)
{
    juce::AudioBuffer<float> audio(2, 8);
    audio.clear();
    // One bad value lies in the first channel and two in the second, so the 3 in the warning is a
    // total for the file and not a count per channel.
    audio.setSample(0, 1, std::numeric_limits<float>::quiet_NaN());
    audio.setSample(1, 2, std::numeric_limits<float>::infinity());
    audio.setSample(1, 3, -std::numeric_limits<float>::infinity());
    // Far above full scale but finite, so it must be neither clipped nor counted.
    audio.setSample(0, 4, 1e6f);
    const auto file = folders.root().getChildFile("nan.rz_wav");
    ASSERT_TRUE(writeBytes(file, wavBytes(audio, 44100.0), true));

    juce::AudioBuffer<float> read;
    double rate = 0.0;
    ASSERT_EQ(QXVContentFiles::readSampleFile(processor.formats, file, read, rate), Status::Success);
    EXPECT_EQ(read.getSample(0, 1), 0.0f);
    EXPECT_EQ(read.getSample(1, 2), 0.0f);
    EXPECT_EQ(read.getSample(1, 3), 0.0f);
    EXPECT_EQ(read.getSample(0, 4), 1e6f) << "finite levels are kept";
    EXPECT_EQ(warnLines("3 samples that were not finite were set to 0: " + file.getFullPathName()), 1);
}

TEST(ContentRecordValues, RecordsAreDefaultedCopiedAndMovedAsPlainValues)
{
    const QXVDBSample blank;
    EXPECT_EQ(blank.taggable_type, "sample");
    EXPECT_EQ(blank.key_root, -1);
    EXPECT_EQ(blank.key_mode, -1);
    EXPECT_EQ(blank.bpm, -1);
    EXPECT_TRUE(blank.factory);
    EXPECT_FALSE(blank.downloaded);
    EXPECT_EQ(blank.path, "content_folder");
    EXPECT_TRUE(blank.uuid.empty() && blank.name.empty() && blank.display_name.empty());
    const QXVDBWavetable table;
    EXPECT_EQ(table.taggable_type, "wavetable");
    EXPECT_TRUE(table.factory);
    EXPECT_EQ(table.path, "content_folder");

    QXVDBSample source = sampleRecord(padUuid, "Pad.wav", false, "/samples/Pad.wav");
    source.key_root = 12;
    source.bpm = 96;
    source.downloaded = true;
    source.thumbnail_levels = {1, 2, 3};
    const auto copy = source;
    EXPECT_EQ(copy.path, "/samples/Pad.wav");
    EXPECT_EQ(copy.thumbnail_levels, source.thumbnail_levels);
    auto self = copy;
    // Going through a reference makes this a real self-assignment without the compiler's warning
    // about one. The name has to survive it.
    auto& alias = self;
    self = alias;
    EXPECT_EQ(self.name, "Pad.wav");

    QXVDBSample target;
    target = std::move(source);
    EXPECT_EQ(target.uuid, padUuid);
    EXPECT_EQ(target.key_root, 12);
    EXPECT_EQ(target.thumbnail_levels.size(), 3u);
    // The source keeps its numbers and flags; its texts and levels are gone.
    EXPECT_EQ(source.key_root, 12);
    EXPECT_EQ(source.bpm, 96);
    EXPECT_FALSE(source.factory);
    EXPECT_TRUE(source.downloaded);
    // The standard leaves a moved-from string valid but with unspecified content. The record
    // promises more, namely empty texts, and this pins it down.
    EXPECT_TRUE(source.uuid.empty() && source.name.empty() && source.path.empty() &&
                source.taggable_type.empty());
    EXPECT_TRUE(source.thumbnail_levels.empty());
}
