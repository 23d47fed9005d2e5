// Registration of the host parameters with their nodes: rows, routings,
// pooled per-source names and the mapping property.

#include "graph/GraphServices.h"
#include "parameters/ParameterTestSupport.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// Gives the address of the identifier's pooled characters. Returned as const void*, it makes
// EXPECT_EQ compare the pointers and not the text, so equal results mean one shared string and not
// merely equal names.
const void* addressOf(const juce::Identifier& id)
{
    return id.getCharPointer().getAddress();
}
} // namespace

TEST(RegistrationSuffixes, SortInCodePointOrderAndMapBackToTheirSources)
{
    // The suffixes are sorted as text, so "10" to "19" come before "2".
    EXPECT_EQ(
        QXVNodeHandler_Parameters::sortedSourceSuffixes().joinIntoString(" "),
        "0 1 10 11 12 13 14 15 16 17 18 19 2 20 21 22 23 24 25 26 27 28 29 3 30 31 32 33 34 35 36 37 38 39 "
        "4 40 41 42 43 44 45 46 5 6 7 8 9");
    // The inverse table: indexed by source number, it gives the place in the sorted list. Source 2
    // follows 0, 1 and 10 to 19, which is twelve entries, hence position 12. Source 9 comes last,
    // at 46.
    const auto& positions = QXVNodeHandler_Parameters::sourceSuffixPositions();
    for (const auto& [source, position] : {std::pair{0, 0},
                                           {1, 1},
                                           {2, 12},
                                           {3, 23},
                                           {4, 34},
                                           {5, 42},
                                           {9, 46},
                                           {10, 2},
                                           {19, 11},
                                           {20, 13},
                                           {46, 41}})
        EXPECT_EQ(positions[static_cast<size_t>(source)], position) << source;
}

TEST(Registration, EveryParameterSitsInItsRowWithFortySevenNamedRoutings)
{
    GraphServices services;
    services.buildEngine(0);
    int routed = 0;
    for (int index = 0; index < QXVModuleIds::numParameters; ++index)
    {
        auto* p = services.parameters.getParameter(index);
        auto& handler = *services.graph->getNode(p->getModuleNumber())->parameterHandler;
        // The module number picks the node and the local index picks the row. The pointer itself
        // is compared, so an equal parameter in the wrong place would not pass.
        ASSERT_EQ(handler.parameters[static_cast<size_t>(p->getLocalIndex())], p) << index;
        const auto& rowRoutings = handler.routings[static_cast<size_t>(p->getLocalIndex())];
        if (!p->isModulatable())
        {
            EXPECT_TRUE(rowRoutings.empty()) << index;
            continue;
        }
        // Fatal, because the loop below indexes up to 46.
        ASSERT_EQ(rowRoutings.size(), 47u) << index;
        ++routed;
        // A row is indexed by source number, not by sorted position. In text order index 10 would
        // hold source 18 and index 46 would hold source 9, so these values expose a mix-up of the
        // two orders.
        for (int k : {0, 10, 46})
            for (int kind = 0; kind < 5; ++kind)
                ASSERT_EQ(rowRoutings[static_cast<size_t>(k)]->propertyIds[static_cast<size_t>(kind)],
                          p->getModulationPropertyId(kind, k))
                    << index;
    }
    // Keeps the test from passing on a graph where the loop skipped nearly all parameters as not
    // modulatable.
    EXPECT_GT(routed, 1000);
}

TEST(Registration, SourceTenIsNamedTenAndEqualShortNamesShareOnePooledName)
{
    GraphServices services;
    services.buildEngine(0);
    auto& slotA = services.parameterOf(56, 0); // chorus InputGain, slots A and B
    auto& slotB = services.parameterOf(56 + 13, 0);
    const auto& routingA = *services.graph->getNode(56)->parameterHandler->getRouting(0, 10);
    const auto& routingB = *services.graph->getNode(69)->parameterHandler->getRouting(0, 10);

    // A name is the base ID for its kind followed by the source number in decimal. Source 10 sits
    // at sorted position 2, yet its name must end in 10.
    EXPECT_EQ(routingA.propertyIds[0].toString(), "InputGainModAmount10");
    EXPECT_EQ(routingA.propertyIds[4].toString(), "InputGainDepthModRange10");
    EXPECT_EQ(slotA.getModulationPropertyId(0, 10).toString(), "InputGainModAmount10");
    EXPECT_EQ(services.graph->getNode(56)->parameterHandler->getRouting(0, 0)->propertyIds[0].toString(),
              "InputGainModAmount0");
    EXPECT_EQ(addressOf(routingA.propertyIds[0]), addressOf(routingB.propertyIds[0]));
    EXPECT_EQ(addressOf(slotA.getModulationPropertyId(3, 10)),
              addressOf(slotB.getModulationPropertyId(3, 10)));
    // An identifier made here from plain text lands on the same characters, so the routings' names
    // come from the pool that ordinary identifiers use.
    EXPECT_EQ(addressOf(routingA.propertyIds[0]), addressOf(juce::Identifier("InputGainModAmount10")));
}

