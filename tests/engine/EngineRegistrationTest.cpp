// The registration pass of the constructed engine: every host parameter in
// its node's slot, its mapping property and its pooled per-source names.

#include "engine/EngineTestSupport.h"

#include "TessalyEngineConstruction.h"
#include "graph/GraphServices.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVNodeKinds.h"
#include "parameters/QXVParameterLayout.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <map>

using namespace tessaly::test;
using namespace tessaly::test::engine;

namespace
{
// JUCE pools identifier text, so equal names share one address. Comparing addresses shows that a
// name comes from the pool, which comparing the text could not.
const void* addressOf(const juce::Identifier& id)
{
    return id.getCharPointer().getAddress();
}

// The registration table as runs: (module, first global index, count, first local index).
std::vector<TessalyRegistrationEntry> runTable()
{
    // Rows are added in ascending global index without a gap, so entry g describes global index g.
    // The comparison with the derived entries relies on that.
    std::vector<TessalyRegistrationEntry> entries;
    // Expands one run into single entries. For example run(7, 4, 9, 0) gives module 7 the global
    // indices 4 to 12 in its slots 0 to 8.
    const auto run = [&entries](int module, int firstGlobal, int count, int firstLocal)
    {
        for (int i = 0; i < count; ++i)
            entries.push_back({module, firstGlobal + i, firstLocal + i});
    };
    for (int m = 0; m < 4; ++m)
        run(3 + m, m, 1, 0);
    run(7, 4, 9, 0);
    // A modulation slot takes 9 + 4 + 2 + 3 = 18 indices. Slot 9 therefore begins at 13 + 18 x 8 =
    // 157 and ends at 174, right before the run of module 50.
    for (int s = 1; s <= 9; ++s)
    {
        run(8 + 4 * (s - 1), 13 + 18 * (s - 1), 9, 0);
        run(9 + 4 * (s - 1), 22 + 18 * (s - 1), 4, 0);
        run(10 + 4 * (s - 1), 26 + 18 * (s - 1), 2, 0);
        run(11 + 4 * (s - 1), 28 + 18 * (s - 1), 3, 0);
    }
    run(50, 175, 2, 0);
    run(51, 177, 6, 0);
    run(52, 183, 124, 0);
    // The eight runs add up to 100 indices per effect slot, so the nine slots fill 307 to 1206.
    // Modules 64 + 13k and 65 + 13k are not in this block; their runs come at the end of the
    // table.
    for (int k = 0; k < 9; ++k)
    {
        run(56 + 13 * k, 307 + 100 * k, 11, 0);
        run(57 + 13 * k, 318 + 100 * k, 14, 0);
        run(58 + 13 * k, 332 + 100 * k, 11, 0);
        run(59 + 13 * k, 343 + 100 * k, 8, 0);
        run(60 + 13 * k, 351 + 100 * k, 12, 0);
        run(61 + 13 * k, 363 + 100 * k, 14, 0);
        run(62 + 13 * k, 377 + 100 * k, 17, 0);
        run(63 + 13 * k, 394 + 100 * k, 13, 0);
    }
    run(172, 1207, 1, 0);
    // The synth has a second run: its slots 0 to 123 hold 183 to 306, but slot 124 holds 1208. A
    // node's global indices are thus not contiguous, and a slot can't be computed by subtracting
    // the first index.
    run(52, 1208, 1, 124);
    // These runs go through all nine slots for one module before the next begins: 19 x 9 indices
    // from 1209 to 1379, then 17 x 9 from 1380 to 1532.
    for (int k = 0; k < 9; ++k)
        run(64 + 13 * k, 1209 + 19 * k, 19, 0);
    for (int k = 0; k < 9; ++k)
        run(65 + 13 * k, 1380 + 17 * k, 17, 0);
    return entries;
}

// A graph manager that records the modules it is asked for.
class CountingGraph : public QXVAudioGraphManager
{
public:
    using QXVAudioGraphManager::QXVAudioGraphManager;
    // Relies on the registration pass fetching its nodes through this virtual method. The request
    // is recorded before the hidden module is turned into null, so a hidden module still counts as
    // looked up.
    QXVProcessorNodeBase* getNode(int moduleNumber) override
    {
        if (counting)
            lookedUp.push_back(moduleNumber);
        return moduleNumber == hiddenModule ? nullptr : QXVAudioGraphManager::getNode(moduleNumber);
    }
    // Off at first, so that lookups made while the engine is built do not mix with those of the
    // pass under test.
    bool counting = false;
    // No module has the number -1, so nothing is hidden until a test sets this.
    int hiddenModule = -1;
    std::vector<int> lookedUp;
};

// The engine built on a counting graph of the services (which own it).
CountingGraph& buildCountingEngine(GraphServices& services)
{
    auto counting = std::make_unique<CountingGraph>(&services);
    // The reference is taken before the move, which leaves the local pointer empty. It stays valid
    // as long as the services keep the graph.
    auto& graph = *counting;
    services.graph = std::move(counting);
    // The channel counts must be set before the build, because links from the plugin input are
    // refused if there are no inputs.
    graph.setPlayConfigDetails(2, 2, 44100.0, 512);
    graph._buildEngineGraph();
    return graph;
}

// As in the construction tests, the message loop runs once the processor exists, so queued work is
// done before a test looks.
struct Engine
{
    Engine() { runMessageLoopFor(20); }
    QXVAudioGraphManager& graph() { return *processor.getGraph(); }
    QXVParameterManager& parameters() { return *processor.getParameterManager(); }
    TessalyAudioProcessor processor;
};
} // namespace

