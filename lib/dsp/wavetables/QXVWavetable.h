#pragma once

#include "dsp/base/QXVAlignedChannelBuffer.h"
#include "dsp/blocks/QXVFMAMBase.h"
#include "dsp/wavetables/QXVRawWavetableFrames.h"
#include "dsp/wavetables/QXVSpectralWarp.h"
#include "dsp/wavetables/QXVTimeWarp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

class QXVProcessorInterface;

// The per-sample record a wavetable oscillator fills and hands to
// QXVWavetable::renderSample: its smoothed values, its unison voices' phases,
// read phases, gains and increments, and the settings the render step reads.
struct QXVWavetableRenderState
{
    static constexpr int maxVoices = 16;

    float frequency = -1.0f; // Hz: baseFrequency x 2^(pitch / 12)
    float baseFrequency = 440.0f;
    float position = 0.0f; // 0..1 across the frames
    float timeWarp = 0.0f;
    float spectralWarp = 0.0f;
    float secondWarp = 0.0f; // the spectral warp's second amount (0 here)
    float modAmount = 0.0f;  // FM or AM depth, 0..1
    float pitch = 0.0f;      // semitones
    float startPhase = 0.0f; // cycles

    std::array<double, maxVoices> phases{};    // running phase of each voice, cycles in [0, 1)
    std::array<float, maxVoices> readPhases{}; // where each voice reads this sample (FM moves it here)
    std::array<float, maxVoices> leftGains{};
    std::array<float, maxVoices> rightGains{};
    std::array<float, maxVoices> increments{};

    // Of the oscillator's settings record, what the render step reads.
    std::int32_t timeWarpMode = 0;
    std::int32_t spectralWarpMode = 0;
    float windowShape = 0.0f; // the time warp's fade width
    std::int32_t modType = 0; // 0 phase modulation, 1 amplitude modulation
    std::uint64_t unisonCount = 1;
    bool interpolateFrames = false;
    bool fundamentalOn = true;
};

// The table read of the per-sample and block paths: a 4-point, third-order
// Hermite (Catmull-Rom) curve through the samples around the read position.
// A linear read of the 2048 samples left images of the harmonics about the
// table's rate that folded back near -98 dB at note 84; this one keeps them
// below -130 dB. Every path computes it in this order, so that they agree to the bit.
namespace QXVTableRead
{
constexpr int size = 2048;
constexpr int mask = size - 1;

// The sample at or below a phase in cycles (masked into the table) and the
// fraction past it; a phase whose position is not within +-1e9 samples (or is
// not a number) reads at 0. The floor is built from the truncation, which is
// exact within that range.
inline void locate(float phase, int& index, float& fraction) noexcept
{
    float x = phase * static_cast<float>(size);
    x = std::abs(x) < 1.0e9f ? x : 0.0f;
    const float t = static_cast<float>(static_cast<int>(x));
    const float below = t > x ? t - 1.0f : t;
    fraction = x - below;
    index = static_cast<int>(below) & mask;
}

// The curve's coefficients at a sample from the sample (x0), its neighbours
// xm1 and x1 and the one after (x2): value x0 + f (c1 + f (c2 + f c3)) at f in [0, 1).
inline void coefficients(float xm1, float x0, float x1, float x2, float* c) noexcept
{
    c[0] = x0;
    c[1] = 0.5f * (x1 - xm1);
    c[2] = ((xm1 - 2.5f * x0) + 2.0f * x1) - 0.5f * x2;
    c[3] = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
}

inline float curve(const float* c, float f) noexcept
{
    return ((c[3] * f + c[2]) * f + c[1]) * f + c[0];
}

// Reads a 2048-sample table, wrapping its neighbours.
inline float read(const float* table, float phase) noexcept
{
    int i = 0;
    float f = 0.0f;
    locate(phase, i, f);
    float c[4];
    coefficients(table[(i - 1) & mask], table[i], table[(i + 1) & mask], table[(i + 2) & mask], c);
    return curve(c, f);
}

// Reads a table's coefficients (see QXVWavetable::curveTable): four floats a sample.
inline float readCurves(const float* curves, float phase) noexcept
{
    int i = 0;
    float f = 0.0f;
    locate(phase, i, f);
    return curve(curves + 4 * i, f);
}
} // namespace QXVTableRead

// The playing core of a wavetable oscillator. Per sample it rebuilds the one
// 2048-sample table it plays when the position or a warp setting changed (one
// frame of the installed wavetable, or a morph of two neighbours, then the time
// warp and the spectral warp with its band limit), at most once per rebuild
// interval and never before the previous crossfade has finished; it reads that
// table for every unison voice with the Hermite read above, crossfading from the
// previous table over the crossfade length after each rebuild; and it applies
// phase or amplitude modulation from another oscillator.
//
// Threads: one thread renders (the audio thread for the pool voices, the
// message thread for the display voice). The display voice's tables are also
// read from the drawing thread: with the frame lock enabled, the rebuild and
// copyWorkingTable hold it. Rendering allocates nothing.
class QXVWavetable : public QXVFMAMBase
{
public:
    static constexpr int tableSize = 2048;
    static constexpr int tableMask = tableSize - 1;

