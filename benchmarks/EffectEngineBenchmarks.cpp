// The effect engines beside plain references in the same run: the band
// splitter against a cascade of the framework's Linkwitz-Riley filters, the
// oversampler against a bare framework oversampler of the same configuration
// and its polyphase-IIR kind, the plate, the Hilbert pair and the shifter
// engine per sample, the distortion (one algorithm per family, one and two
// passes) and the six-band compressor per sample, and the kit's vector
// routines against the framework's float vector operations. Compare the rows
// of one run as ratios.

#include "dsp/effects/common/QXVOversampler.h"
#include "dsp/effects/motion/QXVGraddoShifter.h"
#include "dsp/effects/tone/QXVDynamics.h"
#include "dsp/effects/tone/QXVMultiBandBank.h"
#include "dsp/effects/tone/QXVMultiJorvinDistortion.h"
#include "dsp/kit/filters/QXVHilbertPair.h"
#include "dsp/kit/vectors/QXVVectorOps.h"
#include "dsp/kit/voice/QXVPlateReverb.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Samples per channel in one block. The rows built on this length count one item per sample
// position whatever the channel number, so a stereo block is 512 items, not 1024.
constexpr int blockSize = 512;
// Ascending, and five entries because six bands have five borders. The reference cascade with n
// bands uses the first n - 1: three bands split at 100 and 400 Hz.
const float crossoverFrequencies[5] = {100.0f, 400.0f, 1600.0f, 5000.0f, 12000.0f};

// The same seed and length give the same samples on every call, which is what lets paired rows
// work on identical input. nextFloat() lies in [0, 1), so the values lie in [-1, 1): 0 becomes -1
// and 0.75 becomes 0.5.
std::vector<float> noise(int length, juce::int64 seed)
{
    juce::Random random(seed);
    std::vector<float> v(static_cast<size_t>(length));
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

juce::AudioBuffer<float> noiseBuffer(int channels, int length)
{
    juce::AudioBuffer<float> buffer(channels, length);
    for (int c = 0; c < channels; ++c)
    {
        // A seed per channel keeps the channels different from each other, while each call still
        // returns the same buffer.
        const auto v = noise(length, 10 + c);
        buffer.copyFrom(c, 0, v.data(), length);
    }
    return buffer;
}

//==============================================================================
// One stereo block split into `bands` aligned bands and summed again.
void BM_BandSplitter(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0));
    QXVMultiBandBank bank;
    // Six is the largest count registered below, so the 2, 3 and 6 band rows all run on a bank set
    // up for the same maximum.
    bank.setMaxNumBands(6);
    bank.prepare(48000.0f, blockSize);
    bank.setCrossoverFrequencies(bands, crossoverFrequencies, true);
    auto buffer = noiseBuffer(2, blockSize);
    for (auto _ : state)
    {
        bank.splitIntoBands(buffer);
        bank.sumBands();
        // The reference row has the same gain step, so its cost stands on both sides of the ratio.
        buffer.applyGain(0.5f);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
// The band counts must stay equal to those of the reference row below, or a row loses its partner.
BENCHMARK(BM_BandSplitter)->Arg(2)->Arg(3)->Arg(6)->ArgName("bands");

// The same split as a plain cascade of the framework's crossovers, without alignment.
void BM_BandSplitter_JuceLinkwitzRiley(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0));
    // n bands need n - 1 crossovers: one filter for two bands, five for six.
    std::vector<juce::dsp::LinkwitzRileyFilter<float>> filters(static_cast<size_t>(bands - 1));
    for (size_t k = 0; k < filters.size(); ++k)
    {
        // Prepared for two channels because one filter object serves both and keeps a separate
        // state for each; processSample picks it by channel index.
        filters[k].prepare({48000.0, blockSize, 2});
        filters[k].setCutoffFrequency(crossoverFrequencies[k]);
    }
    auto buffer = noiseBuffer(2, blockSize);
    // Band k of channel c lies in channel 2 * k + c. With three bands there are six channels, and
    // the right side of band 1 is channel 3.
    juce::AudioBuffer<float> bandBuffer(2 * bands, blockSize);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
        {
            const float* in = buffer.getReadPointer(c);
            for (int i = 0; i < blockSize; ++i)
            {
                // What the crossovers so far have not taken. Each filter stores its low part as a
                // band and hands the high part on, so the cutoffs must ascend. With three bands,
                // the filter at 100 Hz yields band 0, the one at 400 Hz yields band 1, and the
                // remainder is band 2.
                float rest = in[i];
                for (size_t k = 0; k < filters.size(); ++k)
                {
                    float low = 0.0f, high = 0.0f;
                    filters[k].processSample(c, rest, low, high);
                    bandBuffer.setSample(2 * static_cast<int>(k) + c, i, low);
                    rest = high;
                }
                // The top band has no filter of its own: it is the high output of the last
                // crossover.
                bandBuffer.setSample(2 * (bands - 1) + c, i, rest);
            }
            // The sum goes back into the memory that `in` reads, so the clearing has to wait until
            // the whole channel is split. Without it addFrom would add the bands on top of the
            // input.
            buffer.clear(c, 0, blockSize);
            for (int k = 0; k < bands; ++k)
                buffer.addFrom(c, 0, bandBuffer, 2 * k + c, 0, blockSize);
        }
        buffer.applyGain(0.5f);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_BandSplitter_JuceLinkwitzRiley)->Arg(2)->Arg(3)->Arg(6)->ArgName("bands");

