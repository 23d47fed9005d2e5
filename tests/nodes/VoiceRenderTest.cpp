// The voices' sound on the product's engine: levels of a sine table
// through the amp envelope and pan law, attack shapes, the release ending in
// exact silence, the steal fade, pitch by note, tuning and bend, direct outs,
// solo, filter routing, modulation lanes, noise, the display voice's refresh
// and the audio thread's allocations.

#include "nodes/VoiceRenderRig.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVParameterNames.h"
#include "constants/QXVSynthKeys.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVMidiModNodes.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVVoiceFilterMappings.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/SpectrumMeasure.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

using namespace tessaly::test;
using namespace tessaly::test::spectrum;
using namespace tessaly::test::voice;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double headroom = 0.23570226039551584; // 1 / (3 sqrt 2)

// The gain of the amp envelope's decibel map, in double.
double mappedGain(double value)
{
    // The map runs from -24 dB at value 0 to 0 dB at value 1. Below -12 dB a linear factor pulls
    // the gain down so that it reaches an exact 0 at the bottom. Value 0.5 is -12 dB, a gain of
    // 0.2512 with no factor; value 0.25 is -18 dB, 0.1259 times 0.5, so 0.0629. At -12 dB the
    // factor would be 1, so the two parts join without a step.
    const double decibels = 24.0 * value - 24.0;
    if (decibels <= -24.0)
        return 0.0;
    double gain = std::pow(10.0, 0.05 * decibels);
    if (decibels < -12.0)
        gain *= (decibels + 24.0) / 12.0;
    return gain;
}

//==============================================================================
struct LevelCase
{
    float pan, sustain;
    // The peaks expected on output channels 0 and 1.
    double left, right;
};

class VoiceLevel : public ::testing::TestWithParam<LevelCase>
{
};

// Note 21 (27.5 Hz) samples a sine's crest within 2e-6 of its peak.
TEST_P(VoiceLevel, FollowsThePanLawAndTheEnvelopesDecibelMap)
{
    const auto c = GetParam();
    Rig rig;
    rig.setParameter("Wavetable1Pan", c.pan);
    rig.setEnvelope(0.001f, c.sustain, 0.1f);
    rig.render(1024);
    rig.noteOn(21);
    rig.render(4800);
    // Drops the first 0.1 s, which holds the attack and decay of 1 ms each, so only the sustain is
    // measured. The 9600 samples after it span 5.5 cycles of 27.5 Hz, enough for several crests.
    rig.clearOutput();
    rig.render(9600);
    EXPECT_NEAR(rig.maxAbs(0, 0, 9600), c.left, 1e-5);
    EXPECT_NEAR(rig.maxAbs(1, 0, 9600), c.right, 1e-5);
    EXPECT_EQ(rig.maxAbs(2, 0, 9600), 0.0f);
    EXPECT_EQ(rig.maxAbs(3, 0, 9600), 0.0f);
}

// Hard left puts the whole headroom on one side. At the centre each side gets sqrt(0.5) of it:
// 0.7071 x 0.2357 = 1/6. A sustain of 0.5 scales that by the mapped gain, 0.2512 / 6 = 0.0419, and
// not by 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceLevel,
    ::testing::Values(LevelCase{-1.0f, 1.0f, headroom, 0.0}, LevelCase{0.0f, 1.0f, 1.0 / 6.0, 1.0 / 6.0},
                      LevelCase{0.0f, 0.5f, mappedGain(0.5) / 6.0, mappedGain(0.5) / 6.0}));

// With start phase 0 a 220 Hz note plays g(n) sin(2 pi f n / fs): near the
// sine's crests the gain is measured against the closed form at v = n / L.
TEST(VoiceRender, AttackShapesFollowTheirLength)
{
    // One attack at each end of the blend and one between them: 0.025 s rises linearly, 0.1 s
    // follows the decibel map, and 0.05 s mixes the two.
    for (const double attack : {0.025, 0.1, 0.05})
    {
        SCOPED_TRACE(attack);
        Rig rig;
        rig.setParameter("Wavetable1StartPhase", 0.0f);
        rig.setEnvelope(static_cast<float>(attack), 1.0f, 0.1f);
        rig.render(512);
        rig.clearOutput();
        // The output was cleared just before and the note sits on sample 0 of the next block, so
        // index n in the collected output is also the note's age in samples.
        rig.noteOn(57);
        const int length = static_cast<int>(attack * rig.sampleRate);
        rig.render(length);
        const auto& x = rig.out[0];
        // The weight of the linear part. An attack of 0.025 s gives log10(1000) / 3 = 1 and 0.1 s
        // gives log10(1) / 3 = 0, so the two plain branches below are the ends of this blend. For
        // 0.05 s it is log10(334) / 3 = 0.841.
        const double y = std::log10((1.0 / attack - 10.0) / 30.0 * 999.0 + 1.0) / 3.0;
        int checked = 0;
        for (int n = 300; n < length; ++n)
        {
            const double sine = std::sin(2.0 * pi * 220.0 * n / rig.sampleRate);
            // The gain is found by dividing by the sine, which blows up errors near its zeros.
            // With 0.95 as the limit an error grows by at most about 5 percent, and about a fifth
            // of the samples remain.
            if (std::abs(sine) < 0.95)
                continue;
            const double v = static_cast<double>(n) / length;
            double expected = v;
            if (attack >= 0.1)
                expected = mappedGain(v);
            else if (attack > 0.025)
                expected = y * (v - mappedGain(v)) + mappedGain(v);
            // The factor of the centre pan on one side, 1/6 in all, as in the level cases above.
            expected *= std::sqrt(0.5) * headroom;
            const double measured = x[size_t(n)] / sine;
            EXPECT_NEAR(measured, expected, 1e-3 * expected) << n;
            ++checked;
        }
        // Keeps the loop from passing without having compared anything. For the shortest attack,
        // 1200 samples, about 180 of the 900 visited lie near a crest and more than 150 are asked
        // for.
        EXPECT_GT(checked, length / 8);
    }
}

TEST(VoiceRender, ReleaseEndsInExactSilenceAndClearsTheVoice)
{
    Rig rig;
    rig.noteOn(60);
    rig.render(4800);
    rig.noteOff(60);
    rig.clearOutput();
    // Small blocks of 64, so the end of the release falls in a block of its own and many blocks
    // follow in which the voice must stay silent.
    rig.render(9600, 64);
    const auto& x = rig.out[0];
    // The index of the last sample that is not exactly zero. It stays 0 if the output is all
    // silence, and then the check of the release time fails.
    size_t last = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            last = i;
    // The envelope reaches 0 after its 0.1 s release; nothing after it.
    EXPECT_NEAR(static_cast<double>(last) / rig.sampleRate, 0.1, 0.002);
    for (size_t i = last + 1; i < x.size(); ++i)
        ASSERT_EQ(x[i], 0.0f) << i;
    // Silence alone is not enough: the voice must be free again and gone from the note order, or
    // it would still count among the sounding ones.
    EXPECT_EQ(rig.activeVoices(), 0);
    EXPECT_TRUE(rig.handler().noteOrder.empty());
}

TEST(VoiceRender, AStolenVoiceFadesOverFiveMillisecondsAndIsCleared)
{
    Rig rig;
    rig.set("MaxNumVoices", 3);
    rig.noteOn(50);
    // Note 50 gets a block to itself, so it is the oldest of the three beyond doubt and stands at
    // the front of noteOrder.
    rig.render(64);
    rig.noteOn(55);
    rig.noteOn(60);
    rig.render(4800, 64);
    QXVTessalySynthVoice* oldest = rig.handler().noteOrder.front();
    ASSERT_EQ(oldest->getCurrentlyPlayingNote().initialNote, 50);
    const double sustained = oldest->outputGainModule.ampLevel;
    EXPECT_NEAR(sustained, headroom, 1e-6);
    // No new note is needed for the steal: lowering the limit below the three sounding voices
    // makes the next block fade the oldest one.
    rig.set("MaxNumVoices", 2);
    // One sample per block, so the level can be read after each sample of the fade. It falls as a
    // squared sine over 240 samples, 5 ms at 48 kHz: the full level at n = 0, half of it at n =
    // 120, and nearly 0 at n = 239. Until then the voice has to count as active.
    for (int n = 0; n < 240; ++n)
    {
        rig.render(1, 1);
        ASSERT_TRUE(oldest->isActive()) << n;
        const double s = std::sin(pi / 2.0 * (1.0 - n / 240.0));
        EXPECT_NEAR(oldest->outputGainModule.ampLevel, sustained * s * s, 1e-5) << n;
    }
    rig.render(2, 1);
    EXPECT_FALSE(oldest->isActive());
    EXPECT_EQ(rig.activeVoices(), 2);
}

//==============================================================================
TEST(VoicePitch, NotesPlayTheirFrequencies)
{
    Rig rig;
    for (const int note : {57, 69, 81})
    {
        rig.noteOn(note);
        rig.render(2048);
        EXPECT_NEAR(cents(rig.measuredPitch(), noteHz(note)), 0.0, 0.1) << note;
        rig.noteOff(note);
        // 0.2 s is longer than the 0.1 s release, so the next note is measured alone.
        rig.render(9600);
    }
}

struct TuningCase
{
    // Mode 0 adds octave, semitone and fine tuning to the played key, mode 1 starts from note 60
    // whatever the key, and mode 2 applies the ratio. The cases below show the values.
    int mode;
    float octave, semitone, fine, ratio;
    double expectedHz;
};

