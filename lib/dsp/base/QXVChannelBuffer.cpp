/*
 * Keeps all channels in one vector and rebuilds the pointer table at each resize, since growing
 * the vector can move the samples.
 */
#include "QXVChannelBuffer.h"

#include <algorithm>

void QXVChannelBuffer::setSize(int channels, int samples)
{
    channels = std::max(0, channels);
    samples = std::max(0, samples);
    numChannels = channels;
    numSamples = samples;
    if (channels <= inlineChannels)
    {
        // Emptying the heap table makes usesHeapTable report false once the inline table serves
        // again.
        heapTable.clear();
        table = inlineTable.data();
    }
    else
    {
        heapTable.resize(static_cast<size_t>(channels), nullptr);
        table = heapTable.data();
    }
    data.resize(static_cast<size_t>(channels) * static_cast<size_t>(samples), 0.0f);
    for (int i = 0; i < channels; ++i)
        table[i] = data.data() + static_cast<size_t>(i) * static_cast<size_t>(samples);
}

void QXVChannelBuffer::clear() noexcept
{
    if (isClear)
        return;
    std::fill(data.begin(), data.end(), 0.0f);
    isClear = true;
}
