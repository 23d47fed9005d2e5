// The granular oscillator: grain interval and length, tempo-synced rates and
// stereo offsets as their labels read, layer onsets and compensation, layer positions, stereo offset, the
// one-shot region end, the grain pool at its limit, the rectangular first grain, level gains, a legato
// hand-over that continues sample for sample, and ten seconds of dense grains
// without allocation.

#include "dsp/oscillators/QXVGranularOscillator.h"
#include "dsp/samples/QXVInMemorySample.h"
#include "parameters/QXVParameterTable.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Both channels get the same values, so a difference between left and right in the output comes
// from the oscillator and not from the sample.
std::shared_ptr<QXVInMemorySample> makeSample(int length, float (*value)(int))
{
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, value(i));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), 48000.0f);
    return sample;
}

// A read anywhere inside this sample gives the same value, so tests of timing, window and gain do
// not depend on where a grain reads.
float constantOne(int)
{
    return 1.0f;
}

// Repeatable noise: the fractional part of a large multiple of a sine, stretched from 0..1 to
// -1..1. Subtracting the floor keeps the fraction positive for negative products too: -0.25 gives
// 0.75, then 0.5. The value depends on the index alone, so each frame can be told from its
// neighbours and two runs read the same data.
float noise(int i)
{
    return static_cast<float>(std::sin(static_cast<double>(i) * 12.9898) * 43758.5453 -
                              std::floor(std::sin(static_cast<double>(i) * 12.9898) * 43758.5453)) *
               2.0f -
           1.0f;
}

// The neutral start for the tests: one layer, no span, no spray, no movement. A test then changes
// just what it measures. Fields not assigned here keep the defaults of the settings struct.
QXVGranularModuleSettings baseSettings(std::shared_ptr<QXVSampleBase> sample)
{
    QXVGranularModuleSettings s;
    s.level = 0.0f;
    // In seconds while the rate is neither synced nor read as a note: 0.1 s at 48 kHz is 4800
    // samples between onsets.
    s.rate = 0.1f;
    // In grain intervals, not seconds: size 1 lasts 4800 samples at the rate above, size 2 lasts
    // 9600.
    s.size = 1.0f;
    s.span = 0.0f;
    s.spray = 0.0f;
    s.position = 0.0f;
    s.speed = 0.0f;
    s.layersPerTick = 1;
    s.layerMode = 0;
    s.windowShape = 0.0f;
    s.windowSkew = 0.5f;
    s.playbackMode = 0;
    s.freeRunning = true;
    s.sampleRootNote = 0;
    s.sample = std::move(sample);
    return s;
}

// The pool, the rate and the settings must be in place before noteStart, which works out the
// interval and the layer compensation from them; tests read both without rendering a sample. No
// grain is active yet on return: the first one appears in the first processSample call, which is
// why onsets can report it at 0.
std::unique_ptr<QXVGranularOscillator> started(const QXVGranularModuleSettings& settings,
                                               float rate = 48000.0f)
{
    auto osc = std::make_unique<QXVGranularOscillator>();
    osc->provideGrainPool();
    osc->prepare(rate, 512.0f);
    osc->setParameters(settings, true);
    // Zero is unity here, not silence: the rectangular grain test reads the full centre pan gain
    // through it. The second argument sets it at once, without a fade that would colour the first
    // samples.
    osc->granularGain.setGain(0.0f, true);
    osc->pitchNote = 60.0f;
    osc->noteStart(true);
    return osc;
}

// Advances both channels by one sample but hands back the left alone, which is enough for timing
// and level checks.
float step(QXVGranularOscillator& osc)
{
    float left = 0.0f, right = 0.0f;
    osc.processSample(left, right);
    return left;
}

