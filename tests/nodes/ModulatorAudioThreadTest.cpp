// The modulators and the voices that call them on the audio thread: every
// modulator node's block and then the synth node's, 40 voices, the fastest
// control setting, random notes in poly, mono and legato play, blocks of 1,
// 64, 512, 4096 samples and of random length, at three rates. Nothing may
// allocate, and a modulator whose lock another thread holds does not hold up
// the block.

#include "ModulatorFrameDriver.h"
#include "engine/EngineTestSupport.h"

#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace tessaly::test;

TEST(ModulatorAudioThread, RandomNotesOverEveryModulatorAllocateNothing)
{
    runMessageLoopFor(20);
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        TessalyAudioProcessor processor;
        constexpr int largest = 4096;
        ModulatorFrameDriver frame(processor, rate, largest, 0);
        auto& synth = frame.synth;

        juce::Random random(static_cast<juce::int64>(rate));
        const struct
        {
            int voices;
            bool legato;
        } modes[] = {{40, false}, {1, false}, {1, true}, {40, true}};
        const int lengths[] = {1, 64, 512, 4096, 0};

        std::size_t allocations = 0;
        for (int burst = 0; burst < 12; ++burst)
        {
            const auto& mode = modes[burst % std::size(modes)];
            synth.nodeState.setProperty("MaxNumVoices", mode.voices, nullptr);
            synth.nodeState.setProperty("LegatoModeActive", mode.legato, nullptr);
            for (int block = 0; block < 6; ++block)
            {
                int length = lengths[(burst + block) % std::size(lengths)];
                length = length > 0 ? length : 1 + random.nextInt(largest);
                frame.randomNotes(random, length);
                const ScopedAllocationCount count;
                frame.render(length);
                allocations += count.count();
            }
        }
        EXPECT_EQ(allocations, 0u);
    }
}

TEST(ModulatorAudioThread, HeldModulatorLockDoesNotHoldUpTheBlock)
{
    runMessageLoopFor(20);
    TessalyAudioProcessor processor;
    auto* envelope = processor.getGraph()->getNode(8);
    envelope->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(envelope->getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;

    std::promise<void> locked, done;
    std::thread holder(
        [&]
        {
            const juce::ScopedLock hold(envelope->getCallbackLock());
            locked.set_value();
            done.get_future().wait();
        });
    locked.get_future().wait();
    buffer.setSample(0, 0, 1.0f);
    envelope->processBlock(buffer, midi); // returns at once with a silent output
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);
    done.set_value();
    holder.join();
}
