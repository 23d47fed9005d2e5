#include "TessalyAudioProcessor.h"

#include "TessalyAudioProcessorEditor.h"
#include "TessalyBundledContentManager.h"

TessalyAudioProcessor::TessalyAudioProcessor()
{
    // After the engine graph: the manager reads the synth node's content.
    setBundledContentManager(std::make_unique<QXVBundledContentManager_Tessaly>(this));
}

TessalyAudioProcessor::~TessalyAudioProcessor()
{
    // Before any part of the processor goes: pool threads may still call into it.
    stopBackgroundWork();
}

juce::AudioProcessorEditor* TessalyAudioProcessor::createEditor()
{
    // The editor's construction sets editorCreated.
    return new TessalyAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TessalyAudioProcessor();
}
