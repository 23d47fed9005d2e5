/*
 * Drives the create-wavetable panel without a window and reports what its paint and a large-file
 * refusal cost. Both benchmarks start from a prepared processor whose start-up jobs have had time
 * to drain, then set the panel's members directly. The stall benchmark hands the panel a generated
 * file and turns the message loop itself until an issue appears, timing each turn. It keeps maxima
 * rather than sums, because an average would hide the one long step a user notices.
 */
#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "dsp/wavetables/QXVWaveSlicer.h"
#include "managers/jobs/QXVThreadPoolManager.h"
#include "managers/notices/QXVActionableIssueManager.h"
#include "ui/sources/QXVCreateWavetablePanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

// The create-wavetable panel: its paint in software at scale 1 and 2 in the
// option state (0) and the slicing state (2), beside a plain fill; and the
// message thread's longest step while a 100 MB WAV is chosen, checked and
// refused by the slicing job and by the existing-wavetable import (goal: no
// step above 20 ms), beside an idle step of the same loop.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

struct PreparedProcessor
{
    PreparedProcessor()
    {
        processor.prepareToPlay(48000.0, 512);
        auto* pools = processor.getThreadPoolManager();
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        // The loop has to turn while waiting, so that callbacks posted to the message thread can
        // run. After 10 seconds the wait gives up silently and the benchmark goes on with whatever
        // jobs remain.
        while (pools->getNumJobs() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    ~PreparedProcessor() { processor.releaseResources(); }

    // Declared before the processor, so the folders are set up first and outlive it on
    // destruction.
    tessaly::bench::ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
};

void BM_CreateWavetablePanelPaint(benchmark::State& state)
{
    PreparedProcessor prepared;
    QXVCreateWavetablePanel panel(&prepared.processor);
    panel.setOscillatorIndex(1);
    panel.setBounds(0, 0, QXVCreateWavetablePanel::panelWidth, QXVCreateWavetablePanel::panelHeight);
    // The state is set by hand, so the visible children must be refreshed afterwards to match it.
    // The first benchmark argument, the scale, is not read here but left to the paint helper.
    panel.state = static_cast<int>(state.range(1));
    panel._updateVisibleComponents();
    timePaintBesideFill(state, QXVCreateWavetablePanel::panelWidth, QXVCreateWavetablePanel::panelHeight,
                        [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_CreateWavetablePanelPaint)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 2})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond);

// A 16-bit mono WAV whose header claims 100 MB of audio, the data sparse.
juce::File writeLargeWav(const juce::File& file)
{
    const std::uint32_t dataBytes = 100u * 1024u * 1024u;
    file.getParentDirectory().createDirectory();
    juce::MemoryOutputStream header;
    header.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 104,857,600 + 44 - 8 = 104,857,636.
    header.writeInt(static_cast<int>(dataBytes + 36));
    header.write("WAVEfmt ", 8);
    header.writeInt(16);
    header.writeShort(1);
    header.writeShort(1);
    header.writeInt(44100);
    header.writeInt(88200);
    header.writeShort(2);
    header.writeShort(16);
    header.write("data", 4);
    header.writeInt(static_cast<int>(dataBytes));
    file.replaceWithData(header.getData(), header.getDataSize());
    // Stretches the 44-byte header to 104,857,644 bytes; the added part reads as zeros. It must
    // follow the header write, which replaces the whole file, and it throws if the file cannot be
    // resized.
    std::filesystem::resize_file(file.getFullPathName().toStdString(),
                                 44 + static_cast<std::uintmax_t>(dataBytes));
    return file;
}

// Argument: the processing mode (1 Synth: the slicer's load; 2 an existing
// wavetable: the single import's check).
void BM_CreateWavetableLargeFileStall(benchmark::State& state)
{
    PreparedProcessor prepared;
    auto* issues = prepared.processor.getActionableIssueManager();
    QXVCreateWavetablePanel panel(&prepared.processor);
    panel.setOscillatorIndex(1);
    panel.setBounds(0, 0, QXVCreateWavetablePanel::panelWidth, QXVCreateWavetablePanel::panelHeight);
    const auto large = writeLargeWav(juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                         .getChildFile("tessaly-bench-large.wav"));
    double longest = 0.0, idle = 0.0;
    for (auto _ : state)
    {
        // An issue left from the previous iteration would end the wait below at once, before the
        // new file was refused.
        for (const auto& issue : issues->getIssues())
            issues->removeIssue(issue);
        const auto timed = [](const std::function<void()>& step)
        {
            const auto start = Clock::now();
            step();
            return milliseconds(Clock::now() - start);
        };
        longest = std::max(longest, timed(
                                        [&]
                                        {
                                            panel.setVisible(true);
                                            panel._onFilesChosen({large}, static_cast<int>(state.range(0)));
                                        }));
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        // The new issue marks the end of the refusal. Without one the loop stops after 20 seconds
        // and the longest step so far still counts.
        while (issues->getNumIssues() == 0 && juce::Time::getMillisecondCounter() < end)
            longest = std::max(longest,
                               timed([] { juce::MessageManager::getInstance()->runDispatchLoopUntil(0); }));
        idle = std::max(idle, timed([] { juce::MessageManager::getInstance()->runDispatchLoopUntil(0); }));
    }
    large.deleteFile();
    state.counters["longest_step_ms"] = longest;
    state.counters["idle_step_ms"] = idle;
    state.counters["ratio"] = idle > 0.0 ? longest / idle : 0.0;
}
BENCHMARK(BM_CreateWavetableLargeFileStall)
    ->Arg(QXVWaveSlicer_Tessaly::Synth)
    ->Arg(QXVWaveSlicer_Tessaly::ExistingWavetable)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
} // namespace
