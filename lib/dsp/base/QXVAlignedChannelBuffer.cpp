/*
 * Lays the channels out in one aligned block and points the JUCE buffer at them, so the buffer is
 * valid only as long as that storage stays put.
 */
#include "QXVAlignedChannelBuffer.h"

void QXVAlignedChannelBuffer::setSize(int channels, int samples)
{
    jassert(channels <= maxChannels);
    channels = juce::jlimit(0, maxChannels, channels);
    samples = juce::jmax(0, samples);
    if (buffer.getNumChannels() == channels && buffer.getNumSamples() == samples)
        return;

    numSamples = samples;
    numChannels = channels;
    stride = samples;
    // With two channels, 100 samples give a stride of 128, while 128 stay 128.
    if (channels != 1 && samples % 64 != 0)
        stride = samples + 64 - samples % 64;
    storage.resize(static_cast<size_t>(channels) * static_cast<size_t>(stride), 0.0f);
    for (int i = 0; i < channels; ++i)
        channelPointers[static_cast<size_t>(i)] =
            storage.data() + static_cast<size_t>(i) * static_cast<size_t>(stride);
    buffer.setDataToReferTo(channelPointers.data(), channels, samples);
}
