#pragma once

#include "core/QXVPublishedSnapshot.h"
#include "dsp/modulators/QXVNoteLevelModulationInfo.h"
#include "dsp/modulators/QXVPerVoiceSmoother.h"
#include "dsp/modulators/QXVVoiceNoteOnState.h"
#include "nodes/QXVEngineNode.h"

#include <array>
#include <atomic>
#include <bitset>

// The six MIDI modulation sources (modules 44 to 49): MIDI in, one modulation
// output ("ModOut"), no parameters. Each turns a raw input of 0..1 from the
// notes or controllers into modulation through its response curve (the five
// "Curve..." settings), one value per voice for the voices and one per block
// for the whole instrument. The MIDI passes unchanged; the lift node hands it
// on to the MIDI manipulator.
class QXVMidiModulatorNode : public QXVEngineNode
{
public:
    static constexpr int maxVoices = QXVNodeHandler_VoicedMods::maxVoices;

    QXVMidiModulatorNode(int moduleNumber, int nodeType, const char* name, const char* mpeName,
                         QXVProcessorInterface* processorInterface);

    // The curve's settings as read: range ends in 0..1 (low first), power in -1..1.
    struct Curve
    {
        float start = 0.0f;
        float end = 1.0f;
        float power = 0.0f;
        float low = 0.0f;
        float high = 1.0f;
    };
    Curve getCurve() const noexcept;
    // The response curve of a raw input under the node's present settings.
    float responseCurve(float x) const noexcept { return applyCurve(getCurve(), x); }
    static float applyCurve(const Curve& curve, float x) noexcept;

    // The newest voice: the last to start, or the last stopped when none sounds.
    int newestVoice() const noexcept;

    // Where each voice stands on the curve, as the editor draws it: whether the
    // voice holds a state of this source, its raw input and its curve output
    // (both 0..1), all of one block.
    struct VoiceDisplayRecord
    {
        std::array<float, maxVoices> input{};
        std::array<float, maxVoices> output{};
        std::array<std::uint8_t, maxVoices> active{};
    };
    // Audio thread: publishes the voices' present values (allocation- and lock-free).
    void publishVoiceDisplay() noexcept;
    // Any thread: the latest whole record; returns its publication number (0: none yet).
    std::uint64_t readVoiceDisplay(VoiceDisplayRecord& out) const noexcept { return voiceDisplay.read(out); }
    std::uint64_t getVoiceDisplayPublication() const noexcept { return voiceDisplay.getPublicationNumber(); }

    // The MPE name while the synth's MPE mode is on (message thread).
    juce::String getModuleDisplayName() override;
    void resyncToHost() override;
    // Without MIDI the block value stands (voices move only the voices' values).
    bool restsWhileIdle() const noexcept override
    {
        return rowsAtRest() && voicedModsHandler->voiceOrder.empty();
    }
    void advanceAtRest(int numSamples) noexcept override
    {
        repeatOutputLevels(numSamples);
        publishVoiceDisplay();
    }

protected:
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

    // The node's value for the block, after it has read the block's MIDI.
    virtual float blockValue(const juce::MidiBuffer& midi) noexcept = 0;
    // The value that a resync publishes.
    virtual float resyncValue() noexcept = 0;

    virtual void setNumVoices(int n) noexcept = 0;
    virtual void noteStarted(int voice, const juce::MPENote& note,
                             const QXVVoiceNoteOnState& state) noexcept = 0;
    virtual void noteReleased(int, const juce::MPENote&) noexcept {}
    virtual void voiceStopped(int, const juce::MPENote&) noexcept {}
    virtual void advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept = 0;
    // What a prepare resets besides the sample rate.
    virtual void prepareModulator() noexcept {}

    // The per-voice lists of a note start and of a later update: the raw
    // input and its curve, which they return. A voice outside the lists is ignored.
    float writeStartValues(int voice, float x) noexcept;
    float writeVoiceValues(int voice, float x) noexcept;
    static bool isVoice(int voice) noexcept { return voice >= 0 && voice < maxVoices; }

    // The constructors' last steps: bind the settings, install the voice
    // callbacks, size one output-level history.
    void finishConstruction();

    // A ramp of 12.5 ms starting at x for the voice of a note start.
    void startSmoother(QXVPerVoiceSmoother& smoother, int voice, float x) noexcept;

    float sampleRate = 44100.0f;

private:
    void installVoiceCallbacks();
    void prepareNode(double rate, int maximumBlockSize) override;

    const char* const plainName;
    const char* const mpeName;
    // The curve's cached settings (owned by the cached state set, never null).
    const QXVCachedFloat *curveStart, *curveEnd, *curvePower;
    const QXVCachedInt *curveMin, *curveMax;
    QXVPublishedSnapshot<VoiceDisplayRecord> voiceDisplay;
};

// Key track (module 44, type 18) and strike velocity (module 45, type 19): the
// note number or the note-on velocity, gliding from the previous voice's value
// over the synth's glide time when the note glides.
class QXVMidiModNoteRampNode : public QXVMidiModulatorNode
{
public:
    using QXVMidiModulatorNode::QXVMidiModulatorNode;

    float newestOutput = 0.0f;
    QXVPerVoiceSmoother noteRamps;

protected:
    // The raw input of a note.
    virtual float noteInput(const juce::MPENote& note) const noexcept = 0;

