// The effect node frame on a node whose effect leaves the signal alone: the
// input gain and the dry copy in both send modes, the gain's fade to silence,
// the ramp length by rate, the mix law, the output stage, the meters, the
// stop fade with its one reset, starts, tempo-scale requests, jumps and
// reactivations, resting on silence, and no allocation on the audio thread.

#include "constants/QXVDspUnitConstants.h"
#include "core/QXVRealtime.h"
#include "managers/session/QXVGlobalInfo.h"
#include "nodes/QXVEffectNode.h"
#include "support/AllocationCounter.h"
#include "support/FakeProcessorInterface.h"
#include "support/HostSimulator.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tessaly::test;

namespace
{
// A processor interface with a real settings store and a position-jump flag the test sets.
class FrameProcessor : public FakeProcessorInterface
{
public:
    QXVGlobalInfo* getGlobalInfo() override { return &settings; }
    bool hasPositionJumped() override { return jumped; }

    QXVGlobalInfo settings{this};
    bool jumped = false;
};

// An effect that changes nothing, on the chorus kind's keys and rows; the
// test sets the parameter values the frame reads, and the node counts what
// the frame asks of its effect.
class IdentityEffectNode final : public QXVEffectNode
{
public:
    IdentityEffectNode(int module, QXVProcessorInterface* processor)
        : QXVEffectNode(module, 4, processor, QXVEffectFrameOptions{})
    {
        values.assign(parameterValues.size(), 0.0f);
    }

    void refreshParameterValues() override { parameterValues = values; }
    void refreshParameterValuesForBlock(const juce::AudioBuffer<float>&) override
    {
        std::copy(values.begin(), values.end(), parameterValues.begin());
    }

    std::vector<float> values;
    int blocks = 0;
    int clears = 0;
    int clearBlock = -1;
    int updates = 0;
    int immediateUpdates = 0;
    int alignments = 0;
    double lastAlignment = -1.0;

protected:
    void processEffect(float*, float*, int, bool) noexcept override { ++blocks; }
    void updateEffect(bool immediate, int) noexcept override
    {
        ++updates;
        immediateUpdates += immediate ? 1 : 0;
    }
    void clearEffect() noexcept override
    {
        ++clears;
        clearBlock = blocks;
    }
    void alignToHostPosition(double position) noexcept override
    {
        ++alignments;
        lastAlignment = position;
    }
};

class EffectFrame : public ::testing::Test
{
protected:
    std::unique_ptr<IdentityEffectNode> makeNode(double rate = 48000.0, int block = 512, int module = 56)
    {
        auto node = std::make_unique<IdentityEffectNode>(module, &processor);
        node->prepareToPlay(rate, block);
        return node;
    }

    // Blocks of `block` samples of `value` (or of the generator) through the
    // node; the left output (the right one is checked to match).
    std::vector<float> run(IdentityEffectNode& node, int samples, int block, float value = 1.0f)
    {
        std::vector<float> out;
        out.reserve(static_cast<size_t>(samples));
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += block)
        {
            const int n = std::min(block, samples - start);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(view.getWritePointer(c), value, n);
            node.processBlock(view, midi);
            for (int i = 0; i < n; ++i)
            {
                EXPECT_EQ(view.getSample(0, i), view.getSample(1, i));
                out.push_back(view.getSample(0, i));
            }
        }
        return out;
    }

    void setGlobal(const juce::Identifier& key, bool value) { processor.settings.setProperty(key, value); }

    ScopedTestFolders folders;
    FrameProcessor processor;
};

double decibelsToGain(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}
} // namespace

