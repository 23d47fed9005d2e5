#pragma once

#include "ui/toolkit/QXVPlaceholderPanel.h"

// A wavetable oscillator's panel on the Engine page; its controls come with
// the sound-source panels. The index (1 or 2) names the oscillator.
class QXVOscillatorPanel : public QXVPlaceholderPanel
{
public:
    explicit QXVOscillatorPanel(QXVProcessorInterface* processorInterface)
        : QXVPlaceholderPanel(processorInterface, "Wavetable Oscillator")
    {
    }

    // 1 or 2; other numbers change nothing.
    void setOscillatorIndex(int index);
    int getOscillatorIndex() const noexcept { return oscillatorIndex; }

private:
    int oscillatorIndex = 0;
};
