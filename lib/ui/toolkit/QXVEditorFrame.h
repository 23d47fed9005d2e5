#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The editor window as the toolkit sees it: the component a control measures
// its place against, and the window's scale. The shell's editor base
// implements it, so that no toolkit file needs the shell. Message thread.
class QXVEditorFrame : public juce::AudioProcessorEditor
{
public:
    using juce::AudioProcessorEditor::AudioProcessorEditor;

    // The scale the window is shown at (1 is the design size).
    virtual double getScaleFactor() = 0;
};
