// The wave slicer: loading with its header checks, the level trim and the
// pitch detector, the cutting into crossfaded frames, the written wavetable
// file with its name and folder, the write failures, stopping, and the chain
// search against a plain reference. Everything runs on a pool thread, as the
// create-wavetable jobs run it; fixtures are written with the framework's
// writers into each test's own support folder.

#include "WaveSlicerReference.h"
#include "core/LogTestSupport.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "dsp/wavetables/QXVWaveSlicer.h"
#include "managers/files/QXVBrenvikAudioFormats.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "managers/requests/QXVContentDownloadRequest.h"
#include "support/AllocationCounter.h"
#include "support/ScopedAccessProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using tessaly::test::ScopedAccessProbe;
using tessaly::test::ScopedAllocationCount;
using tessaly::test::ScopedTestFolders;
using tessaly::test::SettingsProcessorInterface;
using Slicer = QXVWaveSlicer_Tessaly;

namespace
{
// The tone generators below use this in double precision, so a phase of several thousand cycles
// still lands on the right sample value.
constexpr double twoPi = 6.283185307179586476925286766559;
const std::string processTitle = "Unable To Process File";
const std::string typeMessage = "Please check your file type.";
const std::string writeMessage = "Error when writing the generated wavetable file.";

// Runs `work` as a job of a pool thread and waits for it.
void onPool(const std::function<void(juce::ThreadPoolJob&)>& work)
{
    // An exception that escapes runJob would leave a pool thread and end the process, so work that
    // may throw has to catch inside itself, as slice does.
    struct Job : juce::ThreadPoolJob
    {
        explicit Job(const std::function<void(juce::ThreadPoolJob&)>& w)
            : juce::ThreadPoolJob("slice"), work(w)
        {
        }
        JobStatus runJob() override
        {
            work(*this);
            return jobHasFinished;
        }
        // Held by reference, not copied. That holds because onPool does not return before the job
        // is done, so the caller's function outlives it.
        const std::function<void(juce::ThreadPoolJob&)>& work;
    };
    juce::ThreadPool pool(1);
    Job job(work);
    // The false keeps ownership here: the job lives on this stack frame and the pool must not
    // delete it.
    pool.addJob(&job, false);
    // waitForJobToFinish gives up after 1000 ms, so the loop asks again until the pool has let go
    // of the job. Returning earlier would destroy a job that the pool still points to, along with
    // the locals captured by the work.
    while (pool.contains(&job))
        pool.waitForJobToFinish(&job, 1000);
}

// Fills the left channel and leaves any further channels silent, which the stereo test relies on
// to tell a left-channel read from a mix.
juce::AudioBuffer<float> tone(double rate, double seconds, const std::function<float(double)>& wave,
                              int channels = 1)
{
    // Rounds to the nearest sample instead of truncating. Callers pass lengths such as 12 * 2048 /
    // 44100.0, whose product with the rate may land just below 24576 and would otherwise lose a
    // sample.
    const int n = static_cast<int>(std::llround(rate * seconds));
    juce::AudioBuffer<float> audio(channels, n);
    audio.clear();
    for (int i = 0; i < n; ++i)
        audio.setSample(0, i, wave(i / rate));
    return audio;
}

std::function<float(double)> sine(double hz, float level = 0.8f)
{
    return [=](double t) { return level * static_cast<float>(std::sin(twoPi * hz * t)); };
}

// Unlike the sine this starts at its peak of 0.8, so the first sample is not a zero crossing; at
// 441 Hz the first falling crossing comes about 25 samples in.
std::function<float(double)> cosine(double hz)
{
    return [=](double t) { return 0.8f * static_cast<float>(std::cos(twoPi * hz * t)); };
}

// A saw at `hz` whose level falls by `dbPerSecond`.
std::function<float(double)> decayingSaw(double hz, double dbPerSecond)
{
    return [=](double t)
    {
        // The phase runs from 0 to 1 within a cycle and is mapped to -0.9 to 0.9. The power term
        // turns decibels into an amplitude factor: at 24 dB per second the level after 0.5 s is
        // 10^(-12/20), about 0.25 of the start.
        const double phase = std::fmod(t * hz, 1.0);
        return static_cast<float>((2.0 * phase - 1.0) * 0.9 * std::pow(10.0, -dbPerSecond * t / 20.0));
    };
}

juce::File write(const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio,
                 double rate, int bits = 32)
{
    // An output stream opened on an existing file continues at its end, so an older fixture of the
    // same name has to go first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    // The writer takes over the released stream. Its destruction at the end of this function
    // completes the header and closes the file, so callers receive a file that can be read at
    // once.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(file.createOutputStream().release(), rate,
                               static_cast<unsigned>(audio.getNumChannels()), bits, {}, 0));
    EXPECT_NE(writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

// The default of 32 bits stores float samples, which lets tests compare the loaded audio with the
// generated audio exactly; 16 bits is passed where the byte count matters.
juce::File writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0,
                    int bits = 32)
{
    juce::WavAudioFormat wav;
    return write(file, wav, audio, rate, bits);
}

// The byte offset of a RIFF chunk's id ("fmt ", "data"), -1 when missing.
int findChunk(const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*>(bytes.getData());
    // Starts behind the 12 bytes of "RIFF", the size and "WAVE". Walking the chunks avoids
    // assuming fixed offsets, since a writer may place other chunks before "fmt " or "data".
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        if (std::memcmp(data + at, id, 4) == 0)
            return static_cast<int>(at);
        juce::uint32 size;
        std::memcpy(&size, data + at + 4, 4);
        // Steps over the 8-byte chunk header, the body and the pad byte that follows an odd body.
        // A 16-byte body at offset 12 leads to 12 + 8 + 16 = 36; a 15-byte body leads there too.
        at += 8 + size + (size & 1);
    }
    return -1;
}

// Rewrites bytes of a file at an offset.
void patch(const juce::File& file, size_t offset, const void* value, size_t size)
{
    // The ASSERT macros end this helper and mark the test as failed, but the calling test goes on
    // running.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // The patch may overwrite bytes but not extend the file, so the length stays as the writer
    // left it.
    ASSERT_LE(offset + size, bytes.getSize());
    std::memcpy(static_cast<char*>(bytes.getData()) + offset, value, size);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
}

// The offset counts from the start of the "fmt " body: 2 is the channel count, 4 the sample rate.
// With a size of 2 the low two bytes of the value are copied, which on a little-endian host is the
// 16-bit number. The other header fields keep their values.
void patchWavField(const juce::File& file, int fieldOffset, juce::uint32 value, size_t size)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    const int fmt = findChunk(bytes, "fmt ");
    ASSERT_GE(fmt, 0);
    patch(file, static_cast<size_t>(fmt + 8 + fieldOffset), &value, size);
}

