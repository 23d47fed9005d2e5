#pragma once

#include "dsp/midi/QXVScale.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>

class QXVChordGenerator;

// Notes 0..127 as a set, iterated in ascending order.
using QXVNoteBits = std::bitset<128>;

// The chord settings of the seven scale degrees, and their "CHORD_GEN_SETTINGS"
// tree form (chord presets and the manipulator's state).
struct QXVChordGenSettings
{
    struct Chord
    {
        std::int32_t chordType = 0;   // 0..17
        std::int32_t voicingType = 0; // 0..9
        bool dropRoot = false, dropThird = false, dropFifth = false;
        bool addSeventh = false, addNinth = false;
        bool addRootAbove = false, addThirdAbove = false, addFifthAbove = false, addSeventhAbove = false,
             addNinthAbove = false;
        bool addRootBelow = false, addThirdBelow = false, addFifthBelow = false, addSeventhBelow = false,
             addNinthBelow = false;

        bool operator==(const Chord& other) const noexcept;
        bool operator!=(const Chord& other) const noexcept { return !(*this == other); }
    };

    static constexpr int numDegrees = 7;
    static constexpr int lastChordType = 17;
    static constexpr int lastVoicingType = 9;

    std::array<Chord, numDegrees> chords{};

    bool operator==(const QXVChordGenSettings& other) const noexcept { return chords == other.chords; }

    // The generator's settings (the message thread's copy) as a new tree. Message thread.
    static juce::ValueTree writeToValueTree(const QXVChordGenerator& generator);
    // Reads CHORD_0..CHORD_6 (first child of each name; missing ones and
    // missing properties read as zero, types limited to their ranges, other
    // children ignored) and hands the settings to the generator. Message thread.
    static void fromValueTree(QXVChordGenerator& generator, const juce::ValueTree& tree);
};

// Turns each held key into a chord chosen by the scale degree of the key
// snapped to the scale, strummed in a fixed number of samples per note. When
// enabled it removes the block's note events and writes its own: chord
// note-ons on channel 1, note-offs on all sixteen channels.
//
// process and reset run on the audio thread inside the owner's processing:
// fixed storage only, no allocation (the block is rebuilt into a scratch
// buffer reserved by prepare and swapped in), no lock. New settings come from
// the message thread through a lock-free hand-over; the next enabled process
// rebuilds the chords, and notes common to the old and new chords keep sounding.
class QXVChordGenerator
{
public:
    static constexpr int strumQueueSize = 4096;
    static constexpr int maxChordNotes = 48;

    explicit QXVChordGenerator(const QXVScale* scaleToUse);

    // Reserves the scratch buffer for blocks of up to this many MIDI bytes. Message thread.
    void prepare(int midiBytesPerBlock);

    // One block. `held` are the notes held after this block's events,
    // `released` (count entries) those released in it, in order.
    void process(juce::MidiBuffer& midi, int numSamples, const QXVNoteBits& held, const int* released,
                 int numReleased) noexcept;
    // Ends every sounding chord note at the next process and forgets all chords.
    // The input notes' channels stay (they record the input, not the chords).
    void reset() noexcept;
    // Forgets the input notes' channels too: the owner forgets its held notes.
    void forgetInput() noexcept;

    // The chord for a snapped note, as a set of notes 0..127.
    QXVNoteBits voiceChord(int root) const noexcept;

    // Message thread: the settings last handed over, and handing new ones over.
    const QXVChordGenSettings& getSettings() const noexcept { return messageSettings; }
    void setSettings(const QXVChordGenSettings& newSettings) noexcept;
    // Counts the hand-overs; the audio side has taken all when it equals settingsTaken().
    std::uint32_t settingsSequence() const noexcept { return sequence.load(std::memory_order_acquire); }
    std::uint32_t settingsTaken() const noexcept { return taken.load(std::memory_order_acquire); }

    // Written by the owner before each process.
    bool enabled = false;
    float strum = 0.0f;
    std::int32_t strumStepSamples = 1;
    bool retriggerOnDisable = false;

    // Sounding chord notes (how many chords hold each), for tests and the owner.
    int soundingCount(int note) const noexcept;
    bool anySounding() const noexcept;

private:
    struct Chord
    {
        QXVNoteBits notes;
        float velocity = 0.0f;
        bool active = false;
    };
    struct QueuedNote
    {
        std::int32_t note;
        float velocity;
    };

    // The notes one chord setting gives for a root, in the order appended.
    struct NoteList
    {
        std::array<int, maxChordNotes> notes{};
        int count = 0;
        void add(int note) noexcept
        {
            if (count < maxChordNotes)
                notes[static_cast<size_t>(count++)] = note;
        }
    };
    void addChordTones(NoteList& notes, int root, int chordType) const noexcept;

    void takeNewSettings() noexcept;
    void queueNote(int note, float velocity) noexcept;
    void releaseNote(int note) noexcept;
    void addPendingOff(int note) noexcept;
    void removePendingOff(int note) noexcept;
    void removeFromQueue(int note) noexcept;

    const QXVScale* scale;
    QXVChordGenSettings chordSettings; // audio thread's copy

    std::array<float, 128> velocities{};
    std::array<std::array<std::uint16_t, 16>, 128> noteChannels{};
    std::array<std::uint16_t, 128> soundingChordNotes{};
    std::array<Chord, 128> chords{};

    std::array<QueuedNote, strumQueueSize> strumQueue{};
    int queueHead = 0;
    int queueCount = 0;

    // Notes to end at the end of the next process, each once, in order.
    std::array<std::int32_t, 128> pendingOffs{};
    int pendingCount = 0;
    QXVNoteBits pendingSet;

    std::int32_t strumPhase = 0;
    juce::MidiBuffer scratch;

    // Lock-free single-slot hand-over: three buffers, the writer and the
    // reader each own one, the third is exchanged with a fresh-data flag.
    QXVChordGenSettings messageSettings;
    std::array<QXVChordGenSettings, 3> slots{};
    int writeSlot = 0;
    int readSlot = 1;
    std::atomic<int> middleSlot{2};
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uint32_t> taken{0};
    static constexpr int freshFlag = 4;
};
