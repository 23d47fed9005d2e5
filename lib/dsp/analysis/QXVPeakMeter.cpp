/*
 * Stores one absolute peak per block and channel in a circular history and takes the largest entry
 * as the published peak. prepare must size the histories first; until then process does nothing.
 */
#include "QXVPeakMeter.h"

#include <cmath>

void QXVPeakMeter::prepare(float sampleRate, float blockSize)
{
    writeIndex = 0;
    peaks = {};
    if (!(sampleRate > 0.0f && blockSize > 0.0f))
        return;
    // A 0.3 s window with 480-sample blocks at 48 kHz holds 30 entries.
    const float blocks = std::round(std::max(1.0f, windowSeconds / (blockSize / sampleRate)));
    const auto length = std::isfinite(blocks) ? static_cast<size_t>(std::min(blocks, 1.0e6f)) : size_t{1};
    for (auto& history : histories)
        history.resize(length, 0.0f);
}

void QXVPeakMeter::process(const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto length = histories[0].size();
    const int n = buffer.getNumSamples();
    if (length == 0 || n <= 0)
        return;
    const int channels = juce::jmin(2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        float blockPeak = 0.0f;
        // A buffer flagged as cleared counts as 0 without a scan.
        if (!buffer.hasBeenCleared())
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax(buffer.getReadPointer(c), n);
            blockPeak = std::max(std::abs(range.getStart()), std::abs(range.getEnd()));
        }
        auto& history = histories[static_cast<size_t>(c)];
        history[static_cast<size_t>(writeIndex)] = blockPeak;
        peaks[static_cast<size_t>(c)] = *std::max_element(history.begin(), history.end());
    }
    // Advances once per block, after both channels used the same slot, which next holds the oldest
    // entry.
    writeIndex = (writeIndex + 1) % length;
}