// Each test gets a new instance, so files, settings and queued issues do not carry over. The
// folders are declared before the processor and so exist before it is built and outlive it.
class WaveSlicerTest : public ::testing::Test
{
protected:
    // Hands the slicer a real issue manager, so a test can count the issues queued by a refused
    // write.
    class Processor : public SettingsProcessorInterface
    {
    public:
        QXVActionableIssueManagerInterface* getActionableIssueManager() override { return &issues; }
        QXVActionableIssueManager issues{this};
    };

    WaveSlicerTest()
    {
        // The log is set up for every test because the slicer reports some failures there; the
        // test of other exceptions reads the entry back.
        processor.setSetting("LOG_LEVEL", 4);
        processor.makeLogger();
    }

    juce::File source(const juce::String& name) const
    {
        // Sources are kept apart from Wavetables/Imported, so tests that count the files in there
        // see what the slicer wrote and not their own fixtures.
        return folders.root().getChildFile("in").getChildFile(name);
    }

    // Loads on the pool; false with the texts otherwise.
    bool load(Slicer& slicer, const juce::File& file)
    {
        // The job writes this through a captured reference. Reading it afterwards needs no lock,
        // as onPool has waited for the job to finish.
        bool ok = false;
        onPool([&](juce::ThreadPoolJob&) { ok = slicer.loadAudioFile(file); });
        return ok;
    }

    // Merges the two ways a slicing can fail: an exception, which sets threw and leaves ok false,
    // or a false return, whose texts are then read from the slicer. Success also goes through
    // getErrorTexts.
    struct Outcome
    {
        bool ok = false;
        juce::String path;
        std::string title, message; // of an exception, else of getErrorTexts
        bool threw = false;
    };

    // The optional callback runs in the same job immediately before the slicing, so a test can
    // signal a stop or lower a process limit without touching the load or the fixture that came
    // earlier.
    Outcome slice(Slicer& slicer, int mode, float pitch = 0.0f,
                  const std::function<void(juce::ThreadPoolJob&)>& before = {})
    {
        Outcome out;
        onPool(
            [&](juce::ThreadPoolJob& job)
            {
                if (before)
                    before(job);
                // Only the slicer's own exception type is caught. A test that makes the slicer
                // meet another exception therefore depends on sliceToWavetable handling it
                // internally.
                try
                {
                    out.ok = slicer.sliceToWavetable(mode, out.path, pitch);
                    std::tie(out.title, out.message) = slicer.getErrorTexts();
                }
                catch (const QXVWaveSlicerException& e)
                {
                    out.threw = true;
                    out.title = e.getTitle();
                    out.message = e.getMessage();
                }
            });
        return out;
    }

    // Loads a fixture of `audio` written as "<name>.wav" and slices it.
    Outcome sliceAudio(Slicer& slicer, const juce::AudioBuffer<float>& audio, int mode, float pitch = 0.0f,
                       const juce::String& name = "tone", double rate = 44100.0)
    {
        // The fixture's name matters beyond this folder: a source "tone.wav" is written out as
        // "Import - tone/tone - <mode>.rz_table". The load is an EXPECT, so after a failed load
        // the slicing still runs and its outcome is returned.
        EXPECT_TRUE(load(slicer, writeWav(source(name + ".wav"), audio, rate)));
        return slice(slicer, mode, pitch);
    }

    ScopedTestFolders folders;
    Processor processor;
};

// Returns 0 for an empty range. A NaN sample leaves the running peak unchanged, because std::max
// keeps its first argument when the comparison is false.
float peakOf(const float* x, int n)
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}
} // namespace

//==============================================================================
TEST_F(WaveSlicerTest, LoadingChecksTheFileBeforeDecodingIt)
{
    // Written with 16 bits, so 0.5 s at 44.1 kHz is 22050 frames in 44100 data bytes. The cases
    // that patch the header start from such a valid file, so one altered field decides the result.
    const auto wav = [&](const juce::String& name, double seconds, double rate = 44100.0)
    { return writeWav(source(name), tone(rate, seconds, sine(440.0)), rate, 16); };

    // The fixture is built by a function so that it is written when its case runs, inside the
    // trace that names it.
    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
        bool ok;
        std::string title, message;
    };
    // Length has its own texts, while the other refusals share the file-type message. The limit is
    // inclusive: 661500 samples at 44.1 kHz are exactly 15 s and load, 661941 samples are 15.01 s
    // and do not.
    const std::string longTitle = "Audio File Too Long";
    const std::string longMessage = "Audio files longer than 15 seconds can't be used to create wavetables.";
    const std::vector<Case> cases{
        {"exactly 15 s", [&] { return wav("15.wav", 15.0); }, true, "", ""},
        {"15.01 s", [&] { return wav("15_01.wav", 15.01); }, false, longTitle, longMessage},
        {"text file",
         [&]
         {
             const auto f = source("notes.txt");
             f.getParentDirectory().createDirectory();
             f.replaceWithText("not audio");
             return f;
         },
         false, processTitle, typeMessage},
        {"zero-length WAV",
         [&]
         {
             const auto f = source("empty.wav");
             f.getParentDirectory().createDirectory();
             f.replaceWithData(nullptr, 0);
             return f;
         },
         false, processTitle, typeMessage},
        {"a directory",
         [&]
         {
             // The name ends in .wav, so a check of the extension alone would let the directory
             // through.
             const auto f = source("folder.wav");
             f.createDirectory();
             return f;
         },
         false, processTitle, typeMessage},
        {"rate 0",
         [&]
         {
             const auto f = wav("rate0.wav", 0.5);
             patchWavField(f, 4, 0, 4);
             return f;
         },
         false, processTitle, typeMessage},
        {"rate 999",
         [&]
         {
             // Read at 999 Hz, the 22050 frames would last about 22 s and also break the length
             // limit. Expecting the file-type text pins the order: the rate is checked before the
             // length.
             const auto f = wav("rate999.wav", 0.5);
             patchWavField(f, 4, 999, 4);
             return f;
         },
         false, processTitle, typeMessage},
        {"rate above 768 kHz",
         [&]
         {
             const auto f = wav("rate800k.wav", 0.5);
             patchWavField(f, 4, 800000, 4);
             return f;
         },
         false, processTitle, typeMessage},
        {"33 channels",
         [&]
         {
             // Channel count is a 16-bit field, hence the size of 2; four bytes would also
             // overwrite half of the sample rate behind it.
             const auto f = wav("ch33.wav", 0.5);
             patchWavField(f, 2, 33, 2);
             return f;
         },
         false, processTitle, typeMessage},
        {"larger than 256 MB",
         [&]
         {
             // Grown to 268435457 bytes, one more than 256 MB. The header still describes 0.5 s of
             // audio, so neither the format nor the length gives a reason to refuse it.
             const auto f = wav("huge.wav", 0.5);
             // Sparse: the header stays a valid WAV's.
             EXPECT_EQ(::truncate(f.getFullPathName().toRawUTF8(), (off_t{256} << 20) + 1), 0);
             return f;
         },
         false, processTitle, typeMessage},
        {"AIFF",
         [&]
         {
             juce::AiffAudioFormat aiff;
             return write(source("tone.aiff"), aiff, tone(44100.0, 0.5, sine(440.0)), 44100.0, 24);
         },
         true, "", ""},
        {"FLAC",
         [&]
         {
             juce::FlacAudioFormat flac;
             return write(source("tone.flac"), flac, tone(44100.0, 0.5, sine(440.0)), 44100.0, 16);
         },
         true, "", ""},
        {"scrambled content WAV",
         [&]
         {
             // The cipher is its own inverse: applying it to a plain file gives the stored form,
             // and applying it again to a written wavetable gives the plain form back. The loader
             // has to recognise the content behind the .rz_wav extension.
             const auto f = wav("plain.wav", 0.5);
             juce::MemoryBlock bytes;
             f.loadFileAsData(bytes);
             QXVContentCipher::apply(bytes);
             const auto scrambled = source("tone.rz_wav");
             scrambled.replaceWithData(bytes.getData(), bytes.getSize());
             return scrambled;
         },
         true, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = c.make();
        // A new slicer for each case, so texts or audio left by one load cannot satisfy the checks
        // of the next.
        Slicer slicer(&processor);
        EXPECT_EQ(load(slicer, file), c.ok);
        EXPECT_EQ(slicer.getErrorTexts(), std::make_pair(c.title, c.message));
        EXPECT_EQ(slicer.isFileLoaded(), c.ok);
        if (!c.ok)
        {
            // A refused file must leave the working buffer empty, which shows that the refusal
            // came without keeping any decoded audio.
            EXPECT_EQ(slicer.getWorkingAudio().getNumSamples(), 0) << "nothing decoded";
        }
    }
}

