/*
 * Turns slot settings into graph wiring and node bypass flags. A group keeps its selection and
 * bypass as properties of its state tree; its setters write a property and then rebuild from what
 * the tree holds. A bank chains its groups' input and output nodes in routing order and passes its
 * global bypass down to their selected members. Loading a full rack runs bank settings first, then
 * for each slot the stored state, the wiring and the effect's sub-preset. Edits go through the
 * graph manager between setRebuildEnabled(false) and setRebuildEnabled(true).
 */
#include "QXVProcessorGroup.h"

#include "constants/QXVMessageNames.h"
#include "constants/QXVSettingsKeys.h"
#include "core/QXVMessageThread.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVMessageManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

namespace
{
// A routing is at most nine ids; a stored text far longer is no routing.
constexpr int maxRoutingTextLength = 1024;
// The analytics kind of a loaded sub-preset.
constexpr int subPresetLoadedAction = 7;

// The unsigned casts let one comparison cover both ends: -1 becomes a huge number and fails, 17
// passes, and 18 (noGroup) fails.
bool isGroupId(int id)
{
    return static_cast<unsigned>(id) < static_cast<unsigned>(QXVProcessorGroupIds::numGroups);
}

// Groups are edited on the message thread, and by the engine's construction on
// the thread that constructs the processor, before the host first prepares it.
bool mayEditGroups(QXVAudioGraphManagerInterface* graph)
{
    // The null test must stay ahead of hasBeenPrepared(), as a bank may have no graph at all.
    return qxv::isMessageThreadOrLocked() || graph == nullptr || !graph->hasBeenPrepared();
}

} // namespace

juce::String getProcessorGroupName(int id)
{
    if (!isGroupId(id))
        return "ERROR";
    if (id < QXVProcessorGroupIds::firstEffectSlot)
        return "Mod_Slot_" + juce::String(id + 1);
    // Letters count from the first effect slot: id 11 gives 'A' + 11 - 9, which is "SlotC".
    return "Slot" + juce::String::charToString(
                        static_cast<juce::juce_wchar>('A' + id - QXVProcessorGroupIds::firstEffectSlot));
}

juce::String getProcessorGroupKindName(int id)
{
    if (!isGroupId(id))
        return "ERROR";
    return id < QXVProcessorGroupIds::firstEffectSlot ? "TessalyModulators" : "TessalyEffects";
}

//==============================================================================
QXVProcessorGroup::QXVProcessorGroup(int groupId, QXVAudioGraphManagerInterface* graph)
    : id(groupId), state(juce::Identifier(getProcessorGroupName(groupId))), graphManager(graph)
{
    // A new group starts bypassed with position 0 selected. The properties are written directly,
    // without the setters, because those would rewire through the graph manager.
    state.setProperty(juce::Identifier(bypassedKey), true, nullptr);
    state.setProperty(juce::Identifier(activeSlotKey), 0, nullptr);
}

void QXVProcessorGroup::setActiveSlot(int position)
{
    // The property has to be written before the rebuild, which reads the selection back from the
    // state tree. The position is stored as given; one that names no member leaves every member
    // bypassed.
    jassert(mayEditGroups(graphManager));
    state.setProperty(juce::Identifier(activeSlotKey), position, nullptr);
    rebuildConnections();
}

int QXVProcessorGroup::getActiveSlot() const
{
    return QXVSettingRules::intValue(state.getProperty(juce::Identifier(activeSlotKey)), 0);
}

void QXVProcessorGroup::setBypassed(bool shouldBeBypassed)
{
    jassert(mayEditGroups(graphManager));
    state.setProperty(juce::Identifier(bypassedKey), shouldBeBypassed, nullptr);
    rebuildConnections();
}

bool QXVProcessorGroup::isBypassed() const
{
    // The fallback is false, unlike the constructor's starting value: a state that lost the
    // property when stored settings were taken counts as not bypassed.
    return QXVSettingRules::boolValue(state.getProperty(juce::Identifier(bypassedKey)), false);
}

QXVProcessorNodeBase* QXVProcessorGroup::getMember(int position) const
{
    // The range test is what permits getUnchecked, and it lets callers pass an unvalidated
    // "ActiveSlot" and test for null.
    return position >= 0 && position < members.size() ? members.getUnchecked(position) : nullptr;
}

