// The voices' rendering on the product's engine beside a plain voice written
// here (phase accumulator, linear read of a 2048-sample table, linear ADSR,
// gain) in the same run; the cost goals against the kit's PolyBLEP saw through
// an envelope and a gain, eight voices against one, each part alone and each
// silent part against the default voice; one voice of the default patch with oscillator A at
// 1, 4, 7 and 16 unison voices per block size and control rate; 1, 8 and 32
// sounding voices and the full pool with steal fades; one voice of each
// source alone (wavetable, granular at 8 layers, smart sub at 8 partials,
// sampler in 4-voice unison and in flex); the idle engine's block with the
// default patch and with every source switched on and samples installed;
// the MIDI rewrite with 64 events per block; the display voice's poll after
// one refresh and after ten minutes of refreshes no poll took.

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "constants/QXVParameterNames.h"
#include "dsp/base/QXVGain.h"
#include "dsp/kit/voice/QXVPolyBLEP.h"
#include "dsp/modulators/QXVADSR.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;

namespace
{
constexpr double rate = 48000.0;

struct Engine
{
    explicit Engine(int block)
    {
        for (int module = 3; module <= 49; ++module)
            processor.getGraph()->getNode(module)->prepareToPlay(rate, block);
        synth().prepareToPlay(rate, block);
        buffer.setSize(synth().getTotalNumOutputChannels(), block);
        midi.ensureSize(4096);
    }
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52)); }
    void setNormalised(const char* name, float normalised)
    {
        int row = 0;
        for (const auto& parameter : QXVParameterNames::synth)
        {
            if (std::strcmp(parameter.name, name) == 0)
                break;
            ++row;
        }
        synth().parameterHandler->parameters[static_cast<size_t>(row)]->setValue(normalised);
    }
    void set(const char* key, const juce::var& value) { synth().nodeState.setProperty(key, value, nullptr); }
    void setParameter(const char* name, float plain)
    {
        int row = 0;
        for (const auto& parameter : QXVParameterNames::synth)
        {
            if (std::strcmp(parameter.name, name) == 0)
                break;
            ++row;
        }
        synth().parameterHandler->parameters[static_cast<size_t>(row)]->setPlainValue(plain);
    }
    void block()
    {
        synth().processBlock(buffer, midi);
        midi.clear();
    }
    // Only source `source` on (0 wavetable 1, 2 granular, 3 smart sub, 4
    // sampler, 5 sampler in flex; -1 all five), with noise samples installed.
    void playOnly(int source)
    {
        const char* keys[] = {"Wavetable1Active", "Wavetable2Active", "GranularActive", "SmartSubActive",
                              "SamplerActive"};
        for (int k = 0; k < 5; ++k)
            synth().nodeState.setProperty(keys[k], source < 0 || k == std::min(source, 4), nullptr);
        synth().nodeState.setProperty("SamplerWarpMode", source == 5 ? 1 : 0, nullptr);
        synth().nodeState.setProperty("SamplerPlaybackMode", 1, nullptr);
        setParameter("SamplerUnisonCount", 4.0f);
        setParameter("GranularPerTickLayers", 8.0f);
        setParameter("SmartOscNumPartials", 8.0f);
        auto& content = synth().getContentHandler();
        content.installSample(QXVTessalyNode_ContentHandler::SampleTarget::sampler, noise());
        content.installSample(QXVTessalyNode_ContentHandler::SampleTarget::granular, noise());
    }
    static std::shared_ptr<QXVInMemorySample> noise()
    {
        juce::AudioBuffer<float> audio(2, 96000);
        juce::Random random(5);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample(c, i, random.nextFloat() - 0.5f);
        auto sample = std::make_shared<QXVInMemorySample>(nullptr);
        sample->setAudio(std::move(audio), static_cast<float>(rate));
        return sample;
    }

    TessalyAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// The reference: one voice as plainly as it can be written.
struct PlainVoice
{
    PlainVoice()
    {
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<float>(std::sin(6.283185307179586 * static_cast<double>(i) / 2048.0));
        table[2048] = table[0];
    }
    void render(float* left, float* right, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const double position = phase * 2048.0;
            const auto index = static_cast<int>(position);
            const auto fraction = static_cast<float>(position - index);
            const float sample =
                table[size_t(index)] + fraction * (table[size_t(index) + 1] - table[size_t(index)]);
            level = level < 1.0f ? level + attackStep : 1.0f;
            left[i] += sample * level * gain;
            right[i] += sample * level * gain;
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
        }
    }
    std::array<float, 2049> table{};
    double phase = 0.0;
    double increment = 440.0 / rate;
    float level = 0.0f;
    float attackStep = 1.0f / 4800.0f;
    float gain = 0.1667f;
};

