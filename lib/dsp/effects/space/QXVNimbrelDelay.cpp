/*
 * Runs a stereo multi-tap echo sample by sample over a ring buffer held in directly mapped memory.
 * Once per block update() compares the settings with the last ones, has layTaps() work out times
 * in seconds and gains, and passes them to per-tap ramps as targets. process() then combines the
 * input with the feedback memory, shapes and filters it, writes it, reads the taps and only
 * afterwards moves the write index on. The last tap's reading becomes the feedback of the next
 * sample. prepare() has to come first, since until then the lines have room for a single sample.
 */
#include "QXVNimbrelDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace
{
// Lower bound for tap times: a target stays just above zero even where snapping rounds a tap's
// share to 0.
constexpr float smallestTime = 1.1754944e-38f;
constexpr float halfPi = 1.5707964f;

// Digital saturation: the rational sine approximation within +-pi/2, +-1
// beyond. The approximation rises one step of float above 1 just below pi/2;
// the limit keeps the feedback within unity.
float sineSaturate(float x) noexcept
{
    if (x >= halfPi)
        return 1.0f;
    if (x <= -halfPi)
        return -1.0f;
    return std::clamp(juce::dsp::FastMathApproximations::sin(x), -1.0f, 1.0f);
}

// Analog saturation: the rational soft clipper, +-1 beyond +-3.
float softClip(float x) noexcept
{
    // The curve meets its limits without a step: at x = 3 it gives 3 x 36 / 108 = 1. Its slope at
    // 0 is 1, so quiet signals pass almost unchanged.
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    return x * (x * x + 27.0f) / (9.0f * x * x + 27.0f);
}

int tapTimeRampLength(float rate, bool analog) noexcept
{
    // At 48 kHz this is 12000 samples in analog mode and 6000 in digital mode.
    return std::max(0, static_cast<int>(std::floor(rate * (analog ? 0.25f : 0.125f))));
}

void setRampLength(QXVSmoothedParameter& ramp, int length) noexcept
{
    // A new length ends any ramp under way: the value jumps to its target, so no increment worked
    // out for the old length stays in use.
    ramp.linearRamp.length = length;
    ramp.setValueAndTarget(ramp.getTargetValue());
}
} // namespace

//==============================================================================
QXVReservedStereoLine::~QXVReservedStereoLine()
{
    release();
}

// Points both channels back at the built-in one-sample buffers, so data never dangles and the line
// still works at length 1. With nothing mapped it only resets the fields.
void QXVReservedStereoLine::release() noexcept
{
    if (mapping != nullptr)
    {
#if defined(_WIN32)
        VirtualFree(mapping, 0, MEM_RELEASE);
#else
        // munmap needs the byte count, which is why mappedBytes is kept; VirtualFree with
        // MEM_RELEASE takes a size of 0 instead.
        munmap(mapping, mappedBytes);
#endif
    }
    mapping = nullptr;
    mappedBytes = 0;
    data[0] = fallback;
    data[1] = fallback + 1;
    capacity = 1;
    length = 1;
    clear();
}

bool QXVReservedStereoLine::reserve(int newCapacity)
{
    newCapacity = std::max(1, newCapacity);
    // An unchanged capacity keeps its mapping, but setLength() still clears the line.
    if (mapping != nullptr && newCapacity == capacity)
    {
        setLength(std::min(length, capacity));
        return true;
    }
    // The old mapping goes before the new one is requested, so the two never exist together, and a
    // failed request leaves the one-sample fallback in place.
    release();
    const std::size_t bytes = 2u * static_cast<std::size_t>(newCapacity) * sizeof(float);
#if defined(_WIN32)
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    const bool failed = p == nullptr;
#else
    void* p =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    const bool failed = p == MAP_FAILED;
#endif
    if (failed)
        return false;
    mapping = static_cast<float*>(p);
    mappedBytes = bytes;
    capacity = newCapacity;
    data[0] = mapping;
    // One mapping holds both channels back to back; the right one starts newCapacity floats after
    // the left.
    data[1] = mapping + newCapacity;
    setLength(1);
    return true;
}

void QXVReservedStereoLine::setLength(int newLength) noexcept
{
    // The clear belongs to the length change: under another wrap length the same ring index would
    // stand for a different moment.
    length = std::clamp(newLength, 1, capacity);
    clear();
}

//==============================================================================
QXVNimbrelDelay::QXVNimbrelDelay()
{
    detector.coefficientNumerator = -2.0f;
    detector.mode = 0;
    for (auto& ramp : tapTimes)
        ramp.setValueAndTarget(0.0f);
    for (auto& ramp : tapGains)
        ramp.setValueAndTarget(0.0f);
}