class VoiceTuning : public ::testing::TestWithParam<TuningCase>
{
};

TEST_P(VoiceTuning, OffsetsAndModes)
{
    const auto c = GetParam();
    Rig rig;
    rig.set("Wavetable1TuningMode", c.mode);
    rig.setParameter("Wavetable1OctaveTune", c.octave);
    rig.setParameter("Wavetable1SemitoneTune", c.semitone);
    rig.setParameter("Wavetable1FineTune", c.fine);
    rig.setParameter("Wavetable1RatioTuning", c.ratio);
    rig.render(1024);
    rig.noteOn(57);
    rig.render(2048);
    EXPECT_NEAR(cents(rig.measuredPitch(), c.expectedHz), 0.0, 0.1);
}

// All cases hold note 57, 220 Hz. In mode 0 the offsets add up to 12 + 3 + 0.5 = 15.5 semitones, a
// factor of 2.4481 and so 538.6 Hz. In mode 2 a ratio of 1 doubles the frequency and -1 halves it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceTuning,
    ::testing::Values(TuningCase{0, 1, 3, 50, 0, 220.0 * 2.4481071},
                      // Free note 60, the semitone ignored.
                      TuningCase{1, 1, 3, 50, 0, noteHz(60) * std::pow(2.0, 12.5 / 12.0)},
                      TuningCase{2, 0, 0, 0, 1, 440.0}, TuningCase{2, 0, 0, 0, -1, 110.0}));

// Tuning mode 3 plays the scale degree the offset selects, counted from the
// manipulator's root near middle C; a new root reaches the voices at the next block.
TEST(VoicePitch, ScaleTuningFollowsTheManipulatorsScale)
{
    Rig rig;
    auto& manipulator = rig.node(51)->nodeState;
    manipulator.setProperty("ScaleRoot", 0, nullptr);
    manipulator.setProperty("ScaleType", 0, nullptr);
    rig.set("Wavetable1TuningMode", 3);
    // The offset counts from 0 at the root, so 2 is the third note of the scale: C, D, E.
    rig.setParameter("Wavetable1ScaleTuningOffset", 2.0f);
    rig.render(1024);
    rig.noteOn(57);
    rig.render(2048);
    EXPECT_NEAR(cents(rig.measuredPitch(), 329.6275569128699), 0.0, 0.1) << "C major, degree 2: E4";

    // D major: D4 E4 F#4.
    manipulator.setProperty("ScaleRoot", 2, nullptr);
    rig.render(2048);
    EXPECT_NEAR(cents(rig.measuredPitch(), noteHz(66)), 0.0, 0.1) << "D major, degree 2: F#4";

    // A minor: A3 B3 C4.
    manipulator.setProperty("ScaleRoot", 9, nullptr);
    manipulator.setProperty("ScaleType", 1, nullptr);
    rig.render(2048);
    EXPECT_NEAR(cents(rig.measuredPitch(), noteHz(60)), 0.0, 0.1) << "A minor, degree 2: C4";
}

// The flanger's provider: root, the stored type as a seven-step type, the major mask.
TEST(SynthBlock, TheSlideNodeTakesTheModWheelSettingEachBlock)
{
    Rig rig;
    auto* slide = dynamic_cast<QXVMidiModSlideModWheelNode*>(rig.node(47));
    ASSERT_NE(slide, nullptr);
    // The first round expects the flag to be off at the start, and each later one flips it. So
    // each round sees both the old value before the block and the new one after it.
    for (const bool on : {true, false, true})
    {
        rig.set("AddModWheelToMPESlide", on);
        EXPECT_NE(slide->addModWheelToSlide.load(), on) << "not before the block";
        rig.render(64);
        EXPECT_EQ(slide->addModWheelToSlide.load(), on);
    }
}

TEST(SynthBlock, EveryNodeTakesTheKeyModSettingEachBlock)
{
    Rig rig;
    const auto nodes = rig.processor.getGraph()->getAllNodes();
    ASSERT_GT(nodes.size(), 100);
    // One handler for each node of the graph, so a node left out of the gathering shows up here as
    // well as in the loop below.
    EXPECT_EQ(rig.handler().numKeyModHandlers, nodes.size());
    for (const bool on : {true, false, true})
    {
        rig.set("MPEKeyModsActive", on);
        // Setting the property must not reach a handler by itself: up to the next block each of
        // them still holds the opposite value.
        for (auto* node : nodes)
            ASSERT_NE(node->voicedModsHandler->mpeKeyModsActive.load(), on)
                << node->moduleNumber << ": not before the block";
        rig.render(64);
        for (auto* node : nodes)
            ASSERT_EQ(node->voicedModsHandler->mpeKeyModsActive.load(), on) << node->moduleNumber;
    }
    // A second prepare gathers the same handlers once more, not twice.
    rig.synth().prepareToPlay(44100.0, 256);
    EXPECT_EQ(rig.handler().numKeyModHandlers, nodes.size());
}

