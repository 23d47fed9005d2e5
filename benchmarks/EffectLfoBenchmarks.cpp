#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVProcessorNodeBase.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/effects/QXVCoreEffectLfoPanel.h"
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The effects' LFO picture and block: one frame of the display at 159 x 57
// that takes 60 new values and paints, at scale 1 and 2, beside a plain fill
// of its area; the whole LFO block's paint at 177 x 356 beside a fill; and an
// idle frame of the display (no new values), beside an empty lambda call.
namespace
{
using namespace tessaly::bench;
constexpr int phaserA = 61;

struct PreparedPhaser
{
    PreparedPhaser()
    {
        processor.prepareToPlay(48000.0, 512);
        node = processor.getAudioGraphManager()->getNode(phaserA);
    }
    ~PreparedPhaser() { processor.releaseResources(); }
    void write(int count)
    {
        for (int i = 0; i < count; ++i, ++phase)
        {
            const float p = static_cast<float>(phase) * 0.07f;
            node->appendLevelValue(0, 0.5f + 0.45f * std::sin(p));
            node->appendLevelValue(1, 0.5f + 0.45f * std::cos(p));
        }
    }
    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
    QXVProcessorNodeBase* node = nullptr;
    long phase = 0;
};

// A display of the phaser at its size that has taken what the node held.
std::unique_ptr<QXVEffectMorphingLFODisplay> makeDisplay(PreparedPhaser& rig)
{
    auto display = std::make_unique<QXVEffectMorphingLFODisplay>(&rig.processor);
    display->setSize(159, 57);
    display->setModuleNumber(phaserA);
    display->takeNewValues();
    return display;
}

// Arg: scale.
void BM_EffectLfoDisplayFrameWith60Values(benchmark::State& state)
{
    PreparedPhaser rig;
    auto display = makeDisplay(rig);
    timePaintBesideFill(state, 159, 57,
                        [&](juce::Graphics& g)
                        {
                            rig.write(60);
                            display->takeNewValues();
                            display->paintEntireComponent(g, false);
                        });
}
BENCHMARK(BM_EffectLfoDisplayFrameWith60Values)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Arg: scale.
void BM_EffectLfoBlockPaint(benchmark::State& state)
{
    PreparedPhaser rig;
    QXVCoreEffectLfoPanel block(&rig.processor);
    block.setSize(177, 356);
    block.connectToNode(phaserA, QXVCoreEffectLfoPanel::findModulationIndexes(&rig.processor, phaserA),
                        "ModBypass", "ModRateTessalyMapping", "ModShapeTessalyMapping",
                        "StereoRandomizeActive");
    rig.write(159);
    block.lfoDisplay->takeNewValues();
    timePaintBesideFill(state, 177, 356, [&](juce::Graphics& g) { block.paintEntireComponent(g, false); });
}
BENCHMARK(BM_EffectLfoBlockPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// An idle frame: nothing new arrived, nothing repaints.
void BM_EffectLfoDisplayIdleFrame(benchmark::State& state)
{
    PreparedPhaser rig;
    auto display = makeDisplay(rig);
    double t = 10.0;
    for (auto _ : state)
    {
        t += 1.0 / 60.0;
        display->handleFrame(t);
        benchmark::ClobberMemory();
    }
    state.counters["paints"] = static_cast<double>(display->getPaintCount());
}
BENCHMARK(BM_EffectLfoDisplayIdleFrame)->Unit(benchmark::kNanosecond);
} // namespace
