// Processor groups and the effect bank on the engine-shaped graph: the slots
// as engine construction leaves them, selection, bypass, copies between
// slots, the chain's order and global bypass, the bank's tree, the plug-in
// state's group sections and full-rack sub-presets, and damaged stored input.

#include "core/LogTestSupport.h"
#include "graph/GraphServices.h"
#include "parameters/ParameterTestSupport.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessaly::test;

namespace
{
using Connection = BrenvikAudio::AudioProcessorGraph::Connection;

// These are group ids, not module numbers. Ids 0 to 8 are the modulation slots and 9 to 17 the
// effect slots, so slotA is the first effect slot.
constexpr int slotA = 9, slotB = 10, slotC = 11, slotD = 12;

// An effect slot takes 13 consecutive modules: its input, eleven members and its output. Slot A
// therefore starts at 54, slot B at 67 and the last slot, id 17, at 158.
int slotInput(int id)
{
    return 54 + 13 * (id - slotA);
}

// Position counts from 0 within the slot, so position 3 of slot A is module 54 + 1 + 3 = 58.
int slotMember(int id, int position)
{
    return slotInput(id) + 1 + position;
}

// The output follows the eleven members: 54 + 12 = 66 for slot A, directly before slot B's input
// at 67.
int slotOutput(int id)
{
    return slotInput(id) + 12;
}

// True only when left goes to left and right to right. A false result may still leave one channel
// wired, which is why the tests check for absent wires with isConnected or isInputConnected.
bool stereoConnected(QXVAudioGraphManager& graph, int from, int to)
{
    return graph.isConnected(from, 0, to, 0) && graph.isConnected(from, 1, to, 1);
}

// Every connection into a modulation or depth input.
std::vector<Connection> modulationConnections(QXVAudioGraphManager& graph)
{
    // A module's audio inputs come first, so a destination channel at or above their count is a
    // modulation or depth input. MIDI connections and destinations whose shape has a negative node
    // type are left out.
    std::vector<Connection> found;
    for (const auto& c : graph.getConnections())
        if (!c.destination.isMIDI() &&
            c.destination.channelIndex >=
                engineModuleShape(static_cast<int>(c.destination.nodeID)).audioInputs &&
            engineModuleShape(static_cast<int>(c.destination.nodeID)).nodeType >= 0)
            found.push_back(c);
    return found;
}

// Builds the engine graph with its processor groups and gives short access to them. The modulation
// connections are recorded between the two build steps, so a test can show that building the
// groups left them alone.
struct GroupRig
{
    GroupRig()
    {
        services.buildEngine(200);
        modulationBefore = modulationConnections(graph);
        graph.buildEngineProcessorGroups();
    }

    // The id must be 0 to 17. The graph returns null for others, and this dereferences the result
    // without a check.
    QXVProcessorGroup& group(int id) { return *graph.getProcessorGroup(id); }
    QXVProcessorGroupBank& bank() { return *graph.getProcessorGroupBank(0); }

    GraphServices services;
    // Initialised from services, so it has to stay declared after it: members are constructed in
    // the order of their declaration.
    QXVAudioGraphManager& graph = *services.graph;
    std::vector<Connection> modulationBefore;
};
} // namespace

TEST(ProcessorGroupNames, NameAndKindByIdAndErrorOutside)
{
    // Modulation slots are numbered from 1 while ids start at 0, so id 8 is Mod_Slot_9. Effect
    // slots are lettered, from id 9 as SlotA to id 17 as SlotI.
    EXPECT_EQ(getProcessorGroupName(0), "Mod_Slot_1");
    EXPECT_EQ(getProcessorGroupName(8), "Mod_Slot_9");
    EXPECT_EQ(getProcessorGroupName(9), "SlotA");
    EXPECT_EQ(getProcessorGroupName(17), "SlotI");
    EXPECT_EQ(getProcessorGroupKindName(3), "TessalyModulators");
    EXPECT_EQ(getProcessorGroupKindName(12), "TessalyEffects");
    for (const int id : {18, -1, 100})
    {
        EXPECT_EQ(getProcessorGroupName(id), "ERROR") << id;
        EXPECT_EQ(getProcessorGroupKindName(id), "ERROR") << id;
    }
}

TEST(ProcessorGroups, AFreshGroupIsBypassedOnItsFirstMemberAndChangesNothing)
{
    GraphServices services;
    services.buildEngine(0);
    // Taken before the group is made, because constructing a group on its own must not rewire the
    // graph.
    const auto before = services.graph->getConnections();
    QXVProcessorGroup group(slotA, services.graph.get());
    EXPECT_TRUE(group.isBypassed());
    EXPECT_EQ(group.getActiveSlot(), 0);
    EXPECT_EQ(group.state.getType().toString(), "SlotA");
    EXPECT_EQ(services.graph->getConnections(), before);
}

TEST(ProcessorGroups, EngineConstructionLeavesTheSlotsAsTheirTableSays)
{
    GroupRig rig;
    auto& graph = rig.graph;
    ASSERT_NE(graph.getProcessorGroup(17), nullptr);
    EXPECT_EQ(graph.getProcessorGroup(18), nullptr);
    EXPECT_EQ(graph.getProcessorGroup(-1), nullptr);
    EXPECT_EQ(graph.getProcessorGroupBank(1), nullptr);

    // The starting position within each modulation slot, indexed by group id. Group 5 starts on
    // position 2, which is module 8 + 4 * 5 + 2 = 30.
    const int activeSlots[] = {0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int id = 0; id < 9; ++id)
    {
        auto& group = rig.group(id);
        EXPECT_EQ(group.getActiveSlot(), activeSlots[id]) << id;
        EXPECT_FALSE(group.isBypassed()) << id;
        ASSERT_EQ(group.members.size(), 4);
        for (int position = 0; position < 4; ++position)
        {
            // The modulation slots take four modules each in id order, from 8 for group 0 up to 43
            // for group 8.
            const int module = 8 + 4 * id + position;
            EXPECT_EQ(group.members[position]->moduleNumber, module);
            EXPECT_EQ(group.members[position]->processorGroupId, id);
            // Just the active member of an unbypassed slot runs; its three neighbours are
            // bypassed.
            EXPECT_EQ(graph.getNodeForId(static_cast<juce::uint32>(module))->isBypassed(),
                      position != activeSlots[id])
                << module;
        }
    }
    for (int id = slotA; id <= 17; ++id)
    {
        auto& group = rig.group(id);
        EXPECT_EQ(group.getActiveSlot(), 0);
        EXPECT_TRUE(group.isBypassed());
        EXPECT_EQ(group.bankId, std::optional<int>(0));
        ASSERT_EQ(group.members.size(), 11);
        for (int position = 0; position < 11; ++position)
        {
            EXPECT_TRUE(graph.isNodeBypassed(slotMember(id, position))) << id << "/" << position;
            EXPECT_FALSE(graph.isInputConnected(slotMember(id, position), 0));
        }
        // A bypassed slot wires its input straight to its output, so the signal still reaches the
        // next slot in the chain.
        EXPECT_TRUE(stereoConnected(graph, slotInput(id), slotOutput(id))) << id;
    }
    EXPECT_EQ(rig.group(slotA).getSelectedNodeType(), 2) << "the empty send";
    EXPECT_EQ(modulationConnections(graph), rig.modulationBefore) << "no modulation connection changed";

    auto& bank = rig.bank();
    EXPECT_EQ(bank.name, "Default");
    EXPECT_FALSE(bank.globallyBypassed);
    EXPECT_EQ(bank.routing, juce::Array<int>({9, 10, 11, 12, 13, 14, 15, 16, 17}));
    // The chain starts at module 53, passes the slots in routing order and ends at module 171. The
    // loop stops before id 17 because that slot feeds 171 instead of another slot.
    EXPECT_TRUE(stereoConnected(graph, 53, slotInput(slotA)));
    for (int id = slotA; id < 17; ++id)
        EXPECT_TRUE(stereoConnected(graph, slotOutput(id), slotInput(id + 1)));
    EXPECT_TRUE(stereoConnected(graph, slotOutput(17), 171));
    EXPECT_FALSE(graph.isConnected(53, 0, 171, 0));
}

