/*
 * Checks the image buffer that can stand in for a component's painting: when it is filled, kept,
 * redrawn in part, bypassed or dropped. Small components count their paints and are drawn through
 * snapshots of a parent, while the cache's counters tell which path a paint took. Where the
 * picture itself matters, an unbuffered twin with the same layout is painted next to it and the
 * pixels are compared. The counters add up over a cache's life, so the order of the snapshots
 * within a test is part of what is expected.
 */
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
    // The flag goes to setOpaque and decides the format of the buffer. It does not change what is
    // painted.
    explicit Painter(bool opaque = false) { setOpaque(opaque); }
    void paint(juce::Graphics& g) override
    {
        ++paints;
        // The clip shows how much the cache asked to have redrawn, which the paint count alone
        // cannot tell.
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

// Gives null both when the component has no cached image and when it has one of another class, so
// check it before use unless the cache was just enabled.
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
    // Looks the cache up at each call and dereferences it unchecked, so it is valid only while the
    // buffer is enabled.
    QXVCachedComponent& cache() { return *cacheOf(owner); }

    // Declared before the owner, so that the owner is destroyed first and leaves a parent that
    // still exists.
    juce::Component top;
    Painter owner;
};

// A parent whose repaints are counted, with a visible child in it.
struct Family
{
    juce::Component parent;
    Painter child;
    // The parent takes ownership in the constructor. The pointer is kept only to read the count.
    RepaintCounter* parentCache = new RepaintCounter;
    Family()
    {
        parent.setBounds(0, 0, 100, 60);
        parent.setVisible(true);
        parent.setCachedComponentImage(parentCache);
        parent.addAndMakeVisible(child);
        child.setBounds(10, 10, 40, 20);
        // Layout repaints the parent too; the tests count from zero after it.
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
        // A child's repaint climbs to its parent, so the parent's counter sees it.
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
        // This installs JUCE's own cached image, so the slot is taken by a class that the switch
        // does not know as its own. The count is cleared next because this call may repaint.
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
        // At scale 2 the owner's origin falls at (10 + 0.1 + shift) x 2. With no shift that is
        // 20.2, and the fraction 0.2 is the offset that the buffer remembers.
        holder.setTransform(juce::AffineTransform::translation(0.1f + shift, 0.0f));
        return snapshotOf(top, 2.0f);
    };
    paintAt(0.0f);
    ASSERT_EQ(owner.paints, 1);
    EXPECT_NEAR(cache.getLastOffset().x, 0.2f, 1e-4f);
    EXPECT_EQ(cache.getImage().getWidth(), 61); // ceil(30 x 2 + 0.2)

    paintAt(0.0025f); // 0.005 device pixels
    EXPECT_EQ(owner.paints, 1) << "kept";
    // The remembered offset stays 0.2, not 0.205: it belongs to the buffer's content and moves
    // only with a rebuild.
    EXPECT_NEAR(cache.getLastOffset().x, 0.2f, 1e-4f);

    paintAt(0.01f); // 0.02 device pixels
    EXPECT_EQ(owner.paints, 2) << "rebuilt";
    // The shift of 0.01 gives (0.1 + 0.01) x 2 = 0.22. The tolerance therefore lies between 0.005
    // and 0.02 device pixels.
    EXPECT_NEAR(cache.getLastOffset().x, 0.22f, 1e-4f);
}

TEST(CachedImage, PaintsDirectlyWhileTheScaleChangesAndRebuildsOnceItSettles)
{
    // At full alpha and dimmed (a disabled control's): a direct paint applies
    // the owner's alpha as the buffer's draw does, as an uncached owner shows.
    for (const float alpha : {1.0f, 0.5f})
    {
        SCOPED_TRACE(alpha);
        BufferedChild rig({0, 0, 50, 50}, {5, 5, 20, 10});
        auto& top = rig.top;
        auto& cache = rig.cache();
        rig.owner.setAlpha(alpha);
        // An unbuffered twin with the same bounds and alpha, whose snapshot gives the expected
        // pixel at every step.
        juce::Component plainTop;
        Painter plain;
        plainTop.setBounds(top.getBounds());
        plainTop.addAndMakeVisible(plain);
        plain.setBounds(rig.owner.getBounds());
        plain.setAlpha(alpha);

        // The counts are running totals. Going from 1 to 2 and then to 1.5 changes the scale
        // twice, so both paints go direct and the image stays 20 wide. The second paint at 1.5
        // finds the scale settled and rebuilds: 20 x 1.5 = 30, plus the fraction 0.5 of the origin
        // 5 x 1.5 = 7.5, rounded up to 31.
        const struct
        {
            float scale;
            int redraws;
            int directPaints;
            int imageWidth;
        } steps[] = {{1.0f, 1, 0, 20}, {1.0f, 1, 0, 20}, {2.0f, 1, 1, 20},
                     {1.5f, 1, 2, 20}, {1.5f, 2, 2, 31}, {1.5f, 2, 2, 31}};
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.scale);
            const auto image = snapshotOf(top, step.scale);
            EXPECT_EQ(cache.getBufferRedrawCount(), step.redraws);
            EXPECT_EQ(cache.getDirectPaintCount(), step.directPaints);
            EXPECT_EQ(cache.getImage().getWidth(), step.imageWidth);
            // Direct or buffered, the child shows, at its alpha.
            const int x = juce::roundToInt(10 * step.scale), y = juce::roundToInt(8 * step.scale);
            // Only at full alpha is the result the plain fill colour. The dimmed case relies on
            // the twin alone, with a tolerance of 2 for rounding.
            if (alpha == 1.0f)
            {
                EXPECT_TRUE(colourIs(pixelAt(image, x, y), 0xff8d7aff));
            }
            EXPECT_TRUE(colourIs(pixelAt(image, x, y), pixelAt(snapshotOf(plainTop, step.scale), x, y), 2));
        }
    }
}

