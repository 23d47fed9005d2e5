/*
 * Shows a model's rows in a scrolling viewport, making components just for the rows in view and
 * reusing them by row number modulo the number of slots. Scrolling or a content change leads
 * through updateContents, which sizes the content, to layOutRows, which places the rows and has
 * the model refresh them. Keys and mouse presses go to the selection handler, which stores the
 * selected row, scrolls to it, refreshes the list and then tells the model. Row geometry is read
 * from the model each time, so a change in its rows must be followed by updateContent. The scroll
 * bar look at the end draws from cached track images.
 */
#include "QXVListBox.h"

#include "ui/toolkit/QXVDrawingHelpers.h"

//==============================================================================
void QXVListBoxModel::paintListBoxItem(int, juce::Graphics&, int, int) {}

void QXVListBoxModel::setRowHeight(int height)
{
    // At least 1, so default rows can't collapse onto one position: a height of 0 is stored as 1.
    // The list isn't told, and takes up the new height at its next layout.
    rowHeight = juce::jmax(1, height);
}

int QXVListBoxModel::getRowHeight(int)
{
    return rowHeight;
}

int QXVListBoxModel::getRowPosition(int row)
{
    // Adds up the heights above the row, so row 0 gives 0 and row 3 of 20-pixel rows gives 60. The
    // cost grows with the row, and the list's binary searches call this at every probe, which
    // matters for long lists.
    int y = 0;
    for (int i = 0; i < row; ++i)
        y += getRowHeight(i);
    return y;
}

int QXVListBoxModel::getTotalHeight()
{
    // The position one past the last row is the sum of all the heights.
    return getRowPosition(getNumRows());
}

void QXVListBoxModel::listWasScrolled() {}

juce::String QXVListBoxModel::getTooltipForRow(int)
{
    return {};
}

juce::MouseCursor QXVListBoxModel::getMouseCursorForRow(int)
{
    return juce::MouseCursor::NormalCursor;
}

void QXVListBoxModel::selectedRowChanged(int, int) {}
void QXVListBoxModel::returnKeyPressed(int) {}
void QXVListBoxModel::escapeKeyPressed() {}

bool QXVListBoxModel::spaceKeyPressed()
{
    // Reports the key as unused, so keyPressed lets it travel on.
    return false;
}

void QXVListBoxModel::listBoxItemDoubleClicked(int) {}

//==============================================================================
namespace
{
// The first index in [0, n) where the rising predicate holds, or n.
template <typename Pred> int firstWhere(int n, Pred&& holds)
{
    // The answer stays within [lo, hi]. With n = 5 and the predicate true from 3, mid 2 fails (lo
    // = 3), mid 4 holds (hi = 4), mid 3 holds (hi = 3), and 3 is returned. An n of 0 returns 0
    // without a call.
    int lo = 0, hi = n;
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (holds(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// A plain holder of the rows, ignored by accessibility.
class IgnoredComponent : public juce::Component
{
public:
    IgnoredComponent() { setAccessible(false); }
};
} // namespace

//==============================================================================
QXVListBox::RowComponent::~RowComponent() = default;

// Points this recycled component at a row. The model is asked to refresh even when row and
// selection are unchanged, so that new data behind the same row can reach its component.
void QXVListBox::RowComponent::update(int newRow, bool nowSelected)
{
    if (newRow != row || nowSelected != selected)
    {
        row = newRow;
        selected = nowSelected;
        repaint();
    }
    auto& model = owner.getModel();
    setMouseCursor(model.getMouseCursorForRow(row));
    // Ownership is released before the call because the model may delete the old component. Were
    // it still held here, the reset below would delete it a second time.
    auto* returned = model.refreshComponentForRow(row, selected, customComponent.release());
    customComponent.reset(returned);
    if (customComponent != nullptr)
    {
        // A reused component is already a child of this row; a new or replaced one has to be
        // added.
        if (customComponent->getParentComponent() != this)
            addAndMakeVisible(*customComponent);
        else if (!customComponent->isVisible())
            customComponent->setVisible(true);
        customComponent->setBounds(getLocalBounds());
        setFocusContainerType(FocusContainerType::focusContainer);
    }
    else
    {
        setFocusContainerType(FocusContainerType::none);
    }
}

void QXVListBox::RowComponent::paint(juce::Graphics& g)
{
    owner.getModel().paintListBoxItem(row, g, getWidth(), getHeight());
}

void QXVListBox::RowComponent::resized()
{
    // layOutRows sets a row's bounds before its first update, so there may be no component yet.
    if (customComponent != nullptr)
        customComponent->setBounds(getLocalBounds());
}

juce::String QXVListBox::RowComponent::getTooltip()
{
    return owner.getModel().getTooltipForRow(row);
}

//==============================================================================
QXVListBox::ListViewport::ListViewport(QXVListBox& owner) : owner(owner)
{
    // The viewport owns the holder and deletes it.
    setViewedComponent(new IgnoredComponent(), true);
    setWantsKeyboardFocus(false);
    setAccessible(false);
}

QXVListBox::ListViewport::~ListViewport()
{
    stopTimer();
    // The rows go while their parent, owned by the Viewport base, still exists.
    rowComponents.clear();
}

std::pair<int, int> QXVListBox::ListViewport::visibleRowRange() const
{
    auto& model = owner.getModel();
    const int n = model.getNumRows();
    if (n <= 0)
        return {0, 0};
    const int viewY = getViewPositionY();
    const int viewBottom = viewY + getMaximumVisibleHeight();
    // A row counts as in view when any part of it is. For 20-pixel rows, a view at y 30 and 50
    // high gives {1, 4}: row 1 ends at 40, past 30, and row 4 starts at 80, the view's bottom.
    const int first =
        firstWhere(n, [&](int r) { return model.getRowPosition(r) + model.getRowHeight(r) > viewY; });
    // The end is held at or above first, as layOutRows casts the difference to an unsigned size.
    const int end =
        juce::jmax(first, firstWhere(n, [&](int r) { return model.getRowPosition(r) >= viewBottom; }));
    return {first, end};
}

QXVListBox::RowComponent* QXVListBox::ListViewport::getComponentForRowIfOnscreen(int row) const
{
    const auto [first, end] = visibleRowRange();
    if (row < first || row >= end || rowComponents.empty())
        return nullptr;
    const auto n = static_cast<int>(rowComponents.size());
    // The slot rule must match the one layOutRows uses to mark slots as used.
    return rowComponents[static_cast<size_t>(row % juce::jmax(1, n))].get();
}

void QXVListBox::ListViewport::updateContents(bool layOut)
{
    // Cleared before the bounds change below, which may call back through visibleAreaChanged and
    // lay the rows out. A flag set by then saves a second layout at the end.
    hasUpdated = false;
    if (owner.isBeingDeleted())
        return;
    auto* content = getViewedComponent();
    if (content == nullptr)
        return;
    auto& model = owner.getModel();
    const int totalHeight = model.getTotalHeight();
    int width = getMaximumVisibleWidth() - rowWidthInset;
    // Leaves room for a bar that is allowed but hidden at the moment, so the rows keep their width
    // when it appears.
    if (isVerticalScrollBarShown() && !getVerticalScrollBar().isVisible())
        width -= getScrollBarThickness();
    width = juce::jmax(0, width);
    int y = content->getY();
    const int holderHeight = getMaximumVisibleHeight();
    // Closes a gap under the last row after the content shrinks: with 500 pixels of rows, a
    // 300-pixel view and y at -250, the content would end at 250, so y becomes -200.
    if (y + totalHeight < holderHeight && totalHeight > holderHeight)
        y = holderHeight - totalHeight;
    content->setBounds(content->getX(), y, width, totalHeight);
    if (layOut && !hasUpdated)
        layOutRows();
}

void QXVListBox::ListViewport::layOutRows()
{
    hasUpdated = true;
    auto& model = owner.getModel();
    auto* content = getViewedComponent();
    const auto [first, end] = visibleRowRange();
    const auto wanted = static_cast<size_t>(end - first);
    // One spare is kept (hidden): the count in view flips between two values
    // as rows cross the edges, and deleting and re-making a row with its
    // component on every flip would cost more than keeping it. Any run of
    // consecutive rows still maps to distinct slots.
    if (rowComponents.size() > wanted + 1 || wanted == 0)
        rowComponents.resize(wanted);
    while (rowComponents.size() < wanted)
    {
        auto row = std::make_unique<RowComponent>(owner);
        content->addAndMakeVisible(*row);
        rowComponents.push_back(std::move(row));
    }
    const int width = content->getWidth();
    // With 6 slots, rows 4 to 8 use slots 4, 5, 0, 1 and 2. Scrolling on by one row gives row 9
    // slot 3 and leaves rows 5 to 8 where they were. A change in the slot count can move a row to
    // another slot.
    const auto slots = rowComponents.size();
    std::vector<bool> used(slots, false);
    for (int i = first; i < end; ++i)
    {
        auto* row = getComponentForRowIfOnscreen(i);
        if (row == nullptr)
            break;
        used[static_cast<size_t>(i) % slots] = true;
        // Bounds come before update, which sizes the model's component from them.
        row->setBounds(0, model.getRowPosition(i), width, model.getRowHeight(i));
        row->setVisible(true);
        row->update(i, i == owner.getSelectedRow());
    }
    for (size_t k = 0; k < slots; ++k)
        if (!used[k])
            rowComponents[k]->setVisible(false);
}

bool QXVListBox::ListViewport::setSingleSteps(int x, int y)
{
    // Tells the caller whether anything changed and skips the base call when nothing did.
    if (x == stepX && y == stepY)
        return false;
    stepX = x;
    stepY = y;
    setSingleStepSizes(x, y);
    return true;
}

int QXVListBox::ListViewport::getNumVisibleRowComponents() const noexcept
{
    int shown = 0;
    for (const auto& row : rowComponents)
        shown += row->isVisible() ? 1 : 0;
    return shown;
}

void QXVListBox::ListViewport::visibleAreaChanged(const juce::Rectangle<int>&)
{
    if (owner.isBeingDeleted())
        return;
    updateContents(true);
    owner.getModel().listWasScrolled();
    startTimer(50);
}

void QXVListBox::ListViewport::timerCallback()
{
    // One tick per start; the next change of the visible area starts it again.
    stopTimer();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::structureChanged);
}

//==============================================================================
QXVListBox::QXVListBox(QXVListBoxModel& listModel, const juce::String& name)
    : juce::Component(name), model(listModel)
{
    viewport = std::make_unique<ListViewport>(*this);
    addKeyListener(&selectionHandler);
    // The true also delivers events from nested children, so a press on a row or on the model's
    // component reaches the handler.
    addMouseListener(&selectionHandler, true);
    // Key listeners run before a component's own key handling, so the arrows move the selection
    // before the viewport can scroll with them.
    viewport->addKeyListener(&selectionHandler);
    addAndMakeVisible(*viewport);
    setWantsKeyboardFocus(true);
    setFocusContainerType(FocusContainerType::focusContainer);
}

QXVListBox::~QXVListBox()
{
    // Set first, so that callbacks from the viewport during teardown return before asking the
    // model.
    beingDeleted = true;
    removeMouseListener(&selectionHandler);
    removeKeyListener(&selectionHandler);
    viewport->removeKeyListener(&selectionHandler);
    viewport.reset();
}

void QXVListBox::updateContent()
{
    // selectRow calls back into updateContent, but the selection is -1 by then, so the nesting
    // ends after one level.
    if (selectionHandler.selectedRow >= model.getNumRows())
        selectionHandler.selectRow(-1, 2);
    // A hidden list gets its content size but no direct row layout; visibilityChanged does that
    // later.
    viewport->updateContents(isVisible());
    viewport->resized();
    hasDoneInitialUpdate = true;
}

void QXVListBox::scrollToEnsureRowIsOnscreen(int row)
{
    const auto [first, end] = viewport->visibleRowRange();
    const int x = viewport->getViewPositionX();
    // With 20-pixel rows and a 50-pixel view at y 30, row 0 scrolls to 0 and row 5, ending at 120,
    // scrolls to 70. A partly visible row stays as it is.
    if (row < first)
        viewport->setViewPosition(x, model.getRowPosition(row));
    else if (row >= end)
        viewport->setViewPosition(x, juce::jmax(0, model.getRowPosition(row) + model.getRowHeight(row) -
                                                       viewport->getMaximumVisibleHeight()));
}

int QXVListBox::rowAtContentY(int y) const
{
    const int n = model.getNumRows();
    if (n <= 0 || y < 0)
        return -1;
    const int row = firstWhere(n, [&](int r) { return model.getRowPosition(r) + model.getRowHeight(r) > y; });
    // Past the last row, or in a gap between rows, there is no hit. A y on a shared edge belongs
    // to the lower row: 40 gives row 2 of 20-pixel rows.
    if (row >= n || model.getRowPosition(row) > y)
        return -1;
    return row;
}

void QXVListBox::paint(juce::Graphics&)
{
    // The first paint fills a list whose owner has not called updateContent yet.
    if (!hasDoneInitialUpdate)
        updateContent();
}

void QXVListBox::resized()
{
    viewport->setBounds(getLocalBounds());
    viewport->setSingleSteps(20, 40);
    viewport->updateContents(false);
}

void QXVListBox::visibilityChanged()
{
    viewport->updateContents(true);
}

void QXVListBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    bool used = false;
    if (wheel.deltaX != 0.0f && viewport->getHorizontalScrollBar().isVisible())
    {
        viewport->getHorizontalScrollBar().mouseWheelMove(event, wheel);
        used = true;
    }
    if (wheel.deltaY != 0.0f && viewport->getVerticalScrollBar().isVisible())
    {
        viewport->getVerticalScrollBar().mouseWheelMove(event, wheel);
        used = true;
    }
    // An unused wheel move goes to the base class, which passes it to the parent, so an outer view
    // can scroll.
    if (!used)
        juce::Component::mouseWheelMove(event, wheel);
}

//==============================================================================
void QXVListBox::SelectionHandler::selectRow(int row, int cause)
{
    if (row == selectedRow)
        return;
    // A negative row passes this test and clears the selection.
    if (row >= owner.model.getNumRows())
        return;
    // Stored before the refresh, since layOutRows reads it to mark the selected row. The model is
    // told last, when the list already shows the new state.
    selectedRow = row;
    owner.scrollToEnsureRowIsOnscreen(row);
    owner.updateContent();
    owner.model.selectedRowChanged(selectedRow, cause);
}

bool QXVListBox::SelectionHandler::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    const int s = selectedRow;
    const int n = owner.model.getNumRows();
    // C++ keeps the sign in %, so -1 % 5 is -1; adding n and taking % again gives 4. Needs n above
    // 0, which the arrow branch checks first.
    const auto wrapped = [n](int t) { return ((t % n) + n) % n; };
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (n > 0)
        {
            int next;
            if (code == juce::KeyPress::upKey)
            {
                const int t = s - 1;
                if (s <= 0 && (wrapMode & 1) != 0)
                    next = wrapped(t);
                else if (s > n)
                    next = (wrapMode & 2) != 0 ? wrapped(t) : juce::jmax(n, 1) - 1;
                else
                    next = juce::jmax(t, 0);
            }
            else
            {
                // On the last of 5 rows t is 5, which wraps to 0 with bit 1 set; without it the
                // result is row 4 again and selectRow does nothing.
                const int t = s + 1;
                if (s <= -2 && (wrapMode & 1) != 0)
                    next = wrapped(t);
                else if (t < n)
                    next = juce::jmax(t, 0);
                else
                    next = (wrapMode & 2) != 0 ? wrapped(t) : juce::jmax(n, 1) - 1;
            }
            selectRow(next, 0);
        }
        owner.updateContent();
        return true;
    }
    if (code == juce::KeyPress::returnKey)
    {
        if (s == -1)
            return false;
        owner.model.returnKeyPressed(s);
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        // The model hears of the cleared selection before it hears of the key.
        selectRow(-1, 2);
        owner.model.escapeKeyPressed();
        return true;
    }
    if (code == juce::KeyPress::spaceKey)
        return owner.model.spaceKeyPressed();
    return false;
}

int QXVListBox::SelectionHandler::rowAtEvent(const juce::MouseEvent& event) const
{
    // The event may come from a child, so its position is first converted to the list's
    // coordinates. A press at y 10 in a view scrolled to 30 is content y 40.
    const auto position = event.getEventRelativeTo(&owner).position.roundToInt();
    if (position.x < 0 || position.x >= owner.getWidth())
        return -1;
    const int contentY = position.y + owner.viewport->getViewPositionY() - owner.viewport->getY();
    return owner.rowAtContentY(contentY);
}

void QXVListBox::SelectionHandler::mouseDown(const juce::MouseEvent& event)
{
    const int row = rowAtEvent(event);
    if (row >= 0)
        selectRow(row, 1);
}

void QXVListBox::SelectionHandler::mouseDoubleClick(const juce::MouseEvent& event)
{
    const int row = rowAtEvent(event);
    if (row >= 0 && row == selectedRow)
        owner.model.listBoxItemDoubleClicked(row);
}

void QXVListBox::SelectionHandler::mouseMove(const juce::MouseEvent&)
{
    if (!focusOnHover || !owner.isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus already inside the list stays put, so a text field in a row isn't interrupted by
    // pointer movement.
    if (focused == &owner || (focused != nullptr && owner.isParentOf(focused)))
        return;
    owner.grabKeyboardFocus();
}

//==============================================================================
const juce::Image& QXVScrollBar_LookAndFeel::trackImage(int width, int height, juce::Colour background)
{
    // Width fills the high 32 bits and height the low ones. The unsigned cast keeps a negative
    // height from spreading its sign bits over the width.
    const auto key = std::make_pair(
        (static_cast<std::int64_t>(width) << 32) | static_cast<juce::uint32>(height), background.getARGB());
    if (auto found = tracks.find(key); found != tracks.end())
        return found->second;
    // Clearing invalidates references returned earlier, so callers should use the image at once,
    // as drawScrollbar does.
    if (tracks.size() >= 16) // bars of many sizes (a window being resized): start over
        tracks.clear();
    juce::Image image(juce::Image::ARGB, juce::jmax(1, width), juce::jmax(1, height), true);
    {
        juce::Graphics g(image);
        juce::Path shape;
        shape.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 3.5f);
        // The clip keeps the fill and both shadows inside the rounded shape.
        g.reduceClipRegion(shape);
        g.setColour(background);
        g.fillPath(shape);
        drawShadowForShape(g, shape, juce::Colours::black.withAlpha(static_cast<juce::uint8>(92)), 2, {2, 0});
        drawShadowForShape(g, shape, juce::Colours::black.withAlpha(static_cast<juce::uint8>(92)), 2,
                           {-1, 0});
    }
    ++trackImagesBuilt;
    return tracks.emplace(key, std::move(image)).first->second;
}

void QXVScrollBar_LookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y,
                                             int width, int height, bool isScrollbarVertical,
                                             int thumbStartPosition, int thumbSize, bool isMouseOver, bool)
{
    if (width <= 0 || height <= 0)
        return;
    const auto& track = trackImage(width, height, scrollBar.findColour(juce::ScrollBar::backgroundColourId));
    g.drawImage(track, x, y, width, height, 0, 0, track.getWidth(), track.getHeight());

    auto colour = scrollBar.findColour(juce::ScrollBar::thumbColourId);
    if (isMouseOver)
        colour = colour.brighter(0.25f);
    g.setColour(colour);
    // The thumb is inset by one pixel on each side: a 10-pixel-wide vertical bar at x 0 with start
    // 20 and size 50 gives (1, 21, 8, 48). The floors stop a tiny thumb from getting a negative
    // size.
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<int>(x + 1, thumbStartPosition + 1, juce::jmax(0, width - 2),
                                                  juce::jmax(0, thumbSize - 2))
                           : juce::Rectangle<int>(thumbStartPosition + 1, y + 1, juce::jmax(0, thumbSize - 2),
                                                  juce::jmax(0, height - 2));
    g.fillRoundedRectangle(thumb.toFloat(), 2.5f);
}