TEST(ProcessorGroups, SelectingTheFilterLiveWiresInputFilterOutputInStereo)
{
    GroupRig rig;
    auto& graph = rig.graph;
    auto& a = rig.group(slotA);
    a.setActiveSlot(3);
    a.setBypassed(false);
    EXPECT_EQ(a.getSelectedNodeModuleNumber(), 58);
    EXPECT_EQ(a.getSelectedNodeType(), 12);
    EXPECT_TRUE(stereoConnected(graph, 54, 58));
    EXPECT_TRUE(stereoConnected(graph, 58, 66));
    // The direct wire of the bypassed state has to go. If it stayed, the output would sum the
    // unfiltered signal with the filtered one.
    EXPECT_FALSE(graph.isConnected(54, 0, 66, 0));
    for (int position = 0; position < 11; ++position)
        EXPECT_EQ(graph.isNodeBypassed(slotMember(slotA, position)), position != 3) << position;

    // The same value again still disconnects and reconnects.
    graph.removeConnection(58, 0, 66, 0, true);
    a.setActiveSlot(3);
    EXPECT_TRUE(stereoConnected(graph, 58, 66));
}

TEST(ProcessorGroups, APositionPastTheMembersLeavesEveryMemberBypassedUntilTheBankResetsIt)
{
    GroupRig rig;
    auto& graph = rig.graph;
    auto& a = rig.group(slotA);
    a.setBypassed(false);
    // Positions run from 0 to 10, so 11 is the first one past the end. The setter accepts it, and
    // the group then has no selected member, which the getters report as -1.
    a.setActiveSlot(11);
    for (int position = 0; position < 11; ++position)
        EXPECT_TRUE(graph.isNodeBypassed(slotMember(slotA, position)));
    EXPECT_FALSE(graph.isInputConnected(66, 0)) << "no path runs through the group";
    EXPECT_EQ(a.getSelectedNodeModuleNumber(), -1);
    EXPECT_EQ(a.getSelectedNodeType(), -1);
    EXPECT_FALSE(rig.group(slotB).copyFromGroup(&a, true)) << "nothing selected to give";

    // This call repairs the position: finding no member at 11, it goes back to 0 and, given false,
    // takes the bypass off that member.
    a.updateSelectedNodeBypass(false);
    EXPECT_EQ(a.getActiveSlot(), 0);
    EXPECT_FALSE(graph.isNodeBypassed(slotMember(slotA, 0)));
}

TEST(ProcessorGroups, CopyingFromAnotherKindIsRefusedInBothModes)
{
    GroupRig rig;
    auto& modSlot = rig.group(0);
    const auto before = rig.graph.getConnections();
    // createCopy is needed because a ValueTree is a handle to shared data. A plain copy would
    // change along with the group's state and the comparison would prove nothing.
    const auto stateBefore = modSlot.state.createCopy();
    EXPECT_FALSE(modSlot.copyFromGroup(&rig.group(slotA), true));
    EXPECT_FALSE(modSlot.copyFromGroup(&rig.group(slotA), false));
    EXPECT_TRUE(modSlot.state.isEquivalentTo(stateBefore));
    EXPECT_EQ(rig.graph.getConnections(), before);
}

TEST(ProcessorGroups, DraggingSlotTwosFollowerOntoSlotFive)
{
    GroupRig rig;
    auto& two = rig.group(1);
    auto& five = rig.group(4);
    // Both settings differ from what slot five starts with, which is position 1 and not bypassed,
    // so the copy is visible in each of them.
    two.setActiveSlot(3);
    two.setBypassed(true);
    // Group 1 starts at module 12, so its position 3 is module 15. The same position in group 4 is
    // module 8 + 16 + 3 = 27, where the property is expected after the copy.
    const int follower = 8 + 4 + 3;
    rig.graph.getNode(follower)->nodeState.setProperty("FollowerSource", 11, nullptr);
    const auto stateBefore = five.state.createCopy();

    EXPECT_TRUE(five.copyFromGroup(&two, true));
    EXPECT_TRUE(five.state.isEquivalentTo(stateBefore)) << "checkOnly changes nothing";
    // The check must not load a sub-preset into a module either, which comparing the group's state
    // alone would not reveal.
    EXPECT_TRUE(rig.services.presets.actions->loadedModules.empty());

    EXPECT_TRUE(five.copyFromGroup(&two, false));
    EXPECT_EQ(five.getActiveSlot(), 3);
    EXPECT_EQ(static_cast<int>(rig.graph.getNode(8 + 16 + 3)->nodeState["FollowerSource"]), 11);
    EXPECT_TRUE(five.isBypassed());
    EXPECT_EQ(two.getActiveSlot(), 3) << "the source is not changed";
}

