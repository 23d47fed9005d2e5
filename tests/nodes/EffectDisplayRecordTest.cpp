// What an effect view draws while its slot renders no block: the display
// feed's choice between a block's record and one built from the settings, and,
// for every effect, a record built from the settings that agrees with what
// the blocks publish once those settings have settled (so a slot that goes to
// rest draws what it played).

#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVDorrelFilterNode.h"
#include "nodes/QXVEffectDisplayFeed.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVMultiJorvinDistortionNode.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "nodes/QXVPardunePhaserNode.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "nodes/QXVQuillaneCompressorNode.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "nodes/QXVVelkorEQNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace tessaly::test;

namespace
{
// A record of the feed's shape: one part the settings give, one only sound moves.
struct Record
{
    // The field order matters, because the test publishes records by aggregate initialisation:
    // {1.5f, 0.25f, stampOf(1)} fills setting, sound and madeFrom in turn. The test's build writes
    // this field and no other.
    float setting = 0.0f;
    // No build touches this, so a value other than zero here can only have come from a published
    // block.
    float sound = 0.0f;
    // Says which settings the record was made from. A block whose stamp matches the one passed to
    // poll is drawn as it is; one with another stamp serves only as the base for a build.
    QXVSettingsStamp madeFrom;
};

// Stamps made here differ only in their own count; the rest of the stamp keeps its defaults, so
// stampOf(1) and stampOf(2) stand for the settings before and after one change.
QXVSettingsStamp stampOf(std::uint64_t own)
{
    QXVSettingsStamp s;
    s.own = own;
    return s;
}

// Silent blocks through a node: its settings reach their targets and stay.
void settle(QXVEngineNode& node, int blocks = 40)
{
    // The default of 40 gives 512 * 40 = 20,480 zero samples, and the 80 some tests ask for gives
    // 40,960. Settings must be made before this call, since the record read afterwards is compared
    // as a settled one.
    render(node, std::vector<float>(static_cast<size_t>(512 * blocks), 0.0f));
}

// Copies the block and lets the build write over the copy, the same way the feed builds on the
// last block. Fields the build leaves alone keep the block's values, so a comparison tells
// something about the build only for the fields it writes.
template <typename R, typename Build> R builtOn(const R& block, Build&& build)
{
    R built = block;
    // EXPECT and not ASSERT, because gtest's fatal assertions contain a plain return, which does
    // not compile in a function that returns R.
    EXPECT_TRUE(build(built));
    return built;
}

// Lets two filters be compared by what they do to a frequency rather than by their coefficients.
// Only the left channel is looked at, and the result is a linear gain, so the tolerances at the
// call sites are linear too, not decibels.
float magnitudeOf(const QXVIIRResponse& response, float frequency)
{
    std::complex<float> left, right;
    response.getComplexResponse(frequency, left, right);
    return std::abs(left);
}
} // namespace

