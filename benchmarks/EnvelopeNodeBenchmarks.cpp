// The envelope modulator at 48 kHz and 512 samples: the amp envelope's
// per-sample callback and a slot envelope's per-period callback, per voice;
// one envelope node's block with 1, 8 and 40 sounding voices; the whole
// modulator frame (40 voices, the 46 modulators beside the amp envelope) at
// control settings 0 and 3. Each beside juce::ADSR doing the per-sample work
// of the same voices. The envelope itself is also set beside juce::ADSR for
// its segment times and a release from mid-attack (reported as counters).

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVRealtime.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVTessalyNode.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int controlPeriod = 69; // setting 3 at 48 kHz
using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

// At 48 kHz these are 480 samples of attack, 4800 of decay, a sustain level of 0.5 and 2400 of
// release. EnvelopeBench and BM_EnvelopeBesideJuceAdsr repeat the same four numbers by hand, so
// change all three places together or the ratios compare different envelopes.
juce::ADSR::Parameters referenceTimes()
{
    return {0.01f, 0.1f, 0.5f, 0.05f};
}

// An envelope node of its own with its nine rows, 41 voices and the times above.
struct EnvelopeBench
{
    explicit EnvelopeBench(int module) : node(module, &processor)
    {
        // First row in the parameter table: module 7 starts at row 4, while the slot envelopes
        // start at 13 and are 18 rows apart. Module 8 gives (8 - 4) / 4 - 1 = 0, hence 13; module
        // 12 gives 1, hence 31.
        const int first = module == 7 ? 4 : 13 + 18 * ((module - 4) / 4 - 1);
        for (int r = 0; r < QXVADSRNode::numRows; ++r)
        {
            // Held by unique_ptr because the handler is given the raw address, which must stay
            // valid when the vector grows.
            parameters.push_back(
                std::make_unique<QXVParameter>(&processor, first + r, getParameterDefinition(first + r)));
            node.parameterHandler->registerParameter(r, parameters.back().get(), cache);
        }
        node.isAmpEnvelope = module == 7;
        node.voicedModsHandler->setVoiceCount(QXVNodeHandler_VoicedMods::maxVoices);
        node.prepareToPlay(sampleRate, blockSize);
        parameters[QXVADSRNode::attackRow]->setPlainValue(0.01f);
        parameters[QXVADSRNode::decayRow]->setPlainValue(0.1f);
        parameters[QXVADSRNode::sustainRow]->setPlainValue(0.5f);
        parameters[QXVADSRNode::releaseRow]->setPlainValue(0.05f);
        // The channel count comes from the node, and the buffer must have its size before the
        // first block() below. That block runs with the four values set and no voice started,
        // ahead of any timed loop.
        audio.setSize(node.getTotalNumInputChannels(), blockSize);
        block();
    }
    void block() { node.processBlock(audio, midi); }
    // Starts voices 0 to voices - 1, which must stay within the count set in the constructor. Each
    // is marked active and moved to the end of the order before its note start, so the order ends
    // in ascending voice numbers. Calling it again restarts the same voices, which the callback
    // benchmarks rely on.
    void start(int voices)
    {
        QXVVoiceNoteOnState state;
        for (int v = 0; v < voices; ++v)
        {
            node.voicedModsHandler->activeVoices.set(static_cast<size_t>(v));
            node.voicedModsHandler->voiceOrder.moveToEnd(v);
            node.voicedModsHandler->onNoteStarted(v, juce::MPENote(), state);
        }
    }

    // Declaration order matters: the node takes the address of processor when built, and its
    // handler is given the parameters and the cache. Members are destroyed in reverse, so the node
    // goes before all three.
    tessaly::test::FakeProcessorInterface processor;
    QXVModulationIdCache cache;
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    QXVADSRNode node;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

// juce::ADSR over `voices` voices for one block of per-sample steps; ns per block.
double referenceBlockNs(benchmark::IterationCount iterations, int voices)
{
    std::vector<juce::ADSR> envelopes(static_cast<size_t>(voices));
    for (auto& e : envelopes)
    {
        e.setSampleRate(sampleRate);
        e.setParameters(referenceTimes());
        e.noteOn();
    }
    // One sum across all voices, handed to DoNotOptimize in each iteration, keeps the compiler
    // from dropping the sample loops.
    float sum = 0.0f;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        for (auto& e : envelopes)
        {
            if (!e.isActive())
                e.noteOn();
            for (int s = 0; s < blockSize; ++s)
                sum += e.getNextSample();
        }
        benchmark::DoNotOptimize(sum);
    }
    // The result covers all voices together: a caller that wants the cost of one voice must pass 1
    // or divide.
    return nanosecondsPer(Clock::now() - start, iterations);
}

// The amp envelope's callback, one sample per call, for one voice over a block.
void BM_AmpEnvelopePerSampleCallback(benchmark::State& state)
{
    EnvelopeBench bench(7);
    bench.start(1);
    auto& mods = *bench.node.voicedModsHandler;
    QXVNoteLevelModulationInfo info;
    // One sample per call, so a block takes 512 calls and the per-call figure below is also the
    // cost per sample.
    info.numSamples = 1;
    int blocks = 0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        // 64 blocks are 32,768 samples, about 0.68 s, well past the 5280 samples of attack and
        // decay. The restart is inside the timed loop, so its cost is spread over 64 blocks.
        if (++blocks % 64 == 0)
            bench.start(1); // keep it moving through its stages
        for (int s = 0; s < blockSize; ++s)
            mods.onAdvanceVoice(0, info);
        benchmark::DoNotOptimize(mods.voiceValues[0]);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double reference = referenceBlockNs(state.iterations(), 1);
    state.counters["ns_per_call"] = ns / blockSize;
    state.counters["juce_adsr_ns_per_sample"] = reference / blockSize;
    // Both times are per block for one voice, so they divide directly without scaling by
    // blockSize.
    state.counters["ratio"] = ns / reference;
}
BENCHMARK(BM_AmpEnvelopePerSampleCallback)->Unit(benchmark::kMicrosecond);

// A slot envelope's callback once per control period (69 samples) over a block.
void BM_SlotEnvelopePerPeriodCallback(benchmark::State& state)
{
    EnvelopeBench bench(8);
    bench.start(1);
    auto& mods = *bench.node.voicedModsHandler;
    QXVNoteLevelModulationInfo info;
    info.numSamples = controlPeriod;
    // Rounds up so the calls cover the whole block: (512 + 68) / 69 = 8. Seven periods would reach
    // only 483 samples; eight reach 552, slightly more than the block.
    const int calls = (blockSize + controlPeriod - 1) / controlPeriod;
    int blocks = 0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        if (++blocks % 64 == 0)
            bench.start(1);
        for (int c = 0; c < calls; ++c)
            mods.onAdvanceVoice(0, info);
        benchmark::DoNotOptimize(mods.voiceValues[0]);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double reference = referenceBlockNs(state.iterations(), 1);
    state.counters["ns_per_call"] = ns / calls;
    state.counters["block_us"] = ns / 1000.0;
    state.counters["juce_adsr_block_us"] = reference / 1000.0;
    // Eight callbacks are set against 512 single steps of juce::ADSR, so this is the cost of
    // covering a block, not of one call.
    state.counters["ratio"] = ns / reference;
}
BENCHMARK(BM_SlotEnvelopePerPeriodCallback)->Unit(benchmark::kMicrosecond);

// One envelope node's own block with n sounding voices.
void BM_EnvelopeNodeBlock(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    EnvelopeBench bench(8);
    bench.start(voices);
    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        bench.block();
        benchmark::DoNotOptimize(bench.audio.getReadPointer(0)[0]);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    // The reference stays at one voice whatever the argument, so the ratios for 1, 8 and 40 voices
    // share one yardstick and show how the node's cost grows.
    const double reference = referenceBlockNs(state.iterations(), 1);
    state.counters["block_us"] = ns / 1000.0;
    state.counters["juce_adsr_one_voice_block_us"] = reference / 1000.0;
    state.counters["ratio"] = ns / reference;
}
BENCHMARK(BM_EnvelopeNodeBlock)->Arg(1)->Arg(8)->Arg(40)->ArgName("voices")->Unit(benchmark::kMicrosecond);