TEST(ProcessorGroupBank, RoutingElevenNineTenChainsCThenAThenB)
{
    GroupRig rig;
    auto& graph = rig.graph;
    auto& bank = rig.bank();
    // The order of the ids is the order of the chain. The array is plain data, so the graph
    // follows it only once rebuildConnections has run.
    bank.routing = {slotC, slotA, slotB};
    bank.rebuildConnections();
    EXPECT_TRUE(stereoConnected(graph, 53, slotInput(slotC)));
    EXPECT_TRUE(stereoConnected(graph, slotOutput(slotC), slotInput(slotA)));
    EXPECT_TRUE(stereoConnected(graph, slotOutput(slotA), slotInput(slotB)));
    EXPECT_TRUE(stereoConnected(graph, slotOutput(slotB), 171));
    EXPECT_FALSE(graph.isInputConnected(slotInput(slotD), 0)) << "a group left out has no input";
}

TEST(ProcessorGroupBank, TheGlobalBypassWiresInputToOutputAndKeepsEachGroupsInnerPath)
{
    GroupRig rig;
    auto& graph = rig.graph;
    auto& a = rig.group(slotA);
    // Give slot A a real inner path first, 54 to 58 to 66, so there is something for the global
    // bypass to preserve.
    a.setActiveSlot(3);
    a.setBypassed(false);
    auto& bank = rig.bank();
    bank.globallyBypassed = true;
    bank.rebuildConnections();
    EXPECT_TRUE(stereoConnected(graph, 53, 171));
    EXPECT_FALSE(graph.isInputConnected(slotInput(slotA), 0));
    EXPECT_TRUE(stereoConnected(graph, 54, 58)) << "the inner path stays";
    EXPECT_TRUE(stereoConnected(graph, 58, 66));
    // The node's bypass and the group's own are separate. The node is switched off by the rack
    // while the group keeps its setting, so lifting the global bypass can bring the member back.
    EXPECT_TRUE(graph.isNodeBypassed(58)) << "the selected member follows the global bypass";
    EXPECT_FALSE(a.isBypassed());
}

// Choosing or un-bypassing a slot's effect while the whole rack is bypassed
// wires it inside its group but leaves it out of the render sequence.
TEST(ProcessorGroupBank, AGroupRebuiltUnderTheGlobalBypassKeepsItsSelectedMemberBypassed)
{
    GroupRig rig;
    auto& graph = rig.graph;
    auto& a = rig.group(slotA);
    auto& bank = rig.bank();
    // Here the rack is bypassed before the slot is changed, so it is the group's own rebuild that
    // has to take the global bypass into account.
    bank.globallyBypassed = true;
    bank.rebuildConnections();
    a.setActiveSlot(3);
    a.setBypassed(false);
    EXPECT_TRUE(stereoConnected(graph, 54, 58)) << "the inner path is wired";
    EXPECT_TRUE(stereoConnected(graph, 58, 66));
    EXPECT_TRUE(graph.isNodeBypassed(58));
    EXPECT_TRUE(stereoConnected(graph, 53, 171)) << "the rack still runs around the groups";

    bank.globallyBypassed = false;
    // Rebuilding the bank also works out the selected members' bypass again; the group itself is
    // not touched between the two checks.
    bank.rebuildConnections();
    EXPECT_FALSE(graph.isNodeBypassed(58)) << "the global bypass lifted, the member plays";
}