TEST_F(WaveSlicerTest, LyingLengthsAllocateNothingBeyondTheData)
{
    // A WAV whose data chunk claims 10^9 frames of 16 bits but holds 0.5 s.
    const auto wavFile = writeWav(source("lying.wav"), tone(44100.0, 0.5, sine(440.0)), 44100.0, 16);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(wavFile.loadFileAsData(bytes));
        const int data = findChunk(bytes, "data");
        ASSERT_GE(data, 0);
        // At 2 bytes a frame this is 10^9 frames, over six hours of sound. The load must
        // nevertheless succeed, so the length has to be judged by the bytes present and not by the
        // claim.
        const juce::uint32 claimed = 2000000000u;
        patch(wavFile, static_cast<size_t>(data + 4), &claimed, 4);
    }
    {
        Slicer slicer(&processor);
        long long peak = 0;
        bool ok = false;
        onPool(
            [&](juce::ThreadPoolJob&)
            {
                // Opened inside the job and around the load alone, so writing and patching the
                // fixture do not count towards the peak.
                ScopedAllocationCount count;
                ok = slicer.loadAudioFile(wavFile);
                peak = count.peakBytes();
            });
        EXPECT_TRUE(ok);
        // Half the file size is the number of 16-bit samples that would fit if the header were
        // audio too, a strict ceiling for honest decoding. The lower bound of 22050 makes sure the
        // real 0.5 s is not cut.
        const auto held = (wavFile.getSize()) / 2;
        EXPECT_LE(slicer.getWorkingAudio().getNumSamples(), held);
        EXPECT_GE(slicer.getWorkingAudio().getNumSamples(), 22050);
        // Decoding 16-bit samples to floats doubles their size, which gives the factor of 2; 1 MiB
        // is left for readers and buffers. Trusting the claim would take about 4 GB.
        EXPECT_LT(peak, wavFile.getSize() * 2 + (1 << 20));
    }

    // A FLAC whose stream info claims 10^9 frames.
    juce::FlacAudioFormat flac;
    // Here the outcome is the opposite of the WAV's: the claimed length leads to a refusal as too
    // long, and it must come before memory is reserved for it.
    const auto flacFile = write(source("lying.flac"), flac, tone(44100.0, 0.5, sine(440.0)), 44100.0, 16);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(flacFile.loadFileAsData(bytes));
        // Offset 18 is reached by the 4-byte marker, the 4-byte block header, 4 bytes of block
        // sizes and 6 bytes of frame sizes. The four packed fields behind it make 64 bits.
        ASSERT_EQ(std::memcmp(bytes.getData(), "fLaC", 4), 0);
        // Stream info: 20 bits of rate, 3 of channels, 5 of bits, 36 of frames (big-endian) at byte 18.
        auto* info = static_cast<juce::uint8*>(bytes.getData()) + 18;
        const juce::uint64 frames = 1000000000ull;
        // The frame count's top 4 bits share this byte with the end of the bit depth, so the high
        // nibble must be preserved. For 10^9, which is 0x3B9ACA00, they are 0 and the next four
        // bytes become 3B 9A CA 00.
        info[3] = static_cast<juce::uint8>((info[3] & 0xf0) | ((frames >> 32) & 0x0f));
        for (int k = 0; k < 4; ++k)
            info[4 + k] = static_cast<juce::uint8>(frames >> (24 - 8 * k));
        ASSERT_TRUE(flacFile.replaceWithData(bytes.getData(), bytes.getSize()));
    }
    Slicer slicer(&processor);
    long long peak = 0;
    // Starts as true so that the expected false can only come from the load itself.
    bool ok = true;
    onPool(
        [&](juce::ThreadPoolJob&)
        {
            ScopedAllocationCount count;
            ok = slicer.loadAudioFile(flacFile);
            peak = count.peakBytes();
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(slicer.getErrorTexts().first, "Audio File Too Long");
    EXPECT_LT(peak, 1 << 20);
}

TEST_F(WaveSlicerTest, AStereoFileIsReadFromItsLeftChannel)
{
    // The right channel is silent, so a loader that averaged the channels would show a peak of 0.4
    // instead of 0.8.
    auto audio = tone(44100.0, 1.0, sine(440.0), 2);
    Slicer slicer(&processor);
    ASSERT_TRUE(load(slicer, writeWav(source("stereo.wav"), audio)));
    const auto& working = slicer.getWorkingAudio();
    ASSERT_EQ(working.getNumChannels(), 1);
    ASSERT_EQ(working.getNumSamples(), 44100);
    EXPECT_NEAR(working.getMagnitude(0, 0, 44100), 0.8f, 1e-3f);
    // The stride of 997 is not a multiple of the tone's period of about 100.2 samples, so the
    // samples compared fall on varying phases.
    for (int i = 0; i < 44100; i += 997)
        EXPECT_NEAR(working.getSample(0, i), audio.getSample(0, i), 1e-6f);
}

//==============================================================================
TEST_F(WaveSlicerTest, LevelTrimAndPitchDetection)
{
    // The expected period is in samples, rounded to a whole number: 44100 / 440 = 100.2 gives 100
    // and 48000 / 220 = 218.2 gives 218. A value of -1 is the detector's own answer for no pitch.
    struct Case
    {
        const char* name;
        double rate;
        std::function<juce::AudioBuffer<float>()> audio;
        bool trim;
        int period; // -2: the silence exception
    };
    // 0.03 s is 1323 samples, the length of a single frame of the level trim. Even at full level
    // such a burst is expected to be reported as silent.
    const auto burst = [] { return tone(44100.0, 0.03, sine(440.0, 1.0f)); };
    const auto withFirstFramesSilent = []
    {
        // Ten analysis frames (window 8820, hop 1764); the first five windows silent.
        auto audio = tone(44100.0, (8820 + 9 * 1764) / 44100.0, sine(440.0));
        // Clears 15876 of 24696 samples. The fifth window spans 7056 to 15876 and is just covered;
        // the sixth begins at 8820 and ends with 1764 samples of tone. Five of ten windows holding
        // sound must not be enough for a pitch.
        audio.clear(0, 0, 4 * 1764 + 8820);
        return audio;
    };
    const std::vector<Case> cases{
        {"0.03 s burst", 44100.0, burst, true, -2},
        {"440 Hz at 44.1 kHz", 44100.0, [] { return tone(44100.0, 1.0, sine(440.0)); }, true, 100},
        {"220 Hz at 48 kHz", 48000.0, [] { return tone(48000.0, 1.0, sine(220.0)); }, true, 218},
        {"shorter than 0.2 s", 44100.0, [] { return tone(44100.0, 0.15, sine(440.0)); }, true, -1},
        {"first five of ten frames silent", 44100.0, withFirstFramesSilent, false, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Slicer slicer(&processor);
        const auto audio = c.audio();
        // The 0.15 s tone has 6615 samples, less than one analysis window of 8820, so no frame can
        // be formed from it.
        ASSERT_TRUE(load(slicer, writeWav(source("t.wav"), audio, c.rate)));
        int period = 0;
        bool silent = false;
        onPool(
            [&](juce::ThreadPoolJob&)
            {
                try
                {
                    // Skipped for the half-silent case: the trim would remove the leading silence
                    // that the case is about.
                    if (c.trim)
                        slicer._analyseLevels(Slicer::defaultLevelSettings);
                    period = slicer._detectPitch();
                }
                catch (const QXVWaveSlicerSilenceException& e)
                {
                    silent = true;
                    EXPECT_EQ(e.getTitle(), processTitle);
                    EXPECT_EQ(e.getMessage(), "The sample appears to be silent.");
                }
            });
        if (c.period == -2)
        {
            EXPECT_TRUE(silent);
            // The exception must be raised before the trim changes the buffer, so a failed
            // analysis leaves the loaded audio as it was.
            EXPECT_EQ(slicer.getWorkingAudio().getNumSamples(), audio.getNumSamples()) << "unchanged";
        }
        else
        {
            EXPECT_FALSE(silent);
            EXPECT_EQ(period, c.period);
        }
    }
}

// The period is a whole number of samples, so a 440 Hz tone is suggested as 44100 / 100 = 441 Hz.
// Silence must come back as -1 and not as an exception, since the job here has no catch.
TEST_F(WaveSlicerTest, TheSuggestedPitchIsTheRateOverThePeriod)
{
    const struct
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        float pitch;
    } cases[] = {
        {"440 Hz sine", tone(44100.0, 1.0, sine(440.0)), 441.0f},
        {"silence", tone(44100.0, 1.0, [](double) { return 0.0f; }), -1.0f},
        {"0.15 s tone", tone(44100.0, 0.15, sine(440.0)), -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Slicer slicer(&processor);
        ASSERT_TRUE(load(slicer, writeWav(source("p.wav"), c.audio)));
        float pitch = 0.0f;
        onPool([&](juce::ThreadPoolJob&) { pitch = slicer.suggestPitch(); });
        EXPECT_FLOAT_EQ(pitch, c.pitch);
    }
}

TEST_F(WaveSlicerTest, TheTrimKeepsOneHopBeforeTheFirstLoudFrame)
{
    // The cut falls on a multiple of the hop, not at the tone itself, so a little silence stays in
    // front and a soft attack is not clipped.
    const int toneStart = 8820; // 0.2 s of silence
    auto audio = tone(44100.0, 1.0, sine(440.0));
    audio.clear(0, 0, toneStart);
    Slicer slicer(&processor);
    ASSERT_TRUE(load(slicer, writeWav(source("late.wav"), audio)));
    onPool([&](juce::ThreadPoolJob&) { slicer._analyseLevels(Slicer::defaultLevelSettings); });

    // Frames of 1323 samples every 441: the first that holds any of the tone is loud.
    const int window = 1323, hop = 441;
    // Frame 17 ends at 17 * 441 + 1323 = 8820 and holds no tone yet, so the loop stops at 18. One
    // hop earlier gives a start of 7497 and a trimmed length of 44100 - 7497 = 36603 samples.
    int first = 0;
    while (first * hop + window <= toneStart)
        ++first;
    const int expectedStart = (first - 1) * hop;
    const auto& trimmed = slicer.getWorkingAudio();
    ASSERT_EQ(trimmed.getNumSamples(), audio.getNumSamples() - expectedStart);
    // Exact equality is intended: the float file and the trim copy samples without changing them.
    for (int i = 0; i < trimmed.getNumSamples(); i += 101)
        EXPECT_EQ(trimmed.getSample(0, i), audio.getSample(0, expectedStart + i));
}

// The length is chosen so that exactly 40 windows fit: the first takes 8820 samples and each of
// the other 39 adds a hop of 1764.
TEST_F(WaveSlicerTest, TheDetectorDerivesItsSizesAndStopsAfterFifteenVoicedFrames)
{
    // 40 frames of a clear period.
    Slicer slicer(&processor);
    ASSERT_TRUE(load(
        slicer, writeWav(source("forty.wav"), tone(44100.0, (8820 + 39 * 1764) / 44100.0, sine(300.0)))));
    int period = 0;
    onPool([&](juce::ThreadPoolJob&) { period = slicer._detectPitch(); });
    // 44100 / 300 is exactly 147, so this value does not depend on rounding.
    EXPECT_EQ(period, 147);
    const auto& sizes = slicer.getPitchSizes();
    // In time these are a lag of 0.1 s, a window of 0.2 s and a hop of 0.04 s. The transform size
    // is the next power of two above the window, and the smallest lag of 18 samples corresponds to
    // 2450 Hz.
    EXPECT_EQ(sizes.longestLag, 4410);
    EXPECT_EQ(sizes.window, 8820);
    EXPECT_EQ(sizes.fftSize, 16384);
    EXPECT_EQ(sizes.hop, 1764);
    EXPECT_EQ(sizes.tauMin, 18);
    EXPECT_EQ(sizes.tauMax, 4410);
    EXPECT_EQ(sizes.frameCount, 40);
    // All 40 frames are voiced, so stopping at 15 shows that the detector ends early once it has
    // enough of them.
    EXPECT_EQ(sizes.framesEvaluated, 15);
}

TEST_F(WaveSlicerTest, NoPitchAndUnusablePitchesAreRefusedWithTheirTexts)
{
    const std::string title = "Unable To Detect Pitch", message = "Try using the \"With Pitch\" mode.";
    {
        Slicer slicer(&processor);
        // At 0.15 s the sound is shorter than the detector's window, so the mode without a given
        // pitch has nothing to cut by.
        const auto out = sliceAudio(slicer, tone(44100.0, 0.15, sine(440.0)), Slicer::Synth);
        EXPECT_TRUE(out.threw);
        EXPECT_EQ(out.title, title);
        EXPECT_EQ(out.message, message);
    }
    // None of these gives a usable period: zero divides by zero pitch, -5 is negative, NaN fails
    // every ordered comparison, and 1.0e9 makes a period of 0.00004 samples, which rounds to 0.
    for (const float pitch : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e9f})
    {
        SCOPED_TRACE(pitch);
        Slicer slicer(&processor);
        const auto out = sliceAudio(slicer, tone(44100.0, 1.0, sine(440.0)), Slicer::WithPitch, pitch);
        EXPECT_TRUE(out.threw);
        EXPECT_EQ(out.title, title);
        EXPECT_EQ(out.message, message);
        EXPECT_EQ(slicer.getWorkingAudio().getNumSamples(), 44100) << "refused before any work";
    }
}

//==============================================================================
TEST_F(WaveSlicerTest, CuttingIntoCycles)
{
    // In start, cycles and frames a -1 means that the value is not checked, because the case fixes
    // other fields.
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        int mode;
        float pitch;
        int period, start, cycles, frames;
        bool refined, resampled;
    };
    // About 21.53 Hz, chosen so that one cycle is exactly one output frame of 2048 samples and no
    // resampling is due.
    const double slowHz = 44100.0 / 2048.0;
    // Of 441 cut cycles 440 become frames, as the last has no successor to fade into. The
    // 1000-cycle sound is capped at 512 frames, for which 513 cycles are cut. With 3000 samples
    // and a period of 2205 a single cycle fits. The 147 Hz sine crosses zero every 300 samples in
    // the same direction, far from the expected 100, so nothing can be refined.
    const std::vector<Case> cases{
        {"1 s cosine at 441 Hz", tone(44100.0, 1.0, cosine(441.0)), Slicer::WithPitch, 441.0f, 100, 0, 441,
         440, true, true},
        {"1000 cycles", tone(44100.0, 1000 / 441.0, sine(441.0)), Slicer::WithPitch, 441.0f, 100, -1, 513,
         512, true, true},
        {"period 2048", tone(44100.0, 12 * 2048 / 44100.0, sine(slowHz)), Slicer::WithPitch,
         static_cast<float>(slowHz), 2048, -1, -1, -1, true, false},
        {"a single cycle", tone(44100.0, 3000 / 44100.0, sine(20.0)), Slicer::WithPitch, 20.0f, 2205, 0, 1, 1,
         false, true},
        {"crossings three periods apart", tone(44100.0, 1.0, sine(147.0)), Slicer::WithPitch, 441.0f, 100, 0,
         -1, -1, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Slicer slicer(&processor);
        const auto out = sliceAudio(slicer, c.audio, c.mode, c.pitch);
        ASSERT_TRUE(out.ok) << out.title << " / " << out.message;
        const auto& report = slicer.getSliceReport();
        EXPECT_EQ(report.period, c.period);
        if (c.start >= 0)
        {
            EXPECT_EQ(report.start, c.start);
        }
        if (c.cycles >= 0)
        {
            EXPECT_EQ(report.cutCycles, c.cycles);
        }
        if (c.frames >= 0)
        {
            EXPECT_EQ(report.frames, c.frames);
        }
        EXPECT_EQ(report.refined, c.refined);
        EXPECT_EQ(report.resampled, c.resampled);
        // Whatever the source period, each frame ends up 2048 samples long in the output.
        EXPECT_EQ(slicer.getOutputAudio().getNumSamples(), report.frames * 2048);

        // The loop crossfade: each frame starts where the next cycle starts.
        const auto& frames = slicer.getCrossfadedFrames();
        const auto& working = slicer.getWorkingAudio();
        // A looped frame plays its start right after its end, so that start has to be what
        // followed the end in the source. With start 0 and period 100, frame 0 therefore begins
        // with working sample 100. Writing k + 1 < size leaves out the last frame and does not
        // underflow when there are none.
        for (size_t k = 0; k + 1 < frames.size() && report.cutCycles > 1; ++k)
            ASSERT_EQ(frames[k].getSample(0, 0),
                      working.getSample(0, report.start + static_cast<int>(k + 1) * report.period));
        // A lone cycle has no successor to fade into, so it must be copied unchanged.
        if (report.cutCycles == 1)
        {
            ASSERT_EQ(frames.size(), 1u);
            for (int i = 0; i < report.period; ++i)
                ASSERT_EQ(frames[0].getSample(0, i), working.getSample(0, report.start + i))
                    << "no crossfade";
        }
    }
}

// 20 Hz needs 44100 / 20 = 2205 samples for one cycle, and the sound has 2000.
TEST_F(WaveSlicerTest, ASoundShorterThanThePeriodIsTooShort)
{
    Slicer slicer(&processor);
    const auto out = sliceAudio(slicer, tone(44100.0, 2000 / 44100.0, sine(20.0)), Slicer::WithPitch, 20.0f);
    EXPECT_TRUE(out.threw);
    EXPECT_EQ(out.title, processTitle);
    EXPECT_EQ(out.message, "The provided sample is too short.");
}

// The same decaying saw goes through both modes. Synth brings each frame to a peak of 1.
// Instrument levels the frames partly: the check expects three quarters of the source's drop in
// decibels to remain, which means a quarter is evened out.
TEST_F(WaveSlicerTest, SynthFramesPeakAtOneAndInstrumentFramesKeepAQuarterOfTheirLevelDifferences)
{
    const double decay = 24.0; // dB per second
    const auto saw = tone(44100.0, 0.5, decayingSaw(441.0, decay));
    const auto framePeakDb = [](const juce::AudioBuffer<float>& out, int k)
    { return 20.0f * std::log10(peakOf(out.getReadPointer(0) + k * 2048, 2048)); };

    Slicer synth(&processor);
    ASSERT_TRUE(sliceAudio(synth, saw, Slicer::Synth, 0.0f, "saw").ok);
    const auto& synthOut = synth.getOutputAudio();
    // Guards the loop below against passing on a handful of frames; 0.5 s at 441 Hz holds about
    // 220 cycles.
    ASSERT_GT(synth.getSliceReport().frames, 100);
    for (int k = 0; k < synth.getSliceReport().frames; ++k)
        ASSERT_NEAR(peakOf(synthOut.getReadPointer(0) + k * 2048, 2048), 1.0f, 1e-4f) << k;

    Slicer instrument(&processor);
    ASSERT_TRUE(sliceAudio(instrument, saw, Slicer::Instrument, 0.0f, "saw").ok);
    const auto& report = instrument.getSliceReport();
    EXPECT_EQ(report.period, 100);
    const int last = report.frames - 1;
    // Frame k sits about k periods into the sound: the source fell by decay x k x period / rate dB.
    const double sourceDrop = decay * (last * report.period) / 44100.0;
    const double keptDrop =
        framePeakDb(instrument.getOutputAudio(), 0) - framePeakDb(instrument.getOutputAudio(), last);
    EXPECT_NEAR(keptDrop / sourceDrop, 0.75, 0.03);
}

//==============================================================================
TEST_F(WaveSlicerTest, TheFileIsAScrambledMonoFloatWavOfWholeFrames)
{
    Slicer slicer(&processor);
    const auto out =
        sliceAudio(slicer, tone(44100.0, 0.3, decayingSaw(441.0, 12.0)), Slicer::WithPitch, 441.0f);
    ASSERT_TRUE(out.ok);
    const juce::File file(out.path);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_NE(std::memcmp(bytes.getData(), "RIFF", 4), 0) << "stored scrambled";
    // Undoes the scrambling in memory so the chunks can be read directly, without going through
    // the loader that is checked at the end.
    QXVContentCipher::apply(bytes);
    const auto* data = static_cast<const char*>(bytes.getData());
    ASSERT_EQ(std::memcmp(data, "RIFF", 4), 0);
    ASSERT_EQ(std::memcmp(data + 8, "WAVE", 4), 0);
    const int fmt = findChunk(bytes, "fmt ");
    const int dataChunk = findChunk(bytes, "data");
    ASSERT_GE(fmt, 0);
    ASSERT_GE(dataChunk, 0);
    // The offsets include the 8-byte chunk header: the format tag is at 0 of the body, the
    // channels at 2, the rate at 4 and the bits at 14. Tag 3 marks IEEE float samples.
    juce::uint16 tag, channels, bits;
    juce::uint32 rate, dataSize;
    std::memcpy(&tag, data + fmt + 8, 2);
    std::memcpy(&channels, data + fmt + 10, 2);
    std::memcpy(&rate, data + fmt + 12, 4);
    std::memcpy(&bits, data + fmt + 22, 2);
    std::memcpy(&dataSize, data + dataChunk + 4, 4);
    EXPECT_EQ(tag, 3);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(bits, 32);
    for (const char* metadata : {"LIST", "bext", "smpl", "cue ", "acid", "iXML", "axml"})
        EXPECT_LT(findChunk(bytes, metadata), 0) << metadata;

    const size_t count = dataSize / 4;
    ASSERT_EQ(count % 2048, 0u);
    ASSERT_GT(count, 0u);
    std::vector<float> samples(count);
    std::memcpy(samples.data(), data + dataChunk + 8, count * 4);
    // The file as a whole peaks at 1; in this mode single frames may be quieter, as the source
    // decays.
    EXPECT_FLOAT_EQ(peakOf(samples.data(), static_cast<int>(count)), 1.0f);
    for (size_t k = 0; k < count / 2048; ++k)
    {
        // Each frame has to average to zero by itself. An offset left in a frame would be
        // inaudible alone but would jump when the table moves between frames.
        double sum = 0.0;
        for (size_t i = 0; i < 2048; ++i)
            sum += samples[k * 2048 + i];
        ASSERT_NEAR(sum / 2048.0, 0.0, 1e-4) << "frame " << k;
    }

    // The frames loader reads it back through the content formats.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The format manager takes ownership of the raw pointer. The false means that this does not
    // become the default format.
    formats.registerFormat(new QXVBrenvikWavFormat(), false);
    std::shared_ptr<QXVRawWavetableFrames> loaded;
    ASSERT_EQ(QXVRawWavetableFrames::loadFromFile(formats, file, loaded), QXVIOHelpers::Status::Success);
    EXPECT_EQ(loaded->getNumFrames(), static_cast<int>(count / 2048));
    EXPECT_EQ(loaded->getNumFrames(), slicer.getSliceReport().frames);
}

TEST_F(WaveSlicerTest, TheFileIsNamedAfterTheSourceAndTheMode)
{
    // 0.2 s is 8820 samples, exactly one window of the detector, which the Instrument cases need
    // to find a pitch.
    const auto audio = tone(44100.0, 0.2, sine(441.0));
    const auto imported = folders.productFolder().getChildFile("Wavetables/Imported");
    EXPECT_EQ(getImportedWavetablesFolder(), imported);
    struct Case
    {
        int mode;
        float pitch;
        const char* path;
    };
    // The note names count middle C as C3, so 441 Hz is A3 and 277.18 Hz, a semitone above middle
    // C, is C#3. The order matters: the second Instrument case finds the first one's file and must
    // move on to the suffix _1.
    const std::vector<Case> cases{
        {Slicer::WithPitch, 441.0f, "Import - tone/tone - With Pitch_A3.rz_table"},
        {Slicer::WithPitch, 277.18f, "Import - tone/tone - With Pitch_C#3.rz_table"},
        {Slicer::Instrument, 0.0f, "Import - tone/tone - Instrument.rz_table"},
        {Slicer::Instrument, 0.0f, "Import - tone/tone - Instrument_1.rz_table"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        Slicer slicer(&processor);
        const auto out = sliceAudio(slicer, audio, c.mode, c.pitch);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.path, imported.getChildFile(c.path).getFullPathName());
        EXPECT_TRUE(juce::File(out.path).existsAsFile());
    }
    // No temporary file is left beside them.
    EXPECT_EQ(imported.getChildFile("Import - tone")
                  .findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false)
                  .size(),
              imported.getChildFile("Import - tone").findChildFiles(juce::File::findFiles, false).size());
}

