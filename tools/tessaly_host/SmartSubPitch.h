#pragma once

#include "ParameterChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace tessaly::host
{
// What the smart-sub check needs of the host: the plug-in's own state inside
// the host's state blob and back, and a render of notes at absolute sample
// positions (channels 0 and 1).
struct StateAndRender
{
    std::function<juce::MemoryBlock(const juce::MemoryBlock& blob)> pluginStateOf;
    std::function<juce::MemoryBlock(const juce::MemoryBlock& blob, const juce::MemoryBlock& state)>
        withPluginState;
    std::function<std::array<std::vector<float>, 2>(
        double rate, double seconds, const std::vector<std::pair<int, juce::MidiMessage>>& events)>
        render;
};

// The smart sub oscillator alone (the other sources off, its sub range off)
// set through a state restore made while the audio thread renders, then note
// 45 held at 48 kHz: each channel sounds, and its pitch, measured from the
// spectrum's peak near the note over four seconds past the note's start, is
// 110 Hz within 1 cent. The plug-in's state is put back afterwards.
void checkSmartSubPitchAfterRestore(juce::AudioPluginInstance& plugin, const StateAndRender& host,
                                    const CheckSink& report);

// The frequency of the strongest spectral peak between low and high Hz: a
// Blackman-Harris window over x[begin, end), the transform's magnitude at fine
// steps near the coarse peak and a parabola through the three values around
// the finest peak (in dB). Exposed for its own test.
double peakFrequency(const std::vector<float>& x, size_t begin, size_t end, double rate, double low,
                     double high);
} // namespace tessaly::host
