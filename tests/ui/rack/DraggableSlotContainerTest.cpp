// The draggable slot list: the drop-position rule, layout, list replacement,
// cursors, auto-scroll and the wheel of sliders while the list scrolls
// (headless); real drags with and without Alt through a window (*OnScreen*).

#include "ui/UiTestSupport.h"

#include "support/UiDriver.h"
#include "ui/rack/QXVDraggableSlotContainer.h"

using namespace tessaly::test::ui;
using tessaly::test::UiDriver;
using tessaly::test::XPointer;

namespace
{
// A slot known by its number, counted from 1. The number stays with the object however the list is
// reordered, so the text the helpers build names slots and not positions.
struct TestSlot : QXVDraggableSlot
{
    TestSlot(QXVDraggableSlotContainer* list, int n, bool pin)
        : QXVDraggableSlot(nullptr, list), number(n), pinned(pin)
    {
    }
    bool isPinned() const override { return pinned; }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff353d47)); }
    int number;
    bool pinned;
};

// Slots 1..n of height 40 with a gap of 5 in a viewport of the list's size;
// the operations are written down as text ("order 2 3 1 4", "copy 1 onto 3").
struct TestList : QXVDraggableSlotContainer
{
    // The last pinnedCount slots are the pinned ones: with count 4 and pinnedCount 1 only i = 3
    // passes the test, which is slot 4.
    explicit TestList(int count, int pinnedCount = 0, int height = 400) : QXVDraggableSlotContainer(nullptr)
    {
        for (int i = 0; i < count; ++i)
            slots.push_back(std::make_unique<TestSlot>(this, i + 1, i >= count - pinnedCount));
        // The size comes before the slots because resized() fills in slotBounds and slotGap, and
        // setSlots needs them to place anything.
        setSize(200, height);
        setSlots(all());
    }
    // The slots hold a pointer to this list, so they are destroyed here, while the list is still a
    // complete TestList.
    ~TestList() override { slots.clear(); }

    juce::Array<QXVDraggableSlot*> all() const
    {
        juce::Array<QXVDraggableSlot*> list;
        for (auto& s : slots)
            list.add(s.get());
        return list;
    }
    // Numbers start at 1 and the vector is never reordered, so slot(2) is the same object after
    // any drag. A number outside 1..count reads past the vector.
    TestSlot& slot(int number) { return *slots[static_cast<size_t>(number - 1)]; }

    // Sets the geometry before updateLayout() uses it. A home starts every 40 + 5 = 45 pixels, so
    // homes cover y 0 to 40, 45 to 85, 90 to 130 and 135 to 175. The pointer positions in the
    // tests are chosen from these ranges.
    void resized() override
    {
        slotBounds = {0, 0, getWidth(), 40};
        slotGap = 5;
        viewportBounds = getLocalBounds();
        viewport.setBounds(viewportBounds);
        viewport.setScrollBarsShown(false, false, false, false);
        updateLayout();
    }
    // Only records the call, so a test can tell how often a drop was applied and with which order.
    void applyOrder(const SlotOrder& order) override { log.add("order " + numbers(order)); }
    void copySlotOnto(QXVDraggableSlot* target, QXVDraggableSlot* source) override
    {
        log.add("copy " + juce::String(static_cast<TestSlot*>(source)->number) + " onto " +
                juce::String(static_cast<TestSlot*>(target)->number));
    }
    // The casts are unchecked: an order given to this helper may hold TestSlot objects only.
    static juce::String numbers(const SlotOrder& order)
    {
        juce::StringArray n;
        for (auto* s : order)
            n.add(juce::String(static_cast<TestSlot*>(s)->number));
        return n.joinIntoString(" ");
    }
    // The slots by their present y.
    juce::String shownOrder()
    {
        // Sorts a copy of the committed order by where the components really are. During a drag
        // the two can differ, which is what the callers look for; slots at the same y keep their
        // committed order.
        auto order = committedOrder;
        std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
        return numbers(order);
    }

    // Owns the slots; the container is handed plain pointers to them through all().
    std::vector<std::unique_ptr<TestSlot>> slots;
    juce::StringArray log;
};

// Counts only children that are TestSlots, so any other child of the content component does not
// disturb the number.
int slotChildren(TestList& list)
{
    int n = 0;
    for (auto* child : list.contentComponent.getChildren())
        n += dynamic_cast<TestSlot*>(child) != nullptr ? 1 : 0;
    return n;
}
} // namespace

