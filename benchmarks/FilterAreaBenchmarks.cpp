#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVMessageNames.h"
#include "dsp/filters/QXVDorrelFilter.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/instrument/QXVAMFMView.h"
#include "ui/instrument/QXVFilterModArea.h"
#include "ui/instrument/QXVFilterPanel.h"
#include "ui/instrument/QXVMixerPanel.h"

#include <benchmark/benchmark.h>

// The Engine page's right-hand area: paints of the area on each page, of a
// filter panel with its response and of the mixer with a running scope,
// beside a plain fill; the response rebuild under cutoff automation beside a
// plain copy of the record; and the publication of the two voice filter
// responses of a block, with a design change, beside two plain copies.
namespace
{
using namespace tessaly::bench;

constexpr int areaWidth = 286, areaHeight = 406;

struct PlayingProcessor
{
    PlayingProcessor()
    {
        processor.prepareToPlay(48000.0, 512);
        auto state = processor.getAudioGraphManager()->getNodeStateTree(52);
        for (const char* key :
             {"Wavetable1Active", "Filter1Active", "Filter2Active", "Filter1_ProcessTable1", "FMActive"})
            state.setProperty(key, true, nullptr);
        state.setProperty("Filter1Mode", 1, nullptr);
        state.setProperty("Filter2Mode", 20, nullptr);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
        render(midi, 8);
    }
    ~PlayingProcessor() { processor.releaseResources(); }
    void render(juce::MidiBuffer midi, int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
            midi.clear();
        }
    }
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    juce::AudioBuffer<float> buffer{juce::jmax(2, processor.getTotalNumOutputChannels()), 512};
};

void showTab(QXVFilterModArea& area, int tab)
{
    QXVMessage message{QXVMessageNames::INSTRUMENT_VIEW_TAB_CLICKED, tab, {}, {}, {}};
    area.handleMessage(&message);
}

// Args: page (3 filters, 4 FM | AM, 5 mixer), scale.
void BM_FilterAreaPaint(benchmark::State& state)
{
    PlayingProcessor playing;
    QXVFilterModArea area(&playing.processor);
    area.setBounds(0, 0, areaWidth, areaHeight);
    showTab(area, static_cast<int>(state.range(0)));
    for (int f : {1, 2})
        area.getFilterPanel(f).getResponse().step(true);
    area.getMixerPanel().getScope().step(true);
    playing.render({}, 8);
    timePaintBesideFill(
        state, areaWidth, areaHeight, [&](juce::Graphics& g) { area.paintEntireComponent(g, false); }, 1);
}
BENCHMARK(BM_FilterAreaPaint)
    ->Args({3, 1})
    ->Args({3, 2})
    ->Args({4, 1})
    ->Args({4, 2})
    ->Args({5, 1})
    ->Args({5, 2})
    ->Unit(benchmark::kMillisecond);

// A filter panel with its response drawn. Arg: scale.
void BM_FilterPanelPaint(benchmark::State& state)
{
    PlayingProcessor playing;
    QXVFilterPanel panel(&playing.processor);
    panel.setFilterIndex(1);
    panel.setVisible(true);
    panel.getResponse().step(true);
    timePaintBesideFill(state, panel.getWidth(), panel.getHeight(),
                        [&](juce::Graphics& g) { panel.paintEntireComponent(g, false); });
}
BENCHMARK(BM_FilterPanelPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The mixer while its scope runs (a new capture each paint). Arg: scale.
void BM_MixerPaintWithScope(benchmark::State& state)
{
    PlayingProcessor playing;
    QXVMixerPanel panel(&playing.processor);
    panel.setBounds(0, 0, areaWidth, areaHeight);
    panel.getScope().step(true);
    timePaintBesideFill(state, areaWidth, areaHeight,
                        [&](juce::Graphics& g)
                        {
                            playing.render({}, 4);
                            panel.paintEntireComponent(g, false);
                        });
}
BENCHMARK(BM_MixerPaintWithScope)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The curve rebuilt for a new published record each time (cutoff automation
// reaches the voice's filter), beside a plain copy of the record.
void BM_FilterResponseRebuild(benchmark::State& state)
{
    PlayingProcessor playing;
    QXVFilterPanel panel(&playing.processor);
    panel.setFilterIndex(1);
    panel.setVisible(true);
    auto& response = panel.getResponse();
    auto* cutoff = playing.processor.getParameterManager()->getParameter(298);
    QXVDorrelFilterResponse copy;
    const auto& published = response.getDrawnResponse();
    Clock::duration measured{}, reference{};
    float value = 0.2f;
    for (auto _ : state)
    {
        value = value > 0.8f ? 0.2f : value + 0.01f;
        cutoff->setValue(value);
        playing.render({}, 1);
        auto start = Clock::now();
        response.setDirty();
        response.step(true);
        measured += Clock::now() - start;
        start = Clock::now();
        copy = published;
        benchmark::DoNotOptimize(copy);
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
    state.counters["recomputes"] = static_cast<double>(response.getRecomputeCount());
}
BENCHMARK(BM_FilterResponseRebuild)->Unit(benchmark::kMicrosecond);

// The two voice filters of a block published after a cutoff change (what the
// node does at a block's end), beside two plain copies of a record.
void BM_VoiceFilterPublication(benchmark::State& state)
{
    std::array<QXVDorrelFilter, 2> filters;
    std::array<QXVDorrelFilterSnapshot, 2> snapshots;
    std::array<QXVDorrelFilterResponse, 2> records{};
    QXVDorrelFilterSettings settings;
    settings.filterMode = 1;
    for (auto& filter : filters)
    {
        filter.prepare(48000.0f, 512.0f);
        filter.updateSettings(settings, true);
    }
    const auto source = filters[0].makeResponse();
    std::uint64_t published = 0;
    Clock::duration measured{}, reference{};
    float cutoff = 400.0f;
    for (auto _ : state)
    {
        cutoff = cutoff > 8000.0f ? 400.0f : cutoff * 1.01f;
        settings.cutoff = cutoff;
        for (auto& filter : filters)
        {
            // The voice's sample step is what takes up a new design.
            filter.updateSettings(settings, true);
            float left = 0.0f, right = 0.0f;
            filter.processSample(left, right);
        }
        const auto before = snapshots[0].getPublicationNumber();
        auto start = Clock::now();
        for (size_t k = 0; k < 2; ++k)
            filters[k].publishResponse(snapshots[k]);
        measured += Clock::now() - start;
        published += snapshots[0].getPublicationNumber() - before;
        start = Clock::now();
        for (size_t k = 0; k < 2; ++k)
        {
            records[k] = source;
            benchmark::DoNotOptimize(records[k]);
        }
        reference += Clock::now() - start;
    }
    reportRatio(state, measured, reference);
    state.counters["published_share"] =
        static_cast<double>(published) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_VoiceFilterPublication)->Unit(benchmark::kMicrosecond);
} // namespace
