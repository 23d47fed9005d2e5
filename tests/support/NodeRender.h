#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace tessaly::test
{
// A mono input through one graph node alone, on this thread (nothing else
// renders), in blocks of `block`: its left output.
inline std::vector<float> renderThroughNode(juce::AudioProcessor& node, const std::vector<float>& input,
                                            int block = 512)
{
    std::vector<float> out(input.size());
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - start));
        juce::AudioBuffer<float> part(buffer.getArrayOfWritePointers(), 2, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                part.setSample(c, i, input[start + static_cast<size_t>(i)]);
        node.processBlock(part, midi);
        for (int i = 0; i < n; ++i)
            out[start + static_cast<size_t>(i)] = part.getSample(0, i);
    }
    return out;
}
} // namespace tessaly::test
