/*
 * Checks how a pack's artwork is turned into a palette, a derived colour and a backdrop, and how
 * the art is then drawn around the pads. The analysis tests put an image and a pack record into a
 * QXVPlayViewState, call A::analyse and read the results from that same state, or run the analysis
 * steps one by one. The drawing test places the real art view in ArtParent, changes the state it
 * points at and reads pixels from snapshots. The pictures are made in memory, so the expected
 * colours and weights can be worked out by hand.
 */
#include "ui/UiTestSupport.h"

#include "ui/play/QXVPackArtAnalysis.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayViewPackArt.h"

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;
namespace A = QXVPackArtAnalysis;

namespace
{
constexpr juce::uint32 blue = 0xff3050c0u, orange = 0xffe08020u;

juce::Image solid(juce::uint32 colour, int size = 614)
{
    // The last argument leaves the new pixels uninitialised, so the clear below has to cover the
    // whole image.
    juce::Image image(juce::Image::ARGB, size, size, false);
    image.clear(image.getBounds(), juce::Colour(colour));
    return image;
}

// The left half blue and the right half orange.
juce::Image fixtureA(int size = 614)
{
    auto image = solid(blue, size);
    // The width is the remainder, not size / 2, so an odd size leaves no blue column at the right:
    // 101 gives 50 blue and 51 orange.
    image.clear({size / 2, 0, size - size / 2, size}, juce::Colour(orange));
    return image;
}

QXVDBPresetPack pack(const char* name, bool factory)
{
    QXVDBPresetPack p;
    p.name = name;
    p.factory = factory;
    return p;
}

void expectRgb(juce::Colour c, int r, int g, int b, int tolerance)
{
    EXPECT_NEAR(c.getRed(), r, tolerance);
    EXPECT_NEAR(c.getGreen(), g, tolerance);
    EXPECT_NEAR(c.getBlue(), b, tolerance);
}

TEST(PackArtAnalysis, TwoColourArtGivesBothColoursBlueFirstAndADarkBlueTintedBackdrop)
{
    QXVPlayViewState view;
    view.packImage = fixtureA();
    view.packRecord = pack("Factory", true);
    A::analyse(view);
    ASSERT_EQ(view.palette.size(), 2u);
    EXPECT_TRUE(colourIs(view.palette[0].colour.getARGB(), blue));
    EXPECT_TRUE(colourIs(view.palette[1].colour.getARGB(), orange));
    EXPECT_NEAR(view.palette[0].weight, 0.5, 0.02);
    EXPECT_NEAR(view.palette[1].weight, 0.5, 0.02);
    EXPECT_EQ(view.getPrimaryColour(), view.palette[0].colour);
    EXPECT_EQ(view.getSecondaryColour(), view.palette[1].colour);
    // Same hue and nearly the same saturation as the blue, only darker: 1 - 13/51 = 0.745 against
    // 1 - 48/192 = 0.75, while the brightness falls from 192/255 = 0.75 to 51/255 = 0.2.
    expectRgb(view.getDerivedColour(), 13, 21, 51, 2);

    const auto& bg = view.backgroundImage;
    ASSERT_EQ(bg.getFormat(), juce::Image::RGB);
    ASSERT_EQ(bg.getWidth(), 1100);
    ASSERT_EQ(bg.getHeight(), 720);
    // The gradient runs downwards from the derived colour and has reached its end colour by row
    // 360, half the height. The tolerance of 1 leaves room for the dither.
    for (int x = 0; x < 1100; x += 7)
    {
        const auto top = bg.getPixelAt(x, 0);
        expectRgb(top, view.derivedColour.getRed(), view.derivedColour.getGreen(),
                  view.derivedColour.getBlue(), 1);
        for (int y : {360, 500, 719})
            EXPECT_TRUE(colourIs(bg.getPixelAt(x, y).getARGB(), 0xff131619u, 1)) << x << ", " << y;
    }
    // The dither breaks the gradient's bands: a row between two levels mixes both.
    int differing = 0;
    // In a plain vertical gradient each pixel of a row would equal the first one and this count
    // would stay 0.
    for (int x = 1; x < 1100; ++x)
        differing += bg.getPixelAt(x, 101) != bg.getPixelAt(0, 101);
    EXPECT_GT(differing, 100);
}

TEST(PackArtAnalysis, PacksAndArtworksDecideThePalette)
{
    // 0xff8d7aff is the single fallback entry. Dark grey art gets it in a user pack but keeps its
    // own colour in a factory pack; a pack named exactly "User" gets it whatever its art, and the
    // match is case-sensitive. The entry limits are inclusive.
    struct Case
    {
        const char* what;
        juce::Image art;
        QXVDBPresetPack pack;
        juce::uint32 first;
        size_t minEntries, maxEntries;
    } cases[] = {
        {"dark grey, user pack", solid(0xff202124u), pack("Mine", false), 0xff8d7affu, 1, 1},
        {"dark grey, factory pack", solid(0xff202124u), pack("Mine", true), 0xff202124u, 2, 6},
        {"fixture A, pack named User", fixtureA(), pack("User", false), 0xff8d7affu, 1, 1},
        {"fixture A, pack named user", fixtureA(), pack("user", false), blue, 2, 2},
        {"black, factory pack", solid(0xff000000u), pack("Black", true), 0xff000000u, 2, 6},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new state for each case, because analyse can leave an existing palette standing and an
        // earlier case's colours could then pass for this one's.
        QXVPlayViewState view;
        view.packImage = c.art;
        view.packRecord = c.pack;
        A::analyse(view);
        ASSERT_FALSE(view.palette.empty());
        EXPECT_TRUE(colourIs(view.palette.front().colour.getARGB(), c.first));
        EXPECT_GE(view.palette.size(), c.minEntries);
        EXPECT_LE(view.palette.size(), c.maxEntries);
        EXPECT_EQ(view.getDerivedColour(), A::deriveColour(view.palette.front().colour));
    }
    // Pure black derives the neutral grey of brightness 0.16625 * (1 - 1/6).
    const auto grey = A::deriveColour(juce::Colour(0xff000000u));
    EXPECT_EQ(grey.getAlpha(), 255);
    // 0.16625 * 5/6 = 0.1385, and 0.1385 * 255 = 35.3, so each channel is exactly 35.
    expectRgb(grey, 35, 35, 35, 0);
}

TEST(PackArtAnalysis, TheClustersAlwaysNumberSixAndTheFilterLeavesTwoToSix)
{
    for (const auto& art :
         {fixtureA(), solid(0xff202124u), solid(0xff8d7affu), juce::Image(), fixtureA(1000)})
    {
        // Flat art and a null image also give six clusters; filterPalette then shortens the same
        // vector in place, but not below two.
        auto clusters = A::clusterColours(A::makeCanvas(art));
        EXPECT_EQ(clusters.size(), 6u);
        A::filterPalette(clusters);
        EXPECT_GE(clusters.size(), 2u);
        EXPECT_LE(clusters.size(), 6u);
    }
    // A transparent canvas counts nothing: the seeds keep their colours and no weight.
    const auto seeds = A::clusterColours(A::makeCanvas({}));
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        EXPECT_EQ(seeds[i].colour.getARGB(), A::seedColours[i]);
        EXPECT_EQ(seeds[i].weight, 0.0);
    }
    // The dither table: fixed, in [0, 1), its stated beginning, mean about one half.
    const auto& table = A::ditherTable();
    EXPECT_FLOAT_EQ(table[0], 0.6389946f);
    EXPECT_FLOAT_EQ(table[7], 0.30460802f);
    double sum = 0;
    for (float v : table)
    {
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / table.size(), 0.5, 0.02);
}

