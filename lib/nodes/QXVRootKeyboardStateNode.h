#pragma once

#include "nodes/QXVEngineNode.h"

// The keyboard state (module 50, type 24): the host's MIDI comes in here and
// goes on to the six MIDI modulators. Its two parameters (pitch bend and mod
// wheel) take their slots; it has no state keys. The note bookkeeping of the
// on-screen keyboard is not built yet: MIDI passes unchanged.
class QXVRootKeyboardStateNode final : public QXVEngineNode
{
public:
    QXVRootKeyboardStateNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    juce::MidiKeyboardState keyboardState;

protected:
    void renderBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) noexcept override {}
};
