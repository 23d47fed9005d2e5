// The delay and the reverb at 48 kHz in blocks of 512: the delay node at its
// defaults and with eight taps in each colour mode and routing, beside a
// plain stereo feedback delay; the reverb node at its defaults and large,
// beside the framework's reverb; the two diffusers alone beside the
// framework's reverb; the frequency shifter beside a textbook IIR Hilbert
// pair. Also measured once: the shifter's image rejection at +100 Hz, the
// reverb's echo density over its first 100 ms, and the resident memory of
// delay nodes at two and eight taps. Each ratio is against its reference in
// the same run.

#include "BenchmarkBlocks.h"
#include "BenchmarkMemory.h"
#include "BenchmarkTiming.h"
#include "EffectNodeTiming.h"
#include "TessalyAudioProcessor.h"
#include "core/QXVRealtime.h"
#include "dsp/effects/motion/QXVFrequencyShifter.h"
#include "dsp/effects/space/QXVFixedDiffuser.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "nodes/QXVPlenthReverbNode.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// A block lasts 512 / 48,000 s, about 10.67 ms: the time a node has before the next one is due.
constexpr int blockSize = 512;
constexpr double pi = 3.14159265358979323846;

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::SourceBlock;

using tessaly::bench::setPlain;
using tessaly::bench::timeNode;

