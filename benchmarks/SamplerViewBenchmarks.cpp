#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "SampleSourceBenchmarks.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "managers/session/QXVMessageManager.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/sources/QXVSampleDropTarget.h"
#include "ui/sources/QXVSamplerPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

// The sampler's views: the waveform's paint with a 60-second sample, with 40
// held notes (their play heads) and without, beside a plain fill; a full
// paint of the panel beside a fill; the idle frame of an open panel over a
// silent node beside the display voice's poll alone; and the import of one
// large WAV from the drop to the loaded message, with the longest stall of
// the message thread while it runs.
namespace
{
using namespace tessaly::bench;

void installLongSample(TessalyAudioProcessor& processor, int seconds)
{
    installSynthSample(processor, QXVTessalyNode_ContentHandler::SampleTarget::sampler, seconds, 0.00001f);
}

// Args: scale, held notes (0 or 40).
void BM_SamplerWaveformPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    auto state52 = processor.getAudioGraphManager()->getNodeStateTree(52);
    state52.setProperty("SamplerActive", true, nullptr);
    state52.setProperty("SamplerPlaybackMode", 1, nullptr);
    installLongSample(processor, 60);
    QXVSamplerPanel panel(&processor);
    panel.setBounds(0, 0, 340, 406);
    auto& waveform = panel.getWaveformControls().getWaveform();
    waveform.takeSample();
    juce::MidiBuffer midi;
    for (int n = 0; n < state.range(1); ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 30 + n, 0.8f), 0);
    renderBlocks(processor, midi, 20);
    synthNode(processor).getVoiceHandler().pollDisplayVoice();
    int heads = 0;
    for (auto* voice : synthNode(processor).getVoiceHandler().voices)
        heads += voice->getSamplerHead().position >= 0.0 ? 1 : 0;
    timePaintBesideFill(state, waveform.getWidth(), waveform.getHeight(),
                        [&](juce::Graphics& g) { waveform.paintEntireComponent(g, false); });
    state.counters["heads"] = heads;
    processor.releaseResources();
}
BENCHMARK(BM_SamplerWaveformPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 40})
    ->Args({2, 40})
    ->Unit(benchmark::kMillisecond);

// Arg: scale. The whole panel with a 60-second sample.
void BM_SamplerPanelPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.getAudioGraphManager()->getNodeStateTree(52).setProperty("SamplerActive", true, nullptr);
    installLongSample(processor, 60);
    QXVSamplerPanel panel(&processor);
    panel.setBounds(0, 0, 340, 406);
    timePaintBesideFill(state, 340, 406, [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_SamplerPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The frame of an open panel over a prepared, silent node without a sample
// (µs per frame) beside the display voice's poll alone.
void BM_SamplerPanelIdleFrame(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    processor.getAudioGraphManager()->getNodeStateTree(52).setProperty("SamplerActive", true, nullptr);
    QXVSamplerPanel panel(&processor);
    panel.setBounds(0, 0, 340, 406);
    auto& waveform = panel.getWaveformControls().getWaveform();
    Clock::duration measured{}, reference{};
    double t = 1.0;
    for (auto _ : state)
    {
        t += 1.0 / 60.0;
        auto start = Clock::now();
        waveform.handleFrame(t);
        measured += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(synthNode(processor).getVoiceHandler().pollDisplayVoice());
        reference += Clock::now() - start;
    }
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    state.counters["poll_us"] = nanosecondsPer(reference, state.iterations()) / 1000.0;
    reportRatio(state, measured, reference);
    state.counters["repaints"] = waveform.getFrameRepaints();
    processor.releaseResources();
}
BENCHMARK(BM_SamplerPanelIdleFrame);

// Arg: megabytes of a 16-bit stereo 44.1 kHz WAV. The drop of one file to
// SAMPLER_NEW_SAMPLE_LOADED (ms) and the longest single dispatch of the
// message loop meanwhile (stall_ms).
void BM_SamplerDropImport(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    processor.prepareToPlay(48000.0, 64);
    const auto file = folders.root.getChildFile("big.wav");
    {
        const juce::int64 frames = state.range(0) * 1000000 / 4;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(out.get(), 44100.0, 2, 16, {}, 0));
        out.release();
        juce::AudioBuffer<float> block(2, 65536);
        for (int i = 0; i < 65536; ++i)
        {
            block.setSample(0, i, std::sin(0.01f * static_cast<float>(i)));
            block.setSample(1, i, block.getSample(0, i));
        }
        for (juce::int64 done = 0; done < frames; done += 65536)
            writer->writeFromAudioSampleBuffer(block, 0,
                                               static_cast<int>(std::min<juce::int64>(65536, frames - done)));
    }
    QXVSamplerPanel panel(&processor);
    panel.setBounds(0, 0, 340, 406);
    auto& waveform = panel.getWaveformControls().getWaveform();
    std::vector<double> totals, stalls;
    for (auto _ : state)
    {
        int loaded = 0;
        QXVMessageListener listener(&processor);
        listener.messageHandler = [&loaded](const QXVMessage*) { ++loaded; };
        listener.listenForMessage(QXVMessageNames::SAMPLER_NEW_SAMPLE_LOADED);
        const auto start = Clock::now();
        double longest = 0.0;
        {
            const auto t = Clock::now();
            waveform.filesDropped({file.getFullPathName()}, 0, 0);
            longest = milliseconds(Clock::now() - t);
        }
        while (loaded == 0 && milliseconds(Clock::now() - start) < 60000.0)
        {
            const auto t = Clock::now();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            longest = std::max(longest, milliseconds(Clock::now() - t) - 1.0);
        }
        totals.push_back(milliseconds(Clock::now() - start));
        stalls.push_back(longest);
        processor.getAudioGraphManager()->getNodeStateTree(52).setProperty("SamplerSampleUUID", "", nullptr);
    }
    state.counters["import_ms"] = median(totals);
    state.counters["stall_ms"] = median(stalls);
    // The first drop replaces an empty sample; later ones free the one before.
    state.counters["first_stall_ms"] = stalls.empty() ? 0.0 : stalls.front();
    processor.releaseResources();
}
BENCHMARK(BM_SamplerDropImport)->Arg(50)->Arg(200)->Iterations(2)->Unit(benchmark::kMillisecond);
} // namespace
