// What instances share: each parameter's definition, modulation names and name tables are
// made once per process and held by every instance, whichever thread makes or
// deletes them and in whatever order; a row's routings are made only for use.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "parameters/QXVParameterTable.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tessaly::test;

namespace
{
QXVParameter& parameterOf(TessalyAudioProcessor& processor, int index)
{
    return *processor.getParameterManager()->getParameter(index);
}

// Indexes spread over the table, modulatable ones among them.
constexpr int someIndexes[] = {0, 4, 52, 300, 777, 1200, 1532};
} // namespace

TEST(ProcessorSharedData, InstancesMadeAndDeletedOnHostThreadsShareOneDefinitionAndNameListPerParameter)
{
    ScopedTestFolders folders;
    auto first = std::make_unique<TessalyAudioProcessor>();

    // Three host threads make and delete instances at once, one of them kept.
    std::unique_ptr<TessalyAudioProcessor> kept;
    std::atomic<int> done{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 3; ++t)
        hosts.emplace_back(
            [&, t]
            {
                auto processor = std::make_unique<TessalyAudioProcessor>();
                if (t == 0)
                    kept = std::move(processor);
                else
                    processor.reset();
                ++done;
            });
    ASSERT_TRUE(dispatchUntil([&] { return done.load() == 3; }, 60000));
    for (auto& host : hosts)
        host.join();
    ASSERT_NE(kept, nullptr);

    for (const int index : someIndexes)
    {
        auto& a = parameterOf(*first, index);
        auto& b = parameterOf(*kept, index);
        EXPECT_EQ(&a.getDefinition(), &b.getDefinition()) << index;
        EXPECT_EQ(a.getDefinition().displayName, getParameterDefinition(index).displayName) << index;
        if (a.isModulatable())
        {
            ASSERT_EQ(a.getModulatorPropertyIds().size(), 47u) << index;
            EXPECT_EQ(&a.getModulatorPropertyIds(), &b.getModulatorPropertyIds()) << index;
        }
    }

    // Nodes of one type in two instances share one name table.
    for (const int module : {7, 52, 56, 69})
        EXPECT_TRUE(first->getGraph()->getNode(module)->parameterHandler->sharesNameTableWith(
            *kept->getGraph()->getNode(module)->parameterHandler))
            << module;

    // The instance made first goes first; the shared data lives on with the
    // other, which a new instance shares again.
    const auto* definition = &parameterOf(*kept, 777).getDefinition();
    const auto name = definition->displayName;
    first.reset();
    EXPECT_EQ(definition->displayName, name);
    auto last = std::make_unique<TessalyAudioProcessor>();
    EXPECT_EQ(&parameterOf(*last, 777).getDefinition(), definition);
    kept.reset();
    EXPECT_EQ(parameterOf(*last, 777).getDefinition().displayName, name);
    EXPECT_EQ(parameterOf(*last, 4).getModulationPropertyId(0, 12).toString(),
              getParameterDefinition(4).modAmountID + "12");
}

TEST(ProcessorSharedData, TheDefaultPatchMakesRoutingsOnlyForRowsWithAConnectedInputOrAStoredSetting)
{
    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    int modulatableRows = 0, madeRows = 0;
    for (auto* node : processor.getGraph()->getAllNodes())
    {
        auto& handler = *node->parameterHandler;
        for (int row = 0; row < handler.getNumRows(); ++row)
        {
            const auto& routings = handler.routings[static_cast<size_t>(row)];
            if (routings.empty())
                continue;
            ++modulatableRows;
            if (routings.made() == nullptr)
                continue;
            ++madeRows;
            const int base = handler.parameters[static_cast<size_t>(row)]->getModInputChannel();
            bool used = node->inputConnectionRecords.anyConnectedIn(static_cast<size_t>(base), 94);
            for (int k = 0; k < 47 && !used; ++k)
                for (const auto& id : routings.made()[k].propertyIds)
                    used = used || node->nodeState.hasProperty(id);
            EXPECT_TRUE(used) << node->moduleNumber << " row " << row;
        }
    }
    EXPECT_EQ(modulatableRows, 1405);
    EXPECT_LT(madeRows, modulatableRows / 10);
    processor.releaseResources();
}
