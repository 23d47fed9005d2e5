// What a repaint leaves out or copies instead of blending: a drop shadow
// behind an opaque target skips the part the target covers, a plate's opaque
// part is drawn from an RGB copy, an opaque part inside the target leaves
// out the shadow under it, and none of it changes a pixel on screen.

#include "ui/UiTestSupport.h"

#include "support/FakeProcessorInterface.h"
#include "ui/toolkit/QXVComponent.h"
#include "ui/toolkit/QXVComponentShadow.h"
#include "ui/toolkit/QXVDrawingHelpers.h"
#include "ui/toolkit/QXVDrawnSizeImage.h"
#include "ui/toolkit/QXVShadowCover.h"
#include "ui/toolkit/QXVShadowRenderer.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::FakeProcessorInterface;

namespace
{
// A target that fills its rounded outline with an opaque colour.
struct FilledTarget : QXVComponent
{
    using QXVComponent::QXVComponent;
    float corner = 8.0f;
    juce::Path outline() const
    {
        juce::Path p;
        p.addRoundedRectangle(getLocalBounds().toFloat(), corner);
        return p;
    }
    void resized() override { getShadow().setShadowPath(outline()); }
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colour(0xff353d47));
        g.fillPath(outline());
    }
};

struct CoverScene
{
    FakeProcessorInterface processor;
    juce::Component parent;
    FilledTarget target{&processor};

    CoverScene(int style, float corner, bool covered)
    {
        parent.setBounds(0, 0, 320, 220);
        target.corner = corner;
        target.setBounds(60, 50, 180, 110);
        parent.addAndMakeVisible(target);
        target.getShadow().setStyle(style);
        target.getShadow().setDrawingEnabled(true, false);
        if (covered)
            QXVShadowCover::setCoveredArea(target, target.getLocalBounds());
    }
    // The parent on a light backdrop (an RGB snapshot, as an opaque editor's).
    juce::Image snapshot(float scale)
    {
        juce::Image image(juce::Image::RGB, juce::roundToInt(320 * scale), juce::roundToInt(220 * scale),
                          true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xffd0d4da));
        g.addTransform(juce::AffineTransform::scale(scale));
        parent.paintEntireComponent(g, true);
        return image;
    }
};

// The largest difference of one channel between two images of one size.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int most = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            most = std::max({most, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                             std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
        }
    return most;
}

juce::Image filledImage(juce::Image::PixelFormat format, int w, int h, juce::Rectangle<int> opaque,
                        float corner, bool rim = true)
{
    juce::Image image(format, w, h, true);
    juce::Graphics g(image);
    // A vertical gradient, so that a shifted or resampled copy would show.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4e5765), 0.0f, 0.0f, juce::Colour(0xff1c1f24),
                                           0.0f, static_cast<float>(h), false));
    if (corner > 0.0f)
        g.fillRoundedRectangle(opaque.toFloat(), corner);
    else
        g.fillRect(opaque);
    if (rim)
    {
        g.setColour(juce::Colour(0x80ffffff));
        g.fillRect(0, 0, w, 2); // a half-transparent rim along the top
    }
    return image;
}
} // namespace

TEST(LargestOpaqueRectangle, FindsTheLargestFullyOpaqueBlock)
{
    struct Case
    {
        const char* what;
        std::vector<juce::Rectangle<int>> opaque;
        juce::Rectangle<int> expected;
    };
    const std::vector<Case> cases{
        {"all of it", {{0, 0, 40, 30}}, {0, 0, 40, 30}},
        {"none", {}, {}},
        {"one block", {{5, 4, 20, 10}}, {5, 4, 20, 10}},
        {"the larger of two", {{0, 0, 8, 8}, {20, 10, 15, 12}}, {20, 10, 15, 12}},
        {"an L: its long leg", {{0, 0, 6, 30}, {0, 24, 40, 6}}, {0, 24, 40, 6}},
        {"a cross: the wider bar", {{10, 0, 8, 30}, {0, 10, 40, 9}}, {0, 10, 40, 9}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::Image image(juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colour(0x80ff0000)); // half opaque: not counted
            g.fillAll();
            for (const auto& r : c.opaque)
                image.clear(r, juce::Colour(0xff2040ff));
        }
        EXPECT_EQ(largestOpaqueRectangle(image), c.expected);
    }
    EXPECT_EQ(largestOpaqueRectangle(juce::Image(juce::Image::RGB, 7, 5, true)),
              juce::Rectangle<int>(0, 0, 7, 5));
    EXPECT_TRUE(largestOpaqueRectangle(juce::Image()).isEmpty());
}

