#include "TessalyAudioProcessorEditor.h"

#include "TessalyAudioProcessor.h"

TessalyAudioProcessorEditor::TessalyAudioProcessorEditor(TessalyAudioProcessor& processor)
    : juce::AudioProcessorEditor(processor)
{
    setSize(baseWidth, baseHeight);
}

void TessalyAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff15171c));
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(28.0f);
    g.drawText("Tessaly", getLocalBounds(), juce::Justification::centred);
}