TEST(SynthBlock, FlangerScaleProviderMapsTheManipulatorsType)
{
    Rig rig;
    auto& manipulator = rig.node(51)->nodeState;
    // The steps 0, 2, 4, 5, 7, 9 and 11 of the twelve are set. The cases expect this mask for each
    // stored type, though the type that is returned changes.
    const QXVScale::Settings major{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
    // A stored root past the octave wraps: 14 comes back as 2. A type below 0 comes back as 0. The
    // remaining rows fix which type number is handed out for a stored one.
    const struct
    {
        int storedRoot, storedType, root, type;
    } cases[] = {{3, 14, 3, 1}, {3, -5, 3, 0},    {7, 25, 7, 18},
                 {0, 9, 0, 0},  {11, 13, 11, 13}, {14, 16, 2, 1}};
    for (const auto& c : cases)
    {
        manipulator.setProperty("ScaleRoot", c.storedRoot, nullptr);
        manipulator.setProperty("ScaleType", c.storedType, nullptr);
        const auto provided = rig.synth().getFlangerScale();
        EXPECT_EQ(provided.root, c.root) << c.storedRoot;
        EXPECT_EQ(provided.type, c.type) << c.storedType;
        EXPECT_EQ(provided.mask, major) << c.storedType;
    }
    // Stored values that are no numbers read as the keys' defaults.
    manipulator.setProperty("ScaleRoot", "abc", nullptr);
    manipulator.setProperty("ScaleType", std::nan(""), nullptr);
    EXPECT_EQ(rig.synth().getFlangerScale().root, 0);
    EXPECT_EQ(rig.synth().getFlangerScale().type, 0);
}

TEST(SynthBlock, ABendRangeChangeHandsTheInstrumentOneNewLayout)
{
    // Counts the layouts the instrument announces, so a change that is handed over twice, or again
    // in a later block without need, is seen.
    Rig rig;
    struct Layouts : QXVMPEInstrument::Listener
    {
        void zoneLayoutChanged() override { ++count; }
        int count = 0;
    } layouts;
    auto& instrument = *rig.handler().instrument;
    instrument.addListener(&layouts);
    auto& glide = rig.node(46)->nodeState;
    // Each row gives the stored range, the master range expected from it and the running count of
    // layouts. The stored 2 is already in force and brings no new layout, and neither does the
    // second 12. Out-of-range values are clamped: 200 becomes 96 and -4 becomes 0, and each still
    // counts as one change.
    const struct
    {
        int stored, master, layoutsAfter;
    } steps[] = {{2, 2, 0}, {12, 12, 1}, {12, 12, 1}, {200, 96, 2}, {-4, 0, 3}, {2, 2, 4}};
    for (const auto& step : steps)
    {
        glide.setProperty("PitchBendRangeSemitone", step.stored, nullptr);
        rig.render(512);
        const auto layout = instrument.getZoneLayout();
        EXPECT_EQ(layouts.count, step.layoutsAfter) << step.stored;
        EXPECT_EQ(layout.getLowerZone().numMemberChannels, 15) << step.stored;
        // The setting moves the master channel's range only; the member channels keep 48
        // semitones.
        EXPECT_EQ(layout.getLowerZone().perNotePitchbendRange, 48) << step.stored;
        EXPECT_EQ(layout.getLowerZone().masterPitchbendRange, step.master) << step.stored;
        EXPECT_FALSE(layout.getUpperZone().isActive()) << step.stored;
    }
    // The listener is a local declared after the rig and is destroyed before it, so it must leave
    // the instrument's list while both still exist.
    instrument.removeListener(&layouts);
}

TEST(VoicePitch, MasterAndMemberChannelBendsAfterTheirRamp)
{
    // Channel 1 is the master of the lower zone and channel 2 one of its members, the one the note
    // plays on. A full bend is 12 semitones on the master and 48 on the member, so 110 Hz goes to
    // 220 Hz in one case and to 1760 Hz in the other.
    for (const int channel : {1, 2})
    {
        SCOPED_TRACE(channel);
        Rig rig;
        rig.node(46)->nodeState.setProperty("PitchBendRangeSemitone", 12, nullptr);
        rig.noteOn(45, 2);
        rig.render(1024);
        EXPECT_EQ(rig.handler().zoneLayout.getLowerZone().masterPitchbendRange, 12);
        // The top of the wheel's 14-bit range, a full bend upwards.
        rig.pitchWheel(channel, 16383);
        // The 12.5 ms bend ramp (600 samples) is over before the measurement.
        rig.render(1024);
        EXPECT_NEAR(cents(rig.measuredPitch(), 110.0 * (channel == 1 ? 2.0 : 16.0)), 0.0, 0.1);
    }
}

//==============================================================================
TEST(VoiceRender, DirectOutSkipsTheMixAndTakesTheAmpGain)
{
    Rig rig;
    rig.set("Wavetable1DirectOutActive", true);
    rig.render(512);
    rig.noteOn(21);
    rig.render(4800);
    rig.clearOutput();
    rig.render(9600);
    EXPECT_EQ(rig.maxAbs(0, 0, 9600), 0.0f);
    EXPECT_EQ(rig.maxAbs(1, 0, 9600), 0.0f);
    // The same peak the level test expects on channels 0 and 1 at the centre: the sound has moved
    // to the other pair in full and is not split between them.
    EXPECT_NEAR(rig.maxAbs(2, 0, 9600), 1.0 / 6.0, 1e-5);
    EXPECT_NEAR(rig.maxAbs(3, 0, 9600), 1.0 / 6.0, 1e-5);
}

TEST(VoiceRender, SoloOnTheSecondOscillatorSilencesTheFirstOverFiftyMilliseconds)
{
    Rig rig(44100.0, 441);
    rig.noteOn(21);
    rig.render(4410);
    EXPECT_GT(rig.synth().publishedLevel(0), 0.01f);
    rig.set("Wavetable2SoloActive", true);
    // The next control tick starts the 2205-sample ramp of the solo stage.
    rig.render(256 + 2205);
    // One more block that lies wholly after the ramp: the published level can be an exact 0 only
    // if no sample of the fade is left in what it covers.
    rig.render(441);
    EXPECT_EQ(rig.synth().publishedLevel(0), 0.0f);
    rig.set("Wavetable2SoloActive", false);
    rig.render(4410);
    EXPECT_GT(rig.synth().publishedLevel(0), 0.01f);
}

TEST(VoiceRender, SourcesRoutedThroughPassingFiltersSumAsTheUnfilteredSource)
{
    // Both filters take the same oscillator, once in series and once in parallel. The result has
    // to be the plain 1/6 in both layouts; a parallel path that simply added two full copies would
    // give 1/3.
    for (const bool parallel : {false, true})
    {
        SCOPED_TRACE(parallel);
        Rig rig;
        rig.set("Filter1Active", true);
        rig.set("Filter2Active", true);
        rig.set("Filter1_ProcessTable1", true);
        rig.set("Filter2_ProcessTable1", true);
        rig.set("Filter1Mode", -1);
        rig.set("Filter2Mode", -1);
        rig.set("VoiceFiltersParallel", parallel);
        rig.render(512);
        rig.noteOn(21);
        rig.render(4800);
        rig.clearOutput();
        rig.render(9600);
        EXPECT_NEAR(rig.maxAbs(0, 0, 9600), 1.0 / 6.0, 1e-4);
    }
}

//==============================================================================
TEST(VoiceModulation, SecondWavetableLanesAlignWithTheFirstsVoices)
{
    Rig rig;
    rig.set("Wavetable1ModSource", 3);
    rig.set("Wavetable2Active", true);
    rig.setParameter("Wavetable1UnisonCount", 4);
    rig.setParameter("Wavetable2UnisonCount", 5);
    rig.noteOn(60);
    rig.render(512);
    auto& voice = *rig.handler().noteOrder.back();
    auto& source = voice.wavetable2Module.oscillator.wavetable;
    // Hand-written values make each lane recognisable: lane j holds j + 1 on the left and its
    // negative on the right, so a shifted lane or a swapped side shows at once.
    for (size_t j = 0; j < 16; ++j)
    {
        source.voiceOutput[j] = static_cast<float>(j + 1);
        source.voiceOutputRight[j] = -static_cast<float>(j + 1);
    }
    // Called directly and with no block in between, since rendering would write over the values
    // just placed in the lanes.
    voice.setModulationInput(0);
    const auto& input = voice.wavetable1Module.oscillator.wavetable;
    // Lane j of the input reads lane (j + 1) mod 16 of the source, and just the source's five
    // voices count. Lanes 0 to 3 therefore get 2 to 5, lane 15 gets the source's first voice with
    // 1, and the rest are 0.
    const float expected[16] = {2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (size_t j = 0; j < 16; ++j)
    {
        EXPECT_EQ(input.modInputLeft[j], expected[j]) << j;
        EXPECT_EQ(input.modInputRight[j], -expected[j]) << j;
    }
}

TEST(VoiceModulation, NoiseStaysInItsRange)
{
    for (const int type : {0, 1})
    {
        Rig rig;
        rig.set("Wavetable1ModSource", 7);
        rig.set("Wavetable1ModType", type);
        rig.setParameter("Wavetable1UnisonCount", 16);
        rig.noteOn(60);
        rig.render(512);
        auto& voice = *rig.handler().noteOrder.back();
        // The range depends on the modulation type: an eighth of full scale for type 0 and full
        // scale for type 1.
        const float bound = type == 0 ? 0.125f : 1.0f;
        float widest = 0.0f;
        for (int k = 0; k < 2000; ++k)
        {
            voice.setModulationInput(0);
            for (float x : voice.wavetable1Module.oscillator.wavetable.modInputLeft)
            {
                ASSERT_LE(std::abs(x), bound);
                widest = std::max(widest, std::abs(x));
            }
        }
        // The upper bound alone would also hold for silence. Over 2000 draws the noise has to come
        // within a tenth of its bound as well.
        EXPECT_GT(widest, 0.9f * bound);
    }
}

TEST(VoiceSettings, WithoutFMEveryModulationAmountIsZero)
{
    Rig rig;
    rig.setParameter("Wavetable1ModAmount", 0.5f);
    rig.render(512);
    // The settings are built on request from the current state, so the change of FMActive below
    // shows without rendering a block. The wavetable is numbered from 1 here, while pitchOffsetOf
    // counts the oscillators from 0.
    EXPECT_FLOAT_EQ(rig.handler().makeWavetableSettings(1).modAmount, 0.5f);
    rig.set("FMActive", false);
    EXPECT_EQ(rig.handler().makeWavetableSettings(1).modAmount, 0.0f);
    EXPECT_FLOAT_EQ(rig.handler().pitchOffsetOf(0), 0.0f);
}

TEST(VoiceSettings, PitchOffsetCountsTheSemitoneOnlyInTheFirstTuningMode)
{
    Rig rig;
    rig.setParameter("Wavetable1OctaveTune", 1);
    rig.setParameter("Wavetable1SemitoneTune", 3);
    rig.setParameter("Wavetable1FineTune", 50);
    rig.render(512);
    // 12 for the octave, 3 semitones and 0.5 for the fine tuning of 50. In mode 1 the 3 drops out
    // and 12.5 remains.
    EXPECT_FLOAT_EQ(rig.handler().pitchOffsetOf(0), 15.5f);
    rig.set("Wavetable1TuningMode", 1);
    EXPECT_FLOAT_EQ(rig.handler().pitchOffsetOf(0), 12.5f);
}

//==============================================================================
TEST(DisplayVoice, WhileNothingSoundsThePollBuildsTheRecordsAndTheBlockPostsNone)
{
    Rig rig(44100.0, 512);
    const int before = rig.handler().getNumDisplayRefreshes();
    rig.render(512 * 10);
    EXPECT_EQ(rig.handler().getNumDisplayRefreshes() - before, 0) << "the block did work for the display";
    // The poll returns true when it has built new records and false when it found nothing to do,
    // so the second call, with no change in between, has to return false.
    EXPECT_TRUE(rig.handler().pollDisplayVoice());
    EXPECT_FALSE(rig.handler().pollDisplayVoice()) << "nothing changed since the last poll";
    auto& oscillator = rig.handler().displayVoice->wavetable1Module.oscillator;
    EXPECT_FLOAT_EQ(oscillator.getBaseFrequency(), 10.0f);
    // The position the rig itself sets when it is built, so the poll has read the parameters
    // although no note was played.
    EXPECT_FLOAT_EQ(oscillator.lastSettings.position, 1.0f);

    // Knobs turned with no block rendered: the next poll takes them, the same
    // values the block would have built.
    struct Knob
    {
        const char* name;
        float plain;
    };
    for (const Knob knob : {Knob{"Wavetable1Pos", 0.3f}, Knob{"Wavetable1TimeWarp", 0.6f},
                            Knob{"Wavetable1SpectralWarp", 0.4f}})
        rig.setParameter(knob.name, knob.plain);
    EXPECT_TRUE(rig.handler().pollDisplayVoice());
    // A reference into the display voice, so it keeps showing what the poll built. The block
    // rendered next serves only to make the values for the comparison and must not be needed for
    // the display.
    const auto& shown = oscillator.lastSettings;
    rig.render(512);
    const auto built = rig.handler().makeWavetableSettings(1);
    EXPECT_FLOAT_EQ(shown.position, 0.3f);
    EXPECT_FLOAT_EQ(shown.position, built.position);
    EXPECT_FLOAT_EQ(shown.timeWarp, built.timeWarp);
    EXPECT_FLOAT_EQ(shown.spectralWarp, built.spectralWarp);
    EXPECT_EQ(shown.timeWarpMode, built.timeWarpMode);

    // While the latest voice sounds, its control ticks post the records.
    rig.noteOn(60);
    rig.render(512);
    // The count is taken after the note's first block, so whatever the start of the note posts is
    // left out. From there the ten blocks bring ten refreshes.
    const int sounding = rig.handler().getNumDisplayRefreshes();
    rig.render(512 * 10);
    EXPECT_EQ(rig.handler().getNumDisplayRefreshes() - sounding, 10);
}

// The display voice's sub plays A4 (note 69, 440 Hz) from the first poll,
// folded by its lock range from note 75 to 880 Hz, with its detune source
// at the rate of a sounding sub of that pitch.
TEST(DisplayVoice, TheSubPlaysA4FoldedIntoItsRange)
{
    Rig rig(48000.0, 512);
    rig.set("SmartSubActive", true);
    rig.setParameter("SmartOscNumPartials", 8.0f);
    rig.setParameter("SmartOscDetuneModRate", 0.2f);
    rig.render(512);
    ASSERT_TRUE(rig.handler().pollDisplayVoice());
    const auto& sub = rig.handler().displayVoice->smartSubModule.oscillator;
    EXPECT_EQ(sub.noteNumber, 69);
    EXPECT_FLOAT_EQ(sub.noteFrequency, 440.0f);
    // Note 69 lies below note 75 and is raised by an octave to note 81: the note itself keeps its
    // 440 Hz, while the partials and the fundamental stand at 880 Hz.
    EXPECT_FLOAT_EQ(sub.partials[0].baseFrequency, 880.0f);
    EXPECT_NEAR(sub.partials[0].sineLeft.frequency, 880.0f, 0.01f);
    EXPECT_FLOAT_EQ(sub.fundamental, 880.0f);

    rig.set("SmartOscSubRangeActive", true);
    rig.set("SmartOscSubRangeWrapNote", 75);
    // Note 81 is 880 Hz and already lies in the range, so it is not folded. The sounding sub and
    // the display's then share a fundamental, which makes their detune rates comparable.
    rig.noteOn(81);
    rig.render(512);
    ASSERT_FALSE(rig.handler().noteOrder.empty());
    const auto& heard = rig.handler().noteOrder.back()->smartSubModule.oscillator;
    EXPECT_FLOAT_EQ(heard.fundamental, 880.0f);
    EXPECT_FLOAT_EQ(sub.detuneLfoFrequency, heard.detuneLfoFrequency);
}

namespace
{
// The signed distance a-b on the circle of one cycle, in -0.5 .. 0.5.
double cycleDistance(double a, double b)
{
    // Takes the nearest whole number of cycles off the difference. From 0.95 to 0.05 the plain
    // difference is -0.9, floor(-0.4) is -1, and the result is +0.1: a short step forward over the
    // wrap. Longer distances are folded too, so 3.3 comes back as 0.3.
    const double d = a - b;
    return d - std::floor(d + 0.5);
}

// The detune source's phase as the sub's octave partial (partial 1, full
// depth) shows it at width 1: its left and right sines are detuned by
// depth x sine and depth x cosine of that phase. Cycles, -0.5 .. 0.5.
double shownDetunePhase(const QXVSmartSubOsc& o)
{
    // The ratio of each side's frequency to the undetuned one, in octaves, gives depth x sine on
    // the left and depth x cosine on the right. The depth is the same in both and cancels in
    // atan2, so the phase comes out without knowing it.
    const auto& p = o.partials[1];
    const double base = static_cast<double>(p.spec.harmonic) * static_cast<double>(p.baseFrequency);
    const double left = std::log2(static_cast<double>(p.sineLeft.frequency) / base);
    const double right = std::log2(static_cast<double>(p.sineRight.frequency) / base);
    return std::atan2(left, right) / (2.0 * juce::MathConstants<double>::pi);
}

// A note whose sub plays the display voice's fundamental (its A4, folded
// into the range from note 75, is note 81), eight partials of the first
// table, Detune full with its rate at 0.2 and width 1.
void playDetunedSub(Rig& rig)
{
    rig.set("SmartSubActive", true);
    rig.set("SmartOscConfigType", 0);
    rig.set("SmartOscSubRangeActive", true);
    rig.set("SmartOscSubRangeWrapNote", 75);
    rig.setParameter("SmartOscNumPartials", 8.0f);
    rig.setParameter("SmartOscDetuneAmount", 1.0f);
    rig.setParameter("SmartOscDetuneModRate", 0.2f);
    rig.setParameter("SmartOscWidth", 1.0f);
    // The note is only queued here; the sub starts with the next render. Callers have to render
    // before they look for the voice in noteOrder.
    rig.noteOn(81);
}
} // namespace

// The display voice's sub moves on by the samples that passed since its last
// step, however often the editor polls: over the same stretch of rendering
// its detune source travels as far as the sounding voice's, both in its
// phase and in the detune its partials show.
TEST(DisplayVoice, TheSubsDetuneTravelsAsFarAsTheSoundingVoicesOverTheSameSamples)
{
    struct Case
    {
        const char* name;
        int blocksPerPoll; // 0: no poll until the last block
        // At 512 samples a block and 48 kHz, 300 blocks are 3.2 s and 170 blocks are the 1.8 s
        // named in the last case.
        int blocks;
    };
    const Case cases[] = {
        {"a poll each block (frames as fast as the refreshes)", 1, 300},
        {"a poll each fourth block (records missed between frames)", 4, 300},
        {"no poll for 1.8 s (the editor closed)", 0, 170},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(48000.0, 512);
        auto& handler = rig.handler();
        playDetunedSub(rig);
        // Four rounds of block and poll start the note and bring the settings to both subs before
        // any position is noted. The comparison makes sense only while both fundamentals agree,
        // which is asserted right after.
        const auto settle = [&]
        {
            for (int i = 0; i < 4; ++i)
            {
                rig.render(512);
                handler.pollDisplayVoice();
            }
        };
        settle();
        ASSERT_FALSE(handler.noteOrder.empty());
        // References to the live oscillators, so each later read sees the phase as it stands then.
        const auto& shown = handler.displayVoice->smartSubModule.oscillator;
        const auto& heard = handler.noteOrder.back()->smartSubModule.oscillator;
        ASSERT_NEAR(shown.fundamental / heard.fundamental, 1.0f, 1.0e-4f);
        ASSERT_GT(heard.detuneLfoFrequency, 0.0f);

        double lastShownPhase = shown.detuneLfo.phase, lastHeardPhase = heard.detuneLfo.phase;
        double lastShownDetune = shownDetunePhase(shown), lastHeardDetune = shownDetunePhase(heard);
        double shownPhaseTravel = 0.0, heardPhaseTravel = 0.0, shownDetuneTravel = 0.0,
               heardDetuneTravel = 0.0;
        // Adds up the signed steps, so the travel counts on past a full cycle while the phase
        // itself wraps. A step is read correctly only while it is shorter than half a cycle; a
        // longer one loses whole cycles.
        const auto follow = [](double& last, double now, double& travel)
        {
            travel += cycleDistance(now, last);
            last = now;
        };
        const auto pollAndFollow = [&]
        {
            handler.pollDisplayVoice();
            follow(lastShownPhase, shown.detuneLfo.phase, shownPhaseTravel);
            follow(lastShownDetune, shownDetunePhase(shown), shownDetuneTravel);
        };
        for (int block = 1; block <= c.blocks; ++block)
        {
            rig.render(512);
            // The sounding voice is followed after each block, whether or not a poll comes, so
            // that its steps stay short and its travel is complete.
            follow(lastHeardPhase, heard.detuneLfo.phase, heardPhaseTravel);
            follow(lastHeardDetune, shownDetunePhase(heard), heardDetuneTravel);
            if (c.blocksPerPoll > 0 && block % c.blocksPerPoll == 0)
                pollAndFollow();
        }
        if (c.blocksPerPoll == 0)
            pollAndFollow();
        // The detune the partials show follows the phase of the step before
        // (the source is read, then moved on): two more frames show the last.
        for (int i = 0; i < 2; ++i)
        {
            rig.render(512);
            follow(lastHeardPhase, heard.detuneLfo.phase, heardPhaseTravel);
            follow(lastHeardDetune, shownDetunePhase(heard), heardDetuneTravel);
            pollAndFollow();
        }

        // Travel in samples of the sounding voice's detune source; the display
        // trails the voice by at most about a refresh and a block.
        const double cyclesPerSample = heardPhaseTravel / (512.0 * (c.blocks + 2));
        EXPECT_NEAR(cyclesPerSample, 2.0 * static_cast<double>(heard.detuneLfoFrequency) / 48000.0, 1.0e-7)
            << "the sounding voice's detune source runs at twice its frequency";
        const double refresh = handler.displayRefreshInterval;
        // The detune gets the wider limit because it lags the phase by a further step, as the
        // partials show the phase from before the last move.
        const double phaseTolerance = refresh + 2.0 * 512.0;
        const double detuneTolerance = 2.0 * refresh + 5.0 * 512.0;
        if (c.blocksPerPoll > 0)
        {
            // With regular polls the display's steps stay short enough for its whole travel to be
            // known, so the full distances are compared and a lost whole cycle would be noticed.
            EXPECT_NEAR(shownPhaseTravel / cyclesPerSample, heardPhaseTravel / cyclesPerSample,
                        phaseTolerance);
            EXPECT_NEAR(shownDetuneTravel / cyclesPerSample, heardDetuneTravel / cyclesPerSample,
                        detuneTolerance);
        }
        else
        {
            // After one step a display that stood still would stand 0.4 cycles off.
            ASSERT_GT(std::abs(cycleDistance(heardPhaseTravel, 0.0)), 0.25);
            // Here the first poll takes some 170 blocks in one step, and whole cycles of it are
            // lost in the display's sum. Only the position within a cycle can be compared, so both
            // travels are folded before the difference is turned into samples.
            EXPECT_NEAR(cycleDistance(shownPhaseTravel, heardPhaseTravel) / cyclesPerSample, 0.0,
                        phaseTolerance);
            EXPECT_NEAR(cycleDistance(shownDetuneTravel, heardDetuneTravel) / cyclesPerSample, 0.0,
                        detuneTolerance);
        }
    }
}

// Ten minutes of refreshes that no poll took reach the display's sub as one
// step of their whole length (where a sounding voice's detune source would
// stand after them), and a count past what an int holds is one bounded step.
TEST(DisplayVoice, ALongUnpolledStretchIsOneStepOfItsLength)
{
    Rig rig(48000.0, 512);
    auto& handler = rig.handler();
    playDetunedSub(rig);
    for (int i = 0; i < 4; ++i)
    {
        rig.render(512);
        handler.pollDisplayVoice();
    }
    const auto& shown = handler.displayVoice->smartSubModule.oscillator;
    const double perSample = static_cast<double>(shown.detuneLfoFrequency) / 48000.0;
    ASSERT_GT(perSample, 0.0);

    // The refreshes of ten minutes of rendering, then the next frame's poll.
    const double before = shown.detuneLfo.phase;
    // What earlier blocks had counted but not yet handed over becomes part of the coming step, so
    // it must be read before the refreshes below and added to the expected distance.
    const int pending = handler.displayRefreshCounter; // counted since the records taken last
    const int tenMinutes = 48000 * 600;
    handler.refreshDisplayVoice(tenMinutes);
    // This second, short refresh belongs to the next frame. Its 64 samples are not in the expected
    // distance, which is made of the pending samples and the ten minutes alone.
    handler.refreshDisplayVoice(64);
    ASSERT_TRUE(handler.pollDisplayVoice());
    // The source moves at twice its frequency, hence the factor 2. The sum is formed in double,
    // and cycleDistance then drops the many whole cycles on both sides.
    const double travelled = 2.0 * perSample * (static_cast<double>(pending) + tenMinutes);
    EXPECT_NEAR(cycleDistance(shown.detuneLfo.phase, before + travelled), 0.0, 1.0e-6)
        << "twice the source's frequency over the whole stretch";

    // More than 2^31 samples counted between two polls.
    for (int i = 0; i < 5; ++i)
        handler.refreshDisplayVoice(1 << 30);
    handler.refreshDisplayVoice(64);
    ASSERT_TRUE(handler.pollDisplayVoice());
    // No exact position is asked for after such a stretch. The phase has to lie within one cycle,
    // and the frequencies derived from it have to be finite numbers.
    EXPECT_GE(shown.detuneLfo.phase, 0.0);
    EXPECT_LT(shown.detuneLfo.phase, 1.0);
    for (const auto& partial : shown.partials)
    {
        EXPECT_TRUE(std::isfinite(partial.sineLeft.frequency));
        EXPECT_TRUE(std::isfinite(partial.sineRight.frequency));
    }
}

TEST(VoiceRender, ZeroSampleBlockOnlyMovesTheBendTarget)
{
    Rig rig;
    rig.noteOn(60);
    rig.render(512);
    auto& voice = *rig.handler().noteOrder.back();
    const int counter = voice.controlCounter;
    juce::AudioBuffer<float> buffer(4, 16);
    // The call goes straight to the voice with a length of 0. The control counter has to stay
    // where it was, or empty blocks would bring the next control tick forward.
    voice.renderNextBlock(buffer, 0, 0);
    EXPECT_EQ(voice.controlCounter, counter);
}

TEST(VoiceRender, ControlIntervalOneMakesEverySampleATick)
{
    Rig rig;
    auto& mods = *rig.node(44)->voicedModsHandler;
    ASSERT_TRUE(mods.onAdvanceVoice);
    int ticks = 0;
    auto advance = mods.onAdvanceVoice;
    // The wrapper counts the control ticks and passes each call on, so the node goes on working.
    // With a single note sounding, one call stands for one tick.
    mods.onAdvanceVoice = [&](int voice, const QXVNoteLevelModulationInfo& info)
    {
        ++ticks;
        advance(voice, info);
    };
    // Set on the whole pool, since it is not known beforehand which voice the note will get.
    for (auto* voice : rig.handler().voices)
        voice->controlInterval = 1;
    rig.noteOn(60);
    rig.render(512);
    const int first = ticks;
    // The note's first block is allowed a few ticks fewer than its 512 samples; the second block
    // has to show exactly one per sample.
    EXPECT_GE(first, 500);
    rig.render(512);
    EXPECT_EQ(ticks - first, 512);

    // Another rate index restarts every voice's interval.
    for (auto* voice : rig.handler().voices)
        voice->applyControlRate(2);
    const int interval = rig.handler().noteOrder.back()->controlInterval;
    ASSERT_GT(interval, 1);
    const int before = ticks;
    // Eight whole intervals, rendered right after the restart, have to hold exactly eight ticks,
    // whatever interval the rate index stands for.
    rig.render(interval * 8);
    EXPECT_EQ(ticks - before, 8);
    // The wrapper refers to the locals ticks and advance, which are destroyed before the rig, so
    // the node gets its own callback back first.
    mods.onAdvanceVoice = advance;
}

TEST(VoiceRender, NotesOnTheAudioThreadAllocateNothing)
{
    Rig rig;
    rig.set("Wavetable2Active", true);
    rig.setParameter("Wavetable1UnisonCount", 4);
    // One note is played and released before the count starts, so whatever its first use sets up
    // is not measured.
    rig.noteOn(60);
    rig.render(4096);
    rig.noteOff(60);
    rig.render(9600);
    juce::Random random(7);
    // All 200 blocks of MIDI are built ahead of the count, because adding events to a buffer may
    // allocate. What is left inside the count is processBlock alone.
    std::vector<juce::MidiBuffer> blocks(200);
    for (auto& midi : blocks)
    {
        const int note = 36 + random.nextInt(48);
        midi.addEvent(random.nextBool() ? juce::MidiMessage::noteOn(1, note, 0.8f)
                                        : juce::MidiMessage::noteOff(1, note),
                      random.nextInt(256));
    }
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 256);
    ScopedAllocationCount count;
    for (auto& midi : blocks)
        rig.synth().processBlock(buffer, midi);
    EXPECT_EQ(count.count(), 0u);
}
} // namespace

