// The node state as a whole: reset to defaults, load with locked properties
// kept, copy from a node of the same type, and damaged trees.

#include "core/LogTestSupport.h"
#include "graph/GraphServices.h"
#include "parameters/ParameterTestSupport.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace tessaly::test;
using Op = TestNode::Op;

namespace
{
constexpr int lfo = 9;      // modulation slot 1's morphing LFO
constexpr int envelope = 8; // modulation slot 1's envelope
constexpr int reverbA = 62; // slot A's reverb
constexpr int reverbB = 75; // slot B's reverb

// Leaves out the values and, being a sorted set, the order in which the properties were added, so
// two trees compare equal when they hold the same names.
std::set<juce::String> propertyNames(const juce::ValueTree& tree)
{
    std::set<juce::String> names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.insert(tree.getPropertyName(i).toString());
    return names;
}

struct NodeStateRig
{
    NodeStateRig() { services.buildEngine(0); }

    QXVProcessorNodeBase& node(int module) { return *services.graph->getNode(module); }
    int index(int module, int row) { return services.parameterOf(module, row).getGlobalIndex(); }
    // Connects source k into a row's ModIn k with an amount.
    void modulate(int module, int row, int k, float amount)
    {
        services.modulation.addModulation(index(module, row), k, false);
        services.modulation.setModAmount(index(module, row), k, amount);
    }

    GraphServices services;
};
} // namespace

TEST(NodeStateReset, LeavesTheDefaultNameTheResetRangesAndTheRemovedRoutingsZeroed)
{
    NodeStateRig rig;
    auto& node = rig.node(lfo);
    // Rate with two ranges, so that the LFO's reset table selects range 1.
    auto definition = definitionWith(
        {mappingOf(QXVConverterKind::Percent, 0.0f, 1.0f), mappingOf(QXVConverterKind::Percent, 0.0f, 2.0f)},
        rig.index(lfo, 0));
    // Takes the global index of the LFO's own Rate, so that modulation calls made with it still
    // reach row 0 of this node. Registering it below puts it in that row's place in the handler,
    // and the reset then works on this two-range parameter.
    QXVParameter rate(&rig.services, rig.index(lfo, 0), definition);
    ASSERT_EQ(rate.getMappingStateId().toString(), "RateTessalyMapping");
    QXVModulationIdCache cache;
    node.parameterHandler->registerParameter(0, &rate, cache);

    node.nodeState.appendChild(juce::ValueTree("Curve"), nullptr);
    node.nodeState.appendChild(juce::ValueTree("Points"), nullptr);
    node.nodeState.setProperty("Bypassed", true, nullptr);
    node.nodeState.setProperty("SubPresetName", "Wobble", nullptr);
    node.nodeState.setProperty("SomeSetting", 4, nullptr);
    rate.setValueNotifyingHost(0.9f);
    rig.services.modulation.addModulation(rate.getGlobalIndex(), 0, false);
    rig.services.modulation.setModAmount(rate.getGlobalIndex(), 0, 0.5f);
    rig.services.modulation.setDepthModRange(rate.getGlobalIndex(), 0, 0.3f);
    // Source 2 drives the depth of source 0's routing on this row, a second connection beside the
    // ModIn one.
    rig.services.modulation.addDepthModulation(rate.getGlobalIndex(), 2, 0, false, false);
    rig.modulate(lfo, 1, 4, 0.2f);
    auto& test = *testNode(*rig.services.graph, lfo);
    // Forgets the calls counted while the rig was set up, so that the counts and the order below
    // are those of resetState alone.
    test.clearCounts();

    node.resetState();
    EXPECT_EQ(node.nodeState.getNumChildren(), 0);
    // Shape has a choice of ranges too, so its reset range is written. The
    // bypass, which the graph keeps across a reset, stays in the tree.
    const std::set<juce::String> expected{"Bypassed",        "SubPresetName",     "RateTessalyMapping",
                                          "RateModAmount0",  "RateModRemapSkew0", "RateModBypass0",
                                          "RateModBiPolar0", "ShapeModAmount4",   "ShapeModRemapSkew4",
                                          "ShapeModBypass4", "ShapeModBiPolar4",  "ShapeTessalyMapping"};
    // The two removed routings, Rate from source 0 and Shape from source 4, leave four properties
    // each; the depth range, set to 0.3 above, is not among them. SomeSetting is gone too.
    EXPECT_EQ(propertyNames(node.nodeState), expected);
    EXPECT_EQ(node.nodeState["SubPresetName"].toString(), "DEFAULT");
    EXPECT_TRUE(static_cast<bool>(node.nodeState["Bypassed"]));
    EXPECT_EQ(static_cast<int>(node.nodeState["RateTessalyMapping"]), 1);
    EXPECT_EQ(rate.getActiveRangeIndex(), 1);
    EXPECT_EQ(static_cast<float>(node.nodeState["RateModAmount0"]), 0.0f);
    EXPECT_FALSE(static_cast<bool>(node.nodeState["RateModBypass0"]));

    auto& graph = *rig.services.graph;
    // Source k is the output of node k + 3, and a row has 47 ModIn channels followed by 47 depth
    // channels. So Rate from source 0 is node 3 into channel 0, its depth from source 2 is node 5
    // into channel 47, and Shape from source 4 is node 7 into 94 + 4 = 98.
    EXPECT_FALSE(graph.isConnected(3, 0, lfo, 0)) << "the ModIn connection is gone";
    EXPECT_FALSE(graph.isConnected(7, 0, lfo, 94 + 4));
    EXPECT_TRUE(graph.isConnected(5, 0, lfo, 47)) << "the depth connection stays";
    EXPECT_FLOAT_EQ(rate.getValue(), rate.getDefaultValue());
    EXPECT_EQ(test.count(Op::bindCachedState), 1);
    EXPECT_EQ(test.count(Op::applyStateTree), 1);
    // Binding the cached state has to come before the other calls the reset makes on the node, and
    // applying the tree after them, so that the node takes up the finished tree.
    const auto order = test.order();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), Op::bindCachedState);
    EXPECT_EQ(order.back(), Op::applyStateTree);
}

