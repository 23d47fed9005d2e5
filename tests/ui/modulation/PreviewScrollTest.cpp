// An animating preview keeps its picture at the device scale and, per frame,
// scrolls it by the entries that arrived and draws only the new columns (and
// its rounded ends). Each frame is compared with a plain paint of the same
// history (the preview made transparent, so the framework paints all of it).

#include "ui/UiTestSupport.h"

#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVModulationManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/modulation/QXVModResponse.h"
#include "ui/modulation/QXVMultiModDisplay.h"
#include "ui/modulation/QXVSingleModDisplay.h"

#include <cmath>
#include <functional>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
struct Top : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff30343c));
        // Not the same along the width, so the backdrop's columns differ.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff502030), 0.0f, 0.0f, juce::Colour(0xff203050),
                                               static_cast<float>(getWidth()), 0.0f, false));
        g.fillRect(getLocalBounds().removeFromBottom(8));
    }
};

class PreviewScrollTest : public ::testing::Test
{
public:
    PreviewScrollTest()
    {
        instance.processor->prepareToPlay(48000.0, 512);
        top.setBounds(0, 0, 1020, 80);
        top.setVisible(true);
        row = std::make_unique<QXVMultiModDisplay>(pi(), 9, QXVMultiModDisplayConfig{});
        for (int i = 0; i < 9; ++i)
            row->setDisplayGroup(i, i);
        row->setBounds(10, 10, 1000, 60);
        top.addAndMakeVisible(*row);
        auto& modulation = *pi()->getModulationManager();
        // This tile's modulator and another one each feed a parameter.
        for (const int k : {tile().getModulator(), row->getDisplay(0).getModulator()})
            for (int p = 257; p < 1533; ++p)
                if (modulation.canAddModulation(p, k))
                {
                    modulation.addModulation(p, k, true);
                    break;
                }
        node = pi()->getAudioGraphManager()->getNode(tile().getModulator() + 3);
    }
    ~PreviewScrollTest() override
    {
        row.reset();
        instance.processor->releaseResources();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVSingleModDisplay& tile() { return row->getDisplay(4); }
    QXVModResponse& preview() { return tile().getPreview(); }
    juce::Rectangle<int> area() { return top.getLocalArea(&preview(), preview().getLocalBounds()); }

    // n more entries of a wave that never repeats within the width.
    void feed(int n, float depth = 0.4f)
    {
        for (int i = 0; i < n; ++i, ++t)
            node->appendLevelValue(0, 0.5f + depth * std::sin(static_cast<float>(t) * 0.23f) *
                                                 std::cos(static_cast<float>(t) * 0.031f));
        preview().vBlankCallback(0.0);
    }
    juce::Image frame(float scale) { return top.createComponentSnapshot(area(), true, scale); }
    // The same history painted plainly: the preview transparent, drawing all anew.
    juce::Image plain(float scale)
    {
        preview().setOpaque(false);
        auto image = frame(scale);
        preview().setOpaque(true);
        return image;
    }
    static int differing(const juce::Image& a, const juce::Image& b) { return countDifferingPixels(a, b, 3); }

    ScopedTestFolders folders;
    Instance instance;
    Top top;
    std::unique_ptr<QXVMultiModDisplay> row;
    QXVProcessorNodeBase* node = nullptr;
    int t = 0;
};
} // namespace

// A frame with k new entries draws only the columns they brought (and the two
// rounded ends), and its pixels are those of a plain paint, at scale 1 and 2.
TEST_F(PreviewScrollTest, AFrameDrawsOnlyItsNewColumnsAndLooksAsAPlainPaint)
{
    struct Case
    {
        float scale;
        int entries;
    };
    for (const auto c : {Case{1.0f, 1}, Case{1.0f, 2}, Case{1.0f, 7}, Case{1.0f, 40}, Case{2.0f, 1},
                         Case{2.0f, 2}, Case{2.0f, 13}})
    {
        SCOPED_TRACE(juce::String(c.scale) + " x, " + juce::String(c.entries) + " entries");
        feed(200);
        ASSERT_TRUE(preview().isActive());
        ASSERT_TRUE(preview().isOpaque());
        const int width = preview().getWidth();
        ASSERT_GT(width, 100);
        for (int step = 0; step < 4; ++step)
        {
            frame(c.scale); // the picture whole at this scale (plain() below drops it)
            const int whole = preview().getPictureRedrawCount();
            feed(c.entries);
            const auto image = frame(c.scale);
            EXPECT_EQ(preview().getPictureRedrawCount(), whole) << "scrolled, not drawn whole";
            EXPECT_GE(preview().getColumnsDrawnByLastPaint(), c.entries);
            EXPECT_LE(preview().getColumnsDrawnByLastPaint(), c.entries + 28)
                << "the new columns and the ends";
            EXPECT_EQ(differing(image, plain(c.scale)), 0);
        }
    }
    // Nothing new: a paint draws no column at all.
    feed(5);
    frame(1.0f);
    frame(1.0f);
    EXPECT_EQ(preview().getColumnsDrawnByLastPaint(), 0);
}

// Whatever the picture does not follow by scrolling draws it whole, and the
// frame still looks as a plain paint.
TEST_F(PreviewScrollTest, EachChangeOfWhatThePictureShowsDrawsItWhole)
{
    struct Case
    {
        const char* what;
        std::function<void(PreviewScrollTest&)> change;
        std::function<void(PreviewScrollTest&)> undo;
    };
    const Case cases[] = {
        {"a backlog longer than the width",
         [](PreviewScrollTest& f) { f.feed(f.preview().getWidth() + 30); },
         {}},
        {"more new entries than scroll",
         [](PreviewScrollTest& f) { f.feed(f.preview().getWidth() - 20); },
         {}},
        {"values beyond the edge rows",
         [](PreviewScrollTest& f)
         {
             f.node->appendLevelValue(0, 1.15f); // above the top
             f.preview().vBlankCallback(0.0);
         },
         {}},
        {"a drag hovering it",
         [](PreviewScrollTest& f)
         {
             f.preview().dragHover = true;
             f.feed(1);
         },
         [](PreviewScrollTest& f) { f.preview().dragHover = false; }},
        {"the tile's look (its backdrop)",
         [](PreviewScrollTest& f)
         {
             f.tile().drawOutline = false;
             f.feed(1);
         },
         [](PreviewScrollTest& f) { f.tile().drawOutline = true; }},
        {"the shown modulator's colour",
         [](PreviewScrollTest& f)
         {
             auto& highlight = f.pi()->getModulationManager()->getHighlightState();
             const int k = f.tile().getModulator();
             highlight.setHighlightedModulator(
                 highlight.getPreferredModulator() == k ? f.row->getDisplay(0).getModulator() : k);
             f.feed(1);
         },
         [](PreviewScrollTest& f)
         {
             auto& highlight = f.pi()->getModulationManager()->getHighlightState();
             highlight.unhighlightModulator(highlight.getHighlightedModulator());
         }},
        {"a new size",
         [](PreviewScrollTest& f)
         {
             f.row->setSize(960, 60);
             f.feed(1);
         },
         [](PreviewScrollTest& f) { f.row->setSize(1000, 60); }},
    };
    for (const float scale : {1.0f, 2.0f})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.what) + " at " + juce::String(scale));
            feed(200);
            frame(scale);
            feed(2);
            frame(scale);
            const int whole = preview().getPictureRedrawCount();
            c.change(*this);
            const auto image = frame(scale);
            EXPECT_EQ(preview().getPictureRedrawCount(), whole + 1);
            EXPECT_EQ(preview().getColumnsDrawnByLastPaint(), preview().getWidth());
            EXPECT_EQ(differing(image, plain(scale)), 0);
            if (c.undo)
                c.undo(*this);
        }
}

// A preview on its own, over a parent that paints nothing: what shows through
// its outline's edge and corners is clear, and its frames keep it clear as a
// plain paint does while the body scrolls.
TEST_F(PreviewScrollTest, OverNothingTheClearEdgesStayClear)
{
    juce::Component bare;
    bare.setBounds(0, 0, 109, 40);
    bare.setVisible(true);
    QXVModResponse lone(pi());
    lone.setBounds(bare.getLocalBounds());
    bare.addAndMakeVisible(lone);
    lone.setModulator(tile().getModulator(), 0);
    const auto feedLone = [&](int n)
    {
        for (int i = 0; i < n; ++i, ++t)
            node->appendLevelValue(0, 0.5f + 0.4f * std::sin(static_cast<float>(t) * 0.23f));
        lone.vBlankCallback(0.0);
    };
    const auto snapshot = [&](float scale)
    { return bare.createComponentSnapshot(bare.getLocalBounds(), true, scale); };
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        feedLone(200);
        ASSERT_TRUE(lone.isActive());
        for (int step = 0; step < 3; ++step)
        {
            snapshot(scale); // the picture whole (the plain paint below drops it)
            feedLone(3);
            const auto image = snapshot(scale);
            EXPECT_LE(lone.getColumnsDrawnByLastPaint(), 3 + 28) << "scrolled";
            EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "the rounded corner";
            lone.setOpaque(false);
            const auto plainImage = snapshot(scale);
            lone.setOpaque(true);
            EXPECT_EQ(differing(image, plainImage), 0);
        }
    }
}

// At a scale between whole pixels it paints plainly, as before.
TEST_F(PreviewScrollTest, AtAFractionalScaleItPaintsPlainly)
{
    feed(200);
    frame(1.5f);
    feed(2);
    frame(1.5f);
    EXPECT_EQ(preview().getPictureRedrawCount(), 0);
    EXPECT_EQ(preview().getColumnsDrawnByLastPaint(), preview().getWidth());
}