TEST_F(EffectFrame, NamesTheModuleItStandsIn)
{
    const auto chorusC = makeNode(48000.0, 512, 82);
    EXPECT_EQ(chorusC->getModuleDisplayName(), "Tarvo Chorus C");
    EXPECT_EQ(chorusC->nodeType, 4);
    EXPECT_EQ(makeNode(48000.0, 512, 0)->getModuleDisplayName(), "ERROR");
    EXPECT_EQ(makeNode(48000.0, 512, 176)->getModuleDisplayName(), "ERROR");
    for (const auto* key : {"INPUT_AMP_LEFT", "INPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
        EXPECT_TRUE(chorusC->hasAmplitudeKey(key)) << key;
}

// With the mix at 0 the output is the dry copy: it carries the input gain
// unless the send mode takes the copy first.
TEST_F(EffectFrame, TheSendModeDecidesWhetherTheDryPathCarriesTheInputGain)
{
    for (const bool send : {false, true})
    {
        auto node = makeNode();
        node->nodeState.setProperty("InputSendMode", send, nullptr);
        node->values[QXVEffectNode::inputGainRow] = -6.0f;
        const auto out = run(*node, 2048, 512);
        const double expected = send ? 1.0 : decibelsToGain(-6.0);
        for (const float v : out)
            ASSERT_NEAR(v, expected, 1.0e-6) << send;
    }
}

TEST_F(EffectFrame, TheInputGainFadesToSilenceOverItsLowestTwelveDecibels)
{
    const std::pair<float, double> gains[] = {{-60.0f, 0.0},
                                              {-54.0f, 0.5 * decibelsToGain(-54.0)},
                                              {-48.0f, decibelsToGain(-48.0)},
                                              {-20.0f, decibelsToGain(-20.0)},
                                              {12.0f, decibelsToGain(12.0)}};
    for (const auto& [decibels, expected] : gains)
    {
        auto node = makeNode();
        node->values[QXVEffectNode::inputGainRow] = decibels;
        const auto out = run(*node, 1024, 512);
        if (expected == 0.0)
        {
            EXPECT_EQ(out.back(), 0.0f);
        }
        else
            EXPECT_NEAR(out.back(), expected, 2.0e-7 * expected) << decibels;
    }
}

// A new gain glides in dB over floor(rate x 0.00580498855561018) samples and
// lands on its target on the ramp's last sample.
TEST_F(EffectFrame, GainsRampOverTheStandardLengthAtEveryRate)
{
    const std::pair<double, int> rates[] = {{44100.0, 255}, {48000.0, 278}, {96000.0, 557}};
    for (const auto& [rate, ramp] : rates)
    {
        SCOPED_TRACE(rate);
        EXPECT_EQ(ramp, static_cast<int>(std::floor(rate * 0.00580498855561018)));
        auto node = makeNode(rate, 1024);
        run(*node, 1024, 1024);
        node->values[QXVEffectNode::inputGainRow] = -6.0f;
        const auto out = run(*node, 1024, 1024);
        EXPECT_NEAR(out.back(), decibelsToGain(-6.0), 1.0e-6);
        EXPECT_EQ(out[static_cast<size_t>(ramp - 1)], out.back());
        EXPECT_NE(out[static_cast<size_t>(ramp - 2)], out.back());
        EXPECT_NEAR(out[0], decibelsToGain(-6.0 / ramp), 1.0e-6) << "linear in dB";
    }
}

TEST_F(EffectFrame, TheMixBlendsByTheQuadraticLaw)
{
    for (const float m : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        auto node = makeNode();
        node->values[QXVEffectNode::mixRow] = m;
        const auto out = run(*node, 1024, 512);
        // Wet and dry are the same signal here: (2 - m) m + 1 - m^2.
        EXPECT_NEAR(out.back(), (2.0 - m) * m + 1.0 - m * m, 1.0e-6) << m;
    }
}

TEST_F(EffectFrame, TheOutputStageLimitsOnlyWhenItsModeSaysSo)
{
    for (const int mode : {0, 1, 2, 7})
    {
        auto node = makeNode();
        node->nodeState.setProperty("OutputLimiterMode", mode, nullptr);
        node->values[QXVEffectNode::mixRow] = 1.0f;
        const auto out = run(*node, 48000, 512, 3.0f);
        if (mode == 1 || mode == 2)
        {
            EXPECT_LT(std::abs(out.back()), 1.5f) << mode;
        }
        else
            EXPECT_EQ(out.back(), 3.0f) << mode;
    }
}

TEST_F(EffectFrame, MetersShowTheBlockPeaksAndExactlyNothingForAClearBuffer)
{
    auto node = makeNode();
    node->values[QXVEffectNode::inputGainRow] = -6.0f;
    node->values[QXVEffectNode::outputGainRow] = 6.0f;
    node->values[QXVEffectNode::mixRow] = 1.0f;
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int i = 0; i < 512; ++i)
        {
            block.setSample(0, i, 0.8f * std::sin(0.05f * i));
            block.setSample(1, i, -0.4f * std::sin(0.05f * i));
        }
        node->processBlock(block, midi);
    }
    const double in = decibelsToGain(-6.0);
    EXPECT_NEAR(node->getAmplitude("INPUT_AMP_LEFT"), 0.8 * in, 1.0e-4);
    EXPECT_NEAR(node->getAmplitude("INPUT_AMP_RIGHT"), 0.4 * in, 1.0e-4);
    EXPECT_NEAR(node->getAmplitude("OUTPUT_AMP_LEFT"), 0.8 * in * decibelsToGain(6.0), 1.0e-4);
    EXPECT_NEAR(node->getAmplitude("OUTPUT_AMP_RIGHT"), 0.4 * in * decibelsToGain(6.0), 1.0e-4);

    block.clear();
    node->processBlock(block, midi);
    for (const auto* key : {"INPUT_AMP_LEFT", "INPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"})
        EXPECT_EQ(node->getAmplitude(key), 0.0f) << key;
}

