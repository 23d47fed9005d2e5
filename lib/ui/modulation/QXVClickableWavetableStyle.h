#pragma once

#include "dsp/wavetables/QXVClickableWavetable.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QXVClickableWavetableComponent;

// Layout and drawing of the curve editor (everything but its playhead), driven
// by data members: the base keeps every colour transparent; the synth style
// fills in the editor's look. Message thread.
class QXVClickableWavetableStyleBase
{
public:
    using GradientMaker = void (*)(juce::ColourGradient& gradient, juce::Point<int> from,
                                   juce::Point<int> to);

    explicit QXVClickableWavetableStyleBase(QXVClickableWavetableComponent& owner);
    virtual ~QXVClickableWavetableStyleBase() = default;

    // Drawing area, outlines and the owner's shadow path from the owner's size.
    virtual void layout();
    virtual void draw(juce::Graphics& g);

    juce::Path backgroundPath;
    juce::Rectangle<float> area;
    juce::Path areaPath;
    QXVClickableWavetableComponent& owner;
    juce::Path curveFillPath;
    juce::Array<juce::Point<float>> pointPositions;

    juce::Colour pointColour{0x00000000};
    juce::Colour pointHighlightColour{0x00000000};
    juce::Colour pointHaloColour{0x00000000};
    juce::Colour selectedPointColour{0x00000000};
    juce::Colour playheadColour{0x00000000};
    juce::Colour curveColour{0x00000000};
    juce::Colour segmentHighlightColour{0x00000000};
    GradientMaker fillGradientMaker = nullptr;
    juce::Colour gridColour{0x00000000};
    juce::Colour backgroundColour{0x00000000};
    juce::Colour backgroundOutlineColour{0x00000000};
    GradientMaker backgroundGradientMaker = nullptr;
    GradientMaker outlineGradientMaker = nullptr;
    float cornerSize = 0.0f;
    float inset = 0.0f;
    float strokeThickness = 1.0f;
    float endPointScale = 1.5f;
    float playheadScale = 1.5f;
    bool playheadLine = false;

    // The alpha of grid line `index` of `divisions`: 0xff on halves, 0xbf on
    // quarters, 0x80 on eighths, 0x40 elsewhere (integer division of the count).
    static juce::uint8 gridLineAlpha(int index, int divisions) noexcept;

private:
    void drawGrid(juce::Graphics& g);
    void drawPoints(juce::Graphics& g, const QXVClickableWavetable::Points& points);
    void drawPointHighlight(juce::Graphics& g, const QXVClickableWavetable::Points& points, int index);
    void drawSegmentHighlight(juce::Graphics& g, const QXVClickableWavetable::Points& points, int index);
    void drawSegmentMoveHighlight(juce::Graphics& g, const QXVClickableWavetable::Points& points, int index);
    float pointDiameter(int index, int count) const;
};

// The look of the synth's curve editor.
class QXVClickableWavetableStyle_Synth : public QXVClickableWavetableStyleBase
{
public:
    explicit QXVClickableWavetableStyle_Synth(QXVClickableWavetableComponent& owner);
    static void makeFillGradient(juce::ColourGradient& gradient, juce::Point<int> from, juce::Point<int> to);
};

// Draws nothing: the base of display-only editors that paint themselves.
class QXVClickableWavetableStyle_Dummy : public QXVClickableWavetableStyleBase
{
public:
    using QXVClickableWavetableStyleBase::QXVClickableWavetableStyleBase;
};

// The curve in the owner's screen mapping: open (start at the first point) or
// closed below the component (for the fill; the path itself stays open).
juce::Path createCurvePath(const QXVClickableWavetableComponent& owner,
                           const QXVClickableWavetable::Points& points, bool closed);