// The plain name and the suffixes 1 to 1000 are taken, so the search for a free name must go on
// beyond 1000. The second round meets the file of the first and takes 1002.
TEST_F(WaveSlicerTest, ATakenNameIsNeverOverwritten)
{
    const auto folder = folders.productFolder().getChildFile("Wavetables/Imported/Import - tone");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("tone - Instrument.rz_table").replaceWithText("mine"));
    for (int i = 1; i <= 1000; ++i)
        ASSERT_TRUE(folder.getChildFile("tone - Instrument_" + juce::String(i) + ".rz_table")
                        .replaceWithText("mine"));
    const auto audio = tone(44100.0, 0.3, sine(441.0));
    for (const char* expected : {"tone - Instrument_1001.rz_table", "tone - Instrument_1002.rz_table"})
    {
        Slicer slicer(&processor);
        const auto out = sliceAudio(slicer, audio, Slicer::Instrument);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(juce::File(out.path).getFileName(), expected);
    }
    EXPECT_EQ(folder.getChildFile("tone - Instrument_1000.rz_table").loadFileAsString(), "mine");
}

TEST_F(WaveSlicerTest, ADeniedFolderWritesNothingAndQueuesTheIssue)
{
    // The folder is made in advance at the place where a source called "tone" is written, so the
    // refusal concerns writing into an existing folder.
    const auto folder = folders.productFolder().getChildFile("Wavetables/Imported/Import - tone");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    // A read-only folder (root passes the access test itself, the probe denies it).
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    ScopedAccessProbe probe;
    probe.unwritable.insert(folder.getFullPathName());
    probe.unchangeable.insert(folder.getFullPathName());
    Slicer slicer(&processor);
    const auto out = sliceAudio(slicer, tone(44100.0, 0.1, sine(441.0)), Slicer::WithPitch, 441.0f);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.title, processTitle);
    EXPECT_EQ(out.message, writeMessage);
    EXPECT_TRUE(out.path.isEmpty());
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true).size(), 0) << "no file, no temporary file";
    // The user hears of the denied folder through a queued issue as well as through the texts, and
    // exactly one is expected for one attempt.
    EXPECT_EQ(processor.issues.getNumIssues(), 1);
}

