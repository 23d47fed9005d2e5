/*
 * Builds one section of the preset state from the audio graph: group states, group bank states or
 * the properties of the nodes. The building runs either on the message thread or under its lock,
 * so the graph is not read while that thread changes it. Without a processor or graph the section
 * is an empty tree with the right name.
 */
#include "QXVPresetStateSections.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVModuleIds.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace
{
constexpr int highestModuleNumber = 175;

void buildSection(QXVProcessorInterface* processor, juce::ValueTree& tree, int section)
{
    using namespace QXVDefaultContent::PresetSection;
    const auto& names = QXVDefaultContent::presetStateSectionNames();
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    if (section == processorGroupStates)
    {
        tree = graph != nullptr ? graph->getProcessorGroupStates() : juce::ValueTree(names[processorGroupStates]);
        return;
    }
    if (section == processorGroupBankStates)
    {
        tree = graph != nullptr ? graph->getProcessorGroupBankStates()
                                : juce::ValueTree(names[processorGroupBankStates]);
        return;
    }
    // Reached for any section value other than the two handled above.
    tree = juce::ValueTree(names[nodeProperties]);
    if (graph == nullptr)
        return;
    for (const int module : graph->getNodeModuleNumbers())
    {
        // Must come before getNodeStateTree below, so that the copy is taken from the prepared
        // state.
        graph->prepareNodeStateForSave(module);
        juce::ValueTree child(presetStateNodeName(module));
        // Copies into a new tree because a ValueTree can have one parent only, and because the
        // child needs the module's name as its type.
        child.copyPropertiesAndChildrenFrom(graph->getNodeStateTree(module), nullptr);
        tree.appendChild(child, nullptr);
    }
}
} // namespace

juce::String presetStateNodeName(int moduleNumber)
{
    // 0 and 176 both give "ERROR", as does a number in range that has no ID.
    if (moduleNumber < 1 || moduleNumber > highestModuleNumber)
        return "ERROR";
    const auto id = QXVModuleIds::moduleIdForNumber(moduleNumber);
    return id.isNotEmpty() ? id : juce::String("ERROR");
}

bool buildPresetStateSection(QXVProcessorInterface* processor, juce::ValueTree& tree, int section)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        buildSection(processor, tree, section);
        return true;
    }
    // Waits for the message thread unless the pool job (or thread) running
    // this is asked to stop first.
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    // On a thread that JUCE did not create, getCurrentThread() is null and the wait cannot be
    // cancelled.
    const auto lock = job != nullptr ? std::make_unique<juce::MessageManagerLock>(job)
                                     : std::make_unique<juce::MessageManagerLock>(juce::Thread::getCurrentThread());
    // The tree is untouched here, so false means nothing was built.
    if (!lock->lockWasGained())
        return false;
    buildSection(processor, tree, section);
    return true;
}