int QXVProcessorGroup::getSelectedNodeModuleNumber() const
{
    const auto* member = getMember(getActiveSlot());
    return member != nullptr ? member->moduleNumber : -1;
}

int QXVProcessorGroup::getSelectedNodeType() const
{
    const auto* member = getMember(getActiveSlot());
    return member != nullptr ? member->nodeType : -1;
}

void QXVProcessorGroup::_disconnectStereoInput(const QXVProcessorNodeBase& node)
{
    graphManager->disconnectInput(node.moduleNumber, 0);
    graphManager->disconnectInput(node.moduleNumber, 1);
}

void QXVProcessorGroup::_connectStereo(const QXVProcessorNodeBase& source,
                                       const QXVProcessorNodeBase& destination)
{
    graphManager->addConnection(source.moduleNumber, 0, destination.moduleNumber, 0, true);
}

void QXVProcessorGroup::rebuildConnections()
{
    jassert(mayEditGroups(graphManager));
    // Everything up to the matching call at the end belongs to one hold, so an early return added
    // in between would leave rebuilding switched off.
    graphManager->setRebuildEnabled(false);
    const int selected = getActiveSlot();
    const bool bypassed = isBypassed();
    // A globally bypassed bank routes around the group: its selected member
    // keeps its wiring but stays out of the render sequence.
    const auto* bank = bankId.has_value() ? graphManager->getProcessorGroupBank(*bankId) : nullptr;
    // A group without a bank, or whose bank the graph manager does not find, counts as not
    // bank-bypassed.
    const bool bankBypassed = bank != nullptr && bank->globallyBypassed;
    // Clearing the output's inputs drops whatever fed it before, be it the formerly selected
    // member or the direct bypass link.
    if (outputNode != nullptr)
        _disconnectStereoInput(*outputNode);
    for (int position = 0; position < members.size(); ++position)
    {
        auto* member = members.getUnchecked(position);
        // Groups without an input node have no audio wiring to cut; for them the loop just sets
        // bypass flags.
        if (inputNode != nullptr)
            _disconnectStereoInput(*member);
        const bool live = !bypassed && position == selected;
        // With three members, position 1 selected and nothing bypassed, the flags come out true,
        // false, true. With the bank bypassed all three are true, yet member 1 is still live and
        // gets wired below.
        graphManager->setNodeBypassed(member->moduleNumber, !live || bankBypassed);
        if (live && inputNode != nullptr && outputNode != nullptr)
        {
            _connectStereo(*inputNode, *member);
            _connectStereo(*member, *outputNode);
        }
    }
    if (bypassed && inputNode != nullptr && outputNode != nullptr)
        _connectStereo(*inputNode, *outputNode);
    graphManager->setRebuildEnabled(true);
}

void QXVProcessorGroup::updateSelectedNodeBypass(bool bankBypassed)
{
    jassert(mayEditGroups(graphManager));
    int selected = getActiveSlot();
    // With three members a stored 5 becomes 0. A negative position is left alone, and getMember
    // then returns null, so no node is touched. The property is written directly because
    // setActiveSlot would rewire.
    if (selected >= members.size())
    {
        state.setProperty(juce::Identifier(activeSlotKey), 0, nullptr);
        selected = 0;
    }
    if (auto* member = getMember(selected))
        graphManager->setNodeBypassed(member->moduleNumber, isBypassed() || bankBypassed);
}

bool QXVProcessorGroup::copyFromNode(QXVProcessorNodeBase* source, bool checkOnly)
{
    jassert(mayEditGroups(graphManager));
    if (source == nullptr)
        return false;
    const int type = source->nodeType;
    int target = getActiveSlot();
    // The selected member wins when its type matches, so the slot does not jump to another member
    // of the same type. With member types 4, 7, 4 and position 2 selected, a source of type 4
    // stays at 2 and one of type 7 goes to 1.
    if (const auto* selected = getMember(target); selected == nullptr || selected->nodeType != type)
    {
        target = -1;
        for (int position = 0; position < members.size() && target < 0; ++position)
            if (members.getUnchecked(position)->nodeType == type)
                target = position;
        if (target < 0)
            return false;
    }
    // The check must return before the first change to the group.
    if (checkOnly)
        return true;
    // The slot is switched and rewired before the state is copied; the result returned is that of
    // the copy alone.
    setActiveSlot(target);
    return members.getUnchecked(target)->copyStateFrom(source);
}

