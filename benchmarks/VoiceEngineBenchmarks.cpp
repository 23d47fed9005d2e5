// The voice engine beside plain references in the same run: the envelope's
// per-sample step in each segment (straight and curved) against a plain
// linear ADSR written here, and the engine's MPE synthesiser against the
// framework's on the same 10,000-event stream with 40 trivial voices (time
// per event and per 512-sample block, and the heap calls the framework's
// makes). Each row reports its reference and the ratio.

#include "dsp/modulators/QXVADSR.h"
#include "dsp/mpe/QXVMPESynthesiser.h"
#include "support/AllocationCounter.h"
#include "support/MpeStreams.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

double nanosecondsPer(Clock::duration total, double count)
{
    // Converts to a floating-point duration before dividing, so fractions of a nanosecond survive:
    // 10,240 ns over 4096 samples gives 2.5. The count must not be zero.
    return std::chrono::duration<double, std::nano>(total).count() / count;
}

// A plain linear ADSR: the reference the envelope's step is measured against.
struct PlainADSR
{
    // 0 is idle, 1 rises to full level, 2 holds, 3 falls to the sustain level, 4 stays there and 5
    // falls to zero. enter() writes the same number here that it compares with the QXVADSR segment
    // constants, so the two numberings have to agree.
    int segment = 0;
    float value = 0.0f, attackStep = 0.0f, decayStep = 0.0f, releaseStep = 0.0f, sustain = 0.5f;
    // Counted in samples, one per call of next().
    int holdLeft = 0;

    float next() noexcept
    {
        switch (segment)
        {
        case 1:
            value += attackStep;
            if (value >= 1.0f)
            {
                value = 1.0f;
                // With no hold samples left the attack goes straight on to the decay, so the hold
                // case is not entered with a zero count.
                segment = holdLeft > 0 ? 2 : 3;
            }
            break;
        case 2:
            // The count drops before the test, so a hold of 1 ends on its first call, which still
            // returns the held value.
            if (--holdLeft <= 0)
                segment = 3;
            break;
        case 3:
            value -= decayStep;
            if (value <= sustain)
            {
                value = sustain;
                segment = 4;
            }
            break;
        // Nothing in next() leaves the sustain; only an outside write to segment starts the
        // release.
        case 4:
            break;
        case 5:
            value -= releaseStep;
            if (value <= 0.0f)
            {
                value = 0.0f;
                segment = 0;
            }
            break;
        default:
            return 0.0f;
        }
        return value;
    }
};

// Both envelopes placed in one segment that outlasts the measurement.
void enter(QXVADSR& envelope, PlainADSR& plain, int segment, float curve)
{
    QXVADSRSettings s;
    // Just the stage under test gets a long time and the other stages before the release get zero,
    // so a single update can carry the envelope through them to its target. For sustain all three
    // are zero.
    s.attack = segment == QXVADSR::attack ? 1000.0f : 0.0f;
    s.hold = segment == QXVADSR::hold ? 1000.0f : 0.0f;
    s.decay = segment == QXVADSR::decay ? 1000.0f : 0.0f;
    s.sustain = 0.5f;
    s.release = 1000.0f;
    s.attackCurve = s.decayCurve = s.releaseCurve = curve;
    envelope.prepare(48000.0f, 512.0f);
    envelope.setParameters(s, true);
    envelope.noteOn(true);
    envelope.updateParameters(1);
    // The release can't be reached by zero-length stages alone: it needs a note that has started,
    // so noteOff follows noteOn and the first update.
    if (segment == QXVADSR::release)
        envelope.noteOff();

    // Clears what the previous iteration left behind before the fields are set again.
    plain = {};
    plain.segment = segment;
    plain.value = 0.5f;
    // For attack and release this step is far below the float spacing around 0.5 (about 3e-8 or
    // more), so the sum rounds back to 0.5 and neither end of the range is reached.
    plain.attackStep = plain.decayStep = plain.releaseStep = 1.0e-9f;
    plain.holdLeft = 1 << 30;
}

void BM_ADSR_StepPerSample(benchmark::State& state)
{
    const int segment = static_cast<int>(state.range(0));
    // Benchmark arguments are integers, so the curve travels in tenths: 7 becomes 0.7 and 0 stays
    // 0.
    const float curve = static_cast<float>(state.range(1)) / 10.0f;
    constexpr int samples = 4096;
    QXVADSR envelope;
    PlainADSR plain;
    Clock::duration measured{}, reference{};
    float sink = 0.0f;
    for (auto _ : state)
    {
        // Keeps the setup out of the library's own time column. The counters don't depend on this,
        // since they come from the clock readings below.
        state.PauseTiming();
        enter(envelope, plain, segment, curve);
        state.ResumeTiming();
        auto t0 = Clock::now();
        for (int i = 0; i < samples; ++i)
            sink += envelope.updateParameters(1);
        auto t1 = Clock::now();
        for (int i = 0; i < samples; ++i)
            sink += plain.next();
        auto t2 = Clock::now();
        measured += t1 - t0;
        reference += t2 - t1;
        // Both loops add into sink, and using it here stops the compiler from dropping their work.
        benchmark::DoNotOptimize(sink);
    }
    // enter() restarts the envelope on each iteration, so this looks at the state after the last
    // one.
    if (envelope.segment != segment)
        state.SkipWithError("the envelope left its segment");
    const double count = static_cast<double>(state.iterations()) * samples;
    state.counters["envelope_ns"] = nanosecondsPer(measured, count);
    state.counters["plain_ns"] = nanosecondsPer(reference, count);
    state.counters["ratio"] = nanosecondsPer(measured, count) / nanosecondsPer(reference, count);
}
BENCHMARK(BM_ADSR_StepPerSample)
    ->ArgNames({"segment", "curve_tenths"})
    ->ArgsProduct({{1, 2, 3, 4, 5}, {0, 7}})
    ->Unit(benchmark::kMicrosecond);

