#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVCachedComponent.h"
#include "ui/toolkit/QXVComponent.h"

using namespace tessaly::test::ui;

namespace
{
// Paints a fill (the whole area, or its left half) and counts its paints,
// keeping the clip of the last one.
struct Painter : juce::Component
{
    explicit Painter(bool opaque = false) { setOpaque(opaque); }
    void paint(juce::Graphics& g) override
    {
        ++paints;
        lastClip = g.getClipBounds();
        g.setColour(colour);
        if (leftHalfOnly)
            g.fillRect(getLocalBounds().removeFromLeft(getWidth() / 2));
        else
            g.fillAll();
    }
    juce::Colour colour{0xff8d7aff};
    bool leftHalfOnly = false;
    int paints = 0;
    juce::Rectangle<int> lastClip;
};

QXVCachedComponent* cacheOf(juce::Component& c)
{
    return dynamic_cast<QXVCachedComponent*>(c.getCachedComponentImage());
}

// A buffered painter in a top-level component.
struct BufferedChild
{
    BufferedChild(juce::Rectangle<int> topBounds, juce::Rectangle<int> ownerBounds)
    {
        top.setBounds(topBounds);
        top.addAndMakeVisible(owner);
        owner.setBounds(ownerBounds);
        QXVComponent::setCachedImageEnabled(owner, true);
    }
    QXVCachedComponent& cache() { return *cacheOf(owner); }

    juce::Component top;
    Painter owner;
};

// A parent whose repaints are counted, with a visible child in it.
struct Family
{
    juce::Component parent;
    Painter child;
    RepaintCounter* parentCache = new RepaintCounter;
    Family()
    {
        parent.setBounds(0, 0, 100, 60);
        parent.setVisible(true);
        parent.setCachedComponentImage(parentCache);
        parent.addAndMakeVisible(child);
        child.setBounds(10, 10, 40, 20);
        parentCache->repaints = 0;
    }
};
} // namespace

TEST(CachedImageSwitch, InstallsOnceRepaintingOnceAndLeavesOtherCachesAlone)
{
    {
        Family f;
        QXVComponent::setCachedImageEnabled(f.child, true);
        auto* installed = cacheOf(f.child);
        ASSERT_NE(installed, nullptr);
        EXPECT_EQ(f.parentCache->repaints, 1) << "installing repaints once";
        QXVComponent::setCachedImageEnabled(f.child, true);
        EXPECT_EQ(cacheOf(f.child), installed) << "the first one is kept";
        EXPECT_EQ(f.parentCache->repaints, 1) << "and nothing is repainted";
        QXVComponent::setCachedImageEnabled(f.child, false);
        EXPECT_EQ(f.child.getCachedComponentImage(), nullptr);
        EXPECT_EQ(f.parentCache->repaints, 2) << "dropping repaints";
        QXVComponent::setCachedImageEnabled(f.child, false);
        EXPECT_EQ(f.parentCache->repaints, 2) << "without one, nothing happens";
    }
    {
        // A cached image of another kind stays.
        Family f;
        f.child.setBufferedToImage(true);
        auto* other = f.child.getCachedComponentImage();
        f.parentCache->repaints = 0;
        QXVComponent::setCachedImageEnabled(f.child, true);
        EXPECT_EQ(f.child.getCachedComponentImage(), other);
        EXPECT_EQ(f.parentCache->repaints, 0);
    }
}

TEST(CachedImage, KeepsTheBufferForTinyDeviceOffsetsAndRebuildsForLargerOnes)
{
    // A fractional parent transform at scale 2 moves the child's origin on the device.
    juce::Component top, holder;
    Painter owner;
    top.setBounds(0, 0, 80, 60);
    top.addAndMakeVisible(holder);
    holder.setBounds(0, 0, 80, 60);
    holder.addAndMakeVisible(owner);
    owner.setBounds(10, 10, 30, 20);
    QXVComponent::setCachedImageEnabled(owner, true);
    auto& cache = *cacheOf(owner);

    const auto paintAt = [&](float shift)
    {
        holder.setTransform(juce::AffineTransform::translation(0.1f + shift, 0.0f));
        return snapshotOf(top, 2.0f);
    };
    paintAt(0.0f);
    ASSERT_EQ(owner.paints, 1);
    EXPECT_NEAR(cache.getLastOffset().x, 0.2f, 1e-4f);
    EXPECT_EQ(cache.getImage().getWidth(), 61); // ceil(30 x 2 + 0.2)

    paintAt(0.0025f); // 0.005 device pixels
    EXPECT_EQ(owner.paints, 1) << "kept";
    EXPECT_NEAR(cache.getLastOffset().x, 0.2f, 1e-4f);

    paintAt(0.01f); // 0.02 device pixels
    EXPECT_EQ(owner.paints, 2) << "rebuilt";
    EXPECT_NEAR(cache.getLastOffset().x, 0.22f, 1e-4f);
}

