/*
 * Adds, removes and reads modulation routings, each of which lives in two places: a connection in
 * the audio graph and up to five settings in the state tree of the parameter's node. Source k
 * enters the parameter's node at the parameter's modulation base channel plus k, and a source that
 * modulates the depth of slot k enters 47 channels higher. Changes pass a common check of
 * parameter and source numbers, then update graph and settings, and then tell the parameter and
 * the highlight state. The graph decides whether a routing exists; the settings only describe it,
 * and an absent one reads as 0 or false.
 */
#include "QXVModulationManager.h"

#include "constants/QXVChannelNameMaps.h"
#include "constants/QXVSettingsKeys.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <cmath>

namespace
{
constexpr int numSources = QXVModulationManager::numModulationSources;

// These numbers are handed to the parameter's getModulationPropertyId, which turns kind and slot
// into a property name. Renumbering them here alone would make the settings land under other
// names.
enum SettingKind
{
    amountKind = 0,
    bypassKind = 1,
    biPolarKind = 2,
    remapSkewKind = 3,
    depthRangeKind = 4
};

bool isSource(int k) noexcept
{
    return k >= 0 && k < numSources;
}

// The module of a source, -1 (which the graph refuses) for anything else.
int sourceModule(int k) noexcept
{
    // Source 0 is module 3 and source 46 is module 49. Code that goes back from a module to a
    // source subtracts the same 3, so both directions have to change together.
    return isSource(k) ? k + 3 : -1;
}

float numberOr0(const juce::var& value)
{
    // A setting that is absent or has no numeric value counts as 0, which lets the removal of a
    // property stand for resetting it.
    return static_cast<float>(QXVSettingRules::numericValue(value).value_or(0.0));
}
} // namespace

//==============================================================================
QXVModulationManager::Listener::Listener(QXVProcessorInterface* processor) : processorInterface(processor)
{
    if (auto* manager = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr)
        manager->addListener(this);
}

QXVModulationManager::Listener::~Listener()
{
    // The manager is looked up again instead of being kept from construction. When the processor
    // reports none, there is nothing to leave.
    if (auto* manager = processorInterface != nullptr ? processorInterface->getModulationManager() : nullptr)
        manager->removeListener(this);
}

QXVModulationManager::QXVModulationManager(QXVProcessorInterface* processor)
    : QXVProcessorAccess(processor), QXVMessageListener(processor),
      matrixState(std::make_unique<QXVModulationMatrixState>(processor)),
      highlightState(std::make_unique<QXVModulationHighlightState>(processor)),
      quickViewState(std::make_unique<QXVModulatorQuickViewState>(processor))
{
    // The handler captures this and uses highlightState, so it must not run once that state is
    // gone.
    messageHandler = [this](const QXVMessage* message)
    {
        if (message != nullptr && message->name == QXVMessageNames::PRESET_LOAD_FINISHED)
            highlightState->resetToDefaultHighlight();
    };
    listenForMessage(QXVMessageNames::PRESET_LOAD_FINISHED);
}

QXVModulationManager::~QXVModulationManager()
{
    // Listening ends first, because a message arriving after the resets below would reach an empty
    // highlightState.
    unlistenAll();
    quickViewState.reset();
    highlightState.reset();
    matrixState.reset();
}

//==============================================================================
QXVParameter* QXVModulationManager::routableParameter(int parameterIndex, const char* action, int j, int k)
{
    // Every routing change and setting access goes through this check. For a plain routing callers
    // pass k as both j and k; for a depth routing j is the modulating source and k the slot whose
    // depth it moves.
    auto* parameters = processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr;
    auto* parameter = parameters != nullptr ? parameters->getParameter(parameterIndex) : nullptr;
    const bool modulatable = parameter != nullptr && parameter->isModulatable();
    const bool sourcesValid = isSource(k) && (j == k || isSource(j));
    if (modulatable && sourcesValid)
        return parameter;
    // A null action means a silent refusal, as used for queries and settings access. An unknown
    // parameter is reported as not modulatable too, and that reason wins over a bad source number.
    if (action != nullptr && processorInterface != nullptr)
        processorInterface->log() << QXVLogLevel::WARN << "Refused " << action << " of parameter "
                                  << parameterIndex << " (source " << j << ", slot " << k << "): "
                                  << (!modulatable ? "the parameter is not modulatable"
                                                   : "sources are numbered 0 to 46");
    return nullptr;
}