TEST(ProcessorGroupBank, ItsTreeHoldsNameBypassAndRoutingAndReadsBackToTheSameWiring)
{
    GroupRig rig;
    auto& bank = rig.bank();
    const auto tree = bank.toValueTree();
    // The type name counts from 1, so bank 0 is stored as Bank1. The properties are read by index
    // below, which pins their order as well as their names.
    EXPECT_EQ(tree.getType().toString(), "Bank1");
    EXPECT_EQ(tree.getPropertyName(0).toString(), "GloballyBypassed");
    EXPECT_EQ(tree.getPropertyName(1).toString(), "FullRackSubPresetName");
    EXPECT_EQ(tree.getPropertyName(2).toString(), "Routing");
    EXPECT_FALSE(static_cast<bool>(tree["GloballyBypassed"]));
    EXPECT_EQ(tree["FullRackSubPresetName"].toString(), "Default");
    // The routing is stored as JSON text and not as an array value.
    EXPECT_EQ(tree["Routing"].toString(), "[9, 10, 11, 12, 13, 14, 15, 16, 17]");

    const auto before = rig.graph.getConnections();
    // Reading a tree also rewires the graph, so reading back the bank's own tree must end in
    // exactly the connections it had.
    bank.fromValueTree(tree);
    EXPECT_EQ(rig.graph.getConnections(), before);
    EXPECT_EQ(bank.name, "Default");
    EXPECT_TRUE(bank.toValueTree().isEquivalentTo(tree));
}

TEST(ProcessorGroupBank, TheStateSectionsRoundTrip)
{
    GroupRig rig;
    auto& graph = rig.graph;
    // Each change moves away from what construction leaves, in an effect slot, a modulation slot
    // and the bank. A section that was not read back would show up as a default in the second rig.
    rig.group(slotB).setActiveSlot(5);
    rig.group(slotB).setBypassed(false);
    rig.group(2).setActiveSlot(0);
    rig.bank().routing = {slotB, slotA};
    rig.bank().name = "Mine";
    rig.bank().rebuildConnections();
    const auto groups = graph.getProcessorGroupStates();
    const auto bankSection = graph.getProcessorGroupBankStates();
    // One child per group, with the child index equal to the group id, so child 10 is SlotB.
    ASSERT_EQ(groups.getNumChildren(), 18);
    EXPECT_EQ(groups.getChild(10).getType().toString(), "SlotB");
    EXPECT_EQ(bankSection.getChild(0).getType().toString(), "Bank1");
    const auto wiring = graph.getConnections();

    GroupRig other;
    other.graph.setProcessorGroupStates(groups, bankSection);
    EXPECT_EQ(other.group(slotB).getActiveSlot(), 5);
    EXPECT_FALSE(other.group(slotB).isBypassed());
    EXPECT_EQ(other.group(2).getActiveSlot(), 0);
    EXPECT_EQ(other.bank().name, "Mine");
    EXPECT_EQ(other.bank().routing, juce::Array<int>({slotB, slotA}));
    EXPECT_EQ(other.graph.getConnections(), wiring);

    // Missing sections: every group loses its properties, the bank is the default one.
    ScopedTestFolders folders;
    other.graph.setProcessorGroupStates({}, {});
    // Absent properties read as false and 0. The slot therefore ends up not bypassed on its first
    // member, unlike a freshly built effect slot, which starts bypassed.
    EXPECT_EQ(other.group(slotB).state.getNumProperties(), 0);
    EXPECT_FALSE(other.group(slotB).isBypassed());
    EXPECT_EQ(other.group(slotB).getActiveSlot(), 0);
    EXPECT_FALSE(other.graph.isNodeBypassed(slotMember(slotB, 0))) << "its empty node plays";
    EXPECT_EQ(other.bank().name, "Default");
    EXPECT_EQ(other.bank().routing, other.bank().getDefaultRouting());
}

//==============================================================================
namespace
{
// Builds a rack preset tree from the rig's live nodes. It holds the bank settings, then one child
// per rack position with the group's settings and its effect's sub-preset, plus gaps and strangers
// that a load has to cope with.
juce::ValueTree rackPreset(GroupRig& rig)
{
    juce::ValueTree rack("Full_Bank_SubPreset");
    juce::ValueTree settings("Bank_Settings");
    settings.setProperty("FullRackSubPresetName", "Warm", nullptr);
    // Set to the opposite of the bank's own flag, so the load test can see that this value is not
    // taken over.
    settings.setProperty("GloballyBypassed", true, nullptr);
    settings.setProperty("Routing", "[10, 9, 11, 12, 13, 14, 15, 16, 17]", nullptr);
    rack.appendChild(settings, nullptr);
    // The children are numbered by rack position and not by group id: Processor_Group_0 belongs to
    // group 9, slot A.
    for (int position = 0; position < 9; ++position)
    {
        if (position == 3)
            continue;                             // slot D stored nothing
        const int active = position == 0 ? 1 : 2; // the chorus in A, the delay elsewhere
        juce::ValueTree slot("Processor_Group_" + juce::String(position));
        juce::ValueTree groupSettings("Processor_Group_Settings");
        groupSettings.setProperty("Bypassed", false, nullptr);
        groupSettings.setProperty("ActiveSlot", active, nullptr);
        slot.appendChild(groupSettings, nullptr);
        const int module = slotMember(slotA + position, active);
        // The mark has to be on the node while its sub-preset tree is made, and is taken off again
        // afterwards, so the live node does not keep it.
        rig.graph.getNode(module)->nodeState.setProperty("RackMark", position, nullptr);
        auto node =
            rig.services.presets.actions->createSubPresetTree(module, "Rack " + juce::String(position));
        rig.graph.getNode(module)->nodeState.removeProperty("RackMark", nullptr);
        // A ValueTree's type is fixed when it is made, so the sub-preset's content is copied into
        // a new tree that has the expected type.
        juce::ValueTree nodeSettings("Node_Settings");
        nodeSettings.copyPropertiesAndChildrenFrom(node, nullptr);
        slot.appendChild(nodeSettings, nullptr);
        rack.appendChild(slot, nullptr);
    }
    rack.appendChild(juce::ValueTree("Processor_Group_9"), nullptr); // past the last group
    rack.appendChild(juce::ValueTree("Something_Else"), nullptr);
    return rack;
}
} // namespace

TEST(ProcessorGroupBank, ARackLoadTakesEverySlotInOneFadeAndTellsTheBus)
{
    ScopedTestFolders folders;
    GroupRig rig;
    auto& graph = rig.graph;
    const auto preset = rackPreset(rig);
    // Listening has to start before the load, and just these two message names are recorded.
    PostedMessages posted(&rig.services, {QXVMessageNames::SUB_PRESET_LOAD_FINISHED,
                                          QXVMessageNames::EFFECT_RACK_PRESET_LOAD_FINISHED});
    graph.prepareToPlay(48000.0, 256);
    rig.bank().loadFullRackSubPreset(preset);

    // Ten messages are due: one for each of the nine slots, then one for the rack. They arrive
    // through the message loop, so the test has to run it while waiting.
    ASSERT_TRUE(dispatchUntil([&] { return posted.received.size() >= 10; }, 3000));
    // A little more time for the loop, so that a surplus message would arrive and break the exact
    // count below.
    runMessageLoopFor(20);
    ASSERT_EQ(posted.received.size(), 10u);
    // The messages follow the slots' own order, A to I, although the stored routing puts B first.
    // Slot D starts at 93 and reports its first member, 94, even though the preset holds nothing
    // for it.
    const juce::StringArray expectedModules{"56", "70", "83", "94", "109", "122", "135", "148", "161"};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(posted.received[static_cast<size_t>(i)].name, QXVMessageNames::SUB_PRESET_LOAD_FINISHED);
        EXPECT_EQ(posted.received[static_cast<size_t>(i)].value1.toString(), expectedModules[i]);
        EXPECT_TRUE(posted.received[static_cast<size_t>(i)].value2.isVoid());
    }
    EXPECT_EQ(posted.received[9].name, QXVMessageNames::EFFECT_RACK_PRESET_LOAD_FINISHED);
    EXPECT_EQ(posted.received[9].value1.toString(), "Effect Rack");

    // The whole rack shares one fade out and one fade in. A fade per slot would count nine of
    // each.
    EXPECT_EQ(rig.services.fadeOuts.load(), 1);
    EXPECT_EQ(rig.services.fadeIns.load(), 1);
    auto& bank = rig.bank();
    EXPECT_FALSE(bank.globallyBypassed) << "the global bypass stays as it was";
    EXPECT_EQ(bank.name, "Warm");
    EXPECT_TRUE(stereoConnected(graph, 53, slotInput(slotB)));
    EXPECT_TRUE(stereoConnected(graph, slotOutput(slotB), slotInput(slotA)));
    EXPECT_TRUE(stereoConnected(graph, slotOutput(slotA), slotInput(slotC)));
    // Holds placed on the graph during the load must have been released by the time it has
    // finished.
    EXPECT_EQ(graph.getHoldCount(), 0);

    EXPECT_TRUE(stereoConnected(graph, slotInput(slotA), 56));
    EXPECT_FALSE(graph.isNodeBypassed(56)) << "the slot decides, not the Bypassed its sub-preset carried";
    EXPECT_FALSE(graph.getNodeForId(56)->isBypassed());
    EXPECT_EQ(static_cast<int>(graph.getNode(56)->nodeState["RackMark"]), 0)
        << "the node took its sub-preset";
    EXPECT_EQ(graph.getNode(56)->nodeState["SubPresetName"].toString(), "Rack 0");
    // Slot D stored no settings: its empty node plays, as it was, with one line in the log.
    EXPECT_EQ(warningsContaining("slot SlotD stored no settings for its effect"), 1);
    // The same text without the slot's name also matches once, so no other slot logged this
    // warning.
    EXPECT_EQ(warningsContaining("stored no settings for its effect"), 1);
    EXPECT_EQ(rig.group(slotD).getActiveSlot(), 0);
    EXPECT_FALSE(rig.group(slotD).isBypassed());
    EXPECT_FALSE(graph.isNodeBypassed(94));
    EXPECT_TRUE(stereoConnected(graph, slotInput(slotD), 94));
    EXPECT_TRUE(stereoConnected(graph, 94, slotOutput(slotD)));
    for (int id = 0; id < 9; ++id)
        EXPECT_EQ(rig.group(id).isBypassed(), false) << "modulation slots are not in the bank";
}

TEST(ProcessorGroupBank, WithoutBankSettingsARackLoadUsesTheDefaultRackAndKeepsTheBypass)
{
    ScopedTestFolders folders;
    GroupRig rig;
    auto& bank = rig.bank();
    // Bypass and routing both start away from their defaults, so the checks can tell what the load
    // resets from what it keeps.
    bank.globallyBypassed = true;
    bank.routing = {slotB, slotA};
    bank.rebuildConnections();
    bank.loadFullRackSubPreset(juce::ValueTree("Full_Bank_SubPreset"));
    EXPECT_TRUE(bank.globallyBypassed);
    EXPECT_EQ(bank.name, "Default");
    EXPECT_EQ(bank.routing, bank.getDefaultRouting());
    // The routing is back to the default, but with the bypass still on the rebuild wires 53
    // straight to 171.
    EXPECT_TRUE(stereoConnected(rig.graph, 53, 171));
    EXPECT_EQ(warningsContaining("no rack settings stored"), 1);
}

//==============================================================================
namespace
{
struct RoutingCase
{
    const char* label;
    juce::var routing; // void: absent
};

class StoredRouting : public ::testing::TestWithParam<RoutingCase>
{
};
} // namespace

