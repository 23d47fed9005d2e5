// The delay node in the constructed engine: its place in every slot, the
// echoes of its defaults measured against the cookbook filters, the tempo
// and mapping rules, the send and mid/side paths, what clears the lines and
// what keeps them, tap-count changes without allocation, the clamped taps of
// a long spread, out-of-range settings, and the audio thread free of
// allocations while the message thread changes settings.

#include "constants/QXVDelayKeys.h"
#include "core/QXVRealtime.h"
#include "dsp/filters/FilterReference.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <thread>

using namespace tessaly::test;
using Row = QXVNimbrelDelayNode::Row;

namespace
{
struct DelayEngine : EffectEngine<QXVNimbrelDelayNode>
{
    DelayEngine() : EffectEngine(57) {}
};

int written(const QXVNimbrelDelayNode& node)
{
    return node.getDelay().lines.getWrittenSinceClear();
}

// |sum x[n] e^(-j w n)| over [begin, end): the rectangular DFT at one frequency.
double dftMagnitude(const std::vector<float>& x, size_t begin, size_t end, double frequency, double rate)
{
    std::complex<double> sum;
    for (size_t n = begin; n < end && n < x.size(); ++n)
        sum += static_cast<double>(x[n]) *
               std::polar(1.0, -2.0 * reference::pi * frequency * static_cast<double>(n - begin) / rate);
    return std::abs(sum);
}
} // namespace

TEST(NimbrelDelayNode, EverySlotHoldsOneWithItsBusesAndName)
{
    DelayEngine e;
    const char letters[] = "ABCDEFGHI";
    for (int slot = 0; slot < 9; ++slot)
    {
        auto& node = e.effect(slot);
        EXPECT_EQ(node.nodeType, 8);
        EXPECT_EQ(node.getModuleDisplayName(), juce::String("Nimbrel Delay ") + letters[slot]);
        EXPECT_EQ(node.getTotalNumInputChannels(), 1318);
        EXPECT_EQ(node.getTotalNumOutputChannels(), 2);
        EXPECT_EQ(node.parameterHandler->getNumRows(), 14);
    }
}

// Two taps at half a beat (120 BPM): passes m = 0, 1, ... arrive 12,000 and
// 24,000 samples after the impulse plus 24,001 m (the feedback is read one
// sample late), each at 0.75 (the mix) x 0.01 x |H(1 kHz)|^(m + 1) x 0.4995^m.
TEST(NimbrelDelayNode, TheDefaultEchoesArriveOnTimeThroughTheFeedbackFilters)
{
    DelayEngine e;
    auto& node = e.prepared(0);
    const double rate = 48000.0;
    const auto lowpass = reference::cookbook(0, rate, 5000.0, 0.70710677);
    const auto highpass = reference::cookbook(2, rate, 40.0, 0.70710677);
    const double h = std::abs(lowpass.response(1000.0, rate) * highpass.response(1000.0, rate));

    const size_t start = 12000;
    std::vector<float> in(start + 24001 * 4 + 24000 + 8000, 0.0f);
    in[start] = 0.01f;
    const auto out = render(node, in);
    EXPECT_FLOAT_EQ(node.getSyncUnitSeconds(), 2.0f);
    EXPECT_FLOAT_EQ(node.getDelaySeconds(), 0.25f);
    EXPECT_EQ(node.getDelay().tapCount, 2);

    for (int m = 0; m <= 4; ++m)
    {
        for (const size_t offset : {size_t{12000}, size_t{24000}})
        {
            const size_t arrival = start + offset + 24001 * static_cast<size_t>(m);
            const double want = 0.75 * 0.01 * std::pow(h, m + 1) * std::pow(0.4995, m);
            // The echo starts at its sample: the filters' first response there, nothing before.
            EXPECT_NE(out.left[arrival], 0.0f) << m;
            EXPECT_LT(std::abs(out.left[arrival - 1]), 1.0e-4f * std::abs(out.left[arrival])) << m;
            const double got = dftMagnitude(out.left, arrival - 100, arrival + 6000, 1000.0, rate);
            EXPECT_NEAR(measure::toDecibels(got / want), 0.0, 0.1) << "pass " << m << " offset " << offset;
            EXPECT_EQ(out.left[arrival + 10], out.right[arrival + 10]);
        }
    }
}

TEST(NimbrelDelayNode, ASlowSyncedTimeIsLimitedTo24Seconds)
{
    DelayEngine e;
    FakePlayHead playHead;
    playHead.setBpm(10.0);
    auto& node = e.prepared(0);
    node.setPlayHead(&playHead);
    setPlain(node, Row::delayTime, 22.0f);
    render(node, std::vector<float>(512, 0.0f));
    EXPECT_GT(node.getDelaySeconds(), 24.0f);
    EXPECT_FLOAT_EQ(node.getDelay().tapTimes[0].getTargetValue(), 24.0f);
    // The last tap stops at the line's end, N - 2 samples back (N = 48 s x rate + 1).
    EXPECT_FLOAT_EQ(node.getDelay().tapTimes[1].getTargetValue(), (48.0f * 48000.0f - 1.0f) / 48000.0f);
    node.setPlayHead(nullptr);
}

// A switch between the time's mappings or the spread's clears the lines in the
// next block; a move within a mapping keeps them.
TEST(NimbrelDelayNode, AMappingSwitchClearsTheLinesAndAMoveWithinOneKeepsThem)
{
    DelayEngine e;
    auto& node = e.prepared(0);
    const auto signal = sineWave(300.0, 48000.0, 4096);
    render(node, signal);
    EXPECT_EQ(written(node), 4096);

    setPlain(node, Row::delayTime, 10.0f);
    setPlain(node, Row::spread, 0.5f);
    render(node, std::vector<float>(signal.begin(), signal.begin() + 512));
    EXPECT_EQ(written(node), 4608) << "moves within a mapping";

    node.parameterHandler->parameters[Row::delayTime]->setTessalyMappingSkipModel(0);
    render(node, std::vector<float>(signal.begin(), signal.begin() + 512));
    EXPECT_EQ(written(node), 512);
    render(node, signal);
    node.parameterHandler->parameters[Row::spread]->setTessalyMappingSkipModel(1);
    render(node, std::vector<float>(signal.begin(), signal.begin() + 512));
    EXPECT_EQ(written(node), 512);
}

TEST(NimbrelDelayNode, WithTheSendModeTheDryKeepsItsLevelWhileTheDelayHearsNothing)
{
    DelayEngine e;
    auto& node = e.prepared(0);
    setState(node, "InputSendMode", true);
    setPlain(node, Row::inputGain, -60.0f);
    render(node, std::vector<float>(12000, 0.0f)); // the input gain glides down from unity
    const auto in = sineWave(500.0, 48000.0, 48000);
    const auto out = render(node, in);
    for (size_t i = 2048; i < in.size(); ++i)
        ASSERT_NEAR(out.left[i], 0.75f * in[i], 1.0e-6f) << i;
    EXPECT_EQ(node.getDelay().feedbackLeft, 0.0f);
}

TEST(NimbrelDelayNode, MidSideWithAMonoInputKeepsTheSideSilent)
{
    DelayEngine e;
    auto& node = e.prepared(0);
    setState(node, "MidSideMode", true);
    setPlain(node, Row::delayTime, 4.0f);
    // Feedback and crossfeed glide from 1 after a prepare, the tap times from 0.
    render(node, std::vector<float>(12000, 0.0f));
    const auto out = render(node, sineWave(440.0, 48000.0, 48000));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], out.right[i]) << i;
    const auto& lines = node.getDelay().lines;
    for (int i = 0; i < lines.getLength(); ++i)
        ASSERT_EQ(lines.sample(1, i), 0.0f) << i;
    EXPECT_GT(measure::peak(out.left, 24000), 0.1f);
}

// What empties the lines (and the feedback memory) and what keeps them.
TEST(NimbrelDelayNode, StageSwitchesRoutingsAndReactivationsClearWhatTheyShould)
{
    struct Case
    {
        const char* what;
        std::function<void(QXVNimbrelDelayNode&)> before; // set up, then the node renders
        std::function<void(QXVNimbrelDelayNode&)> change;
        bool clears;
    };
    const Case cases[] = {
        {"stage on", [](auto&) {}, [](auto& n) { setState(n, "EffectsBypassed", false); }, true},
        {"stage off", [](auto& n) { setState(n, "EffectsBypassed", false); },
         [](auto& n) { setState(n, "EffectsBypassed", true); }, true},
        {"routing while on", [](auto& n) { setState(n, "EffectsBypassed", false); },
         [](auto& n) { setState(n, "EffectsRouting", 0); }, true},
        {"routing while bypassed", [](auto&) {}, [](auto& n) { setState(n, "EffectsRouting", 0); }, false},
        {"effect type", [](auto& n) { setState(n, "EffectsBypassed", false); },
         [](auto& n) { setState(n, "EffectType", 3); }, false},
        {"jump", [](auto&) {}, [](auto& n) { n.onReset(true); }, false},
        {"reactivation", [](auto&) {}, [](auto& n) { n.onReset(false); }, true},
        {"view reset", [](auto&) {}, [](auto& n) { n.requestViewReset(); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DelayEngine e;
        auto& node = e.prepared(0);
        c.before(node);
        render(node, sineWave(300.0, 48000.0, 4096));
        const int before = written(node);
        c.change(node);
        render(node, sineWave(300.0, 48000.0, 512));
        EXPECT_EQ(written(node), c.clears ? 512 : before + 512);
        if (c.clears && std::string(c.what) == "reactivation")
        {
            EXPECT_EQ(node.getDelay().feedbackLeft, 0.0f);
        }
    }
}

// 2 -> 8 -> 1 taps while playing: no allocation, nothing of the earlier input
// comes back, and the core runs with the new counts.
TEST(NimbrelDelayNode, TapCountChangesNeitherAllocateNorBringBackOldInput)
{
    DelayEngine e;
    auto& node = e.prepared(0);
    setPlain(node, Row::delayTime, 3.0f);
    render(node, sineWave(300.0, 48000.0, 24000));
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    const auto run = [&](int taps)
    {
        setState(node, "NumberOfTaps", taps);
        block.clear();
        std::size_t allocations = 0;
        {
            const ScopedAllocationCount counter;
            node.processBlock(block, midi);
            allocations = counter.count();
        }
        EXPECT_EQ(allocations, 0u) << taps;
        const auto silence = render(node, std::vector<float>(48000, 0.0f));
        EXPECT_EQ(measure::peak(silence.left), 0.0f) << taps;
        EXPECT_EQ(measure::peak(silence.right), 0.0f) << taps;
    };
    run(7);
    EXPECT_EQ(node.getDelay().tapCount, 8);
    EXPECT_EQ(node.getDelay().lines.getLength(), 24 * 8 * 48000 + 1);
    run(0);
    EXPECT_EQ(node.getDelay().tapCount, 1);
    EXPECT_EQ(node.getDelay().lines.getLength(), 24 * 48000 + 1);
}

// T = 24 s and Spread +1 on its second mapping double the right side's times:
// the taps that would reach past the line stop at its end.
TEST(NimbrelDelayNode, AWideSpreadOfALongDelayStopsAtTheLinesEnd)
{
    DelayEngine e;
    FakePlayHead playHead;
    playHead.setBpm(10.0);
    auto& node = e.prepared(0);
    node.setPlayHead(&playHead);
    setState(node, "NumberOfTaps", 7);
    setPlain(node, Row::delayTime, 22.0f);
    node.parameterHandler->parameters[Row::spread]->setTessalyMappingSkipModel(1);
    setPlain(node, Row::spread, 1.0f);
    render(node, sineWave(300.0, 48000.0, 2048));
    const auto& delay = node.getDelay();
    const float end = static_cast<float>(delay.lines.getLength() - 2) / 48000.0f;
    for (int j = 0; j < 8; ++j)
    {
        const float right =
            delay.tapTimes[static_cast<size_t>(QXVNimbrelDelay::maxTaps + j)].getTargetValue();
        const float unlimited = 48.0f * static_cast<float>(j + 1);
        EXPECT_LE(right, end) << j;
        if (unlimited > end)
        {
            EXPECT_FLOAT_EQ(right, end) << j;
        }
        else
            EXPECT_FLOAT_EQ(right, unlimited) << j;
        EXPECT_FLOAT_EQ(delay.tapTimes[static_cast<size_t>(j)].getTargetValue(),
                        24.0f * static_cast<float>(j + 1));
    }
    node.setPlayHead(nullptr);
}

// Stored values outside their menus read as their clamped neighbours: the
// stage then runs without being reset at every block.
TEST(NimbrelDelayNode, OutOfRangeRoutingAndTypeBehaveAsTheirNeighbours)
{
    DelayEngine e;
    auto& node = e.prepared(0);
    setState(node, "EffectsBypassed", false);
    setState(node, "EffectsRouting", 5);
    setState(node, "EffectType", 9);
    EXPECT_EQ(static_cast<int>(cachedStateValue(node, "EffectsRouting")), 2);
    EXPECT_EQ(static_cast<int>(cachedStateValue(node, "EffectType")), 5);
    setPlain(node, Row::effectRate, 0.5f);
    render(node, sineWave(300.0, 48000.0, 512));
    const float phase = node.getDelay().effects.shifter.phase[0];
    const int before = written(node);
    render(node, sineWave(300.0, 48000.0, 2048));
    EXPECT_EQ(node.getActiveRouting(), 3);
    EXPECT_EQ(node.getDelay().effects.mode, 5);
    EXPECT_EQ(written(node), before + 2048);
    EXPECT_NE(node.getDelay().effects.shifter.phase[0], phase) << "the shifter keeps running";
}

TEST(NimbrelDelayNode, OutsideValuesGiveFiniteOutput)
{
    const std::pair<const char*, double> cases[] = {{"NumberOfTaps", 1.0e6},
                                                    {"NumberOfTaps", -7.0},
                                                    {"EffectWidth", std::numeric_limits<double>::infinity()},
                                                    {"EffectWidth", 1.0e30},
                                                    {"DuckTime", std::numeric_limits<double>::quiet_NaN()},
                                                    {"DuckAmount", 1.0e30}};
    for (const auto& [key, value] : cases)
    {
        SCOPED_TRACE(juce::String(key) + " " + juce::String(value));
        DelayEngine e;
        auto& node = e.prepared(0);
        setState(node, "EffectsBypassed", false);
        setState(node, key, value);
        const auto out = render(node, sineWave(300.0, 48000.0, 24000));
        EXPECT_TRUE(allFinite(out));
        EXPECT_GE(node.getDelay().tapCount, 1);
        EXPECT_LE(node.getDelay().tapCount, 8);
    }
}

//==============================================================================
// Nine delays on an audio thread of their own at three rates, in blocks of 1,
// 64, 512 and 4096 samples and 1,000 random lengths, while the message thread
// changes the tap count, the routing, the effect type and the time's mapping
// and the host starts and stops: nothing allocates.
TEST(NimbrelDelayNodeThreads, TheAudioThreadNeitherAllocatesNorWaits)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        DelayEngine e;
        std::vector<QXVEngineNode*> nodes;
        for (int slot = 0; slot < 9; ++slot)
            nodes.push_back(&e.prepared(slot, rate, 4096));
        const auto run = renderWhileChanging(
            nodes, realtimeBlockLengths(static_cast<juce::int64>(rate)),
            [&](int round)
            {
                auto& node = *nodes[static_cast<size_t>(round % 9)];
                setState(node, "NumberOfTaps", round % 8);
                setState(node, "EffectsRouting", round % 3);
                setState(node, "EffectsBypassed", round % 5 == 0);
                setState(node, "EffectType", round % 6);
                node.parameterHandler->parameters[Row::delayTime]->setTessalyMappingSkipModel(round % 3);
                node.setTransportPlaying(round % 4 == 0 ? 1 : round % 4 == 2 ? 0 : -1);
            });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        EXPECT_GT(run.rounds, 5);
        EXPECT_EQ(QXVRealtimeScope::getViolationCount(), 0);
    }
}

