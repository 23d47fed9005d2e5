// The sample oscillator's unison path: playback regions from the phases,
// pitch against the note, the one-shot fade-out, the loop seam crossfade,
// unison detune peaks, empty samples, warp switching, wild settings and
// playing without allocation.

#include "dsp/QXVInMemorySample.h"
#include "dsp/QXVSampleOscillator.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace measure = tessaly::test::measure;

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;

// Both channels carry the same sine, starting at phase zero, so measuring the left output is
// enough.
std::shared_ptr<QXVInMemorySample> sineSample(int length, double frequency)
{
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample(c, i, static_cast<float>(std::sin(twoPi * frequency * i / rate)));
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(rate));
    return sample;
}

// With every frame at 1.0 the output is the oscillator's own gain, and a fade can be read straight
// from the samples.
std::shared_ptr<QXVInMemorySample> constantSample(int length)
{
    juce::AudioBuffer<float> audio(2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(audio.getWritePointer(c), 1.0f, length);
    auto sample = std::make_shared<QXVInMemorySample>(nullptr);
    sample->setAudio(std::move(audio), static_cast<float>(rate));
    return sample;
}

QXVSamplerModuleSettings baseSettings(std::shared_ptr<QXVSampleBase> sample)
{
    QXVSamplerModuleSettings s;
    // With this root, note 60 plays the sample at its recorded pitch, one frame per output sample;
    // the frame counts in the tests rest on that.
    s.sampleRootNote = 0;
    s.startPhaseSpray = 1.0f; // no time offsets between unison voices
    s.sample = std::move(sample);
    return s;
}

// Settings, gain and pitch go in before noteOn, so the note starts with the region and speed under
// test already in place.
std::unique_ptr<QXVSampleOscillator> started(const QXVSamplerModuleSettings& settings, float note = 60.0f)
{
    auto osc = std::make_unique<QXVSampleOscillator>();
    osc->prepare(static_cast<float>(rate), 512.0f);
    osc->setParameters(settings, true);
    // Zero here means unity gain: the tests expect a constant sample of 1.0 to come out as 1.0.
    osc->innerGain.setGain(0.0f, true);
    osc->setPitch(note);
    osc->noteOn(true, false);
    return osc;
}

std::vector<float> renderLeft(QXVSampleOscillator& osc, int samples)
{
    std::vector<float> out(static_cast<size_t>(samples));
    for (auto& v : out)
    {
        float right = 0.0f;
        v = 0.0f;
        // Sets the note the oscillator already holds, so setPitch runs for every sample while the
        // pitch stays put.
        osc.setPitch(osc.pitchNote);
        osc.processSample(v, right);
    }
    return out;
}

// Frequency from the first and last rising zero crossings (interpolated).
double zeroCrossingFrequency(const std::vector<float>& signal)
{
    double first = -1.0, lastCrossing = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            // Linear interpolation between the two samples: -0.2 followed by 0.6 crosses a quarter
            // of a sample after the first.
            const double t = static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]);
            if (first < 0.0)
                first = t;
            lastCrossing = t;
            ++crossings;
        }
    // N crossings span N - 1 periods. The signal needs at least two rising crossings; with fewer
    // there is no finite result.
    return (crossings - 1) / (lastCrossing - first) * rate;
}
} // namespace

TEST(SampleOscillator, RegionsFollowThePhasesWithTheirCuts)
{
    const int length = 10000;
    struct RegionCase
    {
        const char* name;
        float start, end, loop;
        bool sync;
        int mode;
        float crossfade, fadeIn, fadeOut;
        int expectStart, expectEnd, expectLoop, expectCrossfade, expectFadeIn, expectFadeOut;
    };
    // Phases scale with the 10,000 frames. Equal start and end still leave two frames, 5000 to
    // 5002. Synced phases put the loop start on the start, 3000, and ignore 0.7. The first
    // crossfade is cut to the loop's 1000 frames; the one in loop mode to 500, as many as lie
    // before the loop start. A fade-in of 7000 leaves 3000 for the fade-out.
    const RegionCase cases[] = {
        {"start = end", 0.5f, 0.5f, 0.2f, false, 0, 0.0f, 0.0f, 0.0f, 5000, 5002, 2000, 0, 0, 0},
        {"loop after the start", 0.1f, 0.9f, 0.5f, false, 0, 0.0f, 0.0f, 0.0f, 1000, 9000, 5000, 0, 0, 0},
        {"synced phases", 0.3f, 0.9f, 0.7f, true, 0, 0.0f, 0.0f, 0.0f, 3000, 9000, 3000, 0, 0, 0},
        {"crossfade over the loop", 0.0f, 1.0f, 0.9f, false, 0, 0.9f, 0.0f, 0.0f, 0, 10000, 9000, 1000, 0, 0},
        {"crossfade in loop mode", 0.0f, 0.5f, 0.05f, false, 1, 0.9f, 0.0f, 0.0f, 0, 5000, 500, 500, 0, 0},
        {"fades within the span", 0.0f, 1.0f, 0.0f, false, 0, 0.0f, 0.7f, 0.7f, 0, 10000, 0, 0, 7000, 3000},
    };
    for (const auto& c : cases)
    {
        auto settings = baseSettings(constantSample(length));
        settings.startPhase = c.start;
        settings.endPhase = c.end;
        settings.loopStartPhase = c.loop;
        settings.syncStandardAndLoopPhases = c.sync;
        settings.playbackMode = c.mode;
        settings.crossfade = c.crossfade;
        settings.fadeIn = c.fadeIn;
        settings.fadeOut = c.fadeOut;
        auto osc = started(settings);
        const auto& head = osc->playheads[0];
        EXPECT_EQ(head.startSample, c.expectStart) << c.name;
        EXPECT_EQ(head.endSample, c.expectEnd) << c.name;
        EXPECT_EQ(head.loopStartSample, c.expectLoop) << c.name;
        EXPECT_EQ(head.crossfadeLength, c.expectCrossfade) << c.name;
        EXPECT_EQ(head.fadeInLength, c.expectFadeIn) << c.name;
        EXPECT_EQ(head.fadeOutLength, c.expectFadeOut) << c.name;
        // No sample has been rendered since noteOn, so the head must still stand on the first
        // frame of the region.
        EXPECT_EQ(head.position, c.expectStart) << c.name;
    }
}

