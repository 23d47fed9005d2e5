// What the modulator nodes publish for their editors: the morphing LFO's
// display snapshot (the global LFO as it stands after each block, copied
// without allocating) and the follower's two level histories, which keep a
// peak each.

#include "nodes/SlotModulatorRig.h"

#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
struct LfoRig : SlotModulatorRig<QXVSynthMorphingLFONode>
{
    LfoRig() : SlotModulatorRig<QXVSynthMorphingLFONode>(9, slotRow(1, 9)) {}
};
} // namespace

TEST(ModulatorDisplayPublication, TheLfoSnapshotIsTheGlobalLfoAfterEachBlockAndCostsNoAllocation)
{
    LfoRig rig;
    QXVSynthMorphingLFONode::DisplaySnapshot snapshot;
    rig.set(QXVSynthMorphingLFONode::rateRow, 3.0f, 0);
    rig.set(QXVSynthMorphingLFONode::shapeRow, 0.45f, 0);
    rig.set(QXVSynthMorphingLFONode::randomizeRow, 0.6f);
    rig.set(QXVSynthMorphingLFONode::levelRow, -0.5f);
    rig.block();
    const auto first = rig.node.readDisplaySnapshot(snapshot);
    ASSERT_GT(first, 0u);

    std::size_t allocations = 0;
    for (int b = 0; b < 200; ++b)
    {
        const ScopedAllocationCount count;
        rig.block(64 + (b % 7) * 61);
        allocations += count.count();
        ASSERT_EQ(rig.node.readDisplaySnapshot(snapshot), first + 1 + static_cast<std::uint64_t>(b));
        const auto& lfo = rig.node.globalLfo;
        ASSERT_EQ(snapshot.phase, lfo.phase);
        ASSERT_EQ(snapshot.lastShapeValue, lfo.lastShapeValue);
        ASSERT_EQ(snapshot.level, lfo.level);
        ASSERT_EQ(snapshot.segment, lfo.segment);

        // A copy of the reader's own evaluates the same shape as the node's LFO.
        QXVMorphingLFO copy;
        copy.prepare(48000.0f, 512.0f);
        QXVSynthMorphingLFONode::applySnapshot(snapshot, copy);
        for (float position : {0.0f, 0.13f, 0.5f, 0.77f, 0.999f})
            ASSERT_EQ(copy.evaluateShape(position), lfo.evaluateShape(position)) << position;
    }
    EXPECT_EQ(allocations, 0u);
}

TEST(ModulatorDisplayPublication, EachFollowerHistoryKeepsThePeakOfItsSpan)
{
    SlotModulatorRig<QXVSynthEnvelopeFollowerNode> rig(11, slotRow(1, 15));
    // The history step (10 ms) is measured at the node's own rate.
    rig.node.setRateAndBufferSizeDetails(48000.0, 512);
    rig.node.voiceLevelGain.store(1.0f);
    rig.node.followsVoiceSource.store(false);
    rig.set(QXVSynthEnvelopeFollowerNode::attackRow, 0.0005f, 0);
    rig.set(QXVSynthEnvelopeFollowerNode::releaseRow, 0.002f, 0);
    rig.block();
    auto* first = rig.node.getLevelHistory(0);
    auto* second = rig.node.getLevelHistory(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto start = first->getWrittenCount();
    ASSERT_EQ(second->getWrittenCount(), start);

    // A burst inside each 10 ms span (ten blocks of 48 samples): up and down again within it.
    std::vector<float> outputs;
    for (int b = 0; b < 100; ++b)
        outputs.push_back(rig.block(48, (b % 10) == 3 ? 0.9f : 0.0f));
    const auto written = first->getWrittenCount() - start;
    ASSERT_EQ(written, 10);
    ASSERT_EQ(second->getWrittenCount() - start, written);
    int spansWithSound = 0;
    for (std::int64_t k = 0; k < written; ++k)
    {
        const int index =
            static_cast<int>((first->writeIndex - written + k + first->capacity) % first->capacity);
        float spanPeak = 0.0f;
        for (int b = 0; b < 10; ++b)
            spanPeak = std::max(spanPeak, outputs[static_cast<size_t>(k * 10 + b)]);
        spansWithSound += spanPeak > 0.01f;
        EXPECT_EQ(first->getEntry(index), second->getEntry(index)) << k;
        EXPECT_GE(second->getEntry(index), spanPeak) << "the span's peak is in its entry, " << k;
    }
    EXPECT_GT(spansWithSound, 0);
}
