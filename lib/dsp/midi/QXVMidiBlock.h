#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// Block edits shared by the MIDI engines. They work in the block's own
// storage: the block buffer stays the graph's (its storage is never traded),
// and nothing is allocated while its capacity suffices, which it does after
// the first busy blocks.

// Replaces a block's events by those of a scratch buffer.
inline void copyMidiBack(const juce::MidiBuffer& from, juce::MidiBuffer& to) noexcept
{
    to.clear();
    for (const auto m : from)
        to.addEvent(m.data, m.numBytes, m.samplePosition);
}

// Removes every note-on and note-off (status 0x80..0x9F); the other events
// keep their bytes and positions. The scratch buffer is reserved by the caller.
inline void removeNoteEvents(juce::MidiBuffer& midi, juce::MidiBuffer& scratch) noexcept
{
    scratch.clear();
    for (const auto m : midi)
    {
        const int status = m.numBytes > 0 ? m.data[0] : 0;
        if (status < 0x80 || status > 0x9f)
            scratch.addEvent(m.data, m.numBytes, m.samplePosition);
    }
    copyMidiBack(scratch, midi);
}

// A note's note-offs on all sixteen channels (velocity 0) at one sample.
inline void addNoteOffsOnAllChannels(juce::MidiBuffer& midi, int note, int sample) noexcept
{
    for (int channel = 0; channel < 16; ++channel)
    {
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(0x80 + channel),
                                       static_cast<std::uint8_t>(note & 0x7f), 0};
        midi.addEvent(bytes, 3, sample);
    }
}

// Advances a block-rate modulator through a block whose note-ons (velocity
// above 0) restart it at their sample: advance(samples) runs up to each of
// them, restart() at each, and the last advance reaches the block's end, whose
// value is returned. The MIDI is read in place: nothing is copied or allocated.
template <typename Advance, typename Restart>
float advanceWithNoteOnRestarts(const juce::MidiBuffer& midi, int numSamples, Advance&& advance,
                                Restart&& restart) noexcept
{
    int at = 0;
    for (const auto m : midi)
    {
        if (m.numBytes < 3 || (m.data[0] & 0xf0) != 0x90 || m.data[2] == 0)
            continue;
        const int position = std::clamp(m.samplePosition, at, std::max(at, numSamples));
        if (position > at)
            advance(position - at);
        restart();
        at = position;
    }
    return advance(std::max(0, numSamples - at));
}