int QXVNimbrelDelay::lengthForTaps(int taps) const noexcept
{
    // Two taps at 48 kHz give 2 x 24 x 48000 + 1 = 2304001 samples.
    return static_cast<int>(static_cast<float>(taps) * maxBaseSeconds * sampleRate) + 1;
}

void QXVNimbrelDelay::prepare(float newSampleRate, float newBlockSize)
{
    QXVDSPBase<2>::prepare(newSampleRate, newBlockSize);
    parameters[0].setValueAndTarget(1.0f);
    parameters[1].setValueAndTarget(1.0f);
    // Room for the largest tap count is taken here, so the setLength() calls in update() need no
    // allocation. After a failed mapping setLength() clamps to the single sample left.
    lines.reserve(static_cast<int>(maxBaseSeconds * maxTaps * newSampleRate) + 1);
    lines.setLength(lengthForTaps(tapCount));
    setTapRampLengths();
    const int gainLength = std::max(0, static_cast<int>(std::floor(0.01f * newSampleRate)));
    for (auto& ramp : tapGains)
        setRampLength(ramp, gainLength);
    lowpass.prepare(newSampleRate, newBlockSize);
    highpass.prepare(newSampleRate, newBlockSize);
    effects.prepare(newSampleRate, newBlockSize);
    detector.restart(newSampleRate);
    detector.coefficientNumerator = -2.0f;
    detector.mode = 0;
    reset();
}

void QXVNimbrelDelay::setTapRampLengths() noexcept
{
    const int length = tapTimeRampLength(sampleRate, analogMode);
    for (auto& ramp : tapTimes)
        setRampLength(ramp, length);
}

void QXVNimbrelDelay::reset() noexcept
{
    lines.clear();
    lowpass.reset();
    highpass.reset();
    effects.resetMode(effects.mode);
    detector.envelope = 0.0f;
    detector.peak = 0.0f;
    feedbackLeft = 0.0f;
    feedbackRight = 0.0f;
}

//==============================================================================
float QXVNimbrelDelay::spacingWarp(int tap, int taps, float spacing, bool snap) noexcept
{
    const int z = tap + 1;
    const auto u = static_cast<float>(taps);
    // p is the evenly spaced position. For negative spacing it counts from the far end, and
    // layTaps() mirrors the result back with 1 - w.
    const float p = spacing < 0.0f ? static_cast<float>(taps - z) / u : static_cast<float>(z) / u;
    const float k = -2.0f * std::abs(spacing);
    float w = p;
    // At zero spacing b would be 1 and the division below 0 / 0, so w stays equal to p.
    if (k != 0.0f)
    {
        // The curve keeps 0 and 1 in place and bends what lies between. Spacing 0.5 gives b = 0.1,
        // so p = 0.5 becomes (0.316 - 1) / (0.1 - 1) = 0.76: the taps crowd towards the end.
        // Negative spacing, once mirrored, crowds them towards the start.
        const float b = std::pow(10.0f, k);
        w = (std::pow(b, p) - 1.0f) / (b - 1.0f);
    }
    if (snap && spacing != 0.0f)
    {
        // The grid is finest where the taps crowd and doubles its step for every two taps away
        // from there (integer division). First of two taps at spacing 0.5: n = 3, a grid of 1/8,
        // so 0.76 snaps to 0.75.
        const int n = spacing < 0.0f ? taps - (z - 1) / 2 + 1 : taps - (taps - z) / 2 + 1;
        const float interval = 1.0f / std::exp2(static_cast<float>(n));
        w = std::clamp(std::round(w / interval) * interval, 0.0f, 1.0f);
    }
    return w;
}

float QXVNimbrelDelay::rampGain(int tap, int taps, float ramp) noexcept
{
    // A single tap has full gain; the division by taps - 1 below needs at least two.
    if (taps <= 1)
        return 1.0f;
    const float x = static_cast<float>(tap) / static_cast<float>(taps - 1);
    // A positive ramp fades in towards the last tap, a negative one fades out. With four taps and
    // ramp 1 the first tap gets -30 dB (about 0.032) and the last 0 dB.
    const float decibels =
        ramp >= 0.0f ? std::abs(ramp) * (30.0f * x - 30.0f) : std::abs(ramp) * (-30.0f * x);
    return decibels > -100.0f ? std::pow(10.0f, decibels / 20.0f) : 0.0f;
}

