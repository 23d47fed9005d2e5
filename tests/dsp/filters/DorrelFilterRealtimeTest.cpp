// The multi-model filter on the audio thread: forty voices of two filters
// switching modes and ramping every block allocate nothing, and silence after
// a loud burst leaves no subnormal number in any state under the processor's
// flush-to-zero mode.

#include "FilterModelMeasure.h"
#include "support/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

using namespace tessaly::test::filters;

TEST(DorrelFilterRealtime, FortyVoicesSwitchingEveryBlockAllocateNothing)
{
    const float rate = 44100.0f;
    const int blockSize = 512;
    const int voices = 40;
    // Two filters per voice make 80. They, the effect, the buffers and the noise are all created
    // before the counter starts, so that only the work of the loop is counted.
    std::vector<std::unique_ptr<QXVDorrelFilter>> filters;
    for (int i = 0; i < 2 * voices; ++i)
        filters.push_back(preparedFilter(rate, blockSize));
    auto effect = preparedFilter(rate, blockSize);
    QXVDorrelFilterSnapshot display;
    std::vector<float> left(static_cast<size_t>(blockSize)), right(left.size());
    const auto noise = ref::whiteNoise(blockSize, 21);
    std::vector<float> magnitudes;
    // The sweep from 20 Hz in steps of 1.5 stores 18 values per read (the last at about 19705 Hz),
    // so the reserved 64 are enough and push_back never grows the vector inside the counted
    // region.
    magnitudes.reserve(64);
    QXVDorrelFilterResponse view;

    // 10 s x 44100 / 512 gives 861 whole blocks.
    const int blocks = static_cast<int>(10.0f * rate / blockSize);
    // Counting begins here and has to stay below the set-up; any container built after this line
    // would count as an allocation of the filters.
    tessaly::test::ScopedAllocationCount count;
    for (int block = 0; block < blocks; ++block)
    {
        // Rises from 0 to 1 over 64 blocks and then falls back to 0. It drives the cutoff from 200
        // to 6200 Hz, resonance from -0.2 to 0.7, morph from -1 to 1 and spread from 0 to 0.3.
        const float ramp = static_cast<float>(block % 64) / 63.0f;
        for (size_t i = 0; i < filters.size(); ++i)
        {
            // Block plus index modulo 59 gives every filter a new mode in every block: filter 0
            // runs through 0, 1, 2 up to 58 and starts again at 0, while its neighbour is one mode
            // ahead.
            auto settings =
                settingsFor(static_cast<int>((static_cast<size_t>(block) + i) % 59), 200.0f + 6000.0f * ramp,
                            0.9f * ramp - 0.2f, 2.0f * ramp - 1.0f, 0.3f * ramp);
            // Every 97th block applies the settings at once, so the jumping path is counted as
            // well as the ramping one.
            filters[i]->updateSettings(settings, block % 97 == 0);
            for (int n = 0; n < blockSize; ++n)
            {
                float l = noise[static_cast<size_t>(n)], r = -l;
                filters[i]->processSample(l, r);
            }
            filters[i]->resetIfOutputNotFinite();
        }
        // Legato hand-overs between voices, applied at once as a voice does.
        if (block % 5 == 0)
        {
            // Source and destination are never the same filter: that would need 4 x block to be
            // one more than a multiple of 80, which no multiple of 4 is. Block 5, for example,
            // copies filter 16 into filter 35.
            auto& to = *filters[static_cast<size_t>((block * 7) % (2 * voices))];
            to.copyStateFrom(*filters[static_cast<size_t>((block * 3 + 1) % (2 * voices))]);
            to.updateSettings(to.settings, true);
        }
        // The filter effect's block path and the display's snapshot.
        std::copy(noise.begin(), noise.end(), left.begin());
        // processBlock works in place, so both buffers are refilled with noise before each call.
        std::copy(noise.begin(), noise.end(), right.begin());
        effect->updateSettings(settingsFor((block * 13) % 59, 300.0f + 5000.0f * ramp, 0.5f, ramp), false);
        effect->processBlock(left.data(), right.data(), blockSize);
        effect->publishResponse(display);
        filters[0]->publishResponse(display);
        // The view is evaluated only if the read returned something other than 0.
        if (display.read(view) != 0)
        {
            magnitudes.clear();
            for (float f = 20.0f; f < 20000.0f; f *= 1.5f)
            {
                float l = 0.0f, r = 0.0f;
                view.getMagnitude(f, l, r);
                magnitudes.push_back(l);
            }
        }
    }
    EXPECT_EQ(count.count(), 0u);
    // Frees are checked too, because releasing memory on the audio thread can block just as
    // allocating can.
    EXPECT_EQ(count.frees(), 0u);
}

