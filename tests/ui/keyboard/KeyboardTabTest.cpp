// The bottom panel's vertical tabs: click against drag, the body's fills, the
// hover dots and the power toggle. Drags and hovering go through a real
// window (the *OnScreen* cases).

#include "ui/UiTestSupport.h"

#include "support/UiDriver.h"
#include "ui/keyboard/QXVKeyboardTab.h"
#include "ui/toolkit/QXVButton.h"

using namespace tessaly::test::ui;
using tessaly::test::UiDriver;

namespace
{
// The outline drawn clear, so that the probes see the body's fill under it.
void makeTab(QXVKeyboardTab& tab, const char* text, int kind)
{
    // The tests build each tab through this helper. The size of 25 by 72 is what their probe
    // points count on: x 24 is the last column and y 68 lies near the bottom edge.
    tab.text = text;
    tab.tabKind = kind;
    tab.curveTopLeft = tab.curveBottomLeft = true;
    tab.outlineFill = juce::ColourGradient(juce::Colours::transparentBlack, 0.0f, 0.0f,
                                           juce::Colours::transparentBlack, 0.0f, 72.0f, false);
    tab.setSize(25, 72);
}

// Builds an event without a window or a real pointer. The press point is fixed at 12, 40 while the
// current position is the caller's. The last argument is what JUCE reports as movement since the
// press, so the flag rather than the distance says whether the event belongs to a drag.
juce::MouseEvent eventOn(juce::Component& c, juce::Point<float> where, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), where, {}, 0, 0, 0, 0, 0, &c,
                            &c, now, {12.0f, 40.0f}, now, 1, dragged);
}

class KeyboardTabTest : public ::testing::Test
{
protected:
    KeyboardTabTest() { makeTab(tab, "Chord", 1); }
    // Declared before the tab, which is built from its processor. Members are destroyed in reverse
    // order, so the tab goes first.
    Instance instance;
    QXVKeyboardTab tab{instance.processor.get()};
};
} // namespace

TEST_F(KeyboardTabTest, AReleaseWithoutMovementClicksOnceAndADraggedOneDoesNot)
{
    int clicks = 0;
    tab.onClick = [&] { ++clicks; };
    tab.mouseDrag(eventOn(tab, {12.0f, 40.0f}, false)); // no movement yet: nothing starts
    tab.mouseUp(eventOn(tab, {12.0f, 40.0f}, false));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(tab.getDragsStarted(), 0);
    // The same release, but flagged as dragged and twelve pixels below the press: the click count
    // has to stay at 1.
    tab.mouseUp(eventOn(tab, {12.0f, 52.0f}, true));
    EXPECT_EQ(clicks, 1) << "a drag is no click";

    // The description is an array of a fixed marker and the tab's text. A drop target can tell a
    // tab by the first entry and which tab it is by the second.
    const auto description = tab.makeDragDescription();
    ASSERT_TRUE(description.isArray());
    EXPECT_EQ(description.size(), 2);
    EXPECT_EQ(description[0].toString(), "keyboard_tab");
    EXPECT_EQ(description[1].toString(), "Chord");
    EXPECT_TRUE(QXVKeyboardTab::isTabDragDescription(description));
    // The marker alone is refused because it is no array, and the array below is refused although
    // it has two entries, because its first one is not the marker.
    EXPECT_FALSE(QXVKeyboardTab::isTabDragDescription("keyboard_tab"));
    EXPECT_FALSE(
        QXVKeyboardTab::isTabDragDescription(juce::var(juce::Array<juce::var>{"modulation source", 3})));
}

TEST_F(KeyboardTabTest, ASelectedBodyFillsToTheRightEdgeAnUnselectedOneLeavesAColumn)
{
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // Turns a position in the tab into an image pixel. px(25) - 1 is the last pixel column, 24
        // at scale 1 and 49 at scale 2.
        const auto px = [scale](int v) { return static_cast<int>(static_cast<float>(v) * scale); };
        tab.isSelected = true;
        tab.repaint();
        auto image = snapshotOf(tab, scale);
        EXPECT_TRUE(colourIs(pixelAt(image, px(12), px(68)), 0xff8d7affu));
        EXPECT_TRUE(colourIs(pixelAt(image, px(23), px(68)), 0xff8d7affu));
        EXPECT_TRUE(colourIs(pixelAt(image, px(25) - 1, px(68)), 0xff8d7affu)) << "up to the right edge";

        tab.isSelected = false;
        tab.repaint();
        image = snapshotOf(tab, scale);
        EXPECT_TRUE(colourIs(pixelAt(image, px(12), px(68)), 0xff1c1f24u));
        EXPECT_TRUE(colourIs(pixelAt(image, px(24) - 1, px(68)), 0xff1c1f24u));
        // At scale 2 the unselected fill ends at pixel 47, so 48 and 49 stay empty. Alpha 0 can be
        // expected only because makeTab drew the outline clear.
        EXPECT_EQ(image.getPixelAt(px(25) - 1, px(68)).getAlpha(), 0) << "a column left inside the outline";
    }
    // Not under the pointer: no dots.
    const auto image = snapshotOf(tab, 2.0f);
    // The same pixel that the on-screen hover test probes for the leftmost dot.
    EXPECT_TRUE(colourIs(pixelAt(image, 13, 51), 0xff1c1f24u));
}

TEST_F(KeyboardTabTest, ThePowerToggleSitsAtTheTopAndTurnsItsIconWhileOff)
{
    tab.resized();
    auto& power = *tab.powerButton;
    EXPECT_EQ(power.getBounds(), juce::Rectangle<int>(0, 6, 25, 13));
    EXPECT_EQ(power.styleNumber, 3);
    EXPECT_TRUE(power.isVisible());
    EXPECT_FLOAT_EQ(power.style->icon.rotation, juce::MathConstants<float>::halfPi)
        << "off: the bar lies flat";
    // The synchronous notification turns the icon before the call returns, so the rotation can be
    // checked without running the message loop.
    power.setToggleState(true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(power.style->icon.rotation, 0.0f);
    power.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(power.style->icon.rotation, juce::MathConstants<float>::halfPi);

    EXPECT_EQ(power.style->colourOff.getARGB(), 0xff6f788au);
    EXPECT_EQ(power.style->colourOn.getARGB(), 0xff8d7affu);
    // Changes the colours in the button's existing style: the off colour goes from the grey
    // checked above to the selected tab's light one.
    tab.applyIconColours(tab.selectedIconColours);
    EXPECT_EQ(power.style->colourOff.getARGB(), 0xffe4e4ebu);
    EXPECT_EQ(power.style->colourOnOver.getARGB(), 0xffa6aec0u);
    EXPECT_FALSE(tab.getShadow().isDrawingEnabled());
    EXPECT_NE(tab.getCachedComponentImage(), nullptr) << "buffered";
}

namespace
{
// JUCE looks for the drag container among a component's parents, so the window holding the tab has
// to be one itself.
struct TabWindow : juce::Component, juce::DragAndDropContainer
{
};

class KeyboardTabOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        window.setSize(200, 200);
        makeTab(tab, "Chord", 1);
        tab.setTopLeftPosition(20, 20);
        tab.onClick = [this] { ++clicks; };
        window.addAndMakeVisible(tab);
        // Clear of the tab, which covers x 20 to 45 and y 20 to 92, so that hovering here takes
        // the pointer off it.
        other.setBounds(100, 100, 50, 50);
        window.addAndMakeVisible(other);
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skipped SetUp too. The driver is then null and the
        // window has no children, and both calls do nothing.
        driver.reset();
        // The children are members or owned by a test, never by the window, so this detaches them
        // without deleting them.
        window.removeAllChildren();
    }

    Instance instance;
    TabWindow window;
    juce::Component other;
    QXVKeyboardTab tab{instance.processor.get()};
    std::unique_ptr<UiDriver> driver;
    int clicks = 0;
};
} // namespace

