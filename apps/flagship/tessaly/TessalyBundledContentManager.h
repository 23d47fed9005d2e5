#pragma once

#include "managers/content/QXVBundledContentManager.h"

// The product's bundled content manager: what it embeds is the content the
// synth node plays (its two wavetables, the sampler's and the granular
// oscillator's samples). Its cache lives below the per-user bundle cache.
class QXVBundledContentManager_Tessaly : public QXVBundledContentManager
{
public:
    explicit QXVBundledContentManager_Tessaly(QXVProcessorInterface* processorInterface);
    ~QXVBundledContentManager_Tessaly() override;

    // Takes a copy of the synth's four records under its content handler's
    // lock and embeds them in slot order (oscillator 1, oscillator 2,
    // sampler, granular) into presetRoot's "BinaryContent" child, which stays
    // even when nothing goes into it. Runs on the state writer's thread; the
    // audio thread's data is not touched.
    void bundleContent(juce::ValueTree presetRoot) override;
};
