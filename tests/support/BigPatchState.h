#pragma once

// The big patch's saved state (benchmarks/states/big-patch.xml): oscillators
// A and B at seven unison voices each, both through filter 1 (its default
// 12 dB low-pass at 2.5 kHz with resonance 0.25), the chorus in effect slot A
// and the reverb in slot B at their defaults. A plain XML file, so that it
// reads and edits by hand; the blob is what a host would hand back.
#include "support/SourceTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tessaly::test
{
inline juce::File bigPatchStateFile()
{
    return repositoryRoot().getChildFile("benchmarks/states/big-patch.xml");
}

// The state as a host blob; empty when the file is missing or no XML.
inline juce::MemoryBlock bigPatchStateBlob(const juce::File& file = bigPatchStateFile())
{
    juce::MemoryBlock blob;
    if (auto xml = juce::parseXML(file))
        juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    return blob;
}
} // namespace tessaly::test
