#pragma once

#include "dsp/midi/QXVArpRhythm.h"
#include "dsp/midi/QXVChordGenerator.h"
#include "dsp/midi/QXVScale.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// Turns the held notes into a repeating sequence of single notes in one of
// 19 orders, snapped to the scale, with repeats shifted by scale degrees,
// played to a rhythm of step and gate lengths (QXVArpRhythm). Free-running:
// it counts samples from the first held note and uses no host position.
// While active it removes the block's note events and writes its own:
// note-ons on channel 1, note-offs on all sixteen channels.
//
// setSettings, process and reset run on the audio thread inside the owner's
// processing: fixed storage only, no allocation, no lock. The panel's rhythm
// restart is an atomic request served at the next step.
class QXVArpeggiator
{
public:
    static constexpr int maxPatternSteps = 2048;
    static constexpr int maxSoundingNotes = 1024;
    static constexpr int numOrders = 19;

    struct Settings
    {
        std::int64_t stepOffset = 0;
        int shift = 0;
        int extraRepeats = 0;
        float skipProbability = 0.0f;
        QXVArpRhythm rhythm;
        bool oneShot = false;
        bool active = false;
        bool alternateShift = false;
        int shortestNote = 0;
        int noteOrder = numOrders; // matches no order, so the first push counts as a change
    };

    struct Step
    {
        int note;
        float velocity;
    };

    explicit QXVArpeggiator(const QXVScale* scaleToUse);

    // Reserves the scratch buffer for blocks of up to this many MIDI bytes. Message thread.
    void prepare(int midiBytesPerBlock);

    void setSettings(const Settings& newSettings) noexcept;
    // One block. `held` are the notes held after this block's events,
    // `released` (count entries) those released in it, in order.
    void process(juce::MidiBuffer& midi, int numSamples, const QXVNoteBits& held, const int* released,
                 int numReleased) noexcept;
    // Silences at the next active block what sounds now and restarts the sequence.
    void reset() noexcept;
    // Forgets the channels of the input's note-ons: the owner forgets its held notes.
    void forgetInput() noexcept;

    // Any thread: the rhythm starts again from its first entry at the next step.
    void requestRhythmRestart() noexcept { rhythmRestart.store(true, std::memory_order_release); }

    // Builds the pattern from the held notes now (the audio thread does this when needed).
    void generatePattern(const QXVNoteBits& held) noexcept;
    int patternSize() const noexcept { return patternCount; }
    const Step& patternStep(int i) const noexcept { return pattern[static_cast<size_t>(i)]; }
    int soundingCount() const noexcept { return soundingCountTotal; }
    const Settings& getSettings() const noexcept { return settings; }

    // A note folded into 0..127 by whole octaves.
    static int foldIntoRange(int note) noexcept;

private:
    struct Sounding
    {
        std::int32_t note;
        std::int64_t remaining;
    };

    // Forgets what sounds and starts the pattern, the rhythm and one-shot anew.
    void restartSequence() noexcept;
    void appendHeld(int index) noexcept;
    void addSounding(int note, std::int64_t samples, juce::MidiBuffer& midi, int sample) noexcept;
    bool heldNotePresent(int note) const noexcept
    {
        return held != nullptr && held->test(static_cast<size_t>(note));
    }

    const QXVScale* scale;
    Settings settings;

    const QXVNoteBits* held = nullptr;
    std::array<int, 128> heldList{}; // held notes ascending, during generation
    int heldListCount = 0;
    QXVNoteBits heldSnapshot;

    std::array<Sounding, maxSoundingNotes> sounding{}; // ascending by note, oldest first among equal notes
    int soundingCountTotal = 0;
    std::array<std::uint16_t, 128> soundingPerNote{};

    std::array<Step, maxPatternSteps> pattern{};
    std::array<Step, maxPatternSteps> expansion{};
    int patternCount = 0;

    QXVNoteBits silenceSet;
    std::array<float, 128> velocities{};
    std::array<std::array<std::uint16_t, 16>, 128> noteChannels{};

    std::int64_t sampleCounter = 0;
    int stepIndex = 0;
    int previousHeldCount = -1;
    std::int64_t stepLength = 1;
    std::int64_t gateLength = 0;
    int rhythmIndex = 0;
    juce::Random random;
    bool regenerate = true;
    bool previousActive = false, turnedOn = false, turnedOff = false;
    int oneShotPlayed = 0, oneShotLength = 1;
    std::atomic<bool> rhythmRestart{false};

    juce::MidiBuffer scratch;
};
