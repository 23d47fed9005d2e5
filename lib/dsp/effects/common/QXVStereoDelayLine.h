#pragma once

#include <array>
#include <cstdlib>
#include <memory>

// A stereo ring of float samples under the written-since-clear rule: the line
// counts the frames written since its last clear (up to its length), and a
// read reaching further back than that count gives 0. clear() therefore costs
// O(1) and writes no sample, and what the line returns is bit for bit what a
// line zeroed with memset would return. Storage comes from calloc (zero
// pages), so resident memory follows what is written.
// Threads: allocate off the audio thread; everything else on it.
class QXVStereoDelayLine
{
public:
    QXVStereoDelayLine() noexcept;
    QXVStereoDelayLine(const QXVStereoDelayLine&) = delete;
    QXVStereoDelayLine& operator=(const QXVStereoDelayLine&) = delete;

    // Room for `length` frames (at least 1), new zeroed storage when the length
    // changes; then cleared and rewound. A failed allocation leaves a line of one frame.
    void allocate(int newLength);

    void clear() noexcept { writtenSinceClear = 0; }
    void clearAndRewind() noexcept
    {
        writtenSinceClear = 0;
        writeIndex = 0;
    }

    // Writes the frame at the write index and counts it (the write index stays).
    void writeFrame(float left, float right) noexcept
    {
        samples[static_cast<size_t>(writeIndex)] = left;
        samples[static_cast<size_t>(length + writeIndex)] = right;
        if (writtenSinceClear < length)
            ++writtenSinceClear;
    }

    // Replaces the frame that writeFrame put at the write index (counts nothing).
    void overwriteFrame(float left, float right) noexcept
    {
        samples[static_cast<size_t>(writeIndex)] = left;
        samples[static_cast<size_t>(length + writeIndex)] = right;
    }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }
    // n advance() calls at once (n >= 0).
    void advanceBy(int n) noexcept
    {
        if (length > 0 && n > 0)
            writeIndex = static_cast<int>((static_cast<long long>(writeIndex) + n) % length);
    }

    // Channel 0 or 1 at ring index 0 .. length - 1; 0 for a frame not written since the last clear.
    float sample(int channel, int index) const noexcept
    {
        int distance = writeIndex - index;
        if (distance < 0)
            distance += length;
        if (distance >= writtenSinceClear)
            return 0.0f;
        return samples[static_cast<size_t>(channel * length + index)];
    }

    int getLength() const noexcept { return length; }
    int getWriteIndex() const noexcept { return writeIndex; }
    int getWrittenSinceClear() const noexcept { return writtenSinceClear; }
    // The raw storage of a channel (tests look at what the memory holds).
    float* channelData(int channel) noexcept { return samples + channel * length; }

private:
    struct FreeDeleter
    {
        void operator()(float* p) const noexcept { std::free(p); }
    };

    std::unique_ptr<float, FreeDeleter> storage;
    std::array<float, 2> fallback{};
    float* samples = fallback.data();
    int length = 1;
    int writeIndex = 0;
    int writtenSinceClear = 0;
};
