#include "ui/UiTestSupport.h"

#include "ui/shell/QXVTessalyMainView.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::ScopedTestFolders;

namespace
{
// The colour of a pixel of a window as the X server holds it, read on a
// connection of our own.
std::optional<juce::uint32> windowPixel(void* nativeWindow, int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    std::optional<juce::uint32> result;
    if (XImage* image =
            XGetImage(display, reinterpret_cast<Window>(nativeWindow), x, y, 1, 1, AllPlanes, ZPixmap))
    {
        result = static_cast<juce::uint32>(XGetPixel(image, 0, 0)) & 0xffffffu;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}

class EditorOnScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (actualScreen() == "none")
            GTEST_SKIP() << "needs a display";
        writeSettingsFile("TOOLTIP_STATE=\"1\"");
        instance = std::make_unique<Instance>();
        editor = &instance->openEditor();
    }

    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        instance.reset();
        tessaly::test::runMessageLoopFor(50);
    }

    void putOnDesktop()
    {
        editor->setTopLeftPosition(40, 30);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
        editor->setVisible(true);
        ASSERT_TRUE(dispatchUntil([&] { return editor->isShowing(); }, 3000));
        tessaly::test::runMessageLoopFor(100);
    }

    ScopedTestFolders folders;
    std::unique_ptr<Instance> instance;
    TessalyAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST_F(EditorOnScreenTest, GoesOnTheDesktopPaintsResizesThroughItsPeerAndCloses)
{
    putOnDesktop();
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);

    // The window shows the editor's background under the main view (a notice
    // queued at start dims it under its pop-up by a rounding step).
    editor->getMainView()->setVisible(false);
    editor->repaint();
    peer->performAnyPendingRepaintsNow();
    tessaly::test::runMessageLoopFor(100);
    const auto pixel = windowPixel(peer->getNativeHandle(), 5, 5);
    ASSERT_TRUE(pixel.has_value());
    EXPECT_TRUE(colourIs(0xff000000u | *pixel, 0xff1c1f24u));

    // A resize of the window reaches the editor and becomes the stored scale.
    const auto bounds = peer->getBounds();
    peer->setBounds(bounds.withSize(1375, 900), false);
    ASSERT_TRUE(dispatchUntil([&] { return editor->getWidth() == 1375; }, 3000))
        << editor->getBounds().toString();
    EXPECT_EQ(editor->getHeight(), 900);
    EXPECT_EQ(instance->settings().getEditorScaleFactor(), 1.25);
    EXPECT_EQ(editor->getMainView()->getTransform(), juce::AffineTransform::scale(1.25f));

    editor->removeFromDesktop();
    EXPECT_EQ(editor->getPeer(), nullptr);
    instance->closeEditor();
    editor = nullptr;
    tessaly::test::runMessageLoopFor(100);
}

TEST_F(EditorOnScreenTest, TheTooltipCastsItsShadow)
{
    putOnDesktop();
    editor->getMainView()->setVisible(false); // the editor's own background under the tip
    auto& tooltip = editor->getTooltipWindow();
    const int childrenBefore = editor->getNumChildComponents();
    // A tip shown by hand stays while the mouse is over a component: the
    // checks follow at once (the server's pointer may lie outside the editor).
    tooltip.displayTip(editor->localPointToGlobal(juce::Point<int>(300, 300)), "A tip");
    ASSERT_TRUE(tooltip.isVisible());
    ASSERT_EQ(tooltip.getParentComponent(), editor);
    EXPECT_GT(editor->getNumChildComponents(), childrenBefore) << "the shadow's pieces";

    // Just below the tip the background is darkened by the shadow; far from it, it is not.
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    const auto tip = tooltip.getBounds();
    const auto below = image.getPixelAt(tip.getCentreX(), tip.getBottom() + 1);
    const auto background = juce::Colour(0xff1c1f24);
    EXPECT_LT(below.getBrightness(), background.getBrightness()) << below.toDisplayString(true);
    EXPECT_TRUE(colourIs(pixelAt(image, 5, 5), 0xff1c1f24u));
    tooltip.hideTip();
}
