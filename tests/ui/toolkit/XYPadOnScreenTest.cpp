/*
 * Puts the pad into a window and sends it presses, drags, wheel moves and hovers through a driver
 * bound to that window. The effects are read back in three ways: from the parameters, from the
 * gestures that a recording listener collected, and from pixels of a snapshot. The fixture sets
 * three parameters to 0.5 and binds them as x, y and the third, so the handle starts at the pad's
 * centre, (110, 110). Without a display the tests are skipped.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVPalette.h"
#include "managers/modulation/QXVParameterManager.h"
#include "support/UiDriver.h"
#include "ui/toolkit/QXVXYPad.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
using tessaly::test::UiDriver;

namespace
{
// The pad in a window of its own, driven through the window's peer.
class XYPadOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before the pad and the driver exist. TearDown copes with
        // that, since reset() on an empty unique_ptr does nothing.
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        for (int i = 0; i < 3; ++i)
            macro(i).setValueNotifyingHost(0.5f);
        // The window is larger than the pad, which lies at (40, 40); the positions given to the
        // driver below are the pad's own.
        window.setSize(300, 300);
        pad = std::make_unique<QXVXYPad>(instance.processor.get());
        pad->setBounds(40, 40, 220, 220);
        window.addAndMakeVisible(*pad);
        pad->setParameters(&macro(0), &macro(1), &macro(2));
        driver = std::make_unique<UiDriver>(window);
        ASSERT_TRUE(driver->isReady());
    }
    // The driver goes first, as it was made for the window that still holds the pad; the pad goes
    // while its parameters still exist.
    void TearDown() override
    {
        driver.reset();
        pad.reset();
    }

    QXVParameter& macro(int index) { return *instance.processor->getParameterManager()->getParameter(index); }
    // Returns the recorded events as one string and empties the list, so the next call tells of
    // later events alone.
    juce::String take(RecordingProcessorListener& host)
    {
        juce::StringArray all;
        for (const auto& e : host.events)
            all.add(e);
        host.events.clear();
        return all.joinIntoString(", ");
    }

    // Members are destroyed from the bottom up: the folders outlive the instance, and the instance
    // outlives the pad bound to its parameters.
    ScopedTestFolders folders;
    Instance instance;
    juce::Component window;
    std::unique_ptr<QXVXYPad> pad;
    std::unique_ptr<UiDriver> driver;
};
} // namespace

TEST_F(XYPadOnScreen, APressBesideTheHandleJumpsAndTheDragAndDoubleClickFollow)
{
    RecordingProcessorListener host(*instance.processor);
    // One unit is 200 px with 10 px of margin: (0.2 + 0.05) * 200 = 50 from the left, and 220 - 50
    // = 170 from the top.
    driver->press(*pad, {50.0f, 170.0f}); // x 0.2, y 0.2
    EXPECT_NEAR(macro(0).getPlainValue(), 0.2f, 1e-4f);
    EXPECT_NEAR(macro(1).getPlainValue(), 0.2f, 1e-4f);
    // Each parameter's gesture is closed at once, while the button is still down, and x is written
    // before y.
    EXPECT_EQ(take(host), "begin 0, value 0 0.200, end 0, begin 1, value 1 0.200, end 1");
    // 22 px right and 22 px up are 22 / 200 = 0.11 on each axis, so 0.2 becomes 0.31.
    driver->drag(*pad, {72.0f, 148.0f});
    driver->release(*pad, {72.0f, 148.0f});
    EXPECT_NEAR(macro(0).getPlainValue(), 0.31f, 1e-4f);
    EXPECT_NEAR(macro(1).getPlainValue(), 0.31f, 1e-4f);
    EXPECT_FALSE(pad->isDragging());

    host.events.clear();
    driver->doubleClick(*pad, pad->getHandleCentre());
    UiDriver::settle(20);
    EXPECT_FLOAT_EQ(macro(0).getValue(), macro(0).getDefaultValue());
    EXPECT_FLOAT_EQ(macro(1).getValue(), macro(1).getDefaultValue());
    EXPECT_FLOAT_EQ(macro(2).getValue(), 0.5f) << "the third is not reset";
}

TEST_F(XYPadOnScreen, CtrlDragsMoveTheThirdAndTheWheelOverTheHandleToo)
{
    const auto centre = pad->getHandleCentre();
    // Ctrl is named with the press alone; the drag and the release below pass no modifier.
    driver->press(*pad, centre, juce::ModifierKeys::leftButtonModifier,
                  juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    // The third counts the pad's full height as 1: 110 / 220 = 0.5, added to 0.5. X uses the 200
    // px scale, so 22 px add 0.11.
    driver->drag(*pad, centre + juce::Point<float>(22.0f, -110.0f));
    driver->release(*pad, centre + juce::Point<float>(22.0f, -110.0f));
    EXPECT_NEAR(macro(2).getValue(), 1.0f, 1e-5f) << "half the height from 0.5";
    EXPECT_NEAR(macro(0).getPlainValue(), 0.61f, 1e-4f);
    EXPECT_FLOAT_EQ(macro(1).getPlainValue(), 0.5f);

    macro(2).setValueNotifyingHost(0.5f);
    // Half the wheel's delta is added: 0.5 + 0.1 / 2 = 0.55.
    driver->wheel(*pad, pad->getHandleCentre(), 0.1f);
    EXPECT_NEAR(macro(2).getValue(), 0.55f, 1e-5f);
    driver->wheel(*pad, {10.0f, 10.0f}, 0.1f);
    EXPECT_NEAR(macro(2).getValue(), 0.55f, 1e-5f) << "off the handle: nothing";
}

TEST_F(XYPadOnScreen, HoveringTheHandleShowsTheValueTab)
{
    driver->hover(*pad, {5.0f, 200.0f});
    // (216, 21) lies in the tab near the pad's right edge; 0 is a fully transparent pixel.
    EXPECT_EQ(pixelAt(snapshotOf(*pad), 216, 21), 0u) << "no tab away from the handle";
    driver->hover(*pad, pad->getHandleCentre());
    const auto image = snapshotOf(*pad);
    EXPECT_TRUE(colourIs(pixelAt(image, 216, 21), QXVPalette::grey2.getARGB()));
    const auto h = pad->getHandleCentre().toInt();
    EXPECT_TRUE(colourIs(pixelAt(image, h.x, h.y), QXVPalette::grey1.getARGB())) << "the active handle";
}

TEST_F(XYPadOnScreen, InDiscModeOnlyTheHandleTakesPressesAndTheWheelDoesNothing)
{
    pad->discMode = true;
    // The mode is set after the pad got its bounds, so the layout is run again by hand.
    pad->resized();
    RecordingProcessorListener host(*instance.processor);
    // The handle is at the centre, (110, 110), which puts this click beside it but still inside
    // the circle.
    driver->click(*pad, {60.0f, 60.0f});
    driver->wheel(*pad, pad->getHandleCentre(), 0.2f);
    // The message is built just when the check fails, so take() does not empty the list on a pass.
    EXPECT_TRUE(host.events.empty()) << take(host);

    const auto target = pad->valuesToPosition(0.8f, 0.3f);
    // The press meets the handle at its centre, so the pointer and the handle's centre have no
    // offset and the target can be given as a position of values.
    driver->press(*pad, pad->getHandleCentre());
    driver->drag(*pad, target);
    driver->release(*pad, target);
    EXPECT_NEAR(macro(0).getPlainValue(), 0.8f, 2e-3f);
    EXPECT_NEAR(macro(1).getPlainValue(), 0.3f, 2e-3f);
}
