#include "QXVMidiModNodes.h"

QXVMidiModulatorNode::QXVMidiModulatorNode(int module, int type, QXVProcessorInterface* processor)
    : QXVEngineNode(module, type, processor)
{
}

void QXVMidiModulatorNode::installVoiceCallbacks()
{
    auto& voices = *voicedModsHandler;
    voices.onSetNumVoices = [this](int n) { setNumVoices(n); };
    voices.onResetVoices = [this] { resetVoices(); };
    voices.onNoteStarted = [this](int voice, const juce::MPENote&, const QXVVoiceNoteOnState&)
    { noteStarted(voice); };
    voices.onNoteReleased = [this](int voice, const juce::MPENote&) { noteReleased(voice); };
    voices.onVoiceStopped = [this](int voice, const juce::MPENote&) { voiceStopped(voice); };
    voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo&) { advanceVoice(voice); };
    voices.onCopyVoiceState = [this](int source, int target) { copyVoiceState(source, target); };
}

bool QXVMidiModulatorNode::isVoice(int voice) const noexcept
{
    return voice >= 0 && voice < static_cast<int>(voicedModsHandler->voiceValues.size());
}

void QXVMidiModulatorNode::setVoiceValuesToDefault() noexcept
{
    auto& voices = *voicedModsHandler;
    std::fill(voices.voiceValues.begin(), voices.voiceValues.end(), voices.idleValue);
    std::fill(voices.voiceStartValues.begin(), voices.voiceStartValues.end(), voices.idleValue);
}

void QXVMidiModulatorNode::setNumVoices(int numVoices)
{
    auto& voices = *voicedModsHandler;
    const auto n = static_cast<size_t>(juce::jmax(0, numVoices));
    voices.voiceCount = static_cast<int>(n);
    voices.voiceValues.assign(n, voices.idleValue);
    voices.voiceInputValues.assign(n, 0.0f);
    voices.lastVoiceValues.assign(n, 0.0f);
    voices.voiceStartValues.assign(n, voices.idleValue);
    voices.activeVoices.reset();
}

void QXVMidiModulatorNode::resetVoices()
{
    setVoiceValuesToDefault();
}

void QXVMidiModulatorNode::noteStarted(int) {}
void QXVMidiModulatorNode::noteReleased(int) {}
void QXVMidiModulatorNode::voiceStopped(int) {}
void QXVMidiModulatorNode::advanceVoice(int) {}

void QXVMidiModulatorNode::copyVoiceState(int source, int target)
{
    if (!isVoice(source) || !isVoice(target))
        return;
    auto& voices = *voicedModsHandler;
    voices.voiceValues[static_cast<size_t>(target)] = voices.voiceValues[static_cast<size_t>(source)];
    voices.voiceStartValues[static_cast<size_t>(target)] =
        voices.voiceStartValues[static_cast<size_t>(source)];
}

void QXVMidiModulatorNode::renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    // The MIDI stays in the buffer: the lift node, which produces MIDI, passes it on.
    clearOutputs(buffer);
}

//==============================================================================
void QXVMidiModulatorNode::finishConstruction()
{
    bindCachedState();
    installVoiceCallbacks();
    setNumLevelHistories(1);
}

QXVMidiModKeyTrackNode::QXVMidiModKeyTrackNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 18, processor)
{
    finishConstruction();
    setVoiceValuesToDefault();
}

QXVMidiModStrikeVelocityNode::QXVMidiModStrikeVelocityNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 19, processor)
{
    finishConstruction();
}

QXVMidiModGlidePitchNode::QXVMidiModGlidePitchNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 21, processor)
{
    finishConstruction();
}

QXVMidiModSlideModWheelNode::QXVMidiModSlideModWheelNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 20, processor)
{
    finishConstruction();
}

QXVMidiModPressureAfterTouchNode::QXVMidiModPressureAfterTouchNode(int module,
                                                                   QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 22, processor)
{
    finishConstruction();
}

QXVMidiModLiftNoteOffNode::QXVMidiModLiftNoteOffNode(int module, QXVProcessorInterface* processor)
    : QXVMidiModulatorNode(module, 23, processor)
{
    finishConstruction();
}
