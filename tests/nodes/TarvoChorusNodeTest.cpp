// The chorus node in the constructed engine: its place in every slot, the
// tempo-synced rate, the voice-count option, the modulation display, the band
// split measured with sines, the tail cut by a stop, starts, tempo-scale
// requests, jumps and reactivations, the view's published state read from
// another thread, the audio thread free of allocations while the message
// thread changes settings, and the engine rendering a selected chorus.

#include "TessalyAudioProcessor.h"
#include "constants/QXVEffectKeys.h"
#include "core/QXVRealtime.h"
#include "dsp/filters/FilterReference.h"
#include "dsp/modulators/QXVHostPositionSync.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/session/QXVGlobalInfo.h"
#include "managers/session/QXVSessionInfo.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/EngineNodeRig.h"
#include "nodes/QXVTarvoChorusNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/RandomValues.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tessaly::test;
using Row = QXVTarvoChorusNode::Row;

namespace
{
constexpr int firstChorus = 56;

// The choruses lie 13 modules apart: slot 0 is node 56, slot 2 is 56 + 26 = 82 and slot 8 is 160.
int chorusModule(int slot)
{
    return firstChorus + 13 * slot;
}

struct ChorusEngine : EngineNodeRig
{
    QXVTarvoChorusNode& chorus(int slot = 0)
    {
        auto* node = dynamic_cast<QXVTarvoChorusNode*>(processor.getGraph()->getNode(chorusModule(slot)));
        EXPECT_NE(node, nullptr);
        return *node;
    }
    // A node prepared on its own, outside the (unprepared) graph.
    QXVTarvoChorusNode& prepared(int slot, double rate = 48000.0, int block = 512)
    {
        auto& node = chorus(slot);
        node.prepareToPlay(rate, block);
        return node;
    }
};

// The default amplitude of 0.5 is also the reference level that the band-split test divides by;
// change both together.
std::vector<float> sine(double frequency, double rate, int length, double amplitude = 0.5)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] = static_cast<float>(
            amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return out;
}

// The phase in cycles, from 0 up to but not including 1, that an LFO has when it is placed on a
// host position and then runs for some samples. At 0.125 Hz and 48000 Hz a cycle is 384000
// samples, so a block of 128 adds 128 / 384000, about 0.00033. Taking off the floor wraps a sum
// that passes 1.
double lfoPhaseAfter(double position, double frequency, double rate, int samples)
{
    const double phase = QXVHostPositionSync::lfoPhase(position, rate / frequency, false);
    const double moved = phase + samples * frequency / rate;
    return moved - std::floor(moved);
}
} // namespace

TEST(TarvoChorusNode, EverySlotHoldsOneWithItsBusesAndName)
{
    ChorusEngine e;
    // Indexed by slot, one letter for each of the nine, so slot 2 gives "Tarvo Chorus C".
    const char letters[] = "ABCDEFGHI";
    for (int slot = 0; slot < 9; ++slot)
    {
        auto& node = e.chorus(slot);
        EXPECT_EQ(node.nodeType, 4);
        EXPECT_EQ(node.getModuleDisplayName(), juce::String("Tarvo Chorus ") + letters[slot]);
        EXPECT_EQ(node.getTotalNumInputChannels(), 1036);
        EXPECT_EQ(node.getTotalNumOutputChannels(), 2);
        EXPECT_EQ(node.parameterHandler->getNumRows(), 11);
        EXPECT_EQ(node.getNumLevelHistories(), 2);
        // The engine here is built but not prepared, which is why other tests call prepared()
        // before they reach for getChorus().
        EXPECT_EQ(node.getChorus(), nullptr) << "nothing sized before a prepare";
    }
    EXPECT_EQ(e.chorus(2).getModuleDisplayName(), "Tarvo Chorus C");
    EXPECT_EQ(e.chorus(2).moduleNumber, 82);
}

// The sync range's index 7 is 8 beats: at 120 BPM 0.25 Hz, each voice LFO
// 2 x 0.25 / N; the session's tempo scale multiplies the tempo.
TEST(TarvoChorusNode, ASyncedRateFollowsTheScaledTempo)
{
    ChorusEngine e;
    auto& node = e.prepared(0);
    auto* rate = node.parameterHandler->parameters[Row::modRate];
    // The mapping is chosen before the value is set, as it decides what a plain value means: 7 is
    // an index into the sync range, while the 3 further down is in Hz.
    rate->setTessalyMappingSkipModel(1);
    setPlain(node, Row::modRate, 7.0f);
    render(node, std::vector<float>(512, 0.1f));
    EXPECT_FLOAT_EQ(node.getLastRate(), 0.25f);
    // The new chorus has four voices, so each voice LFO gets 2 x 0.25 / 4 = 0.125 Hz, while the
    // display LFO in the next check runs at the node's undivided rate.
    EXPECT_DOUBLE_EQ(node.getChorus()->voices[0].leftLFO.frequency, 0.5 / 4.0);
    EXPECT_DOUBLE_EQ(node.getChorus()->displayLeft.frequency, static_cast<double>(0.25f));

    // A scale of 2 makes 120 BPM count as 240, so 8 beats take 2 seconds instead of 4 and the rate
    // doubles to 0.5 Hz.
    e.processor.getSessionInfo()->tree.setProperty("GLOBAL_BPM_SCALAR", 2.0, nullptr);
    render(node, std::vector<float>(512, 0.1f));
    EXPECT_FLOAT_EQ(node.getLastRate(), 0.5f);

    rate->setTessalyMappingSkipModel(0);
    setPlain(node, Row::modRate, 3.0f);
    render(node, std::vector<float>(512, 0.1f));
    EXPECT_NEAR(node.getLastRate(), 3.0f, 1.0e-3f) << "free rates are in Hz";
}

TEST(TarvoChorusNode, TheVoiceCountOptionIsLimitedToItsSixCounts)
{
    ChorusEngine e;
    auto& node = e.prepared(0);
    // Option and resulting number of voices. Values outside 0 to 5 are limited to the nearest end:
    // 7 acts as 5 and gives 24 voices, -1 acts as 0 and gives 2.
    const std::pair<int, int> options[] = {{7, 24}, {-1, 2}, {0, 2}, {3, 12}, {5, 24}, {1, 4}};
    for (const auto& [option, voices] : options)
    {
        setState(node, "VoiceCountOption", option);
        // The option is taken up while rendering, so the count is read after a block and not
        // straight after the setting.
        render(node, std::vector<float>(256, 0.1f), 256);
        EXPECT_EQ(node.getChorus()->getVoiceCount(), voices) << option;
    }
}

TEST(TarvoChorusNode, TheHistoriesShowTheModulationAndHalfWithoutIt)
{
    ChorusEngine e;
    auto& node = e.prepared(0);
    setPlain(node, Row::modRate, 5.0f);
    // Forty blocks of 512 are 20480 samples, about 0.43 s or a little over two cycles at 5 Hz,
    // enough for the display to swing well beyond the 0.2 asked for below.
    render(node, std::vector<float>(512 * 40, 0.1f));
    auto* left = node.getLevelHistory(0);
    auto* right = node.getLevelHistory(1);
    ASSERT_NE(left, nullptr);
    // One entry is written per block, whatever the number of samples in it.
    ASSERT_EQ(left->getWrittenCount(), 40);
    // Started at the opposite ends of the 0 to 1 range, so that the first entry replaces both.
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 40; ++i)
    {
        lowest = std::min(lowest, left->getEntry(i));
        highest = std::max(highest, left->getEntry(i));
        EXPECT_GE(right->getEntry(i), 0.0f);
        EXPECT_LE(right->getEntry(i), 1.0f);
    }
    EXPECT_GT(highest - lowest, 0.2f) << "a 5 Hz LFO moves over 40 blocks";

    // Preparing again starts the histories afresh: the count below is 10 for the ten new blocks,
    // not 50, so no entry from the modulated part can slip into the comparison.
    node.prepareToPlay(48000.0, 512);
    setState(node, "ModBypass", true);
    render(node, std::vector<float>(512 * 10, 0.1f));
    ASSERT_EQ(node.getLevelHistory(0)->getWrittenCount(), 10);
    for (int i = 0; i < 10; ++i)
    {
        // Exactly the middle of the range, not just near it: with the modulation bypassed the
        // display has to stand still.
        EXPECT_EQ(node.getLevelHistory(0)->getEntry(i), 0.5f) << i;
        EXPECT_EQ(node.getLevelHistory(1)->getEntry(i), 0.5f) << i;
    }
}