// The reference of the voice-cost goals: the kit's PolyBLEP saw through an
// amp envelope (attack 10 ms, full sustain) and a smoothed output gain.
struct ReferenceVoice
{
    ReferenceVoice()
    {
        saw.setShape(PolyBLEP::saw);
        saw.setSampleRate(rate);
        saw.setFrequencyHz(440.0);
        envelope.prepare(static_cast<float>(rate), 512.0f);
        QXVADSRSettings settings;
        settings.attack = 0.01f;
        settings.sustain = 1.0f;
        envelope.setParameters(settings, true);
        envelope.noteOn(true);
        gain.prepare(static_cast<float>(rate), 512.0f);
        gain.setGain(-6.0f, true);
    }
    void render(float* left, float* right, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float level = envelope.updateParameters(1);
            float l = static_cast<float>(saw.next()) * level, r = l;
            gain.processSample(l, r);
            left[i] += l;
            right[i] += r;
        }
    }
    PolyBLEP saw;
    QXVADSR envelope;
    QXVGain gain;
};

// Starts `notes` held notes (from note 69 up) and lets them settle.
void holdNotes(Engine& e, int notes)
{
    e.block();
    for (int v = 0; v < notes; ++v)
        e.midi.addEvent(juce::MidiMessage::noteOn(1, 69 + v, 0.8f), 0);
    for (int i = 0; i < 20; ++i)
        e.block();
}

// One voice of the default patch in 512-sample blocks against the reference
// voice, with the goals beside the figures.
void BM_DefaultVoiceAgainstReference(benchmark::State& state)
{
    Engine e(512);
    holdNotes(e, 1);
    ReferenceVoice reference;
    std::vector<float> left(512), right(512);
    Clock::duration engine{}, plain{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        e.block();
        const auto t1 = Clock::now();
        reference.render(left.data(), right.data(), 512);
        plain += Clock::now() - t1;
        engine += t1 - t0;
        benchmark::DoNotOptimize(left.data());
    }
    const double perSample = nanosecondsPer(engine, state.iterations()) / 512.0;
    state.counters["us_per_voice_sample"] = perSample / 1000.0;
    state.counters["goal_us_at_most"] = 0.06;
    state.counters["ratio_to_reference"] = perSample / (nanosecondsPer(plain, state.iterations()) / 512.0);
    state.counters["goal_ratio_at_most"] = 4.0;
}
BENCHMARK(BM_DefaultVoiceAgainstReference);

// Eight held voices of the default patch through the engine against one, block by block in one run.
void BM_EightVoicesAgainstOne(benchmark::State& state)
{
    Engine one(512), eight(512);
    holdNotes(one, 1);
    holdNotes(eight, 8);
    Clock::duration oneTime{}, eightTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        one.block();
        const auto t1 = Clock::now();
        eight.block();
        eightTime += Clock::now() - t1;
        oneTime += t1 - t0;
    }
    state.counters["eight_voice_block_us"] = nanosecondsPer(eightTime, state.iterations()) / 1000.0;
    state.counters["ratio_to_one_voice"] =
        nanosecondsPer(eightTime, state.iterations()) / nanosecondsPer(oneTime, state.iterations());
    state.counters["goal_ratio_at_most"] = 8.5;
}
BENCHMARK(BM_EightVoicesAgainstOne);

// A variant of the default patch. One part alone: 0 wavetable B alone, 1 granular
// at 8 layers, 2 sampler in 4-voice unison, 3 smart sub at 8 partials, 4
// filter 1 on oscillator A, 5 filter 2 on oscillator A, 6 oscillator A in 16
// unison voices. Silent parts: 10 oscillator B on at minus infinity, 11
// filter 1 routed but off, 12 oscillator A's modulation input taken from a
// source that does not play.
void applyVariant(Engine& e, int variant)
{
    switch (variant)
    {
    case 0:
        e.set("Wavetable1Active", false);
        e.set("Wavetable2Active", true);
        break;
    case 1:
        e.playOnly(2);
        break;
    case 2:
        e.playOnly(4);
        break;
    case 3:
        e.playOnly(3);
        break;
    case 4:
    case 5:
    {
        const bool first = variant == 4;
        e.set(first ? "Filter1Active" : "Filter2Active", true);
        e.set(first ? "Filter1_ProcessTable1" : "Filter2_ProcessTable1", true);
        break;
    }
    case 6:
        e.setParameter("Wavetable1UnisonCount", 16.0f);
        break;
    case 10:
        e.set("Wavetable2Active", true);
        e.setNormalised("Wavetable2Level", 0.0f);
        break;
    case 11:
        e.set("Filter1Active", false);
        e.set("Filter1_ProcessTable1", true);
        break;
    case 12:
        e.set("Wavetable1ModSource", 5);
        break;
    default:
        break;
    }
}