TEST(Registration, ANamePooledBeforehandIsTheOneTheRoutingsHold)
{
    GraphServices services;
    services.buildEngine(0);
    // Must exist before registerParameter runs, so that the pool already holds this name when the
    // routing asks for it.
    const juce::Identifier early("EarlyPooledModBiPolar5");
    auto definition = getParameterDefinition(4);
    definition.modAmountID = "EarlyPooledModAmount";
    definition.modBiPolarID = "EarlyPooledModBiPolar";
    QXVParameter p(&services, 4, definition);
    QXVModulationIdCache cache;
    auto& handler = *services.graph->getNode(7)->parameterHandler;
    handler.registerParameter(0, &p, cache);
    EXPECT_EQ(addressOf(handler.getRouting(0, 5)->propertyIds[2]), addressOf(early));
    // One entry covers the whole row, although the row has several kinds of names for 47 sources.
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.count("EarlyPooledModAmount"), 1u) << "keyed by the ModAmount base";
}

TEST(Registration, ARowThatIsNotModulatableIsLeftAloneButForItsClearedBit)
{
    GraphServices services;
    services.buildEngine(0);
    auto& handler = *services.graph->getNode(52)->parameterHandler;
    auto& octave = services.parameterOf(52, 0);
    ASSERT_FALSE(octave.isModulatable());
    // Set by hand, so that the check below proves registration clears the bit and did not just
    // find it clear.
    handler.modulatedRows[0] = true;
    QXVModulationIdCache cache;
    handler.registerParameter(0, &octave, cache);
    EXPECT_FALSE(handler.isRowModulated(0));
    EXPECT_TRUE(handler.routings[0].empty());
    EXPECT_TRUE(cache.empty());
}

TEST(Registration, TwoRangesWriteTheActiveIndexAsAnIntAndOneRangeWritesNothing)
{
    GraphServices services;
    services.buildEngine(0);
    auto& node = *services.graph->getNode(7);
    // Counted before the first registration, since a parameter with a single range must add no
    // property to the node.
    const auto before = node.nodeState.getNumProperties();
    QXVModulationIdCache cache;
    QXVParameter single(&services, 4, getParameterDefinition(4));
    node.parameterHandler->registerParameter(0, &single, cache);
    EXPECT_EQ(node.nodeState.getNumProperties(), before);

    QXVParameter twoRanges(&services, 4,
                           definitionWith({mappingOf(QXVConverterKind::Percent, 0.0f, 1.0f),
                                           mappingOf(QXVConverterKind::Percent, 0.0f, 2.0f)}));
    node.parameterHandler->registerParameter(0, &twoRanges, cache);
    const auto& stored = node.nodeState.getProperty(twoRanges.getMappingStateId());
    // The type check carries the proof: a missing property is a void var, which also converts to
    // 0, so the value check alone could not tell it from a stored 0.
    EXPECT_TRUE(stored.isInt());
    EXPECT_EQ(static_cast<int>(stored), 0);
}

TEST(Registration, RegisteringARowAgainGivesFortySevenNewUnboundRoutingsWithTheSameNames)
{
    GraphServices services;
    services.buildEngine(0);
    auto& node = *services.graph->getNode(7);
    auto& handler = *node.parameterHandler;
    auto& attack = services.parameterOf(7, 0);
    // Binds the routings to the node's state. From here on a property change reaches the matching
    // routing's amount, as the 0.5 set next shows.
    handler.prepare();
    node.nodeState.setProperty(attack.getModulationPropertyId(0, 2), 0.5f, nullptr);
    const auto* old = handler.getRouting(0, 2);
    ASSERT_FLOAT_EQ(old->amount.load(), 0.5f);
    // Taken as a copy, because registering the row again replaces the routing it is read from.
    const auto oldName = handler.getRouting(0, 2)->propertyIds[0];

    QXVModulationIdCache cache;
    handler.registerParameter(0, &attack, cache);
    ASSERT_EQ(handler.routings[0].size(), 47u);
    EXPECT_EQ(handler.getRouting(0, 2)->amount.load(), 0.0f) << "new and not yet bound";
    EXPECT_EQ(handler.getRouting(0, 2)->propertyIds[0], oldName);
    EXPECT_EQ(attack.getModulationPropertyId(0, 2), oldName);
    // The state still holds 0.5 from before. Preparing again binds the new routing and loads that
    // value without another property change.
    handler.prepare();
    EXPECT_FLOAT_EQ(handler.getRouting(0, 2)->amount.load(), 0.5f);
}
