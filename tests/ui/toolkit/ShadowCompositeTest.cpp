// An opaque background with its children's drop shadows drawn into one
// image: the picture is the one the shadows give when each draws itself, for
// the whole component and for a part, at scale 1 and 2, also after the
// shadows, their targets or the siblings below them change; and a shadow
// still goes over a sibling stacked below it.

#include "ui/UiTestSupport.h"

#include "support/FakeProcessorInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVComponentShadow.h"
#include "ui/toolkit/QXVShadowComposite.h"
#include "ui/toolkit/QXVShadowCover.h"

#include <functional>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::FakeProcessorInterface;

namespace
{
// A target that fills its rounded outline with an opaque colour.
struct Panel : QXVComponent
{
    using QXVComponent::QXVComponent;
    juce::Colour colour{0xff353d47};
    juce::Path outline() const
    {
        juce::Path p;
        p.addRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
        return p;
    }
    void resized() override { getShadow().setShadowPath(outline()); }
    void paint(juce::Graphics& g) override
    {
        g.setColour(colour);
        g.fillPath(outline());
    }
};

// A see-through sibling (a strip of half-transparent fill).
struct Strip : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0x8060c0ff)); }
};

// An opaque child.
struct Block : juce::Component
{
    Block() { setOpaque(true); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff20a060)); }
};

// An opaque owner whose background is a gradient (a misplaced copy would show).
struct Owner : juce::Component
{
    QXVShadowComposite composite{*this};
    bool useComposite = true;
    juce::uint64 key = 1;
    juce::Colour bottom{0xff1c1f24};
    std::function<void()> onPaintBackground;

    Owner() { setOpaque(true); }
    void paintBackground(juce::Graphics& g)
    {
        if (onPaintBackground)
            onPaintBackground();
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4e5765), 0.0f, 0.0f, bottom, 40.0f,
                                               static_cast<float>(getHeight()), false));
        g.fillAll();
    }
    void paint(juce::Graphics& g) override
    {
        if (!useComposite)
        {
            composite.handBack();
            paintBackground(g);
            return;
        }
        if (!composite.draw(
                g, [this](juce::Graphics& ig) { paintBackground(ig); }, key))
            paintBackground(g);
    }
};

struct Scene
{
    FakeProcessorInterface processor;
    Owner owner;
    Strip strip;                                 // below the shadows
    Panel first{&processor}, second{&processor}; // shadows overlap each other and the strip
    Block front;                                 // an opaque child over a shadow

    Scene()
    {
        owner.setBounds(0, 0, 360, 240);
        strip.setBounds(0, 0, 70, 240);
        owner.addAndMakeVisible(strip);
        first.setBounds(60, 40, 140, 120);
        owner.addAndMakeVisible(first);
        second.setBounds(190, 70, 130, 120);
        second.colour = juce::Colour(0xff5a3d47);
        owner.addAndMakeVisible(second);
        for (auto* panel : {&first, &second})
        {
            panel->getShadow().setStyle(QXVShadowLook::SteelRaisedLarge);
            panel->getShadow().setDrawingEnabled(true, true);
        }
        QXVShadowCover::setCoveredArea(first, first.getLocalBounds().reduced(8));
        front.setBounds(150, 170, 60, 40);
        owner.addAndMakeVisible(front);
    }
    // The owner alone (an RGB snapshot, as an opaque editor's), all or a part of it.
    juce::Image snapshot(float scale, juce::Rectangle<int> clip = {})
    {
        juce::Image image(juce::Image::RGB, juce::roundToInt(360 * scale), juce::roundToInt(240 * scale),
                          true);
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        if (!clip.isEmpty())
            g.reduceClipRegion(clip);
        owner.paintEntireComponent(g, true);
        return image;
    }
    // The differing pixels between the composited picture and the plain one.
    int differences(float scale, juce::Rectangle<int> clip = {})
    {
        owner.useComposite = true;
        const auto composited = snapshot(scale, clip);
        owner.useComposite = false;
        const auto plain = snapshot(scale, clip);
        owner.useComposite = true;
        return countDifferingPixels(composited, plain);
    }
};
} // namespace

TEST(ShadowComposite, KeepsEveryPixelOfTheShadowsDrawnOneByOne)
{
    struct Case
    {
        const char* what;
        std::function<void(Scene&)> change;
    };
    const std::vector<Case> cases{
        {"as built", [](Scene&) {}},
        {"a target moved", [](Scene& s) { s.second.setTopLeftPosition(170, 90); }},
        {"a target resized", [](Scene& s) { s.first.setSize(150, 100); }},
        {"another style", [](Scene& s) { s.second.getShadow().setStyle(QXVShadowLook::ElevationBlack4); }},
        {"a target hidden", [](Scene& s) { s.second.setVisible(false); }},
        {"a target disabled (its shadow hides)", [](Scene& s) { s.first.setEnabled(false); }},
        {"a target faded", [](Scene& s) { s.first.setAlpha(0.5f); }},
        {"the sibling below moved over a shadow", [](Scene& s) { s.strip.setBounds(40, 20, 200, 60); }},
        {"the sibling below hidden", [](Scene& s) { s.strip.setVisible(false); }},
        {"another background",
         [](Scene& s)
         {
             s.owner.bottom = juce::Colour(0xff602020);
             ++s.owner.key;
         }},
    };
    for (const auto& c : cases)
    {
        Scene scene;
        scene.snapshot(1.0f); // the image as it was, before the change
        c.change(scene);
        for (const float scale : {1.0f, 2.0f})
        {
            EXPECT_EQ(scene.differences(scale), 0) << c.what << " at " << scale;
            EXPECT_EQ(scene.differences(scale, {50, 30, 120, 90}), 0) << c.what << ", a part, at " << scale;
        }
    }
}

TEST(ShadowComposite, IsMadeOnceAndTheShadowsDrawOnlyWhatGoesOverASiblingBelow)
{
    Scene scene;
    scene.snapshot(1.0f);
    const int builds = scene.owner.composite.getBuildCount();
    EXPECT_EQ(builds, 1);
    scene.snapshot(1.0f);
    scene.snapshot(1.0f, {100, 100, 50, 50});
    EXPECT_EQ(scene.owner.composite.getBuildCount(), builds) << "an unchanged scene draws the image it has";

    // The first shadow lies over the strip below it: that part it draws itself.
    auto held = scene.first.getShadow().getCompositedArea();
    held.offsetAll(scene.first.getShadow().getX(), scene.first.getShadow().getY());
    EXPECT_FALSE(held.intersectsRectangle(scene.strip.getBounds()));
    EXPECT_TRUE(held.containsRectangle({scene.first.getRight(), scene.first.getY(), 10, 10}));

    // A style change makes it again; a scale it cannot copy at hands every shadow back.
    scene.second.getShadow().setStyle(QXVShadowLook::ElevationGrey2);
    scene.snapshot(1.0f);
    EXPECT_EQ(scene.owner.composite.getBuildCount(), builds + 1);
    EXPECT_EQ(scene.differences(1.5f), 0);
    EXPECT_TRUE(scene.first.getShadow().getCompositedArea().isEmpty());
    EXPECT_TRUE(scene.second.getShadow().getCompositedArea().isEmpty());
}

// The shadows the image holds are rendered before the background is painted
// (which may wait for a picture still being decoded); one it holds nothing of
// (it lies on a sibling below whole) is left to its own paint.
TEST(ShadowComposite, RendersItsShadowsBeforeItPaintsTheBackground)
{
    QXVShadowRenderer::clearKept();
    Scene scene;
    Panel onStrip{&scene.processor};
    onStrip.setBounds(25, 100, 20, 20); // its shadow lies within the strip
    scene.owner.addAndMakeVisible(onStrip);
    onStrip.getShadow().setStyle(QXVShadowLook::ElevationBlack4);
    onStrip.getShadow().setDrawingEnabled(true, true);

    struct Seen
    {
        bool first = false, second = false, onStrip = true;
        int calls = 0;
    } seen;
    scene.owner.onPaintBackground = [&]
    {
        ++seen.calls;
        seen.first = scene.first.getShadow().getRenderer().isCacheValid();
        seen.second = scene.second.getShadow().getRenderer().isCacheValid();
        seen.onStrip = onStrip.getShadow().getRenderer().isCacheValid();
    };
    scene.snapshot(1.0f);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_TRUE(seen.first);
    EXPECT_TRUE(seen.second);
    EXPECT_FALSE(seen.onStrip);
    EXPECT_TRUE(onStrip.getShadow().getCompositedArea().isEmpty());
    EXPECT_TRUE(onStrip.getShadow().getRenderer().isCacheValid()) << "its own paint rendered it";
    scene.owner.onPaintBackground = nullptr;
    EXPECT_EQ(scene.differences(1.0f), 0);
    EXPECT_EQ(scene.differences(2.0f), 0);
    scene.owner.removeChildComponent(&onStrip);
    QXVShadowRenderer::clearKept();
}