// Walks one feed through a sequence in which each step relies on the record and stamp the step
// before left behind, so the steps cannot be reordered. The values of blocks and settings differ
// on purpose (1.5 against 1.0, 2.25 against 2.0), so the value drawn shows which source won.
TEST(EffectDisplayFeed, TakesAFreshBlockAsItIsAndBuildsOnAnyOtherOnlyWhenSomethingMoved)
{
    QXVPublishedSnapshot<Record> blocks;
    QXVEffectDisplayFeed<Record> feed;
    float setting = 1.0f;
    // Counts calls to build, which tells an idle poll from one that built the same record again.
    int builds = 0;
    // Captures by reference, so later assignments to setting reach the build without making a new
    // one.
    const auto build = [&](Record& r)
    {
        ++builds;
        r.setting = setting;
        return true;
    };

    // Nothing published yet: the settings' record.
    EXPECT_TRUE(feed.poll(blocks, stampOf(1), build));
    // With no block to build on, the record comes from the build alone.
    EXPECT_TRUE(feed.isFromSettings());
    EXPECT_EQ(feed.get().setting, 1.0f);
    // Idle frames neither read nor build.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(feed.poll(blocks, stampOf(1), build));
    // Still the one build from the first poll: with the same stamp and no new block, ten further
    // polls called build no more.
    EXPECT_EQ(builds, 1);

    // A block made from the settings as they stand is drawn as it is.
    blocks.publish({1.5f, 0.25f, stampOf(1)});
    // The block carries stamp 1 and the poll asks for stamp 1, so the block wins although its 1.5
    // differs from the 1.0 a build would give.
    EXPECT_TRUE(feed.poll(blocks, stampOf(1), build));
    EXPECT_FALSE(feed.isFromSettings());
    EXPECT_EQ(feed.get().setting, 1.5f);
    // Taking a matching block does not call build at all.
    EXPECT_EQ(builds, 1);

    // The settings move while no block runs: built on the last block, whose sound part stays.
    setting = 2.0f;
    // Nothing new was published; the stamp going from 1 to 2 is enough to make the feed build.
    EXPECT_TRUE(feed.poll(blocks, stampOf(2), build));
    EXPECT_TRUE(feed.isFromSettings());
    EXPECT_EQ(feed.get().setting, 2.0f);
    // The 0.25 is from the block published earlier, since the build wrote only the setting.
    EXPECT_EQ(feed.get().sound, 0.25f);

    // A block that read the settings before the change never draws the old setting.
    blocks.publish({1.5f, 0.5f, stampOf(1)});
    // The block is new but its stamp is 1 while the settings are at 2. The feed takes it as the
    // base and builds over it: the sound moves to 0.5, and the setting stays at 2.0 instead of
    // falling back to 1.5.
    feed.poll(blocks, stampOf(2), build);
    EXPECT_EQ(feed.get().setting, 2.0f);
    EXPECT_EQ(feed.get().sound, 0.5f);
    // The next one, made from them, is drawn as it is.
    blocks.publish({2.25f, 0.75f, stampOf(2)});
    feed.poll(blocks, stampOf(2), build);
    // Stamps agree again at 2, so the feed leaves the built record and returns to the block's own,
    // with 2.25 where a build would have given 2.0.
    EXPECT_FALSE(feed.isFromSettings());
    EXPECT_EQ(feed.get().setting, 2.25f);

    // A build that gives the record drawn changes nothing.
    const auto number = feed.getNumber();
    // Set to the value already drawn, so that building on the equal block below gives 2.25 and
    // 0.75 once more.
    setting = 2.25f;
    blocks.publish({2.25f, 0.75f, stampOf(2)});
    // Both a new block and a new stamp arrive, yet the values drawn are the same, so poll reports
    // no change and the number stays. A view that redraws on either sign is not woken for nothing.
    EXPECT_FALSE(feed.poll(blocks, stampOf(3), build));
    EXPECT_EQ(feed.getNumber(), number);
}

