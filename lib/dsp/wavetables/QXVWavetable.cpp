/*
 * Plays a wavetable oscillator one sample at a time from a single working table, which is rebuilt
 * only when an input that shapes it has changed. renderSample first compares the render state with
 * the cached inputs, then, if a rebuild is needed, permitted and no crossfade is running, has the
 * table made anew from the frames: frame pick, time warp, spectral warp, finite check. The table
 * it replaces is kept, and the voices fade from it to the new one. Nothing sounds until setFrames
 * has supplied frames, and a pending rebuild stays pending until it runs.
 */
#include "QXVWavetable.h"

#include "services/QXVProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Holds the frame lock only where another thread reads the tables.
class OptionalLock
{
public:
    // The flag is read once, here, so enter and exit stay paired even if it changes while the lock
    // is held.
    OptionalLock(juce::CriticalSection& lock, bool enabled) noexcept : held(enabled ? &lock : nullptr)
    {
        if (held != nullptr)
            held->enter();
    }
    ~OptionalLock()
    {
        if (held != nullptr)
            held->exit();
    }
    // A copy would leave the same lock a second time when destroyed.
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

private:
    juce::CriticalSection* held;
};

// Floats compare exactly; a NaN always counts as a change.
bool differs(float a, float b) noexcept
{
    return !(a == b);
}

// Whether all 2048 samples are finite (anything else times 0 is not a number).
bool isFinite(const float* table) noexcept
{
    // One infinite or NaN sample turns the sum into NaN, which no later addition undoes and which
    // fails the comparison with 0. This relies on strict floating-point rules; fast-math options
    // may fold the products away.
    float probe = 0.0f;
    for (int i = 0; i < QXVWavetable::tableSize; ++i)
        probe += table[i] * 0.0f;
    return probe == 0.0f;
}

// Linear read of a 2048-sample table at a phase in cycles; phases outside
// [0, 1) wrap, phases that are not finite read at 0.
float readTable(const float* table, float phase) noexcept
{
    float x = phase * static_cast<float>(QXVWavetable::tableSize);
    // The bound keeps the later conversion to int in range, and NaN fails the comparison too, so
    // it also reads at 0.
    x = std::abs(x) < 1.0e9f ? x : 0.0f;
    const float below = std::floor(x);
    const float fraction = x - below;
    const int i = static_cast<int>(below);
    // The mask wraps negative indices as well: phase -0.25 gives x = -512, which lands on sample
    // 1536. The neighbour of sample 2047 is sample 0, so the cycle closes smoothly.
    return table[i & QXVWavetable::tableMask] * (1.0f - fraction) +
           table[(i + 1) & QXVWavetable::tableMask] * fraction;
}
} // namespace

QXVWavetable::QXVWavetable(bool captureMagnitudes)
    : previousTable(1, tableSize), spectralWarp(captureMagnitudes)
{
    workingTable.setSize(1, QXVSpectralWarp::frameFloats);
    workingTable.buffer.clear();
    // The buffer's cleared flag doubles as the mark that there is no earlier table to fade from;
    // rebuild tests it.
    previousTable.clear();
}

void QXVWavetable::prepare(float processingRate, float bandLimitRate, int crossfadeSamples)
{
    crossfadeOn = true;
    // At least 1, because renderSample divides by this length.
    crossfadeLength = std::max(1, crossfadeSamples);
    spectralWarp.prepare(processingRate, bandLimitRate);
    if (!(preparedRate == processingRate))
    {
        preparedRate = processingRate;
        rebuildNeeded = true;
    }
}

void QXVWavetable::setFrames(std::shared_ptr<const QXVRawWavetableFrames> newFrames) noexcept
{
    // The current table keeps playing until the rebuild runs. The old frames lose this reference
    // here, so if it was the last one they are freed on the calling thread.
    frames = std::move(newFrames);
    rebuildNeeded = true;
}

void QXVWavetable::copyWorkingTable(float* destination) const noexcept
{
    const OptionalLock lock(frameLock, frameLockEnabled);
    std::copy(workingTable.buffer.getReadPointer(0), workingTable.buffer.getReadPointer(0) + tableSize,
              destination);
}

void QXVWavetable::copyWorkingTableFrom(const QXVWavetable& other) noexcept
{
    // Copying onto itself would pass overlapping, identical ranges to std::copy and gain nothing.
    if (&other == this)
        return;
    // Both locks in one order, whichever core copies from which.
    const bool thisFirst = this < &other;
    const OptionalLock first(thisFirst ? frameLock : other.frameLock,
                             thisFirst ? frameLockEnabled : other.frameLockEnabled);
    // Ordering by address prevents a deadlock when two cores copy from each other at the same
    // moment.
    const OptionalLock second(thisFirst ? other.frameLock : frameLock,
                              thisFirst ? other.frameLockEnabled : frameLockEnabled);
    const float* source = other.workingTable.buffer.getReadPointer(0);
    std::copy(source, source + tableSize, workingTable.buffer.getWritePointer(0));
}