bool QXVProcessorGroup::copyFromGroup(QXVProcessorGroup* source, bool checkOnly)
{
    jassert(mayEditGroups(graphManager));
    if (source == nullptr || getProcessorGroupKindName(source->id) != getProcessorGroupKindName(id))
        return false;
    // A source whose "ActiveSlot" names no member has nothing to give.
    const bool copied = copyFromNode(source->getMember(source->getActiveSlot()), checkOnly);
    // The bypass is taken over after a successful copy, so a refused source leaves this group's
    // bypass as it was.
    if (copied && !checkOnly)
        setBypassed(source->isBypassed());
    return copied;
}

bool QXVProcessorGroup::takeStoredState(const juce::ValueTree& settings)
{
    jassert(mayEditGroups(graphManager));
    // Replaces the whole property set: a property absent from the settings is removed here too,
    // and the getters then use their fallbacks.
    state.copyPropertiesFrom(settings, nullptr);
    const juce::Identifier activeSlot(activeSlotKey);
    if (!state.hasProperty(activeSlot))
        return true;
    const auto number = QXVSettingRules::numericValue(state.getProperty(activeSlot));
    // An empty group would give -1 as its last position; jmax keeps the upper limit from falling
    // below the lower one.
    const double last = static_cast<double>(juce::jmax(0, members.size() - 1));
    // Limiting happens in double, before the cast, so a huge stored number cannot overflow the
    // int. With four members, 7 becomes 3 and 2.5 becomes 2; both return false below because the
    // position differs from the stored number, while 2 returns true.
    const int position = number.has_value() ? static_cast<int>(juce::jlimit(0.0, last, *number)) : 0;
    state.setProperty(activeSlot, position, nullptr);
    return number.has_value() && static_cast<double>(position) == *number;
}

//==============================================================================
QXVProcessorGroupBank::QXVProcessorGroupBank(QXVProcessorInterface* processorInterface,
                                             QXVAudioGraphManagerInterface* graph)
    : processor(processorInterface),
      graphManager(graph != nullptr                ? graph
                   : processorInterface != nullptr ? processorInterface->getAudioGraphManager()
                                                   : nullptr)
{
}

void QXVProcessorGroupBank::addGroup(QXVProcessorGroup* group)
{
    if (group == nullptr)
        return;
    // The bank stores plain pointers and deletes none, so a group has to outlive its use here.
    // Adding does not wire anything; the chain changes at the next rebuildConnections().
    groups.add(group);
    // The group finds its bank through this number, by asking the graph manager, when it needs the
    // global bypass.
    if (id == 0)
        group->bankId = 0;
    routing.add(group->id);
}

juce::Array<int> QXVProcessorGroupBank::getDefaultRouting() const
{
    juce::Array<int> ids;
    for (const auto* group : groups)
        ids.add(group->id);
    return ids;
}

