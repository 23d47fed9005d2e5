#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The drawing of one wavetable oscillator's present frame. For now it holds
// what its owners set (the oscillator, the stored view mode, the redraw,
// adjusting and inactive flags), draws a plain plate and counts its frame
// updates; the drawing of the frame itself is still to come. Message thread.
class QXVWavetableDisplay : public QXVComponent
{
public:
    explicit QXVWavetableDisplay(QXVProcessorInterface* processorInterface);
    ~QXVWavetableDisplay() override;

    void paint(juce::Graphics& g) override;
    // The frame update: counted; it will redraw when the engine's frame or
    // the redraw flag asks for it.
    void vBlankCallback(double timestampSeconds) override;
    // Runs the frame update at once (a new wavetable was installed).
    void updateFrameNow();

    int oscillatorIndex = -1;
    juce::Identifier stateKey;
    int viewMode = 0; // 0 .. 3
    bool needsRedraw = false;
    bool adjusting = false;
    bool inactive = false;

    int getFrameUpdates() const noexcept { return frameUpdates; }
    int getImmediateFrameUpdates() const noexcept { return immediateFrameUpdates; }
    int getPaintCount() const noexcept { return paintCount; }

private:
    int frameUpdates = 0;
    int immediateFrameUpdates = 0;
    int paintCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVWavetableDisplay)
};
