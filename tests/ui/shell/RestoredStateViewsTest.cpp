#include "ui/UiTestSupport.h"

#include "ui/instrument/QXVFilterPanel.h"
#include "ui/instrument/QXVInstrumentView.h"
#include "ui/shell/QXVTessalyMainView.h"
#include "ui/sources/QXVOscillatorPanel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

using namespace tessaly::test::ui;
using tessaly::test::dispatchUntil;
using tessaly::test::runMessageLoopFor;
using tessaly::test::ScopedTestFolders;

namespace
{
// A project's state blob with Osc B and both filters on or off.
juce::MemoryBlock stateWithOscBAndFilters(bool on)
{
    Instance maker;
    auto& view = maker.openEditor().getMainView()->getInstrumentView();
    runMessageLoopFor(50);
    auto& oscB = view.getEngineArea().getOscillatorPanel(2);
    if (oscB.isOscillatorOn() != on)
        oscB.getActiveButton().triggerClick();
    for (int filter : {1, 2})
    {
        auto& panel = view.getFilterModArea().getFilterPanel(filter);
        if (panel.isFilterOn() != on)
            panel.getPowerButton().triggerClick();
    }
    runMessageLoopFor(100);
    EXPECT_EQ(oscB.isOscillatorOn(), on);
    EXPECT_EQ(view.getFilterModArea().getFilterPanel(1).isFilterOn(), on);
    EXPECT_EQ(view.getFilterModArea().getFilterPanel(2).isFilterOn(), on);
    juce::MemoryBlock state;
    maker.processor->getStateInformation(state);
    return state;
}

void restore(Instance& instance, const juce::MemoryBlock& state)
{
    instance.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

// The Engine page, settled: the posted page and tab messages and a few frames.
juce::Image enginePage(TessalyAudioProcessorEditor& editor)
{
    runMessageLoopFor(150);
    editor.getMainView()->showView(QXVMainPage::Engine);
    runMessageLoopFor(150);
    return snapshotOf(editor);
}

void keepPicture(const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv("TESSALY_TEST_PICTURES");
    if (folder == nullptr)
        return;
    juce::File dir(juce::String::fromUTF8(folder));
    dir.createDirectory();
    juce::FileOutputStream out(dir.getChildFile(name + ".png"));
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// What a window shows, as the X server holds it (read on a connection of our own).
juce::Image windowImage(juce::ComponentPeer& peer, int width, int height)
{
    juce::Image result;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return result;
    if (XImage* image =
            XGetImage(display, reinterpret_cast<Window>(peer.getNativeHandle()), 0, 0,
                      static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap))
    {
        result = juce::Image(juce::Image::ARGB, width, height, true);
        const juce::Image::BitmapData data(result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.setPixelColour(
                    x, y,
                    juce::Colour(0xff000000u |
                                 (static_cast<juce::uint32>(XGetPixel(image, x, y)) & 0xffffffu)));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}

// A transparent child over the whole editor that counts the paints reaching it:
// shows when the window has really painted (a peer skips a paint while the
// server has not yet taken its previous picture).
struct PaintProbe : juce::Component
{
    PaintProbe()
    {
        setInterceptsMouseClicks(false, false);
        setOpaque(false);
    }
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// Paints what the window's peer has pending and gives the server time to show it.
void paintWindow(juce::Component& editor)
{
    if (auto* peer = editor.getPeer())
        peer->performAnyPendingRepaintsNow();
    runMessageLoopFor(100);
}

// The share of pixels, sampled on a grid, that differ beyond a small tolerance.
double differingShare(const juce::Image& a, const juce::Image& b)
{
    EXPECT_EQ(a.getBounds(), b.getBounds());
    if (a.getBounds() != b.getBounds())
        return 1.0;
    int differing = 0, sampled = 0;
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2, ++sampled)
            differing += coloursMatch(pixelAt(a, x, y), pixelAt(b, x, y), 6) ? 0 : 1;
    return differing / static_cast<double>(sampled);
}
} // namespace

// A state loaded while the editor is open shows in every view from the first
// frame: the panels it switches off dimmed (and those it switches on lit) as in
// an editor opened on that state, and as after switching the tabs away and back.
TEST(RestoredStateViews, AStateLoadedUnderAnOpenEditorShowsAsAFreshEditorDoes)
{
    ScopedTestFolders folders;
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on ? "loading Osc B and the filters on" : "loading Osc B and the filters off");
        const juce::String tag = on ? "on" : "off";
        const auto state = stateWithOscBAndFilters(on);
        const auto other = stateWithOscBAndFilters(!on);

        // The reference: an editor opened on the restored state.
        Instance fresh;
        restore(fresh, state);
        const auto expected = enginePage(fresh.openEditor());
        keepPicture(expected, "restored-" + tag + "-fresh-editor");

        // Loaded under an open editor that shows the other state.
        Instance open;
        restore(open, other);
        auto& editor = open.openEditor();
        const auto before = enginePage(editor);
        restore(open, state);
        const auto loaded = enginePage(editor);
        keepPicture(loaded, "restored-" + tag + "-under-open-editor");
        EXPECT_GT(differingShare(before, loaded), 0.01) << "the load changed the picture";
        EXPECT_LT(differingShare(loaded, expected), 0.002);

        auto& view = editor.getMainView()->getInstrumentView();
        EXPECT_EQ(view.getEngineArea().getOscillatorPanel(2).isOscillatorOn(), on);
        EXPECT_EQ(view.getFilterModArea().getFilterPanel(1).isFilterOn(), on);
        EXPECT_EQ(view.getFilterModArea().getFilterPanel(2).isFilterOn(), on);

        // Switching the tabs away and back changes nothing.
        auto& bar = view.getTabBar();
        bar.getTab(1).getButton().triggerClick();
        bar.getTab(5).getButton().triggerClick();
        runMessageLoopFor(100);
        bar.getTab(0).getButton().triggerClick();
        bar.getTab(3).getButton().triggerClick();
        const auto switched = enginePage(editor);
        keepPicture(switched, "restored-" + tag + "-after-tab-switch");
        EXPECT_LT(differingShare(loaded, switched), 0.002);

        // A second load of the same state, and a window-size change, keep it.
        restore(open, state);
        editor.setSize(1375, 900);
        editor.setSize(1100, 720);
        EXPECT_LT(differingShare(enginePage(editor), expected), 0.002);
    }
}

// An editor opened on a restored state in a host's window shows that state on
// screen from its first paint at full size, without a page switch or a resize
// to refresh it. A host may map its window as a single pixel first and then
// give it its size (the editor fitted to the point paints at a tiny scale):
// the panels the state switched off are dimmed on screen as in a fresh render.
TEST(RestoredStateOnScreen, AnEditorOpenedOnARestoredStateShowsItAsAFreshRenderDoes)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    ScopedTestFolders folders;
    writeSettingsFile("TOOLTIP_STATE=\"0\"");
    const auto state = stateWithOscBAndFilters(false);

    Instance fresh;
    restore(fresh, state);
    const auto expected = enginePage(fresh.openEditor());

    Instance reopened;
    restore(reopened, state);
    auto& editor = reopened.openEditor();
    runMessageLoopFor(150); // the start page
    const int width = editor.getWidth(), height = editor.getHeight();
    ASSERT_EQ(expected.getBounds(), editor.getLocalBounds());
    editor.setSize(1, 1);
    editor.setTopLeftPosition(40, 30);
    editor.addToDesktop(0);
    editor.setVisible(true);
    ASSERT_TRUE(dispatchUntil([&] { return editor.isShowing(); }, 3000));
    paintWindow(editor);
    auto* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);

    // The window gets its size: what its first paint shows, then what it shows settled.
    PaintProbe probe;
    editor.addAndMakeVisible(probe);
    const int paintsBefore = probe.paints;
    editor.setSize(width, height);
    probe.setBounds(editor.getLocalBounds());
    // Under load the server may still hold the previous picture, and the peer
    // then defers its paint: wait for the paint itself, not for a time.
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            peer->performAnyPendingRepaintsNow();
            return probe.paints > paintsBefore;
        },
        5000));
    // A round trip on the framework's own connection (the pointer's position):
    // the server has taken the picture sent before it.
    juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const auto firstPaint = windowImage(*peer, width, height);
    runMessageLoopFor(300);
    paintWindow(editor);
    const auto settled = windowImage(*peer, width, height);
    editor.removeChildComponent(&probe);
    ASSERT_TRUE(firstPaint.isValid() && settled.isValid());
    keepPicture(expected, "restored-off-fresh-render");
    keepPicture(firstPaint, "restored-off-on-screen-first-paint");
    keepPicture(settled, "restored-off-on-screen-settled");
    EXPECT_LT(differingShare(firstPaint, expected), 0.002);
    EXPECT_LT(differingShare(settled, expected), 0.002);
    editor.removeFromDesktop();
}
