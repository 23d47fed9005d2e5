/*
 * Describes the destination menu as a list of groups, each holding module numbers and a name
 * prefix; the menu itself turns them into parameter entries when it is rebuilt. Exclusions go in
 * first, then the fixed groups, then one group per effect node. After a separator, a second pass
 * over the same nodes sorts the modulators into five groups by their class.
 */
#include "QXVModMatrixDestinationGroups.h"

#include "constants/QXVNodeStateIds.h"
#include "graph/QXVProcessorNodeBase.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVEffectNode.h"
#include "nodes/QXVMacroNode.h"
#include "nodes/QXVSynthClickableEnvelopeNode.h"
#include "nodes/QXVSynthEnvelopeFollowerNode.h"
#include "nodes/QXVSynthMorphingLFONode.h"
#include "parameters/QXVParameterLayout.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/modulation/QXVModMatrixListBox.h"

namespace
{
constexpr int midiManipulatorModule = 51;
constexpr int synthModule = 52;
constexpr int synthOutputModule = 172;

// The amp envelope's release curve and level, and the keyboard's pitch bend.
constexpr int neverDestinations[] = {11, 12, 175};

// The title is what the menu shows, while the prefix filters parameter names. Passing {} gives an
// empty prefix, which lets every name through.
QXVModMatrixDestinationGroup group(const juce::String& title, const juce::String& prefix,
                                   std::initializer_list<int> modules)
{
    QXVModMatrixDestinationGroup g;
    g.title = title;
    g.matchPrefix = prefix;
    for (int m : modules)
        g.modules.add(m);
    return g;
}

// Every effect kind's node is an effect node.
bool isEffectNode(QXVProcessorNodeBase* node)
{
    return dynamic_cast<QXVEffectNode*>(node) != nullptr;
}
} // namespace

void buildModMatrixDestinationGroups(QXVModMatrixDestinationMenu& menu, QXVAudioGraphManagerInterface& graph)
{
    for (int p : neverDestinations)
        menu.excludeParameter(p);

    // "Global" lists the output node's parameters too.
    menu.addGroup(group("Global", "Global", {synthModule, synthOutputModule}));
    // These sections all belong to the one synth module and are told apart only by how their
    // parameters' display names begin, so renaming a parameter can move it out of its section.
    for (const char* section : {"Osc A", "Osc B", "Granular", "Sub", "Sampler"})
        menu.addGroup(group(section, section, {synthModule}));
    menu.addGroup(group("Filters", "Filter", {synthModule}));
    menu.addGroup(group("Engine", "Engine", {synthModule}));
    menu.addGroup(group("Arp & Chord", {}, {midiManipulatorModule}));

    const auto nodes = graph.getAllNodes();
    // An effect without parameters gets no group.
    for (auto* node : nodes)
        if (node != nullptr && isEffectNode(node) && !parameterIndexesForModule(node->moduleNumber).isEmpty())
            menu.addGroup(group(moduleDisplayNameForNumber(node->moduleNumber), {}, {node->moduleNumber}));

    menu.addSeparator();

    QXVModMatrixDestinationGroup macros = group("Macro", {}, {}), envelopes = group("Envelope", {}, {}),
                                 lfos = group("LFO", {}, {}), curves = group("Curve", {}, {}),
                                 followers = group("Follower", {}, {});
    for (auto* node : nodes)
    {
        if (node == nullptr)
            continue;
        // A node lands in the first kind that matches and in no other; a node of none of these
        // kinds is left out.
        if (dynamic_cast<QXVMacroNode*>(node) != nullptr)
            macros.modules.add(node->moduleNumber);
        else if (dynamic_cast<QXVADSRNode*>(node) != nullptr)
            envelopes.modules.add(node->moduleNumber);
        else if (dynamic_cast<QXVSynthMorphingLFONode*>(node) != nullptr)
            lfos.modules.add(node->moduleNumber);
        else if (dynamic_cast<QXVSynthClickableEnvelopeNode*>(node) != nullptr)
            curves.modules.add(node->moduleNumber);
        else if (dynamic_cast<QXVSynthEnvelopeFollowerNode*>(node) != nullptr)
            followers.modules.add(node->moduleNumber);
    }
    // Added even when no module was found, since the menu shows no group that ends up without
    // entries.
    for (const auto* g : {&macros, &envelopes, &lfos, &curves, &followers})
        menu.addGroup(*g);
}
