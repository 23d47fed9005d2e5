#pragma once

#include "dsp/base/QXVDSPBase.h"
#include "dsp/base/QXVLevelDetector.h"
#include "dsp/effects/space/QXVNimbrelDelayEffects.h"
#include "dsp/filters/QXVIIRFilter.h"
#include "dsp/filters/QXVMultiFilter.h"

#include <array>
#include <cstddef>

// Two delay lines reserved once for the longest wrap length as anonymous zero
// pages: a page costs memory only once written, so resident memory follows
// the wrap length in use. The wrap length can change without allocation; a
// clear costs O(1) under the written-since-clear rule (a read further back
// than the samples written since the clear gives 0).
// Threads: reserve off the audio thread; everything else on it.
class QXVReservedStereoLine
{
public:
    QXVReservedStereoLine() noexcept = default;
    ~QXVReservedStereoLine();
    QXVReservedStereoLine(const QXVReservedStereoLine&) = delete;
    QXVReservedStereoLine& operator=(const QXVReservedStereoLine&) = delete;

    // Room for `capacity` samples per channel; a new mapping only when the
    // capacity grows or shrinks. False (one sample of room) when the mapping fails.
    bool reserve(int capacity);
    int getCapacity() const noexcept { return capacity; }

    // The wrap length (1 .. capacity), the write index 0 and the line cleared.
    void setLength(int newLength) noexcept;
    int getLength() const noexcept { return length; }

    void clear() noexcept
    {
        writtenSinceClear = 0;
        writeIndex = 0;
    }

    void write(float left, float right) noexcept
    {
        data[0][writeIndex] = left;
        data[1][writeIndex] = right;
        if (writtenSinceClear < length)
            ++writtenSinceClear;
    }
    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    // Channel 0 or 1 at ring index 0 .. length - 1; 0 for a sample not written since the clear.
    float sample(int channel, int index) const noexcept
    {
        int distance = writeIndex - index;
        if (distance < 0)
            distance += length;
        if (distance >= writtenSinceClear)
            return 0.0f;
        return data[channel][index];
    }

    int getWriteIndex() const noexcept { return writeIndex; }
    int getWrittenSinceClear() const noexcept { return writtenSinceClear; }

private:
    void release() noexcept;

    float* mapping = nullptr;
    std::size_t mappedBytes = 0;
    float fallback[2] = {0.0f, 0.0f};
    float* data[2] = {fallback, fallback + 1};
    int capacity = 1;
    int length = 1;
    int writeIndex = 0;
    int writtenSinceClear = 0;
};

// The delay effect's signal processing: a stereo multi-tap line with up to
// eight taps spread over U base times, feedback from the last tap through
// crossfeed, a saturator and a low-pass and high-pass (double precision), an
// analog mode with level-dependent drive and bias, and the colour stage at one
// of three points of the loop. Tap times and gains reach the audio through
// per-tap linear ramps. Parameters (linear): 0 feedback, 1 crossfeed.
// The lines are reserved at prepare for eight taps; a tap-count change only
// moves the wrap length. Audio thread, but prepare.
class QXVNimbrelDelay : public QXVDSPBase<2>
{
public:
    static constexpr int maxTaps = 8;
    static constexpr float maxBaseSeconds = 24.0f;

    // What the node hands over once per block.
    struct BlockSettings
    {
        bool analog = false;
        float baseTime = 0.125f; // T, seconds (at most 24)
        float spread = 0.0f;
        bool spreadStereoMapping = false;
        float tapSpacing = 0.0f;
        bool snap = false;
        float tapSpray = 0.0f;
        float tapRamp = 0.0f;
        int tapCount = 1; // U, 1 .. 8
        int blockLength = 0;
    };

    QXVNimbrelDelay();

    void prepare(float newSampleRate, float newBlockSize) override;

    // The per-block update: tap count, tap layout, ramps and detector times.
    void update(const BlockSettings& settings) noexcept;

    // The block in place.
    void process(float* left, float* right, int numSamples) noexcept;

    // Clears the lines (O(1)), the feedback filters, the active effect mode,
    // the detector and the feedback memory; the layout and ramps stay.
    void reset() noexcept;

    // The active effect mode's modulation sources at a host position in samples.
    void syncEffectPhases(double position) noexcept { effects.syncPhases(position); }

    // The wrap length of U taps at the present rate: (int)(24 x U x rate) + 1.
    int lengthForTaps(int taps) const noexcept;

    // The tap layout's pure parts (also used by the view).
    static float spacingWarp(int tap, int tapCount, float spacing, bool snap) noexcept;
    static float rampGain(int tap, int tapCount, float ramp) noexcept;

    // The layout update() gives the taps of `settings` on a line of
    // `lineLength` samples at `rate`: each channel's tap time and the time and
    // gain targets of the first U taps of each channel (left taps, then
    // right; the others are left alone). Any thread.
    struct TapLayout
    {
        float leftTime = 1.0f;
        float rightTime = 1.0f;
        std::array<float, 2 * maxTaps> times{};
        std::array<float, 2 * maxTaps> gains{};
    };
    static void layTaps(const BlockSettings& settings, float rate, int lineLength,
                        TapLayout& layout) noexcept;

    int tapCount = 1;
    float leftTime = 1.0f;
    float rightTime = 1.0f;
    float feedbackNow = 0.0f;
    float crossfeedNow = 0.0f;
    std::array<QXVSmoothedParameter, 2 * maxTaps> tapTimes{};
    std::array<QXVSmoothedParameter, 2 * maxTaps> tapGains{};
    QXVNimbrelDelayEffects effects;
    int routing = 0;
    QXVReservedStereoLine lines;
    QXVMultiFilter<0, QXVIIRFilter> lowpass;
    QXVMultiFilter<0, QXVIIRFilter> highpass;
    float feedbackLeft = 0.0f;
    float feedbackRight = 0.0f;
    QXVLevelDetector detector;
    bool analogMode = false;
    // The largest feedback magnitude after the digital saturation since it was last zeroed (tests).
    float saturationPeak = 0.0f;

private:
    void processOne(float& left, float& right) noexcept;
    float readTap(int channel, float seconds) const noexcept;
    void setTapRampLengths() noexcept;
    void filterFeedback(float& left, float& right) noexcept;

    float lastBaseTime = -1.0f;
    float lastSpread = -2.0f;
    float lastSpacing = -2.0f;
    bool lastSnap = false;
    bool lastSpreadMapping = false;
    float lastSpray = -2.0f;
    float lastRamp = -2.0f;
    bool timesDirty = true;
    bool gainsDirty = true;
    int blockLength = 0;
};