TEST(NodeStateReset, AParameterWithoutModulationsOrResetRangeOnlyGetsItsDefault)
{
    NodeStateRig rig;
    auto& node = rig.node(envelope);
    auto& attack = rig.services.parameterOf(envelope, 0);
    attack.setValueNotifyingHost(0.7f);
    // Taken after the value change, so that only what the reset itself writes could make the sets
    // differ.
    const auto before = propertyNames(node.nodeState);
    // An unmodulated row with no reset range has nothing to remove or record, so the reset moves
    // the value and leaves no zeroed routing properties behind.
    node.resetParameter(&attack, true);
    EXPECT_FLOAT_EQ(attack.getValue(), attack.getDefaultValue());
    EXPECT_EQ(propertyNames(node.nodeState), before);
    EXPECT_EQ(rig.services.modulation.removedModulations, 0);
}

//==============================================================================
TEST(NodeStateLoad, KeepsALockedPropertyUnlessLocksAreIgnored)
{
    NodeStateRig rig;
    auto& node = rig.node(reverbA);
    node.nodeState.setProperty("DuckAmount", 0.25, nullptr);
    node.nodeState.setProperty("Bypassed", true, nullptr);
    // Locks live in the session tree, in a child named after the module number, here 62. An entry
    // set to true holds that property against a load; one that is false holds nothing, so Bypassed
    // goes from true to the stored false.
    juce::ValueTree locks("LOCKED_PROPS_62");
    locks.setProperty("DuckAmount", true, nullptr);
    locks.setProperty("Bypassed", false, nullptr); // not locked
    // With no value of its own to keep, the node takes the stored 0.7 in spite of the lock.
    locks.setProperty("DuckTime", true, nullptr);  // the node lacks it
    locks.setProperty("InputSendMode", std::numeric_limits<double>::quiet_NaN(), nullptr);
    rig.services.session.tree.appendChild(locks, nullptr);

    // Builds a new tree on each call, because a copied juce::ValueTree shares its data with the
    // first: the second load would otherwise be handed a tree the first may have touched.
    const auto stored = []
    {
        juce::ValueTree t("QXVPlenthReverbNode_SlotA_Reverb");
        t.setProperty("DuckAmount", 0.9, nullptr);
        t.setProperty("Bypassed", false, nullptr);
        t.setProperty("DuckTime", 0.7, nullptr);
        t.setProperty("InputSendMode", false, nullptr);
        t.appendChild(juce::ValueTree("Child"), nullptr);
        return t;
    };
    node.loadState(stored(), false);
    EXPECT_DOUBLE_EQ(static_cast<double>(node.nodeState["DuckAmount"]), 0.25) << "locked";
    EXPECT_FALSE(static_cast<bool>(node.nodeState["Bypassed"]));
    EXPECT_DOUBLE_EQ(static_cast<double>(node.nodeState["DuckTime"]), 0.7);
    EXPECT_FALSE(static_cast<bool>(node.nodeState["InputSendMode"]));
    EXPECT_EQ(node.nodeState.getNumChildren(), 1);
    EXPECT_FALSE(node.nodeState.hasProperty("SubPresetName")) << "what the tree lacks is removed";

    // The lock entry is still in the session; only the flag lets 0.9 through.
    node.loadState(stored(), true);
    EXPECT_DOUBLE_EQ(static_cast<double>(node.nodeState["DuckAmount"]), 0.9);
}

