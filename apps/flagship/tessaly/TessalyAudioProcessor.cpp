#include "TessalyAudioProcessor.h"

#include "TessalyAudioProcessorEditor.h"
#include "TessalyBundledContentManager.h"

TessalyAudioProcessor::TessalyAudioProcessor()
{
    // After the engine graph: the manager reads the synth node's content.
    setBundledContentManager(std::make_unique<QXVBundledContentManager_Tessaly>(this));
    finishConstruction();
}

TessalyAudioProcessor::~TessalyAudioProcessor()
{
    // Before any part of the processor goes: pool threads may still call into
    // it, and then the message thread may (its timers and queued calls).
    stopBackgroundWork();
    holdMessageThreadForTeardown();
}

juce::AudioProcessorEditor* TessalyAudioProcessor::createEditor()
{
    // The editor's construction sets editorCreated.
    return new TessalyAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Hosts construct plug-ins on threads of their own while the plug-in's
    // message thread runs: the timers and queued calls the construction starts
    // wait until the processor is whole.
    const qxv::QXVBoundedMessageLock lock(QXVProcessorManagers::lifecycleLockTimeoutMs);
    return new TessalyAudioProcessor();
}