// The frame: the 47 modulator blocks and the synth node's block with 40
// sounding voices calling the callbacks, at a control setting; routed, every
// LFO and drawn curve feeds the synth node (and is advanced per voice).
void BM_ModulatorFrame40Voices(benchmark::State& state)
{
    const int setting = static_cast<int>(state.range(0));
    const bool routed = state.range(1) != 0;
    TessalyAudioProcessor processor;
    auto* graph = processor.getGraph();
    for (int module = 3; module <= 49; ++module)
        graph->getNode(module)->prepareToPlay(sampleRate, blockSize);
    auto& synth = *dynamic_cast<QXVTessalyNode*>(graph->getNode(52));
    // Both properties are set before the synth is prepared and before any note reaches it.
    synth.nodeState.setProperty("VoiceControlRate", setting, nullptr);
    synth.nodeState.setProperty("MaxNumVoices", 40, nullptr);
    synth.prepareToPlay(sampleRate, blockSize);
    std::vector<juce::AudioBuffer<float>> modulatorBuffers;
    // At least one channel, so a modulator without inputs still gets a buffer it can be handed.
    // Entry 0 belongs to module 3 and entry 46 to module 49, hence the module - 3 in the timed
    // loop.
    for (int module = 3; module <= 49; ++module)
        modulatorBuffers.emplace_back(std::max(graph->getNode(module)->getTotalNumInputChannels(), 1),
                                      blockSize);
    juce::AudioBuffer<float> buffer(synth.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi, none;
    for (int i = 0; i < 40; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(2 + i % 15, 36 + i, 0.8f), 0);
    // The only block that sees the note-ons. The timed loop passes the empty buffer, so notes are
    // neither started again nor released.
    synth.processBlock(buffer, midi);
    if (routed)
        for (auto* parameter : synth.parameterHandler->parameters)
            if (parameter != nullptr && parameter->isModulatable())
            {
                // Slot 1 gives modules 9 and 10, slot 9 gives 41 and 42: 18 connections, all into
                // the first modulatable parameter found, after which the search stops.
                for (int slot = 1; slot <= 9; ++slot)
                    for (const int module : {4 * slot + 5, 4 * slot + 6})
                        graph->addConnection(module, 0, 52, parameter->getModInputChannel(), false);
                break;
            }
    int sounding = 0;
    for (auto* voice : synth.getVoiceHandler().voices)
        sounding += voice->isActive() ? 1 : 0;

    const auto start = Clock::now();
    for (auto _ : state)
    {
        const QXVRealtimeScope audioThread;
        // The modulators run their blocks before the synth, whose voices then call the modulators'
        // callbacks.
        for (int module = 3; module <= 49; ++module)
            graph->getNode(module)->processBlock(modulatorBuffers[static_cast<size_t>(module - 3)], none);
        synth.processBlock(buffer, none);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double reference = referenceBlockNs(state.iterations(), 40);
    state.counters["sounding_voices"] = sounding;
    state.counters["block_us"] = ns / 1000.0;
    // The floor of 1 avoids a division by zero when no voice sounds; sounding_voices then shows 0.
    state.counters["per_voice_us"] = ns / 1000.0 / juce::jmax(1, sounding);
    state.counters["juce_adsr_40_voices_us"] = reference / 1000.0;
    state.counters["ratio"] = ns / reference;
    // Share of the block's own duration: 512 samples last about 10.67 ms, so a frame of 1 ms gives
    // about 0.094, and 1.0 means no time is left.
    state.counters["realtime_share"] = ns / (1.0e9 * blockSize / sampleRate);
}
BENCHMARK(BM_ModulatorFrame40Voices)
    ->Args({0, 0})
    ->Args({3, 0})
    ->Args({0, 1})
    ->Args({3, 1})
    ->ArgNames({"control_setting", "routed"})
    ->Unit(benchmark::kMicrosecond);

// Segment times and a release from mid-attack, ours beside juce::ADSR: samples
// to the peak, to the sustain level, and from a key-up at 240 samples (half
// the attack) to silence; and the time per sample of both.
void BM_EnvelopeBesideJuceAdsr(benchmark::State& state)
{
    // Steps an envelope through 20,000 samples, room for 5280 of attack and decay or for 240 +
    // 2400 up to the end of a release. A releaseAt of -1 never matches s, so the key stays down. A
    // result still at -1 means the event was not seen.
    const auto run =
        [](auto&& next, auto&& release, int releaseAt, int& peak, int& sustainAt, int& silentAfter)
    {
        float best = -1.0f;
        peak = sustainAt = silentAfter = -1;
        for (int s = 0; s < 20000; ++s)
        {
            if (s == releaseAt)
                release();
            const float x = next();
            // The small margin keeps rounding noise on a flat stretch from moving the peak later.
            if (x > best + 1e-7f)
            {
                best = x;
                peak = s;
            }
            // Requiring s > peak skips the crossing of 0.5 on the way up, where each rising sample
            // is itself the newest peak.
            if (releaseAt < 0 && sustainAt < 0 && s > peak && std::abs(x - 0.5f) < 1e-4f)
                sustainAt = s;
            if (releaseAt >= 0 && s > releaseAt && x <= 0.0f && silentAfter < 0)
                silentAfter = s - releaseAt;
        }
    };
    QXVADSR ours;
    ours.prepare(static_cast<float>(sampleRate), blockSize);
    QXVADSRSettings settings;
    settings.attack = 0.01f;
    settings.decay = 0.1f;
    settings.sustain = 0.5f;
    settings.release = 0.05f;
    ours.setParameters(settings, true);
    juce::ADSR theirs;
    theirs.setSampleRate(sampleRate);
    theirs.setParameters(referenceTimes());

    // Each run overwrites all three, so the counters must be stored before the next run starts.
    int peak = 0, sustainAt = 0, silent = 0;
    ours.noteOn(true);
    run([&] { return ours.updateParameters(1); }, [&] { ours.noteOff(); }, -1, peak, sustainAt, silent);
    state.counters["ours_peak_sample"] = peak;
    state.counters["ours_sustain_sample"] = sustainAt;
    ours.noteOn(true);
    run([&] { return ours.updateParameters(1); }, [&] { ours.noteOff(); }, 240, peak, sustainAt, silent);
    state.counters["ours_release_from_mid_attack"] = silent;
    theirs.noteOn();
    run([&] { return theirs.getNextSample(); }, [&] { theirs.noteOff(); }, -1, peak, sustainAt, silent);
    state.counters["juce_peak_sample"] = peak;
    state.counters["juce_sustain_sample"] = sustainAt;
    // noteOn on a juce::ADSR climbs from the current level, and the previous run left it at
    // sustain. Without the reset the key-up at 240 samples would not fall at half the attack.
    theirs.reset();
    theirs.noteOn();
    run([&] { return theirs.getNextSample(); }, [&] { theirs.noteOff(); }, 240, peak, sustainAt, silent);
    state.counters["juce_release_from_mid_attack"] = silent;

    float sum = 0.0f;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        // Restarting at sustain keeps the timing on the moving segments. The check comes once per
        // block, so part of a block may still be spent at the sustain level.
        if (ours.isIdle() || ours.segment == QXVADSR::sustain)
            ours.noteOn(true);
        for (int s = 0; s < blockSize; ++s)
            sum += ours.updateParameters(1);
        benchmark::DoNotOptimize(sum);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double reference = referenceBlockNs(state.iterations(), 1);
    state.counters["ours_ns_per_sample"] = ns / blockSize;
    state.counters["juce_ns_per_sample"] = reference / blockSize;
    state.counters["ratio"] = ns / reference;
}
BENCHMARK(BM_EnvelopeBesideJuceAdsr)->Unit(benchmark::kMicrosecond);
} // namespace