TEST(NodeStateLoad, MakesAnEmptyLockChildWhenMissingAndAnInvalidTreeEmptiesTheState)
{
    NodeStateRig rig;
    auto& node = rig.node(envelope);
    ASSERT_FALSE(rig.services.session.tree.getChildWithName("LOCKED_PROPS_8").isValid());
    node.nodeState.appendChild(juce::ValueTree("Child"), nullptr);
    // An invalid tree has no properties and no children, and loading it makes the node's state
    // match: neither the child nor the properties it had before remain.
    node.loadState(juce::ValueTree(), false);
    const auto locks = rig.services.session.tree.getChildWithName("LOCKED_PROPS_8");
    ASSERT_TRUE(locks.isValid());
    EXPECT_EQ(locks.getNumProperties(), 0);
    EXPECT_EQ(locks.getParent().indexOf(locks), locks.getParent().getNumChildren() - 1) << "added last";
    EXPECT_EQ(node.nodeState.getNumProperties(), 0);
    EXPECT_EQ(node.nodeState.getNumChildren(), 0);
}

TEST(NodeStateLoad, DamagedSettingsCountAsZeroAndRangesStayValid)
{
    ScopedTestFolders folders;
    NodeStateRig rig;
    auto& node = rig.node(52);
    auto& rate = rig.services.parameterOf(52, 11); // GranularRate, three ranges
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* label;
        juce::var value;
    };
    for (const auto& c :
         {Case{"NaN", nan}, Case{"inf", inf}, Case{"-inf", -inf}, Case{"text", "abc"}, Case{"huge", 1.0e300}})
    {
        juce::ValueTree t(node.nodeState.getType());
        // Damages all five settings of the routing from source 7 into row 11, and then the range
        // selection, so one tree carries six bad values.
        for (int kind = 0; kind < 5; ++kind)
            t.setProperty(rate.getModulationPropertyId(kind, 7), c.value, nullptr);
        t.setProperty("GranularRateTessalyMapping", c.value, nullptr);
        node.loadState(t, true);
        node.parameterHandler->prepare();
        const auto& r = *node.parameterHandler->getRouting(11, 7);
        EXPECT_EQ(r.amount.load(), 0.0f) << c.label;
        EXPECT_EQ(r.depthModRange.load(), 0.0f) << c.label;
        EXPECT_EQ(r.remapSkew.load(), 0.0f) << c.label;
        // A huge finite number is not zero, so as a flag it may read as true; only the damaged
        // values have to read false.
        if (c.value.isString() || !std::isfinite(static_cast<double>(c.value)))
        {
            EXPECT_FALSE(r.bypass.load()) << c.label;
        }
        EXPECT_GE(rate.getActiveRangeIndex(), 0) << c.label;
        EXPECT_LT(rate.getActiveRangeIndex(), 3) << c.label;
    }
    // 1.0e300 is finite as a double, so it raises no warning, yet it is beyond what a float can
    // hold and the checks above still want 0 for it.
    EXPECT_EQ(warningsContaining("hold no finite number"), 4)
        << "one per damaged tree; a huge finite number is a number";
}

TEST(NodeStateLoad, ATreeWithAHundredThousandJunkPropertiesLoadsWhatTheNodeKnows)
{
    ScopedTestFolders folders;
    NodeStateRig rig;
    auto& node = rig.node(reverbA);
    // Read from text, as a preset brings it.
    juce::MemoryOutputStream xml;
    // DuckAmount stands before the junk, the amount and Bypassed after it, to show that a known
    // property is found wherever it is.
    xml << "<" << node.nodeState.getType().toString() << " DuckAmount=\"0.4\"";
    for (int i = 0; i < 100000; ++i)
        xml << " Junk" << i << "=\"" << i << "\"";
    const auto amount = rig.services.parameterOf(reverbA, 0).getModulationPropertyId(0, 1);
    xml << " " << amount.toString() << "=\"0.5\" Bypassed=\"1\"/>";
    const auto t = juce::ValueTree::fromXml(xml.toString());
    // DuckAmount, the 100000 junk properties, the amount and Bypassed.
    ASSERT_EQ(t.getNumProperties(), 100003);
    node.loadState(t, false);
    const int limit = node.parameterHandler->getNumKnownProperties() + 4096;
    // DuckAmount and the first limit - 1 junk properties fill the limit. The amount and Bypassed
    // come after all the junk and are still taken, since the node knows them, which makes two
    // more.
    EXPECT_EQ(node.nodeState.getNumProperties(), limit + 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(node.nodeState["DuckAmount"]), 0.4);
    EXPECT_TRUE(static_cast<bool>(node.nodeState["Bypassed"]));
    EXPECT_FLOAT_EQ(node.parameterHandler->getRouting(0, 1)->amount.load(), 0.5f);
    EXPECT_EQ(warningsContaining("properties skipped"), 1);
}

