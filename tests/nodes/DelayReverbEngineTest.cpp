// The delay and the reverb selected in effect slot A of the running engine,
// fed by the synth's test tone: sound comes out, every sample is finite and
// the audio thread allocates nothing, at three rates and four block sizes.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "nodes/EffectNodeTestRig.h"
#include "nodes/QXVNimbrelDelayNode.h"
#include "nodes/QXVPlenthReverbNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tessaly::test;

TEST(DelayAndReverbInTheEngine, SlotARendersThemAtEveryRateAndBlockSizeWithoutAllocating)
{
    // Position 2 of a slot is the delay (module 57), position 7 the reverb (module 62).
    for (const auto& [position, module] : {std::pair<int, int>{2, 57}, std::pair<int, int>{7, 62}})
    {
        for (const double rate : {44100.0, 48000.0, 96000.0})
        {
            for (const int block : {1, 64, 512, 4096})
            {
                SCOPED_TRACE(juce::String(module) + " " + juce::String(rate) + " " + juce::String(block));
                ScopedTestFolders folders;
                TessalyAudioProcessor processor;
                HostSimulator host(processor, rate, block, 4096);
                runMessageLoopFor(5);
                host.prepare();
                auto* group = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
                group->setActiveSlot(position);
                group->setBypassed(false);
                auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
                synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 500.0f);
                auto* effect = dynamic_cast<QXVEffectNode*>(processor.getGraph()->getNode(module));
                ASSERT_NE(effect, nullptr);
                host.run(4096);

                const int total = block == 1 ? 2048 : static_cast<int>(rate * 0.25);
                const auto result = renderCountingAllocations(host, total, block);
                EXPECT_TRUE(result.finite);
                EXPECT_GT(result.loudest, 0.05f);
                EXPECT_EQ(result.allocations, 0u);
                EXPECT_GT(effect->getAmplitude("OUTPUT_AMP_LEFT"), 0.0f);
            }
        }
    }
}

// A delay slot switched on while the synth plays: the blocks after the switch
// allocate nothing on the audio thread and the selected member is the delay.
TEST(DelayAndReverbInTheEngine, SwitchingADelaySlotOnWhilePlayingAllocatesNothing)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    for (const int slot : {0, 8})
    {
        SCOPED_TRACE(slot);
        ScopedTestFolders folders;
        TessalyAudioProcessor processor;
        HostSimulator host(processor, rate, block);
        runMessageLoopFor(5);
        host.prepare();
        auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
        synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 500.0f);
        host.run(4096);

        auto* group = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot + slot);
        group->setActiveSlot(2);
        group->setBypassed(false);
        const auto result = renderCountingAllocations(host, 40 * block, block);
        EXPECT_EQ(result.allocations, 0u);
        EXPECT_TRUE(result.finite);
        EXPECT_GT(result.loudest, 0.05f);
        EXPECT_EQ(group->getSelectedNodeModuleNumber(), 57 + 13 * slot);
    }
}

namespace
{
// The output of a processor whose synth plays a sine of 64-sample period
// through slot A, switched to the delay (with a long delay time, so no echo
// arrives within the render) after `switchAt` samples, or before the first
// block when 0. Returns the left channel of `total` samples.
std::vector<float> renderWithDelaySwitchedOnAt(int switchAt, int total)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    HostSimulator host(processor, rate, block);
    runMessageLoopFor(5);
    host.prepare();
    auto* synth = dynamic_cast<QXVTessalyNode*>(processor.getGraph()->getNode(52));
    synth->setTestSignal(QXVTessalyNode::TestSignal::sine, 0.25f, 750.0f);
    auto* delay = dynamic_cast<QXVEngineNode*>(processor.getGraph()->getNode(57));
    auto* time = delay->parameterHandler->parameters[3];
    time->setValue(1.0f);
    time->jumpSmootherToValue();
    auto* group = processor.getGraph()->getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
    const auto switchOn = [&]
    {
        group->setActiveSlot(2);
        group->setBypassed(false);
    };
    if (switchAt == 0)
        switchOn();
    std::vector<float> out;
    while (static_cast<int>(out.size()) < total)
    {
        if (switchAt > 0 && static_cast<int>(out.size()) == switchAt)
            switchOn();
        host.runBlock(block);
        const auto& last = host.lastBlock();
        const float* left = last.getReadPointer(0);
        out.insert(out.end(), left, left + last.getNumSamples());
    }
    return out;
}
} // namespace

// A delay slot switched on while a tone plays joins without a click: from the
// switch on, its output matches that of a slot that was on from the start
// (within -60 dBFS) until the first echo could arrive.
TEST(DelayAndReverbInTheEngine, SwitchingADelaySlotOnWhilePlayingDoesNotClick)
{
    constexpr int switchAt = 8192, total = 8192 + 24 * 512;
    const auto steady = renderWithDelaySwitchedOnAt(0, total);
    const auto switched = renderWithDelaySwitchedOnAt(switchAt, total);
    float loudest = 0.0f, difference = 0.0f;
    for (int i = switchAt; i < total; ++i)
    {
        loudest = std::max(loudest, std::abs(steady[static_cast<size_t>(i)]));
        difference =
            std::max(difference, std::abs(steady[static_cast<size_t>(i)] - switched[static_cast<size_t>(i)]));
    }
    EXPECT_GT(loudest, 0.05f);
    EXPECT_LT(20.0f * std::log10(difference + 1.0e-12f), -60.0f) << difference;
}