TEST_P(StoredRouting, ThatIsNoOrderOfTheSlotsFallsBackToTheirOwnOrderWithAWarning)
{
    ScopedTestFolders folders;
    GroupRig rig;
    auto& bank = rig.bank();
    // Neither the default nor a stored case, so falling back to the default order can be told from
    // keeping the previous one.
    bank.routing = {slotB};
    juce::ValueTree tree("Bank1");
    tree.setProperty("FullRackSubPresetName", "X", nullptr);
    // A void value stands for a tree without the property, so nothing is set in that case.
    if (!GetParam().routing.isVoid())
        tree.setProperty("Routing", GetParam().routing, nullptr);
    bank.fromValueTree(tree);
    EXPECT_EQ(bank.routing, bank.getDefaultRouting());
    // A rejected routing does not discard the rest of the tree: the name beside it is still taken.
    EXPECT_EQ(bank.name, "X");
    EXPECT_EQ(warningsContaining("names no order of the rack's slots"), 1);
    EXPECT_TRUE(stereoConnected(rig.graph, 53, slotInput(slotA)));
}

// A usable routing is JSON text of a non-empty array of distinct whole numbers, each the id of an
// effect slot. It need not list all nine. The cases break these rules: 3 is an existing group but
// a modulation slot, and the plain number 9 is not an array. The last one repeats 9 in about a
// million characters.
INSTANTIATE_TEST_SUITE_P(
    Damaged, StoredRouting,
    ::testing::Values(RoutingCase{"empty array", "[]"}, RoutingCase{"no such group", "[99]"},
                      RoutingCase{"a modulation slot", "[3]"}, RoutingCase{"twice the same", "[9, 9]"},
                      RoutingCase{"no integer", "[9.5]"}, RoutingCase{"no JSON", "abc"},
                      RoutingCase{"an object", "{}"}, RoutingCase{"absent", juce::var()},
                      RoutingCase{"a number", 9},
                      RoutingCase{"a megabyte", "[" + juce::String::repeatedString("9, ", 350000) + "9]"}),
    [](const ::testing::TestParamInfo<RoutingCase>& p) { return testNameOf(p.param.label); });

namespace
{
// One stored ActiveSlot value, the position it must end up as, and whether limiting it has to be
// logged.
struct SlotCase
{
    const char* label;
    juce::var activeSlot;
    int expected;
    bool warns;
};

class StoredActiveSlot : public ::testing::TestWithParam<SlotCase>
{
};
} // namespace

TEST_P(StoredActiveSlot, IsLimitedToTheMembers)
{
    ScopedTestFolders folders;
    GroupRig rig;
    // Only slot A gets a child here. The bank's current section is passed back unchanged, so the
    // stored position is the one thing under test.
    juce::ValueTree groups("Processor_Group_States");
    juce::ValueTree a("SlotA");
    a.setProperty("Bypassed", false, nullptr);
    a.setProperty("ActiveSlot", GetParam().activeSlot, nullptr);
    groups.appendChild(a, nullptr);
    rig.graph.setProcessorGroupStates(groups, rig.graph.getProcessorGroupBankStates());
    EXPECT_EQ(rig.group(slotA).getActiveSlot(), GetParam().expected);
    EXPECT_EQ(rig.group(slotA).getSelectedNodeModuleNumber(), slotMember(slotA, GetParam().expected));
    // Exactly one warning when the value had to be altered, and none when it could be used as
    // stored.
    EXPECT_EQ(warningsContaining("ActiveSlot is limited"), GetParam().warns ? 1 : 0);
}

// Slot A has eleven members, so results lie between 0 and 10. Values below go to 0 and values
// above to 10, including 1.0e10, which does not fit in an int. Text without a number and NaN
// become 0. 2.5 loses its fraction and warns, while "3" as text counts as a valid 3.
INSTANTIATE_TEST_SUITE_P(Stored, StoredActiveSlot,
                         ::testing::Values(SlotCase{"minus one", -1, 0, true},
                                           SlotCase{"forty two", 42, 10, true},
                                           SlotCase{"text", "x", 0, true}, SlotCase{"huge", 1.0e10, 10, true},
                                           SlotCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 0, true},
                                           SlotCase{"a half", 2.5, 2, true}, SlotCase{"three", 3, 3, false},
                                           SlotCase{"three as text", "3", 3, false}),
                         [](const ::testing::TestParamInfo<SlotCase>& p)
                         { return testNameOf(p.param.label); });
