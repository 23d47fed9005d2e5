// The wavetable playing core and the sample play head. Compare the rows of one
// run as ratios:
// - WT_RenderCore (1, 4 and 16 unison voices, static frames) against
//   WT_PlainAccumulator, a single-voice phase accumulator reading a 2048-entry
//   table linearly (items: output samples);
// - WT_Rebuild per spectral mode: one table rebuild (morph of two frames, the
//   mode, the band limit's two transforms); mode 24 is the morph alone;
// - WT_BandLimitPair (the warp's transform pair with the band limit) against
//   WT_JuceFFTBandLimitPair (juce::dsp::FFT doing the same);
// - WT_SixtyFourCores: 32 voices x 2 oscillators at 48 kHz, the position moving
//   every block, a rebuild permitted every 279 samples (rebuildsPerSecond:
//   rebuilds per second of audio; coreShare: the share of one core they take);
// - PH_PerSample: play-head advance, seam gains and read per output sample;
// - WT_Oscillator (1, 4 and 16 unison voices, static frames) against
//   WT_PlainAccumulator: the whole oscillator per sample (ramps, increments,
//   rebuild schedule, unison gains, render, phase wrap);
// - WT_ThirtyTwoVoices: 32 voices x 2 oscillators at 48 kHz in blocks of 256,
//   the position moving every block through the oscillators' own settings
//   (rebuildsPerSecond; budgetShare: the share of the 48 kHz real-time budget);
// - WT_SettledBlock (1, 7 and 16 unison voices, 512-sample blocks): the
//   oscillator's settled block path, against a plain single-voice linear
//   accumulator block timed in the same loop (ratio_to_plain; per_voice:
//   the ratio per unison voice);
// - UN_UpdateGains (1, 4, 16 voices; width still or ramping) against
//   UN_PlainGains, a loop writing fixed gains.

#include "dsp/blocks/QXVUnison.h"
#include "dsp/oscillators/QXVWavetableOscillator.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/samples/QXVSamplePlayhead.h"
#include "dsp/wavetables/QXVWavetable.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Must stay a power of two: the plain readers wrap their index with the mask 2047, and the JUCE
// transform is set to order 11, which is 2048 points.
constexpr int tableSize = 2048;

// One cycle made of harmonics 1 to count, each at 1/h of the first one's strength. Because the
// phase is multiplied by h, it shifts the whole shape in time without changing it: 0.3 moves it by
// 0.3 / (2 pi) x 2048, about 98 entries. The factor 0.5 keeps the peak below 0.93 for whatever
// count is asked.
std::vector<float> partials(int count, double phase)
{
    std::vector<float> x(tableSize);
    for (int i = 0; i < tableSize; ++i)
    {
        double v = 0.0;
        for (int h = 1; h <= count; ++h)
            v += std::sin(2.0 * pi * h * i / tableSize + phase * h) / h;
        x[static_cast<size_t>(i)] = static_cast<float>(0.5 * v);
    }
    return x;
}

// Frame n has 8 + 8n partials and its own shift, so neighbouring frames differ and a morph between
// them has real work: two frames hold 8 and 16 partials, four hold 8, 16, 24 and 32. The shared
// pointer lets a whole bank of wavetables or oscillators use one set.
std::shared_ptr<QXVRawWavetableFrames> testFrames(int count)
{
    auto frames = std::make_shared<QXVRawWavetableFrames>();
    for (int n = 0; n < count; ++n)
    {
        const auto shape = partials(8 + 8 * n, 0.3 * n);
        auto& frame = frames->frames.emplace_back(1, tableSize);
        frame.copyFrom(0, 0, shape.data(), tableSize);
    }
    return frames;
}

