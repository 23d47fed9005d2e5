// The idle plug-in as a host meets it: the built VST3 and VST2-compatible
// plug-ins, loaded as the console host loads them, against the plain one-voice
// synth built beside them and loaded the same way, blocks of both alternating
// in one run (48 kHz, 512-sample blocks, nothing playing).

#include <benchmark/benchmark.h>

#include "BenchmarkHostedPlugin.h"

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;
constexpr int block = 512;

using Hosted = tessaly::bench::HostedPlugin;

// Argument: 1 VST3, 0 VST2-compatible.
void BM_HostedIdleBlock(benchmark::State& state)
{
    const bool vst3 = state.range(0) != 0;
    Hosted tessaly(vst3, vst3 ? TESSALY_VST3_BUNDLE : TESSALY_VST2_LIBRARY, rate, block);
    Hosted reference(vst3, vst3 ? TESSALY_REFERENCE_VST3_BUNDLE : TESSALY_REFERENCE_VST2_LIBRARY, rate,
                     block);
    for (auto* hosted : {&tessaly, &reference})
        if (hosted->instance == nullptr)
        {
            state.SkipWithError(("a plug-in did not load: " + hosted->error).toRawUTF8());
            return;
        }
    // Past the first blocks, where a prepared plug-in settles.
    for (int b = 0; b < 200; ++b)
    {
        tessaly.render();
        reference.render();
    }
    Clock::duration ours{}, plain{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        tessaly.render();
        const auto t1 = Clock::now();
        reference.render();
        plain += Clock::now() - t1;
        ours += t1 - t0;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double oursUs = std::chrono::duration<double, std::micro>(ours).count() / iterations;
    const double plainUs = std::chrono::duration<double, std::micro>(plain).count() / iterations;
    state.counters["idle_block_us"] = oursUs;
    state.counters["reference_block_us"] = plainUs;
    state.counters["cpu_ms_per_s"] = oursUs * (rate / block) / 1000.0;
    state.counters["ratio_to_reference"] = oursUs / plainUs;
    state.counters["goal_ratio_at_most"] = 3.0;
    state.SetLabel(vst3 ? "VST3" : "VST2-compatible");
}
BENCHMARK(BM_HostedIdleBlock)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace
