// The EQ node's curves: the saved curve tree, outside trees validated, and the
// lock-free hand-over of compiled sets to the audio thread.

#include "nodes/QXVVelkorEQCurveStore.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using EQ = QXVVelkorEQ;

EQ::PointGroup group(int type, int routing, float q, int numPoints, float seed)
{
    EQ::PointGroup g;
    g.filterType = type;
    g.filterRouting = routing;
    g.gainQ = q;
    for (int j = 0; j < numPoints; ++j)
    {
        const float t = (j + seed) / (numPoints + 1.0f);
        g.points.push_back({t, 1.0f - t * 0.5f, t * 0.9f, 0.25f + 0.5f * t});
    }
    return g;
}

// A stored group with `n` points at (0.5, 0.5).
juce::ValueTree storedGroup(const juce::String& name, int n)
{
    juce::ValueTree g(name);
    g.setProperty("NUM_POINTS", n, nullptr);
    g.setProperty("FILTER_TYPE", 4, nullptr);
    g.setProperty("FILTER_ROUTING", 3, nullptr);
    g.setProperty("FILTER_WITH_GAIN_Q", 1.0, nullptr);
    // The cap keeps the two-billion case quick: NUM_POINTS still claims 2000000000 while 300
    // points exist. The 300-point case gets all its points, so there the reader really meets more
    // than 256.
    for (int j = 0; j < std::min(n, 300); ++j)
    {
        g.setProperty("POINT_X_NORM_" + juce::String(j), 0.5, nullptr);
        g.setProperty("POINT_Y_NORM_" + juce::String(j), 0.5, nullptr);
        g.setProperty("CONTROL_POINT_X_NORM_" + juce::String(j), 0.5, nullptr);
        g.setProperty("CONTROL_POINT_Y_NORM_" + juce::String(j), 0.5, nullptr);
    }
    return g;
}

juce::ValueTree nodeStateWith(juce::ValueTree curves)
{
    juce::ValueTree state("NODE");
    // A setting outside the curves, so a test can tell whether reading them disturbs the rest of
    // the state.
    state.setProperty("InputSendMode", true, nullptr);
    state.appendChild(curves, nullptr);
    return state;
}
} // namespace

TEST(VelkorEQCurveStore, WrittenTreeReadsBackTheSameCurves)
{
    QXVVelkorEQCurveStore written;
    const std::vector<EQ::PointGroup> groups{group(4, 3, 1.5f, 3, 0.1f), group(0, 1, 0.8f, 1, 0.3f),
                                             group(6, 5, 2.0f, 7, 0.7f)};
    written.setPointGroups(groups, 2, 1);
    juce::ValueTree state("NODE");
    written.writeStateToTree(state);
    written.writeStateToTree(state); // a second write replaces, never appends
    ASSERT_EQ(state.getNumChildren(), 1);
    EXPECT_EQ(state.getChild(0).getNumChildren(), 3);

    QXVVelkorEQCurveStore read;
    read.applyStateTree(state);
    // Compared without a tolerance: a coordinate rounded or clamped on its way through the tree
    // would fail here.
    EXPECT_EQ(read.getPointGroups(), groups);
    EXPECT_EQ(read.getYScaleIndex(), 2);
    EXPECT_FALSE(static_cast<bool>(state.getProperty("InputSendMode")));
}

TEST(VelkorEQCurveStore, OutsideTreesAreReadSafely)
{
    // Groups named out of order are read by position.
    {
        juce::ValueTree curves("VELKOR_EQ");
        curves.setProperty("NUM_GROUPS", 2, nullptr);
        // The child named 1 comes first with 2 points, so a lookup by name would give the sizes 5,
        // 2 instead of 2, 5.
        curves.appendChild(storedGroup("POINT_GROUP_1", 2), nullptr);
        curves.appendChild(storedGroup("POINT_GROUP_0", 5), nullptr);
        auto state = nodeStateWith(curves);
        QXVVelkorEQCurveStore store;
        store.applyStateTree(state);
        ASSERT_EQ(store.getPointGroups().size(), 2u);
        EXPECT_EQ(store.getPointGroups()[0].points.size(), 2u);
        EXPECT_EQ(store.getPointGroups()[1].points.size(), 5u);
        EXPECT_EQ(store.getYScaleIndex(), 0); // absent scale reads 0
        EXPECT_TRUE(static_cast<bool>(state.getProperty("InputSendMode")));
    }
    struct Case
    {
        const char* name;
        juce::var numGroups;
        std::vector<int> pointsPerChild;
        // A var rather than an int, so that a case can store text, which must read as scale 0.
        juce::var yScale;
        size_t groupsRead;
        int scaleRead;
    };
    // The scale index is held to 0..2 (7 gives 2, -1 gives 0), at most 32 groups are read, and a
    // group without points is dropped. Claiming 5 groups with children of 0 and 3 points therefore
    // gives 1 group, while a claim of -4 gives none although a child exists.
    const std::vector<Case> cases{
        {"scale 7", 1, {2}, 7, 1, 2},
        {"scale -1", 1, {2}, -1, 1, 0},
        {"a million groups", 1000000, std::vector<int>(40, 1), 1, 32, 1},
        {"missing children and an empty group", 5, {0, 3}, 1, 1, 1},
        {"negative and non-numeric counts", -4, {2}, "x", 0, 0},
        {"more than 256 points", 1, {300}, 1, 1, 1},
        {"a point count of two billion", 1, {2000000000}, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::ValueTree curves("VELKOR_EQ");
        curves.setProperty("NUM_GROUPS", c.numGroups, nullptr);
        curves.setProperty("TESSALY_Y_SCALE", c.yScale, nullptr);
        for (size_t i = 0; i < c.pointsPerChild.size(); ++i)
            curves.appendChild(
                storedGroup("POINT_GROUP_" + juce::String(static_cast<int>(i)), c.pointsPerChild[i]),
                nullptr);
        auto state = nodeStateWith(curves);
        QXVVelkorEQCurveStore store;
        store.applyStateTree(state);
        EXPECT_EQ(store.getPointGroups().size(), c.groupsRead);
        EXPECT_EQ(store.getYScaleIndex(), c.scaleRead);
        for (const auto& g : store.getPointGroups())
        {
            EXPECT_GE(g.points.size(), 1u);
            EXPECT_LE(g.points.size(), 256u);
        }
    }
    // A non-finite coordinate skips its group; finite ones outside 0..1 are clamped.
    juce::ValueTree curves("VELKOR_EQ");
    curves.setProperty("NUM_GROUPS", 2, nullptr);
    auto bad = storedGroup("POINT_GROUP_0", 2);
    // Only the second point is bad, yet the valid first one does not save the group.
    bad.setProperty("POINT_Y_NORM_1", std::numeric_limits<double>::infinity(), nullptr);
    auto wide = storedGroup("POINT_GROUP_1", 1);
    wide.setProperty("POINT_X_NORM_0", 4.0, nullptr);
    wide.setProperty("FILTER_WITH_GAIN_Q", 1.0e6, nullptr);
    curves.appendChild(bad, nullptr);
    curves.appendChild(wide, nullptr);
    auto state = nodeStateWith(curves);
    QXVVelkorEQCurveStore store;
    store.applyStateTree(state);
    // The surviving group moves up to index 0, so the checks below look at the wide one.
    ASSERT_EQ(store.getPointGroups().size(), 1u);
    EXPECT_EQ(store.getPointGroups()[0].points[0].x, 1.0f);
    // The stored 1.0e6 is cut to 10^(36/20), about 63.0957.
    EXPECT_EQ(store.getPointGroups()[0].gainQ, 63.095734f);
}

// A point keeps its gain within +-36 dB whatever the scale, so on a small
// scale its height may lie beyond 0..1; stored heights inside 0..1 (every
// older preset's) read back as they are on every scale.
TEST(VelkorEQCurveStore, HeightsBeyondTheDisplayAreKeptWithinThirtySixDecibels)
{
    struct Case
    {
        int scale;
        double y, controlY;        // stored
        float keptY, keptControlY; // read
    };
    // A height maps to gain as (1 - 2y) times the scale's range, so smaller y is louder: -0.5 on
    // the 6 dB scale gives 2 * 6 = +12 dB. The limits of y are 0.5 -/+ 36 / (2 * range): -2.5..3.5
    // at 6 dB, -0.5..1.5 at 18 dB and 0..1 at 36 dB.
    const Case cases[] = {
        {0, -0.5, 3.0, -0.5f, 3.0f},   // +12 dB and -30 dB on the 6 dB scale
        {0, -3.0, 4.0, -2.5f, 3.5f},   // held to +36 / -36 dB
        {1, -0.4, 1.6, -0.4f, 1.5f},   // +32.4 dB kept, -39.6 dB held on the 18 dB scale
        {2, -0.2, 1.3, 0.0f, 1.0f},    // the 36 dB scale's band is its display
        {0, 0.25, 0.75, 0.25f, 0.75f}, // inside the display: unchanged
        {1, 0.0, 1.0, 0.0f, 1.0f},     {2, 0.6, 0.1, 0.6f, 0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.scale) + " " + juce::String(c.y) + " " + juce::String(c.controlY));
        juce::ValueTree curves("VELKOR_EQ");
        curves.setProperty("NUM_GROUPS", 1, nullptr);
        curves.setProperty("TESSALY_Y_SCALE", c.scale, nullptr);
        // Two points, so the changed height and the changed control height sit on different ones,
        // and point 1's own height can be checked for staying at 0.5.
        auto stored = storedGroup("POINT_GROUP_0", 2);
        stored.setProperty("POINT_Y_NORM_0", c.y, nullptr);
        stored.setProperty("CONTROL_POINT_Y_NORM_1", c.controlY, nullptr);
        curves.appendChild(stored, nullptr);
        auto state = nodeStateWith(curves);
        QXVVelkorEQCurveStore store;
        store.applyStateTree(state);
        ASSERT_EQ(store.getPointGroups().size(), 1u);
        const auto& points = store.getPointGroups()[0].points;
        EXPECT_FLOAT_EQ(points[0].y, c.keptY);
        EXPECT_FLOAT_EQ(points[1].controlY, c.keptControlY);
        EXPECT_FLOAT_EQ(points[1].y, 0.5f);

        // Written again, the kept heights are what the tree holds.
        juce::ValueTree again("NODE");
        store.writeStateToTree(again);
        const auto group = again.getChildWithName("VELKOR_EQ").getChild(0);
        EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(group["POINT_Y_NORM_0"])), c.keptY);
        EXPECT_FLOAT_EQ(static_cast<float>(static_cast<double>(group["CONTROL_POINT_Y_NORM_1"])),
                        c.keptControlY);
    }
}

TEST(VelkorEQCurveStore, SelectionPastTheGroupsIsNone)
{
    QXVVelkorEQCurveStore store;
    // Index 3 has no group to point at when there is only one; both the store's own value and the
    // set handed over must say so.
    store.setPointGroups({group(4, 3, 1.0f, 2, 0.5f)}, 1, 3);
    EXPECT_EQ(store.getSelectedGroupIndex(), -1);
    EXPECT_EQ(store.acquire().selectedGroupIndex, -1);
    store.setPointGroups({group(4, 3, 1.0f, 2, 0.5f), group(4, 3, 1.0f, 2, 0.5f)}, 1, 1);
    EXPECT_EQ(store.acquire().selectedGroupIndex, 1);
    // A preset with fewer groups drops the selection.
    juce::ValueTree state("NODE");
    QXVVelkorEQCurveStore one;
    one.setPointGroups({group(4, 3, 1.0f, 2, 0.5f)}, 1, -1);
    one.writeStateToTree(state);
    store.applyStateTree(state);
    EXPECT_EQ(store.acquire().selectedGroupIndex, -1);
}

TEST(VelkorEQCurveStore, HandOverIsLockFreeAndAllocatesNothingOnTheAudioSide)
{
    QXVVelkorEQCurveStore store;
    // Before anything is set, acquire() already yields non-null, empty curves; the audio loop
    // below relies on this, as it dereferences them at once.
    EXPECT_EQ(store.acquire().curves->bands.size(), 0u);

    std::vector<EQ::PointGroup> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(group(4, 1 + i % 5, 1.0f, 32, i * 0.05f));

    std::atomic<bool> done{false};
    std::atomic<size_t> audioAllocations{0};
    std::atomic<int> inconsistent{0};
    std::thread audio(
        [&]
        {
            EQ eq;
            eq.prepare(96000.0f, 64.0f);
            // Started after the EQ is built and prepared, so their allocations stay out of the
            // count. The main thread builds new sets meanwhile, so the expected zero depends on
            // counting this thread alone.
            tessaly::test::ScopedAllocationCount allocations;
            while (!done.load())
            {
                // One set serves the whole pass of 64 samples; the next acquire() comes only after
                // them.
                const auto& set = store.acquire();
                const int n = static_cast<int>(set.curves->bands.size());
                // 0 is the initial empty set and 16 any published one; another size would mean a
                // half-built set was seen.
                if (n != 0 && n != 16)
                    inconsistent.fetch_add(1);
                eq.updateCurve(set.curves.get(), set.yScaleIndex, 0.5f, 0, 0, 1, 0, false, true, -1, false);
                for (int s = 0; s < 64; ++s)
                {
                    float l = 0.1f, r = -0.1f;
                    eq.processSample(l, r);
                }
            }
            audioAllocations.store(allocations.count());
        });
    for (int k = 0; k < 100; ++k)
    {
        // The pair of scale and selection repeats only after 48 rounds, so the final set cannot be
        // mistaken for a recent older one.
        store.setPointGroups(sixteen, k % 3, k % 16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Emptying the return slot on this thread makes room for the next hand-over.
        store.collectRetired();
    }
    // Must come before the join, as the audio loop ends only on this flag.
    done.store(true);
    audio.join();
    EXPECT_EQ(audioAllocations.load(), 0u);
    EXPECT_EQ(inconsistent.load(), 0);
    // The newest set reaches the audio thread once the return slot is emptied.
    store.acquire();
    // With the audio thread joined, this thread can play the audio side. If the return slot was
    // still full, the acquire() above could not take the newest set; once it is cleared, the next
    // one can.
    store.collectRetired();
    const auto& last = store.acquire();
    // The last round had k = 99, so the scale is 0 and the selection 3.
    EXPECT_EQ(last.yScaleIndex, 99 % 3);
    EXPECT_EQ(last.selectedGroupIndex, 99 % 16);
    EXPECT_EQ(last.curves->bands.size(), 16u);
}
