// The graph's wiring as a tree, by module ID and channel name, so that a
// stored state survives changes of the channel numbering. The tree is outside
// input when it is read: whatever names no node, no channel or no connection
// the graph accepts is skipped with a warning, and the rest loads.

#include "QXVAudioGraphManager.h"

#include "constants/QXVGraphStateKeys.h"
#include "constants/QXVModuleIds.h"
#include "graph/QXVProcessorNodeBase.h"
#include "parameters/QXVChannelLookup.h"

namespace
{
// A node without a module ID is written as the text "ERROR", so the property is not left blank.
juce::String moduleIdText(juce::uint32 nodeID)
{
    const auto id = QXVModuleIds::moduleIdForNumber(static_cast<int>(nodeID));
    return id.isNotEmpty() ? id : juce::String("ERROR");
}

// Warns about the first ten skipped children one by one, then counts the rest.
class SkipReport
{
public:
    static constexpr int maxLines = 10;

    // Counts every skip, but writes a line only up to the limit. With 13 skipped connections, ten
    // lines appear here and finish() adds one that speaks of 3 more.
    template <typename Warn> void skip(const juce::String& reason, Warn&& warn)
    {
        if (++skipped <= maxLines)
            warn("Graph state: skipped connection " + juce::String(skipped) + ": " + reason);
    }

    template <typename Warn> void finish(Warn&& warn) const
    {
        if (skipped > maxLines)
            warn("Graph state: skipped " + juce::String(skipped - maxLines) + " more connections");
    }

private:
    int skipped = 0;
};

// A property the child lacks shows up as an empty pair of quotes, so a damaged entry can still be
// described.
juce::String describe(const juce::ValueTree& child)
{
    const auto& keys = graphStateKeys();
    return "\"" + child[keys.SourceNode].toString() + "\" \"" + child[keys.SourceChannel].toString() +
           "\" -> \"" + child[keys.DestinationNode].toString() + "\" \"" +
           child[keys.DestinationChannel].toString() + "\"";
}
} // namespace

juce::ValueTree QXVAudioGraphManager::getGraphState(const juce::String& treeType)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto& keys = graphStateKeys();
    juce::ValueTree tree(juce::Identifier(treeType.isNotEmpty() ? treeType : juce::String("ERROR")));
    const juce::ScopedLock edit(getEditLock());
    for (const auto& c : getConnections())
    {
        juce::ValueTree child(keys.Connection);
        const auto source = static_cast<int>(c.source.nodeID);
        const auto destination = static_cast<int>(c.destination.nodeID);
        child.setProperty(keys.SourceNode, moduleIdText(c.source.nodeID), nullptr);
        // Source channels are named by the output tables and destination channels by the input
        // tables. setGraphState resolves them with the same split.
        child.setProperty(keys.SourceChannel, ::getOutputChannelName(source, c.source.channelIndex), nullptr);
        child.setProperty(keys.DestinationNode, moduleIdText(c.destination.nodeID), nullptr);
        child.setProperty(keys.DestinationChannel,
                          ::getInputChannelName(destination, c.destination.channelIndex), nullptr);
        tree.appendChild(child, nullptr);
    }
    return tree;
}

// Returns whether the connection was added and, for the two refusals tested here, why not. The
// duplicate is tested first so that it gets its own reason and not the general refusal.
bool QXVAudioGraphManager::_addStoredConnection(const Connection& c, juce::String& reason)
{
    if (isConnected(c))
    {
        reason = "it is there already";
        return false;
    }
    if (!canConnect(c))
    {
        reason = "the graph refuses it";
        return false;
    }
    return _addConnection(static_cast<int>(c.source.nodeID), c.source.channelIndex,
                          static_cast<int>(c.destination.nodeID), c.destination.channelIndex);
}