TEST(EngineRegistration, TheDerivedEntriesAreTheRunTable)
{
    Engine e;
    const auto derived = deriveRegistrationEntries(e.parameters());
    const auto table = runTable();
    // Both sizes are asserted first, since the loop indexes both lists with the same g.
    ASSERT_EQ(derived.size(), 1533u);
    ASSERT_EQ(table.size(), 1533u);
    // Stops at the first difference: a single missing entry shifts all later ones, and one message
    // with the index shows where it begins.
    for (size_t g = 0; g < table.size(); ++g)
        ASSERT_EQ(derived[g], table[g]) << "global index " << g << ": module " << derived[g].moduleNumber
                                        << " slot " << derived[g].localIndex;
}

TEST(EngineRegistration, EveryParameterSitsInItsSlotAndNoSlotIsEmpty)
{
    Engine e;
    // Goes from parameter to node to slot and compares pointers, so two parameters claiming the
    // same slot would fail for one of them.
    for (int g = 0; g < 1533; ++g)
    {
        auto* p = e.parameters().getParameter(g);
        auto* node = e.graph().getNode(p->getModuleNumber());
        ASSERT_NE(node, nullptr) << g;
        ASSERT_EQ(node->parameterHandler->parameters[static_cast<size_t>(p->getLocalIndex())], p) << g;
    }
    // The opposite direction, from the nodes' slots. Together with the first loop, a total of 1533
    // shows that there is no slot without a parameter and no parameter without a slot.
    int slots = 0;
    for (auto* node : e.graph().getAllNodes())
    {
        const auto& parameters = node->parameterHandler->parameters;
        ASSERT_EQ(static_cast<int>(parameters.size()), QXVNodeKinds::find(node->nodeType)->parameterRows);
        for (size_t slot = 0; slot < parameters.size(); ++slot)
            EXPECT_NE(parameters[slot], nullptr) << node->moduleNumber << "/" << slot;
        slots += static_cast<int>(parameters.size());
    }
    EXPECT_EQ(slots, 1533);

    EXPECT_EQ(e.graph().getNode(52)->parameterHandler->parameters[124], e.parameters().getParameter(1208));
    EXPECT_EQ(e.graph().getNode(172)->parameterHandler->parameters[0], e.parameters().getParameter(1207));
    EXPECT_EQ(e.graph().getLastRegistrationReport().registered, 1533);
    EXPECT_EQ(e.graph().getLastRegistrationReport().skipped, 0);
}

TEST(EngineRegistration, EveryModulatableParameterHasFortySevenRoutingsAndNamedEntries)
{
    Engine e;
    int modulatable = 0, routings = 0;
    for (int g = 0; g < 1533; ++g)
    {
        auto* p = e.parameters().getParameter(g);
        const auto& rows = e.graph().getNode(p->getModuleNumber())->parameterHandler->routings;
        const auto& rowRoutings = rows[static_cast<size_t>(p->getLocalIndex())];
        // A parameter that can't be modulated keeps its row, so rows still line up with local
        // indices, but the row and its list of names are empty.
        if (!p->isModulatable())
        {
            EXPECT_TRUE(rowRoutings.empty()) << g;
            EXPECT_TRUE(p->getModulatorPropertyIds().empty()) << g;
            continue;
        }
        ++modulatable;
        routings += static_cast<int>(rowRoutings.size());
        // One entry per modulation source; the loop below checks that all names within each entry
        // are set.
        ASSERT_EQ(p->getModulatorPropertyIds().size(), 47u) << g;
        for (const auto& entry : p->getModulatorPropertyIds())
            for (const auto& id : entry)
                ASSERT_TRUE(id.isValid()) << g;
    }
    EXPECT_EQ(modulatable, 1405);
    // The total follows from the count above: 1405 x 47 = 66035.
    EXPECT_EQ(routings, 66035);

    // Slot 0 serves as a non-null starting value. If the search finds nothing, the name assertion
    // after the loop fails instead of a null pointer being read.
    auto* granularLevel = e.graph().getNode(52)->parameterHandler->parameters[0];
    int row = 0;
    for (auto* p : e.graph().getNode(52)->parameterHandler->parameters)
    {
        if (p->getLocalName() == "GranularLevel")
            granularLevel = p;
        ++row;
    }
    ASSERT_EQ(granularLevel->getLocalName(), "GranularLevel");
    // The entry's index is also the number at the end of its names. The last of the five names
    // follows a different pattern, with Depth before Mod.
    const auto& entry = granularLevel->getModulatorPropertyIds()[12];
    EXPECT_EQ(entry[0].toString(), "GranularLevelModAmount12");
    EXPECT_EQ(entry[1].toString(), "GranularLevelModBypass12");
    EXPECT_EQ(entry[2].toString(), "GranularLevelModBiPolar12");
    EXPECT_EQ(entry[3].toString(), "GranularLevelModRemapSkew12");
    EXPECT_EQ(entry[4].toString(), "GranularLevelDepthModRange12");
}

TEST(EngineRegistration, NamesArePooledOncePerShortNameAcrossNodesAndInstances)
{
    // Both engines are alive at the same time, so equal addresses mean shared text and not memory
    // that was reused.
    Engine first, second;
    EXPECT_EQ(first.graph().getLastRegistrationReport().namesBuilt, 172);
    // The second engine reports 172 as well: the count is per pass and does not drop because the
    // text is already in the pool.
    EXPECT_EQ(second.graph().getLastRegistrationReport().namesBuilt, 172);

    // Building the identifier from plain text here gives the pooled address that the engines'
    // names have to match.
    const auto* expected = addressOf(juce::Identifier("AttackModAmount12"));
    int envelopes = 0;
    for (auto* engine : {&first, &second})
        for (int module : {7, 8, 12, 16, 20, 24, 28, 32, 36, 40})
        {
            auto* node = engine->graph().getNode(module);
            ASSERT_EQ(node->parameterHandler->parameters[0]->getLocalName(), "Attack");
            // The name is reachable by two paths, through the node's routing for row 0 and source
            // 12 and through the parameter's own list. Both must lead to the same pooled text.
            EXPECT_EQ(addressOf(node->parameterHandler->getRouting(0, 12)->propertyIds[0]), expected)
                << module;
            EXPECT_EQ(addressOf(node->parameterHandler->parameters[0]->getModulatorPropertyIds()[12][0]),
                      expected);
            ++envelopes;
        }
    EXPECT_EQ(envelopes, 20);
}

