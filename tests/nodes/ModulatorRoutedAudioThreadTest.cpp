// Every modulator feeding the synth node on the audio thread: the macros,
// LFOs and curves wired into a synth parameter (so the voices advance them),
// MPE mode on, 40 voices at the fastest control setting, random notes with
// per-note pitch bend, pressure and timbre, the keyboard's channel-1 bend
// and mod wheel reaching the MIDI modulators, blocks of 1 to 4096 samples.
// Nothing may allocate.

#include "ModulatorFrameDriver.h"

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

TEST(ModulatorAudioThread, EveryModulatorRoutedToTheSynthInMpeAllocatesNothing)
{
    runMessageLoopFor(20);
    TessalyAudioProcessor processor;
    constexpr int largest = 4096;
    ModulatorFrameDriver frame(processor, 48000.0, largest, 0);
    const int firstInput = frame.synthModInput();
    ASSERT_GE(firstInput, 0);
    for (int module = 3; module <= 49; ++module)
    {
        const int type = frame.graph.getNode(module)->nodeType;
        if (type == 13 || type == 16 || type == 17)
        {
            frame.graph.addConnection(module, 0, 52, firstInput + module - 3, false);
            ASSERT_TRUE(frame.graph.getNode(module)->modOutFeedsSynth.load()) << module;
        }
    }
    // The LFOs in all three trigger modes, with fades.
    for (int slot = 0; slot < 9; ++slot)
    {
        frame.graph.getNode(9 + 4 * slot)->nodeState.setProperty("TriggerMode", slot % 3, nullptr);
        frame.graph.getNode(9 + 4 * slot)->nodeState.setProperty("TriggerFade", 20.0 + slot, nullptr);
    }
    frame.synth.nodeState.setProperty("MPEKeyModsActive", true, nullptr);
    frame.synth.nodeState.setProperty("MaxNumVoices", 40, nullptr);

    juce::Random random(37);
    const int lengths[] = {1, 7, 64, 512, 4096, 0};
    std::size_t allocations = 0;
    for (int block = 0; block < 120; ++block)
    {
        int length = lengths[block % std::size(lengths)];
        length = length > 0 ? length : 1 + random.nextInt(largest);
        frame.randomNotes(random, length);
        for (int e = random.nextInt(8); e > 0; --e)
        {
            const int channel = 2 + random.nextInt(14);
            const int at = random.nextInt(length);
            switch (random.nextInt(3))
            {
            case 0:
                frame.midi.addEvent(juce::MidiMessage::pitchWheel(channel, random.nextInt(16384)), at);
                break;
            case 1:
                frame.midi.addEvent(juce::MidiMessage::channelPressureChange(channel, random.nextInt(128)),
                                    at);
                break;
            default:
                frame.midi.addEvent(juce::MidiMessage::controllerEvent(channel, 74, random.nextInt(128)), at);
                break;
            }
        }
        // What the keyboard-state node hands the modulators: channel 1's bend and wheel.
        frame.none.clear();
        frame.none.addEvent(juce::MidiMessage::pitchWheel(1, random.nextInt(16384)), 0);
        frame.none.addEvent(juce::MidiMessage::controllerEvent(1, 1, random.nextInt(128)), 0);

        const ScopedAllocationCount count;
        frame.render(length);
        allocations += count.count();
    }
    EXPECT_EQ(allocations, 0u);
}
