#pragma once

#include "ui/toolkit/QXVComponent.h"

#include <functional>

// A handle of an effect display that the mouse drags sideways or up and down
// (a crossover line, a band gain): its resting cursor while hovered, moved by
// a component dragger, hidden cursor while pressed when asked, and a reset on
// double-click. The subclass says what hovering, pressing, a move and the
// release mean for its display.
class QXVEffectDragHandle : public QXVComponent
{
public:
    QXVEffectDragHandle(QXVProcessorInterface* processorInterface,
                        juce::MouseCursor::StandardCursorType resting, bool hideCursorWhilePressed);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // Called on a double-click (the display puts its value back to the default).
    std::function<void()> onDoubleClick;

protected:
    // (Named apart from juce::Component's own callbacks such as moved(), which
    // every setBounds calls.)
    // After the cursor was set on entry and exit.
    virtual void hoverStarted() {}
    virtual void hoverEnded() {}
    // After the dragger took the press (and the cursor was hidden).
    virtual void dragStarted() {}
    // Whether a drag event moves the handle; then the dragger moves it and draggedTo() follows.
    virtual bool canMove() const { return true; }
    virtual void draggedTo() = 0;
    // After the resting cursor came back on the release.
    virtual void dragEnded() {}

    juce::ComponentDragger dragger;

private:
    const juce::MouseCursor::StandardCursorType restingCursor;
    const bool hidesCursor;
};
