/*
 * Feeds one parameter value to the block's output channel, to each voice through the note-start
 * and advance callbacks, and to a one-entry value list on resync. The callbacks capture this node
 * and go through its voice handler, which must therefore exist before they are installed.
 */
#include "QXVMacroNode.h"

#include "core/QXVTextCase.h"

QXVMacroNode::QXVMacroNode(int module, QXVProcessorInterface* processor)
    : QXVEngineNode(module, nodeTypeNumber, processor)
{
    // Room for the one entry resyncToHost pushes, so its clear and push_back need not allocate.
    outputValues.reserve(1);
    bindCachedState();
    installVoiceCallbacks();
}

void QXVMacroNode::installVoiceCallbacks()
{
    auto& voices = *voicedModsHandler;
    voices.onSetNumVoices = [](int) {};
    voices.onResetVoices = [] {};
    voices.onNoteStarted = [this](int voice, const juce::MPENote&, const QXVVoiceNoteOnState&)
    { voicedModsHandler->storeStartValue(voice, getMacroValue()); };
    voices.onNoteReleased = [](int, const juce::MPENote&) {};
    voices.onVoiceStopped = [](int, const juce::MPENote&) {};
    voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo&)
    { voicedModsHandler->storeVoiceValue(voice, getMacroValue()); };
    voices.onCopyVoiceState = [](int, int) {};
}

void QXVMacroNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const int n = buffer.getNumSamples();
    if (float* out = outputChannel(buffer, 0))
        juce::FloatVectorOperations::fill(out, getMacroValue(), n);
    auto& voices = *voicedModsHandler;
    // Resets every voice's entry, sounding or not, so a value written there earlier does not
    // outlast this call.
    std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
}

void QXVMacroNode::resyncToHost()
{
    outputValues.clear();
    outputValues.push_back(getMacroValue());
}

juce::String QXVMacroNode::getModuleDisplayName()
{
    const auto base = QXVEngineNode::getModuleDisplayName();
    static const juce::Identifier nameKey("MacroName");
    // Without a stored name the base name takes its place and goes through the same casing and
    // trimming, so the comparison below then yields the base alone if these leave it unchanged.
    const auto stored = nodeState.hasProperty(nameKey) ? nodeState.getProperty(nameKey).toString() : base;
    const auto name = toTitleCase(stored, true, true).trim();
    return name == base ? base : base + " - " + name;
}
