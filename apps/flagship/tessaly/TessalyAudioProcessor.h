#pragma once

#include "processor/QXVProcessorBase.h"
#include "ui/toolkit/QXVEmbeddedImages.h"

// The plug-in's processor: one per instance, created by the host's wrapper.
class TessalyAudioProcessor : public QXVProcessorBase
{
public:
    TessalyAudioProcessor();
    ~TessalyAudioProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;

private:
    // The editor's decoded pictures stay while an instance lives: a reopened
    // editor draws them at once.
    QXVEmbeddedImages::Keeper editorPictures;
};
