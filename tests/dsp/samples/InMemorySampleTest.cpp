// Samples read whole from files: the result codes, the channel pointers,
// readers that fail or claim too much, frames that are not finite, and rate
// conversion (lengths, refusals, and a converted sine against the analytic
// one).

#include "dsp/samples/QXVInMemorySample.h"
#include "support/ScopedAccessProbe.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tessaly::test::ScopedAccessProbe;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Channel c of the test audio: a ramp offset by c, so channels tell apart.
float rampValue(int channel, int i)
{
    // The ramp repeats every 100 frames and spans 0 to 0.099, so the 0.25 step between channels
    // keeps their ranges apart: channel 1 at frame 123 gives 0.25 + 0.023 = 0.273. Tests compare
    // loaded audio with this same function, which is why exact float equality works.
    return static_cast<float>(channel) * 0.25f + static_cast<float>(i % 100) / 1000.0f;
}

juce::AudioBuffer<float> rampAudio(int channels, int length)
{
    juce::AudioBuffer<float> audio(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, rampValue(c, i));
    return audio;
}

// Writes a 32-bit float WAV file (the values pass unchanged).
juce::File writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // A JUCE file output stream appends to a file that exists, so a name used twice, as
    // "audio.wav" is for each channel count, would otherwise keep its old header and audio in
    // front.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. Its destructor, run as this function returns,
    // completes the header and closes the file, so the caller can load it straight away.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        file.createOutputStream().release(), rate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
    EXPECT_NE(writer, nullptr);
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

// A reader over nothing that claims a shape and fails or succeeds at reading
// (a success writes 0.5 into what it was asked for, nothing else).
struct ClaimingReader : juce::AudioFormatReader
{
    // The base class gets no stream to parse, so the shape that a real reader takes from a header
    // is filled in by hand, however large the claim.
    ClaimingReader(juce::int64 frames, unsigned channels, bool readSucceeds)
        : juce::AudioFormatReader(nullptr, "claiming"), succeeds(readSucceeds)
    {
        sampleRate = 48000.0;
        bitsPerSample = 32;
        // Tells JUCE that the int buffers passed to readSamples carry float bits. Without it the
        // 0.5 written there would be taken for an integer and scaled.
        usesFloatingPointData = true;
        lengthInSamples = frames;
        numChannels = channels;
    }
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64,
                     int numSamples) override
    {
        if (!succeeds)
            return false;
        // JUCE may pass null for a channel the caller does not want, so each pointer is tested.
        // The fill starts at the given offset because a long read can arrive in several blocks.
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                juce::FloatVectorOperations::fill(
                    reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer, 0.5f, numSamples);
        return true;
    }
    bool succeeds;
};

// Files ending in ".claim" open as ClaimingReader of the shape set here.
struct ClaimingFormat : juce::AudioFormat
{
    ClaimingFormat(juce::int64 frames, unsigned channels, bool readSucceeds)
        : juce::AudioFormat("claim", ".claim"), claimedFrames(frames), claimedChannels(channels),
          succeeds(readSucceeds)
    {
    }
    juce::Array<int> getPossibleSampleRates() override { return {48000}; }
    juce::Array<int> getPossibleBitDepths() override { return {32}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool) override
    {
        // The stream is handed over with the call, and ClaimingReader keeps no stream that it
        // could delete later, so it is released here.
        delete stream;
        return new ClaimingReader(claimedFrames, claimedChannels, succeeds);
    }
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    juce::int64 claimedFrames;
    unsigned claimedChannels;
    bool succeeds;
};

struct InMemorySampleTest : ::testing::Test
{
    InMemorySampleTest() { formats.registerBasicFormats(); }

    // Writes a ramp file into the test's own folder. Calling it again with the same name replaces
    // the earlier file.
    juce::File wav(const char* name, int channels, int length, double rate = 48000.0)
    {
        return writeWav(folders.root().getChildFile(name), rampAudio(channels, length), rate);
    }

    ScopedTestFolders folders;
    juce::AudioFormatManager formats;
};
} // namespace

