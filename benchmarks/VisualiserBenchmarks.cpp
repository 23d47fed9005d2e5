#include "BenchmarkTiming.h"

#include "dsp/analysis/QXVFrequencyAnalyzer.h"
#include "dsp/analysis/QXVOscilloscope.h"
#include "dsp/spectral/QXVFormantEnvelope.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

// The visualisers' audio sides beside a plain copy of the same block, the
// analyser's work per hop (and so its thread's CPU per second at 48 kHz), the
// scope's read, and the formant stage's correction curve built and reused.
namespace
{
using tessaly::bench::Clock;
using tessaly::bench::reportRatio;

constexpr int block = 512;

std::vector<float> tone(int length, double frequency, double rate)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * frequency * i / rate - 0.3));
    return out;
}

// pushSamples of a 512-sample stereo block into a feeding analyser, beside
// copying the block into two plain arrays. The ring is emptied (untimed)
// before it fills.
// The plain reference of a push: the block copied into two channels.
Clock::duration timedStereoCopy(const std::vector<float>& signal, std::vector<float>& left,
                                std::vector<float>& right)
{
    const auto start = Clock::now();
    std::copy(signal.begin(), signal.end(), left.begin());
    std::copy(signal.begin(), signal.end(), right.begin());
    benchmark::ClobberMemory();
    return Clock::now() - start;
}

void BM_AnalyserPush(benchmark::State& state)
{
    QXVFrequencyAnalyzer analyser;
    analyser.setSampleRate(48000.0);
    analyser.feedWithoutThread(true);
    const auto signal = tone(block, 1000.0, 48000.0);
    std::vector<float> left(block), right(block);
    Clock::duration measured{}, reference{};
    int sinceClear = 0;
    for (auto _ : state)
    {
        if (++sinceClear == 20)
        {
            analyser.setSampleRate(48000.0);
            sinceClear = 0;
        }
        const auto start = Clock::now();
        analyser.pushSamples(signal.data(), signal.data(), block);
        measured += Clock::now() - start;
        reference += timedStereoCopy(signal, left, right);
    }
    reportRatio(state, measured, reference);
    state.counters["push_ns_per_sample"] =
        tessaly::bench::nanosecondsPer(measured, state.iterations()) / block;
}
BENCHMARK(BM_AnalyserPush);

// One hop of analysis at 48 kHz (window, two FFTs, magnitudes, peak hold,
// points, outline) for a 500 px area, and the same with no area (no points,
// no outline): their difference is the outline's build. CPU per second of one
// analyser's thread is the hop's time x 48000 / 1365 hops.
void BM_AnalyserHop(benchmark::State& state)
{
    const bool withArea = state.range(0) != 0;
    QXVFrequencyAnalyzer analyser;
    analyser.minDb = -96.0f;
    analyser.maxDb = 6.0f;
    analyser.setSampleRate(48000.0);
    analyser.setRange(20.0f, 22000.0f);
    if (withArea)
    {
        // The area is stored by a visible viewer; hiding it again stops the thread.
        juce::Component viewer;
        analyser.setDisplayArea(&viewer, {0, 0, 500, 200}, true);
        analyser.setDisplayArea(&viewer, {0, 0, 500, 200}, false);
    }
    analyser.feedWithoutThread(true);
    const auto signal = tone(analyser.getHop(), 234.375, 48000.0);
    const auto window = tone(analyser.getWindowSize(), 234.375, 48000.0);
    analyser.pushSamples(window.data(), window.data(), analyser.getWindowSize());
    Clock::duration measured{};
    for (auto _ : state)
    {
        analyser.pushSamples(signal.data(), signal.data(), analyser.getHop());
        const auto start = Clock::now();
        benchmark::DoNotOptimize(analyser.analyseOneWindow());
        measured += Clock::now() - start;
    }
    const double hopMs = tessaly::bench::nanosecondsPer(measured, state.iterations()) / 1.0e6;
    state.counters["hop_ms"] = hopMs;
    state.counters["thread_cpu_percent_one"] = hopMs * (48000.0 / analyser.getHop()) / 10.0;
    state.counters["thread_cpu_percent_pair"] = 2.0 * hopMs * (48000.0 / analyser.getHop()) / 10.0;
}
BENCHMARK(BM_AnalyserHop)->Arg(1)->Arg(0);

