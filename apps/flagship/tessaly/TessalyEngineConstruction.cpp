#include "TessalyEngineConstruction.h"

#include "constants/QXVModuleIds.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVGraddoShifterNode.h"
#include "nodes/QXVNodeKinds.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "services/QXVProcessorInterface.h"

#include <array>
#include <memory>

namespace
{
constexpr int midi = BrenvikAudio::midiChannelIndex;

using IO = BrenvikAudio::AudioProcessorGraph::AudioGraphIOProcessor;

// The processor of one module of the plan, made with the module number and the processor interface.
std::unique_ptr<juce::AudioProcessor> makeModule(int module, QXVProcessorInterface* p)
{
    switch (module)
    {
    case 1:
        return std::make_unique<IO>(IO::audioInput);
    case 2:
        return std::make_unique<IO>(IO::midiInput);
    case 174:
        return std::make_unique<IO>(IO::audioOutput);
    case 175:
        return std::make_unique<IO>(IO::midiOutput);
    default:
        break;
    }
    if (const auto* kind = QXVNodeKinds::find(QXVNodeKinds::engineNodeType(module)))
        return kind->create(module, p);
    return {};
}

// A construction step the graph refused: an assertion in debug builds, an
// ERROR line in the log, and construction goes on.
void reportRefusal(QXVProcessorInterface* processor, const juce::String& text)
{
    jassertfalse;
    if (processor != nullptr)
        processor->log() << QXVLogLevel::ERROR << "Engine construction: " << text;
    else
        writeLogLineDirect("Engine construction: " + text, QXVLogLevel::ERROR);
}

juce::String describeEnd(int module, int channel)
{
    return juce::String(module) + ":" + (channel == midi ? juce::String("MIDI") : juce::String(channel));
}
} // namespace

std::vector<TessalyRegistrationEntry> deriveRegistrationEntries(const QXVParameterManager& parameters)
{
    std::vector<TessalyRegistrationEntry> entries;
    const int count = parameters.getNumParameters();
    entries.reserve(static_cast<size_t>(juce::jmax(0, count)));
    for (int index = 0; index < count; ++index)
    {
        if (const auto* p = parameters.getParameter(index))
            entries.push_back({p->getModuleNumber(), index, p->getLocalIndex()});
        else
            entries.push_back({-1, index, -1});
    }
    return entries;
}

//==============================================================================
void QXVAudioGraphManager::_registerParameters()
{
    registrationReport = {};
    auto* parameters = processorInterface != nullptr ? processorInterface->getParameterManager() : nullptr;
    if (parameters == nullptr)
    {
        reportRefusal(processorInterface, "no parameter manager; no parameter is registered");
        return;
    }

    QXVModulationIdCache cache;
    std::array<QXVProcessorNodeBase*, QXVNodeKinds::numNodeTypes> firstOfType{};
    int lookedUp = -1;
    QXVProcessorNodeBase* node = nullptr;
    for (const auto& entry : deriveRegistrationEntries(*parameters))
    {
        // One lookup per run of a module's entries; modules without parameters are never looked up.
        if (entry.moduleNumber != lookedUp)
        {
            lookedUp = entry.moduleNumber;
            node = entry.moduleNumber > 0 ? getNode(entry.moduleNumber) : nullptr;
            // The nodes of one type register the same names in the same rows: one name table serves them all.
            if (node != nullptr && node->nodeType >= 0 && node->nodeType < QXVNodeKinds::numNodeTypes)
            {
                auto*& first = firstOfType[static_cast<size_t>(node->nodeType)];
                if (first == nullptr)
                {
                    first = node;
                    node->parameterHandler->shareProcessNameTable();
                }
                else if (first != node)
                    node->parameterHandler->shareNameTable(*first->parameterHandler);
            }
        }
        auto* parameter = parameters->getParameter(entry.globalIndex);
        const int slots = node != nullptr ? node->parameterHandler->getNumRows() : 0;
        if (node == nullptr || parameter == nullptr || entry.localIndex < 0 || entry.localIndex >= slots)
        {
            ++registrationReport.skipped;
            reportRefusal(processorInterface,
                          "parameter " + juce::String(entry.globalIndex) + " skipped: " +
                              (parameter == nullptr ? juce::String("no such parameter")
                               : node == nullptr    ? "no node " + juce::String(entry.moduleNumber)
                                                    : "slot " + juce::String(entry.localIndex) + " of node " +
                                                       juce::String(entry.moduleNumber) + " is past its " +
                                                       juce::String(slots) + " slots"));
            continue;
        }
        node->parameterHandler->registerParameter(entry.localIndex, parameter, cache);
        ++registrationReport.registered;
    }
    registrationReport.namesBuilt = static_cast<int>(cache.size());
    // Later instances take these tables instead of building their own.
    for (auto* first : firstOfType)
        if (first != nullptr)
            first->parameterHandler->leaveProcessNameTable();
}

