#pragma once

#include "constants/QXVToolkitColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVInMemorySample;

// What the waveform displays hold of a thumbnail: the sample (weakly), the
// zoom and the bar layout.
class QXVAudioThumbnail
{
public:
    virtual ~QXVAudioThumbnail() = default;
    virtual void refresh() {}

    float verticalZoom = 1.0f;
    std::weak_ptr<QXVInMemorySample> source;
    float barWidth = 1.5f;
    float barGap = 1.0f;
    int drawStyle = 0; // 1: bars; otherwise a filled outline
};

// A sample's waveform scanned from its data at paint time, one minimum and
// maximum per pixel column (outline) or one peak per bar, a band per channel.
// Every window read is clamped to the sample's data. Buffered: the scan runs
// again only on refresh, a resize or a repaint by the owner. Message thread.
class QXVCachedAudioThumbnail : public QXVAudioThumbnail, public juce::Component
{
public:
    static constexpr juce::uint32 waveColour = QXVPalette::audioThumbnail::wave;
    static constexpr juce::uint32 accentColour = QXVPalette::audioThumbnail::accent;

    QXVCachedAudioThumbnail();
    ~QXVCachedAudioThumbnail() override;

    // The whole sample (0 to its length - 1; 0 to -1 without one), then repaints.
    void refresh() override;
    void paint(juce::Graphics& g) override;

    int startSample = 0;
    int endSample = -1;
    juce::Rectangle<float> highlightArea;
    bool reversed = false;
};
