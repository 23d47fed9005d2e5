#pragma once

// A constructed (unprepared) engine whose nodes the node tests look at, and
// the cached value of a state key as a node's audio code reads it.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVEngineNode.h"
#include "support/MessageLoop.h"
#include "support/ScopedTestFolders.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
struct EngineNodeRig
{
    EngineNodeRig() { runMessageLoopFor(20); }

    QXVEngineNode& node(int module)
    {
        auto* found = dynamic_cast<QXVEngineNode*>(processor.getGraph()->getNode(module));
        EXPECT_NE(found, nullptr) << module;
        return *found;
    }
    QXVParameter& parameter(int index) { return *processor.getParameterManager()->getParameter(index); }

    ScopedTestFolders folders;
    TessalyAudioProcessor processor;
};

// The cached value of a key in its read type (void for a key the node lacks).
inline juce::var cachedStateValue(const QXVEngineNode& node, const juce::String& key)
{
    const auto& set = node.getCachedState();
    const int row = set.indexOf(juce::Identifier(key));
    EXPECT_GE(row, 0) << key;
    if (row < 0)
        return {};
    switch (set.getKeys()[static_cast<size_t>(row)].readType)
    {
    case QXVValueType::Bool:
        return set.getBool(row);
    case QXVValueType::Int:
        return set.getInt(row);
    case QXVValueType::Real:
        return set.getFloat(row);
    case QXVValueType::Text:
        return set.getText(row);
    }
    return {};
}
} // namespace tessaly::test