// A stop at 48 kHz with the mix at 0: the output fades over 1,920 samples from
// the stop block's first sample, stays silent to the end of that block, the
// effect is cleared once in the block where the input fade ends, and the
// output fades in over the next 1,920 samples.
TEST_F(EffectFrame, AStopFadesOutClearsOnceAndFadesBackIn)
{
    auto node = makeNode(48000.0, 512);
    run(*node, 1024, 512);
    const int before = node->clears;
    const int blocksBefore = node->blocks;
    node->setTransportPlaying(0);
    std::vector<float> out;
    out.reserve(16 * 512);
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    {
        const QXVRealtimeScope audio;
        const ScopedAllocationCount allocations;
        for (int b = 0; b < 16; ++b)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(block.getWritePointer(c), 1.0f, 512);
            node->processBlock(block, midi);
            for (int i = 0; i < 512; ++i)
                out.push_back(block.getSample(0, i));
        }
        EXPECT_EQ(allocations.count(), 0u);
    }
    for (int k = 0; k < 1920; ++k)
        ASSERT_NEAR(out[static_cast<size_t>(k)], 1.0 - k / 1920.0, 1.0e-6) << k;
    for (int k = 1920; k < 2048; ++k)
        ASSERT_EQ(out[static_cast<size_t>(k)], 0.0f) << k;
    for (int k = 0; k < 1920; ++k)
        ASSERT_NEAR(out[static_cast<size_t>(2048 + k)], k / 1920.0, 1.0e-6) << k;
    for (size_t k = 2048 + 1920; k < out.size(); ++k)
        ASSERT_EQ(out[k], 1.0f) << k;
    EXPECT_EQ(node->clears - before, 1);
    EXPECT_EQ(node->clearBlock - blocksBefore, 3) << "the fourth block holds sample 1920";
}

TEST_F(EffectFrame, WithStopResetOffAStopChangesNothing)
{
    setGlobal(playbackSettingsKeys().NODE_STOP_RESET, false);
    auto stopped = makeNode();
    auto running = makeNode();
    for (auto* node : {stopped.get(), running.get()})
    {
        node->values[QXVEffectNode::mixRow] = 0.4f;
        run(*node, 1024, 512);
    }
    stopped->setTransportPlaying(0);
    const int clears = stopped->clears;
    const auto a = run(*stopped, 8192, 512, 0.3f);
    const auto b = run(*running, 8192, 512, 0.3f);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
    EXPECT_EQ(stopped->clears, clears);
}

