/*
 * Follows a level meter from the peaks a graph node publishes to the bars on screen. Peaks are
 * written from another thread, each update or step of the meter stands for one frame, and the
 * tests compare the smoothed levels, clip lights and pixels with values worked out by hand. No
 * timer is waited for, so the number of calls alone decides how much meter time has passed. The
 * first tests drive the state object directly; two later ones go through a knob container in a
 * meter style.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVSettingsKeys.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "ui/toolkit/QXVKnobContainer.h"
#include "ui/toolkit/QXVLevelMeterState.h"
#include "ui/toolkit/QXVSliderLooks.h"

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using namespace tessaly::test::ui;
using tessaly::test::ScopedTestFolders;

namespace
{
// The state is built on the owner component, which is declared before it and so is destroyed after
// it. The node pointer is not owned by the fixture.
class LevelMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        index =
            parameterShapes().modulatable; // a parameter of the synth node, which publishes its output peaks
        // The node is found through the module number of the parameter, so the parameter and the
        // peaks belong to the same module. The tests that attach a container to this index rely on
        // that.
        node = instance.processor->getAudioGraphManager()->getNode(
            instance.processor->getParameterManager()->getParameter(index)->getModuleNumber());
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->hasAmplitudeKey("OUTPUT_AMP_LEFT"));
        owner = std::make_unique<QXVComponent>(instance.processor.get());
        state = std::make_unique<QXVLevelMeterState>(owner.get());
    }
    // Leaves the node silent, so no peak from the test is still published while the objects are
    // taken down.
    void TearDown() override { setPeaks(0.0f, 0.0f); }

    // Written by another thread, as the audio thread does.
    void setPeaks(float left, float right)
    {
        // Joining at once makes the write complete before the next update reads it, and keeps the
        // captured references valid for as long as the thread runs.
        std::thread(
            [&]
            {
                node->setAmplitude("OUTPUT_AMP_LEFT", left);
                node->setAmplitude("OUTPUT_AMP_RIGHT", right);
            })
            .join();
    }
    // Index 0, 1 and 2 stand for 15, 30 and 60 frames per second in the tests below.
    void setFrameRateIndex(int i) { instance.processor->getGlobalInfo()->setProperty("FRAME_RATE_INDEX", i); }

    ScopedTestFolders folders;
    Instance instance;
    int index = -1;
    QXVProcessorNodeBase* node = nullptr;
    std::unique_ptr<QXVComponent> owner;
    std::unique_ptr<QXVLevelMeterState> state;
};
} // namespace

TEST_F(LevelMeterTest, WithoutANodeNothingChanges)
{
    // Cleared by hand first, so that a flag raised by the update itself would be seen.
    state->needsRepaint = false;
    state->update();
    EXPECT_FALSE(state->needsRepaint);
    EXPECT_FLOAT_EQ(state->levelDb[0], -60.0f);
}

TEST_F(LevelMeterTest, APeakAtTheThresholdClipsAndTheLightFades)
{
    state->setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
    setPeaks(1.0f, 0.0f);
    state->update();
    // A clipping peak takes the level to the top in one frame. An ordinary rise from -60 would
    // cover only half the way and stop near -30.
    EXPECT_FLOAT_EQ(state->levelDb[0], 0.0f);
    EXPECT_FLOAT_EQ(state->slowLevelDb[0], 0.0f);
    EXPECT_FLOAT_EQ(state->clipAlpha[0], 1.0f);
    EXPECT_FLOAT_EQ(state->clipAlpha[1], 0.0f);
    setPeaks(0.0f, 0.0f);
    // Each frame takes a sixtieth off the light, so 30 frames leave about 0.5. The 40 after them
    // bring the total to 70, past the 60 needed to put it out.
    for (int frame = 0; frame < 30; ++frame)
        state->update();
    EXPECT_NEAR(state->clipAlpha[0], 0.5f, 0.05f) << "half a second later";
    for (int frame = 0; frame < 40; ++frame)
        state->update();
    EXPECT_LE(state->clipAlpha[0], 1.0f / 60.0f + 1.0e-4f) << "out after a second (one frame's share left)";
}

TEST_F(LevelMeterTest, LevelsFallAtTheirRatesAndRiseByHalves)
{
    setFrameRateIndex(2); // 60 frames per second
    state->setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
    // Both levels start at the top with silent peaks, so what follows is a pure fall.
    state->levelDb = {0.0f, 0.0f};
    state->slowLevelDb = {0.0f, 0.0f};
    setPeaks(0.0f, 0.0f);
    float level = 0.0f, slow = 0.0f;
    for (int frame = 0; frame < 80; ++frame)
    {
        state->update();
        // The fast level drops 1.5 dB a frame until it is 3 dB above the floor, then halves the
        // rest: 38 frames reach -57, the next gives -58.5, then -59.25. At exactly 3 dB both rules
        // give the same result, so rounding at the switch does no harm.
        const float expectedLevel = level + 60.0f > 3.0f ? level - 1.5f : (level + -60.0f) * 0.5f;
        // The slow level falls at half the speed and reaches -58.5 after 78 frames. The loop's 80
        // frames are therefore just enough to see it change to halving as well.
        const float expectedSlow = slow + 60.0f > 1.5f ? slow - 0.75f : (slow + -60.0f) * 0.5f;
        EXPECT_NEAR(state->levelDb[0], juce::jmax(expectedLevel, -60.0f), 1.0e-3f) << frame;
        EXPECT_NEAR(state->slowLevelDb[0], juce::jmax(expectedSlow, -60.0f), 1.0e-3f) << frame;
        // The next expectation starts from the measured level, so small rounding errors do not add
        // up over the frames.
        level = state->levelDb[0];
        slow = state->slowLevelDb[0];
        EXPECT_GE(level, -60.0f);
    }

    // Rising: half the distance each frame at 15, 30 and 60 frames per second.
    for (int rate = 0; rate < 3; ++rate)
    {
        SCOPED_TRACE(rate);
        setFrameRateIndex(rate);
        // A new state for each rate, created after the rate is set, so each one starts again from
        // the floor.
        QXVLevelMeterState rising(owner.get());
        rising.setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
        // Seeded with the peak itself, so averaging leaves it at 0.5 and only the movement of the
        // level is measured.
        rising.averagedPeak = {0.5f, 0.5f};
        setPeaks(0.5f, 0.5f);
        const float target = 20.0f * std::log10(0.5f);
        rising.update();
        // The target is about -6.02 dB, so the first frame reaches (-6.02 - 60) / 2 = -33.01 and
        // the second (-6.02 - 33.01) / 2 = -19.52, whatever the frame rate.
        EXPECT_NEAR(rising.levelDb[0], (target - 60.0f) * 0.5f, 1.0e-3f);
        rising.update();
        EXPECT_NEAR(rising.levelDb[0], (target + (target - 60.0f) * 0.5f) * 0.5f, 1.0e-3f);
    }
}

TEST_F(LevelMeterTest, TwoNamesShowTheLargerPeakAndBrokenPeaksClip)
{
    state->setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
    // Replaces the names but keeps the node set just before. The first bar now reads both peaks
    // and takes 0.5, the larger of 0.1 and 0.5.
    state->setChannels(juce::StringArray("OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"),
                       juce::StringArray("OUTPUT_AMP_RIGHT"));
    setPeaks(0.1f, 0.5f);
    state->update();
    EXPECT_FLOAT_EQ(state->averagedPeak[0], 0.25f) << "the larger peak, averaged with 0";

    // NaN, then infinity, then -20 dB: the clip light, then a finite level near -20 dB.
    QXVLevelMeterState broken(owner.get());
    broken.setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
    // One broken kind for each bar. A NaN let into the running average would stay there, because
    // averaging it with any number gives NaN again.
    setPeaks(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    broken.update();
    EXPECT_FLOAT_EQ(broken.clipAlpha[0], 1.0f);
    EXPECT_FLOAT_EQ(broken.clipAlpha[1], 1.0f);
    setPeaks(0.1f, 0.1f);
    // A peak of 0.1 is 20 x log10(0.1) = -20 dB. Falling there from 0 takes about 14 frames at 1.5
    // dB each, so 60 leave time to settle.
    for (int frame = 0; frame < 60; ++frame)
        broken.update();
    for (size_t b = 0; b < 2; ++b)
    {
        // Checks the average as well as both levels, since each of them carries its value over to
        // the next frame.
        EXPECT_TRUE(std::isfinite(broken.averagedPeak[b]) && std::isfinite(broken.levelDb[b]) &&
                    std::isfinite(broken.slowLevelDb[b]));
        EXPECT_NEAR(broken.levelDb[b], -20.0f, 0.5f);
    }
}

TEST_F(LevelMeterTest, TheMeterSliderFindsItsNodeAndDrawsItsLevels)
{
    for (int style : {10, 11})
    {
        SCOPED_TRACE(style);
        QXVKnobContainer container(instance.processor.get());
        container.setStyle(style);
        container.attachToParameter(index);
        auto* group = dynamic_cast<QXVSliderLayerGroup*>(container.getKnob().getLayerGroup());
        ASSERT_NE(group, nullptr);
        // The meter sits inside the track layer. Casting the track as a reference makes a wrong
        // track type throw instead of giving a null pointer.
        auto& meter = *dynamic_cast<QXVSliderMeterTrack&>(*group->track).meter;
        EXPECT_EQ(meter.horizontal, style == 10);
        EXPECT_EQ(container.getCachedComponentImage(), nullptr) << "a meter look draws live";

        // The range: start s, end e gives s - e .. 0 (here 0 .. 1: -1 .. 0 dB).
        const auto& range = container.getKnob().getBoundParameter()->getActiveRange();
        setPeaks(1.0f, 1.0f);
        // Stands for one frame with the meter visible. The peaks are set before it, so this single
        // step has to find the node, take over the range and read the clip.
        meter.step(true);
        EXPECT_EQ(meter.state.node, node);
        EXPECT_FLOAT_EQ(meter.state.minDb, juce::jmin(range.start - range.end, 0.0f));
        EXPECT_FLOAT_EQ(meter.state.maxDb, 0.0f);
        EXPECT_FLOAT_EQ(meter.state.clipAlpha[0], 1.0f);

        // Clipping: the 2-pixel strip at the loud end is red.
        meter.setSize(group->track->getWidth(), group->track->getHeight());
        const auto image = snapshotOf(meter);
        const auto bar = meter.leftBar;
        // The loud end is on the right for the horizontal meter and at the top for the vertical
        // one. The right edge is exclusive, so the last column is one pixel before it.
        const auto strip =
            style == 10
                ? juce::Point<int>(static_cast<int>(bar.getRight()) - 1, static_cast<int>(bar.getCentreY()))
                : juce::Point<int>(static_cast<int>(bar.getCentreX()), static_cast<int>(bar.getY()));
        EXPECT_TRUE(colourIs(pixelAt(image, strip.x, strip.y), 0xffff4647));
        const auto middle = bar.getCentre().toInt();
        EXPECT_TRUE(colourIs(pixelAt(image, middle.x, middle.y), 0xff8d7aff)) << "the bar full";

        // Hidden, then shown: silence, and the first shown frame repaints.
        meter.step(false);
        EXPECT_FLOAT_EQ(meter.state.levelDb[0], meter.state.minDb);
        EXPECT_TRUE(meter.state.needsRepaint);
        // With silent peaks and the level already at the minimum, nothing moves in the next step.
        // The flag kept from the hidden step is then what calls for the repaint.
        setPeaks(0.0f, 0.0f);
        meter.step(true);
        EXPECT_FALSE(meter.state.needsRepaint) << "repainted and cleared";
    }
}

TEST_F(LevelMeterTest, TheSlowLevelShowsBehindAFallingFastLevel)
{
    QXVKnobContainer container(instance.processor.get());
    container.setStyle(11);
    container.attachToParameter(index);
    auto* group = dynamic_cast<QXVSliderLayerGroup*>(container.getKnob().getLayerGroup());
    auto& meter = *dynamic_cast<QXVSliderMeterTrack&>(*group->track).meter;
    // One visible step does the setup from the node and range, and only then are the levels
    // overwritten. Another step after that would move them again.
    meter.step(true);
    // With the floor at -60, a level of -30 fills (60 - 30) / 60 = 50 percent of the bar and -12
    // fills 48 / 60 = 80 percent.
    meter.state.minDb = -60.0f;
    meter.state.levelDb = {-30.0f, -30.0f};
    meter.state.slowLevelDb = {-12.0f, -12.0f};
    const auto image = snapshotOf(meter);
    const auto bar = meter.leftBar;
    const int x = static_cast<int>(bar.getCentreX());
    // Vertical: the fast bar ends half-way, the slow one at 80 %.
    const int between = static_cast<int>(bar.getBottom() - bar.getHeight() * 0.65f);
    const int below = static_cast<int>(bar.getBottom() - bar.getHeight() * 0.3f);
    // Same colour as the fast bar, with an alpha of 0x99, or 60 percent.
    EXPECT_TRUE(colourIs(pixelAt(image, x, between), 0x998d7aff)) << "the slow bar behind";
    EXPECT_TRUE(colourIs(pixelAt(image, x, below), 0xff8d7aff)) << "the fast bar over it";
    EXPECT_EQ(pixelAt(image, x, static_cast<int>(bar.getY()) + 3) >> 24, 0u) << "above both: nothing";
}

// The readings a meter finds for its names follow each change of what it
// shows: other names for a bar, another node (set or assigned), no node, and a
// name the node lacks reads as silence.
TEST_F(LevelMeterTest, TheReadingsFollowAChangeOfNamesOrNode)
{
    // Takes the first other node that has both peak names, so the cases can change the node
    // without changing the names.
    QXVProcessorNodeBase* other = nullptr;
    for (int module = 0; module < 256 && other == nullptr; ++module)
        if (auto* candidate = instance.processor->getAudioGraphManager()->getNode(module);
            candidate != nullptr && candidate != node && candidate->hasAmplitudeKey("OUTPUT_AMP_LEFT") &&
            candidate->hasAmplitudeKey("OUTPUT_AMP_RIGHT"))
            other = candidate;
    ASSERT_NE(other, nullptr) << "another node that publishes its output peaks";
    const auto setOtherPeaks = [&](float left, float right)
    {
        std::thread(
            [&]
            {
                other->setAmplitude("OUTPUT_AMP_LEFT", left);
                other->setAmplitude("OUTPUT_AMP_RIGHT", right);
            })
            .join();
    };
    // Four different powers of two: each reading points to a single source, and halving them is
    // exact.
    setPeaks(0.5f, 0.25f);
    setOtherPeaks(0.125f, 0.0625f);

    struct Case
    {
        const char* what;
        std::function<void(QXVLevelMeterState&)> change;
        float first, second; // the peaks each bar reads
    };
    // The cases run in this order on one state and build on each other. Those that only call
    // setChannels keep the node of the case before, and the one that assigns the node keeps the
    // names.
    const std::vector<Case> cases{
        {"left and right",
         [&](QXVLevelMeterState& s) { s.setMeterSources(node, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"); }, 0.5f,
         0.25f},
        {"the bars' names swapped",
         [](QXVLevelMeterState& s)
         { s.setChannels(juce::StringArray("OUTPUT_AMP_RIGHT"), juce::StringArray("OUTPUT_AMP_LEFT")); },
         0.25f, 0.5f},
        {"another node set",
         [&](QXVLevelMeterState& s) { s.setMeterSources(other, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT"); },
         0.125f, 0.0625f},
        {"the first node assigned", [&](QXVLevelMeterState& s) { s.node = node; }, 0.5f, 0.25f},
        {"a name the node lacks",
         [&](QXVLevelMeterState& s) { s.setMeterSources(node, "NO_SUCH_PEAK", "OUTPUT_AMP_LEFT"); }, 0.0f,
         0.5f},
        {"two names for one bar",
         [](QXVLevelMeterState& s)
         {
             // The names are given in the opposite order to the larger peak, so the result shows
             // that the maximum counts and not the first name.
             s.setChannels(juce::StringArray("OUTPUT_AMP_RIGHT", "OUTPUT_AMP_LEFT"),
                           juce::StringArray("OUTPUT_AMP_RIGHT"));
         },
         0.5f, 0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(*state);
        // Clears what the previous case left, so the average is exactly half of the new peak: 0.5
        // gives 0.25. Without it, old peaks would be mixed in.
        state->averagedPeak = {0.0f, 0.0f};
        state->update();
        // One frame averages the peak with the silence before it.
        EXPECT_FLOAT_EQ(state->averagedPeak[0], c.first * 0.5f);
        EXPECT_FLOAT_EQ(state->averagedPeak[1], c.second * 0.5f);
    }

    // No node: nothing is read and nothing changes.
    state->setMeterSources(nullptr, "OUTPUT_AMP_LEFT", "OUTPUT_AMP_RIGHT");
    // The nodes still publish peaks at this point, so a reading kept from the last node would show
    // up as an average above zero.
    state->averagedPeak = {0.0f, 0.0f};
    state->update();
    EXPECT_FLOAT_EQ(state->averagedPeak[0], 0.0f);
    // TearDown silences only the fixture's own node, so this one is cleared here.
    setOtherPeaks(0.0f, 0.0f);
}
