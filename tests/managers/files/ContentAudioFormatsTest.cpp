/*
 * Checks the reading of scrambled content files from the byte cipher up to whole sample files.
 * Audio is built in memory, scrambled, written under a content extension and opened through the
 * format manager, which picks the format by extension and reads through the descrambler. Further
 * tests feed crafted, damaged and truncated bytes, which must give no reader or a bounded one.
 * Random input comes from fixed seeds, so a failing case comes back on the next run.
 */
#include "managers/content/ContentTestSupport.h"
#include "managers/files/QXVContentFiles.h"

#include <gtest/gtest.h>

#include <random>

using namespace tessaly::test;

namespace
{
// Counts its own destruction, to see who deletes a stream.
class CountedStream : public juce::MemoryInputStream
{
public:
    // The stream reads the block in place without a copy, so both the block and the counter must
    // outlive it.
    CountedStream(const juce::MemoryBlock& block, int& deletions)
        : juce::MemoryInputStream(block, false), deleted(deletions)
    {
    }
    ~CountedStream() override { ++deleted; }

private:
    int& deleted;
};

std::unique_ptr<juce::AudioFormatReader> readerFor(juce::AudioFormatManager& formats, const juce::File& file)
{
    // The manager returns an owning raw pointer, or null if no format opens the file; wrapping it
    // here keeps the tests from leaking readers.
    return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(file));
}

// Loops over the size of the first buffer, so the second must have at least as many channels and
// samples.
double largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double largest = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max(largest, std::abs(static_cast<double>(a.getSample(c, i)) - b.getSample(c, i)));
    return largest;
}
} // namespace

TEST(ContentCipher, ScramblesEveryByteWithOneKeyAndReadsBackAtAnyPosition)
{
    juce::MemoryBlock plain;
    // Appends the first byte of the counter, which on a little-endian machine runs from 0 to 255
    // and starts again, so 1000 bytes cover each byte value.
    for (int i = 0; i < 1000; ++i)
        plain.append(&i, 1);
    auto scrambled = plain;
    QXVContentCipher::apply(scrambled);
    // XOR with one constant is its own inverse and does not depend on the position, which is why a
    // reader can seek without any cipher state.
    for (size_t i = 0; i < plain.getSize(); ++i)
        ASSERT_EQ(static_cast<juce::uint8>(scrambled[i]),
                  static_cast<juce::uint8>(plain[i]) ^ QXVContentCipher::key);

    QXVCipherStreamInput input(new juce::MemoryInputStream(scrambled, true), true);
    EXPECT_EQ(input.getTotalLength(), 1000);
    juce::MemoryBlock back;
    input.readIntoMemoryBlock(back);
    EXPECT_EQ(back, plain);
    EXPECT_TRUE(input.isExhausted());

    // Three bytes from 517 are those at 517, 518 and 519, and leave the position at 520.
    ASSERT_TRUE(input.setPosition(517));
    juce::uint8 bytes[3] = {};
    EXPECT_EQ(input.read(bytes, 3), 3);
    EXPECT_EQ(bytes[0], static_cast<juce::uint8>(plain[517]));
    EXPECT_EQ(bytes[2], static_cast<juce::uint8>(plain[519]));
    EXPECT_EQ(input.getPosition(), 520);

    // Writing scrambles the same way, across its internal chunks.
    juce::MemoryBlock big(40000);
    for (size_t i = 0; i < big.getSize(); ++i)
        big[i] = static_cast<char>(i * 7);
    juce::MemoryBlock written;
    {
        // The inner scope destroys the stream before the comparison, as a memory output stream
        // trims its target block to the written size only when flushed or destroyed.
        QXVCipherStreamOutput output(new juce::MemoryOutputStream(written, false), true);
        ASSERT_TRUE(output.write(big.getData(), big.getSize()));
    }
    auto expected = big;
    QXVContentCipher::apply(expected);
    EXPECT_EQ(written, expected);
}

