// A rich patch beside the plain reference synth in the same run: the big
// patch (oscillators A and B at seven unison voices each through the 12 dB
// low-pass at 2.5 kHz with resonance, the chorus and the reverb at their
// defaults), loaded from its saved state into the processor, and the
// reference synth (one naive saw voice, tools/reference_synth) loaded as the
// console host loads it; 48 kHz, 512-sample blocks. Each case renders
// `seconds` of audio of each, their blocks alternating: idle (no note for
// twelve seconds first, so that every tail has decayed), one held note and
// eight held notes. Counters are ms of CPU per second of audio (the calling
// thread's clock), the cost of each voice past the first ((8 notes - 1 note)
// / 7) and the ratios to the reference (whose one voice is its 1-note cost
// less its idle cost). The second case: the default patch with only the
// reverb added, on silence after its tail.

#include "BenchmarkHostedPlugin.h"
#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "support/BigPatchState.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// TESSALY_BENCH_SECONDS shortens the measured stretch (a profiler's run).
const double seconds = tessaly::bench::benchSeconds();
using tessaly::bench::threadCpuSeconds;

struct InProcess
{
    explicit InProcess(const juce::MemoryBlock& state)
    {
        if (state.getSize() > 0)
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        tessaly::test::runMessageLoopFor(100);
        processor.setRateAndBufferSizeDetails(rate, block);
        processor.prepareToPlay(rate, block);
        tessaly::test::runMessageLoopFor(200);
        buffer.setSize(
            juce::jmax(2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
            block);
    }
    ~InProcess() { processor.releaseResources(); }
    void render()
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        midi.clear();
    }
    tessaly::test::ScopedTestFolders folders; // before the processor: its support folder
    TessalyAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Blocks of both alternating for `seconds` of audio each, `notes` held from
// the first of `settle` blocks; the ms of CPU per second of audio of each.
template <typename A, typename B> std::pair<double, double> measure(A& ours, B& plain, int notes, int settle)
{
    for (int n = 0; n < notes; ++n)
    {
        ours.midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n, 0.8f), 0);
        plain.midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n, 0.8f), 0);
    }
    for (int b = 0; b < settle; ++b)
    {
        ours.render();
        plain.render();
    }
    const int blocks = static_cast<int>(seconds * rate / block);
    double oursSeconds = 0.0, plainSeconds = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        const double t0 = threadCpuSeconds();
        ours.render();
        const double t1 = threadCpuSeconds();
        plain.render();
        plainSeconds += threadCpuSeconds() - t1;
        oursSeconds += t1 - t0;
    }
    const double audio = static_cast<double>(blocks) * block / rate;
    for (int n = 0; n < notes; ++n)
    {
        ours.midi.addEvent(juce::MidiMessage::noteOff(1, 48 + n), 0);
        plain.midi.addEvent(juce::MidiMessage::noteOff(1, 48 + n), 0);
    }
    return {1000.0 * oursSeconds / audio, 1000.0 * plainSeconds / audio};
}

using Reference = tessaly::bench::HostedPlugin;

std::unique_ptr<Reference> loadReference(benchmark::State& state)
{
    auto reference = std::make_unique<Reference>(false, TESSALY_REFERENCE_VST2_LIBRARY, rate, block);
    if (reference->instance == nullptr)
    {
        state.SkipWithError(("the reference synth did not load: " + reference->error).toRawUTF8());
        return nullptr;
    }
    return reference;
}

// Idle (after 12 s of silence), 1 and 8 held notes of the big patch; each
// case on a fresh processor and reference. TESSALY_BIG_PATCH_CASE (0, 1 or 2)
// runs that case alone (a profiler's run; the counters of the others stay 0).
void BM_BigPatch(benchmark::State& state)
{
    const auto blob = tessaly::test::bigPatchStateBlob();
    if (blob.getSize() == 0)
    {
        state.SkipWithError("no big-patch state");
        return;
    }
    const int settleBlocks[] = {static_cast<int>(12.0 * rate / block), 100, 100};
    const int noteCounts[] = {0, 1, 8};
    double ours[3]{}, plain[3]{};
    const char* only = std::getenv("TESSALY_BIG_PATCH_CASE");
    for (auto _ : state)
        for (int c = 0; c < 3; ++c)
        {
            if (only != nullptr && std::atoi(only) != c)
                continue;
            InProcess tessaly(blob);
            auto reference = loadReference(state);
            if (reference == nullptr)
                return;
            std::tie(ours[c], plain[c]) = measure(tessaly, *reference, noteCounts[c], settleBlocks[c]);
        }
    const double perVoice = (ours[2] - ours[1]) / 7.0;
    const double referenceVoice = plain[1] - plain[0];
    state.counters["idle_ms_per_s"] = ours[0];
    state.counters["one_note_ms_per_s"] = ours[1];
    state.counters["eight_notes_ms_per_s"] = ours[2];
    state.counters["per_extra_voice_ms_per_s"] = perVoice;
    state.counters["reference_idle_ms_per_s"] = plain[0];
    state.counters["reference_voice_ms_per_s"] = referenceVoice;
    state.counters["extra_voice_to_reference_voice"] = referenceVoice > 0.0 ? perVoice / referenceVoice : 0.0;
    state.counters["idle_to_reference_idle"] = plain[0] > 0.0 ? ours[0] / plain[0] : 0.0;
    state.counters["idle_to_reference_voice"] = referenceVoice > 0.0 ? ours[0] / referenceVoice : 0.0;
}
BENCHMARK(BM_BigPatch)->Iterations(1)->Unit(benchmark::kSecond);