// With the split on and its crossover mode, the bands below HPFreq and above
// LPFreq pass around the voices: 20 Hz and 20 kHz leave within 0.5 dB of
// their level. Without the crossover mode they are lost (at least 20 dB down).
TEST(TarvoChorusNode, TheCrossoverModePassesTheSplitOffBandsAroundTheChorus)
{
    const double rate = 48000.0;
    for (const double frequency : {20.0, 20000.0})
    {
        for (const bool crossover : {true, false})
        {
            SCOPED_TRACE(juce::String(frequency) + (crossover ? " crossover" : " split only"));
            ChorusEngine e;
            auto& node = e.prepared(0, rate);
            setState(node, "FilterBypass", false);
            setState(node, "CrossoverModeActive", crossover);
            // Fully wet, so that no dry signal hides a lost band, and without modulation or
            // feedback, which would smear the tone or change its level.
            setPlain(node, Row::dryWet, 1.0f);
            setPlain(node, Row::modDepth, 0.0f);
            setPlain(node, Row::feedback, 0.0f);
            const auto out = render(node, sine(frequency, rate, 72000));
            for (const auto* channel : {&out.left, &out.right})
            {
                // The first half second is left out for the filters and smoothers to settle. The
                // remaining 48000 samples are one second, which holds a whole number of cycles of
                // both tones, 20 and 20000.
                const double level = measure::toneAmplitude(*channel, 24000, 72000, frequency, rate);
                const double decibels = measure::toDecibels(level / 0.5);
                if (crossover)
                {
                    EXPECT_NEAR(decibels, 0.0, 0.5);
                }
                else
                    EXPECT_LT(decibels, -20.0);
            }
        }
    }
}

TEST(TarvoChorusNode, WithTheSplitBypassedItsFiltersNeitherRunNorMatter)
{
    ChorusEngine e;
    auto& a = e.prepared(0);
    auto& b = e.prepared(1);
    // Settings that would be plainly audible if the split ran: the highpass at 2000 Hz lies above
    // the lowpass at 300 Hz, so hardly anything would get through. The first node keeps its own
    // values.
    setPlain(b, Row::hpFreq, 2000.0f);
    setPlain(b, Row::lpFreq, 300.0f);
    setState(b, "CrossoverModeActive", false);
    for (auto* node : {&a, &b})
    {
        setPlain(*node, Row::feedback, 0.5f);
        setPlain(*node, Row::dryWet, 0.7f);
    }
    const auto input = randomFloats(48000, 5);
    // Taking the flags clears what the prepare may have raised, so the checks after the render see
    // changes made by the render alone.
    a.takeLowpassChanged();
    a.takeHighpassChanged();
    const auto outA = render(a, input);
    const auto outB = render(b, input);
    for (size_t i = 0; i < input.size(); ++i)
    {
        // Compared bit for bit. Both nodes get the same input and the same feedback and mix, so
        // any difference could come from the split settings alone.
        ASSERT_EQ(outA.left[i], outB.left[i]) << i;
        ASSERT_EQ(outA.right[i], outB.right[i]) << i;
    }
    EXPECT_FALSE(a.takeLowpassChanged()) << "the split filters stayed as prepared";
    EXPECT_FALSE(a.takeHighpassChanged());

    // The counterpart: once the split is on, rendering has to update the filters and raise the
    // flags that stayed down before.
    setState(a, "FilterBypass", false);
    render(a, input);
    EXPECT_TRUE(a.takeFilterBypassChanged());
    EXPECT_TRUE(a.takeLowpassChanged());
    EXPECT_FALSE(a.takeFilterBypassChanged()) << "a flag is taken once";
}

// The view's filter graphic from the published designs: each section's
// magnitude against the cookbook's, the two multiplied, 1 while bypassed.
TEST(TarvoChorusNode, TheFilterGraphicComesFromThePublishedDesigns)
{
    namespace ref = tessaly::test::reference;
    ChorusEngine e;
    auto& node = e.prepared(0);
    setState(node, "FilterBypass", false);
    setPlain(node, Row::hpFreq, 200.0f);
    setPlain(node, Row::lpFreq, 4000.0f);
    render(node, std::vector<float>(4096, 0.1f));
    QXVTarvoChorusNode::ViewState state;
    // The read returns 0 as long as nothing has been published, and the state would then hold no
    // designs to compare.
    ASSERT_GT(node.getViewSnapshot().read(state), 0u);
    EXPECT_FALSE(state.filterBypass);

    // Includes both cutoffs, 200 and 4000 Hz, where the curves bend, and points far out on each
    // side.
    const std::vector<float> frequencies{20.0f, 100.0f, 200.0f, 1000.0f, 4000.0f, 10000.0f, 20000.0f};
    const int count = static_cast<int>(frequencies.size());
    // The reference is built from the values the node really uses, so that rounding in the
    // parameter mapping does not count as a filter error.
    const double hp = node.getParameterValueArrayEntry(Row::hpFreq),
                 lp = node.getParameterValueArrayEntry(Row::lpFreq);
    const auto low = ref::cookbook(0, 48000.0, lp, 0.70710677),
               high = ref::cookbook(2, 48000.0, hp, 0.70710677);
    std::vector<float> single(frequencies.size()), curve(frequencies.size());
    QXVTarvoChorusNode::accumulateMagnitudeResponse(state.lowpass.designs[0], frequencies.data(),
                                                    single.data(), count, 48000.0, 0);
    QXVTarvoChorusNode::filterMagnitudes(state, frequencies.data(), curve.data(), count);
    for (int i = 0; i < count; ++i)
    {
        const double f = frequencies[static_cast<size_t>(i)];
        const double lowGain = std::abs(low.response(f, 48000.0)),
                     highGain = std::abs(high.response(f, 48000.0));
        // The tolerance is 0.2 percent of the expected gain plus a small fixed part, which keeps
        // the check meaningful where the gain itself is close to zero.
        EXPECT_NEAR(single[static_cast<size_t>(i)], lowGain, 2.0e-3 * lowGain + 1.0e-6) << f;
        EXPECT_NEAR(curve[static_cast<size_t>(i)], lowGain * highGain, 2.0e-3 * lowGain * highGain + 1.0e-6)
            << f;
    }
    // Mode 1 adds to what is there.
    std::vector<float> sum(frequencies.size(), 1.0f);
    QXVTarvoChorusNode::accumulateMagnitudeResponse(state.lowpass.designs[0], frequencies.data(), sum.data(),
                                                    count, 48000.0, 1);
    EXPECT_NEAR(sum[3], 1.0f + single[3], 1.0e-6f);

    // Changes the local copy and not the node: the curve is worked out from the copied state
    // alone, as a view would do it.
    state.filterBypass = true;
    QXVTarvoChorusNode::filterMagnitudes(state, frequencies.data(), curve.data(), count);
    for (const float m : curve)
        EXPECT_EQ(m, 1.0f);
    // Zero and negative magnitudes have no logarithm and go to the floor of -100 dB; 0.5 gives
    // about -6.02 dB.
    EXPECT_EQ(QXVTarvoChorusNode::curveDecibels(0.0f), -100.0f);
    EXPECT_EQ(QXVTarvoChorusNode::curveDecibels(-0.5f), -100.0f);
    EXPECT_NEAR(QXVTarvoChorusNode::curveDecibels(0.5f), 20.0 * std::log10(0.5), 1.0e-5);
}

// A stop cuts the tail: once the input fade is silent the lines are cleared,
// so silence in gives exactly nothing out from that block on, where a chorus
// without the stop still rings.
TEST(TarvoChorusNode, AStopEmptiesTheLines)
{
    ChorusEngine e;
    auto& stopped = e.prepared(0);
    auto& running = e.prepared(1);
    for (auto* node : {&stopped, &running})
    {
        setPlain(*node, Row::dryWet, 1.0f);
        setPlain(*node, Row::feedback, 0.6f);
        // One second of the same noise for both, so that the two lines hold the same tail when one
        // of them is stopped.
        render(*node, randomFloats(48000, 9));
    }
    // Tells this node alone that the transport stopped; the other gets the same silence without a
    // stop and serves as the control.
    stopped.setTransportPlaying(0);
    const std::vector<float> silence(8192, 0.0f);
    const auto cut = render(stopped, silence);
    const auto ringing = render(running, silence);
    EXPECT_GT(measure::peak(cut.left, 0, 1536), 0.01f) << "the tail fades out first";
    // From 1536 samples on, three blocks of 512, the output has to be exactly zero. A tail that
    // was merely faded or decaying would leave tiny values.
    EXPECT_EQ(measure::peak(cut.left, 1536), 0.0f);
    EXPECT_EQ(measure::peak(cut.right, 1536), 0.0f);
    EXPECT_GT(measure::peak(ringing.left, 1536, 4096), 0.01f);
    // The count restarts when the line is cleared. Fewer than 8192 samples since then show that
    // the clear came during this render, after the fade, and not before its first sample.
    EXPECT_LT(stopped.getChorus()->voices[0].line.getWrittenSinceClear(), 8192);
}

TEST(TarvoChorusNode, WithStopResetOffAStopIsInaudible)
{
    ChorusEngine e;
    e.processor.getGlobalInfo()->setProperty("NODE_STOP_RESET", false);
    auto& stopped = e.prepared(0);
    auto& running = e.prepared(1);
    const auto input = randomFloats(96000, 2);
    // One input cut in two, so that the stop falls between two renders and both nodes still hear a
    // continuous signal.
    const std::vector<float> first(input.begin(), input.begin() + 48000),
        second(input.begin() + 48000, input.end());
    render(stopped, first);
    render(running, first);
    stopped.setTransportPlaying(0);
    const auto a = render(stopped, second);
    const auto b = render(running, second);
    for (size_t i = 0; i < a.left.size(); ++i)
        ASSERT_EQ(a.left[i], b.left[i]) << i;
}

// A start with "NODE_START_RESET" off keeps the lines, sets feedback and
// delays at their targets in its first block, and re-phases the LFOs to the
// host position; a chorus that only sees the same changes still glides.
TEST(TarvoChorusNode, AStartJumpsToTheTargetsAndRephasesWithoutClearing)
{
    ChorusEngine e;
    FakePlayHead playHead;
    playHead.setTimeInSamples(0);
    auto& started = e.prepared(0, 48000.0, 128);
    auto& gliding = e.prepared(1, 48000.0, 128);
    for (auto* node : {&started, &gliding})
    {
        node->setPlayHead(&playHead);
        // Forty blocks at the old settings let the smoothers settle. The new feedback and time are
        // set afterwards without a render, so both nodes enter the next block with the same
        // changes still to be made.
        render(*node, randomFloats(128 * 40, 4), 128);
        setPlain(*node, Row::feedback, 0.5f);
        setPlain(*node, Row::timeNorm, 0.9f);
    }
    // Taken before the start, since the checks below are about what a single block of 128 adds to
    // them.
    const int written = started.getChorus()->voices[0].line.getWrittenSinceClear();
    const double phaseBefore = gliding.getChorus()->voices[0].leftLFO.phase;
    // Both nodes share this play head and see the jump to ten seconds, but one alone is told of a
    // start. The difference between them is therefore due to the start and not to the position.
    playHead.setTimeInSamples(480000);
    started.setTransportPlaying(1);
    render(started, randomFloats(128, 6), 128);
    render(gliding, randomFloats(128, 6), 128);

    const auto& chorus = *started.getChorus();
    EXPECT_EQ(chorus.voices[0].line.getWrittenSinceClear(), written + 128) << "the lines stay";
    EXPECT_FALSE(chorus.parameters[1].isSmoothing());
    // The chorus works with 0.95 times the parameter, so a setting of 0.5 arrives as about 0.475.
    EXPECT_EQ(chorus.getFeedback(), started.getParameterValueArrayEntry(Row::feedback) * 0.95f);
    EXPECT_TRUE(gliding.getChorus()->parameters[1].isSmoothing());
    // How far the first voice's left delay still is from its target: near zero after a jump,
    // clearly above it while gliding.
    const auto gap = [](const QXVTarvoChorus& c)
    { return std::abs(c.voices[0].leftDelay.getTargetValue() - c.voices[0].leftDelay.getCurrentValue()); };
    EXPECT_LT(gap(chorus), 1.0e-4f);
    EXPECT_GT(gap(*gliding.getChorus()), 5.0e-3f);

    // Each voice LFO at 2 x 0.25 / 4 Hz: placed on 480000, then moved on by the block.
    const double frequency = chorus.voices[0].leftLFO.frequency;
    EXPECT_NEAR(frequency, 0.125, 1.0e-6);
    // At 0.125 Hz position 480000 is 1.25 cycles from the start. As that is not a whole number of
    // cycles, an LFO placed there differs clearly from one that simply ran on.
    EXPECT_NEAR(chorus.voices[0].leftLFO.phase, lfoPhaseAfter(480000.0, frequency, 48000.0, 128), 1.0e-9);
    // The control ran on from its old phase by one block, although the host position moved by ten
    // seconds.
    EXPECT_NEAR(gliding.getChorus()->voices[0].leftLFO.phase, phaseBefore + 128 * frequency / 48000.0,
                1.0e-9);
}

//==============================================================================
namespace
{
// A whole engine played by a simulated host, for behaviour that depends on the graph: which slot
// is active, tempo-scale requests, and resting when silent.
struct PlayingEngine
{
    // The host is given the processor, so the processor has to be declared before it: members are
    // built in the order of their declaration, whatever this list says.
    PlayingEngine() : host(processor, 48000.0, 512)
    {
        runMessageLoopFor(20);
        host.prepare();
        host.setPlayHead(&playHead);
        playHead.setPlaying(true);
        playHead.setTimeInSamples(0);
        // The synth puts out a steady sine without any note, so the effect slots have input from
        // the first block.
        synth().setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 700.0f);
    }

    QXVAudioGraphManager& graph() { return *processor.getGraph(); }
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(graph().getNode(52)); }
    QXVTarvoChorusNode& chorus(int slot)
    {
        return *dynamic_cast<QXVTarvoChorusNode*>(graph().getNode(chorusModule(slot)));
    }
    // Slot k plays the member at `position` (1 the chorus, 2 the delay).
    void select(int slot, int position)
    {
        auto* group = graph().getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot + slot);
        group->setActiveSlot(position);
        group->setBypassed(false);
        // Lets the message thread carry out the switch before the host renders again.
        runMessageLoopFor(5);
    }
    // Samples written since the last clear. The count stops at the line length, and the chorus
    // must have been prepared, since getChorus() is null until then.
    int written(int slot) { return chorus(slot).getChorus()->voices[0].line.getWrittenSinceClear(); }

    // Declared before the processor, so the test folders are in place when it is built and go away
    // after it is destroyed.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    HostSimulator host;
    FakePlayHead playHead;
};
} // namespace