TEST(PackArtAnalysis, SmallAndUndecodableImagesAreHandled)
{
    // Smaller than the canvas: only the overlap counts.
    QXVPlayViewState view;
    view.packImage = fixtureA(100);
    view.packRecord = pack("Small", true);
    A::analyse(view);
    ASSERT_EQ(view.palette.size(), 2u);
    EXPECT_TRUE(colourIs(view.palette[0].colour.getARGB(), blue));
    // The weight is a share of the counted pixels, not of the whole canvas, so each half of a
    // small image still weighs about 0.5.
    EXPECT_NEAR(view.palette[0].weight, 0.5, 0.05);

    // No image (a file that would not decode): the palette stays, the rest is redone.
    const auto kept = view.palette;
    view.packImage = {};
    // Red stands in the old backdrop and derived colour, so the checks below pass only if analyse
    // writes both again without an image.
    view.backgroundImage.clear(view.backgroundImage.getBounds(), juce::Colours::red);
    view.derivedColour = juce::Colours::red;
    A::analyse(view);
    ASSERT_EQ(view.palette.size(), kept.size());
    EXPECT_EQ(view.palette[0].colour, kept[0].colour);
    EXPECT_EQ(view.getDerivedColour(), A::deriveColour(kept[0].colour));
    EXPECT_TRUE(colourIs(view.backgroundImage.getPixelAt(10, 600).getARGB(), 0xff131619u, 1));
}

