// The synth output stage on its own: the direct-out pair added only while a
// source sends there, the limiter option and the processor's limiting flag,
// the output gain's ramp and its jump at a playback start, the fade to
// silence at the bottom of the gain range, the meter's 0.1 s window and MIDI
// passed through.

#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/EngineNodeRig.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVTessalyOutputNode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
// Runs the output node, module 172, by itself on hand-made four-channel blocks and compares the
// samples it writes back in place. The direct-out switches belong to the synth node's state and
// the limiting flag to the processor, so those tests reach beyond the node under test. A test
// calls prepared() first, then changes gain or state, then processes a block. Since a block is
// overwritten with the result, a new one is made for each pass.
struct OutputRig : EngineNodeRig
{
    QXVTessalyOutputNode& output() { return dynamic_cast<QXVTessalyOutputNode&>(node(172)); }
    QXVTessalyOutputNode& prepared(double rate = 48000.0, int block = 512)
    {
        auto& node = output();
        node.prepareToPlay(rate, block);
        return node;
    }
    void setGainDb(float decibels)
    {
        auto* parameter = output().parameterHandler->parameters[0];
        parameter->setPlainValue(decibels);
        // Only the parameter's own smoother jumps. The node still ramps its output gain towards
        // the new value unless a playback start makes it jump.
        parameter->jumpSmootherToValue();
    }
    void setState(QXVEngineNode& node, const char* key, const juce::var& value)
    {
        node.nodeState.setProperty(juce::Identifier(key), value, nullptr);
    }
    bool limitingReported() { return processor.isOutputClampEnabled(); }
};

// One block of four channels: the main pair at `main`, the direct pair at `direct`.
juce::AudioBuffer<float> block(int n, float main, float direct)
{
    juce::AudioBuffer<float> buffer(4, n);
    // Channels 0 and 1 are the main pair, 2 and 3 the direct pair.
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), c < 2 ? main : direct, n);
    return buffer;
}

double decibelsToGain(double decibels)
{
    // Computed in double and without a floor, so the expected values do not depend on the gain
    // code under test; -6 dB gives 0.5011872.
    return std::pow(10.0, decibels / 20.0);
}
} // namespace

TEST(OutputNode, TheDirectOutPairIsAddedOnlyWhileASourceSendsThere)
{
    OutputRig rig;
    auto& node = rig.prepared();
    auto& synth = rig.node(QXVTessalyNode::synthModuleNumber);
    juce::MidiBuffer midi;

    auto buffer = block(64, 0.25f, 0.125f);
    node.processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 63), 0.25f) << "all five off: channels 2 and 3 ignored";
    EXPECT_FLOAT_EQ(buffer.getSample(1, 63), 0.25f);

    // One source at a time is switched on and off again, so each key has to open the pair by
    // itself: 0.25 + 0.125 = 0.375.
    for (const char* key : {"Wavetable1DirectOutActive", "Wavetable2DirectOutActive",
                            "GranularDirectOutActive", "SmartOscDirectOutActive", "SamplerDirectOutActive"})
    {
        rig.setState(synth, key, true);
        buffer = block(64, 0.25f, 0.125f);
        node.processBlock(buffer, midi);
        EXPECT_FLOAT_EQ(buffer.getSample(0, 63), 0.375f) << key;
        EXPECT_FLOAT_EQ(buffer.getSample(1, 63), 0.375f) << key;
        rig.setState(synth, key, false);
    }
}

TEST(OutputNode, TheLimitingOptionSelectsTheLimiterAndTellsTheProcessor)
{
    OutputRig rig;
    auto& node = rig.prepared();
    rig.setGainDb(0.0f);
    juce::MidiBuffer midi;
    const struct
    {
        int option;
        bool limiting;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0, false}};
    for (const auto& c : cases)
    {
        rig.setState(node, "LimitingOption", c.option);
        float peak = 0.0f;
        // 20 blocks are about 213 ms at 48 kHz for the limiter to settle. The peak is overwritten
        // on each pass, so only the last block counts.
        for (int i = 0; i < 20; ++i)
        {
            auto buffer = block(512, 4.0f, 0.0f);
            node.processBlock(buffer, midi);
            peak = buffer.getMagnitude(0, 0, 512);
            if (c.option == 0)
            {
                // Untouched but for the gain's 0 dB, which the parameter holds within 2e-6 dB.
                ASSERT_NEAR(buffer.getSample(0, 0), 4.0f, 1e-6f);
                ASSERT_NEAR(buffer.getSample(1, 511), 4.0f, 1e-6f);
            }
        }
        EXPECT_EQ(rig.limitingReported(), c.limiting) << c.option;
        if (c.limiting)
        {
            // Shows that an input of 4.0 is held down; the exact ceiling is left open.
            EXPECT_LT(peak, 3.9f) << c.option;
        }
    }
}

