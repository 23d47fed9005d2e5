/*
 * Gives the MIDI engine tests a plain event type and a tracker that plays the part of the engine's
 * owner. Events go into a JUCE buffer through fill(), which also brings the held and released
 * notes up to date; run() then has the engine rewrite that buffer and turns the result back into
 * events that can be compared and printed.
 */
#pragma once

#include "dsp/midi/QXVChordGenerator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <ostream>
#include <vector>

namespace tessaly::test
{
// One MIDI event of a block, as three bytes at a sample.
struct MidiEvent
{
    int sample;
    // Includes the channel in the low four bits, so 0x92 is a note-on on channel 3.
    int status;
    int note;
    int velocity;
    bool operator==(const MidiEvent& o) const
    {
        return sample == o.sample && status == o.status && note == o.note && velocity == o.velocity;
    }
};

inline std::ostream& operator<<(std::ostream& out, const MidiEvent& e)
{
    // std::dec puts the stream back, or the note and later numbers would print in hex.
    return out << "{" << e.sample << ", " << std::hex << e.status << std::dec << ", " << e.note << ", "
               << e.velocity << "}";
}

inline MidiEvent noteOnEvent(int note, int sample = 0, int channel = 1, int velocity = 100)
{
    return {sample, 0x90 + channel - 1, note, velocity};
}
inline MidiEvent noteOffEvent(int note, int sample = 0, int channel = 1)
{
    return {sample, 0x80 + channel - 1, note, 0};
}

// The held-note bookkeeping of the engines' owner: fills a block's buffer
// from events, updates the held notes and lists the released ones.
struct HeldNoteTracker
{
    QXVNoteBits held;
    std::vector<int> released;

    // Adds to midi without clearing it, while released starts anew for each block.
    void fill(juce::MidiBuffer& midi, const std::vector<MidiEvent>& events)
    {
        released.clear();
        for (const auto& e : events)
        {
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(e.status),
                                           static_cast<std::uint8_t>(e.note),
                                           static_cast<std::uint8_t>(e.velocity)};
            midi.addEvent(bytes, 3, e.sample);
            const int kind = e.status & 0xf0;
            // Velocity 0 makes a note-on a release. A release is listed even if the note was not
            // held.
            if (kind == 0x90 && e.velocity > 0)
                held.set(static_cast<size_t>(e.note));
            else if (kind == 0x80 || kind == 0x90)
            {
                held.reset(static_cast<size_t>(e.note));
                released.push_back(e.note);
            }
        }
    }

    // Runs one block of an engine with process(midi, n, held, released, count).
    template <typename Engine>
    std::vector<MidiEvent> run(Engine& engine, const std::vector<MidiEvent>& events, int numSamples)
    {
        juce::MidiBuffer midi;
        fill(midi, events);
        engine.process(midi, numSamples, held, released.data(), static_cast<int>(released.size()));
        return eventsOf(midi);
    }

    static std::vector<MidiEvent> eventsOf(const juce::MidiBuffer& midi)
    {
        std::vector<MidiEvent> out;
        for (const auto m : midi)
            out.push_back({m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : 0,
                           m.numBytes > 2 ? m.data[2] : 0});
        return out;
    }
};
} // namespace tessaly::test