// One voice of a variant against one voice of the default patch, block by block in one run.
void BM_VariantAgainstDefaultVoice(benchmark::State& state)
{
    const int variant = static_cast<int>(state.range(0));
    Engine base(512), changed(512);
    applyVariant(changed, variant);
    holdNotes(base, 1);
    holdNotes(changed, 1);
    Clock::duration baseTime{}, changedTime{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        base.block();
        const auto t1 = Clock::now();
        changed.block();
        changedTime += Clock::now() - t1;
        baseTime += t1 - t0;
    }
    state.counters["ratio_to_default_voice"] =
        nanosecondsPer(changedTime, state.iterations()) / nanosecondsPer(baseTime, state.iterations());
    if (variant >= 10)
        state.counters["goal_ratio_at_most"] = 1.05;
}
BENCHMARK(BM_VariantAgainstDefaultVoice)->DenseRange(0, 6)->DenseRange(10, 12);

// args: unison voices, block size, control-rate index.
void BM_VoiceOfTheDefaultPatch(benchmark::State& state)
{
    const int unison = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    Engine e(block);
    e.synth().nodeState.setProperty("VoiceControlRate", static_cast<int>(state.range(2)), nullptr);
    e.synth().applyStateTree(false);
    e.setParameter("Wavetable1UnisonCount", static_cast<float>(unison));
    e.block();
    e.midi.addEvent(juce::MidiMessage::noteOn(1, 69, 0.8f), 0);
    for (int i = 0; i < 20; ++i)
        e.block();

    PlainVoice plain;
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    Clock::duration engine{}, reference{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        e.block();
        const auto t1 = Clock::now();
        plain.render(left.data(), right.data(), block);
        const auto t2 = Clock::now();
        engine += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(left.data());
    }
    const double perSample = nanosecondsPer(engine, state.iterations()) / block;
    const double plainPerSample = nanosecondsPer(reference, state.iterations()) / block;
    state.counters["us_per_voice_sample"] = perSample / 1000.0;
    state.counters["plain_ns_per_sample"] = plainPerSample;
    state.counters["ratio_to_plain"] = perSample / plainPerSample;
    state.counters["realtime_factor"] = 1.0e9 / rate / perSample;
}
BENCHMARK(BM_VoiceOfTheDefaultPatch)->ArgsProduct({{1, 4, 7, 16}, {64, 512}, {0, 3, 5}});

// arg: sounding voices (40: 32 sounding and 8 in steal fades, a note retriggered every 5 ms).
void BM_SoundingVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const bool pool = voices == 40;
    Engine e(512);
    e.synth().nodeState.setProperty("MaxNumVoices", 32, nullptr);
    e.block();
    for (int v = 0; v < (pool ? 32 : voices); ++v)
        e.midi.addEvent(juce::MidiMessage::noteOn(1 + v % 15 + 1, 40 + v, 0.8f), 0);
    for (int i = 0; i < 20; ++i)
        e.block();
    int retrigger = 0;
    Clock::duration engine{};
    for (auto _ : state)
    {
        if (pool)
            for (int k = 0; k < 2; ++k)
            {
                // One new note per 240 samples, each stealing the oldest.
                const int note = 80 + (retrigger++ % 40);
                e.midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), k * 240);
                e.midi.addEvent(juce::MidiMessage::noteOff(1, 80 + (retrigger + 20) % 40), k * 240);
            }
        const auto t0 = Clock::now();
        e.block();
        engine += Clock::now() - t0;
    }
    const double perSample = nanosecondsPer(engine, state.iterations()) / 512.0;
    state.counters["ns_per_sample"] = perSample;
    state.counters["share_of_48k_budget"] = perSample * rate / 1.0e9;
}
BENCHMARK(BM_SoundingVoices)->Arg(1)->Arg(8)->Arg(32)->Arg(40);

