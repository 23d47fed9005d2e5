#pragma once

#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "dsp/wavetables/QXVClickableWavetable.h"
#include "nodes/QXVEngineNode.h"

#include <array>

// A modulation slot's drawn curve: one curve that the editors draw and whose
// playback gives the global value, and one playhead per voice over the same
// table for the per-voice values. The rate is in Hz or tempo-synced, a level
// scales it, and "TriggerMode" picks free running (0, following the host
// position), restart at each note (1) or one pass per note (2). The points
// and the grid live in the node state.
class QXVSynthClickableEnvelopeNode final : public QXVEngineNode
{
public:
    static constexpr int nodeTypeNumber = 13;
    static constexpr int numVoices = QXVNodeHandler_VoicedMods::maxVoices;

    enum Row
    {
        rateRow = 0,
        levelRow,
        numRows
    };

    enum TriggerMode
    {
        freeRunning = 0,
        retriggered = 1,
        oneShotPerNote = 2
    };

    // A voice's playback of the node's curve.
    struct VoiceCurve
    {
        double phase = 0.0;
        QXVClickableWavetable::PlaybackSettings settings;
    };

    QXVSynthClickableEnvelopeNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    // The curve the editors draw (and the node plays).
    QXVClickableWavetable& getCurve() noexcept { return curve; }
    const VoiceCurve* voiceCurveOf(int voice) const noexcept
    {
        return voice >= 0 && voice < numVoices ? &voiceCurves[static_cast<size_t>(voice)] : nullptr;
    }

    // "TriggerMode" held to 0..2.
    int getTriggerMode() const noexcept;

    // The rate in Hz of a Rate value: the value itself, or for a tempo-synced
    // value the cycle of the inverted sync list entry nearest to it (index 0
    // is 32 bars) at the tempo.
    static double rateInHz(float value, bool tempoSynced, double sampleRate, double bpm) noexcept;

    // Writes the points, grid and "EnvelopeName" into a tree: the node's own
    // state, or a "CurvePreset" tree the editor saves. Not on the audio thread.
    void saveCurveToTree(juce::ValueTree& target) const;
    // Reads a curve from a tree of that form into the drawn curve (bad input
    // gives the default curve, written back into the node state).
    void loadCurveFromTree(const juce::ValueTree& source);

    void writeStateToTree() override;
    void applyStateTree(bool isSessionLoad) override;
    void resyncToHost() override;
    // At rest the curve plays on as a block without note-ons moves it.
    bool restsWhileIdle() const noexcept override;
    void advanceAtRest(int numSamples) noexcept override;
    void onReset(bool positionJumped) override;

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    void installVoiceCallbacks();
    void updateCurveSettings() noexcept;
    void syncPhaseToHost() noexcept;
    void noteStarted(int voice, const QXVVoiceNoteOnState& state) noexcept;
    void advanceVoice(int voice, int numSamples) noexcept;
    VoiceCurve* voiceCurve(int voice) noexcept
    {
        return voice >= 0 && voice < numVoices ? &voiceCurves[static_cast<size_t>(voice)] : nullptr;
    }

    QXVClickableWavetable curve;
    std::array<VoiceCurve, numVoices> voiceCurves{};
    int voiceCurveCount = 0;
    double rateHz = 1.0;
    double preparedRate = 44100.0;
    int triggerModeRow = -1;
    int envelopeNameRow = -1;
};