// A stereo feedback delay of 0.25 s with a one-pole in the loop: the plain reference of the delay.
double plainDelayNs(benchmark::IterationCount iterations)
{
    // 12,000 samples a channel. Both lines share one vector: the left starts at 0, the right at
    // 12,000.
    const int length = static_cast<int>(0.25 * sampleRate);
    std::vector<float> lines(2 * static_cast<size_t>(length), 0.0f);
    float state[2] = {0.0f, 0.0f};
    int write = 0;
    SourceBlock block;
    const auto start = Clock::now();
    for (benchmark::IterationCount it = 0; it < iterations; ++it)
    {
        // The loop overwrites the block, so it is filled again for each pass. That cost lies
        // inside the timing here, as it does in juceReverbNs().
        block.refill();
        for (int i = 0; i < blockSize; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                float* line = lines.data() + c * length;
                float* data = block.work.getWritePointer(c);
                // The slot is read before it is overwritten further down, so the value is exactly
                // 12,000 samples old. Writing first would give no delay at all.
                const float delayed = line[write];
                state[c] += 0.3f * (delayed - state[c]);
                // The fed-back part is halved on each trip and the one-pole adds no gain, so the
                // repeats die away.
                line[write] = data[i] + 0.5f * state[c];
                data[i] = 0.5f * data[i] + 0.5f * delayed;
            }
            // The index moves once per frame, after both channels have used it.
            if (++write >= length)
                write = 0;
        }
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

// Times the framework's reverb over a given number of blocks. Preparing it and setting the room
// size happen before the clock starts; the remaining parameters keep the framework's defaults.
double juceReverbNs(benchmark::IterationCount iterations, float roomSize)
{
    juce::dsp::Reverb reverb;
    reverb.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    juce::dsp::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    reverb.setParameters(parameters);
    SourceBlock block;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        block.refill();
        // The AudioBlock points at block.work and copies nothing, and the replacing context writes
        // the result back into it.
        juce::dsp::AudioBlock<float> audio(block.work);
        reverb.process(juce::dsp::ProcessContextReplacing<float>(audio));
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

//==============================================================================
// Delay A: the defaults (mode -1), or eight taps with the colour stage on in mode 0..5 and routing 0..2.
void BM_DelayNode(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int routing = static_cast<int>(state.range(1));
    TessalyAudioProcessor processor;
    // The dereferenced cast assumes that module 57 is this type of delay.
    auto& node = *dynamic_cast<QXVNimbrelDelayNode*>(processor.getGraph()->getNode(57));
    // Set before prepareToPlay(), so the node starts with these settings and no change falls into
    // the timed blocks. The value 7 stands for eight taps; the "taps" counter shows the count the
    // node ends up with.
    if (mode >= 0)
    {
        node.nodeState.setProperty("NumberOfTaps", 7, nullptr);
        node.nodeState.setProperty("EffectsBypassed", false, nullptr);
        node.nodeState.setProperty("EffectType", mode, nullptr);
        node.nodeState.setProperty("EffectsRouting", routing, nullptr);
    }
    node.prepareToPlay(sampleRate, blockSize);
    const double nodeNs = timeNode(node, state);
    // state.iterations() counts the passes already run, so the reference must come after the timed
    // loop. It then covers the same number of blocks.
    const double referenceNs = plainDelayNs(state.iterations());
    state.counters["taps"] = node.getDelay().tapCount;
    state.counters["node_us"] = nodeNs / 1000.0;
    state.counters["plain_delay_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = nodeNs / referenceNs;
    // The node's time over the block's length of about 10,666,667 ns: a node that takes 106,667 ns
    // has a share of 0.01, or 1% of one core in real time.
    state.counters["realtime_share"] = nodeNs / (1.0e9 * blockSize / sampleRate);
    node.releaseResources();
}
// One run at the defaults plus 6 modes times 3 routings, 19 in all.
BENCHMARK(BM_DelayNode)
    ->Args({-1, 0})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->ArgNames({"mode", "routing"})
    ->Unit(benchmark::kMicrosecond);

// Reverb A at its defaults (0) or at Size 1 with Decay 0.9 (1).
void BM_ReverbNode(benchmark::State& state)
{
    const bool large = state.range(0) != 0;
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVPlenthReverbNode*>(processor.getGraph()->getNode(62));
    // Both values are set ahead of prepareToPlay(), so the reverb starts large and does not glide
    // there while it is timed.
    if (large)
    {
        setPlain(node, QXVPlenthReverbNode::size, 1.0f);
        setPlain(node, QXVPlenthReverbNode::decay, 0.9f);
    }
    node.prepareToPlay(sampleRate, blockSize);
    const double nodeNs = timeNode(node, state);
    // The reference grows with the node: room size 1 beside the large setting, 0.5 beside the
    // defaults.
    const double referenceNs = juceReverbNs(state.iterations(), large ? 1.0f : 0.5f);
    state.counters["node_us"] = nodeNs / 1000.0;
    state.counters["juce_reverb_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = nodeNs / referenceNs;
    state.counters["realtime_share"] = nodeNs / (1.0e9 * blockSize / sampleRate);
    node.releaseResources();
}
BENCHMARK(BM_ReverbNode)->Arg(0)->Arg(1)->ArgName("large")->Unit(benchmark::kMicrosecond);

// The plain (0) or shaped (1) diffuser alone.
void BM_Diffuser(benchmark::State& state)
{
    const bool shaped = state.range(0) != 0;
    // Both diffusers are built and prepared in either case, before the clock starts; the argument
    // chooses which one processes.
    auto plain = std::make_unique<QXVPlainDiffuser>();
    auto shapedDiffuser = std::make_unique<QXVShapedDiffuser>();
    plain->prepare(static_cast<float>(sampleRate), static_cast<float>(blockSize));
    shapedDiffuser->prepare(static_cast<float>(sampleRate), static_cast<float>(blockSize));
    SourceBlock block;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        block.refill();
        float* l = block.work.getWritePointer(0);
        float* r = block.work.getWritePointer(1);
        if (shaped)
        {
            // Parameters are set once per block, with the block's length, and then the samples run
            // one by one. That call is part of the measured time, as it would be in a node.
            shapedDiffuser->setParameters(0.5f, 0.2f, 0.5f, 0.3f, blockSize);
            for (int i = 0; i < blockSize; ++i)
                shapedDiffuser->processSample(l[i], r[i]);
        }
        else
        {
            plain->setParameters(0.5f, 0.2f, 0.5f, blockSize, false);
            for (int i = 0; i < blockSize; ++i)
                plain->processSample(l[i], r[i]);
        }
        benchmark::DoNotOptimize(l);
    }
    // The span includes refill(), and so does the reference below, so neither side is favoured.
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());
    const double referenceNs = juceReverbNs(state.iterations(), 0.5f);
    state.counters["diffuser_us"] = ns / 1000.0;
    state.counters["juce_reverb_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = ns / referenceNs;
}
BENCHMARK(BM_Diffuser)->Arg(0)->Arg(1)->ArgName("shaped")->Unit(benchmark::kMicrosecond);

//==============================================================================
// The textbook IIR Hilbert pair: two chains of four first-order all-passes in
// z^-2 (coefficients squared), 90 degrees apart, turned by a library cos/sin.
struct TextbookHilbert
{
    // process() squares these values: 0.6923878 becomes about 0.4794. The squares stay below 1,
    // which keeps each section stable.
    static constexpr std::array<double, 4> a{0.6923878, 0.9360654322959, 0.9882295226860, 0.9987488452737};
    static constexpr std::array<double, 4> b{0.4021921162426, 0.8561710882420, 0.9722909545651,
                                             0.9952884791278};
    // Indexed by chain, then by section: chain 0 uses the coefficients a, chain 1 uses b. Each
    // section remembers two inputs and two outputs.
    std::array<std::array<float, 4>, 2> x1{}, x2{}, y1{}, y2{};
    float delayedFirst = 0.0f;

    // One section: y[n] = c (x[n] + y[n-2]) - x[n-2]. It passes all frequencies at equal level and
    // changes just their phase. With c = 0.5 an impulse gives 0.5, 0, -0.75, 0, -0.375 and so on;
    // the squares add up to 1, the energy that went in.
    static float section(float input, float coefficient, float& xm1, float& xm2, float& ym1, float& ym2)
    {
        const float y = coefficient * (input + ym2) - xm2;
        // The older value is moved before the newer one is overwritten; in the other order both
        // memories would hold the same sample and the delay of two would be lost.
        xm2 = xm1;
        xm1 = input;
        ym2 = ym1;
        ym1 = y;
        return y;
    }
    void process(float input, float& first, float& second)
    {
        float u = input, v = input;
        // The sections of a chain run in series, each fed by the one before, while the two chains
        // work side by side on the same input.
        for (size_t k = 0; k < 4; ++k)
        {
            u = section(u, static_cast<float>(a[k] * a[k]), x1[0][k], x2[0][k], y1[0][k], y2[0][k]);
            v = section(v, static_cast<float>(b[k] * b[k]), x1[1][k], x2[1][k], y1[1][k], y2[1][k]);
        }
        // The first chain's output leaves one sample late, which the 90 degrees between the chains
        // depend on. The stored value must be read before it is replaced, or the delay would
        // vanish.
        first = delayedFirst;
        delayedFirst = u;
        second = v;
    }
};

void BM_FrequencyShifter(benchmark::State& state)
{
    auto shifter = std::make_unique<QXVFrequencyShifter>();
    shifter->prepare(static_cast<float>(sampleRate), static_cast<float>(blockSize));
    // The shift is 100 Hz on both channels, the same as the reference below uses.
    shifter->setParameters(100.0f, 100.0f, 0.0f, 0.0f, true);
    SourceBlock block;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        block.refill();
        float* l = block.work.getWritePointer(0);
        float* r = block.work.getWritePointer(1);
        for (int i = 0; i < blockSize; ++i)
        {
            // Parameters advance once per sample, ahead of the sample that uses them, and this is
            // timed with the processing.
            shifter->advanceParameters();
            shifter->processSample(l[i], r[i]);
        }
        benchmark::DoNotOptimize(l);
    }
    const double ns = nanosecondsPer(Clock::now() - start, state.iterations());

    // Each channel has its own filter memory, while both share one phase.
    std::array<TextbookHilbert, 2> pairs{};
    double phase = 0.0;
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount it = 0; it < state.iterations(); ++it)
    {
        block.refill();
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase is counted in cycles and kept in [0, 1), so the angle stays below 2 pi and
            // the float conversion loses no precision in long runs.
            const auto theta = static_cast<float>(2.0 * pi * phase);
            const float c = std::cos(theta), s = std::sin(theta);
            for (int ch = 0; ch < 2; ++ch)
            {
                float* data = block.work.getWritePointer(ch);
                float first = 0.0f, second = 0.0f;
                pairs[static_cast<size_t>(ch)].process(data[i], first, second);
                // A single-sideband product: one chain times the cosine minus the other times the
                // sine. Since the chains are 90 degrees apart, one of the two shifted tones adds
                // up and the other cancels.
                data[i] = c * second - s * first;
            }
            // 100 / 48,000 of a cycle per sample, so the oscillator repeats after 480 samples.
            phase += 100.0 / sampleRate;
            phase -= std::floor(phase);
        }
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    const double referenceNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());
    state.counters["shifter_us"] = ns / 1000.0;
    state.counters["textbook_us"] = referenceNs / 1000.0;
    state.counters["ratio"] = ns / referenceNs;
}
BENCHMARK(BM_FrequencyShifter)->Unit(benchmark::kMicrosecond);

