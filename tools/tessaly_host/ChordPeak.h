#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace tessaly::host
{
// Whether the chord played by loudestOfChord is let go in its last block.
enum class ChordEnd
{
    held,
    released
};

// The loudest sample of `blocks` blocks of `blockSize` with a chord held from the
// first (a sample that is no number counts as far too loud). Runs on the
// caller's thread, which stands for the host's audio thread.
inline float loudestOfChord(juce::AudioPluginInstance& plugin, int blocks, int blockSize, ChordEnd end)
{
    juce::AudioBuffer<float> buffer(juce::jmax(2, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        midi.clear();
        if (b == 0)
            for (const int note : {48, 55, 60, 64})
                midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
        if (end == ChordEnd::released && b == blocks - 1)
            for (const int note : {48, 55, 60, 64})
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        plugin.processBlock(buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto range = buffer.findMinMax(c, 0, blockSize);
            const float loudest = juce::jmax(std::abs(range.getStart()), std::abs(range.getEnd()));
            peak = std::isfinite(loudest) ? juce::jmax(peak, loudest) : 1.0e9f;
        }
    }
    return peak;
}
} // namespace tessaly::host