// The opaque rectangles of a row of keys: each key whole (the largest first),
// none overlapping, none below the minimum, at most the count asked for.
TEST(OpaqueRectangles, TakesEachKeyOfARowAndNothingTranslucent)
{
    std::vector<juce::Rectangle<int>> keys;
    for (int i = 0; i < 6; ++i)
        keys.push_back({2 + i * 12, 3, 10, 25});
    auto wide = keys;
    wide[2] = {26, 3, 11, 25}; // one key wider than the rest
    struct Case
    {
        const char* what;
        std::vector<juce::Rectangle<int>> opaque;
        int minimumArea, maximumCount;
        int expectedCount;
        juce::Rectangle<int> first; // the largest, when one is
    };
    const std::vector<Case> cases{
        {"six keys, each whole", keys, 100, 64, 6, {}},
        {"the largest first", wide, 100, 64, 6, {26, 3, 11, 25}},
        {"at most three", keys, 100, 3, 3, {}},
        {"none of the minimum size", keys, 251, 64, 0, {}},
        {"nothing opaque", {}, 1, 64, 0, {}},
        {"all of it", {{0, 0, 80, 30}}, 1, 64, 1, {0, 0, 80, 30}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::Image image(juce::Image::ARGB, 80, 30, true);
        image.clear(image.getBounds(), juce::Colour(0x80ff0000)); // half opaque: never taken
        for (const auto& r : c.opaque)
            image.clear(r, juce::Colour(0xff2040ff));
        const auto found = opaqueRectangles(image, c.minimumArea, c.maximumCount);
        ASSERT_EQ(found.getNumRectangles(), c.expectedCount);
        for (int i = 0; i < found.getNumRectangles(); ++i)
        {
            const auto r = found.getRectangle(i);
            EXPECT_GE(r.getWidth() * r.getHeight(), c.minimumArea);
            EXPECT_EQ(largestOpaqueRectangle(image.getClippedImage(r)), r.withZeroOrigin())
                << "only opaque pixels";
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(found.getRectangle(j))) << "no overlap";
            if (c.expectedCount == static_cast<int>(c.opaque.size()))
            {
                EXPECT_TRUE(std::find(c.opaque.begin(), c.opaque.end(), r) != c.opaque.end())
                    << "a whole key";
            }
        }
        if (!c.first.isEmpty())
        {
            EXPECT_EQ(found.getRectangle(0), c.first);
        }
    }
}

// Behind an opaque target, the shadow left out where the target covers it
// gives the same pixels as the whole shadow drawn, at scale 1 and 2, for
// dark, light and two-layer styles, square and rounded outlines; the
// shadow's own pixels outside the outline are unchanged.
TEST(ShadowCover, LeavesOutOnlyWhatTheTargetCoversAndKeepsEveryPixel)
{
    for (const int style : {3, 10, 14, 19, 20, 22})
        for (const float corner : {0.0f, 9.0f})
            for (const float scale : {1.0f, 2.0f})
            {
                SCOPED_TRACE(juce::String("style ") + juce::String(style) + ", corner " +
                             juce::String(corner) + ", scale " + juce::String(scale));
                CoverScene whole(style, corner, false), covered(style, corner, true);
                whole.snapshot(scale);
                covered.snapshot(scale); // the first paint renders the layers
                const auto expected = whole.snapshot(scale);
                const auto actual = covered.snapshot(scale);
                EXPECT_EQ(largestDifference(expected, actual), 0);

                // The shadow alone: its rim is drawn as before, its covered inside not at all.
                auto& shadow = covered.target.getShadow();
                const auto interior = shadow.getRenderer().getInterior();
                ASSERT_FALSE(interior.isEmpty());
                EXPECT_TRUE(shadow.getLocalBounds().reduced(shadow.getMargin()).contains(interior));
                const auto alone = shadow.createComponentSnapshot(shadow.getLocalBounds(), true, scale);
                const auto full =
                    whole.target.getShadow().createComponentSnapshot(shadow.getLocalBounds(), true, scale);
                const auto centre = interior.getCentre() * scale;
                EXPECT_EQ(alone.getPixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y)).getAlpha(),
                          0);
                EXPECT_GT(full.getPixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y)).getAlpha(),
                          0)
                    << "the whole shadow reaches under the target";
                const int m = static_cast<int>(static_cast<float>(shadow.getMargin()) * scale);
                const int w = alone.getWidth(), h = alone.getHeight();
                for (const auto& probe : std::vector<juce::Point<int>>{{m - 3, h / 2},
                                                                       {w - m + 2, h / 2},
                                                                       {w / 2, m - 2},
                                                                       {w / 2, h - m + 3},
                                                                       {m - 1, m - 1},
                                                                       {w - m + 1, h - m + 1}})
                    EXPECT_EQ(alone.getPixelAt(probe.x, probe.y).getARGB(),
                              full.getPixelAt(probe.x, probe.y).getARGB())
                        << probe.toString();
                EXPECT_EQ(shadow.getRenderer().getRenderCount(), 1) << "rendered once across the paints";
            }
}

