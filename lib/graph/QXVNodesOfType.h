#pragma once

#include "graph/QXVProcessorNodeBase.h"

// The nodes of the list that are of class T, in list order (for the graph
// manager's getAllNodes, ascending module number).
template <typename T> juce::Array<T*> nodesOfType(const juce::Array<QXVProcessorNodeBase*>& nodes)
{
    juce::Array<T*> found;
    for (auto* node : nodes)
        if (auto* typed = dynamic_cast<T*>(node))
            found.add(typed);
    return found;
}
