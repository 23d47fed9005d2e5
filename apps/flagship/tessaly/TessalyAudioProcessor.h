#pragma once

#include "processor/QXVProcessorBase.h"

// The plug-in's processor: one per instance, created by the host's wrapper.
class TessalyAudioProcessor : public QXVProcessorBase
{
public:
    TessalyAudioProcessor();
    ~TessalyAudioProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;
};