TEST(ShadowCover, NothingIsLeftOutUnlessTheTargetIsOpaqueAndSaysSo)
{
    CoverScene scene(20, 9.0f, false);
    auto& shadow = scene.target.getShadow();
    const auto centreAlpha = [&]
    {
        scene.snapshot(1.0f);
        const auto image = shadow.createComponentSnapshot(shadow.getLocalBounds(), true, 1.0f);
        const auto c = image.getBounds().getCentre();
        return image.getPixelAt(c.x, c.y).getAlpha();
    };
    EXPECT_GT(centreAlpha(), 0) << "no covered area set";
    QXVShadowCover::setCoveredArea(scene.target, scene.target.getLocalBounds());
    EXPECT_EQ(QXVShadowCover::getCoveredArea(scene.target), scene.target.getLocalBounds());
    EXPECT_EQ(centreAlpha(), 0);
    scene.target.setAlpha(0.5f);
    EXPECT_GT(centreAlpha(), 0) << "a see-through target shows the whole shadow";
    scene.target.setAlpha(1.0f);
    QXVShadowCover::setCoveredArea(scene.target, {});
    EXPECT_TRUE(QXVShadowCover::getCoveredArea(scene.target).isEmpty());
    EXPECT_GT(centreAlpha(), 0);

    // Inner layers lie inside the outline: nothing is ever left out of them.
    QXVShadowRenderer inner;
    inner.setStyle(16);
    inner.setExcludesInterior(true);
    juce::Image target(juce::Image::ARGB, 60, 40, true);
    juce::Graphics g(target);
    juce::Path outline;
    outline.addRectangle(10.0f, 10.0f, 40.0f, 20.0f);
    inner.render(g, target.getBounds(), outline);
    EXPECT_TRUE(inner.getInterior().isEmpty());
}

// A plate drawn through QXVDrawnSizeImage gives the pixels of the plate
// itself, into RGB and ARGB targets, with its opaque part copied from RGB.
TEST(OpaquePlate, TheRgbCopyDrawsTheSamePixels)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> opaque;
        float corner;
        bool rim, expectCopy;
    };
    const std::vector<Case> cases{
        {"opaque throughout", {0, 0, 120, 90}, 0.0f, false, true},
        {"rounded with a see-through rim", {4, 6, 112, 80}, 10.0f, true, true},
        {"too little of it opaque", {0, 4, 30, 20}, 0.0f, true, false},
    };
    for (const auto& c : cases)
        for (const auto format : {juce::Image::RGB, juce::Image::ARGB})
        {
            SCOPED_TRACE(juce::String(c.what) + (format == juce::Image::RGB ? ", into RGB" : ", into ARGB"));
            const auto source = filledImage(juce::Image::ARGB, 120, 90, c.opaque, c.corner, c.rim);
            QXVDrawnSizeImage plate(source);
            const auto draw = [&](bool reference)
            {
                juce::Image target(format, 160, 120, true);
                juce::Graphics g(target);
                g.fillAll(juce::Colour(0xff6a2030));
                if (reference)
                    g.drawImageAt(source, 17, 11);
                else
                    plate.draw(g, {17.0f, 11.0f, 120.0f, 90.0f});
                return target;
            };
            EXPECT_EQ(largestDifference(draw(true), draw(false)), 0);
            EXPECT_EQ(!plate.getOpaqueArea().isEmpty(), c.expectCopy);
            if (c.expectCopy)
            {
                EXPECT_EQ(plate.getOpaqueCopy().getFormat(), juce::Image::RGB);
                EXPECT_EQ(largestOpaqueRectangle(source).getIntersection(plate.getOpaqueArea()),
                          plate.getOpaqueArea())
                    << "only opaque pixels are copied";
            }
        }

    // A double-size plate at scale 1 and 2, against the plate stretched straight into the target.
    const auto source = filledImage(juce::Image::ARGB, 240, 180, {8, 12, 224, 160}, 20.0f);
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        QXVDrawnSizeImage plate(source);
        const auto draw = [&](bool reference)
        {
            juce::Image target(juce::Image::RGB, juce::roundToInt(160 * scale), juce::roundToInt(120 * scale),
                               true);
            juce::Graphics g(target);
            g.fillAll(juce::Colour(0xff6a2030));
            g.addTransform(juce::AffineTransform::scale(scale));
            if (reference)
                g.drawImage(source, {17.0f, 11.0f, 120.0f, 90.0f});
            else
                plate.draw(g, {17.0f, 11.0f, 120.0f, 90.0f});
            return target;
        };
        EXPECT_LE(largestDifference(draw(true), draw(false)), 2);
        EXPECT_FALSE(plate.getOpaqueArea().isEmpty());
    }
}

