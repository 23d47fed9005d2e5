// The sampler, granular and smart sub playing cores per output sample at
// 48 kHz. Compare the rows of one run as ratios:
// - SO_Unison (1, 4 and 16 voices, loop mode with the seam crossfade active)
//   against SO_PlainReader, a single linear-interpolating sample reader;
// - GR_Grains: 5 ms rate with 8 layers (the pool at its 256-grain limit) and
//   100 ms with 1 layer, against SO_PlainReader;
// - SS_Sub (1 and 8 partials, drive types 0 to 6) and SS_SubPunch (8
//   partials with the punch envelope running) against SO_PlainReader;
// - SO_Flex (speeds 0.5, 1 and 8.001 by pitch ratios 0.25 to 16) against
//   SO_PlainReader, and SO_FlexModeSwitch: a processing-mode switch (with
//   the vocoder's reset) and the block after it;
// - LD_Resample: converting one second of stereo 44.1 kHz audio to 48 kHz.

#include "dsp/oscillators/QXVGranularOscillator.h"
#include "dsp/oscillators/QXVSmartSubOsc.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "dsp/samples/QXVSampleOscillator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Fixes the output rate for the oscillators and is also the default rate of the test audio. The
// resampling run passes 44.1 kHz instead.
constexpr float rate = 48000.0f;
// Output samples in one benchmark iteration of the playing cores, about 85.3 ms of audio at 48
// kHz. Loop lengths and item counts both use it, so the reported rate stays per output sample if
// it is changed.
constexpr int blockLength = 4096;

// Builds stereo white noise in the range -1 up to 1. The fixed seed gives the same audio on every
// call of the same length, so runs and rows read identical data. The channels are filled one after
// the other from one generator and therefore differ.
std::shared_ptr<QXVInMemorySample> noiseSample(int length, float sampleRate = rate)
{
    juce::AudioBuffer<float> audio(2, length);
    juce::Random random(7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), sampleRate);
    return sample;
}

void BM_SO_PlainReader(benchmark::State& state)
{
    // Two seconds of audio at 48 kHz. This shared pointer must outlive the loop, since left and
    // right are raw pointers into the sample's buffer.
    const auto sample = noiseSample(96000);
    const float* left = sample->getLeftChannel();
    const float* right = sample->getRightChannel();
    const int length = sample->getLengthInFrames();
    double position = 0.0;
    // The twelfth root of two, one semitone up. A step that is not a whole number keeps the
    // fraction moving, so the interpolation does real work.
    const double step = 1.0594630943592953;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < blockLength; ++i)
        {
            const auto index = static_cast<int>(position);
            const auto fraction = static_cast<float>(position - index);
            // The last frame interpolates towards frame 0: at index 95999 the neighbour wraps
            // instead of reading past the end.
            const int next = index + 1 < length ? index + 1 : 0;
            sum += left[index] + fraction * (left[next] - left[index]);
            sum += right[index] + fraction * (right[next] - right[index]);
            position += step;
            // One subtraction is enough because the step is far shorter than the sample. Keeping
            // the remainder, rather than resetting to 0, preserves the fraction across the wrap.
            if (position >= length)
                position -= length;
        }
        // Makes the sum observable, so the compiler can't discard the reading loop.
        benchmark::DoNotOptimize(sum);
    }
    // One item is one stereo output sample, as in the other playing rows, which is what makes
    // their rates comparable.
    state.SetItemsProcessed(state.iterations() * blockLength);
}
BENCHMARK(BM_SO_PlainReader);

void BM_SO_Unison(benchmark::State& state)
{
    QXVSampleOscillator osc;
    osc.prepare(rate, 512.0f);
    QXVSamplerModuleSettings settings;
    settings.sample = noiseSample(9600);
    settings.playbackMode = 1;
    settings.loopStartPhase = 0.9f; // a short loop: the seam crossfade runs a tenth of the time
    settings.crossfade = 0.1f;
    settings.unisonCount = static_cast<std::uint64_t>(state.range(0));
    settings.unisonDetune = 0.3f;
    settings.unisonWidth = 1.0f;
    settings.startPhaseSpray = 0.5f;
    settings.sampleRootNote = 0;
    osc.setParameters(settings, true);
    osc.setPitch(61.0f);
    osc.noteOn(true, true);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockLength; ++i)
        {
            float left = 0.0f, right = 0.0f;
            // The pitch is set again for each sample although it doesn't change, so the row
            // includes the cost of a per-sample pitch update.
            osc.setPitch(61.0f);
            osc.processSample(left, right);
            sum += left + right;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * blockLength);
}
BENCHMARK(BM_SO_Unison)->Arg(1)->Arg(4)->Arg(16);