//==============================================================================
namespace
{
struct Event
{
    int position;
    juce::uint8 status, note, velocity;
    // Lets whole lists of events be compared in one expectation, which covers their order and
    // number as well as their bytes.
    bool operator==(const Event& o) const
    {
        return position == o.position && status == o.status && note == o.note && velocity == o.velocity;
    }
};

std::vector<Event> eventsOf(const juce::MidiBuffer& midi)
{
    std::vector<Event> events;
    // Walks the buffer in its own order, by sample position. A message of two bytes has no third
    // one to read, so its velocity is entered as 0.
    for (const auto meta : midi)
        events.push_back({meta.samplePosition, meta.data[0], meta.data[1],
                          meta.numBytes > 2 ? meta.data[2] : juce::uint8(0)});
    return events;
}

struct RewriteCase
{
    const char* name;
    int maxVoices;
    std::vector<Event> incoming;
    std::vector<Event> expected;
    std::vector<Event> nextBlock; // what the following (empty) block carries
    // The number of keys still held after both blocks, which tells a list that was cleared from
    // one that merely brought no return.
    int heldAfter;
};

class MidiRewrite : public ::testing::TestWithParam<RewriteCase>
{
};

// Keys 60 (channel 3, velocity 90) then 64 (channel 2, velocity 100) held in a first block.
TEST_P(MidiRewrite, ReturnsToTheLatestHeldKeyInMonoPlay)
{
    const auto& c = GetParam();
    Rig rig(48000.0, 512);
    auto& handler = rig.handler();
    rig.set("MaxNumVoices", c.maxVoices);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(3, 60, juce::uint8(90)), 0);
    // Key 64 comes ten samples later, so it is the latest and the one that sounds in mono play,
    // while 60 waits below it with its own channel and velocity.
    midi.addEvent(juce::MidiMessage::noteOn(2, 64, juce::uint8(100)), 10);
    handler.rewriteMidi(midi, 512);
    ASSERT_EQ(handler.heldNotes.size(), 2);

