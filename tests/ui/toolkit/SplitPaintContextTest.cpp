/*
 * Checks that painting a clip of scattered dirty areas through the split context gives the picture
 * a single software renderer gives. The first test covers how areas are grouped, with no painting.
 * The second paints one scene twice over the same clip, once per kind of context, and compares the
 * images pixel by pixel. The last asks the context about its clip while it is narrowed, emptied
 * and restored.
 */
#include "ui/UiTestSupport.h"

#include "ui/toolkit/QXVSplitPaintContext.h"

#include <gtest/gtest.h>

namespace
{
using Rects = std::vector<juce::Rectangle<int>>;

// RectangleList::add skips empty rectangles and cuts away overlaps, so the result may differ from
// the input but never covers a pixel twice. The area sums below rely on that.
juce::RectangleList<int> listOf(const Rects& rects)
{
    juce::RectangleList<int> list;
    for (const auto& r : rects)
        list.add(r);
    return list;
}

// A small tree that uses every kind of drawing the editor does: fills,
// gradients, strokes, images with a transform, text, a translucent child
// (a transparency layer), a transformed child and a clip to a path.
struct Scene : juce::Component
{
    struct Child : juce::Component
    {
        explicit Child(int k) : kind(k) {}
        void paint(juce::Graphics& g) override
        {
            const auto b = getLocalBounds().toFloat();
            switch (kind)
            {
            case 0:
                g.setGradientFill(juce::ColourGradient(juce::Colours::orange, b.getTopLeft(),
                                                       juce::Colours::purple.withAlpha(0.6f),
                                                       b.getBottomRight(), false));
                g.fillRoundedRectangle(b.reduced(2.0f), 7.0f);
                g.setColour(juce::Colours::white);
                g.setFont(13.0f);
                g.drawText("Cutoff 440", getLocalBounds(), juce::Justification::centred);
                break;
            case 1:
            {
                juce::Path p;
                p.addEllipse(b.reduced(4.0f));
                // From here on the clip is an ellipse, not a rectangle, so both fillAll and the
                // diagonal line stop at its edge.
                g.reduceClipRegion(p);
                g.fillAll(juce::Colours::teal);
                g.setColour(juce::Colours::yellow);
                g.drawLine(0.0f, 0.0f, b.getWidth(), b.getHeight(), 3.0f);
                break;
            }
            default:
                // The steps apply in the order written: scale, then rotate about the origin, then
                // move.
                g.drawImageTransformed(
                    image, juce::AffineTransform::scale(0.7f).rotated(0.3f).translated(5.0f, 3.0f));
                g.setColour(juce::Colours::red.withAlpha(0.5f));
                g.drawRect(getLocalBounds(), 2);
            }
        }
        int kind;
        juce::Image image = []
        {
            // The image starts fully transparent, so the gradient's fading end stays translucent
            // and is blended when the image is drawn.
            juce::Image im(juce::Image::ARGB, 40, 30, true);
            juce::Graphics ig(im);
            ig.setGradientFill(juce::ColourGradient(juce::Colours::blue, 0, 0,
                                                    juce::Colours::transparentWhite, 40, 30, true));
            ig.fillAll();
            return im;
        }();
    };

    Scene()
    {
        for (int i = 0; i < 9; ++i)
        {
            // The component tree does not own its children, this vector does. Kinds repeat in the
            // order 0, 1, 2 along each row.
            children.push_back(std::make_unique<Child>(i % 3));
            addAndMakeVisible(*children.back());
            // Three columns by three rows, with odd children 10 wider. For i = 5 the column is 2
            // and the row 1, which gives x 390, y 122, width 90 and height 60.
            children.back()->setBounds(10 + (i % 3) * 190, 12 + (i / 3) * 110, 80 + 10 * (i % 2), 60);
        }
        // Child 4 is of kind 1, so its ellipse clip is applied inside the transparency layer.
        children[4]->setAlpha(0.55f);
        // Child 7 sits at (200, 232) and is 90 by 60, so the pivot (250, 250) lies inside it and
        // it turns nearly in place.
        children[7]->setTransform(juce::AffineTransform::rotation(0.2f, 250.0f, 250.0f));
        setSize(600, 360);
    }
    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(
            juce::ColourGradient(juce::Colour(0xff2a2d34), 0, 0, juce::Colour(0xff4a4e59), 600, 360, false));
        // An opaque background under everything: each pixel inside the clip ends up with alpha
        // above 0, which the painted count relies on.
        g.fillAll();
        g.drawImageAt(backplate, 3, 3);
    }
    std::vector<std::unique_ptr<Child>> children;
    juce::Image backplate = []
    {
        juce::Image im(juce::Image::ARGB, 590, 350, true);
        juce::Graphics ig(im);
        ig.setColour(juce::Colours::white.withAlpha(0.15f));
        ig.fillRoundedRectangle(0, 0, 590, 350, 18.0f);
        return im;
    }();
};

