// The wave slicer. Compare the rows of one run as ratios:
// - WS_Slice: load and slice 15 s of a 441 Hz saw end to end (44.1 and
//   192 kHz; modes 0 Instrument, 1 Synth, 3 With Pitch; 512 frames), with the
//   peak resident memory of the process;
// - WS_DetectPitchFrame: one analysis frame (three FFTs of M = 16384);
//   WS_DetectPitchNoise: 15 s of noise, every frame unvoiced;
// - WS_ResampleFrame: the framework's windowed-sinc interpolator making one
//   frame from a 100-sample cycle, against WS_PlainTaps, a loop of the same
//   number of multiply-adds (201 per output);
// - WS_ChainSearch: the crossing chains of 15 s of white noise at the period
//   of 100 Hz, against WS_LiteralChains, the forward walk from every crossing
//   on 1 s of it;
// - WS_StopLatency: the time from a stop request to the return of a slicing
//   of 15 s of noise (manual time).

#include "BenchmarkMemory.h"
#include "dsp/wavetables/QXVWaveSlicer.h"
#include "dsp/wavetables/WaveSlicerReference.h"
#include "support/FakeProcessorInterface.h"
#include "support/ScopedTestFolders.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace
{
// The ramp runs from -0.8 up to just under 0.8. At 44.1 kHz one cycle is exactly 100 samples
// (44100 / 441), at 192 kHz about 435.4, so there the jump falls at a different fraction of a
// sample from cycle to cycle.
juce::AudioBuffer<float> saw(double rate, double seconds)
{
    juce::AudioBuffer<float> audio(1, static_cast<int>(rate * seconds));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(0, i, static_cast<float>(std::fmod(i * 441.0 / rate, 1.0) * 1.6 - 0.8));
    return audio;
}

// The fixed seed makes every call draw the same sequence within a build. A 1 s buffer therefore
// equals the first second of a 15 s buffer at the same rate, which WS_ChainSearch and
// WS_LiteralChains share.
juce::AudioBuffer<float> noise(double rate, double seconds)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.9f, 0.9f);
    juce::AudioBuffer<float> audio(1, static_cast<int>(rate * seconds));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample(0, i, uniform(random));
    return audio;
}

juce::File writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.getParentDirectory().createDirectory();
    // A JUCE file output stream opens an existing file at its end, so a leftover file would be
    // appended to instead of replaced.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and completes the WAV header when it is destroyed
    // at return, so callers may open the file at once. At 32 bits JUCE writes float samples, so
    // the values are not quantised to integers.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), rate, 1, 32, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    return file;
}

// The slicer runs on worker threads only, never the message thread.
void offMessageThread(const std::function<void()>& work)
{
    std::thread worker(work);
    // Joining here makes the call synchronous, which is what lets the callers' lambdas capture
    // locals by reference and read the results straight after.
    worker.join();
}

// Lists, in ascending order, the index of the first positive sample after a negative stretch. The
// buffer must hold at least one sample. Example: -0.5, 0, 0.3, 0, 0.2, -0.1, 0.4 gives 2 and 6.
std::vector<int> risingCrossings(const juce::AudioBuffer<float>& audio)
{
    std::vector<int> rising;
    bool positive = audio.getSample(0, 0) >= 0.0f;
    for (int i = 1; i < audio.getNumSamples(); ++i)
    {
        const float v = audio.getSample(0, i);
        if (v > 0.0f && !positive)
            rising.push_back(i);
        // An exact zero keeps the last sign, so touching zero from above and rising again is no
        // crossing. A zero as the very first sample counts as positive.
        positive = v > 0.0f ? true : (v < 0.0f ? false : positive);
    }
    return rising;
}