void QXVNimbrelDelay::update(const BlockSettings& s) noexcept
{
    blockLength = s.blockLength;
    const float r = sampleRate;
    if (s.analog != analogMode)
    {
        analogMode = s.analog;
        detector.envelope = 0.0f;
        detector.peak = 0.0f;
        setTapRampLengths();
    }
    if (s.baseTime != lastBaseTime || s.spread != lastSpread || s.tapSpacing != lastSpacing ||
        s.snap != lastSnap || s.spreadStereoMapping != lastSpreadMapping)
    {
        lastBaseTime = s.baseTime;
        lastSpread = s.spread;
        lastSpacing = s.tapSpacing;
        lastSnap = s.snap;
        lastSpreadMapping = s.spreadStereoMapping;
        timesDirty = true;
    }
    if (s.tapSpray != lastSpray || s.tapRamp != lastRamp)
    {
        lastSpray = s.tapSpray;
        lastRamp = s.tapRamp;
        gainsDirty = true;
    }
    const int u = std::clamp(s.tapCount, 1, maxTaps);
    if (u != tapCount)
    {
        tapCount = u;
        timesDirty = true;
        gainsDirty = true;
        // Nothing of the earlier input may come back: the feedback memory and the
        // states that hold it (filters, the colour stage) go with the lines.
        lines.setLength(lengthForTaps(u));
        reset();
    }

    const float t = s.baseTime;
    if (timesDirty || gainsDirty)
    {
        TapLayout layout;
        // The tap count has already set the wrap length at this point; layTaps() limits the times
        // by it.
        layTaps(s, r, lines.getLength(), layout);
        if (timesDirty)
        {
            leftTime = layout.leftTime;
            rightTime = layout.rightTime;
            // Only the taps in use get new targets; the ramps of the others keep what they had.
            for (int j = 0; j < u; ++j)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto index = static_cast<size_t>(ch * maxTaps + j);
                    tapTimes[index].setTargetValue(layout.times[index]);
                }
        }
        if (gainsDirty)
            for (int j = 0; j < u; ++j)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto index = static_cast<size_t>(ch * maxTaps + j);
                    tapGains[index].setTargetValue(layout.gains[index]);
                }
        timesDirty = false;
        gainsDirty = false;
    }
    // Set on every call, as it depends on base time and tap count. At 48 kHz, 0.125 s and four
    // taps the arguments are 600 and 768000.
    detector.setSteps(0.0125f * r, r * 32.0f * t * static_cast<float>(u));
}

//==============================================================================
void QXVNimbrelDelay::layTaps(const BlockSettings& s, float r, int lineLength, TapLayout& layout) noexcept
{
    const int u = std::clamp(s.tapCount, 1, maxTaps);
    const float t = s.baseTime;
    const float spread = s.spread;
    if (s.spreadStereoMapping)
    {
        // With this mapping one channel keeps the base time and the other gets longer: at 1 s a
        // spread of -0.5 gives left 1.5 s and right 1 s.
        layout.leftTime = spread < 0.0f ? t * (1.0f - spread) : t;
        layout.rightTime = spread < 0.0f ? t : t * (1.0f + spread);
    }
    else
    {
        // Without it the channels move apart symmetrically: 1 s and spread 0.5 give 0.75 s and
        // 1.25 s.
        layout.leftTime = t - t * spread / 2.0f;
        layout.rightTime = t + t * spread / 2.0f;
    }
    // No tap reaches past the line: at most N - 2 samples back.
    const float longest = static_cast<float>(lineLength - 2) / r;
    const auto uf = static_cast<float>(u);
    for (int j = 0; j < u; ++j)
    {
        const float w = spacingWarp(j, u, s.tapSpacing, s.snap);
        const float share = s.tapSpacing >= 0.0f ? w : 1.0f - w;
        const float times[2] = {share * uf * layout.leftTime, share * uf * layout.rightTime};
        // On a one-sample line longest is negative; the inner max keeps the upper bound from
        // falling below the lower one, which std::clamp requires.
        for (int ch = 0; ch < 2; ++ch)
            layout.times[static_cast<size_t>(ch * maxTaps + j)] =
                std::clamp(times[ch], smallestTime, std::max(smallestTime, longest));
    }
    const float x = s.tapSpray;
    for (int j = 0; j < u; ++j)
    {
        float gl = rampGain(j, u, s.tapRamp);
        float gr = gl;
        // Spray turns down one side of each tap, alternating between them: at x = 0.5 tap 0 loses
        // half its left gain and tap 1 half its right. A negative x swaps the sides. With an odd
        // count the last tap has no partner and stays centred.
        const bool sprayed = !((u % 2) == 1 && j == u - 1);
        if (sprayed && x > 0.0f)
            (j % 2 == 0 ? gl : gr) *= 1.0f - x;
        else if (sprayed && x < 0.0f)
            (j % 2 == 0 ? gr : gl) *= 1.0f + x;
        layout.gains[static_cast<size_t>(j)] = gl;
        layout.gains[static_cast<size_t>(maxTaps + j)] = gr;
    }
}

