#include "support/UiDriver.h"
#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVLoadingAnimation.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
class LoadingWidgetsTest : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
    Instance instance;
};

using LoadingWidgetsOnScreen = LoadingWidgetsTest;

// A strip of 20 frames, 40 x 20 each, frame i filled with the grey i * 10 + 20.
juce::MemoryBlock makeStrip()
{
    juce::Image strip(juce::Image::ARGB, 40, 400, true);
    {
        juce::Graphics g(strip);
        for (int i = 0; i < 20; ++i)
        {
            g.setColour(juce::Colour::greyLevel(static_cast<float>(i * 10 + 20) / 255.0f));
            g.fillRect(0, i * 20, 40, 20);
        }
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(strip, out);
    return out.getMemoryBlock();
}
} // namespace

TEST_F(LoadingWidgetsTest, TheSpinnerPlacesEightDotsClockwiseAndAdvancesByTheFrameInterval)
{
    QXVLoadingAnimation spinner(instance.processor.get());
    spinner.setSize(60, 60);
    const float r = (60.0f - 12.0f) / 2.0f;
    EXPECT_EQ(spinner.getDotBounds(0).getCentre(), juce::Point<float>(30.0f, 30.0f - r)) << "top";
    EXPECT_EQ(spinner.getDotBounds(2).getCentre(), juce::Point<float>(30.0f + r, 30.0f)) << "right";
    EXPECT_EQ(spinner.getDotBounds(4).getCentre(), juce::Point<float>(30.0f, 30.0f + r)) << "bottom";
    EXPECT_NEAR(spinner.getDotBounds(1).getCentreX(), 30.0f + r * 0.7071f, 0.01f);
    EXPECT_EQ(spinner.getDotBounds(0).getWidth(), 12.0f);

    spinner.phaseMs = 300.0f; // p = 2.4: lead 2, f = 0.6
    EXPECT_EQ(spinner.getLeadDot(), 2);
    EXPECT_EQ(spinner.dotColour(2).getARGB(), QXVLoadingAnimation::brightColour);
    for (int k : {1, 3, 6})
    {
        const float t8 = (static_cast<float>(((k - 2) % 8 + 8) % 8) + 0.6f) * 0.125f;
        const auto expected =
            juce::Colour(QXVLoadingAnimation::dimColour)
                .interpolatedWith(juce::Colour(QXVLoadingAnimation::brightColour), t8 * t8 * t8);
        EXPECT_EQ(spinner.dotColour(k).getARGB(), expected.getARGB()) << k;
    }
    const auto image = snapshotOf(spinner);
    EXPECT_TRUE(colourIs(pixelAt(image, 30 + static_cast<int>(r), 30), QXVLoadingAnimation::brightColour));
}

// Frames advance only while the spinner is shown in a window.
TEST_F(LoadingWidgetsOnScreen, ASpinnerAdvancesByTheFrameIntervalAndWraps)
{
    QXVLoadingAnimation spinner(instance.processor.get());
    spinner.setBounds(100, 100, 60, 60);
    double t = 1.0;
    spinner.handleFrame(t += 0.02);
    EXPECT_EQ(spinner.phaseMs, 0.0f) << "not shown: no frame";
    spinner.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    spinner.setVisible(true);
    spinner.handleFrame(t += 0.02);
    EXPECT_NEAR(spinner.phaseMs, 1000.0f / 60.0f, 0.01f);
    spinner.phaseMs = 995.0f;
    spinner.handleFrame(t += 0.02);
    EXPECT_NEAR(spinner.phaseMs, 995.0f + 1000.0f / 60.0f - 1000.0f, 0.01f) << "wraps at 1000";
}

// A window whose background counts its paints, and those that reach under
// one area of it (an exposure of the window paints around an opaque child,
// never under it).
struct CountingBackground : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        if (g.clipRegionIntersects(under))
            ++paintsUnder;
        g.fillAll(juce::Colour(0xff203040));
        g.setColour(juce::Colour(0xffc08020));
        g.fillRect(0, 0, getWidth(), getHeight() / 2);
    }
    int paints = 0, paintsUnder = 0;
    juce::Rectangle<int> under;
};

