#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TessalyAudioProcessor;

// The plug-in's editor window.
class TessalyAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TessalyAudioProcessorEditor(TessalyAudioProcessor& processor);

    static constexpr int baseWidth = 1000;
    static constexpr int baseHeight = 660;

    void paint(juce::Graphics& g) override;
};
