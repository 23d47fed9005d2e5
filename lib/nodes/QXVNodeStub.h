#pragma once

#include "nodes/QXVEngineNode.h"

// What a stand-in node puts on its outputs.
enum class QXVStubOutput
{
    silence,    // every output channel silent
    passStereo, // channels 0 and 1 pass through unchanged (in place)
};

// The stand-in of a node kind whose own processing is not built yet: the
// kind's type number, bus layout, parameter slots and state keys (bound at
// construction), a full parameter refresh every block, and outputs that are
// silent or pass the stereo pair through (a pass-through rests while its
// input is silent).
template <int NodeType, QXVStubOutput Output> class QXVNodeStub : public QXVEngineNode
{
public:
    static constexpr int nodeTypeNumber = NodeType;

    QXVNodeStub(int moduleNumber, QXVProcessorInterface* processorInterface)
        : QXVEngineNode(moduleNumber, NodeType, processorInterface)
    {
        bindCachedState();
    }

    // A pass-through has no tail; a silent stand-in's output does not depend
    // on its input, so it keeps running like the node it stands for.
    bool isSilentForSilentInput() const noexcept override { return Output == QXVStubOutput::passStereo; }

protected:
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept override
    {
        if constexpr (Output == QXVStubOutput::silence)
            clearOutputs(buffer);
        else
            clearOutputs(buffer, juce::jmin(2, kind.audioInputs));
    }
};