// The default patch with the reverb switched on in slot A at its defaults:
// a one-second note, then twelve seconds for the tail; then silence, against
// the reference synth's idle blocks.
void BM_ReverbAloneOnSilence(benchmark::State& state)
{
    double ours = 0.0, plain = 0.0;
    for (auto _ : state)
    {
        InProcess tessaly({});
        auto* slot = tessaly.processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
        slot->setActiveSlot(7);
        slot->setBypassed(false);
        tessaly::test::runMessageLoopFor(200);
        auto reference = loadReference(state);
        if (reference == nullptr)
            return;
        tessaly.midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        for (int b = 0; b < 94; ++b)
            tessaly.render();
        tessaly.midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        std::tie(ours, plain) = measure(tessaly, *reference, 0, static_cast<int>(12.0 * rate / block));
    }
    state.counters["reverb_on_silence_ms_per_s"] = ours;
    state.counters["reference_idle_ms_per_s"] = plain;
    state.counters["goal_ms_per_s_at_most"] = 1.0;
}
BENCHMARK(BM_ReverbAloneOnSilence)->Iterations(1)->Unit(benchmark::kSecond);
// The big patch's chorus and reverb while they ring: an eight-note chord
// held for one second and released, then one second for the voices' own
// release; what the render thread costs over the next `seconds` (capped at
// four, inside the tail) is the two effects' work, as no voice sounds. Its
// measure is one voice of the default patch in the same run.
void BM_BigPatchEffectsRinging(benchmark::State& state)
{
    const auto blob = tessaly::test::bigPatchStateBlob();
    if (blob.getSize() == 0)
    {
        state.SkipWithError("no big-patch state");
        return;
    }
    const double ring = juce::jmin(seconds, 4.0);
    const int ringBlocks = static_cast<int>(ring * rate / block);
    double ringing = 0.0, voice = 0.0, level = 0.0;
    // TESSALY_RING_ROUNDS rings the chord that many times and skips the
    // default patch (a profiler's run: nearly all its time is the ringing).
    const char* rounds = std::getenv("TESSALY_RING_ROUNDS");
    for (auto _ : state)
    {
        InProcess rich(blob);
        for (int round = rounds != nullptr ? std::atoi(rounds) : 1; round > 1; --round)
        {
            for (int n = 0; n < 8; ++n)
                rich.midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n, 0.8f), 0);
            rich.render();
            for (int n = 0; n < 8; ++n)
                rich.midi.addEvent(juce::MidiMessage::noteOff(1, 48 + n), 0);
            for (int b = 0; b < ringBlocks; ++b)
                rich.render();
        }
        for (int n = 0; n < 8; ++n)
            rich.midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n, 0.8f), 0);
        for (int b = 0; b < static_cast<int>(rate / block); ++b)
            rich.render();
        for (int n = 0; n < 8; ++n)
            rich.midi.addEvent(juce::MidiMessage::noteOff(1, 48 + n), 0);
        for (int b = 0; b < static_cast<int>(rate / block); ++b)
            rich.render();
        double richSeconds = 0.0, peak = 0.0;
        for (int b = 0; b < ringBlocks; ++b)
        {
            const double t0 = threadCpuSeconds();
            rich.render();
            richSeconds += threadCpuSeconds() - t0;
            peak = juce::jmax(peak, static_cast<double>(rich.buffer.getMagnitude(0, block)));
        }
        ringing = 1000.0 * richSeconds / ring;
        level = peak;
        if (rounds != nullptr)
            continue;

        InProcess plain({});
        auto run = [&plain](int blocks)
        {
            double spent = 0.0;
            for (int b = 0; b < blocks; ++b)
            {
                const double t0 = threadCpuSeconds();
                plain.render();
                spent += threadCpuSeconds() - t0;
            }
            return spent;
        };
        // One voice of the default patch: the cost of each held note past
        // the first ((eight notes - one note) / 7), so that what starts with
        // the first note (the engine leaving its rest) is not counted as a voice.
        run(static_cast<int>(rate / block));
        plain.midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        run(20);
        const double one = run(ringBlocks);
        for (int n = 1; n < 8; ++n)
            plain.midi.addEvent(juce::MidiMessage::noteOn(1, 60 + n, 0.8f), 0);
        run(20);
        const double eight = run(ringBlocks);
        voice = 1000.0 * (eight - one) / 7.0 / ring;
    }
    state.counters["effects_ringing_ms_per_s"] = ringing;
    state.counters["default_voice_ms_per_s"] = voice;
    state.counters["ringing_to_default_voice"] = voice > 0.0 ? ringing / voice : 0.0;
    state.counters["ringing_peak_level"] = level;
    state.counters["goal_ratio_at_most"] = 8.0;
}
BENCHMARK(BM_BigPatchEffectsRinging)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