//==============================================================================
using namespace tessaly::test::mpe;

struct FrameworkSynth
{
    FrameworkSynth()
    {
        synth.setVoiceStealingEnabled(true);
        synth.setMinimumRenderingSubdivisionSize(1, false);
        instrument.setZoneLayout(engineLayout());
        // The framework's synthesiser takes ownership of the raw pointer. The voice count comes
        // from the engine's limit so that both sides have equally many voices.
        for (int i = 0; i < QXVMPESynthesiser::maxVoices; ++i)
            synth.addVoice(new TrivialVoice<juce::MPESynthesiserVoice>());
        synth.setCurrentPlaybackSampleRate(48000.0);
    }
    // Must stay declared before synth, which is constructed with a reference to it and has to be
    // destroyed first.
    juce::MPEInstrument instrument;
    juce::MPESynthesiser synth{instrument};
};

// Repeats the settings of FrameworkSynth step by step; a change to one needs the same change in
// the other for the ratio to stay meaningful.
struct EngineSynth
{
    EngineSynth()
    {
        synth.setVoiceStealingEnabled(true);
        synth.setMinimumRenderingSubdivisionSize(1, false);
        instrument.setZoneLayout(engineLayout());
        for (int i = 0; i < QXVMPESynthesiser::maxVoices; ++i)
            synth.addVoice(std::make_unique<TrivialVoice<QXVMPESynthesiserVoice>>());
        synth.setCurrentPlaybackSampleRate(48000.0);
    }
    QXVMPEInstrument instrument;
    QXVMPESynthesiser synth{instrument};
};

// The same stream in 512-sample blocks through both; arg 0 = 1 adds the
// zone, rate and all-voices-off calls between blocks.
void BM_MPE_EngineAgainstFramework(benchmark::State& state)
{
    auto blocks = makeStream({41, 10000, true, 512, state.range(0) != 0, 24, 512});
    juce::AudioBuffer<float> buffer(1, 512);
    FrameworkSynth framework;
    EngineSynth engine;
    // One untimed pass through each synthesiser, so first-use costs such as initial buffer growth
    // fall outside the times and heap counts.
    renderStream(framework.synth, blocks, buffer);
    renderStream(engine.synth, blocks, buffer);

    Clock::duration measured{}, reference{};
    std::size_t frameworkAllocations = 0, frameworkFrees = 0, engineAllocations = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        {
            // The counter lives inside the timed span on both sides, so its own cost is in both
            // times. Its totals are read before the scope closes.
            tessaly::test::ScopedAllocationCount count;
            renderStream(engine.synth, blocks, buffer);
            engineAllocations += count.count();
        }
        auto t1 = Clock::now();
        {
            tessaly::test::ScopedAllocationCount count;
            renderStream(framework.synth, blocks, buffer);
            frameworkAllocations += count.count();
            frameworkFrees += count.frees();
        }
        auto t2 = Clock::now();
        measured += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const double runs = static_cast<double>(state.iterations());
    // Has to match the event count passed to makeStream.
    const double events = runs * 10000.0;
    const double numBlocks = runs * static_cast<double>(blocks.size());
    state.counters["engine_ns_per_event"] = nanosecondsPer(measured, events);
    state.counters["framework_ns_per_event"] = nanosecondsPer(reference, events);
    state.counters["engine_us_per_block"] = nanosecondsPer(measured, numBlocks) / 1000.0;
    state.counters["framework_us_per_block"] = nanosecondsPer(reference, numBlocks) / 1000.0;
    state.counters["ratio"] = nanosecondsPer(measured, events) / nanosecondsPer(reference, events);
    state.counters["framework_allocs_per_run"] = static_cast<double>(frameworkAllocations) / runs;
    state.counters["framework_frees_per_run"] = static_cast<double>(frameworkFrees) / runs;
    state.counters["engine_allocs_per_run"] = static_cast<double>(engineAllocations) / runs;
    state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_MPE_EngineAgainstFramework)
    ->ArgName("calls_between_blocks")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
} // namespace