// A start sets the effect's values at once and re-phases it to the host
// position; it clears only with "NODE_START_RESET" on or a request latched
// (a tempo-scale change), once.
TEST_F(EffectFrame, AStartResyncsAndClearsOnlyWhenAsked)
{
    FakePlayHead playHead;
    playHead.setTimeInSamples(96000);
    auto node = makeNode();
    node->setPlayHead(&playHead);
    run(*node, 512, 512);
    // Set at once, re-phased, and set at once again from the new phases.
    EXPECT_EQ(node->immediateUpdates, 2) << "a new node starts as if the transport had";
    EXPECT_EQ(node->lastAlignment, 96000.0);
    EXPECT_EQ(node->clears, 0);

    playHead.setTimeInSamples(48000);
    node->setTransportPlaying(1);
    run(*node, 1024, 512);
    EXPECT_EQ(node->immediateUpdates, 4);
    EXPECT_EQ(node->alignments, 2);
    EXPECT_EQ(node->lastAlignment, 48000.0);
    EXPECT_EQ(node->clears, 0);

    setGlobal(playbackSettingsKeys().NODE_START_RESET, true);
    node->setTransportPlaying(1);
    run(*node, 1024, 512);
    EXPECT_EQ(node->clears, 1);
    setGlobal(playbackSettingsKeys().NODE_START_RESET, false);

    node->bpmScalarChanged = true;
    run(*node, 512, 512);
    EXPECT_EQ(node->clears, 2) << "the request is latched for the block";
    EXPECT_EQ(node->immediateUpdates, 8);
    run(*node, 2048, 512);
    EXPECT_EQ(node->clears, 2);
    EXPECT_EQ(node->immediateUpdates, 8);
}

TEST_F(EffectFrame, AJumpChangesNothingAndAReactivationRephases)
{
    FakePlayHead playHead;
    playHead.setTimeInSamples(1000);
    auto node = makeNode();
    node->setPlayHead(&playHead);
    run(*node, 512, 512);
    const int alignments = node->alignments;

    processor.jumped = true;
    node->reset();
    run(*node, 512, 512);
    EXPECT_EQ(node->alignments, alignments);
    EXPECT_EQ(node->clears, 0);

    processor.jumped = false;
    playHead.setTimeInSamples(5000);
    node->resetOnResume = true;
    run(*node, 512, 512);
    EXPECT_EQ(node->alignments, alignments + 1);
    EXPECT_EQ(node->lastAlignment, 5000.0);
    EXPECT_EQ(node->clears, 0);
}

TEST_F(EffectFrame, RestsOnSilenceUnlessANoticeWaits)
{
    auto node = makeNode();
    run(*node, 1024, 512);
    EXPECT_FALSE(node->isSilentForSilentInput());
    const int clears = node->clears;
    run(*node, 512, 512, 0.0f);
    EXPECT_TRUE(node->isSilentForSilentInput());
    EXPECT_EQ(node->clears, clears + 1) << "what is left is cleared once";
    run(*node, 512, 512, 0.0f);
    EXPECT_EQ(node->clears, clears + 1);

    node->setTransportPlaying(0);
    // A node with a flag waiting is given its block on silence (the render sequence asks both).
    EXPECT_TRUE(node->hasPendingBlockFlags()) << "the stop is taken first";
    run(*node, 512, 512, 0.0f);
    EXPECT_FALSE(node->isSilentForSilentInput()) << "and its fades run to their end";
    run(*node, 4096, 512, 0.0f);
    EXPECT_TRUE(node->isSilentForSilentInput());
    run(*node, 512, 512, 0.5f);
    EXPECT_FALSE(node->isSilentForSilentInput());
}