void WS_Slice(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    tessaly::test::FakeProcessorInterface processor;
    const double rate = static_cast<double>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const auto file = writeWav(folders.root().getChildFile("saw.wav"), saw(rate, 15.0), rate);
    int frames = 0;
    for (auto _ : state)
    {
        // A new slicer for each iteration keeps the load inside the measured work; only writing
        // the input file stays outside the loop.
        QXVWaveSlicer_Tessaly slicer(&processor);
        juce::String path;
        bool ok = false;
        offMessageThread([&]
                         { ok = slicer.loadAudioFile(file) && slicer.sliceToWavetable(mode, path, 441.0f); });
        if (!ok)
            state.SkipWithError("slicing failed");
        frames = slicer.getSliceReport().frames;
        juce::File(path).deleteFile();
    }
    state.counters["frames"] = frames;
    // The peak belongs to the whole process and cannot fall, so a row may show a height that an
    // earlier row reached.
    state.counters["peakResidentMiB"] = tessaly::bench::peakResidentMiB();
}
BENCHMARK(WS_Slice)->ArgsProduct({{44100, 192000}, {0, 1, 3}})->Unit(benchmark::kMillisecond)->Iterations(2);

void detectPitch(benchmark::State& state, const juce::AudioBuffer<float>& audio)
{
    tessaly::test::ScopedTestFolders folders;
    const auto file = writeWav(folders.root().getChildFile("in.wav"), audio, 44100.0);
    QXVWaveSlicer_Tessaly slicer(nullptr);
    // Loading happens once, before the timing, so the loop measures the pitch analysis alone on
    // the same loaded audio.
    offMessageThread([&] { slicer.loadAudioFile(file); });
    for (auto _ : state)
        benchmark::DoNotOptimize(slicer._detectPitch());
    state.counters["frames"] = slicer.getPitchSizes().framesEvaluated;
}

void WS_DetectPitchFrame(benchmark::State& state)
{
    // 8820 samples are 0.2 s, or 20 cycles of 100 samples. The frames counter tells how many
    // analysis frames this length gave; check it after changing the length.
    detectPitch(state, saw(44100.0, 8820 / 44100.0));
}
BENCHMARK(WS_DetectPitchFrame)->Unit(benchmark::kMicrosecond);

void WS_DetectPitchNoise(benchmark::State& state)
{
    detectPitch(state, noise(44100.0, 15.0));
}
BENCHMARK(WS_DetectPitchNoise)->Unit(benchmark::kMillisecond);

constexpr int cycle = 100;
// The interpolator's latency of 100 input samples, counted in output samples: 100 / (100 / 2048) =
// 2048, so produced is 2048 + 4096 = 6144. The literal 100.0 is not the cycle length; with a cycle
// of 50 the lead would be 4096.
const int lead = static_cast<int>(std::round(100.0 / (cycle / 2048.0)));
const int produced = lead + 2 * 2048;

void WS_ResampleFrame(benchmark::State& state)
{
    std::vector<float> input(cycle), output(static_cast<size_t>(produced));
    for (int i = 0; i < cycle; ++i)
        input[static_cast<size_t>(i)] = static_cast<float>(std::sin(6.283185307 * i / cycle));
    juce::WindowedSincInterpolator interpolator;
    for (auto _ : state)
    {
        // Without the reset each iteration would start from the history and fractional position
        // the last one left.
        interpolator.reset();
        // The last argument steps the input back by one cycle whenever it runs out, so the 100
        // samples repeat without a gap. Making 6144 outputs uses about 6144 x 100 / 2048 = 300
        // inputs, three passes over the cycle.
        interpolator.process(cycle / 2048.0, input.data(), output.data(), produced, cycle, cycle);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * produced);
}
BENCHMARK(WS_ResampleFrame)->Unit(benchmark::kMicrosecond);

