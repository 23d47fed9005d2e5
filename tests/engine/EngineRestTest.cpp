// The idle engine at rest: while nothing plays, comes in or changes, whole
// blocks are skipped and the free-running modulators moved on in one step.
// Each wake condition renders the very next block, and a scenario of idle
// stretches, notes, tempo and transport changes, parameter and setting
// changes at rest, an effect tail and input on the followers' path gives the
// same samples, modulator phases and level histories with the rest as with
// every block rendered.

#include "engine/EngineTestSupport.h"

#include "graph/QXVGraphRenderSequence.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVAudioPreviewNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AudioMeasure.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int lfoModule = 9;       // slot 1's LFO
constexpr int followerModule = 19; // slot 3's envelope follower
constexpr int phaserModule = 61;   // effect slot A's phaser (a tail of 2 s)

struct Rig
{
    explicit Rig(bool rest) : host(processor, rate, blockSize)
    {
        playHead.setBpm(120.0);
        host.setPlayHead(&playHead);
        runMessageLoopFor(20);
        host.prepare();
        graph().restEnabled = rest;
    }

    QXVAudioGraphManager& graph() { return *processor.getGraph(); }
    QXVProcessorNodeBase& node(int module) { return *graph().getNode(module); }
    QXVSynthMorphingLFONode& lfo() { return *dynamic_cast<QXVSynthMorphingLFONode*>(&node(lfoModule)); }
    std::uint64_t rested() const { return processor.getGraph()->restedBlocks.load(); }
    // Blocks the processor skipped without copying its silent input through the graph.
    std::uint64_t restedOnTheWayIn() const { return processor.getGraph()->restedIdleBlocks.load(); }

    // Global parameter index of a module's row by its name.
    static int parameterIndex(int module, const juce::String& name)
    {
        for (int g = 0; g < 1533; ++g)
        {
            const auto definition = getParameterDefinition(g);
            if (definition.moduleNumber == module && definition.localName == name)
                return g;
        }
        ADD_FAILURE() << "no row " << name << " in module " << module;
        return 0;
    }
    QXVParameter& parameter(int module, const juce::String& name)
    {
        return *processor.getParameterManager()->getParameter(parameterIndex(module, name));
    }
    // Selects a slot's member at `position` and checks it is `module`.
    void select(int group, int position, int module)
    {
        auto* slot = graph().getProcessorGroup(group);
        slot->setActiveSlot(position);
        slot->setBypassed(false);
        EXPECT_EQ(slot->getSelectedNodeModuleNumber(), module);
    }
    void route(int sourceModule, int targetModule, const juce::String& row)
    {
        processor.getModulationManager()->addModulation(parameterIndex(targetModule, row), sourceModule - 3,
                                                        false);
    }

    // The next block, with `events` at block positions.
    void block(const std::vector<juce::MidiMessage>& events = {})
    {
        auto& midi = host.midi();
        midi.clear();
        for (const auto& e : events)
            midi.addEvent(e, 0);
        host.runBlock(blockSize);
        for (int ch = 0; ch < host.lastBlock().getNumChannels(); ++ch)
        {
            auto& out = output[static_cast<size_t>(juce::jmin(ch, 7))];
            const float* data = host.lastBlock().getReadPointer(ch);
            out.insert(out.end(), data, data + host.lastBlock().getNumSamples());
        }
    }

    TessalyAudioProcessor processor;
    FakePlayHead playHead;
    HostSimulator host;
    std::vector<std::vector<float>> output = std::vector<std::vector<float>>(8);
};

// Runs one scenario step on both rigs.
void both(Rig& a, Rig& b, const std::function<void(Rig&)>& step)
{
    step(a);
    step(b);
}

void idle(Rig& a, Rig& b, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        both(a, b, [](Rig& r) { r.block(); });
}

// The first sample where two renders differ, -1 when they are the same.
long firstDifference(const std::vector<float>& x, const std::vector<float>& y)
{
    if (x.size() != y.size())
        return 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    return -1;
}

