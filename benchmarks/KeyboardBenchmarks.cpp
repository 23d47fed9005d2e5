#include "BenchmarkPaint.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "support/ScopedTestFolders.h"
#include "ui/keyboard/QXVTessalyKeyboard.h"

#include <benchmark/benchmark.h>

// The bottom panel's keyboard at 720 x 144: a paint from its cached key
// images at scale 1 and 2 beside a plain fill, the rebuild of its 48 key
// images, and its 20 Hz poll of the held notes, idle and with one key changed.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::median;
using tessaly::bench::milliseconds;
using tessaly::bench::timePaintBesideFill;

void BM_KeyboardPaintFromCache(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVTessalyKeyboard keyboard(&processor);
    keyboard.setSize(720, 144);
    keyboard.getKeyboardState().noteOn(1, 60, 1.0f);
    keyboard.pollHeldNotes();
    timePaintBesideFill(state, 720, 144, [&](juce::Graphics& g) { keyboard.paintEntireComponent(g, true); });
    keyboard.getKeyboardState().noteOff(1, 60, 0.0f);
}
BENCHMARK(BM_KeyboardPaintFromCache)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A height change rebuilds every image (48 of them at twice their size, with shadows).
void BM_KeyboardKeyImageRebuild(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVTessalyKeyboard keyboard(&processor);
    keyboard.setSize(720, 144);
    std::vector<double> times;
    int height = 144;
    for (auto _ : state)
    {
        height = height == 144 ? 143 : 144;
        const auto start = Clock::now();
        keyboard.setSize(720, height);
        times.push_back(milliseconds(Clock::now() - start));
    }
    state.counters["rebuild_ms"] = median(times);
    state.counters["images"] = keyboard.getNumKeyImages();
}
BENCHMARK(BM_KeyboardKeyImageRebuild)->Unit(benchmark::kMillisecond);

// One poll tick: with nothing played it returns at once; with a key changed
// it compares the range and repaints that key alone.
void BM_KeyboardPollTick(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    QXVTessalyKeyboard keyboard(&processor);
    keyboard.setSize(720, 144);
    const bool changeOneKey = state.range(0) != 0;
    std::vector<double> times;
    bool on = false;
    for (auto _ : state)
    {
        if (changeOneKey)
        {
            on = !on;
            if (on)
                keyboard.getKeyboardState().noteOn(1, 64, 1.0f);
            else
                keyboard.getKeyboardState().noteOff(1, 64, 0.0f);
        }
        const auto start = Clock::now();
        keyboard.pollHeldNotes();
        times.push_back(milliseconds(Clock::now() - start) * 1000.0);
    }
    state.counters["tick_us"] = median(times);
}
BENCHMARK(BM_KeyboardPollTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
