#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The view over a wavetable display that turns the user's audio files into
// wavetables. For now it knows its oscillator and the three messages it
// listens to, and can be sent back to its first view; its choices, jobs and
// drawing are still to come. Message thread.
class QXVCreateWavetablePanel : public QXVComponent
{
public:
    explicit QXVCreateWavetablePanel(QXVProcessorInterface* processorInterface);
    ~QXVCreateWavetablePanel() override;

    // Names the oscillator (1 or 2) and listens to its three messages; any
    // other number, or a second call, changes nothing.
    void setOscillatorIndex(int n);
    int getOscillatorIndex() const noexcept { return oscillatorIndex; }
    const juce::StringArray& getMessageNames() const noexcept { return messageNames; }

    // Stops its jobs, returns to its first view and hides.
    void exitView();
    int getExitCount() const noexcept { return exitCount; }

    void handleMessage(const QXVMessage* message) override;
    void paint(juce::Graphics& g) override;

private:
    int oscillatorIndex = -1;
    juce::StringArray messageNames;
    int exitCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVCreateWavetablePanel)
};