// The samples at which the active grain count rises.
std::vector<int> onsets(QXVGranularOscillator& osc, int samples)
{
    std::vector<int> at;
    // Grains already active on entry are not reported; only a rise above this count is.
    int before = osc.activeGrainCount();
    for (int i = 0; i < samples; ++i)
    {
        step(osc);
        // One entry for each grain added, so four layers that start together give the same index
        // four times.
        for (int n = before; n < osc.activeGrainCount(); ++n)
            at.push_back(i);
        // Follows the count down as well, so that the next grain after a finished one shows as a
        // rise again.
        before = osc.activeGrainCount();
    }
    return at;
}

// A randomiser over plain 0..1 ranges, with its own generator.
struct PlainRandomiser : QXVRandomOffsetSource
{
    // Ignores the parameter index and moves the value by up to half the amount either way, held to
    // 0..1. A value of 0.9 with amount 1 can draw 0.4 to 1.4, and what lies above 1 becomes 1.
    float applyRandomOffset(int, float value, float amount) noexcept override
    {
        return juce::jlimit(0.0f, 1.0f, value + (generator.nextFloat() - 0.5f) * amount);
    }
    // The fixed seed gives the same series of draws on each run, so a failure can be repeated.
    juce::Random generator{42};
};
} // namespace

TEST(GranularOscillator, IntervalAndGrainLengthFollowRateAndSize)
{
    auto settings = baseSettings(makeSample(48000, constantOne));
    // Two intervals per grain: 0.1 s is 4800 samples, so a grain lasts 9600 and overlaps the next
    // one by half.
    settings.size = 2.0f;
    auto osc = started(settings);
    EXPECT_EQ(osc->interval, 4800);
    step(*osc);
    ASSERT_EQ(osc->activeGrainCount(), 1);
    EXPECT_EQ(osc->grain(0).lengthSamples, 9600);
    // With the step above, this makes 4801 calls; the last one has index 4800, where the second
    // onset falls while the first grain is still halfway through.
    for (int i = 0; i < 4800; ++i)
        step(*osc);
    EXPECT_EQ(osc->activeGrainCount(), 2) << "two grains of one layer overlap";

    struct NoteCase
    {
        float note;
        double expected;
    };
    // The settings are the same and the notes an octave apart: a rate given as a note follows the
    // played pitch, so the interval halves from 100 to 50 samples.
    for (const auto& c : {NoteCase{60.0f, 100.0}, NoteCase{72.0f, 50.0}})
    {
        auto noteSettings = baseSettings(makeSample(4410, constantOne));
        noteSettings.rateAsNote = true;
        noteSettings.rate = 69.0f;
        // Built by hand because started fixes the pitch at note 60 before noteStart, and the
        // interval is read straight after noteStart.
        auto noteOsc = std::make_unique<QXVGranularOscillator>();
        noteOsc->provideGrainPool();
        noteOsc->prepare(44100.0f, 512.0f);
        noteOsc->setParameters(noteSettings, true);
        noteOsc->pitchNote = c.note; // root 0: note 60 plays at ratio 1, 72 at ratio 2
        noteOsc->noteStart(true);
        EXPECT_EQ(noteOsc->interval, static_cast<int>(c.expected)) << c.note;
    }
}

namespace
{
// The step of a synth parameter's range (by its index in the table) whose text reads `label`.
int stepLabelled(int parameterIndex, int rangeIndex, const juce::String& label)
{
    // Held by value in a local, since the range below is a reference into it and must not outlive
    // it.
    const auto definition = getParameterDefinition(parameterIndex);
    const auto& range = definition.mappings.getReference(rangeIndex);
    for (auto v = static_cast<int>(range.range.start); v <= static_cast<int>(range.range.end); ++v)
        if (range.valueToText(static_cast<float>(v), true).trim() == label)
            return v;
    // Marks a label that no step reads. The callers demand an index of at least 0, so a renamed
    // label stops the test instead of feeding it a wrong step.
    return -1000;
}
} // namespace

