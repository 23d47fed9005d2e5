/*
 * Looks modules up through the processor's graph manager, treating a missing processor, graph or
 * node alike.
 */
#include "QXVNodeLookup.h"

#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

QXVProcessorNodeBase* QXVNodeLookup::node(int moduleNumber)
{
    auto* graph = processor != nullptr ? processor->getAudioGraphManager() : nullptr;
    auto* found = graph != nullptr ? graph->getNode(moduleNumber) : nullptr;
    if (found == nullptr)
        warnOnce(moduleNumber, "has no node");
    return found;
}

void QXVNodeLookup::warnOnce(int moduleNumber, const juce::String& problem)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Numbers outside the bitset share its end bits, so -5 uses bit 0 and 300 uses bit 255.
        const auto slot =
            static_cast<size_t>(juce::jlimit(0, static_cast<int>(warned.size()) - 1, moduleNumber));
        if (warned.test(slot))
            return;
        warned.set(slot);
    }
    // Logging starts after the guard's scope has ended, so the lock is not held meanwhile.
    if (processor != nullptr)
        processor->log() << QXVLogLevel::WARN << owner << ": module " << moduleNumber << " " << problem
                         << "; it is left out";
}