// Every case first loads the good file into a fresh sample, then the path under test, so one pass
// checks both the code returned and what a failure does to audio already held.
TEST_F(InMemorySampleTest, ResultCodesTellTheFailuresApart)
{
    const auto good = wav("good.wav", 1, 64);
    const auto garbage = folders.root().getChildFile("broken.wav");
    garbage.replaceWithText("not audio at all, just text that no reader accepts");
    const auto locked = folders.root().getChildFile("locked.wav");
    locked.replaceWithText("neither is this");
    const auto unknown = folders.root().getChildFile("notes.xyz");
    unknown.replaceWithText("text");
    const auto folder = folders.root().getChildFile("folder.wav");
    folder.createDirectory();
    ScopedAccessProbe probe;
    // Makes the probe report this path as not writable. The file is otherwise as undecodable as
    // broken.wav, so write access alone separates code 1 from code 4. The probe has to outlive the
    // loop below.
    probe.unwritable.insert(locked.getFullPathName());

    struct CodeCase
    {
        const char* name;
        juce::String path;
        int expected;
    };
    // Code 2 covers paths that lead to no existing file, including a folder whose name ends in
    // .wav. Code 3 means no format takes the extension, and 4 or 1 that a format took it but the
    // content failed.
    const CodeCase cases[] = {
        {"loaded", good.getFullPathName(), 0},
        {"empty path", {}, 2},
        {"relative path", "good.wav", 2},
        {"missing", folders.root().getChildFile("missing.wav").getFullPathName(), 2},
        {"folder", folder.getFullPathName(), 2},
        {"unknown extension", unknown.getFullPathName(), 3},
        {"damaged, writable", garbage.getFullPathName(), 4},
        {"damaged, read-only", locked.getFullPathName(), 1},
    };
    for (const auto& c : cases)
    {
        QXVInMemorySample sample(&formats);
        ASSERT_EQ(sample.loadFromFile(good.getFullPathName()), 0);
        EXPECT_EQ(sample.loadFromFile(c.path), c.expected) << c.name;
        // The loaded flag follows the latest attempt, not the presence of audio: after a failure
        // it is false although the 64 earlier frames can still be read.
        EXPECT_EQ(sample.isLoaded(), c.expected == 0) << c.name;
        // A failed load leaves the earlier audio in place.
        EXPECT_EQ(sample.getLength(), 64) << c.name;
        ASSERT_NE(sample.getLeftChannel(), nullptr) << c.name;
        EXPECT_EQ(sample.getLeftChannel()[5], rampValue(0, 5)) << c.name;
    }

    // A sample built without a format manager can still be asked to load; even a good file then
    // gives the same code as an unknown extension.
    QXVInMemorySample noFormats(nullptr);
    EXPECT_EQ(noFormats.loadFromFile(good.getFullPathName()), 3);
}

// The right pointer is channel 1 for exactly two channels. Mono and four-channel files both use
// channel 0 on the right, while the buffer still holds each channel of the file.
TEST_F(InMemorySampleTest, ChannelPointersFollowTheChannelCount)
{
    for (const int channels : {1, 2, 4})
    {
        QXVInMemorySample sample(&formats);
        ASSERT_EQ(sample.loadFromFile(wav("audio.wav", channels, 300, 44100.0).getFullPathName()), 0);
        EXPECT_EQ(sample.getNumChannels(), channels);
        EXPECT_EQ(sample.getLength(), 300);
        EXPECT_EQ(sample.getLengthInFrames(), 300);
        EXPECT_EQ(sample.getSampleRate(), 44100.0f);
        EXPECT_EQ(sample.getFile().getFileName(), "audio.wav");
        const auto& buffer = sample.getBuffer();
        EXPECT_EQ(sample.getLeftChannel(), buffer.getReadPointer(0)) << channels;
        EXPECT_EQ(sample.getRightChannel(), buffer.getReadPointer(channels == 2 ? 1 : 0)) << channels;
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(buffer.getSample(c, 123), rampValue(c, 123)) << channels << " channel " << c;
    }
}

// The one-byte file exists just so that the path and extension checks pass; length, channels and
// read result come from the claiming reader.
TEST_F(InMemorySampleTest, ReadersThatFailOrClaimTooMuchAreRefused)
{
    const auto file = folders.root().getChildFile("made.claim");
    file.replaceWithText("x");
    struct ClaimCase
    {
        const char* name;
        juce::int64 frames;
        unsigned channels;
        bool readSucceeds;
        int expected;
    };
    // 2^31 frames is one more than an int can hold. 2^28 frames fit an int, but two channels of
    // 4-byte floats need 2^31 bytes, or 2 GiB. The last case shows that the same reader loads when
    // its claim is modest.
    const ClaimCase cases[] = {
        {"read fails", 1000, 2, false, 4},
        {"beyond 2^31 - 1 frames", juce::int64{1} << 31, 1, true, 4},
        {"beyond one GiB", juce::int64{1} << 28, 2, true, 4},
        {"reads", 1000, 2, true, 0},
    };
    for (const auto& c : cases)
    {
        juce::AudioFormatManager claiming;
        // The manager owns the registered format and deletes it at the end of each pass.
        claiming.registerFormat(new ClaimingFormat(c.frames, c.channels, c.readSucceeds), true);
        QXVInMemorySample sample(&claiming);
        EXPECT_EQ(sample.loadFromFile(file.getFullPathName()), c.expected) << c.name;
        EXPECT_EQ(sample.isLoaded(), c.expected == 0) << c.name;
        // The sample is new in each pass, so a refused load has no earlier audio to keep and the
        // length stays 0.
        EXPECT_EQ(sample.getLength(), c.expected == 0 ? c.frames : 0) << c.name;
    }
    const auto log = ScopedTestFolders::readLog();
    EXPECT_TRUE(log.contains("could not be read")) << log;
    EXPECT_TRUE(log.contains("exceed the memory limit")) << log;
}

