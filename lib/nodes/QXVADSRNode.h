#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/modulators/QXVADSR.h"
#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "nodes/QXVEngineNode.h"

#include <array>
#include <atomic>

// The envelope modulator: the amp envelope (module 7) and the envelopes of the
// nine modulation slots. One envelope per synth voice, driven by the voices'
// callbacks, and one of the node's own, which follows the newest note and
// gives the global value: in mono play its value, in poly play the largest of
// it and the sounding voices (the smallest for a slot envelope with a negative
// level). The settings follow the nine parameter rows every block (ramped)
// and apply at once at each note start and at a resync.
class QXVADSRNode final : public QXVEngineNode
{
public:
    static constexpr int nodeTypeNumber = 15;
    static constexpr int numVoices = QXVNodeHandler_VoicedMods::maxVoices;

    // Parameter rows of the node.
    enum Row
    {
        attackRow = 0,
        attackCurveRow,
        holdRow,
        decayRow,
        decayCurveRow,
        sustainRow,
        releaseRow,
        releaseCurveRow,
        levelRow,
        numRows
    };

    // What the envelope editor draws, published at the end of every block.
    struct DisplayRecord
    {
        int stage = QXVADSR::idle;
        int position = 0;
        int attackSamples = 0;
        int holdSamples = 0;
        int decaySamples = 0;
        int releaseSamples = 0;
        float level = 0.0f;
        int newestVoice = 0;
        bool mono = false;
        bool showsNodeEnvelope = true;
    };

    QXVADSRNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    // The envelope of a voice index (0..40), or null outside.
    QXVADSR* envelopeOf(int voice) noexcept
    {
        return voice >= 0 && voice < numVoices ? &envelopes[static_cast<size_t>(voice)] : nullptr;
    }
    const QXVADSR* envelopeOf(int voice) const noexcept
    {
        return voice >= 0 && voice < numVoices ? &envelopes[static_cast<size_t>(voice)] : nullptr;
    }

    // Takes the parameter values (and "EnvelopeMode") into `settings` and
    // hands them to every envelope: ramped, or at once with force. Without
    // force nothing happens while they stand as stored. Synced time rows are
    // converted to seconds at the node's tempo first.
    void updateEnvelopeSettings(bool force) noexcept;

    // "EnvelopeMode" of the node state, held to 0..2.
    int getEnvelopeMode() const noexcept;

    // Any thread: the last published display record.
    DisplayRecord getDisplayRecord() const noexcept;

    // Each voice's envelope level (0..1; 0 for an idle voice), published at
    // the end of every block (also blocks skipped at rest).
    struct VoiceLevelRecord
    {
        std::array<float, numVoices> level{};
    };
    // Audio thread: publishes the voices' present levels (allocation- and lock-free).
    void publishVoiceLevels() noexcept;
    // Any thread: the latest whole record; returns its publication number (0: none yet).
    std::uint64_t readVoiceLevels(VoiceLevelRecord& out) const noexcept { return voiceLevels.read(out); }

    juce::String getModuleDisplayName() override;
    void resyncToHost() override;
    // At rest every envelope is idle: the output stands.
    bool restsWhileIdle() const noexcept override;
    void advanceAtRest(int numSamples) noexcept override
    {
        repeatOutputLevels(numSamples);
        publishVoiceLevels();
    }

    // Set on module 7 by the voices' prepare: the node plays the voices' amp envelope.
    bool isAmpEnvelope = false;
    QXVADSRSettings settings;
    bool monoMode = false;
    bool legatoMode = false;
    int lastNoteOnVoice = 0;
    bool releasePending = false;
    // The voices' envelopes; the first `voiceEnvelopeCount` follow the settings.
    std::array<QXVADSR, numVoices> envelopes;
    int voiceEnvelopeCount = 0;
    QXVADSR nodeEnvelope;

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    void installVoiceCallbacks();
    void noteStarted(int voice, const QXVVoiceNoteOnState& state) noexcept;
    void noteReleased(int voice) noexcept;
    void voiceStopped(int voice) noexcept;
    void advanceVoice(int voice, int numSamples) noexcept;
    void copyVoiceState(int from, int to) noexcept;
    void resetVoices() noexcept;
    int newestVoice() const noexcept;
    void publishDisplayRecord() noexcept;
    static void setIdle(QXVADSR& envelope) noexcept;

    // The envelope the editor follows in poly play; audio thread only.
    QXVADSR* displayedEnvelope = nullptr;
    int envelopeModeRow = -1;
    float preparedRate = 44100.0f;
    float preparedBlockSize = 512.0f;

    // The display record as relaxed atomics under a sequence count (odd while written).
    struct PublishedRecord
    {
        std::atomic<unsigned> sequence{0};
        std::atomic<int> stage{0}, position{0}, attackSamples{0}, holdSamples{0}, decaySamples{0},
            releaseSamples{0}, newestVoice{0};
        std::atomic<float> level{0.0f};
        std::atomic<bool> mono{false}, showsNodeEnvelope{true};
    };
    PublishedRecord published;
    QXVPublishedSnapshot<VoiceLevelRecord> voiceLevels;
};
