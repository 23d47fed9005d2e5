#pragma once

#include "constants/QXVPalette.h"
#include "constants/QXVViewColours.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLevelMeterState.h"

// A small two-bar level meter (left and right) from -60 to +12 dB: two
// 4-pixel bars at x 0 and 6, each over its own rounded track. On each frame
// it reads the levels of the node channels given to setMeterSources and
// repaints only when they moved; while it is not shown its frames are
// suspended. It takes no clicks.
// Message thread only.
class QXVInstrumentTabMeter : public QXVComponent
{
public:
    explicit QXVInstrumentTabMeter(QXVProcessorInterface* processorInterface);
    ~QXVInstrumentTabMeter() override;

    void setMeterSources(QXVProcessorNodeBase* node, const juce::String& leftChannel,
                         const juce::String& rightChannel);

    void paint(juce::Graphics& g) override;
    void vBlankCallback(double timestampSeconds) override;
    void parentHierarchyChanged() override { showing.update(); }
    void visibilityChanged() override { showing.update(); }
    // One frame step: reads the levels while shown, rests at silence while hidden.
    void step(bool showing);

    const QXVLevelMeterState& getState() const noexcept { return state; }
    QXVLevelMeterState& getLevels() noexcept { return state; }

    int getPaintCount() const noexcept { return paintCount; }

    // The owner may set the track colour before a paint.
    juce::Colour backgroundColour{QXVPalette::grey7};
    juce::Colour barColour{QXVPalette::playPage::tabMeterBar};

private:
    QXVLevelMeterState state;
    int paintCount = 0;
    // Frames run only while the meter shows.
    QXVMeterShowingWatch showing{*this, [this] { step(false); }};
};
