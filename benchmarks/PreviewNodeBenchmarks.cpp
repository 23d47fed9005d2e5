// The browser preview node: its block at 48 kHz, blocks of 64 and 512, while
// playing a 30-second stereo preview and while idle, each against a plain
// gain copy of the same samples in the same run; and the time from a play
// request by uuid to the start notice with a 10-second file on disk.

#include "BenchmarkFolders.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/backend/QXVBackendContentManager.h"
#include "managers/database_manager/QXVDatabaseManager.h"
#include "managers/database_manager/services/QXVDatabaseRecords.h"
#include "managers/files/QXVCipherStream.h"
#include "nodes/QXVAudioPreviewNode.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;

// A sine with a peak of 0.5, the right channel one radian ahead of the left. The step per sample
// is fixed, so the pitch follows the rate: about 500 Hz at 48 kHz and 459 Hz at 44.1 kHz.
juce::AudioBuffer<float> stereoTone(double seconds, double rate)
{
    juce::AudioBuffer<float> audio(2, static_cast<int>(seconds * rate));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(c, i, 0.5f * std::sin(0.0654f * static_cast<float>(i) + static_cast<float>(c)));
    return audio;
}

// Relies on the graph holding a QXVAudioPreviewNode under id 173, which has to be true as soon as
// the processor is constructed.
QXVAudioPreviewNode& previewOf(TessalyAudioProcessor& processor)
{
    return *dynamic_cast<QXVAudioPreviewNode*>(processor.getGraph()->getNode(173));
}

// args: block size, playing (1) or idle (0).
void BM_PreviewNodeBlock(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    const bool playing = state.range(1) != 0;
    TessalyAudioProcessor processor;
    auto& node = previewOf(processor);
    node.prepareToPlay(48000.0, block);
    // Made at the rate the node was prepared for; 30 seconds are 1,440,000 samples per channel.
    const auto source = stereoTone(30.0, 48000.0);
    juce::AudioBuffer<float> buffer(2, block), plain(2, block);
    juce::MidiBuffer midi;
    if (playing)
    {
        node.play(source, "bench", QXVAudioPreviewNode::ContentKind::sample);
        // One untimed block takes the work of starting the playback out of the measurement.
        node.processBlock(buffer, midi);
    }

    Clock::duration measured{}, reference{};
    int position = 0;
    for (auto _ : state)
    {
        // Rewinds shortly before the end so that the playing case does not turn idle midway. With
        // blocks of 512 this happens past sample 1,437,952. The seek and the message loop run
        // before t0 and are not counted.
        if (playing && node.getPlayPosition() > source.getNumSamples() - 4 * block)
        {
            node.seekToFraction(0.0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
        }
        const auto t0 = Clock::now();
        node.processBlock(buffer, midi);
        const auto t1 = Clock::now();
        // The least a player could do with the same block: read both channels, scale them and
        // write them out.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::copyWithMultiply(plain.getWritePointer(c),
                                                          source.getReadPointer(c, position), 0.5f, block);
        const auto t2 = Clock::now();
        // Advances only if another whole block fits after the next position, so the copy cannot
        // read past the source; otherwise it starts again at 0.
        position = position + 2 * block < source.getNumSamples() ? position + block : 0;
        measured += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::DoNotOptimize(plain.getReadPointer(0));
    }
    reportRatio(state, measured, reference);
}
// Four runs: each block size once playing and once idle.
BENCHMARK(BM_PreviewNodeBlock)->ArgsProduct({{64, 512}, {1, 0}});

// The wall time from AUDIO_PREVIEW_NODE_PLAY_CONTENT to
// AUDIO_PREVIEW_NODE_STARTED_PLAYBACK for a 10-second 44.1 kHz stereo factory
// sample, read, descrambled and converted to 48 kHz; blocks of 512 run meanwhile.
void BM_PreviewPlayToStart(benchmark::State& state)
{
    tessaly::bench::ScopedBenchmarkFolders folders;
    QXVBackendContentManager::getDefaultFactoryFolder().createDirectory();
    TessalyAudioProcessor processor;
    // Lets messages from the start-up be handled before the sample is set up and timed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    auto& node = previewOf(processor);
    node.prepareToPlay(48000.0, 512);

    const std::string uuid = "7b8c9d0e-1f2a-4b3c-8d4e-5f6a7b8c9d0e";
    auto* content = processor.getBackendContentManager();
    // The file has to be at the path the content manager gives for this uuid, since the request
    // below carries the uuid and no path.
    const auto file = content->getSampleContentFile(uuid, 0);
    {
        juce::MemoryBlock bytes;
        juce::WavAudioFormat wav;
        const auto audio = stereoTone(10.0, 44100.0);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(bytes, false), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        // Destroying the writer completes the WAV header and releases its stream, which trims the
        // block to its final size; the bytes must not be scrambled before that.
        writer.reset();
        // Scrambled in place, so that the file on disk is in the form factory content is read back
        // from and the descrambling is part of the measured time.
        QXVContentCipher::apply(bytes.getData(), bytes.getSize());
        file.getParentDirectory().createDirectory();
        file.replaceWithData(bytes.getData(), bytes.getSize());
    }
    QXVDBSample record;
    record.uuid = uuid;
    record.name = record.display_name = "Bench";
    record.factory = true;
    // Stores the record under the same uuid as the file, marked as factory content, before the
    // first request goes out.
    processor.getDatabaseManager()->getRecords()->upsertRecord(record);

    struct Starts : QXVMessageListener
    {
        using QXVMessageListener::QXVMessageListener;
        // Needs no look at the message, because the listener is registered for the started notice
        // alone.
        void handleMessage(const QXVMessage*) override { ++count; }
        int count = 0;
    } starts(&processor);
    starts.listenForMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STARTED_PLAYBACK);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    double totalMs = 0.0, handlerMs = 0.0;
    const QXVMessage request{QXVMessageNames::AUDIO_PREVIEW_NODE_PLAY_CONTENT, juce::String(uuid), 0, {}, {}};
    for (auto _ : state)
    {
        const int before = starts.count;
        const auto t0 = Clock::now();
        // The bus delivers the request to the node's handler on the message thread.
        node.handleMessage(&request);
        // Covers just the handler call itself; totalMs below uses the same t0 and so includes it.
        handlerMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Dispatches messages and processes audio blocks by turns, as the start may need both. The
        // wait ends when the count moves or after 20 seconds, so a start that fails cannot hang
        // the run.
        while (starts.count == before && std::chrono::duration<double>(Clock::now() - t0).count() < 20.0)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
            node.processBlock(buffer, midi);
        }
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        state.PauseTiming();
        // Stops the preview and gives the node 20 short rounds of messages and blocks to wind
        // down, so that the next request starts from rest. totalMs was taken before this and does
        // not include it.
        processor.getMessageManager()->postMessage(QXVMessageNames::AUDIO_PREVIEW_NODE_STOP, {}, {}, {}, {});
        for (int i = 0; i < 20; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
            node.processBlock(buffer, midi);
        }
        state.ResumeTiming();
    }
    state.counters["play_to_start_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["handler_ms"] = handlerMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PreviewPlayToStart)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace
