// The EQ node in the constructed engine: its rates and latency, the dry path
// aligned with the oversampled wet path, band gains measured at their
// frequencies, morphing, routing and solo, the blend after the output stage,
// the curve tree through a state round trip and a reset, the ramps against a
// realignment, the display record, the slot's latency in the processor, and
// the audio thread free of allocations while curves and presets arrive.

#include "TessalyAudioProcessor.h"
#include "constants/QXVEffectKeys.h"
#include "dsp/effects/VelkorEQCurves.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVTessalyNode.h"
#include "nodes/QXVVelkorEQNode.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace tessaly::test;
using namespace tessaly::test::eq;
using Node = QXVVelkorEQNode;
using Row = QXVVelkorEQNode::Row;
using EQ = QXVVelkorEQ;

namespace
{
constexpr int eqModule = 59;
constexpr double pi = 3.14159265358979323846;

struct EQEngine : EffectEngine<Node>
{
    EQEngine() : EffectEngine(eqModule) {}
};

// A node prepared at `rate` with fixed settings, run through silence so the
// frame's ramps have landed.
Node& settled(EQEngine& e, int slot, double rate, float wetDry, bool adaptiveQ = false)
{
    auto& node = e.prepared(slot, rate, 512);
    setPlain(node, Row::wetDry, wetDry);
    setState(node, "AdaptiveQMode", adaptiveQ);
    render(node, std::vector<float>(4096, 0.0f));
    return node;
}

// Steady amplitude of a sine of `frequency` through the node, left and right.
std::pair<double, double> sineGain(Node& node, double frequency, double rate)
{
    const int length = 24000;
    const auto out = render(node, sineWave(frequency, rate, length, 0.25));
    return {measure::toneAmplitude(out.left, 12000, length, frequency, rate) / 0.25,
            measure::toneAmplitude(out.right, 12000, length, frequency, rate) / 0.25};
}

double magnitudeAt(const std::vector<float>& response, double frequency, double rate)
{
    std::complex<double> sum{};
    for (size_t n = 0; n < response.size(); ++n)
        sum += static_cast<double>(response[n]) *
               std::polar(1.0, -2.0 * pi * frequency * static_cast<double>(n) / rate);
    return std::abs(sum);
}
} // namespace

TEST(VelkorEQNode, EverySlotHoldsOneWithItsBusesAndAStopFader)
{
    EQEngine e;
    for (int slot = 0; slot < 9; ++slot)
    {
        auto& node = e.effect(slot);
        EXPECT_EQ(node.nodeType, 11);
        EXPECT_EQ(node.getTotalNumInputChannels(), 754);
        EXPECT_EQ(node.getTotalNumOutputChannels(), 2);
        EXPECT_EQ(node.parameterHandler->getNumRows(), 8);
        EXPECT_NE(node.getResetFader(), nullptr);
        EXPECT_TRUE(node.getPointGroups().empty());
        EXPECT_EQ(node.getYScaleIndex(), 1);
    }
}

TEST(VelkorEQNode, RunsNearTheTargetRateAndReportsTheOversamplersLatency)
{
    struct Case
    {
        double rate;
        float eqRate;
        int factor;
    };
    for (const Case c : {Case{44100.0, 88200.0f, 2}, Case{48000.0, 96000.0f, 2}, Case{96000.0, 96000.0f, 1}})
    {
        EQEngine e;
        auto& node = e.prepared(0, c.rate, 512);
        EXPECT_EQ(node.getOversampler().getOversamplingFactor(), c.factor) << c.rate;
        EXPECT_FLOAT_EQ(node.getEQ().sampleRate, c.eqRate) << c.rate;
        const int expected = c.factor > 1 ? node.getOversampler().getLatencyInSamples() : 0;
        EXPECT_EQ(node.getLatencySamples(), expected) << c.rate;
        EXPECT_EQ(node.getLatency(), expected) << c.rate;
        if (c.factor > 1)
        {
            EXPECT_GT(expected, 0) << c.rate;
        }
    }
}

// No bands, half dry: the oversampled wet path and the delayed dry path meet
// at exactly L, so the impulse response peaks there and is flat (no comb).
TEST(VelkorEQNode, TheDryPathIsAlignedWithTheOversampledWetPath)
{
    for (const double rate : {44100.0, 48000.0})
    {
        EQEngine e;
        auto& node = settled(e, 0, rate, 0.5f);
        const int latency = node.getLatencySamples();
        ASSERT_GT(latency, 0);
        std::vector<float> impulse(16384, 0.0f);
        impulse[100] = 1.0f;
        const auto out = render(node, impulse);
        EXPECT_EQ(measure::indexOfPeak(out.left), 100 + latency) << rate;
        EXPECT_EQ(measure::indexOfPeak(out.right), 100 + latency) << rate;
        const std::vector<float> response(out.left.begin() + 100, out.left.end());
        for (double f = 20.0; f <= 16000.0; f *= 1.25)
            EXPECT_NEAR(measure::toDecibels(magnitudeAt(response, f, rate)), 0.0, 0.5)
                << f << " Hz, " << rate;
    }
}

// The blend comes after the output gain and the limiter: with WetDry 0 the
// output is the dry copy (after the input gain unless "InputSendMode"),
// delayed by L, whatever they are set to.
TEST(VelkorEQNode, OutputGainAndLimiterActOnTheWetPathOnly)
{
    struct Case
    {
        bool inputSendMode;
        float wetDry;
        float outputGain;
        double expectedGain; // of the input, after the delay
    };
    const double minus6 = std::pow(10.0, -6.0 / 20.0);
    for (const Case c : {Case{false, 0.0f, -20.0f, minus6}, Case{true, 0.0f, -20.0f, 1.0},
                         Case{false, 0.5f, -60.0f, 0.5 * minus6}, Case{false, 1.0f, -60.0f, 0.0}})
    {
        EQEngine e;
        auto& node = e.prepared(0, 48000.0, 512);
        setState(node, "InputSendMode", c.inputSendMode);
        setState(node, "LimitingOption", 2);
        setPlain(node, Row::inputGain, -6.0f);
        setPlain(node, Row::outputGain, c.outputGain);
        setPlain(node, Row::wetDry, c.wetDry);
        render(node, std::vector<float>(4096, 0.0f));
        const int latency = node.getLatencySamples();
        // Loud enough for the limiter to act on anything that passed it.
        const auto in = sineWave(440.0, 48000.0, 8192, 1.8);
        const auto out = render(node, in);
        double worst = 0.0;
        for (size_t i = 2048; i < in.size(); ++i)
            worst = std::max(worst,
                             std::abs(out.left[i] - c.expectedGain * in[i - static_cast<size_t>(latency)]));
        EXPECT_LT(worst, 1e-5) << c.inputSendMode << " " << c.wetDry << " " << c.outputGain;
    }
}

// One peak band, adaptive Q off: the node's gain at each frequency is the
// framework's peak filter at the EQ's rate with the band's design values.
TEST(VelkorEQNode, APeakBandHasItsGainAtItsFrequency)
{
    const double rate = 48000.0;
    EQEngine e;
    auto& node = settled(e, 0, rate, 1.0f);
    node.setPointGroups({single(xOf(1000.0), yOf(6.0, 18.0))}, 1, -1);
    render(node, std::vector<float>(4096, 0.0f));
    const auto& band = node.getEQ().getBandSettings(0);
    ASSERT_NEAR(band.frequency, 1000.0f, 0.5f);
    ASSERT_NEAR(band.gainDecibels, 6.0f, 1e-3f);
    const auto design = juce::dsp::IIR::Coefficients<double>::makePeakFilter(
        96000.0, band.frequency, 1.0, std::pow(10.0, band.gainDecibels / 20.0));
    for (const double f : {100.0, 500.0, 1000.0, 2000.0, 8000.0})
    {
        const auto [left, right] = sineGain(node, f, rate);
        const double expected = measure::toDecibels(design->getMagnitudeForFrequency(f, 96000.0));
        EXPECT_NEAR(measure::toDecibels(left), expected, 0.1) << f << " Hz";
        EXPECT_NEAR(measure::toDecibels(right), expected, 0.1) << f << " Hz";
    }
}

// A band sounds at its setting at its frequency however far down a pass
// band's resonance goes (Q = 10^(G/20) has no floor) and also where its
// point lies beyond the display of a small scale (kept within +-36 dB).
TEST(VelkorEQNode, BandsSoundAtTheirSettingBelowMinus32dBAndBeyondTheDisplay)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* name;
        int type;
        int yScale;
        float y;
        float scale; // the Scale parameter
        double decibels;
    };
    const Case cases[] = {
        {"low-pass at -36 dB", QXVIIRType::lowPass, 2, yOf(-36.0, 36.0), 1.0f, -36.0},
        {"low-pass at -48 dB (Scale 2)", QXVIIRType::lowPass, 2, yOf(-24.0, 36.0), 2.0f, -48.0},
        {"low-pass at -72 dB (Scale 2)", QXVIIRType::lowPass, 2, yOf(-36.0, 36.0), 2.0f, -72.0},
        {"high-pass at -36 dB", QXVIIRType::highPass, 2, yOf(-36.0, 36.0), 1.0f, -36.0},
        {"band-pass at -30 dB below the 18 dB display", QXVIIRType::bandPass, 1, yOf(-30.0, 18.0), 1.0f,
         -30.0},
        {"peak at +12 dB above the 6 dB display", QXVIIRType::peak, 0, yOf(12.0, 6.0), 1.0f, 12.0},
        {"peak at -30 dB below the 6 dB display", QXVIIRType::peak, 0, yOf(-30.0, 6.0), 1.0f, -30.0},
        {"peak held to +36 dB far above the 6 dB display", QXVIIRType::peak, 0, yOf(60.0, 6.0), 1.0f, 36.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EQEngine e;
        auto& node = settled(e, 0, rate, 1.0f);
        setPlain(node, Row::scale, c.scale);
        node.setPointGroups({single(xOf(1000.0), c.y, c.type)}, c.yScale, -1);
        render(node, std::vector<float>(4096, 0.0f));
        const double f = node.getEQ().getBandSettings(0).frequency;
        ASSERT_NEAR(f, 1000.0, 0.5);
        const auto [left, right] = sineGain(node, f, rate);
        EXPECT_NEAR(measure::toDecibels(left), c.decibels, 0.1);
        EXPECT_NEAR(measure::toDecibels(right), c.decibels, 0.1);
    }
}

// Morph moves a +12 dB band along its curve from 200 Hz to 5 kHz.
TEST(VelkorEQNode, MorphMovesTheBandAlongItsCurve)
{
    const double rate = 48000.0;
    struct Case
    {
        float morph;
        double at200, at5000;
    };
    for (const Case c : {Case{0.0f, 12.0, 0.0}, Case{1.0f, 0.0, 12.0}})
    {
        EQEngine e;
        auto& node = settled(e, 0, rate, 1.0f);
        node.setPointGroups({line(xOf(200.0), xOf(5000.0), yOf(12.0, 18.0))}, 1, -1);
        setPlain(node, Row::morph, c.morph);
        render(node, std::vector<float>(4096, 0.0f));
        // Q 1 leaves 0.3 dB at the other end, five octaves away.
        EXPECT_NEAR(measure::toDecibels(sineGain(node, 200.0, rate).first), c.at200, 0.35) << c.morph;
        EXPECT_NEAR(measure::toDecibels(sineGain(node, 5000.0, rate).first), c.at5000, 0.35) << c.morph;
    }
}

// A left-only band leaves the right channel as it came (late by L); soloed,
// a stereo band plays only its difference F(x) - x.
TEST(VelkorEQNode, RoutingAndSoloShapeTheChannels)
{
    const double rate = 48000.0;
    const double g12 = std::pow(10.0, 12.0 / 20.0);
    {
        EQEngine e;
        auto& node = settled(e, 0, rate, 1.0f);
        node.setPointGroups({single(xOf(1000.0), yOf(12.0, 18.0), QXVIIRType::peak, 1)}, 1, -1);
        render(node, std::vector<float>(2048, 0.0f));
        const auto [left, right] = sineGain(node, node.getEQ().getBandSettings(0).frequency, rate);
        EXPECT_NEAR(measure::toDecibels(left), 12.0, 0.1);
        EXPECT_NEAR(measure::toDecibels(right), 0.0, 0.05);
    }
    for (const bool soloSetting : {true, false})
    {
        EQEngine e;
        auto& node = settled(e, 0, rate, 1.0f);
        setState(node, "SoloFilterDifference", soloSetting);
        node.setPointGroups({single(xOf(1000.0), yOf(12.0, 18.0))}, 1, 0);
        const double f = 1000.0;
        render(node, std::vector<float>(2048, 0.0f));
        const double atBand = sineGain(node, node.getEQ().getBandSettings(0).frequency, rate).first;
        const double far = sineGain(node, 20.0, rate).first;
        if (soloSetting)
        {
            EXPECT_NEAR(atBand, g12 - 1.0, 0.03 * (g12 - 1.0)) << f;
            EXPECT_LT(far, 0.05); // at least 35 dB under the difference at the band
        }
        else
        {
            EXPECT_NEAR(measure::toDecibels(atBand), 12.0, 0.1);
            EXPECT_NEAR(measure::toDecibels(far), 0.0, 0.05);
        }
    }
}

TEST(VelkorEQNode, TheCurveTreeMakesAStateRoundTripAndAResetEmptiesIt)
{
    EQEngine e;
    auto& a = settled(e, 0, 48000.0, 1.0f);
    auto& b = settled(e, 1, 48000.0, 1.0f);
    auto shelf = single(0.2f, 0.1f, QXVIIRType::lowShelf, 4, 2.5f);
    auto notch = line(0.4f, 0.9f, 0.8f);
    notch.filterType = QXVIIRType::notch;
    notch.filterRouting = 5;
    notch.points[1].controlY = 0.3f;
    a.setPointGroups({shelf, notch, single(0.6f, 0.35f)}, 2, 1);
    setPlain(a, Row::morph, 0.4f);
    setPlain(b, Row::morph, 0.4f);

    a.writeStateToTree();
    b.nodeState.copyPropertiesAndChildrenFrom(a.nodeState, nullptr);
    b.applyStateTree(false);
    EXPECT_EQ(b.getPointGroups(), a.getPointGroups());
    EXPECT_EQ(b.getYScaleIndex(), 2);
    EXPECT_EQ(b.getPointGroups().size(), 3u);

    const auto noise = randomNoise(8192, 3);
    const auto outA = render(a, noise);
    const auto outB = render(b, noise);
    EXPECT_EQ(outA.left, outB.left);
    EXPECT_EQ(outA.right, outB.right);
    EXPECT_EQ(b.getEQ().getNumBands(), 3);

    // Back to defaults: no bands, scale index 0, and the output is the input
    // (three tones inside the oversampler's pass band), late by L.
    b.resetState();
    EXPECT_TRUE(b.getPointGroups().empty());
    EXPECT_EQ(b.getYScaleIndex(), 0);
    render(b, std::vector<float>(4096, 0.0f));
    EXPECT_EQ(b.getEQ().getNumBands(), 0);
    std::vector<float> tones(8192);
    for (size_t i = 0; i < tones.size(); ++i)
        for (const double f : {300.0, 2500.0, 9000.0})
            tones[i] += static_cast<float>(0.2 * std::sin(2.0 * pi * f * static_cast<double>(i) / 48000.0));
    const auto out = render(b, tones);
    const auto latency = static_cast<size_t>(b.getLatencySamples());
    double worst = 0.0;
    for (size_t i = 2048; i < tones.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::abs(out.left[i] - tones[i - latency])));
    EXPECT_LT(worst, 5e-3);
}

// After a realignment every band sits at its target in that block; a block
// alone ramps there over the filters' ramp (278 samples at 48 kHz).
TEST(VelkorEQNode, ARealignmentJumpsTheBandsAndABlockRampsThem)
{
    const double rate = 48000.0;
    double level[2] = {};
    for (const bool realign : {false, true})
    {
        EQEngine e;
        auto& node = settled(e, 0, rate, 1.0f);
        node.setPointGroups({single(xOf(1000.0), yOf(0.0, 18.0))}, 1, -1);
        const auto in = sineWave(1000.0, rate, 48000, 0.05);
        render(node, in);
        node.setPointGroups({single(xOf(1000.0), yOf(18.0, 18.0))}, 1, -1);
        if (realign)
            node.reset();
        const auto out = render(node, std::vector<float>(in.begin(), in.begin() + 512), 512);
        const auto latency = static_cast<size_t>(node.getLatencySamples());
        // Well inside the ramp, and (after the jump) past the filter's settling.
        level[realign ? 1 : 0] = realign ? measure::peak(out.left, latency + 150, latency + 350) / 0.05
                                         : measure::peak(out.left, latency + 20, latency + 120) / 0.05;
    }
    EXPECT_NEAR(measure::toDecibels(level[1]), 18.0, 0.5);
    EXPECT_LT(measure::toDecibels(level[0]), 14.0);
}

TEST(VelkorEQNode, TheDisplayRecordShowsEveryBandWhereItIs)
{
    EQEngine e;
    auto& node = settled(e, 0, 48000.0, 1.0f);
    setState(node, "ParallelMode", true);
    node.setPointGroups({line(0.2f, 0.8f, 0.25f), single(0.5f, 0.7f, QXVIIRType::lowPass, 2)}, 0, -1);
    setPlain(node, Row::morph, 0.5f);
    render(node, std::vector<float>(512, 0.0f));
    Node::DisplayRecord record;
    ASSERT_GT(node.getDisplaySnapshot().read(record), 0u);
    EXPECT_EQ(record.numBands, 2);
    EXPECT_EQ(record.yScaleIndex, 0);
    EXPECT_EQ(record.soloIndex, -1);
    EXPECT_TRUE(record.parallel);
    EXPECT_FLOAT_EQ(record.sampleRate, 96000.0f);
    EXPECT_NEAR(record.bands[0].x, 0.5f, 1e-3f);
    EXPECT_NEAR(record.bands[0].y, 0.25f, 1e-3f);
    EXPECT_NEAR(record.bands[0].gainDecibels, 3.0f, 1e-3f); // a quarter of the way up a +-6 dB scale
    EXPECT_EQ(record.bands[1].filterType, QXVIIRType::lowPass);
    EXPECT_EQ(record.bands[1].filterRouting, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(record.bands[static_cast<size_t>(i)].frequency,
                        node.getEQ().getBandSettings(i).frequency);
}

//==============================================================================
// Selected in effect slot A, the EQ's latency is the processor's and its
// +12 dB band lifts the synth's 500 Hz test tone; a bypassed slot takes both
// out again.
TEST(VelkorEQNodeInTheEngine, SlotAReportsTheEQsLatencyAndBypassRemovesIt)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        ScopedTestFolders folders;
        TessalyAudioProcessor processor;
        HostSimulator host(processor, rate, 512, 512);
        runMessageLoopFor(5);
        host.prepare();
        processor.runMessageThreadDuties();
        const int before = processor.getLatencySamples();

        auto* group = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
        group->setActiveSlot(4); // the EQ: module 59
        group->setBypassed(false);
        auto* eq = dynamic_cast<Node*>(processor.getGraph()->getNode(eqModule));
        ASSERT_NE(eq, nullptr);
        eq->setPointGroups({single(xOf(500.0), yOf(12.0, 18.0))}, 1, -1);
        setState(*eq, "AdaptiveQMode", false);
        auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
        ASSERT_NE(synth, nullptr);
        synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.05f, 500.0f);
        // The tone's level at the output over a quarter of a second.
        const auto level = [&]
        {
            std::vector<float> left;
            for (int done = 0; done < static_cast<int>(rate / 4); done += 512)
            {
                host.runBlock(512);
                for (int i = 0; i < 512; ++i)
                    left.push_back(host.lastBlock().getSample(0, i));
            }
            return measure::toneAmplitude(left, left.size() / 2, left.size(), 500.0, rate);
        };
        const auto settle = [&]
        {
            for (int k = 0; k < 4; ++k)
            {
                runMessageLoopFor(5);
                processor.runMessageThreadDuties();
                host.runBlock(512);
            }
            processor.runMessageThreadDuties();
        };
        settle();
        const int expected = rate < 88200.0 ? eq->getOversampler().getLatencyInSamples() : 0;
        EXPECT_EQ(eq->getLatencySamples(), expected);
        EXPECT_EQ(processor.getLatencySamples(), before + expected);
        const double lifted = level();

        group->setBypassed(true);
        settle();
        EXPECT_EQ(processor.getLatencySamples(), before);
        const double plain = level();
        ASSERT_GT(plain, 0.0);
        EXPECT_NEAR(measure::toDecibels(lifted / plain), 12.0, 0.2);
    }
}

//==============================================================================
TEST(VelkorEQNodeThreads, TheAudioThreadAllocatesNothingWhileCurvesAndPresetsArrive)
{
    // 16 groups of 32 points, their shape changing with the round.
    const auto groupsFor = [](int round)
    {
        std::vector<EQ::PointGroup> groups;
        for (int g = 0; g < 16; ++g)
        {
            EQ::PointGroup group;
            group.filterType = (g + round) % 12;
            group.filterRouting = 1 + (g + round) % 5;
            group.gainQ = 0.7f + 0.1f * static_cast<float>(g);
            for (int p = 0; p < 32; ++p)
            {
                const float x = static_cast<float>(p) / 31.0f;
                const float y = 0.5f + 0.45f * std::sin(0.3f * static_cast<float>(p + g + round));
                group.points.push_back({x, y, x - 0.01f, 1.0f - y});
            }
            groups.push_back(std::move(group));
        }
        return groups;
    };

    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        EQEngine e;
        std::vector<QXVEngineNode*> nodes;
        std::vector<Node*> eqs;
        for (int slot = 0; slot < 9; ++slot)
        {
            auto& node = e.prepared(slot, rate, 4096);
            node.setPointGroups(groupsFor(slot), slot % 3, slot % 16);
            nodes.push_back(&node);
            eqs.push_back(&node);
        }
        // A preset's curve tree, written once.
        eqs[0]->writeStateToTree();
        const auto preset = eqs[0]->nodeState.createCopy();

        const auto run =
            renderWhileChanging(nodes, realtimeBlockLengths(static_cast<juce::int64>(rate)),
                                [&](int round)
                                {
                                    auto& node = *eqs[static_cast<size_t>(round % 9)];
                                    if (round % 10 == 7)
                                    {
                                        node.nodeState.copyPropertiesAndChildrenFrom(preset, nullptr);
                                        node.applyStateTree(false);
                                    }
                                    else
                                    {
                                        node.setPointGroups(groupsFor(round), round % 3, round % 17);
                                    }
                                    setState(node, "ParallelMode", round % 2 == 0);
                                    setState(node, "SoloFilterDifference", round % 5 == 0);
                                    node.parameterHandler->parameters[Row::morph]->setValue(
                                        static_cast<float>(round % 10) / 10.0f);
                                });
        EXPECT_EQ(run.allocations, 0u);
        EXPECT_TRUE(run.finite);
        EXPECT_GT(run.rounds, 10);
    }
}
