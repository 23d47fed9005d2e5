// Wavetable files cut into frames of 2048 samples: frame counts and padding,
// the left channel of stereo files, the result codes with the result left
// alone on failure, names, and files from elsewhere with samples that are not
// finite or too loud and with too many frames.

#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "support/ScopedAccessProbe.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using QXVIOHelpers::Status;
using tessaly::test::ScopedAccessProbe;
using tessaly::test::ScopedTestFolders;

namespace
{
// Sample i of channel c of the test files.
float sampleValue(int channel, int i)
{
    // The first channel climbs from 0.0005 to 0.5 and starts again every 1000 samples. It is never
    // 0, so padding stands out, and 1000 doesn't divide 2048, so frames begin differently: sample
    // 2048 is 49/2000 = 0.0245. The other channel's -0.25 would show at once if it were read or
    // mixed in.
    return channel == 0 ? static_cast<float>((i % 1000) + 1) / 2000.0f : -0.25f;
}

// Writes a 32-bit float WAV file (the values pass unchanged) of `length` samples.
juce::File writeWav(const juce::File& file, int length, int channels = 1,
                    const std::vector<std::pair<int, float>>& overrides = {})
{
    // The buffer has at least one sample even for length 0; in that case nothing is written below
    // and the file is a header without audio.
    juce::AudioBuffer<float> audio(channels, std::max(length, 1));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, sampleValue(c, i));
    // Overrides replace ramp values in the first channel only, and an index has to be below the
    // length to end up in the file.
    for (const auto& [index, value] : overrides)
        audio.setSample(0, index, value);
    // A JUCE output stream on an existing file appends to it. Tests write the same name
    // repeatedly, so the old file has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. It is destroyed as this function returns, which
    // completes the header and closes the file before the caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.release(), 44100.0, static_cast<unsigned>(channels), 32, {}, 0));
    EXPECT_NE(writer, nullptr);
    if (length > 0)
        writer->writeFromAudioSampleBuffer(audio, 0, length);
    return file;
}

struct Loaded
{
    Status status;
    std::shared_ptr<QXVRawWavetableFrames> frames;
};

// `start` is the helper's own copy of the pointer. loadFromFile may replace it, and the returned
// struct shows whether it did, while the caller's pointer stays as it was for comparison.
Loaded load(const juce::File& file, std::shared_ptr<QXVRawWavetableFrames> start = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto status = QXVRawWavetableFrames::loadFromFile(formats, file, start);
    return {status, start};
}

int countWarnings(const juce::String& needle)
{
    int count = 0;
    // A line counts only if it holds both the needle and the warning tag, so other messages that
    // name the same file are left out.
    for (const auto& line : tessaly::test::linesContaining(ScopedTestFolders::readLog(), needle))
        count += line.contains("[WARN ]") ? 1 : 0;
    return count;
}
} // namespace

TEST(RawWavetableFrames, FilesAreCutIntoWholeFramesOfTheirFirstChannel)
{
    ScopedTestFolders folders;
    struct LengthCase
    {
        int length;
        int channels;
        int frames;
    };
    // Only whole frames count, but there is always at least one: 5000 samples give 2 frames and
    // drop the last 904, 2047 give one frame padded with a single zero, and an empty file gives
    // one silent frame. Stereo length is counted per channel, so 6144 gives 3.
    const LengthCase cases[] = {{4096, 1, 2}, {5000, 1, 2}, {2047, 1, 1}, {0, 1, 1}, {6144, 2, 3}};
    for (const auto& c : cases)
    {
        const auto file = writeWav(folders.root().getChildFile("table.wav"), c.length, c.channels);
        const auto loaded = load(file);
        ASSERT_EQ(loaded.status, Status::Success) << c.length;
        ASSERT_NE(loaded.frames, nullptr);
        ASSERT_EQ(loaded.frames->getNumFrames(), c.frames) << c.length;
        for (int f = 0; f < c.frames; ++f)
        {
            const auto& frame = loaded.frames->frames[static_cast<size_t>(f)];
            ASSERT_EQ(frame.getNumChannels(), 1);
            ASSERT_EQ(frame.getNumSamples(), 2048);
            for (int s = 0; s < 2048; ++s)
            {
                const int i = f * 2048 + s;
                const float expected = i < c.length ? sampleValue(0, i) : 0.0f;
                ASSERT_EQ(frame.getSample(0, s), expected) << c.length << " frame " << f << " sample " << s;
            }
        }
        // Only the empty file sets the buffer's cleared flag. The 2047-sample file is padded as
        // well, but its frame holds audio and must not be marked.
        EXPECT_EQ(loaded.frames->frames[0].hasBeenCleared(), c.length == 0)
            << "an all-zero frame is marked clear";
    }
}