bool QXVWavetable::inputsChanged(const QXVWavetableRenderState& state) const noexcept
{
    // Frequency is left out on purpose: takeInputs judges it by the harmonic count.
    return differs(state.position, cached.position) || differs(state.timeWarp, cached.timeWarp) ||
           differs(state.spectralWarp, cached.spectralWarp) || differs(state.secondWarp, cached.secondWarp) ||
           differs(state.windowShape, cached.windowShape) ||
           state.interpolateFrames != cached.interpolateFrames || state.timeWarpMode != cached.timeWarpMode ||
           state.spectralWarpMode != cached.spectralWarpMode || state.fundamentalOn != cached.fundamentalOn;
}

void QXVWavetable::writeFrame(const QXVWavetableRenderState& state) noexcept
{
    const auto& list = frames->frames;
    // The list must not be empty, or last would be -1 and the clamps below invalid; renderSample
    // checks this first.
    const int last = static_cast<int>(list.size()) - 1;
    // A position outside 0..1 (or not a number) would index past the frames.
    const float position = std::isnan(state.position) ? 0.0f : std::clamp(state.position, 0.0f, 1.0f);
    const float x = static_cast<float>(last) * position;
    auto& working = workingTable.buffer;

    if (state.interpolateFrames)
    {
        // With 5 frames, position 0.6 gives x = 2.4, so frames 2 and 3 are mixed 0.6 to 0.4. At
        // position 1 both indices are the last frame.
        const int i0 = std::clamp(static_cast<int>(x), 0, last);
        const int i1 = std::min(i0 + 1, last);
        const float f = x - static_cast<float>(i0);
        const float* a = list[static_cast<size_t>(i0)].getReadPointer(0);
        const float* b = list[static_cast<size_t>(i1)].getReadPointer(0);
        float* out = working.getWritePointer(0);
        for (int s = 0; s < tableSize; ++s)
            out[s] = a[s] * (1.0f - f) + b[s] * f;
        return;
    }

    const int i = std::clamp(static_cast<int>(std::round(x)), 0, last);
    const auto& frame = list[static_cast<size_t>(i)];
    if (frame.hasBeenCleared())
    {
        // Clearing sets the buffer's flag, which lets rebuild skip the finite check for a silent
        // frame.
        working.clear();
        return;
    }
    std::copy(frame.getReadPointer(0), frame.getReadPointer(0) + tableSize, working.getWritePointer(0));
}

void QXVWavetable::rebuild(const QXVWavetableRenderState& state) noexcept
{
    const OptionalLock lock(frameLock, frameLockEnabled);
    auto& working = workingTable.buffer;
    if (!previousTable.hasBeenCleared())
    {
        float* previous = previousTable.getWritePointer(0);
        // Zeros are written rather than calling clear(), so the flag stays unset and the next
        // table does fade in from this silence.
        if (working.hasBeenCleared())
            std::fill(previous, previous + tableSize, 0.0f);
        else
            std::copy(working.getReadPointer(0), working.getReadPointer(0) + tableSize, previous);
    }

    writeFrame(state);
    applyTimeWarp(fadeWindow, working, state.timeWarpMode, state.timeWarp, state.windowShape);
    spectralWarp.process(workingTable, state.spectralWarpMode, state.spectralWarp, state.secondWarp,
                         state.frequency, state.fundamentalOn);

    // A table that is not finite would poison the voice's filters: the previous one plays on.
    if (!working.hasBeenCleared() && !isFinite(working.getReadPointer(0)))
    {
        float* table = working.getWritePointer(0);
        if (previousTable.hasBeenCleared())
            std::fill(table, table + tableSize, 0.0f);
        else
            std::copy(previousTable.getReadPointer(0), previousTable.getReadPointer(0) + tableSize, table);
        // Logged for the first such table only, so that repeated failures do not flood the log
        // from the render path.
        if (++nonFiniteTables == 1 && processor != nullptr)
            processor->logRealtime(QXVLogLevel::WARN,
                                   "Wavetable: a rebuilt table was not finite; kept the previous");
    }

    // The very first table does not fade in from silence.
    if (previousTable.hasBeenCleared() && !working.hasBeenCleared())
        std::copy(working.getReadPointer(0), working.getReadPointer(0) + tableSize,
                  previousTable.getWritePointer(0));

    samplesSinceRebuild = 0;
    // Each rebuild uses up its permission; the next one waits until it is granted again.
    rebuildPermitted = false;
    rebuildNeeded = false;
    tableBuilt = true;
}

