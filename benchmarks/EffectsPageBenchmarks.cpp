#include "BenchmarkIdleWindow.h"
#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/session/QXVGlobalInfo.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"
#include "ui/effects/QXVEffectPanelBase.h"
#include "ui/rack/QXVDraggableEffectChainPanel.h"
#include "ui/rack/QXVTessalyEffectPanel.h"
#include "ui/rack/QXVTessalyEffectSelector.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

// The whole effects page (rack strip, chain and panel, 994 x 452) painted in
// software at scale 1 and 2 beside a plain fill of its area: with slot A
// empty (the selector) and with each of the ten effect views; a slot switch
// and an effect switch to a new view (the view made, bound and first painted
// with the page) beside the paint of the page as it stands; and the page left
// idle in a window while a host plays a held note (the meters move): paints
// and message-thread CPU per second beside the same window without the page.
namespace
{
using namespace tessaly::bench;

constexpr int pageWidth = 994, pageHeight = 452;
constexpr int emptyType = 2, chorusType = 4, phaserType = 7, filterType = 12;

int indexOfType(QXVProcessorGroup& group, int type)
{
    for (int i = 0; i < group.members.size(); ++i)
        if (group.members[i]->nodeType == type)
            return i;
    return -1;
}

// The slot holds the effect of the type, playing (the empty node: bypassed).
void fillSlot(TessalyAudioProcessor& processor, int slot, int type)
{
    auto& group = *processor.getAudioGraphManager()->getProcessorGroup(slot);
    group.setActiveSlot(indexOfType(group, type));
    group.setBypassed(type == emptyType);
}

// The page at its size showing slot A, its first messages delivered.
std::unique_ptr<QXVEffectsView> pageFor(TessalyAudioProcessor& processor)
{
    auto page = std::make_unique<QXVEffectsView>(&processor);
    page->setBounds(0, 0, pageWidth, pageHeight);
    tessaly::test::runMessageLoopFor(30);
    return page;
}

// Arg 0: scale; arg 1: slot A's node type (2: the selector).
void BM_EffectsPagePaint(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    fillSlot(processor, 9, static_cast<int>(state.range(1)));
    fillSlot(processor, 10, chorusType);
    fillSlot(processor, 13, filterType);
    auto page = pageFor(processor);
    timePaintBesideFill(state, pageWidth, pageHeight,
                        [&](juce::Graphics& g) { page->paintEntireComponent(g, true); });
}
BENCHMARK(BM_EffectsPagePaint)
    ->ArgsProduct({{1, 2}, benchmark::CreateDenseRange(2, 12, 1)})
    ->ArgNames({"scale", "type"})
    ->Unit(benchmark::kMillisecond);

// Times `change` followed by a paint of the page (the new view's first
// paint), and beside it the paint of the page alone, in each iteration.
void timeSwitchBesidePaint(benchmark::State& state, QXVEffectsView& page,
                           const std::function<void(int)>& change)
{
    juce::Image image(juce::Image::ARGB, pageWidth, pageHeight, true);
    std::vector<double> switches, paints;
    int step = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        change(step++);
        {
            juce::Graphics g(image);
            page.paintEntireComponent(g, true);
        }
        switches.push_back(milliseconds(Clock::now() - start));
        paints.push_back(timedPaint(page, image, 1.0f, true));
    }
    const double switchMs = median(switches), paintMs = median(paints);
    state.counters["switch_ms"] = switchMs;
    state.counters["paint_ms"] = paintMs;
    state.counters["ratio"] = paintMs > 0.0 ? switchMs / paintMs : 0.0;
}

// Slots A (chorus) and B (filter) shown in turn, as a click on the chain does.
void BM_EffectsPageSlotSwitch(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    fillSlot(processor, 9, chorusType);
    fillSlot(processor, 10, filterType);
    auto page = pageFor(processor);
    auto& panel = page->getEffectPanel();
    timeSwitchBesidePaint(state, *page, [&](int step) { panel._showProcessorGroup(step % 2 == 0 ? 10 : 9); });
    tessaly::test::runMessageLoopFor(10);
}
BENCHMARK(BM_EffectsPageSlotSwitch)->Unit(benchmark::kMillisecond);