TEST_F(WaveSlicerTest, AFailedWriteLeavesNothingUnderTheFinalName)
{
    // The process may write no file beyond 16 KB while the slicer writes
    // (the file is about 75 KB): the short write is caught before the rename.
    Slicer slicer(&processor);
    // Loading comes before the limit is set. The fixture itself holds 4410 floats, 17640 bytes,
    // and could not be written under a limit of 16384.
    ASSERT_TRUE(load(slicer, writeWav(source("tone.wav"), tone(44100.0, 0.1, sine(441.0)))));
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write call returns an error that the slicer can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto out = slice(slicer, Slicer::WithPitch, 441.0f,
                           [](juce::ThreadPoolJob&)
                           {
                               // The soft limit is lowered and the hard one left unlimited, so
                               // that it can be raised again afterwards. One frame takes 2048 * 4
                               // = 8192 bytes, so two frames and a header already go beyond it.
                               rlimit limited{16384, RLIM_INFINITY};
                               ::setrlimit(RLIMIT_FSIZE, &limited);
                           });
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and handler apply to the whole process, so both are put back before the expectations,
    // which could otherwise end or disturb the tests that follow.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.title, processTitle);
    EXPECT_EQ(out.message, writeMessage);
    const auto folder = folders.productFolder().getChildFile("Wavetables/Imported/Import - tone");
    EXPECT_FALSE(folder.getChildFile("tone - With Pitch_A3.rz_table").exists());
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true).size(), 0) << "no temporary file either";
}

TEST_F(WaveSlicerTest, OtherExceptionsAreReportedAsAWriteFailure)
{
    Slicer slicer(&processor);
    // Simulates running out of memory in the resampler. The exception is not one of the slicer's
    // own, so it must be caught inside, logged and turned into the general write failure.
    slicer.onResamplerBufferForTesting = [](size_t) { throw std::bad_alloc(); };
    const auto out = sliceAudio(slicer, tone(44100.0, 1.0, sine(441.0)), Slicer::WithPitch, 441.0f);
    EXPECT_FALSE(out.threw);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.title, processTitle);
    EXPECT_EQ(out.message, writeMessage);
    // The folder may or may not have been created by then; what counts is that it holds no file.
    EXPECT_FALSE(folders.productFolder().getChildFile("Wavetables/Imported/Import - tone").exists() &&
                 folders.productFolder()
                         .getChildFile("Wavetables/Imported/Import - tone")
                         .getNumberOfChildFiles(juce::File::findFiles) > 0);
    EXPECT_TRUE(ScopedTestFolders::readLog().contains("Wave slicer failed"));
}

//==============================================================================
TEST_F(WaveSlicerTest, AStopWritesNothing)
{
    const auto audio = tone(44100.0, 0.1, sine(441.0));
    const auto folder = folders.productFolder().getChildFile("Wavetables/Imported");
    {
        // Before the frames are assembled: no texts.
        Slicer slicer(&processor);
        ASSERT_TRUE(load(slicer, writeWav(source("tone.wav"), audio)));
        // The stop is already signalled when the slicing starts, so it ends as a cancelled job:
        // false, no exception and empty texts.
        const auto out = slice(slicer, Slicer::WithPitch, 441.0f,
                               [](juce::ThreadPoolJob& job) { job.signalJobShouldExit(); });
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.threw);
        EXPECT_EQ(out.title, "");
        EXPECT_EQ(out.message, "");
    }
    {
        // After: the write failure.
        Slicer slicer(&processor);
        ASSERT_TRUE(load(slicer, writeWav(source("tone.wav"), audio)));
        // The hook asks for the current pool job, so it has to run on the job's own thread. From
        // this point on a stop is reported like a failed write.
        slicer.onFramesAssembledForTesting = []
        { juce::ThreadPoolJob::getCurrentThreadPoolJob()->signalJobShouldExit(); };
        const auto out = slice(slicer, Slicer::WithPitch, 441.0f);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.title, processTitle);
        EXPECT_EQ(out.message, writeMessage);
    }
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true).size(), 0);
}

