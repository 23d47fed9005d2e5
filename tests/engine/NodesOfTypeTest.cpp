/*
 * Builds one processor and filters its full node list by class, checking the count, type number
 * and order of what comes back.
 */
#include "engine/EngineTestSupport.h"

#include "graph/QXVNodesOfType.h"
#include "nodes/QXVSarnetFlangerNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

TEST(NodesOfType, FindsTheFlangersOfTheNineEffectSlotsInModuleOrder)
{
    // Declared before the processor, so it is destroyed after it.
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    runMessageLoopFor(20);
    const auto nodes = processor.getAudioGraphManager()->getAllNodes();

    const auto flangers = nodesOfType<QXVSarnetFlangerNode>(nodes);
    ASSERT_EQ(flangers.size(), 9);
    for (int i = 0; i < flangers.size(); ++i)
    {
        EXPECT_EQ(flangers[i]->nodeType, 5);
        if (i > 0)
        {
            // Strictly greater, so a node listed twice fails too; in plannedType the flangers sit
            // at 65 + 13 * k, from 65 to 169.
            EXPECT_GT(flangers[i]->moduleNumber, flangers[i - 1]->moduleNumber);
        }
    }
    const auto synths = nodesOfType<QXVTessalyNode>(nodes);
    ASSERT_EQ(synths.size(), 1);
    EXPECT_EQ(synths[0]->moduleNumber, 52);
    EXPECT_TRUE(nodesOfType<QXVSarnetFlangerNode>({}).isEmpty());
}