    float blockValue(const juce::MidiBuffer&) noexcept override { return newestOutput; }
    float resyncValue() noexcept override { return newestOutput; }
    void setNumVoices(int n) noexcept override { noteRamps.setNumVoices(n); }
    void noteStarted(int voice, const juce::MPENote& note,
                     const QXVVoiceNoteOnState& state) noexcept override;
    void advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept override;
    void prepareModulator() noexcept override { newestOutput = 0.0f; }
};

class QXVMidiModKeyTrackNode final : public QXVMidiModNoteRampNode
{
public:
    QXVMidiModKeyTrackNode(int moduleNumber, QXVProcessorInterface* processorInterface);

protected:
    float noteInput(const juce::MPENote& note) const noexcept override;
};

class QXVMidiModStrikeVelocityNode final : public QXVMidiModNoteRampNode
{
public:
    QXVMidiModStrikeVelocityNode(int moduleNumber, QXVProcessorInterface* processorInterface);

protected:
    float noteInput(const juce::MPENote& note) const noexcept override;
};

// Pitch bend and glide (module 46, type 21): the bend of MIDI channel 1 for the
// block; per voice the note's total bend over "PitchBendRangeSemitone" (over
// 48 semitones in MPE mode), smoothed.
class QXVMidiModGlidePitchNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModGlidePitchNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    // "PitchBendRangeSemitone" held to 1..48.
    int getBendRange() const noexcept;
    // The raw input of a note under an MPE flag.
    float pitchInput(const juce::MPENote& note, bool mpe) const noexcept;

    QXVPerVoiceSmoother smoother;
    float channelPitchBend = 0.5f;
    float newestPitchInput = 0.5f;
    bool mpeMode = false;

protected:
    float blockValue(const juce::MidiBuffer& midi) noexcept override;
    float resyncValue() noexcept override;
    void setNumVoices(int n) noexcept override { smoother.setNumVoices(n); }
    void noteStarted(int voice, const juce::MPENote& note,
                     const QXVVoiceNoteOnState& state) noexcept override;
    void voiceStopped(int voice, const juce::MPENote&) noexcept override { smoother.resetElapsed(voice); }
    void advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept override;
    void prepareModulator() noexcept override;

private:
    int rangeRow = -1;
};

// Mod wheel and slide (module 47, type 20): controller 1 of MIDI channel 1, or
// in MPE mode each note's timbre (plus the wheel when the synth asks for it).
class QXVMidiModSlideModWheelNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModSlideModWheelNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    float slideInput(const juce::MPENote& note) const noexcept;

    QXVPerVoiceSmoother smoother;
    float modWheel = 0.0f;
    float newestSlideInput = 0.0f;
    bool mpeMode = false;
    // Whether the mod wheel adds to the MPE slide; the synth node sets it
    // from its "AddModWheelToMPESlide" at every block start.
    std::atomic<bool> addModWheelToSlide{false};

protected:
    float blockValue(const juce::MidiBuffer& midi) noexcept override;
    float resyncValue() noexcept override;
    void setNumVoices(int n) noexcept override { smoother.setNumVoices(n); }
    void noteStarted(int voice, const juce::MPENote& note,
                     const QXVVoiceNoteOnState& state) noexcept override;
    void voiceStopped(int voice, const juce::MPENote&) noexcept override { smoother.resetElapsed(voice); }
    void advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept override;
    void prepareModulator() noexcept override;
};

// Aftertouch and pressure (module 48, type 22): each note's pressure,
// smoothed. A note that starts without pressure holds the newest voice's
// pressure for 12.5 ms, or until its own rises.
class QXVMidiModPressureAfterTouchNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModPressureAfterTouchNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    QXVPerVoiceSmoother smoother;
    std::bitset<maxVoices> held;
    std::array<float, maxVoices> startInputs{};
    float newestOutput = 0.0f;
    float newestInput = 0.0f;

protected:
    float blockValue(const juce::MidiBuffer&) noexcept override { return newestOutput; }
    float resyncValue() noexcept override;
    void setNumVoices(int n) noexcept override;
    void noteStarted(int voice, const juce::MPENote& note,
                     const QXVVoiceNoteOnState& state) noexcept override;
    void voiceStopped(int voice, const juce::MPENote&) noexcept override { smoother.resetElapsed(voice); }
    void advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept override;
};

// Note-off velocity and lift (module 49, type 23): each voice's release
// velocity; for the block, the last release once no release is pending.
class QXVMidiModLiftNoteOffNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModLiftNoteOffNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    int lastReleasedVoice = -1;
    std::array<float, maxVoices> releaseValues{};
    std::bitset<maxVoices> pending;

protected:
    float blockValue(const juce::MidiBuffer&) noexcept override;
    float resyncValue() noexcept override { return 0.0f; }
    void setNumVoices(int n) noexcept override;
    void noteStarted(int voice, const juce::MPENote& note,
                     const QXVVoiceNoteOnState& state) noexcept override;
    void noteReleased(int voice, const juce::MPENote& note) noexcept override;
    void voiceStopped(int voice, const juce::MPENote& note) noexcept override;
    void advanceVoice(int voice, const QXVNoteLevelModulationInfo& info) noexcept override;
    void prepareModulator() noexcept override;
};