// One voice of one source alone (arg as Engine::playOnly), against the plain voice.
void BM_VoiceOfEachSource(benchmark::State& state)
{
    Engine e(512);
    e.playOnly(static_cast<int>(state.range(0)));
    e.block();
    e.midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    for (int i = 0; i < 20; ++i)
        e.block();
    PlainVoice plain;
    std::vector<float> left(512), right(512);
    Clock::duration engine{}, reference{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        e.block();
        const auto t1 = Clock::now();
        plain.render(left.data(), right.data(), 512);
        reference += Clock::now() - t1;
        engine += t1 - t0;
        benchmark::DoNotOptimize(left.data());
    }
    const double perSample = nanosecondsPer(engine, state.iterations()) / 512.0;
    state.counters["ns_per_voice_sample"] = perSample;
    state.counters["ratio_to_plain"] = perSample / (nanosecondsPer(reference, state.iterations()) / 512.0);
}
BENCHMARK(BM_VoiceOfEachSource)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Arg(5);

// The engine with nothing playing: the display mailbox every 512 samples.
// arg 1: every source switched on, samples installed.
void BM_IdleEngineBlock(benchmark::State& state)
{
    Engine e(512);
    if (state.range(0) == 1)
        e.playOnly(-1);
    PlainVoice plain;
    std::vector<float> left(512), right(512);
    Clock::duration engine{}, reference{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        e.block();
        const auto t1 = Clock::now();
        plain.render(left.data(), right.data(), 512);
        reference += Clock::now() - t1;
        engine += t1 - t0;
    }
    state.counters["idle_block_us"] = nanosecondsPer(engine, state.iterations()) / 1000.0;
    if (state.range(0) == 0)
        state.counters["goal_idle_block_us_at_most"] = 8.8;
    state.counters["ratio_to_one_plain_voice"] =
        nanosecondsPer(engine, state.iterations()) / nanosecondsPer(reference, state.iterations());
}
BENCHMARK(BM_IdleEngineBlock)->Arg(0)->Arg(1);

// 64 note events per 512-sample block through the held-key tracking in mono play.
void BM_MidiRewrite64Events(benchmark::State& state)
{
    Engine e(512);
    e.synth().nodeState.setProperty("MaxNumVoices", 1, nullptr);
    auto& handler = e.synth().getVoiceHandler();
    juce::MidiBuffer events;
    for (int k = 0; k < 32; ++k)
    {
        events.addEvent(juce::MidiMessage::noteOn(1, 40 + k, 0.8f), k * 16);
        events.addEvent(juce::MidiMessage::noteOff(1, 40 + (k + 31) % 32), k * 16 + 8);
    }
    juce::MidiBuffer midi;
    midi.ensureSize(64 * 1024);
    Clock::duration total{};
    for (auto _ : state)
    {
        midi = events;
        const auto t0 = Clock::now();
        handler.rewriteMidi(midi, 512);
        total += Clock::now() - t0;
    }
    state.counters["rewrite_us_per_block"] = nanosecondsPer(total, state.iterations()) / 1000.0;
}
BENCHMARK(BM_MidiRewrite64Events);

// The editor's poll of the display voice with a held note's smart sub at
// eight partials and Detune up, after the refreshes of arg samples (about
// one refresh at 48 kHz, or ten minutes no poll took): the sub moves on by
// the whole count in one step, so both cost the same. The refreshes are
// timed beside it (the audio thread's share).
void BM_DisplayVoicePollAfterCount(benchmark::State& state)
{
    Engine e(512);
    e.playOnly(3);
    e.setParameter("SmartOscDetuneAmount", 1.0f);
    e.setParameter("SmartOscDetuneModRate", 0.2f);
    e.midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.8f), 0);
    for (int i = 0; i < 8; ++i)
        e.block();
    auto& handler = e.synth().getVoiceHandler();
    handler.pollDisplayVoice();
    const auto count = static_cast<int>(state.range(0));
    Clock::duration poll{}, refresh{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        handler.refreshDisplayVoice(count);
        handler.refreshDisplayVoice(64);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(handler.pollDisplayVoice());
        poll += Clock::now() - t1;
        refresh += t1 - t0;
    }
    state.counters["poll_us"] = nanosecondsPer(poll, state.iterations()) / 1000.0;
    state.counters["refresh_us"] = nanosecondsPer(refresh, state.iterations()) / 1000.0;
}
BENCHMARK(BM_DisplayVoicePollAfterCount)->Arg(576)->Arg(48000 * 600);
} // namespace