TEST(ContentAudioFormats, ReadContentFilesByExtensionThroughTheDescrambler)
{
    ScopedTestFolders folders;
    ContentFormats formats;
    const auto stereo = sineAudio(2, 4096, 3.0);
    const auto mono = sineAudio(1, 2048 * 3, 5.0);

    const struct
    {
        const char* name;
        const juce::AudioBuffer<float>* audio;
        // Also sets the tolerance below: 32-bit files must match exactly, while 16-bit ones may
        // differ by 1/16384, two steps of their resolution.
        int bits;
        double rate;
        bool scrambled;
        bool opens;
    } cases[] = {
        {"sample.rz_wav", &stereo, 32, 48000.0, true, true},
        {"sample16.rz_wav", &stereo, 16, 44100.0, true, true},
        {"wavetable.rz_table", &mono, 32, 44100.0, true, true},
        // A preview kept as WAV under the MP3 content extension.
        {"preview.rz_mp3", &mono, 16, 44100.0, true, true},
        // Plain files keep the framework's formats; a plain file under a
        // content name is no content file.
        {"plain.wav", &stereo, 24, 96000.0, false, true},
        {"plain.rz_wav", &stereo, 32, 48000.0, false, false},
        {"plain.rz_table", &mono, 32, 44100.0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = folders.root().getChildFile(c.name);
        ASSERT_TRUE(writeBytes(file, wavBytes(*c.audio, c.rate, c.bits), c.scrambled));
        auto reader = readerFor(formats, file);
        // Descrambling a plain file turns its readable header into noise, so a plain WAV under a
        // content name gives no reader.
        if (!c.opens)
        {
            EXPECT_EQ(reader, nullptr);
            continue;
        }
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate, c.rate);
        EXPECT_EQ(static_cast<int>(reader->numChannels), c.audio->getNumChannels());
        // Fatal on a mismatch, because the buffer for reading back takes its size from the
        // expected audio.
        ASSERT_EQ(reader->lengthInSamples, c.audio->getNumSamples());
        juce::AudioBuffer<float> back(c.audio->getNumChannels(), c.audio->getNumSamples());
        ASSERT_TRUE(
            reader->read(back.getArrayOfWritePointers(), back.getNumChannels(), 0, back.getNumSamples()));
        // Quantisation of the file's bit depth is all that differs.
        EXPECT_LE(largestDifference(back, *c.audio), c.bits == 32 ? 0.0 : 1.0 / (1 << (c.bits - 2)));
    }
}

TEST(ContentAudioFormats, TheProcessorsFormatsClaimTheContentExtensionsAndLeaveWavToTheFramework)
{
    ContentFormats formats;
    for (const char* extension : {".rz_wav", ".rz_table"})
        EXPECT_EQ(formats.findFormatForFileExtension(extension)->getFormatName(), "Brenvik Audio Wav");
    EXPECT_EQ(formats.findFormatForFileExtension(".rz_mp3")->getFormatName(), "Brenvik Audio Mp3");
    EXPECT_EQ(formats.findFormatForFileExtension(".wav")->getFormatName(), "WAV file");
    // An extension that no format claims gives null rather than some default format.
    EXPECT_EQ(formats.findFormatForFileExtension(".xyz"), nullptr);
}

TEST(ContentAudioFormats, BadContentStreamsAreRefusedOrLimitedWithALogLineNeverTrusted)
{
    ScopedTestFolders folders;
    std::mt19937 random(7);
    juce::MemoryBlock noise(5000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random());
    auto truncatedHeader = craftedWav(1, 2, 44100, 16, 400, 400);
    // 30 bytes end inside the 44-byte header.
    truncatedHeader.setSize(30);

    const struct
    {
        const char* label;
        juce::MemoryBlock bytes;
        // The least number of frames a reader must offer. 1000 bytes of 16-bit stereo at 4 bytes a
        // frame give 250.
        juce::int64 frames; // -1: no reader
        const char* logged; // a WARN text expected in the log, or null
    } cases[] = {
        {"empty", {}, -1, nullptr},
        {"noise", noise, -1, nullptr},
        {"header cut short", truncatedHeader, -1, nullptr},
        {"zero rate", craftedWav(1, 1, 0, 16, 200, 200), -1, nullptr},
        {"absurd rate", craftedWav(1, 1, 50000000, 16, 200, 200), -1, "sample rate"},
        {"too many channels", craftedWav(1, 200, 44100, 16, 4000, 4000), -1, "200 channels"},
        // A header claiming 4 GB over 1,000 bytes of data: only the data is read.
        {"claims more than it holds", craftedWav(1, 2, 44100, 16, 0xfffffff0u, 1000), 250, "fewer frames"},
        {"honest", craftedWav(1, 2, 44100, 16, 1000, 1000), 250, nullptr},
    };
    ContentFormats formats;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The log keeps growing over the cases, so its length is noted first and only the text
        // added by this case is searched.
        const auto logBefore = ScopedTestFolders::readLog().length();
        const auto file =
            folders.root().getChildFile(juce::String(c.label).replaceCharacter(' ', '_') + ".rz_wav");
        // Written scrambled, so the parser meets exactly the crafted bytes after descrambling.
        ASSERT_TRUE(writeBytes(file, c.bytes, true));
        auto reader = readerFor(formats, file);
        if (c.frames < 0)
        {
            EXPECT_EQ(reader, nullptr);
        }
        else
        {
            ASSERT_NE(reader, nullptr);
            // At least the data, at most what the file's bytes (its 44-byte header too) could hold.
            EXPECT_GE(reader->lengthInSamples, c.frames);
            EXPECT_LE(reader->lengthInSamples, c.frames + 44 / 4);
            const auto frames = static_cast<int>(reader->lengthInSamples);
            // Two channels suffice, as both cases that open are stereo. Reading the full reported
            // length must succeed, even where the header claimed more.
            std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
            float* channels[] = {left.data(), right.data()};
            EXPECT_TRUE(reader->read(channels, 2, 0, frames));
        }
        const auto added = ScopedTestFolders::readLog().substring(logBefore);
        // Null means that the log is not examined, not that it must stay silent.
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(added.contains("[WARN ]") && added.contains(c.logged)) << added;
        }
    }
}

