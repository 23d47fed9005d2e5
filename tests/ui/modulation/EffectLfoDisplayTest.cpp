/*
 * Checks a small display that scrolls two LFO traces across 159 columns, and the gradient helper
 * for display fills. Values reach the display through the node's two level histories: a test
 * either renders audio through the simulated host or appends values by hand, and takeNewValues()
 * or handleFrame() then moves them into the traces. Binding must come before hand-written values,
 * because it also swallows whatever the node already held. The results are read as trace heights,
 * as pixels of a snapshot or as a number of repaints.
 */
#include "ui/UiTestSupport.h"

#include "constants/QXVModuleIds.h"
#include "graph/QXVProcessorGroup.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "services/QXVAudioGraphManagerInterface.h"
#include "support/HostSimulator.h"
#include "ui/modulation/QXVDisplayFillGradient.h"
#include "ui/modulation/QXVEffectMorphingLFODisplay.h"

#include <cmath>

using namespace tessaly::test::ui;
using tessaly::test::HostSimulator;

namespace
{
constexpr int chorusA = 56;
constexpr int chorusType = 4;

// y = 45 * (1 - v) + 6 at the display's 159 x 57.
float expectedY(float v)
{
    // The band runs from y 6 for v = 1 to y 51 for v = 0, so 0.5 lands on 28.5, the resting line.
    return 45.0f * (1.0f - v) + 6.0f;
}

class EffectLfoDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<HostSimulator>(*instance.processor, 48000.0, 512);
        host->prepare();
        // The chorus is found by its node type and not by a fixed slot, so the order of the
        // group's members may change without breaking the set-up.
        auto& slotA = *pi()->getAudioGraphManager()->getProcessorGroup(9);
        for (int i = 0; i < slotA.members.size(); ++i)
            if (slotA.members[i]->nodeType == chorusType)
                slotA.setActiveSlot(i);
        slotA.setBypassed(false);
        display = std::make_unique<QXVEffectMorphingLFODisplay>(pi());
        display->setSize(159, 57);
    }
    void TearDown() override
    {
        display.reset();
        host.reset();
    }

    QXVProcessorInterface* pi() { return instance.processor.get(); }
    QXVProcessorNodeBase& chorus() { return *pi()->getAudioGraphManager()->getNode(chorusA); }
    juce::ValueTree chorusState() { return pi()->getAudioGraphManager()->getNodeStateTree(chorusA); }
    // The parameter id is the module id, an underscore and the name. ASSERT_NE leaves just this
    // helper on a miss, so the calling test is marked as failed but runs on.
    void setPlain(const char* name, float value)
    {
        auto* parameter =
            pi()->getParameterManager()->getParameter(QXVModuleIds::moduleIdForNumber(chorusA) + "_" + name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setPlainValueNotifyingHost(value);
    }
    // Values into the node's two histories as its audio side writes them (nothing renders meanwhile).
    void write(std::initializer_list<float> first, std::initializer_list<float> second)
    {
        for (float v : first)
            chorus().appendLevelValue(0, v);
        for (float v : second)
            chorus().appendLevelValue(1, v);
    }
    // Must precede write(): the take at the end consumes older values, so the next takeNewValues()
    // returns just what the test itself wrote.
    void bind()
    {
        display->setModuleNumber(chorusA);
        display->takeNewValues(); // what the node held before the test
    }

    // Declared first and therefore destroyed last, since the host and the display both refer to
    // its processor.
    Instance instance;
    std::unique_ptr<HostSimulator> host;
    std::unique_ptr<QXVEffectMorphingLFODisplay> display;
};
} // namespace

