#pragma once

#include "nodes/QXVEngineNode.h"

// A stereo pass-through (type 2): the rack's input and output and each effect
// slot's input, empty effect and output. Two audio inputs, two outputs, no
// parameters; the audio passes unchanged. It keeps the four level entries of
// its kind (input and output, left and right), which stay at 0.
class QXVStereoSendNode final : public QXVEngineNode
{
public:
    static constexpr int nodeTypeNumber = 2;

    QXVStereoSendNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    // No tail: silent input gives silent output.
    bool isSilentForSilentInput() const noexcept override { return true; }
    bool rendersOnlyInSignalPath() const noexcept override { return true; }

protected:
    // The buffer's first two channels are the inputs and stay as they are.
    void renderBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override {}
};
