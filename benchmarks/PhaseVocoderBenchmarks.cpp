// The phase vocoder: one processFrame per stretch type at 48 and 96 kHz, mono
// and stereo (frames per second as the item rate), the phase-gradient heap
// integration alone, one stereo frame with and without the sampler's formant
// correction at a fifth up, and forty stretching voices rendering 512-sample
// blocks at 48 kHz through the frame protocol (coreShare: the share of one
// core they take), without and with the correction at a fifth up. Compare
// the rows of one run as ratios.

#include "dsp/spectral/PhaseVocoderDriver.h"
#include "dsp/spectral/QXVTimeStretcher.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// A few partials over faint noise, so that some bins fall under the tolerance.
std::vector<float> material(int length, double rate)
{
    std::vector<float> v(static_cast<size_t>(length));
    unsigned state = 1u;
    for (int i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 1e-3;
        double x = noise;
        for (int h = 1; h <= 6; ++h)
            x += 0.3 / h * std::sin(2.0 * pi * 220.0 * h * i / rate);
        v[static_cast<size_t>(i)] = static_cast<float>(x);
    }
    return v;
}

struct FrameRig
{
    QXVTimeStretcher stretcher;
    std::vector<float> input;

    FrameRig(int type, double rate, int channels,
             QXVTimeStretcher::FormantCorrection correction = QXVTimeStretcher::withoutFormantCorrection,
             double pitchRatio = 1.0)
        : stretcher(correction)
    {
        stretcher.prepare(rate, channels);
        stretcher.setStretchType(type);
        stretcher.setPitchRatio(pitchRatio);
        auto& v = stretcher.vocoder;
        input = material(v.windowLength, rate);
        v.analysisHop = v.hop;
        load();
        v.processFrame(v.frameScratch);
        v.firstFrame = false;
    }

    void load() noexcept
    {
        auto& v = stretcher.vocoder;
        for (int c = 0; c < v.numChannels; ++c)
            std::copy(input.begin(), input.end(), v.frameScratch.getWritePointer(c));
    }
};

void BM_PV_ProcessFrame(benchmark::State& state)
{
    FrameRig rig(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)),
                 static_cast<int>(state.range(2)));
    auto& v = rig.stretcher.vocoder;
    for (auto _ : state)
    {
        rig.load();
        v.processFrame(v.frameScratch);
        benchmark::DoNotOptimize(v.frameScratch.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PV_ProcessFrame)
    ->ArgsProduct({{0, 1, 2}, {48000, 96000}, {1, 2}})
    ->ArgNames({"type", "rate", "channels"})
    ->Unit(benchmark::kMicrosecond);

// The heap integration alone, on the spectra of one analysed frame.
void BM_PV_HeapIntegration(benchmark::State& state)
{
    FrameRig rig(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)), 1);
    auto& v = rig.stretcher.vocoder;
    rig.load();
    v.analyse(v.frameScratch);
    for (auto _ : state)
    {
        v.integratePhases();
        benchmark::DoNotOptimize(v.outputPhases.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PV_HeapIntegration)
    ->ArgsProduct({{0, 1, 2}, {48000, 96000}})
    ->ArgNames({"type", "rate"})
    ->Unit(benchmark::kMicrosecond);

// One stereo frame at 48 kHz, a fifth up, with the sampler's formant
// correction (1) and without it (0): the correction's cost is their ratio.
void BM_PV_FormantCorrection(benchmark::State& state)
{
    const auto correction = state.range(1) != 0 ? QXVTimeStretcher::withFormantCorrection
                                                : QXVTimeStretcher::withoutFormantCorrection;
    FrameRig rig(static_cast<int>(state.range(0)), 48000.0, 2, correction, std::exp2(7.0 / 12.0));
    auto& v = rig.stretcher.vocoder;
    for (auto _ : state)
    {
        rig.load();
        v.processFrame(v.frameScratch);
        benchmark::DoNotOptimize(v.frameScratch.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PV_FormantCorrection)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"type", "correction"})
    ->Unit(benchmark::kMicrosecond);

// Forty voices at 48 kHz a fifth up, each stretching by 1/0.8 through the
// frame protocol, with correction 1 each with the formant stage.
void BM_PV_FortyVoices(benchmark::State& state)
{
    constexpr int voices = 40;
    constexpr int block = 512;
    constexpr double rate = 48000.0;
    const int channels = static_cast<int>(state.range(0));
    const bool corrected = state.range(1) != 0;
    const std::vector<std::vector<float>> source(static_cast<size_t>(channels), material(48000 * 60, rate));
    std::vector<std::unique_ptr<QXVTimeStretcher>> stretchers;
    std::vector<std::unique_ptr<tessaly::test::PhaseVocoderDriver>> drivers;
    for (int i = 0; i < voices; ++i)
    {
        stretchers.push_back(
            std::make_unique<QXVTimeStretcher>(corrected ? QXVTimeStretcher::withFormantCorrection
                                                         : QXVTimeStretcher::withoutFormantCorrection));
        stretchers.back()->prepare(rate, channels);
        stretchers.back()->setPitchRatio(std::exp2(7.0 / 12.0)); // the band limit alike in both rows
        drivers.push_back(
            std::make_unique<tessaly::test::PhaseVocoderDriver>(stretchers.back()->vocoder, source));
        drivers.back()->timeRatio = 0.8;
    }
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(block));
    long long frames = 0;
    for (auto _ : state)
    {
        for (auto& driver : drivers)
        {
            const int before = driver->framesProcessed;
            driver->render(out, 0, block);
            frames += driver->framesProcessed - before;
        }
        benchmark::DoNotOptimize(out[0].data());
    }
    state.counters["coreShare"] = benchmark::Counter(
        block / rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["framesPerVoicePerBlock"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations()) / voices;
}
BENCHMARK(BM_PV_FortyVoices)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"channels", "correction"})
    ->Unit(benchmark::kMillisecond);
} // namespace