    explicit QXVWavetable(bool captureMagnitudes = false);

    // Off the audio thread. processingRate: the rate the table plays at;
    // bandLimitRate: the host's rate (the processing rate when not positive);
    // crossfadeSamples: the crossfade after a rebuild, the oscillator's rebuild
    // interval (at least 1). A new processing rate marks the table for a rebuild.
    void prepare(float processingRate, float bandLimitRate, int crossfadeSamples);

    // Installs frames (null: none, the core then renders nothing) and marks the table for a rebuild.
    void setFrames(std::shared_ptr<const QXVRawWavetableFrames> newFrames) noexcept;
    const std::shared_ptr<const QXVRawWavetableFrames>& getFrames() const noexcept { return frames; }
    bool hasFrames() const noexcept { return frames != nullptr && !frames->frames.empty(); }

    // Renders one sample of every unison voice. One voice: both outputs are set
    // to its value. Several: each voice's value times its gains is added to the
    // outputs (the caller clears them). Without frames nothing happens: the
    // outputs and the counters stay as they are.
    void renderSample(QXVWavetableRenderState& state, float& left, float& right) noexcept;

    // The change test of renderSample on its own (a settled state passes it
    // once); then whether the table plays on as it is for as long as the state
    // holds: frames present, no rebuild due, no crossfade under way and no
    // modulation amount. A block can then be read without the per-sample steps.
    bool playsOnUnchanged(const QXVWavetableRenderState& state) noexcept;

    // The display's drawing thread reads the tables: the rebuild then holds the frame lock.
    void setFrameLockEnabled(bool enabled) noexcept { frameLockEnabled = enabled; }
    // Copies the 2048 samples of the playing table under the frame lock.
    void copyWorkingTable(float* destination) const noexcept;
    // Takes another core's playing table (a legato hand-over), under the frame
    // locks that are enabled, so that the drawing thread never reads half of it.
    void copyWorkingTableFrom(const QXVWavetable& other) noexcept;

    // Where a rebuilt table that is not finite is reported (null: counted only).
    void setProcessor(QXVProcessorInterface* processorToReport) noexcept { processor = processorToReport; }
    // Rebuilt tables that held a sample that is not finite and were replaced by the previous table.
    int getNonFiniteTableCount() const noexcept { return nonFiniteTables; }

    QXVSpectralWarp& getSpectralWarp() noexcept { return spectralWarp; }
    const QXVSpectralWarp& getSpectralWarp() const noexcept { return spectralWarp; }

    // The oscillator raises this once per rebuild interval.
    bool rebuildPermitted = true;
    // A frame input changed (or new frames came) since the last rebuild.
    bool rebuildNeeded = true;
    bool crossfadeOn = false;
    int crossfadeLength = -1;
    int samplesSinceRebuild = 0;
    // Bins the last band limit kept: the spectral warp's harmonicCount of the cached frequency.
    int harmonicCount = 0;

    QXVFrameFadeWindow fadeWindow;
    // The table under rebuild and in play: 2050 floats, of which 2048 play.
    QXVAlignedChannelBuffer workingTable;
    // The playing table's read coefficients, four a sample (QXVTableRead::coefficients):
    // a read takes one aligned group of four. Written wherever the playing table is.
    alignas(16) std::array<float, 4 * tableSize> curveTable{};
    // The table played before the last rebuild; marked clear when there is none to fade from.
    juce::AudioBuffer<float> previousTable;

    // The frame inputs of the last change test.
    struct CachedInputs
    {
        float frequency = -1.0f;
        float position = 0.0f;
        float timeWarp = 0.0f;
        float spectralWarp = 0.0f;
        float secondWarp = 0.0f;
        float windowShape = 0.0f;
        bool interpolateFrames = false;
        std::int32_t timeWarpMode = 0;
        std::int32_t spectralWarpMode = 0;
        bool fundamentalOn = true;
    };
    CachedInputs cached;

private:
    void takeInputs(const QXVWavetableRenderState& state) noexcept;
    bool inputsChanged(const QXVWavetableRenderState& state) const noexcept;
    void rebuild(const QXVWavetableRenderState& state) noexcept;
    void writeFrame(const QXVWavetableRenderState& state) noexcept;
    void refreshCurveTable() noexcept;

    std::shared_ptr<const QXVRawWavetableFrames> frames;
    QXVSpectralWarp spectralWarp;
    float preparedRate = 0.0f;
    // False until the first table is built: that one waits for no crossfade.
    bool tableBuilt = false;
    bool frameLockEnabled = false;
    QXVProcessorInterface* processor = nullptr;
    int nonFiniteTables = 0;
    mutable juce::CriticalSection frameLock;
};
