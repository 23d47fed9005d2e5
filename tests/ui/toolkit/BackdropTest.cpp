// An animated leaf that is opaque to the framework and paints a copy of what
// lies beneath it: a frame of the leaf paints no ancestor and nothing below
// it, and the copy follows what changes beneath (enablement, a sibling moved
// or shown, a move of the leaf, the scale). Frames are rendered as the peer
// renders a dirty rect: a snapshot of the top component over the leaf's area.

#include "ui/UiTestSupport.h"

#include "managers/modulation/QXVModulationManager.h"
#include "managers/modulation/QXVParameterManager.h"
#include "ui/toolkit/QXVBackdrop.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVRotaryKnobs.h"

#include <functional>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
constexpr juce::uint32 enabledColour = 0xff2050a0, disabledColour = 0xff505050, plateColour = 0xffc08020,
                       dotColour = 0xffffffff;

struct Counted : juce::Component
{
    explicit Counted(juce::uint32 c = 0) : colour(c) {}
    void paint(juce::Graphics& g) override
    {
        ++paints;
        if (colour != 0)
            g.fillAll(juce::Colour(colour));
    }
    juce::uint32 colour;
    int paints = 0;
};

// Fills its background by its enablement.
struct Panel : Counted
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colour(isEnabled() ? enabledColour : disabledColour));
    }
};

// Draws a dot in its middle over the copy; its corners show what is beneath.
struct Leaf : juce::Component
{
    Leaf() { setOpaque(true); }
    void paint(juce::Graphics& g) override
    {
        ++paints;
        backdrop.drawBeneath(g);
        g.setColour(juce::Colour(dotColour));
        g.fillRect(getLocalBounds().reduced(10));
    }
    QXVBackdrop backdrop{*this};
    int paints = 0;
};

// panel 200 x 100 > group (10, 10) > plate (20, 20, 30, 40), then the leaf
// (30, 25, 40, 30): the plate lies under the leaf's left part only.
struct Rig
{
    Rig()
    {
        panel.setBounds(0, 0, 200, 100);
        panel.addAndMakeVisible(group);
        group.setBounds(10, 10, 180, 80);
        group.addAndMakeVisible(plate);
        plate.setBounds(20, 20, 30, 40);
        group.addAndMakeVisible(leaf);
        leaf.setBounds(30, 25, 40, 30);
    }
    juce::Rectangle<int> leafInPanel() const { return leaf.getBounds() + group.getPosition(); }
    // One frame of the leaf as the window paints it.
    juce::Image frame(float scale = 1.0f)
    {
        leaf.repaint();
        return panel.createComponentSnapshot(leafInPanel(), true, scale);
    }
    int beneathPaints() const { return panel.paints + group.paints + plate.paints; }

    Panel panel;
    Counted group;
    Counted plate{plateColour};
    Leaf leaf;
};
} // namespace

TEST(Backdrop, AFrameOfTheLeafPaintsOnlyTheLeafAndTheCopyOnce)
{
    Rig rig;
    auto image = rig.frame();
    EXPECT_EQ(rig.leaf.backdrop.getRenderCount(), 1);
    EXPECT_TRUE(colourIs(pixelAt(image, 1, 1), plateColour)) << "the plate beneath the left corner";
    EXPECT_TRUE(colourIs(pixelAt(image, 38, 1), enabledColour)) << "the panel beneath the right corner";
    EXPECT_TRUE(colourIs(pixelAt(image, 20, 15), dotColour));

    const int beneath = rig.beneathPaints(), leafPaints = rig.leaf.paints;
    for (int i = 0; i < 5; ++i)
        image = rig.frame();
    EXPECT_EQ(rig.beneathPaints(), beneath) << "nothing beneath the opaque leaf paints for its frames";
    EXPECT_EQ(rig.leaf.paints, leafPaints + 5);
    EXPECT_EQ(rig.leaf.backdrop.getRenderCount(), 1) << "an unchanged backdrop is not rendered again";
    EXPECT_TRUE(colourIs(pixelAt(image, 1, 1), plateColour));
    EXPECT_TRUE(colourIs(pixelAt(image, 38, 1), enabledColour));
}

TEST(Backdrop, TheCopyFollowsWhatChangesBeneath)
{
    struct Case
    {
        const char* what;
        std::function<void(Rig&)> change;
        juce::uint32 left, right; // expected beneath the left and the right corner
        float scale = 1.0f;
    };
    const Case cases[] = {
        {"the panel disabled", [](Rig& r) { r.panel.setEnabled(false); }, plateColour, disabledColour},
        {"the plate moved away", [](Rig& r) { r.plate.setTopLeftPosition(120, 0); }, enabledColour,
         enabledColour},
        {"the plate hidden", [](Rig& r) { r.plate.setVisible(false); }, enabledColour, enabledColour},
        {"the plate widened", [](Rig& r) { r.plate.setSize(100, 40); }, plateColour, plateColour},
        {"the leaf moved off the plate", [](Rig& r) { r.leaf.setTopLeftPosition(100, 25); }, enabledColour,
         enabledColour},
        {"the leaf resized", [](Rig& r) { r.leaf.setSize(21, 30); }, plateColour, plateColour},
        {"the plate recoloured and the copy invalidated",
         [](Rig& r)
         {
             r.plate.colour = 0xff10a040;
             r.leaf.backdrop.invalidate();
         },
         0xff10a040, enabledColour},
        {"a scale of 2", [](Rig&) {}, plateColour, enabledColour, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.frame();
        c.change(rig);
        const auto image = rig.frame(c.scale);
        EXPECT_EQ(rig.leaf.backdrop.getRenderCount(), 2) << "rendered again once";
        const int s = juce::roundToInt(c.scale);
        EXPECT_TRUE(colourIs(pixelAt(image, 1 * s, 1 * s), c.left));
        EXPECT_TRUE(colourIs(pixelAt(image, (rig.leaf.getWidth() - 2) * s, 1 * s), c.right));
        EXPECT_TRUE(colourIs(pixelAt(image, rig.leaf.getWidth() / 2 * s, 15 * s), dotColour));
        EXPECT_EQ(rig.leaf.backdrop.getImage().getWidth(), rig.leaf.getWidth() * s)
            << "kept at the device scale";
        rig.frame(c.scale);
        EXPECT_EQ(rig.leaf.backdrop.getRenderCount(), 2);
    }
}

TEST(Backdrop, ALeafWithoutAncestorsCopiesNothing)
{
    Leaf leaf;
    leaf.setBounds(0, 0, 30, 30);
    const auto image = snapshotOf(leaf);
    EXPECT_EQ(leaf.backdrop.getImage().getPixelAt(1, 1).getAlpha(), 0);
    EXPECT_TRUE(colourIs(pixelAt(image, 15, 15), dotColour));
}

//==============================================================================
// The rotary knob's rings over its face: a frame of a moving ring paints the
// rings over the copy of the face and the panel, and no face, container or
// panel beneath; a new value of the knob brings its face into the copy.
class RingFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        index = parameterShapes().modulatable;
        p = instance.processor->getParameterManager()->getParameter(index);
        p->setValue(0.2f);
        panel.setBounds(0, 0, 200, 200);
        container = std::make_unique<QXVKnobContainer>(instance.processor.get());
        container->setStyle(QXVKnobLook::DarkSteelMini);
        container->attachToParameter(index);
        container->setTopLeftPosition(20, 20);
        panel.addAndMakeVisible(*container);
    }
    void TearDown() override { container.reset(); }

    QXVRotaryKnobLayerGroup& group()
    {
        return dynamic_cast<QXVRotaryKnobLayerGroup&>(*container->getKnob().getLayerGroup());
    }
    juce::Rectangle<int> ringsInPanel()
    {
        return panel.getLocalArea(group().rings, group().rings->getLocalBounds());
    }
    juce::Image frame(float scale = 1.0f)
    {
        group().repaintModulationLayer();
        return panel.createComponentSnapshot(ringsInPanel(), true, scale);
    }
    // The same area with the rings drawn as a plain transparent layer over
    // everything beneath (the framework paints each ancestor).
    juce::Image plainFrame(float scale = 1.0f)
    {
        auto& rings = *group().rings;
        const bool was = rings.isOpaque();
        rings.setOpaque(false);
        const auto image = panel.createComponentSnapshot(ringsInPanel(), true, scale);
        rings.setOpaque(was);
        return image;
    }

    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVParameter* p = nullptr;
    Panel panel;
    std::unique_ptr<QXVKnobContainer> container;
};

TEST_F(RingFramesTest, AFrameOfTheRingsPaintsNothingBeneathThem)
{
    ASSERT_NE(group().rings, nullptr);
    ASSERT_NE(group().knob, nullptr);
    EXPECT_TRUE(group().rings->isOpaque());
    frame();
    const int panelPaints = panel.paints, ringPaints = group().rings->getPaintCount();
    const int copies = group().rings->getBackdrop().getRenderCount();
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_EQ(panel.paints, panelPaints);
    EXPECT_EQ(group().rings->getPaintCount(), ringPaints + 4);
    EXPECT_EQ(group().rings->getBackdrop().getRenderCount(), copies) << "the face is not painted again";
}

TEST_F(RingFramesTest, TheCopyShowsTheFaceAtTheKnobsValueAsAPlainPaintDoes)
{
    const auto matchesPlain = [this](float scale = 1.0f)
    {
        const auto cached = frame(scale);
        const auto plain = plainFrame(scale);
        if (auto dir = juce::SystemStats::getEnvironmentVariable("BACKDROP_DUMP", {}); dir.isNotEmpty())
        {
            static int n = 0;
            for (auto* im : {&cached, &plain})
            {
                juce::FileOutputStream out(juce::File(dir).getChildFile(juce::String(n++) + ".png"));
                juce::PNGImageFormat().writeImageToStream(*im, out);
            }
        }
        return countDifferingPixels(cached, plain, 3);
    };
    EXPECT_EQ(matchesPlain(), 0);
    const auto before = frame();
    // A new value turns the face's dial: the copy is rendered anew with it.
    p->setValue(0.9f);
    container->getKnob().setValue(p->getPlainValue(), juce::sendNotificationSync);
    const auto after = frame();
    int moved = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            moved += after.getPixelAt(x, y) != before.getPixelAt(x, y) ? 1 : 0;
    EXPECT_GT(moved, 20);
    EXPECT_EQ(matchesPlain(), 0);
    // Through a broadcast, at both scales: only the face is painted again,
    // over the kept copy of the panel.
    for (const float scale : {1.0f, 2.0f})
    {
        EXPECT_EQ(matchesPlain(scale), 0) << "scale " << scale;
        const int bases = group().rings->getBackdrop().getBaseRenderCount();
        const int copies = group().rings->getBackdrop().getRenderCount();
        const float value = scale > 1.0f ? 0.2f : 0.6f;
        p->setValueNotifyingHost(value);
        tessaly::test::runMessageLoopFor(50);
        ASSERT_DOUBLE_EQ(container->getKnob().getValue(), p->getPlainValue()) << "the knob follows the host";
        EXPECT_EQ(matchesPlain(scale), 0) << "scale " << scale;
        EXPECT_EQ(group().rings->getBackdrop().getBaseRenderCount(), bases) << "scale " << scale;
        EXPECT_GT(group().rings->getBackdrop().getRenderCount(), copies) << "scale " << scale;
    }
    // Disabled beneath: the panel's colour changes and the copy follows.
    panel.setEnabled(false);
    EXPECT_EQ(matchesPlain(), 0);
    // A container faded by its own disabling is translucent: the framework
    // cannot paint an opaque child in it, so the rings are plain layers
    // until it is solid again.
    panel.setEnabled(true);
    container->setEnabled(false);
    EXPECT_LT(container->getAlpha(), 1.0f);
    EXPECT_FALSE(group().rings->isOpaque());
    EXPECT_EQ(matchesPlain(), 0);
    container->setEnabled(true);
    EXPECT_TRUE(group().rings->isOpaque());
    EXPECT_EQ(matchesPlain(), 0);
    // An alpha set otherwise is noticed at the next paint.
    container->setAlpha(0.5f);
    frame();
    EXPECT_FALSE(group().rings->isOpaque());
    container->setAlpha(1.0f);
    frame();
    EXPECT_TRUE(group().rings->isOpaque());
    EXPECT_EQ(matchesPlain(), 0);
}
