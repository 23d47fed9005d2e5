// Content files and content issues: reading through the descrambling stream,
// reading a long sample whole, and queueing missing-content issues. Each
// benchmark runs a plain reference in the same run and reports the ratio.

#include "managers/QXVActionableIssueManager.h"
#include "managers/QXVIssues.h"
#include "managers/content/QXVBrenvikAudioFormats.h"
#include "managers/content/QXVCipherStream.h"
#include "managers/content/QXVContentFiles.h"
#include "support/ScopedTestFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

void reportAgainstReference(benchmark::State& state, Clock::duration measured, const char* unitName,
                            double unitsPerIteration, const std::function<void()>& reference)
{
    const auto iterations = state.iterations();
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
        reference();
    const auto referenceTime = Clock::now() - start;
    const double count = double(iterations) * unitsPerIteration;
    state.counters[juce::String("ns_per_" + juce::String(unitName)).toStdString()] =
        nanoseconds(measured) / count;
    state.counters["reference_ns"] = nanoseconds(referenceTime) / count;
    state.counters["ratio"] = nanoseconds(measured) / nanoseconds(referenceTime);
}

struct ContentFormats : juce::AudioFormatManager
{
    ContentFormats()
    {
        registerBasicFormats();
        registerFormat(new QXVBrenvikWavFormat(), false);
        registerFormat(new QXVBrenvikMP3Format(), false);
    }
};

juce::MemoryBlock wavOf(int channels, int frames, double rate)
{
    juce::AudioBuffer<float> audio(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample(c, i, static_cast<float>(0.5 * std::sin(0.01 * i * (c + 1))));
    juce::MemoryBlock block;
    {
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
    juce::MemoryBlock bytes(1 << 20);
    juce::MemoryBlock into(1 << 20);
    Clock::duration measured{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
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
    tessaly::test::ScopedTestFolders folders;
    const auto plainBytes = wavOf(2, 44100 * 60, 44100.0);
    auto scrambled = plainBytes;
    QXVContentCipher::apply(scrambled);
    const auto content = folders.root().getChildFile("sample.rz_wav");
    const auto plain = folders.root().getChildFile("sample.wav");
    content.replaceWithData(scrambled.getData(), scrambled.getSize());
    plain.replaceWithData(plainBytes.getData(), plainBytes.getSize());
    ContentFormats formats;

    Clock::duration measured{};
    for (auto _ : state)
    {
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
                               std::unique_ptr<juce::AudioFormatReader> reader(
                                   wav.createReaderFor(plain.createInputStream().release(), true));
                               juce::AudioBuffer<float> audio(2, static_cast<int>(reader->lengthInSamples));
                               reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
                               benchmark::DoNotOptimize(audio.getReadPointer(0));
                           });
}
BENCHMARK(BM_ReadSampleFile60sStereo)->Unit(benchmark::kMillisecond)->Iterations(5);

//==============================================================================
// Queueing a missing-content issue with 100 content issues queued: a new one,
// and one whose identity is queued already; against the bare insert and
// erase on a deque of 100.
void BM_AddContentIssueTo100(benchmark::State& state)
{
    const bool duplicate = state.range(0) != 0;
    const auto issueFor = [](int i)
    {
        QXVDBSample record;
        record.uuid =
            "5c1d2e3f-4a5b-4c6d-8e7f-" + juce::String::toHexString(0x100000000000LL + i).toStdString();
        record.name = "Sample " + std::to_string(i) + ".wav";
        record.path = "/home/user/Samples/" + record.name;
        record.factory = i % 2 == 0;
        std::shared_ptr<QXVIssues::IssueBase> issue;
        if (record.factory)
            issue = std::make_shared<QXVIssues::MissingFactoryContent<QXVDBSample>>(nullptr, record);
        else
            issue = std::make_shared<QXVIssues::MissingUserContent<QXVDBSample>>(nullptr, record);
        return issue;
    };
    QXVActionableIssueManager queue(nullptr);
    for (int i = 0; i < 100; ++i)
        queue.addIssue(issueFor(i), false, false);
    auto copyOfQueued = issueFor(51);
    auto fresh = issueFor(1000);

    Clock::duration measured{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        queue.addIssue(duplicate ? copyOfQueued : fresh, true, true);
        measured += Clock::now() - start;
        if (!duplicate)
            queue.removeIssue(fresh);
    }
    std::deque<std::shared_ptr<QXVIssues::IssueBase>> plain;
    for (int i = 0; i < 100; ++i)
        plain.push_back(issueFor(i));
    reportAgainstReference(state, measured, "add", 1.0,
                           [&]
                           {
                               plain.insert(plain.begin() + 2, fresh);
                               benchmark::DoNotOptimize(plain.size());
                               plain.erase(plain.begin() + 2);
                           });
    state.SetLabel(duplicate ? "duplicate refused" : "new issue queued");
}
BENCHMARK(BM_AddContentIssueTo100)->Arg(1)->Arg(0)->ArgName("duplicate");
} // namespace
