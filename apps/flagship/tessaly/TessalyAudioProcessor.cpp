#include "TessalyAudioProcessor.h"

#include "TessalyAudioProcessorEditor.h"
#include "TessalyBundledContentManager.h"
#include "core/QXVSupportFolders.h"

TessalyAudioProcessor::TessalyAudioProcessor()
{
    const auto cacheFolder = getBundleCacheFolder();
    QXVBundledContentManager base(this, cacheFolder.getFullPathName(), {});
    setBundledContentManager(std::make_unique<QXVBundledContentManager_Tessaly>(std::move(base)));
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