//==============================================================================
TEST(NodeStateCopy, BetweenNodesOfDifferentTypesIsFalseAndChangesNothing)
{
    NodeStateRig rig;
    rig.node(envelope).nodeState.setProperty("SubPresetName", "Pluck", nullptr);
    // A deep copy. A plain ValueTree copy would share its data with the node and compare equal
    // whatever had changed.
    const auto before = rig.node(lfo).nodeState.createCopy();
    EXPECT_FALSE(rig.node(lfo).copyStateFrom(&rig.node(envelope)));
    EXPECT_TRUE(rig.node(lfo).nodeState.isEquivalentTo(before));
    EXPECT_TRUE(rig.services.presets.actions->loadedModules.empty());
    EXPECT_FALSE(rig.node(lfo).copyStateFrom(nullptr));
}

TEST(NodeStateCopy, AReverbTakesTheOthersSettingsNameValuesAndModulationsAndLosesItsOwn)
{
    NodeStateRig rig;
    auto& a = rig.node(reverbA);
    auto& b = rig.node(reverbB);
    auto& graph = *rig.services.graph;
    auto& modulation = rig.services.modulation;

    a.nodeState.setProperty("DuckAmount", 0.7, nullptr);
    a.nodeState.setProperty("SubPresetName", "Hall", nullptr);
    rig.services.parameterOf(reverbA, 1).setValueNotifyingHost(0.3f);
    // Row 0 from source 0 with all settings and a depth source 2; row 2 from source 3, which B may not take.
    const int a0 = rig.index(reverbA, 0), b0 = rig.index(reverbB, 0);
    rig.modulate(reverbA, 0, 0, 0.4f);
    modulation.setModBypass(a0, 0, true);
    modulation.setModBiPolar(a0, 0, true);
    modulation.setModRemapSkew(a0, 0, 0.5f);
    modulation.addDepthModulation(a0, 2, 0, false, false);
    modulation.setDepthModRange(a0, 0, 0.3f);
    rig.modulate(reverbA, 2, 3, 0.6f);
    rig.modulate(reverbA, 3, 5, 0.1f);
    // Set only once A's source 3 is connected, so that the refusal meets the copy and not this
    // setup. B must end without row 2's routing while row 3's still arrives.
    modulation.refusedSources = {3};
    // B's own modulation, which goes.
    rig.modulate(reverbB, 1, 1, 0.9f);
    b.nodeState.setProperty("DuckAmount", 0.1, nullptr);

    ASSERT_TRUE(b.copyStateFrom(&a));
    EXPECT_DOUBLE_EQ(static_cast<double>(b.nodeState["DuckAmount"]), 0.7);
    EXPECT_EQ(b.nodeState["SubPresetName"].toString(), "Hall");
    EXPECT_FLOAT_EQ(rig.services.parameterOf(reverbB, 1).getValue(), 0.3f);

    EXPECT_TRUE(modulation.getConnectedModulators(rig.index(reverbB, 1)).empty())
        << "B's own modulation went";
    const auto copied = modulation.getModulation(b0, 0);
    EXPECT_TRUE(copied.valid);
    EXPECT_FLOAT_EQ(copied.amount, 0.4f);
    EXPECT_TRUE(copied.bypass);
    EXPECT_TRUE(copied.biPolar);
    EXPECT_FLOAT_EQ(copied.remapSkew, 0.5f);
    EXPECT_EQ(copied.depth.depthModulatorIndex, 2);
    EXPECT_FLOAT_EQ(copied.depth.depthRange, 0.3f);
    // Depth source 2 is node 5. Row 0 starts at channel 2 here, not at 0 as in the LFO, so its
    // depth input 0 is channel 2 + 47 = 49.
    EXPECT_TRUE(graph.isConnected(5, 0, reverbB, 2 + 47));
    EXPECT_TRUE(modulation.getConnectedModulators(rig.index(reverbB, 2)).empty())
        << "refused source left out";
    EXPECT_EQ(modulation.getConnectedModulators(rig.index(reverbB, 3)), std::vector<int>{5});
    EXPECT_EQ(modulation.getConnectedModulators(a0), std::vector<int>{0}) << "the source is not changed";
    // The hold count is back at 0, so the graph is not left held by the copy.
    EXPECT_EQ(graph.getHoldCount(), 0);

    // The handler sees the copied routing.
    b.parameterHandler->prepare();
    EXPECT_FLOAT_EQ(b.parameterHandler->getRouting(0, 0)->amount.load(), 0.4f);
    EXPECT_TRUE(b.parameterHandler->isRowModulated(0));
}
