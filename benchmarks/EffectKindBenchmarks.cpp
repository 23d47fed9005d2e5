// Each effect kind at its defaults in effect slot A of the default patch, on
// the render thread at 48 kHz in 512-sample blocks: what it costs per second
// of audio with a sounding input (one held note) and while it rings on
// silence after the note, as the difference to the same patch without the
// effect, their blocks alternating. The measure is one voice of the default
// patch in the same run ((8 notes - 1 note) / 7), as for the reverb and chorus
// of the big patch.

#include "BenchmarkTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// The slot's first effect module; position p of the slot is module 55 + p.
constexpr int firstSlotModule = 55;

// TESSALY_BENCH_SECONDS shortens the measured stretch (a profiler's run).
const double seconds = tessaly::bench::benchSeconds();
using tessaly::bench::threadCpuSeconds;

struct InProcess
{
    // The default patch; with position > 0 that effect of slot A switched on.
    explicit InProcess(int position)
    {
        if (position > 0)
        {
            auto* slot = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
            slot->setActiveSlot(position);
            slot->setBypassed(false);
        }
        tessaly::test::runMessageLoopFor(100);
        processor.setRateAndBufferSizeDetails(rate, block);
        processor.prepareToPlay(rate, block);
        tessaly::test::runMessageLoopFor(200);
        buffer.setSize(
            juce::jmax(2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
            block);
    }
    ~InProcess() { processor.releaseResources(); }
    double render()
    {
        buffer.clear();
        const double t0 = threadCpuSeconds();
        processor.processBlock(buffer, midi);
        const double spent = threadCpuSeconds() - t0;
        midi.clear();
        return spent;
    }
    void notes(int first, int count, bool on)
    {
        for (int n = first; n < first + count; ++n)
            midi.addEvent(on ? juce::MidiMessage::noteOn(1, n, 0.8f) : juce::MidiMessage::noteOff(1, n), 0);
    }
    tessaly::test::ScopedTestFolders folders; // before the processor: its support folder
    TessalyAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

struct Pair
{
    double with = 0.0, without = 0.0;
};

// Blocks of both alternating; the seconds of CPU of each.
Pair alternate(InProcess& with, InProcess& without, int blocks)
{
    Pair spent;
    for (int b = 0; b < blocks; ++b)
    {
        spent.with += with.render();
        spent.without += without.render();
    }
    return spent;
}

const char* const kindNames[] = {"",       "chorus", "delay",      "filter",  "EQ",     "distortion",
                                 "phaser", "reverb", "compressor", "shifter", "flanger"};

// Position 1 to 10 of the slot: chorus, delay, filter, EQ, distortion,
// phaser, reverb, compressor, shifter, flanger. The ringing stretch is the
// four seconds from a tenth of a second after the note's release (the
// voice's own release is 15 ms); rests_after_s is when the effect rested,
// from the release (0: not within 12 s).
// TESSALY_EFFECT_RING_ROUNDS rings that many notes first (a profiler's run).
void BM_EffectOfEachKind(benchmark::State& state)
{
    const int position = static_cast<int>(state.range(0));
    state.SetLabel(kindNames[position]);
    const int soundBlocks = static_cast<int>(seconds * rate / block);
    const double ring = 4.0;
    const int ringBlocks = static_cast<int>(ring * rate / block);
    const int tenth = static_cast<int>(0.1 * rate / block);
    double sounding = 0.0, ringing = 0.0, voice = 0.0, restsAfter = 0.0, peak = 0.0;
    const char* rounds = std::getenv("TESSALY_EFFECT_RING_ROUNDS");
    for (auto _ : state)
    {
        InProcess with(position), without(0);
        auto* node = with.processor.getGraph()->getNode(firstSlotModule + position);
        if (node == nullptr)
        {
            state.SkipWithError("no effect node");
            return;
        }
        for (int round = rounds != nullptr ? std::atoi(rounds) : 0; round > 0; --round)
        {
            with.notes(60, 1, true);
            for (int b = 0; b < 100; ++b)
                with.render();
            with.notes(60, 1, false);
            for (int b = 0; b < tenth + ringBlocks; ++b)
                with.render();
        }

        with.notes(60, 1, true);
        without.notes(60, 1, true);
        alternate(with, without, 20);
        const auto sound = alternate(with, without, soundBlocks);
        sounding = 1000.0 * (sound.with - sound.without) / seconds;

        with.notes(60, 1, false);
        without.notes(60, 1, false);
        alternate(with, without, tenth);
        Pair rang;
        int restBlock = -1;
        for (int b = 0; b < ringBlocks; ++b)
        {
            if (restBlock < 0 && node->isSilentForSilentInput())
                restBlock = b;
            rang.with += with.render();
            rang.without += without.render();
            peak = juce::jmax(peak, static_cast<double>(with.buffer.getMagnitude(0, block)));
        }
        for (int b = ringBlocks; restBlock < 0 && b < 3 * ringBlocks; ++b)
        {
            if (node->isSilentForSilentInput())
                restBlock = b;
            with.render();
            without.render();
        }
        restsAfter = restBlock >= 0 ? 0.1 + restBlock * block / rate : 0.0;
        ringing = 1000.0 * (rang.with - rang.without) / ring;

        // One voice of the default patch, past the first held note.
        auto run = [&without](int blocks)
        {
            double spent = 0.0;
            for (int b = 0; b < blocks; ++b)
                spent += without.render();
            return spent;
        };
        run(static_cast<int>(rate / block));
        without.notes(60, 1, true);
        run(20);
        const double one = run(soundBlocks);
        without.notes(61, 7, true);
        run(20);
        const double eight = run(soundBlocks);
        voice = 1000.0 * (eight - one) / 7.0 / seconds;
    }
    state.counters["sounding_ms_per_s"] = sounding;
    state.counters["ringing_ms_per_s"] = ringing;
    state.counters["default_voice_ms_per_s"] = voice;
    state.counters["sounding_to_default_voice"] = voice > 0.0 ? sounding / voice : 0.0;
    state.counters["ringing_to_default_voice"] = voice > 0.0 ? ringing / voice : 0.0;
    state.counters["rests_after_s"] = restsAfter;
    state.counters["ringing_peak_level"] = peak;
}
BENCHMARK(BM_EffectOfEachKind)->DenseRange(1, 10)->ArgName("kind")->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