void QXVWavetable::takeInputs(const QXVWavetableRenderState& state) noexcept
{
    // Change test: a frequency change alone matters only when it moves the band limit.
    const bool changed = inputsChanged(state);
    if (changed || differs(state.frequency, cached.frequency))
    {
        const int harmonics = spectralWarp.harmonicCount(state.frequency);
        // The flag is only ever raised here, so a change seen while no rebuild is possible is not
        // lost. A small frequency step that keeps the harmonic count just updates the cache.
        rebuildNeeded = rebuildNeeded || changed || harmonics != harmonicCount;
        harmonicCount = harmonics;
        cached = {state.frequency,        state.position,     state.timeWarp,          state.spectralWarp,
                  state.secondWarp,       state.windowShape,  state.interpolateFrames, state.timeWarpMode,
                  state.spectralWarpMode, state.fundamentalOn};
    }
}

bool QXVWavetable::playsOnUnchanged(const QXVWavetableRenderState& state) noexcept
{
    if (!hasFrames())
        return false;
    // This updates the cache like a rendered sample would; a change found here is still remembered
    // in rebuildNeeded when renderSample runs.
    takeInputs(state);
    const bool fading = crossfadeOn && samplesSinceRebuild <= crossfadeLength;
    return !rebuildNeeded && !fading && !(state.modAmount > 0.0f);
}

void QXVWavetable::renderSample(QXVWavetableRenderState& state, float& left, float& right) noexcept
{
    if (!hasFrames())
        return;

    takeInputs(state);

    // A rebuild never cuts the previous crossfade short.
    const bool crossfadeDone = !crossfadeOn || !tableBuilt || samplesSinceRebuild >= crossfadeLength;
    // At samplesSinceRebuild == crossfadeLength the fade weight is already 1, so the table being
    // replaced is the one fully heard, and the new fade starts from it without a jump.
    if (rebuildPermitted && rebuildNeeded && crossfadeDone)
        rebuild(state);

    // The clamp keeps the lane index inside the per-voice arrays.
    const int voices =
        static_cast<int>(std::clamp<std::uint64_t>(state.unisonCount, 1, QXVWavetableRenderState::maxVoices));
    const float amount = state.modAmount;

    if (state.modType == 0 && amount > 0.0f)
    {
        // At amount 0.5 a modulator value of 1 shifts the phase by 0.25 cycles in flavour 1,
        // otherwise by -1 cycle. The shift is added to the state's own read phases, so it
        // accumulates unless they are set anew for each sample.
        const float depth = modFlavour == 1 ? amount * 0.5f : -4.0f * amount * amount;
        for (int k = 0; k < voices; ++k)
            state.readPhases[static_cast<size_t>(k)] += modulatorValue(k) * depth;
    }

    const float* table = workingTable.buffer.getReadPointer(0);
    const float* previous = previousTable.getReadPointer(0);
    const bool fading = crossfadeOn && samplesSinceRebuild <= crossfadeLength;
    // With a length of 4 the weight runs 0, 0.25, 0.5, 0.75, 1: the first sample after a rebuild
    // is still purely the previous table.
    const float c =
        fading ? static_cast<float>(samplesSinceRebuild) / static_cast<float>(crossfadeLength) : 1.0f;
    const bool amplitudeModulation = state.modType == 1 && amount > 0.0f;

    for (int k = 0; k < voices; ++k)
    {
        const auto lane = static_cast<size_t>(k);
        const float phase = state.readPhases[lane];
        float v = readTable(table, phase);
        if (fading)
            v = v * c + readTable(previous, phase) * (1.0f - c);
        if (amplitudeModulation)
            applyAmplitudeModulation(modFlavour, v, modulatorValue(k), amount);
        voiceOutput[lane] = v;
        voiceOutputRight[lane] = v;
        if (voices == 1)
        {
            // A single voice overwrites the outputs, while several voices add to them with their
            // gains, so the caller must zero both before a unison sample.
            left = v;
            right = v;
        }
        else
        {
            left += v * state.leftGains[lane];
            right += v * state.rightGains[lane];
        }
    }

    // The counter stops at the maximum; overflowing a signed int is undefined, and a negative
    // count would look like a running fade.
    if (samplesSinceRebuild < std::numeric_limits<int>::max())
        ++samplesSinceRebuild;
}
