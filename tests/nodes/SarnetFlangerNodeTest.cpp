// The flanger node in the constructed engine: its place in every slot, the
// base frequency from the two mappings and from the scale root, PitchOffset's
// mapping following the scale type, the scale link (the engine's root and
// type, played in the type's own pattern), the realignment when the
// voices or the mode change, the LFO display, the lock keys it leaves alone,
// out-of-range settings, a state round trip, and an audio thread free of
// allocations while the message thread changes the scale and the voices.

#include "constants/QXVEffectKeys.h"
#include "core/QXVRealtime.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/SpectrumMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;
using Row = QXVSarnetFlangerNode::Row;

namespace
{
// Runs flanger nodes inside a whole engine: a test sets parameter rows, mappings or state
// properties, renders, then reads back the node's last settings, its flanger, its meters or the
// sound. Changes reach those settings when a block is processed, so a render comes between a
// change and its check. Moving the PitchOffset parameter to another mapping is a separate step
// that the tests call themselves. Scale linking is kept in the engine's global settings under a
// key for each node, so tests that switch it off also switch it back on.
struct FlangerEngine : EffectEngine<QXVSarnetFlangerNode>
{
    FlangerEngine() : EffectEngine(65) {}
};

// Scale linking off for the nodes given, back on (the default) when the test ends.
struct Unlinked
{
    explicit Unlinked(std::vector<QXVSarnetFlangerNode*> n) : nodes(std::move(n))
    {
        for (auto* node : nodes)
            node->setScaleLinking(false);
    }
    // Runs before the engine is destroyed as long as the guard is declared after it, which matters
    // because the node pointers are not owned. Restoring in a destructor also covers a test that
    // leaves early through a failed ASSERT.
    ~Unlinked()
    {
        for (auto* node : nodes)
            node->setScaleLinking(true);
    }
    std::vector<QXVSarnetFlangerNode*> nodes;
};

// Call this before setPlain, since the mapping decides what a plain value means: for the base
// frequency, 72 is a note under mapping 1, while 20000 is in hertz under mapping 0.
void setMapping(QXVEngineNode& node, int row, int mapping)
{
    node.parameterHandler->parameters[static_cast<size_t>(row)]->setTessalyMappingSkipModel(mapping);
}

// Renders a short constant signal. Its purpose is to make the node take up changed settings; the
// output is dropped.
void block(QXVEngineNode& node, int n = 64)
{
    render(node, std::vector<float>(static_cast<size_t>(n), 0.1f));
}

// writeIndex is the slot to be written next, so the newest entry lies one before it. Adding the
// capacity first keeps the index from going negative: with a capacity of 100 and writeIndex 0, the
// result is entry 99.
float latestHistory(QXVProcessorNodeBase& node, int index)
{
    auto* history = node.getLevelHistory(index);
    return history->getEntry((history->writeIndex - 1 + history->capacity) % history->capacity);
}
} // namespace

TEST(SarnetFlangerNode, EverySlotHoldsOneWithItsBuses)
{
    FlangerEngine e;
    for (int slot = 0; slot < 9; ++slot)
    {
        auto& node = e.effect(slot);
        EXPECT_EQ(node.nodeType, 5);
        EXPECT_EQ(node.getTotalNumInputChannels(), 1412);
        EXPECT_EQ(node.getTotalNumOutputChannels(), 2);
        EXPECT_EQ(node.parameterHandler->getNumRows(), 17);
        EXPECT_EQ(node.getNumLevelHistories(), 2);
        // Slots lie 13 module numbers apart from 65, so the ids run from 65 for slot 0 to 169 for
        // slot 8.
        EXPECT_EQ(node.getScaleLinkingId().toString(),
                  "SCALE_LINKING_ACTIVE_" + juce::String(65 + 13 * slot));
        // An ASSERT, because the next line reads element 0.
        ASSERT_EQ(node.getLockableParameterIds().size(), 1u);
        EXPECT_TRUE(node.getLockableParameterIds()[0].endsWith("_RootNote"));
    }
    EXPECT_EQ(e.effect(0).getModuleDisplayName(), "Sarnet Flanger A");
}

