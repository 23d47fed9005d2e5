#pragma once

#include "support/HostSimulator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaly::test
{
// The left output of `blocks` blocks of `blockSize` through the host, with `midi` in the first.
inline std::vector<float> playLeft(HostSimulator& host, const juce::MidiBuffer& midi, int blocks,
                                   int blockSize)
{
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        host.midi().clear();
        if (b == 0)
            host.midi().addEvents(midi, 0, blockSize, 0);
        host.runBlock(blockSize);
        const auto& last = host.lastBlock();
        const auto* left = last.getReadPointer(last.getNumChannels() - 2);
        out.insert(out.end(), left, left + blockSize);
    }
    return out;
}

// A level against a reference, in dB (both floored at 1e-9).
inline double decibelsBetween(double level, double reference)
{
    return 20.0 * std::log10(std::max(level, 1.0e-9) / std::max(reference, 1.0e-9));
}
} // namespace tessaly::test
