#include "ui/UiTestSupport.h"

#include "managers/QXVParameterManager.h"
#include "ui/toolkit/QXVButton.h"
#include "ui/toolkit/QXVBypassOverlay.h"

using namespace tessaly::test::ui;
using tessaly::test::parameterShapes;
using tessaly::test::ScopedTestFolders;

namespace
{
class OverlayAndBlendLinesTest : public ::testing::Test
{
protected:
    QXVParameter& parameter(int index) { return *instance.processor->getParameterManager()->getParameter(index); }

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
    panel.setVisible(true);
    QXVBypassOverlay overlay(instance.processor.get());
    overlay.setBounds(panel.getLocalBounds());
    overlay.getButton().setBounds(70, 40, 60, 20);
    panel.addAndMakeVisible(overlay);
    EXPECT_EQ(overlay.getButton().styleNumber, 12);
    EXPECT_TRUE(overlay.getButton().getButtonText().isEmpty());

    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        overlay.paint(g);
    }
    for (const auto& p : {juce::Point<int>(1, 1), juce::Point<int>(198, 98), juce::Point<int>(100, 50)})
        EXPECT_TRUE(colourIs(pixelAt(image, p.x, p.y), QXVBypassOverlay::layerColour));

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
    auto* counter = new RepaintCounter;
    line.setCachedComponentImage(counter);
    line.parameter = &p;
    double time = 1.0;
    const auto frame = [&] { line.handleFrame(time += 0.05); };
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
    for (int x : {2, 50, 98})
        EXPECT_TRUE(colourIs(pixelAt(plain, x, 2) | 0xff000000u, 0xff0000ff)) << x;

    const auto gradient =
        QXVBlendLines::blendGradient({0.0f, 0.0f}, {100.0f, 0.0f}, juce::Colour(0xffff0000), juce::Colour(0xff0000ff), 0.25f);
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
    EXPECT_TRUE(colourIs(pixelAt(blended, 50, 2) | 0xff000000u, 0xffff0000, 8)) << "colour A from the middle on";
    EXPECT_TRUE(colourIs(pixelAt(blended, 90, 2) | 0xff000000u, 0xffff0000, 8));
}
