/*
 * Copies the audio graph's node, group and bank states into the caller's tree, one section per
 * call. buildPresetStateSection settles when the live trees may be read: the message thread builds
 * at once, while another thread first tries to get the message manager lock in short waits. Every
 * successful way ends in buildSection, which replaces the tree it is given. On a false answer
 * buildSection has not run, so the caller's tree is as it was.
 */
#include "QXVPresetStateSections.h"

#include "constants/QXVDefaultContent.h"
#include "constants/QXVModuleIds.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

#include "core/QXVMessageThread.h"

#include <juce_events/juce_events.h>

#include <cmath>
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
        tree = graph != nullptr ? graph->getProcessorGroupStates()
                                : juce::ValueTree(names[processorGroupStates]);
        return;
    }
    if (section == processorGroupBankStates)
    {
        tree = graph != nullptr ? graph->getProcessorGroupBankStates()
                                : juce::ValueTree(names[processorGroupBankStates]);
        return;
    }
    tree = juce::ValueTree(names[nodeProperties]);
    if (graph == nullptr)
        return;
    for (const int module : graph->getNodeModuleNumbers())
    {
        // Comes before the copy: the child is a snapshot, and what the node writes into its state
        // afterwards would be missing from it.
        graph->prepareNodeStateForSave(module);
        juce::ValueTree child(presetStateNodeName(module));
        // Copies the content but not the type, so the child keeps its module name. The live tree
        // itself is not appended, as a ValueTree can have only one parent.
        child.copyPropertiesAndChildrenFrom(graph->getNodeStateTree(module), nullptr);
        tree.appendChild(child, nullptr);
    }
}
} // namespace

juce::String presetStateNodeName(int moduleNumber)
{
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
    // Waits for the message thread in slices, for at most
    // presetStateLockTimeoutMs in all, and gives up sooner when the pool job
    // (or thread) running this is asked to stop. A thread that holds the lock
    // already has it at once.
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    auto* thread = juce::Thread::getCurrentThread();
    // Either pointer may be null, as on a thread JUCE did not start; then only the deadline ends
    // the wait.
    const auto stopAsked = [job, thread]
    { return (job != nullptr && job->shouldExit()) || (thread != nullptr && thread->threadShouldExit()); };
    const double deadline = juce::Time::getMillisecondCounterHiRes() + presetStateLockTimeoutMs;
    for (;;)
    {
        if (stopAsked())
            return false;
        const double left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            return false;
        // Short slices let the stop request be looked at again between waits. With 2000 ms left
        // the slice is 50, with 12.3 ms left it is 13; rounding up keeps 0.4 ms from becoming 0.
        const qxv::QXVBoundedMessageLock lock(juce::jlimit(1, 50, static_cast<int>(std::ceil(left))));
        if (lock.isLocked())
        {
            buildSection(processor, tree, section);
            return true;
        }
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        {
            // No message thread at all: nothing else owns the trees.
            buildSection(processor, tree, section);
            return true;
        }
    }
}