TEST(EngineRegistration, MappingPropertiesOnlyForParametersWithAChoiceOfRanges)
{
    Engine e;
    const auto synth = e.graph().getNode(52)->nodeState;
    // The stored value is the index of the active range. GranularRate starts on index 1, so a pass
    // that wrote 0 for all parameters would fail here.
    for (const auto& [name, index] : {std::pair{"GranularRateTessalyMapping", 1},
                                      {"GranularStereoOffsetTessalyMapping", 0},
                                      {"GranularSpeedTessalyMapping", 0}})
    {
        ASSERT_TRUE(synth.hasProperty(name)) << name;
        EXPECT_TRUE(synth.getProperty(name).isInt()) << name;
        EXPECT_EQ(static_cast<int>(synth.getProperty(name)), index) << name;
    }
    int written = 0;
    for (int g = 0; g < 1533; ++g)
    {
        auto* p = e.parameters().getParameter(g);
        const auto state = e.graph().getNode(p->getModuleNumber())->nodeState;
        const auto key = juce::Identifier(p->getLocalName() + "TessalyMapping");
        // A property is written when there are at least two ranges to choose from. The fallback of
        // -1 matches no range index, so a missing property fails the comparison.
        if (p->getRanges().size() >= 2)
        {
            EXPECT_EQ(static_cast<int>(state.getProperty(key, -1)), p->getActiveRangeIndex()) << g;
            ++written;
        }
        else
        {
            EXPECT_FALSE(state.hasProperty(key)) << g << " has one range and writes nothing";
        }
    }
    // Guards against the loop passing without having met a parameter with a choice; the three
    // named above must be among those counted.
    EXPECT_GE(written, 3);
}

TEST(EngineRegistration, AnEqualStoredMappingSendsNoNoticeAndAnAddedOneExactlyOne)
{
    struct Notices : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property.toString() == "GranularRateTessalyMapping")
                ++count;
        }
        int count = 0;
    };
    Engine e;
    // JUCE attaches a listener to this particular ValueTree object and not to the shared data
    // behind it, so the local copy has to live as long as notices are counted.
    auto state = e.graph().getNode(52)->nodeState;
    Notices notices;
    state.addListener(&notices);

    // Runs the pass again on a registered engine. Setting a ValueTree property to an equal value
    // sends no change message, so the count stays at 0.
    e.graph()._registerParameters();
    EXPECT_EQ(notices.count, 0) << "the stored value equals the active range";

    state.removeProperty("GranularRateTessalyMapping", nullptr);
    // Removing the property is itself reported as a change, so the counter is reset before the
    // pass that is being measured.
    notices.count = 0;
    e.graph()._registerParameters();
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(static_cast<int>(state.getProperty("GranularRateTessalyMapping")), 1);
    // Locals are destroyed in reverse order, so notices would go before the tree that still points
    // to it.
    state.removeListener(&notices);
}

TEST(EngineRegistration, TheHostsParameterListIsTheTablesBeforeAndAfterAPass)
{
    Engine e;
    const auto snapshot = [&e]
    {
        std::vector<std::pair<juce::String, float>> list;
        // Walks the processor's list in the order the host sees. The cast picks out the project's
        // parameters and gives access to their ids.
        for (auto* parameter : e.processor.getParameters())
            if (auto* p = dynamic_cast<QXVParameter*>(parameter))
                list.emplace_back(p->getParameterID(), p->getValue());
        return list;
    };
    const auto afterConstruction = snapshot();
    ASSERT_EQ(afterConstruction.size(), 1533u);
    for (int g = 0; g < 1533; ++g)
    {
        EXPECT_EQ(afterConstruction[static_cast<size_t>(g)].first, getParameterDefinition(g).parameterID)
            << g;
        EXPECT_EQ(afterConstruction[static_cast<size_t>(g)].second,
                  e.parameters().getParameter(g)->getDefaultValue())
            << g;
    }
    e.graph()._registerParameters();
    // Compares ids, order and exact values, so a repeated pass may neither move a parameter in the
    // list nor change its value.
    EXPECT_EQ(snapshot(), afterConstruction);
}

TEST(EngineRegistration, ModulesWithoutParametersAreNeverLookedUp)
{
    GraphServices services;
    auto& graph = buildCountingEngine(services);

    // Switched on after the build, so the list holds the lookups of the next pass alone.
    graph.counting = true;
    graph._registerParameters();
    // A set, because the pass may ask for the same module several times; which modules are asked
    // for matters here, not how often.
    const std::set<int> looked(graph.lookedUp.begin(), graph.lookedUp.end());
    std::set<int> withParameters;
    for (int module = 1; module <= 175; ++module)
        if (!services.parameters.getModuleParameters(module).empty())
            withParameters.insert(module);
    EXPECT_EQ(looked, withParameters);
    // Literal numbers in addition to the comparison above, which depends on the parameter
    // manager's own answer. They include the four I/O modules and, for slot A, its input, empty
    // member and output.
    for (int module : {1, 2, 44, 45, 46, 47, 48, 49, 53, 54, 55, 66, 171, 173, 174, 175})
        EXPECT_EQ(looked.count(module), 0u) << module;
    EXPECT_EQ(graph.getLastRegistrationReport().registered, 1533);
    EXPECT_EQ(graph.getLastRegistrationReport().namesBuilt, 172);
}

