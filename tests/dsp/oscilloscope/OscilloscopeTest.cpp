// The oscilloscope tap: nothing before prepare, a ring of 2048 samples at
// 44.1 kHz scaled with the rate, samples taken only while the capture is on,
// and no heap traffic on the audio thread.

#include "dsp/oscilloscope/QXVOscilloscope.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Oscilloscope, TakesTheLatestSamplesWhileTheCaptureIsOn)
{
    QXVOscilloscope scope;
    EXPECT_EQ(scope.getSampleRate(), 0.0);
    EXPECT_EQ(scope.getCaptureLength(), 0);
    EXPECT_EQ(scope.displayGain, 1.0f);
    const float one[] = {1.0f};
    scope.pushSamples(true, one, one, 1);
    EXPECT_EQ(scope.getNumCaptured(), 0) << "no ring before prepare";

    for (const auto& [rate, length] : {std::pair{44100.0, 2048}, {48000.0, 2230}, {96000.0, 4459}})
    {
        scope.prepare(rate);
        EXPECT_EQ(scope.getCaptureLength(), length) << rate;
    }

    scope.prepare(44100.0);
    std::vector<float> left(3000), right(3000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = static_cast<float>(i);
        right[i] = -static_cast<float>(i);
    }
    const tessaly::test::ScopedAllocationCount count;
    scope.pushSamples(false, left.data(), right.data(), 100);
    EXPECT_EQ(scope.getNumCaptured(), 0);
    scope.pushSamples(true, left.data(), right.data(), 1000);
    scope.pushSamples(true, left.data() + 1000, right.data() + 1000, 2000);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(scope.getNumCaptured(), 3000);
    EXPECT_EQ(scope.getSample(0, 0), 2999.0f);
    EXPECT_EQ(scope.getSample(1, 0), -2999.0f);
    EXPECT_EQ(scope.getSample(0, 2047), 952.0f);
    EXPECT_EQ(scope.getSample(0, 2048), 0.0f) << "past the ring";
}
