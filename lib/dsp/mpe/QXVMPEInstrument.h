#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// The note and channel bookkeeping of an MPE instrument: zones, the notes
// held with their per-note and master dimensions (pitch bend, pressure,
// timbre), sustain and sostenuto. It behaves as the framework's MPEInstrument
// does in MPE mode with every dimension following the last note played on its
// channel, but holds its notes in fixed storage: nothing here allocates or
// locks, so it can run on the audio thread. The owner serialises every call.
//
// At most maxNotes notes are held; a note-on beyond that first releases the
// oldest held note, as the end of all its pedals and keys would, and counts
// the release (getNumOverflowReleases) so that the owner can report it.
class QXVMPEInstrument
{
public:
    static constexpr int maxNotes = 256;
    static constexpr int maxListeners = 4;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void noteAdded(juce::MPENote) {}
        virtual void notePressureChanged(juce::MPENote) {}
        virtual void notePitchbendChanged(juce::MPENote) {}
        virtual void noteTimbreChanged(juce::MPENote) {}
        virtual void noteKeyStateChanged(juce::MPENote) {}
        virtual void noteReleased(juce::MPENote) {}
        virtual void zoneLayoutChanged() {}
    };

    // Both zones inactive.
    QXVMPEInstrument() noexcept;

    juce::MPEZoneLayout getZoneLayout() const noexcept { return zoneLayout; }
    // Releases every note first, then takes the layout.
    void setZoneLayout(const juce::MPEZoneLayout& newLayout) noexcept;

    // Up to maxListeners; adding a listener twice, or past the limit, does nothing.
    void addListener(Listener* listener) noexcept;
    void removeListener(Listener* listener) noexcept;

    // One MIDI message as raw bytes (channel messages; others are ignored,
    // apart from the zone-layout and bend-range messages the layout reads).
    void processNextMidiEvent(const juce::uint8* data, int numBytes) noexcept;

    void noteOn(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept;
    void noteOff(int midiChannel, int midiNoteNumber, juce::MPEValue velocity) noexcept;
    void pitchbend(int midiChannel, juce::MPEValue value) noexcept;
    void pressure(int midiChannel, juce::MPEValue value) noexcept;
    void timbre(int midiChannel, juce::MPEValue value) noexcept;
    void polyAftertouch(int midiChannel, int midiNoteNumber, juce::MPEValue value) noexcept;
    void sustainPedal(int midiChannel, bool isDown) noexcept;
    void sostenutoPedal(int midiChannel, bool isDown) noexcept;

    // Every held note ends (noteReleased, newest first) and the store is emptied.
    void releaseAllNotes() noexcept;

    bool isMemberChannel(int midiChannel) const noexcept;
    bool isMasterChannel(int midiChannel) const noexcept;
    bool isUsingChannel(int midiChannel) const noexcept;

    int getNumPlayingNotes() const noexcept { return numNotes; }
    // The note at an index (oldest first), invalid outside the store.
    juce::MPENote getNote(int index) const noexcept;
    juce::MPENote getNote(int midiChannel, int midiNoteNumber) const noexcept;
    juce::MPENote getMostRecentNote(int midiChannel) const noexcept;

    // Notes released to make room for a new one since construction.
    juce::uint32 getNumOverflowReleases() const noexcept
    {
        return overflowReleases.load(std::memory_order_relaxed);
    }

private:
    struct Dimension
    {
        juce::MPEValue juce::MPENote::*value = nullptr;
        std::array<juce::MPEValue, 16> lastValueReceivedOnChannel{};
    };

    template <typename Call> void callListeners(Call&& call) noexcept;
    void removeNote(int index) noexcept;
    void releaseNote(int index) noexcept;
    juce::MPENote* findNote(int midiChannel, int midiNoteNumber) noexcept;
    const juce::MPENote* findNote(int midiChannel, int midiNoteNumber) const noexcept;
    const juce::MPENote* findLastNotePlayed(int midiChannel) const noexcept;
    juce::MPENote* findLastNotePlayed(int midiChannel) noexcept;

    juce::MPEValue initialValueForNewNote(int midiChannel, const Dimension& dimension) const noexcept;
    void updateDimension(int midiChannel, Dimension& dimension, juce::MPEValue value) noexcept;
    void updateDimensionMaster(bool isLowerZone, Dimension& dimension, juce::MPEValue value) noexcept;
    void updateDimensionForNote(juce::MPENote& note, Dimension& dimension, juce::MPEValue value) noexcept;
    void dimensionChanged(const juce::MPENote& note, const Dimension& dimension) noexcept;
    void updateNoteTotalPitchbend(juce::MPENote& note) const noexcept;
    void handleSustainOrSostenuto(int midiChannel, bool isDown, bool isSostenuto) noexcept;
    void resetAllControllers(int midiChannel) noexcept;
    void handlePressureMSB(int midiChannel, int value) noexcept;
    void handleTimbreMSB(int midiChannel, int value) noexcept;

    juce::MPEZoneLayout zoneLayout;
    std::array<juce::MPENote, maxNotes> notes{};
    int numNotes = 0;

    Dimension pitchbendDimension, pressureDimension, timbreDimension;
    std::array<juce::uint8, 16> lastPressureLowerBitReceivedOnChannel{};
    std::array<juce::uint8, 16> lastTimbreLowerBitReceivedOnChannel{};
    std::array<bool, 16> isMemberChannelSustained{};

    std::array<Listener*, maxListeners> listeners{};
    int numListeners = 0;

    std::atomic<juce::uint32> overflowReleases{0};

    JUCE_DECLARE_NON_COPYABLE(QXVMPEInstrument)
};