TEST(ContentAudioFormats, AStreamThatOpensNoReaderStaysWithItsCallerUnlessHandedOver)
{
    const auto garbage = craftedWav(1, 300, 44100, 16, 100, 100);
    int deletions = 0;
    for (auto* format :
         std::initializer_list<juce::AudioFormat*>{new QXVBrenvikWavFormat(), new QXVBrenvikMP3Format()})
    {
        std::unique_ptr<juce::AudioFormat> owned(format);
        SCOPED_TRACE(format->getFormatName().toStdString());
        deletions = 0;
        {
            // On the stack and not handed over, so the format must not delete it. The count
            // therefore rises to 1 only at the end of the scope.
            CountedStream kept(garbage, deletions);
            kept.setPosition(0);
            EXPECT_EQ(format->createReaderFor(&kept, false), nullptr);
            EXPECT_EQ(deletions, 0);
            EXPECT_EQ(kept.getPosition(), 0) << "the caller may try the next format";
        }
        EXPECT_EQ(deletions, 1);
        // Handed over this time: the format has to delete the stream although no reader came of
        // it, or it would leak.
        EXPECT_EQ(format->createReaderFor(new CountedStream(garbage, deletions), true), nullptr);
        EXPECT_EQ(deletions, 2);
    }

    // A reader that opens owns the stream and deletes it with itself.
    auto good = wavBytes(sineAudio(1, 100, 1.0), 44100.0);
    QXVContentCipher::apply(good);
    deletions = 0;
    QXVBrenvikWavFormat wav;
    // The false covers only a failed attempt. Once a reader opens, it owns the stream, so the
    // stream must be on the heap here.
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new CountedStream(good, deletions), false));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(deletions, 0);
    reader.reset();
    EXPECT_EQ(deletions, 1);
}

TEST(ContentAudioFormats, DamagedContentFilesReadWithoutFaultOrAreSkipped)
{
    ScopedTestFolders folders;
    ContentFormats formats;
    std::mt19937 random(2024);
    // The undamaged file, copied anew in each round so that damage does not add up.
    const auto good = wavBytes(sineAudio(2, 3000, 4.0), 44100.0, 16);
    int opened = 0;
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = good;
        // Damage the header most of the time, the data sometimes, and cut some files short.
        const int flips = 1 + static_cast<int>(random() % 6);
        for (int f = 0; f < flips; ++f)
        {
            // Three times in four the position falls in the first 48 bytes, which hold the header;
            // otherwise it may be anywhere in the file.
            const size_t at = random() % 4 == 0 ? random() % bytes.getSize() : random() % 48;
            bytes[at] = static_cast<char>(random());
        }
        if (random() % 5 == 0)
            bytes.setSize(random() % bytes.getSize());
        // Every third round goes through the MP3 content extension, the others through the WAV
        // one.
        const auto file = folders.root().getChildFile(round % 3 == 0 ? "damaged.rz_mp3" : "damaged.rz_wav");
        ASSERT_TRUE(writeBytes(file, bytes, true));

        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        const auto status = QXVContentFiles::readSampleFile(formats, file, audio, rate);
        if (status == QXVIOHelpers::Status::Success)
        {
            ++opened;
            EXPECT_GE(rate, QXVAudioReaderCheck::minSampleRate);
            EXPECT_LE(rate, QXVAudioReaderCheck::maxSampleRate);
            // Limited to WAV, where a frame takes at least one byte. Compressed MP3 data can
            // rightly decode to more frames than it has bytes.
            if (file.hasFileExtension(".rz_wav"))
            {
                EXPECT_LE(static_cast<size_t>(audio.getNumSamples()), bytes.getSize())
                    << "no more frames than the bytes could hold";
            }
        }
        else
            EXPECT_EQ(status, QXVIOHelpers::Status::Unreadable);
    }
    // Guards the test itself: if no damaged file opened, the checks on rate and length would never
    // have run.
    EXPECT_GT(opened, 0);
}