TEST(GranularOscillator, SyncedRateAndStereoOffsetLastTheNoteLengthTheirLabelsRead)
{
    // Expected lengths in samples at 48 kHz: a quarter note lasts 60 / tempo seconds.
    struct Case
    {
        const char* label;
        // The length carries a sign: in the stereo cases below, a negative one means that the left
        // read leads.
        double tempo, samples;
    };
    // The grain rate's tempo-synced range: the interval between onsets.
    for (const auto& c :
         {Case{"1/4", 120.0, 24000.0}, Case{"1/16", 120.0, 6000.0}, Case{"1/64", 120.0, 1500.0},
          Case{"1 Bar", 120.0, 96000.0}, Case{"1/16", 90.0, 8000.0}})
    {
        // A quarter note at 120 is 24000 samples, so 1/64 is a sixteenth of that, 1500, and a bar
        // of four quarters is 96000. At 90 a quarter lasts 32000 and 1/16 lasts 8000.
        const int stepIndex = stepLabelled(194, 1, c.label);
        ASSERT_GE(stepIndex, 0) << c.label;
        auto settings = baseSettings(makeSample(48000, constantOne));
        settings.rateSynced = true;
        // When synced, the rate holds the step index of the label and no longer seconds.
        settings.rate = static_cast<float>(stepIndex);
        settings.tempo = c.tempo;
        // Half an interval per grain, so each one ends before the next begins. The active count
        // then falls in between, and the next onset shows as a rise.
        settings.size = 0.5f;
        auto osc = started(settings);
        // Three and a half lengths hold exactly four onsets, at 0, 1, 2 and 3 lengths, with half a
        // length to spare for rounding.
        const auto at = onsets(*osc, static_cast<int>(3.5 * c.samples));
        ASSERT_EQ(at.size(), 4u) << c.label << " at " << c.tempo;
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_NEAR(at[i] - at[i - 1], c.samples, 1.0) << c.label << " at " << c.tempo;
    }

    // The stereo offset's tempo-synced range: the right read leads the left by the length (a
    // negative length, the left leads).
    for (const auto& c : {Case{"1/64", 120.0, 1500.0}, Case{"-1/64", 120.0, -1500.0}, Case{"0", 120.0, 0.0},
                          Case{"1/32", 90.0, 4000.0}})
    {
        // The index is not negative even for a label such as -1/64: the sign belongs to the text
        // of the step, not to its number.
        const int stepIndex = stepLabelled(204, 1, c.label);
        ASSERT_GE(stepIndex, 0) << c.label;
        const int length = 48000;
        auto settings = baseSettings(makeSample(length, noise));
        // Starting in the middle, at frame 24000, leaves room on both sides: the longest offset
        // here, 4000 frames, stays far from the sample's ends.
        settings.position = 0.5f;
        settings.stereoOffsetSynced = true;
        settings.stereoOffset = static_cast<float>(stepIndex);
        settings.tempo = c.tempo;
        auto osc = started(settings);
        step(*osc);
        ASSERT_EQ(osc->activeGrainCount(), 1) << c.label;
        const auto& g = osc->grain(0);
        // Both reads have moved on by the same amount in the one step taken, so their distance is
        // still the whole offset.
        EXPECT_NEAR(g.positionRight - g.positionLeft, c.samples, 0.01) << c.label << " at " << c.tempo;
    }
}

