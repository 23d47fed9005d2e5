#pragma once

#include "graph/QXVProcessorNodeBase.h"

#include <bitset>
#include <mutex>

// The synth node's lookups of the graph's other nodes by module number. A
// module without a node, or with a node of another class than expected, gives
// null and is logged once (WARN) per lookup owner; nothing is dereferenced.
// Message thread (construction and prepare); never the audio thread.
class QXVNodeLookup
{
public:
    QXVNodeLookup(QXVProcessorInterface* processorInterface, const char* ownerName) noexcept
        : processor(processorInterface), owner(ownerName)
    {
    }

    QXVProcessorNodeBase* node(int moduleNumber);

    template <typename T> T* nodeAs(int moduleNumber, const char* className)
    {
        auto* found = node(moduleNumber);
        if (found == nullptr)
            return nullptr;
        auto* typed = dynamic_cast<T*>(found);
        if (typed == nullptr)
            warnOnce(moduleNumber, juce::String("is not a ") + className);
        return typed;
    }

private:
    void warnOnce(int moduleNumber, const juce::String& problem);

    QXVProcessorInterface* const processor;
    const char* const owner;
    std::mutex lock;
    std::bitset<256> warned;
};
