#pragma once

// How the generator writes the files of the factory library: content uuids
// made from names, scrambled content WAV files, entity tags, pack pictures
// and the thumbnail levels the browser rows draw.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace tessaly::factory
{
// A content uuid (8-4-4-4-12 hexadecimal) made from the text: the same text
// gives the same uuid on every run.
std::string uuidFor(const std::string& text);

// A WAV file (32-bit float samples, or 24- or 16-bit integers) as bytes,
// scrambled as content files are.
juce::MemoryBlock scrambledWav(const std::vector<std::vector<float>>& channels, double sampleRate,
                               int bits = 32);

// The entity tag of a file's bytes, in quotes as the back-end gives them.
std::string etagOf(const juce::MemoryBlock& bytes);

// Writes the bytes through a temporary file renamed into place, making the
// folders; false when any step fails.
bool writeFile(const juce::File& file, const juce::MemoryBlock& bytes);

// A pack's cover: a square picture of soft bands in its two colours, with a
// pattern drawn from the seed, as PNG bytes.
juce::MemoryBlock packArt(juce::Colour a, juce::Colour b, int seed, int size = 512);

// 200 peak levels (0 to 1) over the whole of the audio.
std::vector<float> peakLevels(const std::vector<std::vector<float>>& channels, int count = 200);

// 480 levels: six outlines of 80 points, spread from the first to the last frame.
std::vector<float> wavetableLevels(const std::vector<std::vector<float>>& frames);
} // namespace tessaly::factory