//==============================================================================
// Amplitude at a frequency over [begin, end) through a Hann window (a sine of amplitude a reads a).
double toneAmplitude(const std::vector<float>& x, size_t begin, size_t end, double frequency)
{
    // Correlates the signal with one complex tone. The range needs at least two samples, as the
    // window divides by n - 1.
    std::complex<double> sum;
    double windowSum = 0.0;
    const size_t n = end - begin;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n - 1));
        windowSum += w;
        // Time counts from begin and not from the start of x. That turns just the phase of the
        // sum, which the magnitude ignores.
        sum += static_cast<double>(x[begin + i]) * w *
               std::polar(1.0, -2.0 * pi * frequency * static_cast<double>(i) / sampleRate);
    }
    // A real sine splits into two halves at plus and minus its frequency, and the sum catches one
    // of them, hence the factor 2. A sine of 0.5 gives a sum of 0.25 times windowSum, which reads
    // 0.5 again.
    return 2.0 * std::abs(sum) / windowSum;
}

// Wanted (f + 100 Hz) over image (|f - 100| Hz) in dB for input frequencies from 50 Hz to 15 kHz.
void BM_ShifterImageRejection(benchmark::State& state)
{
    const double frequencies[] = {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 15000.0};
    std::vector<double> rejection;
    for (auto _ : state)
    {
        rejection.clear();
        for (const double f : frequencies)
        {
            // A new shifter for each frequency, so no ringing from the previous tone enters the
            // result.
            auto shifter = std::make_unique<QXVFrequencyShifter>();
            shifter->prepare(static_cast<float>(sampleRate), static_cast<float>(blockSize));
            shifter->setParameters(100.0f, 100.0f, 0.0f, 0.0f, true);
            // 96,000 samples are 2 s. The measurement skips the first 24,000, half a second, so
            // the filters and parameters have settled.
            std::vector<float> out(96000);
            for (size_t i = 0; i < out.size(); ++i)
            {
                float l =
                    static_cast<float>(0.5 * std::sin(2.0 * pi * f * static_cast<double>(i) / sampleRate));
                float r = l;
                shifter->advanceParameters();
                shifter->processSample(l, r);
                out[i] = l;
            }
            const double wanted = toneAmplitude(out, 24000, 96000, f + 100.0);
            // For f = 50 the image lies at 50 Hz, for f = 100 at 0 Hz. Wanted tone and image are
            // at least 100 Hz apart, far more than the few hertz the window spreads over 1.5 s, so
            // neither leaks into the other.
            const double image = toneAmplitude(out, 24000, 96000, std::abs(f - 100.0));
            // A wanted level of 0.5 beside an image of 0.0005 gives 60 dB. The floor avoids a
            // division by zero when no image is left.
            rejection.push_back(20.0 * std::log10(wanted / std::max(image, 1.0e-12)));
        }
    }
    // Starts above any real result, so the first value replaces it.
    double worst = 1.0e9;
    for (size_t k = 0; k < rejection.size(); ++k)
    {
        state.counters["dB_at_" + std::to_string(static_cast<int>(frequencies[k]))] = rejection[k];
        worst = std::min(worst, rejection[k]);
    }
    state.counters["worst_dB"] = worst;
}
BENCHMARK(BM_ShifterImageRejection)->Iterations(1)->Unit(benchmark::kMillisecond);