// Generates a new noise sample on each call, so it belongs in the setup and not in a timed loop.
QXVSamplerModuleSettings flexSettings(double speed)
{
    QXVSamplerModuleSettings settings;
    settings.sample = noiseSample(96000);
    settings.playbackMode = 1;
    settings.sampleRootNote = 0;
    settings.startPhaseSpray = 0.0f;
    settings.warpMode = 1;
    settings.flexRatio = static_cast<float>(speed);
    return settings;
}

// Shared by the steady and mode-switching runs, so both time the same per-sample work, pitch
// update included.
void renderFlexBlock(QXVSampleOscillator& osc, float note)
{
    float sum = 0.0f;
    for (int i = 0; i < blockLength; ++i)
    {
        float left = 0.0f, right = 0.0f;
        osc.setPitch(note);
        osc.processSample(left, right);
        sum += left + right;
    }
    benchmark::DoNotOptimize(sum);
}

// Speed in thousandths, pitch ratio in quarters.
void BM_SO_Flex(benchmark::State& state)
{
    QXVSampleOscillator osc;
    osc.prepare(rate, 512.0f);
    osc.setParameters(flexSettings(static_cast<double>(state.range(0)) / 1000.0), true);
    // Turns the ratio into a note around 60: argument 1 is ratio 0.25, two octaves down at note
    // 36, and argument 64 is ratio 16, four octaves up at note 108.
    const float note = 60.0f + 12.0f * std::log2(static_cast<float>(state.range(1)) / 4.0f);
    osc.setPitch(note);
    osc.noteOn(true, false);
    for (auto _ : state)
        renderFlexBlock(osc, note);
    state.SetItemsProcessed(state.iterations() * blockLength);
}
BENCHMARK(BM_SO_Flex)->ArgsProduct({{500, 1000, 8001}, {1, 4, 16, 64}});

void BM_SO_FlexModeSwitch(benchmark::State& state)
{
    QXVSampleOscillator osc;
    osc.prepare(rate, 512.0f);
    auto settings = flexSettings(1.0);
    osc.setParameters(settings, true);
    osc.setPitch(60.0f);
    osc.noteOn(true, false);
    int mode = 0;
    for (auto _ : state)
    {
        // Cycles 1, 2, 0. Starting from 0 makes even the first iteration a real change, and no two
        // iterations in a row use the same mode.
        mode = (mode + 1) % 3;
        settings.flexProcessingMode = mode;
        // Timed together with the block, so the switch cost is spread over 4096 samples in the
        // reported rate.
        osc.setParameters(settings, false);
        renderFlexBlock(osc, 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * blockLength);
}
BENCHMARK(BM_SO_FlexModeSwitch);

void BM_GR_Grains(benchmark::State& state)
{
    QXVGranularOscillator osc;
    osc.prepare(rate, 512.0f);
    QXVGranularModuleSettings settings;
    settings.sample = noiseSample(96000);
    settings.rate = state.range(0) == 0 ? 0.005f : 0.1f;
    settings.layersPerTick = state.range(0) == 0 ? 8 : 1;
    // Size times layers gives the overlap: 40 by 8 is 320, above the limit of 256, while the other
    // case is 1 by 1.
    settings.size = state.range(0) == 0 ? 40.0f : 1.0f; // at 5 ms, 320 grains would overlap: the pool fills
    settings.windowSkew = 0.5f;
    settings.speed = 1.0f;
    settings.sampleRootNote = 0;
    osc.setParameters(settings, true);
    osc.granularGain.setGain(0.0f, true);
    osc.pitchNote = 60.0f;
    osc.noteStart(true);
    // One untimed second lets the grain population build up before measuring. At the 5 ms rate
    // that is about 200 ticks.
    for (int i = 0; i < 48000; ++i)
    {
        float left = 0.0f, right = 0.0f;
        osc.processSample(left, right);
    }
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockLength; ++i)
        {
            float left = 0.0f, right = 0.0f;
            osc.processSample(left, right);
            sum += left + right;
        }
        benchmark::DoNotOptimize(sum);
    }
    // A snapshot taken after the last block, not an average over the run.
    state.counters["grains"] = osc.activeGrainCount();
    state.SetItemsProcessed(state.iterations() * blockLength);
}
BENCHMARK(BM_GR_Grains)->Arg(0)->Arg(1);