//==============================================================================
// Up and down over one block; args: exponent, channels.
void BM_Oversampler(benchmark::State& state)
{
    const int exponent = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    QXVOversampler oversampler(channels);
    // Set ahead of prepare, so that the preparation already finds the exponent of this row.
    oversampler.factorExponent = exponent;
    oversampler.prepare(48000.0f, blockSize);
    oversampler.setChannels(channels, channels);
    auto buffer = noiseBuffer(channels, blockSize);
    for (auto _ : state)
    {
        oversampler.processSamplesUp(buffer);
        oversampler.processSamplesDown(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["latency"] = oversampler.getLatencyInSamples();
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_Oversampler)->ArgsProduct({{1, 2}, {2, 4}})->ArgNames({"k", "channels"});

// The framework's oversampler alone; arg 2: 0 FIR equiripple (as ours), 1 polyphase IIR.
void BM_Oversampler_Juce(benchmark::State& state)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    // The framework takes the factor as a power of two: 1 means 2x and 2 means 4x.
    const int exponent = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const auto type = state.range(2) == 0 ? Oversampling::filterHalfBandFIREquiripple
                                          : Oversampling::filterHalfBandPolyphaseIIR;
    // The last two flags ask for the maximum filter quality and for a latency of whole samples.
    Oversampling oversampling(static_cast<size_t>(channels), static_cast<size_t>(exponent), type, true, true);
    oversampling.initProcessing(blockSize);
    auto buffer = noiseBuffer(channels, blockSize);
    // The block only refers to the buffer's samples. The way down therefore writes into the
    // buffer, and each iteration starts from the result of the one before.
    juce::dsp::AudioBlock<float> block(buffer);
    for (auto _ : state)
    {
        oversampling.processSamplesUp(block);
        oversampling.processSamplesDown(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["latency"] = oversampling.getLatencyInSamples();
    state.SetItemsProcessed(state.iterations() * blockSize);
}
// Eight rows: two exponents, two channel counts and both filter kinds.
BENCHMARK(BM_Oversampler_Juce)->ArgsProduct({{1, 2}, {2, 4}, {0, 1}})->ArgNames({"k", "channels", "iir"});

//==============================================================================
void BM_PlateReverb(benchmark::State& state)
{
    // A raw handle, released by plateReverbDestroy after the loop; an early return added in
    // between would leak it.
    auto* plate = plateReverbCreate(48000.0);
    const auto input = noise(blockSize, 3);
    double sum = 0.0;
    for (auto _ : state)
        for (const float x : input)
        {
            // Both setters stand inside the sample loop, so the row includes the cost of setting
            // decay and parameter for every sample.
            plateReverbSetDecay(plate, 0.6);
            plateReverbSetParameter(plate, 0.5);
            plateReverbProcess(plate, x);
            // Adding up both outputs keeps them in use, so a single DoNotOptimize after the loop
            // is enough.
            sum += plateReverbLeftOutput(plate) + plateReverbRightOutput(plate);
        }
    benchmark::DoNotOptimize(sum);
    plateReverbDestroy(plate);
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_PlateReverb);

// Two channels, one call per sample and channel, as the shifters call it.
void BM_HilbertPair(benchmark::State& state)
{
    // One state per channel, each initialised before its first use. Both channels receive the same
    // input sample and differ only in their state.
    DenormalGuardState states[2];
    initDenormalGuardState(states[0]);
    initDenormalGuardState(states[1]);
    const auto input = noise(blockSize, 4);
    float a = 0.0f, b = 0.0f;
    for (auto _ : state)
        for (const float x : input)
            for (auto& s : states)
            {
                // A length of 1 puts the call overhead into every sample. One counted item is two
                // such calls, one per channel.
                hilbertTransformProcess(s, &x, &a, &b, 1);
                benchmark::DoNotOptimize(a);
                benchmark::DoNotOptimize(b);
            }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_HilbertPair);

// The shifter engine at 88.2 kHz per stereo sample; arg: shift mode.
void BM_ShifterEngine(benchmark::State& state)
{
    QXVGraddoShifter shifter;
    shifter.prepare(88200.0f, blockSize);
    shifter.setParameters(120.0f, -80.0f, 0.1f, 0.2f, 0.5f, 0.3f, 1.5f, true);
    shifter.delay.setParameters(0.2f, 0.25f, 0.5f, true);
    shifter.shiftMode = static_cast<int>(state.range(0));
    const auto input = noise(blockSize, 5);
    for (auto _ : state)
        for (const float x : input)
        {
            // Fresh copies for each sample, since the call works on l and r while the input stays
            // as it is for the next iteration. The right side is the left one inverted.
            float l = x, r = -x;
            shifter.processSample(l, r, x, x);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_ShifterEngine)->Arg(0)->Arg(2)->Arg(3)->ArgName("mode");

//==============================================================================
// One stereo sample through both stages with the same algorithm; args: algorithm, passes.
void BM_Distortion(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    QXVMultiJorvinDistortion distortion;
    distortion.prepare(48000.0f, blockSize);
    distortion.setParameters(0.6f, 0.4f, 0.1f, algorithm, algorithm, static_cast<int>(state.range(1)), false,
                             true);
    const auto input = noise(blockSize, 8);
    for (auto _ : state)
        for (const float x : input)
        {
            float l = x, r = -x;
            distortion.processSample(l, r);
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
        }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
// Insig, harmonic fold, noise variant 1, growl Chebyshev, sample variant 2.
BENCHMARK(BM_Distortion)->ArgsProduct({{2, 8, 13, 22, 26}, {1, 2}})->ArgNames({"algorithm", "passes"});

// The six-band compressor over one stereo block (split, twelve gain computers per sample, sum).
void BM_QuillaneCompressor(benchmark::State& state)
{
    QXVQuillaneCompressor compressor;
    compressor.prepare(48000.0f, blockSize);
    for (auto& band : compressor.bands)
    {
        // The ratios are written to each band's source first; applySettings follows once, when all
        // bands hold their values.
        band.source.downwardRatio = 4.0f;
        band.source.upwardRatio = 2.0f;
    }
    compressor.applySettings(true);
    auto buffer = noiseBuffer(2, blockSize);
    for (auto _ : state)
    {
        // Six bands, so all five crossover frequencies apply.
        compressor.process(buffer, 6, crossoverFrequencies);
        // Unity gain leaves the samples unchanged, unlike the halving in the splitter rows.
        buffer.applyGain(1.0f);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(BM_QuillaneCompressor);

//==============================================================================
// The kit's routines and the framework's on 4096 floats; arg selects the routine:
// 0 scale, 1 add, 2 multiply-add, 3 abs, 4 clamp.
constexpr int vectorLength = 4096;

void BM_KitVector(benchmark::State& state)
{
    // The framework row uses the same two seeds, so both start from equal data. The routines work
    // in place on `a`, so each iteration continues from the last result.
    auto a = noise(vectorLength, 6), b = noise(vectorLength, 7);
    const int n = vectorLength;
    for (auto _ : state)
    {
        // The choice is made inside the timed loop in both rows, once per 4096 floats, so it
        // weighs on both sides alike.
        switch (state.range(0))
        {
        case 0:
            vectorScale(a.data(), 0.999f, n);
            break;
        case 1:
            vectorAdd(a.data(), b.data(), n);
            break;
        case 2:
            vectorMultiplyAdd(a.data(), b.data(), 0.5f, n);
            break;
        case 3:
            vectorAbs(a.data(), n);
            break;
        default:
            // The length comes before the limits here, and the upper limit before the lower; the
            // framework's clip takes low, high and then the length.
            vectorClamp(a.data(), n, 0.5f, -0.5f);
            break;
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * vectorLength);
}
// DenseRange includes both ends, so this gives five rows, and 4 reaches the default branch.
BENCHMARK(BM_KitVector)->DenseRange(0, 4)->ArgName("routine");

// The case numbers must select the same routine as in BM_KitVector, because rows are paired by
// their argument alone.
void BM_KitVector_JuceFloatVectorOperations(benchmark::State& state)
{
    using FVO = juce::FloatVectorOperations;
    auto a = noise(vectorLength, 6), b = noise(vectorLength, 7);
    const int n = vectorLength;
    for (auto _ : state)
    {
        switch (state.range(0))
        {
        case 0:
            FVO::multiply(a.data(), 0.999f, n);
            break;
        case 1:
            FVO::add(a.data(), b.data(), n);
            break;
        case 2:
            FVO::addWithMultiply(a.data(), b.data(), 0.5f, n);
            break;
        case 3:
            // The framework's abs and clip take a destination and a source; passing `a` twice
            // makes them work in place like the kit's routines.
            FVO::abs(a.data(), a.data(), n);
            break;
        default:
            FVO::clip(a.data(), a.data(), -0.5f, 0.5f, n);
            break;
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * vectorLength);
}
BENCHMARK(BM_KitVector_JuceFloatVectorOperations)->DenseRange(0, 4)->ArgName("routine");
} // namespace
