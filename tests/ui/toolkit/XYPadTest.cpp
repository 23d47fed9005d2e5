/*
 * Calls the pad's mouse handlers, hit test, geometry and drawing directly, with hand-made events,
 * so no window or display is needed. Each test starts from three parameters at 0.5 on a pad of 220
 * x 220, which puts the handle at (110, 110). Results are read from the parameters, from the
 * recorded host gestures, from a repaint counter and from pixels. Two derived pads replace parts
 * of the base: one lets the test choose the hover state, the other swaps the horizontal mapping
 * for a logarithmic one.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameterManager.h"
#include "ui/toolkit/QXVXYPad.h"

#include <cmath>
#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// Events as the framework hands them to the pad (headless: no peer needed).
juce::MouseEvent eventAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {},
                         int clicks = 1)
{
    // The event's own position and time also serve as those of the mouse-down, and it is never
    // marked as dragged. A drag event therefore carries no distance from the press; the pad has to
    // work that out from what it kept in mouseDown.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, p, now, clicks, false);
}

const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys ctrlLeft{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier};

// Each field is set, so none is left with an undefined value.
juce::MouseWheelDetails wheelOf(float deltaY)
{
    juce::MouseWheelDetails w;
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}

// A pad whose pointer position the test decides (paint's hover test).
struct HoverablePad : QXVXYPad
{
    using QXVXYPad::QXVXYPad;
    bool hovered = false;
    // Replaces the test against the real mouse, which has no meaning without a window.
    bool isPointerOverHandle() const override { return hovered; }
};

class XYPadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The values are set before the pad is bound, so no test begins with a change that the pad
        // has already followed.
        for (int i = 0; i < 3; ++i)
            macro(i).setValueNotifyingHost(0.5f);
        // With these sides the square mapping has 200 px for one unit and 10 px of margin at each
        // edge.
        pad.setSize(220, 220);
        pad.setVisible(true);
        pad.setParameters(&macro(0), &macro(1), &macro(2));
    }
    // Unbinds while the parameters still exist; a test that binds a parameter of its own has to do
    // so itself before that parameter goes.
    void TearDown() override { pad.setParameters(nullptr, nullptr, nullptr); }

    QXVParameter& macro(int index) { return *instance.processor->getParameterManager()->getParameter(index); }
    void press(juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        // The handler is called directly, past hitTest, so a press beside the handle arrives even
        // where the pad would not have taken it.
        pad.mouseDown(eventAt(pad, p, mods));
    }
    void drag(juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        pad.mouseDrag(eventAt(pad, p, mods));
    }
    void release(juce::Point<float> p) { pad.mouseUp(eventAt(pad, p)); }

    // The order matters for destruction: the pad goes first, then the instance that owns its
    // parameters, then the folders.
    ScopedTestFolders folders;
    Instance instance;
    HoverablePad pad{instance.processor.get()};
};
} // namespace

TEST_F(XYPadTest, TheSquareRangesPlaceTheHandleCentreWithAMarginAndStopAtTheEdges)
{
    macro(0).setValueNotifyingHost(0.0f);
    macro(1).setValueNotifyingHost(1.0f);
    // x = (value + 0.05) * 200: value 0 gives 10 and value 1 gives 210.
    EXPECT_FLOAT_EQ(pad.getHandleCentre().x, 10.0f);
    EXPECT_FLOAT_EQ(pad.getHandleCentre().y, 10.0f) << "y 1 sits near the top";
    EXPECT_FLOAT_EQ(pad.getHandleBounds().getWidth(), 22.0f);
    macro(0).setValueNotifyingHost(1.0f);
    EXPECT_FLOAT_EQ(pad.getHandleCentre().x, 210.0f);
    // The range shown runs from -0.05 to 1.05; -1 is limited to the first and gives 0, 2 to the
    // second and gives 220.
    EXPECT_FLOAT_EQ(pad.valueToX(-1.0f), 0.0f) << "values beyond the range stay at the edge";
    EXPECT_FLOAT_EQ(pad.valueToX(2.0f), 220.0f);
    // Y is counted from the bottom: 220 - 10 = 210.
    EXPECT_FLOAT_EQ(pad.valueToY(0.0f), 210.0f);
    // The way back has to undo the way there, or a press would set another value than the one
    // drawn at that point.
    EXPECT_NEAR(pad.xToValue(pad.valueToX(0.3f)), 0.3f, 1e-5f);
    EXPECT_NEAR(pad.yToValue(pad.valueToY(0.7f)), 0.7f, 1e-5f);

    QXVXYPad unbound(instance.processor.get());
    unbound.setSize(100, 60);
    EXPECT_EQ(unbound.getHandleCentre(), juce::Point<float>(50.0f, 30.0f))
        << "with nothing bound: the centre";
}

TEST_F(XYPadTest, AutomationMovesTheHandleAndAnUnchangedValueDoesNotRepaint)
{
    auto* counter = new RepaintCounter;
    // The component takes ownership of the counter and deletes it, so the bare new needs no delete
    // here.
    pad.setCachedComponentImage(counter);
    // Counting starts after the installation, so a repaint caused by that is left out.
    counter->repaints = 0;
    macro(0).setValueNotifyingHost(0.25f);
    EXPECT_NEAR(pad.getHandleCentre().x, (0.25f + 0.05f) * 200.0f, 1e-3f);
    EXPECT_EQ(counter->repaints, 1);
    macro(0).setValueNotifyingHost(0.25f);
    // The callback is also called by hand, since a parameter may hold back a notification for an
    // equal value; the pad must notice by itself that nothing changed.
    pad.parameterValueChanged(macro(0).getParameterID());
    EXPECT_EQ(counter->repaints, 1) << "the shown value again repaints nothing";

    // A host writing on its own thread: the pad follows on the message thread.
    std::thread host([&] { macro(1).setValue(0.75f); });
    // The write is complete before the wait begins, so what remains is the pad's own update.
    host.join();
    // The messages have to be dispatched here, because this thread is the message thread. The
    // second repaint marks the arrival; after 2000 ms the check fails.
    EXPECT_TRUE(tessaly::test::dispatchUntil([&] { return counter->repaints == 2; }, 2000));
    EXPECT_NEAR(pad.getHandleCentre().y, pad.valueToY(0.75f), 1e-3f);
}

TEST_F(XYPadTest, APressBesideTheHandleJumpsThereWhenAskedAndThenDrags)
{
    RecordingProcessorListener host(*instance.processor);
    press({50.0f, 170.0f}); // x 0.2, y 0.2
    EXPECT_NEAR(macro(0).getPlainValue(), 0.2f, 1e-4f);
    EXPECT_NEAR(macro(1).getPlainValue(), 0.2f, 1e-4f);
    EXPECT_NEAR(pad.getHandleCentre().x, 50.0f, 1e-3f);
    EXPECT_NEAR(pad.getHandleCentre().y, 170.0f, 1e-3f);
    // Three events per axis: begin, value, end. The test stops on another count, because the list
    // is indexed below.
    ASSERT_EQ(host.events.size(), 6u);
    EXPECT_EQ(host.events[0], "begin 0");
    EXPECT_EQ(host.events[2], "end 0");
    EXPECT_EQ(host.events[3], "begin 1");
    EXPECT_EQ(host.events[5], "end 1");
    // 22 px to the right add 22 / 200 = 0.11 to the 0.2 set by the press; y keeps its 170.
    drag({72.0f, 170.0f});
    EXPECT_NEAR(macro(0).getPlainValue(), 0.31f, 1e-4f) << "the drag follows from the press point";
    release({72.0f, 170.0f});

    host.events.clear();
    pad.jumpToClick = false;
    // The handle is still at (72, 170), so this press is far off it. No drag starts, and the drag
    // call that follows must find nothing to move.
    press({200.0f, 20.0f});
    drag({210.0f, 10.0f});
    EXPECT_TRUE(host.events.empty()) << "jump off: a press beside the handle does nothing";
    EXPECT_FALSE(pad.isDragging());
}

TEST_F(XYPadTest, ACtrlDragMovesTheThirdParameterAndReleasingCtrlGoesOnWithYWithoutAJump)
{
    macro(2).setValueNotifyingHost(0.2f);
    const auto centre = pad.getHandleCentre();
    press(centre, ctrlLeft);
    // 220 px are the whole height, worth 1 for the third: 0.2 + 1 = 1.2, limited to 1. X gains 22
    // / 200 = 0.11.
    drag(centre + juce::Point<float>(22.0f, -220.0f), ctrlLeft);
    EXPECT_FLOAT_EQ(macro(2).getValue(), 1.0f) << "the full height moves it by 1, limited to 1";
    EXPECT_NEAR(macro(0).getPlainValue(), 0.61f, 1e-4f) << "x still follows";
    EXPECT_FLOAT_EQ(macro(1).getPlainValue(), 0.5f) << "y unchanged";

    // Ctrl released: y from the present pointer position, no jump.
    const auto here = centre + juce::Point<float>(22.0f, -220.0f);
    // The pointer has not moved, Ctrl alone has gone. Y must take this point as its new start;
    // counted from the press, the 220 px would push it to the top.
    drag(here, leftButton);
    EXPECT_FLOAT_EQ(macro(1).getPlainValue(), 0.5f);
    // 20 px up from the new start are 20 / 200 = 0.1, so y goes from 0.5 to 0.6, and the third
    // keeps the value it had when Ctrl was released.
    drag(here + juce::Point<float>(0.0f, -20.0f), leftButton);
    EXPECT_NEAR(macro(1).getPlainValue(), 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(macro(2).getValue(), 1.0f);
    release(here);
}

TEST_F(XYPadTest, TheWheelMovesTheThirdOverTheHandleOnlyAndYWithoutAThird)
{
    struct Case
    {
        bool third;
        bool overHandle;
        // Index of the parameter that is expected to move: 2 is the third, 1 is y.
        int changed; // -1 nothing
        float value;
    };
    // Without a third the wheel acts on y even off the handle; with one, a position off the handle
    // leaves all three alone.
    for (const auto& c :
         {Case{true, true, 2, 0.55f}, Case{true, false, -1, 0.0f}, Case{false, false, 1, 0.55f}})
    {
        SCOPED_TRACE(juce::String(c.third ? "third " : "no third ") + (c.overHandle ? "over" : "off"));
        // The values are put back before the listener is made, so these writes are not among the
        // events counted below.
        for (int i = 0; i < 3; ++i)
            macro(i).setValueNotifyingHost(0.5f);
        pad.setParameters(&macro(0), &macro(1), c.third ? &macro(2) : nullptr);
        RecordingProcessorListener host(*instance.processor);
        const auto where = c.overHandle ? pad.getHandleCentre() : juce::Point<float>(20.0f, 20.0f);
        pad.mouseWheelMove(eventAt(pad, where, {}), wheelOf(0.1f));
        // Checks the untouched parameters as well: the one at index changed has the new value, 0.5
        // + 0.1 / 2 = 0.55, the others still 0.5.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(macro(i).getValue(), i == c.changed ? c.value : 0.5f) << i;
        // One gesture of three events, or none.
        EXPECT_EQ(host.events.size(), c.changed < 0 ? 0u : 3u);
    }
}

TEST_F(XYPadTest, ADoubleClickResetsXAndYButNotTheThirdAndEqualWritesSendNothing)
{
    macro(0).setValueNotifyingHost(0.1f);
    macro(1).setValueNotifyingHost(0.9f);
    macro(2).setValueNotifyingHost(0.3f);
    pad.mouseDoubleClick(eventAt(pad, pad.getHandleCentre(), {}, 2));
    EXPECT_FLOAT_EQ(macro(0).getValue(), macro(0).getDefaultValue());
    EXPECT_FLOAT_EQ(macro(1).getValue(), macro(1).getDefaultValue());
    EXPECT_FLOAT_EQ(macro(2).getValue(), 0.3f);

    // The listener starts after the first reset. X and y are at their defaults by now, so the
    // second double-click, and a press and drag without movement, have nothing new to write.
    RecordingProcessorListener host(*instance.processor);
    pad.mouseDoubleClick(eventAt(pad, pad.getHandleCentre(), {}, 2));
    const auto centre = pad.getHandleCentre();
    press(centre);
    drag(centre);
    release(centre);
    EXPECT_TRUE(host.events.empty()) << "a write equal to the present value sends no gesture";
}

TEST_F(XYPadTest, DiscModeMapsTheSquareOntoTheDiscAndIgnoresPressesBesideAndTheWheel)
{
    pad.discMode = true;
    pad.resized();
    const auto c = pad.getCentre();
    // Half the side, less half of the 22 px handle, keeps the whole handle inside the pad: 110 -
    // 11 = 99.
    EXPECT_FLOAT_EQ(pad.getRadius(), 110.0f - 11.0f);
    EXPECT_EQ(pad.getHandleCentre(), c);
    macro(0).setValueNotifyingHost(1.0f);
    macro(1).setValueNotifyingHost(1.0f);
    // The square's corner (1, 1) lands on the rim at 45 degrees: 99 * 0.7071 is about 70, so the
    // handle is near (180, 40). Y is subtracted because pixels count downwards.
    const float r = pad.getRadius() * std::sqrt(0.5f);
    EXPECT_NEAR(pad.getHandleCentre().x, c.x + r, 1e-3f);
    EXPECT_NEAR(pad.getHandleCentre().y, c.y - r, 1e-3f);

    // A grid of 11 x 11 values goes to the disc and back. It takes in the centre, the four edges
    // and the corners, where a mapping between square and disc is most likely to divide by zero or
    // lose precision.
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j)
        {
            const float vx = static_cast<float>(i) / 10.0f, vy = static_cast<float>(j) / 10.0f;
            const auto [bx, by] = pad.positionToValues(pad.valuesToPosition(vx, vy));
            EXPECT_NEAR(bx, vx, 1e-4f) << i << ", " << j;
            EXPECT_NEAR(by, vy, 1e-4f) << i << ", " << j;
        }

    // Only the handle inside the circle answers.
    const auto h = pad.getHandleCentre();
    EXPECT_TRUE(pad.hitTest(juce::roundToInt(h.x), juce::roundToInt(h.y)));
    // The handle is still at the rim, so the centre of the disc is free and lets presses through.
    EXPECT_FALSE(pad.hitTest(juce::roundToInt(c.x), juce::roundToInt(c.y)));
    EXPECT_FALSE(pad.hitTest(1, 1));
    // Moves the handle back to the centre; the point that was refused just now must be accepted.
    macro(0).setValueNotifyingHost(0.5f);
    macro(1).setValueNotifyingHost(0.5f);
    EXPECT_TRUE(pad.hitTest(110, 110));
    EXPECT_FALSE(pad.hitTest(219, 219));

    // A drag from the handle follows the pointer on the disc.
    RecordingProcessorListener host(*instance.processor);
    pad.mouseWheelMove(eventAt(pad, pad.getHandleCentre()), wheelOf(0.3f));
    EXPECT_TRUE(host.events.empty()) << "the wheel is ignored";
    press(pad.getHandleCentre());
    drag(pad.valuesToPosition(0.8f, 0.3f));
    EXPECT_NEAR(macro(0).getPlainValue(), 0.8f, 1e-3f);
    EXPECT_NEAR(macro(1).getPlainValue(), 0.3f, 1e-3f);
    // The position passed is (0, 0); the values have been checked already, so where the release
    // happens plays no part.
    release({});
}

TEST_F(XYPadTest, RebindingTheThirdLeavesTheOldOneAloneAndDestructionDetaches)
{
    auto& other = macro(3);
    // The pad is bound to the third already, so its own listener is included in the first number
    // but not in the second.
    const int before2 = macro(2).getNumListeners(), before3 = other.getNumListeners();
    pad.setParameters(&macro(0), &macro(1), &other);
    EXPECT_EQ(macro(2).getNumListeners(), before2 - 1);
    EXPECT_EQ(other.getNumListeners(), before3 + 1);

    auto* counter = new RepaintCounter;
    pad.setCachedComponentImage(counter);
    // From here on a repaint could come just from the old third, which is written next and must no
    // longer reach the pad.
    counter->repaints = 0;
    const auto centre = pad.getHandleCentre();
    macro(2).setValueNotifyingHost(0.9f);
    EXPECT_EQ(counter->repaints, 0);
    EXPECT_EQ(pad.getHandleCentre(), centre);

    // Counted anew before the second pad is made, with the fixture's pad still listening to both.
    const int x = macro(0).getNumListeners(), y = macro(1).getNumListeners();
    {
        QXVXYPad temporary(instance.processor.get());
        temporary.setParameters(&macro(0), &macro(1), &macro(2));
        // The end of the block destroys the pad without unbinding it first; its destructor has to
        // remove the listeners, or the parameters would go on calling a dead object.
        EXPECT_EQ(macro(0).getNumListeners(), x + 1);
    }
    EXPECT_EQ(macro(0).getNumListeners(), x);
    EXPECT_EQ(macro(1).getNumListeners(), y);
    // Still one below the first count: the fixture's pad left it when it was bound anew, and the
    // temporary one has gone.
    EXPECT_EQ(macro(2).getNumListeners(), before2 - 1);
}

TEST_F(XYPadTest, EachHandleStyleDrawsItsColoursAtRestAndActive)
{
    // Each channel is scaled by 8/9 and cut to a whole number: 141 gives 125, 122 gives 108 and
    // 255 gives 226.
    const auto violetDark =
        juce::Colour(static_cast<juce::uint8>(0x8d * 0.8888889f), static_cast<juce::uint8>(0x7a * 0.8888889f),
                     static_cast<juce::uint8>(0xff * 0.8888889f));
    struct Case
    {
        int style;
        bool hovered, dragging;
        juce::uint32 centre, ring, halo; // halo 0: transparent
    };
    const juce::uint32 none = 0;
    const auto argb = [](juce::Colour c) { return c.getARGB(); };
    // The halo's colour with an alpha of 64 out of 255, about a quarter.
    const auto over = [](juce::Colour c) { return c.withAlpha(static_cast<juce::uint8>(0x40)).getARGB(); };
    // Style 0 is asked for both active states at once and must still draw nothing.
    const Case cases[] = {
        {0, true, true, none, none, none},
        {1, false, false, argb(QXVPalette::violet2), argb(QXVPalette::violet1), none},
        {1, true, false, argb(QXVPalette::grey1), argb(QXVPalette::violet1), over(QXVPalette::pink1)},
        {2, false, false, argb(QXVPalette::violet2), argb(QXVPalette::grey1), none},
        {2, false, true, argb(violetDark), argb(QXVPalette::grey1), over(QXVPalette::violet2)},
        {3, false, false, argb(QXVPalette::grey1), none, none},
        {4, false, false, argb(QXVPalette::violet2), argb(QXVPalette::grey1), none},
        {4, true, false, argb(QXVPalette::violet1), argb(QXVPalette::grey1), over(QXVPalette::violet1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("style " + juce::String(c.style) + (c.hovered ? " hovered" : "") +
                     (c.dragging ? " dragging" : ""));
        pad.handleStyle = c.style;
        // A fresh, cleared image for each case, so nothing from the style before can show through.
        juce::Image image(juce::Image::ARGB, 220, 220, true);
        {
            // The inner block ends the Graphics object before the pixels are read.
            juce::Graphics g(image);
            pad.drawHandle(g, c.hovered, c.dragging);
        }
        const auto h = pad.getHandleCentre().toInt(); // (110, 110): the box is 99..121
        EXPECT_TRUE(colourIs(pixelAt(image, h.x, h.y), c.centre)) << "centre";
        EXPECT_TRUE(colourIs(pixelAt(image, h.x - 5, h.y), c.ring)) << "ring";
        // With an alpha of 64 one stored step is worth 255 / 64, about 4, after the division by
        // alpha, so the halo gets a wider tolerance.
        EXPECT_TRUE(colourIs(pixelAt(image, h.x - 8, h.y), c.halo, 6))
            << "halo (alpha 0x40, unpremultiplied)";
    }
}

TEST_F(XYPadTest, TheValueTabShowsXsTextWithPlainAccidentals)
{
    QXVParameterDefinition definition;
    definition.parameterID = "test_note";
    auto range = makeParameterRange(QXVConverterKind::Percent, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    range.valueToText = [](float, bool)
    {
        // The literal is split because a hex escape takes in all hex digits that follow: without
        // the gap, the 3 would become part of the last byte.
        return juce::String(juce::CharPointer_UTF8("C\xe2\x99\xaf"
                                                   "3"));
    };
    definition.mappings.add(range);
    // The definition is moved into the parameter, so its range had to be added before this line.
    QXVParameter note(instance.processor.get(), 9999, std::move(definition));
    pad.setParameters(&note, &macro(1), nullptr);
    EXPECT_EQ(pad.getValueLabelText(), "C#3");

    juce::Image rest(juce::Image::ARGB, 220, 220, true);
    {
        juce::Graphics g(rest);
        // Paints directly onto a transparent image, so a pixel that nothing covers reads as 0.
        pad.paint(g);
    }
    EXPECT_EQ(pixelAt(rest, 216, 20), 0u) << "no tab at rest";

    pad.hovered = true;
    const auto image = snapshotOf(pad);
    EXPECT_TRUE(colourIs(pixelAt(image, 216, 20), QXVPalette::grey2.getARGB())) << "the tab's right end";
    // The tab's left edge lies between 160, still empty below, and 163.
    EXPECT_TRUE(colourIs(pixelAt(image, 163, 21), QXVPalette::grey2.getARGB())) << "its left side";
    EXPECT_EQ(pixelAt(image, 216, 10), 0u) << "above the tab";
    EXPECT_EQ(pixelAt(image, 160, 21), 0u) << "left of the tab";
    // Finds the text by its colour. The alpha limit of 200 and the tolerance of 40 leave out the
    // faint edge pixels but keep strokes that are slightly blended.
    const auto text = paintedBounds(image, 200,
                                    [](juce::Colour c)
                                    { return coloursMatch(c.getARGB(), QXVPalette::grey9.getARGB(), 40); });
    EXPECT_GE(text.getX(), 170) << "the text starts 8 px into the tab";
    EXPECT_GE(text.getY(), 12);
    EXPECT_LE(text.getBottom(), 30);
    // The local parameter is destroyed at the end of this test, before the fixture's TearDown, so
    // the pad has to let go of it here.
    pad.setParameters(nullptr, nullptr, nullptr);
}

namespace
{
// A pad whose x axis is logarithmic over its range (three decades).
struct LogPad : QXVXYPad
{
    using QXVXYPad::QXVXYPad;
    // The share of the width is ln(value / xMin) / ln(xMax / xMin), so equal ratios take equal
    // distances. xMin must be above 0; values outside the range are limited to the ends first.
    float valueToX(float value) const override
    {
        const float t = std::log(juce::jlimit(xMin, xMax, value) / xMin) / std::log(xMax / xMin);
        return t * static_cast<float>(getWidth());
    }
    // The inverse of valueToX. The two must stay a pair, since the handle is placed with one and
    // the pointer is read with the other.
    float xToValue(float x) const override
    {
        const float t = juce::jlimit(0.0f, 1.0f, x / static_cast<float>(getWidth()));
        return xMin * std::pow(xMax / xMin, t);
    }
};

} // namespace

TEST_F(XYPadTest, ADerivedHorizontalMappingServesPlacementPressesAndDrags)
{
    auto* frequency = instance.processor->getParameterManager()->getParameter(
        tessaly::test::parameterShapes().shifterFeedbackFrequency);
    ASSERT_NE(frequency, nullptr);
    const auto& range = frequency->getActiveRange();
    LogPad log(instance.processor.get());
    // The limits come from the parameter's own range, so the drawn width and the range of plain
    // values agree.
    log.xMin = range.start;
    log.xMax = range.end;
    log.setSize(300, 100);
    // The value at a share t of the width, worked out apart from the pad: t = 1/3 belongs to x =
    // 100 of 300.
    const auto at = [&](float t) { return log.xMin * std::pow(log.xMax / log.xMin, t); };
    frequency->setPlainValueNotifyingHost(at(1.0f / 3.0f));
    // With y and the third unbound, only x may be written.
    log.setParameters(frequency, nullptr, nullptr);
    EXPECT_NEAR(log.getHandleCentre().x, 100.0f, 0.01f) << "placement";

    RecordingProcessorListener host(*instance.processor);
    // 200 / 300 = 2/3 of the width. Beside the handle at 100, so the pad jumps there.
    log.mouseDown(eventAt(log, {200.0f, 20.0f}, leftButton));
    // The tolerance grows with the value, as the steps of a logarithmic scale do.
    EXPECT_NEAR(frequency->getPlainValue(), at(2.0f / 3.0f), at(2.0f / 3.0f) * 1e-4f) << "the press";
    log.mouseDrag(eventAt(log, {250.0f, 20.0f}, leftButton));
    EXPECT_NEAR(frequency->getPlainValue(), at(5.0f / 6.0f), at(5.0f / 6.0f) * 1e-4f) << "the drag";
    log.mouseUp(eventAt(log, {250.0f, 20.0f}));
    // Three events from the press and three from the drag; the missing y adds none.
    EXPECT_EQ(host.events.size(), 6u) << "one gesture each";
    log.mouseDoubleClick(eventAt(log, {250.0f, 20.0f}, {}, 2));
    EXPECT_FLOAT_EQ(frequency->getValue(), frequency->getDefaultValue()) << "the double-click";
    EXPECT_NEAR(log.getHandleCentre().x, log.valueToX(frequency->getPlainValue()), 1e-3f);
    log.setParameters(nullptr, nullptr, nullptr);
}

TEST_F(XYPadTest, WithoutJumpOnlyTheHandleAnswersUntilAWheelChange)
{
    pad.jumpToClick = false;
    const auto h = pad.getHandleCentre().toInt();
    EXPECT_TRUE(pad.hitTest(h.x, h.y));
    // The handle's box is 99..121, and one more pixel on each side makes it 98..122: 110 - 11 = 99
    // is inside, 110 - 13 = 97 is not.
    EXPECT_TRUE(pad.hitTest(h.x - 11, h.y - 11)) << "the box grown by 1";
    EXPECT_FALSE(pad.hitTest(h.x - 13, h.y));
    EXPECT_FALSE(pad.hitTest(10, 10));
    // Without a third the wheel changes y anywhere on the pad, which is what sets the latch tested
    // next.
    pad.setParameters(&macro(0), &macro(1), nullptr);
    pad.mouseWheelMove(eventAt(pad, {10.0f, 10.0f}), wheelOf(0.1f));
    EXPECT_TRUE(pad.hitTest(10, 10)) << "the wheel latch opens the whole pad";
    // The press clears the latch although it is beside the handle and, with jumping off, moves
    // nothing.
    press({10.0f, 10.0f});
    EXPECT_FALSE(pad.hitTest(10, 10)) << "until the next press";
    // Here the whole pad answers again, this time through the setting and not the latch.
    pad.revealOnHover = true;
    EXPECT_TRUE(pad.hitTest(10, 10));
}

TEST_F(XYPadTest, RevealOnHoverDrawsNoHandleWithoutAPointerOverThePad)
{
    const auto h = pad.getHandleCentre().toInt();
    // The handle is visible at rest first, which shows that its absence below comes from the
    // setting.
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(pad), h.x, h.y), QXVPalette::violet2.getARGB()));
    pad.revealOnHover = true;
    EXPECT_EQ(pixelAt(snapshotOf(pad), h.x, h.y), 0u);
}

TEST_F(XYPadTest, TheCursorShowsOverTheHandleAndWhileDragging)
{
    pad.cursor = juce::MouseCursor(juce::MouseCursor::DraggingHandCursor);
    // hovered stays false in this test, so the cursor cannot come from isPointerOverHandle(); the
    // event's position decides.
    pad.mouseMove(eventAt(pad, pad.getHandleCentre(), {}));
    EXPECT_EQ(pad.getMouseCursor(), pad.cursor);
    pad.mouseMove(eventAt(pad, {5.0f, 5.0f}, {}));
    EXPECT_EQ(pad.getMouseCursor(), juce::MouseCursor());
    press(pad.getHandleCentre());
    // During a drag the cursor stays although this position, checked before without a button, gave
    // the normal one.
    drag({5.0f, 5.0f});
    EXPECT_EQ(pad.getMouseCursor(), pad.cursor);
    release({5.0f, 5.0f});
    EXPECT_EQ(pad.getMouseCursor(), juce::MouseCursor());
}
