#pragma once

#include "dsp/mpe/QXVMPEInstrument.h"

#include <array>
#include <memory>
#include <vector>

// A voice of the engine's MPE synthesiser: the framework's MPE voice, with
// the playing note open to the engine's synthesiser (the framework keeps
// that field for its own synthesiser alone). Its sample rate is set through
// the framework's public setter.
class QXVMPESynthesiserVoice : public juce::MPESynthesiserVoice
{
public:
    void setPlayingNote(const juce::MPENote& note) noexcept { currentlyPlayingNote = note; }
};

// Plays the notes of a QXVMPEInstrument on a fixed pool of voices, as the
// framework's MPESynthesiser does: the first inactive voice takes a new note,
// voice stealing (when enabled) takes the oldest same-numbered note first and
// protects the lowest and highest held notes, and a block is rendered in
// sub-blocks split at its MIDI events. Nothing here allocates or locks once
// the voices are added; the owner serialises every call.
//
// The instrument must outlive the synthesiser.
class QXVMPESynthesiser : private QXVMPEInstrument::Listener
{
public:
    static constexpr int maxVoices = 40;

    explicit QXVMPESynthesiser(QXVMPEInstrument& instrument);
    ~QXVMPESynthesiser() override;

    // Takes the voice, which gets the synthesiser's sample rate. Not on the
    // audio thread. False (the voice is deleted) once maxVoices are held.
    bool addVoice(std::unique_ptr<QXVMPESynthesiserVoice> voice);
    int getNumVoices() const noexcept { return static_cast<int>(voices.size()); }
    QXVMPESynthesiserVoice* getVoice(int index) const noexcept;

    void setVoiceStealingEnabled(bool shouldSteal) noexcept { shouldStealVoices = shouldSteal; }
    bool isVoiceStealingEnabled() const noexcept { return shouldStealVoices; }
    // Sub-blocks are at least numSamples long, except the first of a block
    // unless shouldBeStrict (numSamples below 1 counts as 1).
    void setMinimumRenderingSubdivisionSize(int numSamples, bool shouldBeStrict) noexcept;

    // A new rate releases every note; every voice stops at once and takes the rate.
    void setCurrentPlaybackSampleRate(double newRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    // Renders [startSample, startSample + numSamples) of the buffer, handling
    // each MIDI event of that range at its position.
    void renderNextBlock(juce::AudioBuffer<float>& outputAudio, const juce::MidiBuffer& inputMidi,
                         int startSample, int numSamples) noexcept;

    // Every voice is stopped (with or without tail-off), then every note released.
    void turnOffAllVoices(bool allowTailOff) noexcept;

    // The instrument's layout; a change releases every note.
    juce::MPEZoneLayout getZoneLayout() const noexcept { return instrument.getZoneLayout(); }
    void setZoneLayout(const juce::MPEZoneLayout& newLayout) noexcept { instrument.setZoneLayout(newLayout); }
    QXVMPEInstrument& getInstrument() noexcept { return instrument; }

    // The first inactive voice, else (with stealing) the voice to steal.
    QXVMPESynthesiserVoice* findFreeVoice(juce::MPENote noteToFindVoiceFor,
                                          bool stealIfNoneAvailable) const noexcept;
    QXVMPESynthesiserVoice* findVoiceToSteal(juce::MPENote noteToStealVoiceFor = {}) const noexcept;

private:
    void noteAdded(juce::MPENote newNote) override;
    void notePressureChanged(juce::MPENote changedNote) override;
    void notePitchbendChanged(juce::MPENote changedNote) override;
    void noteTimbreChanged(juce::MPENote changedNote) override;
    void noteKeyStateChanged(juce::MPENote changedNote) override;
    void noteReleased(juce::MPENote finishedNote) override;

    void startVoice(QXVMPESynthesiserVoice& voice, const juce::MPENote& note) noexcept;
    void stopVoice(QXVMPESynthesiserVoice& voice, const juce::MPENote& note, bool allowTailOff) noexcept;
    template <typename Change> void updatePlayingVoices(const juce::MPENote& note, Change&& change) noexcept;
    void renderNextSubBlock(juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) noexcept;

    QXVMPEInstrument& instrument;
    std::vector<std::unique_ptr<QXVMPESynthesiserVoice>> voices;
    mutable std::array<QXVMPESynthesiserVoice*, maxVoices> stealOrder{};

    double sampleRate = 0.0;
    juce::uint32 lastNoteOnCounter = 0;
    int minimumSubBlockSize = 32;
    bool subBlockSubdivisionIsStrict = false;
    bool shouldStealVoices = false;

    JUCE_DECLARE_NON_COPYABLE(QXVMPESynthesiser)
};
