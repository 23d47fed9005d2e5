#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVSvg.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QXVButton;
class QXVParameter;

// The translucent dark layer over a switched-off panel, with an optional icon
// and a text button the owner labels and wires. Clicks pass through to the
// panel everywhere but on the button. While it shows, the panel beneath (its
// parent) is kept buffered (QXVCachedComponent): a switched-off panel rarely
// changes, and a repaint then copies it instead of blending the layer and
// every faded control again. Message thread.
class QXVBypassOverlay : public QXVComponent
{
public:
    static constexpr juce::uint32 layerColour = 0x801c1f24;

    explicit QXVBypassOverlay(QXVProcessorInterface* processorInterface);
    ~QXVBypassOverlay() override;

    void paint(juce::Graphics& g) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    QXVButton& getButton() noexcept { return *button; }

    juce::Path shape; // empty: the whole component
    QXVSvg icon;
    juce::Rectangle<float> iconArea;

private:
    // Buffers the parent while this shows, and stops buffering the one it buffered.
    void updateParentBuffer();

    std::unique_ptr<QXVButton> button;
    juce::Component::SafePointer<juce::Component> bufferedParent;
};

// The base of the lines that show a blend amount as a two-colour gradient
// along a path: it follows one parameter's modulated value every frame and
// repaints only when that changes, and never while hidden. Subclasses own
// their paths, paint and layout. Message thread.
class QXVBlendLines : public QXVComponent
{
public:
    explicit QXVBlendLines(QXVProcessorInterface* processorInterface);

    void vBlankCallback(double timestampSeconds) override;

    // Strokes the path 1 pixel wide: plain colour B at blend 1, else a
    // gradient from B at the start to A at the end whose turn moves with blend.
    virtual void drawBlendLine(juce::Graphics& g, const juce::Path& path, juce::Point<float> start,
                               juce::Point<float> end, juce::Colour colourA, juce::Colour colourB,
                               float blend);
    // The fill drawBlendLine strokes with, for blend below 1.
    static juce::ColourGradient blendGradient(juce::Point<float> start, juce::Point<float> end,
                                              juce::Colour colourA, juce::Colour colourB, float blend);

    void paint(juce::Graphics&) override {}
    void resized() override {}

    QXVParameter* parameter = nullptr;
    float getShownValue() const noexcept { return shownValue; }

protected:
    float shownValue = -1.0f;
};