QXVSmartSubModuleSettings subSettings(int partials, int driveType)
{
    QXVSmartSubModuleSettings s;
    s.numPartials = partials;
    s.driveType = driveType;
    s.drive = 0.5f;
    s.width = 0.7f;
    s.detuneAmount = 0.4f;
    s.detuneModRate = 0.5f;
    s.configType = 1;
    s.punchAmount = 0.5f;
    s.punchDecay = 1.0f;
    return s;
}

// Runs the oscillator over blocks; `beforeBlock` runs untimed before each.
template <typename BeforeBlock>
void runSub(benchmark::State& state, QXVSmartSubOsc& osc, BeforeBlock beforeBlock)
{
    for (auto _ : state)
    {
        // Pausing has a cost of its own. Both sub benchmarks pass through here, even with an empty
        // callback, so they carry it equally.
        state.PauseTiming();
        beforeBlock();
        state.ResumeTiming();
        float sum = 0.0f;
        for (int i = 0; i < blockLength; ++i)
        {
            float left = 0.0f, right = 0.0f;
            osc.renderSample(left, right, 1);
            sum += left + right;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * blockLength);
}

void BM_SS_Sub(benchmark::State& state)
{
    QXVSmartSubOsc osc;
    osc.prepare(rate, 512.0f);
    osc.setParameters(subSettings(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), true);
    // Frequency and note number are set separately and must agree: note 33 is 55 Hz with A4 at 440
    // Hz.
    osc.noteFrequency = 55.0f;
    osc.noteNumber = 33;
    QXVVoiceNoteOnState start;
    start.retrigger = false;
    osc.noteStart(start);
    // Nothing is restarted between blocks, so the note begun above sounds through the whole run.
    runSub(state, osc, [] {});
}
BENCHMARK(BM_SS_Sub)->ArgsProduct({{1, 8}, {0, 1, 2, 3, 4, 5, 6}});

void BM_SS_SubPunch(benchmark::State& state)
{
    QXVSmartSubOsc osc;
    osc.prepare(rate, 512.0f);
    auto settings = subSettings(8, 0);
    settings.punchDecay = 1.0f; // 2 s, longer than a measured run
    osc.setParameters(settings, true);
    osc.noteFrequency = 55.0f;
    osc.noteNumber = 33;
    QXVVoiceNoteOnState start;
    // The callback starts the note again before the first timed block, and then about every 85 ms
    // of rendered audio, well inside the 2 s decay.
    osc.noteStart(start);
    // Retrigger every run so that the bend keeps moving.
    runSub(state, osc, [&] { osc.noteStart(start); });
}
BENCHMARK(BM_SS_SubPunch);

void BM_LD_Resample(benchmark::State& state)
{
    const auto source = noiseSample(44100, 44100.0f);
    for (auto _ : state)
    {
        // Resampling changes the sample in place, so each iteration needs a fresh 44.1 kHz copy,
        // made off the clock. The sample is destroyed at the end of the loop body, after timing
        // resumes, so freeing it is measured too.
        state.PauseTiming();
        QXVInMemorySample sample(nullptr);
        juce::AudioBuffer<float> copy(source->getBuffer());
        sample.setAudio(std::move(copy), 44100.0f);
        state.ResumeTiming();
        sample.resampleTo(48000.0f);
        benchmark::DoNotOptimize(sample.getLeftChannel());
    }
}
BENCHMARK(BM_LD_Resample)->Unit(benchmark::kMillisecond);
} // namespace