namespace
{
bool subnormal(double x)
{
    return x != 0.0 && std::fpclassify(x) == FP_SUBNORMAL;
}

bool subnormal(float x)
{
    return x != 0.0f && std::fpclassify(x) == FP_SUBNORMAL;
}

// A template, since it serves the cascade's sections, those of the morph filter and the comb bank,
// and the phaser's output filter; it needs no more than a range `sections` whose elements have z1
// and z2.
template <typename Filter> bool sectionsSubnormal(const Filter& filter)
{
    for (const auto& s : filter.sections)
        if (subnormal(s.z1) || subnormal(s.z2))
            return true;
    return false;
}

// Any subnormal number in any signal state of the filter.
bool anySubnormalState(const QXVDorrelFilter& filter)
{
    for (const auto& section : filter.sections)
        if (sectionsSubnormal(section))
            return true;
    for (const auto& section : filter.morphFilter.sections)
        if (sectionsSubnormal(section))
            return true;
    const auto& bank = filter.combBank;
    for (const auto& section : bank.bankFilters)
        if (sectionsSubnormal(section))
            return true;
    // Both comb lines are searched from end to end, which makes this the expensive part of the
    // scan.
    for (const auto* comb : {&bank.combA, &bank.combB})
        for (const float v : comb->delayLine)
            if (subnormal(v))
                return true;
    for (const auto* stages : {&filter.phaser.leftStages, &filter.phaser.rightStages})
        for (const auto& stage : *stages)
            if (subnormal(stage.s1) || subnormal(stage.s2))
                return true;
    return sectionsSubnormal(filter.phaser.outputFilter) || subnormal(filter.phaser.feedbackMemory[0]);
}
} // namespace

// The processor runs every block with flush-to-zero and denormals-are-zero;
// under it a minute of silence after a burst never leaves a subnormal value
// in any state or output (which would make each sample many times slower).
TEST(DorrelFilterRealtime, SilenceAfterABurstLeavesNoSubnormalStateUnderTheProcessorsMode)
{
    // Has to be in place before the first sample is processed and to live until the end of the
    // test; its destructor restores the previous floating-point mode.
    const juce::ScopedNoDenormals noDenormals;
    const float rate = 48000.0f;
    const int blockSize = 512;
    const auto burst = ref::whiteNoise(blockSize, 31, 8.0f);
    // Three cascades (1, 4, 16), three modes between 17 and 37, three from the range 38 to 50, and
    // one phaser mode (54).
    for (const int mode : {1, 4, 16, 18, 23, 31, 38, 46, 50, 54})
    {
        auto filter = configuredFilter(rate, settingsFor(mode, 800.0f, 0.8f, 0.5f));
        std::vector<float> left(static_cast<size_t>(blockSize)), right(left.size());
        // 60 s x 48000 / 512 gives 5625 blocks. The first 20 carry the burst, about 0.21 s, and
        // the rest is silence.
        const int blocks = static_cast<int>(60.0f * rate / blockSize);
        for (int block = 0; block < blocks; ++block)
        {
            // The silence has to be written anew in each block: the buffer still holds the last
            // output, and without the fill the filter would be fed its own tail.
            if (block < 20)
                std::copy(burst.begin(), burst.end(), left.begin());
            else
                std::fill(left.begin(), left.end(), 0.0f);
            std::copy(left.begin(), left.end(), right.begin());
            filter->processBlock(left.data(), right.data(), blockSize);
            for (const float x : left)
                ASSERT_FALSE(subnormal(x)) << "mode " << mode << " block " << block;
            // The output is checked in every block, the states only in every 16th, about 350 times
            // per mode, because a scan walks the whole delay lines.
            if (block % 16 == 0)
            {
                ASSERT_FALSE(anySubnormalState(*filter)) << "mode " << mode << " block " << block;
            }
        }
        EXPECT_FALSE(anySubnormalState(*filter)) << mode;
    }
}
