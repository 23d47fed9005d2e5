/*
 * Lets rows in a scrolling column be reordered by dragging, or copied onto one another with Alt
 * held. A row's mouse events start the gesture in beginDrag and finish it in endDrag; in between,
 * pointer moves and scrolling both lead to updateDragOrder. During the drag committedOrder stays
 * the reference while liveOrder is the preview, and on release the result goes to applyOrder or
 * copySlotOnto. A row may be deleted at any point: its destructor calls forgetSlot, which takes it
 * out of both lists and ends a drag of that row.
 */
#include "ui/rack/QXVDraggableSlotContainer.h"

#include "ui/toolkit/QXVDrawingHelpers.h"

#include <algorithm>
#include <cmath>

namespace
{
// Read from the desktop and not from an event, because timers and scroll callbacks need the
// position too.
juce::Point<float> mouseScreenPosition()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
}

// The slot's place in the order, or -1 when it is not in it.
int indexIn(const QXVDraggableSlotContainer::SlotOrder& order, const QXVDraggableSlot* slot)
{
    const auto found = std::find(order.begin(), order.end(), slot);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}
} // namespace

//==============================================================================
QXVDraggableSlot::QXVDraggableSlot(QXVProcessorInterface* processorInterface,
                                   QXVDraggableSlotContainer* owner)
    : QXVComponent(processorInterface), container(owner)
{
}

QXVDraggableSlot::~QXVDraggableSlot()
{
    // The reference to the container is weak, so a row that outlives its container finds null here
    // and has nothing to sign off from.
    if (auto* list = container.getComponent())
        list->forgetSlot(this);
}

bool QXVDraggableSlot::isDragHandleAt(juce::Point<float>) const
{
    return true;
}

void QXVDraggableSlot::updateHover(const juce::MouseEvent& e, bool exiting)
{
    auto* list = container.getComponent();
    // The event may come from a child component, so its position is converted to the row's own
    // coordinates first.
    const auto point = getLocalPoint(e.eventComponent, e.position);
    // With fewer than two movable rows there is nothing to reorder, so the handle never counts as
    // hovered.
    const bool over = !exiting && list != nullptr && list->getMovableCount() >= 2 && isDragHandleAt(point);
    const bool changed = over != isOverDragHandle;
    isOverDragHandle = over;
    if (list != nullptr)
        list->updateMouseCursors(!isOverDragHandle);
    if (repaintOnHoverChange && changed)
        repaint();
}

void QXVDraggableSlot::mouseMove(const juce::MouseEvent& e)
{
    updateHover(e, false);
}

void QXVDraggableSlot::mouseEnter(const juce::MouseEvent& e)
{
    updateHover(e, false);
}

void QXVDraggableSlot::mouseExit(const juce::MouseEvent& e)
{
    updateHover(e, true);
}

void QXVDraggableSlot::mouseDrag(const juce::MouseEvent& e)
{
    auto* list = container.getComponent();
    // Drag events keep coming while the button is held; once a drag is active the later ones stop
    // here.
    if (list == nullptr || list->isDragActive() || list->getMovableCount() < 2)
        return;
    if (!isEnabled() || isPinned())
        return;
    if (!isDragHandleAt(getLocalPoint(e.eventComponent, e.position)))
        return;
    list->beginDrag(*this, e);
}

void QXVDraggableSlot::mouseUp(const juce::MouseEvent&)
{
    auto* list = container.getComponent();
    // Only the row that started the drag may end it.
    if (list != nullptr && list->isDragActive() && list->draggedSlot == this)
        list->endDrag();
}

//==============================================================================
int QXVViewportScroller::scrollForPointerY(int y)
{
    if (viewport == nullptr)
        return 0;
    // How far the pointer lies outside the viewport: negative above it, positive below it, 0
    // inside.
    const int over = y < 0 ? y : juce::jmax(0, y - viewport->getHeight());
    // Scrolls by a quarter of the overshoot per call and carries the fraction on. At y = -10 the
    // step is -2.5, so the view moves by -2 and keeps -0.5; the next call reaches -3.0 and moves
    // by -3.
    float step = 0.25f * static_cast<float>(over);
    // A fraction left from the opposite direction is dropped, so that it does not delay the turn.
    if (scrollRemainder != 0.0f && std::signbit(scrollRemainder) != std::signbit(step))
        scrollRemainder = 0.0f;
    step += scrollRemainder;
    const float whole = std::trunc(step);
    scrollRemainder = step - whole;
    if (viewport->getViewedComponent() != nullptr && whole != 0.0f)
        viewport->setViewPosition(viewport->getViewPositionX(),
                                  viewport->getViewPositionY() + static_cast<int>(whole));
    // This is the step asked for; at the end of its range the viewport may move less.
    return static_cast<int>(whole);
}