TEST(SampleOscillator, PitchFollowsTheNoteAgainstTheRoot)
{
    for (const float note : {60.0f, 72.0f})
    {
        auto settings = baseSettings(sineSample(96000, 1000.0));
        settings.playbackMode = 1;
        auto osc = started(settings, note);
        const auto out = renderLeft(*osc, 24000);
        const double expected = 1000.0 * std::pow(2.0, (note - 60.0) / 12.0);
        // The difference is taken in cents; 0.1 cent is about 0.06 Hz at 1 kHz, which the many
        // periods between first and last crossing can resolve.
        EXPECT_NEAR(1200.0 * std::log2(zeroCrossingFrequency(out) / expected), 0.0, 0.1) << note;
    }
}

TEST(SampleOscillator, OneShotFadeOutFallsLinearlyToTheEnd)
{
    const int length = 4800;
    auto settings = baseSettings(constantSample(length));
    settings.fadeOut = 0.25f; // 1200 frames
    auto osc = started(settings);
    const auto out = renderLeft(*osc, length);
    const int fade = 1200;
    for (int i = 0; i < length - 1; ++i)
    {
        // The fade begins at frame 3600 of 4800, so frame 4200 is expected at 600 / 1200 = 0.5.
        // The last frame is left out of the comparison.
        const double expected = i > length - fade ? static_cast<double>(length - i) / fade : 1.0;
        ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1.0e-5) << i;
    }
    EXPECT_FALSE(osc->playing) << "the one-shot has run out";
}

TEST(SampleOscillator, LoopSeamCrossfadeAvoidsTheStep)
{
    // A loop of 4345 frames of a 1 kHz sine: 90.52 periods.
    const double maxSlope = twoPi * 1000.0 / rate;
    for (const float crossfade : {0.0f, 0.1f})
    {
        auto settings = baseSettings(sineSample(10000, 1000.0));
        settings.playbackMode = 1;
        settings.loopStartPhase = 0.5655f;
        settings.crossfade = crossfade;
        auto osc = started(settings);
        // The first pass ends at 10,000 and each loop takes 4345 more, so the seam is crossed five
        // times.
        const auto out = renderLeft(*osc, 30000);
        double largest = 0.0;
        for (size_t i = 1; i < out.size(); ++i)
            largest = std::max(largest, std::abs(static_cast<double>(out[i]) - out[i - 1]));
        if (crossfade == 0.0f)
            EXPECT_GT(largest, 3.0 * maxSlope) << "without a crossfade the seam steps";
        else
            EXPECT_LT(largest, 1.5 * maxSlope) << "the crossfaded seam is no steeper than the sine";
    }
}

TEST(SampleOscillator, UnisonVoicesSoundAtTheirDetunedPitches)
{
    auto settings = baseSettings(sineSample(96000, 1000.0));
    settings.playbackMode = 1;
    settings.unisonCount = 4;
    settings.unisonDetune = 0.5f;
    auto osc = started(settings);
    // A full second resolves about 1 Hz, enough to tell the inner voices from the note, which lies
    // less than 7 Hz away.
    const auto out = renderLeft(*osc, 48000);
    for (const double t : {1.0, 1.0 / 3.0})
        for (const double sign : {1.0, -1.0})
        {
            // Four voices sit at 1 and 1/3 of the spread on either side. The power 4/3 draws the
            // inner pair in: 0.5 semitones gives 971.5 and 1029.3 Hz outside, 993.3 and 1006.7 Hz
            // inside. An even count leaves the middle empty, as the last check expects.
            const double f = 1000.0 * std::pow(2.0, sign * std::pow(t, 4.0 / 3.0) * 0.5 / 12.0);
            EXPECT_GT(measure::toneAmplitude(out, 0, out.size(), f, rate), 0.1) << f;
        }
    EXPECT_LT(measure::toneAmplitude(out, 0, out.size(), 1000.0, rate), 0.05)
        << "no voice at the note itself";
}