void expectSameState(Rig& a, Rig& b, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(a.lfo().globalLfo.phase, b.lfo().globalLfo.phase);
    EXPECT_EQ(a.lfo().globalLfo.lastShapeValue, b.lfo().globalLfo.lastShapeValue);
    auto& fa = *dynamic_cast<QXVSynthEnvelopeFollowerNode*>(&a.node(followerModule));
    auto& fb = *dynamic_cast<QXVSynthEnvelopeFollowerNode*>(&b.node(followerModule));
    EXPECT_EQ(fa.getGlobalOutputValue(), fb.getGlobalOutputValue());
    for (const int module : {lfoModule, followerModule, 7})
    {
        auto* ha = a.node(module).getLevelHistory(0);
        auto* hb = b.node(module).getLevelHistory(0);
        ASSERT_NE(ha, nullptr);
        ASSERT_NE(hb, nullptr);
        EXPECT_EQ(ha->writeIndex, hb->writeIndex) << module;
        EXPECT_EQ(ha->getWrittenCount(), hb->getWrittenCount()) << module;
        for (int i = 0; i < ha->capacity; i += 7)
            ASSERT_EQ(ha->getEntry(i), hb->getEntry(i)) << module << " entry " << i;
    }
}
} // namespace

//==============================================================================
// The default patch at rest, and every wake condition on its own.
TEST(EngineRest, AnIdleInstanceRestsAndEachWakeConditionRendersTheNextBlock)
{
    Rig r(true);
    auto* synth = dynamic_cast<QXVTessalyNode*>(&r.node(52));
    for (int i = 0; i < 20; ++i)
        r.block();
    EXPECT_EQ(r.graph().getRenderSequence()->findAwakeNodes(), std::vector<juce::uint32>{});
    ASSERT_GT(r.rested(), 10u) << "the idle default patch rests";

    struct Wake
    {
        const char* name;
        std::function<void(Rig&)> act;
        std::vector<juce::MidiMessage> midi;
    };
    const std::vector<Wake> wakes = {
        {"note", {}, {juce::MidiMessage::noteOn(1, 60, 0.8f)}},
        {"note off", {}, {juce::MidiMessage::noteOff(1, 60)}},
        {"controller", {}, {juce::MidiMessage::controllerEvent(1, 74, 30)}},
        {"input", [](Rig& x) { x.host.input = [](int, juce::int64) { return 1.0e-3f; }; }, {}},
        {"parameter", [](Rig& x) { x.parameter(52, "Wavetable1Level").setValue(0.3f); }, {}},
        {"setting", [](Rig& x) { x.node(52).nodeState.setProperty("Wavetable2Active", true, nullptr); }, {}},
        {"tempo", [](Rig& x) { x.playHead.setBpm(97.0); }, {}},
        {"transport", [](Rig& x) { x.playHead.setPlaying(true); }, {}},
        {"transport stop", [](Rig& x) { x.playHead.setPlaying(false); }, {}},
        {"graph reset", [](Rig& x) { x.graph().reset(); }, {}},
        {"test tone",
         [synth](Rig&) { synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.1f, 440.0f); },
         {}},
        {"preview",
         [](Rig& x)
         {
             juce::AudioBuffer<float> audio(2, 2000);
             audio.clear();
             audio.setSample(0, 10, 0.5f);
             dynamic_cast<QXVAudioPreviewNode*>(&x.node(173))
                 ->play(audio, "id", QXVAudioPreviewNode::ContentKind::wavetable);
         },
         {}},
    };
    for (const auto& wake : wakes)
    {
        SCOPED_TRACE(wake.name);
        const auto before = r.rested();
        if (wake.act)
            wake.act(r);
        r.block(wake.midi);
        EXPECT_EQ(r.rested(), before) << "the block after the change is rendered";
        // Undo what keeps the instance awake, then it rests again.
        r.host.input = nullptr;
        synth->setTestSignal(QXVTessalyNode::TestSignal::none, 0.0f, 0.0f);
        r.block({juce::MidiMessage::noteOff(1, 60)});
        int restedAgainAfter = -1;
        for (int i = 0; i < 400 && restedAgainAfter < 0; ++i)
        {
            const auto at = r.rested();
            r.block();
            if (r.rested() > at)
                restedAgainAfter = i;
        }
        EXPECT_GE(restedAgainAfter, 0) << "rests again once idle";
    }
}