TEST_F(KeyboardTabOnScreen, APressMoveAndReleaseDragsTheTabAndClicksNothing)
{
    driver->click(tab, {12.0f, 40.0f});
    UiDriver::settle(30);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(window.isDragAndDropActive());

    driver->press(tab, {12.0f, 40.0f});
    driver->drag(tab, {12.0f, 48.0f});
    // The second move, 20 pixels from the press, comes while the drag already runs. The count of 1
    // below shows that it does not start another.
    driver->drag(tab, {12.0f, 60.0f});
    ASSERT_TRUE(window.isDragAndDropActive());
    const auto description = window.getCurrentDragDescription();
    ASSERT_TRUE(description.isArray());
    EXPECT_EQ(description[0].toString(), "keyboard_tab");
    EXPECT_EQ(description[1].toString(), "Chord");
    EXPECT_EQ(tab.getDragsStarted(), 1) << "later drag events start nothing new";
    driver->release(tab, {12.0f, 60.0f});
    EXPECT_TRUE(UiDriver::settleUntil([&] { return !window.isDragAndDropActive(); }, 2000));
    EXPECT_EQ(clicks, 1) << "the drag called no onClick";
}

TEST_F(KeyboardTabOnScreen, HoverDotsShowInTheStatesColourAndVanishOnExit)
{
    for (const bool selected : {true, false})
    {
        SCOPED_TRACE(selected);
        tab.isSelected = selected;
        const auto dot = selected ? 0xffe4e4ebu : 0xff434c5au;
        // The pointer rests at y 50 while the dots sit near y 25, so hovering the tab's body is
        // enough to show them.
        driver->hover(tab, {12.0f, 50.0f});
        UiDriver::settle(30);
        auto image = snapshotOf(tab, 2.0f); // each 2 x 2 dot covers whole pixels at twice the size
        // The dots' left edges. At twice the size 11.5 becomes pixel 23, and adding 1 gives 24,
        // inside the dot's four pixels from 23 to 26.
        for (const float x : {6.0f, 11.5f, 17.0f})
            EXPECT_TRUE(colourIs(pixelAt(image, static_cast<int>(x * 2.0f) + 1, 51), dot)) << x;
        driver->hover(other);
        UiDriver::settle(30);
        image = snapshotOf(tab, 2.0f);
        EXPECT_FALSE(colourIs(pixelAt(image, 13, 51), dot)) << "gone once the pointer left";
    }
}

// The bottom panel may delete a tab (the editor closing) while its drag runs.
TEST_F(KeyboardTabOnScreen, ATabDeletedWhileItsDragRunsLeavesNothingBehind)
{
    // Held by a unique_ptr so that the test can delete it in mid-drag. Its clear place beside the
    // fixture's tab makes sure the press reaches this one.
    auto doomed = std::make_unique<QXVKeyboardTab>(instance.processor.get());
    makeTab(*doomed, "Arp", 0);
    doomed->setTopLeftPosition(60, 20);
    int doomedClicks = 0;
    doomed->onClick = [&] { ++doomedClicks; };
    window.addAndMakeVisible(*doomed);
    driver->press(*doomed, {12.0f, 40.0f});
    driver->drag(*doomed, {12.0f, 50.0f});
    driver->drag(*doomed, {12.0f, 58.0f});
    ASSERT_TRUE(window.isDragAndDropActive());
    // From here the component that began the drag is gone, so the remaining moves and the release
    // are sent to the window instead.
    doomed.reset();
    driver->drag(window, {100.0f, 120.0f});
    driver->release(window, {100.0f, 120.0f});
    EXPECT_TRUE(UiDriver::settleUntil([&] { return !window.isDragAndDropActive(); }, 2000));
    EXPECT_EQ(doomedClicks, 0);
}
