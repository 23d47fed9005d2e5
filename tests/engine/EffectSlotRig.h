#pragma once

// The whole processor driven as a host drives it (48 kHz, blocks of 512, a
// transport at 120 bpm), the default sound with an effect in slot A, each
// note's random start phase off so that two takes compare. Message thread.

#include "TessalyAudioProcessor.h"
#include "graph/QXVAudioGraphManager.h"
#include "graph/QXVProcessorGroup.h"
#include "managers/modulation/QXVParameter.h"
#include "managers/modulation/QXVParameterManager.h"
#include "nodes/QXVEffectNode.h"
#include "parameters/QXVParameterTable.h"
#include "support/HostSimulator.h"
#include "support/MessageLoop.h"

#include <algorithm>
#include <vector>

namespace tessaly::test::engine
{
struct EffectSlotRig
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    // `position`: the member of slot A to switch on, 0 for none (the slot stays bypassed).
    explicit EffectSlotRig(int position) : host(processor, rate, blockSize)
    {
        playHead.setBpm(120.0);
        host.setPlayHead(&playHead);
        runMessageLoopFor(20);
        host.prepare();
        if (position > 0)
        {
            auto* slot = graph().getProcessorGroup(QXVProcessorGroupIds::firstEffectSlot);
            slot->setActiveSlot(position);
            slot->setBypassed(false);
            effect = dynamic_cast<QXVEffectNode*>(graph().getNode(slot->getSelectedNodeModuleNumber()));
        }
        for (int g = 0; g < 1533; ++g)
        {
            const auto definition = getParameterDefinition(g);
            if (definition.moduleNumber == 52 && definition.localName == "Wavetable1PhaseRandom")
                processor.getParameterManager()->getParameter(g)->setValue(0.0f);
        }
        runMessageLoopFor(50);
    }

    QXVAudioGraphManager& graph() { return *processor.getGraph(); }

    // One block with `events` at its start; its two output channels go on to `output`.
    void block(const std::vector<juce::MidiMessage>& events = {})
    {
        auto& midi = host.midi();
        midi.clear();
        for (const auto& e : events)
            midi.addEvent(e, 0);
        host.runBlock(blockSize);
        const auto& out = host.lastBlock();
        const int first = out.getNumChannels() - 2;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* data = out.getReadPointer(std::max(0, first) + ch);
            output[static_cast<size_t>(ch)].insert(output[static_cast<size_t>(ch)].end(), data,
                                                   data + out.getNumSamples());
        }
    }

    // A note of `blocks` blocks, then `silence` blocks.
    void note(int blocks, int silence)
    {
        block({juce::MidiMessage::noteOn(1, 60, 0.8f)});
        for (int i = 1; i < blocks; ++i)
            block();
        block({juce::MidiMessage::noteOff(1, 60)});
        for (int i = 0; i < silence; ++i)
            block();
    }

    TessalyAudioProcessor processor;
    FakePlayHead playHead;
    HostSimulator host;
    QXVEffectNode* effect = nullptr; // slot A's member, when one was switched on
    std::vector<std::vector<float>> output = std::vector<std::vector<float>>(2);
};
} // namespace tessaly::test::engine
