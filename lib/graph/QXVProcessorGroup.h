#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

class QXVAudioGraphManagerInterface;
class QXVProcessorInterface;
class QXVProcessorNodeBase;

// Processor group IDs: 0 to 8 the modulation slots, 9 to 17 the effect slots
// A to I; 18 marks a node that belongs to no group.
namespace QXVProcessorGroupIds
{
inline constexpr int numGroups = 18;
inline constexpr int firstEffectSlot = 9;
inline constexpr int noGroup = 18;
} // namespace QXVProcessorGroupIds

// "Mod_Slot_1" .. "Mod_Slot_9", "SlotA" .. "SlotI"; "ERROR" for any other id.
juce::String getProcessorGroupName(int id);
// "TessalyModulators" or "TessalyEffects"; "ERROR" for any other id. Groups
// copy only from groups of their own kind.
juce::String getProcessorGroupKindName(int id);

// A set of alternative nodes treated as one slot: the member at "ActiveSlot"
// is live, the others are bypassed and, when the group sits in the audio path
// between an input and an output node, cut off from it. Members are fixed by
// engine construction; the group's settings live in `state` and are carried
// out through the graph manager.
//
// Message thread (or under a MessageManagerLock); no lock of its own.
class QXVProcessorGroup
{
public:
    QXVProcessorGroup(int groupId, QXVAudioGraphManagerInterface* graph);

    // Write the property, then rewire (also when the value did not change).
    void setActiveSlot(int position);
    int getActiveSlot() const;
    void setBypassed(bool shouldBeBypassed);
    bool isBypassed() const;

    // The selected member's module number and node type; -1 when "ActiveSlot"
    // names no member.
    int getSelectedNodeModuleNumber() const;
    int getSelectedNodeType() const;
    // The member at a position, or null.
    QXVProcessorNodeBase* getMember(int position) const;

    // Bypasses every member but the selected one and, with input and output
    // nodes, wires input -> selected member -> output (or input -> output when
    // the group is bypassed), all stereo, under one rebuild hold.
    void rebuildConnections();
    // The selected member's bypass from the group's and the bank's; an
    // "ActiveSlot" past the members is reset to 0 first. No rewiring.
    void updateSelectedNodeBypass(bool bankBypassed);

    // Drag and drop: with checkOnly, only whether it would succeed.
    // Selects the member of the source's node type and copies the source's state into it.
    bool copyFromNode(QXVProcessorNodeBase* source, bool checkOnly);
    // Takes the source group's selected node and its bypass; groups of another kind refuse.
    bool copyFromGroup(QXVProcessorGroup* source, bool checkOnly);

    // Takes stored settings (outside input): exactly their properties (none
    // when the tree is invalid), with "ActiveSlot" limited to the members (no
    // number gives 0). False when "ActiveSlot" had to be corrected, for the
    // caller's warning. No rewiring.
    bool takeStoredState(const juce::ValueTree& settings);

    const juce::String bypassedKey{"Bypassed"};
    const juce::String activeSlotKey{"ActiveSlot"};
    const int id;
    std::optional<int> bankId;
    QXVProcessorNodeBase* inputNode = nullptr;
    QXVProcessorNodeBase* outputNode = nullptr;
    juce::Array<QXVProcessorNodeBase*> members;
    juce::ValueTree state;
    QXVAudioGraphManagerInterface* const graphManager;

private:
    void _disconnectStereoInput(const QXVProcessorNodeBase& node);
    void _connectStereo(const QXVProcessorNodeBase& source, const QXVProcessorNodeBase& destination);

    JUCE_DECLARE_NON_COPYABLE(QXVProcessorGroup)
};

// The effect-slot groups chained in series between a bank input and a bank
// output node, in the order of `routing`, with a global bypass; saved as the
// "Bank1" tree and loaded, with every slot, from full-rack sub-presets.
//
// Message thread (or under a MessageManagerLock).
class QXVProcessorGroupBank
{
public:
    // The graph is the processor interface's unless one is given.
    explicit QXVProcessorGroupBank(QXVProcessorInterface* processorInterface,
                                   QXVAudioGraphManagerInterface* graph = nullptr);

    void addGroup(QXVProcessorGroup* group);
    // Rewires the chain: input -> G(routing[0]) -> ... -> output, or input ->
    // output when globally bypassed; each group's selected member follows the
    // global bypass. Entries that name no group of the bank, or one named
    // before, are left out; without any left the input runs to the output.
    void rebuildConnections();

    // "Bank1": "GloballyBypassed", "FullRackSubPresetName" and "Routing" (JSON on one line).
    juce::ValueTree toValueTree() const;
    // Takes name, global bypass and routing and rewires. A routing that is not
    // a non-empty JSON array of distinct integer ids of the bank's groups
    // becomes the groups in the order they were added (warning); an invalid
    // tree gives "Default", no global bypass and that order.
    void fromValueTree(const juce::ValueTree& tree);
    // Applies a full-rack sub-preset: routing and name, every slot's settings
    // and its selected node's sub-preset, inside one rebuild hold and one
    // output fade; the global bypass stays. Tells the bus of each slot and of the whole.
    void loadFullRackSubPreset(const juce::ValueTree& tree);
    // The ids of the bank's groups in the order they were added.
    juce::Array<int> getDefaultRouting() const;

    QXVProcessorInterface* const processor;
    juce::String name{"Default"};
    const int id = 0;
    bool globallyBypassed = false;
    QXVProcessorNodeBase* inputNode = nullptr;
    QXVProcessorNodeBase* outputNode = nullptr;
    juce::Array<QXVProcessorGroup*> groups;
    juce::Array<int> routing;
    QXVAudioGraphManagerInterface* const graphManager;
    const juce::String routingKey{"Routing"};
    const juce::String globallyBypassedKey{"GloballyBypassed"};
    const juce::String nameKey{"FullRackSubPresetName"};

private:
    void _warn(const juce::String& text) const;
    // The routing a stored text names, or nothing when it is not a valid one.
    std::optional<juce::Array<int>> _parseRouting(const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE(QXVProcessorGroupBank)
};
