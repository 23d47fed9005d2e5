// Content files: reading through the descrambling stream and reading a long
// sample whole. Each benchmark runs a plain reference in the same run and
// reports the ratio. (Queueing content issues: ServiceBenchmarks.)

#include "managers/files/QXVBrenvikAudioFormats.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/files/QXVContentFiles.h"
#include "support/ScopedTestFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

// Runs the reference as often as the measured loop ran and adds the counters. It must be called
// after that loop, when the iteration count is final. With 100 iterations of one unit, 2,000,000
// ns measured and 1,000,000 ns for the reference, it reports 20,000 ns and 10,000 ns per unit and
// a ratio of 2.
void reportAgainstReference(benchmark::State& state, Clock::duration measured, const char* unitName,
                            double unitsPerIteration, const std::function<void()>& reference)
{
    const auto iterations = state.iterations();
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
        reference();
    const auto referenceTime = Clock::now() - start;
    const double count = double(iterations) * unitsPerIteration;
    // The unit name becomes part of the counter's name, for example ns_per_MiB.
    state.counters[juce::String("ns_per_" + juce::String(unitName)).toStdString()] =
        nanoseconds(measured) / count;
    state.counters["reference_ns"] = nanoseconds(referenceTime) / count;
    // Both times cover the same number of iterations and units, so the totals can be divided
    // directly.
    state.counters["ratio"] = nanoseconds(measured) / nanoseconds(referenceTime);
}

// A format manager that knows the framework's basic formats and the two content formats. It owns
// the registered formats and deletes them with itself; false means that neither becomes the
// default format.
struct ContentFormats : juce::AudioFormatManager
{
    ContentFormats()
    {
        registerBasicFormats();
        registerFormat(new QXVBrenvikWavFormat(), false);
        registerFormat(new QXVBrenvikMP3Format(), false);
    }
};

// Makes a 16-bit WAV file in memory with a half-scale sine in each channel.
juce::MemoryBlock wavOf(int channels, int frames, double rate)
{
    juce::AudioBuffer<float> audio(channels, frames);
    // The factor c + 1 gives each channel its own pitch. At 44.1 kHz a step of 0.01 radians is
    // about 70 Hz, and the second channel runs at twice that.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample(c, i, static_cast<float>(0.5 * std::sin(0.01 * i * (c + 1))));
    juce::MemoryBlock block;
    {
        // The inner scope destroys the writer, and with it the stream it owns, before the block is
        // returned. Only then are the header's final lengths written and the block trimmed to the
        // bytes used.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(block, false), rate,
                                static_cast<unsigned int>(channels), 16, {}, 0));
        writer->writeFromAudioSampleBuffer(audio, 0, frames);
    }
    return block;
}

//==============================================================================
// 1 MiB read through the descrambling stream against the same read of the
// plain bytes from memory.
void BM_CipherStreamRead(benchmark::State& state)
{
    // 1 << 20 is 1,048,576 bytes, which is why the report below counts one MiB per iteration.
    juce::MemoryBlock bytes(1 << 20);
    juce::MemoryBlock into(1 << 20);
    Clock::duration measured{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // Building the stream lies inside the timed part, as it does in the reference. The memory
        // stream keeps no copy of the bytes, so the block has to outlive it.
        QXVCipherStreamInput input(new juce::MemoryInputStream(bytes, false), true);
        benchmark::DoNotOptimize(input.read(into.getData(), static_cast<int>(into.getSize())));
        measured += Clock::now() - start;
    }
    reportAgainstReference(state, measured, "MiB", 1.0,
                           [&]
                           {
                               juce::MemoryInputStream input(bytes, false);
                               benchmark::DoNotOptimize(
                                   input.read(into.getData(), static_cast<int>(into.getSize())));
                           });
}
BENCHMARK(BM_CipherStreamRead)->Unit(benchmark::kMicrosecond);

// A 60 s stereo 44.1 kHz 16-bit sample read whole from its scrambled content
// file (open, checks, decode, sanitising) against the framework's WAV reader
// reading the plain file into a buffer of the same size.
void BM_ReadSampleFile60sStereo(benchmark::State& state)
{
    // Declared first and therefore destroyed last, after everything below that uses files in these
    // folders.
    tessaly::test::ScopedTestFolders folders;
    const auto plainBytes = wavOf(2, 44100 * 60, 44100.0);
    auto scrambled = plainBytes;
    // The cipher works in place, so it gets a copy and plainBytes stays readable for the reference
    // file.
    QXVContentCipher::apply(scrambled);
    const auto content = folders.root().getChildFile("sample.rz_wav");
    const auto plain = folders.root().getChildFile("sample.wav");
    content.replaceWithData(scrambled.getData(), scrambled.getSize());
    plain.replaceWithData(plainBytes.getData(), plainBytes.getSize());
    ContentFormats formats;

    Clock::duration measured{};
    for (auto _ : state)
    {
        // A new empty buffer each pass puts its allocation inside the measured time. Kept across
        // passes, it could reuse its memory and make later reads look cheaper. The reference
        // allocates its buffer each time too.
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        const auto start = Clock::now();
        const auto status = QXVContentFiles::readSampleFile(formats, content, audio, rate);
        measured += Clock::now() - start;
        if (status != QXVIOHelpers::Status::Success)
            state.SkipWithError("the sample did not load");
        benchmark::DoNotOptimize(audio.getReadPointer(0));
    }
    juce::WavAudioFormat wav;
    reportAgainstReference(state, measured, "file", 1.0,
                           [&]
                           {
                               // The reader takes over the released stream, and true has it
                               // deleted if no reader can be made, so it is freed either way.
                               // Opening the file counts towards the reference, as it does for the
                               // content file.
                               std::unique_ptr<juce::AudioFormatReader> reader(
                                   wav.createReaderFor(plain.createInputStream().release(), true));
                               juce::AudioBuffer<float> audio(2, static_cast<int>(reader->lengthInSamples));
                               reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
                               benchmark::DoNotOptimize(audio.getReadPointer(0));
                           });
}
// Fixes the count at five whole-file reads, so the reference also runs five times.
BENCHMARK(BM_ReadSampleFile60sStereo)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
