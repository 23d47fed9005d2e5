// The MIDI manipulator's engines at 48 kHz and 512 samples: the chord
// generator's block with 1, 4 and 16 held keys (stacked voicing with the
// seventh and ninth), the arpeggiator's block with the same keys at the
// shortest rate, Steps 8, and the pattern generation of every order with 16
// held notes and Steps 8. Beside them, the reference: copying the block's
// MIDI into another buffer event by event, as each engine does once.

#include "dsp/midi/QXVArpeggiator.h"
#include "dsp/midi/QXVChordGenerator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

QXVScale cMajor()
{
    QXVScale scale;
    scale.snapMode = 1;
    scale.setRootTypeAndDefaultMask(0, 0);
    return scale;
}

QXVNoteBits heldKeys(int count)
{
    QXVNoteBits held;
    for (int k = 0; k < count; ++k)
        held.set(static_cast<size_t>(40 + 3 * k));
    return held;
}

// A block's input: a controller every 64 samples.
void fillControllers(juce::MidiBuffer& midi)
{
    midi.clear();
    for (int i = 0; i < blockSize; i += 64)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, i / 8), i);
}

void BM_MidiBlockCopyReference(benchmark::State& state)
{
    juce::MidiBuffer midi, copy;
    midi.ensureSize(65536);
    copy.ensureSize(65536);
    for (auto _ : state)
    {
        fillControllers(midi);
        copy.clear();
        for (const auto m : midi)
            copy.addEvent(m.data, m.numBytes, m.samplePosition);
        benchmark::DoNotOptimize(copy.data.getRawDataPointer());
    }
}
BENCHMARK(BM_MidiBlockCopyReference)->Unit(benchmark::kMicrosecond);

void BM_ChordGeneratorBlock(benchmark::State& state)
{
    const auto scale = cMajor();
    QXVChordGenerator generator(&scale);
    QXVChordGenSettings settings;
    for (auto& chord : settings.chords)
    {
        chord.voicingType = 7;
        chord.addSeventh = chord.addNinth = true;
    }
    generator.setSettings(settings);
    generator.enabled = true;
    const auto held = heldKeys(static_cast<int>(state.range(0)));
    juce::MidiBuffer midi;
    midi.ensureSize(65536);
    int block = 0;
    for (auto _ : state)
    {
        fillControllers(midi);
        // Every 16th block all keys are released and pressed again.
        const bool release = ++block % 16 == 0;
        int released[16];
        int count = 0;
        if (release)
            for (int n = 0; n < 128 && count < 16; ++n)
                if (held.test(static_cast<size_t>(n)))
                    released[count++] = n;
        generator.process(midi, blockSize, release ? QXVNoteBits() : held, released, count);
        benchmark::DoNotOptimize(midi.data.getRawDataPointer());
    }
}
BENCHMARK(BM_ChordGeneratorBlock)->Arg(1)->Arg(4)->Arg(16)->ArgName("keys")->Unit(benchmark::kMicrosecond);

void BM_ArpeggiatorBlock(benchmark::State& state)
{
    const auto scale = cMajor();
    QXVArpeggiator arpeggiator(&scale);
    QXVArpeggiator::Settings settings;
    settings.active = true;
    settings.noteOrder = 2;
    settings.extraRepeats = 7;
    settings.shift = 1;
    settings.shortestNote = 240;
    settings.rhythm.build(60.0f / 120.0f / 32.0f, sampleRate, 0.5f, 0, 0.0f, 1.0f, 0); // 1/128 at 120 BPM
    const auto held = heldKeys(static_cast<int>(state.range(0)));
    juce::MidiBuffer midi;
    midi.ensureSize(65536);
    for (auto _ : state)
    {
        fillControllers(midi);
        arpeggiator.setSettings(settings);
        arpeggiator.process(midi, blockSize, held, nullptr, 0);
        benchmark::DoNotOptimize(midi.data.getRawDataPointer());
    }
}
BENCHMARK(BM_ArpeggiatorBlock)->Arg(1)->Arg(4)->Arg(16)->ArgName("keys")->Unit(benchmark::kMicrosecond);

void BM_ArpeggiatorPatternEveryOrder(benchmark::State& state)
{
    const auto scale = cMajor();
    QXVArpeggiator arpeggiator(&scale);
    QXVArpeggiator::Settings settings;
    settings.extraRepeats = 7;
    settings.shift = 2;
    const auto held = heldKeys(16);
    for (auto _ : state)
    {
        for (int order = 0; order < QXVArpeggiator::numOrders; ++order)
        {
            settings.noteOrder = order;
            arpeggiator.setSettings(settings);
            arpeggiator.generatePattern(held);
            benchmark::DoNotOptimize(arpeggiator.patternSize());
        }
    }
}
BENCHMARK(BM_ArpeggiatorPatternEveryOrder)->Unit(benchmark::kMicrosecond);
} // namespace