TEST_F(InMemorySampleTest, FramesThatAreNotFiniteLoadAsZero)
{
    auto audio = rampAudio(2, 200);
    audio.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
    audio.setSample(1, 11, std::numeric_limits<float>::infinity());
    audio.setSample(1, 12, -std::numeric_limits<float>::infinity());
    QXVInMemorySample sample(&formats);
    ASSERT_EQ(sample.loadFromFile(
                  writeWav(folders.root().getChildFile("wild.wav"), audio, 48000.0).getFullPathName()),
              0);
    EXPECT_EQ(sample.getLeftChannel()[10], 0.0f);
    EXPECT_EQ(sample.getRightChannel()[11], 0.0f);
    EXPECT_EQ(sample.getRightChannel()[12], 0.0f);
    EXPECT_EQ(sample.getLeftChannel()[13], rampValue(0, 13));
    // The replaced values are reported in one warning per file, not one per value or channel: one
    // NaN on the left and two infinities on the right make 3 samples.
    const auto lines = tessaly::test::linesContaining(ScopedTestFolders::readLog(), "wild.wav");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].contains("[WARN ]") && lines[0].contains("3 samples")) << lines[0];
}

TEST_F(InMemorySampleTest, ConversionSetsLengthAndRateAndRefusesNonsense)
{
    QXVInMemorySample sample(&formats);
    sample.resampleTo(44100.0f); // nothing loaded: nothing happens
    EXPECT_EQ(sample.getLength(), 0);
    ASSERT_EQ(sample.loadFromFile(wav("second.wav", 2, 48000).getFullPathName()), 0);
    // The first rate equals the current one, so there is nothing to convert. The last is finite
    // and positive but would ask for 10^12 frames, far beyond an int length.
    for (const float rate : {48000.0f, 0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 1.0e12f})
    {
        // An unchanged pointer shows that the buffer was not even rebuilt, which equal length and
        // rate could not prove.
        const float* before = sample.getLeftChannel();
        sample.resampleTo(rate);
        EXPECT_EQ(sample.getLength(), 48000) << rate;
        EXPECT_EQ(sample.getSampleRate(), 48000.0f) << rate;
        EXPECT_EQ(sample.getLeftChannel(), before) << rate;
    }
    sample.resampleTo(44100.0f);
    EXPECT_EQ(sample.getLength(), 44100);
    EXPECT_EQ(sample.getLengthInFrames(), 44100);
    EXPECT_EQ(sample.getSampleRate(), 44100.0f);
    EXPECT_EQ(sample.getBuffer().getNumSamples(), 44100);
    // Conversion changes the buffer's size, so channel pointers taken before it must not be used
    // afterwards; the sample's own have to follow the new buffer.
    EXPECT_EQ(sample.getRightChannel(), sample.getBuffer().getReadPointer(1));

    // ceil(length x new / old): 1001 frames at 44.1 kHz make 1090 at 48 kHz.
    QXVInMemorySample odd(&formats);
    ASSERT_EQ(odd.loadFromFile(wav("odd.wav", 1, 1001, 44100.0).getFullPathName()), 0);
    odd.resampleTo(48000.0f);
    EXPECT_EQ(odd.getLength(), static_cast<int>(std::ceil(1001.0 * 48000.0 / 44100.0)));
}

TEST_F(InMemorySampleTest, ConvertedSineMatchesTheAnalyticSine)
{
    const int length = 44100;
    juce::AudioBuffer<float> audio(1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample(0, i, static_cast<float>(0.5 * std::sin(twoPi * 1000.0 * i / 44100.0)));
    QXVInMemorySample sample(&formats);
    ASSERT_EQ(sample.loadFromFile(
                  writeWav(folders.root().getChildFile("sine.wav"), audio, 44100.0).getFullPathName()),
              0);
    sample.resampleTo(48000.0f);
    ASSERT_EQ(sample.getLength(), 48000);

    // Away from the ends, where the filter sees the edges of the file.
    double error = 0.0, signal = 0.0;
    // The span leaves out 2000 frames at each end of the 48000.
    for (int i = 2000; i < 46000; ++i)
    {
        // The expected sine starts at phase zero at frame 0, so the converter may add no delay:
        // one frame late would be 0.131 radians at 1 kHz, an error of about -18 dB.
        const double expected = 0.5 * std::sin(twoPi * 1000.0 * i / 48000.0);
        const double difference = sample.getLeftChannel()[i] - expected;
        error += difference * difference;
        signal += expected * expected;
    }
    // This is a ratio of powers, so -100 dB allows an RMS error of 1/100000 of the signal's RMS,
    // about 0.0000035 for this sine of amplitude 0.5.
    EXPECT_LT(10.0 * std::log10(error / signal), -100.0);
}