TEST(GranularOscillator, LayerModesPlaceOnsetsAndCompensate)
{
    auto settings = baseSettings(makeSample(48000, constantOne));
    settings.layersPerTick = 4;
    settings.layerMode = 0;
    auto spread = started(settings);
    // Mode 0 spreads the layers over the interval: 4800 samples over 4 layers put an onset every
    // 1200. Mode 1 below starts them all on the tick.
    EXPECT_EQ(onsets(*spread, 4800), (std::vector<int>{0, 1200, 2400, 3600}));
    settings.layerMode = 1;
    auto together = started(settings);
    EXPECT_EQ(onsets(*together, 4800), (std::vector<int>{0, 0, 0, 0}));

    struct CompensationCase
    {
        int layers;
        float expected;
    };
    // The expected values fit sqrt(2 / (n + 1)) with n held to 1..8: two layers give sqrt(2/3) =
    // 0.8165, eight give sqrt(2/9) = 0.4714. The counts 0 and 20 test the two limits.
    for (const auto& c :
         {CompensationCase{0, 1.0f}, CompensationCase{1, 1.0f}, CompensationCase{2, 0.8164966f},
          CompensationCase{8, 0.4714045f}, CompensationCase{20, 0.4714045f}})
    {
        settings.layersPerTick = c.layers;
        auto osc = started(settings);
        EXPECT_NEAR(osc->layerCompensation, c.expected, 1.0e-6f) << c.layers;
    }

    for (const int mode : {0, 1, 2, 3, 4})
    {
        settings.filterMode = mode;
        auto osc = started(settings);
        EXPECT_EQ(osc->filterBypassed, mode == 0) << mode;
    }
}

TEST(GranularOscillator, LayerPositionsAndStereoOffsetPlaceTheReads)
{
    const int length = 48000;
    auto settings = baseSettings(makeSample(length, noise));
    settings.layersPerTick = 4;
    settings.layerMode = 1;
    settings.span = 1.0f;
    settings.bipolarSpan = true;
    settings.position = 0.5f;
    // 0.01 s is 480 samples at 48 kHz, shared between the sides: the left reads 240 earlier and
    // the right 240 later.
    settings.stereoOffset = 0.01f;
    auto osc = started(settings);
    step(*osc);
    ASSERT_EQ(osc->activeGrainCount(), 4);
    // The centres of four equal parts of the span, (j + 0.5) / 4 - 0.5. The first layer starts at
    // 24000 - 0.375 * 48000 = frame 6000.
    const double expected[] = {-0.375, -0.125, 0.125, 0.375};
    for (int j = 0; j < 4; ++j)
    {
        const auto& g = osc->grain(j);
        EXPECT_NEAR(g.startPosition - 0.5 * length, expected[j] * length, 1.0e-6) << j;
        // The left reads 240 samples before the start, the right 240 after
        // (both have moved one sample on).
        EXPECT_NEAR(g.positionLeft - 1.0, g.startPosition - 240.0, 0.01) << j;
        EXPECT_NEAR(g.positionRight - 1.0, g.startPosition + 240.0, 0.01) << j;
    }

    // On noise the right channel leads by 480 samples.
    settings.layersPerTick = 1;
    // One layer without span leaves a single pair of reads, so the correlation below has one clear
    // peak.
    settings.span = 0.0f;
    settings.size = 1.0f;
    settings.windowShape = 1.0f; // nearly rectangular
    auto one = started(settings);
    std::vector<float> left(4800), right(4800);
    for (size_t i = 0; i < left.size(); ++i)
        one->processSample(left[i], right[i]);
    int bestLag = 0;
    double best = -1.0;
    for (int lag = -600; lag <= 600; ++lag)
    {
        double sum = 0.0;
        // What the right plays at i, the left plays 480 samples later, so the sum peaks where the
        // lag equals the offset. Starting at 1000 and stopping before 3800 keeps i + lag within
        // 400..4399 for lags up to 600, inside the 4800 rendered samples.
        for (int i = 1000; i < 3800; ++i)
            sum += static_cast<double>(left[static_cast<size_t>(i + lag)]) * right[static_cast<size_t>(i)];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_EQ(bestLag, 480);
}

TEST(GranularOscillator, OneShotRegionEndStopsNewGrainsOnly)
{
    auto settings = baseSettings(makeSample(48000, constantOne));
    settings.playbackMode = 1;
    settings.speed = 10.0f; // the region of 48000 frames ends after 4800 samples
    // An onset every 480 samples, and with size 4 each grain lasts 1920, so several are still
    // sounding when the region ends.
    settings.rate = 0.01f;
    settings.size = 4.0f;
    auto osc = started(settings);
    int i = 0;
    // The index carries over into the second loop: the checks stand ten samples before and ten
    // after the end at 4800.
    for (; i < 4790; ++i)
        step(*osc);
    EXPECT_TRUE(osc->running);
    for (; i < 4810; ++i)
        step(*osc);
    EXPECT_FALSE(osc->running);
    const int playing = osc->activeGrainCount();
    EXPECT_GT(playing, 0);
    // This both checks for new grains and lets the old ones run out: 2000 samples outlast a full
    // grain of 1920.
    const auto count = onsets(*osc, 2000);
    EXPECT_TRUE(count.empty());
    EXPECT_EQ(osc->activeGrainCount(), 0) << "the playing grains have finished";
    EXPECT_GT(playing, 0);
}

TEST(GranularOscillator, FullPoolDropsLayersWithoutAllocating)
{
    auto settings = baseSettings(makeSample(48000, constantOne));
    settings.layersPerTick = 8;
    settings.rate = 0.0002f; // 10 samples
    // Grains of about 10000 samples cannot end within the 2000 rendered here, so no slot comes
    // free. About 200 ticks of 8 layers ask for some 1600 grains.
    settings.size = 1000.0f;
    auto osc = started(settings);
    // Opened after started, so building the pool and preparing do not count; only rendering does.
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 2000; ++i)
        step(*osc);
    // A layer waiting for its onset within the tick holds a slot too, so only the two counts
    // together reach the pool's size.
    EXPECT_EQ(osc->activeGrainCount() + osc->scheduledGrainCount(), QXVGranularOscillator::numGrains);
    EXPECT_EQ(allocations.count(), 0u);
}