TEST(SarnetFlangerNode, BaseFrequencyFromTheMappingsAndTheRoot)
{
    FlangerEngine e;
    auto& node = e.prepared();
    Unlinked unlinked({&node});
    setMapping(node, Row::frequency, 1);
    // Note 72 is three semitones above A 440: 440 * 2^(3/12) = 523.25 Hz.
    setPlain(node, Row::frequency, 72.0f);
    block(node);
    EXPECT_NEAR(node.getLastSettings().frequency, 523.25f, 0.01f);

    setMapping(node, Row::frequency, 0);
    setPlain(node, Row::frequency, 20000.0f);
    // At this rate half the sample rate is 11025 Hz, so the 20000 Hz setting has to be limited to
    // it.
    node.prepareToPlay(22050.0, 512);
    block(node);
    EXPECT_FLOAT_EQ(node.getLastSettings().frequency, 11025.0f);

    node.prepareToPlay(48000.0, 512);
    // With scale mode on, the root sets the base frequency and the 20000 still held by the
    // frequency row is ignored. Root 0 gives note 72, and root 9 gives note 81, which is 880 Hz.
    setState(node, "ScaleModeBypassed", false);
    for (const auto& [root, hz] : {std::pair{0, 523.25f}, std::pair{9, 880.0f}})
    {
        setPlain(node, Row::rootNote, static_cast<float>(root));
        block(node);
        EXPECT_NEAR(node.getLastSettings().frequency, hz, 0.01f) << root;
    }
}

TEST(SarnetFlangerNode, PitchOffsetFollowsTheScaleType)
{
    FlangerEngine e;
    auto& node = e.prepared();
    Unlinked unlinked({&node});
    auto* pitch = node.parameterHandler->parameters[Row::pitchOffset];
    setState(node, "ScaleType", 0);
    block(node);
    node.applyPitchOffsetMapping();
    ASSERT_EQ(pitch->getActiveRangeIndex(), 0);
    // Fourteen degrees of a seven-note scale are two octaves, which is why 24 semitones are
    // expected once the type is chromatic.
    setPlain(node, Row::pitchOffset, 14.0f);
    EXPECT_NEAR(pitch->getValue(), 0.75f, 1.0e-6f);
    block(node);
    EXPECT_EQ(node.getLastSettings().pitchOffset, 14);

    // To the chromatic type: semitones from the block of the change.
    setState(node, "ScaleType", -1);
    block(node);
    EXPECT_EQ(node.getLastSettings().pitchOffset, 24);
    // The parameter is still on its degree range here although the block already played 24
    // semitones: the node converts the offset itself until applyPitchOffsetMapping moves the
    // parameter over.
    EXPECT_EQ(pitch->getActiveRangeIndex(), 0);
    node.applyPitchOffsetMapping();
    EXPECT_EQ(pitch->getActiveRangeIndex(), 1);
    EXPECT_EQ(static_cast<int>(node.nodeState.getProperty("PitchOffsetTessalyMapping")), 1);
    EXPECT_NEAR(pitch->getPlainValue(), 24.0f, 1.0e-4f);
    // With the parameter now in semitones, the conversion must not be applied a second time.
    block(node);
    EXPECT_EQ(node.getLastSettings().pitchOffset, 24);

    // And back.
    setState(node, "ScaleType", 0);
    // The reverse case: the parameter still holds 24 semitones, and the block must already turn
    // them into 14 degrees.
    block(node);
    EXPECT_EQ(node.getLastSettings().pitchOffset, 14);
    node.applyPitchOffsetMapping();
    EXPECT_EQ(pitch->getActiveRangeIndex(), 0);
    EXPECT_EQ(static_cast<int>(node.nodeState.getProperty("PitchOffsetTessalyMapping")), 0);
    EXPECT_NEAR(pitch->getPlainValue(), 14.0f, 1.0e-4f);
}