//==============================================================================
TEST(EffectDisplayRecords, TheEQsAgreeWithTheBlocks)
{
    using Node = QXVVelkorEQNode;
    EffectEngine<Node> e(59);
    auto& node = e.prepared();
    QXVVelkorEQ::PointGroup peak, shelf;
    peak.points = {{0.3f, 0.2f, 0.3f, 0.2f}, {0.6f, 0.7f, 0.45f, 0.3f}};
    shelf.filterType = QXVIIRType::highShelf;
    shelf.filterRouting = 1;
    shelf.points = {{0.8f, 0.6f, 0.8f, 0.6f}};
    node.setPointGroups({peak, shelf}, 2, 1);
    setPlain(node, Node::morph, 0.4f);
    setPlain(node, Node::pinch, 0.3f);
    setPlain(node, Node::offset, -0.1f);
    setPlain(node, Node::scale, 1.5f);
    setState(node, "AdaptiveQMode", true);
    setState(node, "SoloFilterDifference", true);
    settle(node);
    Node::DisplayRecord block;
    // Fatal, because the published record is both the base of the build and what it is compared
    // with; without one the checks below would mean nothing.
    ASSERT_GT(node.getDisplaySnapshot().read(block), 0u);
    const auto built =
        builtOn(block, [&](Node::DisplayRecord& r) { return node.buildDisplayFromSettings(r); });
    // Checked against a literal as well as against the block, so two records that agree on a wrong
    // count still fail. Two point groups were set, hence two bands, and the loop below indexes by
    // that number.
    ASSERT_EQ(built.numBands, 2);
    EXPECT_EQ(built.numBands, block.numBands);
    EXPECT_EQ(built.soloIndex, block.soloIndex);
    EXPECT_EQ(built.yScaleIndex, block.yScaleIndex);
    EXPECT_EQ(built.sampleRate, block.sampleRate);
    // EXPECT_FLOAT_EQ allows four units in the last place, so the build may differ from the block
    // by rounding only.
    EXPECT_FLOAT_EQ(built.morph, block.morph);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const auto &a = built.bands[static_cast<size_t>(i)], &b = block.bands[static_cast<size_t>(i)];
        EXPECT_EQ(a.filterType, b.filterType);
        EXPECT_EQ(a.filterRouting, b.filterRouting);
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_FLOAT_EQ(a.y, b.y);
        EXPECT_FLOAT_EQ(a.frequency, b.frequency);
        EXPECT_FLOAT_EQ(a.q, b.q);
        EXPECT_FLOAT_EQ(a.gainDecibels, b.gainDecibels);
    }
}

// Settles the node on values of its own choosing, then compares the filter's settings and the band
// split around it, which are separate parts of the view state.
TEST(EffectDisplayRecords, TheFiltersAgreeWithTheBlocks)
{
    using Node = QXVDorrelFilterNode;
    EffectEngine<Node> e(58);
    auto& node = e.prepared();
    setState(node, "FilterMode", 40);
    setState(node, "LowBandBypass", false);
    setPlain(node, Node::cutoff, 1234.0f);
    setPlain(node, Node::normResonance, 0.4f);
    setPlain(node, Node::morph, 0.3f);
    setPlain(node, Node::lowCrossoverFreq, 300.0f);
    setPlain(node, Node::dryWet, 0.7f);
    settle(node);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    const auto built = builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r); });
    EXPECT_EQ(built.settings.filterMode, block.settings.filterMode);
    EXPECT_FLOAT_EQ(built.settings.cutoff, block.settings.cutoff);
    EXPECT_FLOAT_EQ(built.settings.resonance, block.settings.resonance);
    EXPECT_FLOAT_EQ(built.settings.morph, block.settings.morph);
    EXPECT_EQ(built.modelFamily, block.modelFamily);
    EXPECT_EQ(built.splitActive, block.splitActive);
    EXPECT_FLOAT_EQ(built.crossover, block.crossover);
    EXPECT_FLOAT_EQ(built.dryWet, block.dryWet);
    EXPECT_EQ(built.sampleRate, block.sampleRate);
}

// Each band is given a different state (a gain of 6 on band 0, bypass on band 1, a gain of -9 on
// band 2), so a build that mixed up the band order would not match.
TEST(EffectDisplayRecords, TheCompressorsAgreeWithTheBlocks)
{
    using Node = QXVQuillaneCompressorNode;
    EffectEngine<Node> e(63);
    auto& node = e.prepared();
    setState(node, "NumberOfCrossovers", 2);
    setState(node, "CrossoverFreq_0", 200.0);
    setState(node, "CrossoverFreq_1", 3000.0);
    setState(node, "OutputGain_0", 6.0);
    setState(node, "OutputGain_2", -9.0);
    setState(node, "BandBypass_1", true);
    setPlain(node, Node::makeupGainDB, 2.0f);
    setPlain(node, Node::dryWet, 0.8f);
    settle(node);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    const auto built = builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r); });
    // Two crossovers cut the range into three bands, which is why the loops below run to 3 for
    // bands and to 2 for crossovers.
    ASSERT_EQ(built.numBands, 3);
    EXPECT_EQ(built.numBands, block.numBands);
    EXPECT_FLOAT_EQ(built.wet, block.wet);
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        // Compared within a small absolute tolerance rather than by rounding steps.
        EXPECT_NEAR(built.bandGainDecibels[k], block.bandGainDecibels[k], 1.0e-4f);
        EXPECT_EQ(built.bypass[k], block.bypass[k]);
        EXPECT_EQ(built.solo[k], block.solo[k]);
        EXPECT_FLOAT_EQ(built.centre[k], block.centre[k]);
        EXPECT_FLOAT_EQ(built.width[k], block.width[k]);
    }
    for (size_t k = 0; k < 2; ++k)
        EXPECT_FLOAT_EQ(built.crossovers[k], block.crossovers[k]);
}

