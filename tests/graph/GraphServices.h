/*
 * Tests build one GraphServices, which hands itself to its managers as their processor interface,
 * so they reach each other through its getters. A routing call looks up the parameter, then
 * changes the real graph's connections and the target node's state tree, which are the only places
 * a routing is kept. The sub-preset double works on the same node states and on the parameter
 * manager's module values. Parameters are created in the constructor, while nodes exist only after
 * buildEngine, which must run before modulation or sub-preset calls can do anything. Counters and
 * recorded lists let a test check what was called.
 */
#pragma once

// The services that the graph's state, modulation and group operations reach
// through the processor interface, for tests and benchmarks: a graph manager
// with its parameter manager, session, analytics, and working doubles of the
// modulation manager and the sub-preset actions (the product's are stand-ins
// so far). Header-only, so that the benchmarks can use them as well.

#include "constants/QXVModuleIds.h"
#include "constants/QXVNodeStateIds.h"
#include "graph/GraphTestSupport.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/analytics/QXVAnalyticsManager.h"
#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "managers/presets/QXVPresetManager.h"
#include "managers/session/QXVSessionInfo.h"
#include "support/FakeProcessorInterface.h"

#include <atomic>
#include <set>

namespace tessaly::test
{
// The modulation manager's operations as the audio graph relies on them: a
// routing is the connection from output 0 of module k + 3 into the
// parameter's ModIn k plus its five properties in the node state.
class FakeModulationManager : public QXVModulationManager
{
public:
    // Only the pointer is passed on here. The graph and the parameters are looked up at each call,
    // because the graph is built after this manager.
    explicit FakeModulationManager(QXVProcessorInterface* processor) : QXVModulationManager(processor) {}

    static constexpr int numSources = QXVNodeHandler_Parameters::numModulationSources;

    // Unknown or non-modulatable parameters are ignored and not counted. The counter rises for
    // each call past that check, whether or not the graph accepts the connection.
    void addModulation(int index, int k, bool notify) override
    {
        auto* p = parameter(index);
        if (p == nullptr || !p->isModulatable())
            return;
        ++addedModulations;
        // A k outside the source range is sent as module and channel -1 instead of k + 3 and 0, so
        // it can't name a module that lies beyond the sources.
        graph().addConnection(k < numSources ? k + 3 : -1, k < numSources ? 0 : -1, p->getModuleNumber(),
                              p->getModInputChannel() + k, false);
        // The starting amount is a quarter of the range, cut so that value plus amount stays
        // within 1: a value of 0.5 gets 0.25, a value of 0.9 gets 0.1 and a value of 1 gets 0.
        const float amount = p->getValue() + 0.25f > 1.0f ? 1.0f - p->getValue() : 0.25f;
        state(*p).setProperty(p->getModulationPropertyId(0, k), amount, nullptr);
        // Sent after the connection and the amount are written, so a receiver that reads the
        // routing back sees both.
        if (notify)
            p->sendModulatorConnectionChangedMessage(k);
        getHighlightState().setSelectedModulator(k);
    }

    // Here b is the source that drives the depth and k the modulation whose depth it drives. The
    // depth inputs follow the block of numSources modulation inputs, so slot k sits at the
    // parameter's first input plus numSources plus k. No property is written; the range is set
    // through setDepthModRange.
    void addDepthModulation(int index, int b, int k, bool, bool) override
    {
        if (auto* p = parameter(index))
            graph().addConnection(b < numSources ? b + 3 : -1, b < numSources ? 0 : -1, p->getModuleNumber(),
                                  p->getModInputChannel() + numSources + k, false);
    }

    QXVModulationManager::ModulationInfo removeModulation(int index, int k) override
    {
        auto* p = parameter(index);
        if (p == nullptr || !p->isModulatable())
            return {};
        // Taken before anything is reset: getModulation gives an empty record once the connection
        // is gone, and the caller needs the old settings.
        const auto record = getModulation(index, k);
        auto tree = state(*p);
        tree.setProperty(p->getModulationPropertyId(0, k), 0.0f, nullptr);
        tree.setProperty(p->getModulationPropertyId(3, k), 0.0f, nullptr);
        tree.setProperty(p->getModulationPropertyId(1, k), false, nullptr);
        tree.setProperty(p->getModulationPropertyId(2, k), false, nullptr);
        graph().removeConnection(k + 3, 0, p->getModuleNumber(), p->getModInputChannel() + k, false);
        p->sendModulatorConnectionChangedMessage(k);
        ++removedModulations;
        return record;
    }

