#pragma once

// The modulators (modules 3 to 49) and the synth node of a constructed
// processor, prepared for blocks of up to `largest` samples and rendered the
// way the graph renders them: every modulator's block, then the synth node's
// with the block's MIDI. Buffers are sized once; a block allocates nothing of
// the driver's own.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVTessalyNode.h"

#include <vector>

namespace tessaly::test
{
struct ModulatorFrameDriver
{
    ModulatorFrameDriver(TessalyAudioProcessor& processor, double rate, int largest, int controlSetting)
        : graph(*processor.getGraph()), synth(*dynamic_cast<QXVTessalyNode*>(graph.getNode(52)))
    {
        for (int module = 3; module <= 49; ++module)
        {
            graph.getNode(module)->prepareToPlay(rate, largest);
            // Grown once by setSize, as the blocks size it (the constructor rounds the channel list
            // differently).
            buffers.emplace_back(std::max(graph.getNode(module)->getTotalNumInputChannels(), 1), 1);
            buffers.back().setSize(buffers.back().getNumChannels(), largest, false, false, true);
        }
        synth.nodeState.setProperty("VoiceControlRate", controlSetting, nullptr);
        synth.prepareToPlay(rate, largest);
        out.setSize(synth.getTotalNumOutputChannels(), largest);
        midi.ensureSize(4096);
        none.ensureSize(16);
    }

    // Up to 11 random note-ons and note-offs on MPE channels 2 to 15 within the block.
    void randomNotes(juce::Random& random, int length)
    {
        midi.clear();
        for (int e = random.nextInt(12); e > 0; --e)
        {
            const int channel = 2 + random.nextInt(14);
            const int note = 36 + random.nextInt(48);
            midi.addEvent(random.nextInt(3) > 0 ? juce::MidiMessage::noteOn(channel, note, 0.8f)
                                                : juce::MidiMessage::noteOff(channel, note),
                          random.nextInt(length));
        }
    }

    void render(int length)
    {
        out.setSize(out.getNumChannels(), length, false, false, true);
        for (int module = 3; module <= 49; ++module)
        {
            auto& buffer = buffers[static_cast<size_t>(module - 3)];
            buffer.setSize(buffer.getNumChannels(), length, false, false, true);
            graph.getNode(module)->processBlock(buffer, none);
        }
        synth.processBlock(out, midi);
    }

    // The first modulation input channel of the synth node (-1 when none).
    int synthModInput() const
    {
        for (auto* parameter : synth.parameterHandler->parameters)
            if (parameter != nullptr && parameter->isModulatable())
                return parameter->getModInputChannel();
        return -1;
    }

    QXVAudioGraphManager& graph;
    QXVTessalyNode& synth;
    std::vector<juce::AudioBuffer<float>> buffers;
    juce::AudioBuffer<float> out;
    juce::MidiBuffer midi, none;
};
} // namespace tessaly::test