TEST(SarnetFlangerNode, ALinkedScaleIgnoresTheNodesOwnRootAndType)
{
    FlangerEngine e;
    auto& a = e.effect(0);
    auto& b = e.effect(1);
    for (auto* node : {&a, &b})
    {
        // Both nodes get the same fixed link: root 2, type 1 and the major mask. The engine's own
        // scale therefore plays no part in this test.
        node->setScaleLinkSource(
            [] {
                return QXVSarnetFlangerNode::LinkedScale{2, 1, QXVScale::majorMask()};
            });
        node->prepareToPlay(48000.0, 512);
        setState(*node, "ScaleModeBypassed", false);
        setPlain(*node, Row::noteRate, 8.0f);
        setPlain(*node, Row::numVoices, 3.0f);
        setPlain(*node, Row::feedback, 0.8f);
    }
    ASSERT_TRUE(a.isScaleLinkingActive());
    // Only b gets a root and type of its own. If either leaked through the link, its sound would
    // differ from a's.
    setPlain(b, Row::rootNote, 7.0f);
    setState(b, "ScaleType", 4);
    // The outputs are compared sample for sample, so both nodes must start from identical LFO
    // state as well as identical noise.
    b.getFlangerForTesting().lfos = a.getFlanger().lfos;
    const auto noise = randomNoise(48000, 5);
    const auto outA = render(a, noise);
    const auto outB = render(b, noise);
    EXPECT_EQ(a.getLastSettings().rootNote, 2);
    EXPECT_EQ(b.getLastSettings().scaleType, 1);
    EXPECT_EQ(outA.left, outB.left);
    EXPECT_EQ(outA.right, outB.right);
    // Two silent outputs would also be equal, so the comparison needs proof that there is sound.
    EXPECT_GT(measure::rms(outA.left, 0, outA.left.size()), 0.01);
}

// Linked to the engine's scale, the flanger takes its root and type and plays
// that type's own pattern: in C minor, two and five degrees above the root
// are E flat and A flat, not the major scale's D and G. The voice's tuning,
// and the comb peak it gives noise (the loop's filters set it a few cents
// sharp, so within 5 cents; the wrong notes lie 100 cents off and more).
TEST(SarnetFlangerNode, ALinkedScalePlaysItsOwnPattern)
{
    FlangerEngine e;
    auto& node = e.prepared();
    ASSERT_TRUE(node.hasScaleLinkSource());
    ASSERT_TRUE(node.isScaleLinkingActive());
    // The linked scale is read from this node's state; the loop below changes it there and not on
    // the flanger.
    auto& manipulator = e.node(51).nodeState;
    // Frequencies count up from the C at 523.25 Hz. The fifth degree above it in minor is eight
    // semitones up: 523.25 * 2^(8/12) = 830.61 Hz.
    const struct
    {
        int type, degrees;
        double hz;
    } cases[] = {
        {1, 2, 622.25}, // Minor: E flat 5
        {1, 5, 830.61}, // A flat 5
        {5, 1, 554.37}, // Phrygian: D flat 5
        {5, 5, 830.61}, // A flat 5
        {0, 2, 659.26}, // Major: E 5
    };
    setState(node, "ScaleModeBypassed", false);
    // One unmodulated voice, fully wet and with strong feedback, gives a single steady comb whose
    // peak can be measured.
    setState(node, "ModBypass", true);
    setPlain(node, Row::numVoices, 1.0f);
    setPlain(node, Row::feedback, 0.9f);
    setPlain(node, Row::dryWet, 1.0f);
    // PitchOffset counts scale degrees from here on.
    block(node);
    node.applyPitchOffsetMapping();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", +" << c.degrees);
        manipulator.setProperty("ScaleRoot", 0, nullptr);
        manipulator.setProperty("ScaleType", c.type, nullptr);
        setPlain(node, Row::pitchOffset, static_cast<float>(c.degrees));
        // This first render makes the node take up the new scale and offset, so that the settings
        // and the voice tuning can be checked before the longer measurement.
        render(node, randomNoise(24000, 1));
        ASSERT_EQ(node.getLastSettings().scaleType, c.type);
        ASSERT_EQ(node.getLastSettings().pitchOffset, c.degrees);
        const auto& voice = node.getFlanger().voices[0];
        EXPECT_NEAR(voice.frequency[0], c.hz, 1.0);
        EXPECT_NEAR(voice.frequency[1], c.hz, 1.0);

        const auto out = render(node, randomNoise(96000, 2));
        // Drops the first 48000 samples, so the sound of the previous case and the build-up of the
        // loop stay out of the spectrum.
        const std::vector<double> tail(out.left.begin() + 48000, out.left.end());
        const auto m = spectrum::magnitudes(tail, false, 4);
        // The 4 matches the last argument of magnitudes. With 48000 samples in the tail, a bin is
        // 0.25 Hz wide.
        const double binHz = 48000.0 / (4.0 * static_cast<double>(tail.size()));
        // The search window reaches more than 160 cents to each side, so a note one semitone off
        // would be found as the peak and fail the 5 cent limit instead of being missed.
        EXPECT_NEAR(spectrum::cents(spectrum::peakBetween(m, binHz, c.hz * 0.9, c.hz * 1.1), c.hz), 0.0, 5.0);
    }
}

TEST(SarnetFlangerNode, VoiceAndModeChangesRealignThePeriod)
{
    FlangerEngine e;
    auto& node = e.prepared();
    setState(node, "ScaleModeBypassed", false);
    // Lets the period counter climb well above zero first; otherwise the zero expected after the
    // change would prove nothing.
    for (int k = 0; k < 20; ++k)
        block(node, 512);
    const auto& flanger = node.getFlanger();
    ASSERT_GT(flanger.periodCount, 100u);
    // The host stands at 0: a realigned period starts there.
    setPlain(node, Row::numVoices, 5.0f);
    block(node, 10);
    EXPECT_EQ(flanger.periodCount, 0u);
    // The period restarts at the beginning of the 10-sample block, so it stands at 10 when the
    // block ends.
    EXPECT_DOUBLE_EQ(flanger.periodPosition, 10.0);
    // Builds the count up again, so that the reset caused by the mode change can be told from the
    // one before.
    for (int k = 0; k < 5; ++k)
        block(node, 512);
    ASSERT_GT(flanger.periodCount, 10u);
    setState(node, "ScaleModeBypassed", true);
    block(node, 10);
    EXPECT_EQ(flanger.periodCount, 0u);
}

TEST(SarnetFlangerNode, TheLfoDisplayFollowsDepthAndBypass)
{
    FlangerEngine e;
    auto& node = e.prepared();
    setMapping(node, Row::modRate, 0);
    setPlain(node, Row::modRate, 2.0f);
    setPlain(node, Row::modDepth, 1.0f);
    // Each starts at the opposite end of the display range, so the first reading replaces both.
    float lo = 1.0f, hi = 0.0f;
    for (int k = 0; k < 100; ++k)
    {
        block(node, 512);
        lo = std::min(lo, latestHistory(node, 0));
        hi = std::max(hi, latestHistory(node, 0));
    }
    EXPECT_LT(lo, 0.1f);
    EXPECT_GT(hi, 0.9f);
    // Bypassed modulation must show as a flat line in the middle of the display, in both histories
    // and from the first block on.
    setState(node, "ModBypass", true);
    for (int k = 0; k < 4; ++k)
    {
        block(node, 512);
        EXPECT_FLOAT_EQ(latestHistory(node, 0), 0.5f);
        EXPECT_FLOAT_EQ(latestHistory(node, 1), 0.5f);
    }
}

TEST(SarnetFlangerNode, GainsAndMeters)
{
    FlangerEngine e;
    auto& node = e.prepared();
    // Fully dry, so the flanger's own sound stays out of the level measurement.
    setPlain(node, Row::dryWet, 0.0f);
    setPlain(node, Row::inputGain, -6.0f);
    setPlain(node, Row::outputGain, -6.0f);
    const auto sine = sineWave(1000.0, 48000.0, 24000, 0.5);
    const auto out = render(node, sine);
    // Dry only: the input through both gains.
    EXPECT_NEAR(measure::peak(out.left, 12000), 0.5f * std::pow(10.0f, -12.0f / 20.0f), 2.0e-3f);
    // The input meter reads after the input gain but before the output gain: 0.5 at -6 dB is about
    // 0.251, while the output at -12 dB is about 0.126.
    EXPECT_NEAR(node.getAmplitude("INPUT_AMP_LEFT"), 0.5f * std::pow(10.0f, -6.0f / 20.0f), 2.0e-3f);
    // Sent before the gain: the dry path skips it.
    setState(node, "InputSendMode", true);
    // Just the output gain is left on the dry path, so the peak rises to about 0.251.
    const auto unscaled = render(node, sine);
    EXPECT_NEAR(measure::peak(unscaled.left, 12000), 0.5f * std::pow(10.0f, -6.0f / 20.0f), 2.0e-3f);
    // The bottom of the gain range means silence: -60 dB taken literally would leave the meter at
    // 0.0005, not exactly 0.
    setPlain(node, Row::inputGain, -60.0f);
    render(node, sine);
    EXPECT_EQ(node.getAmplitude("INPUT_AMP_LEFT"), 0.0f);
}

TEST(SarnetFlangerNode, ExistingLockAndLinkKeysAreKept)
{
    FlangerEngine e;
    auto& node = e.effect(0);
    auto* settings = e.processor.getGlobalInfo();
    auto* session = e.processor.getSessionInfo();
    const auto id = node.getLockableParameterIds()[0];
    // Both keys are stored with non-default values before the second node exists, so a constructor
    // that wrote its defaults would be caught.
    settings->setProperty(node.getScaleLinkingId(), false);
    setParameterLocked(*session, id, true);
    {
        // Has the same module number and processor as the node in slot 0, hence the same keys. The
        // inner scope ends its life before the checks, so they cover its destructor too.
        QXVSarnetFlangerNode again(65, &e.processor);
        EXPECT_FALSE(again.isScaleLinkingActive());
        EXPECT_FALSE(again.getScaleModeState());
    }
    // The fallback is true, so a removed key fails here just as an overwritten one would.
    EXPECT_FALSE(settings->getBool(node.getScaleLinkingId(), true));
    EXPECT_TRUE(isParameterLocked(*session, id));
    EXPECT_TRUE(session->tree.getChildWithName("LOCKED_PROPS_65").isValid());
    // Puts the link and the lock back, so neither setting is left behind for other tests.
    settings->setProperty(node.getScaleLinkingId(), true);
    setParameterLocked(*session, id, false);
}

TEST(SarnetFlangerNode, SettingsOutsideTheirMenusAreClamped)
{
    FlangerEngine e;
    auto& node = e.prepared();
    // A linked node would take its type from the engine, and the 99 set below would never reach
    // the clamp.
    Unlinked unlinked({&node});
    setState(node, "ScaleModeBypassed", false);
    setState(node, "ScaleType", 99);
    setState(node, "VoicingMode", 0);
    setState(node, "FlangerMode", -2);
    // Full feedback is the setting most likely to run away, so the finite-output check is made
    // with it.
    setPlain(node, Row::feedback, 1.0f);
    auto out = render(node, randomNoise(24000, 3));
    EXPECT_TRUE(allFinite(out));
    EXPECT_EQ(node.getFlanger().getSettings().scaleType, 18);
    EXPECT_EQ(node.getFlanger().getSettings().voicingMode, 1);
    EXPECT_EQ(node.getFlanger().getSettings().flangerMode, 0);
    // The first pass tried the lower ends of both menus, and this one tries the upper: 40 becomes
    // 12 and 7 becomes 2.
    setState(node, "VoicingMode", 40);
    setState(node, "FlangerMode", 7);
    out = render(node, randomNoise(24000, 4));
    EXPECT_TRUE(allFinite(out));
    EXPECT_EQ(node.getFlanger().getSettings().voicingMode, 12);
    EXPECT_EQ(node.getFlanger().getSettings().flangerMode, 2);
}

TEST(SarnetFlangerNode, StateRoundTripGivesTheSameSound)
{
    FlangerEngine e;
    auto& a = e.effect(0);
    auto& b = e.effect(1);
    for (auto* node : {&a, &b})
        node->prepareToPlay(48000.0, 512);
    setState(a, "FlangerMode", 1);
    setState(a, "VoicingMode", 7);
    setState(a, "StereoRandomizeActive", true);
    setPlain(a, Row::numVoices, 4.0f);
    setPlain(a, Row::feedback, 0.9f);
    setPlain(a, Row::width, 0.6f);
    setPlain(a, Row::modRate, 1.5f);
    // b takes a's settings and parameter values.
    for (int k = 0; k < a.nodeState.getNumProperties(); ++k)
    {
        const auto name = a.nodeState.getPropertyName(k);
        // Written into b's existing tree property by property, so that b's cached state follows
        // each change; the two getInt checks below rely on that.
        b.nodeState.setProperty(name, a.nodeState.getProperty(name), nullptr);
    }
    for (int row = 0; row < Row::numRows; ++row)
        setPlain(b, row, a.parameterHandler->parameters[static_cast<size_t>(row)]->getPlainValue());
    EXPECT_EQ(b.getCachedState().getInt(QXVFlangerKeys::FlangerMode), 1);
    EXPECT_EQ(b.getCachedState().getInt(QXVFlangerKeys::VoicingMode), 7);
    // The running LFO state is copied separately, since identical settings alone would not make
    // the outputs equal sample for sample.
    b.getFlangerForTesting().lfos = a.getFlanger().lfos;
    const auto noise = randomNoise(24000, 9);
    const auto outA = render(a, noise);
    const auto outB = render(b, noise);
    EXPECT_EQ(outA.left, outB.left);
    EXPECT_EQ(outA.right, outB.right);
}

TEST(SarnetFlangerNode, NoAllocationOnTheAudioThread)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        FlangerEngine e;
        std::vector<QXVEngineNode*> nodes;
        std::vector<QXVSarnetFlangerNode*> flangers;
        for (int slot = 0; slot < 3; ++slot)
        {
            auto& node = e.prepared(slot, rate, 4096);
            setPlain(node, Row::feedback, 0.95f);
            setPlain(node, Row::noteRate, 6.0f);
            setPlain(node, Row::modDepth, 0.7f);
            setPlain(node, Row::modRate, 4.0f);
            nodes.push_back(&node);
            flangers.push_back(&node);
        }
        // The callback changes one node per round while all three are being rendered, taking the
        // nodes in turn.
        const auto run =
            renderWhileChanging(nodes, realtimeBlockLengths(static_cast<juce::int64>(rate)),
                                [&](int round)
                                {
                                    auto& node = *flangers[static_cast<size_t>(round % 3)];
                                    // Runs through types -2 to 18, so linked and unlinked nodes
                                    // meet chromatic and scale types alike.
                                    setState(node, "ScaleType", round % 21 - 2);
                                    // Every eighth round switches the link of that round's node:
                                    // on at round 0 and 16, off at round 8 and 24.
                                    if (round % 8 == 0)
                                        node.setScaleLinking(round % 16 == 0);
                                    // Goes through 1 to 8 voices. As 3 and 8 share no factor, each
                                    // node meets every count within 24 rounds.
                                    setPlain(node, Row::numVoices, static_cast<float>(1 + round % 8));
                                    // The node is also chosen by round % 3, so slot 0 stays with
                                    // scale mode bypassed while the other two keep it on.
                                    // FlangerMode below is likewise fixed per slot, at 0, 1 and 2.
                                    setState(node, "ScaleModeBypassed", round % 3 == 0);
                                    setState(node, "VoicingMode", 1 + round % 12);
                                    setState(node, "FlangerMode", round % 3);
                                    node.applyPitchOffsetMapping();
                                });
        // Needed because the callback may have left a node unlinked, depending on the round at
        // which rendering ended.
        for (auto* node : flangers)
            node->setScaleLinking(true);
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        // An allocation count of zero means little if hardly anything changed; six rounds reach
        // each of the three nodes twice.
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