void QXVViewportScroller::timerCallback()
{
    if (viewport == nullptr)
        return;
    // Polled by the timer, since a pointer held still outside the viewport sends no mouse events
    // but must keep scrolling.
    const auto local = viewport->getLocalPoint(nullptr, mouseScreenPosition());
    scrollForPointerY(juce::roundToInt(local.y));
}

//==============================================================================
void QXVDraggableSlotContainer::ScrollTrackingViewport::visibleAreaChanged(
    const juce::Rectangle<int>& newArea)
{
    // Only a moved view of unchanged size counts as scrolling; a change of size comes from layout
    // and is just recorded.
    if (newArea.getWidth() == lastVisibleArea.getWidth() &&
        newArea.getHeight() == lastVisibleArea.getHeight() && newArea != lastVisibleArea)
    {
        lastScrollMillis = juce::Time::currentTimeMillis();
        // The first move of a scroll blocks the sliders; further moves only renew the time stamp
        // and so prolong the block. Without it, a wheel scroll that brings a slider under the
        // pointer would start changing its value.
        if (!isTimerRunning())
        {
            trackedComponents = owner->slotRefs;
            setSliderWheelBlocked(true);
            startTimer(10);
        }
        // Scrolling moves the rows beneath a resting pointer, so the drag's preview has to be
        // worked out again.
        if (owner->isDragActive())
            owner->updateDragOrder(false);
    }
    lastVisibleArea = newArea;
}

void QXVDraggableSlotContainer::ScrollTrackingViewport::timerCallback()
{
    if (static_cast<double>(juce::Time::currentTimeMillis() - lastScrollMillis) * 0.001 <= quietSeconds)
        return;
    stopTimer();
    setSliderWheelBlocked(false);
    // Cleared only after the unblocking, which walks this same list.
    trackedComponents.clear();
}

void QXVDraggableSlotContainer::ScrollTrackingViewport::setSliderWheelBlocked(bool block)
{
    const auto visit = [&](juce::Component& component)
    {
        auto* slider = dynamic_cast<juce::Slider*>(&component);
        if (slider == nullptr)
            return;
        const juce::WeakReference<juce::Component> ref(slider);
        if (block)
        {
            // Sliders whose wheel was already off are remembered, so that unblocking does not
            // switch it on for them.
            if (!slider->isScrollWheelEnabled())
                wheelOffSliders.insert(ref);
            else
                slider->setScrollWheelEnabled(false);
        }
        else if (wheelOffSliders.find(ref) == wheelOffSliders.end())
        {
            slider->setScrollWheelEnabled(true);
        }
    };
    // The rows are held by weak references, because one can be deleted between blocking and
    // unblocking.
    for (auto& tracked : trackedComponents)
    {
        auto* component = tracked.get();
        if (component == nullptr)
            continue;
        visit(*component);
        for (auto* descendant : collectDescendants(*component))
            visit(*descendant);
    }
    if (!block)
        wheelOffSliders.clear();
}

void QXVDraggableSlotContainer::RowDragWatcher::mouseDrag(const juce::MouseEvent& e)
{
    // The watcher listens to the whole editor, so events from components other than the dragged
    // row are ignored.
    if (owner->isDragActive() && e.eventComponent == owner->draggedSlot)
        owner->updateDragOrder(false);
}

//==============================================================================
QXVDraggableSlotContainer::QXVDraggableSlotContainer(QXVProcessorInterface* processorInterface)
    : QXVComponent(processorInterface), dragDescription(juce::Uuid().toString()), viewport(*this),
      scroller(&viewport), rowDragWatcher(*this)
{
    // The false keeps the viewport from deleting the content component, which belongs to this
    // object.
    viewport.setViewedComponent(&contentComponent, false);
    viewport.setWantsKeyboardFocus(false);
    addAndMakeVisible(viewport);
}