TEST(CachedImage, PaintsDirectlyWhileTheScaleChangesAndRebuildsOnceItSettles)
{
    BufferedChild rig({0, 0, 50, 50}, {5, 5, 20, 10});
    auto& top = rig.top;
    auto& cache = rig.cache();

    const struct
    {
        float scale;
        int redraws;
        int directPaints;
        int imageWidth;
    } steps[] = {{1.0f, 1, 0, 20}, {1.0f, 1, 0, 20}, {2.0f, 1, 1, 20}, {1.5f, 1, 2, 20}, {1.5f, 2, 2, 31}, {1.5f, 2, 2, 31}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.scale);
        const auto image = snapshotOf(top, step.scale);
        EXPECT_EQ(cache.getBufferRedrawCount(), step.redraws);
        EXPECT_EQ(cache.getDirectPaintCount(), step.directPaints);
        EXPECT_EQ(cache.getImage().getWidth(), step.imageWidth);
        // Direct or buffered, the child shows.
        EXPECT_TRUE(colourIs(pixelAt(image, juce::roundToInt(10 * step.scale), juce::roundToInt(8 * step.scale)),
                             0xff8d7aff));
    }
}

TEST(CachedImage, BuffersMatchTheOwnerAndRedrawOnlyWhatWasInvalidated)
{
    {
        // A component of no size: a 1 x 1 buffer and nothing valid, so every paint redraws.
        Painter empty;
        QXVCachedComponent cache(empty);
        juce::Image target(juce::Image::ARGB, 4, 4, true);
        juce::Graphics g(target);
        cache.paint(g);
        cache.paint(g);
        EXPECT_EQ(cache.getImage().getWidth(), 1);
        EXPECT_EQ(cache.getImage().getHeight(), 1);
        EXPECT_TRUE(cache.getValidArea().isEmpty());
        EXPECT_EQ(cache.getBufferRedrawCount(), 2);
    }
    {
        Painter opaque(true);
        opaque.setSize(10, 10);
        QXVCachedComponent cache(opaque);
        juce::Image target(juce::Image::ARGB, 10, 10, true);
        juce::Graphics g(target);
        cache.paint(g);
        EXPECT_EQ(cache.getImage().getFormat(), juce::Image::RGB);
    }

    BufferedChild rig({0, 0, 40, 20}, {0, 0, 40, 20});
    auto& top = rig.top;
    auto& owner = rig.owner;
    auto& cache = rig.cache();
    snapshotOf(top);
    EXPECT_EQ(cache.getImage().getFormat(), juce::Image::ARGB);
    EXPECT_TRUE(cache.getValidArea().containsRectangle(owner.getLocalBounds()));

    // A translucent owner's redrawn area is cleared before it paints: the old
    // fill does not stay where the owner no longer paints.
    owner.leftHalfOnly = true;
    owner.repaint();
    auto image = snapshotOf(top);
    EXPECT_TRUE(colourIs(pixelAt(image, 5, 10), 0xff8d7aff));
    EXPECT_EQ(pixelAt(image, 35, 10), 0u);

    // Invalidating a rectangle redraws that rectangle only.
    owner.leftHalfOnly = false;
    owner.colour = juce::Colour(0xff22d47e);
    owner.repaint(2, 3, 8, 4);
    const int paintsBefore = owner.paints;
    image = snapshotOf(top);
    EXPECT_EQ(owner.paints, paintsBefore + 1);
    EXPECT_EQ(owner.lastClip, juce::Rectangle<int>(2, 3, 8, 4));
    EXPECT_TRUE(colourIs(pixelAt(image, 4, 5), 0xff22d47e));
    EXPECT_TRUE(colourIs(pixelAt(image, 15, 10), 0xff8d7aff)) << "outside it the buffer stays";

    cache.releaseResources();
    EXPECT_TRUE(cache.getImage().isNull());
    EXPECT_TRUE(cache.getValidArea().isEmpty());
    EXPECT_EQ(cache.getLastOffset(), juce::Point<float>(-1.0f, -1.0f));
    EXPECT_FALSE(cache.getLastScale().has_value());
}