// The view reads what the last block used, from any thread.
TEST(NimbrelDelayNode, TheViewSnapshotHoldsTheBlocksLayout)
{
    DelayEngine e;
    auto& node = e.prepared(0);
    setState(node, "NumberOfTaps", 2);
    setState(node, "TapSpacingSnapActive", true);
    setPlain(node, Row::tapRamp, 1.0f);
    render(node, std::vector<float>(512, 0.0f));
    QXVNimbrelDelayNode::ViewState view;
    std::thread([&] { EXPECT_GT(node.getViewSnapshot().read(view), 0u); }).join();
    EXPECT_EQ(view.tapCount, 3);
    EXPECT_TRUE(view.snap);
    EXPECT_FLOAT_EQ(view.delaySeconds, 0.25f);
    EXPECT_FLOAT_EQ(view.syncUnitSeconds, 2.0f);
    EXPECT_FLOAT_EQ(view.leftTime, 0.25f);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_FLOAT_EQ(view.tapTimeTargets[static_cast<size_t>(j)], 0.25f * static_cast<float>(j + 1)) << j;
        EXPECT_FLOAT_EQ(view.tapGainTargets[static_cast<size_t>(j)],
                        std::pow(10.0f, -30.0f * (1.0f - static_cast<float>(j) / 2.0f) / 20.0f))
            << j;
    }
}
