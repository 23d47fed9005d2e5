#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/modulation/QXVADSRContainer.h"
#include "ui/modulation/QXVADSRControl.h"
#include "ui/modulation/QXVSynthEnvelopeFollowerContainer.h"
#include "ui/modulation/QXVWaveformDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include <cstring>

// The modulator editors bound to a prepared processor's nodes: full paints of
// the envelope container and control, the follower editor with a full trace
// and the LFO display, each beside a plain fill; the envelope control's frame
// when nothing changed beside a plain read of the node's display record; the
// follower display's frame with 0 and 500 waiting values beside the plain
// reads of those values; and the LFO node's snapshot publication beside a
// plain copy of the same bytes.
namespace
{
using namespace tessaly::bench;

struct Bench
{
    Bench()
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        activate(11);
        activate(13);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    ~Bench() { processor.releaseResources(); }

    void activate(int module)
    {
        auto* graph = processor.getAudioGraphManager();
        for (int g = 0; g < 9; ++g)
            if (auto* group = graph->getProcessorGroup(g))
                for (int i = 0; i < group->members.size(); ++i)
                    if (group->members[i]->moduleNumber == module)
                        group->setActiveSlot(i);
    }
    QXVProcessorNodeBase& node(int module) { return *processor.getAudioGraphManager()->getNode(module); }

    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
};

std::unique_ptr<QXVADSRContainer> makeEnvelope(Bench& bench, int module)
{
    auto container = std::make_unique<QXVADSRContainer>(&bench.processor);
    container->setSize(998, 142);
    container->setVisible(true);
    container->bindToModule(module);
    return container;
}

// Arg: scale.
void BM_EnvelopeContainerPaint(benchmark::State& state)
{
    Bench bench;
    auto container = makeEnvelope(bench, 8);
    timePaintBesideFill(state, 998, 142,
                        [&](juce::Graphics& g) { container->paintEntireComponent(g, false); });
}
BENCHMARK(BM_EnvelopeContainerPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: scale.
void BM_EnvelopeControlPaint(benchmark::State& state)
{
    Bench bench;
    auto container = makeEnvelope(bench, 7);
    auto& control = container->getControl();
    timePaintBesideFill(state, 462, 140, [&](juce::Graphics& g) { control.paintEntireComponent(g, false); });
}
BENCHMARK(BM_EnvelopeControlPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The control's frame with nothing changed (µs) beside a plain read of the
// node's display record, which every frame needs.
void BM_EnvelopeControlIdleFrame(benchmark::State& state)
{
    Bench bench;
    auto container = makeEnvelope(bench, 8);
    auto& control = container->getControl();
    auto* node = container->getNode();
    control.vBlankCallback(0.0);
    const int repaintsBefore = control.getRepaintCount();
    Clock::duration measured{}, reference{};
    int sink = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        control.vBlankCallback(1.0);
        measured += Clock::now() - start;
        start = Clock::now();
        sink += node->getDisplayRecord().stage;
        reference += Clock::now() - start;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["frame_ms"] = nanosecondsPer(measured, state.iterations()) / 1.0e6;
    state.counters["read_ms"] = nanosecondsPer(reference, state.iterations()) / 1.0e6;
    reportRatio(state, measured, reference);
    state.counters["repaints"] = control.getRepaintCount() - repaintsBefore;
}
BENCHMARK(BM_EnvelopeControlIdleFrame);

// Arg: scale. The follower editor with every column of its trace filled.
void BM_FollowerEditorPaint(benchmark::State& state)
{
    Bench bench;
    QXVSynthEnvelopeFollowerContainer editor(&bench.processor);
    editor.setSize(998, 142);
    editor.bindToModule(11);
    auto& n = bench.node(11);
    for (int i = 0; i < 600; ++i)
        n.appendLevelValue(1, 0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.05f));
    editor.getDisplay().takeNewValues();
    timePaintBesideFill(state, 998, 142, [&](juce::Graphics& g) { editor.paintEntireComponent(g, false); });
}
BENCHMARK(BM_FollowerEditorPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: waiting values (0 or 500). One frame of the trace (µs) beside the
// plain reads of as many values from the same history.
void BM_FollowerDisplayFrame(benchmark::State& state)
{
    Bench bench;
    QXVSynthEnvelopeFollowerContainer editor(&bench.processor);
    editor.setSize(998, 142);
    editor.bindToModule(11);
    auto& display = editor.getDisplay();
    auto& n = bench.node(11);
    auto* history = n.getLevelHistory(1);
    display.takeNewValues();
    QXVLevelHistory::Reader plainReader;
    history->skip(plainReader, history->getUnreadCount(plainReader));
    const int waiting = static_cast<int>(state.range(0));
    Clock::duration measured{}, reference{};
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < waiting; ++i)
            n.appendLevelValue(1, static_cast<float>(i % 100) * 0.01f);
        auto start = Clock::now();
        display.vBlankCallback(1.0);
        measured += Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < waiting; ++i)
            sink += history->readNext(plainReader).value_or(0.0f);
        reference += Clock::now() - start;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    state.counters["reads_us"] = nanosecondsPer(reference, state.iterations()) / 1000.0;
    if (waiting > 0)
        reportRatio(state, measured, reference);
}
BENCHMARK(BM_FollowerDisplayFrame)->Arg(0)->Arg(500);

// Arg: scale. The LFO display at 448 x 119 with a ghost and a preview.
void BM_LfoDisplayPaint(benchmark::State& state)
{
    Bench bench;
    auto& lfo = dynamic_cast<QXVSynthMorphingLFONode&>(bench.node(13));
    lfo.globalLfo.level = 0.7f;
    lfo.globalLfo.shape = 0.45f;
    lfo.globalLfo.randomize = 0.3f;
    lfo.publishDisplaySnapshot();
    QXVWaveformDisplay display(&bench.processor);
    display.setSize(448, 119);
    display.setModuleNumber(13);
    display.setPreview(true, 0.2f, 0.3f);
    timePaintBesideFill(state, 448, 119, [&](juce::Graphics& g) { display.paintEntireComponent(g, false); });
}
BENCHMARK(BM_LfoDisplayPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A frame of the LFO display in which only the playhead moved (the frame
// callback and the paint of the areas it asked for) beside a full paint of
// the same display, at 448 x 119, scale 1.
void BM_LfoDisplayPlayheadFrame(benchmark::State& state)
{
    struct Areas : juce::CachedComponentImage
    {
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override
        {
            areas = juce::Rectangle<int>(0, 0, 448, 119);
            return true;
        }
        bool invalidate(const juce::Rectangle<int>& area) override
        {
            areas.add(area);
            return true;
        }
        void releaseResources() override {}
        juce::RectangleList<int> areas;
    };
    Bench bench;
    auto& lfo = dynamic_cast<QXVSynthMorphingLFONode&>(bench.node(13));
    lfo.globalLfo.level = 0.7f;
    lfo.globalLfo.shape = 0.45f;
    lfo.publishDisplaySnapshot();
    QXVWaveformDisplay display(&bench.processor);
    display.setSize(448, 119);
    display.setModuleNumber(13);
    auto* areas = new Areas; // the display owns it
    display.setCachedComponentImage(areas);
    juce::Image image(juce::Image::ARGB, 448, 119, true);
    {
        juce::Graphics g(image);
        display.paintEntireComponent(g, false);
    }
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        lfo.globalLfo.phase = std::fmod(lfo.globalLfo.phase + 0.013, 1.0);
        lfo.publishDisplaySnapshot();
        areas->areas.clear();
        auto start = Clock::now();
        display.vBlankCallback(0.0);
        {
            juce::Graphics g(image);
            g.reduceClipRegion(areas->areas);
            display.paintEntireComponent(g, false);
        }
        measured += Clock::now() - start;
        start = Clock::now();
        {
            juce::Graphics g(image);
            display.paintEntireComponent(g, false);
        }
        reference += Clock::now() - start;
    }
    display.setCachedComponentImage(nullptr);
    state.counters["frame_us"] = nanosecondsPer(measured, state.iterations()) / 1000.0;
    state.counters["full_paint_us"] = nanosecondsPer(reference, state.iterations()) / 1000.0;
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_LfoDisplayPlayheadFrame);

// The LFO node's snapshot publication per block (ns) beside a plain copy of
// the same bytes.
void BM_LfoSnapshotPublish(benchmark::State& state)
{
    Bench bench;
    auto& lfo = dynamic_cast<QXVSynthMorphingLFONode&>(bench.node(13));
    QXVSynthMorphingLFONode::DisplaySnapshot source, target;
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        lfo.publishDisplaySnapshot();
        measured += Clock::now() - start;
        start = Clock::now();
        std::memcpy(static_cast<void*>(&target), static_cast<const void*>(&source), sizeof(source));
        benchmark::DoNotOptimize(target);
        reference += Clock::now() - start;
        source.phase += 0.001;
    }
    state.counters["publish_ns"] = nanosecondsPer(measured, state.iterations());
    state.counters["copy_ns"] = nanosecondsPer(reference, state.iterations());
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_LfoSnapshotPublish);
} // namespace
