// A restore of the state just read (a host's undo, pluginval's state
// restoration) only sets back what moved since: whatever moved, parameter
// values, a node's tree or a drawn curve that lives outside the trees, reads
// as saved once the call returns.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessaly::test;

namespace
{
// Walks the graph's nodes in order and returns the first that casts to the curve type, or null if
// none does. The caller must not delete the result.
QXVSynthClickableEnvelopeNode* firstDrawnCurve(TessalyAudioProcessor& processor)
{
    for (auto* node : processor.getGraph()->getAllNodes())
        if (auto* curve = dynamic_cast<QXVSynthClickableEnvelopeNode*>(node))
            return curve;
    return nullptr;
}

// Lists the values in parameter order, so two snapshots compare index by index.
std::vector<float> valuesOf(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}
} // namespace

TEST(UnchangedStateRestore, WhatMovedSinceTheStateWasReadIsSetBack)
{
    // Declared before the processor, so it is destroyed after it.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    auto* curveNode = firstDrawnCurve(processor);
    ASSERT_NE(curveNode, nullptr);
    // Fetched once and read again after every restore, so the checks below need the restore to
    // change this same tree in place, not swap in another.
    auto synth = processor.getGraph()->getNodeStateTree(52);

    struct Case
    {
        const char* what;
        std::function<void()> move;
    };
    const std::vector<Case> cases = {
        {"one parameter",
         [&] { processor.getParameters()[7]->setValue(1.0f - processor.getParameters()[7]->getValue()); }},
        {"every fifth parameter",
         [&]
         {
             // Mirroring keeps a value within 0 to 1: 0.2 becomes 0.8.
             const auto& parameters = processor.getParameters();
             for (int i = 0; i < parameters.size(); i += 5)
                 parameters[i]->setValue(1.0f - parameters[i]->getValue());
         }},
        {"a node's tree", [&] { synth.setProperty("UnchangedRestoreTestEdit", 3, nullptr); }},
        {"a drawn curve",
         [&]
         {
             // This is a copy, so the curve does not move until setPoints hands it back. Index 1
             // needs at least two points.
             auto points = curveNode->getCurve().getPoints();
             points.getReference(1).endY = 0.25f;
             curveNode->getCurve().setPoints(points);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::MemoryBlock saved;
        // The state and both snapshots are taken before the move, so they describe the same
        // moment.
        processor.getStateInformation(saved);
        const auto values = valuesOf(processor);
        const auto points = curveNode->getCurve().getPoints();
        c.move();
        processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        EXPECT_EQ(valuesOf(processor), values);
        EXPECT_FALSE(synth.hasProperty("UnchangedRestoreTestEdit"));
        const auto restored = curveNode->getCurve().getPoints();
        // Stops here on a size mismatch, since the loop indexes both arrays by the old size.
        ASSERT_EQ(restored.size(), points.size());
        for (int i = 0; i < points.size(); ++i)
            EXPECT_FLOAT_EQ(restored[i].endY, points[i].endY) << "point " << i;
    }
}