    // Answers from the graph's connections alone, in ascending source order. Stored amounts play
    // no part, so a source with amount 0 is still listed while it is connected.
    std::vector<int> getConnectedModulators(int index) override
    {
        std::vector<int> sources;
        auto* p = parameter(index);
        if (p == nullptr || !p->isModulatable())
            return sources;
        for (int k = 0; k < numSources; ++k)
            if (graph().isConnected(k + 3, 0, p->getModuleNumber(), p->getModInputChannel() + k))
                sources.push_back(k);
        return sources;
    }

    bool canAddModulation(int index, int k) override
    {
        auto* p = parameter(index);
        if (p == nullptr || refusedSources.count(k) > 0)
            return false;
        // The first test refuses a routing that exists already. The second names the parameter's
        // module first and the source second, the opposite direction to the link being asked
        // about.
        if (graph().isConnected(k + 3, 0, p->getModuleNumber(), p->getModInputChannel() + k) ||
            graph().areNodesConnected(p->getModuleNumber(), k + 3))
            return false;
        // A grouped source only while it is its group's selected node.
        const auto* source = graph().getNode(k + 3);
        const auto* group = source != nullptr ? graph().getProcessorGroup(source->processorGroupId) : nullptr;
        // A source without a node or without a group passes. With a group, source 4 is accepted
        // only while module 7 is the selected node.
        return group == nullptr || group->getSelectedNodeModuleNumber() == k + 3;
    }

    // The connection decides whether a record exists; the properties only fill it in. Property
    // kinds are 0 amount, 1 bypass, 2 bipolar, 3 remap skew and 4 depth range, the same numbers
    // the setters pass to write. A property that was never set reads as 0 or false.
    QXVModulationManager::ModulationInfo getModulation(int index, int k) override
    {
        auto* p = parameter(index);
        if (p == nullptr || !p->isModulatable() ||
            !graph().isConnected(k + 3, 0, p->getModuleNumber(), p->getModInputChannel() + k))
            return {};
        const auto tree = state(*p);
        QXVModulationManager::ModulationInfo record;
        record.valid = true;
        record.modulatorIndex = k;
        record.parameterIndex = index;
        record.amount = static_cast<float>(tree.getProperty(p->getModulationPropertyId(0, k), 0.0f));
        record.bypass = static_cast<bool>(tree.getProperty(p->getModulationPropertyId(1, k), false));
        record.biPolar = static_cast<bool>(tree.getProperty(p->getModulationPropertyId(2, k), false));
        record.remapSkew = static_cast<float>(tree.getProperty(p->getModulationPropertyId(3, k), 0.0f));
        record.depth.depthRange =
            static_cast<float>(tree.getProperty(p->getModulationPropertyId(4, k), 0.0f));
        const int depthModule =
            graph().getInputSource(p->getModuleNumber(), p->getModInputChannel() + numSources + k);
        // Sources start at module 3, so a lower result means that no source drives the depth.
        // Module 10 gives depth modulator 7; without a source the index is -1.
        record.depth.hasDepth = depthModule >= 3;
        record.depth.depthModulatorIndex = record.depth.hasDepth ? depthModule - 3 : -1;
        return record;
    }

    void setModAmount(int index, int k, float value) override { write(index, 0, k, value); }
    void setModBypass(int index, int k, bool value) override { write(index, 1, k, value); }
    void setModBiPolar(int index, int k, bool value) override { write(index, 2, k, value); }
    void setModRemapSkew(int index, int k, float value) override
    {
        // The skew is the one setting limited on the way in: 1.5 is stored as 1. The other setters
        // store their value as given.
        write(index, 3, k, juce::jlimit(-1.0f, 1.0f, value));
    }
    void setDepthModRange(int index, int k, float value) override { write(index, 4, k, value); }