// Over a still background, a spinning spinner repaints only itself: the
// background paints once more for the picture taken of it, then never while
// the frames run, and the spinner shows that picture beneath its dots.
TEST_F(LoadingWidgetsOnScreen, ASpinnerOverAStillBackgroundRepaintsOnlyItself)
{
    if (actualScreen() == "none")
        GTEST_SKIP() << "needs a display";
    // The pointer stays off the window: its entering (a hover, late under
    // load) is a change the copy follows.
    tessaly::test::XPointer().moveTo({5, 5});
    CountingBackground window;
    window.setBounds(50, 50, 200, 200);
    QXVLoadingAnimation spinner(instance.processor.get());
    spinner.setKeepsBackdrop(true);
    window.addChildComponent(spinner);
    spinner.setBounds(76, 76, 48, 48); // across the two colours
    window.under = spinner.getBounds();
    spinner.setVisible(true);
    spinner.setCallVBlankCallback(true);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return spinner.hasBackdrop(); }, 3000));
    EXPECT_TRUE(spinner.isOpaque());
    // The window settles first: the server's first exposure of a new window may
    // come late under load. Settled means five frames in a row without a
    // background paint; a background painting under every frame never settles.
    int settledPaints = window.paintsUnder, quietFrames = 0;
    float lastPhase = spinner.phaseMs;
    ASSERT_TRUE(tessaly::test::dispatchUntil(
        [&]
        {
            if (spinner.phaseMs != lastPhase)
            {
                lastPhase = spinner.phaseMs;
                quietFrames = window.paintsUnder == settledPaints ? quietFrames + 1 : 0;
                settledPaints = window.paintsUnder;
            }
            return quietFrames >= 5;
        },
        5000))
        << "the background keeps painting under the frames";
    const int paints = window.paintsUnder;
    EXPECT_GE(paints, 1) << "the copy is the background's paint under the spinner";
    const float phase = spinner.phaseMs;
    const int copies = spinner.getNumBackdropsTaken();
    tessaly::test::runMessageLoopFor(500);
    EXPECT_NE(spinner.phaseMs, phase) << "it spins";
    EXPECT_EQ(window.paintsUnder, paints) << "the background does not paint under the frames";
    EXPECT_EQ(spinner.getNumBackdropsTaken(), copies) << "nor is it copied again";

    // Its own picture holds the background's pixels beneath and the dots.
    const auto image = snapshotOf(spinner);
    EXPECT_TRUE(colourIs(pixelAt(image, 2, 2), 0xffc08020)) << "upper half";
    EXPECT_TRUE(colourIs(pixelAt(image, 2, 46), 0xff203040)) << "lower half";

    // Moved, it takes the picture again, of what lies beneath only: a panel
    // over it is not in the picture (it paints over the spinner itself).
    struct Cover : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff10e010)); }
    } cover;
    window.addAndMakeVisible(cover);
    cover.setBounds(0, 0, 60, 60);
    spinner.setTopLeftPosition(22, 22);
    ASSERT_TRUE(tessaly::test::dispatchUntil([&] { return spinner.getNumBackdropsTaken() > copies; }, 3000));
    EXPECT_TRUE(spinner.hasBackdrop());
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(spinner), 2, 2), 0xffc08020)) << "beneath the panel";
    EXPECT_TRUE(colourIs(pixelAt(snapshotOf(window), 24, 24), 0xff10e010)) << "the panel stays on top";

    // Under a see-through parent it paints as it did, transparent.
    juce::Component veil;
    window.addAndMakeVisible(veil);
    veil.setBounds(0, 0, 200, 200);
    veil.setAlpha(0.5f);
    veil.addAndMakeVisible(spinner);
    tessaly::test::runMessageLoopFor(200);
    EXPECT_FALSE(spinner.hasBackdrop());
    EXPECT_FALSE(spinner.isOpaque());
    window.removeChildComponent(&veil);
    window.removeChildComponent(&cover);
    spinner.setCallVBlankCallback(false);
    window.removeFromDesktop();
}

// Over its copy of what lies beneath, the spinner looks as a transparent one
// painted over the background, at each phase and at scale 1 and 2; its dot
// pictures are drawn once per size and scale, not per frame.
TEST_F(LoadingWidgetsTest, ASpinnerOverItsBackdropLooksAsAPlainOne)
{
    CountingBackground window;
    window.setBounds(0, 0, 120, 120);
    QXVLoadingAnimation spinner(instance.processor.get());
    window.addAndMakeVisible(spinner);
    spinner.setBounds(36, 26, 48, 48); // across the two colours
    const auto frameAt = [&](float phase, float scale, bool keeps)
    {
        spinner.setKeepsBackdrop(keeps);
        spinner.phaseMs = phase;
        return window.createComponentSnapshot(spinner.getBounds(), true, scale);
    };
    const auto differing = [](const juce::Image& a, const juce::Image& b)
    { return countDifferingPixels(a, b, 3); };
    for (const float scale : {1.0f, 2.0f})
    {
        const int pictures = spinner.getNumDotPicturesDrawn();
        for (const float phase : {0.0f, 60.0f, 130.0f, 300.0f, 517.0f, 990.0f})
        {
            SCOPED_TRACE(juce::String(phase) + " ms at " + juce::String(scale));
            const auto kept = frameAt(phase, scale, true);
            EXPECT_TRUE(spinner.isOpaque());
            const auto plain = frameAt(phase, scale, false);
            EXPECT_FALSE(spinner.isOpaque());
            EXPECT_EQ(differing(kept, plain), 0);
        }
        EXPECT_EQ(spinner.getNumDotPicturesDrawn(), pictures + 1) << "once per scale";
    }
    // A size whose dots' pixels meet draws the dots directly, looking the same.
    spinner.dotSize = 20.0f;
    spinner.setSize(40, 40);
    EXPECT_EQ(differing(frameAt(300.0f, 1.0f, true), frameAt(300.0f, 1.0f, false)), 0);
}