namespace
{
// A see-through target holding a panel that holds a plate filled with one
// opaque colour; the plate says it is opaque or not (the same pixels).
struct NestedScene
{
    struct Plate : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff2a6f9e)); }
    };
    FakeProcessorInterface processor;
    juce::Component parent, holder;
    QXVComponent target{&processor};
    Plate plate;

    explicit NestedScene(bool plateOpaque)
    {
        parent.setBounds(0, 0, 320, 220);
        target.setBounds(60, 50, 180, 110);
        parent.addAndMakeVisible(target);
        holder.setBounds(10, 10, 150, 80);
        target.addAndMakeVisible(holder);
        plate.setBounds(20, 15, 90, 40);
        plate.setOpaque(plateOpaque);
        holder.addAndMakeVisible(plate);
        target.getShadow().setStyle(20);
        target.getShadow().setDrawingEnabled(true, false);
    }
    // The plate's area in the parent.
    juce::Rectangle<int> plateArea() const { return parent.getLocalArea(&plate, plate.getLocalBounds()); }
    // The parent on a light backdrop, all of it or only the clip given.
    juce::Image snapshot(float scale, juce::Rectangle<int> clip = {})
    {
        juce::Image image(juce::Image::RGB, juce::roundToInt(320 * scale), juce::roundToInt(220 * scale),
                          true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xffd0d4da));
        g.addTransform(juce::AffineTransform::scale(scale));
        if (!clip.isEmpty())
            g.reduceClipRegion(clip);
        parent.paintEntireComponent(g, true);
        return image;
    }
};
} // namespace

// A repaint of an opaque part deep inside a shadow's target (an animated
// preview inside a tile strip) draws none of the shadow under it, and the
// picture stays that of the whole shadow drawn; what blends over the shadow
// (a see-through parent or part, a transformed or hidden one) leaves it drawn.
TEST(ShadowCover, AnOpaquePartInsideTheTargetLeavesOutTheShadowUnderIt)
{
    struct Case
    {
        const char* what;
        std::function<void(NestedScene&)> change;
        bool leftOut;
    };
    const std::vector<Case> cases{
        {"an opaque part two levels down", [](NestedScene&) {}, true},
        {"inside a half see-through panel", [](NestedScene& s) { s.holder.setAlpha(0.5f); }, false},
        {"the part itself half see-through", [](NestedScene& s) { s.plate.setAlpha(0.5f); }, false},
        {"the part turned",
         [](NestedScene& s) { s.plate.setTransform(juce::AffineTransform::rotation(0.3f, 45.0f, 20.0f)); },
         false},
        {"the part hidden", [](NestedScene& s) { s.plate.setVisible(false); }, false},
        {"the target half see-through", [](NestedScene& s) { s.target.setAlpha(0.5f); }, false},
    };
    for (const auto& c : cases)
        for (const float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(juce::String(c.what) + ", scale " + juce::String(scale));
            NestedScene flagged(true), plain(false);
            c.change(flagged);
            c.change(plain);
            EXPECT_EQ(largestDifference(flagged.snapshot(scale), plain.snapshot(scale)), 0);

            auto& shadow = flagged.target.getShadow();
            const int before = shadow.getDrawCount();
            const auto part = flagged.snapshot(scale, flagged.plateArea());
            EXPECT_EQ(shadow.getDrawCount() - before, c.leftOut ? 0 : 1);
            // The part's own repaint shows what it shows with the shadow drawn under it.
            EXPECT_EQ(largestDifference(part, plain.snapshot(scale, plain.plateArea())), 0);

            // Beside the part, the shadow is drawn.
            const int beside = shadow.getDrawCount();
            flagged.snapshot(scale, flagged.plateArea().translated(0, 45));
            EXPECT_EQ(shadow.getDrawCount() - beside, 1);
        }
}