void QXVProcessorGroupBank::rebuildConnections()
{
    jassert(mayEditGroups(graphManager));
    if (graphManager == nullptr)
        return;
    graphManager->setRebuildEnabled(false);
    if (outputNode != nullptr)
    {
        graphManager->disconnectInput(outputNode->moduleNumber, 0);
        graphManager->disconnectInput(outputNode->moduleNumber, 1);
    }
    // Each group's input is cleared, whether routed or not, so no link of the former order
    // survives. Going from A, B, C to A, C, B would otherwise leave B still feeding C.
    for (auto* group : groups)
    {
        if (group->inputNode != nullptr)
        {
            graphManager->disconnectInput(group->inputNode->moduleNumber, 0);
            graphManager->disconnectInput(group->inputNode->moduleNumber, 1);
        }
        group->updateSelectedNodeBypass(globallyBypassed);
    }

    // The chain in routing order, each group once.
    juce::Array<QXVProcessorGroup*> chain;
    // With groups 9, 10 and 11, a routing of 11, 9, 11, 30 gives the chain 11, 9: the repeat and
    // the unknown id are skipped. Group 10, not being named, stays out of the chain.
    for (const int groupId : routing)
        for (auto* group : groups)
            if (group->id == groupId && !chain.contains(group) && group->inputNode != nullptr &&
                group->outputNode != nullptr)
            {
                chain.add(group);
                break;
            }

    if (inputNode != nullptr && outputNode != nullptr)
    {
        const auto connect = [this](const QXVProcessorNodeBase& from, const QXVProcessorNodeBase& to)
        { graphManager->addConnection(from.moduleNumber, 0, to.moduleNumber, 0, true); };
        if (globallyBypassed || chain.isEmpty())
        {
            connect(*inputNode, *outputNode);
        }
        else
        {
            connect(*inputNode, *chain.getFirst()->inputNode);
            // Each step joins the previous group's output to the next group's input; a chain of
            // one group skips the loop and has just the two end links.
            for (int i = 1; i < chain.size(); ++i)
                connect(*chain.getUnchecked(i - 1)->outputNode, *chain.getUnchecked(i)->inputNode);
            connect(*chain.getLast()->outputNode, *outputNode);
        }
    }
    graphManager->setRebuildEnabled(true);
}

juce::ValueTree QXVProcessorGroupBank::toValueTree() const
{
    juce::ValueTree tree(juce::Identifier(id == 0 ? "Bank1" : "ERROR"));
    tree.setProperty(juce::Identifier(globallyBypassedKey), globallyBypassed, nullptr);
    tree.setProperty(juce::Identifier(nameKey), name, nullptr);
    juce::Array<juce::var> ids;
    for (const int groupId : routing)
        ids.add(groupId);
    juce::MemoryOutputStream text;
    // Routing is stored as text, such as "[9, 11, 10]", because fromValueTree accepts nothing but
    // a string for it.
    juce::JSON::writeToStream(text, juce::var(ids), true);
    tree.setProperty(juce::Identifier(routingKey), text.toString(), nullptr);
    return tree;
}

void QXVProcessorGroupBank::_warn(const juce::String& text) const
{
    if (processor != nullptr)
        processor->log() << QXVLogLevel::WARN << text;
    else
        writeLogLineDirect(text, QXVLogLevel::WARN);
}

std::optional<juce::Array<int>> QXVProcessorGroupBank::_parseRouting(const juce::String& text) const
{
    // Tested before parsing, so an oversized text costs no parse.
    if (text.length() > maxRoutingTextLength)
        return std::nullopt;
    const auto parsed = juce::JSON::parse(text);
    const auto* elements = parsed.getArray();
    if (elements == nullptr || elements->isEmpty())
        return std::nullopt;
    const auto known = getDefaultRouting();
    juce::Array<int> result;
    for (const auto& element : *elements)
    {
        // Fractional numbers, booleans and strings are refused, not converted; one bad element
        // rejects the whole text.
        if (!element.isInt() && !element.isInt64())
            return std::nullopt;
        // The range is checked at 64 bits before narrowing: 4294967305 would otherwise wrap to 9
        // and pass as a valid id.
        const auto value = static_cast<juce::int64>(element);
        if (value < 0 || value >= QXVProcessorGroupIds::numGroups)
            return std::nullopt;
        const auto groupId = static_cast<int>(value);
        // Repeats and ids of other groups are refused, but a shorter list is accepted: "[11, 9]"
        // is valid in a bank of three groups.
        if (!known.contains(groupId) || result.contains(groupId))
            return std::nullopt;
        result.add(groupId);
    }
    return result;
}

