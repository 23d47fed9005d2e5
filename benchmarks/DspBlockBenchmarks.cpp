// The DSP blocks beside plain references in the same run: the FFT wrapper
// against raw FFTW plans and the framework's FFT, the IIR filter (static,
// ramping, and the fourth-order cascade) against the framework's IIR filter
// with the same cookbook coefficients, and the TPT filter against the
// framework's state-variable filter. Compare the rows of one run as ratios.

#include "dsp/QXVFFT.h"
#include "dsp/QXVMultiFilter.h"
#include "dsp/QXVTPTFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 512;

std::vector<float> noise(int length, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> v(static_cast<size_t>(length));
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

int orderOf(benchmark::State& state)
{
    return static_cast<int>(state.range(0));
}

//==============================================================================
// Forward plus inverse of one frame.
void BM_FFT_Wrapper(benchmark::State& state)
{
    QXVFFT fft(orderOf(state));
    const int n = fft.getSize();
    QXVAlignedFloatVector data(static_cast<size_t>(n) + 2);
    const auto input = noise(n, 1);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data.begin());
        fft.performForward(data.data());
        fft.performInverse(data.data());
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_FFT_Wrapper)->DenseRange(10, 14)->Unit(benchmark::kMicrosecond);

// Raw FFTW: r2c in place, then c2r in place (arg 1 = 1) or out of place (0), no scaling.
void BM_FFT_RawFFTW(benchmark::State& state)
{
    const int n = 1 << orderOf(state);
    const bool inPlaceInverse = state.range(1) != 0;
    float* data = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    float* out = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    auto* spectrum = reinterpret_cast<fftwf_complex*>(data);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, data, spectrum, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, inPlaceInverse ? data : out, FFTW_ESTIMATE);
    const auto input = noise(n, 1);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data);
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(data);
    fftwf_free(out);
}
BENCHMARK(BM_FFT_RawFFTW)
    ->ArgsProduct({benchmark::CreateDenseRange(10, 14, 1), {0, 1}})
    ->ArgNames({"order", "inPlaceInverse"})
    ->Unit(benchmark::kMicrosecond);

void BM_FFT_Juce(benchmark::State& state)
{
    juce::dsp::FFT fft(orderOf(state));
    const int n = fft.getSize();
    std::vector<float> data(static_cast<size_t>(2 * n));
    const auto input = noise(n, 1);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data.begin());
        fft.performRealOnlyForwardTransform(data.data(), true);
        fft.performRealOnlyInverseTransform(data.data());
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_FFT_Juce)->DenseRange(10, 14)->Unit(benchmark::kMicrosecond);

//==============================================================================
// One stereo block of 512 samples through a peak filter; arg 1: cutoff ramping all the time.
void BM_IIR_MultiFilter(benchmark::State& state)
{
    const bool ramping = state.range(0) != 0;
    QXVMultiFilter<0, QXVIIRFilter> filter;
    filter.prepare(sampleRate, static_cast<float>(blockSize));
    filter.setParameters(4, 1000.0f, 0.9f, 0.0f, 6.0f, true);
    auto left = noise(blockSize, 2), right = noise(blockSize, 3);
    bool up = true;
    for (auto _ : state)
    {
        if (ramping)
        {
            filter.setParameters(4, up ? 4000.0f : 1000.0f, 0.9f, 0.0f, 6.0f, false);
            up = !up;
        }
        filter.processStereo(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_IIR_MultiFilter)->Arg(0)->Arg(1)->ArgName("ramping");

void BM_IIR_Cascade(benchmark::State& state)
{
    QXVMultiFilter<1, QXVIIRFilter> filter;
    filter.prepare(sampleRate, static_cast<float>(blockSize));
    filter.setParameters(0, 1000.0f, true);
    auto left = noise(blockSize, 2), right = noise(blockSize, 3);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            filter.processSample(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_IIR_Cascade);

// The framework's IIR filter with the same design; arg: sections per channel (1 or 2).
void BM_IIR_JuceFilter(benchmark::State& state)
{
    const int sectionsPerChannel = static_cast<int>(state.range(0));
    QXVIIRCoefficients design;
    design.design(sectionsPerChannel == 1 ? 4 : 0, sampleRate, 1000.0,
                  sectionsPerChannel == 1 ? 0.9 : 0.70710677, std::pow(10.0, 6.0 / 20.0));
    auto coefficients = new juce::dsp::IIR::Coefficients<float>(
        static_cast<float>(design.b0), static_cast<float>(design.b1), static_cast<float>(design.b2), 1.0f,
        static_cast<float>(design.a1), static_cast<float>(design.a2));
    std::vector<juce::dsp::IIR::Filter<float>> filters;
    for (int i = 0; i < 2 * sectionsPerChannel; ++i)
        filters.emplace_back(coefficients);
    auto left = noise(blockSize, 2), right = noise(blockSize, 3);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
            for (int s = 0; s < sectionsPerChannel; ++s)
            {
                l = filters[static_cast<size_t>(2 * s)].processSample(l);
                r = filters[static_cast<size_t>(2 * s + 1)].processSample(r);
            }
            left[static_cast<size_t>(i)] = l;
            right[static_cast<size_t>(i)] = r;
        }
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_IIR_JuceFilter)->Arg(1)->Arg(2)->ArgName("sections");

//==============================================================================
// One channel of 512 samples through a band-pass state-variable filter.
void BM_TPT_MonoFilter(benchmark::State& state)
{
    QXVMonoTPTFilter filter;
    filter.prepare(sampleRate, static_cast<float>(blockSize));
    filter.setParameters(1, 1500.0f, 2.0f, true);
    auto samples = noise(blockSize, 4);
    for (auto _ : state)
    {
        for (auto& x : samples)
            x = filter.processSample(x);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_TPT_MonoFilter);

void BM_TPT_JuceFilter(benchmark::State& state)
{
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 1});
    filter.setType(juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.setCutoffFrequency(1500.0f);
    filter.setResonance(2.0f);
    auto samples = noise(blockSize, 4);
    for (auto _ : state)
    {
        for (auto& x : samples)
            x = filter.processSample(0, x);
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_TPT_JuceFilter);
} // namespace
