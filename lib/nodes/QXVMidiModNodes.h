#pragma once

#include "nodes/QXVEngineNode.h"

#include <array>
#include <atomic>
#include <vector>

// The six MIDI modulation sources (modules 44 to 49): MIDI in, one modulation
// output, no parameters. Each installs the seven per-voice callbacks of its
// voiced-modulation handler and sizes one output-level history. Their
// modulation signals are not built yet: the output is silent and the
// per-voice values stay at the handler's default; the lift node passes its
// MIDI on to the manipulator unchanged.
class QXVMidiModulatorNode : public QXVEngineNode
{
public:
    QXVMidiModulatorNode(int moduleNumber, int nodeType, QXVProcessorInterface* processorInterface);

protected:
    void renderBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

    // The per-voice callbacks' bodies.
    virtual void setNumVoices(int numVoices);
    virtual void resetVoices();
    virtual void noteStarted(int voice);
    virtual void noteReleased(int voice);
    virtual void voiceStopped(int voice);
    virtual void advanceVoice(int voice);
    virtual void copyVoiceState(int sourceVoice, int targetVoice);

    // The constructors' last steps: bind the cached state values, install the
    // voice callbacks, size one output-level history.
    void finishConstruction();
    bool isVoice(int voice) const noexcept;
    // Every per-voice value of the handler at its default.
    void setVoiceValuesToDefault() noexcept;

private:
    void installVoiceCallbacks();
};

// Key track (module 44, type 18): the notes' pitch.
class QXVMidiModKeyTrackNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModKeyTrackNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    int lastNote = 0;
    std::vector<int> noteList;
};

// Strike velocity (module 45, type 19).
class QXVMidiModStrikeVelocityNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModStrikeVelocityNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    int lastVelocity = 0;
    std::vector<int> velocityList;
};

// Glide and pitch bend (module 46, type 21): two stored pitch-bend positions
// and the selector between them.
class QXVMidiModGlidePitchNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModGlidePitchNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    std::array<float, 2> pitchBendValues{0.5f, 0.5f};
    int pitchBendSelector = 0;
    float glideValue = 0.0f;
};

// Slide and mod wheel (module 47, type 20).
class QXVMidiModSlideModWheelNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModSlideModWheelNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    float slideValue = 0.0f;
    float modWheelValue = 0.0f;
    // Whether the mod wheel adds to the MPE slide; the synth node sets it
    // from its "AddModWheelToMPESlide" at every block start.
    std::atomic<bool> addModWheelToSlide{false};
};

// Pressure and aftertouch (module 48, type 22).
class QXVMidiModPressureAfterTouchNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModPressureAfterTouchNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    float pressureValue = 0.0f;
    float afterTouchValue = 0.0f;
};

// Lift and note-off (module 49, type 23): passes its MIDI on.
class QXVMidiModLiftNoteOffNode final : public QXVMidiModulatorNode
{
public:
    QXVMidiModLiftNoteOffNode(int moduleNumber, QXVProcessorInterface* processorInterface);

    int releasedCount = 0;
    int latestEntry = -1;
    std::array<float, 128> liftValues{};
};
