// Automation with the editor open, as a validator's editor-automation round
// does it: a host worker thread sets every parameter the host sees to a random
// value, then sleeps 10 ms, while the host's message thread runs its loop (for
// the VST2-compatible plug-in, the host's editor timer drives the plug-in's
// message loop through effEditIdle under the host's dispatch lock). The built
// VST2-compatible plug-in against the built VST3 plug-in, rounds of both
// alternating in one run, each with its editor open on the desktop. Needs a
// display (tests/ui/run_with_xvfb.sh).

#include "BenchmarkHostedPlugin.h"
#include "BenchmarkIdleWindow.h"
#include "BenchmarkTiming.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
using Hosted = tessaly::bench::HostedPlugin;
using SteadyClock = std::chrono::steady_clock;
constexpr int roundsPerIteration = 10;

struct OpenEditor
{
    explicit OpenEditor(juce::AudioPluginInstance& instance) : editor(instance.createEditorIfNeeded())
    {
        if (editor != nullptr)
        {
            editor->addToDesktop(0);
            editor->setVisible(true);
        }
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// `rounds` rounds on a host worker thread (every parameter set, then 10 ms
// asleep) while this (the message) thread keeps its loop running; returns the
// worker's time for the rounds, sleeps included, as a validator times them.
SteadyClock::duration automate(juce::AudioPluginInstance& instance, juce::Random& random, int rounds)
{
    return tessaly::bench::timeOnAHostThread(
        [&]
        {
            for (int r = 0; r < rounds; ++r)
            {
                for (auto* parameter : instance.getParameters())
                    parameter->setValue(random.nextFloat());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
}

void BM_HostAutomationEditorOpen(benchmark::State& state)
{
    if (!tessaly::bench::hasDisplay(state))
        return;
    Hosted vst2(false, TESSALY_VST2_LIBRARY, 44100.0, 512);
    Hosted vst3(true, TESSALY_VST3_BUNDLE, 44100.0, 512);
    for (auto* hosted : {&vst2, &vst3})
        if (hosted->instance == nullptr)
        {
            state.SkipWithError(("a plug-in did not load: " + hosted->error).toRawUTF8());
            return;
        }
    {
        OpenEditor vst2Editor(*vst2.instance), vst3Editor(*vst3.instance);
        if (vst2Editor.editor == nullptr || vst3Editor.editor == nullptr)
        {
            state.SkipWithError("an editor did not open");
            return;
        }
        tessaly::bench::runEventLoopFor(1000); // the editors settle
        juce::Random random(112);
        // Past the first rounds, where the editors' caches fill.
        automate(*vst2.instance, random, 5);
        automate(*vst3.instance, random, 5);
        SteadyClock::duration vst2Time{}, vst3Time{};
        for (auto _ : state)
        {
            vst2Time += automate(*vst2.instance, random, roundsPerIteration);
            vst3Time += automate(*vst3.instance, random, roundsPerIteration);
        }
        const auto rounds = static_cast<double>(state.iterations() * roundsPerIteration);
        const double vst2Ms = std::chrono::duration<double, std::milli>(vst2Time).count() / rounds;
        const double vst3Ms = std::chrono::duration<double, std::milli>(vst3Time).count() / rounds;
        const auto vst2Count = static_cast<double>(vst2.instance->getParameters().size());
        const auto vst3Count = static_cast<double>(vst3.instance->getParameters().size());
        state.counters["vst2_round_ms"] = vst2Ms;
        state.counters["vst3_round_ms"] = vst3Ms;
        // Past the 10 ms asleep.
        state.counters["vst2_us_per_set"] = 1000.0 * (vst2Ms - 10.0) / vst2Count;
        state.counters["vst3_us_per_set"] = 1000.0 * (vst3Ms - 10.0) / vst3Count;
        state.counters["ratio_vst2_to_vst3"] = vst2Ms / vst3Ms;
        // A validator's 1,000 rounds: the VST2-compatible figure within 3 s of the VST3 one.
        state.counters["difference_s_per_1000_rounds"] = vst2Ms - vst3Ms;
        state.counters["goal_difference_at_most"] = 3.0;
    }
    tessaly::bench::runEventLoopFor(200);
}
BENCHMARK(BM_HostAutomationEditorOpen)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