TEST_F(WaveSlicerTest, NoiseWithAGivenPitchFinishesAndStopsPromptly)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
    // 661500 samples, the longest sound the loader accepts. Noise crosses zero at about every
    // second sample, which gives each of the two lists below around 165000 entries.
    juce::AudioBuffer<float> noise(1, 44100 * 15);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample(0, i, uniform(random));
    const auto file = writeWav(source("noise.wav"), noise);

    {
        // The chain search of all eight refinement passes over both crossing
        // lists stays well within 2 s (the forward walk took minutes).
        std::vector<int> rising, falling;
        bool positive = noise.getSample(0, 0) >= 0.0f;
        for (int i = 1; i < noise.getNumSamples(); ++i)
        {
            const float v = noise.getSample(0, i);
            if (v > 0.0f && !positive)
                rising.push_back(i);
            if (v < 0.0f && positive)
                falling.push_back(i);
            // A zero sample keeps the previous sign, so a crossing counts once, at the first
            // sample beyond zero: -0.2, 0, 0.3 gives one rising entry at 0.3, while -0.2, 0, -0.3
            // gives none.
            positive = v > 0.0f ? true : (v < 0.0f ? false : positive);
        }
        const auto started = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 8; ++pass)
        {
            // The period of 441 samples is that of the 100 Hz used for the slicing below, so the
            // timing reflects the same search.
            EXPECT_FALSE(Slicer::findCrossingChains(rising, 441).empty());
            EXPECT_FALSE(Slicer::findCrossingChains(falling, 441).empty());
        }
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(std::chrono::duration<double>(took).count(), 2.0);

        // The whole slicing finishes (its time is dominated by the
        // resampling of 512 frames; see the benchmarks).
        Slicer slicer(&processor);
        ASSERT_TRUE(load(slicer, file));
        const auto out = slice(slicer, Slicer::WithPitch, 100.0f);
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(slicer.getSliceReport().frames, 512);
    }

    // A stop during the slicing ends it within 50 ms.
    Slicer slicer(&processor);
    ASSERT_TRUE(load(slicer, file));
    std::atomic<bool> running{false}, finished{false};
    std::chrono::steady_clock::time_point stopped, returned;
    // onPool would block until the slicing is over, but this test must signal the stop from
    // outside while it runs, so it keeps its own pool and job.
    struct Job : juce::ThreadPoolJob
    {
        Job(Slicer& s, std::atomic<bool>& r, std::atomic<bool>& f, std::chrono::steady_clock::time_point& t)
            : juce::ThreadPoolJob("slice"), slicer(s), running(r), finished(f), returned(t)
        {
        }
        JobStatus runJob() override
        {
            juce::String path;
            running = true;
            result = slicer.sliceToWavetable(Slicer::WithPitch, path, 100.0f);
            // Taken in the job right after the return, so the time the test thread needs to wake
            // up is not measured. It is written before finished is set and read after finished is
            // seen, which orders the two threads.
            returned = std::chrono::steady_clock::now();
            finished = true;
            return jobHasFinished;
        }
        Slicer& slicer;
        std::atomic<bool>& running;
        std::atomic<bool>& finished;
        std::chrono::steady_clock::time_point& returned;
        bool result = true;
    };
    juce::ThreadPool pool(1);
    Job job(slicer, running, finished, returned);
    pool.addJob(&job, false);
    // Without this wait the stop might be signalled before the job has begun, and nothing would be
    // measured.
    while (!running)
        juce::Thread::sleep(1);
    juce::Thread::sleep(30);
    stopped = std::chrono::steady_clock::now();
    job.signalJobShouldExit();
    pool.waitForJobToFinish(&job, 5000);
    ASSERT_TRUE(finished);
    using Milliseconds = std::chrono::duration<double, std::milli>;
    // A true result means that the slicing was complete before it noticed the stop, so there is no
    // reaction time to judge.
    if (!job.result)
    {
        EXPECT_LT(Milliseconds(returned - stopped).count(), 50.0);
    }
}