TEST(CachedImage, BuffersMatchTheOwnerAndRedrawOnlyWhatWasInvalidated)
{
    {
        // A component of no size: a 1 x 1 buffer and nothing valid, so every paint redraws.
        Painter empty;
        // Built by hand around the component and not installed, so the test calls paint itself.
        // The component is declared first and so outlives the cache.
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
        // An opaque owner covers its whole area, so its buffer needs no alpha channel.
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
    // The top component paints nothing, so a pixel of 0 means the right half, from x = 20, was
    // really cleared.
    EXPECT_EQ(pixelAt(image, 35, 10), 0u);

    // Invalidating a rectangle redraws that rectangle only.
    owner.leftHalfOnly = false;
    owner.colour = juce::Colour(0xff22d47e);
    // The colour has changed for the whole owner, but only this rectangle is marked, so the old
    // colour outside it proves that the rest came from the buffer.
    owner.repaint(2, 3, 8, 4);
    const int paintsBefore = owner.paints;
    image = snapshotOf(top);
    EXPECT_EQ(owner.paints, paintsBefore + 1);
    // The clip equals the marked rectangle exactly, with nothing added around it.
    EXPECT_EQ(owner.lastClip, juce::Rectangle<int>(2, 3, 8, 4));
    EXPECT_TRUE(colourIs(pixelAt(image, 4, 5), 0xff22d47e));
    EXPECT_TRUE(colourIs(pixelAt(image, 15, 10), 0xff8d7aff)) << "outside it the buffer stays";

    cache.releaseResources();
    EXPECT_TRUE(cache.getImage().isNull());
    EXPECT_TRUE(cache.getValidArea().isEmpty());
    // After a release the offset is back at (-1, -1) and there is no scale, so nothing of the
    // dropped buffer is left to compare with.
    EXPECT_EQ(cache.getLastOffset(), juce::Point<float>(-1.0f, -1.0f));
    EXPECT_FALSE(cache.getLastScale().has_value());
}

namespace
{
// A backdrop with a gradient under an owner with transparent margins, an
// opaque block and a translucent disc over the block's edge, so that the
// buffer holds clear, opaque and blended pixels.
struct PartsBackdrop : juce::Component
{
    PartsBackdrop() { setOpaque(true); }
    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff202630), 0.0f, 0.0f, juce::Colour(0xff9aa4b8),
                                               static_cast<float>(getWidth()),
                                               static_cast<float>(getHeight()), false));
        // Fills with the gradient set above. As the backdrop differs from place to place, a part
        // drawn wrongly or left out shows up in the pixel comparison.
        g.fillAll();
    }
};

struct PartsOwner : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        ++paints;
        const auto top = getLocalBounds().removeFromTop(48);
        g.setColour(block);
        // With the owner 66 wide this covers x 5 to 61 and y 4 to 38. The disc reaches from about
        // (47.5, 31.5) to (64.5, 46.5), so it lies partly on the block and partly on clear ground.
        g.fillRect(top.reduced(5, 4).withTrimmedBottom(6));
        g.setColour(disc);
        g.fillEllipse(top.toFloat().removeFromBottom(18.0f).removeFromRight(20.0f).reduced(1.5f));
        // A row of keys below: opaque rectangles of their own.
        g.setColour(block.darker(0.4f));
        // At width 66 this gives five keys, at x = 2, 14, 26, 38 and 50, with clear gaps of 2
        // between them. A key that would not fit whole is left out.
        for (int x = 2; x + 10 <= getWidth(); x += 12)
            g.fillRect(x, 50, 10, 28);
    }
    juce::Colour block{0xff3e6bd9}, disc{0x9ef2b33d};
    int paints = 0;
};

