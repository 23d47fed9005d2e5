// The aliasing of the default patch: one held note (84, 96 or 108) rendered
// for a second at 44.1 or 48 kHz after it has settled; the counter is the
// energy outside the note's harmonics (bins further than 3 from any multiple
// of the fundamental, under a Hann window) relative to the total, in dB.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVTessalyNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
// Energy by bin of a real signal (a plain radix-2 transform; n a power of two).
std::vector<double> powerSpectrum(std::vector<double> x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> a(x.begin(), x.end());
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * M_PI / static_cast<double>(length);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> v(1.0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto u = a[i + k], t = a[i + k + length / 2] * v;
                a[i + k] = u + t;
                a[i + k + length / 2] = u - t;
                v *= w;
            }
        }
    }
    std::vector<double> power(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        power[k] = std::norm(a[k]);
    return power;
}

// args: note, rate in Hz.
void BM_AliasingOfTheDefaultPatch(benchmark::State& state)
{
    const int note = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    constexpr int block = 512;
    constexpr size_t length = 32768;
    double nonHarmonicDb = 0.0, checksum = 0.0;
    for (auto _ : state)
    {
        TessalyAudioProcessor processor;
        for (int module = 3; module <= 49; ++module)
            processor.getGraph()->getNode(module)->prepareToPlay(rate, block);
        auto& synth = *dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
        synth.prepareToPlay(rate, block);
        juce::AudioBuffer<float> buffer(synth.getTotalNumOutputChannels(), block);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        std::vector<double> signal;
        for (int b = 0; signal.size() < length; ++b)
        {
            synth.processBlock(buffer, midi);
            midi.clear();
            if (b < 40)
                continue;
            for (int i = 0; i < block && signal.size() < length; ++i)
                signal.push_back(buffer.getSample(0, i));
        }
        checksum = 0.0;
        for (size_t i = 0; i < length; ++i)
            checksum += std::abs(signal[i]) * static_cast<double>(i % 97);
        for (size_t i = 0; i < length; ++i)
            signal[i] *=
                0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(length));
        const auto power = powerSpectrum(signal);
        const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double binHz = rate / static_cast<double>(length);
        double total = 0.0, outside = 0.0;
        for (size_t k = 1; k < power.size(); ++k)
        {
            const double f = static_cast<double>(k) * binHz;
            const double harmonic = std::max(1.0, std::round(f / f0));
            total += power[k];
            if (std::abs(f - harmonic * f0) > 3.0 * binHz)
                outside += power[k];
        }
        nonHarmonicDb = 10.0 * std::log10(std::max(outside, 1e-30) / total);
    }
    state.counters["non_harmonic_dB"] = nonHarmonicDb;
    // A weighted sum of the rendered samples: equal figures, equal renders.
    state.counters["render_checksum"] = checksum;
}
BENCHMARK(BM_AliasingOfTheDefaultPatch)
    ->ArgsProduct({{84, 96, 108}, {44100, 48000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace
