#include "ui/EditorAttachments.h"
#include "ui/UiTestSupport.h"

#include "support/UiDriver.h"

#include "ui/shell/QXVTooltipWindow.h"
#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVLookAndFeel.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

using namespace tessaly::test::ui;
using Foreground = QXVTooltipWindow::Foreground;

namespace
{
struct TipClient : juce::Component, juce::SettableTooltipClient
{
};

// A modal panel that lets events through to one component only.
struct ModalPanel : juce::Component
{
    const juce::Component* allowed = nullptr;
    bool canModalEventBeSentToComponent(const juce::Component* target) override { return target == allowed; }
};

// Replaces the foreground test while it lives.
struct ScopedForeground
{
    explicit ScopedForeground(Foreground answer)
        : previous(QXVTooltipWindow::setForegroundProbeForTesting([answer] { return answer; }))
    {
    }
    ~ScopedForeground() { QXVTooltipWindow::setForegroundProbeForTesting(std::move(previous)); }
    QXVTooltipWindow::ForegroundProbe previous;
};

// Holds the global mouse state with the buttons down while it lives.
struct ScopedButtonsDown
{
    explicit ScopedButtonsDown(int flags) : previous(juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(flags);
    }
    ~ScopedButtonsDown() { juce::ModifierKeys::currentModifiers = previous; }
    juce::ModifierKeys previous;
};

class TooltipWindowTest : public ::testing::Test
{
protected:
    TooltipWindowTest() { client.setTooltip("Tip"); }
    QXVTooltipWindow window{nullptr, 750};
    TipClient client;
};
} // namespace

TEST_F(TooltipWindowTest, ShowsTheTipOnlyWhenSwitchedOnInFrontAndWithNoButtonDown)
{
    struct Case
    {
        const char* name;
        bool enabled;
        Foreground foreground;
        int buttons;
        const char* expected;
    };
    const Case cases[] = {
        {"switched off", false, Foreground::thisProcess, 0, ""},
        {"switched off, no active window", false, Foreground::none, 0, ""},
        {"another program in front", true, Foreground::otherProcess, 0, ""},
        {"no active window", true, Foreground::none, 0, "Tip"},
        {"this process in front", true, Foreground::thisProcess, 0, "Tip"},
        {"left button down", true, Foreground::thisProcess, juce::ModifierKeys::leftButtonModifier, ""},
        {"right button down", true, Foreground::none, juce::ModifierKeys::rightButtonModifier, ""},
        {"middle button down", true, Foreground::thisProcess, juce::ModifierKeys::middleButtonModifier, ""},
        {"shift alone", true, Foreground::thisProcess, juce::ModifierKeys::shiftModifier, "Tip"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        window.setTipsEnabled(c.enabled);
        EXPECT_EQ(window.areTipsEnabled(), c.enabled);
        const ScopedForeground foreground(c.foreground);
        const ScopedButtonsDown buttons(c.buttons);
        EXPECT_EQ(window.getTipFor(client), juce::String(c.expected));
    }

    // A component that is no tooltip client has no tip to give.
    window.setTipsEnabled(true);
    const ScopedForeground foreground(Foreground::thisProcess);
    juce::Component plain;
    EXPECT_EQ(window.getTipFor(plain), "");
}

TEST_F(TooltipWindowTest, AModalComponentHidesTheTipsOfWhatItBlocks)
{
    window.setTipsEnabled(true);
    const ScopedForeground foreground(Foreground::none);

    ModalPanel modal;
    TipClient inside;
    inside.setTooltip("Inside");
    modal.addAndMakeVisible(inside);
    TipClient modalClient;
    modalClient.setTooltip("Modal");

    modal.enterModalState(false);
    ASSERT_EQ(juce::Component::getCurrentlyModalComponent(0), &modal);
    EXPECT_EQ(window.getTipFor(client), "") << "blocked by the modal panel";
    EXPECT_EQ(window.getTipFor(inside), "Inside") << "inside the modal panel";
    modal.allowed = &client;
    EXPECT_EQ(window.getTipFor(client), "Tip") << "the panel lets its events through";
    modal.exitModalState(0);
    tessaly::test::runMessageLoopFor(5);

    // The modal component itself.
    modalClient.enterModalState(false);
    EXPECT_EQ(window.getTipFor(modalClient), "Modal");
    EXPECT_EQ(window.getTipFor(client), "");
    modalClient.exitModalState(0);
    tessaly::test::runMessageLoopFor(5);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(0), nullptr);
    EXPECT_EQ(window.getTipFor(client), "Tip");
}