TEST(TarvoChorusNodeInTheEngine, ATempoScaleChangeClearsEveryPreparedChorusOnce)
{
    PlayingEngine e;
    e.select(0, 1);
    e.select(1, 1);
    // One second fills the lines completely, so the counts below stand at their limit and a clear
    // shows as a sharp drop.
    e.host.run(48000);
    ASSERT_NE(e.chorus(0).getChorus(), nullptr);
    EXPECT_EQ(e.chorus(2).getChorus(), nullptr) << "a bypassed chorus is not prepared";
    const int full = e.chorus(0).getChorus()->getLineLength();
    EXPECT_EQ(e.written(0), full);
    EXPECT_EQ(e.written(1), full);

    e.processor.getSessionInfo()->tree.setProperty("GLOBAL_BPM_SCALAR", 2.0, nullptr);
    e.host.runBlock(512);
    // At most the block just rendered has been written since the clear.
    EXPECT_LE(e.written(0), 512);
    EXPECT_LE(e.written(1), 512);
    const int after = e.written(0);
    e.host.runBlock(512);
    // A second clear would bring the count back to 512 or less instead of adding another full
    // block.
    EXPECT_EQ(e.written(0), after + 512) << "once";
}

TEST(TarvoChorusNodeInTheEngine, AJumpLeavesTheChorusAndAReactivationRephasesIt)
{
    PlayingEngine e;
    e.select(0, 1);
    e.host.run(24000);
    const double frequency = e.chorus(0).getChorus()->voices[0].leftLFO.frequency;
    // An assertion rather than an expectation, as the phases below are computed from this
    // frequency: 2 x 0.25 / 4.
    ASSERT_NEAR(frequency, 0.125, 1.0e-6);
    const int written = e.written(0);
    const double phase = e.chorus(0).getChorus()->voices[0].leftLFO.phase;

    // About 0.26 of a cycle at 0.125 Hz, far more than the tolerance below, so a chorus that
    // followed the jump would be noticed.
    e.playHead.setTimeInSamples(e.playHead.getTimeInSamples() + 100000);
    e.host.runBlock(512);
    // A jump must not clear the line. The minimum is needed because the count stops at the line
    // length.
    EXPECT_EQ(e.written(0), std::min(written + 512, e.chorus(0).getChorus()->getLineLength()));
    EXPECT_NEAR(e.chorus(0).getChorus()->voices[0].leftLFO.phase, phase + 512 * frequency / 48000.0, 1.0e-9)
        << "not re-phased";

    // The delay takes the slot for a while and then hands it back. The chorus missed those blocks,
    // so its LFOs have to be placed anew when it returns.
    e.select(0, 2);
    e.host.run(4096);
    e.select(0, 1);
    // Read after the switch and before the block, so it is the position at which the block starts;
    // the expected phase then adds the 512 samples of that block.
    const double position = static_cast<double>(e.playHead.getTimeInSamples());
    e.host.runBlock(512);
    EXPECT_NEAR(e.chorus(0).getChorus()->voices[0].leftLFO.phase,
                lfoPhaseAfter(position, frequency, 48000.0, 512), 1.0e-9);
}

// Once the synth falls silent the chorus plays out its tail and then rests:
// the graph stops calling it until sound arrives again.
TEST(TarvoChorusNodeInTheEngine, AnIdleChorusRestsAfterItsTail)
{
    PlayingEngine e;
    // Sounds only while a note is held, so a note-off can silence the input of the chorus while
    // the host goes on running.
    e.synth().setTestSignal(QXVTessalyNode::TestSignal::sineWhileNoteOn, 0.25f, 700.0f);
    e.select(0, 1);
    e.host.run(9600, {}, {MidiEventAt::noteOn(e.host.getPosition(), 60)});
    auto& midi = e.host.midi();
    // Cleared first, so that no earlier event is played again; the note-off then takes effect at
    // the first sample of the next block.
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    e.host.runBlock(512);
    // The write index moves on as the chorus processes samples, so it serves as a sign of whether
    // the graph still calls it.
    const int runningFrom = e.chorus(0).getChorus()->getWriteIndex();
    e.host.run(4800);
    EXPECT_NE(e.chorus(0).getChorus()->getWriteIndex(), runningFrom) << "the tail plays out first";

    // Two more seconds for the tail to die away and the graph to put the chorus to rest.
    e.host.run(96000);
    const int restingAt = e.chorus(0).getChorus()->getWriteIndex();
    const auto quiet = e.host.run(48000);
    EXPECT_EQ(e.chorus(0).getChorus()->getWriteIndex(), restingAt) << "not called while silent";
    // Exactly zero, not just very quiet: the resting chorus must not leave an old block in the
    // output.
    EXPECT_EQ(measure::peak(quiet[0]), 0.0f);

    const auto again = e.host.run(9600, {}, {MidiEventAt::noteOn(e.host.getPosition(), 64)});
    EXPECT_NE(e.chorus(0).getChorus()->getWriteIndex(), restingAt);
    // Measured from 4800 samples on, a tenth of a second, to give the new note time to pass
    // through the delays.
    EXPECT_GT(measure::peak(again[0], 4800), 0.05f);
}

