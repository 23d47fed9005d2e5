// The compressor, filter and phaser nodes at 48 kHz in blocks of 512, each
// beside a framework block as the plain reference in the same run: the
// compressor with 1, 3 and 6 bands beside the framework's compressor; the
// filter with four types beside a stereo state-variable low-pass; the phaser
// with 6 and 24 notches beside the framework's phaser. A single-run benchmark
// measures the compressor's static slope above its threshold and its 10-90 %
// attack and release times beside the framework compressor's.

#include "EffectNodeTiming.h"
#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "nodes/QXVQuillaneCompressorNode.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Each node benchmark builds a complete processor, takes one node out of its graph by number,
// configures and prepares it, and times it through timeNode. The framework counterpart then runs
// for state.iterations() blocks, so both averages rest on the same count, and report turns the two
// times into counters. The curve benchmark works differently: it renders constant or stepped DC
// levels through wrapped process functions and reads slope and times from the output envelope.
// Node references point into their processor, so the processor has to outlive every use of the
// node.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::setPlain;
using tessaly::bench::SourceBlock;
using tessaly::bench::timeNode;

// Accepts any framework processor that has prepare and process. Preparation stays outside the
// timed span, while the refill is inside it and adds to the result. The refill is needed because
// process overwrites the block in place, and without it each pass would work on the previous
// pass's output.
template <typename Processor> double juceNs(Processor& processor, benchmark::IterationCount iterations)
{
    processor.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 2});
    SourceBlock block;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        block.refill();
        juce::dsp::AudioBlock<float> audio(block.work);
        processor.process(juce::dsp::ProcessContextReplacing<float>(audio));
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

// Returns the compressor by value and not yet prepared, so a caller has to call prepare before
// process. With these settings a steady 0 dB input is 18 dB over the threshold and comes out at
// -18 + 18 / 4 = -13.5 dB.
juce::dsp::Compressor<float> referenceCompressor()
{
    juce::dsp::Compressor<float> compressor;
    compressor.setThreshold(-18.0f);
    compressor.setRatio(4.0f);
    compressor.setAttack(1.0f);
    compressor.setRelease(50.0f);
    return compressor;
}

void report(benchmark::State& state, double nodeNs, double referenceNs, const char* referenceName)
{
    state.counters["node_us"] = nodeNs / 1000.0;
    state.counters[referenceName] = referenceNs / 1000.0;
    state.counters["ratio"] = nodeNs / referenceNs;
    // Share of the block's own duration spent processing. 512 samples at 48 kHz last about
    // 10,666,667 ns, so a node that takes 106,667 ns reports 0.01.
    state.counters["realtime_share"] = nodeNs / (1.0e9 * blockSize / sampleRate);
}

//==============================================================================
void BM_CompressorNode(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0));
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVQuillaneCompressorNode*>(processor.getGraph()->getNode(63));
    // One crossover fewer than bands, so the arguments 1, 3 and 6 set 0, 2 and 5. The property is
    // in place before prepareToPlay runs.
    node.nodeState.setProperty("NumberOfCrossovers", bands - 1, nullptr);
    node.prepareToPlay(sampleRate, blockSize);
    const double nodeNs = timeNode(node, state);
    // The reference has a single band for every argument, so the ratio at 6 bands sets six bands
    // against one.
    auto reference = referenceCompressor();
    report(state, nodeNs, juceNs(reference, state.iterations()), "juce_compressor_us");
    // Read back from the node, so the counter shows the band count it really uses and not the one
    // requested.
    state.counters["bands"] = node.getNumBands();
    node.releaseResources();
}
BENCHMARK(BM_CompressorNode)->Arg(1)->Arg(3)->Arg(6)->ArgName("bands")->Unit(benchmark::kMicrosecond);

// Renders a level step through `process` (one stereo block at a time) and
// returns the output's envelope in dB, one value per sample (left channel, DC input).
std::vector<double> stepResponse(const std::function<void(juce::AudioBuffer<float>&)>& process,
                                 const std::vector<float>& levels)
{
    std::vector<double> out;
    juce::AudioBuffer<float> buffer(2, 64);
    // The length of levels has to be a multiple of 64, because the inner loop reads a full block
    // from every start position.
    for (size_t start = 0; start < levels.size(); start += 64)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample(c, i, levels[start + static_cast<size_t>(i)]);
        process(buffer);
        // With a DC input the absolute sample value is already the envelope, so no smoothing blurs
        // the timing. The 1e-9 floor turns a silent sample into -180 dB where the logarithm of
        // zero would give minus infinity.
        for (int i = 0; i < 64; ++i)
            out.push_back(20.0 * std::log10(std::max(1e-9f, std::abs(buffer.getSample(0, i)))));
    }
    return out;
}