    // Sources that canAddModulation refuses whatever else holds.
    std::set<int> refusedSources;
    // Calls that got past the parameter check, not routings that exist now; getConnectedModulators
    // tells those.
    int addedModulations = 0;
    int removedModulations = 0;

private:
    QXVParameter* parameter(int index) const
    {
        return processorInterface->getParameterManager()->getParameter(index);
    }
    QXVAudioGraphManagerInterface& graph() const { return *processorInterface->getAudioGraphManager(); }
    // A ValueTree is a handle to shared data, so writing through the returned copy changes the
    // node's own state. Without a node the result is an invalid tree, on which reads give their
    // defaults.
    juce::ValueTree state(const QXVParameter& p) const
    {
        auto* node = graph().getNode(p.getModuleNumber());
        return node != nullptr ? node->nodeState : juce::ValueTree();
    }
    // Doesn't ask whether the routing exists. A setting written before the connection is made
    // stays in the state and shows up in getModulation once the source is connected.
    void write(int index, int kind, int k, const juce::var& value)
    {
        if (auto* p = parameter(index))
            state(*p).setProperty(p->getModulationPropertyId(kind, k), value, nullptr);
    }
};

// Sub-presets as the sub-preset actions build and apply them: the node state
// without its routing settings and the module's parameter values.
class FakeSubPresetActions : public QXVSubPresetActions
{
public:
    explicit FakeSubPresetActions(QXVProcessorInterface* processor) : QXVSubPresetActions(processor) {}

    LoadFunction getStandardSubPresetLoadFunction(int moduleNumber) override
    {
        auto* processor = processorInterface;
        // The function holds plain pointers to the processor and to this object, so it must not be
        // called after either is destroyed. The node is looked up at call time, which lets the
        // function outlast a rebuilt graph.
        return [processor, moduleNumber, this](const juce::ValueTree& tree)
        {
            // Recorded before the node is looked up, so a load that returns false is listed too.
            loadedModules.push_back(moduleNumber);
            auto* node = processor->getAudioGraphManager()->getNode(moduleNumber);
            if (node == nullptr)
                return false;
            // The state goes in first, then the parameter values, and applyStateTree last so that
            // the node sees both. A tree without a Parameters child leaves the values as they are.
            node->loadState(tree.getChildWithName("Node_State"), false);
            const auto values = tree.getChildWithName("Parameters");
            if (values.isValid())
                processor->getParameterManager()->setModuleState(values, moduleNumber);
            node->applyStateTree(false);
            return true;
        };
    }

    juce::ValueTree createSubPresetTree(int moduleNumber, const juce::String& name) override
    {
        auto* node = processorInterface->getAudioGraphManager()->getNode(moduleNumber);
        if (node == nullptr)
            return {};
        // The name is written into the live node, not just the result, and before the copy is
        // taken so that the sub-preset carries it as well.
        node->nodeState.setProperty(QXVNodeStateIds::subPresetName(), name, nullptr);
        juce::ValueTree tree(node->nodeState.getType());
        tree.appendChild(juce::ValueTree("Meta"), nullptr);
        // A deep copy: stripping the five routing properties per source below leaves the node's
        // own modulation untouched.
        auto copy = node->nodeState.createCopy();
        for (auto* p : node->parameterHandler->parameters)
            if (p != nullptr && p->isModulatable())
                for (int k = 0; k < QXVNodeHandler_Parameters::numModulationSources; ++k)
                    for (int kind = 0; kind < 5; ++kind)
                        copy.removeProperty(p->getModulationPropertyId(kind, k), nullptr);
        // A tree's type is fixed when it is made, so the content moves into a new tree of the type
        // that the load function looks for.
        juce::ValueTree nodeStateCopy("Node_State");
        nodeStateCopy.copyPropertiesAndChildrenFrom(copy, nullptr);
        tree.appendChild(nodeStateCopy, nullptr);
        tree.appendChild(processorInterface->getParameterManager()->getModuleState(moduleNumber), nullptr);
        return tree;
    }

