#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Replaces a block's events by those of a scratch buffer, in the block's own
// storage: the block buffer stays the graph's (its storage is never traded),
// and nothing is allocated while its capacity suffices, which it does after
// the first busy blocks.
inline void copyMidiBack(const juce::MidiBuffer& from, juce::MidiBuffer& to) noexcept
{
    to.clear();
    for (const auto m : from)
        to.addEvent(m.data, m.numBytes, m.samplePosition);
}