QXVDraggableSlotContainer::~QXVDraggableSlotContainer()
{
    _stopWatching();
    scroller.stopTimer();
    viewport.stopTimer();
    // Rows may live longer than the container. Their link is cut only if it still points here, as
    // a row may have been handed to another container since.
    for (auto* slot : committedOrder)
        if (slot != nullptr && slot->container.getComponent() == this)
            slot->container = nullptr;
    viewport.setViewedComponent(nullptr, false);
}

bool QXVDraggableSlotContainer::isAltDown()
{
    return juce::ModifierKeys::currentModifiers.isAltDown();
}

int QXVDraggableSlotContainer::getMovableCount() const
{
    int count = 0;
    for (auto* slot : committedOrder)
        if (!slot->isPinned())
            ++count;
    return count;
}

// The resting place of a row by index: with rows 40 high, a gap of 5 and the first at y = 0, index
// 2 starts at y = 90.
juce::Rectangle<int> QXVDraggableSlotContainer::homeRectangle(int index) const
{
    return slotBounds.translated(0, index * (slotBounds.getHeight() + slotGap));
}

// Works out the order for a pointer height from its arguments alone. The other movable rows keep
// their sequence, the dragged one goes in after those the pointer has passed, and pinned rows go
// to the end. With rows 40 high and a gap of 5, dragging the second of four to y = 100 passes the
// first (bottom 40) and the third (top 90), so it lands in third place.
QXVDraggableSlotContainer::SlotOrder
QXVDraggableSlotContainer::orderForPointer(const SlotOrder& order, const QXVDraggableSlot* dragged,
                                           int pointerY, juce::Rectangle<int> firstSlotBounds, int gap)
{
    const auto home = [&](int i)
    { return firstSlotBounds.translated(0, i * (firstSlotBounds.getHeight() + gap)); };
    SlotOrder movable, pinned;
    int place = 0;
    bool draggedFound = false;
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
    {
        auto* slot = order[static_cast<size_t>(i)];
        if (slot == dragged)
        {
            draggedFound = true;
            continue;
        }
        if (slot->isPinned())
        {
            pinned.push_back(slot);
            continue;
        }
        movable.push_back(slot);
        const auto rect = home(i);
        // Rows above the dragged one count as passed until the pointer rises above their bottom
        // edge, rows below it once the pointer is beyond their top. For the second row, any height
        // from 40 to 90 therefore leaves the order unchanged, which keeps it from flickering in
        // the gaps.
        if (!draggedFound ? rect.getBottom() <= pointerY : rect.getY() < pointerY)
            ++place;
    }
    SlotOrder result = movable;
    if (draggedFound && dragged != nullptr && !dragged->isPinned())
        result.insert(result.begin() + juce::jlimit(0, static_cast<int>(movable.size()), place),
                      const_cast<QXVDraggableSlot*>(dragged));
    result.insert(result.end(), pinned.begin(), pinned.end());
    return result;
}

QXVDraggableSlotContainer::SlotOrder QXVDraggableSlotContainer::computeOrder(const SlotOrder& order)
{
    // Converted to content coordinates, which include the scroll offset, because the home
    // rectangles are measured there.
    const auto pointer = contentComponent.getLocalPoint(nullptr, mouseScreenPosition());
    return orderForPointer(order, draggedSlot, juce::roundToInt(pointer.y), slotBounds, slotGap);
}

// Gives the visible share of the first row as x and of the last row as y, from 0 to 1: a row 40
// high with 10 pixels in view yields 0.25. When the rows fit the viewport, or there are none, both
// are 0.
juce::Point<float> QXVDraggableSlotContainer::getEdgeVisibility()
{
    if (committedOrder.empty() ||
        homeRectangle(static_cast<int>(committedOrder.size()) - 1).getBottom() <= viewportBounds.getHeight())
        return {};
    const auto& shown = isDragActive() ? liveOrder : committedOrder;
    const auto view = viewport.getViewArea();
    const auto fraction = [&](const QXVDraggableSlot* slot)
    {
        const auto bounds = slot->getBounds();
        const float area = static_cast<float>(bounds.getWidth() * bounds.getHeight());
        if (area <= 0.0f)
            return 0.0f;
        const auto visible = bounds.getIntersection(view);
        return juce::jlimit(0.0f, 1.0f, static_cast<float>(visible.getWidth() * visible.getHeight()) / area);
    };
    return {fraction(shown.front()), fraction(shown.back())};
}

void QXVDraggableSlotContainer::setSlots(const juce::Array<QXVDraggableSlot*>& newSlots)
{
    // A drag relies on the present lists, so a new list is ignored until it has ended.
    if (isDragActive())
        return;
    // One null entry rejects the whole list, since later code uses the entries unchecked.
    for (auto* slot : newSlots)
        if (slot == nullptr)
            return;
    std::vector<juce::WeakReference<juce::Component>> refs;
    refs.reserve(static_cast<size_t>(newSlots.size()));
    for (auto* slot : newSlots)
        refs.emplace_back(slot);
    // Compared through weak references, so a deleted row reads as null and a new row at the same
    // address is not taken for the old one.
    const bool same = refs.size() == slotRefs.size() &&
                      std::equal(refs.begin(), refs.end(), slotRefs.begin(),
                                 [](const auto& a, const auto& b) { return a.get() == b.get(); });
    if (same)
        return;
    for (auto& ref : slotRefs)
        if (auto* former = ref.get())
            contentComponent.removeChildComponent(former);
    committedOrder.assign(newSlots.begin(), newSlots.end());
    slotRefs = std::move(refs);
    for (auto* slot : committedOrder)
    {
        slot->container = this;
        contentComponent.addAndMakeVisible(slot);
    }
    updateLayout();
}

void QXVDraggableSlotContainer::updateLayout()
{
    ++layoutCount;
    const bool dragging = isDragActive();
    const bool alt = isAltDown();
    // A copy moves no rows, so with Alt held the committed order is laid out even during a drag.
    const auto& shown = dragging && !alt ? liveOrder : committedOrder;
    // While reordering, the dragged row is hidden and leaves a gap at its new place; for a copy it
    // stays visible as the source.
    if (dragging)
        draggedSlot->setVisible(alt);

    const int count = static_cast<int>(committedOrder.size());
    // The content spans from the first row's top to the last one's bottom: three rows of 40 with
    // gaps of 5 make it 130 high.
    if (count == 0)
        contentComponent.setSize(0, 0);
    else
        contentComponent.setSize(
            homeRectangle(0).getWidth(),
            juce::jmax(0, homeRectangle(count - 1).getBottom() - homeRectangle(0).getY()));

    for (int i = 0; i < static_cast<int>(shown.size()) && i < count; ++i)
        shown[static_cast<size_t>(i)]->setBounds(homeRectangle(i));

    // The copy target is the committed row at the index the dragged one would take. Otherwise it
    // stays -1, which matches no row and clears old marks.
    const int target = dragging && alt ? juce::jmax(0, indexIn(liveOrder, draggedSlot)) : -1;
    for (int k = 0; k < count; ++k)
    {
        auto* slot = committedOrder[static_cast<size_t>(k)];
        const bool marked = k == target;
        if (slot->isCopyTarget != marked)
        {
            slot->isCopyTarget = marked;
            slot->repaint();
        }
    }
    updateMouseCursors(false);
    if (repaintOnLayout)
        repaint();
}

void QXVDraggableSlotContainer::updateMouseCursors(bool resetOnly)
{
    // All rows are reset first, so that at most one carries the drag cursor afterwards.
    for (auto* slot : committedOrder)
        slot->setMouseCursor(juce::MouseCursor::ParentCursor);
    if (resetOnly || getMovableCount() < 2)
        return;
    const juce::MouseCursor cursor(isAltDown() ? juce::MouseCursor::CopyingCursor
                                               : juce::MouseCursor::DraggingHandCursor);
    if (isDragActive())
    {
        draggedSlot->setMouseCursor(cursor);
        return;
    }
    auto* under = dynamic_cast<QXVDraggableSlot*>(
        juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
    // The component under the pointer must itself be a row of this list; over a button inside a
    // row the cast gives null and no drag cursor is set.
    if (under != nullptr && indexIn(committedOrder, under) >= 0 && under->isEnabled() && !under->isPinned())
        under->setMouseCursor(cursor);
}

void QXVDraggableSlotContainer::updateDragOrder(bool commit)
{
    if (!isDragActive())
        return;
    // Computed from the committed order, not from the last preview, so the result depends on where
    // the pointer is and not on the way it took.
    auto newOrder = computeOrder(committedOrder);
    // A commit must go on even when nothing changed, since the preview usually shows the final
    // order already.
    if (newOrder == liveOrder && !commit)
        return;
    liveOrder = newOrder;
    if (commit)
    {
        // Alt is read at the moment of release, so pressing or letting go of it during the drag
        // still decides between copy and reorder.
        if (isAltDown() && !newOrder.empty())
        {
            const int k = juce::jmax(0, indexIn(newOrder, draggedSlot));
            if (k < static_cast<int>(committedOrder.size()))
            {
                auto* target = committedOrder[static_cast<size_t>(k)];
                // A row dropped on its own place copies nothing.
                if (target != draggedSlot)
                    copySlotOnto(target, draggedSlot);
            }
        }
        else if (newOrder != committedOrder)
        {
            // Stored before the subclass is called, so that anything it triggers already finds the
            // new order here.
            committedOrder = newOrder;
            applyOrder(committedOrder);
        }
    }
    // The subclass's operation may have ended the drag (a slot deleted).
    if (isDragActive())
        updateLayout();
}

void QXVDraggableSlotContainer::beginDrag(QXVDraggableSlot& slot, const juce::MouseEvent& e)
{
    // The picture is taken first, because updateLayout below hides the row.
    renderComponentSnapshot(slot, juce::var(dragDescription), e);
    if (isDragActive() || indexIn(committedOrder, &slot) < 0)
        return;
    auto* editor = findParentComponentOfClass<juce::DragAndDropContainer>();
    auto* editorComponent = dynamic_cast<juce::Component*>(editor);
    if (editorComponent == nullptr)
        return;
    // Both liveOrder and draggedSlot must be set before updateLayout, which lays out the preview
    // from them.
    liveOrder = committedOrder;
    draggedSlot = &slot;
    updateLayout();
    scroller.startTimer(16);
    _stopWatching();
    // The true also delivers events from nested components, which is needed to hear the dragged
    // row from the editor.
    editorComponent->addMouseListener(&rowDragWatcher, true);
    watchedContainer = editorComponent;
}

void QXVDraggableSlotContainer::endDrag()
{
    _stopWatching();
    // The commit has to run while draggedSlot is still set; without an active drag updateDragOrder
    // returns at once.
    updateDragOrder(true);
    // Read only after the commit: if that deleted the row, forgetSlot has set the pointer to null
    // and no dead row is touched below.
    auto* former = draggedSlot;
    liveOrder.clear();
    draggedSlot = nullptr;
    if (former != nullptr)
        former->setVisible(true);
    scroller.stopTimer();
    scroller.scrollRemainder = 0.0f;
    updateLayout();
}

void QXVDraggableSlotContainer::forgetSlot(QXVDraggableSlot* slot)
{
    // Ends the drag without a commit, as the dragged row is being destroyed; neither applyOrder
    // nor copySlotOnto is called.
    if (slot == draggedSlot)
    {
        _stopWatching();
        draggedSlot = nullptr;
        liveOrder.clear();
        scroller.stopTimer();
        scroller.scrollRemainder = 0.0f;
    }
    // The pointer is only compared, never followed, since this runs from the row's destructor. The
    // remaining rows keep their places until the next layout.
    committedOrder.erase(std::remove(committedOrder.begin(), committedOrder.end(), slot),
                         committedOrder.end());
    liveOrder.erase(std::remove(liveOrder.begin(), liveOrder.end(), slot), liveOrder.end());
}

void QXVDraggableSlotContainer::modifierKeysChanged(const juce::ModifierKeys&)
{
    // Pressing or releasing Alt switches between the reorder preview and the copy mark, and
    // changes the cursor, without a mouse move.
    updateLayout();
}

bool QXVDraggableSlotContainer::isInterestedInDragSource(const SourceDetails& details)
{
    // The description is a unique id made for this container, so rows dragged from another list
    // are refused.
    return details.description.toString() == dragDescription;
}

void QXVDraggableSlotContainer::_stopWatching()
{
    // The watched editor may be gone already, in which case the weak reference gives null. Calling
    // this again is harmless, because the reference is cleared below.
    if (auto* watched = watchedContainer.getComponent())
        watched->removeMouseListener(&rowDragWatcher);
    watchedContainer = nullptr;
}