    juce::MidiBuffer block;
    for (const auto& e : c.incoming)
    {
        const juce::uint8 bytes[] = {e.status, e.note, e.velocity};
        block.addEvent(bytes, 3, e.position);
    }
    handler.rewriteMidi(block, 512);
    EXPECT_EQ(eventsOf(block), c.expected);
    juce::MidiBuffer next;
    // An empty block has to carry whatever the one before could not place, and nothing else.
    handler.rewriteMidi(next, 512);
    EXPECT_EQ(eventsOf(next), c.nextBlock);
    EXPECT_EQ(handler.heldNotes.size(), c.heldAfter);
}

// The status byte of a MIDI message holds the kind in its upper half and the channel minus 1 in
// its lower: 0x81 is a note-off on channel 2, 0x92 a note-on on channel 3, and 0xb1 a controller
// on channel 2.
constexpr juce::uint8 off2 = 0x81, on2 = 0x91, on3 = 0x92, off3 = 0x82, cc2 = 0xb1;

// Releasing 64 in mono play puts a note-on for 60 in its place, with that key's channel and
// velocity, and moves the release one sample later, from 100 to 101, so the new note starts before
// the old one ends. From sample 511 the release can only move to sample 0 of the next block. A
// note-on with velocity 0 counts as a release. Controllers 123 and 120 empty the list, so the
// release after them brings nothing back, and neither does it with two voices.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiRewrite,
    ::testing::Values(
        RewriteCase{
            "ReleaseMidBlock", 1, {{100, off2, 64, 0}}, {{100, on3, 60, 90}, {101, off2, 64, 0}}, {}, 1},
        RewriteCase{
            "ReleaseOnLastSample", 1, {{511, off2, 64, 0}}, {{511, on3, 60, 90}}, {{0, off2, 64, 0}}, 1},
        RewriteCase{"OlderKeyReleased", 1, {{100, off3, 60, 0}}, {{100, off3, 60, 0}}, {}, 1},
        RewriteCase{"BothReleased",
                    1,
                    {{100, off2, 64, 0}, {200, off3, 60, 0}},
                    {{100, off2, 64, 0}, {200, off3, 60, 0}},
                    {},
                    0},
        RewriteCase{
            "VelocityZeroNoteOn", 1, {{100, on2, 64, 0}}, {{100, on3, 60, 90}, {101, on2, 64, 0}}, {}, 1},
        RewriteCase{"TwoVoices", 2, {{100, off2, 64, 0}}, {{100, off2, 64, 0}}, {}, 1},
        RewriteCase{"AllNotesOff",
                    1,
                    {{50, cc2, 123, 0}, {100, off2, 64, 0}},
                    {{50, cc2, 123, 0}, {100, off2, 64, 0}},
                    {},
                    0},
        RewriteCase{"AllSoundOff",
                    1,
                    {{50, cc2, 120, 0}, {100, off2, 64, 0}},
                    {{50, cc2, 120, 0}, {100, off2, 64, 0}},
                    {},
                    0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MidiRewrite, AFullHeldListDropsItsOldestKey)
{
    QXVHeldNotes held;
    // Three more keys than the list holds, so the notes 0, 1 and 2 fall out and 3 becomes the
    // oldest.
    for (int i = 0; i < QXVHeldNotes::capacity + 3; ++i)
        held.push({0x90, static_cast<juce::uint8>(i % 128), 100});
    EXPECT_EQ(held.size(), QXVHeldNotes::capacity);
    EXPECT_EQ(held.getNumDropped(), 3u);
    EXPECT_EQ(held.at(0).note, 3);
    held.removeNote(3);
    // Two entries go with one call: note numbers repeat after 128 pushes, so 3 went in at i = 3
    // and again at i = 131.
    EXPECT_EQ(held.size(), QXVHeldNotes::capacity - 2);
    EXPECT_EQ(held.at(0).note, 4);
}
} // namespace