// The copy follows a change beneath: a panel shown beneath the spinner (a
// sibling below it) is in the next frame, and moving the spinner takes it anew.
TEST_F(LoadingWidgetsTest, ASpinnersBackdropFollowsAChangeBeneathIt)
{
    CountingBackground window;
    window.setBounds(0, 0, 200, 200);
    struct Panel : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff10e010)); }
    } panel;
    window.addChildComponent(panel);
    panel.setBounds(44, 44, 12, 12); // over the spinner's top-left corner
    QXVLoadingAnimation spinner(instance.processor.get());
    spinner.setKeepsBackdrop(true);
    window.addAndMakeVisible(spinner);
    spinner.setBounds(50, 50, 48, 48);
    auto image = window.createComponentSnapshot(spinner.getBounds());
    EXPECT_TRUE(colourIs(pixelAt(image, 2, 2), 0xffc08020)) << "the background";
    const int copies = spinner.getNumBackdropsTaken();
    image = window.createComponentSnapshot(spinner.getBounds());
    EXPECT_EQ(spinner.getNumBackdropsTaken(), copies) << "a still background is copied once";

    panel.setVisible(true);
    image = window.createComponentSnapshot(spinner.getBounds());
    EXPECT_EQ(spinner.getNumBackdropsTaken(), copies + 1);
    EXPECT_TRUE(colourIs(pixelAt(image, 2, 2), 0xff10e010)) << "the panel beneath";
    spinner.setTopLeftPosition(50, 120);
    image = window.createComponentSnapshot(spinner.getBounds());
    EXPECT_EQ(spinner.getNumBackdropsTaken(), copies + 2);
    EXPECT_TRUE(colourIs(pixelAt(image, 2, 2), 0xff203040)) << "the lower half";

    // Under a see-through parent it is transparent, and opaque again after.
    juce::Component veil;
    window.addAndMakeVisible(veil);
    veil.setBounds(window.getLocalBounds());
    veil.setAlpha(0.5f);
    veil.addAndMakeVisible(spinner);
    EXPECT_FALSE(spinner.isOpaque());
    window.addAndMakeVisible(spinner);
    EXPECT_TRUE(spinner.isOpaque());
    spinner.setKeepsBackdrop(false);
    EXPECT_FALSE(spinner.isOpaque());
}

TEST_F(LoadingWidgetsTest, TheLightShowsOnlyWhileTheFrameCallbackRuns)
{
    QXVLoadingAnimation line(instance.processor.get());
    line.mode = 1;
    line.setSize(200, 6);
    line.phaseMs = 500.0f; // the light in the middle
    auto image = snapshotOf(line);
    EXPECT_GT(juce::Colour(pixelAt(image, 100, 3)).getAlpha(), 0) << "the base line";
    EXPECT_EQ(juce::Colour(pixelAt(image, 100, 0)).getAlpha(), 0) << "no light";
    line.setCallVBlankCallback(true);
    line.repaint();
    image = snapshotOf(line);
    EXPECT_GT(juce::Colour(pixelAt(image, 100, 0)).getAlpha(), 0x80)
        << "the light, full height in the middle";
    line.setCallVBlankCallback(false);
}