void QXVProcessorGroupBank::fromValueTree(const juce::ValueTree& tree)
{
    jassert(mayEditGroups(graphManager));
    if (!tree.isValid())
    {
        _warn("Effect rack: no rack settings stored; the default rack is used");
        name = "Default";
        globallyBypassed = false;
        routing = getDefaultRouting();
        rebuildConnections();
        return;
    }
    name = tree.getProperty(juce::Identifier(nameKey)).toString();
    globallyBypassed =
        QXVSettingRules::boolValue(tree.getProperty(juce::Identifier(globallyBypassedKey)), false);
    const auto& storedRouting = tree.getProperty(juce::Identifier(routingKey));
    // A missing or non-string property skips the parser and takes the same fallback as a malformed
    // text.
    const auto parsed = storedRouting.isString() ? _parseRouting(storedRouting.toString()) : std::nullopt;
    if (parsed.has_value())
    {
        routing = *parsed;
    }
    else
    {
        const auto shown = storedRouting.toString();
        // The log shows at most 64 characters of the stored text, plus the dots.
        _warn("Effect rack: the stored routing \"" +
              (shown.length() > 64 ? shown.substring(0, 64) + "..." : shown) +
              "\" names no order of the rack's slots; the slots run in their own order");
        routing = getDefaultRouting();
    }
    rebuildConnections();
}

void QXVProcessorGroupBank::loadFullRackSubPreset(const juce::ValueTree& tree)
{
    jassert(mayEditGroups(graphManager));
    if (graphManager == nullptr)
        return;
    graphManager->setRebuildEnabled(false);
    auto* presets = processor != nullptr ? processor->getPresetManager() : nullptr;

    // fromValueTree overwrites the global bypass, so it is saved first and put back after. The
    // second rebuild is needed because the one inside fromValueTree ran with the preset's value.
    const bool keptBypass = globallyBypassed;
    fromValueTree(tree.getChildWithName("Bank_Settings"));
    globallyBypassed = keptBypass;
    rebuildConnections();

    // One fade for the whole rack: at most one wait for the output to go quiet.
    if (processor != nullptr)
        processor->fadeOutOutput();
    // Slots are matched by the order in which groups were added, not by id or routing: the third
    // group reads "Processor_Group_2".
    for (int position = 0; position < groups.size(); ++position)
    {
        auto* group = groups.getUnchecked(position);
        const auto slot = tree.getChildWithName("Processor_Group_" + juce::String(position));
        // A missing slot yields an invalid tree. The group's state is then emptied without a
        // warning, which reads as position 0 and not bypassed.
        if (!group->takeStoredState(slot.getChildWithName("Processor_Group_Settings")))
            _warn("Effect rack: slot " + getProcessorGroupName(group->id) +
                  " stored no effect position it has; its ActiveSlot is limited to its effects");
        group->rebuildConnections();
        group->updateSelectedNodeBypass(globallyBypassed);

        // Read after the stored state was taken, since that decides which effect is selected and
        // so which module the sub-preset loads into; -1 when the group has no members.
        const int module = group->getSelectedNodeModuleNumber();
        if (presets != nullptr)
        {
            // The slot keeps its effect's sub-preset tree as "Node_Settings":
            // it loads as that effect's own sub-preset would.
            auto& actions = presets->getSubPresetActions();
            const auto settings =
                actions.asModuleSubPresetTree(slot.getChildWithName("Node_Settings"), module);
            // The validity test comes first, so the load function is not called with an invalid
            // tree.
            if (!settings.isValid() || !actions.getStandardSubPresetLoadFunction(module)(settings))
                _warn("Effect rack: slot " + getProcessorGroupName(group->id) +
                      " stored no settings for its effect; the effect keeps its own");
            // A node state saved with a sub-preset carries the "Bypassed" of its
            // day; the slot's settings decide.
            group->updateSelectedNodeBypass(globallyBypassed);
        }
        // Posted for each slot, even when its settings did not load.
        if (auto* bus = processor != nullptr ? processor->getMessageManager() : nullptr)
            bus->postMessage(QXVMessageNames::SUB_PRESET_LOAD_FINISHED, juce::String(module), {}, {}, {});
        if (auto* analytics = processor != nullptr ? processor->getAnalyticsManager() : nullptr)
            analytics->recordSessionActivity(subPresetLoadedAction);
    }
    // The hold ends before the output fades back in. Without a processor the wiring is still
    // complete at this point; just the fade and the final message are left out.
    graphManager->setRebuildEnabled(true);
    if (processor == nullptr)
        return;
    processor->fadeInOutput();
    if (auto* bus = processor->getMessageManager())
        bus->postMessage(QXVMessageNames::EFFECT_RACK_PRESET_LOAD_FINISHED, "Effect Rack", {}, {}, {});
}
