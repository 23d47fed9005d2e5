// The spectrum smoother: its windows in semitones, the three statistics on
// small windows worked out by hand, and no allocation while processing.

#include "dsp/spectral/QXVSpectrumSmoother.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A smoother with one hand-made window over the whole array.
QXVSpectrumSmoother overAll(int count, int mode)
{
    QXVSpectrumSmoother smoother;
    smoother.reserve(count);
    // A transform of 2 x (count - 1) samples has count bins, for example 4 samples for 3 bins. The
    // windows must be built before the loop below, which overwrites their contents; building again
    // would undo it.
    smoother.buildWindows(48000.0, 2 * (count - 1), 2.0f);
    for (auto& w : smoother.windows)
        w = {0, count};
    smoother.mode = mode;
    return smoother;
}
} // namespace

TEST(SpectrumSmoother, WindowsSpanHalfTheWidthAboveAndMirrorItBelow)
{
    QXVSpectrumSmoother smoother;
    smoother.reserve(1025);
    smoother.buildWindows(48000.0, 2048, 2.0f);
    ASSERT_TRUE(smoother.ready);
    ASSERT_EQ(smoother.windows.size(), 1025u);
    EXPECT_EQ(smoother.windows[0].first, 0);
    EXPECT_EQ(smoother.windows[0].count, 1);
    // Bin 100: hi = round(100 x 2^(1/12)) = 106, lo = 200 - 106 = 94.
    EXPECT_EQ(smoother.windows[100].first, 94);
    EXPECT_EQ(smoother.windows[100].count, 13);
    // At bin 1 the upper edge is round(1.06) = 1 and the mirrored lower edge 2 - 1 = 1, so the
    // window shrinks to the bin itself.
    EXPECT_EQ(smoother.windows[1].first, 1);
    EXPECT_EQ(smoother.windows[1].count, 1);
    // Cut at the top bin.
    EXPECT_EQ(smoother.windows[1024].first + smoother.windows[1024].count - 1, 1024);
    smoother.buildWindows(48000.0, 2048, 0.0f);
    for (size_t i = 0; i < smoother.windows.size(); ++i)
        ASSERT_EQ(smoother.windows[i].first, static_cast<int>(i));
}

TEST(SpectrumSmoother, StatisticsOverSmallWindows)
{
    auto weighted = overAll(3, 2);
    std::vector<float> v{1, 2, 3};
    weighted.process(v.data(), 3);
    // 0.25 x 1 + 0.5 x 2 + 0.25 x 3 = 2. The weights add up to one, which is why the constant
    // input below stays at 4.
    EXPECT_FLOAT_EQ(v[0], 2.0f) << "weights 0.25, 0.5, 0.25";
    std::vector<float> equal{4, 4, 4};
    weighted.process(equal.data(), 3);
    EXPECT_FLOAT_EQ(equal[1], 4.0f);
    auto median = overAll(4, 0);
    std::vector<float> m{5, 1, 3, 2};
    median.process(m.data(), 4);
    // Sorted, the values are 1, 2, 3, 5; with an even count the element at index 4 / 2 is taken,
    // not the mean of the middle two.
    EXPECT_EQ(m[0], 3.0f) << "the upper median";
    auto mean = overAll(4, 1);
    std::vector<float> a{5, 1, 3, 2};
    mean.process(a.data(), 4);
    EXPECT_FLOAT_EQ(a[2], 2.75f);
    // Every window is read from the input, not from the values already smoothed.
    EXPECT_FLOAT_EQ(a[3], 2.75f);
}

TEST(SpectrumSmoother, OneBinWindowsAndWidthZeroLeaveTheValues)
{
    const std::vector<float> values{0.5f, 7.0f, -2.0f, 3.25f, 1.0f};
    // The range runs one past the modes 0 to 2 used for the statistics, so mode 3 must leave these
    // values alone too.
    for (int mode = 0; mode < 4; ++mode)
    {
        QXVSpectrumSmoother single;
        single.reserve(5);
        single.buildWindows(48000.0, 8, 2.0f);
        for (size_t i = 0; i < single.windows.size(); ++i)
            single.windows[i] = {static_cast<int>(i), 1};
        single.mode = mode;
        auto v = values;
        single.process(v.data(), 5);
        EXPECT_EQ(v, values) << mode;
        QXVSpectrumSmoother flat;
        flat.reserve(5);
        flat.buildWindows(48000.0, 8, 0.0f);
        flat.mode = mode;
        auto w = values;
        flat.process(w.data(), 5);
        EXPECT_EQ(w, values) << mode;
    }
    // An empty window leaves its value.
    QXVSpectrumSmoother empty = overAll(3, 1);
    // A mean over no bins would divide by zero.
    empty.windows[1] = {1, 0};
    std::vector<float> e{1, 9, 3};
    empty.process(e.data(), 3);
    EXPECT_EQ(e[1], 9.0f);
}

TEST(SpectrumSmoother, ProcessAllocatesNothing)
{
    QXVSpectrumSmoother smoother;
    // Room for the largest size is reserved before counting, so the switches between 2049 and 1025
    // bins below fit in it.
    smoother.reserve(2049);
    smoother.buildWindows(48000.0, 4096, 2.0f);
    std::vector<float> v(2049);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>((i * 7919) % 101);
    for (int mode = 0; mode < 3; ++mode)
    {
        smoother.mode = mode;
        const tessaly::test::ScopedAllocationCount allocations;
        smoother.process(v.data(), 2049);
        smoother.buildWindows(48000.0, 2048, 2.0f);
        smoother.process(v.data(), 1025);
        smoother.buildWindows(48000.0, 4096, 2.0f);
        EXPECT_EQ(allocations.count(), 0u) << mode;
    }
}