// The normalised echo density (share of samples beyond one standard deviation
// in a 20 ms window, over erfc(1/sqrt 2): 1 for Gaussian-like density) of the
// reverb's wet impulse response at its defaults, for the five windows of its first 100 ms.
void BM_ReverbEchoDensity(benchmark::State& state)
{
    std::vector<double> densities;
    for (auto _ : state)
    {
        TessalyAudioProcessor processor;
        auto& node = *dynamic_cast<QXVPlenthReverbNode*>(processor.getGraph()->getNode(62));
        // Fully wet, or the direct impulse would count as the first echo.
        setPlain(node, QXVPlenthReverbNode::dryWet, 1.0f);
        node.prepareToPlay(sampleRate, blockSize);
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> response;
        // 20 silent blocks, about 213 ms, let the start-up changes die down before the impulse;
        // another 20 then collect 10,240 samples of response.
        const int silentBlocks = 20;
        for (int b = 0; b < silentBlocks + 20; ++b)
        {
            // The buffer still holds the reverb's last output, which must not be fed back in.
            buffer.clear();
            if (b == silentBlocks)
                buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
            node.processBlock(buffer, midi);
            // Collection starts with the block that holds the impulse and takes the left channel.
            if (b >= silentBlocks)
                for (int i = 0; i < blockSize; ++i)
                    response.push_back(buffer.getSample(0, i));
        }
        // From the first sound on (the predelay and the filters come first).
        size_t onset = 0;
        // The threshold is 120 dB below the impulse. The size check ends the search if nothing
        // that loud is found.
        while (onset < response.size() && std::abs(response[onset]) < 1.0e-6f)
            ++onset;
        densities.clear();
        // 960 samples. The five windows take 4,800 from the onset on, so the onset must come
        // within the first 5,440 of the 10,240 collected.
        const size_t window = static_cast<size_t>(0.02 * sampleRate);
        for (int w = 0; w < 5; ++w)
        {
            const size_t begin = onset + static_cast<size_t>(w) * window;
            double sum = 0.0, squares = 0.0;
            for (size_t i = begin; i < begin + window; ++i)
            {
                sum += response[i];
                squares += static_cast<double>(response[i]) * response[i];
            }
            const double mean = sum / static_cast<double>(window);
            // The variance is the mean square less the squared mean. Rounding can push it just
            // below zero when the window is nearly constant, and the clamp then keeps the root
            // from becoming NaN.
            const double deviation =
                std::sqrt(std::max(0.0, squares / static_cast<double>(window) - mean * mean));
            int outside = 0;
            for (size_t i = begin; i < begin + window; ++i)
                outside += std::abs(response[i] - mean) > deviation ? 1 : 0;
            // With 305 of 960 samples outside, the share is 0.318 and the density about 1.0; a
            // sparse window with 30 outside reads about 0.1. In a silent window the deviation is 0
            // and no sample exceeds it, so the density is 0.
            densities.push_back(static_cast<double>(outside) / static_cast<double>(window) / 0.31731050786);
        }
        node.releaseResources();
    }
    for (size_t w = 0; w < densities.size(); ++w)
        state.counters["ned_" + std::to_string(20 * w) + "_" + std::to_string(20 * (w + 1)) + "ms"] =
            densities[w];
}
BENCHMARK(BM_ReverbEchoDensity)->Iterations(1)->Unit(benchmark::kMillisecond);

