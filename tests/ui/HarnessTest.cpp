#include "UiTestSupport.h"

#include <gtest/gtest-spi.h>

#include <X11/Xlib.h>

using tessaly::test::ui::actualScreen;

// The editor tests' harness turns what would pass unnoticed into failures.

TEST(UiHarness, AFrameworkAssertionFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(jassertfalse, "JUCE Assertion failure");
}

TEST(UiHarnessOnScreen, AnXErrorFailsTheTest)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    // A request on a window that does not exist, on a connection of our own.
    static Display* display = nullptr;
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_NONFATAL_FAILURE(
        {
            XDestroyWindow(display, static_cast<Window>(0x1234));
            XSync(display, False);
        },
        "X error");
    XCloseDisplay(display);
}