// A play view stand-in of 1100 x 720 with its pad group where the play view puts it.
struct ArtParent : juce::Component
{
    explicit ArtParent(QXVProcessorInterface* processor) : art(processor, &state)
    {
        setSize(1100, 720);
        pads.setBounds(293, 38, 514, 514);
        addAndMakeVisible(art);
        addAndMakeVisible(pads);
        pads.setInterceptsMouseClicks(false, false);
        art.setBounds(getLocalBounds());
        state.xyPadGroup = &pads;
    }
    // Members are built in this order and destroyed in reverse: state exists before art takes its
    // address, and outlives it.
    QXVPlayViewState state;
    juce::Component pads;
    QXVTessalyPlayViewPackArt art;
};

TEST(PackArtView, FactoryArtOverflowsTheCircleAndUserArtFitsIt)
{
    ScopedTestFolders folders;
    Instance instance;
    ArtParent parent(instance.processor.get());
    bool self = true, children = true;
    // Both flags are passed by reference and start as true, so a false can only have come from the
    // view.
    parent.art.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
    // The pad group's bounds less 40 on each side: 293 + 40 = 333, 38 + 40 = 78 and 514 - 80 =
    // 434. The centre is (550, 295) and the radius 217.
    EXPECT_EQ(parent.art.getCircleArea(), juce::Rectangle<float>(333, 78, 434, 434));
    parent.state.packImage = fixtureA(1000);
    parent.state.packRecord = pack("Factory", true);
    // A square of 720 about the same centre: 550 - 360 = 190 and 295 - 360 = -65, so it starts
    // above the view.
    EXPECT_EQ(parent.art.getImageArea(), juce::Rectangle<float>(190, -65, 720, 720));
    parent.state.packRecord = pack("Mine", false);
    EXPECT_EQ(parent.art.getImageArea(), parent.art.getCircleArea());

    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto at = [&](const juce::Image& image, int x, int y)
        { return pixelAt(image, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        // A user pack's art: its halves meet at the circle's centre.
        parent.state.packRecord = pack("Mine", false);
        parent.art.repaint();
        auto image = parent.createComponentSnapshot(parent.getLocalBounds(), true, scale);
        EXPECT_TRUE(colourIs(at(image, 540, 295), blue));
        EXPECT_TRUE(colourIs(at(image, 560, 295), orange));
        // In a corner of the circle's square: 215 away from the centre on both axes, a distance of
        // 304 against the radius of 217.
        EXPECT_EQ(at(image, 335, 80) >> 24, 0u) << "outside the circle stays clear";
        EXPECT_EQ(at(image, 100, 100) >> 24, 0u);
        EXPECT_TRUE(colourIs(at(image, 340, 295), blue)) << "the circle's left edge";

        // A factory pack's: the same halves, and the whole circle still covered.
        parent.state.packRecord = pack("Factory", true);
        parent.art.repaint();
        image = parent.createComponentSnapshot(parent.getLocalBounds(), true, scale);
        EXPECT_TRUE(colourIs(at(image, 540, 295), blue));
        EXPECT_TRUE(colourIs(at(image, 560, 295), orange));
        EXPECT_TRUE(colourIs(at(image, 340, 295), blue));
        // 350 left of the centre, so inside the image, which starts at x 190, but beyond the
        // radius: only the clip can leave it clear.
        EXPECT_EQ(at(image, 200, 295) >> 24, 0u) << "clipped to the circle";
    }
}
} // namespace
