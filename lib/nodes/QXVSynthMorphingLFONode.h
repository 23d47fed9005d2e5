#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/modulators/QXVMorphingLFO.h"
#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "nodes/QXVEngineNode.h"
#include "parameters/QXVValueConversions.h"

#include <array>

// A modulation slot's morphing LFO: one LFO of the node's own for the global
// value and one per voice. Rate in Hz or tempo-synced, a morphing or picked
// shape, randomize and level from the four parameter rows; "TriggerMode"
// chooses free running (every voice follows the global LFO, whose phase
// follows the host position), retriggered at each note, or one cycle per
// note; "TriggerFade" fades in or out after each retrigger.
class QXVSynthMorphingLFONode final : public QXVEngineNode
{
public:
    static constexpr int nodeTypeNumber = 17;
    static constexpr int maxVoices = QXVNodeHandler_VoicedMods::maxVoices;

    enum Row
    {
        rateRow = 0,
        shapeRow,
        randomizeRow,
        levelRow,
        numRows
    };

    enum TriggerMode
    {
        freeRunning = 0,
        retriggered = 1,
        oneShot = 2
    };

    QXVSynthMorphingLFONode(int moduleNumber, QXVProcessorInterface* processorInterface);

    int getTriggerMode() const noexcept;
    // The rate in Hz at the node's tempo; the fade time in seconds (negative:
    // a fade-out), 0 in free running.
    float getRateHz() noexcept;
    double getFadeSeconds() noexcept;

    // Pushes the parameter values, the trigger settings and the tempo into every LFO.
    void updateLfoSettings() noexcept;
    // Free running only: the phase that the host position gives, in every LFO.
    void syncPhaseToHost() noexcept;
    // The global LFO's last shape output through its level, times its fade gain.
    float globalValue() const noexcept;

    QXVMorphingLFO& voiceLfo(int voice) noexcept { return voiceLfos[static_cast<size_t>(voice)]; }
    static bool isVoice(int voice) noexcept { return voice >= 0 && voice < maxVoices; }

    // A phase wrapped by an LFO's rule: a one-shot LFO keeps a whole cycle
    // other than 0 at 1, a looping one stays below 1.
    static double wrapPhase(double phase, const QXVMorphingLFO& lfo) noexcept;

    void resyncToHost() override;
    void onReset(bool positionJumped) override;
    // At rest the global LFO runs on as a block without note-ons moves it.
    bool restsWhileIdle() const noexcept override;
    void advanceAtRest(int numSamples) noexcept override;

    // What the LFO display draws of the global LFO, published at the end of
    // every block (and every block skipped at rest) without allocating.
    struct DisplaySnapshot
    {
        double phase = 0.0;
        double phaseOffset = 0.0;
        float lastShapeValue = 0.5f;
        float level = 1.0f;
        float shape = 0.0f;
        float randomize = 0.0f;
        float fadeGain = 1.0f;
        int singleShapeType = 0;
        int playbackMode = 0;
        int fadeLength = 0;
        int fadeCounter = 0;
        bool singleShapeMode = false;
        bool fadeActive = false;
        bool fadeOut = false;
        std::int64_t segment = 0;
        QXVLevelRing nextLevelsA, nextLevelsB, previousLevelsA, previousLevelsB;
    };
    // Any thread: the latest snapshot into `out`; its publication number, 0
    // (out untouched) before the first block.
    std::uint64_t readDisplaySnapshot(DisplaySnapshot& out) const noexcept
    {
        return displaySnapshot.read(out);
    }
    std::uint64_t getDisplayPublicationNumber() const noexcept
    {
        return displaySnapshot.getPublicationNumber();
    }
    // Puts a snapshot into an LFO of the reader's own, whose const shape
    // functions then give the published shape.
    static void applySnapshot(const DisplaySnapshot& snapshot, QXVMorphingLFO& lfo) noexcept;
    // Audio thread: publishes the global LFO as it stands.
    void publishDisplaySnapshot() noexcept;

    QXVMorphingLFO globalLfo;
    std::array<QXVMorphingLFO, maxVoices> voiceLfos;
    int voiceLfoCount = 0;

protected:
    void prepareNode(double sampleRate, int maximumBlockSize) override;
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

private:
    void installVoiceCallbacks();
    void applySettings(QXVMorphingLFO& lfo, float rate, double fadeSeconds, bool pickedShape,
                       int mode) noexcept;
    void noteStarted(int voice, const QXVVoiceNoteOnState& state) noexcept;
    void advanceVoice(int voice, int numSamples) noexcept;
    void copyVoiceState(int from, int to) noexcept;

    int triggerModeRow = -1, phaseOffsetRow = -1, triggerFadeRow = -1;

    // What updateLfoSettings last gave the voices' LFOs.
    struct AppliedSettings
    {
        float rate = 0.0f;
        double fade = 0.0;
        float shape = 0.0f, randomize = 0.0f, level = 0.0f, phaseOffset = 0.0f;
        int mode = 0;
        bool picked = false;
        bool operator==(const AppliedSettings& o) const noexcept
        {
            return rate == o.rate && fade == o.fade && shape == o.shape && randomize == o.randomize &&
                   level == o.level && phaseOffset == o.phaseOffset && mode == o.mode && picked == o.picked;
        }
    };
    AppliedSettings voiceSettings;
    QXVPublishedSnapshot<DisplaySnapshot> displaySnapshot;
    QXVSecondsMemo rateSeconds;
    bool voiceSettingsStale = true;
};