//==============================================================================
// The same scenario with and without the rest: the same samples, phases and
// level histories.
TEST(EngineRest, TheRestChangesNoSampleAPhaseOrALevelHistory)
{
    Rig a(true), b(false);
    both(a, b,
         [](Rig& r)
         {
             r.select(0, 1, lfoModule);      // slot 1: the LFO
             r.select(2, 3, followerModule); // slot 3: the follower
             r.select(QXVProcessorGroupIds::firstEffectSlot, 6, phaserModule);
             r.lfo().nodeState.setProperty("TriggerMode", QXVSynthMorphingLFONode::freeRunning, nullptr);
             r.parameter(lfoModule, "Rate").setValue(0.62f);
             r.parameter(phaserModule, "Feedback").setValue(0.8f);
             // Two instances draw different random start phases: none here.
             r.parameter(52, "Wavetable1PhaseRandom").setValue(0.0f);
         });

    // Idle with the LFO running free and nothing routed: at rest once the
    // phaser, just switched on, has waited for its tail.
    idle(a, b, 300);
    const auto restedIdle = a.rested();
    EXPECT_GT(restedIdle, 50u);
    expectSameState(a, b, "first idle stretch");

    // A note through the phaser, its tail, then rest again.
    both(a, b, [](Rig& r) { r.block({juce::MidiMessage::noteOn(1, 60, 0.8f)}); });
    idle(a, b, 30);
    both(a, b, [](Rig& r) { r.block({juce::MidiMessage::noteOff(1, 60)}); });
    idle(a, b, 400);
    EXPECT_GT(a.rested(), restedIdle) << "rests once the tail has rung out";

    // Changes while at rest: a parameter, the tempo, the transport.
    both(a, b, [](Rig& r) { r.parameter(lfoModule, "Rate").setValue(0.71f); });
    idle(a, b, 40);
    both(a, b, [](Rig& r) { r.playHead.setBpm(93.0); });
    idle(a, b, 40);
    both(a, b, [](Rig& r) { r.playHead.setPlaying(true); });
    idle(a, b, 60);
    both(a, b, [](Rig& r) { r.playHead.setPlaying(false); });
    idle(a, b, 40);
    expectSameState(a, b, "after the changes at rest");

    // Input on the followers' path, which falls back to rest afterwards.
    both(a, b,
         [](Rig& r)
         {
             r.host.input = [](int, juce::int64 p)
             { return 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(p))); };
         });
    idle(a, b, 20);
    both(a, b, [](Rig& r) { r.host.input = nullptr; });
    const auto beforeFall = a.rested();
    idle(a, b, 200);
    EXPECT_GT(a.rested(), beforeFall);
    expectSameState(a, b, "after the input");

    // Negative zeros on the input are silence; a denormal is sound and wakes.
    both(a, b, [](Rig& r) { r.host.input = [](int, juce::int64) { return -0.0f; }; });
    const auto beforeNegativeZero = a.restedOnTheWayIn();
    idle(a, b, 20);
    EXPECT_GE(a.restedOnTheWayIn(), beforeNegativeZero + 19) << "-0 input rests";
    both(a, b,
         [](Rig& r) { r.host.input = [](int, juce::int64 p) { return p % 64 == 5 ? 1.0e-40f : 0.0f; }; });
    const auto beforeDenormal = a.rested();
    idle(a, b, 20);
    EXPECT_EQ(a.rested(), beforeDenormal) << "a denormal on the input wakes";
    both(a, b, [](Rig& r) { r.host.input = nullptr; });
    idle(a, b, 200);
    expectSameState(a, b, "after negative zeros and denormals");

    // The LFO, running free all along, now routed to the synth and the phaser:
    // the notes hear the phase the rest moved on.
    both(a, b,
         [](Rig& r)
         {
             r.route(lfoModule, 52, "Wavetable1Level");
             r.route(lfoModule, phaserModule, "CenterFreq");
         });
    both(a, b, [](Rig& r) { r.block({juce::MidiMessage::noteOn(1, 64, 0.9f)}); });
    idle(a, b, 60);
    both(a, b, [](Rig& r) { r.block({juce::MidiMessage::noteOff(1, 64)}); });
    idle(a, b, 60);
    expectSameState(a, b, "after the routed notes");

    ASSERT_EQ(a.output.size(), b.output.size());
    for (size_t ch = 0; ch < a.output.size(); ++ch)
        EXPECT_EQ(firstDifference(a.output[ch], b.output[ch]), -1) << "channel " << ch;
    EXPECT_GT(measure::peak(a.output[0]), 0.01f) << "the notes sound";
    EXPECT_EQ(b.rested(), 0u);
    EXPECT_GT(a.restedOnTheWayIn(), 50u) << "the processor's own at-rest path ran";
}