TEST(RawWavetableFrames, ResultCodesLeaveTheResultAloneOnFailure)
{
    ScopedTestFolders folders;
    const auto garbage = folders.root().getChildFile("broken.wav");
    garbage.replaceWithText("not audio at all, just text that no reader accepts");
    const auto folder = folders.root().getChildFile("folder.wav");
    folder.createDirectory();
    ScopedAccessProbe probe;
    const auto lockedGarbage = folders.root().getChildFile("locked.wav");
    lockedGarbage.replaceWithText("neither audio");
    // Both garbage files hold text that no reader accepts; this entry in the probe is what sets
    // them apart. The unwritable one must report NoWriteAccess, the other UnsupportedFormat. The
    // probe has to stay alive while the files are loaded.
    probe.unwritable.insert(lockedGarbage.getFullPathName());

    struct CodeCase
    {
        const char* name;
        juce::File file;
        Status expected;
    };
    const CodeCase cases[] = {
        {"loaded", writeWav(folders.root().getChildFile("good.wav"), 2048), Status::Success},
        {"unreadable, read-only", lockedGarbage, Status::NoWriteAccess},
        {"empty path", juce::File(), Status::NotFound},
        {"missing", folders.root().getChildFile("missing.wav"), Status::NotFound},
        {"folder", folder, Status::NotFound},
        {"unreadable, writable", garbage, Status::UnsupportedFormat},
    };
    for (const auto& c : cases)
    {
        // Each case starts with a new object, and the pointers themselves are compared. Success
        // must deliver another object rather than refill this one, and a failure must hand back
        // the very same one.
        auto previous = std::make_shared<QXVRawWavetableFrames>();
        previous->name = "previous";
        const auto loaded = load(c.file, previous);
        EXPECT_EQ(loaded.status, c.expected) << c.name;
        EXPECT_EQ(static_cast<int>(loaded.status), static_cast<int>(c.expected)) << c.name;
        if (c.expected == Status::Success)
        {
            EXPECT_NE(loaded.frames, previous) << c.name;
        }
        else
            EXPECT_EQ(loaded.frames, previous) << c.name;
    }
}

namespace
{
// WAV data under any file name, extension or not.
struct AnyNameWavFormat : juce::WavAudioFormat
{
    // Accepting every file lets the format manager pick WAV for "pad", which has no extension to
    // go by.
    bool canHandleFile(const juce::File&) override { return true; }
};
} // namespace

TEST(RawWavetableFrames, NamesAreFileNamesWithoutTheirExtension)
{
    ScopedTestFolders folders;
    // Only the last extension is removed, so "a.b.wav" keeps its inner dot and becomes "a.b".
    const std::pair<const char*, const char*> names[] = {
        {"pad.wav", "pad"}, {"pad", "pad"}, {"a.b.wav", "a.b"}};
    for (const auto& [fileName, name] : names)
    {
        const auto file = writeWav(folders.root().getChildFile(fileName), 2048);
        juce::AudioFormatManager formats;
        // The format manager takes ownership of the new format and deletes it.
        formats.registerFormat(new AnyNameWavFormat(), true);
        std::shared_ptr<QXVRawWavetableFrames> frames;
        ASSERT_EQ(QXVRawWavetableFrames::loadFromFile(formats, file, frames), Status::Success) << fileName;
        EXPECT_EQ(frames->name, juce::String(name)) << fileName;
    }
}

TEST(RawWavetableFrames, SamplesFromElsewhereAreMadeSafeWithOneWarning)
{
    ScopedTestFolders folders;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Three kinds of sample in one file: those that are not finite become 0, those beyond 64 are
    // held at 64 with their sign, and 64 itself passes. Five values change in all, the number the
    // log has to state.
    const auto file = writeWav(folders.root().getChildFile("wild.wav"), 2048, 1,
                               {{10, nan}, {11, inf}, {12, -inf}, {13, 1.0e6f}, {14, -1.0e6f}, {15, 64.0f}});
    const auto loaded = load(file);
    ASSERT_EQ(loaded.status, Status::Success);
    const auto& frame = loaded.frames->frames[0];
    EXPECT_EQ(frame.getSample(0, 10), 0.0f);
    EXPECT_EQ(frame.getSample(0, 11), 0.0f);
    EXPECT_EQ(frame.getSample(0, 12), 0.0f);
    EXPECT_EQ(frame.getSample(0, 13), 64.0f);
    EXPECT_EQ(frame.getSample(0, 14), -64.0f);
    EXPECT_EQ(frame.getSample(0, 15), 64.0f) << "64 itself stays";
    // Sample 16 is 17/2000 = 0.0085 and stays so, although the file's peak is 64.
    EXPECT_EQ(frame.getSample(0, 16), sampleValue(0, 16)) << "nothing is normalised";
    // One warning stands for the whole file, not one for each changed sample.
    EXPECT_EQ(countWarnings("\"wild\""), 1);
    EXPECT_TRUE(ScopedTestFolders::readLog().contains(" 5 samples")) << ScopedTestFolders::readLog();
}

TEST(RawWavetableFrames, AtMostOneThousandAndTwentyFourFramesLoad)
{
    ScopedTestFolders folders;
    // This length makes 1025 whole frames and 100 samples more. Too many frames isn't an error:
    // the first 1024 load with Success and a warning.
    const auto file = writeWav(folders.root().getChildFile("long.wav"), 1025 * 2048 + 100);
    const auto loaded = load(file);
    ASSERT_EQ(loaded.status, Status::Success);
    EXPECT_EQ(loaded.frames->getNumFrames(), 1024);
    // The last sample kept is number 2097151 of the file, 152/2000 = 0.076, so the frames come
    // from the start of the file without a gap.
    EXPECT_EQ(loaded.frames->frames[1023].getSample(0, 2047), sampleValue(0, 1024 * 2048 - 1));
    EXPECT_EQ(countWarnings("\"long\""), 1);
}
