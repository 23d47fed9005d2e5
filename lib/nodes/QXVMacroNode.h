#pragma once

#include "nodes/QXVEngineNode.h"

// A macro (modules 3 to 6): its one parameter, the macro amount, passed on
// unchanged as the global value on "MacroOut" and as every voice's value. Its
// user-given name ("MacroName") shows in its display name.
class QXVMacroNode final : public QXVEngineNode
{
public:
    static constexpr int nodeTypeNumber = 16;

    QXVMacroNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    // The macro amount as last refreshed.
    float getMacroValue() const noexcept { return getParameterValueArrayEntry(0); }

    // The module name, then " - " and the title-cased name unless the two are
    // equal. Message thread (reads the node state).
    juce::String getModuleDisplayName() override;
    void resyncToHost() override;
    // Its output is its value, which only a parameter change moves.
    bool restsWhileIdle() const noexcept override { return rowsAtRest(); }
    bool movesWhileResting() const noexcept override { return false; }

protected:
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    void installVoiceCallbacks();
};
