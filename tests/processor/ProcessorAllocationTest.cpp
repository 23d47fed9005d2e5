// The audio path allocates nothing once prepared: counted over every
// allocation the audio thread makes while it processes blocks with MIDI in
// and out, a playing transport and each oversampling setting.

#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{

// One row of the table. The prepared and the sent block length are separate so that a row can send
// longer blocks than the processor was prepared for, such as 1000 samples against 256.
struct AllocationCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    int oversampling;
    int preparedBlock;
    int hostBlock;
    bool bypassed;
};

class AudioThreadAllocation : public ::testing::TestWithParam<AllocationCase>
{
};
TEST_P(AudioThreadAllocation, BlocksAllocateNothingAfterPrepare)
{
    const auto& c = GetParam();
    ProcessorRig rig({48000.0, c.preparedBlock, c.hostBlock, c.oversampling, 5, 64});
    rig.processor.setOutputClampEnabled(true);
    rig.host.input = [](int ch, juce::int64 p)
    { return ch == 0 ? 0.25f * static_cast<float>(p % 100) / 100.0f : 0.1f; };
    // Queues 1600 events before counting starts. The longest run reaches 60 x 3000 = 180000 graph
    // samples, so the events can't run out before the last block.
    for (juce::int64 g = 0; g < 400000; g += 250)
        rig.node.emitAt(MidiEventAt::noteOn(g, 60 + static_cast<int>(g % 12)));

    FakePlayHead playHead;
    playHead.setPlaying(true);
    playHead.setBpm(128.0);
    playHead.setTimeInSamples(0);
    rig.host.setPlayHead(&playHead);
    rig.host.bypassed = c.bypassed;

    std::size_t allocations = 0;
    int processed = 0;
    {
        // Created after the rig, the play head and the event list, whose own allocations therefore
        // stay out of the count.
        const ScopedAllocationCount counter;
        for (int b = 0; b < 60; ++b)
        {
            auto& midi = rig.host.midi();
            midi.clear();
            // The three events sit on the first, middle and last sample: 0, 256 and 511 for a
            // block of 512. They are added inside the counted scope, so the buffer must already
            // have room for them.
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), c.hostBlock / 2);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, b % 128), c.hostBlock - 1);
            if (b == 30)
                playHead.setTimeInSamples(480000); // a jump resets the graph
            processed += rig.host.runBlock(c.hostBlock) ? 1 : 0;
        }
        // Read while the counter still exists, but checked after its scope so that the test
        // framework's allocations can't be counted.
        allocations = counter.count();
    }

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(processed, 60);
    if (!c.bypassed)
    {
        // The loop sends 60 x 3 = 180 events, so the limit allows for a few not having arrived.
        EXPECT_GT(rig.node.getReceivedMidi().size(), 100u) << "the MIDI path was exercised";
        EXPECT_EQ(rig.node.numResets.load(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioThreadAllocation,
    ::testing::Values(AllocationCase{"no_oversampling", 0, 512, 512, false},
                      AllocationCase{"twice", 1, 512, 512, false},
                      AllocationCase{"four_times_small_blocks", 2, 64, 64, false},
                      AllocationCase{"host_block_larger_than_prepared", 1, 256, 1000, false},
                      AllocationCase{"larger_block_no_oversampling", 0, 128, 3000, false},
                      AllocationCase{"bypassed", 1, 512, 512, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(AllocationCounter, SeesTheAllocationsItIsMeantToCatch)
{
    // The counter must see a growing MIDI buffer (the framework allocates with
    // realloc) and a plain new; else a zero above proves nothing.
    juce::MidiBuffer midi;
    std::size_t counted = 0;
    {
        const ScopedAllocationCount counter;
        for (int i = 0; i < 200; ++i)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), i);
        // Two allocations by itself: the vector object and its 1000 integers.
        auto vector = std::make_unique<std::vector<int>>(1000);
        counted = counter.count();
    }
    EXPECT_GE(counted, 2u);

    // Other threads are not counted.
    std::size_t countedHere = 0;
    {
        const ScopedAllocationCount counter;
        // Joined before the count is read, so its 200 allocations have all happened by then, far
        // above the bound of 10.
        std::thread(
            []
            {
                for (int i = 0; i < 100; ++i)
                {
                    auto other = std::make_unique<std::vector<int>>(1000);
                    juce::ignoreUnused(other);
                }
            })
            .join();
        countedHere = counter.count();
    }
    EXPECT_LT(countedHere, 10u) << "only the thread's own start-up on this side";
}
} // namespace
