// The fixed stereo delay that lines a dry path up with a latency: every pair
// returns exactly its delay later across block boundaries, 0 passes, and a
// clear leaves silence behind.

#include "dsp/effects/common/QXVLatencyLine.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LatencyLine, PairsReturnTheirDelayLaterAcrossBlocks)
{
    // A delay of 300 is longer than the largest block of 97, so samples have to survive several
    // calls; 0 must return the input unchanged.
    for (const int delay : {0, 1, 49, 300})
    {
        QXVLatencyLine line;
        line.setDelay(delay);
        EXPECT_EQ(line.getDelay(), delay);
        std::vector<float> left(1000), right(1000);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // The ramp starts at 1, so no input sample can be mistaken for silence, and the
            // negated right channel exposes a swap. Whole numbers this small are exact in float,
            // which allows the exact comparison.
            left[i] = static_cast<float>(i + 1);
            right[i] = -static_cast<float>(i + 1);
        }
        // process() overwrites its arguments, so the input is kept for the expected values.
        const auto inLeft = left, inRight = right;
        // Uneven blocks, one of a single sample.
        for (size_t start = 0, k = 0; start < left.size(); ++k)
        {
            // Lengths run 1, 97, 97, 1 and so on, with the last cut to fit.
            const size_t n = std::min<size_t>(k % 3 == 0 ? 1 : 97, left.size() - start);
            line.process(left.data() + start, right.data() + start, static_cast<int>(n));
            start += n;
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            const float expectedLeft =
                i < static_cast<size_t>(delay) ? 0.0f : inLeft[i - static_cast<size_t>(delay)];
            const float expectedRight =
                i < static_cast<size_t>(delay) ? 0.0f : inRight[i - static_cast<size_t>(delay)];
            ASSERT_EQ(left[i], expectedLeft) << delay << " at " << i;
            ASSERT_EQ(right[i], expectedRight) << delay << " at " << i;
        }
    }
}

TEST(LatencyLine, AClearLeavesSilenceAndANegativeDelayPasses)
{
    QXVLatencyLine line;
    line.setDelay(8);
    std::vector<float> left(8, 1.0f), right(8, 1.0f);
    // Fills the delay with ones that would come out during the next eight samples if clear() left
    // them there.
    line.process(left.data(), right.data(), 8);
    line.clear();
    std::vector<float> zeros(8, 0.0f), zerosRight(8, 0.0f);
    line.process(zeros.data(), zerosRight.data(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(zeros[static_cast<size_t>(i)] + zerosRight[static_cast<size_t>(i)], 0.0f);

    // A negative delay is stored as 0, and the pair passes through untouched.
    line.setDelay(-5);
    EXPECT_EQ(line.getDelay(), 0);
    std::vector<float> pass{0.5f, -0.25f}, passRight{1.0f, 2.0f};
    line.process(pass.data(), passRight.data(), 2);
    EXPECT_EQ(pass, (std::vector<float>{0.5f, -0.25f}));
    EXPECT_EQ(passRight, (std::vector<float>{1.0f, 2.0f}));
}
