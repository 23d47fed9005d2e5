// The multi-model filter beside plain references in the same run: the
// cascades against the framework's IIR filters with the same cookbook
// designs, the combs against a plain interpolating feedback comb, the phaser
// against the framework's state-variable filters as all-passes; per call the
// settings, the magnitude curve, the response record and the state copy.
// Items are stereo samples (or calls); compare the rows of one run as ratios.

#include "dsp/filters/FilterReference.h"
#include "dsp/filters/QXVDorrelFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;

std::vector<float> noise(int length, juce::int64 seed)
{
    return tessaly::test::reference::whiteNoise(length, seed);
}

QXVDorrelFilterSettings settingsFor(int mode, float cutoff, float resonance = 0.3f, float morph = 0.4f)
{
    QXVDorrelFilterSettings s;
    s.filterMode = mode;
    s.cutoff = cutoff;
    s.resonance = resonance;
    s.morph = morph;
    return s;
}

// The voice's path: settings once per block, then one stereo pair at a time.
// With `ramping` the cutoff (and morph) move every block.
void runVoicePath(benchmark::State& state, int mode, bool ramping)
{
    auto filter = std::make_unique<QXVDorrelFilter>();
    filter->prepare(sampleRate, static_cast<float>(blockSize));
    filter->updateSettings(settingsFor(mode, 1000.0f), true);
    auto left = noise(blockSize, 1), right = noise(blockSize, 2);
    bool up = true;
    for (auto _ : state)
    {
        filter->updateSettings(ramping ? settingsFor(mode, up ? 3000.0f : 800.0f, 0.3f, up ? 0.8f : 0.2f)
                                       : settingsFor(mode, 1000.0f),
                               false);
        up = !up;
        for (int i = 0; i < blockSize; ++i)
            filter->processSample(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void BM_Model_LP12(benchmark::State& state)
{
    runVoicePath(state, 1, state.range(0) != 0);
}
BENCHMARK(BM_Model_LP12)->Arg(0)->Arg(1)->ArgName("ramping");

void BM_Model_LP48(benchmark::State& state)
{
    runVoicePath(state, 4, state.range(0) != 0);
}
BENCHMARK(BM_Model_LP48)->Arg(0)->Arg(1)->ArgName("ramping");

// The framework's IIR filters with the cookbook low-pass designs of the same
// cascade (Butterworth section Qs); when ramping, each sample designs every
// section anew with the library tangent, written into the filters in place.
void BM_Reference_JuceCascade(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const bool ramping = state.range(1) != 0;
    const std::vector<double> qs = sections == 1
                                       ? std::vector<double>{0.70710678}
                                       : std::vector<double>{0.5097956, 0.6013449, 0.8999762, 2.5629154};
    std::vector<juce::dsp::IIR::Filter<float>> filters;
    for (int i = 0; i < 2 * sections; ++i)
        filters.emplace_back(juce::dsp::IIR::Coefficients<float>::makeLowPass(
            sampleRate, 1000.0f, static_cast<float>(qs[static_cast<size_t>(i / 2)])));
    const auto design = [&](double cutoff)
    {
        for (int i = 0; i < 2 * sections; ++i)
        {
            const double k = 1.0 / std::tan(pi * cutoff / sampleRate);
            const double q = qs[static_cast<size_t>(i / 2)];
            const double m = 1.0 / (1.0 + k / q + k * k);
            float* c = filters[static_cast<size_t>(i)].coefficients->getRawCoefficients();
            c[0] = static_cast<float>(m), c[1] = static_cast<float>(2.0 * m), c[2] = static_cast<float>(m);
            c[3] = static_cast<float>(2.0 * (1.0 - k * k) * m),
            c[4] = static_cast<float>((1.0 - k / q + k * k) * m);
        }
    };
    auto left = noise(blockSize, 1), right = noise(blockSize, 2);
    double cutoff = 1000.0;
    bool up = true;
    for (auto _ : state)
    {
        const double target = up ? 3000.0 : 800.0;
        const double step = std::pow(target / cutoff, 1.0 / 255.0);
        up = !up;
        for (int i = 0; i < blockSize; ++i)
        {
            if (ramping && i < 255)
            {
                cutoff *= step;
                design(cutoff);
            }
            float l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
            for (int s = 0; s < sections; ++s)
            {
                l = filters[static_cast<size_t>(2 * s)].processSample(l);
                r = filters[static_cast<size_t>(2 * s + 1)].processSample(r);
            }
            left[static_cast<size_t>(i)] = l;
            right[static_cast<size_t>(i)] = r;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Reference_JuceCascade)->ArgsProduct({{1, 4}, {0, 1}})->ArgNames({"sections", "ramping"});

void BM_Model_Morph24Ramping(benchmark::State& state)
{
    runVoicePath(state, 18, true);
}
BENCHMARK(BM_Model_Morph24Ramping);

void BM_Model_ScatterRamping(benchmark::State& state)
{
    runVoicePath(state, 23, true);
}
BENCHMARK(BM_Model_ScatterRamping);

void BM_Model_VowelFull24(benchmark::State& state)
{
    runVoicePath(state, 35, false);
}
BENCHMARK(BM_Model_VowelFull24);

void BM_Model_CombPlus(benchmark::State& state)
{
    runVoicePath(state, 38, false);
}
BENCHMARK(BM_Model_CombPlus);

void BM_Model_BPFlange(benchmark::State& state)
{
    runVoicePath(state, 50, false);
}
BENCHMARK(BM_Model_BPFlange);

// A plain stereo feedback comb: a fractional delay read by linear interpolation.
void BM_Reference_PlainComb(benchmark::State& state)
{
    const int length = 6610;
    std::vector<float> line(2 * static_cast<size_t>(length));
    const float delay = sampleRate / 1000.0f, feedback = 0.5f;
    int write = 0;
    auto left = noise(blockSize, 1), right = noise(blockSize, 2);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float* channels[] = {&left[static_cast<size_t>(i)], &right[static_cast<size_t>(i)]};
            for (int c = 0; c < 2; ++c)
            {
                float* l = line.data() + c * length;
                const float position = static_cast<float>(length + write) - delay;
                int index = static_cast<int>(position);
                const float fraction = position - static_cast<float>(index);
                index %= length;
                const float delayed = (1.0f - fraction) * l[index] + fraction * l[(index + 1) % length];
                const float y = *channels[c] + delayed;
                l[write] = feedback * y;
                *channels[c] = y;
            }
            write = write + 1 == length ? 0 : write + 1;
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Reference_PlainComb);

void BM_Model_Phaser8Plus(benchmark::State& state)
{
    runVoicePath(state, 54, false);
}
BENCHMARK(BM_Model_Phaser8Plus);

// Eight of the framework's state-variable filters per channel, each taken as an
// all-pass (input - 2/Q x band-pass), half dry, half wet.
void BM_Reference_JuceAllPasses(benchmark::State& state)
{
    const float q = 0.5f;
    std::vector<juce::dsp::StateVariableTPTFilter<float>> stages(16);
    for (auto& stage : stages)
    {
        stage.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 1});
        stage.setType(juce::dsp::StateVariableTPTFilterType::bandpass);
        stage.setCutoffFrequency(1000.0f);
        stage.setResonance(q);
    }
    auto left = noise(blockSize, 1), right = noise(blockSize, 2);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float* channels[] = {&left[static_cast<size_t>(i)], &right[static_cast<size_t>(i)]};
            for (int c = 0; c < 2; ++c)
            {
                float x = *channels[c];
                for (int s = 0; s < 8; ++s)
                    x = x - 2.0f / q * stages[static_cast<size_t>(8 * c + s)].processSample(0, x);
                *channels[c] = 0.5f * (*channels[c] + x);
            }
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Reference_JuceAllPasses);

//==============================================================================
// Per call, one mode of each family: 4 LP 48, 18 Morph 24, 50 BP Flange, 54 Phaser 8 +.
int familyMode(benchmark::State& state)
{
    static const int modes[] = {4, 18, 50, 54};
    return modes[state.range(0)];
}

void BM_UpdateSettings(benchmark::State& state)
{
    const int mode = familyMode(state);
    auto filter = std::make_unique<QXVDorrelFilter>();
    filter->prepare(sampleRate, static_cast<float>(blockSize));
    bool up = true;
    for (auto _ : state)
    {
        filter->updateSettings(settingsFor(mode, up ? 3000.0f : 800.0f, up ? 0.7f : 0.2f), false);
        up = !up;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateSettings)->DenseRange(0, 3)->ArgName("family");

// A view's curve: 1,000 log-spaced magnitudes from the published record.
void BM_MagnitudeCurve(benchmark::State& state)
{
    auto filter = std::make_unique<QXVDorrelFilter>();
    filter->prepare(sampleRate, static_cast<float>(blockSize));
    filter->updateSettings(settingsFor(familyMode(state), 1000.0f), true);
    float l = 0.0f, r = 0.0f;
    filter->processSample(l, r);
    const QXVDorrelFilterResponse view = filter->makeResponse();
    std::vector<float> magnitudes(1000);
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const float f = 20.0f * std::pow(1000.0f, static_cast<float>(i) / 999.0f);
            view.getMagnitude(f, magnitudes[static_cast<size_t>(i)], r);
        }
        benchmark::DoNotOptimize(magnitudes.data());
    }
}
BENCHMARK(BM_MagnitudeCurve)->DenseRange(0, 3)->ArgName("family")->Unit(benchmark::kMicrosecond);

// One publication with a change (arg 1) or an idle check (arg 0).
void BM_PublishResponse(benchmark::State& state)
{
    const bool changed = state.range(0) != 0;
    auto filter = std::make_unique<QXVDorrelFilter>();
    filter->prepare(sampleRate, static_cast<float>(blockSize));
    filter->updateSettings(settingsFor(18, 1000.0f), true);
    QXVDorrelFilterSnapshot snapshot;
    filter->publishResponse(snapshot);
    for (auto _ : state)
    {
        if (changed)
            filter->modelChanged = true;
        filter->publishResponse(snapshot);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PublishResponse)->Arg(0)->Arg(1)->ArgName("changed");

// A view's copy of the published record.
void BM_ReadResponse(benchmark::State& state)
{
    auto filter = std::make_unique<QXVDorrelFilter>();
    filter->prepare(sampleRate, static_cast<float>(blockSize));
    QXVDorrelFilterSnapshot snapshot;
    filter->publishResponse(snapshot);
    QXVDorrelFilterResponse view;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(snapshot.read(view));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadResponse);

// The state copy with the comb delay lines (a hand-over in a comb mode, equal
// lengths) and the record a view reads (no delay lines, no signal states).
void BM_CopyState(benchmark::State& state)
{
    const bool withDelayLines = state.range(0) != 0;
    auto source = std::make_unique<QXVDorrelFilter>();
    auto destination = std::make_unique<QXVDorrelFilter>();
    source->prepare(sampleRate, static_cast<float>(blockSize));
    destination->prepare(sampleRate, static_cast<float>(blockSize));
    source->updateSettings(settingsFor(38, 1000.0f), true);
    for (auto _ : state)
    {
        if (withDelayLines)
        {
            destination->copyStateFrom(*source);
            benchmark::ClobberMemory();
        }
        else
        {
            auto record = source->makeResponse();
            benchmark::DoNotOptimize(record);
        }
    }
}
BENCHMARK(BM_CopyState)->Arg(1)->Arg(0)->ArgName("delayLines");

// A block of silence long after a loud burst, against the same block from a
// fresh filter; with flush-to-zero (arg 1, as the processor runs) and without.
void BM_SilenceAfterBurst(benchmark::State& state)
{
    const bool flushToZero = state.range(0) != 0;
    const bool afterBurst = state.range(1) != 0;
    std::unique_ptr<juce::ScopedNoDenormals> mode;
    if (flushToZero)
        mode = std::make_unique<juce::ScopedNoDenormals>();
    auto filter = std::make_unique<QXVDorrelFilter>();
    filter->prepare(sampleRate, static_cast<float>(blockSize));
    filter->updateSettings(settingsFor(18, 800.0f, 0.8f), true);
    std::vector<float> left(blockSize), right(blockSize);
    if (afterBurst)
    {
        const auto burst = noise(blockSize, 5);
        for (int b = 0; b < 20; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                    8.0f * burst[static_cast<size_t>(i)];
            filter->processBlock(left.data(), right.data(), blockSize);
        }
        for (int b = 0; b < 5000; ++b) // about a minute of silence
        {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            filter->processBlock(left.data(), right.data(), blockSize);
        }
    }
    for (auto _ : state)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        filter->processBlock(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_SilenceAfterBurst)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"flushToZero", "afterBurst"});
} // namespace
