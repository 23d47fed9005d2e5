// The morphing EQ at 48 kHz in blocks of 512, oversampled twice: 4 and 16 peak
// bands beside the same number of framework cookbook peak filters per channel
// behind the framework's twofold oversampling; the EQ node of effect slot A
// (its frame, curve hand-over, oversampler and aligned dry path) with the same
// bands beside the same reference. On the message thread: compiling 16 groups
// of 32 points beside building and measuring the same curves as framework paths.

#include "EffectNodeTiming.h"
#include "TessalyAudioProcessor.h"
#include "dsp/effects/common/QXVOversampler.h"
#include "dsp/effects/tone/QXVVelkorEQ.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVVelkorEQNode.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
// The EQ is measured on its own, inside its node, and inside its node with viewers attached, and
// the compilation of its curves is measured apart from audio. makeGroups supplies the point groups
// for all of these, and referenceNs supplies the peak-filter time for the first two, so their
// ratios share one yardstick. References run after the measured loop for state.iterations()
// passes. Audio is processed in place, so every block is refilled before it is used again.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using tessaly::bench::Clock;
using tessaly::bench::nanosecondsPer;
using tessaly::bench::SourceBlock;

// Gives each group an equal slice of the 0 to 1 x range, with its points in rising x order and y
// alternating between 0.3 and 0.7, so every curve has real bends to follow.
std::vector<QXVVelkorEQ::PointGroup> makeGroups(int count, int points)
{
    std::vector<QXVVelkorEQ::PointGroup> groups;
    for (int i = 0; i < count; ++i)
    {
        QXVVelkorEQ::PointGroup g;
        g.filterType = QXVIIRType::peak;
        g.filterRouting = 3;
        g.gainQ = 1.0f;
        for (int j = 0; j < points; ++j)
        {
            const float t = (j + 0.5f) / static_cast<float>(points);
            // The half-step offset keeps points off the slice edges. With 4 groups of 4 points,
            // group 0 starts at t = 0.125 and x = 0.03125, and its next point is at x = 0.09375.
            const float x = (i + t) / static_cast<float>(count);
            g.points.push_back({x, 0.3f + 0.4f * (j % 2), x - 0.01f, 0.5f});
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

// Builds the oversampler and filters first and times only the block loop, which includes the
// refill and both resampling steps, as the loop in BM_EQBands does.
double referenceNs(int bands, benchmark::IterationCount iterations)
{
    // The second argument is an exponent, so 1 means one doubling: 512 samples in become 1024
    // samples to filter.
    juce::dsp::Oversampling<float> oversampling(
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    oversampling.initProcessing(static_cast<size_t>(blockSize));
    // A framework IIR filter holds the state of a single channel, so each band needs two. Band b
    // on channel c sits at 2 * b + c, which puts band 3's right channel at index 7.
    std::vector<juce::dsp::IIR::Filter<float>> filters(static_cast<size_t>(2 * bands));
    // Coefficients are designed for 96 kHz because the filters run on the upsampled signal; at 48
    // kHz the peaks would land at twice the intended frequency. Centres step by 100 Hz from 100
    // Hz, and the linear gain of 2 is about 6 dB.
    for (int b = 0; b < bands; ++b)
        for (int c = 0; c < 2; ++c)
            filters[static_cast<size_t>(2 * b + c)].coefficients =
                juce::dsp::IIR::Coefficients<float>::makePeakFilter(2.0 * sampleRate, 100.0 * (b + 1), 1.0f,
                                                                    2.0f);
    SourceBlock block;
    const auto start = Clock::now();
    for (benchmark::IterationCount i = 0; i < iterations; ++i)
    {
        block.refill();
        juce::dsp::AudioBlock<float> audio(block.work);
        // The returned block refers to the oversampler's own memory. Filtering it in place is what
        // feeds processSamplesDown, which is given only the destination.
        auto up = oversampling.processSamplesUp(audio.getSubsetChannelBlock(0, 2));
        for (int c = 0; c < 2; ++c)
        {
            auto* samples = up.getChannelPointer(static_cast<size_t>(c));
            // The bands run in series, each taking the whole upsampled block that the band before
            // it has already filtered.
            for (int b = 0; b < bands; ++b)
            {
                auto& filter = filters[static_cast<size_t>(2 * b + c)];
                for (size_t n = 0; n < up.getNumSamples(); ++n)
                    samples[n] = filter.processSample(samples[n]);
            }
        }
        // processSamplesDown takes its block by non-const reference, so the destination needs a
        // named variable.
        auto down = audio.getSubsetChannelBlock(0, 2);
        oversampling.processSamplesDown(down);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    return nanosecondsPer(Clock::now() - start, iterations);
}

void BM_EQBands(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0));
    QXVOversampler oversampler(2);
    // The target is set before prepare, and the factor is read only after it. At 48 kHz a factor
    // of 2 gives 96 kHz, which clears 88200.
    oversampler.setAutomaticTarget(88200);
    oversampler.prepare(static_cast<float>(sampleRate), static_cast<float>(blockSize));
    QXVVelkorEQ eq;
    // The EQ sees only upsampled audio, so its rate and block size are both scaled: 96 kHz and
    // 1024 samples at a factor of 2.
    eq.prepare(static_cast<float>(sampleRate * oversampler.getOversamplingFactor()),
               static_cast<float>(blockSize * oversampler.getOversamplingFactor()));
    // Compiled once, outside the timed span. The loop passes the raw pointer to updateCurve for
    // every block, so this owner has to live until the loop ends.
    const auto curves = QXVVelkorEQ::compile(makeGroups(bands, 4), 1);
    SourceBlock block;
    float morph = 0.0f;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        block.refill();
        // Morph climbs by 0.01 per block and drops back to 0 once it has reached 1, so consecutive
        // blocks never ask for the same curve position and the cost of following a moving morph is
        // part of the result.
        morph = morph < 1.0f ? morph + 0.01f : 0.0f;
        eq.updateCurve(curves.get(), 1, morph, 0.0f, 0.0f, 1.0f, 0.0f, false, true, -1, false);
        auto& up = oversampler.processSamplesUp(block.work);
        auto* left = up.getWritePointer(0);
        auto* right = up.getWritePointer(1);
        for (int n = 0; n < up.getNumSamples(); ++n)
            eq.processSample(left[n], right[n]);
        oversampler.processSamplesDown(block.work);
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    // Covers the refill, the curve update, both resampling steps and the per-sample EQ.
    const double eqNs = nanosecondsPer(Clock::now() - start, state.iterations());
    const double juceNs = referenceNs(bands, state.iterations());
    state.counters["eq_us"] = eqNs / 1000.0;
    state.counters["juce_peaks_us"] = juceNs / 1000.0;
    state.counters["ratio"] = eqNs / juceNs;
    state.counters["factor"] = oversampler.getOversamplingFactor();
    // Uses the block length at the base rate, because oversampling adds samples but not time: a
    // block still lasts about 10.67 ms.
    state.counters["realtime_share"] = eqNs / (1.0e9 * blockSize / sampleRate);
}
BENCHMARK(BM_EQBands)->Arg(4)->Arg(16)->ArgName("bands")->Unit(benchmark::kMicrosecond);

void BM_EQNode(benchmark::State& state)
{
    const int bands = static_cast<int>(state.range(0));
    TessalyAudioProcessor processor;
    auto& node = *dynamic_cast<QXVVelkorEQNode*>(processor.getGraph()->getNode(59));
    // The groups and both parameters are in place before the node is prepared, and none of them is
    // changed here afterwards.
    node.setPointGroups(makeGroups(bands, 4), 1, -1);
    // Morph stays at one value here, whereas BM_EQBands moves it with every block, so the two
    // results differ by more than the node's frame.
    tessaly::bench::setPlain(node, QXVVelkorEQNode::morph, 0.5f);
    // A mix below 1 keeps the dry path contributing to the output.
    tessaly::bench::setPlain(node, QXVVelkorEQNode::wetDry, 0.8f);
    node.prepareToPlay(sampleRate, blockSize);
    const double nodeNs = tessaly::bench::timeNode(node, state);
    const double juceNs = referenceNs(bands, state.iterations());
    state.counters["node_us"] = nodeNs / 1000.0;
    state.counters["juce_peaks_us"] = juceNs / 1000.0;
    state.counters["ratio"] = nodeNs / juceNs;
    state.counters["latency"] = node.getLatencySamples();
    state.counters["realtime_share"] = nodeNs / (1.0e9 * blockSize / sampleRate);
    node.releaseResources();
}
BENCHMARK(BM_EQNode)->Arg(4)->Arg(16)->ArgName("bands")->Unit(benchmark::kMicrosecond);

// The EQ node's block (8 bands) with nobody viewing its analysers and with a
// viewer on both (their thread running), timed in turn in the same loop: the
// difference is the feed's cost per block, and unviewed the feed is two flag
// tests (ratio about 1).
void BM_EQNodeViewed(benchmark::State& state)
{
    // Two processors give each node its own state and its own analysers, so attaching a viewer to
    // one leaves the other unviewed. The loop below sets both up identically, which leaves the
    // viewer as the intended difference.
    TessalyAudioProcessor unviewedProcessor, viewedProcessor;
    auto& unviewed = *dynamic_cast<QXVVelkorEQNode*>(unviewedProcessor.getGraph()->getNode(59));
    auto& viewed = *dynamic_cast<QXVVelkorEQNode*>(viewedProcessor.getGraph()->getNode(59));
    for (auto* node : {&unviewed, &viewed})
    {
        node->setPointGroups(makeGroups(8, 4), 1, -1);
        tessaly::bench::setPlain(*node, QXVVelkorEQNode::wetDry, 0.8f);
        node->prepareToPlay(sampleRate, blockSize);
    }
    juce::Component viewer;
    auto& pair = viewed.getAnalyserPair();
    for (auto* analyser : {&pair.getInput(), &pair.getOutput()})
        analyser->setDisplayArea(&viewer, {0, 0, 500, 200}, true);

    tessaly::bench::SourceBlock block;
    juce::MidiBuffer midi;
    // The braces start both totals at zero, which the additions in the loop rely on.
    tessaly::bench::Clock::duration unviewedTime{}, viewedTime{};
    // Alternating the nodes block by block spreads slow changes in machine speed over both totals,
    // where two separate runs could each meet different conditions.
    for (auto _ : state)
    {
        const QXVRealtimeScope audio;
        block.refill();
        auto start = tessaly::bench::Clock::now();
        unviewed.processBlock(block.work, midi);
        unviewedTime += tessaly::bench::Clock::now() - start;
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
        // The first node has overwritten the block, so it is refilled for the second. Both refills
        // fall outside the clock readings, unlike in the reference loops.
        block.refill();
        start = tessaly::bench::Clock::now();
        viewed.processBlock(block.work, midi);
        viewedTime += tessaly::bench::Clock::now() - start;
        benchmark::DoNotOptimize(block.work.getReadPointer(0));
    }
    tessaly::bench::reportRatio(state, viewedTime, unviewedTime);
    // The difference of the two averages, converted to microseconds: 45,000 ns against 40,000 ns
    // gives 5. Timing noise can push a very small cost below zero.
    state.counters["feed_us_per_block"] = (tessaly::bench::nanosecondsPer(viewedTime, state.iterations()) -
                                           tessaly::bench::nanosecondsPer(unviewedTime, state.iterations())) /
                                          1000.0;
    // The viewer is declared after the processors and so is destroyed before them. It is taken off
    // both analysers while it still exists.
    for (auto* analyser : {&pair.getInput(), &pair.getOutput()})
        analyser->removeViewer(&viewer);
}
BENCHMARK(BM_EQNodeViewed)->Unit(benchmark::kMicrosecond);

void BM_EQCompileCurves(benchmark::State& state)
{
    const auto groups = makeGroups(16, 32);
    const auto start = Clock::now();
    for (auto _ : state)
    {
        // The result goes out of scope at the end of each pass, so releasing the curves is timed
        // along with building them.
        auto curves = QXVVelkorEQ::compile(groups, 1);
        benchmark::DoNotOptimize(curves.get());
    }
    const double compileNs = nanosecondsPer(Clock::now() - start, state.iterations());
    const auto referenceStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
    {
        float total = 0.0f;
        for (const auto& g : groups)
        {
            // One path per group, built afresh in every pass just as compile starts afresh. The
            // first point only opens the path and its control point goes unused, so 32 points make
            // 31 quadratic segments.
            juce::Path path;
            path.startNewSubPath(g.points[0].x, g.points[0].y);
            for (size_t j = 1; j < g.points.size(); ++j)
                path.quadraticTo(g.points[j].controlX, g.points[j].controlY, g.points[j].x, g.points[j].y);
            // Measuring the length makes the framework flatten the curve, here with the EQ's own
            // tolerance so that both sides work to the same precision. The sum gives DoNotOptimize
            // a value that depends on every path.
            total += path.getLength(juce::AffineTransform(), QXVVelkorEQ::flatteningTolerance);
        }
        benchmark::DoNotOptimize(total);
    }
    const double pathNs = nanosecondsPer(Clock::now() - referenceStart, state.iterations());
    state.counters["compile_us"] = compileNs / 1000.0;
    state.counters["juce_paths_us"] = pathNs / 1000.0;
    state.counters["ratio"] = compileNs / pathNs;
}
BENCHMARK(BM_EQCompileCurves)->Unit(benchmark::kMicrosecond);
} // namespace
