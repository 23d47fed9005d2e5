#pragma once

// One modulator node on its own with the voice side played by hand: a note
// start, release, stop and control period call the node's per-voice
// callbacks in the order the synth voices use, and a
// block runs the node's own processing and returns its output channel 0.

#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "graph/QXVNodeHandler_Parameters.h"
#include "graph/QXVProcessorNodeBase.h"
#include "managers/modulation/QXVParameter.h"
#include "parameters/QXVParameterTable.h"
#include "support/FakeProcessorInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaly::test
{
// A note as an MPE voice holds it.
inline juce::MPENote makeNote(int noteNumber, int velocity14 = 8192)
{
    juce::MPENote note(2, noteNumber, juce::MPEValue::from14BitInt(velocity14), juce::MPEValue::centreValue(),
                       juce::MPEValue::minValue(), juce::MPEValue::centreValue());
    return note;
}

template <typename Node> struct ModulatorVoiceDriver
{
    // The node at `module`, its parameter rows registered from the table at
    // the global indexes given (none for a node without rows), 41 voices, prepared.
    explicit ModulatorVoiceDriver(int module, std::vector<int> rowIndexes = {}, double rate = 48000.0,
                                  int blockSize = 512)
        : node(module, &processor)
    {
        for (size_t r = 0; r < rowIndexes.size(); ++r)
        {
            parameters.push_back(std::make_unique<QXVParameter>(&processor, rowIndexes[r],
                                                                getParameterDefinition(rowIndexes[r])));
            node.parameterHandler->registerParameter(static_cast<int>(r), parameters.back().get(), cache);
        }
        node.voicedModsHandler->setVoiceCount(QXVNodeHandler_VoicedMods::maxVoices);
        node.prepareToPlay(rate, blockSize);
        audio.setSize(
            std::max(1, std::max(node.getTotalNumInputChannels(), node.getTotalNumOutputChannels())),
            blockSize);
    }

    QXVNodeHandler_VoicedMods& mods() { return *node.voicedModsHandler; }
    QXVParameter& parameter(int row) { return *parameters[static_cast<size_t>(row)]; }

    // One block of the node; its output channel 0 (constant over the block).
    float block(int n = 512)
    {
        audio.setSize(audio.getNumChannels(), n, false, false, true);
        audio.clear();
        node.processBlock(audio, midi);
        midi.clear();
        return audio.getSample(0, 0);
    }

    // A note start on voice v with the given state (the previous voice filled in).
    void noteOn(int v, const juce::MPENote& note, QXVVoiceNoteOnState state = {})
    {
        auto& m = mods();
        if (state.previousVoiceIndex < 0)
            state.previousVoiceIndex = previous < 0 ? 0 : previous;
        m.activeVoices.set(static_cast<size_t>(v));
        m.voiceOrder.moveToEnd(v);
        m.voiceStartValues[static_cast<size_t>(v)] = m.lastVoiceValues[static_cast<size_t>(v)] =
            m.voiceValues[static_cast<size_t>(v)] = m.idleValue;
        m.onNoteStarted(v, note, state);
        previous = v;
    }
    void release(int v, const juce::MPENote& note) { mods().onNoteReleased(v, note); }
    void stop(int v, const juce::MPENote& note)
    {
        mods().voiceOrder.remove(v);
        mods().lastStoppedVoice = v;
        mods().onVoiceStopped(v, note);
    }
    // One control period of n samples on voice v; the voice value it leaves.
    float advance(int v, const juce::MPENote& note, int n = 8)
    {
        QXVNoteLevelModulationInfo info;
        info.numSamples = n;
        info.note = note;
        mods().onAdvanceVoice(v, info);
        return mods().voiceValues[static_cast<size_t>(v)];
    }
    float value(int v) { return mods().voiceValues[static_cast<size_t>(v)]; }
    float input(int v) { return mods().voiceInputValues[static_cast<size_t>(v)]; }
    float start(int v) { return mods().voiceStartValues[static_cast<size_t>(v)]; }

    void set(const char* key, const juce::var& value) { node.nodeState.setProperty(key, value, nullptr); }

    FakeProcessorInterface processor;
    QXVModulationIdCache cache;
    std::vector<std::unique_ptr<QXVParameter>> parameters;
    Node node;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    int previous = -1;
};
} // namespace tessaly::test