//==============================================================================
namespace
{
// Two engines playing the same note; the first one's transport stops.
TEST(SynthTransport, AStopFadesOutStopsEveryVoiceAndFadesBackIn)
{
    for (const bool stopReset : {true, false})
    {
        SCOPED_TRACE(stopReset);
        // Both engines get the same notes and blocks, so the running one gives the sample-exact
        // reference for what the stopped one would have played.
        Rig stopped, running;
        for (auto* rig : {&stopped, &running})
        {
            rig->processor.getGlobalInfo()->setProperty("NODE_STOP_RESET", stopReset);
            rig->render(512);
            rig->noteOn(21);
            rig->render(4800);
            rig->clearOutput();
        }
        stopped.synth().setTransportPlaying(0);
        stopped.render(4096);
        running.render(4096);
        const auto& a = stopped.out[0];
        const auto& b = running.out[0];
        if (!stopReset)
        {
            // Without the reset setting a stop must leave no trace at all, hence exact equality
            // and a note that still sounds.
            for (size_t n = 0; n < a.size(); ++n)
                ASSERT_EQ(a[n], b[n]) << n;
            EXPECT_EQ(stopped.activeVoices(), 1);
            continue;
        }
        // The fade is a squared line over 1920 samples, 40 ms at 48 kHz: halfway, at n = 960, a
        // quarter of the signal is left.
        for (size_t n = 0; n < 1920; ++n)
        {
            const double fade = 1.0 - static_cast<double>(n) / 1920.0;
            ASSERT_NEAR(a[n], b[n] * fade * fade, 1e-6) << n;
        }
        // The voices end with the fade-out, so the fade back in has nothing to raise and the
        // output stays at exact zero.
        for (size_t n = 1920; n < a.size(); ++n)
            ASSERT_EQ(a[n], 0.0f) << n;
        EXPECT_EQ(stopped.activeVoices(), 0);
        EXPECT_TRUE(stopped.handler().heldNotes.empty());
    }
}

// The test signal keeps sounding through the reset, so both ramps show.
class SynthStopFades : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P(SynthStopFades, FadeOutAndBackInOverFortyMilliseconds)
{
    const auto [rate, length] = GetParam();
    Rig stopped(rate), running(rate);
    for (auto* rig : {&stopped, &running})
    {
        rig->processor.getGlobalInfo()->setProperty("NODE_STOP_RESET", true);
        rig->synth().setTestSignal(QXVTessalyNode::TestSignal::sine, 0.5f, 441.0f);
        rig->render(1024);
        rig->clearOutput();
    }
    stopped.synth().setTransportPlaying(0);
    stopped.render(8192);
    running.render(8192);
    const auto& a = stopped.out[0];
    const auto& b = running.out[0];
    const auto n = static_cast<size_t>(length);
    for (size_t i = 0; i < n; ++i)
    {
        const double fade = 1.0 - static_cast<double>(i) / length;
        ASSERT_NEAR(a[i], b[i] * fade * fade, 1e-6) << i;
    }
    // Silent from the end of the fade-out up to the next block, which fades back in over the same length.
    const size_t back = (n + 511) / 512 * 512;
    for (size_t i = n; i < back; ++i)
        ASSERT_EQ(a[i], 0.0f) << i;
    for (size_t i = 0; i < n; ++i)
    {
        const double fade = static_cast<double>(i) / length;
        ASSERT_NEAR(a[back + i], b[back + i] * fade * fade, 1e-6) << i;
    }
    // Once the fade-in is over the output is again equal to the reference bit for bit, so the test
    // signal ran on through the silence without losing its phase.
    for (size_t i = back + n; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

// 40 ms in samples at each rate: 0.04 x 48000 = 1920 and 0.04 x 44100 = 1764.
INSTANTIATE_TEST_SUITE_P(Rates, SynthStopFades,
                         ::testing::Values(std::tuple{48000.0, 1920}, std::tuple{44100.0, 1764}));

TEST(SynthTransport, AStartKeepsTheNotesUnlessARestartIsForced)
{
    for (const bool startReset : {false, true})
    {
        SCOPED_TRACE(startReset);
        Rig rig;
        rig.processor.getGlobalInfo()->setProperty("NODE_START_RESET", startReset);
        rig.render(512);
        rig.noteOn(60);
        rig.render(1024);
        ASSERT_EQ(rig.activeVoices(), 1);
        // The start is only noted here; the block after it carries out the restart, if there is
        // one.
        rig.synth().setTransportPlaying(1);
        rig.render(512);
        EXPECT_EQ(rig.activeVoices(), startReset ? 0 : 1);
        if (startReset)
        {
            // The settings outlive the processor: back to the default.
            rig.processor.getGlobalInfo()->setProperty("NODE_START_RESET", false);
            continue;
        }
        // A changed tempo scale forces a restart, which cuts the notes.
        rig.synth().bpmScalarChanged = true;
        rig.render(512);
        EXPECT_EQ(rig.activeVoices(), 0);
        EXPECT_TRUE(rig.handler().heldNotes.empty());
    }
}

TEST(SynthTransport, AResetCutsTheNotesUnlessThePlayPositionJumped)
{
    Rig rig;
    rig.noteOn(60);
    rig.render(1024);
    // The argument says that the play position jumped, and in that case the note has to survive
    // the block.
    rig.synth().onReset(true);
    rig.render(512);
    EXPECT_EQ(rig.activeVoices(), 1);
    // A host reset without a jump arrives at the next block.
    rig.synth().reset();
    EXPECT_EQ(rig.activeVoices(), 1);
    rig.render(512);
    EXPECT_EQ(rig.activeVoices(), 0);
    EXPECT_TRUE(rig.handler().heldNotes.empty());
}

// The message comes after the prepare has returned, even when the host prepares on
// the message thread: the prepare runs under the graph's lock, which a listener may
// take, and a delivery inside it would take the bus's lock in the opposite order.
TEST(SynthBlock, EveryPrepareTellsTheBusOnceAfterItHasReturned)
{
    Rig rig;
    struct Prepares : QXVMessageListener
    {
        explicit Prepares(QXVProcessorInterface* p) : QXVMessageListener(p)
        {
            listenForMessage(QXVMessageNames::SYNTH_NODE_PREPARE_TO_PLAY);
        }
        void handleMessage(const QXVMessage*) override
        {
            // preparing is true only while the test is inside prepareToPlay, so a message
            // delivered from within that call is counted in duringPrepare, and one posted for
            // later is not.
            ++count;
            duringPrepare += preparing ? 1 : 0;
        }
        int count = 0, duringPrepare = 0;
        bool preparing = false;
    } listener(&rig.processor);
    runMessageLoopFor(20); // the rig's own prepare
    for (const double rate : {44100.0, 96000.0})
    {
        const int before = listener.count;
        listener.preparing = true;
        rig.synth().prepareToPlay(rate, 256);
        listener.preparing = false;
        // Runs the message loop so that the posted message arrives. Exactly one is expected for
        // each prepare, at either rate.
        runMessageLoopFor(20);
        EXPECT_EQ(listener.count - before, 1) << rate;
    }
    EXPECT_EQ(listener.duringPrepare, 0);
}

TEST(SynthBlock, FollowersAreFoundOnceWithTheirVoiceGain)
{
    Rig rig;
    auto& followers = rig.handler().followerNodes;
    ASSERT_FALSE(followers.empty());
    const auto count = followers.size();
    for (auto* follower : followers)
    {
        EXPECT_EQ(follower->voiceLevelGain.load(), 5.9999995f);
        // A marker value: a second prepare that searched for the followers again would set the
        // gain back, and the check at the end would not find 2.
        follower->voiceLevelGain.store(2.0f);
    }
    rig.synth().prepareToPlay(44100.0, 256);
    EXPECT_EQ(followers.size(), count);
    EXPECT_EQ(followers[0]->voiceLevelGain.load(), 2.0f);
}

TEST(SynthBlock, FollowerSourcesReachTheVoices)
{
    Rig rig;
    // The last row stores 15 and expects 12, so a selection past the end is held at the last one.
    // Of the values tried, only 3 is a source taken from the voices.
    auto* follower = rig.handler().followerNodes.at(0);
    for (const auto& [stored, selection, voiceSource] :
         {std::tuple{3, 3, true}, std::tuple{11, 11, false}, std::tuple{12, 12, false},
          std::tuple{15, 12, false}})
    {
        follower->nodeState.setProperty("FollowerSource", stored, nullptr);
        rig.render(64);
        // No note is played, so the selection has to reach the voices of the pool even while they
        // are silent; voice 5 stands for them.
        EXPECT_EQ(rig.handler().voices[5]->followerSources[0], selection) << stored;
        EXPECT_EQ(follower->followsVoiceSource.load(), voiceSource) << stored;
    }
}

TEST(SynthBlock, SilentSourcesPublishZero)
{
    Rig rig;
    rig.noteOn(60);
    rig.render(2048);
    EXPECT_GT(rig.synth().publishedLevel(0), 0.0f);
    EXPECT_EQ(rig.synth().publishedLevel(2), 0.0f); // oscillator B is off
    rig.noteOff(60);
    rig.render(9600);
    // The release ends within the 9600 samples. One more block, silent throughout, shows that the
    // published level falls to an exact 0 and does not keep its last value.
    rig.render(512);
    EXPECT_EQ(rig.synth().publishedLevel(0), 0.0f);
}
} // namespace

namespace
{
TEST(SynthBlock, FilterMappingSwitchesSetTheirRowsOnce)
{
    Rig rig;
    auto& synth = rig.synth();
    auto& parameters = synth.parameterHandler->parameters;
    parameters[QXVTessalyNode::filter1ResonanceRow]->setPlainValue(0.1f);
    parameters[QXVTessalyNode::filter1MorphRow]->setPlainValue(0.4f);
    // Both calls only leave a request, which the next block carries out: the resonance then reads
    // 0.5 and the morph 0, whatever was set before.
    synth.raisePendingResonance(1, -0.5f);
    synth.raisePendingMorph(1);
    rig.render(64);
    EXPECT_FLOAT_EQ(parameters[QXVTessalyNode::filter1ResonanceRow]->getPlainValue(), 0.5f);
    EXPECT_FLOAT_EQ(parameters[QXVTessalyNode::filter1MorphRow]->getPlainValue(), 0.0f);
    // With the requests used up, values set by hand have to survive the next block; a request that
    // stayed raised would overwrite them again.
    parameters[QXVTessalyNode::filter1ResonanceRow]->setPlainValue(0.2f);
    parameters[QXVTessalyNode::filter1MorphRow]->setPlainValue(0.3f);
    rig.render(64);
    EXPECT_FLOAT_EQ(parameters[QXVTessalyNode::filter1ResonanceRow]->getPlainValue(), 0.2f);
    EXPECT_FLOAT_EQ(parameters[QXVTessalyNode::filter1MorphRow]->getPlainValue(), 0.3f);
}
} // namespace

namespace
{
// What the host hears of parameter values: the last value of each index.
struct HostValues : juce::AudioProcessorListener
{
    explicit HostValues(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostValues() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        // The callback can come from whichever thread changes a parameter, so the map is touched
        // only under the lock, here and in the readers below.
        const std::lock_guard<std::mutex> hold(lock);
        last[index] = value;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    bool heard(int index)
    {
        const std::lock_guard<std::mutex> hold(lock);
        return last.count(index) > 0;
    }
    float valueOf(int index)
    {
        const std::lock_guard<std::mutex> hold(lock);
        // An index that was never reported would be entered with 0 here, so ask heard first.
        return last[index];
    }

    juce::AudioProcessor& processor;
    std::mutex lock;
    std::map<int, float> last;
};

// A filter type change whose rows the audio thread moves: the host is told of
// both new values, from the message thread.
TEST(SynthBlock, FilterMappingSwitchesOnTheAudioThreadReachTheHost)
{
    Rig rig;
    auto& synth = rig.synth();
    auto& resonance = *synth.parameterHandler->parameters[QXVTessalyNode::filter1ResonanceRow];
    auto& morph = *synth.parameterHandler->parameters[QXVTessalyNode::filter1MorphRow];
    ASSERT_TRUE(QXVVoiceFilterMappings::applyFilterMode(synth, 1, 10));
    rig.render(64);
    resonance.setPlainValue(0.3f);
    morph.setPlainValue(0.4f);
    runMessageLoopFor(20);

    HostValues host(rig.processor);
    ASSERT_TRUE(QXVVoiceFilterMappings::applyFilterMode(synth, 1, 40)); // the resonance range changes
    ASSERT_TRUE(QXVVoiceFilterMappings::applyFilterMode(synth, 1, 55)); // and the morph range
    runMessageLoopFor(20);
    {
        // Only what the audio thread's writes bring counts.
        const std::lock_guard<std::mutex> hold(host.lock);
        // The two mode changes were made on this thread and their messages have just been
        // delivered. Emptying the map here leaves only what the block below causes.
        host.last.clear();
    }
    // The block runs on a thread of its own, so its parameter writes do not come from the message
    // thread. The join ends it before this thread reads the values.
    std::thread audio([&] { rig.render(64); });
    audio.join();
    EXPECT_FLOAT_EQ(morph.getPlainValue(), 0.0f);

    const int resonanceIndex = resonance.getGlobalIndex(), morphIndex = morph.getGlobalIndex();
    // The news arrives through the message loop, which therefore has to run here; it stops as soon
    // as both indices were heard or the time is up.
    ASSERT_TRUE(dispatchUntil([&] { return host.heard(resonanceIndex) && host.heard(morphIndex); }, 5000))
        << "the host was not told";
    // The host deals in normalised values, so the comparison is with getValue and not with the
    // plain value.
    EXPECT_FLOAT_EQ(host.valueOf(resonanceIndex), resonance.getValue());
    EXPECT_FLOAT_EQ(host.valueOf(morphIndex), morph.getValue());
    EXPECT_NEAR(resonance.getPlainValue(), 0.3f, 1e-4f) << "the kept resonance, in the new range";
}

TEST(SynthBlock, TheSamplerLoopStartFollowsAMovedStartPhaseOnce)
{
    // Parameters are addressed by row in this list, so a row that moved would make the test, and
    // other code that uses the constants, reach the wrong parameter.
    EXPECT_EQ(QXVTessalyNode::samplerStartPhaseRow, 95);
    EXPECT_EQ(QXVTessalyNode::samplerLoopStartPhaseRow, 97);
    Rig rig;
    auto& parameters = rig.synth().parameterHandler->parameters;
    auto& loopStart = *parameters[QXVTessalyNode::samplerLoopStartPhaseRow];
    const auto loopStartValue = [&] { return loopStart.getValue(); };
    ASSERT_TRUE(rig.synth().getStateBool(QXVSynthKeys::SamplerSyncStandardAndLoopPhases)) << "on by default";

    rig.setParameter("SamplerStartPhase", 0.2f);
    rig.render(2048);
    EXPECT_NEAR(loopStartValue(), 0.2f, 1e-6f);

    // Set once: the loop start moved by hand stays while the start phase stands.
    loopStart.setValue(0.7f);
    rig.render(2048);
    EXPECT_NEAR(loopStartValue(), 0.7f, 1e-6f);

    rig.setParameter("SamplerStartPhase", 0.3f);
    rig.render(2048);
    EXPECT_NEAR(loopStartValue(), 0.3f, 1e-6f);

    // Without the setting the loop start is left alone.
    rig.set("SamplerSyncStandardAndLoopPhases", false);
    rig.setParameter("SamplerStartPhase", 0.6f);
    rig.render(2048);
    EXPECT_NEAR(loopStartValue(), 0.3f, 1e-6f);
}
} // namespace

// A wavetable held at silence by its level renders only while another source's
// modulation input reads it; once its level rises it plays again.
TEST(VoiceRender, ASilencedWavetableRendersOnlyWhileAnotherSourceReadsIt)
{
    for (const bool read : {false, true})
    {
        SCOPED_TRACE(read);
        Rig rig;
        rig.set("Wavetable2Active", true);
        rig.setParameter("Wavetable2Level", -48.0f);
        // Modulation source 3 makes the first wavetable read the second one, the only difference
        // between the two rounds.
        if (read)
            rig.set("Wavetable1ModSource", 3);
        rig.noteOn(60);
        rig.render(4800);
        auto& voice = *rig.handler().noteOrder.back();
        auto& lanes = voice.wavetable2Module.oscillator.wavetable.voiceOutput;
        // A marker the oscillator would overwrite with its first rendered sample. If 7 is still
        // there after the block, the wavetable was not rendered.
        lanes.fill(7.0f);
        rig.render(512);
        EXPECT_EQ(lanes[0] != 7.0f, read);

        rig.setParameter("Wavetable2Level", 0.0f);
        rig.render(4800);
        EXPECT_NE(lanes[0], 7.0f);
    }
}

// The block-wise render of settled spans gives exactly the per-sample path's
// output: two rigs play the same notes and changes, one with the spans off.
TEST(VoiceRender, SettledSpansMatchThePerSamplePathExactly)
{
    struct Case
    {
        const char* name;
        // setUp runs before the note starts, during while it is held, after the first 4800
        // samples. Either may be empty and is then skipped.
        std::function<void(Rig&)> setUp;
        std::function<void(Rig&)> during;
    };
    const std::vector<Case> cases{
        {"default frame", [](Rig& r) { r.setParameter("Wavetable1Pos", 0.0f); }, nullptr},
        {"unison 4", [](Rig& r) { r.setParameter("Wavetable1UnisonCount", 4.0f); }, nullptr},
        // The block path steps 4, 8 or 16 phase lanes by the count.
        {"unison 2", [](Rig& r) { r.setParameter("Wavetable1UnisonCount", 2.0f); }, nullptr},
        {"unison 7 detuned",
         [](Rig& r)
         {
             r.setParameter("Wavetable1UnisonCount", 7.0f);
             r.setParameter("Wavetable1UnisonDetune", 0.6f);
         },
         nullptr},
        {"unison 9", [](Rig& r) { r.setParameter("Wavetable1UnisonCount", 9.0f); }, nullptr},
        {"unison 16 spread",
         [](Rig& r)
         {
             r.setParameter("Wavetable1UnisonCount", 16.0f);
             r.setParameter("Wavetable1UnisonDetune", 0.4f);
             r.setParameter("Wavetable1UnisonSpread", 1.0f);
         },
         nullptr},
        {"two wavetables",
         [](Rig& r)
         {
             r.set("Wavetable2Active", true);
             r.setParameter("Wavetable2PhaseRandom", 0.0f);
         },
         nullptr},
        {"second silent",
         [](Rig& r)
         {
             r.set("Wavetable2Active", true);
             r.setParameter("Wavetable2PhaseRandom", 0.0f);
             r.setParameter("Wavetable2Level", -48.0f);
         },
         nullptr},
        {"level, pan and position move", nullptr,
         [](Rig& r)
         {
             r.setParameter("Wavetable1Level", -12.0f);
             r.setParameter("Wavetable1Pan", 0.5f);
             r.setParameter("Wavetable1Pos", 0.3f);
         }},
        {"pitch bend", nullptr, [](Rig& r) { r.pitchWheel(1, 12000); }},
        {"second note", nullptr, [](Rig& r) { r.noteOn(67); }},
        {"filter 1 on oscillator A",
         [](Rig& r)
         {
             r.set("Filter1Active", true);
             r.set("Filter1_ProcessTable1", true);
         },
         nullptr},
        {"both filters in parallel",
         [](Rig& r)
         {
             r.set("Filter1Active", true);
             r.set("Filter2Active", true);
             r.set("VoiceFiltersParallel", true);
             r.set("Filter1_ProcessTable1", true);
             r.set("Filter2_ProcessTable1", true);
         },
         nullptr},
        {"both filters in series on both wavetables, mixed",
         [](Rig& r)
         {
             r.set("Wavetable2Active", true);
             r.setParameter("Wavetable2PhaseRandom", 0.0f);
             r.set("Filter1Active", true);
             r.set("Filter2Active", true);
             r.set("Filter1_ProcessTable1", true);
             r.set("Filter1_ProcessTable2", true);
             r.set("Filter2_ProcessTable2", true);
             r.setParameter("Wavetable1UnisonCount", 7.0f);
             r.setParameter("Filter1DryWet", 0.5f);
         },
         nullptr},
        {"filter 2 alone on oscillator B, its cutoff and mix move",
         [](Rig& r)
         {
             r.set("Wavetable2Active", true);
             r.setParameter("Wavetable2PhaseRandom", 0.0f);
             r.set("Filter2Active", true);
             r.set("Filter2_ProcessTable2", true);
         },
         [](Rig& r)
         {
             r.setParameter("Filter2Cutoff", 800.0f);
             r.setParameter("Filter2DryWet", 0.3f);
         }},
        {"direct out", [](Rig& r) { r.set("Wavetable1DirectOutActive", true); }, nullptr},
        {"sustain at half", [](Rig& r) { r.setEnvelope(0.01f, 0.5f, 0.05f); }, nullptr},
        {"control rate 0", [](Rig& r) { r.set("VoiceControlRate", 0); }, nullptr},
        {"modulation amount", [](Rig& r) { r.setParameter("Wavetable1ModAmount", 0.5f); }, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::array<std::unique_ptr<Rig>, 2> rigs{std::make_unique<Rig>(), std::make_unique<Rig>()};
        // Only the second rig is forced onto the per-sample path; everything else about the two is
        // the same.
        for (auto& voice : rigs[1]->handler().voices)
            voice->settledSpansEnabled = false;
        for (auto& rig : rigs)
        {
            if (c.setUp)
                c.setUp(*rig);
            rig->noteOn(60);
            // Block lengths of 480, 333 and 512 let the settled spans begin and end at different
            // places, so their borders are tested along with their insides.
            rig->render(4800, 480);
            if (c.during)
                c.during(*rig);
            rig->render(4800, 333);
            rig->noteOff(60);
            // Only the case with the second note plays 67; in the others this release finds no
            // such note.
            rig->noteOff(67);
            rig->render(9600, 512);
        }
        for (size_t channel = 0; channel < 4; ++channel)
        {
            const auto& a = rigs[0]->out[channel];
            const auto& b = rigs[1]->out[channel];
            ASSERT_EQ(a.size(), b.size());
            // Differences are counted and reported once per channel, so a mismatch gives one line
            // with its extent and not thousands.
            size_t differing = 0;
            for (size_t i = 0; i < a.size(); ++i)
                differing += a[i] == b[i] ? 0 : 1;
            EXPECT_EQ(differing, 0u) << channel;
        }
        // A direct out plays on channels 2 and 3.
        EXPECT_GT(std::max(rigs[0]->maxAbs(0, 0, 4800), rigs[0]->maxAbs(2, 0, 4800)), 0.01f);
        // The release of the note lies well within the last 9600 samples, so both paths must have
        // freed their voices by now.
        EXPECT_EQ(rigs[0]->activeVoices(), 0);
        EXPECT_EQ(rigs[1]->activeVoices(), 0);
    }
}

// The voice filters' comb lines take memory only once their filter is on: off,
// no page of them is resident; switched on while a note plays, every page is
// (made resident by the switching thread), and the blocks after it allocate nothing.
TEST(VoiceRender, VoiceFilterLinesBecomeResidentOnlyWhenTheFilterIsOn)
{
    Rig rig;
    const auto residentShare = [&rig]
    {
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_t resident = 0, pages = 0;
        for (auto* voice : rig.handler().voices)
            for (auto* comb :
                 {&voice->filter1Module.filter.combBank.combA, &voice->filter1Module.filter.combBank.combB})
            {
                // Rounds up to whole pages, as the resident flags are given per page: 4097 bytes
                // in pages of 4096 make 2.
                const size_t count = (comb->delayLine.size() * sizeof(float) + page - 1) / page;
                std::vector<unsigned char> flags(count);
                // A line with no memory, or one the system cannot report on, is left out of the
                // share and does not count as absent.
                if (count == 0 || ::mincore(comb->delayLine.data(), count * page, flags.data()) != 0)
                    continue;
                pages += count;
                for (const auto flag : flags)
                    resident += (flag & 1) != 0 ? 1 : 0;
            }
        // With nothing measured the result is -1, which matches neither 0 nor 1, so the test
        // cannot pass on an empty measurement.
        return pages == 0 ? -1.0 : static_cast<double>(resident) / static_cast<double>(pages);
    };
    rig.noteOn(60);
    rig.render(4800);
    EXPECT_EQ(residentShare(), 0.0);

    rig.set("Filter1Active", true);
    rig.set("Filter1_ProcessTable1", true);
    // Read before another block is rendered, so the pages were made resident by the calls to set
    // on this thread and not by the rendering.
    EXPECT_EQ(residentShare(), 1.0);
    juce::AudioBuffer<float> buffer(rig.synth().getTotalNumOutputChannels(), 512);
    std::size_t allocations = 0;
    {
        const ScopedAllocationCount counter;
        for (int block = 0; block < 10; ++block)
        {
            buffer.clear();
            rig.synth().processBlock(buffer, rig.midi);
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    // The last block must still carry sound, so the ten blocks were rendered with a live note
    // running through the filter.
    EXPECT_GT(buffer.getMagnitude(0, 0, buffer.getNumSamples()), 0.01f);
}