void QXVAudioGraphManager::_buildEngineGraph()
{
    // The groups and the bank point at nodes: they go before the nodes do.
    clearEngine();

    // Every module under its own number, in ascending order.
    for (int module = 1; module <= QXVModuleIds::numModules; ++module)
    {
        auto processor = makeModule(module, processorInterface);
        if (processor == nullptr ||
            addNode(std::move(processor), static_cast<juce::uint32>(module)) == nullptr)
            reportRefusal(processorInterface, "module " + juce::String(module) + " was refused by the graph");
    }

    // Nine modulation slots, nine effect slots and the rack that chains the
    // latter; they wire themselves, and their links are checked here: the rack
    // input into slot A, each bypassed slot's input into its output, each slot
    // into the next, slot I into the rack output.
    buildEngineProcessorGroups();
    const auto verifyPair = [this](int source, int destination)
    {
        for (int channel = 0; channel < 2; ++channel)
            if (!isConnected(source, channel, destination, channel))
                reportRefusal(processorInterface, "connection " + describeEnd(source, channel) + " -> " +
                                                      describeEnd(destination, channel) +
                                                      " of the effect rack is missing");
    };
    verifyPair(53, 54);
    for (int k = 0; k < QXVModuleIds::numEffectSlots; ++k)
    {
        const int input = 54 + QXVModuleIds::effectSlotStride * k;
        verifyPair(input, input + 12);
        verifyPair(input + 12, k + 1 < QXVModuleIds::numEffectSlots ? input + 13 : 171);
    }

    _registerParameters();

    static const char* const macroNames[] = {"Macro 1", "Macro 2", "Macro 3", "Macro 4"};
    for (int m = 0; m < 4; ++m)
        if (auto* macro = getNode(3 + m); macro != nullptr && macro->nodeState.isValid())
            macro->nodeState.setProperty("MacroName", macroNames[m], nullptr);

    // The fixed connections, each checked.
    const auto connect =
        [this](int source, int sourceChannel, int destination, int destinationChannel, bool stereo)
    {
        for (int pair = 0; pair < (stereo ? 2 : 1); ++pair)
        {
            const int s = sourceChannel == midi ? midi : sourceChannel + pair;
            const int d = destinationChannel == midi ? midi : destinationChannel + pair;
            addConnection(source, s, destination, d, false);
            if (!isConnected(source, s, destination, d))
                reportRefusal(processorInterface, "connection " + describeEnd(source, s) + " -> " +
                                                      describeEnd(destination, d) +
                                                      " was refused by the graph");
        }
    };

    setRebuildEnabled(false);
    // MIDI: host into the keyboard state, on to the six MIDI modulators, lift
    // into the manipulator, the manipulator into the synth and to the host.
    connect(2, midi, 50, midi, false);
    for (int module : {44, 45, 47, 46, 48, 49})
        connect(50, midi, module, midi, false);
    connect(49, midi, 51, midi, false);
    connect(51, midi, 52, midi, false);
    connect(51, midi, 175, midi, false);
    // The host's MIDI also reaches every slot's LFO and drawn curve, whose
    // global outputs restart at a note-on while no voice plays. (From the
    // graph's input, so that no node they modulate feeds them.)
    for (int slot = 1; slot <= 9; ++slot)
        for (int module : {4 * slot + 5, 4 * slot + 6})
            connect(2, midi, module, midi, false);
    // Audio: the synth's mix into the rack, its direct-out pair past it, the
    // rack into the output stage, the output stage and the preview to the host.
    connect(52, 0, 53, 0, true);
    connect(52, 2, 172, 2, true);
    connect(171, 0, 172, 0, true);
    connect(172, 0, 174, 0, true);
    connect(173, 0, 174, 0, true);
    // The plug-in's input: into every follower and every shifter's sidechain.
    for (auto* node : getAllNodes())
    {
        if (dynamic_cast<QXVSynthEnvelopeFollowerNode*>(node) != nullptr)
            connect(1, 0, node->moduleNumber, 0, true);
        else if (dynamic_cast<QXVGraddoShifterNode*>(node) != nullptr)
            connect(1, 0, node->moduleNumber, 2, true);
    }
    setRebuildEnabled(true);

    // What a stored state without its connections restores.
    captureDefaultWiring();
}