TEST(EffectDisplayRecords, TheDistortionsAgreeWithTheBlocks)
{
    using Node = QXVMultiJorvinDistortionNode;
    EffectEngine<Node> e(60);
    auto& node = e.prepared();
    setState(node, "PositiveDistType", 9);
    setState(node, "NegativeDistType", 20);
    setState(node, "NumberOfStages", 1);
    setPlain(node, Node::driveGain, 7.0f);
    setPlain(node, Node::positiveShape, 0.6f);
    setPlain(node, Node::negativeShape, 0.2f);
    setPlain(node, Node::squash, 0.4f);
    settle(node);
    Node::DisplayRecord block;
    ASSERT_GT(node.getDisplaySnapshot().read(block), 0u);
    const auto built =
        builtOn(block, [&](Node::DisplayRecord& r) { return node.buildDisplayFromSettings(r); });
    EXPECT_EQ(built.positiveAlgorithm, block.positiveAlgorithm);
    EXPECT_EQ(built.negativeAlgorithm, block.negativeAlgorithm);
    EXPECT_FLOAT_EQ(built.positiveAmount, block.positiveAmount);
    EXPECT_FLOAT_EQ(built.negativeAmount, block.negativeAmount);
    EXPECT_EQ(built.stageCount, block.stageCount);
    EXPECT_FLOAT_EQ(built.squash.ratio, block.squash.ratio);
    EXPECT_FLOAT_EQ(built.squash.threshold, block.squash.threshold);
    // The two gains are held to an absolute 1.0e-5, while the amounts and squash values above must
    // agree to rounding.
    EXPECT_NEAR(built.driveGain, block.driveGain, 1.0e-5f);
    EXPECT_NEAR(built.autoGain, block.autoGain, 1.0e-5f);
    EXPECT_EQ(built.autoGainActive, block.autoGainActive);
    EXPECT_EQ(built.processingRate, block.processingRate);
}

// Sets spacing, spray and ramp away from one another so the taps are compared under several
// settings at once, then checks the times, the feedback paths, the effect and finally each tap's
// targets.
TEST(EffectDisplayRecords, TheDelaysAgreeWithTheBlocks)
{
    using Node = QXVNimbrelDelayNode;
    EffectEngine<Node> e(57);
    auto& node = e.prepared();
    setState(node, "NumberOfTaps", 3);
    setState(node, "EffectType", 2);
    setPlain(node, Node::spread, 0.3f);
    setPlain(node, Node::tapSpacing, 0.4f);
    setPlain(node, Node::tapSpray, -0.5f);
    setPlain(node, Node::tapRamp, 0.6f);
    setPlain(node, Node::feedback, 0.55f);
    setPlain(node, Node::crossfeed, 0.2f);
    settle(node);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    const auto built = builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r); });
    // The state value 3 stands for four taps, so the count is not the number stored. The inner
    // loop below relies on the four.
    ASSERT_EQ(built.tapCount, 4);
    EXPECT_EQ(built.tapCount, block.tapCount);
    EXPECT_FLOAT_EQ(built.leftTime, block.leftTime);
    EXPECT_FLOAT_EQ(built.rightTime, block.rightTime);
    EXPECT_FLOAT_EQ(built.delaySeconds, block.delaySeconds);
    EXPECT_FLOAT_EQ(built.syncUnitSeconds, block.syncUnitSeconds);
    EXPECT_NEAR(built.feedback, block.feedback, 1.0e-5f);
    EXPECT_NEAR(built.crossfeed, block.crossfeed, 1.0e-5f);
    EXPECT_EQ(built.effectType, block.effectType);
    EXPECT_EQ(built.effectActivity, block.effectActivity);
    EXPECT_FLOAT_EQ(built.effectDepth, block.effectDepth);
    EXPECT_FLOAT_EQ(built.effectRate, block.effectRate);
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 4; ++j)
        {
            // Targets lie channel after channel with a stride of maxTaps, not of the taps in use:
            // channel 1, tap 2 is at maxTaps + 2. Only the first four places of each channel are
            // compared.
            const auto i = static_cast<size_t>(ch * QXVNimbrelDelay::maxTaps + j);
            EXPECT_FLOAT_EQ(built.tapTimeTargets[i], block.tapTimeTargets[i]) << i;
            EXPECT_FLOAT_EQ(built.tapGainTargets[i], block.tapGainTargets[i]) << i;
        }
}

