#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVSupportFolders.h"
#include "nodes/QXVMidiManipulatorNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/keyboard/QXVChordGenPanel.h"
#include "ui/keyboard/QXVScaleDegreePanel.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

// The chord generator panel: its full paint at scale 1 and 2 beside a plain
// fill of its 718 x 82 area; the chord preset menu and a next-preset step over
// 500 presets in 20 folders beside reading one preset file's bytes (a step
// without audio, whose fade returns at once, and with a render thread playing
// at real-time pace, whose fade waits for its ramp); one dice press beside a
// plain hand-over of the chord settings.
namespace
{
using namespace tessaly::bench;

void writeBank(int folders, int perFolder)
{
    const auto bank = getSubPresetsSubfolder(QXVChordGenPanel::presetFolderName);
    for (int f = 0; f < folders; ++f)
    {
        const auto folder = bank.getChildFile(f == 0 ? juce::String("User") : "Folder " + juce::String(f));
        folder.createDirectory();
        for (int i = 0; i < perFolder; ++i)
        {
            juce::String xml =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CHORD_GEN_SETTINGS ChordPresetName=\"Set " +
                juce::String(f) + "-" + juce::String(i) + "\">\r\n<Meta/>\r\n";
            for (int d = 0; d < 7; ++d)
                xml << "<CHORD_" << d << " CHORD_TYPE=\"" << (i % 3) << "\" VOICING_TYPE=\"" << (d % 3)
                    << "\" ADD_SEVENTH=\"1\"/>\r\n";
            xml << "</CHORD_GEN_SETTINGS>\r\n";
            folder.getChildFile("Set " + juce::String(i) + ".xml").replaceWithText(xml);
        }
    }
}

void BM_ChordPanelPaint(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    QXVChordGenPanel panel(&processor);
    panel.setSize(718, 82);
    panel.setChordGeneratorActive(true);
    timePaintBesideFill(state, 718, 82, [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_ChordPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg 0: the menu; 1: a next step with audio stopped; 2: a next step while a
// render thread plays at real-time pace.
void BM_ChordPresetBar(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    writeBank(20, 25);
    TessalyAudioProcessor processor;
    QXVChordGenPanel panel(&processor);
    panel.setSize(718, 82);
    const auto oneFile =
        getSubPresetsSubfolder(QXVChordGenPanel::presetFolderName).getChildFile("User/Set 3.xml");

    std::atomic<bool> stop{false};
    std::thread render;
    if (state.range(0) == 2)
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        processor.getAudioGraphManager()->getNodeStateTree(51).setProperty("ChordActive", true, nullptr);
        render = std::thread(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, 512);
                for (int n = 0; !stop; ++n)
                {
                    // A key struck every block, so that the output sounds
                    // (a chord preset load ends the chords it holds).
                    juce::MidiBuffer midi;
                    midi.addEvent(juce::MidiMessage::noteOff(1, 60 + (n + 11) % 12), 0);
                    midi.addEvent(juce::MidiMessage::noteOn(1, 60 + n % 12, 0.8f), 1);
                    buffer.clear();
                    processor.processBlock(buffer, midi);
                    std::this_thread::sleep_for(std::chrono::microseconds(10667));
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        if (state.range(0) == 0)
        {
            std::vector<juce::String> files;
            int reveal = 0;
            benchmark::DoNotOptimize(panel.buildChordPresetMenu(files, reveal).getNumItems());
        }
        else
        {
            panel._loadNextChordPreset();
        }
        measured += Clock::now() - start;

        start = Clock::now();
        juce::MemoryBlock bytes;
        oneFile.loadFileAsData(bytes);
        benchmark::DoNotOptimize(bytes.getSize());
        reference += Clock::now() - start;
    }
    stop = true;
    if (render.joinable())
    {
        render.join();
        processor.releaseResources();
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_ChordPresetBar)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ChordDice(benchmark::State& state)
{
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    QXVChordGenPanel panel(&processor);
    panel.setSize(718, 82); // the first layout selects degree I
    auto& generator = dynamic_cast<QXVMidiManipulatorNode*>(processor.getAudioGraphManager()->getNode(51))
                          ->getChordGenerator();
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        panel._randomizeSelectedChord();
        measured += Clock::now() - start;
        start = Clock::now();
        auto copy = generator.getSettings();
        generator.setSettings(copy);
        reference += Clock::now() - start;
    }
    // The posted degree messages are dropped with the processor.
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_ChordDice)->Unit(benchmark::kMicrosecond);
} // namespace