// The scope's push of a 512-sample block shown (points, trigger, ring) and
// hidden (one flag test), beside the plain copy.
void BM_OscilloscopePush(benchmark::State& state)
{
    const bool shown = state.range(0) != 0;
    QXVOscilloscope scope;
    scope.prepare(48000.0);
    juce::Component viewer;
    scope.setViewerActive(&viewer, shown);
    const auto signal = tone(block, 441.0, 48000.0);
    std::vector<float> left(block), right(block);
    Clock::duration measured{}, reference{};
    int sinceClear = 0;
    for (auto _ : state)
    {
        if (shown && ++sinceClear == 12)
        {
            scope.setViewerActive(&viewer, false);
            scope.setViewerActive(&viewer, true);
            sinceClear = 0;
        }
        const auto start = Clock::now();
        scope.pushSamples(signal.data(), signal.data(), block);
        measured += Clock::now() - start;
        reference += timedStereoCopy(signal, left, right);
    }
    reportRatio(state, measured, reference);
    state.counters["push_ns_per_sample"] =
        tessaly::bench::nanosecondsPer(measured, state.iterations()) / block;
}
BENCHMARK(BM_OscilloscopePush)->Arg(1)->Arg(0);

// readSamples of one frame at 48 kHz into a 200 px path with 4 segments per pixel.
void BM_OscilloscopeRead(benchmark::State& state)
{
    QXVOscilloscope scope;
    scope.prepare(48000.0);
    scope.segmentsPerPixel = 4;
    juce::Component viewer;
    scope.setViewerActive(&viewer, true);
    const auto signal = tone(3 * 2229, 441.0, 48000.0);
    Clock::duration measured{};
    for (auto _ : state)
    {
        scope.setViewerActive(&viewer, false);
        scope.setViewerActive(&viewer, true);
        scope.pushSamples(signal.data(), signal.data(), static_cast<int>(signal.size()));
        const auto start = Clock::now();
        scope.readSamples({0, 0, 200, 100});
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(scope.path.getBounds());
    }
    state.counters["read_us"] = tessaly::bench::nanosecondsPer(measured, state.iterations()) / 1000.0;
}
BENCHMARK(BM_OscilloscopeRead);

// The correction over 1025 bins: gains rebuilt (argument 1) or reused (0),
// beside multiplying the bins by a plain gain array.
void BM_EnvelopeCorrection(benchmark::State& state)
{
    const bool rebuild = state.range(0) != 0;
    QXVFormantEnvelope envelope;
    const int orders[1] = {11};
    envelope.prepare(48000.0, 1920, orders, 1);
    envelope.selectConfiguration(1920, 11);
    envelope.shift = 1.5;
    juce::Random random(3);
    for (int k = 0; k < 1025; ++k)
    {
        envelope.shiftedEnvelope[static_cast<size_t>(k)] = 0.01f + random.nextFloat();
        envelope.unshiftedEnvelope[static_cast<size_t>(k)] = 0.01f + random.nextFloat();
    }
    std::vector<float> magnitudes(1025, 1.0f), plain(1025, 1.0f), gains(1025, 1.0001f);
    Clock::duration measured{}, reference{};
    for (auto _ : state)
    {
        envelope.envelopeRenewed = rebuild;
        auto start = Clock::now();
        envelope.applyCorrection(magnitudes.data());
        benchmark::ClobberMemory();
        measured += Clock::now() - start;
        start = Clock::now();
        for (size_t k = 0; k < plain.size(); ++k)
            plain[k] *= gains[k];
        benchmark::ClobberMemory();
        reference += Clock::now() - start;
        std::fill(magnitudes.begin(), magnitudes.end(), 1.0f);
    }
    reportRatio(state, measured, reference);
}
BENCHMARK(BM_EnvelopeCorrection)->Arg(1)->Arg(0);
} // namespace
