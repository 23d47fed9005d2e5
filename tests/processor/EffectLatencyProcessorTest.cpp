// The processor's reported latency with an oversampling effect selected in
// slot A: the EQ's, the distortion's or the shifter's oversampler latency at 44.1 and
// 48 kHz, none at 96 kHz, and none with the flanger (which does not oversample).

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

namespace
{
constexpr int slotA = QXVProcessorGroupIds::firstEffectSlot;
} // namespace

TEST(EffectLatency, TheProcessorReportsTheSelectedEffectsOversamplerLatency)
{
    tessaly::test::ScopedTestFolders folders;
    struct Case
    {
        int position; // the slot member: module 55 + position
        bool oversamples;
    };
    for (const auto& c : {Case{4, true}, Case{5, true}, Case{9, true}, Case{10, false}})
    {
        TessalyAudioProcessor processor;
        auto* graph = processor.getGraph();
        auto* group = graph->getProcessorGroup(slotA);
        ASSERT_NE(group, nullptr);
        group->setActiveSlot(c.position);
        group->setBypassed(false);
        ASSERT_EQ(group->getSelectedNodeModuleNumber(), 55 + c.position);
        auto* node = graph->getNode(55 + c.position);
        for (const double rate : {44100.0, 48000.0, 96000.0})
        {
            SCOPED_TRACE(testing::Message() << "module " << 55 + c.position << " at " << rate);
            processor.prepareToPlay(rate, 512);
            const int nodeLatency = node->getLatencySamples();
            if (c.oversamples && rate < 88200.0)
            {
                EXPECT_GT(nodeLatency, 0);
            }
            else
                EXPECT_EQ(nodeLatency, 0);
            EXPECT_EQ(processor.getLatencySamples(), nodeLatency);
            processor.releaseResources();
        }
    }
}