// The scene painted into an image as a window's paint does: the context of
// the image, its origin, the dirty areas as clip, then the window's scale.
juce::Image paintScene(Scene& scene, const juce::RectangleList<int>& clip, float scale, bool split)
{
    const int w = juce::roundToInt(scene.getWidth() * scale), h = juce::roundToInt(scene.getHeight() * scale);
    juce::Image image(juce::Image::ARGB, w, h, true);
    auto context =
        split ? QXVSplitPaintContext::create(image, {}, clip)
              : std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(image, juce::Point<int>(), clip);
    // The clip went in before this transform, so it is in image pixels and not in scene units.
    // Callers have to scale their areas themselves.
    context->addTransform(juce::AffineTransform::scale(scale));
    juce::Graphics g(*context);
    // With true the scene's own alpha is ignored. The children's alpha still applies.
    scene.paintEntireComponent(g, true);
    // juce::Image is a handle to shared pixels, so the caller sees whatever the context has drawn
    // by the time it is destroyed on return.
    return image;
}
} // namespace

TEST(SplitPaintContext, GroupsNearbyAreasAndKeepsFarOnesApart)
{
    struct Case
    {
        const char* what;
        Rects rects;
        size_t groups;
    };
    // In the row case the previews are 2 pixels apart (367 + 78 = 445, the next at 447). The two
    // knobs are 51 apart (40 + 46 = 86, the next at 137) and still share a group, while the row at
    // y 522 forms the other.
    const Case cases[] = {
        {"one area", {{10, 10, 50, 50}}, 1},
        {"two touching areas", {{10, 10, 50, 50}, {60, 10, 50, 50}}, 1},
        {"a knob on the left, a scope on the right", {{17, 540, 46, 46}, {1013, 110, 60, 106}}, 2},
        {"a row of six previews and two knobs far below",
         {{367, 522, 78, 40},
          {447, 522, 78, 40},
          {527, 522, 78, 40},
          {607, 522, 78, 40},
          {687, 522, 78, 40},
          {767, 522, 78, 40},
          {17, 40, 46, 46},
          {17, 137, 46, 46}},
         2},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases)
    {
        const auto clip = listOf(c.rects);
        const auto groups = QXVSplitPaintContext::groupAreas(clip);
        EXPECT_EQ(groups.size(), c.groups) << c.what;
        // Every dirty pixel belongs to exactly one group.
        juce::RectangleList<int> joined;
        // Summed from the rectangles themselves, because joined cuts overlaps away and would hide
        // a pixel held by two groups. A repeated area makes the sum too large, a lost one too
        // small.
        int area = 0;
        for (const auto& g : groups)
            for (const auto& r : g)
            {
                joined.add(r);
                area += r.getWidth() * r.getHeight();
            }
        int expectedArea = 0;
        // Walks the clip and not the case's own rectangles, so that an overlap among those is not
        // counted twice.
        for (const auto& r : clip)
            expectedArea += r.getWidth() * r.getHeight();
        EXPECT_EQ(area, expectedArea) << c.what;
        EXPECT_TRUE(joined.getBounds() == clip.getBounds()) << c.what;
    }

    // More areas than are worth grouping are painted in one piece.
    juce::RectangleList<int> many;
    // addWithoutMerging keeps all 80 squares as separate entries, alternating between y 0 and y
    // 400.
    for (int i = 0; i < 80; ++i)
        many.addWithoutMerging({i * 20, (i % 2) * 400, 5, 5});
    EXPECT_EQ(QXVSplitPaintContext::groupAreas(many).size(), 1u);
}

