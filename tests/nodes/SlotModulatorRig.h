#pragma once

// One modulation-slot modulator node on its own (slot 1 unless told), its
// parameter rows registered, 41 voices, prepared; a voice driver that calls
// the per-voice callbacks the way the synth voices do, and a play head whose
// position a test sets.

#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVEngineNode.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <memory>
#include <vector>

namespace tessaly::test
{
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples(timeInSamples);
        info.setBpm(bpm);
        info.setIsPlaying(true);
        return info;
    }
    juce::int64 timeInSamples = 0;
    double bpm = 120.0;
};

template <typename Node> struct SlotModulatorRig
{
    static constexpr int blockSize = 512;

    // firstRow: the global index of the node's row 0.
    SlotModulatorRig(int module, int firstRow, double sampleRate = 48000.0) : node(module, &processor)
    {
        for (int r = 0; r < Node::numRows; ++r)
        {
            parameters.push_back(std::make_unique<QXVParameter>(&processor, firstRow + r,
                                                                getParameterDefinition(firstRow + r)));
            node.parameterHandler->registerParameter(r, parameters.back().get(), cache);
        }
        node.setPlayHead(&playHead);
        node.voicedModsHandler->setVoiceCount(QXVNodeHandler_VoicedMods::maxVoices);
        node.prepareToPlay(sampleRate, blockSize);
        audio.setSize(node.getTotalNumInputChannels(), blockSize);
    }

    QXVParameter& parameter(int row) { return *parameters[static_cast<size_t>(row)]; }
    QXVNodeHandler_VoicedMods& mods() { return *node.voicedModsHandler; }
    void set(int row, float plain, int mapping = -1)
    {
        if (mapping >= 0)
            parameter(row).setTessalyMappingSkipModel(mapping);
        parameter(row).setPlainValue(plain);
    }

    // One block of n samples with `input` on the two audio inputs (a cleared
    // buffer for 0); the value on output channel 0.
    float block(int n = blockSize, float input = 0.0f)
    {
        audio.setSize(audio.getNumChannels(), n, false, false, true);
        audio.clear();
        if (input != 0.0f)
            for (int c = 0; c < juce::jmin(2, audio.getNumChannels()); ++c)
                juce::FloatVectorOperations::fill(audio.getWritePointer(c), input, n);
        node.processBlock(audio, midi);
        return audio.getSample(0, 0);
    }

    // A note start on voice v; a legato continuation copies from the previous voice first.
    void noteOn(int v, bool retrigger = true, int previous = -1)
    {
        QXVVoiceNoteOnState state;
        state.retrigger = retrigger;
        state.startsFresh = retrigger;
        state.previousVoiceActive = previous >= 0;
        state.previousVoiceSounding = previous >= 0;
        state.legatoActive = !retrigger;
        state.previousVoiceIndex = previous;
        auto& m = mods();
        if (previous >= 0 && m.onCopyVoiceState)
            m.onCopyVoiceState(previous, v);
        m.activeVoices.set(static_cast<size_t>(v));
        m.voiceOrder.moveToEnd(v);
        const auto i = static_cast<size_t>(v);
        m.voiceStartValues[i] = m.lastVoiceValues[i] = m.voiceValues[i] = m.idleValue;
        m.onNoteStarted(v, juce::MPENote(), state);
    }
    void stop(int v)
    {
        mods().voiceOrder.remove(v);
        mods().lastStoppedVoice = v;
        mods().onVoiceStopped(v, juce::MPENote());
    }
    // `periods` control periods of `period` samples with the given follower levels; the last value.
    float advance(int v, int periods, int period = 64, float left = 0.0f, float right = 0.0f)
    {
        QXVNoteLevelModulationInfo info;
        info.numSamples = period;
        info.followerLeft = left;
        info.followerRight = right;
        for (int i = 0; i < periods; ++i)
            mods().onAdvanceVoice(v, info);
        return mods().voiceValues[static_cast<size_t>(v)];
    }

    FakeProcessorInterface processor;
    QXVModulationIdCache cache;
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    TestPlayHead playHead;
    Node node;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

// Global row index of a slot's modulator rows: slot n's envelope starts at 13 + 18 (n - 1),
// then LFO (4 rows), drawn curve (2), follower (3).
inline int slotRow(int slot, int offsetInSlot)
{
    return 13 + 18 * (slot - 1) + offsetInSlot;
}
} // namespace tessaly::test