struct PartsRig
{
    explicit PartsRig(bool buffered)
    {
        top.setBounds(0, 0, 84, 92);
        top.addAndMakeVisible(owner);
        owner.setBounds(7, 5, 66, 80);
        // The only difference between the two rigs, so a differing pixel can come only from the
        // buffer.
        if (buffered)
            QXVComponent::setCachedImageEnabled(owner, true);
    }
    PartsBackdrop top;
    PartsOwner owner;
};

} // namespace

TEST(CachedImage, DrawsAnUnchangedBufferInPartsWithThePixelsOfOneBlend)
{
    for (const float scale : {1.0f, 2.0f, 1.5f})
    {
        SCOPED_TRACE(scale);
        PartsRig buffered(true), plain(false);
        auto& cache = *cacheOf(buffered.owner);
        // Each call paints both rigs once, so a call also moves the cache one step on: the first
        // fills the buffer, the next one finds its parts.
        const auto expectSame = [&](const char* what)
        {
            EXPECT_EQ(countDifferingPixels(snapshotOf(buffered.top, scale), snapshotOf(plain.top, scale)), 0)
                << what;
        };

        expectSame("the paint that fills the buffer blends it whole");
        EXPECT_EQ(cache.getPartsFoundCount(), 0);
        expectSame("an unchanged buffer is drawn in parts");
        EXPECT_EQ(cache.getPartsFoundCount(), 1);
        EXPECT_FALSE(cache.getOpaquePart().isEmpty());
        EXPECT_TRUE(cache.getOpaqueCopy().isValid());
        EXPECT_FALSE(cache.getVisiblePart().containsPoint({0, 0})) << "the clear margin is left out";
        EXPECT_GT(cache.getOpaqueParts().getNumRectangles(), 1) << "the keys as well as the block";
        // The two sets must not overlap: opaque rectangles are kept out of the area that is left
        // to blend, or they would be drawn twice.
        for (const auto& opaque : cache.getOpaqueParts())
            EXPECT_FALSE(cache.getVisiblePart().intersectsRectangle(opaque));
        expectSame("and again from the same parts");
        EXPECT_EQ(cache.getPartsFoundCount(), 1);

        // Every change that shows redraws the buffer, and its parts are found anew.
        const struct
        {
            const char* what;
            std::function<void(PartsOwner&)> change;
        } changes[] = {
            {"colour", [](PartsOwner& o) { o.block = juce::Colour(0xffd94a3e), o.repaint(); }},
            {"translucent part", [](PartsOwner& o) { o.disc = juce::Colour(0x40ffffff), o.repaint(); }},
            {"size", [](PartsOwner& o) { o.setSize(40, 30); }},
        };
        // Runs along with the cache's count: each change must add exactly one search, made by the
        // second paint after it.
        int found = cache.getPartsFoundCount();
        for (const auto& c : changes)
        {
            SCOPED_TRACE(c.what);
            c.change(buffered.owner);
            c.change(plain.owner);
            const int paints = buffered.owner.paints;
            expectSame("redrawn");
            EXPECT_GT(buffered.owner.paints, paints);
            expectSame("in parts again");
            EXPECT_EQ(cache.getPartsFoundCount(), ++found);
        }

        // A translucent owner blends its buffer whole.
        buffered.owner.setAlpha(0.5f);
        plain.owner.setAlpha(0.5f);
        expectSame("half opacity");
        expectSame("half opacity, unchanged");
        // Two paints at half opacity, one of them unchanged, and still no new search for parts.
        EXPECT_EQ(cache.getPartsFoundCount(), found);
    }
}

TEST(CachedImage, DropsItsPartsWithItsResources)
{
    PartsRig rig(true);
    auto& cache = *cacheOf(rig.owner);
    snapshotOf(rig.top);
    // The second snapshot is needed: the first only fills the buffer, and the opaque copy is made
    // when an unchanged buffer is drawn again.
    snapshotOf(rig.top);
    ASSERT_TRUE(cache.getOpaqueCopy().isValid());
    cache.releaseResources();
    EXPECT_TRUE(cache.getOpaqueCopy().isNull());
    EXPECT_TRUE(cache.getVisiblePart().isEmpty());
    EXPECT_TRUE(cache.getOpaquePart().isEmpty());
    snapshotOf(rig.top);
    snapshotOf(rig.top);
    // One search before the release and one after it. The release drops the parts but does not
    // reset the count.
    EXPECT_EQ(cache.getPartsFoundCount(), 2) << "a buffer made again is taken apart again";
}