// The tree belongs to the node that owns the modulated parameter, not to the source's node. A
// juce::ValueTree is a handle on shared data, so a write through a copy of the handle reaches the
// same node. Without a graph the result is an invalid tree, which findSetting turns down.
juce::ValueTree QXVModulationManager::settingsTree(const QXVParameter& parameter)
{
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    return graph != nullptr ? graph->getNodeStateTree(parameter.getModuleNumber()) : juce::ValueTree();
}

// Returns true when the routing has to be refused, and logs it. The processor is used unchecked,
// so callers must have obtained the graph through it first.
bool QXVModulationManager::landsOnMidiChannel(const QXVParameter& parameter, int channel,
                                              const juce::String& what)
{
    if (channel != QXVChannelNames::midiChannelIndex)
        return false;
    processorInterface->log() << QXVLogLevel::WARN << "Refused modulation routing onto MIDI channel "
                              << QXVChannelNames::midiChannelIndex << ": " << parameter.getParameterID()
                              << " " << what;
    return true;
}

// Resolves a setting to its tree and property name. Both outputs may be used only when this
// returns true, since a failure can leave one of them filled and the other not.
bool QXVModulationManager::findSetting(int parameterIndex, int kind, int k, juce::ValueTree& tree,
                                       juce::Identifier& id)
{
    auto* parameter = routableParameter(parameterIndex, nullptr, k, k);
    if (parameter == nullptr)
        return false;
    id = parameter->getModulationPropertyId(kind, k);
    tree = settingsTree(*parameter);
    return id.isValid() && tree.isValid();
}

// A setting that cannot be resolved is dropped without a log line. The null undo manager means
// that the change is not undoable.
void QXVModulationManager::writeSetting(int parameterIndex, int kind, int k, const juce::var& value)
{
    juce::ValueTree tree;
    juce::Identifier id;
    if (findSetting(parameterIndex, kind, k, tree, id))
        tree.setProperty(id, value, nullptr);
}

// Removes the property instead of storing a 0, so the saved state keeps no trace of it while the
// getters still answer 0 or false.
void QXVModulationManager::clearSetting(int parameterIndex, int kind, int k)
{
    juce::ValueTree tree;
    juce::Identifier id;
    if (findSetting(parameterIndex, kind, k, tree, id))
        tree.removeProperty(id, nullptr);
}

juce::var QXVModulationManager::readSetting(int parameterIndex, int kind, int k)
{
    juce::ValueTree tree;
    juce::Identifier id;
    return findSetting(parameterIndex, kind, k, tree, id) ? tree.getProperty(id) : juce::var();
}

// clang-format off
void QXVModulationManager::setModAmount(int p, int k, float amount)   { writeSetting(p, amountKind, k, amount); }
void QXVModulationManager::setModBypass(int p, int k, bool bypass)    { writeSetting(p, bypassKind, k, bypass); }
void QXVModulationManager::setModBiPolar(int p, int k, bool biPolar)  { writeSetting(p, biPolarKind, k, biPolar); }
void QXVModulationManager::setDepthModRange(int p, int k, float range) { writeSetting(p, depthRangeKind, k, range); }
float QXVModulationManager::getModAmount(int p, int k)      { return numberOr0(readSetting(p, amountKind, k)); }
bool QXVModulationManager::getModBypass(int p, int k)       { return QXVSettingRules::boolValue(readSetting(p, bypassKind, k), false); }
bool QXVModulationManager::getModBiPolar(int p, int k)      { return QXVSettingRules::boolValue(readSetting(p, biPolarKind, k), false); }
float QXVModulationManager::getModRemapSkew(int p, int k)   { return numberOr0(readSetting(p, remapSkewKind, k)); }
float QXVModulationManager::getDepthModRange(int p, int k)  { return numberOr0(readSetting(p, depthRangeKind, k)); }
// clang-format on