// 10-90 % of the gain change after sample `from`, in milliseconds.
double tenToNinety(const std::vector<double>& outDb, const std::vector<float>& levels, size_t from)
{
    // Subtracting the input level removes the input's own step and leaves only the gain. The
    // levels must therefore be nonzero.
    std::vector<double> gain(outDb.size());
    for (size_t i = 0; i < gain.size(); ++i)
        gain[i] = outDb[i] - 20.0 * std::log10(std::abs(static_cast<double>(levels[i])));
    // The gain just before the step and the gain at the very end serve as the two resting values,
    // so from must be at least 1 and both halves must be long enough to settle.
    const double initial = gain[from - 1];
    const double final = gain.back();
    long at10 = -1, at90 = -1;
    for (size_t i = from; i < gain.size(); ++i)
    {
        // Dividing by the signed total change makes falling and rising gain look alike. For a move
        // from 0 to -13.5 dB, progress reaches 0.1 at -1.35 dB and 0.9 at -12.15 dB. Only the
        // first crossing of each mark is kept.
        const double progress = (gain[i] - initial) / (final - initial);
        if (at10 < 0 && progress >= 0.1)
            at10 = static_cast<long>(i);
        if (at90 < 0 && progress >= 0.9)
            at90 = static_cast<long>(i);
    }
    // A gain that never moves makes progress 0 / 0, which fails both comparisons, so the result is
    // -1. Otherwise 48 samples between the marks give 1 ms.
    return at10 < 0 || at90 < 0 ? -1.0 : 1000.0 * static_cast<double>(at90 - at10) / sampleRate;
}

void BM_CompressorCurveAndTimes(benchmark::State& state)
{
    for (auto _ : state)
    {
        // One band at the defaults but with a 0 dB band gain and no upward element.
        const auto nodeProcess = [](QXVQuillaneCompressorNode& node)
        {
            // The returned function holds a reference to the node, not a copy, so state carries
            // over between blocks and between successive renders.
            return [&node](juce::AudioBuffer<float>& buffer)
            {
                juce::MidiBuffer midi;
                node.processBlock(buffer, midi);
            };
        };
        const auto makeNode = [](TessalyAudioProcessor& processor) -> QXVQuillaneCompressorNode&
        {
            auto& node = *dynamic_cast<QXVQuillaneCompressorNode*>(processor.getGraph()->getNode(63));
            node.nodeState.setProperty("NumberOfCrossovers", 0, nullptr);
            node.nodeState.setProperty("OutputGain_0", 0.0, nullptr);
            node.nodeState.setProperty("BottomRatio_0", 1.0, nullptr);
            setPlain(node, QXVQuillaneCompressorNode::softKneeDB, 0.0f);
            // The block size matches the 64-sample buffers that stepResponse passes in.
            node.prepareToPlay(sampleRate, 64);
            return node;
        };
        // Half a second at 48 kHz and exactly 375 blocks of 64, so the step falls on a block
        // boundary and no render ends in a partial block.
        const size_t half = 24000;
        // The levels 0.01 and 1.0 are -40 dB and 0 dB. The reference's -18 dB threshold lies
        // between them, so the step takes it from no gain reduction to full reduction or back.
        std::vector<float> attackLevels(2 * half, 0.01f), releaseLevels(2 * half, 1.0f);
        std::fill(attackLevels.begin() + half, attackLevels.end(), 1.0f);
        std::fill(releaseLevels.begin() + half, releaseLevels.end(), 0.01f);

        // Separate processors keep the history of one measurement out of the next.
        TessalyAudioProcessor p1, p2, p3;
        auto& curveNode = makeNode(p1);
        // Both levels run through the same node, so the later render starts from the state the
        // earlier one left. Taking only the last of 24000 values gives the gain that time to
        // settle.
        const auto at = [&](float level)
        { return stepResponse(nodeProcess(curveNode), std::vector<float>(half, level)).back(); };
        // Output change in dB per dB of input over a 6.02 dB span. No compression gives 1, and a
        // ratio of 4 gives 0.25 as long as both levels lie above the threshold.
        const double slope = (at(1.0f) - at(0.5f)) / (20.0 * std::log10(2.0));
        auto& attackNode = makeNode(p2);
        const double attack =
            tenToNinety(stepResponse(nodeProcess(attackNode), attackLevels), attackLevels, half);
        auto& releaseNode = makeNode(p3);
        const double release =
            tenToNinety(stepResponse(nodeProcess(releaseNode), releaseLevels), releaseLevels, half);

        const auto juceProcess = [](juce::dsp::Compressor<float>& c)
        {
            return [&c](juce::AudioBuffer<float>& buffer)
            {
                juce::dsp::AudioBlock<float> block(buffer);
                c.process(juce::dsp::ProcessContextReplacing<float>(block));
            };
        };
        auto makeJuce = []
        {
            // Each call returns its own prepared compressor, so the slope, attack and release
            // renders share no envelope state.
            auto c = referenceCompressor();
            c.prepare({sampleRate, 64u, 2});
            return c;
        };
        auto c1 = makeJuce(), c2 = makeJuce(), c3 = makeJuce();
        const auto juceAt = [&](float level)
        { return stepResponse(juceProcess(c1), std::vector<float>(half, level)).back(); };
        // From the reference settings the outputs should settle near -13.5 and -15.0 dB, a
        // difference of about 1.5 dB over 6.02 dB and so a slope of 0.25.
        const double juceSlope = (juceAt(1.0f) - juceAt(0.5f)) / (20.0 * std::log10(2.0));
        const double juceAttack =
            tenToNinety(stepResponse(juceProcess(c2), attackLevels), attackLevels, half);
        const double juceRelease =
            tenToNinety(stepResponse(juceProcess(c3), releaseLevels), releaseLevels, half);

        state.counters["slope"] = slope;
        state.counters["attack_10_90_ms"] = attack;
        state.counters["release_10_90_ms"] = release;
        state.counters["juce_slope"] = juceSlope;
        state.counters["juce_attack_10_90_ms"] = juceAttack;
        state.counters["juce_release_10_90_ms"] = juceRelease;
    }
}
// The figures of interest are the counters, which every pass would overwrite, so the count is
// pinned to one pass instead of being raised to fill a minimum time.
BENCHMARK(BM_CompressorCurveAndTimes)->Iterations(1)->Unit(benchmark::kMillisecond);

