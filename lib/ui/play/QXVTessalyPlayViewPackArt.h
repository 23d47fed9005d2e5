#pragma once

#include "ui/play/QXVPlayViewInterface.h"
#include "ui/toolkit/QXVComponent.h"

// The pack's artwork inside the XY pad circle: stretched into the circle
// (a user pack) or into the circle grown by 143 pixels on every side (a
// factory pack, whose cover then fills the circle at a larger scale), clipped
// to the circle. It covers the whole play view, takes no clicks and draws
// through a buffered image, which the play view invalidates when the art
// changes. Message thread only.
class QXVTessalyPlayViewPackArt : public QXVComponent
{
public:
    static constexpr int circleInset = 40;
    static constexpr int factoryBleed = 143;

    QXVTessalyPlayViewPackArt(QXVProcessorInterface* processorInterface, QXVPlayViewInterface* playView);

    // The circle in the play view's coordinates, and where the image is drawn.
    juce::Rectangle<float> getCircleArea() const;
    juce::Rectangle<float> getImageArea() const;

    void paint(juce::Graphics& g) override;

private:
    QXVPlayViewInterface* playView = nullptr;
};
