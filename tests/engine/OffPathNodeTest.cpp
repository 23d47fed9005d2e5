// A node that only passes audio on is rendered only on the signal path: an
// effect switched on in a slot whose stored wiring routes around it (as a
// hand-edited state or another program may leave it) has no place in the
// render sequence, whatever its bypass says, and costs nothing; the same
// effect in the chain renders, and the output around it is the same as
// without the effect.

#include "engine/EngineTestSupport.h"

#include "graph/QXVGraphRenderSequence.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tessaly::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int slotB = QXVProcessorGroupIds::firstEffectSlot + 1;
constexpr int reverbPosition = 7;

struct Rig
{
    Rig() : host(processor, rate, blockSize)
    {
        runMessageLoopFor(20);
        host.prepare();
        runMessageLoopFor(20);
    }
    QXVAudioGraphManager& graph() { return *processor.getGraph(); }
    juce::MemoryBlock state()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation(blob);
        return blob;
    }
    void load(const juce::MemoryBlock& blob)
    {
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        runMessageLoopFor(50);
    }
    int reverbModule() { return graph().getProcessorGroup(slotB)->getSelectedNodeModuleNumber(); }
    bool renders(int module)
    {
        return graph().getRenderSequence()->findProcessOp(static_cast<juce::uint32>(module)) != nullptr;
    }
    // A held note's first `blocks` blocks, left channel, without a random start phase.
    std::vector<float> play(int blocks)
    {
        for (int g = 0; g < 1533; ++g)
        {
            const auto definition = getParameterDefinition(g);
            if (definition.moduleNumber == 52 && definition.localName == "Wavetable1PhaseRandom")
                processor.getParameterManager()->getParameter(g)->setValue(0.0f);
        }
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b)
        {
            host.midi().clear();
            if (b == 0)
                host.midi().addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
            host.runBlock(blockSize);
            const auto& out = host.lastBlock();
            const float* data = out.getReadPointer(out.getNumChannels() - 2);
            left.insert(left.end(), data, data + out.getNumSamples());
        }
        return left;
    }

    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    HostSimulator host;
};

// The state with the reverb on in slot B and the chain wired in the order
// given (slot ids; 10 is slot B): a chain without B wires A's output to C's
// input and leaves B's own wiring (its input, the reverb, its output) aside.
juce::MemoryBlock reverbStateWithRouting(const juce::Array<int>& routing)
{
    Rig source;
    auto* group = source.graph().getProcessorGroup(slotB);
    group->setActiveSlot(reverbPosition);
    group->setBypassed(false);
    auto* bank = source.graph().getProcessorGroupBank(0);
    bank->routing = routing;
    bank->rebuildConnections();
    runMessageLoopFor(20);
    return source.state();
}
} // namespace

TEST(OffPathNode, AnEffectTheWiringRoutesAroundIsNotRenderedWhateverItsBypassSays)
{
    const auto inChain = reverbStateWithRouting({9, 10, 11, 12, 13, 14, 15, 16, 17});
    const auto around = reverbStateWithRouting({9, 11, 12, 13, 14, 15, 16, 17});
    ASSERT_GT(inChain.getSize(), 0u);
    ASSERT_GT(around.getSize(), 0u);

    Rig chained;
    chained.load(inChain);
    const int reverb = chained.reverbModule();
    ASSERT_GT(reverb, 0);
    EXPECT_FALSE(chained.graph().getProcessorGroup(slotB)->isBypassed());
    EXPECT_TRUE(chained.renders(reverb)) << "in the chain it renders";

    Rig routedAround;
    routedAround.load(around);
    ASSERT_EQ(routedAround.reverbModule(), reverb);
    auto* node = routedAround.graph().getNode(reverb);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(routedAround.graph().getProcessorGroup(slotB)->isBypassed());
    EXPECT_FALSE(routedAround.graph().isNodeBypassed(reverb)) << "switched on";
    EXPECT_FALSE(routedAround.renders(reverb)) << "wired around, it has no place in the sequence";
    // Slot B's own ends are off the chain too; the synth and the output still render.
    EXPECT_FALSE(routedAround.renders(67));
    EXPECT_TRUE(routedAround.renders(52));
    EXPECT_TRUE(routedAround.renders(172));

    // It makes no sound either way: the output is that of the default patch.
    Rig plain;
    const auto a = routedAround.play(20);
    const auto b = plain.play(20);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}