TEST(SampleOscillator, EmptySamplesAreSilent)
{
    auto empty = std::make_shared<QXVInMemorySample>(nullptr);
    // Two kinds of nothing to play: no sample object at all, and one that was never given audio.
    // Neither starts, and a processSample call regardless must leave silence.
    for (const auto& sample : {std::shared_ptr<QXVInMemorySample>{}, empty})
    {
        auto osc = started(baseSettings(sample));
        EXPECT_FALSE(osc->playing);
        float left = 0.0f, right = 0.0f;
        osc->processSample(left, right);
        EXPECT_EQ(left, 0.0f);
        EXPECT_FALSE(osc->playing);
    }
    // One frame: the reads stay inside it.
    auto osc = started(baseSettings(constantSample(1)));
    // Ten samples run well past the single frame.
    const auto out = renderLeft(*osc, 10);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(SampleOscillator, WarpSwitchStartsOnTheNextWholeFrame)
{
    // Note 61 moves about 1.0595 frames per sample, so after 333 samples the head stands near
    // 352.8 and both flex heads must start on 353. The assertion guards that premise: on a whole
    // frame, rounding up would show nothing.
    auto settings = baseSettings(sineSample(48000, 1000.0));
    auto osc = started(settings, 61.0f);
    renderLeft(*osc, 333);
    const double position = osc->playheads[0].position;
    ASSERT_NE(position, std::floor(position));
    settings.warpMode = 1;
    osc->setParameters(settings, false);
    EXPECT_EQ(osc->flexReadPlayhead.position, std::ceil(position));
    EXPECT_EQ(osc->flexOutputPlayhead.position, std::ceil(position));

    // Ratios far outside the range must land exactly on the limits, also when set while the note
    // runs.
    settings.pitchRatio = 1.0e-6f;
    osc->setParameters(settings, false);
    EXPECT_EQ(osc->flexPitchRatio, QXVSampleOscillator::minFlexPitchRatio);
    settings.pitchRatio = 1.0e6f;
    settings.flexRatio = 1.0e9f;
    osc->setParameters(settings, false);
    EXPECT_EQ(osc->flexPitchRatio, QXVSampleOscillator::maxFlexPitchRatio);
    EXPECT_EQ(osc->flexRatio, QXVSampleOscillator::maxFlexSpeed);
}

TEST(SampleOscillator, WildSettingsStayFiniteWithoutAllocating)
{
    auto settings = baseSettings(sineSample(4800, 440.0));
    settings.playbackMode = 2;
    settings.unisonCount = 16;
    settings.unisonDetune = 1.0f;
    settings.startPhaseSpray = 0.0f;
    settings.crossfade = 0.3f;
    settings.modAmount = 1.0f;
    auto osc = started(settings);
    // Counting begins after the set-up, which allocates. For the same reason the loop renders into
    // two locals and not through renderLeft, whose vector would be counted.
    tessaly::test::ScopedAllocationCount allocations;
    for (int i = 0; i < 48000; ++i)
    {
        // Every tenth of a second the settings jump. Root, note and modulation type flip each
        // time, the pitch ratio follows a cycle of three and the warp mode changes every second
        // time, so they meet in changing combinations. Root and note are far beyond the usual
        // range on purpose.
        if (i % 4800 == 0)
        {
            settings.sampleRootNote = (i / 4800) % 2 == 0 ? 127 : -127;
            settings.pitchRatio = (i / 4800) % 3 == 0 ? 1.0e9f : 1.0f;
            settings.modType = (i / 4800) % 2;
            settings.warpMode = (i / 9600) % 2;
            osc->setParameters(settings, false);
            osc->setPitch((i / 4800) % 2 == 0 ? 1060.0f : -940.0f);
            osc->noteOn((i / 4800) % 3 == 0, true);
        }
        osc->modInputLeft[0] = std::sin(static_cast<float>(i));
        float left = 0.0f, right = 0.0f;
        osc->processSample(left, right);
        ASSERT_TRUE(std::isfinite(left) && std::isfinite(right)) << i;
    }
    EXPECT_EQ(allocations.count(), 0u);
}

TEST(SampleOscillator, FilterModesMapToTheirTypes)
{
    // Indexed by filter mode. Modes 0 and 1 share a type, and the types do not follow the order of
    // the modes, so a new mode needs its own entry here.
    const int expected[] = {2, 2, 0, 7, 3};
    for (int mode = 0; mode < 5; ++mode)
    {
        auto settings = baseSettings(constantSample(100));
        settings.filterMode = mode;
        auto osc = started(settings);
        EXPECT_EQ(osc->filter.filterType, expected[mode]) << mode;
    }
}