TEST_F(TooltipWindowTest, NoDisplayMeansNoActiveWindow)
{
    if (actualScreen() != "none")
        GTEST_SKIP() << "needs a run without a display";
    EXPECT_EQ(QXVTooltipWindow::readForeground(), Foreground::none);
}

namespace
{
// The desktop's active window as a window manager announces it, set on a
// connection of our own, and taken away again when this goes.
class ScopedActiveWindow
{
public:
    ScopedActiveWindow() : display(XOpenDisplay(nullptr)) {}
    ~ScopedActiveWindow()
    {
        if (display == nullptr)
            return;
        XDeleteProperty(display, DefaultRootWindow(display), atom("_NET_ACTIVE_WINDOW"));
        if (foreign != 0)
            XDestroyWindow(display, foreign);
        XSync(display, False);
        XCloseDisplay(display);
    }
    bool isOpen() const { return display != nullptr; }

    // A window of "another program": its _NET_WM_PID is the given number.
    Window makeWindowOwnedBy(unsigned long pid)
    {
        if (foreign == 0)
            foreign = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XChangeProperty(display, foreign, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XSync(display, False);
        return foreign;
    }
    void dropPid()
    {
        XDeleteProperty(display, foreign, atom("_NET_WM_PID"));
        XSync(display, False);
    }
    void setActive(unsigned long window)
    {
        XChangeProperty(display, DefaultRootWindow(display), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&window), 1);
        XSync(display, False);
    }

private:
    Atom atom(const char* name) { return XInternAtom(display, name, False); }
    Display* display = nullptr;
    Window foreign = 0;
};
} // namespace

TEST_F(TooltipWindowTest, OnScreenTheActiveWindowsProcessDecides)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    // A window of ours on the desktop (the framework then holds its display).
    TipClient shown;
    shown.setTooltip("Shown");
    shown.setBounds(0, 0, 100, 40);
    shown.addToDesktop(0);
    shown.setVisible(true);
    tessaly::test::runMessageLoopFor(20);
    ASSERT_NE(shown.getPeer(), nullptr);
    window.setTipsEnabled(true);

    ScopedActiveWindow active;
    ASSERT_TRUE(active.isOpen());
    // Xvfb runs no window manager: no active window, tips show.
    EXPECT_EQ(QXVTooltipWindow::readForeground(), Foreground::none);
    EXPECT_EQ(window.getTipFor(shown), "Shown");

    // Our own window in front.
    active.setActive(reinterpret_cast<unsigned long>(shown.getPeer()->getNativeHandle()));
    EXPECT_EQ(QXVTooltipWindow::readForeground(), Foreground::thisProcess);
    EXPECT_EQ(window.getTipFor(shown), "Shown");

    // Another program's window (a process id that is not ours), then one
    // that names no process at all.
    active.setActive(active.makeWindowOwnedBy(static_cast<unsigned long>(getpid()) + 1));
    EXPECT_EQ(QXVTooltipWindow::readForeground(), Foreground::otherProcess);
    EXPECT_EQ(window.getTipFor(shown), "");
    active.dropPid();
    EXPECT_EQ(QXVTooltipWindow::readForeground(), Foreground::otherProcess);

    // A window of this process that is not the editor's (the host's own).
    active.makeWindowOwnedBy(static_cast<unsigned long>(getpid()));
    EXPECT_EQ(QXVTooltipWindow::readForeground(), Foreground::thisProcess);

    // Focus nowhere (window 0).
    active.setActive(0);
    EXPECT_EQ(QXVTooltipWindow::readForeground(), Foreground::none);
    shown.removeFromDesktop();
}

// Inside its parent the window polls the pointer only while the pointer moves
// over the parent (and for the tip's delay and a little after): it still shows
// the tip, stops polling while the pointer rests, hides the tip and stops when
// the pointer leaves, and adds no global pointer listener of the desktop's.
TEST(TooltipWindowOnScreen, PollsOnlyWhileThePointerMovesOverItsParentAndStillShowsTheTip)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedForeground front(Foreground::thisProcess);
    juce::Component parent;
    parent.setSize(300, 200);
    TipClient client;
    client.setTooltip("Tip");
    parent.addAndMakeVisible(client);
    client.setBounds(50, 50, 100, 50);
    const int listenersBefore = numGlobalMouseListeners();
    auto tips = std::make_unique<QXVTooltipWindow>(&parent, 100);
    EXPECT_EQ(numGlobalMouseListeners(), listenersBefore);
    tips->setTipsEnabled(true);
    tessaly::test::UiDriver driver(parent, {400, 300});
    ASSERT_TRUE(driver.isReady());
    driver.hover(parent, {-40.0f, -40.0f});
    driver.settle(50);
    EXPECT_FALSE(tips->isPolling()) << "the pointer is elsewhere";

    driver.hover(client, {10.0f, 10.0f});
    driver.hover(client, {12.0f, 11.0f});
    EXPECT_TRUE(tips->isPolling());
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return tips->isVisible(); }, 2000)) << "the tip shows";
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return !tips->isPolling(); }, 3000))
        << "a resting pointer is not polled";
    EXPECT_TRUE(tips->isVisible()) << "the tip stays while the pointer rests";

    driver.hover(parent, {-40.0f, -40.0f});
    driver.settle(50);
    EXPECT_FALSE(tips->isVisible());
    EXPECT_FALSE(tips->isPolling());
    tips.reset();
    EXPECT_EQ(numGlobalMouseListeners(), listenersBefore);
}

// A tip shown over an animated part repaints with it on every frame: it
// draws from its buffer then, with the pixels of the tip painted straight,
// at scale 1 and 2, and a new text is drawn into the buffer anew.
TEST(TooltipWindowBuffer, RepaintsUnderTheTipDrawFromTheBufferWithTheSamePixels)
{
    QXVLookAndFeel look;
    juce::Component parent;
    parent.setLookAndFeel(&look);
    parent.setBounds(0, 0, 420, 200);
    QXVTooltipWindow window(&parent, 750);
    const auto snapshot = [&](float scale)
    {
        // An opaque backdrop, as the editor's window is.
        juce::Image image(juce::Image::RGB, juce::roundToInt(420 * scale), juce::roundToInt(200 * scale),
                          true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff30343b));
        g.addTransform(juce::AffineTransform::scale(scale));
        parent.paintEntireComponent(g, true);
        return image;
    };
    const auto differing = [](const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
        return count;
    };
    for (const auto* text : {"View Key Modulators", "Another, longer tip: with two words more"})
        for (const float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(juce::String(text) + ", scale " + juce::String(scale));
            snapshot(scale); // the buffer holds the tip shown before, if any
            window.displayTip(parent.localPointToGlobal(juce::Point<int>(60, 70)), text);
            ASSERT_EQ(window.getParentComponent(), &parent);
            ASSERT_TRUE(window.isVisible());
            ASSERT_FALSE(window.getBounds().isEmpty());
            auto* buffer = dynamic_cast<QXVCachedComponent*>(window.getCachedComponentImage());
            ASSERT_NE(buffer, nullptr);

            const auto first = snapshot(scale);
            const int redraws = buffer->getBufferRedrawCount();
            const auto again = snapshot(scale);
            EXPECT_EQ(buffer->getBufferRedrawCount(), redraws)
                << "a repaint under the tip draws from the buffer";
            EXPECT_EQ(differing(first, again), 0);

            QXVComponent::setCachedImageEnabled(window, false);
            const auto straight = snapshot(scale);
            QXVComponent::setCachedImageEnabled(window, true);
            EXPECT_EQ(differing(again, straight), 0);
        }
    parent.setLookAndFeel(nullptr);
}