TEST(TarvoChorusNodeInTheEngine, AChorusInSlotARendersAtEveryRateAndBlockSizeWithoutAllocating)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        // A single sample, small and usual sizes, and one very large block. Each of the twelve
        // combinations gets its own folders and processor, so none inherits sizes from the one
        // before.
        for (const int block : {1, 64, 512, 4096})
        {
            SCOPED_TRACE(juce::String(rate) + " " + juce::String(block));
            ScopedTestFolders folders;
            TessalyAudioProcessor processor;
            HostSimulator host(processor, rate, block, 4096);
            runMessageLoopFor(5);
            host.prepare();
            auto* group = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
            group->setActiveSlot(1);
            group->setBypassed(false);
            auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
            synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 500.0f);
            auto* chorus = dynamic_cast<QXVTarvoChorusNode*>(processor.getGraph()->getNode(56));
            // Option 5 is the highest and gives 24 voices, the heaviest setting for the render.
            chorus->nodeState.setProperty("VoiceCountOption", 5, nullptr);
            host.run(4096); // prepared and warmed up

            // Blocks of one sample cost a full engine call each, so 2048 of them suffice; the
            // other sizes render a quarter second, 12000 samples at 48000 Hz.
            const int total = block == 1 ? 2048 : static_cast<int>(rate * 0.25);
            const auto result = renderCountingAllocations(host, total, block);
            EXPECT_TRUE(result.finite);
            // Guards against an empty pass: a silent engine would also render finite values
            // without allocating.
            EXPECT_GT(result.loudest, 0.05f);
            EXPECT_EQ(result.allocations, 0u);
            EXPECT_GT(chorus->getAmplitude("OUTPUT_AMP_LEFT"), 0.0f);
        }
    }
}