// Resident memory of delay nodes (one with 2 or 8 taps, or nine with 8): after
// prepare, and after a whole pass of the lines has been written.
void BM_DelayResidentMemory(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    double afterPrepare = 0.0, afterPass = 0.0;
    for (auto _ : state)
    {
        TessalyAudioProcessor processor;
        std::vector<QXVNimbrelDelayNode*> nodes;
        for (int k = 0; k < count; ++k)
        {
            // The delay nodes used here lie 13 module numbers apart: nine of them are 57, 70 and
            // so on up to 161.
            auto* node = dynamic_cast<QXVNimbrelDelayNode*>(processor.getGraph()->getNode(57 + 13 * k));
            node->nodeState.setProperty("NumberOfTaps", taps - 1, nullptr);
            nodes.push_back(node);
        }
        // Read after the processor is built but before any node is prepared, so the processor's
        // own memory is not counted.
        const double before = tessaly::bench::residentMiB();
        for (auto* node : nodes)
            node->prepareToPlay(sampleRate, blockSize);
        // Memory that is reserved but not yet touched is not resident, so this figure can be well
        // below what the lines will take once written.
        afterPrepare = tessaly::bench::residentMiB() - before;
        SourceBlock block;
        juce::MidiBuffer midi;
        // 24 s of audio per tap, enough to write the lines from end to end: 4,502 blocks for two
        // taps, 18,002 for eight. The two extra blocks cover the rounding down.
        const int blocks = static_cast<int>(24.0 * taps * sampleRate / blockSize) + 2;
        for (auto* node : nodes)
            for (int b = 0; b < blocks; ++b)
            {
                block.refill();
                node->processBlock(block.work, midi);
            }
        // Measured from the same starting point, so it includes what prepare added. It must be
        // read before the nodes release their resources.
        afterPass = tessaly::bench::residentMiB() - before;
        for (auto* node : nodes)
            node->releaseResources();
    }
    state.counters["after_prepare_MiB"] = afterPrepare;
    state.counters["after_full_pass_MiB"] = afterPass;
}
BENCHMARK(BM_DelayResidentMemory)
    ->Args({2, 1})
    ->Args({8, 1})
    ->Args({8, 9})
    ->ArgNames({"taps", "nodes"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace
