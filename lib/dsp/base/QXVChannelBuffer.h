#pragma once

#include <array>
#include <vector>

// A resizable block of float samples for any number of channels in one
// contiguous vector (channel i starts at i x numSamples), with a table of
// channel pointers: an inline one for up to 8 channels, a heap one beyond.
// isClear is set by an owner that zeroed every channel and cleared by every
// writer; setSize leaves it alone. Sizing allocates: never on the audio thread.
class QXVChannelBuffer
{
public:
    static constexpr int inlineChannels = 8;

    QXVChannelBuffer() = default;
    QXVChannelBuffer(const QXVChannelBuffer&) = delete;
    QXVChannelBuffer& operator=(const QXVChannelBuffer&) = delete;

    // Existing values stay where they were in the data, new ones are 0.
    // Negative counts are taken as 0.
    void setSize(int channels, int samples);

    float* getWritePointer(int channel) noexcept { return table[channel]; }
    const float* getReadPointer(int channel) const noexcept { return table[channel]; }
    float* const* getArrayOfWritePointers() noexcept { return table; }
    // Zeroes every channel unless the buffer is already clear, then marks it clear.
    void clear() noexcept;

    bool usesHeapTable() const noexcept { return table == heapTable.data() && !heapTable.empty(); }

    int numChannels = 0;
    int numSamples = 0;
    std::array<float*, inlineChannels> inlineTable{};
    std::vector<float*> heapTable;
    float** table = inlineTable.data();
    std::vector<float> data;
    bool isClear = false;
};