void QXVModulationManager::setModRemapSkew(int p, int k, float skew)
{
    // Only this setter limits its value: 1.4 is stored as 1. Amount and depth range are stored as
    // given, so their callers have to keep them within -1 to 1.
    writeSetting(p, remapSkewKind, k, juce::jlimit(-1.0f, 1.0f, skew));
}

//==============================================================================
bool QXVModulationManager::canAddModulation(int parameterIndex, int k)
{
    // Changes nothing and logs nothing, so it can be asked freely, for instance for each source in
    // turn.
    auto* parameter = routableParameter(parameterIndex, nullptr, k, k);
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (parameter == nullptr || graph == nullptr)
        return false;
    const int s = sourceModule(k);
    const int module = parameter->getModuleNumber();
    if (graph->isConnected(s, 0, module, parameter->getModInputChannel() + k))
        return false;
    // A routing from a node that this parameter's node feeds would close a loop.
    if (graph->areNodesConnected(module, s))
        return false;
    if (s == module)
        return false;
    // Of a modulation slot, only the selected modulator can be routed.
    const int group = graph->getNodeProcessorGroup(s);
    // A source outside any group has no selection to match and stays routable.
    if (group >= 0 && group != QXVAudioGraphManagerInterface::noProcessorGroup &&
        graph->getSelectedModuleOfGroup(group) != s)
        return false;
    return true;
}

// Refuses bad numbers and the MIDI channel with a log line. Existing connections, loops and slot
// selection are not examined here; canAddModulation answers for those.
void QXVModulationManager::addModulation(int parameterIndex, int k, bool notify)
{
    auto* parameter = routableParameter(parameterIndex, "a modulation routing", k, k);
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (parameter == nullptr || graph == nullptr)
        return;
    const int channel = parameter->getModInputChannel() + k;
    if (landsOnMidiChannel(*parameter, channel, "source " + juce::String(k)))
        return;

    // Recorded only after the refusals above, so a refused attempt does not count as an edit.
    if (auto* analytics = processorInterface->getAnalyticsManager())
        analytics->recordEdit(QXVEditKind::ModulationCreated);
    graph->addConnection(sourceModule(k), 0, parameter->getModuleNumber(), channel, false);

    // The routing starts at a quarter, and never reaches past the top of the range.
    const float value = parameter->getValue();
    // At a value of 0.5 the amount is 0.25; at 0.9 the sum would be 1.15, so the amount becomes
    // the remaining 0.1; at 1 it is 0.
    const float amount = value + 0.25f > 1.0f ? 1.0f - value : 0.25f;
    setModAmount(parameterIndex, k, juce::jlimit(-1.0f, 1.0f, amount));

    if (notify)
        parameter->sendModulatorConnectionChangedMessage(k);
    // The new source becomes the selected one even when notify is false.
    highlightState->setSelectedModulator(k);
}

// Reads only the settings and marks the record valid without asking the graph, so callers have to
// decide first whether the routing counts. The depth part is left for them to fill in.
QXVModulationManager::ModulationInfo QXVModulationManager::readRouting(int parameterIndex, int k)
{
    ModulationInfo record;
    record.valid = true;
    record.modulatorIndex = k;
    record.parameterIndex = parameterIndex;
    record.amount = getModAmount(parameterIndex, k);
    record.bypass = getModBypass(parameterIndex, k);
    record.biPolar = getModBiPolar(parameterIndex, k);
    record.remapSkew = getModRemapSkew(parameterIndex, k);
    return record;
}