void BM_WT_RenderCore(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    QXVWavetable wavetable;
    wavetable.prepare(48000.0f, 48000.0f, 279);
    wavetable.setFrames(testFrames(2));
    QXVWavetableRenderState render;
    render.frequency = 220.0f;
    render.unisonCount = static_cast<std::uint64_t>(voices);
    for (int k = 0; k < voices; ++k)
    {
        render.phases[size_t(k)] = 0.05 * k;
        // Each voice is 0.1 % of the base frequency above the one before, so the 16th runs at
        // 223.3 Hz and the voices read different places in the table.
        render.increments[size_t(k)] = static_cast<float>(220.0 * (1.0 + 0.001 * k) / 48000.0);
        render.leftGains[size_t(k)] = 0.5f;
        render.rightGains[size_t(k)] = 0.5f;
    }
    float left = 0.0f, right = 0.0f;
    // One sample is rendered before the timing, so work the core does only for its first sample
    // stays out of the figures.
    wavetable.renderSample(render, left, right);
    for (auto _ : state)
    {
        // The phase is accumulated in double and handed to the core as float. The copy has to be
        // renewed before each render, since the core does not advance the phases here.
        for (int k = 0; k < voices; ++k)
            render.readPhases[size_t(k)] = static_cast<float>(render.phases[size_t(k)]);
        left = right = 0.0f;
        wavetable.renderSample(render, left, right);
        for (int k = 0; k < voices; ++k)
        {
            const double p = render.phases[size_t(k)] + render.increments[size_t(k)];
            // Subtracting the floor brings the phase back into one cycle: 1.003 becomes 0.003.
            render.phases[size_t(k)] = p - std::floor(p);
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WT_RenderCore)->Arg(1)->Arg(4)->Arg(16)->ArgName("voices");

void BM_WT_PlainAccumulator(benchmark::State& state)
{
    const auto table = partials(8, 0.0);
    double phase = 0.0;
    const double increment = 220.0 / 48000.0;
    for (auto _ : state)
    {
        const float x = static_cast<float>(phase) * tableSize;
        const int i = static_cast<int>(x);
        const float f = x - static_cast<float>(i);
        // The masks wrap both reads. Entry 2047 interpolates towards entry 0, and a phase that
        // rounds up to 1.0 as float gives index 2048, which also becomes 0. Example: after one
        // step of 220 / 48000, x is 9.387, so the result is 0.613 of entry 9 plus 0.387 of entry
        // 10.
        const float out = table[size_t(i & 2047)] * (1.0f - f) + table[size_t((i + 1) & 2047)] * f;
        phase += increment;
        phase -= std::floor(phase);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WT_PlainAccumulator);

void BM_WT_Rebuild(benchmark::State& state)
{
    QXVWavetable wavetable;
    // The interval of 1, against 279 in the render benchmarks, keeps the rebuild spacing from
    // holding back a rebuild on each sample.
    wavetable.prepare(48000.0f, 48000.0f, 1);
    wavetable.setFrames(testFrames(2));
    QXVWavetableRenderState render;
    render.frequency = 110.0f;
    render.interpolateFrames = true;
    render.spectralWarpMode = static_cast<int>(state.range(0));
    render.spectralWarp = 0.4f;
    float left = 0.0f, right = 0.0f;
    int n = 0;
    for (auto _ : state)
    {
        // The position alternates between 0.3 and 0.7 so that each sample asks for a different
        // morph; with a constant position there would be nothing new to build.
        render.position = (n++ % 2 == 0) ? 0.3f : 0.7f;
        // Permission is given again before every sample, so no iteration depends on what the
        // previous one left. The time covers the rebuild plus the rendering of one sample.
        wavetable.rebuildPermitted = true;
        wavetable.renderSample(render, left, right);
        benchmark::DoNotOptimize(left);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WT_Rebuild)->DenseRange(0, 13)->Arg(24)->ArgName("mode")->Unit(benchmark::kMicrosecond);

void BM_WT_BandLimitPair(benchmark::State& state)
{
    QXVSpectralWarp warp;
    warp.prepare(48000.0f, 48000.0f);
    QXVAlignedChannelBuffer frame;
    frame.setSize(1, QXVSpectralWarp::frameFloats);
    const auto input = partials(64, 0.1);
    for (auto _ : state)
    {
        // The band limit works in place, so the input is restored each time; otherwise later
        // iterations would process an already limited frame. The JUCE counterpart pays for the
        // same copy, which keeps the ratio fair.
        std::copy(input.begin(), input.end(), frame.buffer.getWritePointer(0));
        warp.bandLimitFrame(frame, 440.0f);
        benchmark::DoNotOptimize(frame.buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WT_BandLimitPair)->Unit(benchmark::kMicrosecond);

void BM_WT_JuceFFTBandLimitPair(benchmark::State& state)
{
    juce::dsp::FFT fft(11);
    // JUCE's real-only transform needs twice the transform size: the first 2048 floats take the
    // input, and the spectrum comes back as interleaved real and imaginary pairs.
    std::vector<float> data(2 * tableSize);
    const auto input = partials(64, 0.1);
    // Counts the bins to keep, DC included. 44100 / 48000 x 440 is 404.25, and 22049.996 / 404.25
    // is 54.5, so kept is 55: bins 0 to 54. Partial 54 lies at 23760 Hz, below half of 48 kHz,
    // while partials 55 to 64 of the input are removed.
    const int kept = 1 + static_cast<int>(22049.996f / (44100.0f / 48000.0f * 440.0f));
    for (auto _ : state)
    {
        std::copy(input.begin(), input.end(), data.begin());
        fft.performRealOnlyForwardTransform(data.data(), true);
        // Bin b occupies floats 2b and 2b + 1, so this clears floats 110 to 2049, which are bins
        // 55 to 1024 with Nyquist included. The line after it clears bin 0, the DC offset.
        std::fill(data.begin() + 2 * kept, data.begin() + tableSize + 2, 0.0f);
        data[0] = data[1] = 0.0f;
        fft.performRealOnlyInverseTransform(data.data());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WT_JuceFFTBandLimitPair)->Unit(benchmark::kMicrosecond);

void BM_WT_SixtyFourCores(benchmark::State& state)
{
    constexpr int cores = 64;
    constexpr int block = 256;
    constexpr double rate = 48000.0;
    constexpr int interval = 279;
    const auto frames = testFrames(4);
    std::vector<std::unique_ptr<QXVWavetable>> wavetables;
    std::vector<QXVWavetableRenderState> renders(cores);
    for (int c = 0; c < cores; ++c)
    {
        wavetables.push_back(std::make_unique<QXVWavetable>());
        wavetables.back()->prepare(48000.0f, 48000.0f, interval);
        wavetables.back()->setFrames(frames);
        // Quarter-tone steps from 110 Hz: core 24 plays 220 Hz and core 63 about 679 Hz, so the
        // band limit differs from core to core.
        renders[size_t(c)].frequency = static_cast<float>(110.0 * std::pow(2.0, c / 24.0));
        renders[size_t(c)].interpolateFrames = true;
        renders[size_t(c)].increments[0] = renders[size_t(c)].frequency / static_cast<float>(rate);
    }
    long long samples = 0;
    long long rebuilds = 0;
    int blockIndex = 0;
    for (auto _ : state)
    {
        const float position = static_cast<float>(blockIndex++ % 100) / 100.0f;
        for (int c = 0; c < cores; ++c)
        {
            auto& wavetable = *wavetables[size_t(c)];
            auto& render = renders[size_t(c)];
            render.position = position;
            for (int s = 0; s < block; ++s)
            {
                // Adding c staggers the cores, so their rebuilds do not all land on one sample:
                // core 0 is permitted at samples 0 and 279, core 1 at 278 and 557. This caps the
                // bank at 64 x 48000 / 279, about 11,000 rebuilds per second of audio.
                if ((samples + s + c) % interval == 0)
                    wavetable.rebuildPermitted = true;
                render.readPhases[0] = static_cast<float>(render.phases[0]);
                float left = 0.0f, right = 0.0f;
                wavetable.renderSample(render, left, right);
                // A count of 1 just after rendering is taken as the sign of a rebuild in this
                // sample, so the test has to follow renderSample and run for every sample.
                rebuilds += wavetable.samplesSinceRebuild == 1 ? 1 : 0;
                const double p = render.phases[0] + render.increments[0];
                render.phases[0] = p - std::floor(p);
                benchmark::DoNotOptimize(left);
            }
        }
        // Advances once per block and not per core, so samples / rate is the audio time of the
        // whole bank, and the stagger above continues across block borders.
        samples += block;
    }
    state.counters["rebuildsPerSecond"] =
        static_cast<double>(rebuilds) / (static_cast<double>(samples) / rate);
    // The inverted rate yields processing time divided by audio time. A block lasts 256 / 48000 =
    // 5.33 ms, so an iteration of 1.6 ms shows as 0.3.
    state.counters["coreShare"] = benchmark::Counter(
        block / rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WT_SixtyFourCores)->Unit(benchmark::kMillisecond);

void BM_PH_PerSample(benchmark::State& state)
{
    QXVInMemorySample sample(nullptr);
    juce::AudioBuffer<float> audio(2, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        audio.setSample(0, i, static_cast<float>(std::sin(i * 0.01)));
        audio.setSample(1, i, static_cast<float>(std::cos(i * 0.01)));
    }
    sample.setAudio(audio);
    QXVSamplePlayhead head;
    // The fields are set by hand and have to agree: loopLength is endSample minus loopStartSample,
    // 48000 - 12000 = 36000, and the 4000-sample crossfade fits into the 12000 samples before the
    // loop. The reset comes after all of them are set.
    head.startSample = 0;
    head.loopStartSample = 12000;
    head.endSample = 48000;
    head.loopLength = 36000;
    head.crossfadeLength = 4000;
    head.fadeInLength = 100;
    head.mode = static_cast<std::int32_t>(state.range(0));
    head.reset();
    const bool wrap = head.mode == QXVSamplePlayhead::loop;
    for (auto _ : state)
    {
        // A fractional step puts the reads between samples, so the interpolation has real work. In
        // loop mode the 36000-sample loop takes about 29,160 calls.
        head.advance(1.2345);
        QXVLoopFadeGains gains;
        head.getFadeGains(gains, head.position);
        float left = 0.0f, right = 0.0f;
        sample.readInterpolated(head.position, head.position, left, right, wrap);
        // The second read happens only within a seam that has a partner to blend in, so the
        // reported time is an average over samples with one read and samples with two.
        if (gains.active != 0 && gains.fadeOnly == 0)
        {
            float partnerLeft = 0.0f, partnerRight = 0.0f;
            sample.readInterpolated(gains.partnerPosition, gains.partnerPosition, partnerLeft, partnerRight,
                                    wrap);
            left = left * gains.mainGain + partnerLeft * gains.partnerGain;
            right = right * gains.mainGain + partnerRight * gains.partnerGain;
        }
        const float gain = head.getFadeInOutGain();
        benchmark::DoNotOptimize(left * gain);
        benchmark::DoNotOptimize(right * gain);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PH_PerSample)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode");

// Leaves the position at its default, so the frames stay static unless the caller moves it, as
// BM_WT_ThirtyTwoVoices does for each block.
QXVWavetableModuleSettings oscillatorSettings(int voices)
{
    QXVWavetableModuleSettings settings;
    settings.unisonCount = static_cast<std::uint64_t>(voices);
    settings.unisonDetune = 0.2f;
    settings.unisonSpread = 0.8f;
    settings.interpolateFrames = true;
    return settings;
}

// Prepared at 48 kHz with static frames at 220 Hz, past its first rebuild's crossfade.
void startOscillator(QXVWavetableOscillator& oscillator, int voices, float blockSize)
{
    oscillator.prepare(48000.0f, blockSize);
    oscillator.setFrames(testFrames(2));
    oscillator.setBaseFrequency(220.0f);
    oscillator.setTargets(oscillatorSettings(voices), true);
    // 1000 samples are about 21 ms at 48 kHz. Shortening this run could put start-up work into the
    // timed loops, or leave BM_WT_SettledBlock with an oscillator that is not settled yet.
    for (int n = 0; n < 1000; ++n)
    {
        float left = 0.0f, right = 0.0f;
        oscillator.processSample(left, right);
    }
}

void BM_WT_Oscillator(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    QXVWavetableOscillator oscillator(false);
    startOscillator(oscillator, voices, 256.0f);
    for (auto _ : state)
    {
        float left = 0.0f, right = 0.0f;
        oscillator.processSample(left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WT_Oscillator)->Arg(1)->Arg(4)->Arg(16)->ArgName("voices");

void BM_WT_SettledBlock(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int block = 512;
    const int voices = static_cast<int>(state.range(0));
    QXVWavetableOscillator oscillator(false);
    startOscillator(oscillator, voices, static_cast<float>(block));
    const auto table = partials(8, 0.0);
    std::vector<float> left(block), right(block), plain(block);
    double phase = 0.0;
    const double increment = 220.0 / 48000.0;
    Clock::duration blocks{}, reference{};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        // Must succeed before every renderSettledBlock, and its cost belongs to the block's time.
        // On failure the explicit break is needed, because SkipWithError does not leave a
        // range-based loop by itself.
        if (!oscillator.prepareSettledBlock())
        {
            state.SkipWithError("the oscillator did not settle");
            break;
        }
        oscillator.renderSettledBlock(left.data(), right.data(), block);
        // Ends the oscillator's span and starts the reference's. Timing both in turn within each
        // iteration exposes them to the same clock speed and machine load.
        const auto t1 = Clock::now();
        for (int i = 0; i < block; ++i)
        {
            const float x = static_cast<float>(phase) * tableSize;
            const int j = static_cast<int>(x);
            const float f = x - static_cast<float>(j);
            plain[size_t(i)] = table[size_t(j & 2047)] * (1.0f - f) + table[size_t((j + 1) & 2047)] * f;
            phase += increment;
            phase -= std::floor(phase);
        }
        const auto t2 = Clock::now();
        blocks += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(plain.data());
    }
    // Both sums cover the same number of samples, so their ratio is also the ratio per sample. A
    // ratio of 8 with 16 voices gives 0.5 per voice. The library's own time and item rate include
    // the plain loop, so the oscillator's cost is to be read from these counters.
    const double ratio = static_cast<double>(blocks.count()) / static_cast<double>(reference.count());
    state.counters["ratio_to_plain"] = ratio;
    state.counters["per_voice"] = ratio / voices;
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_WT_SettledBlock)->Arg(1)->Arg(7)->Arg(16)->ArgName("voices");

void BM_WT_ThirtyTwoVoices(benchmark::State& state)
{
    constexpr int oscillators = 64;
    constexpr int block = 256;
    constexpr double rate = 48000.0;
    const auto frames = testFrames(4);
    std::vector<std::unique_ptr<QXVWavetableOscillator>> bank;
    auto settings = oscillatorSettings(1);
    for (int c = 0; c < oscillators; ++c)
    {
        bank.push_back(std::make_unique<QXVWavetableOscillator>(false));
        auto& oscillator = *bank.back();
        oscillator.prepare(static_cast<float>(rate), static_cast<float>(block));
        oscillator.setFrames(frames);
        // The integer division gives both oscillators of a voice the same note, one semitone per
        // voice: from 110 Hz for c = 0 and 1 up to about 659 Hz for c = 62 and 63.
        oscillator.setBaseFrequency(static_cast<float>(110.0 * std::pow(2.0, (c / 2) / 12.0)));
        oscillator.setTargets(settings, true);
    }
    long long samples = 0;
    long long rebuilds = 0;
    int blockIndex = 0;
    for (auto _ : state)
    {
        settings.position = static_cast<float>(blockIndex++ % 100) / 100.0f;
        for (auto& oscillator : bank)
        {
            // Passes false where the set-up passed true: this is a change during play. Nothing
            // here grants rebuilds, unlike BM_WT_SixtyFourCores; the oscillator follows its own
            // schedule, and the loop only watches the counter to tally them.
            oscillator->setTargets(settings, false);
            for (int s = 0; s < block; ++s)
            {
                float left = 0.0f, right = 0.0f;
                oscillator->processSample(left, right);
                rebuilds += oscillator->wavetable.samplesSinceRebuild == 1 ? 1 : 0;
                benchmark::DoNotOptimize(left);
            }
        }
        samples += block;
    }
    state.counters["rebuildsPerSecond"] =
        static_cast<double>(rebuilds) / (static_cast<double>(samples) / rate);
    // Computed like coreShare above: processing time over the 5.33 ms that a block of audio lasts,
    // for all 64 oscillators together.
    state.counters["budgetShare"] = benchmark::Counter(
        block / rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WT_ThirtyTwoVoices)->Unit(benchmark::kMillisecond);

void BM_UN_UpdateGains(benchmark::State& state)
{
    const auto voices = static_cast<std::uint64_t>(state.range(0));
    const bool ramping = state.range(1) != 0;
    QXVUnison unison;
    unison.mode = QXVUnison::phaseOffsetMode;
    unison.prepare(48000.0f, 256.0f);
    unison.setVoices(voices, 0.3f, 0.5f, true, 0.0f, 0.0);
    // Sixteen entries match the largest voice count registered below; a larger argument needs
    // larger arrays.
    float left[16]{}, right[16]{};
    int n = 0;
    float target = 0.5f;
    for (auto _ : state)
    {
        // A new target before each ramp ends keeps the width moving.
        if (ramping && ++n == 200)
        {
            n = 0;
            // The first change goes from 0.5 to 1, and later ones swing between 0 and 1. One comes
            // every 200 calls, about 4.2 ms of audio, so the ramping rows also carry a 200th of a
            // setVoices call per item. In the still rows n is never counted up.
            target = target > 0.5f ? 0.0f : 1.0f;
            unison.setVoices(voices, 0.3f, target, false, 0.0f, 0.0);
        }
        unison.updateGains(left, right);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UN_UpdateGains)->ArgsProduct({{1, 4, 16}, {0, 1}})->ArgNames({"voices", "ramping"});

void BM_UN_PlainGains(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    float left[16]{}, right[16]{};
    for (auto _ : state)
    {
        for (int i = 0; i < voices; ++i)
        {
            // Only the stores are measured, the least that any gain update must do, with the loop
            // running over the actual voice count.
            left[i] = 0.5f;
            right[i] = 0.25f;
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        // Treats memory as read by someone else, so the constant stores are made again in each
        // iteration and cannot be dropped as repeats.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UN_PlainGains)->Arg(1)->Arg(4)->Arg(16)->ArgName("voices");
} // namespace
