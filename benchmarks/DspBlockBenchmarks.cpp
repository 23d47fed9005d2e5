// The DSP blocks beside plain references in the same run: the FFT wrapper
// against raw FFTW plans, the kit's split-radix FFT and the framework's FFT,
// the kit's DCT-II against FFTW's REDFT10, the IIR filter (static,
// ramping, and the fourth-order cascade) against the framework's IIR filter
// with the same cookbook coefficients, and the TPT filter against the
// framework's state-variable filter, and the limiter with library log10/pow
// against a candidate whose log and exp run vectorised over the block.
// Compare the rows of one run as ratios.

#include "dsp/base/QXVFFT.h"
#include "dsp/blocks/QXVShapingFunctions.h"
#include "dsp/effects/tone/QXVSoftClipLimiter.h"
#include "dsp/filters/QXVMultiFilter.h"
#include "dsp/filters/QXVTPTFilter.h"
#include "dsp/kit/spectral/QXVSplitRadixFFT.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
// At 48 kHz a block of 512 samples lasts about 10.7 ms, which is the real-time budget for one
// iteration of the filter and limiter rows.
constexpr int blockSize = 512;

// White noise in [-1, 1), fully determined by the seed. A row and its reference must pass the same
// seed (1 for the FFTs, 2 for the DCTs, 4 for the TPT filters), or they no longer work on the same
// input.
std::vector<float> noise(int length, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> v(static_cast<size_t>(length));
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

// Argument 0 is the base-2 logarithm of the transform length, so DenseRange(10, 14) covers 1024 to
// 16384 points.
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
    // A real transform of n samples has n/2 + 1 complex bins, which is n + 2 floats. For n = 1024
    // that is 513 bins in 1026 floats, so the spectrum has room in place.
    QXVAlignedFloatVector data(static_cast<size_t>(n) + 2);
    const auto input = noise(n, 1);
    for (auto _ : state)
    {
        // The transforms overwrite their buffer, so each iteration starts from a fresh copy. The
        // copy is timed, and the other FFT rows carry the same one, so it weighs on both sides of
        // a ratio.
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
    // FFTW's own allocator gives the alignment its SIMD code wants. Memory from it has to go back
    // through fftwf_free, not delete or free.
    float* data = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    float* out = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    auto* spectrum = reinterpret_cast<fftwf_complex*>(data);
    // The plans are bound to these arrays and are made once, outside the timed loop. FFTW_ESTIMATE
    // picks a plan without measuring, so setup stays short, but the plan may be slower than a
    // measured one.
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, data, spectrum, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, inPlaceInverse ? data : out, FFTW_ESTIMATE);
    const auto input = noise(n, 1);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data);
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::DoNotOptimize(data);
        // The result lands in data or in out depending on argument 1, so both pointers are kept
        // alive for the optimiser. It is n times the input, as nothing rescales it: at n = 1024 a
        // sample of 0.5 comes back as about 512.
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
    // The framework's real-only transforms require 2n floats of storage, though only the first n
    // hold input.
    std::vector<float> data(static_cast<size_t>(2 * n));
    const auto input = noise(n, 1);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data.begin());
        // The flag skips the negative-frequency half, which for real input merely mirrors the
        // other bins. The inverse does not need it.
        fft.performRealOnlyForwardTransform(data.data(), true);
        fft.performRealOnlyInverseTransform(data.data());
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_FFT_Juce)->DenseRange(10, 14)->Unit(benchmark::kMicrosecond);

// The kit's split-radix real DFT: forward, then the unscaled inverse.
void BM_FFT_KitSplitRadix(benchmark::State& state)
{
    const int n = 1 << orderOf(state);
    // Here n floats are enough, without the two extra: the DC and Nyquist bins of a real signal
    // have no imaginary part, so its spectrum holds just n independent values.
    std::vector<float> data(static_cast<size_t>(n));
    const auto input = noise(n, 1);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data.begin());
        fftRealFloat(n, 1, data.data());
        fftRealFloat(n, -1, data.data());
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_FFT_KitSplitRadix)->DenseRange(10, 14)->Unit(benchmark::kMicrosecond);