// Slot A's effect changed through the selector (chorus and phaser in turn:
// the switch, the reset of the effect taken out, the messages, the analytics
// event), then the panel shows the new effect's view.
void BM_EffectsPageEffectSwitch(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    fillSlot(processor, 9, chorusType);
    auto page = pageFor(processor);
    auto& panel = page->getEffectPanel();
    auto& slotA = *processor.getAudioGraphManager()->getProcessorGroup(9);
    QXVTessalyEffectSelector selector(&processor);
    selector.groupID = 9;
    selector._updateRows();
    const int chorus = indexOfType(slotA, chorusType), phaser = indexOfType(slotA, phaserType);
    timeSwitchBesidePaint(state, *page,
                          [&](int step)
                          {
                              selector._selectNode(step % 2 == 0 ? phaser : chorus);
                              panel._showProcessorGroup(9);
                          });
    tessaly::test::runMessageLoopFor(10);
}
BENCHMARK(BM_EffectsPageEffectSwitch)->Unit(benchmark::kMillisecond);

// A window that counts its paints: every repaint that reaches the screen passes here.
struct CountingWindow : juce::Component
{
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct IdleFigures
{
    double paintsPerSecond = 0.0, messageThreadMsPerSecond = 0.0;
};

// The window on the desktop for `seconds` after its first paint: its paints
// and the message thread's CPU (this thread runs the message loop) per second.
IdleFigures idleFigures(CountingWindow& window, int seconds)
{
    window.addToDesktop(0);
    window.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    const int paintsBefore = window.paints;
    const double cpuBefore = threadCpuSeconds();
    const auto start = Clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(seconds * 1000);
    const double wall = milliseconds(Clock::now() - start) / 1000.0;
    IdleFigures figures;
    figures.paintsPerSecond = static_cast<double>(window.paints - paintsBefore) / wall;
    figures.messageThreadMsPerSecond = (threadCpuSeconds() - cpuBefore) * 1000.0 / wall;
    window.removeFromDesktop();
    return figures;
}

// The page idle at 60 frames a second, slot A's chorus shown, while a host
// plays a held note in real time (5 s each): the page shown, then the same
// window without it with the note still playing, then the page shown with
// the host stopped. Needs a display.
void BM_EffectsPageIdleWithAudio(benchmark::State& state)
{
    if (!hasDisplay(state))
        return;
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.getGlobalInfo()->setProperty(globalSettingsKeys().FRAME_RATE_INDEX, 2);
    fillSlot(processor, 9, chorusType);
    IdleFigures shown, without, stopped;
    for (auto _ : state)
    {
        CountingWindow window;
        window.setSize(pageWidth, pageHeight);
        auto page = pageFor(processor);
        window.addAndMakeVisible(*page);
        {
            tessaly::test::HostSimulator host(processor, 48000.0, 480);
            host.prepare();
            processor.getAudioGraphManager()->getProcessorGroupBank(0)->rebuildConnections();
            host.midi().addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
            host.runBlock(480);
            host.startThread(true);
            shown = idleFigures(window, 5);
            page->setVisible(false);
            without = idleFigures(window, 5);
            page->setVisible(true);
            host.stopThread();
        }
        stopped = idleFigures(window, 5);
    }
    state.counters["paints_per_s"] = shown.paintsPerSecond;
    state.counters["msg_thread_ms_per_s"] = shown.messageThreadMsPerSecond;
    state.counters["no_page_paints_per_s"] = without.paintsPerSecond;
    state.counters["no_page_msg_thread_ms_per_s"] = without.messageThreadMsPerSecond;
    state.counters["host_stopped_paints_per_s"] = stopped.paintsPerSecond;
    state.counters["host_stopped_msg_thread_ms_per_s"] = stopped.messageThreadMsPerSecond;
}
BENCHMARK(BM_EffectsPageIdleWithAudio)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