TEST(SplitPaintContext, PaintsThePixelsOfOneRenderer)
{
    Scene scene;
    // The first list is the whole scene as one area. The third covers the translucent child at
    // (200, 122), and the fourth the rotated one around (250, 250).
    const Rects clips[] = {
        {{0, 0, 600, 360}},
        {{5, 5, 60, 40}, {500, 300, 90, 50}},
        {{15, 20, 70, 50}, {200, 120, 80, 60}, {390, 240, 100, 70}, {560, 10, 30, 30}},
        {{240, 230, 60, 60}, {10, 330, 580, 20}},
    };
    for (const float scale : {1.0f, 2.0f})
        for (const auto& rects : clips)
        {
            juce::RectangleList<int> clip;
            // Brings the area into image pixels, rounded outwards so that no part is lost: at
            // scale 2, {5, 5, 60, 40} becomes {10, 10, 120, 80}.
            for (const auto& r : rects)
                clip.add((r.toFloat() * scale).getSmallestIntegerContainer());
            const auto plain = paintScene(scene, clip, scale, false);
            const auto split = paintScene(scene, clip, scale, true);
            // At scale 1 every pixel is equal; at 2 the renderers' floating-point
            // positions differ by the whole-pixel offset of their subsection, which
            // may move a gradient step or an edge's coverage by a level or two.
            const int tolerance = scale == 1.0f ? 0 : 3;
            int differing = 0, painted = 0, largest = 0;
            for (int y = 0; y < plain.getHeight(); ++y)
                for (int x = 0; x < plain.getWidth(); ++x)
                {
                    const auto a = plain.getPixelAt(x, y), b = split.getPixelAt(x, y);
                    // The worst of the four channels counts. The channel bytes are promoted to int
                    // before subtracting, so a negative difference does not wrap.
                    const int d = juce::jmax(
                        std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                        std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha()));
                    largest = juce::jmax(largest, d);
                    differing += d > tolerance ? 1 : 0;
                    painted += a.getAlpha() > 0 ? 1 : 0;
                }
            EXPECT_EQ(differing, 0) << "scale " << scale << ", " << rects.size()
                                    << " areas, largest difference " << largest;
            // Two blank images would also be equal, so something must have been painted.
            EXPECT_GT(painted, 0);
        }
}

TEST(SplitPaintContext, AnswersClipQueriesForTheWholeClip)
{
    juce::Image image(juce::Image::ARGB, 400, 300, true);
    const auto clip = listOf({{10, 10, 20, 20}, {350, 250, 30, 30}});
    auto context = QXVSplitPaintContext::create(image, {}, clip);
    // create returns a base pointer. With any other context behind it the queries below would say
    // nothing about splitting, so the test stops here.
    ASSERT_NE(dynamic_cast<QXVSplitPaintContext*>(context.get()), nullptr);
    // The box around both areas: from 10 to 350 + 30 = 380 across, which is 370 wide, and from 10
    // to 250 + 30 = 280 down, which is 270 high.
    EXPECT_TRUE(context->getClipBounds() == juce::Rectangle<int>(10, 10, 370, 270));
    EXPECT_TRUE(context->clipRegionIntersects({355, 255, 2, 2}));
    // This rectangle lies within the bounds but between the two areas, so an answer taken from the
    // bounds alone would be wrong.
    EXPECT_FALSE(context->clipRegionIntersects({100, 100, 50, 50}));
    // Clipping can only shrink the region, so the full clip has to be saved before it is narrowed.
    context->saveState();
    // The result tells whether anything is left. Only the first area survives, and the bounds
    // shrink to it.
    EXPECT_TRUE(context->clipToRectangle({0, 0, 100, 100}));
    EXPECT_TRUE(context->getClipBounds() == juce::Rectangle<int>(10, 10, 20, 20));
    // Clips add up: this rectangle is cut with the already narrowed region, which ends at 30, so
    // nothing remains.
    EXPECT_FALSE(context->clipToRectangle({200, 200, 10, 10}));
    EXPECT_TRUE(context->isClipEmpty());
    context->restoreState();
    EXPECT_FALSE(context->isClipEmpty());
}