// Takes the routing away together with any depth routing on the same slot, and returns what was
// there before.
QXVModulationManager::ModulationInfo QXVModulationManager::removeModulation(int parameterIndex, int k)
{
    ModulationInfo record;
    auto* parameter = routableParameter(parameterIndex, "removing a modulation routing", k, k);
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (parameter == nullptr || graph == nullptr)
        return record;

    // Must be read before anything is removed, because removing the depth rewrites the amount.
    // With amount 0 and range 0.5 the record keeps the 0, although the stored amount becomes 0.5
    // for a moment.
    record = readRouting(parameterIndex, k);

    const int module = parameter->getModuleNumber();
    const int depthChannel = parameter->getModInputChannel() + numSources + k;
    if (graph->isInputConnected(module, depthChannel))
    {
        const int source = graph->getInputSource(module, depthChannel);
        // Node 5 gives source 2. A node outside the modulators gives -1, and its connection is
        // still removed because the node number itself is passed on.
        const int j = isSource(source - 3) ? source - 3 : -1;
        record.depth = removeDepthRouting(*parameter, source, j, k);
    }

    // The settings go from the node state (absent reads as 0 and false), so
    // that adding and removing routings leaves the saved state as it was.
    for (const int kind : {amountKind, bypassKind, biPolarKind, remapSkewKind, depthRangeKind})
        clearSetting(parameterIndex, kind, k);
    graph->removeConnection(sourceModule(k), 0, module, parameter->getModInputChannel() + k, false);
    // Sent once settings and connection are both gone, so a receiver that reads back finds no
    // routing. If a depth was removed above, this is the second message for the slot.
    parameter->sendModulatorConnectionChangedMessage(k);
    highlightState->sanitizeModulationHighlightState(k);
    return record;
}

// Leftover settings without a connection do not count as a routing: the record is then returned as
// constructed.
QXVModulationManager::ModulationInfo QXVModulationManager::getModulation(int parameterIndex, int k)
{
    ModulationInfo record;
    auto* parameter = routableParameter(parameterIndex, nullptr, k, k);
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (parameter == nullptr || graph == nullptr)
        return record;
    const int module = parameter->getModuleNumber();
    if (!graph->isConnected(sourceModule(k), 0, module, parameter->getModInputChannel() + k))
        return record;

    record = readRouting(parameterIndex, k);
    const int depthChannel = parameter->getModInputChannel() + numSources + k;
    record.depth.hasDepth = graph->isInputConnected(module, depthChannel);
    // Finding the source walks every connection: only when there is one.
    const int source = record.depth.hasDepth ? graph->getInputSource(module, depthChannel) : -1;
    // Without a depth connection source is -1, which falls outside the range after the subtraction
    // and stays -1.
    record.depth.depthModulatorIndex = isSource(source - 3) ? source - 3 : -1;
    record.depth.depthRange = getDepthModRange(parameterIndex, k);
    // The range above is filled in even without a depth connection, so readers should look at this
    // flag before using it.
    record.depth.valid = record.depth.hasDepth;
    return record;
}

void QXVModulationManager::addDepthModulation(int parameterIndex, int j, int k, bool moveAmountToRange,
                                              bool notify)
{
    auto* parameter = routableParameter(parameterIndex, "a depth routing", j, k);
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (parameter == nullptr || graph == nullptr)
        return;
    // With a base channel of 10 and slot 2, the routing itself sits on channel 12 and its depth on
    // channel 59.
    const int channel = parameter->getModInputChannel() + numSources + k;
    if (landsOnMidiChannel(*parameter, channel, "depth slot " + juce::String(k)))
        return;

    if (auto* analytics = processorInterface->getAnalyticsManager())
        analytics->recordEdit(QXVEditKind::DepthModulationCreated);
    graph->addConnection(sourceModule(j), 0, parameter->getModuleNumber(), channel, false);
    if (moveAmountToRange)
    {
        // The range has to be copied before the amount is cleared. An amount of 0.3 becomes range
        // 0.3 with amount 0, and removeDepthRouting later turns that back into amount 0.3.
        setDepthModRange(parameterIndex, k, getModAmount(parameterIndex, k));
        setModAmount(parameterIndex, k, 0.0f);
    }
    highlightState->setSelectedModulator(k);
    if (notify)
        parameter->sendModulatorConnectionChangedMessage(k);
}