//==============================================================================
// Filter A with type 18 (the default), 0 (a biquad cascade), 40 (a comb) or 52 (a phaser).
void BM_FilterNode(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVDorrelFilterNode*>(processor.getGraph()->getNode(58));
    node.nodeState.setProperty("FilterMode", static_cast<int>(state.range(0)), nullptr);
    setPlain(node, QXVDorrelFilterNode::ampMod, 0.3f);
    node.prepareToPlay(sampleRate, blockSize);
    const double nodeNs = timeNode(node, state);
    // The same low-pass serves as the yardstick for all four types, which keeps their ratios
    // comparable with one another. Its settings are made before juceNs calls prepare, which
    // recomputes the coefficients for 48 kHz.
    juce::dsp::StateVariableTPTFilter<float> reference;
    reference.setCutoffFrequency(2500.0f);
    reference.setResonance(1.0f);
    report(state, nodeNs, juceNs(reference, state.iterations()), "juce_svf_us");
    node.releaseResources();
}
BENCHMARK(BM_FilterNode)->Arg(18)->Arg(0)->Arg(40)->Arg(52)->ArgName("type")->Unit(benchmark::kMicrosecond);

//==============================================================================
void BM_PhaserNode(benchmark::State& state)
{
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVPardunePhaserNode*>(processor.getGraph()->getNode(61));
    node.nodeState.setProperty("NumberOfNotches", static_cast<int>(state.range(0)), nullptr);
    node.prepareToPlay(sampleRate, blockSize);
    const double nodeNs = timeNode(node, state);
    // The framework phaser has no setting for its number of stages, so this reference does the
    // same work for 6 and for 24 notches and the ratio shows how the node's cost grows.
    juce::dsp::Phaser<float> reference;
    reference.setRate(0.25f);
    reference.setDepth(0.5f);
    reference.setCentreFrequency(650.0f);
    reference.setFeedback(0.5f);
    reference.setMix(1.0f);
    report(state, nodeNs, juceNs(reference, state.iterations()), "juce_phaser_us");
    // Taken from the node's phaser after the run, so the cost can be read against the stages in
    // use as well as the notches requested.
    state.counters["stages"] = static_cast<double>(node.getPhaser().stageCount);
    node.releaseResources();
}
BENCHMARK(BM_PhaserNode)->Arg(6)->Arg(24)->ArgName("notches")->Unit(benchmark::kMicrosecond);
} // namespace
