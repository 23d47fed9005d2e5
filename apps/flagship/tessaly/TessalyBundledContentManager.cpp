/*
 * Gathers the content records of the synth node and passes each one to the base class, which
 * embeds it in a preset's tree. The cache folder is chosen once, at construction.
 */
#include "TessalyBundledContentManager.h"

#include "core/QXVSupportFolders.h"
#include "managers/content/QXVEmbeddedContent.h"
#include "nodes/QXVTessalyNode.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "services/QXVProcessorInterface.h"

QXVBundledContentManager_Tessaly::QXVBundledContentManager_Tessaly(QXVProcessorInterface* processor)
    : QXVBundledContentManager(processor, getBundleCacheFolder())
{
}

QXVBundledContentManager_Tessaly::~QXVBundledContentManager_Tessaly() = default;

void QXVBundledContentManager_Tessaly::bundleContent(juce::ValueTree presetRoot)
{
    // Comes before the early returns, so the tree has its bundle even when no synth is found.
    auto bundle = QXVEmbeddedContent::getOrCreateBundle(presetRoot);
    if (!bundle.isValid() || processorInterface == nullptr)
        return;
    auto* graph = processorInterface->getAudioGraphManager();
    // A null graph, a missing node and a node of another type all give null here, so one check
    // covers them.
    auto* synth = graph != nullptr
                      ? dynamic_cast<QXVTessalyNode*>(graph->getNode(QXVTessalyNode::synthModuleNumber))
                      : nullptr;
    if (synth == nullptr)
        return;

    const auto records = synth->getContentHandler().getRecords();
    bundleWavetable(bundle, records.wavetable1);
    bundleWavetable(bundle, records.wavetable2);
    bundleSample(bundle, records.samplerSample);
    bundleSample(bundle, records.granularSample);
}