// DCT-II: the kit's against FFTW's REDFT10 (out of place, single precision).
void BM_DCT_Kit(benchmark::State& state)
{
    const int n = 1 << orderOf(state);
    std::vector<float> data(static_cast<size_t>(n));
    const auto input = noise(n, 2);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data.begin());
        // This works in place, while the FFTW row writes to a second array. The ratio therefore
        // includes that difference in memory traffic.
        dctFloat(n, -1, data.data());
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_DCT_Kit)->DenseRange(10, 14)->Unit(benchmark::kMicrosecond);

void BM_DCT_FFTWRedft10(benchmark::State& state)
{
    const int n = 1 << orderOf(state);
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    float* out = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_plan plan = fftwf_plan_r2r_1d(n, in, out, FFTW_REDFT10, FFTW_ESTIMATE);
    const auto input = noise(n, 2);
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), in);
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_DCT_FFTWRedft10)->DenseRange(10, 14)->Unit(benchmark::kMicrosecond);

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
            // The target alternates between 4 kHz and 1 kHz. The filter starts at 1 kHz and up
            // starts true, so even the first block asks for a real change.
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
        // The cascade is driven sample by sample, like the framework loop with two sections,
        // whereas the single-section row hands over the whole block in one call.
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
    // One section repeats the settings of BM_IIR_MultiFilter (type 4, Q 0.9), two repeat type 0 of
    // BM_IIR_Cascade. The gain goes in as a linear factor, 10^(6/20) or about 1.995, where
    // setParameters was given 6.0 dB.
    design.design(sectionsPerChannel == 1 ? 4 : 0, sampleRate, 1000.0,
                  sectionsPerChannel == 1 ? 0.9 : 0.70710677, std::pow(10.0, 6.0 / 20.0));
    // The fourth argument is a0, which is 1 because the design is already normalised. The object
    // is reference counted: the filters share it and the last one frees it, so it must not be
    // deleted here.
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
                // Even entries serve the left channel and odd ones the right. With two sections,
                // left runs through filters 0 then 2 and right through 1 then 3, each with its own
                // state.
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
    // One channel is prepared, so processSample below may only be called with channel 0.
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
//==============================================================================
// The limiter over one stereo block of 512 samples, 4 times over full scale; items are stereo samples.
std::vector<float> loudNoise(juce::int64 seed)
{
    // Scaling by 4 gives samples in [-4, 4), about 12 dB over full scale, so the limiters have
    // real gain reduction to do.
    auto v = noise(blockSize, seed);
    for (auto& x : v)
        x *= 4.0f;
    return v;
}