TEST(EffectDisplayRecords, TheChorusesAgreeWithTheBlocks)
{
    using Node = QXVTarvoChorusNode;
    EffectEngine<Node> e(56);
    auto& node = e.prepared();
    // Voices at rest on their places (the LFOs would move them between blocks).
    setState(node, "ModBypass", true);
    // Option 2 gives eight voices, as the assertion on voiceCount below requires; the option is a
    // choice and not a count.
    setState(node, "VoiceCountOption", 2);
    setState(node, "FilterBypass", false);
    setPlain(node, Node::timeNorm, 0.7f);
    setPlain(node, Node::modDepth, 0.8f);
    setPlain(node, Node::width, 0.5f);
    setPlain(node, Node::feedback, 0.4f);
    setPlain(node, Node::lpFreq, 3000.0f);
    setPlain(node, Node::hpFreq, 150.0f);
    settle(node, 80);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    const auto built = builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r); });
    // Guards against both records agreeing on a voice count the option should not give.
    ASSERT_EQ(built.voiceCount, 8);
    EXPECT_EQ(built.voiceCount, block.voiceCount);
    EXPECT_EQ(built.mode, block.mode);
    EXPECT_NEAR(built.tapDelay, block.tapDelay, 1.0e-6f);
    EXPECT_NEAR(built.feedback, block.feedback, 1.0e-6f);
    EXPECT_FLOAT_EQ(built.maximumDelay, block.maximumDelay);
    EXPECT_FLOAT_EQ(built.depth, block.depth);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(built.voiceDelays[i], block.voiceDelays[i], 1.0e-6f) << i;
    EXPECT_EQ(built.filterBypass, block.filterBypass);
    // The list holds both corner settings, 150 and 3000, where a small error in a corner shows
    // most clearly, and points below, between and above them.
    for (const float f : {50.0f, 150.0f, 1000.0f, 3000.0f, 12000.0f})
    {
        EXPECT_NEAR(magnitudeOf(built.lowpass, f), magnitudeOf(block.lowpass, f), 1.0e-4f) << f;
        EXPECT_NEAR(magnitudeOf(built.highpass, f), magnitudeOf(block.highpass, f), 1.0e-4f) << f;
    }
}

TEST(EffectDisplayRecords, TheFlangersAgreeWithTheBlocks)
{
    using Node = QXVSarnetFlangerNode;
    EffectEngine<Node> e(65);
    auto& node = e.prepared();
    // Free voices, the sweep held still (its LFOs would move them between blocks).
    setState(node, "ScaleModeBypassed", true);
    setState(node, "ModBypass", true);
    setPlain(node, Node::numVoices, 4.0f);
    setPlain(node, Node::voiceSpread, 0.5f);
    setPlain(node, Node::width, 0.4f);
    settle(node, 80);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    // The build takes a flanger from its caller to work with. This one belongs to the test and has
    // never run a block, so the result cannot lean on audio state left in it.
    QXVSarnetFlanger scratch;
    const auto built =
        builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r, scratch); });
    // The parameter is the float 4.0 and the record holds the whole number 4; the loop below reads
    // that many voices.
    ASSERT_EQ(built.numVoices, 4);
    EXPECT_EQ(built.numVoices, block.numVoices);
    EXPECT_EQ(built.style, block.style);
    EXPECT_FLOAT_EQ(built.modDepth, block.modDepth);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(built.voices[i].leftFrequency, block.voices[i].leftFrequency, 1.0e-3f);
        EXPECT_NEAR(built.voices[i].rightFrequency, block.voices[i].rightFrequency, 1.0e-3f);
        EXPECT_EQ(built.voices[i].panSide, block.voices[i].panSide);
        EXPECT_NEAR(built.voices[i].level, block.voices[i].level, 1.0e-3f);
    }
}