TEST_F(EffectLfoDisplayTest, BeforeAnyValueBothTracesRestOnTheMiddleLineAndValuesMapLinearly)
{
    ASSERT_FLOAT_EQ(display->getRestY(), 28.5f);
    ASSERT_EQ(display->getTraceA().size(), 159u);
    ASSERT_EQ(display->getTraceB().size(), 159u);
    for (size_t i = 0; i < 159; ++i)
    {
        ASSERT_FLOAT_EQ(display->getTraceA()[i], 28.5f) << i;
        ASSERT_FLOAT_EQ(display->getTraceB()[i], 28.5f) << i;
    }
    for (const float v : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_FLOAT_EQ(display->valueToY(v), expectedY(v)) << v;
    // 2.0 is held to 1, which is y 6. NaN cannot be clamped by comparison, so it gets the resting
    // line instead.
    EXPECT_FLOAT_EQ(display->valueToY(2.0f), 6.0f) << "held to the band";
    EXPECT_FLOAT_EQ(display->valueToY(std::nanf("")), 28.5f);

    // The resting line is drawn across (trace B lies over trace A).
    const auto image = snapshotOf(*display);
    // Pixel row 28 has its centre at y 28.5, so the resting line covers it.
    EXPECT_TRUE(colourIs(pixelAt(image, 80, 28), 0xffe69eff));
    EXPECT_EQ(pixelAt(image, 80, 20) >> 24, 0u) << "nothing above the line";
}

TEST_F(EffectLfoDisplayTest, TheChorusNodeDeliversHalfWhileBypassedAndAMovingTraceWithItsLfo)
{
    chorusState().setProperty("ModBypass", true, nullptr);
    // The blocks before bind() let the bypass take effect, so values from before it are not among
    // those counted below.
    host->run(512 * 4);
    bind();
    const auto before = chorus().getLevelHistory(0)->getWrittenCount();
    host->run(512 * 20);
    // One value per block the graph renders (its internal blocks may be shorter than the host's).
    const auto delivered = chorus().getLevelHistory(0)->getWrittenCount() - before;
    EXPECT_GE(delivered, 20);
    EXPECT_EQ(delivered, chorus().getLevelHistory(1)->getWrittenCount() - before);
    EXPECT_EQ(display->takeNewValues(), delivered);
    for (size_t i = 0; i < 159; ++i)
    {
        ASSERT_FLOAT_EQ(display->getTraceA()[i], 28.5f) << i;
        ASSERT_FLOAT_EQ(display->getTraceB()[i], 28.5f) << i;
    }

    chorusState().setProperty("ModBypass", false, nullptr);
    setPlain("ModDepth", 1.0f);
    setPlain("ModRate", 5.0f);
    // Start values outside the display, so the first frame replaces both.
    float lowest = 1000.0f, highest = -1000.0f;
    for (int frame = 0; frame < 60; ++frame) // a second of audio in frames of 800 samples
    {
        host->run(800);
        display->takeNewValues();
        // Just the newest column of each frame is sampled, so the true peaks can fall between
        // frames. That is why 20 of the 45 pixels are enough below.
        lowest = std::min(lowest, display->getTraceA().back());
        highest = std::max(highest, display->getTraceA().back());
    }
    EXPECT_GT(highest - lowest, 20.0f) << "the first trace crosses most of its 45-pixel band";
}

TEST_F(EffectLfoDisplayTest, NewValuesScrollInAndADrySecondChannelContinuesAtTheBottom)
{
    bind();
    // Three values against one. Trace A ends in 6, 51, 6 in its last three columns, while trace B
    // has 0.25 in column 156 and then falls to y(0) = 51. The first channel alone sets the
    // returned count.
    write({1.0f, 0.0f, 1.0f}, {0.25f});
    EXPECT_EQ(display->takeNewValues(), 3);
    // References, so the later checks see the traces as they stand after each further take.
    const auto& a = display->getTraceA();
    const auto& b = display->getTraceB();
    EXPECT_FLOAT_EQ(a[155], 28.5f);
    EXPECT_FLOAT_EQ(a[156], 6.0f);
    EXPECT_FLOAT_EQ(a[157], 51.0f);
    EXPECT_FLOAT_EQ(a[158], 6.0f);
    EXPECT_FLOAT_EQ(b[156], expectedY(0.25f));
    EXPECT_FLOAT_EQ(b[157], 51.0f) << "the second channel ran dry: y(0)";
    EXPECT_FLOAT_EQ(b[158], 51.0f);
    EXPECT_EQ(display->takeNewValues(), 0) << "each value is taken once";

    // More values than columns in one frame: the older ones scroll out at once.
    for (int i = 0; i < 200; ++i)
        write({static_cast<float>(i) / 199.0f}, {1.0f - static_cast<float>(i) / 199.0f});
    // Of the 200 values the last 159 fit, so column j shows value 41 + j: column 0 holds 41 / 199
    // and column 158 holds 199 / 199. The return value is capped at the width as well.
    EXPECT_EQ(display->takeNewValues(), 159);
    for (size_t j = 0; j < 159; ++j)
    {
        ASSERT_NEAR(a[j], expectedY(static_cast<float>(41 + j) / 199.0f), 1e-4f) << j;
        ASSERT_NEAR(b[j], expectedY(1.0f - static_cast<float>(41 + j) / 199.0f), 1e-4f) << j;
    }

    // A second display of the same node takes the same values for itself.
    QXVEffectMorphingLFODisplay other(pi());
    other.setSize(159, 57);
    other.setModuleNumber(chorusA);
    // Each display keeps its own reading position, so the takes of the first one have not used up
    // the values for this one.
    EXPECT_GT(other.takeNewValues(), 0);
    EXPECT_NEAR(other.getTraceA().back(), a.back(), 1e-4f);
}

TEST_F(EffectLfoDisplayTest, TracesAreStrokedOverTheirFillsInsideTheRoundedOutline)
{
    bind();
    // 0.9 and 0.1 lie on the pixel rows 10 and 46 (y 10.5 and 46.5).
    for (int i = 0; i < 159; ++i)
        write({0.9f}, {0.1f});
    display->takeNewValues();
    auto image = snapshotOf(*display);
    EXPECT_TRUE(colourIs(pixelAt(image, 80, 10), 0xff0dcbe0)) << "trace A";
    EXPECT_TRUE(colourIs(pixelAt(image, 80, 46), 0xffe69eff)) << "trace B";

    // Under trace A: its fill, #57A7E1 fading from alpha 0x80 at the top of the band to 0 at its bottom.
    const auto fill = juce::Colour(pixelAt(image, 80, 20));
    // The fill spans 55 pixels from y 1. At the centre of row 20 that gives 128 * (1 - 19.5 / 55),
    // about 83.
    const float expectedAlpha = 128.0f * (1.0f - (20.5f - 1.0f) / 55.0f);
    EXPECT_NEAR(fill.getAlpha(), expectedAlpha, 4.0f);
    EXPECT_TRUE(colourIs(fill.withAlpha(1.0f).getARGB(), 0xff57a7e1, 8));
    EXPECT_EQ(pixelAt(image, 0, 30) >> 24, 0u) << "the outline starts at x 1";

    // With trace A at the top of its band, its fill is cut by the corner of radius 14.95.
    for (int i = 0; i < 159; ++i)
        write({1.0f}, {0.0f});
    display->takeNewValues();
    image = snapshotOf(*display);
    // The corner's centre is at (15.95, 15.95). The centre of pixel (2, 7) is about 15.9 away from
    // it, just beyond the radius of 14.95, so nothing may be painted there although the trace is
    // above.
    EXPECT_EQ(pixelAt(image, 2, 7) >> 24, 0u) << "outside the corner";
    EXPECT_GT(pixelAt(image, 20, 7) >> 24, 90u) << "inside it the fill shows";

    const auto& gradient = display->getFillB();
    EXPECT_EQ(gradient.getColourAtPosition(0.0).getARGB(), 0x80e69effu);
    EXPECT_EQ(gradient.getColourAtPosition(1.0).getAlpha(), 0);
    EXPECT_FLOAT_EQ(gradient.point1.y, 1.0f);
    EXPECT_FLOAT_EQ(gradient.point2.y, 56.0f);
    EXPECT_EQ(display->getFillA().getColourAtPosition(0.0).getARGB(), 0x8057a7e1u);
}

TEST_F(EffectLfoDisplayTest, FramesWithoutNewValuesRepaintNothing)
{
    bind();
    display->setVisible(true);
    auto* counter = new RepaintCounter();
    // The display takes ownership of the counter, so the pointer is valid until
    // setCachedComponentImage(nullptr) at the end deletes it.
    display->setCachedComponentImage(counter);
    counter->repaints = 0; // the installation's own
    double t = 10.0;
    for (int frame = 0; frame < 60; ++frame)
        display->handleFrame(t += 1.0 / 60.0);
    EXPECT_EQ(counter->repaints, 0);
    write({0.3f}, {0.3f});
    display->handleFrame(t += 1.0 / 60.0);
    // Both channels got a value, yet the frame asks for a single repaint.
    EXPECT_EQ(counter->repaints, 1);
    display->setCachedComponentImage(nullptr);
}

TEST(DisplayFillGradient, HasItsFourStopsInVioletBetweenTheTwoPoints)
{
    const auto gradient = makeDisplayFillGradient({0, 0}, {0, 100});
    ASSERT_EQ(gradient.getNumColours(), 4);
    // The colour is the same violet at all four stops and just the alpha falls, from 0x8c over
    // 0x26 to 0 at 0.54. The last 46 percent stay fully transparent.
    const std::pair<double, juce::uint32> stops[] = {
        {0.0, 0x8c8d7affu}, {0.33, 0x268d7affu}, {0.54, 0x008d7affu}, {1.0, 0x008d7affu}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(gradient.getColourPosition(i), stops[i].first, 1e-6) << i;
        EXPECT_EQ(gradient.getColour(i).getARGB(), stops[i].second) << i;
    }
    EXPECT_EQ(gradient.point1, juce::Point<float>(0.0f, 0.0f));
    EXPECT_EQ(gradient.point2, juce::Point<float>(0.0f, 100.0f));
    EXPECT_FALSE(gradient.isRadial);
}
