#pragma once

// The synth node of a whole product engine with its voices, rendered block by
// block: notes, parameters, state values and the amp envelope set from a test,
// the four output channels collected.

#include "engine/EngineTestSupport.h"

#include "constants/QXVParameterNames.h"
#include "managers/modulation/QXVParameter.h"
#include "nodes/QXVADSRNode.h"
#include "nodes/QXVTessalyNode.h"
#include "support/MessageLoop.h"
#include "support/SpectrumMeasure.h"
#include "support/TestWavetables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessaly::test::voice
{
inline int synthRow(const char* name)
{
    int row = 0;
    for (const auto& parameter : QXVParameterNames::synth)
    {
        if (std::strcmp(parameter.name, name) == 0)
            return row;
        ++row;
    }
    ADD_FAILURE() << name;
    return 0;
}

inline double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

struct Rig
{
    explicit Rig(double rate = 48000.0, int block = 512) : sampleRate(rate), blockSize(block)
    {
        runMessageLoopFor(20);
        for (int module = 3; module <= 49; ++module)
            node(module)->prepareToPlay(rate, block);
        // The voices' levels, shapes and spectra are measured on exact cycles.
        handler().installWavetableFrames(1, rampSquareSineFrames());
        synth().prepareToPlay(rate, block);
        // The sine frame of that table, one unison voice, no random start.
        setParameter("Wavetable1Pos", 1.0f);
        setParameter("Wavetable1PhaseRandom", 0.0f);
        setEnvelope(0.001f, 1.0f, 0.1f);
    }

    QXVProcessorNodeBase* node(int module) { return processor.getGraph()->getNode(module); }
    QXVTessalyNode& synth() { return *dynamic_cast<QXVTessalyNode*>(node(52)); }
    QXVTessalyNode_VoiceHandler& handler() { return synth().getVoiceHandler(); }
    QXVADSRNode& amp() { return *dynamic_cast<QXVADSRNode*>(node(7)); }

    void set(const char* key, const juce::var& value) { synth().nodeState.setProperty(key, value, nullptr); }
    void setParameter(const char* name, float plain)
    {
        synth().parameterHandler->parameters[static_cast<size_t>(synthRow(name))]->setPlainValue(plain);
    }
    // Puts a parameter with alternative ranges on one of them (the node state names it too).
    void selectRange(const char* name, int range)
    {
        auto* parameter = synth().parameterHandler->parameters[static_cast<size_t>(synthRow(name))];
        set(parameter->getMappingStateId().toString().toRawUTF8(), range);
        parameter->setTessalyMappingSkipModel(range);
    }
    // The amp envelope's parameters: attack, decay 1 ms, sustain, release, taken up at once.
    void setEnvelope(float attack, float sustain, float release)
    {
        auto& rows = amp().parameterHandler->parameters;
        rows[QXVADSRNode::attackRow]->setPlainValue(attack);
        rows[QXVADSRNode::decayRow]->setPlainValue(0.001f);
        rows[QXVADSRNode::sustainRow]->setPlainValue(sustain);
        rows[QXVADSRNode::releaseRow]->setPlainValue(release);
        amp().refreshParameterValues();
        amp().updateEnvelopeSettings(true);
    }

    void noteOn(int note, int channel = 1)
    {
        midi.addEvent(juce::MidiMessage::noteOn(channel, note, 0.8f), 0);
    }
    void noteOff(int note, int channel = 1) { midi.addEvent(juce::MidiMessage::noteOff(channel, note), 0); }
    void pitchWheel(int channel, int value)
    {
        midi.addEvent(juce::MidiMessage::pitchWheel(channel, value), 0);
    }

    // Renders `samples` in blocks; channel c of the output appended to out[c].
    void render(int samples, int block = 0)
    {
        block = block > 0 ? block : blockSize;
        juce::AudioBuffer<float> buffer(synth().getTotalNumOutputChannels(), block);
        for (int done = 0; done < samples; done += block)
        {
            const int n = std::min(block, samples - done);
            buffer.setSize(buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            synth().processBlock(buffer, midi);
            midi.clear();
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i < n; ++i)
                    out[static_cast<size_t>(c)].push_back(buffer.getSample(c, i));
        }
    }
    void clearOutput()
    {
        for (auto& channel : out)
            channel.clear();
    }
    int activeVoices()
    {
        int active = 0;
        for (auto* voice : handler().voices)
            active += voice->isActive() ? 1 : 0;
        return active;
    }
    // The frequency of the strongest component of channel 0 over 2^15 samples.
    double measuredPitch()
    {
        clearOutput();
        render(1 << 15);
        std::vector<double> signal(out[0].begin(), out[0].end());
        const auto m = spectrum::magnitudes(signal, false, 4);
        const double binHz = sampleRate / static_cast<double>(m.size() * 2 - 2);
        return spectrum::peakBetween(m, binHz, 20.0, sampleRate / 2 - 100.0);
    }
    float maxAbs(int channel, size_t begin, size_t end)
    {
        float m = 0.0f;
        for (size_t i = begin; i < end && i < out[size_t(channel)].size(); ++i)
            m = std::max(m, std::abs(out[size_t(channel)][i]));
        return m;
    }

    TessalyAudioProcessor processor;
    const double sampleRate;
    const int blockSize;
    juce::MidiBuffer midi;
    std::array<std::vector<float>, 4> out;
};
} // namespace tessaly::test::voice