QXVModulationManager::DepthModulationInfo QXVModulationManager::removeDepthModulation(int parameterIndex,
                                                                                      int j, int k)
{
    auto* parameter = routableParameter(parameterIndex, "removing a depth routing", j, k);
    if (parameter == nullptr)
        return {};
    return removeDepthRouting(*parameter, sourceModule(j), j, k);
}

// Shared by removeDepthModulation and removeModulation. The node number comes separately from j
// because j may be -1 for a source that is no modulator. The record holds the range as it was
// before folding.
QXVModulationManager::DepthModulationInfo QXVModulationManager::removeDepthRouting(QXVParameter& parameter,
                                                                                   int source, int j, int k)
{
    const int parameterIndex = parameter.getGlobalIndex();
    const float a = getModAmount(parameterIndex, k);
    const float r = getDepthModRange(parameterIndex, k);
    DepthModulationInfo record;
    record.valid = true;
    record.depthModulatorIndex = j;
    record.depthRange = r;
    record.hasDepth = true;

    // The depth range folds back into the amount: taken whole from 0, added
    // when both point the same way, dropped when they point against each other.
    clearSetting(parameterIndex, depthRangeKind, k);
    // Amount 0 with range -0.2 gives -0.2; 0.6 with 0.7 gives 1.3, limited to 1; 0.5 with -0.2
    // stays 0.5.
    float amount = a;
    if (a == 0.0f)
        amount = r;
    else if (std::signbit(a) == std::signbit(r))
        amount = juce::jlimit(-1.0f, 1.0f, a + r);
    setModAmount(parameterIndex, k, amount);

    if (auto* graph = processorInterface->getAudioGraphManager())
        graph->removeConnection(source, 0, parameter.getModuleNumber(),
                                parameter.getModInputChannel() + numSources + k, false);
    parameter.sendModulatorConnectionChangedMessage(k);
    highlightState->sanitizeModulationHighlightState(k);
    return record;
}

// Lists the sources in ascending order by asking the graph alone, so a bypassed routing is
// included. Depth routings are not, since only the first 47 channels are looked at.
std::vector<int> QXVModulationManager::getConnectedModulators(int parameterIndex)
{
    std::vector<int> sources;
    auto* parameters = processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr;
    auto* parameter = parameters != nullptr ? parameters->getParameter(parameterIndex) : nullptr;
    auto* graph = processorInterface != nullptr ? processorInterface->getAudioGraphManager() : nullptr;
    if (parameter == nullptr || graph == nullptr || !parameter->isModulatable())
        return sources;
    for (int k = 0; k < numSources; ++k)
        if (graph->isConnected(k + 3, 0, parameter->getModuleNumber(), parameter->getModInputChannel() + k))
            sources.push_back(k);
    return sources;
}

//==============================================================================
void QXVModulationManager::sendConnectionBypassChangedMessage(int parameterIndex, int k)
{
    // setModBypass only writes the setting and does not call these listeners, so whoever changes a
    // bypass has to send this as well.
    listeners.call([parameterIndex, k](Listener& listener)
                   { listener.connectionBypassChanged(parameterIndex, k); });
}

QXVModulationManager::Colours QXVModulationManager::getModulationColours(int parameterIndex, int k)
{
    return getModulationColoursFor(parameterIndex, k, k);
}

QXVModulationManager::Colours QXVModulationManager::getModulationColoursFor(int parameterIndex, int k,
                                                                            int candidate)
{
    // Bypass belongs to slot k and wins over the highlight, while the comparison below uses
    // candidate, which may be another source than k.
    if (getModBypass(parameterIndex, k))
        return bypassedColours();
    return candidate == highlightState->getPreferredModulator() ? displayedColours() : otherColours();
}