TEST(DraggableSlotContainer, TheDraggedSlotPassesASlotAsSoonAsThePointerEntersItsHome)
{
    TestList list(4);
    const auto order = list.committedOrder;
    struct Case
    {
        int dragged, pointerY;
        const char* expected;
    };
    // Slot 1 at y 100 is inside the third home (90 to 130) and lands at index 2, giving "2 3 1 4".
    // At y 88 it is still in the gap above that home, so it gets only to index 1. Positions beyond
    // either end give the last or first place.
    const Case cases[] = {
        {1, 100, "2 3 1 4"}, {1, 88, "2 1 3 4"},
        {4, 60, "1 4 2 3"},  {1, 20, "1 2 3 4"}, // own home
        {1, 42, "1 2 3 4"},                      // the gap below it
        {1, 500, "2 3 4 1"}, {4, -50, "4 1 2 3"},
        {2, 40, "1 2 3 4"},  {2, 39, "2 1 3 4"}, // on and just above the first slot's bottom edge
    };
    for (const auto& c : cases)
    {
        const auto result = QXVDraggableSlotContainer::orderForPointer(
            order, &list.slot(c.dragged), c.pointerY, list.slotBounds, list.slotGap);
        EXPECT_EQ(TestList::numbers(result), juce::String(c.expected))
            << "slot " << c.dragged << " at y " << c.pointerY;
    }

    // Slot 4 is pinned, so even a pointer far below the list takes slot 1 no further than index 2.
    TestList withPinned(4, 1);
    const auto pinnedLast = QXVDraggableSlotContainer::orderForPointer(
        withPinned.committedOrder, &withPinned.slot(1), 500, withPinned.slotBounds, withPinned.slotGap);
    EXPECT_EQ(TestList::numbers(pinnedLast), "2 3 1 4") << "a pinned slot follows the movable ones";
}

TEST(DraggableSlotContainer, SlotsSitInTheirHomesAndTheSameListTwiceChangesNothing)
{
    // The four slots need 4 * 40 + 3 * 5 = 175 pixels, more than the height of 100, so this list
    // can scroll.
    TestList list(4, 0, 100);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(list.slot(i).getBounds(), juce::Rectangle<int>(0, (i - 1) * 45, 200, 40));
    EXPECT_EQ(list.contentComponent.getBounds(), juce::Rectangle<int>(0, 0, 200, 175));
    EXPECT_EQ(slotChildren(list), 4);

    const int layouts = list.getLayoutCount();
    // The slot is moved by hand as a probe: any new layout would put it back at y 45, so finding
    // it at 300 shows that none ran.
    list.slot(2).setTopLeftPosition(0, 300);
    list.setSlots(list.all());
    EXPECT_EQ(list.getLayoutCount(), layouts) << "the same list again";
    EXPECT_EQ(list.slot(2).getY(), 300);

    // One null entry makes setSlots ignore the whole list, not just that entry.
    auto withNull = list.all();
    withNull.set(1, nullptr);
    list.setSlots(withNull);
    EXPECT_EQ(list.getLayoutCount(), layouts) << "a null entry";

    auto reversed = list.all();
    std::reverse(reversed.begin(), reversed.end());
    list.setSlots(reversed);
    EXPECT_EQ(list.shownOrder(), "4 3 2 1");

    // An empty list is valid input, unlike one with a null: the slots leave the content component,
    // which shrinks to nothing.
    list.setSlots({});
    EXPECT_EQ(slotChildren(list), 0);
    EXPECT_EQ(list.contentComponent.getBounds(), juce::Rectangle<int>(0, 0, 0, 0));

    // Edge visibility: (0, 0) while all fit; scrolled by 20, half the first shows.
    list.setSlots(list.all());
    // Assigned directly, without a resize, so that only the edge calculation sees the new height:
    // 175 pixels of content fit into 400.
    list.viewportBounds = {0, 0, 200, 400};
    EXPECT_EQ(list.getEdgeVisibility(), juce::Point<float>());
    list.viewportBounds = {0, 0, 200, 100};
    // Scrolling by 20 hides 20 of the first slot's 40 pixels, hence 0.5. The last slot starts at
    // 135, below the visible bottom at 120, and y is 0.
    list.viewport.setViewPosition(0, 20);
    const auto edges = list.getEdgeVisibility();
    EXPECT_FLOAT_EQ(edges.x, 0.5f);
    EXPECT_FLOAT_EQ(edges.y, 0.0f);
}

TEST(DraggableSlotContainer, DescriptionsAreThisListsAndFewerThanTwoMovableSlotsGiveTheParentsCursor)
{
    // The description ties a drag to the list it began in: two lists with the same number of slots
    // still refuse each other's drags.
    TestList a(3), b(3);
    EXPECT_NE(a.dragDescription, b.dragDescription);
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails ours(a.dragDescription, &source, {});
    const juce::DragAndDropTarget::SourceDetails theirs(b.dragDescription, &source, {});
    EXPECT_TRUE(a.isInterestedInDragSource(ours));
    EXPECT_FALSE(a.isInterestedInDragSource(theirs));

    // Two of three slots are pinned, which leaves one movable slot and nothing it could change
    // places with.
    TestList lone(3, 2);
    ASSERT_EQ(lone.getMovableCount(), 1);
    lone.updateMouseCursors(false);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(lone.slot(i).getMouseCursor(), juce::MouseCursor(juce::MouseCursor::ParentCursor));
}

TEST(DraggableSlotContainer, AutoScrollMovesAQuarterOfTheDistanceOutsidePerTick)
{
    // Nine slots make 9 * 40 + 8 * 5 = 400 pixels of content in a viewport of 100, so there are
    // 300 pixels to scroll.
    TestList list(9, 0, 100);
    auto& scroller = list.scroller;
    scroller.scrollForPointerY(100 + 40);
    EXPECT_EQ(list.viewport.getViewPositionY(), 10) << "40 below: 10 per tick";
    list.viewport.setViewPosition(0, 0);
    // Fractions of a pixel are carried from tick to tick. The remainder is cleared with the
    // position so that the next count starts from zero.
    scroller.scrollRemainder = 0.0f;
    int moved = 0;
    // A quarter of 2 pixels is 0.5 per tick, so eight ticks add up to 4 whole pixels. Without the
    // carried remainder a distance this small would never scroll.
    for (int tick = 0; tick < 8; ++tick)
        moved += scroller.scrollForPointerY(100 + 2);
    EXPECT_EQ(moved, 4) << "2 below: one pixel every second tick";
    EXPECT_EQ(list.viewport.getViewPositionY(), 4);
    // A quarter of 40 asks for 10 pixels up, but only 4 are left, so the position stops at 0.
    scroller.scrollForPointerY(-40);
    EXPECT_EQ(list.viewport.getViewPositionY(), 0) << "up, and never past the content's top";
    EXPECT_EQ(scroller.scrollForPointerY(50), 0) << "inside: nothing";
}

TEST(DraggableSlotContainer, ScrollingSwitchesTheSlidersWheelOffUntilHalfASecondAfterTheLastStep)
{
    TestList list(9, 0, 100);
    // Two sliders tell a restored state from a blanket switch-on: one begins with its wheel
    // enabled, the other with it disabled.
    juce::Slider on, off;
    off.setScrollWheelEnabled(false);
    list.slot(1).addAndMakeVisible(on);
    list.slot(2).addAndMakeVisible(off);

    list.setSize(200, 120); // a resize is no scroll
    EXPECT_TRUE(on.isScrollWheelEnabled());

    list.viewport.setViewPosition(0, 10);
    EXPECT_FALSE(on.isScrollWheelEnabled());
    EXPECT_FALSE(off.isScrollWheelEnabled());
    tessaly::test::runMessageLoopFor(300);
    // The second step comes 0.3 s after the first. After another 0.3 s the first step is 0.6 s
    // old, so a wheel that is still off shows that the wait restarted with the last step.
    list.viewport.setViewPosition(0, 20);
    tessaly::test::runMessageLoopFor(300);
    EXPECT_FALSE(on.isScrollWheelEnabled()) << "0.3 s after the last step";
    // About 0.2 s of the wait remain here; the limit of one second leaves room for a slow machine.
    EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return on.isScrollWheelEnabled(); }, 1000));
    EXPECT_FALSE(off.isScrollWheelEnabled()) << "a slider whose wheel was off stays off";
    list.slot(1).removeChildComponent(&on);
    list.slot(2).removeChildComponent(&off);
}

//==============================================================================
namespace
{
struct ListWindow : juce::Component, juce::DragAndDropContainer
{
};

// Four slots in a window that is a drag-and-drop container; the pointer is
// moved with each drag step, since the list reads it.
class DraggableSlotContainerOnScreen : public ::testing::Test
{
protected:
    // After a skip the test body does not run but TearDown() still does, so it has to cope with a
    // driver that was never made.
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        window.setSize(240, 260);
        list.setBounds(20, 20, 200, 180);
        window.addAndMakeVisible(list);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        // The driver was made on the window, so it goes before the window's contents are taken
        // out. This also removes a list that a test put in place of the fixture's own.
        driver.reset();
        window.removeAllChildren();
    }

    // contentY is measured in the content component, where the homes are fixed. The event needs
    // the position relative to the pressed slot, which may itself have moved since the press, so
    // it is converted anew on every step.
    void dragTo(TestSlot& pressed, float contentY)
    {
        const juce::Point<float> at(100.0f, contentY);
        pointer.moveTo(list.contentComponent.localPointToGlobal(at).roundToInt());
        driver->drag(pressed, pressed.getLocalPoint(&list.contentComponent, at));
        UiDriver::settle(20);
    }
    void release(TestSlot& pressed)
    {
        // Releases where the pointer really is, then waits for the container to end its drag,
        // which may happen after the event itself.
        driver->release(pressed, pressed.getLocalPoint(nullptr, pointerScreen()));
        UiDriver::settleUntil([&] { return !window.isDragAndDropActive(); }, 2000);
    }
    static juce::Point<float> pointerScreen()
    {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    }
    // Alt goes down or up in the middle of a drag (the left button held).
    void setAlt(bool down)
    {
        // The left button stays in the modifiers, otherwise the change would look like the end of
        // the drag. The peer is told because writing the static value alone notifies nobody.
        juce::ModifierKeys::currentModifiers =
            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                               (down ? juce::ModifierKeys::altModifier : juce::ModifierKeys::noModifiers));
        driver->peer().handleModifierKeysChange();
        UiDriver::settle(10);
    }

    // The list is declared after the window and so is destroyed before it.
    ListWindow window;
    TestList list{4};
    std::unique_ptr<UiDriver> driver;
    XPointer pointer;
};
} // namespace

TEST_F(DraggableSlotContainerOnScreen, ADragShowsTheLiveOrderAndItsReleaseAppliesItOnce)
{
    auto& first = list.slot(1);
    driver->press(first, {100.0f, 20.0f});
    // From 20 to 24 is enough to start the drag but stays inside the slot's own home, so the order
    // does not change yet.
    dragTo(first, 24.0f);
    ASSERT_TRUE(list.isDragActive());
    EXPECT_TRUE(window.isDragAndDropActive());
    EXPECT_EQ(window.getCurrentDragDescription().toString(), list.dragDescription);
    EXPECT_FALSE(first.isVisible()) << "hidden where it will land";
    EXPECT_EQ(first.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));

    // y 100 lies in the third home: slots 2 and 3 close up to 0 and 45 and leave the third place
    // free.
    dragTo(first, 100.0f);
    EXPECT_EQ(TestList::numbers(list.liveOrder), "2 3 1 4");
    EXPECT_EQ(list.slot(2).getY(), 0);
    EXPECT_EQ(list.slot(3).getY(), 45);
    dragTo(first, 88.0f);
    EXPECT_EQ(TestList::numbers(list.liveOrder), "2 1 3 4");

    // setSlots during a drag changes nothing.
    auto reversed = list.all();
    std::reverse(reversed.begin(), reversed.end());
    list.setSlots(reversed);
    EXPECT_EQ(TestList::numbers(list.committedOrder), "1 2 3 4");

    // Alt down: the committed order with the copy target marked; up: the live order again.
    setAlt(true);
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(list.shownOrder(), "1 2 3 4");
    EXPECT_TRUE(list.slot(2).isCopyTarget);
    EXPECT_EQ(first.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CopyingCursor));
    setAlt(false);
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(list.slot(2).isCopyTarget);
    EXPECT_EQ(list.shownOrder(), "2 1 3 4");

    dragTo(first, 100.0f);
    release(first);
    // The drag passed through several live orders, yet the log holds one entry, the order at the
    // release.
    EXPECT_EQ(list.log.joinIntoString(", "), "order 2 3 1 4");
    EXPECT_FALSE(list.isDragActive());
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(list.shownOrder(), "2 3 1 4");
    EXPECT_FALSE(list.scroller.isTimerRunning());

    // In place: nothing applied.
    driver->press(first, {100.0f, 20.0f});
    // Slot 1 now sits at y 90. Pressed at 20 and dragged to 90 + 22, it moves 2 pixels and stays
    // in its home.
    dragTo(first, first.getY() + 22.0f);
    release(first);
    EXPECT_EQ(list.log.size(), 1);
}

TEST_F(DraggableSlotContainerOnScreen, AReleaseWithAltCopiesOntoTheSlotAtTheLiveIndexAndKeepsTheOrder)
{
    auto& first = list.slot(1);
    driver->press(first, {100.0f, 20.0f}, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::altModifier));
    // Live index 2 is slot 3 in the committed order, which copy mode leaves untouched.
    dragTo(first, 100.0f);
    ASSERT_TRUE(list.isDragActive());
    EXPECT_TRUE(first.isVisible()) << "copy mode moves nothing";
    EXPECT_TRUE(list.slot(3).isCopyTarget);
    release(first);
    EXPECT_EQ(list.log.joinIntoString(", "), "copy 1 onto 3");
    EXPECT_EQ(TestList::numbers(list.committedOrder), "1 2 3 4");
    EXPECT_FALSE(list.slot(3).isCopyTarget);

    // Onto its own index: nothing.
    driver->press(first, {100.0f, 20.0f}, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::altModifier));
    // y 30 is inside slot 1's own home, so source and target would be the same slot.
    dragTo(first, 30.0f);
    release(first);
    EXPECT_EQ(list.log.size(), 1);
}

TEST_F(DraggableSlotContainerOnScreen, NoDragStartsWithOneMovableSlotOrWithoutAContainer)
{
    TestList lone(3, 2);
    lone.setBounds(20, 20, 200, 180);
    window.removeChildComponent(&list);
    window.addAndMakeVisible(lone);
    driver->press(lone.slot(1), {100.0f, 20.0f});
    driver->drag(lone.slot(1), {100.0f, 60.0f});
    EXPECT_FALSE(lone.isDragActive());
    EXPECT_FALSE(window.isDragAndDropActive());
    driver->release(lone.slot(1), {100.0f, 60.0f});
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(lone.slot(i).getMouseCursor(), juce::MouseCursor(juce::MouseCursor::ParentCursor));
    window.removeChildComponent(&lone);

    // These four slots are all movable, so the plain parent is the one thing that prevents the
    // drag.
    juce::Component plain;
    plain.setSize(240, 260);
    TestList outside(4);
    outside.setBounds(20, 20, 200, 180);
    plain.addAndMakeVisible(outside);
    UiDriver plainDriver(plain, {400, 60});
    ASSERT_TRUE(plainDriver.isReady());
    plainDriver.press(outside.slot(1), {100.0f, 20.0f});
    plainDriver.drag(outside.slot(1), {100.0f, 60.0f});
    EXPECT_FALSE(outside.isDragActive()) << "no drag-and-drop container";
    plainDriver.release(outside.slot(1), {100.0f, 60.0f});
}

TEST_F(DraggableSlotContainerOnScreen, APointerBelowTheViewportScrollsTheListDuringADrag)
{
    TestList tall(9, 0, 100);
    tall.setBounds(20, 20, 200, 100);
    window.removeChildComponent(&list);
    window.addAndMakeVisible(tall);
    auto& first = tall.slot(1);
    driver->press(first, {100.0f, 20.0f});
    driver->drag(first, {100.0f, 24.0f});
    ASSERT_TRUE(tall.isDragActive());
    // The pointer is 40 below the viewport and no further drag event is sent, so the scrolling
    // must come from the list's own timer. At 10 pixels a tick, 100 pixels take ten ticks.
    pointer.moveTo(tall.viewport.localPointToGlobal(juce::Point<int>(100, 140)));
    EXPECT_TRUE(UiDriver::settleUntil([&] { return tall.viewport.getViewPositionY() >= 100; }, 2000));
    EXPECT_GT(tall.liveOrder.size(), 0u);
    // With at least 100 scrolled, the pointer is at content y 240 or more, far below the first
    // home, so slot 1 can no longer be in front.
    EXPECT_NE(tall.liveOrder.front(), &first) << "the scroll moved the slots under the pointer";
    driver->release(first, {100.0f, 24.0f});
    UiDriver::settleUntil([&] { return !window.isDragAndDropActive(); }, 2000);
    EXPECT_FALSE(tall.scroller.isTimerRunning());
    window.removeChildComponent(&tall);
}