void QXVAudioGraphManager::setGraphState(juce::ValueTree state)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const juce::ScopedLock edit(getEditLock());
    const auto warn = [this](const juce::String& text) { logWarning(text); };
    // Stays off across the removals, the additions and the bypass changes, and is switched on
    // again as the last step, so the wiring is changed as one batch.
    setRebuildEnabled(false);

    // The stored wiring replaces the present one. Without this, old connections would stay beside
    // the loaded ones.
    for (const auto& c : getConnections())
        _removeConnection(c);

    SkipReport report;
    // Used in two cases: nothing was stored, or nothing stored could be read. Connections the
    // graph refuses go into the same report as the stored ones.
    const auto restoreDefaultWiring = [&]
    {
        juce::String reason;
        for (const auto& c : defaultWiring)
            if (!_addStoredConnection(c, reason))
                report.skip(reason, warn);
    };
    // An invalid tree means that no wiring was stored. A valid tree without children is a wiring
    // with no connections: added stays 0, the child count is 0 too, and the default is not brought
    // back.
    if (!state.isValid())
    {
        warn("Graph state: no connections stored; the default wiring is restored");
        restoreDefaultWiring();
    }
    else
    {
        int added = 0;
        const auto& keys = graphStateKeys();
        for (const auto& child : state)
        {
            if (!child.hasType(keys.Connection))
            {
                report.skip("a child of type \"" + child.getType().toString() + "\"", warn);
                continue;
            }
            const auto sourceId = child[keys.SourceNode].toString();
            const auto destinationId = child[keys.DestinationNode].toString();
            // Negative for a name that belongs to no module. Both ends are checked before any
            // channel is looked up, since the channel tables are chosen by module.
            const int destination = moduleIndexForName(destinationId);
            const int source = moduleIndexForName(sourceId);
            if (destination < 0 || source < 0)
            {
                report.skip(describe(child) + " names no module", warn);
                continue;
            }
            const int sourceChannel = ::getOutputChannelIndex(source, child[keys.SourceChannel].toString());
            const int destinationChannel =
                ::getInputChannelIndex(destination, child[keys.DestinationChannel].toString());
            if (sourceChannel < 0 || destinationChannel < 0)
            {
                report.skip(describe(child) + " names no channel", warn);
                continue;
            }
            juce::String reason;
            if (_addStoredConnection({{static_cast<juce::uint32>(source), sourceChannel},
                                      {static_cast<juce::uint32>(destination), destinationChannel}},
                                     reason))
                ++added;
            else
                report.skip(describe(child) + ": " + reason, warn);
        }
        // Stored connections of which none could be read would leave the
        // instance silent: the default wiring stands in for them.
        if (added == 0 && state.getNumChildren() > 0)
        {
            // One readable connection is enough to keep the stored wiring: with 5 stored and 1
            // added, the other 4 are only reported.
            warn("Graph state: none of the " + juce::String(state.getNumChildren()) +
                 " stored connections is readable; the default wiring is restored");
            restoreDefaultWiring();
        }
        // The MIDI path of the fixed wiring is no user's choice: a state that
        // holds one, stored before a feed of it existed, gets that feed too.
        bool storedMidiPath = false;
        // Asks the graph itself and not the tree, so a stored MIDI connection that was skipped
        // does not count.
        for (const auto& c : getConnections())
            storedMidiPath = storedMidiPath || c.destination.isMIDI();
        for (const auto& c : defaultWiring)
            if (storedMidiPath && c.destination.isMIDI() && !isConnected(c))
            {
                juce::String reason;
                if (!_addStoredConnection(c, reason))
                    report.skip("the fixed MIDI feed of module " + juce::String(c.destination.nodeID) + ": " +
                                    reason,
                                warn);
            }
    }
    // Comes after the last place that can skip a connection, so the count of the rest is complete.
    report.finish(warn);

    // Every node's bypass follows its "Bypassed", which the node states loaded before carry.
    for (const auto& node : getNodes())
        if (auto* base = node->getNodeBase())
            _switchNodeBypass(base->moduleNumber, isNodeBypassed(base->moduleNumber));

    setRebuildEnabled(true);
}

// Takes the connections of this moment as the fallback for setGraphState. It has to run while the
// fixed wiring stands, before a stored state replaces it.
void QXVAudioGraphManager::captureDefaultWiring()
{
    const juce::ScopedLock edit(getEditLock());
    defaultWiring = getConnections();
}

//==============================================================================
juce::ValueTree QXVAudioGraphManager::getProcessorGroupStates()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    juce::ValueTree section("Processor_Group_States");
    for (auto* group : processorGroups)
    {
        // Copies the type and the properties, not the children. A ValueTree is a shared handle
        // with one parent at most, so appending the group's live state itself would tie the
        // section to it.
        juce::ValueTree child(group->state.getType());
        child.copyPropertiesFrom(group->state, nullptr);
        section.appendChild(child, nullptr);
    }
    return section;
}

juce::ValueTree QXVAudioGraphManager::getProcessorGroupBankStates()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    juce::ValueTree section("Processor_Group_Bank_States");
    // Without a bank the section is returned empty.
    if (auto* bank = getProcessorGroupBank(0))
    {
        const auto tree = bank->toValueTree();
        juce::ValueTree child(tree.getType());
        child.copyPropertiesFrom(tree, nullptr);
        section.appendChild(child, nullptr);
    }
    return section;
}

void QXVAudioGraphManager::setProcessorGroupStates(const juce::ValueTree& groupStates,
                                                   const juce::ValueTree& bankStates)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const juce::ScopedLock edit(getEditLock());
    setRebuildEnabled(false);
    for (auto* group : processorGroups)
    {
        // A group missing from the stored tree receives an invalid ValueTree from
        // getChildWithName. The warning does not end the work: the group's connections are rebuilt
        // either way.
        if (!group->takeStoredState(groupStates.getChildWithName(group->state.getType())))
            logWarning("Processor groups: " + getProcessorGroupName(group->id) +
                       " stored no position it has; its ActiveSlot is limited to its members");
        group->rebuildConnections();
    }
    if (auto* bank = getProcessorGroupBank(0))
        bank->fromValueTree(bankStates.getChildWithName("Bank1"));
    setRebuildEnabled(true);
}