// Covers the tuned path that the test above bypasses. With a single voice, the frequency compared
// comes from the scale, root note and offset set here.
TEST(EffectDisplayRecords, AScaleFlangersVoiceSitsOnTheNoteTheBlocksTuneItTo)
{
    using Node = QXVSarnetFlangerNode;
    EffectEngine<Node> e(65);
    auto& node = e.prepared();
    // One voice (no window), the node's own scale: the note its voicing gives.
    node.setScaleLinking(false);
    setState(node, "ScaleModeBypassed", false);
    setState(node, "ModBypass", true);
    setState(node, "ScaleType", 1);
    setPlain(node, Node::numVoices, 1.0f);
    setPlain(node, Node::rootNote, 2.0f);
    setPlain(node, Node::pitchOffset, 2.0f);
    settle(node, 80);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    // Checked on the block before anything is built, so that voice 0 is known to be the only one
    // in use.
    ASSERT_EQ(block.numVoices, 1);
    QXVSarnetFlanger scratch;
    const auto built =
        builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r, scratch); });
    ASSERT_EQ(built.numVoices, 1);
    EXPECT_NEAR(built.voices[0].leftFrequency, block.voices[0].leftFrequency, 1.0e-3f);
    EXPECT_NEAR(built.voices[0].rightFrequency, block.voices[0].rightFrequency, 1.0e-3f);
    // Rules out an agreement at zero, where both records would match without any note having been
    // placed.
    EXPECT_GT(built.voices[0].leftFrequency, 0.0f);
}

// Compares the notch layout by its counts and positions, then the curve the view would draw from
// each record, which brings the remaining fields together in one number per channel.
TEST(EffectDisplayRecords, ThePhasersAgreeWithTheBlocks)
{
    using Node = QXVPardunePhaserNode;
    EffectEngine<Node> e(61);
    auto& node = e.prepared();
    setState(node, "NumberOfNotches", 6);
    setState(node, "PhaserMode", 4);
    setPlain(node, Node::centerFreq, 900.0f);
    setPlain(node, Node::feedback, 0.5f);
    setPlain(node, Node::bend, 0.3f);
    setPlain(node, Node::spread, 0.2f);
    setPlain(node, Node::modDepth, 0.6f);
    settle(node, 80);
    Node::ResponseState block;
    ASSERT_GT(node.getResponseSnapshot().read(block), 0u);
    const auto built =
        builtOn(block, [&](Node::ResponseState& r) { return node.buildResponseFromSettings(r); });
    EXPECT_EQ(built.numStages, block.numStages);
    EXPECT_EQ(built.lowPassPosition, block.lowPassPosition);
    EXPECT_EQ(built.highPassPosition, block.highPassPosition);
    for (const float f : {100.0f, 500.0f, 900.0f, 2000.0f, 8000.0f})
    {
        float leftBuilt = 0.0f, leftBlock = 0.0f;
        // The call returns the right channel's magnitude and writes the left one through its last
        // argument, so one call per record gives both.
        const float rightBuilt = Node::getMagnitudeResponse(built, f, leftBuilt);
        const float rightBlock = Node::getMagnitudeResponse(block, f, leftBlock);
        EXPECT_NEAR(leftBuilt, leftBlock, 2.0e-3f) << f;
        EXPECT_NEAR(rightBuilt, rightBlock, 2.0e-3f) << f;
    }
}