TEST(GranularOscillator, FirstGrainRectangularAndLevelGains)
{
    auto settings = baseSettings(makeSample(48000, constantOne));
    settings.firstGrainRectangular = true;
    settings.windowSkew = 0.5f;
    settings.pan = 0.0f;
    auto osc = started(settings);
    std::vector<float> out(4800);
    for (auto& v : out)
        v = step(*osc);
    // The sample is 1 and the level is unity, so what remains is the centre pan gain, the square
    // root of one half.
    const float centre = 0.70710677f;
    // With skew 0.5 the window peaks in the middle of the 4800 samples. The rectangular first
    // grain stays flat up to there, where a normal one would still be rising.
    for (int i = 0; i <= 2400; ++i)
        ASSERT_NEAR(out[static_cast<size_t>(i)], centre, 1.0e-4f) << i;
    EXPECT_LT(out[4700], 0.05f) << "then the window's fall";

    struct LevelCase
    {
        float level;
        float expected;
    };
    const float minimum = -48.0f;
    // -3 dB is plain 10^(-3/20). At -42, 6 dB above the minimum, the decibel gain is halved as
    // well, to about 0.00397, and at the minimum itself it is exactly 0.
    for (const auto& c : {LevelCase{-3.0f, std::pow(10.0f, -0.15f)},
                          LevelCase{-42.0f, std::pow(10.0f, -2.1f) * 0.5f}, LevelCase{-48.0f, 0.0f}})
    {
        settings.firstGrainRectangular = false;
        settings.level = c.level;
        auto levelled = started(settings);
        // Set before the first step, because the grain takes its level gain when it starts.
        levelled->levelMinimum = minimum;
        step(*levelled);
        ASSERT_EQ(levelled->activeGrainCount(), 1);
        EXPECT_NEAR(levelled->grain(0).levelGain, c.expected, 1.0e-6f) << c.level;
    }
}