TEST(OutputNode, AGainChangeRampsInDecibelsOverTheRampLength)
{
    const struct
    {
        double rate;
        int ramp;
    } cases[] = {{44100.0, 255}, {48000.0, 278}};
    for (const auto& c : cases)
    {
        OutputRig rig;
        auto& node = rig.prepared(c.rate, 512);
        juce::MidiBuffer midi;
        rig.setGainDb(0.0f);
        // This block uses up the jump of a possible playback start at 0 dB. Without it, the change
        // to -6 dB could be a jump and not a ramp.
        auto buffer = block(512, 1.0f, 0.0f);
        node.processBlock(buffer, midi); // the first block may start the transport
        ASSERT_NEAR(buffer.getSample(0, 511), 1.0f, 1e-6f);
        rig.setGainDb(-6.0f);
        buffer = block(512, 1.0f, 0.0f);
        node.processBlock(buffer, midi);
        for (int k = 1; k <= c.ramp; ++k)
        {
            // The first sample is already one step in: at 44.1 kHz it stands at -6 / 255 = -0.0235
            // dB, a gain of about 0.9973. The target is reached on sample number c.ramp, and the
            // rest of the block has to stay there.
            const double expected = decibelsToGain(-6.0 * k / c.ramp);
            ASSERT_NEAR(buffer.getSample(0, k - 1), expected, 2e-5) << c.rate << " sample " << k;
        }
        for (int k = c.ramp; k < 512; ++k)
            ASSERT_NEAR(buffer.getSample(1, k), 0.5011872, 1e-6) << k;
    }
}

TEST(OutputNode, APlaybackStartJumpsToTheGainAndTheBottomTwelveDecibelsFadeToSilence)
{
    OutputRig rig;
    auto& node = rig.prepared();
    juce::MidiBuffer midi;
    const struct
    {
        float decibels;
        double expected;
    } cases[] = {
        {-6.0f, 0.5011872},
        {-48.0f, decibelsToGain(-48.0)},
        {-54.0f, decibelsToGain(-54.0) * 0.5},
        {-57.0f, decibelsToGain(-57.0) * 0.25},
        {-60.0f, 0.0},
        {12.0f, decibelsToGain(12.0)},
    };
    for (const auto& c : cases)
    {
        rig.setGainDb(c.decibels);
        // Starts playback anew for each case, so that even the first sample has the full gain; a
        // ramp from the previous case would miss it.
        node.setTransportPlaying(1);
        auto buffer = block(512, 1.0f, 0.0f);
        node.processBlock(buffer, midi);
        // The tolerance is relative to the expected value. The small constant keeps it above zero
        // for the silent case.
        EXPECT_NEAR(buffer.getSample(0, 0), c.expected, c.expected * 1e-5 + 1e-9) << c.decibels;
        EXPECT_NEAR(buffer.getSample(1, 511), c.expected, c.expected * 1e-5 + 1e-9) << c.decibels;
    }
}

TEST(OutputNode, ThePublishedPeaksAreTheMaximaOfTheLastTenthOfASecond)
{
    OutputRig rig;
    auto& node = rig.prepared(48000.0, 480); // ten blocks make 0.1 s
    juce::MidiBuffer midi;
    EXPECT_EQ(node.getAmplitude("OUTPUT_AMP_LEFT"), 0.0f);

    auto loud = block(480, 0.0f, 0.0f);
    // The negative sample shows that the peak is taken from the absolute value, and the different
    // values per side that the channels are kept apart.
    loud.setSample(0, 200, -0.8f);
    loud.setSample(1, 300, 0.6f);
    node.processBlock(loud, midi);
    for (int b = 1; b <= 10; ++b)
    {
        auto quiet = block(480, 0.1f, 0.0f);
        node.processBlock(quiet, midi);
        // The loud block is the first of the ten in the window up to b = 9. At b = 10 the window
        // holds quiet blocks only, and the peak drops to 0.1.
        const bool inWindow = b < 10;
        EXPECT_NEAR(node.getAmplitude("OUTPUT_AMP_LEFT"), inWindow ? 0.8f : 0.1f, 1e-6f) << b;
        EXPECT_NEAR(node.getAmplitude("OUTPUT_AMP_RIGHT"), inWindow ? 0.6f : 0.1f, 1e-6f) << b;
    }
}

TEST(OutputNode, MidiPassesUnchangedAndTheBlockAllocatesNothing)
{
    OutputRig rig;
    auto& node = rig.prepared();
    // Limiter and direct pair are both on, so the allocation check covers these branches too.
    rig.setState(node, "LimitingOption", 2);
    rig.setState(rig.node(QXVTessalyNode::synthModuleNumber), "SamplerDirectOutActive", true);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 3);
    midi.addEvent(juce::MidiMessage::controllerEvent(2, 7, 100), 400);
    auto buffer = block(512, 0.5f, 0.25f);
    rig.setGainDb(-3.0f);
    {
        // Only the call itself is counted: the buffers, events and settings that may allocate are
        // made beforehand. It is the first block after the prepare, so nothing may be left to be
        // set up lazily.
        ScopedAllocationCount count;
        node.processBlock(buffer, midi);
        EXPECT_EQ(count.count(), 0u);
    }
    ASSERT_EQ(midi.getNumEvents(), 2);
    auto it = midi.begin();
    EXPECT_EQ((*it).samplePosition, 3);
    EXPECT_TRUE((*it).getMessage().isNoteOn());
    ++it;
    EXPECT_EQ((*it).samplePosition, 400);
    EXPECT_EQ((*it).getMessage().getControllerValue(), 100);
}
