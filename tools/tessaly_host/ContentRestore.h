#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::host
{
// A project restored from the given support folder (empty at first), made to hold the
// factory library and no database: one instance for each of a sampler, a
// granular and a wavetable preset of the library, each given the preset's
// state right after it is made and then one note. Passes when every restored
// state names its content, every note is audible and sounds as a reference
// instance's (given the state once its records were stored), and no exchange
// with the back-end (a recorder on 127.0.0.1) nor a line of the plug-in's log
// asks for the content. Exit 0 when all passed.
int runContentRestore(const juce::File& plugin, const juce::File& factoryLibrary, const juce::File& support);

// Each factory preset with a sampler or granular source (the table of
// FactoryPresetPitches.h) restored into an instance of the plug-in from a
// support folder that holds the factory library, then its key held for 2.5 s
// every 5 s, eight times (the distorted chord's swarm 24): passes when every
// take's fundamental (the lowest strong partial, SpectrumPeaks.h, looked for
// from an octave and a semitone under the expected place) but the preset's
// stray takes lies within 50 cents of a place of its lowest note and the median
// of the takes within 5 cents of the key moved by the preset's octave. Exit 0
// when all passed.
int runFactoryPitch(const juce::File& plugin, const juce::File& factoryLibrary, const juce::File& support);
} // namespace tessaly::host
