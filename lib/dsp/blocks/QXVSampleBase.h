#pragma once

#include <cstdint>

// What a loaded sample offers its play heads: the length in frames and the two
// channels (a mono sample gives its one channel as both). Subclasses hold the
// audio and point the base at it whenever it changes.
class QXVSampleBase
{
public:
    virtual ~QXVSampleBase() = default;

    // Reads the whole source into memory and points the base at it; true on
    // success. A sample without a source of its own has nothing to read.
    virtual bool readIntoMemory() { return false; }

    int getLengthInFrames() const noexcept { return lengthInFrames; }
    const float* getLeftChannel() const noexcept { return leftChannel; }
    const float* getRightChannel() const noexcept { return rightChannel; }

    // Reads the left channel at one fractional frame position and the right
    // channel at another, each by linear interpolation between the frame below
    // the position and the next. With wrap, indices outside the sample wrap
    // modulo its length; without, they are held to the first and last frame.
    // Positions are doubles so that the fraction survives in long samples. An
    // empty sample (or a position that is not finite) reads 0. Allocation-free.
    void readInterpolated(double leftPosition, double rightPosition, float& left, float& right,
                          bool wrap) const noexcept;

protected:
    QXVSampleBase() = default;
    QXVSampleBase(const QXVSampleBase&) = default;
    QXVSampleBase& operator=(const QXVSampleBase&) = default;

    void setChannelData(int length, const float* left, const float* right) noexcept
    {
        const bool usable = length > 0 && left != nullptr;
        lengthInFrames = usable ? length : 0;
        leftChannel = usable ? left : nullptr;
        rightChannel = usable ? (right != nullptr ? right : left) : nullptr;
    }

private:
    std::int32_t lengthInFrames = 0;
    const float* leftChannel = nullptr;
    const float* rightChannel = nullptr;
};