// Checks the view state first and then the feedback filters, whose designs are built by a separate
// call and are compared with the node's running filters, not with the published record.
TEST(EffectDisplayRecords, TheShiftersAgreeWithTheBlocks)
{
    using Node = QXVGraddoShifterNode;
    EffectEngine<Node> e(64);
    auto& node = e.prepared();
    setPlain(node, Node::frequency, 320.0f);
    setPlain(node, Node::frequencySpread, 0.4f);
    setPlain(node, Node::modDepth, 0.3f);
    setPlain(node, Node::feedback, 0.6f);
    setPlain(node, Node::feedbackFilterFrequency, 700.0f);
    settle(node);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    const auto built = builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r); });
    EXPECT_NEAR(built.centreHz, block.centreHz, 1.0e-3f);
    // The left and right shifts have a tolerance ten times wider than the centre's 1.0e-3.
    EXPECT_NEAR(built.leftHz, block.leftHz, 1.0e-2f);
    EXPECT_NEAR(built.rightHz, block.rightHz, 1.0e-2f);
    EXPECT_EQ(built.frequencyMapping, block.frequencyMapping);
    EXPECT_FLOAT_EQ(built.axisHalfWidth, block.axisHalfWidth);
    EXPECT_FLOAT_EQ(built.feedback, block.feedback);
    EXPECT_EQ(built.shiftMode, block.shiftMode);

    // The band-pass stages as the feedback filters run them.
    std::array<QXVIIRResponse, 2> designs{};
    // Fatal, since a build that reports failure gives no designs worth comparing.
    ASSERT_TRUE(node.buildFeedbackDesigns(designs));
    // Must come after settle: the filters read here hold whatever the last rendered block left in
    // them.
    const auto& shifter = node.getShifter();
    for (const float f : {100.0f, 700.0f, 5000.0f})
    {
        // The middle frequency, 700, is the feedback filter's own setting; the other two lie well
        // to either side, so both the pass band and the skirts are compared.
        EXPECT_NEAR(magnitudeOf(designs[0], f), magnitudeOf(shifter.feedbackFilter.makeResponse(), f),
                    1.0e-4f)
            << f;
        EXPECT_NEAR(magnitudeOf(designs[1], f), magnitudeOf(shifter.secondFeedbackFilter.makeResponse(), f),
                    1.0e-4f)
            << f;
    }
}

TEST(EffectDisplayRecords, TheReverbsAgreeWithTheBlocks)
{
    using Node = QXVPlenthReverbNode;
    EffectEngine<Node> e(62);
    auto& node = e.prepared();
    setPlain(node, Node::size, 0.7f);
    setPlain(node, Node::attack, 0.4f);
    setPlain(node, Node::decay, 0.6f);
    // A gain away from zero matters here: a shelf at 0 dB is flat, and two flat curves would agree
    // whatever their corner frequencies were.
    setPlain(node, Node::highShelfGain, -9.0f);
    settle(node, 80);
    Node::ViewState block;
    ASSERT_GT(node.getViewSnapshot().read(block), 0u);
    const auto built = builtOn(block, [&](Node::ViewState& r) { return node.buildViewFromSettings(r); });
    EXPECT_FLOAT_EQ(built.decay, block.decay);
    EXPECT_FLOAT_EQ(built.damping, block.damping);
    EXPECT_FLOAT_EQ(built.attack, block.attack);
    // In samples, so the build may be off by at most a hundredth of a sample.
    EXPECT_NEAR(built.sizeSamples, block.sizeSamples, 0.01f);
    EXPECT_FLOAT_EQ(built.referenceSamples, block.referenceSamples);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(built.stageFactors[k], block.stageFactors[k], 1.0e-5f) << k;
        // The ratios must match exactly, unlike the stage factors beside them, which may differ by
        // 1.0e-5.
        EXPECT_EQ(built.ratios[k], block.ratios[k]) << k;
    }
    for (const float f : {200.0f, 3000.0f, 12000.0f})
        EXPECT_NEAR(magnitudeOf(built.shelf, f), magnitudeOf(block.shelf, f), 1.0e-4f) << f;
}
