// Installing content into the synth on the constructed engine: a 256-frame
// user wavetable read, cut and handed over; the audio side's share of one
// install (the block-start apply to the 40 pool voices); and a 60 s stereo
// 44.1 kHz user sample loaded and converted to 48 kHz. Each against a plain
// reference in the same run: reading the file's bytes, 40 pointer copies, and
// a bare soxr_oneshot of the same audio.

#include "BenchmarkFolders.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/files/QXVCipherStream.h"
#include "managers/presets/QXVPresetManager.h"
#include "nodes/QXVTessalyNode.h"

#include <benchmark/benchmark.h>

#include <soxr.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::ScopedBenchmarkFolders;

juce::MemoryBlock wavOf(const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::MemoryOutputStream(block, false), rate,
                            static_cast<unsigned int>(audio.getNumChannels()), 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    writer.reset();
    return block;
}

juce::AudioBuffer<float> noise(int channels, int length)
{
    juce::AudioBuffer<float> audio(channels, length);
    juce::Random random(28);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, random.nextFloat() - 0.5f);
    return audio;
}

// A scrambled user content file and its record.
template <typename Record>
Record userItem(const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
{
    auto bytes = wavOf(audio, rate);
    QXVContentCipher::apply(bytes);
    const auto file = juce::File(std::getenv("TESSALY_SUPPORT_DIR")).getChildFile("User").getChildFile(name);
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.getData(), bytes.getSize());
    Record record;
    record.uuid = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    record.name = record.display_name = name.toStdString();
    record.factory = false;
    record.path = file.getFullPathName().toStdString();
    return record;
}

struct Engine
{
    // Prepared through the plug-in, as a host prepares it, so that the synth
    // knows its rate and installs convert to it.
    Engine()
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
    }
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52)); }
    TessalyAudioProcessor processor;
};

// setDBWavetable of a 256-frame file, then the hand-over's block-start apply.
void BM_InstallWavetable(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    Engine engine;
    auto& content = engine.synth().getContentHandler();
    const auto record = userItem<QXVDBWavetable>("Table.rz_table", noise(1, 256 * 2048), 44100.0);
    const juce::File file(juce::String(record.path));

    Clock::duration install{}, apply{}, reading{}, copying{};
    std::vector<std::shared_ptr<const QXVRawWavetableFrames>> copies(40);
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(content.setDBWavetable(record, 1, false));
        install += Clock::now() - start;
        start = Clock::now();
        content.applyPendingContent();
        apply += Clock::now() - start;
        content.releaseRetiredSamples();

        start = Clock::now();
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        benchmark::DoNotOptimize(bytes.getData());
        reading += Clock::now() - start;
        const auto frames = content.getInstalledFrames(1);
        start = Clock::now();
        for (auto& copy : copies)
            copy = frames;
        benchmark::DoNotOptimize(copies.data());
        copying += Clock::now() - start;
        for (auto& copy : copies)
            copy.reset();
    }
    const auto per = [&](Clock::duration d)
    { return tessaly::bench::nanosecondsPer(d, state.iterations()) / 1000.0; };
    state.counters["install_us"] = per(install);
    state.counters["read_bytes_us"] = per(reading);
    state.counters["install_ratio"] = per(install) / per(reading);
    state.counters["apply_us"] = per(apply);
    state.counters["pointer_copies_us"] = per(copying);
    state.counters["apply_ratio"] = per(apply) / per(copying);
}
BENCHMARK(BM_InstallWavetable)->Unit(benchmark::kMillisecond)->Iterations(5);

// setDBSamplerSample of a 60 s stereo 44.1 kHz file at 48 kHz, against a
// bare conversion of the same audio.
void BM_InstallSamplerSample(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    Engine engine;
    auto& content = engine.synth().getContentHandler();
    const int length = 60 * 44100;
    const auto audio = noise(2, length);
    const auto record = userItem<QXVDBSample>("Long.rz_wav", audio, 44100.0);
    const auto outLength = static_cast<size_t>(std::ceil(length * 48000.0 / 44100.0));
    std::vector<float> out(outLength);

    Clock::duration install{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(content.setDBSamplerSample(record, false));
        content.applyPendingContent();
        install += Clock::now() - start;
        content.releaseRetiredSamples();

        start = Clock::now();
        const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const auto quality = soxr_quality_spec(SOXR_24_BITQ, 0);
        for (int c = 0; c < 2; ++c)
        {
            size_t done = 0;
            soxr_oneshot(44100.0, 48000.0, 1, audio.getReadPointer(c), static_cast<size_t>(length), nullptr,
                         out.data(), out.size(), &done, &io, &quality, nullptr);
            benchmark::DoNotOptimize(out.data());
        }
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, install, reference);
}
BENCHMARK(BM_InstallSamplerSample)->Unit(benchmark::kMillisecond)->Iterations(3);

// The repair of a host state saved by version 0.1.9 on the full default graph:
// the synth node's state upgrade, then every validation, against copying the
// synth node's state tree once.
void BM_UpgradeStateAndValidations(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    Engine engine;
    auto& synth = engine.synth();
    engine.processor.getPresetManager()->getPresetMeta().version = "0.1.9";

    Clock::duration repair{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        synth.upgradeState(true);
        synth.getMessageHandler().performStateValidations();
        repair += Clock::now() - start;

        start = Clock::now();
        auto copy = synth.nodeState.createCopy();
        benchmark::DoNotOptimize(copy);
        reference += Clock::now() - start;
    }
    tessaly::bench::reportRatio(state, repair, reference);
}
BENCHMARK(BM_UpgradeStateAndValidations)->Unit(benchmark::kMicrosecond)->Iterations(50);
} // namespace
