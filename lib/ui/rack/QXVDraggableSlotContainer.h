#pragma once

#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

class QXVDraggableSlotContainer;

// One row of a QXVDraggableSlotContainer. A slot that is not pinned can be
// dragged to another place of the list (or, with Alt held at the release,
// onto another slot); by default the whole slot is its drag handle.
// Message thread.
class QXVDraggableSlot : public QXVComponent
{
public:
    QXVDraggableSlot(QXVProcessorInterface* processorInterface, QXVDraggableSlotContainer* owner);
    ~QXVDraggableSlot() override;

    // A pinned slot cannot be dragged and always follows the movable ones.
    virtual bool isPinned() const { return false; }
    // Whether a drag may start at this point of the slot.
    virtual bool isDragHandleAt(juce::Point<float> point) const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Follows the pointer over the drag handle; sets the cursors.
    void updateHover(const juce::MouseEvent& e, bool exiting);

    // The owning list (not owned; null once it is gone).
    juce::Component::SafePointer<QXVDraggableSlotContainer> container;
    bool isCopyTarget = false;
    bool repaintOnHoverChange = false;
    bool isOverDragHandle = false;

    JUCE_DECLARE_NON_COPYABLE(QXVDraggableSlot)
};

// Moves a viewport's view while the pointer is outside it during a drag: a
// quarter of the distance per 16 ms tick, fractions carried to the next tick.
class QXVViewportScroller : public QXVTimer
{
public:
    explicit QXVViewportScroller(juce::Viewport* viewportToScroll) : viewport(viewportToScroll) {}

    void timerCallback() override;
    // One tick for a pointer at this y of the viewport's coordinates; returns the whole pixels moved for.
    int scrollForPointerY(int y);

    juce::Viewport* viewport = nullptr;
    float scrollRemainder = 0.0f;
};

// A vertical list of slots rearranged with the mouse. A drag shows the order
// the pointer asks for (the dragged slot hidden at its landing place) and, on
// release, hands a changed order to applyOrder; with Alt down the list stays
// as it is, the slot at the drop position is marked, and a release hands it
// and the dragged slot to copySlotOnto. Near the viewport's edges the list
// scrolls, and while it scrolls the sliders inside the slots ignore the mouse
// wheel. The slots are owned by the subclass; the list holds them as children
// of its content component. A drag needs a juce::DragAndDropContainer
// ancestor (the editor). Message thread.
class QXVDraggableSlotContainer : public QXVComponent, public juce::DragAndDropTarget
{
public:
    using SlotOrder = std::vector<QXVDraggableSlot*>;

    explicit QXVDraggableSlotContainer(QXVProcessorInterface* processorInterface);
    ~QXVDraggableSlotContainer() override;

    // The order the present pointer position asks for (the order passed in is the committed one).
    virtual SlotOrder computeOrder(const SlotOrder& order);
    // A drag ended with a changed order.
    virtual void applyOrder(const SlotOrder& newOrder) = 0;
    // A drag ended in copy mode (Alt down) over another slot.
    virtual void copySlotOnto(QXVDraggableSlot* target, QXVDraggableSlot* source) = 0;
    // The visible fractions of the first and the last slot ((0, 0) when all fit).
    virtual juce::Point<float> getEdgeVisibility();

    // The drop-position rule for a pointer at content y `pointerY`: the other
    // movable slots keep their order, the dragged one passes a slot as soon as
    // the pointer enters that slot's home; pinned slots follow.
    static SlotOrder orderForPointer(const SlotOrder& order, const QXVDraggableSlot* dragged, int pointerY,
                                     juce::Rectangle<int> firstSlotBounds, int gap);

    // Replaces the list (ignored during a drag, with a null entry, or when unchanged).
    void setSlots(const juce::Array<QXVDraggableSlot*>& newSlots);
    // Lays the slots out in their home rectangles; the subclass calls it at
    // the end of its resized, after setting the bounds below.
    void updateLayout();
    void updateDragOrder(bool commit);
    void updateMouseCursors(bool resetOnly);

    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails&) override {}
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override {}
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool isDragActive() const noexcept { return draggedSlot != nullptr && !liveOrder.empty(); }
    int getMovableCount() const;
    // The home rectangle of index i in contentComponent.
    juce::Rectangle<int> homeRectangle(int index) const;

    // Starts the drag of a slot (its mouseDrag checks the conditions first).
    void beginDrag(QXVDraggableSlot& slot, const juce::MouseEvent& e);
    // Ends the drag of the dragged slot (its mouseUp): commits and goes idle.
    void endDrag();
    // A slot being deleted leaves every list (a drag of it ends without a commit).
    void forgetSlot(QXVDraggableSlot* slot);

    // The viewport remembers the size of its visible area, so that only a move
    // of the view counts as a scroll, and switches the wheel of the sliders
    // inside the slots off from the first scroll step until quietSeconds
    // after the last.
    class ScrollTrackingViewport : public juce::Viewport, public QXVTimer
    {
    public:
        explicit ScrollTrackingViewport(QXVDraggableSlotContainer& ownerList) : owner(&ownerList) {}
        void visibleAreaChanged(const juce::Rectangle<int>& newArea) override;
        void timerCallback() override;
        void setSliderWheelBlocked(bool block);

        QXVDraggableSlotContainer* owner;
        juce::Rectangle<int> lastVisibleArea;
        std::vector<juce::WeakReference<juce::Component>> trackedComponents;
        struct ByAddress
        {
            bool operator()(const juce::WeakReference<juce::Component>& a,
                            const juce::WeakReference<juce::Component>& b) const
            {
                return a.get() < b.get();
            }
        };
        std::set<juce::WeakReference<juce::Component>, ByAddress> wheelOffSliders;
        juce::int64 lastScrollMillis = 0;
        double quietSeconds = 0.5;
    };

    // Watches the editor's mouse drags while a drag is active.
    class RowDragWatcher : public juce::MouseListener
    {
    public:
        explicit RowDragWatcher(QXVDraggableSlotContainer& ownerList) : owner(&ownerList) {}
        void mouseDrag(const juce::MouseEvent& e) override;
        QXVDraggableSlotContainer* owner;
    };

    juce::String dragDescription;
    juce::Rectangle<int> slotBounds;
    juce::Rectangle<int> viewportBounds;
    int slotGap = 0;
    ScrollTrackingViewport viewport;
    QXVViewportScroller scroller;
    RowDragWatcher rowDragWatcher;
    juce::Component contentComponent;
    std::vector<juce::WeakReference<juce::Component>> slotRefs;
    SlotOrder committedOrder;
    SlotOrder liveOrder;
    QXVDraggableSlot* draggedSlot = nullptr;
    bool repaintOnLayout = false;

    // Layouts run so far (tests and benchmarks).
    int getLayoutCount() const noexcept { return layoutCount; }

private:
    static bool isAltDown();
    void _stopWatching();

    juce::Component::SafePointer<juce::Component> watchedContainer;
    int layoutCount = 0;

    JUCE_DECLARE_NON_COPYABLE(QXVDraggableSlotContainer)
};