    // Module numbers in call order, with repeats.
    std::vector<int> loadedModules;
};

// Puts the sub-preset double in place of the actions, so code that goes through the preset manager
// reaches it.
class FakePresetManager : public QXVPresetManager
{
public:
    explicit FakePresetManager(QXVProcessorInterface* processor) : QXVPresetManager(processor)
    {
        auto owned = std::make_unique<FakeSubPresetActions>(processor);
        // The pointer is taken before the move empties the unique_ptr. The manager owns the object
        // from then on, and this pointer is valid only while the manager keeps it.
        actions = owned.get();
        setSubPresetActions(std::move(owned));
    }
    FakeSubPresetActions* actions = nullptr;
};

// Message-bus posts of one name, in order of delivery.
class PostedMessages : public QXVMessageListener
{
public:
    PostedMessages(QXVProcessorInterface* processor, std::initializer_list<const char*> names)
        : QXVMessageListener(processor)
    {
        for (const auto* name : names)
            listenForMessage(name);
    }
    // Stores a copy, so the entries stay readable after delivery. Messages of several names share
    // one list.
    void handleMessage(const QXVMessage* message) override { received.push_back(*message); }
    std::vector<QXVMessage> received;
};

// The plug-in's processor as far as the graph reads it: its rate and block size.
class HostRateProcessor : public QXVProcessorNodeDeepBase
{
public:
    HostRateProcessor() : QXVProcessorNodeDeepBase(BusesProperties()) {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

// A processor interface whose graph manager is a real one, with the 1,533
// host parameters, a session tree and the doubles above.
class GraphServices : public FakeProcessorInterface
{
public:
    // The parameters must exist before buildEngine, since registerParameters uses each one without
    // a null check.
    GraphServices()
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        parameters.createParameters();
    }

    juce::AudioProcessor* getProcessor() override { return &processor; }
    QXVAudioGraphManagerInterface* getAudioGraphManager() override { return graph.get(); }
    QXVParameterManager* getParameterManager() override { return &parameters; }
    QXVModulationManager* getModulationManager() override { return &modulation; }
    QXVPresetManager* getPresetManager() override { return &presets; }
    QXVAnalyticsManager* getAnalyticsManager() override { return &analytics; }
    QXVSessionInfo* getSessionInfo() override { return &session; }
    void fadeOutOutput() override { ++fadeOuts; }
    void fadeInOutput() override { ++fadeIns; }

    // The engine-shaped graph of test nodes with its parameters registered
    // (before the modulation links are made) and 41 per-voice values on every
    // modulation source.
    void buildEngine(int modulationLinks = 200)
    {
        // The builder clears the graph first and runs the callback between the fixed wiring and
        // the links, so each modulation link meets nodes that know their parameters.
        buildEngineShapedGraph(*graph, modulationLinks, this, [this] { registerParameters(); });
        // Modules 3 to 49 are the sources k = 0 to 46, each with its output at module k + 3.
        for (int module = 3; module <= 49; ++module)
        {
            auto& voices = *graph->getNode(module)->voicedModsHandler;
            voices.voiceValues.assign(41, 0.0f);
            voices.voiceStartValues.assign(41, 0.0f);
        }
    }

    // One registration pass over all 1,533 parameters.
    void registerParameters()
    {
        // One cache serves the whole pass and ends with it.
        QXVModulationIdCache cache;
        for (int index = 0; index < QXVModuleIds::numParameters; ++index)
        {
            auto* p = parameters.getParameter(index);
            // A parameter whose module has no node is passed over, so the pass also works on a
            // partly filled graph.
            if (auto* node = graph->getNode(p->getModuleNumber()))
                node->parameterHandler->registerParameter(p->getLocalIndex(), p, cache);
        }
    }

    // The row isn't checked: it must be below the module's parameter count. The parameter still
    // belongs to the manager.
    QXVParameter& parameterOf(int module, int row) const
    {
        return *parameters.getModuleParameters(module)[static_cast<size_t>(row)];
    }

    HostRateProcessor processor;
    // The managers receive this object while later members don't exist yet, so their constructors
    // must not call back for the graph. Members are built in the order written and destroyed in
    // reverse.
    QXVSessionInfo session{this};
    QXVParameterManager parameters{this};
    FakeModulationManager modulation{this};
    FakePresetManager presets{this};
    QXVAnalyticsManager analytics{this};
    // Fades are only counted, so a test can compare how many went out with how many came back in.
    std::atomic<int> fadeOuts{0}, fadeIns{0};
    // Destroyed first: its nodes' handlers point at the parameters.
    std::unique_ptr<QXVAudioGraphManager> graph = std::make_unique<QXVAudioGraphManager>(this);
};
} // namespace tessaly::test