float QXVNimbrelDelay::readTap(int channel, float seconds) const noexcept
{
    // In double: positions of lines longer than 2^24 / 2 samples lose their fraction in float.
    const int n = lines.getLength();
    // Adding n keeps the position positive for delays within the line. The max catches longer
    // ones, such as a ramp still coming down after the tap count has dropped and shortened the
    // line.
    const double p = std::max(0.0, static_cast<double>(lines.getWriteIndex()) -
                                       static_cast<double>(seconds) * static_cast<double>(sampleRate) +
                                       static_cast<double>(n));
    // With n = 100, write index 10 and a delay of 2.25 samples, p = 107.75: a = 7, b = 8, weighted
    // 0.25 and 0.75.
    const auto k = static_cast<long long>(p);
    const auto f = static_cast<float>(p - static_cast<double>(k));
    const auto a = static_cast<int>(k % n);
    const auto b = static_cast<int>((k + 1) % n);
    return (1.0f - f) * lines.sample(channel, a) + f * lines.sample(channel, b);
}

void QXVNimbrelDelay::filterFeedback(float& left, float& right) noexcept
{
    lowpass.processSample(left, right);
    highpass.processSample(left, right);
}

void QXVNimbrelDelay::processOne(float& left, float& right) noexcept
{
    feedbackNow = parameters[0].getNextValue();
    crossfeedNow = parameters[1].getNextValue();
    // Routing 1 colours the input alone, 2 works inside the feedback loop, 3 colours the summed
    // taps; other values bypass the stage.
    if (routing == 1)
        effects.processSample(left, right);

    const float c = crossfeedNow;
    // Crossfeed 0 returns each channel to itself, 1 swaps the two.
    float fL = (1.0f - c) * feedbackLeft + c * feedbackRight;
    float fR = (1.0f - c) * feedbackRight + c * feedbackLeft;
    float yL, yR;
    if (analogMode)
    {
        const float e = detector.processSample(std::max(std::abs(left), std::abs(right)));
        // The louder input channel drives e, which pushes the signal off centre before the
        // clipper.
        float xL = feedbackNow * fL - 0.25f * e + left;
        float xR = feedbackNow * fR - 0.25f * e + right;
        filterFeedback(xL, xR);
        if (routing == 2)
            effects.processSample(xL, xR);
        // Drive and scale nearly cancel for quiet signals: at e = 0 the gain is 2 x 0.5 = 1, and
        // the clipper limits what is written to +-0.5.
        const float scale = 0.5f - 0.16329968f * e;
        yL = softClip(xL * (e + 2.0f)) * scale;
        yR = softClip(xR * (e + 2.0f)) * scale;
    }
    else
    {
        // Only the feedback is saturated here; the input joins it afterwards unshaped.
        fL = sineSaturate(feedbackNow * fL);
        fR = sineSaturate(feedbackNow * fR);
        saturationPeak = std::max(saturationPeak, std::max(std::abs(fL), std::abs(fR)));
        yL = fL + left;
        yR = fR + right;
        filterFeedback(yL, yR);
        if (routing == 2)
            effects.processSample(yL, yR);
    }
    lines.write(yL, yR);

    float outL = 0.0f, outR = 0.0f;
    float lastL = 0.0f, lastR = 0.0f;
    for (int j = 0; j < tapCount; ++j)
    {
        const float tL = tapTimes[static_cast<size_t>(j)].getNextValue();
        const float tR = tapTimes[static_cast<size_t>(maxTaps + j)].getNextValue();
        // Read before the tap gain is applied, so ramp and spray leave the feedback level alone.
        // After the loop these hold the last tap.
        lastL = readTap(0, tL);
        lastR = readTap(1, tR);
        outL += lastL * tapGains[static_cast<size_t>(j)].getNextValue();
        outR += lastR * tapGains[static_cast<size_t>(maxTaps + j)].getNextValue();
    }
    feedbackLeft = lastL;
    feedbackRight = lastR;
    left = outL;
    right = outR;
    if (routing == 3)
        effects.processSample(left, right);
    // Comes after the reads, because sample() measures age from the write index.
    lines.advance();
}

void QXVNimbrelDelay::process(float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processOne(left[i], right[i]);
}
