// The voices' note path and module work beside plain references in the same
// run: note starts (polyphonic, and mono legato with every module handed
// over) and stops with the 47 modulation sources prepared, the voice limit
// with 40 active voices brought to 1, one control tick of module settings,
// the unison gains per sample against a loop that writes fixed gains, and a
// voice's construction and prepare.

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "dsp/blocks/QXVUnison.h"
#include "dsp/voice/QXVVoiceModules.h"
#include "dsp/voice/QXVWavetableVoiceModule.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVTessalyNode.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

namespace
{
// The engine with its 47 modulation sources and the synth node prepared.
struct PreparedEngine
{
    PreparedEngine()
    {
        for (int module = 3; module <= 49; ++module)
            processor.getGraph()->getNode(module)->prepareToPlay(48000.0, 512);
        synth().prepareToPlay(48000.0, 512);
    }
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52)); }
    QXVTessalyNode_VoiceHandler& handler() { return synth().getVoiceHandler(); }
    void render(int samples)
    {
        juce::AudioBuffer<float> buffer(synth().getTotalNumOutputChannels(), samples);
        juce::MidiBuffer midi;
        synth().processBlock(buffer, midi);
    }

    TessalyAudioProcessor processor;
};

// arg 0: polyphonic; 1: mono legato, each note taking over all eight modules of the last.
void BM_VoiceNoteStartAndStop(benchmark::State& state)
{
    PreparedEngine e;
    const bool monoLegato = state.range(0) == 1;
    e.synth().nodeState.setProperty("MaxNumVoices", monoLegato ? 1 : 8, nullptr);
    e.synth().nodeState.setProperty("LegatoModeActive", monoLegato, nullptr);
    auto& instrument = *e.handler().instrument;
    const auto velocity = juce::MPEValue::from7BitInt(100);
    instrument.noteOn(2, 48, velocity);
    e.render(64);
    int note = 48;
    Clock::duration starts{}, stops{};
    for (auto _ : state)
    {
        const int previous = note;
        note = note == 48 ? 55 : 48;
        const auto t0 = Clock::now();
        instrument.noteOn(2, note, velocity);
        const auto t1 = Clock::now();
        instrument.noteOff(2, previous, velocity);
        const auto t2 = Clock::now();
        starts += t1 - t0;
        stops += t2 - t1;
        if (!monoLegato)
            for (auto* voice : e.handler().voices)
                if (voice->isActive() && voice->getCurrentlyPlayingNote().initialNote == previous)
                    voice->clearNote();
    }
    state.counters["note_start_ns"] = nanosecondsPer(starts, state.iterations());
    state.counters["note_stop_ns"] = nanosecondsPer(stops, state.iterations());
}
BENCHMARK(BM_VoiceNoteStartAndStop)->Arg(0)->Arg(1);

// The voice limit brought from 40 active voices to 1: the walk over the note order.
void BM_VoiceLimitFrom40To1(benchmark::State& state)
{
    PreparedEngine e;
    e.synth().nodeState.setProperty("MaxNumVoices", 32, nullptr);
    for (int n = 0; n < 40; ++n)
    {
        e.handler().instrument->noteOn(2 + n % 14, 40 + n, juce::MPEValue::from7BitInt(100));
        e.render(1); // rendered: a voice over the limit fades instead of ending at once
    }
    int active = 0;
    for (auto* voice : e.handler().voices)
        active += voice->isActive() ? 1 : 0;
    e.synth().nodeState.setProperty("MaxNumVoices", 1, nullptr);
    for (auto _ : state)
        e.handler().applyVoiceCount();
    state.counters["active_voices"] = active;
}
BENCHMARK(BM_VoiceLimitFrom40To1);