void WS_PlainTaps(benchmark::State& state)
{
    std::vector<float> memory(201), taps(201), output(static_cast<size_t>(produced));
    for (int i = 0; i < 201; ++i)
    {
        memory[static_cast<size_t>(i)] = static_cast<float>(i % 7) * 0.1f;
        taps[static_cast<size_t>(i)] = 1.0f / static_cast<float>(1 + i);
    }
    for (auto _ : state)
    {
        for (int k = 0; k < produced; ++k)
        {
            float sum = 0.0f;
            // The modulo walks the memory as a ring, and its cost is part of the figure. Both this
            // row and WS_ResampleFrame count output samples as items, so their item rates compare
            // directly.
            for (int i = 0; i < 201; ++i)
                sum += memory[static_cast<size_t>((i + k) % 201)] * taps[static_cast<size_t>(i)];
            output[static_cast<size_t>(k)] = sum;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * produced);
}
BENCHMARK(WS_PlainTaps)->Unit(benchmark::kMicrosecond);

void WS_ChainSearch(benchmark::State& state)
{
    // About a quarter of white-noise samples are rising crossings, so roughly 165,000 here and
    // 11,000 in WS_LiteralChains. Weigh the two times by the crossings counters. The 441 passed
    // below is 44100 / 100.
    const auto crossings = risingCrossings(noise(44100.0, 15.0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QXVWaveSlicer_Tessaly::findCrossingChains(crossings, 441));
    state.counters["crossings"] = static_cast<double>(crossings.size());
}
BENCHMARK(WS_ChainSearch)->Unit(benchmark::kMillisecond);

void WS_LiteralChains(benchmark::State& state)
{
    const auto crossings = risingCrossings(noise(44100.0, 1.0));
    for (auto _ : state)
        benchmark::DoNotOptimize(tessaly::test::literalChains(crossings, 441));
    state.counters["crossings"] = static_cast<double>(crossings.size());
}
BENCHMARK(WS_LiteralChains)->Unit(benchmark::kMillisecond);

void WS_StopLatency(benchmark::State& state)
{
    tessaly::test::ScopedTestFolders folders;
    tessaly::test::FakeProcessorInterface processor;
    const auto file = writeWav(folders.root().getChildFile("noise.wav"), noise(44100.0, 15.0), 44100.0);
    for (auto _ : state)
    {
        QXVWaveSlicer_Tessaly slicer(&processor);
        // Loaded before the job starts, so that the stop request meets the slicing and not the
        // file reading.
        offMessageThread([&] { slicer.loadAudioFile(file); });
        // The slicing runs as a pool job because the job's exit signal is the only stop request
        // made here; the plain thread of offMessageThread has none.
        struct Job : juce::ThreadPoolJob
        {
            explicit Job(QXVWaveSlicer_Tessaly& s) : juce::ThreadPoolJob("slice"), slicer(s) {}
            JobStatus runJob() override
            {
                juce::String path;
                running = true;
                slicer.sliceToWavetable(QXVWaveSlicer_Tessaly::WithPitch, path, 100.0f);
                returned = std::chrono::steady_clock::now();
                return jobHasFinished;
            }
            QXVWaveSlicer_Tessaly& slicer;
            std::atomic<bool> running{false};
            // Not atomic: the pool thread writes it, and the benchmark reads it only after waiting
            // for the job.
            std::chrono::steady_clock::time_point returned;
        };
        juce::ThreadPool pool(1);
        Job job(slicer);
        // The pool must not delete the job, which lives on the stack. The job is declared after
        // the pool and so destroyed first, which is why it has to be finished before the iteration
        // ends.
        pool.addJob(&job, false);
        while (!job.running)
            juce::Thread::sleep(1);
        // Lets the slicing get well under way. It must still be running when the stop comes, or
        // the return would precede the request and the difference would be negative.
        juce::Thread::sleep(100);
        const auto stopped = std::chrono::steady_clock::now();
        job.signalJobShouldExit();
        pool.waitForJobToFinish(&job, 10000);
        state.SetIterationTime(std::chrono::duration<double>(job.returned - stopped).count());
    }
}
// Manual time reports only the value given to SetIterationTime, leaving out the loading, the
// polling and the 100 ms pause.
BENCHMARK(WS_StopLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
