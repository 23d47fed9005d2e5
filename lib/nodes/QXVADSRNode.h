#pragma once

#include "dsp/QXVADSR.h"
#include "dsp/QXVNoteLevelModulationInfo.h"
#include "dsp/QXVVoiceNoteOnState.h"
#include "nodes/QXVNodeStub.h"

#include <array>

// Stand-in of an envelope (module 7 and the slot envelopes): its output is
// silent, but it keeps one envelope per voice with the construction settings
// (attack, decay and release 0.1 s, sustain 1, straight curves, level 1) and
// runs them through the per-voice callbacks the synth voices call: note-on
// (retrigger starts the envelope, from 0 when the note starts fresh; without
// retrigger a transferred envelope runs on), note-off, voice cleared, transfer
// and the note-level step, which writes the voice's values.
class QXVADSRNode final : public QXVNodeStub<15, QXVStubOutput::silence>
{
public:
    static constexpr int numVoices = QXVNodeHandler_VoicedMods::maxVoices;

    QXVADSRNode(int moduleNumber, QXVProcessorInterface* processorInterface)
        : QXVNodeStub(moduleNumber, processorInterface)
    {
        for (auto& envelope : envelopes)
            envelope.setParameters(QXVADSRSettings{}, true);
        installVoiceCallbacks();
    }

    // The envelope of a voice index (0..40), or null outside.
    QXVADSR* envelopeOf(int voice) noexcept
    {
        return voice >= 0 && voice < numVoices ? &envelopes[static_cast<size_t>(voice)] : nullptr;
    }

    // Set on module 7 by the voices' prepare: the node plays the voices' amp envelope.
    bool isAmpEnvelope = false;
    std::array<QXVADSR, numVoices> envelopes;

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override
    {
        QXVNodeStub::prepareNode(sampleRate, maximumBlockSize);
        for (auto& envelope : envelopes)
        {
            envelope.prepare(static_cast<float>(sampleRate), static_cast<float>(maximumBlockSize));
            envelope.setParameters(envelope.settings, true);
        }
    }

private:
    void installVoiceCallbacks()
    {
        auto& voices = *voicedModsHandler;
        voices.onNoteStarted = [this](int voice, const juce::MPENote&, const QXVVoiceNoteOnState& state)
        {
            if (auto* envelope = envelopeOf(voice); envelope != nullptr && state.retrigger)
                envelope->noteOn(state.startsFresh);
        };
        voices.onNoteReleased = [this](int voice, const juce::MPENote&)
        {
            if (auto* envelope = envelopeOf(voice))
                envelope->noteOff();
        };
        voices.onVoiceStopped = [this](int voice, const juce::MPENote&)
        {
            if (auto* envelope = envelopeOf(voice))
                envelope->stop();
        };
        voices.onCopyVoiceState = [this](int from, int to)
        {
            auto* source = envelopeOf(from);
            auto* target = envelopeOf(to);
            if (source != nullptr && target != nullptr && source != target)
                target->copyStateFrom(*source);
        };
        voices.onAdvanceVoice = [this](int voice, const QXVNoteLevelModulationInfo& info)
        {
            auto* envelope = envelopeOf(voice);
            if (envelope == nullptr)
                return;
            const float value = envelope->updateParameters(juce::jmax(0, info.numSamples));
            auto& handler = *voicedModsHandler;
            const auto v = static_cast<size_t>(voice);
            if (v < handler.voiceValues.size())
                handler.voiceValues[v] = value;
            if (v < handler.lastVoiceValues.size())
                handler.lastVoiceValues[v] = value;
        };
    }
};
