/*
 * Checks the pad area without a window: layout, marker positions, phase speed, blob shapes and
 * colours, the active pad, and how little a frame repaints. Time moves when a test calls frames(),
 * which steps advanceFrame by hand, so results do not hang on a running timer. The tests steer the
 * animation through the prepared flag and amplitudes of the output node, the macro values and the
 * shared view state. Pictures come from snapshots at scale 1 and 2, and repaints from a recorder
 * installed as the component's cached image.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/play/QXVPlayViewInterface.h"
#include "ui/play/QXVTessalyPlayViewXYPad.h"

#include <thread>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// A pad area whose pointer and frame rate the test decides.
struct ShownPads : QXVTessalyPlayViewXYPad
{
    using QXVTessalyPlayViewXYPad::QXVTessalyPlayViewXYPad;
    bool pointerInside = false;
    // Counted from 1, with 0 for no pad, whereas getPad() and getMarkerCentre() count from 0.
    int pressed = 0;
    bool isPointerInGroup() const override { return pointerInside; }
    int getPressedPad() const override { return pressed; }
};

class PlayViewXYPadTest : public ::testing::Test
{
protected:
    PlayViewXYPadTest()
    {
        // An even 514 puts the centre at 257, the origin for the pixel positions in the tests
        // below.
        pads.setSize(514, 514);
        pads.resetBlobPositions();
        view.xyPadGroup = &pads;
        view.derivedColour = juce::Colour(0xff0d1533u);
    }
    QXVParameter& parameter(int index)
    {
        return *instance.processor->getParameterManager()->getParameter(index);
    }
    QXVProcessorNodeBase& output() { return *instance.processor->getAudioGraphManager()->getNode(172); }
    void setPrepared(bool on) { output().prepared.store(on); }
    void setLevels(float left, float right)
    {
        // The levels are written on a second thread. The join makes both writes complete before
        // the next frame and keeps the captured references valid while the thread runs.
        std::thread(
            [&]
            {
                output().setAmplitude("OUTPUT_AMP_LEFT", left);
                output().setAmplitude("OUTPUT_AMP_RIGHT", right);
            })
            .join();
    }
    // Each call moves the animation by one frame interval, however much real time passes. A second
    // is therefore 1000 / getFrameIntervalMs() calls.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            pads.advanceFrame(true);
    }

    // Members are destroyed in reverse order: the pads go before the view and processor they were
    // given pointers to, and the folders outlast the instance.
    ScopedTestFolders folders;
    Instance instance;
    QXVPlayViewState view;
    ShownPads pads{instance.processor.get(), &view};
};

TEST_F(PlayViewXYPadTest, BothDiscPadsShareTheInnerAreaAndMoveTheirMacros)
{
    // 40 px are left free on each side: 514 - 2 * 40 = 434.
    EXPECT_EQ(pads.getInnerArea(), juce::Rectangle<int>(40, 40, 434, 434));
    for (int i = 0; i < 2; ++i)
    {
        auto& pad = pads.getPad(i);
        EXPECT_EQ(pad.getBounds(), pads.getInnerArea());
        EXPECT_TRUE(pad.discMode);
        EXPECT_FALSE(pad.wheelEnabled);
        EXPECT_FALSE(pad.jumpToClick);
        EXPECT_EQ(pad.handleStyle, 0);
        EXPECT_FLOAT_EQ(pad.handleWidth, 24.0f);
        EXPECT_FLOAT_EQ(pad.valueLabelWidth, 0.0f);
        // Pad i owns macros 2i and 2i + 1, so pad 0 has 0 and 1, and pad 1 has 2 and 3.
        EXPECT_EQ(pad.getXParameter(), &parameter(2 * i));
        EXPECT_EQ(pad.getYParameter(), &parameter(2 * i + 1));
        EXPECT_EQ(pad.getThirdParameter(), nullptr);
    }
    // JUCE draws children with a higher index later, hence in front. Where the markers overlap,
    // the front pad gets the mouse.
    EXPECT_GT(pads.getIndexOfChildComponent(&pads.getPad(0)), pads.getIndexOfChildComponent(&pads.getPad(1)))
        << "pad 1 in front";

    for (int p = 0; p < 4; ++p)
        parameter(p).setValueNotifyingHost(0.5f);
    EXPECT_NEAR(pads.getMarkerCentre(0).x, 257.0f, 0.05f);
    EXPECT_NEAR(pads.getMarkerCentre(0).y, 257.0f, 0.05f);
    parameter(0).setValueNotifyingHost(1.0f);
    parameter(1).setValueNotifyingHost(1.0f);
    // Both macros at 1 land on the rim of the disc at 45 degrees, not in a corner. The radius is
    // 434 / 2 less half the 24 px handle, 205; 205 / sqrt(2) = 144.96, giving x = 257 + 144.96 and
    // y = 257 - 144.96.
    EXPECT_NEAR(pads.getMarkerCentre(0).x, 401.96f, 0.05f);
    EXPECT_NEAR(pads.getMarkerCentre(0).y, 112.04f, 0.05f);
}

TEST_F(PlayViewXYPadTest, PhasesTurnAQuarterASecondInSilenceAndOneWithFullLevel)
{
    EXPECT_FLOAT_EQ(pads.getPhase(0), 0.0f);
    // The two pads start half a turn apart, and the silent second below moves both by the same
    // quarter.
    EXPECT_FLOAT_EQ(pads.getPhase(1), 0.5f);
    setPrepared(false);
    frames(10);
    EXPECT_FLOAT_EQ(pads.getPhase(0), 0.0f) << "still without a prepared output";

    setPrepared(true);
    setLevels(0.0f, 0.0f);
    const double interval = pads.getFrameIntervalMs();
    // Rounded to whole frames: an interval of 33.3 ms gives 30. The phase tolerances take up the
    // rounding.
    const int perSecond = static_cast<int>(std::lround(1000.0 / interval));
    frames(perSecond);
    EXPECT_NEAR(pads.getPhase(0), 0.25f, 0.01f);
    EXPECT_NEAR(pads.getPhase(1), 0.75f, 0.01f);

    setLevels(1.0f, 1.0f);
    frames(perSecond); // the follower settles
    const float start = pads.getPhase(0);
    frames(perSecond);
    EXPECT_NEAR(pads.getDbLevel(), 1.0f, 0.01f);
    // One revolution a second: back where it started, within 2 %.
    const float turned = std::remainder(pads.getPhase(0) - start, 1.0f);
    // The remainder gives the shortest way round the circle, so a phase that went from 0.99 to
    // 0.01 reads as 0.02 and not as -0.98.
    EXPECT_NEAR(turned, 0.0f, 0.02f);
}

TEST_F(PlayViewXYPadTest, BlobsMergeWhenTheMarkersMeetAndOnlyTheRingShowsWhileUnprepared)
{
    // The outline cases.
    const auto count = [](const juce::Path& p)
    {
        // Each closed outline begins with one new sub-path, so the count tells one merged shape
        // from two separate ones.
        int subPaths = 0;
        for (juce::Path::Iterator it(p); it.next();)
            subPaths += it.elementType == juce::Path::Iterator::startNewSubPath;
        return subPaths;
    };
    // The numbers after the centres are radii. Equal centres give one circle, 200 px apart exceeds
    // 40 + 40 and gives two, and 60 px apart gives one shape from 100 - 40 = 60 to 160 + 40 = 200.
    EXPECT_EQ(count(QXVTessalyPlayViewXYPad::makeBlobOutline({100, 100}, 40, {100, 100}, 40)), 1);
    EXPECT_EQ(count(QXVTessalyPlayViewXYPad::makeBlobOutline({100, 100}, 40, {300, 100}, 40)), 2);
    const auto merged = QXVTessalyPlayViewXYPad::makeBlobOutline({100, 100}, 40, {160, 100}, 40);
    EXPECT_EQ(count(merged), 1);
    EXPECT_TRUE(merged.contains(130.0f, 100.0f)) << "the waist between them is inside";
    EXPECT_NEAR(merged.getBounds().getX(), 60.0f, 0.5f);
    EXPECT_NEAR(merged.getBounds().getRight(), 200.0f, 0.5f);

    // Base diameters in silence, at the phase where the wobble is small.
    setPrepared(true);
    // The three layers have base diameters of 83, 131 and 179; the tolerance leaves room for the
    // wobble.
    for (int n = 0; n < 3; ++n)
        for (float d : pads.getBlobDiameters(n))
            EXPECT_NEAR(d, 83.0f + 48.0f * n, 4.5f);

    // Rendered: the ring always, the blobs only with a prepared output.
    view.setActiveXYPad(1);
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        setPrepared(false);
        auto image = snapshotOf(pads, scale);
        // Takes positions in component units and scales them to image pixels: at scale 2, (257,
        // 26) reads pixel (514, 52).
        const auto at = [&](int x, int y)
        { return pixelAt(image, static_cast<int>(x * scale), static_cast<int>(y * scale)); };
        EXPECT_EQ(at(257, 257) >> 24, 0u) << "inside the circle: the backdrop";
        EXPECT_GT(at(257, 26) >> 24, 0u) << "the ring";
        setPrepared(true);
        image = snapshotOf(pads, scale);
        EXPECT_GT(at(257, 257 + 60) >> 24, 0x30u) << "a blob behind the marker";
    }
}

// On a frame with the pointer inside, the pressed pad becomes the active one, and 0 clears it.
// With the pointer outside, the last choice stays, which is why pad 1 remains active after the
// release until the pointer returns.
TEST_F(PlayViewXYPadTest, APressOnAPadMakesItActiveOnlyWhileThePointerIsOverTheArea)
{
    setPrepared(true);
    pads.pointerInside = true;
    pads.pressed = 1;
    frames(1);
    EXPECT_TRUE(view.isActiveXYPad(1));
    // Released outside: nothing is written while the pointer is away.
    pads.pointerInside = false;
    pads.pressed = 0;
    frames(1);
    EXPECT_TRUE(view.isActiveXYPad(1));
    pads.pointerInside = true;
    frames(1);
    EXPECT_TRUE(view.isActiveXYPad(0));
}

// The phases advance by the frame interval, so every frame rate turns them as fast.
TEST_F(PlayViewXYPadTest, SilentPhasesTurnAQuarterASecondAtFifteenAndSixtyFrames)
{
    setPrepared(true);
    setLevels(0.0f, 0.0f);
    struct Rate
    {
        int index, framesPerSecond;
    } rates[] = {{0, 15}, {2, 60}};
    for (const auto& rate : rates)
    {
        SCOPED_TRACE(rate.framesPerSecond);
        // The same pads object serves both rates, so the interval has to follow the setting
        // without a rebuild.
        instance.settings().setProperty(globalSettingsKeys().FRAME_RATE_INDEX, rate.index);
        // Fatal, because the frame counts below stand for a second only if the interval matches.
        ASSERT_NEAR(pads.getFrameIntervalMs(), 1000.0 / rate.framesPerSecond, 0.5);
        const float start0 = pads.getPhase(0), start1 = pads.getPhase(1);
        frames(1);
        // At 15 frames a step is 0.25 / 15 = 0.0167, at 60 it is 0.0042. Plain subtraction will
        // do: pad 0 begins the two passes near 0 and 0.25, far from the wrap at 1.
        EXPECT_NEAR(pads.getPhase(0) - start0, 0.25f / static_cast<float>(rate.framesPerSecond), 1.0e-4f)
            << "a quarter turn a second, split over the frames";
        frames(rate.framesPerSecond - 1);
        EXPECT_NEAR(std::remainder(pads.getPhase(0) - start0 - 0.25f, 1.0f), 0.0f, 0.005f);
        // Pad 1 begins near 0.5 and then 0.75, so the second pass ends at the wrap, where the
        // phase may read just under 1 or near 0. The remainder treats both alike.
        EXPECT_NEAR(std::remainder(pads.getPhase(1) - start1 - 0.25f, 1.0f), 0.0f, 0.005f);
    }
}

// Both markers in the middle: one circle per layer. Where only the outer layer
// lies it shows the derived colour at 0x40, two layers 0x9F, all three 0xE7
// (0xBF, 0x80 and 0x40 laid over each other); the halo of the active pad lays
// the accent at 0x40 over that around the dot.
TEST_F(PlayViewXYPadTest, BlobLayersAndTheHaloShowTheirAlphas)
{
    for (int p = 0; p < 4; ++p)
        parameter(p).setValueNotifyingHost(0.5f);
    pads.resetBlobPositions();
    setPrepared(true);
    // The accent that the expected halo colour is computed with further down.
    view.palette.push_back({juce::Colour(0xffe08020u), 1.0});
    const auto derived = view.derivedColour;
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // No active pad means no halo, so the probes see the blob layers alone.
        view.setActiveXYPad(0);
        auto image = snapshotOf(pads, scale);
        const auto at = [&](const juce::Image& im, float dx)
        { return im.getPixelAt(juce::roundToInt((257.0f + dx) * scale), juce::roundToInt(257.0f * scale)); };
        struct Probe
        {
            float distance;
            // The layers have radii of about 41.5, 65.5 and 89.5, and the distances stay well
            // clear of those edges so the wobble cannot move a probe into another layer. At 55 px
            // two layers overlap: 1 - (1 - 0x40/255) * (1 - 0x80/255) = 0.627, which is 0x9F.
            int alpha;
        } probes[] = {{80.0f, 0x40}, {55.0f, 0x9f}, {30.0f, 0xe7}};
        for (const auto& probe : probes)
        {
            SCOPED_TRACE(probe.distance);
            const auto c = at(image, probe.distance);
            EXPECT_NEAR(c.getAlpha(), probe.alpha, 3);
            // Laying one colour over itself changes the alpha but not the hue, so the alpha is set
            // to full before comparing.
            EXPECT_TRUE(colourIs(c.withAlpha(1.0f).getARGB(), derived.getARGB(), 3));
        }
        EXPECT_EQ(at(image, 100.0f).getAlpha(), 0) << "beyond the outer layer";

        // 19 px lies outside the 12 px radius of the dot but within the halo, and 30 px lies past
        // the halo. No frame runs before the second snapshot, so the blobs stand still and the
        // active pad is the sole difference.
        const auto restAtHalo = at(image, 19.0f), restOutside = at(image, 30.0f);
        view.setActiveXYPad(1);
        image = snapshotOf(pads, scale);
        const auto expected =
            restAtHalo.overlaidWith(juce::Colour(0xffe08020u).withAlpha(static_cast<juce::uint8>(0x40)));
        EXPECT_TRUE(colourIs(at(image, 19.0f).getARGB(), expected.getARGB(), 3)) << "the halo";
        EXPECT_TRUE(colourIs(at(image, 30.0f).getARGB(), restOutside.getARGB(), 1)) << "beyond the halo";
    }
}

// A frame in steady silence repaints only around the blobs and dots (the
// ring's tint stays), and only once they have moved by a visible step: a
// few times a second, not at every frame; a level that moves repaints the
// whole area.
TEST_F(PlayViewXYPadTest, AFrameRepaintsOnlyTheBlobsWhileTheRingStays)
{
    // JUCE reports repaints of a component to its cached image, the whole through invalidateAll()
    // and a part through invalidate(). Returning true lets the repaint carry on as usual.
    struct AreaRecorder : juce::CachedComponentImage
    {
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override
        {
            whole = true;
            return true;
        }
        bool invalidate(const juce::Rectangle<int>& area) override
        {
            // The union is a bounding box, so it can include ground between two areas that neither
            // of them covered.
            areas = areas.isEmpty() ? area : areas.getUnion(area);
            return true;
        }
        void releaseResources() override {}
        bool whole = false;
        juce::Rectangle<int> areas;
    };
    for (int p = 0; p < 4; ++p)
        parameter(p).setValueNotifyingHost(0.5f);
    pads.resetBlobPositions();
    setPrepared(true);
    setLevels(0.0f, 0.0f);
    frames(300); // the level settles at silence
    auto* recorder = new AreaRecorder;
    pads.setVisible(true); // repaints reach a visible component only
    // The component takes ownership of the recorder. Installing it triggers a whole repaint, so
    // the flags are cleared right after.
    pads.setCachedComponentImage(recorder);
    recorder->whole = false;
    recorder->areas = {};
    int waited = 0;
    // A single frame may move the blobs too little to repaint, so up to 30 are tried.
    while (recorder->areas.isEmpty() && waited < 30)
    {
        frames(1);
        ++waited;
    }
    EXPECT_FALSE(recorder->whole);
    ASSERT_FALSE(recorder->areas.isEmpty()) << "the blobs breathe by a visible step within half a second";
    EXPECT_LT(recorder->areas.getWidth(), 260) << recorder->areas.toString();
    for (int n = 0; n < 3; ++n)
    {
        // The loop above stops at the frame that repainted, so these are the circles that repaint
        // had to cover.
        const auto centres = pads.getBlobCentres(n);
        const auto diameters = pads.getBlobDiameters(n);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(recorder->areas.contains(
                juce::Rectangle<float>(diameters[i], diameters[i]).withCentre(centres[i]).toNearestInt()))
                << n;
    }
    // Over one second: the breathing shows, in fewer repaints than frames.
    const int perSecond = static_cast<int>(std::lround(1000.0 / pads.getFrameIntervalMs()));
    int repaints = 0;
    for (int f = 0; f < perSecond; ++f)
    {
        recorder->areas = {};
        frames(1);
        repaints += recorder->areas.isEmpty() ? 0 : 1;
    }
    EXPECT_FALSE(recorder->whole);
    EXPECT_GE(repaints, 3);
    // Whole-number division: of 60 frames, between 3 and 20 may repaint.
    EXPECT_LE(repaints, perSecond / 3) << "of " << perSecond << " frames";
    setLevels(1.0f, 1.0f);
    frames(1);
    // A full repaint may arrive as one call for the whole or as areas that add up to it; both
    // count.
    EXPECT_TRUE(recorder->whole || recorder->areas.contains(pads.getLocalBounds()));
    // Deletes the recorder, so the raw pointer must not be used from here on.
    pads.setCachedComponentImage(nullptr);
}

// An idle frame repaints no more than the box around the blobs and dots
// (never the whole pad area), or nothing while they have not moved by a
// visible step, and every pixel that changes between two frames lies in what
// it repainted (markers together and apart, at scale 1 and 2, in silence and
// with a steady level).
TEST_F(PlayViewXYPadTest, AnIdleFrameRepaintsOnlyAroundTheBlobsAndDotsAndEveryChangedPixel)
{
    struct Case
    {
        const char* name;
        // The macro values of pad 0 and then of pad 1, followed by the level for both channels.
        float x1, y1, x2, y2, level;
    } cases[] = {{"together", 0.5f, 0.5f, 0.5f, 0.5f, 0.0f},
                 {"apart", 0.2f, 0.3f, 0.8f, 0.7f, 0.0f},
                 {"steady level", 0.4f, 0.5f, 0.6f, 0.5f, 0.3f}};
    struct AreaRecorder : juce::CachedComponentImage
    {
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override
        {
            whole = true;
            return true;
        }
        bool invalidate(const juce::Rectangle<int>& area) override
        {
            areas = areas.isEmpty() ? area : areas.getUnion(area);
            return true;
        }
        void releaseResources() override {}
        bool whole = false;
        juce::Rectangle<int> areas;
    };
    setPrepared(true);
    pads.setVisible(true); // repaints reach a visible component only
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        parameter(0).setValueNotifyingHost(c.x1);
        parameter(1).setValueNotifyingHost(c.y1);
        parameter(2).setValueNotifyingHost(c.x2);
        parameter(3).setValueNotifyingHost(c.y2);
        // Follows the macro writes, so that the blobs start from the new marker positions.
        pads.resetBlobPositions();
        setLevels(c.level, c.level);
        frames(400); // the level settles
        for (float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(scale);
            int repainted = 0;
            for (int step = 0; step < 30; ++step)
            {
                // Both snapshots are taken with no recorder installed, as its paint() draws
                // nothing.
                const auto before = snapshotOf(pads, scale);
                auto* recorder = new AreaRecorder;
                pads.setCachedComponentImage(recorder); // which repaints the whole
                recorder->whole = false;
                recorder->areas = {};
                frames(1);
                // Copied out before the recorder is deleted two lines down. Removing it ahead of
                // the fatal check also means that a failure does not leave it on the pads.
                const bool whole = recorder->whole;
                const auto region = recorder->areas;
                pads.setCachedComponentImage(nullptr);
                ASSERT_FALSE(whole) << "a whole repaint at step " << step;
                repainted += region.isEmpty() ? 0 : 1;
                juce::Rectangle<float> blobs;
                for (int n = 0; n < 3; ++n)
                {
                    const auto centres = pads.getBlobCentres(n);
                    const auto diameters = pads.getBlobDiameters(n);
                    for (size_t i = 0; i < 2; ++i)
                    {
                        const auto circle =
                            juce::Rectangle<float>(diameters[i], diameters[i]).withCentre(centres[i]);
                        blobs = blobs.isEmpty() ? circle : blobs.getUnion(circle);
                    }
                }
                // The 60 px squares reach 30 px from each marker, enough for the dot and the halo
                // around it.
                for (int i = 0; i < 2; ++i)
                    blobs = blobs.getUnion(
                        juce::Rectangle<float>(60.0f, 60.0f).withCentre(pads.getMarkerCentre(i)));
                // An empty region passes, since a frame without a visible step need not repaint.
                // The 8 px margin allows for edges and for where the blobs stood a frame earlier.
                EXPECT_TRUE(region.isEmpty() || blobs.expanded(8.0f).contains(region.toFloat()))
                    << region.toString() << " around " << blobs.toString() << " at step " << step;
                const auto after = snapshotOf(pads, scale);
                int outside = 0;
                // Goes through image pixels but asks the region in component units: at scale 2,
                // pixel 101 falls in unit 50. A changed pixel outside the region would stay stale
                // on screen.
                for (int y = 0; y < after.getHeight(); ++y)
                    for (int x = 0; x < after.getWidth(); ++x)
                        if (before.getPixelAt(x, y) != after.getPixelAt(x, y) &&
                            !region.contains(
                                juce::Point<int>{static_cast<int>(static_cast<float>(x) / scale),
                                                 static_cast<int>(static_cast<float>(y) / scale)}))
                            ++outside;
                EXPECT_EQ(outside, 0) << "changed pixels outside the repainted region at step " << step;
            }
            // Were nothing to move in the 30 steps, the checks above would pass without testing a
            // repaint.
            EXPECT_GE(repainted, 1) << "the blobs breathe";
        }
    }
}
} // namespace
