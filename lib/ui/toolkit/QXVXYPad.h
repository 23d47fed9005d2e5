#pragma once

#include "managers/modulation/QXVParameter.h"
#include "ui/toolkit/QXVComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>

// A two-parameter pad: a handle whose horizontal position shows and sets one
// parameter (x) and whose vertical position sets another (y). An optional third
// parameter follows vertical drags with ctrl held, or the wheel over the
// handle. In disc mode the square of the two values is mapped onto a disc.
//
// Displays with an axis of their own (a frequency response, say) override
// valueToX and xToValue only: every event handler and the handle placement go
// through them for the horizontal axis.
//
// The pad does not own its parameters and must be destroyed before them.
// Message thread only.
class QXVXYPad : public QXVComponent, public QXVParameter::Listener
{
public:
    explicit QXVXYPad(QXVProcessorInterface* processorInterface);
    ~QXVXYPad() override;

    // Binds the three parameters (each may be null), listening to each, and
    // places the handle from their values.
    void setParameters(QXVParameter* x, QXVParameter* y, QXVParameter* third);
    QXVParameter* getXParameter() const noexcept { return xParameter; }
    QXVParameter* getYParameter() const noexcept { return yParameter; }
    QXVParameter* getThirdParameter() const noexcept { return thirdParameter; }

    // Settings, written by the owner after construction.
    float xMin = -0.05f, xMax = 1.05f; // plain values shown across the width
    float yMin = -0.05f, yMax = 1.05f; // plain values shown up the height (yMin at the bottom)
    bool discMode = false;
    bool revealOnHover = false; // draw the handle only while pressed or hovered by a mouse or pen
    bool wheelEnabled = true;
    bool jumpToClick = true; // a press beside the handle moves the handle there
    float handleWidth = 22.0f, handleHeight = 22.0f;
    int handleStyle = 1;           // 0 none, 1 to 4 the drawn looks
    float valueLabelWidth = 58.0f; // 0 or less: no value tab
    juce::Path outline;            // when not empty, all drawing is clipped to it
    juce::MouseCursor cursor;      // over the handle and while dragging
    // A press opens one host gesture on each parameter it moves, ended at the
    // release (or when the pad goes or is rebound); off: one per step.
    bool gesturePerPress = false;
    // True from a press until its gestures end (with gesturePerPress).
    bool isHoldingGestures() const noexcept { return pressOpen; }

    // Mappings between plain values and pixels.
    virtual float valueToX(float value) const;
    virtual float valueToY(float value) const;
    // The value at a pixel, limited to the shown range and snapped to the
    // bound parameter's legal values.
    virtual float xToValue(float x) const;
    virtual float yToValue(float y) const;
    // Disc mode: the square of the two plain values onto the disc and back.
    virtual juce::Point<float> valuesToPosition(float xValue, float yValue) const;
    virtual std::pair<float, float> positionToValues(juce::Point<float> position) const;

    virtual void drawValueLabel(juce::Graphics& g);
    virtual void drawHandle(juce::Graphics& g, bool hovered, bool dragging);

    // The text of the value tab: x's value text with accidentals as "#" and "b".
    juce::String getValueLabelText() const;

    juce::Rectangle<float> getHandleBounds() const noexcept { return {hx, hy, handleWidth, handleHeight}; }
    juce::Point<float> getHandleCentre() const noexcept { return getHandleBounds().getCentre(); }
    // The handle box grown by 1 on every side.
    bool isInHandleBox(juce::Point<float> p) const noexcept;
    juce::Point<float> getCentre() const noexcept { return {cx, cy}; }
    float getRadius() const noexcept { return radius; }
    bool isDragging() const noexcept { return dragging || thirdDrag; }

    // Places the handle from the parameters' values; repaints when it moved.
    void placeHandle();

    // juce::Component
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    // QXVParameter::Listener
    void parameterValueChanged(const juce::String& parameterID) override;

protected:
    // Whether the main pointer hovers over the handle (the paint's test).
    virtual bool isPointerOverHandle() const;

    // One gesture writing a plain value (snapped) or a 0..1 value to a
    // parameter; a value equal to the present one sends nothing.
    void writePlain(QXVParameter* parameter, float plainValue);
    void writeNormalised(QXVParameter* parameter, float normalisedValue);

    QXVParameter* xParameter = nullptr;
    QXVParameter* yParameter = nullptr;
    QXVParameter* thirdParameter = nullptr;

private:
    void detachParameters();
    void endPressGestures();
    void beginDrag(const juce::MouseEvent& e);
    void updateCursor(bool overHandle);
    bool isPointerShowingHandle() const;

    float cx = 0.0f, cy = 0.0f, radius = 0.0f;
    float startX = 0.0f, startY = 0.0f, startThird = 0.0f;
    bool dragging = false, thirdDrag = false, wheelLatch = false;
    float hx = 0.0f, hy = 0.0f;
    juce::Point<float> dragAnchor;
    bool pressOpen = false;
    std::array<QXVParameter*, 3> pressGestures{};

    JUCE_DECLARE_NON_COPYABLE(QXVXYPad)
};