void BM_Limiter_LibraryLogAndPow(benchmark::State& state)
{
    QXVSoftClipLimiter limiter;
    limiter.prepare(sampleRate, static_cast<float>(blockSize));
    limiter.setMode(2);
    const auto sourceLeft = loudNoise(5), sourceRight = loudNoise(6);
    auto left = sourceLeft, right = sourceRight;
    for (auto _ : state)
    {
        // The limiter works in place, so without this refill the next iteration would be fed a
        // signal that is already limited.
        std::copy(sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy(sourceRight.begin(), sourceRight.end(), right.begin());
        limiter.setMode(2);
        limiter.process(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
    }
    // Items per second divided by 48000 gives the multiple of real time: 48 million items per
    // second is 1000 times.
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Limiter_LibraryLogAndPow);

// log2 and exp2 from the float's bits and short polynomials (within 1e-3 dB),
// written so that the compiler vectorises the loops.
inline float fastLog2(float x) noexcept
{
    // Valid for positive normal floats: the sign is dropped and zero gives -127 instead of minus
    // infinity. For x = 10 the exponent is 3 and the mantissa 1.25, so t = 0.25, the polynomial
    // gives 0.3219 and the result is 3.3219.
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const float exponent = static_cast<float>(static_cast<int>((bits >> 23) & 255u) - 127);
    // Overwriting the exponent field with 127 leaves the mantissa as a number in [1, 2), so t lies
    // in [0, 1).
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    const float t = m - 1.0f;
    // The coefficients sum to 1, so the polynomial reaches 1 at t = 1 and the curve has no step
    // where the exponent changes.
    return exponent +
           t * (1.4425449f +
                t * (-0.7181452f + t * (0.4575485f + t * (-0.2779042f + t * (0.1217970f - t * 0.0258411f)))));
}

inline float fastExp2(float x) noexcept
{
    // The clamp keeps the exponent field built below between 1 and 253, so the scale is a finite,
    // normal float.
    x = std::max(-126.0f, std::min(126.0f, x));
    // Rounding down, not towards zero, keeps f in [0, 1) for negative x. For x = -1.5, whole is -2
    // and f is 0.5, so p is 1.4142, scale is 0.25 and the result 0.3536.
    const float whole = std::floor(x);
    const float f = x - whole;
    const float p =
        1.0f + f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * 0.0013333f))));
    const auto bits = static_cast<std::uint32_t>(static_cast<int>(whole) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// The same limiter in three passes: the detectors sample by sample, then the
// gains with the vectorised log and exp over the block, then trims and clips.
void BM_Limiter_VectorisedLogAndExp(benchmark::State& state)
{
    QXVSoftClipLimiter limiter;
    limiter.prepare(sampleRate, static_cast<float>(blockSize));
    limiter.setMode(2);
    const auto sourceLeft = loudNoise(5), sourceRight = loudNoise(6);
    auto left = sourceLeft, right = sourceRight;
    // Left occupies the first 512 entries and right the next 512, so one loop computes the gains
    // of both channels.
    std::vector<float> envelopes(2 * blockSize), gains(2 * blockSize);
    constexpr float log10Of2 = 0.30103f;
    for (auto _ : state)
    {
        std::copy(sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy(sourceRight.begin(), sourceRight.end(), right.begin());
        limiter.setMode(2);
        for (int i = 0; i < blockSize; ++i)
        {
            // The trim comes before the detector, so the envelope follows the trimmed level, and
            // the last pass reads the trimmed samples back from these buffers. The final factor
            // 0.9440609 is its reciprocal.
            left[static_cast<size_t>(i)] *= 1.0592537f;
            right[static_cast<size_t>(i)] *= 1.0592537f;
            envelopes[static_cast<size_t>(i)] =
                limiter.leftDetector.processSample(left[static_cast<size_t>(i)]);
            envelopes[static_cast<size_t>(blockSize + i)] =
                limiter.rightDetector.processSample(right[static_cast<size_t>(i)]);
        }
        for (size_t i = 0; i < envelopes.size(); ++i)
        {
            // The floor of -100 dB keeps zero out of the logarithm. Silence then lies below the
            // knee and gets a gain of 1.
            const float e = std::max(envelopes[i], 1.0e-5f);
            const float level = 20.0f * log10Of2 * fastLog2(e);
            const float over = std::max(level, 0.0f) - 0.0f;
            // Below 0 dB the level is unchanged, from 0 to 24 dB the slope falls from 1 to 0.25,
            // and above that it stays at 0.25. Both branches give 15 dB with slope 0.25 at 24 dB,
            // so they join smoothly. A level of 12 dB becomes 9.75 dB.
            const float knee =
                level <= 24.0f ? level - 0.75f * over * over / 48.0f : 12.0f + (level - 12.0f) * 0.25f;
            // The gain in dB times 0.05 is its log10, and dividing by log10(2) turns that into the
            // exponent of 2. For the 12 dB case, -2.25 dB becomes 2^-0.374, about 0.772.
            gains[i] = fastExp2((knee - level) * 0.05f / log10Of2);
        }
        for (int i = 0; i < blockSize; ++i)
        {
            const float l = left[static_cast<size_t>(i)] * gains[static_cast<size_t>(i)];
            const float r = right[static_cast<size_t>(i)] * gains[static_cast<size_t>(blockSize + i)];
            const float l2 = l * l, r2 = r * r;
            // The polynomial has odd powers only, so both polarities are shaped alike, and quiet
            // samples pass almost unchanged: 0.1 becomes about 0.1003 before the clip.
            left[static_cast<size_t>(i)] =
                QXVShaping::clampedSoftClip(l * (1.0f + l2 * (0.31755f + 0.2033f * l2))) * 0.9440609f;
            right[static_cast<size_t>(i)] =
                QXVShaping::clampedSoftClip(r * (1.0f + r2 * (0.31755f + 0.2033f * r2))) * 0.9440609f;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Limiter_VectorisedLogAndExp);
} // namespace