//==============================================================================

TEST(WaveSlicerChains, TheFastSearchFindsTheChainsOfTheForwardWalk)
{
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial)
    {
        // The largest gap varies from 1 to 60, so crossings lie both much denser and much sparser
        // than the periods tried. Gaps of at least 1 keep the list strictly ascending.
        std::uniform_int_distribution<int> gap(1, 1 + trial % 60);
        std::vector<int> crossings;
        // The subtraction lets a list begin at 0.
        int at = gap(random) - 1;
        const int count = 5 + trial % 200;
        for (int i = 0; i < count; ++i)
        {
            crossings.push_back(at);
            at += gap(random);
        }
        // A next crossing must lie less than a quarter period from its target: 0.75, 2, 5 and
        // 14.25 samples here. The smallest period thus accepts exact hits alone.
        for (const int period : {3, 8, 20, 57})
        {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " period " << period);
            // Compares the order of the chains too. The reference keeps just the longest ones, in
            // the order of their first crossings.
            ASSERT_EQ(Slicer::findCrossingChains(crossings, period),
                      tessaly::test::literalChains(crossings, period));
        }
    }
    // Ties take the earlier crossing: 0 -> 10 (not 14) with the target 12.
    EXPECT_EQ(Slicer::findCrossingChains({0, 10, 14, 22, 34}, 12),
              tessaly::test::literalChains({0, 10, 14, 22, 34}, 12));
    // From 0 the target is 12; 10 and 14 both miss by 2, under the limit of 3, and the earlier one
    // stays. From 10 the target 22 is hit exactly, then 34. The crossing 14 aims at 26, misses 22
    // by 4 and remains alone, so it is dropped as shorter.
    EXPECT_EQ(Slicer::findCrossingChains({0, 10, 14, 22, 34}, 12).front(), (std::vector<int>{0, 10, 22, 34}));
    EXPECT_TRUE(Slicer::findCrossingChains({0, 100}, 100).empty()) << "two crossings make no chain";
}