TEST_F(LoadingWidgetsTest, TheLoadingButtonStartsOnceStopsOnceAndKeepsTextsWhileLoading)
{
    QXVLoadingButton button(instance.processor.get());
    button.setSize(160, 30);
    button.setText("Download", "Loading");
    int clicks = 0;
    button.setOnClick([&] { ++clicks; });
    button.stopLoading();
    EXPECT_FALSE(button.isLoadingNow());
    EXPECT_EQ(button.getButton().getButtonText(), "Download");

    button.getButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button.isLoadingNow());
    EXPECT_FALSE(button.getButton().isEnabled());
    EXPECT_EQ(button.getButton().getAlpha(), 1.0f);
    EXPECT_TRUE(button.getButton().getButtonText().isEmpty());
    EXPECT_TRUE(button.getAnimation().isVisible());
    EXPECT_TRUE(button.getAnimation().isCallingVBlankCallback());
    EXPECT_EQ(button.getAnimation().getWidth(), 16);
    button.getAnimation().phaseMs = 400.0f;
    button.startLoading();
    EXPECT_EQ(button.getAnimation().phaseMs, 400.0f) << "a second start changes nothing";

    button.setText("Install", "Installing");
    EXPECT_TRUE(button.getButton().getButtonText().isEmpty()) << "only stored while loading";
    const auto image = snapshotOf(button);
    const auto area = button.getLoadingTextArea().toNearestInt().getIntersection(button.getLocalBounds());
    bool textDrawn = false;
    for (int x = area.getX(); x < juce::jmin(area.getRight(), 160) && !textDrawn; ++x)
        for (int y = 8; y < 22 && !textDrawn; ++y)
            textDrawn = coloursMatch(pixelAt(image, x, y), QXVLoadingAnimation::brightColour, 24);
    EXPECT_TRUE(textDrawn) << "the loading text in 0xFFE4E4EB";

    button.stopLoading();
    EXPECT_EQ(button.getButton().getButtonText(), "Install");
    EXPECT_TRUE(button.getButton().isEnabled());
    EXPECT_FALSE(button.getAnimation().isVisible());
    EXPECT_FALSE(button.getAnimation().isCallingVBlankCallback());
}

TEST_F(LoadingWidgetsTest, AnEmptyClickFunctionMakesTheClickDoNothing)
{
    QXVLoadingButton button(instance.processor.get());
    button.setOnClick({});
    EXPECT_NO_THROW(button.getButton().triggerClick());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_FALSE(button.isLoadingNow());

    // Destroyed while loading: nothing is left ticking.
    auto loading = std::make_unique<QXVLoadingButton>(instance.processor.get());
    loading->startLoading();
    loading.reset();
    SUCCEED();
}

TEST_F(LoadingWidgetsTest, TheSpriteSheetDrawsFrameIAndWraps)
{
    const auto strip = makeStrip();
    QXVAnimatedSpriteSheet sheet;
    sheet.setSize(40, 20);
    sheet.imageData = strip.getData();
    sheet.imageDataSize = static_cast<int>(strip.getSize());
    sheet.numFrames = 20;
    sheet.downscale = 2;
    sheet.framesPerSecond = 30;
    for (int i : {0, 7, 19})
    {
        SCOPED_TRACE(i);
        sheet.frameIndex = i;
        juce::Image image(juce::Image::ARGB, 40, 20, true);
        {
            juce::Graphics g(image);
            sheet.paint(g);
        }
        EXPECT_EQ(sheet.frameHeight, 20);
        const auto grey = static_cast<juce::uint8>(i * 10 + 20);
        EXPECT_TRUE(colourIs(pixelAt(image, 20, 10), juce::Colour(grey, grey, grey).getARGB()));
        EXPECT_EQ(paintedBounds(image), juce::Rectangle<int>(10, 5, 20, 10)) << "half size, centred";
    }
    sheet.frameIndex = 18;
    sheet.advance();
    EXPECT_EQ(sheet.frameIndex, 19);
    sheet.advance();
    EXPECT_EQ(sheet.frameIndex, 0) << "wraps at the frame count";

    sheet.start();
    EXPECT_FALSE(sheet.isTicking()) << "a hidden sheet runs no timer";
    sheet.stop();
}

TEST_F(LoadingWidgetsTest, UndecodableImagesAndMissingCountsDrawNothing)
{
    const char junk[] = "not an image at all";
    QXVAnimatedSpriteSheet sheet;
    sheet.setSize(40, 20);
    sheet.imageData = junk;
    sheet.imageDataSize = static_cast<int>(sizeof(junk));
    sheet.numFrames = 20;
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(image);
        sheet.paint(g);
    }
    EXPECT_EQ(sheet.frameHeight, 0);
    EXPECT_TRUE(paintedBounds(image).isEmpty());

    const auto strip = makeStrip();
    QXVAnimatedSpriteSheet defaults; // an image before its frame count: no division by zero
    defaults.setSize(40, 20);
    defaults.imageData = strip.getData();
    defaults.imageDataSize = static_cast<int>(strip.getSize());
    juce::Graphics g(image);
    defaults.paint(g);
    defaults.advance();
    defaults.downscale = 0;
    defaults.numFrames = 20;
    defaults.paint(g);
    EXPECT_EQ(defaults.frameIndex, 0);
}
