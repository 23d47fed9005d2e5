/*
 * Turns mouse events into hover, drag and double-click hooks for subclasses, moving the component
 * itself with the mouse and switching the cursor.
 */
#include "QXVEffectDragHandle.h"

QXVEffectDragHandle::QXVEffectDragHandle(QXVProcessorInterface* processorInterface,
                                         juce::MouseCursor::StandardCursorType resting,
                                         bool hideCursorWhilePressed)
    : QXVComponent(processorInterface), restingCursor(resting), hidesCursor(hideCursorWhilePressed)
{
}

void QXVEffectDragHandle::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(restingCursor);
    hoverStarted();
}

void QXVEffectDragHandle::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    hoverEnded();
}

void QXVEffectDragHandle::mouseDown(const juce::MouseEvent& e)
{
    dragger.startDraggingComponent(this, e);
    if (hidesCursor)
        setMouseCursor(juce::MouseCursor::NoCursor);
    dragStarted();
}

void QXVEffectDragHandle::mouseDrag(const juce::MouseEvent& e)
{
    // Refusing a move skips only the move and draggedTo; dragStarted and dragEnded still run for
    // the press.
    if (!canMove())
        return;
    // No constrainer is passed, so the component follows the mouse on both axes; draggedTo runs
    // afterwards and sees the new position.
    dragger.dragComponent(this, e, nullptr);
    draggedTo();
}

void QXVEffectDragHandle::mouseUp(const juce::MouseEvent&)
{
    if (hidesCursor)
        setMouseCursor(restingCursor);
    dragEnded();
}

void QXVEffectDragHandle::mouseDoubleClick(const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}
