// Every modulator feeding the synth node on the audio thread: the macros,
// LFOs and curves wired into a synth parameter (so the voices advance them),
// MPE mode on, 40 voices at the fastest control setting, random notes with
// pitch bend, mod wheel and pressure, blocks of 1 to 4096 samples. Nothing
// may allocate.

#include "engine/EngineTestSupport.h"

#include "managers/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly::test;

TEST(ModulatorAudioThread, EveryModulatorRoutedToTheSynthAllocatesNothing)
{
    runMessageLoopFor(20);
    TessalyAudioProcessor processor;
    auto* graph = processor.getGraph();
    auto& synth = *dynamic_cast<QXVTessalyNode*>(graph->getNode(52));

    int firstInput = -1;
    for (auto* parameter : synth.parameterHandler->parameters)
        if (parameter != nullptr && parameter->isModulatable())
        {
            firstInput = parameter->getModInputChannel();
            break;
        }
    ASSERT_GE(firstInput, 0);
    for (int module = 3; module <= 49; ++module)
    {
        const int type = graph->getNode(module)->nodeType;
        if (type == 13 || type == 16 || type == 17)
        {
            graph->addConnection(module, 0, 52, firstInput + module - 3, false);
            ASSERT_TRUE(graph->getNode(module)->modOutFeedsSynth.load()) << module;
        }
    }
    // Every LFO retriggered with a fade, every macro at a value.
    for (int slot = 0; slot < 9; ++slot)
    {
        graph->getNode(9 + 4 * slot)->nodeState.setProperty("TriggerMode", slot % 3, nullptr);
        graph->getNode(9 + 4 * slot)->nodeState.setProperty("TriggerFade", 20.0 + slot, nullptr);
    }
    synth.nodeState.setProperty("MPEKeyModsActive", true, nullptr);
    synth.nodeState.setProperty("VoiceControlRate", 0, nullptr);

    constexpr int largest = 4096;
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int module = 3; module <= 49; ++module)
    {
        graph->getNode(module)->prepareToPlay(48000.0, largest);
        buffers.emplace_back(std::max(graph->getNode(module)->getTotalNumInputChannels(), 1), 1);
        buffers.back().setSize(buffers.back().getNumChannels(), largest, false, false, true);
    }
    synth.prepareToPlay(48000.0, largest);

    juce::Random random(37);
    juce::AudioBuffer<float> out(synth.getTotalNumOutputChannels(), largest);
    juce::MidiBuffer midi, keyboard;
    midi.ensureSize(8192);
    keyboard.ensureSize(1024);
    const int lengths[] = {1, 7, 64, 512, 4096, 0};
    std::size_t allocations = 0;
    for (int block = 0; block < 120; ++block)
    {
        int length = lengths[block % std::size(lengths)];
        length = length > 0 ? length : 1 + random.nextInt(largest);
        midi.clear();
        keyboard.clear();
        for (int e = random.nextInt(16); e > 0; --e)
        {
            const int channel = 2 + random.nextInt(14);
            const int at = random.nextInt(length);
            switch (random.nextInt(6))
            {
            case 0:
            case 1:
                midi.addEvent(juce::MidiMessage::noteOn(channel, 36 + random.nextInt(48), 0.2f + random.nextFloat() * 0.8f), at);
                break;
            case 2:
                midi.addEvent(juce::MidiMessage::noteOff(channel, 36 + random.nextInt(48), 0.5f), at);
                break;
            case 3:
                midi.addEvent(juce::MidiMessage::pitchWheel(channel, random.nextInt(16384)), at);
                break;
            case 4:
                midi.addEvent(juce::MidiMessage::channelPressureChange(channel, random.nextInt(128)), at);
                break;
            default:
                midi.addEvent(juce::MidiMessage::controllerEvent(channel, 74, random.nextInt(128)), at);
                break;
            }
        }
        keyboard.addEvent(juce::MidiMessage::pitchWheel(1, random.nextInt(16384)), 0);
        keyboard.addEvent(juce::MidiMessage::controllerEvent(1, 1, random.nextInt(128)), 0);

        out.setSize(out.getNumChannels(), length, false, false, true);
        const ScopedAllocationCount count;
        for (int module = 3; module <= 49; ++module)
        {
            auto& buffer = buffers[static_cast<size_t>(module - 3)];
            buffer.setSize(buffer.getNumChannels(), length, false, false, true);
            graph->getNode(module)->processBlock(buffer, module >= 44 ? keyboard : midi);
        }
        synth.processBlock(out, midi);
        allocations += count.count();
    }
    EXPECT_EQ(allocations, 0u);
}