TEST(EngineRegistration, AParameterWhoseNodeIsMissingIsSkippedWithAnError)
{
    ScopedTestFolders folders;
    GraphServices services;
    auto& graph = buildCountingEngine(services);

    // The flanger of slot I cannot be found: its 17 parameters are skipped.
    graph.hiddenModule = 169;
    // The node was there during the build and is hidden only for this second pass. The report
    // covers the latest pass alone: 1533 - 17 = 1516 registered.
    graph._registerParameters();
    EXPECT_EQ(graph.getLastRegistrationReport().skipped, 17);
    EXPECT_EQ(graph.getLastRegistrationReport().registered, 1533 - 17);
    const auto lines = linesContaining(ScopedTestFolders::readLog(), "skipped: no node 169");
    // The error is logged for each skipped parameter and not once for the missing node.
    EXPECT_EQ(lines.size(), 17u);
    for (const auto& line : lines)
        EXPECT_TRUE(line.contains("[ERROR]")) << line;
}

// 258 parameters have a choice of ranges and get their mapping property; a
// row still written as a placeholder has one range and gets none until its
// row lands (then the count reaches 258 with no placeholder left).
TEST(EngineRegistration, TwoHundredAndFiftyEightMappingPropertiesAreWritten)
{
    Engine e;
    int written = 0;
    for (auto* node : e.graph().getAllNodes())
        for (auto* p : node->parameterHandler->parameters)
            if (p != nullptr && p->getRanges().size() >= 2 &&
                node->nodeState.hasProperty(p->getMappingStateId()))
                ++written;

    // Counted from the layout tables and not from the engine, so the two numbers compared at the
    // end come from different sources.
    int declared = 0, withoutRow = 0;
    for (int g = 0; g < 1533; ++g)
    {
        const auto* layout = QXVParameterLayouts::find(g);
        ASSERT_NE(layout, nullptr) << g;
        // Without constants for its kind, or without a mapping key under its local name, a
        // parameter has no choice of ranges and is left out of the count.
        if (layout->kindConstants == nullptr ||
            layout->kindConstants->findMappingKey(layout->localName) == nullptr)
            continue;
        ++declared;
        // The parameter is declared to have a choice but its row is still a placeholder, so it is
        // subtracted from the expected total. With 3 such rows, 255 properties would be expected.
        // The synth may have none.
        if (findParameterRow(g) == nullptr)
        {
            EXPECT_NE(layout->moduleNumber, 52) << g;
            ++withoutRow;
        }
    }
    EXPECT_EQ(declared, 258);
    EXPECT_EQ(written, 258 - withoutRow);

    // The synth's seven switchable rows start on their first range.
    auto* synth = e.graph().getNode(52);
    ASSERT_NE(synth, nullptr);
    for (const char* key :
         {"GranularSpeedTessalyMapping", "SamplerFlexSpeedTessalyMapping", "Filter1CutoffTessalyMapping",
          "Filter1NormResonanceTessalyMapping", "Filter1MorphTessalyMapping", "Filter2CutoffTessalyMapping",
          "Filter2NormResonanceTessalyMapping", "Filter2MorphTessalyMapping"})
    {
        // The pointer is null for an absent property, which sets it apart from a stored 0. Reading
        // the value directly would give 0 in both cases.
        const auto* stored = synth->nodeState.getPropertyPointer(juce::Identifier(key));
        ASSERT_NE(stored, nullptr) << key;
        EXPECT_TRUE(stored->isInt()) << key;
        EXPECT_EQ(static_cast<int>(*stored), 0) << key;
    }
}

TEST(EngineRegistration, TheSynthNodeHoldsNoPlaceholder)
{
    // Needs no engine, since the definitions and rows are read straight from the tables. The check
    // covers the output stage, module 172, along with the synth.
    for (int g = 0; g < 1533; ++g)
    {
        const auto module = getParameterDefinition(g).moduleNumber;
        if (module == 52 || module == 172)
        {
            EXPECT_NE(findParameterRow(g), nullptr) << g;
        }
    }
}