TEST(GranularOscillator, HandOverContinuesSampleForSample)
{
    auto settings = baseSettings(makeSample(48000, noise));
    // Layers, overlap, movement and a filter together put as much state as possible in flight: the
    // interval is 960 samples and a grain lasts 2880.
    settings.layersPerTick = 4;
    settings.rate = 0.02f;
    settings.size = 3.0f;
    settings.speed = 0.7f;
    settings.playbackMode = 5;
    settings.filterMode = 1;
    settings.filterCutoff = 3000.0f;
    auto reference = started(settings);
    for (int i = 0; i < 3000; ++i)
        step(*reference);

    // This one never gets a noteStart; the copied running state takes its place.
    auto next = std::make_unique<QXVGranularOscillator>();
    next->provideGrainPool();
    next->prepare(48000.0f, 512.0f);
    next->pitchNote = reference->pitchNote;
    // As a voice does: the running state, then the captured settings at the next update.
    next->copyRunningStateFrom(*reference);
    QXVGranularModuleSettings captured;
    reference->captureSettings(captured);
    // Applied at once: a glide from the default settings would part the two outputs.
    next->setParameters(captured, true);
    next->granularGain.setGain(0.0f, true);
    ASSERT_EQ(next->activeGrainCount(), reference->activeGrainCount());
    // More than five intervals of 960 samples, so grains born after the hand-over are compared as
    // well as those carried over.
    for (int i = 0; i < 5000; ++i)
    {
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
        reference->processSample(a, b);
        next->processSample(c, d);
        // Exact equality, not a tolerance: both sides run the same arithmetic from the same state,
        // so any state left out of the copy shows.
        ASSERT_EQ(a, c) << i;
        ASSERT_EQ(b, d) << i;
    }
}

TEST(GranularOscillator, DenseRandomGrainsForTenSecondsWithoutAllocating)
{
    auto settings = baseSettings(makeSample(96000, noise));
    settings.layersPerTick = 8;
    settings.layerMode = 2;
    // 240 samples between ticks; with 8 layers and 4 intervals per grain, about 32 grains sound at
    // once.
    settings.rate = 0.005f;
    settings.size = 4.0f;
    settings.windowShape = 0.5f;
    settings.windowShapeRandom = 1.0f;
    settings.windowSkewRandom = 1.0f;
    settings.pitchRandom = 1.0f;
    settings.spray = 0.5f;
    settings.speed = 1.0f;
    settings.grainDirectionMode = 2;
    auto osc = started(settings);
    PlainRandomiser randomiser;
    // The oscillator is handed the address of a local, which must therefore live as long as the
    // oscillator is stepped.
    osc->randomiser = &randomiser;
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 480000; ++i)
    {
        const float v = step(*osc);
        ASSERT_TRUE(std::isfinite(v)) << i;
        // Every 50 ms the playback mode moves on through 0..6 while grains sound, so changes under
        // load are covered by the allocation count too.
        if (i % 2400 == 0)
        {
            settings.playbackMode = (settings.playbackMode + 1) % 7;
            osc->setParameters(settings, false);
        }
    }
    EXPECT_EQ(allocations.count(), 0u);
}

TEST(GranularOscillator, RandomLayerOffsetsKeepUntilCountOrModeChange)
{
    auto settings = baseSettings(makeSample(48000, constantOne));
    settings.layersPerTick = 4;
    settings.layerMode = 2;
    auto osc = started(settings);
    // A copy, to be compared with the offsets after later changes.
    const auto drawn = osc->layerOffset;
    EXPECT_EQ(drawn[0], 0.0f);
    settings.size = 0.5f;
    osc->setParameters(settings, false);
    osc->noteStart(true);
    EXPECT_EQ(osc->layerOffset, drawn) << "a new note and other settings keep them";
    // A new layer count draws the offsets again, while the first layer still stays on the tick
    // with offset 0.
    settings.layersPerTick = 5;
    osc->setParameters(settings, false);
    EXPECT_NE(osc->layerOffset, drawn);
    EXPECT_EQ(osc->layerOffset[0], 0.0f);
}