//==============================================================================
// A view copying the published state while the audio thread renders and the
// message thread prepares again (under the node lock, as the graph does):
// every copy is whole, with as many voice delays as the voice count.
TEST(TarvoChorusNodeThreads, TheViewStateIsAlwaysWhole)
{
    ChorusEngine e;
    auto& node = e.prepared(0, 48000.0, 256);
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0}, broken{0};

    std::thread view(
        [&]
        {
            QXVTarvoChorusNode::ViewState state;
            while (!stop.load())
            {
                // Nothing has been published before the first block, so there is no copy to judge
                // yet.
                if (node.getViewSnapshot().read(state) == 0)
                    continue;
                int delays = 0;
                bool inRange = true;
                for (const float d : state.voiceDelays)
                {
                    // Unused entries are zero and used ones at least 0.002, so counting the
                    // non-zero delays gives the number of delays in use.
                    delays += d != 0.0f ? 1 : 0;
                    inRange = inRange && (d == 0.0f || (d >= 0.002f && d <= state.maximumDelay + 1.0e-6f));
                }
                // Ties three fields to each other. With 4 voices there must be 8 delays, a left
                // and a right one for each, and the maximum has to be sqrt(2) x 0.073 + 0.002,
                // about 0.105. A copy that mixes two published states, say the count of one and
                // the delays of another, breaks one of these.
                const bool whole =
                    delays == 2 * state.voiceCount && inRange &&
                    (state.voiceCount == 0 ||
                     state.maximumDelay == std::sqrt(0.5f * state.voiceCount) * 0.073f + 0.002f);
                broken += whole ? 0 : 1;
                // Taken on this thread as well, so that the change flags are cleared here while
                // the audio thread may be raising them.
                node.takeFilterBypassChanged();
                node.takeLowpassChanged();
                copies++;
            }
        });
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 256);
            juce::MidiBuffer midi;
            juce::Random random(3);
            while (!stop.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        block.setSample(c, i, random.nextFloat() - 0.5f);
                node.processBlock(block, midi);
            }
        });

    for (int round = 0; round < 60; ++round)
    {
        // Runs through all six voice counts, so the number of delays in use keeps changing under
        // the reader.
        setState(node, "VoiceCountOption", round % 6);
        setState(node, "FilterBypass", round % 2 == 0);
        if (round % 10 == 9)
        {
            // A prepare resizes what processBlock works on, so it must not overlap a block. The
            // view thread takes no lock and has to cope with the change through the snapshot
            // alone.
            const juce::ScopedLock lock(node.getCallbackLock());
            // Every tenth round prepares again, alternating the rate: 44100 in rounds 9, 29 and
            // 49, 48000 in rounds 19, 39 and 59.
            node.prepareToPlay(round % 20 == 9 ? 44100.0 : 48000.0, 256);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Set before the joins, since both threads loop until they see it.
    stop = true;
    audio.join();
    view.join();
    // Makes sure the check really ran; a reader that got no copies would report none broken.
    EXPECT_GT(copies.load(), 10);
    EXPECT_EQ(broken.load(), 0);
}

// The nine choruses on an audio thread of their own, at three rates, in
// blocks of 1, 64, 512 and 4096 samples and 1,000 random lengths, while the
// message thread switches voice counts, modes, the split and the rate's
// mapping and the host starts and stops: nothing allocates, and a block that
// meets the node locked returns at once.
TEST(TarvoChorusNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        ChorusEngine e;
        std::vector<QXVTarvoChorusNode*> nodes;
        // Prepared for 4096 samples, the longest block used below.
        for (int slot = 0; slot < 9; ++slot)
            nodes.push_back(&e.prepared(slot, rate, 4096));

        std::vector<int> lengths;
        // Nine of each size in a row, and the audio thread takes the nodes in turn, so every
        // chorus gets each of the four sizes exactly once.
        for (const int n : {1, 64, 512, 4096})
            for (int k = 0; k < 9; ++k)
                lengths.push_back(n);
        juce::Random random(static_cast<juce::int64>(rate));
        for (int k = 0; k < 1000; ++k)
            lengths.push_back(1 + random.nextInt(4096));

        std::atomic<bool> done{false};
        // Plain variables: the audio thread writes them and this thread reads them after the join,
        // which orders the two.
        std::size_t allocations = 0, frees = 0;
        std::thread audio(
            [&]
            {
                juce::AudioBuffer<float> storage(2, 4096);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 4096; ++i)
                        storage.setSample(c, i, 0.3f * std::sin(0.01f * static_cast<float>(i + c)));
                juce::MidiBuffer midi;
                for (auto* node : nodes)
                {
                    // Refers to the samples of the storage instead of owning any. One block per
                    // node goes by before the counting starts, so work done in a first block is
                    // not counted.
                    juce::AudioBuffer<float> warm(storage.getArrayOfWritePointers(), 2, 512);
                    node->processBlock(warm, midi);
                }
                // From here to the end of the thread the realtime rules are watched; the storage
                // and the MIDI buffer were made beforehand for that reason.
                const QXVRealtimeScope realtime;
                const ScopedAllocationCount counter;
                for (size_t b = 0; b < lengths.size(); ++b)
                {
                    juce::AudioBuffer<float> view(storage.getArrayOfWritePointers(), 2, lengths[b]);
                    nodes[b % nodes.size()]->processBlock(view, midi);
                }
                // Read while the counter is still in scope. The flag comes last, as it ends the
                // loop of settings on the other thread.
                allocations = counter.count();
                frees = counter.frees();
                done = true;
            });

        int round = 0;
        while (!done.load())
        {
            auto& node = *nodes[static_cast<size_t>(round % 9)];
            setState(node, "VoiceCountOption", round % 6);
            setState(node, "SmoothModeActive", round % 3 != 0);
            setState(node, "FilterBypass", round % 2 == 0);
            // Odd rounds use the synced mapping and even ones the free rate, so the meaning of the
            // rate value changes while it is being read.
            node.parameterHandler->parameters[Row::modRate]->setTessalyMappingSkipModel(round % 2);
            // In a cycle of four rounds the transport gets a start (1), -1, a stop (0) and -1
            // again, which brings in the clearing and jumping paths too.
            node.setTransportPlaying(round % 4 == 0 ? 1 : (round % 4 == 2 ? 0 : -1));
            if (round % 25 == 0)
            {
                // Held as a prepare holds it: the audio thread must not wait for it.
                const juce::ScopedLock lock(node.getCallbackLock());
                // Two milliseconds are long against a short block, so the audio thread has a fair
                // chance of meeting the lock; a wait for it would count as a violation below.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ++round;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        audio.join();
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(frees, 0u);
        // Makes sure that settings did change during the render; otherwise the zero counts would
        // prove little.
        EXPECT_GT(round, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}
