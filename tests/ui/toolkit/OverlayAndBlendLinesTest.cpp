/*
 * Paints toolkit components into off-screen images and reads the pixels back, so no window is
 * needed. The overlay test looks at the overlay's own drawing and then at hit testing through the
 * parent panel. The buffering test compares two identical scenes, one drawn through the buffer
 * that a shown overlay gives its panel and one drawn directly. The blend line tests call the frame
 * handler by hand with rising times, count repaints through a cached image hook, and check the
 * colours along the line.
 */
#include "ui/UiTestSupport.h"

#include "managers/modulation/QXVParameterManager.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"
#include "ui/toolkit/QXVComponent.h"

#include <algorithm>
#include <cstdlib>

using namespace tessaly::test::ui;
using tessaly::test::parameterShapes;
using tessaly::test::ScopedTestFolders;

namespace
{
class OverlayAndBlendLinesTest : public ::testing::Test
{
protected:
    // Dereferences the manager's pointer directly, so index has to name a parameter that exists.
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }

    // Declared before the instance, so the folders are set up first and torn down last, after the
    // processor has gone.
    ScopedTestFolders folders;
    Instance instance;
};

// A blend line along a horizontal path, its paints counted.
struct StraightBlendLine : QXVBlendLines
{
    using QXVBlendLines::QXVBlendLines;
    float blend = 0.0f;
    void paint(juce::Graphics& g) override
    {
        // The path runs at y = 2.5, the middle of a component 5 pixels high, so it is centred on
        // pixel row 2, the row the colour test reads.
        juce::Path path;
        path.startNewSubPath(0.0f, 2.5f);
        path.lineTo(static_cast<float>(getWidth()), 2.5f);
        drawBlendLine(g, path, {0.0f, 2.5f}, {static_cast<float>(getWidth()), 2.5f}, juce::Colour(0xffff0000),
                      juce::Colour(0xff0000ff), blend);
    }
};
} // namespace

TEST_F(OverlayAndBlendLinesTest, AnOverlayDarkensThePanelAndPassesClicksButOnItsButton)
{
    juce::Component panel;
    panel.setSize(200, 100);
    // Hit testing starts at the panel, and JUCE finds nothing under an invisible component, so the
    // panel has to be visible although it is never put on screen.
    panel.setVisible(true);
    QXVBypassOverlay overlay(instance.processor.get());
    overlay.setBounds(panel.getLocalBounds());
    overlay.getButton().setBounds(70, 40, 60, 20);
    panel.addAndMakeVisible(overlay);
    EXPECT_EQ(overlay.getButton().styleNumber, 12);
    EXPECT_TRUE(overlay.getButton().getButtonText().isEmpty());

    // Starts fully transparent, and paint() is called directly, so the image holds the overlay's
    // own layer with neither the panel below it nor the button above it.
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        overlay.paint(g);
    }
    // Two points lie near opposite corners. The third, (100, 50), lies inside the button's bounds
    // and still shows the bare layer, because paint() draws no children.
    for (const auto& p : {juce::Point<int>(1, 1), juce::Point<int>(198, 98), juce::Point<int>(100, 50)})
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), QXVBypassOverlay::layerColour));

    // The button covers x 70 to 129 and y 40 to 59. At (10, 10) the overlay has to decline the hit
    // itself, or it would be returned in place of the panel.
    EXPECT_EQ(panel.getComponentAt(10, 10), &panel) << "a click beside the button reaches the panel";
    EXPECT_EQ(panel.getComponentAt(100, 50), &overlay.getButton());
    panel.removeChildComponent(&overlay);
}

TEST_F(OverlayAndBlendLinesTest, ABlendLineRepaintsOnlyWhenItsValueMovesAndNeverHidden)
{
    const int index = parameterShapes().modulatable;
    auto& p = parameter(index);
    p.setValue(0.3f);
    StraightBlendLine line(instance.processor.get());
    line.setSize(50, 5);
    line.setVisible(true);
    // The line takes ownership of the counter and deletes it. The raw pointer kept here is good
    // for as long as the line holds the counter.
    auto* counter = new RepaintCounter;
    line.setCachedComponentImage(counter);
    line.parameter = &p;
    double time = 1.0;
    // Time is advanced before each call, so the handler sees 1.05, 1.10 and so on and never the
    // same time twice.
    const auto frame = [&] { line.handleFrame(time += 0.05); };
    // Cleared after the setup, so the counts below come from the frames and the value changes.
    counter->repaints = 0;

    frame();
    EXPECT_EQ(counter->repaints, 1) << "the first frame repaints";
    EXPECT_FLOAT_EQ(line.getShownValue(), 0.3f);
    frame();
    EXPECT_EQ(counter->repaints, 1) << "an unchanged value does not";
    p.setValue(0.6f);
    frame();
    EXPECT_EQ(counter->repaints, 2);
    line.setVisible(false);
    // Read after hiding, because setVisible() may cause a repaint of its own that must not be
    // charged to the next frame.
    const int hidden = counter->repaints;
    p.setValue(0.9f);
    frame();
    EXPECT_EQ(counter->repaints, hidden) << "never while invisible";
}

TEST_F(OverlayAndBlendLinesTest, BlendOneIsPlainAndAQuarterPutsColourAAtTheMiddle)
{
    StraightBlendLine line(instance.processor.get());
    line.setSize(101, 5);
    line.blend = 1.0f;
    juce::Image plain(juce::Image::ARGB, 101, 5, true);
    {
        juce::Graphics g(plain);
        line.paint(g);
    }
    // Setting the alpha bits leaves only red, green and blue to compare, so partial coverage of
    // the row does not matter. At blend 1 both ends and the middle are colour B, the blue passed
    // second.
    for (int x : {2, 50, 98})
        EXPECT_TRUE(colourIs(pixelAt(plain, x, 2) | 0xff000000u, 0xff0000ff)) << x;

    // With a blend of 0.25 the middle stop sits at 0.5, which is x = 50 on this line from 0 to
    // 100. The colour runs from B at the start to A at that stop.
    const auto gradient = QXVBlendLines::blendGradient({0.0f, 0.0f}, {100.0f, 0.0f}, juce::Colour(0xffff0000),
                                                       juce::Colour(0xff0000ff), 0.25f);
    ASSERT_EQ(gradient.getNumColours(), 3);
    EXPECT_DOUBLE_EQ(gradient.getColourPosition(1), 0.5);
    EXPECT_EQ(gradient.getColour(1).getARGB(), 0xffff0000u);
    EXPECT_EQ(gradient.getColour(0).getARGB(), 0xff0000ffu) << "colour B at the start";

    line.blend = 0.25f;
    juce::Image blended(juce::Image::ARGB, 101, 5, true);
    {
        juce::Graphics g(blended);
        line.paint(g);
    }
    // The centre of pixel 50 is at 50.5, exactly half of the width 101, so it falls on the middle
    // stop. Pixel 90 shows that colour A holds from there towards the end.
    EXPECT_TRUE(colourIs(pixelAt(blended, 50, 2) | 0xff000000u, 0xffff0000, 8))
        << "colour A from the middle on";
    EXPECT_TRUE(colourIs(pixelAt(blended, 90, 2) | 0xff000000u, 0xffff0000, 8));
}

// While the overlay shows, its panel is buffered, and the buffered picture is
// the plain one (to within the rounding of blending into a buffer with alpha
// first); hidden again, the panel is painted as before. A panel buffered by
// its own choice keeps its buffer.
TEST_F(OverlayAndBlendLinesTest, WhileAnOverlayShowsItsPanelIsBufferedAndLooksTheSame)
{
    struct Panel : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            // The gradient spans the whole height, so a buffer drawn at the wrong offset would
            // change the colours. The rounded corners stay unpainted, so a buffer without alpha
            // would hide the background there.
            g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4e5765), 0.0f, 0.0f,
                                                   juce::Colour(0xff1c1f24), 0.0f,
                                                   static_cast<float>(getHeight()), false));
            g.fillRoundedRectangle(getLocalBounds().toFloat(), 9.0f);
        }
    };
    struct Knob : juce::Component
    {
        void paint(juce::Graphics& g) override
        {
            g.setColour(juce::Colour(0xffe4e4eb));
            g.fillEllipse(getLocalBounds().toFloat().reduced(2.0f));
        }
    };
    struct Scene
    {
        explicit Scene(QXVProcessorInterface* processor) : overlay(processor)
        {
            top.setSize(240, 140);
            panel.setBounds(20, 20, 200, 100);
            top.addAndMakeVisible(panel);
            knob.setBounds(30, 30, 40, 40);
            knob.setAlpha(0.3f); // a faded control of the switched-off panel
            panel.addAndMakeVisible(knob);
            overlay.setBounds(panel.getLocalBounds());
            // Added last, so it lies above the knob, and added hidden, so each test step decides
            // when the overlay shows.
            panel.addChildComponent(overlay);
        }
        juce::Image snapshot()
        {
            juce::Image image(juce::Image::RGB, 240, 140, true);
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xff808890));
            // Painting starts at the parent because JUCE consults a component's cached image only
            // when the parent draws it. Starting at the panel would bypass the buffer under test.
            top.paintEntireComponent(g, true);
            return image;
        }
        // Members are destroyed in reverse order, so the children go before the components that
        // hold them.
        juce::Component top;
        Panel panel;
        Knob knob;
        QXVBypassOverlay overlay;
    };
    // Gives the largest difference in a single colour channel over all pixels, leaving alpha out.
    // Pixels (10, 20, 30) and (12, 20, 29) give 2, equal images give 0. Both images must have the
    // same size, as the loops follow the first.
    const auto largestDifference = [](const juce::Image& a, const juce::Image& b)
    {
        int most = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
                most = std::max({most, std::abs(p.getRed() - q.getRed()),
                                 std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue())});
            }
        return most;
    };

    Scene buffered(instance.processor.get()), plain(instance.processor.get());
    EXPECT_EQ(buffered.panel.getCachedComponentImage(), nullptr);
    buffered.overlay.setVisible(true);
    plain.overlay.setVisible(true);
    ASSERT_NE(buffered.panel.getCachedComponentImage(), nullptr);
    // Showing the overlay gave this panel a buffer too. Dropping it makes this scene paint
    // directly and serve as the reference.
    plain.panel.setCachedComponentImage(nullptr);
    const auto reference = plain.snapshot();
    buffered.snapshot(); // fills the buffer
    EXPECT_LE(largestDifference(buffered.snapshot(), reference), 2);
    EXPECT_LE(largestDifference(buffered.snapshot(), reference), 2) << "drawn from the buffer's parts";

    buffered.overlay.setVisible(false);
    EXPECT_EQ(buffered.panel.getCachedComponentImage(), nullptr);

    // A buffer the panel had before stays when the overlay shows and hides.
    QXVComponent::setCachedImageEnabled(buffered.panel, true);
    // Compared by address afterwards, so the overlay must neither replace nor remove a buffer that
    // it did not install.
    auto* own = buffered.panel.getCachedComponentImage();
    buffered.overlay.setVisible(true);
    buffered.overlay.setVisible(false);
    EXPECT_EQ(buffered.panel.getCachedComponentImage(), own);
    buffered.panel.removeChildComponent(&buffered.overlay);
    plain.panel.removeChildComponent(&plain.overlay);
}