// One control tick's settings update of a wavetable, a filter and a gain module.
void BM_VoiceModuleSettingsTick(benchmark::State& state)
{
    auto wavetable = std::make_unique<QXVWavetableVoiceModule>(false);
    auto filter = std::make_unique<QXVDorrelFilterVoiceModule>();
    auto gain = std::make_unique<QXVGainVoiceModule>();
    wavetable->prepare(48000.0f, 512.0f);
    filter->prepare(48000.0f, 512.0f);
    gain->prepare(48000.0f, 512.0f);
    QXVWavetableModuleSettings w;
    w.unisonCount = 4;
    w.unisonDetune = 0.2f;
    QXVDorrelFilterSettings f;
    f.filterMode = 3;
    QXVGainModuleSettings g;
    std::array<QXVWavetableModuleSettings, 2> copies{};
    Clock::duration wt{}, fl{}, gn{}, reference{};
    int tick = 0;
    for (auto _ : state)
    {
        const float wobble = (tick++ & 1) ? 0.01f : 0.0f;
        w.position = 0.3f + wobble;
        f.cutoff = 1000.0f + 100.0f * wobble;
        g.gain = -3.0f + wobble;
        const auto t0 = Clock::now();
        wavetable->setParameters(w, false);
        const auto t1 = Clock::now();
        filter->setParameters(f, false);
        const auto t2 = Clock::now();
        gain->setParameters(g, false);
        const auto t3 = Clock::now();
        copies[static_cast<size_t>(tick & 1)] = w; // the reference: copying the record
        benchmark::ClobberMemory();
        const auto t4 = Clock::now();
        wt += t1 - t0;
        fl += t2 - t1;
        gn += t3 - t2;
        reference += t4 - t3;
    }
    state.counters["wavetable_ns"] = nanosecondsPer(wt, state.iterations());
    state.counters["filter_ns"] = nanosecondsPer(fl, state.iterations());
    state.counters["gain_ns"] = nanosecondsPer(gn, state.iterations());
    state.counters["record_copy_ns"] = nanosecondsPer(reference, state.iterations());
}
BENCHMARK(BM_VoiceModuleSettingsTick);

// args: voices, width ramping (1) or still (0); per sample against a loop writing fixed gains.
void BM_UnisonGainsPerSample(benchmark::State& state)
{
    const auto voices = static_cast<std::uint64_t>(state.range(0));
    const bool ramping = state.range(1) == 1;
    QXVUnison unison;
    unison.prepare(48000.0f, 512.0f);
    unison.setVoices(voices, 0.3f, 0.5f, true, 0.0f, 0.0);
    alignas(16) std::array<float, 16> left{}, right{}, fixedLeft{}, fixedRight{};
    constexpr int samples = 512;
    Clock::duration measured{}, reference{};
    float width = 0.5f;
    for (auto _ : state)
    {
        if (ramping)
        {
            width = width > 0.7f ? 0.3f : 0.9f;
            unison.setVoices(voices, 0.3f, width, false, 0.0f, 0.0);
        }
        const auto t0 = Clock::now();
        for (int i = 0; i < samples; ++i)
        {
            unison.updateGains(left.data(), right.data());
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < samples; ++i)
        {
            for (std::uint64_t v = 0; v < voices; ++v)
            {
                fixedLeft[v] = 0.5f;
                fixedRight[v] = 0.5f;
            }
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        measured += t1 - t0;
        reference += t2 - t1;
    }
    const double count = static_cast<double>(state.iterations()) * samples;
    const double ns = std::chrono::duration<double, std::nano>(measured).count() / count;
    const double plain = std::chrono::duration<double, std::nano>(reference).count() / count;
    state.counters["gains_ns"] = ns;
    state.counters["fixed_gains_ns"] = plain;
    state.counters["ratio"] = ns / plain;
}
BENCHMARK(BM_UnisonGainsPerSample)->ArgsProduct({{1, 4, 16}, {0, 1}});

// The construction of one voice and its prepare with the full engine around it.
void BM_VoiceConstructionAndPrepare(benchmark::State& state)
{
    PreparedEngine e;
    auto* processor = dynamic_cast<QXVProcessorInterface*>(&e.processor);
    auto& lookup = e.handler().lookup;
    Clock::duration construction{}, prepare{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        auto voice = std::make_unique<QXVTessalySynthVoice>(processor, 12, false);
        const auto t1 = Clock::now();
        voice->setNodeLookup(&lookup);
        voice->prepare(48000.0f, 512);
        const auto t2 = Clock::now();
        construction += t1 - t0;
        prepare += t2 - t1;
        benchmark::DoNotOptimize(voice.get());
    }
    state.counters["construct_us"] = nanosecondsPer(construction, state.iterations()) / 1000.0;
    state.counters["prepare_us"] = nanosecondsPer(prepare, state.iterations()) / 1000.0;
    state.counters["voice_bytes"] = static_cast<double>(sizeof(QXVTessalySynthVoice));
}
BENCHMARK(BM_VoiceConstructionAndPrepare)->Iterations(20);
} // namespace
