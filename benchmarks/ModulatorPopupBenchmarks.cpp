#include "BenchmarkFolders.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/keyboard/QXVKeysModPopup.h"
#include "ui/keyboard/QXVSingleKeyModView.h"
#include "ui/shell/QXVTessalyModulatorPopupView.h"

#include <benchmark/benchmark.h>

// The modulator popup on a prepared processor: a full paint at 994 x 142 on
// each kind of content beside a plain fill; one frame of the key-modulation
// popup with 40 voices sounding (the six curves take their records and the
// popup repaints) beside a plain fill; the factory's construction and binding
// of each kind beside making the named empty component it replaced; and the
// idle popup's frames per second of message-thread time, shown and hidden.
namespace
{
using namespace tessaly::bench;

// The popup with its factory reachable.
class Popup : public QXVTessalyModulatorPopupView
{
public:
    using QXVTessalyModulatorPopupView::createModulatorView;
    using QXVTessalyModulatorPopupView::QXVTessalyModulatorPopupView;
};

struct Bench
{
    Bench()
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    ~Bench() { processor.releaseResources(); }

    QXVAudioGraphManagerInterface& graph() { return *processor.getAudioGraphManager(); }
    int sourceOfType(int type)
    {
        for (int k = 0; k < 47; ++k)
            if (graph().getNodeType(k + 3) == type)
                return k;
        return 0;
    }
    // 40 voices on every MIDI source, sounding through the amp envelope.
    void soundVoices(int block)
    {
        auto& amp = *dynamic_cast<QXVADSRNode*>(graph().getNode(7));
        for (int v = 0; v < 40; ++v)
        {
            amp.envelopes[static_cast<size_t>(v)].segment = QXVADSR::sustain;
            amp.envelopes[static_cast<size_t>(v)].lastValue = 0.8f;
        }
        amp.publishVoiceLevels();
        for (int module = 44; module <= 49; ++module)
        {
            auto& node = *dynamic_cast<QXVMidiModulatorNode*>(graph().getNode(module));
            auto& mods = *node.voicedModsHandler;
            if (mods.voiceCount < 41)
                mods.setVoiceCount(41);
            for (size_t v = 0; v < 40; ++v)
            {
                mods.activeVoices.set(v);
                const float x = static_cast<float>((block * 3 + static_cast<int>(v) * 7) % 128) / 127.0f;
                mods.voiceInputValues[v] = x;
                mods.lastVoiceValues[v] = node.responseCurve(x);
            }
            node.publishVoiceDisplay();
        }
    }

    ScopedBenchmarkFolders folders;
    TessalyAudioProcessor processor;
};

const int kindTypes[] = {15, 17, 13, 14, 19};

// Args: kind (0 envelope, 1 LFO, 2 curve, 3 follower, 4 key mods), scale.
void BM_ModulatorPopupPaint(benchmark::State& state)
{
    Bench bench;
    Popup popup(&bench.processor);
    popup.setBounds(0, 0, 994, 142);
    popup.showModulator(bench.sourceOfType(kindTypes[state.range(0)]));
    popup.setVisible(true);
    timePaintBesideFill(
        state, 994, 142, [&](juce::Graphics& g) { popup.paintEntireComponent(g, false); }, 1);
}
BENCHMARK(BM_ModulatorPopupPaint)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Unit(benchmark::kMillisecond);

// Arg: scale. One frame with 40 voices: the six curves copy their records, then the popup paints.
void BM_KeyModPopupVoiceFrame(benchmark::State& state)
{
    Bench bench;
    QXVKeysModPopup popup(&bench.processor);
    popup.setBounds(0, 0, 994, 142);
    popup.setVisible(true);
    int block = 0;
    double t = 10.0;
    timePaintBesideFill(state, 994, 142,
                        [&](juce::Graphics& g)
                        {
                            bench.soundVoices(++block);
                            t += 0.02;
                            for (int i = 0; i < QXVKeysModPopup::numViews; ++i)
                                popup.getView(i).getCurve().handleFrame(t);
                            popup.paintEntireComponent(g, false);
                        });
    state.counters["marked_voices"] = popup.getView(1).getCurve().getMarkedVoiceCount();
}
BENCHMARK(BM_KeyModPopupVoiceFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: kind. The factory's content for one source, built, bound and dropped,
// beside the named empty component the popup showed before.
void BM_CreateModulatorView(benchmark::State& state)
{
    Bench bench;
    Popup popup(&bench.processor);
    const int k = bench.sourceOfType(kindTypes[state.range(0)]);
    const int type = bench.graph().getNodeType(k + 3);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            auto view = popup.createModulatorView(k, k + 3, type);
            view->setBounds(0, 0, 994, 142);
            benchmark::DoNotOptimize(view.get());
        }
        measured += Clock::now() - start;
        start = Clock::now();
        {
            auto plain = std::make_unique<juce::Component>("LFO");
            plain->setBounds(0, 0, 994, 142);
            benchmark::DoNotOptimize(plain.get());
        }
        reference += Clock::now() - start;
    }
    state.counters["create_ms"] = nanosecondsPer(measured, state.iterations()) / 1.0e6;
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_CreateModulatorView)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Arg: 1 shown, 0 hidden. Sixty frames (one second at 60 Hz) of the open
// popup with no voice: the frame work and the repaints it asks for.
void BM_KeyModPopupIdleSecond(benchmark::State& state)
{
    Bench bench;
    juce::Component parent;
    parent.setBounds(0, 0, 994, 142);
    parent.setVisible(true);
    QXVKeysModPopup popup(&bench.processor);
    popup.setBounds(0, 0, 994, 142);
    parent.addAndMakeVisible(popup);
    popup.setVisible(state.range(0) != 0);
    double t = 10.0;
    int frames = 0;
    Clock::duration measured{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int f = 0; f < 60; ++f)
        {
            t += 1.0 / 60.0 + 0.001;
            for (int i = 0; i < QXVKeysModPopup::numViews; ++i)
            {
                auto& curve = popup.getView(i).getCurve();
                if (curve.isCallingVBlankCallback())
                {
                    curve.handleFrame(t);
                    ++frames;
                }
            }
        }
        measured += Clock::now() - start;
    }
    state.counters["ms_per_second"] = nanosecondsPer(measured, state.iterations()) / 1.0e6;
    state.counters["curve_frames_per_second"] =
        static_cast<double>(frames) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["paints"] = popup.getView(1).getCurve().getPaintCount();
    parent.removeChildComponent(&popup);
}
BENCHMARK(BM_KeyModPopupIdleSecond)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace
